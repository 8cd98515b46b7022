/*
 * Checks what add_legend_render_items draws into a legend box: the frame, the optional background,
 * and the marker, line sample and text of a row. A test fills rows through entry(), hands the box,
 * rows and style to the call, and reads the result back from a Lists object. The four frame lines
 * are appended before the row content, so with an empty list at the start the first line sample
 * sits at index 4. Text positions are row centres, with y growing downwards.
 */
#include "core/diagram/diagram_style.h"
#include "diagrams/legend_rendering.h"

#include <gtest/gtest.h>

namespace varonite {
namespace {

// Leaves line_color unset, so a line sample drawn for such a row takes the fill colour "#dc2626".
RenderLegendEntry entry(const QString& label, bool draw_line = false, bool hide_point = false)
{
    RenderLegendEntry e;
    e.label = label;
    e.fill_color = "#dc2626";
    e.edge_color = "#000000";
    e.shape = "square";
    e.draw_line = draw_line;
    e.hide_point_symbol = hide_point;
    return e;
}

// Holds the output lists for one call. targets() hands them out as the place to write to, so the
// object has to outlive the call and be read only afterwards; a fresh one is needed wherever a
// test counts from zero.
struct Lists {
    std::vector<RenderLine> lines;
    std::vector<RenderText> texts;
    RenderPointList points;
    std::vector<RenderPolygon> polygons;
    LegendRenderTargets targets() { return {lines, texts, points, polygons}; }
};

TEST(LegendItems, EmptyLegendFrameAndBackground)
{
    DiagramStyle style;
    Lists lists;
    lists.lines.push_back(RenderLine{"existing", {}, {}, "#000000", 1.0});
    add_legend_render_items({10, 20, 110, 80}, {}, style, {}, lists.targets());
    EXPECT_TRUE(lists.polygons.empty());
    // One line from before plus four frame sides. The sides run round the box from the top left
    // corner, and the last one ends there again.
    ASSERT_EQ(lists.lines.size(), 5u);
    EXPECT_EQ(lists.lines[0].kind, "existing");  // appended after what the list held
    EXPECT_EQ(lists.lines[1].start, (Point{10, 20}));
    EXPECT_EQ(lists.lines[1].end, (Point{110, 20}));
    EXPECT_EQ(lists.lines[4].end, (Point{10, 20}));
    EXPECT_EQ(lists.lines[1].width, 1.4);
    EXPECT_TRUE(lists.texts.empty() && lists.points.empty());

    style.legend_white_background = true;
    Lists with_background;
    add_legend_render_items({10, 20, 110, 80}, {}, style, {}, with_background.targets());
    ASSERT_EQ(with_background.polygons.size(), 1u);
    const RenderPolygon& box = with_background.polygons[0];
    EXPECT_EQ(box.kind, "legend_background");
    EXPECT_EQ(box.points, (PointList{{10, 20}, {110, 20}, {110, 80}, {10, 80}}));
    EXPECT_EQ(box.z_order, 1000000);
    // The outline still comes from the four lines, so the polygon itself carries no border.
    EXPECT_EQ(box.border_width, 0.0);
    EXPECT_EQ(with_background.lines.size(), 4u);
}

TEST(LegendItems, RowsMarkersLineSamplesAndLabels)
{
    const DiagramStyle style;
    Lists lists;
    // With no fill of its own this row falls back to sample_color, but it keeps its shape "square"
    // although sample_shape says "circle".
    RenderLegendEntry bare = entry("bare");
    bare.fill_color.reset();
    bare.line_color = QString();  // an empty text counts as absent
    const std::vector<RenderLegendEntry> rows{RenderLegendEntry::header("Group"), entry("line+marker", true),
                                              entry("line only", true, true), entry("label only", false, true),
                                              bare};
    add_legend_render_items({0, 0, 200, 200}, rows, style,
                            {.sample_color = "#2563eb", .sample_edge_color = "#111111", .sample_shape = "circle"},
                            lists.targets());
    // Padding 12, marker 4: x0 = 12; a line sample in the column moves every label to 12 + 12 + 12.
    ASSERT_EQ(lists.texts.size(), 5u);
    EXPECT_EQ(lists.texts[0].kind, "legend_header");
    EXPECT_EQ(lists.texts[0].position, (Point{12.0, 12.0 + 13.5 / 2.0}));
    EXPECT_TRUE(lists.texts[0].bold);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(lists.texts[i].kind, "legend_label");
        EXPECT_EQ(lists.texts[i].position.x, 36.0);
        EXPECT_EQ(lists.texts[i].anchor, "left");
        EXPECT_FALSE(lists.texts[i].bold);
    }
    // Row pitch 13.5 + 8; the header opening the column gets no extra gap.
    EXPECT_EQ(lists.texts[1].position.y, 12.0 + 21.5 + 6.75);
    // The last row has four rows above it: 12 + 86 + 6.75 = 104.75.
    EXPECT_EQ(lists.texts[4].position.y, 12.0 + 4 * 21.5 + 6.75);

    // Four frame sides plus samples for the two rows with draw_line. "label only" hides its point
    // and draws no line, so it yields just a text.
    ASSERT_EQ(lists.lines.size(), 4u + 2u);
    EXPECT_EQ(lists.lines[4].kind, "legend_line_sample");
    EXPECT_EQ(lists.lines[4].start, (Point{12.0, lists.texts[1].position.y}));
    EXPECT_EQ(lists.lines[4].end, (Point{24.0, lists.texts[1].position.y}));
    EXPECT_EQ(lists.lines[4].color, "#dc2626");

    ASSERT_EQ(lists.points.size(), 2u);  // "line+marker" and "bare"
    EXPECT_EQ(lists.points[0].kind, "legend_marker");
    EXPECT_EQ(lists.points[0].position.x, 18.0);  // centred on the 12-wide line sample
    // A row without a line is not centred in the line column: 12 + 4 = 16, against 12 + 12 / 2 =
    // 18 above.
    EXPECT_EQ(lists.points[1].position.x, 16.0);  // x0 + m
    EXPECT_EQ(lists.points[1].fill_color, "#2563eb");
    EXPECT_EQ(lists.points[1].shape, "square");
    EXPECT_EQ(lists.points[1].radius, 4.0);
    EXPECT_TRUE(lists.points[1].sample_id.isEmpty());
}

TEST(LegendItems, ScalesSpacingAndLineWidth)
{
    DiagramStyle style;
    RenderLegendEntry thin = entry("thin", true);
    thin.line_width = 0.0;
    Lists plain;
    add_legend_render_items({0, 0, 200, 200}, {thin, entry("b")}, style, {}, plain.targets());
    // A line width of 0 is raised to 0.1, so the sample stays visible.
    EXPECT_EQ(plain.lines[4].width, 0.1);

    Lists half;
    add_legend_render_items({0, 0, 200, 200}, {thin, entry("b")}, style, {.text_scale = 0.5}, half.targets());
    EXPECT_EQ(half.points[0].radius, 2.0);
    EXPECT_EQ(half.points[0].edge_width, 0.5);
    EXPECT_EQ(half.texts[0].font_size, 4.5);
    // text_scale shrinks the symbols and the font only. Positions, frame and line samples stay as
    // in the unscaled legend.
    EXPECT_EQ(half.points[0].position, plain.points[0].position);
    EXPECT_EQ(half.texts[1].position, plain.texts[1].position);
    EXPECT_EQ(half.lines, plain.lines);

    style.legend_spacing = 2.0;
    Lists spaced;
    add_legend_render_items({0, 0, 200, 200}, {thin, entry("b")}, style, {}, spaced.targets());
    EXPECT_EQ(spaced.texts[0].position.x, plain.texts[0].position.x);
    // Spacing 2 doubles the top padding to 24 and the row gap to 16, but neither the row height of
    // 13.5 nor the left padding. The second row is therefore centred at 60.25.
    EXPECT_EQ(spaced.texts[0].position.y, 24.0 + 6.75);
    EXPECT_EQ(spaced.texts[1].position.y, 24.0 + 13.5 + 16.0 + 6.75);
}

}  // namespace
}  // namespace varonite
