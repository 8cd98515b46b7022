/*
 * Checks the drawing maths of a TAS diagram without painting anything: plain values go in and the
 * returned points, texts and offsets are compared. The tests follow the path of the data, from
 * style record and plot rectangle, through the choice of axis domain and the mapping to scene
 * coordinates, to clipping, field labels and axis text. Two constants, the full data range and the
 * default plot rectangle, are shared by the frame and layout tests. Many comparisons are exact on
 * doubles, so reordering the arithmetic in the tested functions can break them even when the
 * geometry stays right.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/diagram_style_presets.h"
#include "core/style_fields.h"
#include "diagrams/markers.h"  // shares the namespace: must compile together
#include "diagrams/tas_geometry_helpers.h"
#include "diagrams/tas_rendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// The order is x_min, x_max, y_min, y_max: SiO2 runs from 35 to 80 and the alkali sum from 0 to
// 16.
const Domain FULL{35.0, 80.0, 0.0, 16.0};
// The plot rectangle for an 864 by 662.4 canvas with default margins, as left, top, right, bottom.
// The edges lie at 10% and 97% of the width and at 4% and 88% of the height, for example 0.97 *
// 864 = 838.08.
const Rect DEFAULT_PLOT{86.4, 26.496, 838.08, 582.912};

// Leaves the axis range and its enabling flag unset, so tests start from the full domain and
// switch on just what they need.
Diagram tas_diagram()
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
}

// NaN stands for an oxide that was not measured: its key is left out of the chemistry instead of
// being stored. Infinity passes the check and is stored, which the validity test relies on.
SamplePtr tas_sample(const QString& id, double sio2, double na2o, double k2o, const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    if (!std::isnan(sio2)) s.chemistry.insert_or_assign("SiO2", sio2);
    if (!std::isnan(na2o)) s.chemistry.insert_or_assign("Na2O", na2o);
    if (!std::isnan(k2o)) s.chemistry.insert_or_assign("K2O", k2o);
    return make_sample(std::move(s));
}

template <typename T>
std::size_t count_kind(const std::vector<T>& items, const QString& kind)
{
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [&](const T& item) { return item.kind == kind; }));
}

// For coordinates that went through a scale and an offset, where rounding makes exact equality too
// strict.
void expect_point_near(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

}  // namespace

// ---- Style ---------------------------------------------------------------------------

TEST(TasStyle, DefaultsRecordAndFieldTable)
{
    const TasStyle style;
    EXPECT_FALSE(style.diagram_style);
    EXPECT_EQ(style.field_label_mode, FieldLabelMode::CODES);
    EXPECT_EQ(style.sample_shape, "circle");
    EXPECT_EQ(style.sample_color, "#2563eb");

    const Record stored = style.to_dict();
    // The shared diagram style is not written to the record, so the round trip below compares
    // equal because it is null on both sides.
    EXPECT_FALSE(stored.contains("diagram_style"));
    // Adding or removing a stored style field changes this count and has to be matched here.
    EXPECT_EQ(stored.size(), 22u);
    EXPECT_EQ(stored["field_label_mode"], "codes");
    EXPECT_EQ(TasStyle::from_dict(stored), style);

    // Unreadable or unknown entries keep their defaults instead of failing the read.
    Record damaged = stored;
    damaged["field_label_mode"] = "FULL";
    damaged["field_boundary_line_width"] = "wide";
    damaged["left_margin"] = 0.2;
    damaged["diagram_style"] = Record::object();
    // Each entry is judged on its own: the valid left margin of 0.2 is taken although its
    // neighbours are unusable. The mode text is case-sensitive, so "FULL" falls back to codes.
    const TasStyle read = TasStyle::from_dict(damaged);
    EXPECT_EQ(read.field_label_mode, FieldLabelMode::CODES);
    EXPECT_EQ(read.field_boundary_line_width, 1.6);
    EXPECT_EQ(read.left_margin, 0.2);
    EXPECT_FALSE(read.diagram_style);
    // Tolerance ends at the outer level: a value that is not a record at all throws.
    EXPECT_THROW(TasStyle::from_dict(Record::array()), NotARecordError);

    // Presets and the clipboard find the family by name and walk its fields.
    const StyleFamily& family = style_family(static_cast<const TasStyle*>(nullptr));
    EXPECT_EQ(find_style_family(u"TasStyle"), &family);
    const AnyStyle handle = AnyStyle::of(style);
    const AnyStyle changed = handle.with_fields({{"field_label_mode", "full"}, {"irvine_baragar_line_width", 3.5}});
    EXPECT_EQ(changed.as<TasStyle>()->field_label_mode, FieldLabelMode::FULL);
    EXPECT_EQ(changed.as<TasStyle>()->irvine_baragar_line_width, 3.5);

    // A design preset reaches the TAS widths; the shared diagram style stays shared.
    TasStyle page_style;
    page_style.diagram_style = std::make_shared<DiagramStyle>();
    // A width that neither preset uses, so both results below prove that the preset wrote the
    // field.
    page_style.field_boundary_line_width = 0.7;
    const AnyStyle bold = apply_diagram_design_preset(
        BOLD_PUBLICATION_PRESET_ID, *page_style.diagram_style,
        {.specific_style = AnyStyle::of(page_style), .diagram_type = "TAS"});
    EXPECT_EQ(bold.as<TasStyle>()->field_boundary_line_width, 5.0);  // the bold preset's field width
    // Compares shared pointers, so it is the same object that must come back, not a copy with
    // equal content.
    EXPECT_EQ(bold.as<TasStyle>()->diagram_style, page_style.diagram_style);
    const AnyStyle restored = apply_diagram_design_preset(
        VARONITE_DEFAULT_PRESET_ID, *page_style.diagram_style,
        {.specific_style = AnyStyle::of(page_style), .diagram_type = "TAS"});
    EXPECT_EQ(restored.as<TasStyle>()->field_boundary_line_width, 1.6);
}

// ---- Frame and transforms ------------------------------------------------------------

TEST(TasFrame, PlotRectAndTransforms)
{
    const Rect plot = plot_rect(864.0, 662.4, TasStyle{});
    EXPECT_NEAR(plot.left, DEFAULT_PLOT.left, 1e-9);
    EXPECT_NEAR(plot.top, DEFAULT_PLOT.top, 1e-9);
    EXPECT_NEAR(plot.right, DEFAULT_PLOT.right, 1e-9);
    EXPECT_NEAR(plot.bottom, DEFAULT_PLOT.bottom, 1e-9);

    // Scene y grows downwards: data y 0 lands on the bottom edge, 582.912, and y 16 on the top
    // edge, 26.496. The centre (57.5, 8) maps to the middle of the rectangle and back.
    expect_point_near(data_to_scene({35, 0}, FULL, plot), {86.4, 582.912});
    expect_point_near(data_to_scene({80, 16}, FULL, plot), {838.08, 26.496});
    expect_point_near(data_to_scene({57.5, 8}, FULL, plot), {462.24, 304.704});
    expect_point_near(scene_to_data({462.24, 304.704}, FULL, plot), {57.5, 8.0});

    // Zero spans fail instead of giving infinite coordinates.
    EXPECT_THROW(data_to_scene({40, 1}, Domain{40, 40, 0, 16}, plot), ZeroDivisionError);
    EXPECT_THROW(data_to_scene({40, 1}, Domain{35, 80, 3, 3}, plot), ZeroDivisionError);
    // Left and right are both 10 here, so the inverse mapping has no width to divide by.
    EXPECT_THROW(scene_to_data({1, 1}, FULL, Rect{10, 10, 10, 50}), ZeroDivisionError);
}

TEST(TasFrame, NormalizedDomainSources)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Diagram diagram = tas_diagram();
    const TasGeometry& g = TAS_GEOMETRY;
    EXPECT_EQ(normalized_tas_domain(diagram, g), FULL);
    EXPECT_EQ(normalized_tas_domain(diagram, g, Domain{40, 70, 0, 12}), (Domain{40, 70, 0, 12}));
    // A reversed request is dropped, not swapped into order.
    EXPECT_EQ(normalized_tas_domain(diagram, g, Domain{70, 40, 0, 12}), FULL);

    // y_min stays unset on purpose; the lower y limit still comes out as 0 once the range is
    // enabled.
    diagram.x_min = 40;
    diagram.x_max = 70;
    diagram.y_max = 12;
    EXPECT_EQ(normalized_tas_domain(diagram, g), FULL);  // range stored but not enabled
    diagram.custom_axis_range_enabled = true;
    EXPECT_EQ(normalized_tas_domain(diagram, g), (Domain{40, 70, 0, 12}));
    // A usable request wins over the enabled stored range.
    EXPECT_EQ(normalized_tas_domain(diagram, g, Domain{45, 50, 1, 2}), (Domain{45, 50, 1, 2}));
    // Now y_min equals y_max. The empty y span also discards the valid x range of 40 to 70.
    diagram.y_min = 12;
    EXPECT_EQ(normalized_tas_domain(diagram, g), FULL);  // skipped as a whole
    diagram.x_min = 30;
    diagram.x_max = 90;
    diagram.y_min = 0;
    EXPECT_EQ(normalized_tas_domain(diagram, g), (Domain{30, 90, 0, 12}));  // not intersected

    // A non-finite stored or requested range is refused: it would give infinite
    // coordinates and endless ticks.
    diagram.x_max = inf;
    EXPECT_EQ(normalized_tas_domain(diagram, g), FULL);
    diagram.x_max = nan;
    EXPECT_EQ(normalized_tas_domain(diagram, g), FULL);
    // The request is unusable and the stored x_max is still NaN, so the full domain is what
    // remains.
    EXPECT_EQ(normalized_tas_domain(diagram, g, Domain{-inf, 70, 0, 12}), FULL);
}

TEST(TasFrame, AxisTicksAndLabels)
{
    const TasGeometry& g = TAS_GEOMETRY;
    EXPECT_EQ(tas_axis_ticks(g, u"x", FULL), g.x_axis.tick_values);
    EXPECT_EQ(tas_axis_ticks(g, u"y", FULL), (std::vector<double>{1, 3, 5, 7, 9, 11, 13, 15}));
    // Away from the full range the ticks are computed, here in steps of 5 for x and 1 for y; 0 to
    // 12 with both ends gives the 13 ticks checked next.
    EXPECT_EQ(tas_axis_ticks(g, u"x", Domain{40, 70, 0, 12}), (std::vector<double>{40, 45, 50, 55, 60, 65, 70}));
    EXPECT_EQ(tas_axis_ticks(g, u"y", Domain{40, 70, 0, 12}).size(), 13u);
    // Ticks sit on multiples of the step, not on the domain edge: from 36 the first is 40, and
    // below 79 the last is 75.
    EXPECT_EQ(tas_axis_ticks(g, u"x", Domain{36, 79, 0, 16}), (std::vector<double>{40, 45, 50, 55, 60, 65, 70, 75}));
    // Only the full range of both axes uses the explicit values.
    EXPECT_EQ(tas_axis_ticks(g, u"x", Domain{35, 80, 0, 12}).front(), 35.0);

    // Whole numbers print in full, even 1e16, and negative zero loses its sign. Values with a
    // fraction keep six significant digits, so 1000000.5 becomes 1e+06 while the whole number 1e16
    // gets no exponent. Small values switch to an exponent somewhere between 0.0001 and 1e-07.
    const std::pair<double, const char*> labels[] = {
        {37.0, "37"},       {-2.0, "-2"},           {-0.0, "0"},
        {2.5, "2.5"},       {0.30000000000000004, "0.3"}, {12.345678, "12.3457"},
        {0.0001, "0.0001"}, {1e-07, "1e-07"},       {100000.5, "100000"},
        {1000000.5, "1e+06"}, {1234567.5, "1.23457e+06"}, {1e16, "10000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : labels) EXPECT_EQ(format_number(value), QString::fromLatin1(text)) << value;
}

TEST(TasFrame, DomainMembershipAndSampleValidity)
{
    // Both limits belong to the domain, so points exactly on the frame are kept.
    EXPECT_TRUE(point_in_domain({35, 0}, FULL));
    EXPECT_TRUE(point_in_domain({80, 16}, FULL));
    EXPECT_FALSE(point_in_domain({34.999999, 8}, FULL));
    EXPECT_FALSE(point_in_domain({std::nan(""), 8}, FULL));

    const double nan = std::nan("");
    EXPECT_TRUE(valid_tas_sample(*tas_sample("a", 50, 3, 2), FULL));
    // The plotted y is Na2O + K2O: 10 + 6 = 16 puts this sample exactly on the upper corner, which
    // still counts.
    EXPECT_TRUE(valid_tas_sample(*tas_sample("b", 80, 10, 6), FULL));
    EXPECT_FALSE(valid_tas_sample(*tas_sample("c", nan, 3, 2), FULL));
    // A missing oxide makes the sample invalid; it is not counted as zero, which would have given
    // a plausible but wrong sum of 2.
    EXPECT_FALSE(valid_tas_sample(*tas_sample("d", 50, nan, 2), FULL));
    EXPECT_FALSE(valid_tas_sample(*tas_sample("e", 34.5, 3, 2), FULL));
    EXPECT_FALSE(valid_tas_sample(*tas_sample("f", 50, std::numeric_limits<double>::infinity(), 2), FULL));
}

// ---- Clipping ------------------------------------------------------------------------

TEST(TasClipping, LiangBarskyLines)
{
    const Domain box{0, 10, 0, 10};
    using Seg = std::optional<std::pair<Point, Point>>;
    struct Case {
        Point start, end;
        // An empty value means that no part of the segment is visible.
        Seg expected;
    };
    // The direction of travel is kept, so reversed input gives reversed output. In the first case
    // x covers 20 units from -5, so the visible part runs from 0.25 to 0.75 of the way. The
    // steeper line near the corner reaches x = 0 at y = 9 + 0.5 * 2.5 = 10.25, already above the
    // box, and is dropped. A segment of zero length survives if its point is inside.
    const Case cases[] = {
        {{-5, 5}, {15, 5}, std::pair{Point{0, 5}, Point{10, 5}}},
        {{15, 5}, {-5, 5}, std::pair{Point{10, 5}, Point{0, 5}}},
        {{2, 12}, {2, -2}, std::pair{Point{2, 10}, Point{2, 0}}},
        {{-5, 5}, {-1, 5}, std::nullopt},
        {{0, 2}, {0, 8}, std::pair{Point{0, 2}, Point{0, 8}}},          // on the border: kept whole
        {{-1, 9}, {1, 11}, std::pair{Point{0, 10}, Point{0, 10}}},      // touches a corner
        {{-1, 9}, {1, 11.5}, std::nullopt},
        {{10, 5}, {12, 5}, std::pair{Point{10, 5}, Point{10, 5}}},
        {{3, 3}, {3, 3}, std::pair{Point{3, 3}, Point{3, 3}}},
        {{11, 3}, {11, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y);
        EXPECT_EQ(clip_line_to_domain(c.start, c.end, box), c.expected);
    }
    // The exit point is recomputed from the start even when nothing was cut.
    EXPECT_EQ(clip_line_to_domain({0.3, 1}, {0.9, 1}, box)->second.x, 0.3 + 1.0 * (0.9 - 0.3));
}

TEST(TasClipping, PolylinesSplitIntoVisibleRuns)
{
    const Domain box{0, 10, 0, 10};
    using Runs = std::vector<std::vector<Point>>;
    // Pieces that meet at a visible vertex are joined without repeating it. The line leaves at (5,
    // 10) and comes back on the way from (5, 15) to (9, 7), at 5/8 of that segment, so x = 5 + 4 *
    // 5/8 = 7.5 starts a second run.
    EXPECT_EQ(clip_polyline_to_domain({{-5, 5}, {5, 5}, {5, 15}, {9, 7}, {9.5, 7}}, box),
              (Runs{{{0, 5}, {5, 5}, {5, 10}}, {{7.5, 10}, {9, 7}, {9.5, 7}}}));
    // The line returns at (10, 5), the very point where it left, yet a new run starts because it
    // was outside in between.
    EXPECT_EQ(clip_polyline_to_domain({{-2, 5}, {-1, 5}, {2, 5}, {12, 5}, {13, 5}, {5, 5}}, box),
              (Runs{{{0, 5}, {2, 5}, {10, 5}}, {{10, 5}, {5, 5}}}));
    EXPECT_EQ(clip_polyline_to_domain({{-1, 9}, {1, 11}}, box), (Runs{{{0, 10}, {0, 10}}}));
    // A single point forms no segment, so there is nothing to draw even inside the box.
    EXPECT_TRUE(clip_polyline_to_domain({{1, 1}}, box).empty());
    EXPECT_EQ(clip_polyline_to_domain({{1, 1}, {2, 2}, {2, 2}, {3, 1}}, box), (Runs{{{1, 1}, {2, 2}, {2, 2}, {3, 1}}}));
}

TEST(TasClipping, SutherlandHodgmanPolygons)
{
    const Domain box{0, 10, 0, 10};
    using Pts = std::vector<Point>;
    EXPECT_EQ(clip_polygon_to_domain({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, box), (Pts{{0, 0}, {5, 0}, {5, 5}, {0, 5}}));
    // A polygon around the whole box becomes the box itself. The closing edge crosses the top at
    // (0, 10) before it reaches (0, 0), which is why the list begins there; the comparison depends
    // on that order.
    EXPECT_EQ(clip_polygon_to_domain({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, box),
              (Pts{{0, 10}, {0, 0}, {10, 0}, {10, 10}}));
    EXPECT_TRUE(clip_polygon_to_domain({{20, 20}, {30, 20}, {30, 30}}, box).empty());
    // The vertices (0, 2) and (0, 8) lie on the border and are also the crossing points of the
    // edges to (-4, 5), so each appears twice. Duplicates are not removed.
    EXPECT_EQ(clip_polygon_to_domain({{0, 2}, {-4, 5}, {0, 8}, {5, 5}}, box),
              (Pts{{0, 2}, {0, 2}, {0, 8}, {0, 8}, {5, 5}}));
    // A polygon that only touches the border from outside collapses to a line with no area, but
    // the result is not empty.
    EXPECT_EQ(clip_polygon_to_domain({{-5, 0}, {0, 0}, {0, 10}, {-5, 10}}, box), (Pts{{0, 0}, {0, 0}, {0, 10}, {0, 10}}));
    const Pts inside{{1, 1}, {4, 2}, {3, 6}};
    EXPECT_EQ(clip_polygon_to_domain(inside, box), inside);
    EXPECT_TRUE(clip_polygon_to_domain({}, box).empty());
    // The segment runs parallel to the cutting line, so there is no slope to use: the start's
    // other coordinate is kept instead of dividing by zero.
    EXPECT_EQ(intersect_vertical({1, 2}, {1, 5}, 3), (Point{3, 2}));
    EXPECT_EQ(intersect_horizontal({1, 2}, {4, 2}, 7), (Point{1, 7}));
}

// ---- Field labels --------------------------------------------------------------------

TEST(TasFieldLabels, TextPositionAndId)
{
    EXPECT_EQ(field_label_text("B", "Basalt", FieldLabelMode::CODES), "B");
    EXPECT_EQ(field_label_text("B", "Basalt", QString("full")), "Basalt");
    EXPECT_EQ(field_label_text("B", "Basalt", QString("hidden")), std::nullopt);
    // Mode texts are matched exactly; anything unknown, also with other case or a trailing space,
    // shows the code.
    for (const char* other : {"FULL", "", "Full "}) EXPECT_EQ(field_label_text("B", "Basalt", QString(other)), "B");
    // The first point is the place of the code and the second that of the full name. A hidden
    // label still has a position, the one of the code.
    EXPECT_EQ(field_label_position({1, 2}, {3, 4}, FieldLabelMode::HIDDEN), (Point{1, 2}));
    EXPECT_EQ(field_label_position({1, 2}, {3, 4}, QString("full")), (Point{3, 4}));

    // Letters and digits are kept, also outside ASCII. Other characters become one underscore
    // each, so two spaces give two, and those at the ends are trimmed. If nothing is left, the id
    // falls back to "field".
    const std::pair<const char*, const char*> ids[] = {
        {"O1", "O1"}, {"T/Pc", "T_Pc"}, {"a  b", "a__b"}, {" Ph ", "Ph"},
        {"", "field"}, {"_", "field"},   {"/", "field"},   {"Na\u2082O-\u00e9", "Na\u2082O_\u00e9"},
    };
    for (const auto& [code, id] : ids)
        EXPECT_EQ(tas_field_label_id(QString::fromUtf8(code)), TAS_FIELD_LABEL_ID_PREFIX + QString::fromUtf8(id)) << code;
}

TEST(TasFieldLabels, DraggingStoresClampedOffsets)
{
    const Rect canvas{0, 0, 864, 662.4};
    DiagramStyle style;
    const QString key = tas_field_label_id("B");
    // The arguments are the default position, then the dropped one. What is stored is their
    // difference, (120 - 100, 90 - 100), so the label keeps its shift relative to the default.
    EXPECT_EQ(set_tas_field_label_position(style, key, {100, 100}, {120, 90}, canvas), (Point{120, 90}));
    EXPECT_EQ(style.tas_field_label_offsets.at(key), (PointOffset{20, -10}));
    // Back onto the default position (or within 1e-9) removes the entry.
    set_tas_field_label_position(style, key, {100, 100}, {100, 100}, canvas);
    EXPECT_FALSE(style.tas_field_label_offsets.contains(key));
    set_tas_field_label_position(style, key, {100, 100}, {100 + 5e-10, 100}, canvas);
    EXPECT_FALSE(style.tas_field_label_offsets.contains(key));
    // The default x is 0 so that the difference is exactly 1e-9 without rounding. It is stored, so
    // the limit itself no longer counts as unmoved.
    set_tas_field_label_position(style, key, {0, 100}, {1e-9, 100}, canvas);
    EXPECT_TRUE(style.tas_field_label_offsets.contains(key));
    // Beyond the canvas: the clamped position and its offset.
    EXPECT_EQ(set_tas_field_label_position(style, key, {100, 100}, {-50, 700}, canvas), (Point{0, 662.4}));
    // The offset comes from the clamped x, 0 - 100, not from the dropped -50.
    EXPECT_EQ(style.tas_field_label_offsets.at(key).x, -100.0);

    EXPECT_EQ(clamped_tas_field_label_position({864, 0}, canvas), (Point{864, 0}));
    EXPECT_EQ(clamped_tas_field_label_position({900, -5}, canvas), (Point{864, 0}));
    // Right and bottom lie before left and top here; the left and top edges win.
    EXPECT_EQ(clamped_tas_field_label_position({50, 50}, Rect{10, 20, 5, 0}), (Point{10, 20}));

    reset_tas_field_label_offsets(style);
    EXPECT_TRUE(style.tas_field_label_offsets.empty());
    // Resetting with no offsets stored must be harmless.
    reset_tas_field_label_offsets(style);
    EXPECT_TRUE(style.tas_field_label_offsets.empty());
}

// ---- Axis text layout ------------------------------------------------------------------

TEST(TasAxisText, LayoutFollowsViewScale)
{
    const Diagram diagram = tas_diagram();
    const TasGeometry& g = TAS_GEOMETRY;
    const TasStyle style;
    // The values are the scale, the tick label offset, then the x and y title offsets.
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, style), (AxisTextLayout{1.0, 10.0, 64.0, 64.0}));
    // Offsets are in scene units, so they shrink as the view is enlarged to keep their size on
    // screen: 64 / 2 = 32. The tick label offset does not halve to 5 but stays at 8.5 with the
    // default ticks.
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, style, 2.0), (AxisTextLayout{2.0, 8.5, 32.0, 32.0}));
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, style, 0.5), (AxisTextLayout{0.5, 20.0, 128.0, 128.0}));
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, style, -2.0), axis_text_layout(diagram, g, FULL, style, 2.0));
    // A zero scale is raised to 1e-06, which keeps the division finite; a negative one counts by
    // its absolute value.
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, style, 0.0).tick_label_offset, 10.0 / 1e-06);

    // Wider y labels push only the y title out.
    const AxisTextLayout negative = axis_text_layout(diagram, g, Domain{35, 80, -120, -100}, style);
    EXPECT_EQ(negative.y_axis_title_offset, 70.0);
    EXPECT_EQ(negative.x_axis_title_offset, 64.0);

    // The style's own diagram style wins over the diagram's.
    TasStyle own = style;
    own.diagram_style = std::make_shared<DiagramStyle>();
    own.diagram_style->tick_label_font_size = 14.0;
    own.diagram_style->axis_title_font_size = 18.0;
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, own).x_axis_title_offset, 68.5);
    own.diagram_style->tick_label_font_size = 9.0;
    own.diagram_style->axis_title_font_size = 12.0;
    own.diagram_style->tick_direction = TickDirection::INSIDE;
    // With ticks inside the frame the offset follows the scale all the way: 10 / 5 = 2.
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, own, 5.0).tick_label_offset, 2.0);
    own.diagram_style->tick_direction = TickDirection::BOTH;
    EXPECT_EQ(axis_text_layout(diagram, g, FULL, own, 2.0).tick_label_offset, 5.0);

    // At scale 2 the 40 by 20 text covers 20 by 10 scene units. Centred on (100, 50) it starts at
    // (100 - 10, 50 - 5); "right" moves it by the full width to x = 80, and "left" starts at x =
    // 100.
    const std::pair<const char*, Point> origins[] = {
        {"center", {90, 45}}, {"right", {80, 45}}, {"left", {100, 45}}, {"top", {90, 50}}, {"bottom", {100, 50}}};
    for (const auto& [anchor, expected] : origins)
        EXPECT_EQ(view_adjusted_text_origin({100, 50}, 40, 20, QString::fromLatin1(anchor), 2.0), expected) << anchor;
    // At scale 1 half the unscaled size is subtracted: (100 - 20, 50 - 10).
    EXPECT_EQ(view_adjusted_text_origin({100, 50}, 40, 20, u"center", 1.0), (Point{80, 40}));
}
