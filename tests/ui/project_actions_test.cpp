// The window's file actions: importing data, saving a project with every page's state,
// opening it again, and the failures that must leave the open project as it was.

#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "app/identifier_column_dialog.h"
#include "app/main_window.h"
#include "app/sample_table_view.h"
#include "core/background_disposal.h"
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/sample.h"
#include "custom_templates/model.h"
#include "custom_templates/template_file.h"
#include "projects/project_file.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "data_io/entry/geochem_import.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/matrix_xy_rendering.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/panels/legend_schemes.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/pages/tas_graphics_view.h"
#include "ui/table/geochem_table.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "data_io/package_builder.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>
#include <QScopeGuard>
#include <thread>
#include <chrono>
#include <atomic>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QTableView>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTemporaryDir>

#include <map>
#include <vector>

namespace varonite {
namespace {

using testing_support::MainWindowFixture;
using testing_support::dataset_with_warnings;
using testing_support::write_file;

// Answers the file dialogs and records every message box of one test.
class FileActionRecorder {
public:
    // Points the shared kit dialogs at this object, so code that would open a modal dialog gets a
    // stored answer or leaves its text in one of the vectors. Each lambda captures this, so the
    // recorder has to live as long as any window that may still show a message.
    FileActionRecorder()
    {
        KitDialogs& dialogs = kit_dialogs();
        // The caption is recorded before the answer is given. A test can therefore tell a dialog
        // that was never reached (open_captions stays empty) from one that was reached and
        // cancelled (one caption, empty answer).
        dialogs.open_file = [this](const OpenFileRequest& request) {
            open_captions.push_back(request.caption);
            return open_answer;
        };
        // Nothing is recorded here: the answer is read at the time of the call, so a test may
        // change save_answer between two saves of one window.
        dialogs.save_file = [this](const SaveFileRequest&) { return save_answer; };
        dialogs.information = [this](QWidget*, const QString& text) { information.push_back(text); };
        // A listed message is kept whole, and as the one text its presenter would show.
        dialogs.listed_message = [this](const ListedMessage& message) {
            listed.push_back(message);
            show_listed_message_as_text(message);
        };
        dialogs.critical = [this](QWidget*, const QString& text) { critical.push_back(text); };
        dialogs.warning = [this](QWidget*, const QString& text) { warnings.push_back(text); };
    }
    // Undoes both kinds of global state a test can leave behind: the dialog callbacks and the
    // import progress hook. Tests set these with lambdas that capture their own locals by
    // reference, and a failed ASSERT leaves a test early, so the reset belongs in a destructor.
    // The work hook, progress_work_hook(), is not reset here; a test that sets it needs its own
    // guard.
    ~FileActionRecorder()
    {
        reset_kit_dialogs();
        import_progress_hook() = nullptr;
    }
    // A copy would leave the installed lambdas writing into the original object, so copying is
    // ruled out.
    FileActionRecorder(const FileActionRecorder&) = delete;
    FileActionRecorder& operator=(const FileActionRecorder&) = delete;

    // A null string, the initial value, stands for a dialog the user cancelled. Tests that expect
    // a file to be read or written must set an answer first.
    QString open_answer;
    QString save_answer;
    std::vector<QString> open_captions;
    std::vector<QString> information;
    std::vector<QString> critical;
    std::vector<QString> warnings;
    std::vector<ListedMessage> listed;
};

// Shared ground of the window tests. Members go in reverse order of declaration: first the
// temporary directory with its files, then the recorder, which restores the dialogs, then the
// window fixture. The windows themselves are locals of the test bodies, so they are gone before
// any of the three.
class ProjectActionsTest : public ::testing::Test {
protected:
    MainWindowFixture fixture;
    FileActionRecorder boxes;
    QTemporaryDir dir;
};

// ---- import ------------------------------------------------------------------------

// The summary writes its counts as the report's heading does: grouped in the window's
// language ("1,300" in English, "1300" in Spanish, which groups from five digits).
TEST_F(ProjectActionsTest, TheImportSummaryWritesItsCountsOneWay)
{
    std::string csv = "Sample,SiO2,Na2O,K2O\n";
    // 1,300 is a four-digit count above 999: English puts a separator in it and Spanish does not,
    // so one file shows the difference between the two languages.
    for (int i = 1; i <= 1300; ++i) csv += "R-" + std::to_string(i) + ",48.5,3.1,1.2\n";
    const QString path = write_file(dir, QStringLiteral("rocas.csv"), QByteArray::fromStdString(csv));
    const struct {
        const char16_t* language;
        const char* summary;
    } cases[] = {
        {u"en", "Imported data: 1,300 samples in 1 new dataset(s).\nProject total: 1,300 samples in 1 dataset(s)."},
        {u"es", "Datos importados: 1300 muestras en 1 conjunto(s) de datos nuevo(s).\nTotal del proyecto: 1300 muestras "
                "en 1 conjunto(s) de datos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        // A new window for each language starts with an empty project. Importing the same file
        // twice into one window would make the second total 2,600 samples in 2 datasets instead of
        // 1,300 in 1.
        auto window = fixture.make();
        // After the window, which starts in the language its settings keep.
        set_active_ui_language(c.language);
        boxes.information.clear();
        boxes.listed.clear();
        boxes.open_answer = path;
        window->import_data();
        ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
        // The report may arrive as a plain information box or as a listed message, and either will
        // do. If neither came, the empty string fails the comparison below instead of front()
        // being called on an empty vector.
        const QString shown = !boxes.information.empty() ? boxes.information.front()
                              : !boxes.listed.empty()    ? boxes.listed.front().text
                                                         : QString();
        // Only the beginning is compared: text that follows the two summary lines does not matter
        // to this test.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.summary))) << shown.toStdString();
    }
    // The active language is set for the whole process, not for one window, so it is put back to
    // Spanish, the language in which the other window tests write their expected texts.
    set_active_ui_language(u"es");
}

TEST_F(ProjectActionsTest, CsvImportReportsAddsAndMarksTheProjectModified)
{
    auto window = fixture.make();
    const QString title_before = window->windowTitle();
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"), "Sample,SiO2,Na2O,K2O\nR-1,48.5,3.1,1.2\nR-2,52,3,1\n");
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // Exactly one box: the import's report is not split over several messages and not shown twice.
    ASSERT_EQ(boxes.information.size(), 1u);
    EXPECT_TRUE(boxes.information[0].startsWith(QStringLiteral("Datos importados: 2 muestras en 1 conjunto(s) de datos nuevo(s).\n"
                                                               "Total del proyecto: 2 muestras en 1 conjunto(s) de datos.")))
        << boxes.information[0].toStdString();
    EXPECT_FALSE(boxes.information[0].contains(QStringLiteral("Se conservaron")));
    EXPECT_EQ(window->current_project().all_samples().size(), 2u);
    EXPECT_TRUE(window->has_unsaved_changes());
    // The flag and the mark in the title are checked apart, because the title is a text of its own
    // that update_window_title() refreshes; other tests here set the flag first and then call it.
    // The title's mark is a space and an asterisk at the end.
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_NE(window->windowTitle(), title_before);
}

// A file wider than the columns the table sizes from their contents: every column is
// in the table under its name, an edit of the last one reaches the sample, and the saved
// project brings every column and value back into the table.
TEST_F(ProjectActionsTest, AWideCsvKeepsEveryColumnThroughTheTableASaveAndAnOpen)
{
    // With the four named columns each row has 2,604 fields. Field colN holds vN in both rows, so
    // a value that slipped by one column would show at once, for example v2599 under col2600.
    constexpr int kExtra = 2600;
    QByteArray text = "Sample,SiO2,Na2O,K2O";
    for (int c = 1; c <= kExtra; ++c) text += ",col" + QByteArray::number(c);
    for (const char* row : {"R-1,48.5,3.1,1.2", "R-2,52,3,1"}) {
        text += '\n';
        text += row;
        for (int c = 1; c <= kExtra; ++c) text += ",v" + QByteArray::number(c);
    }
    text += '\n';
    auto window = fixture.make();
    // The window gets a real size and is shown, so that the wide table is laid out as well as
    // filled.
    window->resize(1200, 700);
    window->show();
    boxes.open_answer = write_file(dir, QStringLiteral("ancho.csv"), text);
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();

    // Maps each header's text to its position in the model. The map is built anew for each window,
    // since nothing here promises that a reopened table has its columns in the same places. If two
    // columns had the same header text, the later position would win.
    const auto shown_columns = [](const VaroniteMainWindow& w) {
        QHash<QString, int> columns;
        const QAbstractItemModel* model = w.sample_table()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            columns.insert(model->headerData(column, Qt::Horizontal).toString(), column);
        return columns;
    };
    const QHash<QString, int> columns = shown_columns(*window);
    // Missing columns are counted and compared once, so a failure prints one number rather than up
    // to 2,600 separate messages.
    int missing = 0;
    for (int c = 1; c <= kExtra; ++c) missing += columns.contains(QStringLiteral("col%1").arg(c)) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    // Has to be an ASSERT: QHash::value() gives 0 for a key it lacks, so without this stop the
    // steps below would read and edit column 0 in place of the last one.
    ASSERT_TRUE(columns.contains(QStringLiteral("col%1").arg(kExtra)));
    // The project's stored layout must order as many columns as the project offers. A shorter
    // order would mean that the layout had left some of the wide file's columns out.
    EXPECT_EQ(window->current_project().normal_table_layout.column_order.size(),
              window->current_project().available_table_columns().size());

    auto* model = qobject_cast<GeochemTableModel*>(window->sample_table()->model());
    ASSERT_TRUE(model);
    // The table need not list samples in file order, so the row is looked up by sample name. If
    // R-2 is not found, the row stays at -1 and the next ASSERT stops the test before an index is
    // made from it.
    int row_of_second = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->sample_at_row(row)->name == QLatin1String("R-2")) row_of_second = row;
    ASSERT_GE(row_of_second, 0);
    const QModelIndex last = model->index(row_of_second, columns.value(QStringLiteral("col%1").arg(kExtra)));
    EXPECT_EQ(last.data().toString(), QStringLiteral("v%1").arg(kExtra));
    // The edit goes through the model as a cell editor's would, and setData() reports whether it
    // was accepted. Only after that is the sample itself read, which shows that the edit went past
    // the table into the project's data.
    ASSERT_TRUE(model->setData(last, QStringLiteral("nuevo"), Qt::EditRole));
    EXPECT_EQ(model->sample_at_row(row_of_second)->extra_values.find(QStringLiteral("col%1").arg(kExtra))->second,
              QStringLiteral("nuevo"));

    // The name is given without an extension. The file to reopen below is ancho.varonite, so the
    // save is expected to add the extension itself.
    boxes.save_answer = dir.filePath(QStringLiteral("ancho"));
    ASSERT_TRUE(window->save_project());
    auto reopened = fixture.make();
    reopened->resize(1200, 700);
    reopened->show();
    boxes.open_answer = dir.filePath(QStringLiteral("ancho.varonite"));
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    const QHash<QString, int> reopened_columns = shown_columns(*reopened);
    // The counter is used again for the reopened window and has to start from zero.
    missing = 0;
    for (int c = 1; c <= kExtra; ++c) missing += reopened_columns.contains(QStringLiteral("col%1").arg(c)) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    const QAbstractItemModel* reopened_model = reopened->sample_table()->model();
    QStringList last_column;
    for (int row = 0; row < reopened_model->rowCount(); ++row)
        last_column << reopened_model->index(row, reopened_columns.value(QStringLiteral("col%1").arg(kExtra))).data().toString();
    // Sorting makes the check independent of row order: R-1 still has v2600 and R-2 has the edited
    // text, so the sorted pair is nuevo, v2600.
    last_column.sort();
    EXPECT_EQ(last_column, (QStringList{QStringLiteral("nuevo"), QStringLiteral("v%1").arg(kExtra)}));
}

TEST_F(ProjectActionsTest, CsvImportShowsTheGroupsInTheLegendTableAndWholeColumnNames)
{
    auto window = fixture.make();
    window->show();
    boxes.open_answer = write_file(dir, QStringLiteral("grupos.csv"),
                                   "Sample,Group,SiO2,Na2O,K2O\nR-1,Norte,48.5,3.1,1.2\nR-2,Sur,52,3,1\nR-3,Este,60,4,2\n");
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty());
    // Gathered for the failure message only: it shows which groups the legend did list when one of
    // the expected ones is absent.
    QStringList rows;
    for (int row = 0; row < window->legend_table_model()->rowCount(); ++row)
        rows << window->legend_table_model()->index(row, 0).data().toString();
    EXPECT_GE(window->legend_table_model()->row_of_group(QStringLiteral("Norte")), 0) << rows.join('|').toStdString();
    EXPECT_GE(window->legend_table_model()->row_of_group(QStringLiteral("Sur")), 0);
    EXPECT_GE(window->legend_table_model()->row_of_group(QStringLiteral("Este")), 0);

    // Every column is as wide as the name its header shows, up to the widest column.
    QTableView* table = window->sample_table();
    // Widths depend on the font and the platform, so the expected width is measured with the
    // header's own font instead of being written as a fixed number of pixels.
    const QFontMetrics metrics(table->horizontalHeader()->font());
    int measured = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QString shown = table->model()->headerData(column, Qt::Horizontal).toString();
        const int advance = metrics.horizontalAdvance(shown);
        // A name that needs more than the widest column cannot be shown whole and is left out of
        // the check. A text 152 pixels wide is still measured, since 152 + 28 is 180; one of 153
        // is skipped.
        if (advance + 28 > 180) continue;
        ++measured;
        EXPECT_GE(table->columnWidth(column), advance + 28) << shown.toStdString();
    }
    // Guards the loop above: if every column had been skipped as too wide, no width would have
    // been compared and the test would still pass. At least four columns must have been measured.
    EXPECT_GT(measured, 3);
}

TEST_F(ProjectActionsTest, ImportWithoutSamplesChangesNothing)
{
    auto window = fixture.make();
    const QString title = window->windowTitle();
    // A header that can be read, with no row under it: the file opens and parses, and the import
    // still ends without a sample.
    boxes.open_answer = write_file(dir, QStringLiteral("vacio.csv"), "Sample,SiO2\n");
    window->import_data();
    ASSERT_EQ(boxes.critical.size(), 1u);
    EXPECT_TRUE(boxes.critical[0].startsWith(QStringLiteral("No se importaron muestras. El proyecto no fue modificado.")));
    EXPECT_TRUE(boxes.information.empty());
    // The refusal has to leave no trace: no empty dataset, no modified flag and no mark in the
    // title. An empty dataset would be saved later as if something had been imported.
    EXPECT_TRUE(window->current_project().datasets.empty());
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_EQ(window->windowTitle(), title);
}

TEST_F(ProjectActionsTest, AnImportWithoutChemistryNamesTheHeadersItDidNotRecognise)
{
    // A water laboratory's table whose headers the program does not know: the message
    // names them, and asks for no SiO2.
    auto window = fixture.make();
    // The row has no sample name and no chemistry. The expected message lists 'Depth' and 'Colour'
    // but not 'Sample', which counts as a header the program knows.
    boxes.open_answer = write_file(dir, QStringLiteral("pozos.csv"), "Sample,Depth,Colour\n,10,clear\n");
    window->import_data();
    ASSERT_EQ(boxes.critical.size(), 1u);
    const QString& text = boxes.critical[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("No se importaron muestras. El proyecto no fue modificado.")));
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"Ningún encabezado nombra una variable química (un óxido, un elemento o "
                                                 u"un ion); los encabezados no reconocidos: 'Depth', 'Colour'.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SiO2"))) << text.toStdString();
    EXPECT_TRUE(window->current_project().datasets.empty());
}

TEST_F(ProjectActionsTest, UnsupportedFileAndCancelledDialogEndCleanly)
{
    auto window = fixture.make();
    // The cancelled dialog comes first, while both message lists are still empty, so any box at
    // all would be noticed. The same window then goes on to the unsupported file.
    boxes.open_answer = QString();
    window->import_data();
    EXPECT_TRUE(boxes.critical.empty());
    EXPECT_TRUE(boxes.information.empty());

    // The content would do as a CSV table; it is the .txt name that makes the file unsupported.
    // The refusal is therefore about the kind of file and not about its data.
    boxes.open_answer = write_file(dir, QStringLiteral("datos.txt"), "Sample,SiO2\nR-1,50\n");
    window->import_data();
    ASSERT_EQ(boxes.critical.size(), 1u);
    EXPECT_TRUE(boxes.critical[0].startsWith(QStringLiteral("No se pudo")));
    EXPECT_TRUE(window->current_project().datasets.empty());
}

TEST_F(ProjectActionsTest, IdentifierQuestionAnswersDecideTheImport)
{
    // The first column holds usable names, but its header is not taken for a sample identifier, so
    // the import has chemistry and no names and must ask. One file serves all the answers.
    const QString csv = write_file(dir, QStringLiteral("lab.csv"), "Lab,SiO2,Na2O\nL1,50,3\nL2,51,3.5\n");
    struct Case {
        IdentifierFallbackChoice choice;
        // Empty for the answers that pick no column.
        std::optional<QString> column;
        std::size_t samples_after;
        bool no_samples_box;
    };
    // Skipping the file is the user's answer, not a fault: no error box.
    const Case cases[] = {
        {IdentifierFallbackChoice::CANCEL, std::nullopt, 0, false},
        {IdentifierFallbackChoice::SKIP, std::nullopt, 0, false},
        {IdentifierFallbackChoice::GENERATE, std::nullopt, 2, false},
        {IdentifierFallbackChoice::USE_COLUMN, QStringLiteral("Lab"), 2, false},
    };
    for (const Case& c : cases) {
        auto window = fixture.make();
        int asked = 0;
        // Stands in for the modal question. It counts its calls and returns the answer of the
        // current case as a pair of choice and column, the same form for all four choices.
        window->ask_identifier_column = [&](QWidget*, const IdentifierFallbackRequest& request) {
            ++asked;
            // For a CSV file the request carries the file's base name where a workbook would give
            // a sheet name: lab.csv is asked about as lab.
            EXPECT_EQ(request.sheet_name, QStringLiteral("lab"));
            return std::make_pair(c.choice, c.column);
        };
        boxes.critical.clear();
        boxes.information.clear();
        boxes.open_answer = csv;
        window->import_data();
        // Asked once for each import, whatever the answer: a cancel or a skip must not bring the
        // question back.
        EXPECT_EQ(asked, 1);
        // Each case has a new window, so the count is the outcome of that single answer: 0 after a
        // cancel or a skip, 2 once the rows have names.
        EXPECT_EQ(window->current_project().all_samples().size(), c.samples_after) << to_text(c.choice).toStdString();
        EXPECT_EQ(!boxes.critical.empty(), c.no_samples_box) << to_text(c.choice).toStdString();
        // Cancelling is silent, with neither an error nor a report, whereas skipping is confirmed
        // with a message. That message is what tells the two answers apart when both leave the
        // project empty.
        if (c.choice == IdentifierFallbackChoice::CANCEL) {
            EXPECT_TRUE(boxes.information.empty());
        }
        if (c.choice == IdentifierFallbackChoice::SKIP) {
            // The expected text is built as the program builds it, from an English frame with the
            // quoted file name put in place of %1. The loop further down compares the finished
            // sentences literally in both languages, so a missing translation cannot hide behind
            // this call.
            EXPECT_EQ(boxes.information,
                      std::vector<QString>{ui_frame(QStringLiteral("File %1 was skipped, as chosen: nothing was imported "
                                                                   "and the project was not changed."),
                                                    {QStringLiteral("'lab.csv'")})});
        }
        if (c.choice == IdentifierFallbackChoice::USE_COLUMN) {
            ASSERT_EQ(c.samples_after, 2u);
            // The chosen column supplies the sample names: the first row has L1 under Lab, so the
            // first sample is called L1.
            EXPECT_EQ(window->current_project().all_samples().front()->name, QStringLiteral("L1"));
        }
    }
    // Said of a file, in the window's language, whichever it speaks.
    for (const auto& [language, words] :
         {std::pair{u"es", u"Se omitió el archivo 'lab.csv', como se eligió: no se importó nada y el proyecto no cambió."},
          std::pair{u"en", u"File 'lab.csv' was skipped, as chosen: nothing was imported and the project was not changed."}}) {
        auto window = fixture.make();
        set_active_ui_language(QStringView(language));  // after the window took its language from its settings
        window->ask_identifier_column = [](QWidget*, const IdentifierFallbackRequest&) {
            return std::make_pair(IdentifierFallbackChoice::SKIP, std::optional<QString>());
        };
        boxes.critical.clear();
        boxes.information.clear();
        boxes.open_answer = csv;
        window->import_data();
        EXPECT_TRUE(boxes.critical.empty());
        ASSERT_EQ(boxes.information.size(), 1u);
        EXPECT_EQ(boxes.information.front(), QString::fromUtf16(words)) << boxes.information.front().toStdString();
    }
    set_active_ui_language(u"es");
}

TEST_F(ProjectActionsTest, CancelDuringTheImportProgressLeavesEverythingAsItWas)
{
    auto window = fixture.make();
    const QString title = window->windowTitle();
    int shown = 0;
    // The hook receives the progress dialog and cancels it from inside the import, so no timing is
    // involved. The counter proves below that a dialog was there; without it, an import that
    // failed quietly for another reason would look like a cancelled one.
    import_progress_hook() = [&shown](QProgressDialog& dialog) {
        ++shown;
        dialog.cancel();
    };
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"), "Sample,SiO2\nR-1,48.5\n");
    window->import_data();
    EXPECT_EQ(shown, 1);
    // A cancel is treated as a choice and not as an error: no dataset, no box of either kind, and
    // the flag and the title are unchanged.
    EXPECT_TRUE(window->current_project().datasets.empty());
    EXPECT_TRUE(boxes.information.empty());
    EXPECT_TRUE(boxes.critical.empty());
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_EQ(window->windowTitle(), title);
    // Only the status bar says what became of the file.
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QString::fromUtf8("Importación cancelada: no se añadió nada de rocas.csv."));
}

// A cancelled import's worker runs out on its own, still reading the import's tables:
// the window's end waits for it, so that it never outlives the program.
TEST_F(ProjectActionsTest, ACancelledImportsWorkerEndsBeforeTheWindow)
{
    auto window = fixture.make();
    // Shared between the test and the hook, which keeps its own copy of the pointer: the worker
    // may still be running when import_data() returns. It is atomic because the worker's thread
    // writes it and the test's thread reads it.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    import_progress_hook() = [](QProgressDialog& dialog) { dialog.cancel(); };
    // Held well past the cancel, as a long import would run on.
    progress_work_hook() = [ended] {
        // The pause makes the order visible. The cancelled import returns while the worker sleeps,
        // so if closing the window did not wait for it, the flag would still be false when the
        // test reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ended->store(true);
    };
    // The recorder does not clear this hook. The guard does so on every way out of the test, a
    // failed ASSERT included, so later tests do not run with the 300 ms pause.
    const auto reset = qScopeGuard([] { progress_work_hook() = nullptr; });
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"), "Sample,SiO2\nR-1,48.5\n");
    window->import_data();
    EXPECT_TRUE(window->current_project().datasets.empty());
    // The window is destroyed here and not at the end of the scope, so that the flag can be read
    // right after its destructor has returned.
    window.reset();
    EXPECT_TRUE(ended->load());
}

// The macro expands to a string literal and is joined to the path when compiled, so the workbook
// is found whatever directory the tests are started from.
const QString kWorkbook = QStringLiteral(VARONITE_SOURCE_DIR "/tests/fixtures/workbooks/layouts_openpyxl.xlsx");

// Accepts the review as proposed, through the real dialog.
std::optional<std::vector<ImportRecipe>> accept_proposed(QWidget* parent, const WorkbookGrid& grid, const QString& title,
                                                         QStringList* titles)
{
    // Constructs the real review dialog without running it and asks at once for its recipes, which
    // gives the recipes it proposes with no user input. The title is noted first, so a test can
    // see how often the review ran and under which heading.
    titles->append(title);
    WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
    return dialog.recipes();
}

TEST_F(ProjectActionsTest, WorkbookGoesThroughTheReviewAndItsRecipes)
{
    auto window = fixture.make();
    QStringList titles;
    window->review_workbook = [&titles](QWidget* parent, const WorkbookGrid& grid, const QString& title) {
        return accept_proposed(parent, grid, title, &titles);
    };
    boxes.open_answer = kWorkbook;
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // The list has one entry: the whole workbook went through one review, under the title used for
    // an import into the project. The import into a View has another title, which is checked in
    // its own test.
    ASSERT_EQ(titles, QStringList{QStringLiteral("Revisar importación Excel")});
    ASSERT_EQ(boxes.information.size(), 1u);
    EXPECT_TRUE(boxes.information[0].startsWith(QStringLiteral("Datos importados: ")));
    EXPECT_FALSE(window->current_project().datasets.empty());
    EXPECT_TRUE(window->has_unsaved_changes());

    // A review closed without importing, and a file that is no workbook, change nothing.
    const std::size_t datasets = window->current_project().datasets.size();
    window->review_workbook = [](QWidget*, const WorkbookGrid&, const QString&) {
        return std::optional<std::vector<ImportRecipe>>();
    };
    boxes.information.clear();
    // The answer still names the good workbook, so this run reaches the review and ends there,
    // because the replaced review returns no recipes.
    window->import_data();
    boxes.open_answer = QStringLiteral(VARONITE_SOURCE_DIR "/tests/fixtures/workbooks/not_a_zip.xlsx");
    window->import_data();
    EXPECT_EQ(window->current_project().datasets.size(), datasets);
    EXPECT_TRUE(boxes.information.empty());
    // This counts the boxes of both attempts. The closed review contributes none, so the one
    // message belongs to the file that is no workbook.
    ASSERT_EQ(boxes.critical.size(), 1u);
    // The reader's refusal reads in the interface language too; only the file's name stays.
    EXPECT_EQ(boxes.critical[0],
              QStringLiteral("No se pudo revisar el libro Excel:\nNo se pudo leer el libro 'not_a_zip.xlsx': No es un "
                             "archivo zip: el archivo no es un libro en formato .xlsx (puede estar dañado, o ser otro "
                             "tipo de archivo renombrado); ábralo en un programa de hojas de cálculo y guárdelo de "
                             "nuevo como .xlsx"));
}

// A workbook whose only sheet its relationships cannot reach would open an empty
// review: the window says why instead, in the interface language.
TEST_F(ProjectActionsTest, AWorkbookWithoutAReachableSheetIsRefusedBeforeTheReview)
{
    auto window = fixture.make();
    // Counts the reviews rather than making the test fail inside the hook: the check below can
    // then say that the refusal came first, and the returned empty answer lets the import end if
    // the review is reached.
    int reviews = 0;
    window->review_workbook = [&reviews](QWidget*, const WorkbookGrid&, const QString&) {
        ++reviews;
        return std::optional<std::vector<ImportRecipe>>();
    };
    QTemporaryDir dir;
    varonite::testing::MiniWorkbook book;
    // The sheet points to the relationship rIdX, and the relationship added on the next line has
    // that id and a type but no target. The lookup by id therefore succeeds, and it is the step
    // from the relationship to a part of the package that fails, as the expected message says.
    book.sheets_entries = "<sheet name=\"Data\" r:id=\"rIdX\"/>";
    book.extra_relationships = "<Relationship Id=\"rIdX\" Type=\"x\"/>";
    boxes.open_answer = varonite::testing::write_mini_workbook(dir, QStringLiteral("unreachable.xlsx"), book);
    const std::size_t datasets = window->current_project().datasets.size();
    window->import_data();
    // The message alone would not prove the order: a review could have been shown empty and the
    // error given afterwards.
    EXPECT_EQ(reviews, 0);
    EXPECT_EQ(window->current_project().datasets.size(), datasets);
    ASSERT_EQ(boxes.critical.size(), 1u);
    EXPECT_EQ(boxes.critical[0],
              QStringLiteral("No se pudo revisar el libro Excel:\nNo se pudo leer el libro 'unreachable.xlsx': No se puede "
                             "leer ninguna hoja del libro: la hoja 'Data' tiene una relación ('rIdX') que no nombra "
                             "ninguna parte del paquete; el archivo está dañado, así que abra el archivo en un programa "
                             "de hojas de cálculo y guárdelo de nuevo como .xlsx"));
}

TEST_F(ProjectActionsTest, CancelWhileTheWorkbookIsReadShowsNoReview)
{
    auto window = fixture.make();
    int reviews = 0;
    window->review_workbook = [&reviews](QWidget*, const WorkbookGrid&, const QString&) {
        ++reviews;
        return std::optional<std::vector<ImportRecipe>>();
    };
    // The cancel falls in the reading of the workbook, the step before the review. A review opened
    // after it would ask about a file the user has already given up.
    import_progress_hook() = [](QProgressDialog& dialog) { dialog.cancel(); };
    boxes.open_answer = kWorkbook;
    window->import_data();
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(window->current_project().datasets.empty());
    EXPECT_TRUE(boxes.critical.empty());
}

TEST_F(ProjectActionsTest, WorkbookIntoAViewPageStaysLocalToIt)
{
    auto window = fixture.make();
    QStringList titles;
    window->review_workbook = [&titles](QWidget* parent, const WorkbookGrid& grid, const QString& title) {
        return accept_proposed(parent, grid, title, &titles);
    };
    boxes.open_answer = kWorkbook;
    // Not a View page: nothing is asked.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    window->import_excel_into_active_view();
    EXPECT_TRUE(boxes.open_captions.empty());

    // The same page now becomes a View. It is made the current tab again afterwards, because the
    // command works on whichever page is active.
    ASSERT_TRUE(window->transform_diagram_widget_to_view(window->tas_page()));
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    // The instance is the page's record in the project. It owns the local datasets, and its name
    // and id appear in the texts and dataset ids checked below.
    const DiagramInstancePtr instance = window->_diagram_instance_for_widget(window->tas_page());
    ASSERT_TRUE(instance);
    boxes.information.clear();
    window->import_excel_into_active_view();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // The review's title carries the View's name, so the user sees that the data go to this page
    // and not to the project.
    ASSERT_EQ(titles, QStringList{QStringLiteral("Revisar Excel para la vista: ") + instance->name});
    EXPECT_TRUE(window->current_project().datasets.empty());
    // Comes before the loop: with no dataset at all, the loop would run zero times and prove
    // nothing.
    EXPECT_FALSE(instance->local_datasets.empty());
    // The id of a local dataset begins with a fixed prefix and the id of its View. That keeps it
    // apart from the project's datasets and from those local to another View.
    for (const DatasetPtr& dataset : instance->local_datasets)
        EXPECT_TRUE(dataset->id.startsWith(QStringLiteral("view-local:") + instance->id));
    ASSERT_EQ(boxes.information.size(), 1u);
    EXPECT_TRUE(boxes.information[0].startsWith(QStringLiteral("Importación completada en \"") + instance->name +
                                                QStringLiteral("\"\n\n")));
    EXPECT_TRUE(boxes.information[0].contains(QStringLiteral(" hojas importadas\n")));
}

// The import into a View counts every warning a sheet gave: the line that counts the
// rows past the first thousand of a kind stands for each of those rows.
TEST_F(ProjectActionsTest, WorkbookIntoAViewCountsTheRowsOfASummaryLine)
{
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>SiO2</t></is></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>MgO</t></is></c></row>";
    // Rows 2 to 6001 are 6,000 samples. Each has the text abc where SiO2 should be a number and a
    // valid 2.5 for MgO, so every row gives one SiO2 warning and still has chemistry to import.
    // 1,000 rows are named one by one; the other 5,000 share one closing line that ends at row
    // 6001.
    for (int r = 2; r <= 6001; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>R" + n
                + "</t></is></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>abc</t></is></c><c r=\"C" + n
                + "\"><v>2.5</v></c></row>";
    }
    boxes.open_answer = varonite::testing::write_any_reader_workbook(dir, QStringLiteral("many.xlsx"),
                                                                     {{"Data", varonite::testing::worksheet_xml(rows)}});
    auto window = fixture.make();
    QStringList titles;
    window->review_workbook = [&titles](QWidget* parent, const WorkbookGrid& grid, const QString& title) {
        return accept_proposed(parent, grid, title, &titles);
    };
    ASSERT_TRUE(window->transform_diagram_widget_to_view(window->tas_page()));
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    const DiagramInstancePtr instance = window->_diagram_instance_for_widget(window->tas_page());
    ASSERT_TRUE(instance);
    window->import_excel_into_active_view();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // The sheet gives one local dataset, so its warnings are the full list that the report is
    // compared with below.
    ASSERT_EQ(instance->local_datasets.size(), 1u);
    const QStringList& warnings = instance->local_datasets.front()->warnings;
    ASSERT_EQ(warnings.last(), QStringLiteral("[Data] … and 5,000 more rows with invalid SiO2 values, up to row 6001."));
    ASSERT_EQ(boxes.listed.size(), 1u);
    // Every line but the last is one warning (1,000 rows named one by one among them);
    // the last counts 5,000 rows. The report lists them all, the 6,000 cells of one text,
    // named and counted, in one line.
    const qsizetype expected = warnings.size() - 1 + 5000;
    // The lower bound in numbers: 1,000 single lines and the closing line make 1,001 warnings, so
    // the count is 1,001 - 1 + 5,000 = 6,000. Warnings of other kinds can only raise it.
    EXPECT_GE(expected, 6000);
    const ListedMessage& report = boxes.listed.front();
    // The number is written here without a thousands separator, which agrees with the Spanish
    // window: 6000 and not 6,000. The line break in front makes sure that the whole number is
    // compared and not just its last digits.
    EXPECT_TRUE(report.text.endsWith(u'\n' + QString::number(expected) + QStringLiteral(" advertencias")))
        << report.text.toStdString();
    QStringList expected_lines;
    // The expected lines are derived again from the dataset's own findings, with the same two
    // steps, report_lines() and ui_text(), so this check is about what the window passes on. The
    // literal line below pins the wording itself.
    for (const QString& line : report_lines(findings_of(*instance->local_datasets.front()), active_ui_language()))
        expected_lines << ui_text(line);
    EXPECT_EQ(report.lines, expected_lines);
    // The SiO2 problem takes 1,001 lines in the warnings and one line in the report, 1,000 fewer.
    // All other warnings keep a line of their own, which gives the size minus 1,000.
    EXPECT_EQ(report.lines.size(), warnings.size() - 1000);
    EXPECT_TRUE(report.lines.contains(
        ui_text(QStringLiteral("[Data] 'abc' in 6,000 cells of column SiO2; read as no value (rows 2 to 6001)."))))
        << report.lines.join(u'\n').toStdString();
    // The closing line of the warnings must not be repeated: the report's own line already covers
    // all 6,000 cells, and both together would count 5,000 of them twice.
    EXPECT_FALSE(report.lines.join(u'\n').contains(QStringLiteral("5,000 more")));
}

TEST(IdentifierColumnDialogTest, ListsCandidatesWithTheirPreviewAndAnswers)
{
    IdentifierFallbackRequest request;
    request.sheet_name = QStringLiteral("Hoja1");
    request.candidate_columns = {QStringLiteral("Lab"), QStringLiteral("Code"), QStringLiteral("Blank")};
    // The three candidates cover the preview's cases: Lab has an empty value between two others,
    // Code has no preview at all, and Blank has a preview made of empty values only.
    request.candidate_preview[QStringLiteral("Lab")] = {QStringLiteral("L1"), QString(), QStringLiteral("L3")};
    request.candidate_preview[QStringLiteral("Blank")] = {QString(), QString()};
    IdentifierColumnDialog dialog(request);
    // Three candidates and the entry for generated names, which comes last unless the request asks
    // for it first.
    ASSERT_EQ(dialog.combo->count(), 4);
    // Empty preview values are dropped before joining: L1, an empty text and L3 read as L1, L3.
    // When nothing is left, as for Code and Blank, the entry is the bare column name without
    // brackets.
    EXPECT_EQ(dialog.combo->itemText(0), QStringLiteral("Lab   (L1, L3)"));
    EXPECT_EQ(dialog.combo->itemText(1), QStringLiteral("Code"));
    EXPECT_EQ(dialog.combo->itemText(2), QStringLiteral("Blank"));
    // The entry is recognised by its item data and not by its text, which is translated and could
    // also be the name of a real column.
    EXPECT_EQ(dialog.combo->itemData(3).toString(), IdentifierColumnDialog::GENERATE_AUTOMATIC);
    // The answer starts as CANCEL, so a dialog that is closed without any of its buttons counts as
    // cancelled with no further handling.
    EXPECT_EQ(dialog.choice, IdentifierFallbackChoice::CANCEL);
    // The question names the sheet, and reads in either language.
    const QLabel* question = dialog.findChild<QLabel*>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(translate_text(question->text(), u"es"),
              QString::fromUtf16(u"No se detect\u00f3 ninguna columna identificadora de muestras en la hoja Hoja1, pero "
                                 u"se encontraron columnas geoqu\u00edmicas. Elija una columna para identificar cada fila."));

    // The button's handler is called directly, with the first entry still selected. It turns that
    // entry's data into the choice and the column, so the preview in the visible text must not end
    // up in the column name.
    dialog._use_selected();
    EXPECT_EQ(dialog.choice, IdentifierFallbackChoice::USE_COLUMN);
    EXPECT_EQ(dialog.selected_column, QStringLiteral("Lab"));

    IdentifierColumnDialog skip(request);
    // A column is selected on purpose before skipping: the skip must win and leave no column in
    // the answer.
    skip.combo->setCurrentIndex(1);
    skip._skip_sheet();
    EXPECT_EQ(skip.choice, IdentifierFallbackChoice::SKIP);
    EXPECT_FALSE(skip.selected_column.has_value());

    // No column names the rows apart: generated names are proposed first.
    IdentifierFallbackRequest repeating = request;
    repeating.generated_names_first = true;
    IdentifierColumnDialog proposed(repeating);
    // Still four entries: the one for generated names has moved to the front and become the
    // current one, and Lab has moved from place 0 to place 1. Nothing is listed twice.
    ASSERT_EQ(proposed.combo->count(), 4);
    EXPECT_EQ(proposed.combo->currentData().toString(), IdentifierColumnDialog::GENERATE_AUTOMATIC);
    EXPECT_EQ(proposed.combo->itemData(1).toString(), QStringLiteral("Lab"));
    proposed._use_selected();
    EXPECT_EQ(proposed.choice, IdentifierFallbackChoice::GENERATE);

    IdentifierFallbackRequest bare;
    bare.sheet_name = QStringLiteral("x");
    IdentifierColumnDialog generate(bare);
    // Without candidates the list is not empty: generated names remain, so the question can still
    // be answered with the same button.
    ASSERT_EQ(generate.combo->count(), 1);
    generate._use_selected();
    EXPECT_EQ(generate.choice, IdentifierFallbackChoice::GENERATE);
    EXPECT_FALSE(generate.selected_column.has_value());
}

// A CSV file has no sheets: its question names the file, in either language.
TEST(IdentifierColumnDialogTest, ACsvFileIsAskedAboutAsAFile)
{
    IdentifierFallbackRequest request;
    request.sheet_name = QStringLiteral("4_glitter_zircon_te");
    request.candidate_columns = {QStringLiteral("Spot")};
    // Switches the wording of the question and of the skip button from sheet to file. The name in
    // sheet_name is shown as it is given, underscores included.
    request.csv_file = true;
    const struct {
        const char16_t* language;
        QString question;
        QString skip;
    } cases[] = {
        {u"es",
         QString::fromUtf16(u"No se detect\u00f3 ninguna columna identificadora de muestras en el archivo "
                            u"4_glitter_zircon_te, pero se encontraron columnas geoqu\u00edmicas. Elija una columna para "
                            u"identificar cada fila."),
         QStringLiteral("Omitir archivo")},
        {u"en",
         QStringLiteral("No sample identifier column was detected in file 4_glitter_zircon_te, but geochemical columns "
                        "were found. Choose a column to identify each row."),
         QStringLiteral("Skip file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        // Set before the dialog is built, since its texts are read straight after construction
        // with no language change in between.
        set_active_ui_language(c.language);
        IdentifierColumnDialog dialog(request);
        const QLabel* question = dialog.findChild<QLabel*>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), c.question);
        // The skip button is looked for among all the buttons by its text, so the check does not
        // depend on how many there are or how the platform orders them.
        QStringList buttons;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
        EXPECT_TRUE(buttons.contains(c.skip)) << buttons.join(u'|').toStdString();
    }
    set_active_ui_language(u"es");
}

// A headerless file's columns are named by their place: the list names them in the
// window's language, as the table and the report do, and answers with the stored name.
TEST(IdentifierColumnDialogTest, NamesColumnsByTheirPlaceInTheWindowsLanguage)
{
    IdentifierFallbackRequest request;
    request.sheet_name = QStringLiteral("sin_encabezado");
    request.csv_file = true;
    request.candidate_columns = {QStringLiteral("Column 1"), QStringLiteral("Code")};
    // Column 1 is the stored name of a column without a header. It looks like an ordinary name,
    // yet it has to be translated when shown; Code, beside it, is a name from the data and must
    // stay the same in both languages.
    request.candidate_preview[QStringLiteral("Column 1")] = {QStringLiteral("1"), QStringLiteral("2"),
                                                             QStringLiteral("3")};
    const struct {
        const char16_t* language;
        const char* first;
    } cases[] = {{u"es", "Columna 1   (1, 2, 3)"}, {u"en", "Column 1   (1, 2, 3)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        set_active_ui_language(c.language);
        IdentifierColumnDialog dialog(request);
        EXPECT_EQ(dialog.combo->itemText(0), QString::fromUtf8(c.first));
        EXPECT_EQ(dialog.combo->itemText(1), QStringLiteral("Code"));
        // In the Spanish pass the entry reads Columna 1, while the answer has to be Column 1, the
        // key under which the request lists the candidate and its preview.
        dialog._use_selected();
        EXPECT_EQ(dialog.selected_column, QStringLiteral("Column 1"));
    }
    set_active_ui_language(u"es");
}

// The question reads wholly in the interface language, generated names included, and
// its wrapped sentence is shown whole: a candidate with a long preview does not stretch
// the dialog across the screen.
TEST(IdentifierColumnDialogTest, ReadsInTheInterfaceLanguageAndShowsItsQuestionWhole)
{
    IdentifierFallbackRequest request;
    request.sheet_name = QStringLiteral("carbonex_class_vi_water_analyses");
    request.candidate_columns = {QStringLiteral("Lab"), QStringLiteral("API Number")};
    // Five long laboratory names, far wider together than a dialog should be. They are the reason
    // for the width limit checked below.
    request.candidate_preview[QStringLiteral("Lab")] = {
        QStringLiteral("CHEMICAL AND GEOLOGICAL LABS CASPER"), QStringLiteral("CORE LABS"),
        QStringLiteral("PETROLEUM ANALYTICAL LAB SERVICE CASPER"), QStringLiteral("PETROLEUM ANALYTICAL LABS CASPER"),
        QStringLiteral("ENERGY ANALYTICAL LAB CASPER")};
    request.generated_names_first = true;
    const struct {
        const char16_t* language;
        QString generate;
        QString skip;
    } cases[] = {
        {u"es", QString::fromUtf16(u"<Generar nombres de fila autom\u00e1ticos>"), QStringLiteral("Omitir hoja")},
        {u"en", QStringLiteral("<Generate automatic row names>"), QStringLiteral("Skip sheet")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        set_active_ui_language(c.language);
        IdentifierColumnDialog dialog(request);
        // The generated entry is first here, so its translated text and its untranslated item data
        // are both read at index 0. The data are the same in both passes; only the text changes.
        EXPECT_EQ(dialog.combo->itemText(0), c.generate);
        EXPECT_EQ(dialog.combo->itemData(0).toString(), IdentifierColumnDialog::GENERATE_AUTOMATIC);
        QStringList buttons;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
        EXPECT_TRUE(buttons.contains(c.skip)) << buttons.join(u'|').toStdString();
        const QLabel* question = dialog.findChild<QLabel*>();
        ASSERT_NE(question, nullptr);
        // Translating the text once more must change nothing. A part still in the other language
        // would come out different and show up as a difference.
        EXPECT_EQ(question->text(), translate_text(question->text(), c.language));
        dialog.show();
        // The layout is carried out by events that follow show(). Without this call the heights
        // and widths below could be those from before the layout.
        QCoreApplication::processEvents();
        // For a wrapped label, heightForWidth() is the height its text needs at the current width.
        // A smaller height would mean that lines are cut off at the bottom.
        EXPECT_GE(question->height(), question->heightForWidth(question->width()));
        EXPECT_LT(dialog.width(), 900);
        // Nothing was selected in the list: the proposal made on opening is accepted as it stands,
        // and it is to generate names.
        dialog._use_selected();
        EXPECT_EQ(dialog.choice, IdentifierFallbackChoice::GENERATE);
    }
    set_active_ui_language(u"es");
}

// A candidate whose first values are long is proposed in an entry that reads whole in
// the box: its values whole, as many as fit, the rest marked; all of them are shown
// wrapped under the box, in the window's language, and the box draws no clipped glyph.
TEST(IdentifierColumnDialogTest, ALongProposalReadsWholeAndItsValuesWrap)
{
    IdentifierFallbackRequest request;
    request.sheet_name = QStringLiteral("shale_reference_values");
    request.candidate_columns = {QStringLiteral("Element"), QStringLiteral("Code")};
    request.candidate_preview[QStringLiteral("Element")] = {
        QStringLiteral("Carbonate-Rich Shale"), QStringLiteral("Uncertainty_crs"), QStringLiteral("Organic-Rich Shale"),
        QStringLiteral("Uncertainty_ors"), QStringLiteral("Siliceous Mudstone")};
    request.candidate_preview[QStringLiteral("Code")] = {QStringLiteral("A1")};
    const struct {
        const char16_t* language;
        const char* values;
    } cases[] = {
        {u"es", "Primeros valores: Carbonate-Rich Shale, Uncertainty_crs, Organic-Rich Shale, Uncertainty_ors, "
                "Siliceous Mudstone"},
        {u"en", "First values: Carbonate-Rich Shale, Uncertainty_crs, Organic-Rich Shale, Uncertainty_ors, "
                "Siliceous Mudstone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        set_active_ui_language(c.language);
        IdentifierColumnDialog dialog(request);
        // A fixed width decides how many values fit in the entry; with the natural width it would
        // depend on the contents being tested. The height is still the one the dialog asks for.
        dialog.resize(498, dialog.sizeHint().height());
        dialog.show();
        QCoreApplication::processEvents();
        // The entry holds whole values and says that more follow.
        EXPECT_EQ(dialog.combo->itemText(0), QString::fromUtf16(u"Element   (Carbonate-Rich Shale, Uncertainty_crs, \u2026)"));
        // The tooltip has the full list whatever the width, so the values that the entry only
        // marks with an ellipsis can also be read there.
        EXPECT_EQ(dialog.combo->itemData(0, Qt::ToolTipRole).toString(),
                  QStringLiteral("Carbonate-Rich Shale, Uncertainty_crs, Organic-Rich Shale, Uncertainty_ors, "
                                 "Siliceous Mudstone"));
        // It fits the box as the dialog lays it out.
        QStyleOptionComboBox option;
        // The style is asked for the rectangle it leaves to the text, without the frame and the
        // arrow. The combo box's own width would be too generous, and an entry could pass the
        // check and still be drawn clipped.
        option.initFrom(dialog.combo);
        const QRect field = dialog.combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                  QStyle::SC_ComboBoxEditField, dialog.combo);
        EXPECT_LE(dialog.combo->fontMetrics().horizontalAdvance(dialog.combo->itemText(0)), field.width())
            << field.width();
        // Every value is shown under the box, wrapped and whole.
        ASSERT_NE(dialog.values, nullptr);
        // The pointer exists even when there is nothing more to say, so visibility is what tells
        // the two cases apart. It is meaningful here because the dialog has been shown.
        EXPECT_TRUE(dialog.values->isVisible());
        EXPECT_EQ(dialog.values->text(), QString::fromUtf8(c.values));
        EXPECT_TRUE(dialog.values->wordWrap());
        EXPECT_GE(dialog.values->height(), dialog.values->heightForWidth(dialog.values->width()));
        // The wrapped values must end inside the dialog's contents; a label that did not wrap
        // would run past the right edge at this width.
        EXPECT_LE(dialog.values->geometry().right(), dialog.contentsRect().right());
        // A candidate whose entry holds all its values, and generated names, say nothing
        // more under the box.
        dialog.combo->setCurrentIndex(1);
        EXPECT_FALSE(dialog.values->isVisible());
        // Index 2 is the entry for generated names, which follows the two candidates and has no
        // values to show.
        dialog.combo->setCurrentIndex(2);
        EXPECT_FALSE(dialog.values->isVisible());
        // Going back to the first entry shows the values again, so the label follows the selection
        // in both directions and is not just hidden once.
        dialog.combo->setCurrentIndex(0);
        EXPECT_TRUE(dialog.values->isVisible());
    }
    set_active_ui_language(u"es");
}

// ---- save and open -------------------------------------------------------------------

// Gives a TAS page values that differ from every default the restore could fall back to.
void customise_tas_page(TasDiagramWidget* page, double axis_title_size)
{
    // The changes are made on the page's live document, by reference. Until the refresh at the end
    // of this function, the drawing and the controls may still show the earlier values.
    Diagram& diagram = *page->diagram;
    diagram.diagram_style().axis_title_font_size = axis_title_size;
    diagram.diagram_style().marker_opacity = 0.85;
    diagram.diagram_style().show_grid = true;
    // An ASSERT in a helper ends only the helper, not the test that called it, and requires it to
    // return void. The values are the x range, 40 to 70, followed by the y range, 1 to 12.
    ASSERT_TRUE(diagram.set_custom_axis_range(true, 40.0, 70.0, 1.0, 12.0));
    diagram.add_polygon_annotation(PolygonAnnotation(PolygonAnnotationFields{
        .vertices = {{45.0, 1.0}, {53.0, 1.0}, {53.0, 5.0}}}));
    diagram.linear_regression_enabled = true;
    // Regression styles are kept by group name. No sample of the group is needed: the entry is
    // there to check that a nested record with a text and a number comes back from a saved file.
    diagram.linear_regression_styles[QStringLiteral("Basalto")] = Record{{"color", "#aa0000"}, {"line_width", 2.5}};
    // The page's style is copied, changed and handed back as a whole, so the page takes over one
    // complete style. The flag is inverted rather than set, which makes it differ from the default
    // whichever value the default has.
    TasStyle style = page->style;
    style.show_irvine_baragar_line = !style.show_irvine_baragar_line;
    style.field_boundary_line_width = 1.75;
    page->set_page_style(AnyStyle::of(style));
    // Has to follow the style: it brings the view and the controls into line with the document and
    // the style changed above.
    page->refresh_view_after_style_change();
}

// "Guardar" on a read-only project file says so and offers "Guardar como"; declining
// saves nothing, accepting saves under the new name, and the old file is never replaced.
TEST_F(ProjectActionsTest, SavingOverAReadOnlyFileAsksForAnotherName)
{
    auto window = fixture.make();
    boxes.save_answer = dir.filePath(QStringLiteral("fijo"));
    ASSERT_TRUE(window->save_project());
    const QString locked = dir.filePath(QStringLiteral("fijo.varonite"));
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are kept so that the end of the test can prove the file was not replaced,
    // which its permissions alone would not show.
    const QByteArray old_text = file.readAll();
    file.close();
    // Only reading is left, for the owner too. The change is made after the first successful save,
    // so the window already has this path as its own.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    std::vector<QString> questions;
    // Captured by reference in the question below, so switching this variable changes the reply
    // without installing another callback.
    bool answer = false;
    kit_dialogs().question = [&](const TitledMessage& message) {
        questions.push_back(message.text);
        return answer;
    };
    const std::size_t informed = boxes.information.size();
    // The project already has a path, so this save goes straight to the locked file. The refused
    // question must end it: it returns false and the path stays as it was.
    EXPECT_FALSE(window->save_project());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("El archivo del proyecto es de solo lectura, así que no se guardó:")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("fijo.varonite")));
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("¿Guardarlo con otro nombre (Guardar como)?")));
    EXPECT_EQ(boxes.information.size(), informed);  // no "saved" report
    EXPECT_EQ(window->project_path(), locked);

    answer = true;
    boxes.save_answer = dir.filePath(QStringLiteral("copia"));
    EXPECT_TRUE(window->save_project());
    // Asked a second time, because the window's path is still the locked file. It changes only
    // once the save under the new name has succeeded.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(window->project_path(), dir.filePath(QStringLiteral("copia.varonite")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("copia.varonite"))));
    // The file is opened again to read what is on disk now. Content and missing write permission
    // together show that the old file was neither rewritten nor unlocked on the way.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old_text);
    EXPECT_FALSE(QFileInfo(locked).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(boxes.critical.empty());
}

TEST_F(ProjectActionsTest, SavedTasPagesReopenWithEqualStateRecords)
{
    auto window = fixture.make();
    // The two pages get different sizes, 10.5 and 11.5, so that states exchanged between pages of
    // the same type would be noticed.
    customise_tas_page(window->tas_page(), 10.5);
    const DiagramInstancePtr second = window->add_diagram_instance(QStringLiteral("TAS"));
    ASSERT_TRUE(second);
    // Pages are found by instance id. The id is also what the file has to preserve: the reopened
    // window is asked for its second page with the id made in the first window.
    auto* second_page = qobject_cast<TasDiagramWidget*>(window->instance_pages().value(second->id));
    ASSERT_TRUE(second_page);
    customise_tas_page(second_page, 11.5);
    // The full state records are taken before the save and compared whole after reopening. A new
    // setting in the record is therefore covered without a new line in this test.
    const Record first_state = *window->_diagram_state_for_widget(window->tas_page(), QStringLiteral("TAS"));
    const Record second_state = *window->_diagram_state_for_widget(second_page, second->name);

    boxes.save_answer = dir.filePath(QStringLiteral("proyecto"));
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    const QString saved = dir.filePath(QStringLiteral("proyecto.varonite"));
    // The answer was the bare name proyecto; the path the window keeps is that of the file
    // written, extension included.
    EXPECT_EQ(window->project_path(), saved);
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_EQ(boxes.information.back(), QStringLiteral("Proyecto guardado correctamente."));

    auto reopened = fixture.make();
    boxes.open_answer = saved;
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    EXPECT_EQ(boxes.information.back(), QStringLiteral("Proyecto abierto correctamente."));
    EXPECT_EQ(reopened->project_path(), saved);
    EXPECT_FALSE(reopened->windowTitle().endsWith(QStringLiteral("*")));

    TasDiagramWidget* first_page = reopened->tas_page();
    auto* second_reopened = qobject_cast<TasDiagramWidget*>(reopened->instance_pages().value(second->id));
    ASSERT_TRUE(second_reopened);
    EXPECT_EQ(*reopened->_diagram_state_for_widget(first_page, QStringLiteral("TAS")), first_state);
    EXPECT_EQ(*reopened->_diagram_state_for_widget(second_reopened, second->name), second_state);
    EXPECT_EQ(first_page->diagram->polygon_annotations.size(), 1u);
    EXPECT_TRUE(first_page->diagram->linear_regression_enabled);
    ASSERT_TRUE(first_page->view->regression_enabled_check);
    EXPECT_TRUE(first_page->view->regression_enabled_check->isChecked());
    // Whole-point controls show the stored size rounded half to even.
    EXPECT_EQ(first_page->axis_title_size_spin->value(), 10);
    // Both halves go to the even neighbour: 10.5 is shown as 10 and 11.5 as 12. Rounding halves up
    // would give 11 for the first.
    EXPECT_EQ(second_reopened->axis_title_size_spin->value(), 12);
    // The control works in percent while the document stores a fraction, so 0.85 appears as 85.
    EXPECT_DOUBLE_EQ(first_page->marker_opacity_spin->value(), 85.0);
    EXPECT_TRUE(first_page->custom_axis_range_check->isChecked());
    // The document keeps 10.5: only the control rounds.
    EXPECT_DOUBLE_EQ(first_page->diagram->diagram_style().axis_title_font_size, 10.5);
}

TEST_F(ProjectActionsTest, EveryPageFamilyReopensWithItsStateRecord)
{
    auto window = fixture.make();
    std::vector<QString> ids = {QStringLiteral("tas-main"),
                                QStringLiteral("afm-main"),
                                QStringLiteral("pearce-nb-yb-th-yb-main"),
                                QStringLiteral("generic-xy-main"),
                                QStringLiteral("ree-chondrite-main"),
                                QStringLiteral("spider-primitive-mantle-main")};
    // Four more families that a new window does not open by itself. Their ids are given when they
    // are added, so they are collected for the checks after reopening.
    for (const char* type : {"QAP_STRECKEISEN_1967", "QFR_SANDSTONE_CLASSIFICATION", "PIPER_HYDROCHEMISTRY",
                             "STIFF_HYDROCHEMISTRY"}) {
        const DiagramInstancePtr added = window->add_diagram_instance(QString::fromLatin1(type));
        ASSERT_TRUE(added) << type;
        ids.push_back(added->id);
    }
    std::map<QString, Record> before;
    for (const QString& id : ids) {
        QWidget* page = window->instance_pages().value(id);
        ASSERT_TRUE(page) << id.toStdString();
        // The cast goes sideways, from QWidget to an interface that the page class also inherits,
        // so each family can be changed the same way without naming its page class.
        auto* host = dynamic_cast<DiagramPageStyleHost*>(page);
        ASSERT_TRUE(host && host->page_diagram()) << id.toStdString();
        // A common-style value and a document value that no default holds.
        host->page_diagram()->diagram_style().marker_opacity = 0.37;
        host->page_diagram()->diagram_style().legend_columns = 3;
        host->page_diagram()->resize(21.0, 13.0);
        // The state is taken only after this, so that what the page derives from the changed
        // document is already in the record it is compared with.
        host->refresh_view_after_style_change();
        // The page's id is passed as the name here and again after reopening. With the same
        // argument in both calls, any difference between the records comes from the page's state.
        before[id] = *window->_diagram_state_for_widget(page, id);
    }
    boxes.save_answer = dir.filePath(QStringLiteral("familias.varonite"));
    ASSERT_TRUE(window->save_project());

    auto reopened = fixture.make();
    boxes.open_answer = *window->project_path();
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    for (const QString& id : ids) {
        QWidget* page = reopened->instance_pages().value(id);
        ASSERT_TRUE(page) << id.toStdString();
        EXPECT_EQ(*reopened->_diagram_state_for_widget(page, id), before[id]) << id.toStdString();
    }
}

// A matrix page keeps its panel choice, per-panel ranges, scientific switches and style
// across a save and reopen, and its controls follow the reopened records.
TEST_F(ProjectActionsTest, MatrixPagesReopenWithTheirPanelsAndStyle)
{
    auto window = fixture.make();
    // The Harker page is there from the start, while the Whalen page has to be added. The two go
    // through restoring as a page that already exists and one that must be created.
    auto* harker = qobject_cast<MatrixXYDiagramWidget*>(window->instance_pages().value("harker-matrix-main"));
    ASSERT_TRUE(harker);
    const DiagramInstancePtr added = window->add_diagram_instance(WHALEN_1987_MATRIX_TYPE);
    ASSERT_TRUE(added);
    auto* whalen = qobject_cast<MatrixXYDiagramWidget*>(window->instance_pages().value(added->id));
    ASSERT_TRUE(whalen);

    // Replaces the panel's entry if there is one; a plain insert() would leave an existing entry
    // as it was. The ranges and grid counts are given explicitly, and both automatic ranges are
    // off, so that the restore cannot arrive at them from the data.
    harker->config.panel_configs.insert_or_assign(
        "harker_mgo", MatrixPanelConfig{.panel_id = "harker_mgo", .x_auto_range = false, .x_min = 45.0,
                                        .x_max = 75.0, .y_auto_range = false, .y_min = 0.5, .y_max = 9.0,
                                        .x_grid_count = 3, .y_grid_count = 4});
    harker->config.selected_panel_ids = {"harker_mgo", "harker_cao"};
    // The configuration was changed directly in the page's member, so the page has to be told
    // before its state is read.
    harker->update_config();
    // This value is changed through its control and the others through the records. Both ways must
    // end up in the same saved state.
    harker->field_line_width_spin->setValue(2.25);
    whalen->config.selected_panel_ids = {"whalen_ga_al_nb", "whalen_ga_al_zr", "whalen_sum_feot_mgo"};
    whalen->config.missing_p2o5_as_zero = true;
    whalen->update_config();
    whalen->diagram->diagram_style().marker_opacity = 0.37;
    whalen->refresh_view_after_style_change();
    // Copies, not references: the comparison is with the values at this moment, whatever the first
    // window does later.
    const MatrixXYConfig harker_config = harker->config;
    const MatrixXYConfig whalen_config = whalen->config;
    const MatrixXYStyle harker_style = harker->style;
    const Record harker_before = *window->_diagram_state_for_widget(harker, "harker-matrix-main");
    const Record whalen_before = *window->_diagram_state_for_widget(whalen, added->id);

    boxes.save_answer = dir.filePath(QStringLiteral("matrices.varonite"));
    ASSERT_TRUE(window->save_project());
    auto reopened = fixture.make();
    boxes.open_answer = *window->project_path();
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();

    auto* harker_again =
        qobject_cast<MatrixXYDiagramWidget*>(reopened->instance_pages().value("harker-matrix-main"));
    auto* whalen_again = qobject_cast<MatrixXYDiagramWidget*>(reopened->instance_pages().value(added->id));
    ASSERT_TRUE(harker_again && whalen_again);
    EXPECT_EQ(harker_again->config, harker_config);
    EXPECT_EQ(harker_again->style, harker_style);
    EXPECT_EQ(whalen_again->config, whalen_config);
    EXPECT_EQ(whalen_again->diagram_type, WHALEN_1987_MATRIX_TYPE);
    EXPECT_EQ(*reopened->_diagram_state_for_widget(harker_again, "harker-matrix-main"), harker_before);
    EXPECT_EQ(*reopened->_diagram_state_for_widget(whalen_again, added->id), whalen_before);

    // The drawing and the controls follow the restored records.
    ASSERT_TRUE(harker_again->view->rendered_matrix());
    // The panels that were drawn are counted: two selected on the Harker page, three on the Whalen
    // page. A page whose records were right but whose drawing was not redone would fail here.
    EXPECT_EQ(harker_again->view->rendered_matrix()->panels.size(), 2u);
    ASSERT_TRUE(whalen_again->view->rendered_matrix());
    EXPECT_EQ(whalen_again->view->rendered_matrix()->panels.size(), 3u);
    EXPECT_DOUBLE_EQ(harker_again->field_line_width_spin->value(), 2.25);
    EXPECT_DOUBLE_EQ(whalen_again->marker_opacity_spin->value(), 37.0);
    EXPECT_TRUE(whalen_again->missing_p2o5_zero_check->isChecked());
    // The label counts the selected panels against all those of the type, 3 of 12, so it must have
    // been written again after the restore.
    EXPECT_TRUE(whalen_again->panel_selection_label->text().startsWith(QStringLiteral("3 de 12 ")));
}

TEST_F(ProjectActionsTest, ApplyingRecordsThatCarryLittleOrNothing)
{
    auto window = fixture.make();
    TasDiagramWidget* tas = window->tas_page();
    // The page starts far from its defaults. Otherwise neither keeping the state nor falling back
    // to the defaults could be seen.
    customise_tas_page(tas, 13.0);
    const Record before = *window->_diagram_state_for_widget(tas, QStringLiteral("TAS"));

    // Not a key-value record: nothing changes.
    for (const Record& not_a_record : {Record(nullptr), Record::array({1, 2})}) {
        // Null and an array are both values a damaged file could have in this place. They must be
        // ignored and not read as an empty record, which would reset the page.
        window->_apply_widget_state(tas, not_a_record);
        EXPECT_EQ(*window->_diagram_state_for_widget(tas, QStringLiteral("TAS")), before);
    }

    // An empty record: a default document of the page's own type, default style, and
    // controls that follow it.
    window->_apply_widget_state(tas, Record::object());
    // The replacement document takes the page's own id, which the empty record could not supply.
    // Without it, the page would no longer match its instance by id.
    EXPECT_EQ(tas->diagram->id, QStringLiteral("tas-main"));
    EXPECT_EQ(tas->diagram->diagram_type, QStringLiteral("TAS"));
    EXPECT_TRUE(tas->diagram->polygon_annotations.empty());
    EXPECT_FALSE(tas->diagram->linear_regression_enabled);
    EXPECT_FALSE(tas->diagram->custom_axis_range_enabled);
    // The expected style is a default TAS style whose common part comes from the new document's
    // text style, so style and document must agree after the reset.
    EXPECT_EQ(tas->style, TasStyle{.diagram_style = tas->diagram->text_style});
    EXPECT_FALSE(tas->custom_axis_range_check->isChecked());

    // A record of another family on the AFM page: the document is taken over, the AFM
    // style falls back to its defaults.
    QWidget* afm = window->afm_page();
    const Record afm_default = *window->_diagram_state_for_widget(afm, QStringLiteral("AFM"));
    // The TAS record taken at the start goes to the AFM page. It has no afm_style, and the result
    // is compared with the page's own default taken just before, not with fixed numbers.
    window->_apply_widget_state(afm, before);
    const Record after = *window->_diagram_state_for_widget(afm, QStringLiteral("AFM"));
    EXPECT_EQ(after.at("type"), "TAS");
    EXPECT_EQ(after.at("afm_style"), afm_default.at("afm_style"));
}

TEST_F(ProjectActionsTest, PagesWithoutStoredDiagramTakeTheProjectListStates)
{
    // Records from the project's "diagrams" list, as files without stored instance
    // states carry them: by instance id first, else the last one of the page's type.
    auto source = fixture.make();
    customise_tas_page(source->tas_page(), 10.5);
    // This record carries the TAS page's own id, tas-main. The copy made from it gets a foreign
    // id, so it can match the page only by its type.
    Record by_id = *source->_diagram_state_for_widget(source->tas_page(), QStringLiteral("TAS"));
    Record by_type = by_id;
    by_type["id"] = "otra";
    // The marker size is set in both records of the state that carry it, so the result does not
    // depend on which of the two is read.
    by_type["diagram"]["diagram_style"]["marker_size"] = 11.0;
    by_type["diagram"]["text_style"]["marker_size"] = 11.0;

    auto window = fixture.make();
    // The project is built in memory and applied directly, with no file. That gives a project with
    // a list of diagram states and no state stored in its instances.
    auto loaded = std::make_shared<Project>();
    loaded->diagram_states = {by_type, by_id};
    window->apply_loaded_project(loaded);
    EXPECT_EQ(*window->_diagram_state_for_widget(window->tas_page(), QStringLiteral("TAS")), by_id);
    const DiagramInstancePtr instance = window->_diagram_instance_for_widget(window->tas_page());
    ASSERT_TRUE(instance);
    // The state that was found is also written to the instance, so the instance's record and the
    // page agree after loading.
    EXPECT_EQ(instance->config, by_id);

    // Without a state under its id the page takes the last state of its type.
    auto other = fixture.make();
    auto typed = std::make_shared<Project>();
    // The only state is the one with the foreign id, so there is no match by id and the size 11
    // can reach the page only through the type.
    typed->diagram_states = {by_type};
    other->apply_loaded_project(typed);
    EXPECT_DOUBLE_EQ(other->tas_page()->diagram->diagram_style().marker_size, 11.0);
}

TEST_F(ProjectActionsTest, PagesWithoutAStoredDocumentKeepTheirFamilyDefaults)
{
    auto window = fixture.make();
    auto* afm = qobject_cast<AfmDiagramWidget*>(window->afm_page());
    ASSERT_TRUE(afm);
    // Compared with the family's named constant and not with a number. The general default of a
    // diagram would be the wrong value for both the page a window starts with and one added later.
    EXPECT_DOUBLE_EQ(afm->diagram->diagram_style().axis_title_font_size, AFM_DEFAULT_AXIS_TITLE_FONT_SIZE);
    const DiagramInstancePtr added = window->add_diagram_instance(QStringLiteral("AFM"));
    ASSERT_TRUE(added);
    auto* page = qobject_cast<AfmDiagramWidget*>(window->instance_pages().value(added->id));
    ASSERT_TRUE(page);
    EXPECT_DOUBLE_EQ(page->diagram->diagram_style().axis_title_font_size, AFM_DEFAULT_AXIS_TITLE_FONT_SIZE);
}

TEST_F(ProjectActionsTest, SavingTwiceWithoutChangesWritesTheSameFile)
{
    auto window = fixture.make();
    customise_tas_page(window->tas_page(), 12.0);
    boxes.save_answer = dir.filePath(QStringLiteral("dos.varonite"));
    ASSERT_TRUE(window->save_project());
    QFile first(*window->project_path());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    // Closed before the second save, so that the test has no open handle on the file while it is
    // being replaced.
    first.close();
    // The path is known by now, so this goes to the same file without a dialog. The comparison
    // below is byte by byte, so nothing that changes from one save to the next may be written.
    ASSERT_TRUE(window->save_project());
    QFile second(*window->project_path());
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), before);
}

TEST_F(ProjectActionsTest, UnreadableProjectLeavesTheOpenProjectPathAndTitle)
{
    auto window = fixture.make();
    // No file exists under this path, and none is needed: the path is only there to be compared
    // after the failed open.
    window->set_project_path(dir.filePath(QStringLiteral("actual.varonite")));
    window->update_window_title();
    // The lock holds the project itself. Comparing pointers afterwards proves that the same object
    // is still open and not an equal copy, and holding it rules out a new project at the same
    // address.
    const auto project_before = window->project_handle().lock();
    const QString title = window->windowTitle();

    // Well-formed JSON, with another format name. It passes the parser and is refused because it
    // is not a Varonite project.
    boxes.open_answer = write_file(dir, QStringLiteral("otro.varonite"), R"({"format": "otra_cosa", "version": 2})");
    window->open_project();
    ASSERT_EQ(boxes.critical.size(), 1u);
    EXPECT_EQ(boxes.critical[0], QStringLiteral("No se pudo abrir el proyecto:\nNo es un archivo de proyecto Varonite."));
    EXPECT_EQ(window->project_handle().lock(), project_before);
    EXPECT_EQ(window->project_path(), dir.filePath(QStringLiteral("actual.varonite")));
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(boxes.information.empty());
}

// Opening and saving go through the import's progress dialog: opening may be
// cancelled, which leaves the window as it was; a save has no Cancel button, and a
// cancel that reaches its dialog anyway still waits for the whole file.
TEST_F(ProjectActionsTest, OpenAndSaveShowTheProgressAndACancelledOpenChangesNothing)
{
    auto window = fixture.make();
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"), "Sample,SiO2\nR-1,48.5\nR-2,51.0\n");
    window->import_data();
    std::vector<QString> labels;
    std::vector<bool> cancel_buttons;
    ASSERT_EQ(window->current_project().datasets.size(), 1u);
    // Installed after the import, so that only the save and the open are recorded. It cancels
    // every dialog it sees, including the save's, which has no button for it.
    import_progress_hook() = [&](QProgressDialog& dialog) {
        labels.push_back(dialog.labelText());
        // The dialog's Cancel is a push button among its children, so finding none means that the
        // user was offered no way to cancel.
        cancel_buttons.push_back(dialog.findChild<QPushButton*>() != nullptr);
        dialog.cancel();
    };
    boxes.save_answer = dir.filePath(QStringLiteral("rocas"));
    ASSERT_TRUE(window->save_project());
    const QString saved = dir.filePath(QStringLiteral("rocas.varonite"));
    EXPECT_EQ(window->project_path(), saved);
    // The file is read again with the project loader, not just checked for existence. A save cut
    // short by the cancel would give an unreadable file or one without its dataset.
    EXPECT_EQ(load_project(saved).datasets.size(), 1u);
    ASSERT_EQ(labels, std::vector<QString>{QStringLiteral("Guardando el proyecto...")});
    EXPECT_EQ(cancel_buttons, std::vector<bool>{false});

    // Another project to open, cancelled while it is read.
    Project other({.name = QStringLiteral("Otro")});
    // Here save_project() is the free function and not the window's method: it writes a project
    // without a window and returns the path it used, extension included.
    const QString other_path = save_project(dir.filePath(QStringLiteral("otro")), other);
    const auto project_before = window->project_handle().lock();
    const QString title = window->windowTitle();
    const std::size_t informed = boxes.information.size();
    boxes.open_answer = other_path;
    window->open_project();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1], QStringLiteral("Abriendo el proyecto..."));
    EXPECT_TRUE(cancel_buttons[1]);
    // The same object as before, by pointer. Together with the path, the title and the flag, this
    // covers everything a half-finished open could have changed.
    EXPECT_EQ(window->project_handle().lock(), project_before);
    EXPECT_EQ(window->current_project().datasets.size(), 1u);
    EXPECT_EQ(window->project_path(), saved);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_FALSE(window->has_unsaved_changes());
    EXPECT_EQ(boxes.information.size(), informed);
    EXPECT_TRUE(boxes.critical.empty());

    // Not cancelled, it opens.
    import_progress_hook() = nullptr;
    // The file answer still names the other project and the save left no unsaved changes, so the
    // removed cancel is the only difference from the attempt above.
    window->open_project();
    EXPECT_EQ(window->current_project().name, QStringLiteral("Otro"));
    EXPECT_EQ(window->project_path(), other_path);
}

// A window whose restore of stored states fails for one project.
class FailingRestoreWindow : public VaroniteMainWindow {
public:
    using VaroniteMainWindow::VaroniteMainWindow;
    // Throws for the project named Roto and otherwise passes the states on to the base class. The
    // name is read from current_project(), so at this point the loaded project is already in
    // place: the failure comes after the switch, and the window has to bring the previous project
    // and pages back.
    void _apply_loaded_diagram_states(const std::vector<Record>& states) override
    {
        if (current_project().name == QStringLiteral("Roto")) throw InvalidValueError(QStringLiteral("estado dañado"));
        VaroniteMainWindow::_apply_loaded_diagram_states(states);
    }
};

TEST_F(ProjectActionsTest, FailureWhileApplyingKeepsThePreviousProjectAndPages)
{
    // The file to open: a valid project whose restore will fail.
    {
        // The writer is an ordinary window, whose restore does not fail, and it is closed at the
        // end of the block, before the window under test is made.
        auto writer = fixture.make();
        writer->current_project().name = QStringLiteral("Roto");
        boxes.save_answer = dir.filePath(QStringLiteral("roto.varonite"));
        ASSERT_TRUE(writer->save_project());
    }
    auto window = fixture.make<FailingRestoreWindow>();
    customise_tas_page(window->tas_page(), 14.0);
    // Added to the project directly, without an import. It gives the previous project content that
    // would be missed if an empty project took its place.
    window->current_project().datasets.push_back(dataset_with_warnings(2, 0));
    // With the flag set, opening would first ask about unsaved changes and might not get as far as
    // the file.
    window->set_project_modified(false);
    window->set_project_path(dir.filePath(QStringLiteral("bueno.varonite")));
    window->update_window_title();
    const auto project_before = window->project_handle().lock();
    const QString title = window->windowTitle();
    const Record page_before = *window->_diagram_state_for_widget(window->tas_page(), QStringLiteral("TAS"));
    // Pages may already have been added or removed for the new project when the restore fails, so
    // the number of tabs is compared as well.
    const int tabs_before = window->diagram_tab_widget()->count();

    // The writer's save left its message in the recorder. It is removed so that the list can prove
    // below that no success was reported.
    boxes.information.clear();
    boxes.open_answer = dir.filePath(QStringLiteral("roto.varonite"));
    window->open_project();
    ASSERT_EQ(boxes.critical.size(), 1u);
    // The text of the exception is shown under the window's own heading, so the user learns the
    // cause and not just that opening failed.
    EXPECT_EQ(boxes.critical[0], QStringLiteral("No se pudo abrir el proyecto:\nestado dañado"));
    EXPECT_TRUE(boxes.information.empty());
    EXPECT_EQ(window->project_handle().lock(), project_before);
    EXPECT_EQ(window->current_project().datasets.size(), 1u);
    EXPECT_EQ(window->project_path(), dir.filePath(QStringLiteral("bueno.varonite")));
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->diagram_tab_widget()->count(), tabs_before);
    EXPECT_EQ(*window->_diagram_state_for_widget(window->tas_page(), QStringLiteral("TAS")), page_before);
}

// What a page's picture shows, for comparing two renders of it.
struct PictureContent {
    std::vector<RenderLegendEntry> legend_entries;
    std::vector<RenderLine> lines;
    std::vector<RenderPolyline> polylines;
    std::vector<RenderText> texts;
    std::vector<RenderPolygon> polygons;
    RenderPointList points;
    bool draws_samples = false;

    // Copies the parts out of the picture. The view is about to let the picture go, so references
    // into it would not last until the comparison.
    explicit PictureContent(const RenderedDiagram& picture)
        : legend_entries(picture.legend_entries), lines(picture.lines), polylines(picture.polylines),
          texts(picture.texts), polygons(picture.polygons), points(picture.points),
          draws_samples(picture.draws_samples())
    {
    }
    // Compares member by member, in the order of declaration, and so needs equality for each of
    // the element types.
    bool operator==(const PictureContent&) const = default;
};

// Before another project is read, pages that are not on screen let go of their
// pictures. When the read fails, each of them shows again, once shown, what it showed.
TEST_F(ProjectActionsTest, AFailedReadLeavesEveryHiddenPageShowingWhatItShowed)
{
    auto window = fixture.make();
    // The test is about what is on screen, so the window must really be shown: visibility decides
    // below which pages count as hidden.
    window->resize(1200, 800);
    window->show();
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"),
                                   "Sample,SiO2,Na2O,K2O,TiO2,Zr,Y,Nb,La,Ce,Yb,Grupo\n"
                                   "R-1,48.5,3.1,1.2,1.1,120,25,12,20,45,2.1,A\n"
                                   "R-2,52,3,1,0.9,150,30,8,25,50,2.5,B\n"
                                   "R-3,61,4.2,2.5,0.6,210,35,15,32,66,3.0,A\n");
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // Two more pages, one of them a matrix, so that the hidden set includes more kinds of view.
    for (const char* type : {"HARKER_MATRIX", "REE_CHONDRITE"}) window->add_diagram_instance(QString::fromLatin1(type));
    // Each page shown once, so each has drawn the samples.
    for (QWidget* page : window->_diagram_widgets()) {
        window->diagram_tab_widget()->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    // Back to one page, so that all pages shown during the loop except this one are now hidden,
    // each with a picture behind it.
    window->diagram_tab_widget()->setCurrentWidget(window->tas_page());
    QCoreApplication::processEvents();

    std::vector<std::pair<QWidget*, PictureContent>> hidden;
    for (QWidget* page : window->_diagram_widgets()) {
        DiagramPage* diagram_page = DiagramPage::of(page);
        ResizableDiagramGraphicsViewMixin* view = diagram_page ? diagram_page->diagram_view() : nullptr;
        // Passes over tabs without a diagram view and any view that is visible in the window,
        // since those are expected to keep their pictures.
        if (!view || view->isVisibleTo(window.get())) continue;
        // A hidden view may have put its drawing off. It is completed now, so that the copy below
        // describes a finished picture. Pages that draw no samples are left out, because the loss
        // of the samples is how the release is recognised later.
        view->render_deferred_now();
        if (view->rendered() && view->rendered()->draws_samples()) hidden.emplace_back(page, PictureContent(*view->rendered()));
    }
    // Without this, an empty list would make the final loop pass with nothing compared.
    ASSERT_GE(hidden.size(), 5u);

    // Larger than every picture, so that every hidden page lets go.
    boxes.open_answer = write_file(dir, QStringLiteral("roto.varonite"),
                                   QByteArray(R"({"format": "otra_cosa", "version": 2})") + QByteArray(8 << 20, ' '));
    // The import set the flag; it is cleared so that opening goes on to the read without asking.
    window->set_project_modified(false);
    window->open_project();
    ASSERT_EQ(boxes.critical.size(), 1u);
    // The padding is 8 << 20, that is 8,388,608 spaces after the closing brace. JSON allows white
    // space there, so the file is still refused for its format name and not as broken text.
    EXPECT_EQ(boxes.critical[0], QStringLiteral("No se pudo abrir el proyecto:\nNo es un archivo de proyecto Varonite."));
    EXPECT_EQ(window->current_project().all_samples().size(), 3u);

    for (const auto& [page, before] : hidden) {
        ResizableDiagramGraphicsViewMixin* view = DiagramPage::of(page)->diagram_view();
        // A view that has let go still has a rendered object, one that draws no samples. The check
        // of the pointer comes first because the next line dereferences it.
        ASSERT_TRUE(view->rendered());
        EXPECT_FALSE(view->rendered()->draws_samples()) << page->metaObject()->className() << " kept its picture";
        // Showing the page is what brings its picture back, and the events that follow do the
        // drawing. Nothing here asks the view to render, as nothing would for a user who clicks
        // the tab.
        window->diagram_tab_widget()->setCurrentWidget(page);
        QCoreApplication::processEvents();
        ASSERT_TRUE(view->rendered());
        // Compared inside EXPECT_TRUE, since the type has no printer: a failure names the page's
        // class instead of dumping raw bytes.
        EXPECT_TRUE(PictureContent(*view->rendered()) == before) << page->metaObject()->className();
    }
}

TEST_F(ProjectActionsTest, OpeningAskAboutUnsavedChangesFirst)
{
    auto window = fixture.make();
    window->set_project_modified(true);
    int asked = 0;
    // Cancel has to end the action before a file is chosen, which is why the captions are checked:
    // an open dialog would have left one.
    window->ask_unsaved_changes = [&asked](QWidget*) {
        ++asked;
        return UnsavedChangesAnswer::Cancel;
    };
    window->open_project();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.open_captions.empty());

    window->ask_unsaved_changes = [&asked](QWidget*) {
        ++asked;
        return UnsavedChangesAnswer::Discard;
    };
    // The changes are given up, but then the file dialog is cancelled. The flag must still be set
    // at the end, because no other project has taken the place of this one and its changes are
    // still there.
    boxes.open_answer = QString();
    window->open_project();
    // The count runs over both attempts: each open asks once.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes.open_captions.size(), 1u);
    EXPECT_EQ(boxes.open_captions[0], QStringLiteral("Abrir proyecto Varonite"));
    EXPECT_TRUE(window->has_unsaved_changes());
}


// Opening a project lets go of the previous samples everywhere the window held them
// (pages, tables, the plotted-only projection, the selection), so the disposer drops
// the last references and nothing of the old project outlives it.
TEST_F(ProjectActionsTest, OpeningAnotherProjectLeavesNoPreviousSampleAlive)
{
    // An empty project is written first, as the one to switch to. It has no samples, so any that
    // remain can only be from the project being left.
    auto other = fixture.make();
    boxes.save_answer = dir.filePath(QStringLiteral("otro"));
    ASSERT_TRUE(other->save_project());
    const QString saved = dir.filePath(QStringLiteral("otro.varonite"));

    auto window = fixture.make();
    // The rows reach different kinds of stored value: plain numbers, the entry <0.1 and a text
    // column the program does not know.
    boxes.open_answer = write_file(dir, QStringLiteral("rocas.csv"),
                                   "Sample,SiO2,Na2O,K2O,Nota\nR-1,48.5,3.1,1.2,a\nR-2,52,3,1,b\nR-3,<0.1,2,1,c\n");
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    ASSERT_EQ(window->current_project().all_samples().size(), 3u);
    // Makes sure that the page does hold samples before the switch; otherwise their release would
    // prove nothing about pages.
    ASSERT_FALSE(window->tas_page()->view->samples.empty());
    // The filter and the selection are turned on because each of them may keep samples of its own,
    // apart from the project and the pages.
    window->show_only_plotted_samples_check->setChecked(true);
    window->select_sample_from_tas(window->current_project().all_samples().front()->sample_id);

    // Weak references watch the old project without keeping it alive. A shared pointer held by the
    // test would itself be the reference that outlives the switch.
    std::weak_ptr<Project> previous_project = window->project_handle();
    std::vector<std::weak_ptr<Sample>> previous_samples;
    for (const SamplePtr& sample : window->current_project().all_samples()) previous_samples.push_back(sample);
    window->set_project_modified(false);
    boxes.open_answer = saved;
    window->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    ASSERT_EQ(boxes.information.back(), QStringLiteral("Proyecto abierto correctamente."));
    EXPECT_TRUE(window->current_project().all_samples().empty());

    // The last references are dropped in the background, after open_project() has returned.
    // Waiting for that to finish is what makes the checks for expired objects dependable.
    drain_background_disposal();
    EXPECT_TRUE(previous_project.expired());
    for (const std::weak_ptr<Sample>& sample : previous_samples) EXPECT_TRUE(sample.expired());
}

TEST_F(ProjectActionsTest, TabGroupsAndThePanelModeComeBackWithTheProject)
{
    auto window = fixture.make();
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    // Creates the group around the AFM page and returns its identity, or nothing if that failed;
    // the TAS page is then moved into it. The first group thus has two pages and the second has
    // one.
    const auto group = tabs->create_group_with_widget(window->afm_page(), QStringLiteral("Ternarios"));
    ASSERT_TRUE(group);
    tabs->move_widget_to_group(window->tas_page(), *group);
    tabs->create_group_with_widget(window->ree_page(), QStringLiteral("Trazas"));
    window->overlay_samples_panel_check->setChecked(true);
    // Taken after the last change to the tabs, so it describes the order and the grouping that the
    // file has to reproduce.
    const Record organization = tabs->organization_state();

    boxes.save_answer = dir.filePath(QStringLiteral("grupos"));
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();

    auto reopened = fixture.make();
    boxes.open_answer = dir.filePath(QStringLiteral("grupos.varonite"));
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    const Record restored = reopened->diagram_tab_widget()->organization_state();
    // Groups and top-level order are compared one by one, not the whole record, so anything else
    // the record may carry does not affect the result.
    EXPECT_EQ(restored["groups"], organization["groups"]);
    EXPECT_EQ(restored["topLevel"], organization["topLevel"]);
    EXPECT_EQ(reopened->diagram_tab_widget()->group_names(), (QStringList{"Ternarios", "Trazas"}));
    EXPECT_TRUE(reopened->overlay_samples_panel_check->isChecked());
}

TEST_F(ProjectActionsTest, UserTemplatePagesComeBackPinnedAndUnreadableOnesAreReported)
{
    auto window = fixture.make();
    auto first = dataset_with_warnings(2, 0);
    auto second = dataset_with_warnings(1, 0);
    // Both datasets come from the same helper, so the second gets an id and a name of its own. The
    // test needs to tell them apart when one page is pinned to one of them.
    second->id = second->name = QStringLiteral("second");
    window->current_project().add_datasets({first, second});
    const QStringList dataset_ids = window->current_project().active_dataset_ids();
    ASSERT_EQ(dataset_ids.size(), 2);

    CustomDiagramTemplate made = CustomDiagramTemplate::create({.name = QStringLiteral("Mine")});
    // The x axis runs from 0 to 10 between scene x 100 and 500, which is 40 scene units for each
    // unit of SiO2. The y axis runs from 0 to 5 between scene y 400 and 100, 60 for each unit of
    // K2O; the scene's y decreases as the value grows.
    made.x_axis = CustomAxisCalibration::from_points(
        {.label = "X", .variable = "SiO2", .min_value = 0, .max_value = 10, .origin_scene_point = {100, 400},
         .end_scene_point = {500, 400}});
    made.y_axis = CustomAxisCalibration::from_points(
        {.label = "Y", .variable = "K2O", .min_value = 0, .max_value = 5, .origin_scene_point = {100, 400},
         .end_scene_point = {100, 100}});
    const QString template_path = save_template(dir.filePath(QStringLiteral("mine.varonite_template")), made);
    boxes.open_answer = template_path;
    window->open_custom_template_diagram();
    // The same template is opened twice, which gives two pages with instances of their own. One is
    // then pinned and the other left to follow the project.
    window->open_custom_template_diagram();
    ASSERT_EQ(window->custom_template_pages().size(), 2);
    // The first page was opened from a View: pinned to one dataset, naming its View.
    const DiagramInstancePtr pinned = window->custom_template_instances.value(window->custom_template_pages().first());
    ASSERT_TRUE(pinned);
    pinned->name = QStringLiteral("Mi vista");
    // Pinned to the last dataset alone, while both are active, so a restore that fell back to all
    // active datasets would give two ids and be noticed.
    pinned->dataset_ids = {dataset_ids.last()};
    pinned->dataset_scope_mode = DATASET_SCOPE_PINNED;
    pinned->config["isViewDiagram"] = true;
    pinned->config["sourceViewId"] = "view-1";
    // The id is copied as text, to be looked for in the other window after the open.
    const QString pinned_id = pinned->id;
    const DiagramInstancePtr plain = window->custom_template_instances.value(window->custom_template_pages().last());
    ASSERT_TRUE(plain);
    plain->name = QStringLiteral("Sin vista");

    boxes.save_answer = dir.filePath(QStringLiteral("plantillas"));
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // The snapshot is what a page is read from, not the file.
    QFile::remove(template_path);

    // The window being left has a template page of its own, which must not survive the open.
    auto reopened = fixture.make();
    // A directory of its own keeps the template of the window being left apart from the files of
    // the saved project.
    QTemporaryDir other_dir;
    boxes.open_answer = save_template(other_dir.filePath(QStringLiteral("other.varonite_template")), made);
    reopened->open_custom_template_diagram();
    ASSERT_EQ(reopened->custom_template_pages().size(), 1);
    // A QPointer turns null when its widget is deleted, so it can still be compared after the
    // open, whether the old page is already deleted or only waiting to be.
    QPointer<QWidget> leftover = reopened->custom_template_pages().first();

    boxes.open_answer = dir.filePath(QStringLiteral("plantillas.varonite"));
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    EXPECT_TRUE(boxes.warnings.empty());
    EXPECT_FALSE(reopened->has_unsaved_changes());
    ASSERT_EQ(reopened->custom_template_pages().size(), 2);
    // Holds in both cases: a null pointer is not in the list, and a page that is still alive must
    // not be in it either.
    EXPECT_FALSE(reopened->custom_template_pages().contains(leftover.data()));
    QWidget* page = reopened->custom_template_pages().first();
    const DiagramInstancePtr restored = reopened->custom_template_instances.value(page);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->id, pinned_id);
    EXPECT_EQ(restored->name, "Mi vista");
    EXPECT_EQ(reopened->diagram_tab_widget()->tabText(reopened->diagram_tab_widget()->indexOf(page)), "Mi vista");
    EXPECT_EQ(restored->dataset_ids, QStringList{dataset_ids.last()});
    EXPECT_EQ(restored->dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_EQ(restored->config.value("sourceViewId", Record()), Record("view-1"));
    auto* custom = qobject_cast<CustomTemplateDiagramWidget*>(page);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->diagram_template.name, "Mine");
    // The path comes back although the file is gone: it is kept as information about the page's
    // origin, while the template itself comes from the snapshot.
    EXPECT_EQ(custom->template_file_path, template_path);
    const DiagramInstancePtr follows = reopened->custom_template_instances.value(reopened->custom_template_pages().last());
    ASSERT_TRUE(follows);
    EXPECT_EQ(follows->name, "Sin vista");
    EXPECT_EQ(follows->dataset_scope_mode, DATASET_SCOPE_ALL_ACTIVE);
    // The page that was not pinned follows the project again, so its datasets are those active in
    // the reopened project and not a stored list.
    EXPECT_EQ(follows->dataset_ids, reopened->current_project().active_dataset_ids());

    // A record without a snapshot whose template is gone, and one naming a folder: both
    // are skipped with one warning naming them, and the rest of the project opens.
    QFile file(dir.filePath(QStringLiteral("plantillas.varonite")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved project is edited as JSON, which gives records that the window itself would not
    // write, with the rest of the file untouched.
    Record document = Record::parse(file.readAll().toStdString());
    file.close();
    int edited = 0;
    for (Record& state : document["project"]["diagrams"]) {
        if (state.value("type", Record()) != Record("CUSTOM_TEMPLATE")) continue;
        state.erase("customTemplateSnapshot");
        // The first template record gets the path of the deleted file and the second that of a
        // directory, chosen by the counter being 0 or not before it is raised. With their
        // snapshots erased, neither leaves anything a page could be read from.
        state["custom_template_path"] = edited++ == 0 ? template_path.toStdString() : dir.path().toStdString();
    }
    // Shows that both records were found and changed. Otherwise a renamed type or key in the file
    // would turn this part into an ordinary reopen.
    ASSERT_EQ(edited, 2);
    const QString damaged = write_file(dir, QStringLiteral("sin_plantillas.varonite"),
                                       QByteArray::fromStdString(document.dump()));
    auto third = fixture.make();
    boxes.open_answer = damaged;
    third->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    EXPECT_TRUE(third->custom_template_pages().isEmpty());
    // Two samples of the first dataset and one of the second: the skipped pages cost the project
    // none of its data.
    EXPECT_EQ(third->current_project().all_samples().size(), 3u);
    ASSERT_EQ(boxes.warnings.size(), 1u);
    EXPECT_TRUE(boxes.warnings[0].contains("Mi vista")) << boxes.warnings[0].toStdString();
    EXPECT_TRUE(boxes.warnings[0].contains("Sin vista")) << boxes.warnings[0].toStdString();
}


TEST_F(ProjectActionsTest, UnsavedLegendEditsAreSettledBeforeSavingAndCancelSavesNothing)
{
    auto window = fixture.make();
    LegendSchemesPanel* panel = window->legend_panel();
    ASSERT_TRUE(panel);
    int asked = 0;
    // Captured by reference in the hook below, so each case changes the reply by assigning to this
    // variable.
    auto answer = LegendSchemesPanel::PendingChangesAnswer::Cancel;
    panel->ask_pending_changes = [&](QWidget*, const QString&) {
        ++asked;
        return answer;
    };
    int names_asked = 0;
    // Answering with no value stands for cancelling the name. The count tells whether the save got
    // as far as asking for one.
    kit_dialogs().text_input = [&](const TextInputRequest&) -> std::optional<QString> {
        ++names_asked;
        return std::nullopt;
    };
    // Marked once for the whole test. Each refused save must leave the panel dirty, which is
    // checked at the end of every pass and is also what makes the next pass ask again.
    panel->mark_dirty();
    const std::size_t schemes_before = window->current_project().legend_schemes.size();
    const QString active_before = window->current_project().active_legend_scheme_id;
    const QString target = dir.filePath(QStringLiteral("leyendas.varonite"));
    const QString not_saved =
        QStringLiteral("El proyecto no se ha guardado: la leyenda en uso tiene cambios sin guardar.");

    // Cancelling the question, and answering "Guardar" but cancelling the legend's name,
    // both leave the legend as it was, write nothing, and say why.
    struct Case {
        const char* name;
        LegendSchemesPanel::PendingChangesAnswer answer;
        int names_asked;
    };
    for (const Case& c : {Case{"cancel", LegendSchemesPanel::PendingChangesAnswer::Cancel, 0},
                          Case{"name cancelled", LegendSchemesPanel::PendingChangesAnswer::Save, 1}}) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        // The counters, the message lists and the status bar are cleared for each case, so that
        // what is found afterwards comes from this attempt alone.
        asked = names_asked = 0;
        boxes.warnings.clear();
        boxes.information.clear();
        window->statusBar()->clearMessage();
        EXPECT_FALSE(window->_save_project_to_path(target));
        EXPECT_EQ(asked, 1);
        // The name is asked for in the second case only: cancelling the first question must not
        // lead on to another.
        EXPECT_EQ(names_asked, c.names_asked);
        EXPECT_FALSE(QFile::exists(target));
        // The reason is given twice, in a warning and in the status bar, where it can still be
        // read after the box is closed.
        EXPECT_EQ(boxes.warnings, std::vector<QString>{not_saved});
        EXPECT_TRUE(boxes.information.empty());
        EXPECT_EQ(window->statusBar()->currentMessage(), not_saved);
        EXPECT_TRUE(panel->is_dirty());
        // The list of legends and the legend in use must be unchanged too: a save given up at the
        // name must not leave a half-made legend in the project.
        EXPECT_EQ(window->current_project().legend_schemes.size(), schemes_before);
        EXPECT_EQ(window->current_project().active_legend_scheme_id, active_before);
    }

    // Discarding gives up the legend's edits and lets the save go on. The file that the earlier
    // cases did not create now exists, and the panel is no longer dirty.
    answer = LegendSchemesPanel::PendingChangesAnswer::Discard;
    boxes.warnings.clear();
    EXPECT_TRUE(window->_save_project_to_path(target));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(boxes.warnings.empty());
    EXPECT_FALSE(panel->is_dirty());
}

// The legend question's buttons follow the interface language, not the system locale.
TEST_F(ProjectActionsTest, UnsavedLegendQuestionButtonsFollowTheInterfaceLanguage)
{
    auto window = fixture.make();
    LegendSchemesPanel* panel = window->legend_panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(window->interface_language());
    const QString target = dir.filePath(QStringLiteral("botones.varonite"));
    for (const auto& [language, expected] :
         std::vector<std::pair<QString, QStringList>>{{QStringLiteral("es"), {"Guardar", "Descartar", "Cancelar"}},
                                                      {QStringLiteral("en"), {"Save", "Discard", "Cancel"}}}) {
        SCOPED_TRACE(language.toStdString());
        // The language is changed for this run only and not written to the settings, so windows
        // made by later tests do not start in it.
        window->interface_language()->set_language(language, /*persist=*/false);
        panel->mark_dirty();
        QStringList shown;
        bool seen = false;
        // The real message box is used here, and it blocks inside the save call. The timer runs in
        // the box's own event loop and so can read and close it while the test waits in that call.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that come before the box is up find no message box and leave the timer
            // running. Once one has been handled, later ticks do nothing, so the texts are not
            // collected twice.
            if (!box || seen) return;
            seen = true;
            poll.stop();
            for (QAbstractButton* button : box->buttons()) shown << button->text();
            // The escape button is the box's cancelling answer. Clicking it closes the box, which
            // lets the blocked save return, and does so without looking for a text in one of the
            // languages.
            box->escapeButton()->click();
        });
        poll.start();
        EXPECT_FALSE(window->_save_project_to_path(target));
        poll.stop();
        EXPECT_TRUE(seen);
        // Platforms put the buttons of a message box in different orders, so both lists are sorted
        // and only their texts are compared.
        shown.sort();
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(shown, sorted);
        EXPECT_FALSE(QFile::exists(target));
        // Still dirty after the cancel, as it must be for the edits not to be lost.
        EXPECT_TRUE(panel->is_dirty());
    }
    window->interface_language()->set_language(QStringLiteral("es"), /*persist=*/false);
}

// A reopened project shows its tabs with the captions they had when it was saved.
TEST_F(ProjectActionsTest, ReopenedProjectShowsItsTabCaptionsAsSaved)
{
    // Reads the captions in tab order, so a comparison of two lists covers their order and number
    // as well as their texts.
    auto captions = [](VaroniteMainWindow& window) {
        QStringList out;
        for (int i = 0; i < window.diagram_tab_widget()->count(); ++i) out << window.diagram_tab_widget()->tabText(i);
        return out;
    };
    auto window = fixture.make();
    ASSERT_TRUE(window->add_diagram_instance(QStringLiteral("PIPER_HYDROCHEMISTRY")));
    ASSERT_TRUE(window->add_diagram_instance(QStringLiteral("STIFF_HYDROCHEMISTRY")));
    const QStringList before = captions(*window);

    boxes.save_answer = dir.filePath(QStringLiteral("pestanas.varonite"));
    ASSERT_TRUE(window->save_project());
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    // The save must not rename tabs in the window that is being saved, which the comparison with
    // the reopened window alone would not show.
    EXPECT_EQ(captions(*window), before);

    auto reopened = fixture.make();
    // The name was given with its extension, so the answer of the save dialog is also the path of
    // the file to open.
    boxes.open_answer = boxes.save_answer;
    reopened->open_project();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    EXPECT_EQ(captions(*reopened), before);
}
}  // namespace
}  // namespace varonite
