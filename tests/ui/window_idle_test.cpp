// The window does work only when something changes: at rest it neither relayouts,
// retranslates nor renders, and a page off screen renders once when it is shown,
// drawing what a page built fresh at that moment draws.

#include "imported_window_support.h"

#include "core/project.h"
#include "custom_templates/official_catalog.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/empty_canvas_note.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/pages/multielement_graphics_view.h"
#include "ui/views/render_when_shown.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::ImportedWindow;
using varonite::testing_support::OfficialTemplatesFromSource;

namespace {

// Counts the layout requests that reach one window or any widget inside it.
class RelayoutCounter : public QObject {
public:
    explicit RelayoutCounter(QWidget* window) : _window(window) { qApp->installEventFilter(this); }
    ~RelayoutCounter() override { qApp->removeEventFilter(this); }
    long long count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == _window || _window->isAncestorOf(widget)) ++count;
        }
        return false;
    }

private:
    QWidget* _window;
};

}  // namespace

TEST(WindowIdle, AfterTheWalkNothingRelayoutsRetranslatesOrRenders)
{
    OfficialTemplatesFromSource templates;
    ImportedWindow imported;
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty()) << imported.answers->errors.join('\n').toStdString();
    ASSERT_EQ(window->current_project().all_samples().size(), 24u);
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        if (!entry.factory) continue;
        window->add_diagram_instance(entry.diagram_type);
        QTest::qWait(1);
    }
    // Let whatever the walk queued run out.
    QTest::qWait(300);
    testing::internal::GetCapturedStdout();

    RelayoutCounter relayouts(window);
    const long long walks = window->interface_language()->translation_walk_count();
    const long long renders = RenderWhenShown::render_count();
    QTest::qWait(1000);
    EXPECT_EQ(relayouts.count, 0);
    EXPECT_EQ(window->interface_language()->translation_walk_count() - walks, 0);
    EXPECT_EQ(RenderWhenShown::render_count() - renders, 0);

    // A language change is the one thing that walks the window again.
    window->interface_language()->set_language(QStringLiteral("en"), /*persist=*/false);
    EXPECT_GT(window->interface_language()->translation_walk_count(), walks);
    QTest::qWait(200);
    const long long after_switch = window->interface_language()->translation_walk_count();
    QTest::qWait(500);
    EXPECT_EQ(window->interface_language()->translation_walk_count(), after_switch);
}

TEST(WindowIdle, AHiddenPageRendersOnceWhenShownAndDrawsWhatAFreshPageDraws)
{
    ImportedWindow imported;
    VaroniteMainWindow* window = imported.window.get();
    const QTemporaryDir& dir = imported.dir;
    // Failure messages go to standard output: stop capturing it so that they show.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(imported.answers->errors.isEmpty());

    const DiagramInstancePtr hidden_instance = window->add_diagram_instance(QStringLiteral("TAS"));
    auto* hidden = qobject_cast<TasDiagramWidget*>(window->instance_pages().value(hidden_instance->id));
    ASSERT_TRUE(hidden);
    const DiagramInstancePtr hidden_ree_instance = window->add_diagram_instance(QStringLiteral("REE_CHONDRITE"));
    auto* hidden_ree = qobject_cast<ReeDiagramWidget*>(window->instance_pages().value(hidden_ree_instance->id));
    ASSERT_TRUE(hidden_ree);
    window->add_diagram_instance(QStringLiteral("AFM"));  // now on screen; the TAS and REE pages are hidden
    QTest::qWait(50);
    ASSERT_FALSE(hidden->view->has_deferred_render());
    const long long renders_before = RenderWhenShown::render_count();
    const RenderedDiagram* record_before = hidden->view->rendered();
    ASSERT_TRUE(record_before);
    const std::size_t points_before = record_before->points.size();

    // Samples: a second import.
    QFile more(dir.filePath(QStringLiteral("mas.csv")));
    ASSERT_TRUE(more.open(QIODevice::WriteOnly));
    more.write("Sample,Group,SiO2,Na2O,K2O\nX-1,G1,63,5,3\nX-2,G4,70,4,4.5\n");
    more.close();
    kit_dialogs().open_file = [&more](const OpenFileRequest&) { return more.fileName(); };
    window->import_data();
    ASSERT_EQ(window->current_project().all_samples().size(), 26u);
    // Styles: a group colour through the legend table.
    const int row = window->legend_table_model()->row_of_group(QStringLiteral("G1"));
    ASSERT_GE(row, 0);
    window->legend_table_model()->apply_marker_style(row, {.marker_color = QStringLiteral("#ff00ff"), .marker_shape = "square"});
    // Hidden samples and the selection.
    QString hidden_id;
    for (const SamplePtr& sample : window->current_project().all_samples())
        if (sample->name == QLatin1String("R-3")) hidden_id = sample->sample_id;
    ASSERT_FALSE(hidden_id.isEmpty());
    window->_table_hidden_samples_changed({hidden_id}, true);
    QSet<QString> selection;
    for (const SamplePtr& sample : window->current_project().all_samples())
        if (sample->name == QLatin1String("R-5") || sample->name == QLatin1String("X-1")) selection.insert(sample->sample_id);
    window->select_samples_from_rubber_band(selection);
    ASSERT_EQ(window->selected_samples(), selection);
    QTest::qWait(50);

    // Nothing of that was drawn on the hidden page: it only knows it is stale.
    EXPECT_EQ(hidden->view->rendered(), record_before);
    EXPECT_TRUE(hidden->view->has_deferred_render());

    window->diagram_tab_widget()->setCurrentWidget(hidden);
    QTest::qWait(50);
    EXPECT_FALSE(hidden->view->has_deferred_render());
    // A new record may take the old one's address, so what tells is what it holds:
    // the two samples of the second import, less the one hidden.
    ASSERT_TRUE(hidden->view->rendered());
    EXPECT_EQ(hidden->view->rendered()->points.size(), points_before + 1);
    EXPECT_GT(RenderWhenShown::render_count(), renders_before);

    const DiagramInstancePtr fresh_instance = window->add_diagram_instance(QStringLiteral("TAS"));
    auto* fresh = qobject_cast<TasDiagramWidget*>(window->instance_pages().value(fresh_instance->id));
    ASSERT_TRUE(fresh);
    QTest::qWait(50);
    const RenderedDiagram* shown = hidden->view->rendered();
    const RenderedDiagram* built = fresh->view->rendered();
    ASSERT_TRUE(shown && built);
    // The selection reaches a page through its halos; the record's own flag follows at
    // the next full render, on a page rendered eagerly as well. Everything else agrees.
    const auto unflagged = [](std::vector<RenderPoint> points) {
        for (RenderPoint& point : points) point.selected = false;
        return points;
    };
    EXPECT_EQ(shown->points.size(), built->points.size());
    EXPECT_TRUE(unflagged(shown->points.values()) == unflagged(built->points.values()));
    EXPECT_TRUE(shown->legend_entries == built->legend_entries);
    EXPECT_TRUE(shown->texts == built->texts);
    // A page's notes read from the picture follow the render made when it is shown.
    const QString ree_note_before = hidden_ree->warning_label->text();
    window->diagram_tab_widget()->setCurrentWidget(hidden_ree);
    QTest::qWait(50);
    const DiagramInstancePtr fresh_ree_instance = window->add_diagram_instance(QStringLiteral("REE_CHONDRITE"));
    auto* fresh_ree = qobject_cast<ReeDiagramWidget*>(window->instance_pages().value(fresh_ree_instance->id));
    ASSERT_TRUE(fresh_ree);
    QTest::qWait(50);
    EXPECT_EQ(hidden_ree->warning_label->text(), fresh_ree->warning_label->text());
    EXPECT_NE(hidden_ree->warning_label->text(), ree_note_before);
    // The markers it draws and picks, and the series lines, are a fresh page's too.
    EXPECT_TRUE(unflagged(hidden_ree->view->drawn_sample_points()) == unflagged(fresh_ree->view->drawn_sample_points()));
    EXPECT_FALSE(fresh_ree->view->drawn_sample_points().empty());
    EXPECT_TRUE(hidden_ree->view->rendered()->polylines == fresh_ree->view->rendered()->polylines);
    ASSERT_EQ(hidden_ree->view->sample_line_count(), fresh_ree->view->sample_line_count());
    EXPECT_GT(fresh_ree->view->sample_line_count(), 0u);
    for (std::size_t i = 0; i < fresh_ree->view->sample_line_count(); ++i)
        EXPECT_TRUE(hidden_ree->view->sample_line(i) == fresh_ree->view->sample_line(i)) << i;

    // The selection reaches the halos of both alike.
    EXPECT_EQ(hidden->view->selected_sample_ids, selection);
    EXPECT_EQ(fresh->view->selected_sample_ids, selection);
}

TEST(WindowIdle, APageAddedBesideOthersDrawsOnceAndShowsItsNotes)
{
    ImportedWindow imported;
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty());
    window->add_diagram_instance(QStringLiteral("TAS"));
    QTest::qWait(50);
    testing::internal::GetCapturedStdout();
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const auto reset = qScopeGuard([] { set_official_template_directory(QString()); });
    for (const char* type : {"REE_CHONDRITE", "AFM", "HARKER_MATRIX", "TAS", "QFR_SANDSTONE_CLASSIFICATION",
                             "PECCERILLO_TAYLOR_1976_SIO2_K2O"}) {
        const long long before = RenderWhenShown::render_count();
        const DiagramInstancePtr added = window->add_diagram_instance(QString::fromLatin1(type));
        // Building the page and giving it its stored state, legend, samples, place and
        // selection each ask for a drawing; it draws once, after the last of them.
        EXPECT_EQ(RenderWhenShown::render_count() - before, 1) << type;
        const DiagramPage* page = DiagramPage::of(window->instance_pages().value(added->id));
        ASSERT_TRUE(page) << type;
        EXPECT_TRUE(page->diagram_view()->rendered()) << type;
        EXPECT_FALSE(page->diagram_view()->has_deferred_render()) << type;
        // Its notes follow that drawing: the REE page counts the samples it could plot.
        if (const auto* ree = qobject_cast<const ReeDiagramWidget*>(page)) {
            EXPECT_FALSE(ree->warning_label->text().isEmpty());
        }
        // Nor does it draw again as the window settles: its options panel had its width
        // and its view the scale it keeps before that drawing.
        QTest::qWait(50);
        EXPECT_EQ(RenderWhenShown::render_count() - before, 1) << type;
    }
}

namespace {

// An empty window on screen at a laptop's size, its standard output captured.
std::unique_ptr<VaroniteMainWindow> shown_empty_window(testing_support::MainWindowFixture& fixture)
{
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1366, 768);
    window->show();
    return window;
}

}  // namespace

// A ternary page drawn once when it is added keeps that drawing when its layout then
// gives the view its size: its picture does not change with the view's scale, so the
// refit only fits the canvas into the view.
TEST(WindowIdle, ATernaryPageAddedDrawsOnceAndFitsItsCanvas)
{
    ImportedWindow imported;
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty());
    QTest::qWait(50);
    testing::internal::GetCapturedStdout();
    for (const char* type : {"AFM", "QAP_STRECKEISEN_1967", "QFR_SANDSTONE_CLASSIFICATION", "PIPER_HYDROCHEMISTRY"}) {
        const long long before = RenderWhenShown::render_count();
        const DiagramInstancePtr added = window->add_diagram_instance(QString::fromLatin1(type));
        QTest::qWait(100);
        EXPECT_EQ(RenderWhenShown::render_count() - before, 1) << type;
        const DiagramPage* page = DiagramPage::of(window->instance_pages().value(added->id));
        ASSERT_TRUE(page) << type;
        const ResizableDiagramGraphicsViewMixin* view = page->diagram_view();
        ASSERT_TRUE(view->rendered()) << type;
        // The whole canvas shows, touching the viewport on one side at least.
        const QRectF canvas = view->scene()->sceneRect();
        const QRect shown = view->mapFromScene(canvas).boundingRect();
        const QRect viewport = view->viewport()->rect();
        EXPECT_TRUE(viewport.adjusted(-1, -1, 1, 1).contains(shown)) << type;
        EXPECT_TRUE(std::abs(shown.width() - viewport.width()) <= 6 || std::abs(shown.height() - viewport.height()) <= 6)
            << type << " " << shown.width() << "x" << shown.height() << " in " << viewport.width() << "x" << viewport.height();
    }
}

// The first import into an empty window: the TAS page on screen loses its "no samples
// yet" note and draws its samples once, at the size it keeps once the note's strip has
// closed, instead of once above the strip and again without it.
TEST(WindowIdle, TheFirstImportDrawsTheTasPageOnceAtItsFinalSize)
{
    testing_support::MainWindowFixture fixture;
    const std::unique_ptr<VaroniteMainWindow> window = shown_empty_window(fixture);
    QTest::qWait(50);
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    ASSERT_TRUE(tas);
    QLabel* note = EmptyCanvasNote::label_of(tas->view);
    ASSERT_TRUE(note && note->isVisible());
    ASSERT_GT(tas->view->viewport()->y(), tas->view->frameWidth());

    QTemporaryDir dir;
    const long long before = RenderWhenShown::render_count();
    {
        testing_support::ImportAnswers answers(testing_support::write_rock_csv(dir));
        window->import_data();
        ASSERT_TRUE(answers.errors.isEmpty());
    }
    const QSize drawn_viewport = tas->view->viewport()->size();
    QTest::qWait(100);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(RenderWhenShown::render_count() - before, 1);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(tas->view->viewport()->y(), tas->view->frameWidth());
    EXPECT_EQ(tas->view->viewport()->size(), drawn_viewport);
    ASSERT_TRUE(tas->view->rendered());
    EXPECT_TRUE(tas->view->rendered()->draws_samples());
}

// A page whose samples lack the values it plots keeps its note when more such samples
// come: no strip closing and opening again, and one drawing.
TEST(WindowIdle, ANoteAboutUnplottableSamplesStaysThroughARefresh)
{
    testing_support::MainWindowFixture fixture;
    const std::unique_ptr<VaroniteMainWindow> window = shown_empty_window(fixture);
    QTemporaryDir dir;
    const auto import_traces = [&](const char* name, const QByteArray& rows) {
        QFile traces(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(traces.open(QIODevice::WriteOnly));
        traces.write("Sample,Group,La,Ce\n" + rows);
        traces.close();
        testing_support::ImportAnswers answers(traces.fileName());
        window->import_data();
        ASSERT_TRUE(answers.errors.isEmpty());
    };
    import_traces("trazas.csv", "T-1,G1,20,45\nT-2,G2,22,48\n");
    QTest::qWait(100);
    auto* tas = qobject_cast<TasDiagramWidget*>(window->tas_page());
    ASSERT_TRUE(tas);
    QLabel* note = EmptyCanvasNote::label_of(tas->view);
    ASSERT_TRUE(note && note->isVisible());
    const QRect viewport = tas->view->viewport()->geometry();

    const long long before = RenderWhenShown::render_count();
    import_traces("mas_trazas.csv", "T-3,G1,21,46\n");
    QTest::qWait(100);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(RenderWhenShown::render_count() - before, 1);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(tas->view->viewport()->geometry(), viewport);
}
