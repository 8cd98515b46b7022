/*
 * Checks a two-variable scatter diagram along its whole path: a stored state is read into a
 * configuration, ranges and ticks are worked out from it, a rendered record is built, and SVG and
 * PDF files are written. The rendering tests build small samples in memory, pass them with a
 * configuration to render_generic_xy_diagram and examine the returned record, so most expectations
 * need no drawing surface. A sample that cannot be placed shows up in one of two ways: as an
 * omission with a warning when a value is absent or unusable, or as a silent drop when it lies
 * outside the axis range. The export tests write into temporary directories and read the files
 * back. Each test builds its own diagram and samples, so none depends on another's result.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/style_fields.h"
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/generic_xy_vector_export.h"
#include "projects/diagram_state.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <optional>

using namespace varonite;

namespace {

// The id doubles as the name, so a text that shows either one reads the same in the expectations.
// A chemistry key given twice keeps the last value.
SamplePtr sample(const QString& id, std::initializer_list<std::pair<const char*, double>> chemistry,
                 const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = group;
    for (const auto& [k, v] : chemistry) s.chemistry.insert_or_assign(QString::fromUtf8(k), v);
    return make_sample(std::move(s));
}

Diagram generic_diagram()
{
    return Diagram(DiagramFields{.id = "gx", .diagram_type = GENERIC_XY_TYPE});
}

Record parse(const char* json) { return parse_json(QByteArray(json)); }

// A file that cannot be opened reads as empty, so a later contains() check fails as an ordinary
// expectation.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a copy, so the marker outlives the rendered record. An empty result means that the sample
// was not drawn, which is how the tests below prove that a sample was dropped.
std::optional<RenderPoint> marker_of(const RenderedGenericXYDiagram& r, const QString& id)
{
    for (const RenderPoint& p : r.points)
        if (p.kind == "sample" && p.sample_id == id) return p;
    return std::nullopt;
}

}  // namespace

// ---- records -------------------------------------------------------------------------

TEST(GenericXYRecords, DefaultsCanvasAndRegisteredTables)
{
    const GenericXYConfig c;
    // Each default is written out, so changing one in the struct fails here. Fields not named,
    // such as the variable ids, are compared default against default.
    EXPECT_EQ(c, (GenericXYConfig{.x_variable = "SiO2", .y_variable = "MgO", .auto_x_range = true,
                                  .auto_y_range = true, .x_min = 0.0, .x_max = 1.0, .y_min = 0.0, .y_max = 1.0,
                                  .x_scale = AxisScale::LINEAR, .y_scale = AxisScale::LINEAR,
                                  .x_grid_count = 5, .y_grid_count = 5}));
    EXPECT_FALSE(GenericXYStyle{}.diagram_style);
    EXPECT_NE(find_style_family(u"GenericXYStyle"), nullptr);
    // A bad manual range is a record like any other; only rendering refuses it.
    const GenericXYConfig equal{.auto_x_range = false, .x_min = 5.0, .x_max = 5.0};
    // The size is given here because the canvas below is checked in literal scene units: 72 to the
    // centimetre, so 12.0 gives 864 and 9.2 gives 662.4.
    Diagram d(DiagramFields{.id = "gx", .diagram_type = GENERIC_XY_TYPE, .figure_width = 12.0, .figure_height = 9.2});
    d.diagram_style().show_legend = false;
    EXPECT_THROW(render_generic_xy_diagram(d, equal), InvalidValueError);

    const RenderedGenericXYDiagram r = render_generic_xy_diagram(d, GenericXYConfig{});
    EXPECT_EQ(r.original_diagram_canvas_bounds, (Rect{0.0, 0.0, 864.0, 662.4}));
    // With the legend switched off there is nothing to extend the canvas for, so the extended
    // bounds must equal the original ones.
    EXPECT_FALSE(r.legend_bounds);
    EXPECT_EQ(r.extended_canvas_bounds, r.original_diagram_canvas_bounds);
    EXPECT_EQ(r.canvas_bounds(), r.extended_canvas_bounds);
    EXPECT_EQ(r.width, 864.0);
    EXPECT_EQ(r.height, 662.4);
}

TEST(GenericXYRecords, StateWriterStoresScalesAsTextsAndReaderRestores)
{
    // Only the y axis is logarithmic, so both scale texts are seen in one record.
    const GenericXYConfig config{.x_variable = "La/Yb(n)", .y_variable = "Th/Nb", .auto_y_range = false,
                                 .y_min = 0.5, .y_max = 40.0, .y_scale = AxisScale::LOG10, .x_grid_count = 7,
                                 .x_variable_id = "ratio-1"};
    const Record stored = style_to_dict(AnyStyle::of(config));
    EXPECT_EQ(stored["y_scale"], "log10");
    EXPECT_EQ(stored["x_scale"], "linear");
    // The reader takes the whole page state and looks the configuration up under its key, so the
    // stored record has to be wrapped first.
    Record state = Record::object();
    state["generic_xy_config"] = stored;
    // Whole-record equality also covers what is not checked singly above, such as the variable id,
    // the grid count and the manual y limits.
    EXPECT_EQ(generic_xy_config_from_state(state), config);
}

// ---- ranges and ticks ------------------------------------------------------------------

TEST(GenericXYRanges, AutomaticRangeTable)
{
    struct Case {
        std::vector<double> values;
        double low, high;
    };
    // Spread values are padded by 5% of their span on both sides: 45 to 75 spans 30, so 1.5 is
    // added and the range is 43.5 to 76.5. A constant gets 5% of its size but at least 0.5: 100
    // gives 95 to 105, while 5 gives 4.5 to 5.5 because 0.25 would be too little. Without values
    // the range is 0 to 1.
    const std::vector<Case> cases = {
        {{}, 0.0, 1.0},          {{5.0}, 4.5, 5.5},         {{0.0}, -0.5, 0.5},
        {{100.0}, 95.0, 105.0},  {{-20.0}, -21.0, -19.0},   {{2.0, 2.0, 2.0}, 1.5, 2.5},
        {{1.0, 3.0}, 0.9, 3.1},  {{45.0, 50.0, 75.0}, 43.5, 76.5},
        // A small constant stands in the middle of an axis that stays on its side of zero.
        {{0.15, 0.15}, 0.0, 0.3}, {{-0.2}, -0.4, 0.0},
    };
    for (const Case& c : cases) {
        const auto [low, high] = automatic_range(c.values);
        // Compared within a few units in the last place, since the padding is decimal arithmetic
        // that binary doubles cannot hold exactly.
        EXPECT_DOUBLE_EQ(low, c.low) << c.values.size();
        EXPECT_DOUBLE_EQ(high, c.high) << c.values.size();
    }
}

TEST(GenericXYRanges, LogAxisPadsInDecadesFromPositiveValues)
{
    // The exponents run from 0 to 3, and 5% of those three decades is 0.15, so the limits lie at
    // 10^-0.15 and 10^3.15. Padding the raw values instead would push the lower limit below zero,
    // where no logarithm exists.
    const std::vector<double> wide{1.0, 10.0, 1000.0};
    const auto [low, high] = automatic_range(wide, AxisScale::LOG10);
    EXPECT_NEAR(std::log10(low), -0.15, 1e-12);
    EXPECT_NEAR(std::log10(high), 3.15, 1e-12);
    // None of these has a logarithm. With nothing left to measure, the range falls back to the
    // single decade from 1 to 10.
    const std::vector<double> unusable{0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(automatic_range(unusable, AxisScale::LOG10), std::make_pair(1.0, 10.0));
    // Linear axes keep the plain rule.
    EXPECT_EQ(automatic_range(wide, AxisScale::LINEAR), automatic_range(wide));
}

TEST(GenericXYRanges, ValidatedRangeRefusesUnorderedAndNonFiniteBounds)
{
    EXPECT_EQ(validated_range(0.0, 1.0), std::make_pair(0.0, 1.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain "minimum >= maximum" test would let it pass.
    // The infinite pairs are correctly ordered and can only be refused by a check for finiteness.
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{{1.0, 1.0}, {2.0, 1.0}, {nan, 1.0}, {0.0, nan},
                                                                 {-inf, 1.0}, {0.0, inf}}) {
        // Caught by hand because the message matters too: all six pairs must give the same text.
        try {
            validated_range(lo, hi);
            ADD_FAILURE() << lo << " " << hi;
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.message(), "Axis minimum must be less than maximum");
        }
    }
}

TEST(GenericXYRanges, LinearTicksTable)
{
    // The count is of intervals, so the default of 5 gives six ticks. The comparison is exact:
    // 0.6000000000000001 is what 3 × 0.2 gives in doubles, and computing the tick as 3 / 5 would
    // fail here.
    EXPECT_EQ(linear_ticks(0.0, 1.0), (std::vector<double>{0.0, 0.2, 0.4, 0.6000000000000001, 0.8, 1.0}));
    // Counts below 2 are raised to 2, which also keeps zero and negative counts from being used as
    // a divisor.
    for (int count : {1, 0, -3}) EXPECT_EQ(linear_ticks(0.0, 1.0, count), (std::vector<double>{0.0, 0.5, 1.0}));
    // Counts are capped at 20 intervals, so asking for 50 gives 21 ticks at steps of 0.05.
    const std::vector<double> twenty = linear_ticks(0.0, 1.0, 50);
    ASSERT_EQ(twenty.size(), 21u);
    EXPECT_DOUBLE_EQ(twenty[1], 0.05);
    EXPECT_EQ(twenty.back(), 1.0);
    EXPECT_EQ(linear_ticks(-1.0, 1.0, 4), (std::vector<double>{-1.0, -0.5, 0.0, 0.5, 1.0}));
    // Equal or reversed limits are handed back as they came, with no steps between them.
    EXPECT_EQ(linear_ticks(5.0, 5.0), (std::vector<double>{5.0, 5.0}));
    EXPECT_EQ(linear_ticks(3.0, 1.0), (std::vector<double>{3.0, 1.0}));
    // The step is 34.5 / 5 = 6.9, which has no exact binary form. The outer ticks must still equal
    // the limits exactly, not land a rounding error beside them.
    const std::vector<double> exact = linear_ticks(42.75, 77.25);
    EXPECT_EQ(exact.front(), 42.75);
    EXPECT_EQ(exact.back(), 77.25);
}

// ---- stored configuration ----------------------------------------------------------------

TEST(GenericXYConfigState, ReaderTable)
{
    // An absent entry, a null and a value that is not an object all give the complete defaults,
    // without an error.
    const GenericXYConfig defaults;
    for (const char* json : {R"({})", R"({"generic_xy_config": null})", R"({"generic_xy_config": [1]})"})
        EXPECT_EQ(generic_xy_config_from_state(parse(json)), defaults) << json;

    // Wraps one entry into a page state, so each row below shows only the fields it is about.
    auto read = [](const char* entry) {
        return generic_xy_config_from_state(parse((std::string(R"({"generic_xy_config": )") + entry + "}").c_str()));
    };
    EXPECT_EQ(read(R"({"xVariableId": "r1"})").x_variable_id, "r1");
    // The snake_case key wins when both spellings are present. Presence decides, not the value: in
    // the next row a null still wins over "r1" and is read as the text "None".
    EXPECT_EQ(read(R"({"x_variable_id": "r2", "xVariableId": "r1"})").x_variable_id, "r2");
    EXPECT_EQ(read(R"({"x_variable_id": null, "xVariableId": "r1"})").x_variable_id, "None");
    EXPECT_EQ(read(R"({"yVariableId": "r3"})").y_variable_id, "r3");
    EXPECT_EQ(read(R"({"x_scale": "log10"})").x_scale, AxisScale::LOG10);
    // Only the exact lower-case "log10" selects a logarithmic axis. Other texts, null and numbers
    // fall back to linear and do not end the read.
    for (const char* scale : {R"("LOG10")", R"("log")", "null", "10"})
        EXPECT_EQ(read((std::string(R"({"x_scale": )") + scale + "}").c_str()).x_scale, AxisScale::LINEAR) << scale;
    // Limits accept numeric text, and true counts as 1. Grid counts cut off the fraction of a
    // number, so 7.9 becomes 7, and they accept text only if it is a whole number.
    EXPECT_EQ(read(R"({"x_min": "2.5"})").x_min, 2.5);
    EXPECT_EQ(read(R"({"x_min": true})").x_min, 1.0);
    EXPECT_EQ(read(R"({"x_grid_count": 7.9})").x_grid_count, 7);
    EXPECT_EQ(read(R"({"x_grid_count": "7"})").x_grid_count, 7);
    // Switches go by truthiness, not by meaning: "no" is a non-empty text and therefore true,
    // while 0 is false.
    EXPECT_TRUE(read(R"({"auto_x_range": "no"})").auto_x_range);
    EXPECT_FALSE(read(R"({"auto_x_range": 0})").auto_x_range);
    EXPECT_EQ(read(R"({"x_variable": 5})").x_variable, "5");
    // Reversed limits are kept as stored, neither swapped nor reset; it is rendering that refuses
    // them.
    const GenericXYConfig reversed = read(R"({"x_min": 10, "x_max": 2})");
    EXPECT_EQ(reversed.x_min, 10.0);
    EXPECT_EQ(reversed.x_max, 2.0);

    // Conversions that fail end the read.
    EXPECT_THROW(read(R"({"x_min": "abc"})"), InvalidValueError);
    // The two error types differ: InvalidValueError is for text that does not parse,
    // WrongTypeError for a kind of value, such as null or a list, that cannot become a number at
    // all.
    EXPECT_THROW(read(R"({"x_min": null})"), WrongTypeError);
    EXPECT_THROW(read(R"({"x_grid_count": "7.0"})"), InvalidValueError);
    EXPECT_THROW(read(R"({"y_grid_count": [5]})"), WrongTypeError);

    // Non-finite numbers keep their defaults, so a restored page can be saved again.
    const GenericXYConfig non_finite =
        read(R"({"x_min": "nan", "x_max": Infinity, "y_min": NaN, "y_max": "-inf", "x_grid_count": "inf",
                 "y_grid_count": -Infinity})");
    // Covers non-finite values written as text and as bare JSON tokens. A NaN left in any limit
    // would fail this equality, since NaN is not equal even to itself.
    EXPECT_EQ(non_finite, defaults);
}

// ---- renderer --------------------------------------------------------------------------------

TEST(GenericXYRenderer, OmissionWarningsCountsAndTooltip)
{
    // The three samples have no SiO2, the second has a zero numerator for La/Yb, and the third has
    // more digits than a tooltip shows.
    const std::vector<SamplePtr> samples{
        sample("neither", {}),
        sample("bad-ratio", {{"La", 0.0}, {"Yb", 1.0}, {"MgO", 2.0}}),
        sample("good", {{"La", 12.3456789}, {"Yb", 2.0}, {"MgO", 0.000123456789}}),
    };
    const Diagram d = generic_diagram();
    const RenderedGenericXYDiagram r =
        render_generic_xy_diagram(d, GenericXYConfig{.x_variable = "SiO2"}, {.samples = samples});
    // Each sample gets one warning that joins all its reasons. In the summary "neither" counts
    // under both missing_x and missing_y but once in the total, so the total is 3 while the
    // reasons add up to 4.
    ASSERT_EQ(r.warnings.size(), 3u);
    EXPECT_EQ(r.warnings[0], "Sample neither omitted from Generic XY: missing SiO2, missing MgO.");
    EXPECT_EQ(r.omission_summary, (GenericXYOmissionSummary{.total_omitted = 3, .missing_x = 3, .missing_y = 1}));

    const RenderedGenericXYDiagram ratio = render_generic_xy_diagram(
        d, GenericXYConfig{.x_variable = "(La/Yb)c", .y_variable = "MgO"}, {.samples = samples});
    // Only "good" survives. The first warning belongs to "neither", and "bad-ratio" follows in
    // sample order. Its zero La makes the ratio unusable, which counts as both invalid_ratio and
    // invalid_x but once in the total of 2.
    ASSERT_EQ(ratio.warnings.size(), 2u);
    EXPECT_TRUE(ratio.warnings[1].startsWith("Sample bad-ratio omitted from Generic XY: "));
    EXPECT_TRUE(ratio.warnings[1].endsWith(", invalid ratio."));
    EXPECT_EQ(ratio.omission_summary.invalid_ratio, 1);
    EXPECT_EQ(ratio.omission_summary.invalid_x, 1);
    EXPECT_EQ(ratio.omission_summary.total_omitted, 2);

    const RenderedGenericXYDiagram plain = render_generic_xy_diagram(
        d, GenericXYConfig{.x_variable = "La", .y_variable = "MgO"}, {.samples = samples});
    const std::optional<RenderPoint> good = marker_of(plain, "good");
    ASSERT_TRUE(good);
    // Values are shown to six significant digits, not six decimals: 12.3456789 becomes 12.3457 and
    // 0.000123456789 becomes 0.000123457.
    EXPECT_EQ(good->tooltip, "Muestra: good\nLa: 12.3457\nMgO: 0.000123457");
}

TEST(GenericXYRenderer, ManualRangeLimitsAndSelection)
{
    // "edge" lies exactly on the lowest x and the highest y of the manual range below, so drawing
    // it proves that the limits are inclusive.
    const std::vector<SamplePtr> samples{sample("edge", {{"SiO2", 40.0}, {"MgO", 10.0}}, "A"),
                                         sample("outside", {{"SiO2", 80.0}, {"MgO", 5.0}}, "B"),
                                         sample("inside", {{"SiO2", 50.0}, {"MgO", 5.0}}, "A")};
    // The selection mixes a drawn sample, one outside the range and an id that no sample has. The
    // last two must neither raise an error nor leave a marker behind.
    const QSet<QString> selected{"inside", "outside", "nobody"};
    const Diagram d = generic_diagram();
    const GenericXYConfig config{.auto_x_range = false, .auto_y_range = false, .x_min = 40.0, .x_max = 70.0,
                                 .y_min = 0.0, .y_max = 10.0};
    const RenderedGenericXYDiagram r =
        render_generic_xy_diagram(d, config, {.samples = samples, .selected_sample_ids = &selected});
    ASSERT_TRUE(marker_of(r, "edge"));
    EXPECT_FALSE(marker_of(r, "edge")->selected);
    ASSERT_TRUE(marker_of(r, "inside"));
    EXPECT_TRUE(marker_of(r, "inside")->selected);
    EXPECT_FALSE(marker_of(r, "outside"));
    // The dropped sample is no omission (no warning, no count) and has no legend row;
    // the record counts it as lying outside the range, for the page's note.
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.omission_summary, GenericXYOmissionSummary{});
    EXPECT_EQ(r.outside_range, 1);
    // Group B has only the sample at SiO2 80, outside 40 to 70, so its legend row goes with it.
    ASSERT_EQ(r.legend_entries.size(), 1u);
    EXPECT_EQ(r.legend_entries[0].label, "A");
    // Regression results exist per category whether or not lines are drawn.
    EXPECT_EQ(r.regression_results.size(), 2u);
    // With manual limits the outer ticks are the limits themselves.
    EXPECT_EQ(r.spec.x_axis.major_ticks.front(), 40.0);
    EXPECT_EQ(r.spec.x_axis.major_ticks.back(), 70.0);
}

TEST(GenericXYRenderer, LogAxesRenderWideValuesAndRefuseNonPositiveLimits)
{
    const std::vector<SamplePtr> samples{sample("a", {{"La", 1.0}, {"Yb", 1.0}}),
                                         sample("b", {{"La", 1000.0}, {"Yb", 1000.0}}),
                                         sample("c", {{"La", 31.0}, {"Yb", 0.0}})};
    const Diagram d = generic_diagram();
    GenericXYConfig config{.x_variable = "La", .y_variable = "Yb", .x_scale = AxisScale::LOG10,
                           .y_scale = AxisScale::LOG10};
    const RenderedGenericXYDiagram r = render_generic_xy_diagram(d, config, {.samples = samples});
    // The La values 1 to 1000 are padded by 0.15 decades to about 0.71 and 1413. The powers of ten
    // inside that range are the four ticks expected below.
    EXPECT_GT(r.spec.x_axis.minimum, 0.0);
    EXPECT_GT(r.spec.y_axis.minimum, 0.0);
    EXPECT_TRUE(marker_of(r, "a"));
    EXPECT_TRUE(marker_of(r, "b"));
    EXPECT_FALSE(marker_of(r, "c"));  // zero lies outside a log domain: dropped, never mapped
    // An automatic log range is ticked at its decades.
    EXPECT_EQ(r.spec.x_axis.major_ticks, (std::vector<double>{1.0, 10.0, 100.0, 1000.0}));

    // 0 to 100 is finite and ordered, so it would pass the ordinary range check. Only the
    // logarithmic scale makes the zero unusable, hence the different message.
    config.auto_x_range = false;
    config.x_min = 0.0;
    config.x_max = 100.0;
    try {
        render_generic_xy_diagram(d, config, {.samples = samples});
        ADD_FAILURE();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "Logarithmic axis values must be positive");
    }
}

TEST(GenericXYRenderer, NoSamplesAndViewScale)
{
    Diagram d = generic_diagram();
    d.diagram_style().show_legend = true;
    // The note asks for a background and a top_left anchor; the rendered text is centred and has
    // no background. At 0.5, 0.5 it lies in the middle of the 0 to 1 range used when there is no
    // data.
    d.text_annotations.push_back(TextAnnotation({.text = "note", .x = 0.5, .y = 0.5, .font_size = 10.0,
                                                 .background_color = "#ff0000", .anchor = "top_left"}));
    const RenderedGenericXYDiagram r = render_generic_xy_diagram(d, GenericXYConfig{});
    EXPECT_EQ(r.spec.x_axis.minimum, 0.0);
    EXPECT_EQ(r.spec.x_axis.maximum, 1.0);
    EXPECT_TRUE(r.legend_entries.empty());
    EXPECT_TRUE(r.regression_results.empty());
    EXPECT_FALSE(r.legend_bounds);  // nothing to list: no empty box
    EXPECT_FALSE(r.lines.empty());

    auto annotation_text = [](const RenderedGenericXYDiagram& rendered) {
        for (const RenderText& t : rendered.texts)
            if (t.kind == "text_annotation") return t;
        return RenderText{};
    };
    EXPECT_EQ(annotation_text(r).font_size, 10.0);
    EXPECT_EQ(annotation_text(r).anchor, "center");
    EXPECT_FALSE(annotation_text(r).background_color);
    // The font size is divided by the view scale, 10 / 2 = 5, so that the text keeps its apparent
    // size when the view is enlarged.
    const RenderedGenericXYDiagram scaled =
        render_generic_xy_diagram(d, GenericXYConfig{}, {.view_scale = 2.0, .scale_text_for_view = true});
    EXPECT_EQ(annotation_text(scaled).font_size, 5.0);
    // Without the flag the view scale changes no text at all, which the comparison of the full
    // text lists confirms.
    const RenderedGenericXYDiagram ignored = render_generic_xy_diagram(d, GenericXYConfig{}, {.view_scale = 2.0});
    EXPECT_EQ(annotation_text(ignored).font_size, 10.0);
    EXPECT_EQ(ignored.texts, r.texts);
}

TEST(GenericXYRenderer, AnnotationsAreDrawnWholeInsideTheRangesAndInStackingOrder)
{
    Diagram d = generic_diagram();
    auto polygon = [](const QString& id, std::vector<AnnotationPoint> vertices, long long z,
                      const QString& system = ANNOTATION_CARTESIAN) {
        return PolygonAnnotation({.vertices = std::move(vertices), .id = id, .fill_enabled = false, .z_order = z,
                                  .coordinate_system = system});
    };
    // Polygons are drawn by ascending z_order and then by id. "p-top" has -1 and so comes first,
    // and "p-a" comes before "p-b" although it was added later.
    d.polygon_annotations.push_back(polygon("p-b", {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.5}}, 0));
    d.polygon_annotations.push_back(polygon("p-a", {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.5}}, 0));
    d.polygon_annotations.push_back(polygon("p-top", {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.5}}, -1));
    // Two vertices enclose no area, so this one is not drawn.
    d.polygon_annotations.push_back(polygon("p-two", {{0.1, 0.1}, {0.5, 0.1}}, 0));
    // One vertex lies 0.0000001 beyond the automatic 0 to 1 range. The polygon is then left out
    // entirely rather than clipped, since a clipped outline would show a different shape.
    d.polygon_annotations.push_back(polygon("p-out", {{0.0, 0.0}, {1.0000001, 0.0}, {0.5, 1.0}}, 0));
    // Coordinates given for logarithmic axes have no place on these linear ones, so this polygon
    // is left out although its numbers would fit.
    d.polygon_annotations.push_back(polygon("p-log", {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.5}}, 0, ANNOTATION_LOG_XY));
    d.line_annotations.push_back(LineAnnotation({.points = {{0.0, 0.0}, {1.0, 1.0}}, .id = "arrow",
                                                 .arrow_head_size = 8.0}));
    d.line_annotations.push_back(LineAnnotation({.points = {{0.2, 0.2}}, .id = "single"}));
    d.line_annotations.push_back(LineAnnotation({.points = {{0.2, 0.2}, {0.3, 0.3}}, .id = "log-line",
                                                 .coordinate_system = ANNOTATION_LOG_XY}));
    const RenderedGenericXYDiagram r = render_generic_xy_diagram(d, GenericXYConfig{});
    std::vector<QString> ids;
    for (const RenderPolygon& p : r.polygons) ids.push_back(p.annotation_id);
    EXPECT_EQ(ids, (std::vector<QString>{"p-top", "p-a", "p-b"}));
    EXPECT_FALSE(r.polygons[0].fill_color);
    EXPECT_EQ(r.polygons[0].points.size(), 3u);
    EXPECT_EQ(r.polygons[0].tooltip, "");
    ASSERT_EQ(r.polylines.size(), 2u);
    EXPECT_EQ(r.polylines[0].kind, "line_annotation");
    EXPECT_EQ(r.polylines[0].arrow_head_size, 8.0);
    // Scene y grows downwards, so the data origin maps to the left bottom corner of the plot area.
    EXPECT_EQ(r.polylines[0].points.front(), (Point{r.plot_area.left, r.plot_area.bottom}));

    // Widening the range shows the polygon that lay just outside it, unchanged.
    const RenderedGenericXYDiagram wide = render_generic_xy_diagram(
        d, GenericXYConfig{.auto_x_range = false, .x_min = 0.0, .x_max = 2.0});
    // The vertex at x 1.0000001 is now well inside 0 to 2. The top vertex at y 1.0 lies on the
    // automatic upper limit, which counts as inside.
    bool found = false;
    for (const RenderPolygon& p : wide.polygons) found = found || p.annotation_id == "p-out";
    EXPECT_TRUE(found);
}

// ---- exports -----------------------------------------------------------------------------------

TEST(GenericXYExport, WholeAndCurrentViewPassRealReaders)
{
    // Qt's font and painting classes need the application object, so it has to exist before the
    // first export.
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const std::vector<SamplePtr> samples{sample("a", {{"SiO2", 48.0}, {"MgO", 9.0}}, "Lavas"),
                                         sample("b", {{"SiO2", 62.0}, {"MgO", 3.0}}, "Dykes"),
                                         sample("c", {{"SiO2", 55.0}, {"MgO", 6.0}}, "Lavas")};
    Diagram d = generic_diagram();
    d.linear_regression_enabled = true;
    const QString svg_path = dir.filePath("gx.svg");
    const QString view_path = dir.filePath("view.svg");
    const QString pdf_path = dir.filePath("gx.pdf");
    export_generic_xy_svg(svg_path, {.diagram = &d, .samples = samples});
    // The view box is left, top, width and height in scene units, and only that part of the
    // diagram is written.
    export_generic_xy_svg(view_path, {.diagram = &d,
                                      .samples = samples,
                                      .view_box = std::array<double, 4>{100.0, 50.0, 300.0, 200.0},
                                      .view_scale = 2.0,
                                      .scale_text_for_view = true});
    export_generic_xy_pdf(pdf_path, {.diagram = &d, .samples = samples});
    writer_checks::expect_valid_svg_file(svg_path);
    writer_checks::expect_valid_svg_file(view_path);
    writer_checks::expect_valid_pdf_file(pdf_path);
    const QByteArray view = read_all(view_path);
    EXPECT_TRUE(view.contains("viewBox=\"100 50 300 200\""));
    // Rendered again to get the full width. The partial view keeps that width in its width
    // attribute while its viewBox is only 300 wide, so the chosen part is enlarged to fill the
    // figure.
    const RenderedGenericXYDiagram r = render_generic_xy_diagram(d, GenericXYConfig{}, {.samples = samples});
    EXPECT_TRUE(view.contains("width=\"" + QByteArray::number(r.width) + "px\""));
    // Only the start of the page box is compared: the page is as wide as the diagram in scene
    // units, and the height is left unchecked.
    EXPECT_TRUE(read_all(pdf_path).contains("/MediaBox [0 0 " + QByteArray::number(r.width)));
}

TEST(GenericXYExport, PathAloneUsesDefaultsAndRenderErrorsLeaveNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("default.svg");
    export_generic_xy_svg(path);
    const QByteArray svg = read_all(path);
    // With neither diagram nor configuration given, the default variables must still appear as
    // axis titles.
    EXPECT_TRUE(svg.contains("SiO2"));
    EXPECT_TRUE(svg.contains("MgO"));
    writer_checks::expect_valid_svg_file(path);

    const QString refused = dir.filePath("refused.pdf");
    // The reversed y range is refused while rendering. The check below shows that this happens
    // before the target is created, so a failed export leaves no empty or partial file.
    EXPECT_THROW(export_generic_xy_pdf(refused, {.config = GenericXYConfig{.auto_y_range = false, .y_min = 2.0,
                                                                            .y_max = 1.0}}),
                 InvalidValueError);
    EXPECT_FALSE(QFile::exists(refused));
    // A plain file stands where the path below needs a folder, so opening the target fails
    // whatever the user's permissions are. The export must report this by throwing, not return as
    // if it had written the file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_ANY_THROW(export_generic_xy_svg(dir.filePath("blocker/gx.svg")));
}
