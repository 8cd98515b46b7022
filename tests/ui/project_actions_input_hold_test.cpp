// A save, an open and an import hold every click off the window from their first
// moment to their end, show their dialog shortly after they begin, and leave the
// project, the title and the file in agreement. The steps are held on their worker
// thread until the test lets them go, so each lasts as long as the test needs, however
// fast the machine.

#include "app/main_window.h"
#include "support/paint_counter.h"
#include "app/sample_table_view.h"
#include "core/project.h"
#include "core/sample.h"
#include "projects/project_file.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/table/geochem_table.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace varonite {
namespace {

using testing_support::MainWindowFixture;

// Holds the worker of every long file step before its work until released.
class WorkerGate {
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        ++_entered;
        _changed.wait(lock, [this] { return _open; });
        ++_left;
        _changed.notify_all();
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    int entered()
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _entered;
    }
    // Waits (the event loop running) until `count` workers went through.
    bool wait_left(int count)
    {
        for (int i = 0; i < 500; ++i) {
            {
                const std::lock_guard<std::mutex> lock(_mutex);
                if (_left >= count) return true;
            }
            QTest::qWait(10);
        }
        return false;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
    int _entered = 0;
    int _left = 0;
};

// What the window showed and did at the moment the test looked, mid-step.
struct MidStep {
    bool looked = false;
    bool dialog_visible = false;
    QString label;
    QString cancel_text;
    int gate_entered = 0;
};

QProgressDialog* visible_progress_dialog(QWidget& window)
{
    for (QProgressDialog* dialog : window.findChildren<QProgressDialog*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

using testing_support::PaintCounter;

MidStep look(QWidget& window, WorkerGate& gate)
{
    MidStep seen{.looked = true, .gate_entered = gate.entered()};
    if (QProgressDialog* dialog = visible_progress_dialog(window)) {
        seen.dialog_visible = true;
        seen.label = dialog->labelText();
        if (auto* cancel = dialog->findChild<QPushButton*>()) seen.cancel_text = cancel->text();
    }
    return seen;
}

class ProjectActionsInputHold : public ::testing::Test {
protected:
    ProjectActionsInputHold()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.save_file = [this](const SaveFileRequest&) { return save_answer; };
        dialogs.information = [this](QWidget*, const QString& text) { information << text; };
        dialogs.critical = [this](QWidget*, const QString& text) { critical << text; };
        dialogs.warning = [](QWidget*, const QString&) {};
        progress_work_hook() = [gate = gate](){ gate->pass(); };
        window = fixture.make();
        window->resize(1366, 768);
        window->show();
        window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
    }
    ~ProjectActionsInputHold() override
    {
        // No worker is left waiting on the gate once the test is over.
        gate->release();
        progress_work_hook() = nullptr;
        import_progress_hook() = nullptr;
        reset_kit_dialogs();
    }

    // Imports `rows` analyses named `prefix`-0 … through "Importar datos", unheld.
    void import_rows(const QString& name, const QString& prefix, int rows)
    {
        QByteArray csv = "Sample,SiO2,Na2O,K2O\n";
        for (int i = 0; i < rows; ++i)
            csv += QStringLiteral("%1-%2,%3,3.1,1.2\n").arg(prefix).arg(i).arg(45.0 + (i % 300) / 10.0).toUtf8();
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        open_answer = path;
        progress_work_hook() = nullptr;
        window->import_data();
        progress_work_hook() = [gate = gate] { gate->pass(); };
        ASSERT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
        information.clear();
    }

    // The "Oculto" box of a row of the sample table, where a mouse would press it.
    QPoint hidden_box(int row) const
    {
        SampleTableView* view = window->sample_table();
        const int column = static_cast<int>(window->sample_table_model()->columns().indexOf(HIDDEN_COLUMN));
        EXPECT_GE(column, 0);
        return view->check_box_center(view->model()->index(row, column));
    }
    QString row_sample_id(int row) const { return window->sample_table_model()->sample_at_row(row)->sample_id; }
    void click_hidden_box(int row) const
    {
        QTest::mouseClick(window->sample_table()->viewport(), Qt::LeftButton, Qt::NoModifier, hidden_box(row));
    }
    // The space bar on the "Oculto" cell of a row, made the table's current cell.
    void press_space_on_hidden_cell(int row) const
    {
        SampleTableView* view = window->sample_table();
        const int column = static_cast<int>(window->sample_table_model()->columns().indexOf(HIDDEN_COLUMN));
        view->setCurrentIndex(view->model()->index(row, column));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Space);
    }
    // Runs `mid_step` 600 ms into the next step that goes to a worker (counted from the
    // moment its worker started); with `release`, the gate opens right after it.
    void at_600_ms(std::function<void()> mid_step, bool release = true)
    {
        auto started = std::make_shared<bool>(false);
        import_progress_hook() = [this, mid_step = std::move(mid_step), release, started](QProgressDialog&) {
            if (std::exchange(*started, true)) return;
            QTimer::singleShot(600, Qt::PreciseTimer, window.get(), [this, mid_step, release] {
                mid_step();
                if (release) gate->release();
            });
        };
    }

    MainWindowFixture fixture;
    QTemporaryDir dir;
    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    std::unique_ptr<VaroniteMainWindow> window;
    QString open_answer;
    QString save_answer;
    QStringList information;
    QStringList critical;
};

TEST_F(ProjectActionsInputHold, AClickOrAKeyDuringASaveIsHeldOffAndTheFileAndTitleAgree)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 3000);
    // The click itself reaches the table and hides the row when nothing is running.
    const QString first = row_sample_id(0);
    click_hidden_box(0);
    ASSERT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{first});
    click_hidden_box(0);
    ASSERT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    // So does the space bar on that cell.
    const QString second = row_sample_id(1);
    press_space_on_hidden_cell(1);
    ASSERT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{second});
    press_space_on_hidden_cell(1);
    ASSERT_TRUE(window->current_project().hidden_sample_ids.isEmpty());

    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    MidStep seen;
    PaintCounter painted;
    at_600_ms([&] {
        seen = look(*window, *gate);
        // The window goes on painting: a repaint asked for now is made while the file
        // is still being written.
        window->sample_table()->viewport()->installEventFilter(&painted);
        window->sample_table()->viewport()->update();
        QTest::qWait(100);
        window->sample_table()->viewport()->removeEventFilter(&painted);
        EXPECT_EQ(gate->entered(), 1);
        click_hidden_box(0);
        press_space_on_hidden_cell(1);
        // Nothing of the click is in the project while the file is being written.
        EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    });
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(seen.looked);
    EXPECT_EQ(seen.gate_entered, 1);
    EXPECT_TRUE(seen.dialog_visible);
    EXPECT_EQ(seen.label, QStringLiteral("Guardando el proyecto..."));
    EXPECT_TRUE(seen.cancel_text.isEmpty());
    EXPECT_GT(painted.paints, 0);

    EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(load_project(save_answer).hidden_sample_ids.isEmpty());
    EXPECT_EQ(information, QStringList{QStringLiteral("Proyecto guardado correctamente.")});
    // After the save the same click works again.
    click_hidden_box(0);
    EXPECT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{first});
}

// A change that reaches the project while the file is written (not through input,
// which is held off, but from the program itself) is not in the file: the title keeps
// its mark, and the next save writes it.
TEST_F(ProjectActionsInputHold, AChangeMadeWhileTheFileIsWrittenStaysMarkedForTheNextSave)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
    const QString first = row_sample_id(0);
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    window->set_project_modified(false);
    at_600_ms([&] {
        // Hiding marks nothing by itself; the change is marked as an edit would be.
        window->_table_hidden_samples_changed({first}, true);
        window->set_project_modified(true);
        window->update_window_title();
    });
    ASSERT_TRUE(window->save_project());
    EXPECT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{first});
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(load_project(save_answer).hidden_sample_ids.isEmpty());

    progress_work_hook() = nullptr;
    ASSERT_TRUE(window->save_project());
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(load_project(save_answer).hidden_sample_ids, QSet<QString>{first});
}

TEST_F(ProjectActionsInputHold, AClickDuringAnOpenLeavesTheProjectBeingReplacedAlone)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 3000);
    progress_work_hook() = nullptr;
    const QString first_path = dir.filePath(QStringLiteral("rocas.varonite"));
    save_answer = first_path;
    ASSERT_TRUE(window->save_project());
    Project other({.name = QStringLiteral("Otro")});
    const QString other_path = save_project(dir.filePath(QStringLiteral("otro")), other);
    progress_work_hook() = [gate = gate] { gate->pass(); };

    const std::shared_ptr<Project> before = window->project_handle().lock();
    open_answer = other_path;
    MidStep seen;
    at_600_ms([&] {
        seen = look(*window, *gate);
        click_hidden_box(0);
        EXPECT_TRUE(before->hidden_sample_ids.isEmpty());
        EXPECT_FALSE(window->has_unsaved_changes());
    });
    window->open_project();
    ASSERT_TRUE(seen.looked);
    EXPECT_TRUE(seen.dialog_visible);
    EXPECT_EQ(seen.label, QStringLiteral("Abriendo el proyecto..."));
    EXPECT_EQ(seen.cancel_text, QStringLiteral("Cancelar"));

    ASSERT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
    EXPECT_EQ(window->current_project().name, QStringLiteral("Otro"));
    EXPECT_EQ(window->project_path(), other_path);
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(before->hidden_sample_ids.isEmpty());
    EXPECT_TRUE(load_project(first_path).hidden_sample_ids.isEmpty());
}

// Cancel pressed on the open's dialog, as a mouse presses it: the project, its path,
// its unsaved mark, its hidden samples and every page stay as they were.
TEST_F(ProjectActionsInputHold, ACancelledOpenChangesNothing)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 500);
    const QString first = row_sample_id(0);
    window->_table_hidden_samples_changed({first}, true);
    window->refresh_tas_samples();
    window->set_project_path(dir.filePath(QStringLiteral("actual.varonite")));
    window->update_window_title();
    ASSERT_TRUE(window->has_unsaved_changes());
    Project other({.name = QStringLiteral("Otro")});
    const QString other_path = save_project(dir.filePath(QStringLiteral("otro")), other);

    // The page on screen, and one off screen that lets go of its picture while the
    // file is read.
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_NE(afm, nullptr);
    const auto page_samples = [&] {
        return std::make_pair(window->tas_page()->view->samples.size(), afm->view->samples.size());
    };
    const auto samples_before = page_samples();
    ASSERT_EQ(samples_before, std::make_pair(std::size_t{499}, std::size_t{499}));
    const auto before = window->project_handle().lock();
    const QString title = window->windowTitle();
    const QWidget* current_page = window->diagram_tab_widget()->currentWidget();
    open_answer = other_path;
    MidStep seen;
    at_600_ms(
        [&] {
            seen = look(*window, *gate);
            click_hidden_box(1);
            if (QProgressDialog* dialog = visible_progress_dialog(*window))
                if (auto* cancel = dialog->findChild<QPushButton*>()) QTest::mouseClick(cancel, Qt::LeftButton);
        },
        false);
    window->open_project();
    ASSERT_TRUE(seen.dialog_visible);
    // The read is still held: the cancel did not wait for it.
    EXPECT_EQ(gate->entered(), 1);
    EXPECT_EQ(window->project_handle().lock(), before);
    EXPECT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{first});
    EXPECT_EQ(window->project_path(), dir.filePath(QStringLiteral("actual.varonite")));
    EXPECT_TRUE(window->has_unsaved_changes());
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->diagram_tab_widget()->currentWidget(), current_page);
    EXPECT_EQ(page_samples(), samples_before);
    EXPECT_TRUE(information.isEmpty());
    EXPECT_TRUE(critical.isEmpty());
    EXPECT_EQ(visible_progress_dialog(*window), nullptr);

    // The read let go afterwards comes to nothing.
    gate->release();
    ASSERT_TRUE(gate->wait_left(1));
    QTest::qWait(50);
    EXPECT_EQ(window->project_handle().lock(), before);
    EXPECT_EQ(window->windowTitle(), title);
}

// A window that, while it rebuilds the pages of an opened project on its own thread, is
// given a click as the window system queues one made then.
class ClickWhileRebuildingWindow : public VaroniteMainWindow {
public:
    using VaroniteMainWindow::VaroniteMainWindow;
    std::optional<QPoint> click_at;

    void post_click(QPoint at)
    {
        QWidget* viewport = sample_table()->viewport();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                viewport, new QMouseEvent(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                          Qt::NoModifier));
    }
    void _apply_loaded_diagram_states(const std::vector<Record>& states) override
    {
        if (click_at) post_click(*std::exchange(click_at, std::nullopt));
        VaroniteMainWindow::_apply_loaded_diagram_states(states);
    }
};

TEST_F(ProjectActionsInputHold, AClickQueuedWhileTheOpenedProjectIsShownIsDropped)
{
    auto clicked = fixture.make<ClickWhileRebuildingWindow>();
    ClickWhileRebuildingWindow* rebuilding = clicked.get();
    window = std::move(clicked);
    window->resize(1366, 768);
    window->show();
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 500);
    progress_work_hook() = nullptr;
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    ASSERT_TRUE(window->save_project());
    // Delivered when nothing runs, the queued click hides the row.
    const QString first = row_sample_id(0);
    rebuilding->post_click(hidden_box(0));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->current_project().hidden_sample_ids, QSet<QString>{first});
    click_hidden_box(0);
    ASSERT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    window->set_project_modified(false);

    information.clear();
    rebuilding->click_at = hidden_box(0);
    open_answer = save_answer;
    window->open_project();
    QCoreApplication::processEvents();
    ASSERT_FALSE(rebuilding->click_at);
    ASSERT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
    EXPECT_EQ(information, QStringList{QStringLiteral("Proyecto abierto correctamente.")});
    EXPECT_EQ(window->current_project().all_samples().size(), 500u);
    EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    EXPECT_FALSE(window->has_unsaved_changes());
}

// An import holds clicks off too, and its dialog speaks the window's language.
TEST_F(ProjectActionsInputHold, AClickDuringAnImportIsHeldOffAndTheDialogIsInTheWindowsLanguage)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
    window->set_interface_language(QStringLiteral("en"));
    QByteArray csv = "Sample,SiO2,Na2O,K2O\nN-1,50,3,1\nN-2,51,3,1\n";
    const QString path = dir.filePath(QStringLiteral("nuevas.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    open_answer = path;
    MidStep seen;
    at_600_ms([&] {
        seen = look(*window, *gate);
        click_hidden_box(0);
        EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
    });
    window->import_data();
    ASSERT_TRUE(seen.looked);
    EXPECT_TRUE(seen.dialog_visible);
    EXPECT_EQ(seen.label, QStringLiteral("Reviewing the file..."));
    EXPECT_EQ(seen.cancel_text, QStringLiteral("Cancel"));
    ASSERT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
    EXPECT_EQ(window->current_project().datasets.size(), 2u);
    EXPECT_EQ(window->current_project().all_samples().size(), 202u);
    EXPECT_TRUE(window->current_project().hidden_sample_ids.isEmpty());
}

}  // namespace
}  // namespace varonite
