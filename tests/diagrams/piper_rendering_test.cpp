/*
 * Checks the Piper diagram as drawn: the style record, the scaling to the canvas, and the lines,
 * texts, points, warnings and legend that a render returns. One reference water with round shares
 * feeds most tests, and variants without sodium stand for samples that cannot be plotted. Many
 * checks pick items by index, so they also fix the drawing order: a drawn sample adds its cation,
 * anion and diamond points in that order, and skipped samples take no index.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/piper_rendering.h"
#include "tests/support/gui_app.h"
#include "support/record_printers.h"

#include <cmath>

using namespace varonite;

namespace {

// The reference water: 5.0 meq/L of cations, 4.0 of anions, a charge-balance error of
// 11.11 %, Piper shares (40, 40, 20) and (25, 50, 25).
SamplePtr water(const QString& id, double sodium = 22.98976928, const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = "W-" + id;
    s.group = group;
    // The amounts equal the molar masses, so each ion is 1 mmol. Ca and Mg give 2 meq each and Na
    // 1, against 1 for Cl, 2 for SO4 and 1 for HCO3, and the error is (5 - 4) / (5 + 4) = 11.11 %.
    s.chemistry = {{"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}};
    // NaN means that the key is left out entirely, not stored as NaN, which is how the tests make
    // a sample with no sodium.
    if (!std::isnan(sodium)) s.chemistry.insert_or_assign("Na", sodium);
    return make_sample(std::move(s));
}

Diagram piper_diagram(double width = 12.0, double height = 9.2)
{
    // The size is in inches and the canvas uses 72 units to the inch, so the default 12.0 by 9.2
    // gives the 864 by 662.4 seen in the tests.
    return Diagram(DiagramFields{.id = "p", .diagram_type = PIPER_DIAGRAM_TYPE, .figure_width = width,
                                 .figure_height = height});
}

int count_kind(const auto& items, const QString& kind)
{
    int n = 0;
    // The comparison adds 0 or 1. The parameter is generic so that lines and texts, which are
    // different types, can share the function.
    for (const auto& item : items) n += item.kind == kind;
    return n;
}

void expect_point(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

}  // namespace

TEST(PiperStyle, DefaultsAndCopies)
{
    const PiperStyle style;
    EXPECT_FALSE(style.diagram_style);
    EXPECT_EQ(style.axis_color, "#111827");
    EXPECT_EQ(style.font_family, "Arial");
    EXPECT_EQ(style.field_boundary_line_width, 1.6);
    EXPECT_EQ(style.dominance_line_width, 1.5);
    EXPECT_EQ(style.component_label_font_size, 11.0);
    EXPECT_EQ(style.heading_font_size, 12.0);
    EXPECT_EQ(style.projection_line_opacity, 0.45);

    // A changed copy through the field table stays a Piper style and differs in one field.
    const TernaryStyle ternary(style);
    const TernaryStyle changed = ternary.with_fields({{"dominance_line_color", Record("#ff0000")}});
    // The cast must succeed before the next lines dereference its result; a copy that fell back to
    // a plain ternary style would give null.
    ASSERT_TRUE(changed.as<PiperStyle>());
    EXPECT_EQ(changed.as<PiperStyle>()->dominance_line_color, "#ff0000");
    PiperStyle expected = style;
    expected.dominance_line_color = "#ff0000";
    // Comparing whole records shows that no other field changed, which checking the one color
    // alone would miss.
    EXPECT_EQ(*changed.as<PiperStyle>(), expected);
    EXPECT_FALSE(*changed.as<PiperStyle>() == style);
    // The typed null pointer just selects the family by its type. The count pins the field table,
    // so adding or removing a style field means updating this number.
    EXPECT_EQ(style_family(static_cast<const PiperStyle*>(nullptr)).fields().size(), 24u);
}

TEST(PiperRendering, CanvasLayoutGoldenValues)
{
    {
        const auto [t, plot] = detail::piper_canonical_transform(864.0, 662.4);
        // Height limits the scale here. The frame is 3 units wide and 3 x 0.8660 = 2.598 high, so
        // 560.4 / 2.598 gives 215.698. The width used is 647.09, and the remainder is split evenly
        // to put the left edge at 108.45.
        EXPECT_DOUBLE_EQ(t.scale, 215.69806056924418);
        EXPECT_DOUBLE_EQ(plot.left, 108.45290914613372);
        EXPECT_DOUBLE_EQ(plot.top, 40.0);
        EXPECT_DOUBLE_EQ(plot.right, 755.5470908538663);
        EXPECT_DOUBLE_EQ(plot.bottom, 600.4);
    }
    {
        const auto [t, plot] = detail::piper_canonical_transform(1152.0, 972.0);
        EXPECT_DOUBLE_EQ(t.scale, 319.8751431418202);
        EXPECT_NEAR(plot.left, 96.18728528726967, 1e-9);
        // The bottom margin grows with the figure: 972 - 884.52 = 87.48, against 62 on the smaller
        // canvas above.
        EXPECT_NEAR(plot.bottom, 884.52, 1e-9);
    }
    {
        // Narrow and tall: the width limits the scale; centred between the margins.
        const auto [t, plot] = detail::piper_canonical_transform(576.0, 2160.0);
        // Three units across 576 - 2 x 56 = 464 give 154.667, less than the height would allow.
        EXPECT_DOUBLE_EQ(t.scale, 154.66666666666666);
        EXPECT_NEAR(plot.left, 56.0, 1e-9);
        EXPECT_NEAR(plot.top, 841.2821063220101, 1e-9);
        EXPECT_NEAR(plot.bottom, 1243.1178936779897, 1e-9);
    }

    const RenderedPiperDiagram r = render_piper_diagram(piper_diagram());
    expect_point(r.cation_triangle[0], {108.45290914613372, 600.4});
    // Canvas y grows downward, so the top corner has the smaller y: 600.4 - 0.8660 x 215.698 =
    // 413.6.
    expect_point(r.cation_triangle[1], {216.3019394307558, 413.6});
    expect_point(r.cation_triangle[2], {324.15096971537787, 600.4});
    EXPECT_EQ(r.triangle_vertices, r.cation_triangle);
    std::vector<Point> ticks;
    for (const RenderText& t : r.texts)
        if (t.kind == "piper_tick_label" && t.text == "20") ticks.push_back(t.position);
    // Each triangle's base carries one "20" label. The first stands at 108.45 + 0.2 x 215.698 =
    // 151.59, and the second two frame units further right.
    ASSERT_EQ(ticks.size(), 2u);
    expect_point(ticks[0], {151.59252125998256, 607.9494321199235});
    expect_point(ticks[1], {582.988642398471, 607.9494321199235});
    // With no legend nothing extends the canvas, so both bounds agree with the figure itself.
    EXPECT_EQ(r.canvas_bounds(), r.extended_canvas_bounds);
    EXPECT_EQ(r.original_diagram_canvas_bounds, (Rect{0.0, 0.0, 864.0, 662.4}));
}

TEST(PiperRendering, FrameItemsAndSwitches)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = piper_diagram();
    const RenderedPiperDiagram empty = render_piper_diagram(diagram);
    EXPECT_TRUE(empty.warnings.isEmpty());
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(count_kind(empty.lines, "piper_cation_outline"), 3);
    EXPECT_EQ(count_kind(empty.lines, "piper_anion_outline"), 3);
    EXPECT_EQ(count_kind(empty.lines, "piper_diamond_outline"), 4);
    // Twelve grid lines in each triangle and eight in the diamond.
    EXPECT_EQ(count_kind(empty.lines, "piper_grid"), 32);
    EXPECT_EQ(count_kind(empty.lines, "piper_dominance_50"), 8);
    EXPECT_EQ(count_kind(empty.texts, "piper_component_label"), 6);
    EXPECT_EQ(count_kind(empty.texts, "piper_heading"), 2);
    EXPECT_EQ(count_kind(empty.texts, "piper_tick_label"), 8);
    EXPECT_EQ(count_kind(empty.texts, "empty_note"), 0);  // no sample at all: the page's banner says so

    PiperConfig off;
    off.show_grid = false;
    off.show_dominance_guides = false;
    const RenderedPiperDiagram bare = render_piper_diagram(diagram, {.config = &off});
    // What remains is the outlines: 3 + 3 + 4. The two switches must not touch them.
    EXPECT_EQ(bare.lines.size(), 10u);

    const std::vector<SamplePtr> samples{water("a"), water("b")};
    PiperConfig projections;
    projections.show_projection_lines = true;
    projections.include_fluoride = true;
    const RenderedPiperDiagram drawn = render_piper_diagram(diagram, {.config = &projections, .samples = samples});
    // Two lines per sample, cation first and then anion, both ending at the sample's diamond
    // point.
    ASSERT_EQ(drawn.polylines.size(), 4u);
    EXPECT_EQ(drawn.polylines[0].group_id, "a");
    EXPECT_EQ(drawn.polylines[0].points.back(), drawn.polylines[1].points.back());
    EXPECT_EQ(drawn.polylines[0].line_style, "dashed");
    EXPECT_EQ(drawn.polylines[0].opacity, 0.45);
    EXPECT_EQ(count_kind(drawn.texts, "empty_note"), 0);
    // Component labels come first among the texts, and index 5 is the last of the anion labels.
    // Including fluoride changes its wording.
    EXPECT_EQ(drawn.texts[5].text, "Cl + F");
    ASSERT_EQ(drawn.points.size(), 6u);
    EXPECT_EQ(drawn.points[0].kind, "piper_cation_sample");
    EXPECT_EQ(drawn.points[1].kind, "piper_anion_sample");
    EXPECT_EQ(drawn.points[2].kind, "piper_diamond_sample");
    EXPECT_EQ(drawn.points[2].position, drawn.polylines[0].points.back());
    // Projection lines carry their sample's tooltip once it is written.
    RenderedPiperDiagram written = drawn;
    written.write_tooltips();
    EXPECT_EQ(written.polylines[1].tooltip, drawn.sample_tooltip(0));
    EXPECT_EQ(written.polylines[2].tooltip, drawn.point_tooltip(3));
    EXPECT_TRUE(written.polylines[3].tooltip.contains("Cl+F="));
}

TEST(PiperRendering, SamplesWarningsAndTooltips)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = piper_diagram();
    const std::vector<SamplePtr> samples{water("a"), water("b", std::nan("")), water("c")};
    const QSet<QString> selected{"c"};
    const RenderedPiperDiagram r = render_piper_diagram(diagram, {.samples = samples, .selected_sample_ids = &selected});
    // "b" has no sodium: left out with the engine's warning; the others exceed 10 %.
    ASSERT_EQ(r.warnings.size(), 3);
    EXPECT_EQ(r.warnings[0], "Sample W-a Piper CBE +11.11% exceeds \u00b110.00%.");
    EXPECT_TRUE(r.warnings[1].contains("W-b")) << r.warnings[1].toStdString();
    ASSERT_EQ(r.points.size(), 6u);
    EXPECT_FALSE(r.points[0].selected);
    // Selection applies to all three points of a sample. Because "b" is skipped, "c" owns points 3
    // to 5.
    EXPECT_TRUE(r.points[3].selected && r.points[4].selected && r.points[5].selected);
    // Tooltips are written on demand from the drawn samples' analyses ("b" is not one).
    const QString tooltip_a = "W-a\nCations: Ca=40.00%, Mg=40.00%, Na+K=20.00%\n"
                              "Anions: HCO3+CO3=25.00%, SO4=50.00%, Cl=25.00%\nCharge-balance error=+11.11%";
    // Analyses are kept for drawn samples alone, so index 1 is "c" and not "b". Point index
    // divided by 3 leads to the analysis.
    ASSERT_EQ(r.sample_analyses.size(), 2u);
    // Rendering leaves the stored text empty until write_tooltips is called, while point_tooltip
    // builds it from the analysis each time.
    EXPECT_TRUE(r.points[0].tooltip.isEmpty());
    EXPECT_EQ(r.point_tooltip(0), tooltip_a);
    EXPECT_EQ(r.point_tooltip(2), tooltip_a);
    EXPECT_TRUE(r.point_tooltip(5).startsWith("W-c\n"));
    EXPECT_EQ(r.sample_tooltip(1), r.point_tooltip(3));
    // An index just past the end gives an empty text for both lookups and does not fail.
    EXPECT_TRUE(r.sample_tooltip(2).isEmpty());
    EXPECT_TRUE(r.point_tooltip(6).isEmpty());
    RenderedPiperDiagram written = r;
    written.write_tooltips();
    EXPECT_EQ(written.points[1].tooltip, tooltip_a);
    EXPECT_EQ(written.points[4].tooltip, r.sample_tooltip(1));

    // The limit itself gives no warning; the tooltip can leave out the error.
    PiperConfig lenient;
    // The error is 100 / 9 %, and the tiny addition keeps the limit above it whatever the last bit
    // of the computed value is.
    lenient.charge_balance_warning_percent = 100.0 / 9.0 + 1e-9;
    lenient.show_charge_balance_in_tooltip = false;
    const RenderedPiperDiagram quiet = render_piper_diagram(diagram, {.config = &lenient, .samples = samples});
    // The one left is for the missing sodium of "b", which the balance limit does not affect.
    EXPECT_EQ(quiet.warnings.size(), 1);
    // Two line breaks mean three lines: name, cations and anions, without the closing error line.
    EXPECT_EQ(quiet.point_tooltip(0).count(u'\n'), 2);
}

// The warning is for an error beyond the limit: an error exactly at the limit is
// within it, the next number above the limit's error is not.
TEST(PiperRendering, ChargeBalanceLimitIsExclusive)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = piper_diagram();
    const std::vector<SamplePtr> samples{water("a")};
    const RenderedPiperDiagram reference = render_piper_diagram(diagram, {.samples = samples});
    ASSERT_EQ(reference.sample_analyses.size(), 1u);
    // Taken from a first render so that the limits below are built around the very double the
    // renderer compares. A typed 11.11 could not hit equality.
    const double error = reference.sample_analyses[0].charge_balance_error_percent;
    struct Case {
        double limit;
        qsizetype warnings;
    };
    const Case cases[] = {
        {error, 0},
        {std::nextafter(error, 0.0), 1},
        {std::nextafter(error, 100.0), 0},
    };
    for (const Case& c : cases) {
        PiperConfig config;
        config.charge_balance_warning_percent = c.limit;
        const RenderedPiperDiagram r = render_piper_diagram(diagram, {.config = &config, .samples = samples});
        EXPECT_EQ(r.warnings.size(), c.warnings) << "limit " << c.limit << " against an error of " << error;
    }
}

TEST(PiperRendering, TextScaleOffsetsAndLegend)
{
    testing_support::ensure_gui_application();
    Diagram diagram = piper_diagram();
    auto sizes = [](const RenderedPiperDiagram& r) {
        // Texts are ordered as six component labels, two headings and then tick labels, so 0, 6
        // and 8 are the first of each kind.
        return std::array<double, 3>{r.texts[0].font_size, r.texts[6].font_size, r.texts[8].font_size};
    };
    const RenderedPiperDiagram zoomed = render_piper_diagram(diagram, {.view_scale = 2.0, .scale_text_for_view = true});
    // Sizes are divided by the zoom so that text keeps its size on screen: 11, 12 and 9 become
    // 5.5, 6 and 4.5 at zoom 2.
    EXPECT_EQ(sizes(zoomed), (std::array<double, 3>{5.5, 6.0, 4.5}));
    // Without scale_text_for_view the zoom has no effect on the sizes.
    EXPECT_EQ(sizes(render_piper_diagram(diagram, {.view_scale = 2.0})),
              (std::array<double, 3>{11.0, 12.0, diagram.diagram_style().tick_label_font_size}));
    // A wider label gap at zoom 0.5: the Mg label stands 27.5 above its corner.
    const RenderedPiperDiagram far = render_piper_diagram(diagram, {.view_scale = 0.5, .scale_text_for_view = true});
    EXPECT_EQ(far.texts[0].font_size, 22.0);
    // The gap follows the scaled font: 22 x 1.25 = 27.5.
    EXPECT_NEAR(far.texts[1].position.y, far.cation_triangle[1].y - 27.5, 1e-9);

    // An offset moves only its label, cut back to the figure canvas.
    diagram.diagram_style().axis_title_offsets.insert_or_assign(PIPER_LABEL_MG, PointOffset{10.0, -5000.0});
    const RenderedPiperDiagram moved = render_piper_diagram(diagram);
    const RenderedPiperDiagram plain = render_piper_diagram(piper_diagram());
    EXPECT_EQ(moved.texts[1].text_id, PIPER_LABEL_MG);
    EXPECT_TRUE(moved.texts[1].draggable);
    EXPECT_EQ(moved.texts[1].role, "axis_title");
    EXPECT_NEAR(moved.texts[1].position.x, plain.texts[1].position.x + 10.0, 1e-9);
    EXPECT_GE(moved.texts[1].position.y, 0.0);
    // The stored offset is the one after clamping, still upward but far shorter than the 5000
    // asked for.
    EXPECT_LT(moved.texts[1].manual_offset.y, 0.0);
    EXPECT_GT(moved.texts[1].manual_offset.y, -5000.0);
    EXPECT_EQ(moved.texts[0].position, plain.texts[0].position);

    // Legend: off gives the figure canvas; on widens it and lists drawn groups only.
    const std::vector<SamplePtr> samples{water("a", 22.98976928, "Springs"), water("b", std::nan(""), "Wells")};
    const RenderedPiperDiagram no_legend = render_piper_diagram(diagram, {.samples = samples});
    EXPECT_FALSE(no_legend.legend_bounds);
    EXPECT_EQ(no_legend.width, 864.0);
    diagram.diagram_style().show_legend = true;
    const RenderedPiperDiagram legend = render_piper_diagram(diagram, {.samples = samples});
    ASSERT_TRUE(legend.legend_bounds);
    EXPECT_GT(legend.width, 864.0);
    // The resize handle belongs to the figure, so widening the canvas for the legend must not move
    // it.
    EXPECT_EQ(legend.resize_handle_bounds, no_legend.resize_handle_bounds);
    // "Wells" has a sample, but one without sodium that is never drawn, so it gets no entry.
    ASSERT_EQ(legend.legend_entries.size(), 1u);
    EXPECT_EQ(legend.legend_entries[0].label, "Springs");
}

// Markers are resolved once per legend category; a sample's own marker stays its own
// and does not leak to the next sample of its category.
TEST(PiperRendering, MarkersByCategoryAndOwnMarkers)
{
    testing_support::ensure_gui_application();
    Sample own;
    own.sample_id = "b";
    own.name = "W-b";
    own.group = "Springs";
    own.chemistry = {{"Na", 22.98976928}, {"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}};
    // Shape and color are overridden for this one sample, though it shares the group "Springs"
    // with its neighbours.
    own.style_override = SampleStyleOverride{.marker_shape = "diamond", .marker_color = "#00ff00"};
    const std::vector<SamplePtr> samples{water("a", 22.98976928, "Springs"), water("x", std::nan(""), "Lakes"),
                                         make_sample(std::move(own)), water("c", 22.98976928, " Springs "),
                                         water("d", 22.98976928, "Wells")};
    const RenderedPiperDiagram r = render_piper_diagram(piper_diagram(), {.samples = samples});
    // Four of the five samples are drawn, three points each. "x" has no sodium and takes no index,
    // so "a", "b", "c" and "d" start at 0, 3, 6 and 9.
    ASSERT_EQ(r.points.size(), 12u);
    EXPECT_EQ(r.points[3].fill_color, "#00ff00");
    EXPECT_EQ(r.points[5].shape, "diamond");
    // Sample "c" comes right after the overridden "b", so a marker that leaked would show up here
    // as the green fill.
    EXPECT_EQ(r.points[6].fill_color, r.points[0].fill_color);  // the trimmed name is the same category
    EXPECT_EQ(r.points[6].shape, r.points[0].shape);
    EXPECT_NE(r.points[9].fill_color, r.points[0].fill_color);
    // Styles are inferred in order of first appearance over every sample, drawn or not:
    // "Lakes" (never drawn) takes the second palette entry, "Wells" the third.
    const GroupStyleMap expected = inferred_group_styles(samples);
    EXPECT_EQ(r.points[0].fill_color, expected.at("Springs").marker_color);
    EXPECT_EQ(r.points[9].fill_color, expected.at("Wells").marker_color);
    EXPECT_EQ(r.points[9].shape, expected.at("Wells").marker_shape);
}
