// The AFM page as a user sees it: samples drawn by the shared batched layers, a view
// that opens fitted and keeps fitting until the user takes the camera, and the page
// reachable from the diagram registry.

#include "ui/pages/afm_graphics_view.h"

#include "diagram_view_test_support.h"
#include "main_window_test_support.h"
#include "app/main_window.h"
#include "core/project.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/sample_batch_item.h"
#include "ui_language_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsScene>

#include <gtest/gtest.h>

#include <memory>

using namespace varonite;

namespace {

std::vector<SamplePtr> spread_afm_samples(int count)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = s.sample_id;
        s.group = QStringLiteral("G%1").arg(i % 3);
        s.chemistry.insert_or_assign("Na2O", 1.0 + (i % 11) * 0.4);
        s.chemistry.insert_or_assign("K2O", 0.5 + (i % 5) * 0.3);
        s.chemistry.insert_or_assign("FeO", 2.0 + (i % 13) * 0.7);
        s.chemistry.insert_or_assign("MgO", 1.0 + (i % 17) * 0.5);
        s.chemistry.insert_or_assign("SiO2", 48.0 + (i % 20));
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

void settle() { QApplication::processEvents(); }

// The batched layer holding the most markers: the sample layer (the halo layer holds none).
const SampleBatchItem* marker_layer(const AfmGraphicsView* view)
{
    const SampleBatchItem* largest = nullptr;
    for (QGraphicsItem* item : view->scene()->items()) {
        const auto* layer = dynamic_cast<const SampleBatchItem*>(item);
        if (layer && (!largest || layer->marker_count() > largest->marker_count())) largest = layer;
    }
    return largest;
}

class AfmPageViewTest : public ::testing::Test {
protected:
    void SetUp() override { page.reset(make_afm_page<AfmDiagramWidget>()); }
    void TearDown() override
    {
        page.reset();
        reset_kit_dialogs();
    }

    testing_support::EnglishInterface english;
    std::unique_ptr<AfmDiagramWidget> page;
};

}  // namespace

TEST_F(AfmPageViewTest, SamplesAreOneLayerAndSelectionTouchesOnlyTheHalos)
{
    page->resize(1300, 850);
    page->show();
    settle();
    AfmGraphicsView* view = page->view;
    const auto items_without_samples = view->scene()->items().size();
    page->set_samples(spread_afm_samples(400));
    // Samples add no item of their own (the legend is off).
    EXPECT_LE(view->scene()->items().size(), items_without_samples + 2);
    const SampleBatchItem* layer = marker_layer(view);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->marker_count(), 400u);

    // A selection change draws halos without a render and keeps the marker layer.
    const RenderedDiagram* record = view->rendered();
    page->set_selected_sample_ids({"s1", "s2"});
    EXPECT_EQ(view->rendered(), record);
    EXPECT_EQ(marker_layer(view), layer);
    EXPECT_EQ(view->selected_sample_ids, (QSet<QString>{"s1", "s2"}));

    // A zoom step renders again but the markers are the same: the layer stays as it is.
    view->zoom_by_factor(1.25);
    EXPECT_EQ(marker_layer(view), layer);
    EXPECT_EQ(layer->marker_count(), 400u);

    // The pick goes through the layer's index and finds the marker under the pointer.
    std::vector<RenderPoint> drawn;
    for (const RenderPoint& point : view->rendered()->points)
        if (point.kind == "sample") drawn.push_back(point);
    ASSERT_EQ(drawn.size(), 400u);
    const RenderPoint& target = drawn[17];
    const std::optional<RenderPoint> picked =
        view->_sample_point_at(view->mapFromScene(QPointF(target.position.x, target.position.y)));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->position.x, target.position.x);
    EXPECT_EQ(picked->position.y, target.position.y);
    EXPECT_FALSE(view->_sample_point_at(QPoint(1, 1)).has_value());
}

TEST_F(AfmPageViewTest, OpensFittedAndRefitsUntilTheUserZoomsOrPans)
{
    page->set_samples(spread_afm_samples(60));
    page->resize(1400, 900);
    page->show();
    settle();
    AfmGraphicsView* view = page->view;
    EXPECT_TRUE(view->follows_canvas_fit());
    EXPECT_TRUE(test::canvas_inside_viewport(view));

    // A smaller window refits; so does the legend, which widens the canvas.
    const double zoom_large = view->current_zoom_percent();
    page->resize(1000, 680);
    settle();
    EXPECT_LT(view->current_zoom_percent(), zoom_large);
    EXPECT_TRUE(test::canvas_inside_viewport(view));
    page->show_legend_check->setChecked(true);
    settle();
    EXPECT_TRUE(test::canvas_inside_viewport(view));

    // After a wheel zoom the camera is the user's: a resize keeps it.
    test::wheel_at_centre(view, 120);
    settle();
    const double zoomed = view->current_zoom_percent();
    EXPECT_FALSE(view->follows_canvas_fit());
    page->resize(1300, 850);
    settle();
    EXPECT_DOUBLE_EQ(view->current_zoom_percent(), zoomed);

    // "Reset view" fits again; a middle-button pan takes the camera once more.
    view->reset_view();
    EXPECT_TRUE(view->follows_canvas_fit());
    EXPECT_TRUE(test::canvas_inside_viewport(view));
    const QPoint from(view->viewport()->width() / 2, view->viewport()->height() / 2);
    test::send_mouse(view, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    test::send_mouse(view, QEvent::MouseMove, from + QPoint(30, 10), Qt::NoButton, Qt::MiddleButton);
    test::send_mouse(view, QEvent::MouseButtonRelease, from + QPoint(30, 10), Qt::MiddleButton, Qt::NoButton);
    EXPECT_FALSE(view->follows_canvas_fit());
}

TEST_F(AfmPageViewTest, ViewBuiltButNotInitializedDoesNotRenderOnShow)
{
    // Showing a view before its second phase must not reach the renderer: the
    // most-derived object may not be complete yet.
    auto diagram = std::make_shared<Diagram>(DiagramFields{.id = "d", .diagram_type = AFM_DIAGRAM_TYPE});
    AfmGraphicsView view(diagram, TernaryStyle(AfmStyle{}));
    view.resize(400, 300);
    view.show();
    settle();
    EXPECT_EQ(view.rendered(), nullptr);
    view.initialize();
    EXPECT_NE(view.rendered(), nullptr);
}

TEST(AfmRegistry, FactoryBuildsTheAfmPage)
{
    testing_support::EnglishInterface english;
    const DiagramRegistryEntry& entry = diagram_registry_entry("AFM");
    ASSERT_TRUE(static_cast<bool>(entry.factory));
    std::unique_ptr<QWidget> widget(entry.factory());
    auto* page = qobject_cast<AfmDiagramWidget*>(widget.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->is_initialized());
    EXPECT_EQ(page->diagram->diagram_type, "AFM");
}

// The window's AFM page gets the project's samples as the other fixed pages do.
TEST(AfmInTheMainWindow, WindowFeedsThePageTheProjectsSamples)
{
    testing_support::EnglishInterface english;
    testing_support::MainWindowFixture fixture;
    auto window = fixture.make();
    auto* page = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(page, nullptr);
    Dataset dataset;
    dataset.name = "Basalts";
    dataset.samples = spread_afm_samples(4);
    window->current_project().add_dataset(make_dataset(std::move(dataset)));
    window->refresh_tas_samples();
    EXPECT_EQ(page->view->samples.size(), 4u);
}
