/*
 * Checks the frame of an xy plot and the placing of its axis titles. The frame tests pass a
 * default diagram, a small axis spec and a changed style to render_xy_base and read the resulting
 * lines and texts by index, so drawing order is part of what they fix. The title tests work on the
 * offsets kept in the style: rendering a title reads them, dragging writes them and a reset clears
 * them. In both cases positions are held within the canvas. Most expected numbers are compared
 * exactly, so a changed margin, tick length or font size shows up here.
 */
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/axis_titles.h"
#include "diagrams/text_metrics.h"
#include "diagrams/xy_rendering.h"

#include <gtest/gtest.h>

namespace varonite {
namespace {

// The arguments follow the order a test reads best, with the scale last and optional; the
// aggregate wants the scale before the majors. Majors are taken as given, so a test decides
// exactly which ticks exist.
XYAxisSpec axis(QString label, double minimum, double maximum, std::vector<double> majors,
                AxisScale scale = AxisScale::LINEAR)
{
    return XYAxisSpec{std::move(label), minimum, maximum, scale, std::move(majors)};
}

// Reducing each line to its kind lets one comparison check both the count and the drawing order.
QStringList kinds(const std::vector<RenderLine>& lines)
{
    QStringList out;
    for (const auto& line : lines) out << line.kind;
    return out;
}

// The kind goes before the text, so an empty title still shows up, as "xy_axis_label:", and a
// shared zero differs from an ordinary tick label "0".
QStringList texts_of(const std::vector<RenderText>& texts)
{
    QStringList out;
    for (const auto& t : texts) out << t.kind + QStringLiteral(":") + t.text;
    return out;
}

// Both axes start at 0 and list 0 among their majors, which is what brings out the shared origin
// label. Three majors on each axis give 3 + 3 grid lines and 3 + 3 ticks.
const XYPlotSpec zero_spec{axis("SiO2", 0, 10, {0, 5, 10}), axis("MgO", 0, 4, {0, 2, 4})};

TEST(AxisTitleOffsets, MinimaAndGrowth)
{
    DiagramStyle style;
    // With the default fonts both offsets rest on their minima, 58 for x and 70 for y.
    EXPECT_EQ(axis_title_offsets(style), (std::pair{58.0, 70.0}));
    style.axis_title_font_size = 40.0;
    style.tick_label_font_size = 30.0;
    const auto [x, y] = axis_title_offsets(style);
    EXPECT_GT(x, 70.0);
    EXPECT_EQ(x, y);
    // The sum is 15 + 54 + 14 + 26.67 = 109.67, above both minima, which is why x and y agree. The
    // tick label size of 30 does not enter it; the 40 does, twice.
    EXPECT_NEAR(x, ((7.0 + 8.0) + 40.0 * 1.35) + 14.0 + 40.0 * 4.0 / 3.0 * 0.5, 1e-9);

    // A fresh style drops the large fonts, so the line scale is the one setting that differs from
    // the defaults.
    style = DiagramStyle{};
    style.diagram_line_scale = 2.0;
    // The default frame has axes 1.4 wide and ticks 1.2 wide; a scale of 2 gives 2.8 and 2.4.
    EXPECT_EQ(cartesian_line_metrics(style), (CartesianLineMetrics{2.8, 2.4, 2.0}));
    EXPECT_EQ(cartesian_marker_metrics(style), (CartesianMarkerMetrics{4.0, 1.0, 1.0}));
}

TEST(CartesianFrame, DefaultFrameItemsInOrder)
{
    const Diagram diagram{DiagramFields{}};
    const DiagramStyle style;
    const RenderedXYBase base = render_xy_base(diagram, zero_spec, style);
    EXPECT_EQ(base.plot_area, xy_plot_rect(864.0, 662.4));
    // 6 grid lines, 2 axes and 6 ticks. The check is fatal because the lines are indexed further
    // down.
    ASSERT_EQ(base.lines.size(), 14u);
    EXPECT_EQ(kinds(base.lines), (QStringList{"xy_grid", "xy_grid", "xy_grid", "xy_grid", "xy_grid", "xy_grid",
                                              "xy_axis", "xy_axis", "xy_tick", "xy_tick", "xy_tick", "xy_tick",
                                              "xy_tick", "xy_tick"}));
    // Neither axis labels its own 0; one shared label stands for both, after the x and y tick
    // labels and before the titles.
    EXPECT_EQ(texts_of(base.texts),
              (QStringList{"xy_tick_label:5", "xy_tick_label:10", "xy_tick_label:2", "xy_tick_label:4",
                           "xy_shared_origin_label:0", "xy_axis_label:SiO2", "xy_axis_label:MgO"}));
    const Rect& plot = base.plot_area;
    // 15 is a tick of 7 plus a gap of 8.
    EXPECT_EQ(base.texts[0].position.y, plot.bottom + 15.0);
    EXPECT_EQ(base.texts[0].anchor, "top");
    EXPECT_EQ(base.texts[2].position.x, plot.left - 15.0);
    EXPECT_EQ(base.texts[2].anchor, "right");
    EXPECT_EQ(base.texts[4].position, (Point{plot.left - 5.0, plot.bottom + 15.0}));
    // Grid lines span the plot; ticks hang outside with the tick width.
    EXPECT_EQ(base.lines[0].start.y, plot.top);
    EXPECT_EQ(base.lines[0].end.y, plot.bottom);
    EXPECT_EQ(base.lines[0].color, "#dde2e8");
    EXPECT_EQ(base.lines[8].end.y, plot.bottom + 7.0);
    EXPECT_EQ(base.lines[8].width, 1.2);
    EXPECT_EQ(base.lines[6].width, 1.4);

    const RenderText& x_title = base.texts[5];
    EXPECT_EQ(x_title.role, "axis_title");
    EXPECT_EQ(x_title.text_id, "x_axis_title");
    EXPECT_TRUE(x_title.draggable);
    EXPECT_TRUE(x_title.bold);
    // The title is centred on its axis, and 58 is the x minimum from axis_title_offsets; the y
    // title uses 70 in the same way.
    EXPECT_EQ(x_title.position, (Point{(plot.left + plot.right) / 2.0, plot.bottom + 58.0}));
    const RenderText& y_title = base.texts[6];
    EXPECT_EQ(y_title.rotation, -90.0);
    EXPECT_EQ(y_title.position, (Point{plot.left - 70.0, (plot.top + plot.bottom) / 2.0}));
}

TEST(CartesianFrame, FullBoxAndMinorTicks)
{
    const Diagram diagram{DiagramFields{}};
    DiagramStyle style;
    style.frame_mode = FrameMode::FULL_BOX;
    RenderedXYBase base = render_xy_base(diagram, zero_spec, style);
    // The 14 lines of the default frame plus 2 opposite axes and 6 opposite ticks.
    ASSERT_EQ(base.lines.size(), 22u);
    EXPECT_EQ(base.lines[8].kind, "xy_opposite_axis");
    EXPECT_EQ(base.lines[9].kind, "xy_opposite_axis");
    // Each tick is followed at once by its twin on the far side, so indices 10 to 21 hold six
    // pairs.
    for (size_t i = 10; i < 22; i += 2) {
        EXPECT_EQ(base.lines[i].kind, "xy_tick");
        EXPECT_EQ(base.lines[i + 1].kind, "xy_opposite_tick");
    }

    // The style still asks for the full box, so minor ticks get twins as well.
    style.show_minor_ticks = true;
    style.show_grid = false;
    base = render_xy_base(diagram, zero_spec, style);
    // 4 axis lines, then (2 x 4 + 2 x 4) minor ticks with twins, then 12 major ticks.
    ASSERT_EQ(base.lines.size(), 4u + 32u + 12u);
    // Each axis has two major intervals with four minor ticks in each. The x pairs fill indices 4
    // to 19, the y pairs 20 to 35, and the majors begin at 36.
    EXPECT_EQ(base.lines[4].kind, "xy_minor_tick");
    EXPECT_EQ(base.lines[5].kind, "xy_opposite_minor_tick");
    EXPECT_EQ(base.lines[4].end.y - base.lines[4].start.y, 4.0);   // x minors first, on the bottom
    EXPECT_EQ(base.lines[20].start.x - base.lines[20].end.x, 4.0); // then y minors, on the left
    EXPECT_EQ(base.lines[36].kind, "xy_tick");
}

TEST(CartesianFrame, TickDirectionsTextScaleAndAxesWithoutZero)
{
    const Diagram diagram{DiagramFields{}};
    // The gap is 8 plus the part of the 7 unit tick that lies outside the plot: all of it (15),
    // half (11.5) or none (8).
    const std::pair<TickDirection, double> directions[] = {
        {TickDirection::OUTSIDE, 15.0}, {TickDirection::BOTH, 11.5}, {TickDirection::INSIDE, 8.0}};
    for (const auto& [direction, gap] : directions) {
        DiagramStyle style;
        style.tick_direction = direction;
        const RenderedXYBase base = render_xy_base(diagram, zero_spec, style);
        EXPECT_EQ(base.texts[0].position.y, base.plot_area.bottom + gap);
        EXPECT_EQ(base.texts[2].position.x, base.plot_area.left - gap);
        EXPECT_EQ(base.texts[4].position.y, base.plot_area.bottom + gap);
    }

    const DiagramStyle style;
    // The view scale matters to text only when scale_text_for_view is set, and its sign is
    // ignored: 2 and -2 both halve the size.
    const std::pair<XYBaseOptions, double> scales[] = {
        {{.view_scale = 2.0}, 1.0},
        {{.view_scale = 2.0, .scale_text_for_view = true}, 0.5},
        {{.view_scale = -2.0, .scale_text_for_view = true}, 0.5},
        {{.view_scale = 0.0, .scale_text_for_view = true}, 1.0 / 1e-9},  // multiplied by 1e9, not divided by 0
    };
    const RenderedXYBase reference = render_xy_base(diagram, zero_spec, style);
    for (const auto& [options, factor] : scales) {
        const RenderedXYBase base = render_xy_base(diagram, zero_spec, style, options);
        EXPECT_EQ(base.texts[0].font_size, 9.0 * factor);
        EXPECT_EQ(base.texts[5].font_size, 12.0 * factor);
        // Lines keep their geometry and width whatever the text scale does.
        EXPECT_EQ(base.lines, reference.lines);
    }

    // No shared zero when an axis does not start at zero, nor on a log axis.
    XYPlotSpec spec{axis("x", -5, 5, {-5, 0, 5}), axis("y", 0, 4, {0, 2, 4})};
    // Here 0 lies in the middle of the x axis, so it gets an ordinary tick label.
    QStringList labels = texts_of(render_xy_base(diagram, spec, style).texts);
    EXPECT_TRUE(labels.contains("xy_tick_label:0"));
    EXPECT_FALSE(labels.join(",").contains("xy_shared_origin_label"));
    spec = XYPlotSpec{axis("x", 1, 1000, {1, 10, 100, 1000}, AxisScale::LOG10), axis("y", 0, 4, {0, 2, 4})};
    labels = texts_of(render_xy_base(diagram, spec, style).texts);
    EXPECT_EQ(labels.mid(0, 4), (QStringList{"xy_tick_label:1", "xy_tick_label:10", "xy_tick_label:100",
                                             "xy_tick_label:1000"}));
    EXPECT_FALSE(labels.join(",").contains("xy_shared_origin_label"));

    // Without majors an axis has no grid, ticks or labels; both titles stay, empty or not.
    spec = XYPlotSpec{axis("", 0, 10, {}), axis("y", 0, 4, {0, 2, 4})};
    const RenderedXYBase bare = render_xy_base(diagram, spec, style);
    // 3 y grid lines, 2 axes and 3 y ticks. The x axis still starts at 0, but with no major there
    // the y axis labels its own zero.
    EXPECT_EQ(bare.lines.size(), 3u + 2u + 3u);
    EXPECT_EQ(texts_of(bare.texts), (QStringList{"xy_tick_label:0", "xy_tick_label:2", "xy_tick_label:4",
                                                 "xy_axis_label:", "xy_axis_label:y"}));

    // A non-positive value on a log axis fails the whole frame.
    spec = XYPlotSpec{axis("x", 1, 1000, {0, 10}, AxisScale::LOG10), axis("y", 0, 4, {0, 2, 4})};
    // The range 1 to 1000 is valid; the major at 0 is what makes the call throw.
    EXPECT_THROW(render_xy_base(diagram, spec, style), InvalidValueError);
}

TEST(AxisTitles, PlacementUsesStoredOffsetsWithinTheCanvas)
{
    DiagramStyle style;
    const Rect canvas{0.0, 0.0, 300.0, 250.0};
    // With no stored offset the title stays at its default position, and its kind falls back to
    // "axis_title".
    RenderText title = axis_title_text("x_axis_title", "SiO2", {100.0, 200.0}, style, canvas, "#111827", "Arial",
                                       12.0, true, "center");
    EXPECT_EQ(title.position, (Point{100.0, 200.0}));
    EXPECT_EQ(title.manual_offset, (Point{0.0, 0.0}));
    EXPECT_EQ(title.kind, "axis_title");

    // The text id is the key of the store: (100, 200) moved by (30, -12) gives (130, 188). The
    // default position is reported unmoved.
    style.axis_title_offsets["x_axis_title"] = PointOffset{30.0, -12.0};
    title = axis_title_text("x_axis_title", "SiO2", {100.0, 200.0}, style, canvas, "#111827", "Arial", 12.0, true,
                            "center", {.kind = "xy_axis_label"});
    EXPECT_EQ(title.position, (Point{130.0, 188.0}));
    EXPECT_EQ(title.manual_offset, (Point{30.0, -12.0}));
    EXPECT_EQ(title.role, "axis_title");
    EXPECT_EQ(title.text_id, "x_axis_title");
    EXPECT_TRUE(title.draggable);
    EXPECT_EQ(title.default_position, (Point{100.0, 200.0}));

    // Pushed past the bottom edge: clamped, and the store keeps its offset.
    style.axis_title_offsets["x_axis_title"] = PointOffset{30.0, 45.0};
    title = axis_title_text("x_axis_title", "SiO2", {100.0, 200.0}, style, canvas, "#111827", "Arial", 12.0, true,
                            "center");
    EXPECT_EQ(title.position.x, 130.0);
    // The full offset would put the centre at 245, with the lower half of the text past the edge
    // at 250. So y is pulled up until the text box ends there, while x keeps its 30.
    EXPECT_LT(title.manual_offset.y, 45.0);
    EXPECT_EQ(render_text_bounds(title).bottom, 250.0);
    EXPECT_EQ(style.axis_title_offsets.at("x_axis_title"), (PointOffset{30.0, 45.0}));
}

TEST(AxisTitles, DragStoreResetAndHitTest)
{
    DiagramStyle style;
    const Rect canvas{0.0, 0.0, 300.0, 200.0};
    // Without a rendered item the point alone is clamped: x goes from -5 to 0, and the stored
    // offset is 0 - 10 = -10, taken after clamping.
    EXPECT_EQ(set_axis_title_position(style, "k", {10.0, 40.0}, {-5.0, 40.0}, canvas), (Point{0.0, 40.0}));
    EXPECT_EQ(style.axis_title_offsets.at("k"), (PointOffset{-10.0, 0.0}));
    // Back to the default (within 1e-9) removes the entry.
    set_axis_title_position(style, "k", {10.0, 40.0}, {10.0 + 5e-10, 40.0}, canvas);
    EXPECT_EQ(style.axis_title_offsets.count("k"), 0u);
    set_axis_title_position(style, "k", {10.0, 40.0}, {10.0 + 2e-9, 40.0}, canvas);
    // Doubles near 10 are about 1.8e-15 apart, so the difference can be off by 0.9e-15, just
    // inside this tolerance.
    EXPECT_NEAR(style.axis_title_offsets.at("k").x, 2e-9, 1e-15);

    // With the rendered item the whole box is kept inside.
    RenderText item;
    // Two characters at 10 pt are 2 x 0.58 x 13.33 = 15.47 wide. Half of that, 7.73, must fit left
    // of 300, so a drag to 298 ends at 292.27.
    item.text = "ab";
    item.font_size = 10.0;
    item.anchor = "center";
    const Point moved = set_axis_title_position(style, "x_axis_title", {100, 100}, {298, 100}, canvas, item);
    EXPECT_NEAR(moved.x, 292.26666666666668, 1e-9);

    // The reset clears the whole store, whatever the key, not just the x and y titles.
    style.axis_title_offsets["afm_A_title"] = PointOffset{1, 1};
    reset_axis_title_offsets(style);
    EXPECT_TRUE(style.axis_title_offsets.empty());

    // This canvas has its right and bottom before its left and top; the left and top win.
    EXPECT_EQ(clamped_axis_title_position({50, 50}, Rect{10, 10, 0, 0}), (Point{10, 10}));

    AxisTitleBounds boxes;
    EXPECT_FALSE(axis_title_key_at_scene_point(boxes, {1, 1}));
    boxes.insert({"x_axis_title", Rect{0, 0, 10, 10}});
    boxes.insert({"y_axis_title", Rect{5, 5, 20, 20}});
    // The point lies on the left and bottom edges of the first box, so edges count as hits.
    EXPECT_EQ(axis_title_key_at_scene_point(boxes, {0, 10}), QStringLiteral("x_axis_title"));
    // Both boxes contain (7, 7); the y title wins, being later both by insertion and by key.
    EXPECT_EQ(axis_title_key_at_scene_point(boxes, {7, 7}), QStringLiteral("y_axis_title"));
    EXPECT_FALSE(axis_title_key_at_scene_point(boxes, {30, 30}));
}

}  // namespace
}  // namespace varonite
