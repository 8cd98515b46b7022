// The diagram gets the room on a laptop screen: at 1366 x 768 and 1100 x 760, in
// Spanish and in English, every diagram type opens with its view taking a fair share of
// the window below the menus and the zoom bar, the samples panel keeping a quarter of
// the height, the options panel about a third of the width at most with every line of
// its texts showing, and the canvas fitted at a readable zoom. A splitter the user
// dragged keeps its sizes, and a saved project brings them back.

#include "imported_window_support.h"

#include "app/samples_panel_widgets.h"
#include "core/diagram/diagram.h"
#include "core/project.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/empty_canvas_note.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/resizable_diagram_view.h"

#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace varonite;
using varonite::testing_support::ImportedWindow;
using varonite::testing_support::OfficialTemplatesFromSource;


namespace {

// The fitted options panel of a page, the widest one on screen when it has several.
QScrollArea* options_panel_of(QWidget* page)
{
    QScrollArea* found = nullptr;
    for (QScrollArea* panel : page->findChildren<QScrollArea*>())
        if (panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool() && panel->isVisible() &&
            (!found || panel->width() > found->width()))
            found = panel;
    return found;
}

bool diagram_figure_is_default(const ResizableDiagramGraphicsViewMixin* view)
{
    const Diagram* diagram = view->resize_diagram();
    return diagram && diagram->figure_width == DEFAULT_FIGURE_WIDTH_CM &&
           diagram->figure_height == DEFAULT_FIGURE_HEIGHT_CM;
}

// The page's first show fits its panels and then lays out again: a few rounds of events.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

struct Size {
    QSize window;
    double min_view_share;
};

}  // namespace

TEST(LaptopRoom, EveryDiagramTypeOpensWithTheRoomForItsDiagram)
{
    OfficialTemplatesFromSource templates;
    for (const Size size : {Size{{1366, 768}, 0.40}, Size{{1100, 760}, 0.35}}) {
        SCOPED_TRACE(size.window.width());
        for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
            SCOPED_TRACE(language.toStdString());
            ImportedWindow imported(size.window);
            VaroniteMainWindow* window = imported.window.get();
            ASSERT_TRUE(imported.answers->errors.isEmpty());
            testing::internal::GetCapturedStdout();
            window->set_interface_language(language);
            QTest::qWait(20);
            for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
                if (!entry.factory) continue;
                SCOPED_TRACE(entry.diagram_type.toStdString());
                const DiagramInstancePtr instance = window->add_diagram_instance(entry.diagram_type);
                ASSERT_TRUE(instance);
                QWidget* page = window->instance_pages().value(instance->id);
                window->diagram_tab_widget()->setCurrentWidget(page);
                settle();
                ResizableDiagramGraphicsViewMixin* view = DiagramPage::of(page)->diagram_view();
                ASSERT_TRUE(view && view->isVisible());

                // The samples panel keeps its quarter of the height, no more.
                const QList<int> sizes = window->diagram_table_splitter()->sizes();
                ASSERT_EQ(sizes.size(), 2);
                const double panel_share = double(sizes[1]) / (sizes[0] + sizes[1]);
                EXPECT_NEAR(panel_share, 180.0 / 740.0, 0.02) << sizes[0] << " : " << sizes[1];

                // The view's share of the window below the menus and the zoom bar.
                const int below = window->height() - window->menuBar()->height() -
                                  window->diagram_zoom_control->height();
                const double view_share =
                    double(view->width()) * view->height() / (double(window->width()) * below);
                EXPECT_GE(view_share, size.min_view_share) << view->width() << "x" << view->height();

                // The options panel beside the view: about a third of the page's width at
                // most on the wider screen, whole, without a horizontal scroll bar.
                QScrollArea* panel = options_panel_of(page);
                if (panel) {
                    if (size.window.width() == 1366) {
                        EXPECT_LE(panel->width(), page->width() * 0.35);
                    }
                    EXPECT_FALSE(panel->horizontalScrollBar()->isVisible());
                    const QWidget* content = panel->widget();
                    EXPECT_LE(std::max(content->sizeHint().width(), content->minimumSizeHint().width()),
                              panel->viewport()->width());
                    // Every line of a wrapped text shows: the label is as tall as its lines.
                    for (const QLabel* label : content->findChildren<QLabel*>()) {
                        if (!label->isVisibleTo(content) || !label->wordWrap() || label->text().isEmpty()) continue;
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                            << label->text().toStdString() << " at " << label->width();
                    }
                }

                // The canvas is fitted, at a readable zoom for the usual 12 x 9.2 cm figure;
                // a page that says above its canvas why it draws no sample (this file has no
                // modes nor ions) gives that strip of the height.
                EXPECT_TRUE(view->follows_canvas_fit());
                if (size.window.width() == 1366 && diagram_figure_is_default(view)) {
                    const QLabel* note = EmptyCanvasNote::label_of(view);
                    EXPECT_GE(view->current_zoom_percent(), note && note->isVisible() ? 63.0 : 65.0);
                }
                window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
            }
        }
    }
}


namespace {

// Drags the splitter's handle by `dy` pixels, as the user does with the mouse.
void drag_splitter_handle(QSplitter* splitter, int dy)
{
    QWidget* handle = splitter->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)), handle->mapToGlobal(QPointF(start + QPoint(0, dy))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
}

double panel_share(const QSplitter* splitter)
{
    const QList<int> sizes = splitter->sizes();
    return double(sizes.value(1)) / (sizes.value(0) + sizes.value(1));
}

}  // namespace

TEST(LaptopRoom, TheSplitterKeepsItsShareUntilDraggedAndADraggedOneComesBackWithTheProject)
{
    ImportedWindow imported(QSize(1100, 760));
    VaroniteMainWindow* window = imported.window.get();
    ASSERT_TRUE(imported.answers->errors.isEmpty());
    testing::internal::GetCapturedStdout();
    QSplitter* splitter = window->diagram_table_splitter();
    QTest::qWait(20);
    EXPECT_NEAR(panel_share(splitter), 180.0 / 740.0, 0.02);
    // Resized, the window keeps the share, taller and shorter.
    for (const QSize size : {QSize(1366, 1000), QSize(1100, 620), QSize(1366, 768)}) {
        SCOPED_TRACE(size.height());
        window->resize(size);
        QTest::qWait(20);
        EXPECT_NEAR(panel_share(splitter), 180.0 / 740.0, 0.02);
    }
    EXPECT_FALSE(window->splitter_sizes_chosen_by_user());

    // The user gives the table more room: the window keeps what they chose.
    drag_splitter_handle(splitter, -120);
    QTest::qWait(20);
    EXPECT_TRUE(window->splitter_sizes_chosen_by_user());
    const QList<int> dragged = splitter->sizes();
    EXPECT_GT(panel_share(splitter), 0.35);
    window->resize(1366, 740);
    QTest::qWait(20);
    EXPECT_GT(panel_share(splitter), 0.33);

    // Saved with the project and given back when it is opened again in a new window.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arrastrado.varonite"));
    kit_dialogs().save_file = [path](const SaveFileRequest&) { return path; };
    kit_dialogs().open_file = [path](const OpenFileRequest&) { return path; };
    ASSERT_TRUE(window->save_project_as());
    auto reopened = imported.fixture.make();
    reopened->resize(1366, 740);
    reopened->show();
    QTest::qWait(20);
    reopened->open_project();
    QTest::qWait(20);
    EXPECT_TRUE(reopened->splitter_sizes_chosen_by_user());
    EXPECT_NEAR(panel_share(reopened->diagram_table_splitter()), double(dragged[1]) / (dragged[0] + dragged[1]), 0.02);
    reopened->resize(1366, 768);
    QTest::qWait(20);
    EXPECT_GT(panel_share(reopened->diagram_table_splitter()), 0.33);

    // A project saved without a drag opens at the window's share.
    auto fresh = imported.fixture.make();
    fresh->resize(1100, 760);
    fresh->show();
    QTest::qWait(20);
    const QString plain = dir.filePath(QStringLiteral("sin_arrastrar.varonite"));
    kit_dialogs().save_file = [plain](const SaveFileRequest&) { return plain; };
    ASSERT_TRUE(fresh->save_project_as());
    kit_dialogs().open_file = [plain](const OpenFileRequest&) { return plain; };
    auto other = imported.fixture.make();
    other->resize(1100, 760);
    other->show();
    other->open_project();
    QTest::qWait(20);
    EXPECT_FALSE(other->splitter_sizes_chosen_by_user());
    EXPECT_NEAR(panel_share(other->diagram_table_splitter()), 180.0 / 740.0, 0.02);
}
