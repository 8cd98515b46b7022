/*
 * Checks that a rendered matrix XY diagram can be read back: a scene point leads to a panel and
 * its data values, and those values lead back to the same point. Diagrams are rendered without
 * samples for this, since axes and plot areas are enough. The last test renders the same samples
 * twice, as full points and as compact markers, and expects both renders to describe identical
 * markers, omissions and legends.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/matrix_xy_rendering.h"

#include <cstring>

using namespace varonite;

namespace {

RenderedMatrixXYDiagram rendered(const QString& type)
{
    Diagram d(DiagramFields{.id = "m", .diagram_type = type});
    return render_matrix_xy_diagram(d);
}

}  // namespace

TEST(MatrixPanelCoordinates, RoundTripOnLinearAndLogPanels)
{
    for (const QString& type : {HARKER_MATRIX_TYPE, WHALEN_1987_MATRIX_TYPE}) {
        const RenderedMatrixXYDiagram r = rendered(type);
        ASSERT_FALSE(r.panels.empty());
        for (const RenderedMatrixPanel& panel : r.panels) {
            const Rect& plot = panel.plot_area;
            // 30 % across and 70 % down keeps the point off the edges and off the centre, where a
            // Y flip made in only one of the two directions would go unnoticed.
            const Point inside{plot.left + 0.3 * (plot.right - plot.left), plot.top + 0.7 * (plot.bottom - plot.top)};
            const std::optional<MatrixPanelPoint> hit = scene_to_panel_data(r, inside);
            ASSERT_TRUE(hit) << type.toStdString();
            EXPECT_EQ(hit->panel_id, panel.panel.id);
            EXPECT_EQ(hit_test_matrix_panel(r, inside), panel.panel.id);
            const Point back = panel_data_to_scene(panel, hit->x, hit->y);
            EXPECT_NEAR(back.x, inside.x, 1e-9);
            EXPECT_NEAR(back.y, inside.y, 1e-9);
        }
    }
}

TEST(MatrixPanelCoordinates, EdgesGapsAndLogDomain)
{
    const RenderedMatrixXYDiagram r = rendered(HARKER_MATRIX_TYPE);
    const RenderedMatrixPanel& first = r.panels.front();
    const Rect& plot = first.plot_area;
    // Edges belong to the panel: the right edge is the X maximum, the bottom edge the Y minimum.
    const auto right = scene_to_panel_data(r, {plot.right, (plot.top + plot.bottom) / 2.0});
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->x, first.spec.x_axis.maximum, 1e-9);
    const auto bottom = scene_to_panel_data(r, {(plot.left + plot.right) / 2.0, plot.bottom});
    ASSERT_TRUE(bottom);
    EXPECT_NEAR(bottom->y, first.spec.y_axis.minimum, 1e-9);
    // The gap between two panels of a row and the outside belong to no panel.
    const RenderedMatrixPanel& second = r.panels[1];
    // Halfway between the right edge of one panel and the left edge of the next, at mid-height, so
    // only the X position puts the point outside both.
    const Point gap{(plot.right + second.plot_area.left) / 2.0, (plot.top + plot.bottom) / 2.0};
    EXPECT_FALSE(scene_to_panel_data(r, gap));
    EXPECT_FALSE(hit_test_matrix_panel(r, {-50.0, -50.0}));
    EXPECT_EQ(find_rendered_panel(r, QStringLiteral("no such panel")), nullptr);

    const RenderedMatrixXYDiagram w = rendered(WHALEN_1987_MATRIX_TYPE);
    // X is 0, which has no logarithm, so a log axis must refuse it with an exception instead of
    // returning a position. Y is 10 and fits a log axis.
    EXPECT_THROW(panel_data_to_scene(w.panels.front(), 0.0, 10.0), InvalidValueError);
}

TEST(MatrixCompactMarkers, DescribeTheSameMarkersAsFullPoints)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = QStringLiteral("<Name %1>").arg(i);
        s.group = i % 3 ? QStringLiteral("A") : QStringLiteral("B");
        for (const char* oxide : {"SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"})
            s.chemistry.insert_or_assign(QString::fromLatin1(oxide), 1.0 + i * 0.7 + std::strlen(oxide));
        // Only s5 has its own marker colour and only s4 is selected below, while i = 0, 3, 6, 9
        // fall in group B and the rest in A, so plain, overridden and selected markers are all
        // compared.
        if (i == 5) s.style_override = SampleStyleOverride{.marker_color = QStringLiteral("#00ff00")};
        samples.push_back(make_sample(std::move(s)));
    }
    // The same samples without TiO2 leave a panel in the middle of the grid empty.
    std::vector<SamplePtr> without_tio2;
    for (const SamplePtr& sample : samples) {
        // The sample is copied before the erase, so the first list keeps its TiO2.
        Sample copy = *sample;
        copy.chemistry.erase(QStringLiteral("TiO2"));
        without_tio2.push_back(make_sample(std::move(copy)));
    }
    const QSet<QString> selected{"s4"};
    Diagram d(DiagramFields{.id = "m", .diagram_type = HARKER_MATRIX_TYPE});
    for (const std::vector<SamplePtr>* given : {&samples, &without_tio2}) {
        const RenderedMatrixXYDiagram full =
            render_matrix_xy_diagram(d, {.samples = *given, .selected_sample_ids = &selected});
        const RenderedMatrixXYDiagram compact = render_matrix_xy_diagram(
            d, {.samples = *given, .selected_sample_ids = &selected, .compact_sample_markers = true});
        std::vector<RenderPoint> full_samples;
        for (const RenderPoint& p : full.points)
            if (p.kind == QLatin1String("sample")) full_samples.push_back(p);
        // Sample markers must have left the point list entirely in a compact render; other kinds
        // of points may stay.
        for (const RenderPoint& p : compact.points) EXPECT_NE(p.kind, QLatin1String("sample"));
        ASSERT_EQ(compact.sample_markers.size(), full_samples.size());
        ASSERT_FALSE(full_samples.empty());
        // Comparing by index also fixes the order: compact marker i, expanded again, must equal
        // full sample point i in every compared field.
        for (std::size_t i = 0; i < full_samples.size(); ++i)
            EXPECT_EQ(compact.sample_marker_point(compact.sample_markers[i], true), full_samples[i]) << i;
        ASSERT_EQ(compact.panels.size(), full.panels.size());
        std::size_t empty_panels = 0;
        for (std::size_t p = 0; p < full.panels.size(); ++p) {
            EXPECT_EQ(compact.plotted_sample_ids(p), full.plotted_sample_ids(p)) << p;
            empty_panels += full.plotted_sample_ids(p).empty() ? 1 : 0;
        }
        // Both lists still hold SiO2 for X, so dropping TiO2 empties exactly the one panel that
        // has it as Y.
        EXPECT_EQ(empty_panels, given == &without_tio2 ? 1u : 0u);
        EXPECT_EQ(compact.omission_summary, full.omission_summary);
        EXPECT_EQ(compact.legend_entries, full.legend_entries);
    }
}
