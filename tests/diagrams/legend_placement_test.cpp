/*
 * Checks the steps that come before a legend is drawn. Group styles, inferred from samples or
 * given, are turned into sorted rows by build_legend_entries; diagram_areas then sizes and places
 * the box for those rows and extends the canvas around it; apply_diagram_areas copies the outcome
 * into the rendered record. Rectangles are given as left, top, right, bottom. The placement tests
 * share a canvas of 864 by 662.4 and the rows of four_rows(), so the expected numbers can be
 * compared between them.
 */
#include "core/diagram/diagram_style.h"
#include "core/sample.h"
#include "diagrams/legend_rendering.h"

#include <gtest/gtest.h>

namespace varonite {
namespace {

SamplePtr sample_in(const QString& group)
{
    auto sample = std::make_shared<Sample>();
    sample->group = group;
    return sample;
}

// Name and legend label are the same text, so labels() can be compared with group names directly.
// A supergroup of nullopt leaves the group without a header.
GroupStyle style_of(const QString& name, int order, std::optional<QString> supergroup = std::nullopt,
                    bool visible = true)
{
    GroupStyle style;
    style.group_name = name;
    style.legend_label = name;
    style.order = order;
    style.supergroup = std::move(supergroup);
    style.visible_in_legend = visible;
    return style;
}

// Puts headers in brackets, so a single list comparison checks the row order and where each header
// stands: a header "X" becomes "[X]".
QStringList labels(const std::vector<RenderLegendEntry>& rows)
{
    QStringList out;
    for (const auto& r : rows) out << (r.is_header() ? QStringLiteral("[") + r.label + QStringLiteral("]") : r.label);
    return out;
}

TEST(LegendEntries, InferredStyles)
{
    // Without samples there is still one style, the default group "Samples", rather than an empty
    // map.
    GroupStyleMap none = inferred_group_styles({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.begin()->first, "Samples");
    EXPECT_EQ(none.begin()->second.marker_shape, "circle");
    EXPECT_EQ(none.begin()->second.marker_color, "#2563eb");
    EXPECT_EQ(none.begin()->second.order, 0);

    // Names are trimmed before they are compared: " A " joins "A", and the blank name counts as
    // "Samples". That default group leads with order 0 although "B" comes first in the input; the
    // others follow by first appearance and repeats add nothing.
    const GroupStyleMap styles =
        inferred_group_styles({sample_in("B"), sample_in("  "), sample_in("A"), sample_in("B"), sample_in(" A ")});
    QStringList names;
    QList<int> orders;
    for (const auto& [name, style] : styles) {
        names << name;
        orders << style.order;
    }
    EXPECT_EQ(names, (QStringList{"Samples", "B", "A"}));
    EXPECT_EQ(orders, (QList<int>{0, 1, 2}));
    // "B" has order 1 but still gets the first shape, so the default group does not use up a
    // palette entry here.
    EXPECT_EQ(styles.at("B").marker_shape, "circle");  // the first palette entries
    EXPECT_EQ(styles.at("A").marker_shape, "square");
}

TEST(LegendEntries, RowsSortedAndGroupedUnderSupergroups)
{
    GroupStyleMap styles;
    // "Alpha" and "beta" share order 1, so the label decides between them. "unused" has no drawn
    // sample and "missing", used below, has no style; neither gets a row.
    for (const GroupStyle& s : {style_of("zeta", 0), style_of("beta", 1), style_of("Alpha", 1), style_of("unused", 0)}) {
        styles.insert({s.group_name, s});
    }
    std::vector<SamplePtr> drawn{sample_in("beta"), sample_in("zeta"), sample_in("Alpha"), sample_in("missing")};
    EXPECT_EQ(labels(build_legend_entries(drawn, styles, "#000000")), (QStringList{"zeta", "Alpha", "beta"}));

    GroupStyleMap grouped;
    // The cases differ in one point each: "D" names the supergroup of "A" with blanks around it,
    // "E" is the sole member of "Z" and hidden, and "F" differs from "X" only in case.
    for (const GroupStyle& s : {style_of("A", 1, "X"), style_of("B", 2), style_of("C", 3, "Y"), style_of("D", 4, " X "),
                                style_of("E", 5, "Z", false), style_of("F", 6, "x")}) {
        grouped.insert({s.group_name, s});
    }
    drawn = {sample_in("D"), sample_in("C"), sample_in("B"), sample_in("A"), sample_in("E"), sample_in("F")};
    const auto rows = build_legend_entries(drawn, grouped, "#000000");
    // A supergroup stands where its first member falls and pulls later members up to it, so "D"
    // with order 4 comes before "B" with order 2. "B" has no header of its own, "[Z]" is missing
    // because its one member is hidden, and "x" is a separate supergroup.
    EXPECT_EQ(labels(rows), (QStringList{"[X]", "A", "D", "B", "[Y]", "C", "[x]", "F"}));
    EXPECT_EQ(rows[1].supergroup_label, QStringLiteral("X"));
    EXPECT_EQ(rows[2].supergroup_label, QStringLiteral("X"));
    EXPECT_FALSE(rows[3].supergroup_label);
    // A header carries text only. The colours and the shape are absent, not empty, and the line
    // fields keep plain values.
    const RenderLegendEntry& head = rows[0];
    EXPECT_FALSE(head.fill_color || head.edge_color || head.shape || head.line_color || head.supergroup_label);
    EXPECT_FALSE(head.draw_line || head.hide_point_symbol);
    EXPECT_EQ(head.line_width, 1.0);
    EXPECT_EQ(head.line_style, "solid");
}

TEST(LegendEntries, GroupRowFields)
{
    GroupStyle style = style_of("Basalt", 1, " Volcanic ");
    // One marker colour feeds both the fill and the line of the row; the edge colour comes from
    // the second argument of legend_group_entry.
    style.marker_color = "#16a34a";
    style.marker_shape = "star";
    style.draw_line = true;
    style.hide_point_symbol = true;
    RenderLegendEntry entry = legend_group_entry(style, "#111111");
    EXPECT_EQ(entry.fill_color, QStringLiteral("#16a34a"));
    EXPECT_EQ(entry.line_color, QStringLiteral("#16a34a"));
    EXPECT_EQ(entry.edge_color, QStringLiteral("#111111"));
    EXPECT_EQ(entry.shape, QStringLiteral("star"));
    EXPECT_FALSE(entry.draw_line);  // lines only where the renderer represents them
    EXPECT_FALSE(entry.hide_point_symbol);
    EXPECT_EQ(entry.supergroup_label, QStringLiteral("Volcanic"));
    // Zero and negative widths both end at the floor of 0.1. With represent_lines set, the style's
    // two line flags now reach the row.
    for (double width : {0.0, -2.0}) {
        entry = legend_group_entry(style, "#111111", {.represent_lines = true, .line_width = width, .line_style = "dashed"});
        EXPECT_TRUE(entry.draw_line);
        EXPECT_TRUE(entry.hide_point_symbol);
        EXPECT_EQ(entry.line_width, 0.1);
        EXPECT_EQ(entry.line_style, "dashed");
    }
}

// The labels are single letters to keep the content narrow: it fits even a box of 90, so the
// minimum width decides the result in most of the checks below.
const std::vector<RenderLegendEntry> four_rows()
{
    std::vector<RenderLegendEntry> rows;
    for (const char* label : {"A", "B", "C", "D"}) {
        RenderLegendEntry e;
        e.label = QString::fromLatin1(label);
        e.fill_color = "#dc2626";
        e.edge_color = "#000000";
        e.shape = "circle";
        rows.push_back(e);
    }
    return rows;
}

TEST(LegendPlacement, OffRightAndFree)
{
    const Rect plot{100, 30, 800, 560};
    DiagramStyle style;
    // Without show_legend the rows are ignored: there are no legend bounds and the canvas keeps
    // its size.
    EXPECT_EQ(diagram_areas(864, 662.4, plot, style, four_rows()),
              (DiagramAreas{std::nullopt, Rect{0.0, 0.0, 864, 662.4}}));

    style.show_legend = true;
    DiagramAreas areas = diagram_areas(864, 662.4, plot, style, four_rows());
    ASSERT_TRUE(areas.legend_bounds);
    // The box starts 18 to the right of the old canvas edge and level with the top of the plot. It
    // spans 882 to 1032, and another 18 after it gives a canvas 1050 wide.
    EXPECT_EQ(areas.legend_bounds->left, 864 + 18.0);
    EXPECT_EQ(areas.legend_bounds->top, 30.0);
    EXPECT_EQ(areas.legend_bounds->width(), 150.0);  // the configured minimum exceeds the content
    EXPECT_EQ(areas.extended_canvas, (Rect{0.0, 0.0, 864 + 18.0 + 150.0 + 18.0, 662.4}));

    // 30 - 50 would be -20, so the top is held at 0.
    style.legend_offset_y = -50.0;
    EXPECT_EQ(diagram_areas(864, 662.4, plot, style, four_rows()).legend_bounds->top, 0.0);

    // A free legend keeps its corner where it fits, and the canvas only where the box
    // plus the gap crosses it.
    style = DiagramStyle{};
    // Starting from a new style also drops the offset of -50, which a free legend would obey as
    // well.
    style.show_legend = true;
    style.legend_position = LegendPosition::FREE;
    style.legend_x = 100.0;
    style.legend_y = 40.0;
    areas = diagram_areas(864, 662.4, plot, style, four_rows());
    EXPECT_EQ(areas.legend_bounds->left, 100.0);
    EXPECT_EQ(areas.legend_bounds->top, 40.0);
    // The box ends at 250, and 250 + 18 is well inside 864, so nothing grows.
    EXPECT_EQ(areas.extended_canvas, (Rect{0.0, 0.0, 864, 662.4}));
    style.legend_x = 800.0;
    style.legend_y = 600.0;
    areas = diagram_areas(864, 662.4, plot, style, four_rows());
    // 800 + 150 + 18 = 968 lies beyond 864, so the right edge moves out. The bottom edge is
    // treated the same way, independently of the right one.
    EXPECT_EQ(areas.extended_canvas.right, 800.0 + 150.0 + 18.0);
    EXPECT_EQ(areas.extended_canvas.bottom, areas.legend_bounds->bottom + 18.0);
}

TEST(LegendPlacement, FreeCornerAboveOrLeftOfTheOriginIsClamped)
{
    DiagramStyle style;
    style.show_legend = true;
    style.legend_position = LegendPosition::FREE;
    // Left is -40 and top is 10 - 25 = -15, so both are negative by different routes: one by the
    // corner itself, one by the offset.
    style.legend_x = -40.0;
    style.legend_y = 10.0;
    style.legend_offset_y = -25.0;
    const DiagramAreas areas = diagram_areas(864, 662.4, {100, 30, 800, 560}, style, four_rows());
    ASSERT_TRUE(areas.legend_bounds);
    EXPECT_EQ(areas.legend_bounds->left, 0.0);
    EXPECT_EQ(areas.legend_bounds->top, 0.0);
    // Clamping moves the box as a whole; it does not cut off the part that stuck out.
    EXPECT_EQ(areas.legend_bounds->width(), 150.0);
    EXPECT_EQ(areas.extended_canvas.left, 0.0);
    EXPECT_EQ(areas.extended_canvas.top, 0.0);
}

TEST(LegendPlacement, RenderedRecordCanvasFields)
{
    DiagramStyle style;
    style.show_legend = true;
    const Rect original{0.0, 0.0, 864.0, 662.4};
    const DiagramAreas areas = diagram_areas(864, 662.4, {100, 30, 800, 560}, style, four_rows());
    RenderedDiagram rendered;
    apply_diagram_areas(rendered, original, areas);
    EXPECT_EQ(rendered.canvas_bounds(), areas.extended_canvas);
    // The legend adds 18 + 150 + 18 = 186 to the width, while the original bounds are kept beside
    // the extended ones.
    EXPECT_EQ(rendered.width, 864.0 + 186.0);
    EXPECT_EQ(rendered.height, 662.4);
    EXPECT_EQ(rendered.original_diagram_canvas_bounds, original);
    EXPECT_EQ(rendered.legend_bounds, areas.legend_bounds);
    EXPECT_EQ(rendered.resize_handle_position, (Point{864.0, 662.4}));  // the legend never moves the grip
    // The grip is a square of 12 whose lower right corner is that of the original canvas: 864 - 12
    // = 852.
    EXPECT_EQ(rendered.resize_handle_bounds, (Rect{852.0, 650.4, 864.0, 662.4}));
}

TEST(LegendPlacement, Widths)
{
    const Rect plot{100, 30, 800, 560};
    DiagramStyle style;
    style.show_legend = true;
    // Minimum of 0.0 acts as none; a given one replaces the style's.
    EXPECT_EQ(diagram_areas(864, 662.4, plot, style, four_rows(), {.minimum_legend_width = 0.0}).legend_bounds->width(),
              150.0);
    // 90 is below the style's 150 and still wins, so the larger of the two is not what counts.
    EXPECT_EQ(diagram_areas(864, 662.4, plot, style, four_rows(), {.minimum_legend_width = 90.0}).legend_bounds->width(),
              90.0);
    // No rows: no legend at all, not an empty box.
    EXPECT_FALSE(diagram_areas(864, 662.4, plot, style, {}).legend_bounds.has_value());
    EXPECT_EQ(diagram_areas(864, 662.4, plot, style, {}).extended_canvas, (Rect{0.0, 0.0, 864.0, 662.4}));

    // Content 4/3 as wide as at the default sizes grows the configured minimum to 200.
    style = DiagramStyle{};
    style.show_legend = true;
    style.legend_padding = 0.0;
    // Font 9 to 12 and marker 4 to 16/3 are both a factor of 4/3, and 150 * 4/3 = 200. Since 16/3
    // has no exact binary value, the check allows a tolerance.
    style.legend_font_size = 12.0;
    style.legend_marker_size = 16.0 / 3.0;
    style.legend_header_font_size = 12.0;
    std::vector<RenderLegendEntry> rows = four_rows();
    const DiagramAreas grown = diagram_areas(864, 662.4, plot, style, rows);
    EXPECT_NEAR(grown.legend_bounds->width(), 200.0, 1e-9);

    // Long labels win over the minimum; the scales apply once at the end.
    style = DiagramStyle{};
    style.show_legend = true;
    rows[0].label = QString(40, u'W');
    const double natural = diagram_areas(864, 662.4, plot, style, rows).legend_bounds->width();
    EXPECT_GT(natural, 150.0);
    // The factors multiply to 0.5 * 2.0 = 1, so the width has to come back to the unscaled one.
    style.legend_box_width_scale = 0.5;
    style.legend_scale = 2.0;
    EXPECT_NEAR(diagram_areas(864, 662.4, plot, style, rows).legend_bounds->width(), natural, 1e-9);
}

}  // namespace
}  // namespace varonite
