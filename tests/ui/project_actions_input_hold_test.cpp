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
#include "ui/dialogs/workbook_import_dialog.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QtTest/qtestspontaneevent.h>
#include <QFile>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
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
        _changed.wait(lock, [this] { return _open || _permits > 0; });
        if (!_open) --_permits;
        ++_left;
        _changed.notify_all();
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    // Lets one worker through, the gate staying shut for the next.
    void permit()
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        ++_permits;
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
    int _permits = 0;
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
        dialogs.listed_message = show_listed_message_as_text;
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

    // A save during which the program (not input, which is held off) hides `first`:
    // the change is not in the file, so the title keeps its mark after the save, and
    // the next save writes it.
    void save_hiding_a_sample_midway(const QString& first)
    {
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
    save_hiding_a_sample_midway(first);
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


std::optional<double> silica_of(const Project& project, const QString& sample_id)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->sample_id == sample_id && sample->chemistry.contains(QStringLiteral("SiO2")))
            return sample->chemistry.at(QStringLiteral("SiO2"));
    return std::nullopt;
}

// A cell editor left open when "Guardar proyecto" is chosen from the menu: its text is
// committed before the project is copied for the writer, so the window, the title and
// the file agree. A commit that reaches the table while the file is written (as a
// focus change makes one) changes no sample.
TEST_F(ProjectActionsInputHold, ACellEditorLeftOpenAcrossASaveIsCommittedBeforeTheFileIsWritten)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 3000);
    progress_work_hook() = nullptr;
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    ASSERT_TRUE(window->save_project());
    progress_work_hook() = [gate = gate] { gate->pass(); };
    information.clear();
    GeochemTableModel* model = window->sample_table_model();
    SampleTableView* view = window->sample_table();
    const int column = static_cast<int>(model->columns().indexOf(QStringLiteral("SiO2")));
    ASSERT_GE(column, 0);
    const QModelIndex cell = model->index(0, column);
    const QString first = row_sample_id(0);
    const QString second = row_sample_id(1);
    const std::optional<double> second_before = silica_of(window->current_project(), second);
    view->scrollTo(cell);
    view->setCurrentIndex(cell);
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("46.75"));

    MidStep seen;
    std::optional<double> while_written;
    bool late_commit_taken = true;
    at_600_ms([&] {
        seen = look(*window, *gate);
        while_written = silica_of(window->current_project(), first);
        late_commit_taken = model->setData(model->index(1, column), QStringLiteral("47.5"));
    });
    testing_support::click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Guardar proyecto")});
    ASSERT_TRUE(seen.looked);
    EXPECT_TRUE(seen.dialog_visible);
    EXPECT_EQ(while_written, 46.75);
    EXPECT_FALSE(late_commit_taken);
    EXPECT_EQ(view->indexWidget(cell), nullptr);

    EXPECT_EQ(cell.data().toString(), QStringLiteral("46.75"));
    EXPECT_EQ(silica_of(window->current_project(), second), second_before);
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")));
    const Project written = load_project(save_answer);
    EXPECT_EQ(silica_of(written, first), 46.75);
    EXPECT_EQ(silica_of(written, second), second_before);
    EXPECT_EQ(information, QStringList{QStringLiteral("Proyecto guardado correctamente.")});
}

// Escape on a dialog with a Cancel button cancels its step as the button does: the open
// leaves the project as it was, and an import adds nothing, during the file's check or
// read or during the import that follows it. So it does with no window active (a
// desktop without a window manager activates no dialog it shows), pressed on the dialog
// or on the window, which the window system then gives the key to.
TEST_F(ProjectActionsInputHold, EscapeOnEachCancellableDialogCancelsItsStep)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
    progress_work_hook() = nullptr;
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    ASSERT_TRUE(window->save_project());
    information.clear();
    Project other({.name = QStringLiteral("Otro")});
    const QString other_path = save_project(dir.filePath(QStringLiteral("otro")), other);
    const QString csv = dir.filePath(QStringLiteral("nuevas.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,SiO2,Na2O,K2O\nN-1,50,3,1\nN-2,51,3,1\n");
    }
    struct Case {
        const char* dialog;
        QString answer;
        bool open;
    };
    const QString workbook = QStringLiteral(VARONITE_SOURCE_DIR "/tests/fixtures/workbooks/layouts_openpyxl.xlsx");
    window->review_workbook = [](QWidget* parent, const WorkbookGrid& grid, const QString& title) {
        return std::optional<std::vector<ImportRecipe>>(
            WorkbookImportPreviewDialog(grid, parent, {.title = title}).recipes());
    };
    const Case cases[] = {
        {"Abriendo el proyecto...", other_path, true},
        {"Revisando el archivo...", csv, false},
        {"Importando datos...", csv, false},
        {"Leyendo el libro Excel...", workbook, false},
        {"Importando datos...", workbook, false},
    };
    const auto before = window->project_handle().lock();
    const QString title = window->windowTitle();
    enum class Pressed { OnActiveDialog, OnDialogNoneActive, OnWindowNoneActive };
    for (const Pressed pressed : {Pressed::OnActiveDialog, Pressed::OnDialogNoneActive, Pressed::OnWindowNoneActive})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        SCOPED_TRACE(static_cast<int>(pressed));
        auto held = std::make_shared<WorkerGate>();
        progress_work_hook() = [held] { held->pass(); };
        bool escaped = false;
        bool pressed_instead = false;
        import_progress_hook() = [&, held](QProgressDialog& dialog) {
            // The steps before the one looked at go through.
            if (dialog.labelText() != QString::fromUtf8(c.dialog)) {
                held->permit();
                return;
            }
            QTimer::singleShot(600, Qt::PreciseTimer, &dialog, [&, pressed] {
                ASSERT_TRUE(dialog.isVisible());
                if (pressed == Pressed::OnActiveDialog) {
                    dialog.activateWindow();
                    QApplication::setActiveWindow(&dialog);
                } else {
                    QApplication::setActiveWindow(nullptr);
                    ASSERT_EQ(QApplication::activeWindow(), nullptr);
                }
                QTest::keyClick(pressed == Pressed::OnWindowNoneActive ? static_cast<QWidget*>(window.get()) : &dialog,
                                Qt::Key_Escape);
                escaped = true;
            });
            // Should Escape do nothing, the button ends the step, so that the test fails
            // rather than waits for ever.
            QTimer::singleShot(3000, &dialog, [&dialog, &pressed_instead] {
                pressed_instead = true;
                if (auto* cancel = dialog.findChild<QPushButton*>()) QTest::mouseClick(cancel, Qt::LeftButton);
            });
        };
        open_answer = c.answer;
        if (c.open)
            window->open_project();
        else
            window->import_data();
        EXPECT_TRUE(escaped);
        EXPECT_FALSE(pressed_instead);
        EXPECT_EQ(window->project_handle().lock(), before);
        EXPECT_EQ(window->current_project().datasets.size(), 1u);
        EXPECT_EQ(window->current_project().all_samples().size(), 200u);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_FALSE(window->has_unsaved_changes());
        EXPECT_EQ(visible_progress_dialog(*window), nullptr);
        EXPECT_TRUE(information.isEmpty()) << information.join(u'\n').toStdString();
        EXPECT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
        // The step's worker, let go, comes to nothing.
        held->release();
        QTest::qWait(50);
        EXPECT_EQ(window->project_handle().lock(), before);
        EXPECT_EQ(window->current_project().all_samples().size(), 200u);
        QApplication::setActiveWindow(window.get());
    }
}

// A close the window system asks for, as the title bar's button does.
void ask_close(QWidget& window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(&window, &close);
}

// A close asked for while the project is written is carried out once the file is:
// without a question when everything is in it, with one when something changed
// meanwhile.
TEST_F(ProjectActionsInputHold, ACloseAskedDuringASaveIsCarriedOutOnceTheSaveEnds)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    int questions = 0;
    window->ask_unsaved_changes = [&questions](QWidget*) {
        ++questions;
        return UnsavedChangesAnswer::Cancel;
    };
    bool open_while_written = false;
    at_600_ms([&] {
        ask_close(*window);
        QTest::qWait(50);
        open_while_written = window->isVisible();
    });
    ASSERT_TRUE(window->save_project());
    EXPECT_TRUE(open_while_written);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
    EXPECT_EQ(questions, 0);

    // Again, with a sample hidden while the file is written: the close asks first, and
    // cancelled, leaves the window open.
    window->show();
    gate = std::make_shared<WorkerGate>();
    progress_work_hook() = [gate = gate] { gate->pass(); };
    const QString first = row_sample_id(0);
    at_600_ms([&] {
        ask_close(*window);
        window->_table_hidden_samples_changed({first}, true);
    });
    ASSERT_TRUE(window->save_project());
    QTest::qWait(100);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
}

// A close asked for while a step's dialog is on screen is carried out once the step is
// over, as one asked before the dialog shows: no modal dialog keeps the window system's
// close from the window meanwhile, and the dialog says the window will close. The
// import's close asks first, since the import changed the project.
TEST_F(ProjectActionsInputHold, ACloseAskedWhileAStepsDialogIsShownIsCarriedOutWhenTheStepEnds)
{
    struct Step {
        const char* name;
        std::function<void()> run;
        bool asks;
        const char* language;
        QString note;
    };
    const QString spanish = QStringLiteral("La ventana se cerrará cuando termine este paso.");
    const QString english = QStringLiteral("The window will close when this step is over.");
    const std::vector<Step> steps = {
        {"save", [this] { ASSERT_TRUE(window->save_project()); }, false, "es", spanish},
        {"open", [this] { window->open_project(); }, false, "es", spanish},
        {"import", [this] { window->import_data(); }, true, "es", spanish},
        {"save, in English", [this] { ASSERT_TRUE(window->save_project()); }, false, "en", english},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        gate = std::make_shared<WorkerGate>();
        window = fixture.make();
        window->resize(1366, 768);
        window->show();
        window->set_interface_language(QString::fromLatin1(step.language));
        int questions = 0;
        window->ask_unsaved_changes = [&questions](QWidget*) {
            ++questions;
            return UnsavedChangesAnswer::Discard;
        };
        import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
        save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
        progress_work_hook() = nullptr;
        ASSERT_TRUE(window->save_project());
        progress_work_hook() = [g = gate] { g->pass(); };
        information.clear();
        if (QString::fromLatin1(step.name) == QStringLiteral("open")) open_answer = save_answer;
        if (QString::fromLatin1(step.name) == QStringLiteral("import")) {
            const QString more = dir.filePath(QStringLiteral("mas.csv"));
            QFile file(more);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Sample,SiO2,Na2O,K2O\nN-1,50,3,1\n");
            file.close();
            open_answer = more;
        }
        QWidget* modal_meanwhile = nullptr;
        QString label_before;
        QString label_after;
        bool open_meanwhile = false;
        at_600_ms([&] {
            QProgressDialog* dialog = visible_progress_dialog(*window);
            ASSERT_NE(dialog, nullptr);
            label_before = dialog->labelText();
            modal_meanwhile = QApplication::activeModalWidget();
            ask_close(*window);
            QTest::qWait(50);
            label_after = dialog->labelText();
            open_meanwhile = window->isVisible();
        });
        step.run();
        EXPECT_EQ(modal_meanwhile, nullptr);
        EXPECT_TRUE(open_meanwhile);
        EXPECT_FALSE(label_before.contains(step.note));
        EXPECT_TRUE(label_after.startsWith(label_before)) << label_after.toStdString();
        EXPECT_TRUE(label_after.endsWith(step.note)) << label_after.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 3000));
        EXPECT_EQ(questions, step.asks ? 1 : 0);
        EXPECT_TRUE(critical.isEmpty()) << critical.join(u'\n').toStdString();
        window->set_interface_language(QStringLiteral("es"));
    }
}

// A project already marked when its save begins: a change made while the file is
// written keeps the mark after the save, and the next save writes it.
TEST_F(ProjectActionsInputHold, AChangeMadeWhileAMarkedProjectIsWrittenStaysMarkedForTheNextSave)
{
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);
    ASSERT_TRUE(window->has_unsaved_changes());
    ASSERT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
    const QString first = row_sample_id(0);
    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    save_hiding_a_sample_midway(first);
}

// A window whose save takes a while to prepare what the writer is given.
class SlowPreparingWindow : public VaroniteMainWindow {
public:
    using VaroniteMainWindow::VaroniteMainWindow;
    std::chrono::milliseconds preparing{0};
    std::vector<Record> _collect_diagram_states() override
    {
        std::this_thread::sleep_for(preparing);
        return VaroniteMainWindow::_collect_diagram_states();
    }
};

// When each step's dialog was made (its worker just started) and when it was first shown.
struct StepTimes {
    QString label;
    std::chrono::steady_clock::time_point started;
    std::optional<std::chrono::steady_clock::time_point> shown;
};

class ShowWatcher : public QObject {
public:
    std::vector<StepTimes>* steps = nullptr;
    std::function<void(const QString&)> shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !steps->empty() && !steps->back().shown) {
            steps->back().shown = std::chrono::steady_clock::now();
            if (shown) shown(static_cast<QProgressDialog*>(watched)->labelText());
        }
        return false;
    }
};

long long ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A step's dialog shows about its delay after the user's action, even when something
// came first: the save's preparation on this thread, the import's check of the file.
// Counted from the step's own start it would show a whole delay after that start.
TEST_F(ProjectActionsInputHold, TheDialogShowsItsDelayAfterTheActionEvenWhenAStepCameFirst)
{
    auto slow_window = fixture.make<SlowPreparingWindow>();
    SlowPreparingWindow* slow = slow_window.get();
    window = std::move(slow_window);
    window->resize(1366, 768);
    window->show();
    window->ask_unsaved_changes = [](QWidget*) { return UnsavedChangesAnswer::Discard; };
    import_rows(QStringLiteral("rocas.csv"), QStringLiteral("R"), 200);

    std::vector<StepTimes> steps;
    ShowWatcher watcher;
    watcher.steps = &steps;
    // The step looked at is held on its worker until its dialog has shown.
    QString held_until_shown;
    watcher.shown = [&](const QString& label) {
        if (label == held_until_shown) gate->permit();
    };
    import_progress_hook() = [&](QProgressDialog& dialog) {
        steps.push_back({dialog.labelText(), std::chrono::steady_clock::now(), std::nullopt});
        dialog.installEventFilter(&watcher);
    };

    save_answer = dir.filePath(QStringLiteral("rocas.varonite"));
    held_until_shown = QStringLiteral("Guardando el proyecto...");
    slow->preparing = std::chrono::milliseconds(PROGRESS_DIALOG_DELAY_MS - 20);
    auto action = std::chrono::steady_clock::now();
    ASSERT_TRUE(window->save_project());
    slow->preparing = std::chrono::milliseconds(0);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_TRUE(steps[0].shown);
    EXPECT_GE(ms_between(action, *steps[0].shown), PROGRESS_DIALOG_DELAY_MS - 1);
    EXPECT_LT(ms_between(steps[0].started, *steps[0].shown), PROGRESS_DIALOG_DELAY_MS);

    // The check lasts two thirds of the delay and asks nothing; the import follows.
    steps.clear();
    const QString csv = dir.filePath(QStringLiteral("nuevas.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,SiO2,Na2O,K2O\nN-1,50,3,1\nN-2,51,3,1\n");
    }
    open_answer = csv;
    held_until_shown = QStringLiteral("Importando datos...");
    action = std::chrono::steady_clock::now();
    QTimer::singleShot(PROGRESS_DIALOG_DELAY_MS * 2 / 3, Qt::PreciseTimer, window.get(), [g = gate] { g->permit(); });
    window->import_data();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].label, QStringLiteral("Revisando el archivo..."));
    EXPECT_EQ(steps[1].label, QStringLiteral("Importando datos..."));
    ASSERT_TRUE(steps[1].shown);
    EXPECT_GE(ms_between(action, *steps[1].shown), PROGRESS_DIALOG_DELAY_MS - 1);
    EXPECT_LT(ms_between(steps[1].started, *steps[1].shown), PROGRESS_DIALOG_DELAY_MS);
    EXPECT_EQ(window->current_project().all_samples().size(), 202u);
}

}  // namespace
}  // namespace varonite
