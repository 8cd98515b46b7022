// Leaving a project (the window's close, Archivo > Salir, Abrir proyecto...) never loses
// what the user typed: a value still in a cell editor, Return never pressed, is asked
// about and reaches the file; and a close asked for while a project is being opened is
// carried out once the open ends, not held over to some later step.

#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/project.h"
#include "core/sample.h"
#include "projects/project_file.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/table/geochem_table.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace varonite {
namespace {

using testing_support::click_menu;
using testing_support::MainWindowFixture;

// A close the window system asks for, as the title bar's button does.
void close_from_title_bar(QWidget& window)
{
    ASSERT_NE(window.windowHandle(), nullptr);
    window.windowHandle()->close();
}

std::optional<double> silica_of(const Project& project, const QString& name)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->name == name && sample->chemistry.contains(QStringLiteral("SiO2")))
            return sample->chemistry.at(QStringLiteral("SiO2"));
    return std::nullopt;
}

// A window that imported a few rocks and saved them, through its menus.
class LeavingAProject : public ::testing::Test {
protected:
    LeavingAProject()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.save_file = [this](const SaveFileRequest&) { return saved; };
        dialogs.information = [](QWidget*, const QString&) {};
        dialogs.listed_message = show_listed_message_as_text;
        dialogs.critical = [this](QWidget*, const QString& text) { errors << text; };
        dialogs.warning = [this](QWidget*, const QString& text) { errors << text; };
        Project other({.name = QStringLiteral("Otro")});
        other_project = save_project(dir.filePath(QStringLiteral("otro")), other);
        open_window(QStringLiteral("rocas.varonite"));
    }
    ~LeavingAProject() override
    {
        progress_work_hook() = nullptr;
        import_progress_hook() = nullptr;
        reset_kit_dialogs();
    }

    // A fresh window, the rocks imported and saved as `file_name`, nothing unsaved.
    void open_window(const QString& file_name)
    {
        window.reset();
        questions = 0;
        window = fixture.make();
        window->resize(1366, 768);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->ask_unsaved_changes = [this](QWidget*) {
            ++questions;
            return answer;
        };
        const QString csv = dir.filePath(QStringLiteral("rocas.csv"));
        QFile file(csv);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,SiO2,Na2O,K2O\nR-1,48.5,3.1,0.9\nR-2,51.2,3.4,1.1\nR-3,55.0,3.9,1.6\n");
        file.close();
        saved = dir.filePath(file_name);
        open_answer = csv;
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Importar datos")});
        click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Guardar proyecto")});
        EXPECT_FALSE(window->has_unsaved_changes());
    }

    // F2 on the sample's SiO2 cell and `text` typed over it; no Return, the editor stays open.
    void type_without_return(const QString& name, const QString& text)
    {
        GeochemTableModel& model = *window->sample_table_model();
        SampleTableView* view = window->sample_table();
        const int column = static_cast<int>(model.columns().indexOf(QStringLiteral("SiO2")));
        ASSERT_GE(column, 0);
        QModelIndex cell;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.sample_at_row(row)->name == name) cell = model.index(row, column);
        ASSERT_TRUE(cell.isValid()) << name.toStdString();
        testing_support::type_into_cell(*view, cell, text);
        ASSERT_NE(view->indexWidget(cell), nullptr);
    }

    MainWindowFixture fixture;
    QTemporaryDir dir;
    std::unique_ptr<VaroniteMainWindow> window;
    QString open_answer;
    QString saved;
    QString other_project;
    QStringList errors;
    UnsavedChangesAnswer answer = UnsavedChangesAnswer::Save;
    int questions = 0;
};

// Each way out of the project with a value typed and Return never pressed: the window
// asks about it, and answered "Guardar", the file holds the value typed.
TEST_F(LeavingAProject, AValueLeftInACellEditorIsAskedAboutAndReachesTheFile)
{
    struct Road {
        const char* name;
        std::function<void()> leave;
        bool closes;
    };
    const Road roads[] = {
        {"Archivo > Salir",
         [this] { click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Salir")}); }, true},
        {"the title bar's close", [this] { close_from_title_bar(*window); }, true},
        {"Abrir proyecto...",
         [this] {
             open_answer = other_project;
             click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Abrir proyecto...")});
         },
         false},
    };
    int n = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const double typed = 46.25 + ++n;
        if (n > 1) open_window(QStringLiteral("rocas_%1.varonite").arg(n));
        ASSERT_EQ(questions, 0);
        type_without_return(QStringLiteral("R-2"), QString::number(typed));
        road.leave();
        QTest::qWait(20);
        EXPECT_EQ(questions, 1) << "the typed value was not asked about";
        EXPECT_EQ(silica_of(load_project(saved), QStringLiteral("R-2")), typed);
        EXPECT_EQ(window->isVisible(), !road.closes);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
}

// A close asked for (the title bar's button) while a project is read: the open ends, the
// project it read is shown, and then the window closes, asking first only when
// something is unsaved. It is not left pending for the next step to carry out unasked.
TEST_F(LeavingAProject, ACloseAskedWhileAProjectIsOpenedIsCarriedOutOnceItIsOpen)
{
    auto released = std::make_shared<std::atomic<bool>>(false);
    progress_work_hook() = [released] {
        while (!released->load()) QThread::msleep(5);
    };
    bool asked_while_open = false;
    bool open_while_read = false;
    import_progress_hook() = [&](QProgressDialog& dialog) {
        QTimer::singleShot(400, &dialog, [&, released] {
            close_from_title_bar(*window);
            asked_while_open = true;
            QTest::qWait(50);
            open_while_read = window->isVisible();
            released->store(true);
        });
    };
    open_answer = other_project;
    click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Abrir proyecto...")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return released->load(); }, 5000));
    ASSERT_TRUE(asked_while_open);
    EXPECT_TRUE(open_while_read);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000))
        << "the close asked for during the open was not carried out";
    EXPECT_EQ(window->current_project().name, QStringLiteral("Otro"));
    EXPECT_EQ(questions, 0);

    // The close was carried out, not kept: the next save leaves the window as it is.
    window->show();
    progress_work_hook() = nullptr;
    import_progress_hook() = nullptr;
    saved = dir.filePath(QStringLiteral("otro_de_nuevo.varonite"));
    click_menu(*window, QStringLiteral("Archivo"), {QStringLiteral("Guardar proyecto como...")});
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible()) << "a close asked for during the open shut the window after a later save";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

}  // namespace
}  // namespace varonite
