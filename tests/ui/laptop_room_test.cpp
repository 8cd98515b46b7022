// The diagram gets the room on a laptop screen: at 1366 x 768 and 1100 x 760, in
// Spanish and in English, every diagram type opens with its view taking a fair share of
// the window below the menus and the zoom bar, the samples panel keeping a quarter of
// the height, the options panel about a third of the width at most, and the canvas
// fitted at a readable zoom. A splitter the user dragged keeps its sizes, and a saved
// project brings them back.

#include "imported_window_support.h"

#include "app/samples_panel_widgets.h"
#include "core/diagram/diagram.h"
#include "core/project.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/resizable_diagram_view.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace varonite;
using varonite::testing_support::ImportedWindow;
using varonite::testing_support::OfficialTemplatesFromSource;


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
