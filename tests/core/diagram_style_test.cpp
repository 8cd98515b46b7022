/*
 * Pins down DiagramStyle as a value type and as a stored record. The first tests cover equality,
 * clamping and the parsers that turn loose record values into choices and column counts. The
 * persistence tests then follow a style through to_dict and back through from_dict, which applies
 * those same limits and fallbacks. The reader treats input in three ways: absent keys and unknown
 * choices take a default, some numbers are clamped, and values of the wrong kind throw.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram_style.h"
#include "core/errors.h"

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Lets the tests feed the reader real JSON text, so that null, lists and nested objects arrive as
// they would from a stored record.
Record parse(const char* json) { return Record::parse(json); }

}  // namespace

TEST(DiagramStyle, DefaultsAreIndependentAndEqual)
{
    DiagramStyle a;
    DiagramStyle b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.legend_marker_size, DEFAULT_MARKER_SIZE);
    EXPECT_EQ(a.legend_header_font_size, DEFAULT_LEGEND_FONT_SIZE);
    EXPECT_EQ(a.background_color, "#ffffff");
    EXPECT_TRUE(a.show_grid);
    EXPECT_EQ(a.tick_direction, TickDirection::OUTSIDE);
    // Changing one style's map must leave the other's empty: the maps belong to the instance and
    // are not shared defaults.
    a.tas_field_label_offsets.insert_or_assign(QStringLiteral("basalt"), PointOffset{1.0, 2.0});
    EXPECT_TRUE(b.tas_field_label_offsets.empty());
    EXPECT_NE(a, b);
}

// The same two entries go in as x, y and as y, x. Equality must ignore that order, or a style
// rebuilt in another sequence would count as changed.
TEST(DiagramStyle, OffsetMapsCompareByContentNotOrder)
{
    DiagramStyle a;
    DiagramStyle b;
    a.axis_title_offsets.insert_or_assign(QStringLiteral("x"), PointOffset{1, 2});
    a.axis_title_offsets.insert_or_assign(QStringLiteral("y"), PointOffset{3, 4});
    b.axis_title_offsets.insert_or_assign(QStringLiteral("y"), PointOffset{3, 4});
    b.axis_title_offsets.insert_or_assign(QStringLiteral("x"), PointOffset{1, 2});
    EXPECT_EQ(a, b);
}

// Axis titles are held to 6 to 40 and tick labels to 5 to 30. NaN ends at the upper bound of each
// range, so it never reaches the stored sizes through this setter.
TEST(DiagramStyle, SetFontSizesClampsBothSizes)
{
    DiagramStyle style;
    style.axis_title_font_size = 100.0;  // construction and assignment store anything
    EXPECT_EQ(style.axis_title_font_size, 100.0);
    const struct {
        double axis, ticks, want_axis, want_ticks;
    } cases[] = {{100.0, 100.0, 40.0, 30.0}, {1.0, 1.0, 6.0, 5.0}, {12.0, 9.0, 12.0, 9.0}, {kNaN, kNaN, 40.0, 30.0}};
    for (const auto& c : cases) {
        style.set_font_sizes(c.axis, c.ticks);
        EXPECT_EQ(style.axis_title_font_size, c.want_axis);
        EXPECT_EQ(style.tick_label_font_size, c.want_ticks);
    }
}

// The value is first cut to the maximum and then raised to the minimum. With the crossed bounds 20
// and 5, the value 10 is cut to 5 and raised to 20; the other order would give 5. NaN comes out as
// the maximum.
TEST(DiagramStyle, ClampTakesTheMaximumFirst)
{
    const struct {
        double value, minimum, maximum, want;
    } cases[] = {{5.0, 6.0, 40.0, 6.0}, {50.0, 6.0, 40.0, 40.0}, {40.0, 6.0, 40.0, 40.0},
                 {kNaN, 6.0, 40.0, 40.0}, {10.0, 20.0, 5.0, 20.0}};
    for (const auto& c : cases) EXPECT_EQ(clamp(c.value, c.minimum, c.maximum), c.want) << c.value;
}

// Choices are compared without trimming or case folding, and anything unrecognised, including null
// and numbers, gives the fallback instead of an error.
TEST(DiagramStyle, ChoiceParsersMatchExactTextOnly)
{
    EXPECT_EQ(parse_tick_direction(Record("inside")), TickDirection::INSIDE);
    for (const Record& v : {Record("INSIDE"), Record(" inside"), Record("Inside"), Record(""), Record(nullptr), Record(3)})
        EXPECT_EQ(parse_tick_direction(v), TickDirection::OUTSIDE) << v.dump();
    // A value that is already a TickDirection passes through unchanged.
    EXPECT_EQ(parse_tick_direction(TickDirection::BOTH), TickDirection::BOTH);
    EXPECT_EQ(parse_frame_mode(Record("full_box")), FrameMode::FULL_BOX);
    EXPECT_EQ(parse_frame_mode(Record("FULL_BOX")), FrameMode::LEFT_BOTTOM);
    EXPECT_EQ(parse_frame_mode(Record("box")), FrameMode::LEFT_BOTTOM);
    EXPECT_EQ(parse_legend_position(Record("free")), LegendPosition::FREE);
    for (const Record& v : {Record("left"), Record("Free"), Record(nullptr)})
        EXPECT_EQ(parse_legend_position(v), LegendPosition::RIGHT);
}

// Numbers are truncated toward zero and then held to 1 to 20: 3.9 becomes 3, and -0.5 becomes 0
// and is raised to 1. Text must be a whole number, with spaces around it or a sign allowed, so
// "2.5" falls back to 1. Digits too long for an integer still clamp by their sign.
TEST(DiagramStyle, LegendColumnsConvertAndClamp)
{
    const std::pair<Record, int> cases[] = {
        {Record(3), 3},        {Record(3.9), 3},       {Record("4"), 4},          {Record(" 4 "), 4},
        {Record(0), 1},        {Record(-2), 1},        {Record(false), 1},        {Record(-0.5), 1},
        {Record(true), 1},     {Record(25), 20},       {Record("25"), 20},        {Record(1e30), 20},
        {Record("2.5"), 1},    {Record("abc"), 1},     {Record(""), 1},           {Record(nullptr), 1},
        {parse("[1, 2]"), 1},  {Record(kNaN), 1},      {Record("+3"), 3},         {Record("99999999999999999999999"), 20},
        {Record("-99999999999999999999999"), 1},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(parse_legend_columns(value), want) << value.dump();
    // Infinity is the one non-finite number that throws; NaN falls back to 1 like unreadable text.
    // A caller passing raw numbers has to expect this error.
    EXPECT_THROW(parse_legend_columns(Record(kInf)), OverflowError);
}

TEST(DiagramStylePersistence, WritesTheFortyTwoKeysInOrder)
{
    // The key order is part of what is tested, so a new field needs its place in this list as well
    // as in to_dict.
    const Record record = DiagramStyle().to_dict();
    const char* keys[] = {
        "diagram_line_scale", "axis_title_font_size", "tick_label_font_size", "element_label_row_spacing",
        "axis_line_width", "tick_line_width", "show_minor_ticks", "major_tick_length", "minor_tick_length",
        "tick_direction", "frame_mode", "frame_line_width", "grid_line_width", "show_grid", "marker_size",
        "marker_edge_width", "marker_opacity", "background_color", "show_legend", "legend_white_background",
        "legend_position", "legend_x", "legend_y", "legend_offset_x", "legend_offset_y", "legend_width",
        "legend_gap", "legend_padding", "legend_entry_gap", "legend_font_size", "legend_marker_size",
        "legend_header_font_size", "legend_scale", "legend_box_width_scale", "legend_spacing", "legend_columns",
        "axis_title_offsets", "tas_field_label_offsets", "afm_field_label_offsets", "qap_field_label_offsets",
        "qfr_field_label_offsets", "stiff_label_offsets"};
    // Must stop the test on a mismatch, because the loop indexes keys by the record's position and
    // would run past the array if the record were longer.
    ASSERT_EQ(record.size(), std::size(keys));
    std::size_t i = 0;
    for (auto it = record.begin(); it != record.end(); ++it, ++i) EXPECT_EQ(it.key(), keys[i]);
    EXPECT_EQ(record["tick_direction"], "outside");
    EXPECT_EQ(record["frame_mode"], "left_bottom");
    EXPECT_EQ(record["legend_position"], "right");
    // The number kinds are fixed too: the column count is written as an integer, while a double
    // stays a float even when its value is whole.
    EXPECT_TRUE(record["legend_columns"].is_number_integer());
    EXPECT_TRUE(record["diagram_line_scale"].is_number_float());
    // An empty offset map is written as an empty object, neither left out nor null; the reader
    // would reject null here.
    EXPECT_EQ(record["stiff_label_offsets"], Record::object());
}

// The values chosen lie inside the reader's limits, such as -12.5 for a row spacing held to -30 to
// 30 and 4 columns out of at most 20. A value outside them would be clamped on reading and the
// styles would differ.
TEST(DiagramStylePersistence, RoundTripKeepsEveryField)
{
    DiagramStyle style;
    style.diagram_line_scale = 1.7;
    style.set_font_sizes(14.5, 7.0);
    style.element_label_row_spacing = -12.5;
    style.show_minor_ticks = true;
    style.tick_direction = TickDirection::BOTH;
    style.frame_mode = FrameMode::FULL_BOX;
    style.show_grid = false;
    style.marker_opacity = 0.35;
    style.background_color = QStringLiteral("#102030");
    style.show_legend = true;
    style.legend_position = LegendPosition::FREE;
    style.legend_x = 310.5;
    style.legend_y = -4.0;
    style.legend_marker_size = 7.5;
    style.legend_header_font_size = 13.0;
    style.legend_columns = 4;
    style.axis_title_offsets.insert_or_assign(QStringLiteral("x_axis_title"), PointOffset{3.0, -2.5});
    style.qfr_field_label_offsets.insert_or_assign(QStringLiteral("Litharenite"), PointOffset{0.1, 0.2});
    style.stiff_label_offsets.insert_or_assign(QStringLiteral("Na"), PointOffset{-1.0, 1.0});
    const Record written = style.to_dict();
    EXPECT_EQ(DiagramStyle::from_dict(written), style);
    // An offset is stored as a two-number array, x before y.
    EXPECT_EQ(written["axis_title_offsets"]["x_axis_title"], Record::parse("[3.0, -2.5]"));
}

// The five clamped values are row label spacing, marker opacity, the two font sizes and the legend
// column count. Others are taken as given, so a legend width of -20 or a scale of 0 is kept.
TEST(DiagramStylePersistence, ReaderFillsDefaultsClampsFiveValuesAndFallsBack)
{
    EXPECT_EQ(DiagramStyle::from_dict(Record::object()), DiagramStyle());

    // Each row names the field to check by member pointer, which need not be the key in the JSON.
    // That is how the fallbacks show: with only marker_size 6 given, legend_marker_size reads 6,
    // and with its own 3 given it reads 3. The legend header size follows legend_font_size in the
    // same way.
    const struct {
        const char* json;
        double DiagramStyle::*field;
        double want;
    } numbers[] = {
        {R"({"element_label_row_spacing": 45})", &DiagramStyle::element_label_row_spacing, 30.0},
        {R"({"element_label_row_spacing": -45})", &DiagramStyle::element_label_row_spacing, -30.0},
        {R"({"marker_opacity": 1.5})", &DiagramStyle::marker_opacity, 1.0},
        {R"({"marker_opacity": -0.2})", &DiagramStyle::marker_opacity, 0.0},
        {R"({"axis_title_font_size": 100})", &DiagramStyle::axis_title_font_size, MAX_AXIS_TITLE_FONT_SIZE},
        {R"({"tick_label_font_size": 1})", &DiagramStyle::tick_label_font_size, MIN_TICK_LABEL_FONT_SIZE},
        {R"({"legend_width": -20})", &DiagramStyle::legend_width, -20.0},
        {R"({"legend_scale": 0})", &DiagramStyle::legend_scale, 0.0},
        {R"({"marker_size": 6})", &DiagramStyle::legend_marker_size, 6.0},
        {R"({"marker_size": 6, "legend_marker_size": 3})", &DiagramStyle::legend_marker_size, 3.0},
        {R"({})", &DiagramStyle::legend_marker_size, DEFAULT_LEGEND_MARKER_SIZE},
        {R"({"legend_font_size": 11})", &DiagramStyle::legend_header_font_size, 11.0},
        {R"({"axis_line_width": " 2.5 "})", &DiagramStyle::axis_line_width, 2.5},
        {R"({"axisLineWidth": 9})", &DiagramStyle::axis_line_width, DEFAULT_AXIS_LINE_WIDTH},
    };
    for (const auto& c : numbers) EXPECT_EQ(DiagramStyle::from_dict(parse(c.json)).*(c.field), c.want) << c.json;

    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"legend_columns": 0})")).legend_columns, 1);
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"legend_columns": 25})")).legend_columns, 20);
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"legend_columns": "abc"})")).legend_columns, DEFAULT_LEGEND_COLUMNS);
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"tick_direction": "INSIDE"})")).tick_direction, TickDirection::OUTSIDE);
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"tick_direction": null})")).tick_direction, TickDirection::OUTSIDE);
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"frame_mode": "full_box"})")).frame_mode, FrameMode::FULL_BOX);
    // Flags are read by truthiness and not by meaning: 0 is false, while the text "no" is true
    // because it is not empty.
    EXPECT_FALSE(DiagramStyle::from_dict(parse(R"({"show_grid": 0})")).show_grid);
    EXPECT_TRUE(DiagramStyle::from_dict(parse(R"({"show_legend": "no"})")).show_legend);
    // The colour text is stored without being checked, so code that uses it has to cope with a
    // name that is no colour.
    EXPECT_EQ(DiagramStyle::from_dict(parse(R"({"background_color": "not a colour"})")).background_color,
              "not a colour");
}

// A value of the wrong kind, such as null or a list for a number, gives WrongTypeError; text that
// cannot be converted gives InvalidValueError. One such value fails the whole read, and no partly
// filled style is returned.
TEST(DiagramStylePersistence, BadNumbersAndMapsFailTheRead)
{
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"axis_line_width": null})")), WrongTypeError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"axis_line_width": "wide"})")), InvalidValueError);
    // The fallback to marker_size applies only when the key is absent. A null that is present is
    // read as a value and throws, even with marker_size available.
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"legend_marker_size": null, "marker_size": 5})")), WrongTypeError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"axis_title_font_size": [1]})")), WrongTypeError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"tas_field_label_offsets": null})")), WrongTypeError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"tas_field_label_offsets": 3})")), WrongTypeError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"tas_field_label_offsets": "abc"})")), InvalidValueError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"tas_field_label_offsets": [["a", [1, 2]], [1]]})")),
                 InvalidValueError);
    EXPECT_THROW(DiagramStyle::from_dict(parse("[]")), NotARecordError);
    EXPECT_THROW(DiagramStyle::from_dict(Record(nullptr)), NotARecordError);
}

// Inside a map, an entry whose value is not two finite numbers is dropped and the rest are kept.
// Numeric text is accepted, so "e" becomes 1.5 and -2, while "h" goes because NaN is not finite.
TEST(DiagramStylePersistence, OffsetEntriesThatAreNoPairsAreDropped)
{
    const DiagramStyle style = DiagramStyle::from_dict(parse(R"({"afm_field_label_offsets": {
        "a": [1, 2], "b": [1], "c": [1, 2, 3], "d": null, "e": ["1.5", " -2 "],
        "f": {"x": 1, "y": 2}, "g": ["x", 1], "h": ["nan", 1]}})"));
    PointOffsetMap want;
    want.insert_or_assign(QStringLiteral("a"), PointOffset{1.0, 2.0});
    want.insert_or_assign(QStringLiteral("e"), PointOffset{1.5, -2.0});
    EXPECT_EQ(style.afm_field_label_offsets, want);
    EXPECT_EQ(style.afm_field_label_offsets.begin()->first, "a");

    // A list of key and value pairs is accepted in place of an object, and a key that is not text
    // is turned into text, so 7 is found under "7".
    const DiagramStyle from_list = DiagramStyle::from_dict(parse(R"({"qap_field_label_offsets": [["q", [3, 4]], [7, [1, 1]]]})"));
    ASSERT_EQ(from_list.qap_field_label_offsets.size(), 2u);
    EXPECT_EQ(from_list.qap_field_label_offsets.at(QStringLiteral("q")), (PointOffset{3.0, 4.0}));
    EXPECT_EQ(from_list.qap_field_label_offsets.at(QStringLiteral("7")), (PointOffset{1.0, 1.0}));
    EXPECT_TRUE(DiagramStyle::from_dict(parse(R"({"qap_field_label_offsets": ""})")).qap_field_label_offsets.empty());
    // Two-character text counts as a pair: "ab" splits into the key "a" and the value "b". Since
    // "b" is no offset, the entry is dropped without an error.
    EXPECT_TRUE(DiagramStyle::from_dict(parse(R"({"qap_field_label_offsets": ["ab"]})")).qap_field_label_offsets.empty());
    // Three characters do not form a pair, so the list itself is malformed and the read fails. A
    // number has no parts to split at all, hence the different error on the next check.
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"qap_field_label_offsets": ["abc"]})")), InvalidValueError);
    EXPECT_THROW(DiagramStyle::from_dict(parse(R"({"qap_field_label_offsets": [5]})")), WrongTypeError);
}
