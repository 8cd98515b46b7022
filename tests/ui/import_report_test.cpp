// The report of an import: the import's own warnings, every one of them, in a list
// that scrolls and copies, in the window's language; the project's earlier warnings
// counted under it.

#include "app/main_window.h"
#include "core/interface_text.h"
#include "core/language.h"
#include "core/project.h"
#include "core/sample.h"
#include "data_io/readers/workbook_grid.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/table/geochem_table.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "data_io/package_builder.h"

#include "main_window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace varonite {
namespace {

using testing_support::dataset_with_warnings;
using testing_support::write_file;

// Answers the file dialog with `open_answer` and keeps every box the import shows.
class ReportRecorder {
public:
    ReportRecorder()
    {
        KitDialogs& dialogs = kit_dialogs();
        dialogs.open_file = [this](const OpenFileRequest&) { return open_answer; };
        dialogs.information = [this](QWidget*, const QString& text) { information.push_back(text); };
        dialogs.critical = [this](QWidget*, const QString& text) { critical.push_back(text); };
        dialogs.warning = [](QWidget*, const QString&) {};
        dialogs.listed_message = [this](const ListedMessage& message) {
            listed.push_back(message);
            show_listed_message_as_text(message);
        };
    }
    ~ReportRecorder() { reset_kit_dialogs(); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    QString open_answer;
    std::vector<QString> information;
    std::vector<QString> critical;
    std::vector<ListedMessage> listed;
};

class ImportReportTest : public ::testing::Test {
protected:
    testing_support::MainWindowFixture fixture;
    ReportRecorder boxes;
    QTemporaryDir dir;
};

}  // namespace

// A project that holds eight warnings already, then a file with warnings of its own:
// the report lists the file's warnings in their order, in the window's language (the
// rows of one kind in one line), and only counts the project's earlier ones, which stay
// with their dataset.
TEST_F(ImportReportTest, TheReportListsEveryWarningOfItsOwnImport)
{
    QByteArray csv = "Sample,SiO2,FeO*,FeOT,Na2O\n";
    for (int r = 1; r <= 12; ++r)
        csv += "R-" + QByteArray::number(r % 6) + ",4" + QByteArray::number(r % 10) + ".5,abc,9.1,3\n";
    const QString path = write_file(dir, QStringLiteral("propias.csv"), csv);
    QStringList own;
    {
        auto probe = fixture.make();
        boxes.open_answer = path;
        probe->import_data();
        own = probe->current_project().all_warnings();
    }
    ASSERT_GE(own.size(), 9) << own.join(u'\n').toStdString();
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        set_active_ui_language(QString::fromLatin1(language));
        auto window = fixture.make();
        const DatasetPtr earlier = dataset_with_warnings(1, 8);
        window->current_project().datasets.push_back(earlier);
        boxes.listed.clear();
        boxes.information.clear();
        boxes.open_answer = path;
        window->import_data();
        ASSERT_EQ(boxes.listed.size(), 1u);
        const ListedMessage& report = boxes.listed.front();
        EXPECT_FALSE(report.critical);
        // The six rows that repeat an identifier are one line, where the first of them stood.
        QStringList expected;
        qsizetype repeated = 0;
        for (const QString& warning : own) {
            if (!warning.contains(QStringLiteral(": duplicate identifier "))) {
                expected << ui_text(warning);
                continue;
            }
            if (repeated++ == 0)
                expected << ui_frame(QStringLiteral("%#1 rows repeat an identifier a row above them gives; each was "
                                                    "named with its row added, the first as %2 (rows %3 to %4)."),
                                     {QStringLiteral("6"), QStringLiteral("R-1__row_008"), QStringLiteral("8"),
                                      QStringLiteral("13")});
        }
        EXPECT_EQ(repeated, 6);
        EXPECT_EQ(report.lines, expected);
        EXPECT_EQ(report.list_title, ui_frame(QStringLiteral("Warnings of this import (%#1, in %#2 lines):"),
                                              {QString::number(own.size()), QString::number(expected.size())}));
        EXPECT_EQ(report.note, ui_frame(QStringLiteral("Earlier imports left %#1 warning(s) in the project."), {QStringLiteral("8")}));
        EXPECT_TRUE(report.text.startsWith(ui_text(QStringLiteral("Datos importados: 12 muestras en 1 conjunto(s) de "
                                                                  "datos nuevo(s).\nTotal del proyecto: 13 muestras "
                                                                  "en 2 conjunto(s) de datos."))))
            << report.text.toStdString();
        EXPECT_TRUE(report.text.endsWith(
            ui_text(QStringLiteral("Se conservaron 1 conjunto(s) de datos cargado(s) previamente."))));
        // The earlier warnings are counted, not listed again, and stay with their dataset.
        ASSERT_EQ(boxes.information.size(), 1u);
        EXPECT_FALSE(boxes.information[0].contains(QStringLiteral("aviso 1")));
        EXPECT_EQ(earlier->warnings.size(), 8);
        EXPECT_EQ(window->current_project().all_warnings().size(), 8 + own.size());
    }
    set_active_ui_language(u"es");

    // A project without earlier warnings: nothing is counted under the list.
    auto window = fixture.make();
    boxes.listed.clear();
    boxes.open_answer = path;
    window->import_data();
    ASSERT_EQ(boxes.listed.size(), 1u);
    EXPECT_TRUE(boxes.listed.front().note.isEmpty());
    EXPECT_EQ(boxes.listed.front().lines.size(), own.size() - 5);
}

// The window lists a file's sentences in its language and its grouping of numbers: a
// laboratory's code in 1,300 cells with the rows it spans, a title's unit given only to
// the oxides it names, the columns kept as written with why and their cells of no figure
// in a line of their own. Switching the language
// of the window words the same report the other way.
TEST_F(ImportReportTest, TheReportSaysEachSentenceInTheWindowsLanguageAndGrouping)
{
    QByteArray csv = "All oxides in wt%\nSample,SiO2,FeO,Na2O,K2O,Ba,Zn\n";
    for (int r = 1; r <= 1400; ++r)
        csv += "R" + QByteArray::number(r) + ",50.1," + (r <= 1300 ? "-" : "8.2") + ",3.1,1.2,320," + (r == 1400 ? "NA" : "80") + "\n";
    const QString path = write_file(dir, QStringLiteral("rocas.csv"), csv);
    const struct {
        const char* language;
        QString codes;
        QString kept;
        QString kept_codes;
    } cases[] = {
        {"es",
         QStringLiteral("Columna 'FeO': 1300 celda(s) escritas '-' dicen que el valor no se midió: se leyeron como sin "
                        "valor (filas 3 a 1302)."),
         QStringLiteral("La columna 'Zn' nombra un elemento, un óxido o una pérdida por calcinación que la "
                        "importación lee solo con una unidad (en su encabezado o una fila de unidades, o, para un "
                        "nombre de más de una letra, el nombre de la hoja o del archivo), y no da ninguna: sus "
                        "cifras se conservaron tal como están escritas en el archivo, con su propio nombre y sin "
                        "unidad. Las columnas de variables a su lado que tampoco dan unidad se leyeron en la unidad "
                        "propia de cada variable (los óxidos en wt.%, los elementos traza en ppm, los iones de un "
                        "agua en mg/L)."),
         QStringLiteral("La(s) columna(s) 'Zn', conservadas tal como están escritas: 1 celda(s) escritas 'NA' dicen "
                        "que el valor no se midió, y no dan cifra (fila 1402).")},
        {"en",
         QStringLiteral("Column 'FeO': 1,300 cell(s) written '-' say the value was not measured: read as no value (rows "
                        "3 to 1302)."),
         QStringLiteral("Column 'Zn' names an element, an oxide or a loss on ignition that the import reads only "
                        "with a unit (in its header or a units row, or, for a name of more than one letter, the "
                        "sheet's or the file's name), and gives none: its figures were kept as the file writes them, "
                        "under its own name and with no unit. The variables' columns beside it that give no unit "
                        "either were read in those variables' own units (oxides in wt.%, trace elements in ppm, a "
                        "water's ions in mg/L)."),
         QStringLiteral("Column(s) 'Zn', kept as written: 1 cell(s) written 'NA' say the value was not "
                        "measured, and give no figure (row 1402).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageSettings(fixture.settings).set_language(QString::fromLatin1(c.language));
        auto window = fixture.make();
        boxes.listed.clear();
        boxes.open_answer = path;
        window->import_data();
        ASSERT_EQ(boxes.listed.size(), 1u);
        const QStringList& lines = boxes.listed.front().lines;
        EXPECT_TRUE(lines.contains(c.codes)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(c.kept)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(c.kept_codes)) << lines.join(u'\n').toStdString();
        // Ba beside the oxides is no per cent of the title's.
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("3200000"))) << lines.join(u'\n').toStdString();
        const auto& samples = window->current_project().datasets.back()->samples;
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front()->value(QStringLiteral("Ba")), 320.0);
    }
}

// A table of a long survey, one result per line, whose samples are its sites' visits:
// the window's report names the site's and the date's columns once, never a column the
// file lacks. Headers that carry their unit ("V_ppm") head the variable read from them
// beside the file's cells, and those cells are told apart in the window's language.
TEST_F(ImportReportTest, TheWindowNamesAVisitsColumnsOnceAndTellsAHeadersTwoColumnsApart)
{
    QByteArray survey = "site,date,parameter,value,unit\n";
    for (const char* site : {"Well 1", "Well 2"})
        for (const char* date : {"2019-05-01", "2019-09-01"})
            for (const char* parameter : {"Calcium,25", "Sodium,8", "Chloride,12"})
                survey += QByteArray(site) + ',' + date + ',' + parameter + ",mg/l\n";
    const QString survey_path = write_file(dir, QStringLiteral("visitas.csv"), survey);
    const QString rock_path =
        write_file(dir, QStringLiteral("rocas_ppm.csv"),
                   "Sample,SiO2,Na2O,K2O,V_ppm,Cr_ppm\nR1,50.1,3.1,1.2,210,300\nR2,51.2,3.3,1.1,190,280\n");
    const struct {
        const char* language;
        const char* site_words;
        QString as_written;
    } cases[] = {
        {"es", "nombrada por su sitio (columna 'site') y su fecha ('date')",
         QString::fromUtf8("V_ppm (tal como est\u00e1 escrito)")},
        {"en", "named by its site (column 'site') and its date ('date')", QStringLiteral("V_ppm (as written)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageSettings(fixture.settings).set_language(QString::fromLatin1(c.language));
        auto window = fixture.make();
        boxes.listed.clear();
        boxes.open_answer = survey_path;
        window->import_data();
        ASSERT_EQ(boxes.listed.size(), 1u);
        const QStringList& lines = boxes.listed.front().lines;
        const QString all = lines.join(u'\n');
        EXPECT_EQ(lines.filter(QString::fromUtf8(c.site_words)).size(), 1) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("'Sample'"))) << all.toStdString();

        boxes.listed.clear();
        boxes.information.clear();
        boxes.open_answer = rock_path;
        window->import_data();
        GeochemTableModel* table = window->unified_table_model;
        ASSERT_NE(table, nullptr);
        QHash<QString, QString> shown;
        for (int column = 0; column < table->columnCount(); ++column)
            shown.insert(table->columns().at(column), table->headerData(column, Qt::Horizontal).toString());
        EXPECT_EQ(shown.value(QStringLiteral("V")), QStringLiteral("V_ppm (V)")) << shown.keys().join(u',').toStdString();
        EXPECT_EQ(shown.value(QStringLiteral("V_ppm")), c.as_written) << shown.keys().join(u',').toStdString();
        EXPECT_EQ(std::count(shown.cbegin(), shown.cend(), QStringLiteral("V_ppm")), 0);
    }
}

// A workbook of two sheets through the review, each with a doubtful value: the report
// lists the warnings of every sheet, the first sheet's before the second's.
TEST_F(ImportReportTest, AWorkbooksReportListsTheWarningsOfEverySheet)
{
    const auto text_cell = [](const std::string& ref, const std::string& text) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    const auto sheet = [&](const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string data = "<row r=\"1\">" + text_cell("A1", "Sample") + text_cell("B1", "SiO2") + text_cell("C1", "MgO")
                           + "</row>";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string n = std::to_string(i + 2);
            const auto& [silica, magnesia] = rows[i];
            data += "<row r=\"" + n + "\">" + text_cell("A" + n, prefix + std::to_string(i + 1))
                    + (silica == "abc" ? text_cell("B" + n, silica) : "<c r=\"B" + n + "\"><v>" + silica + "</v></c>")
                    + "<c r=\"C" + n + "\"><v>" + magnesia + "</v></c></row>";
        }
        return varonite::testing::worksheet_xml(data);
    };
    boxes.open_answer = varonite::testing::write_any_reader_workbook(
        dir, QStringLiteral("dos_hojas.xlsx"),
        {{"Basaltos", sheet("B-", {{"48.5", "8.1"}, {"abc", "7.9"}, {"49.2", "7.5"}})},
         {"Andesitas", sheet("A-", {{"58.1", "3.2"}, {"59.0", "2.9"}, {"abc", "2.7"}})}});
    auto window = fixture.make();
    window->review_workbook = [](QWidget* parent, const WorkbookGrid& grid, const QString& title) {
        WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
        return dialog.recipes();
    };
    window->import_data();
    ASSERT_TRUE(boxes.critical.empty()) << boxes.critical.front().toStdString();
    ASSERT_EQ(window->current_project().datasets.size(), 2u);
    ASSERT_EQ(boxes.listed.size(), 1u);
    const QStringList all = window->current_project().all_warnings();
    QStringList expected;
    for (const QString& warning : all) expected << ui_text(warning);
    EXPECT_EQ(boxes.listed.front().lines, expected);
    // Each sheet's doubtful value is in it, named by its sheet.
    for (const char* name : {"[Basaltos] Row 3: invalid SiO2", "[Andesitas] Row 4: invalid SiO2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const QString& line) { return line.startsWith(QString::fromLatin1(name)); }),
                  1)
            << all.join(u'\n').toStdString();
    }
}

// A file with more doubtful rows of a kind than are named: the report's line of them
// holds the rows only counted too, whichever the language, and so does the box of an
// import without samples.
TEST_F(ImportReportTest, ReportListsTheLineThatCountsRowsLeftUnnamed)
{
    QByteArray invalid = "Sample,SiO2\n";
    // Rows of a spot's number alone: no name and no measurement.
    QByteArray unnamed = "Sample,Spot,SiO2\n";
    for (int r = 1; r <= 1500; ++r) {
        invalid += "R" + QByteArray::number(r) + ",abc\n";
        unnamed += "," + QByteArray::number(r) + ",\n";
    }
    const QString invalid_path = write_file(dir, QStringLiteral("invalid.csv"), invalid);
    const QString unnamed_path = write_file(dir, QStringLiteral("unnamed.csv"), unnamed);
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        set_active_ui_language(QString::fromLatin1(language));
        auto window = fixture.make();
        boxes.listed.clear();
        boxes.open_answer = invalid_path;
        window->import_data();
        ASSERT_EQ(boxes.listed.size(), 1u);
        const QStringList all = window->current_project().all_warnings();
        const QString summary = QStringLiteral("… and 500 more rows with invalid SiO2 values, up to row 1501.");
        ASSERT_EQ(all.last(), summary);
        // The 1,500 cells of one text, named and counted, in one line, which holds the
        // counting line's rows too; the heading counts every warning and the lines.
        EXPECT_EQ(boxes.listed[0].lines.size(), all.size() - 1000);
        EXPECT_EQ(boxes.listed[0].lines.last(),
                  ui_text(QStringLiteral("'abc' in 1,500 cells of column SiO2; read as no value (rows 2 to 1501).")))
            << boxes.listed[0].lines.join(u'\n').toStdString();
        EXPECT_EQ(boxes.listed[0].list_title,
                  ui_frame(QStringLiteral("Warnings of this import (%#1, in %#2 lines):"),
                           {QString::number(all.size() - 1 + 500), QString::number(all.size() - 1000)}));

        boxes.listed.clear();
        boxes.open_answer = unnamed_path;
        window->import_data();
        ASSERT_EQ(boxes.listed.size(), 1u);
        const ListedMessage& failed = boxes.listed[0];
        EXPECT_TRUE(failed.critical);
        EXPECT_EQ(failed.text, ui_text(QStringLiteral("No se importaron muestras. El proyecto no fue modificado.")));
        // The 1,500 rows without a name, named and counted, in one line.
        EXPECT_EQ(failed.lines.last(),
                  ui_frame(QStringLiteral("%#1 rows have no sample name and were not read as samples (rows %2 to %3)."),
                           {QStringLiteral("1500"), QStringLiteral("2"), QStringLiteral("1501")}))
            << failed.lines.join(u'\n').toStdString();
        EXPECT_LT(failed.lines.size(), 10);
    }
    set_active_ui_language(u"es");
}

// A clean file's one line, the column that names its samples, is information: a plain
// box tells it beside the summary, under no heading of warnings, in either language.
TEST_F(ImportReportTest, AColumnReadAsItShouldIsToldAsInformation)
{
    const QString path = write_file(dir, QStringLiteral("limpio.csv"), "Sample,SiO2,Na2O,K2O\nA,50.1,3.1,1.2\nB,60.2,4.0,2.1\n");
    const struct {
        const char* language;
        const char* line;
    } cases[] = {{"es", "Columna de muestra detectada: 'Sample'"}, {"en", "Detected sample column: 'Sample'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageSettings(fixture.settings).set_language(QString::fromLatin1(c.language));
        auto window = fixture.make();
        boxes.listed.clear();
        boxes.information.clear();
        boxes.open_answer = path;
        window->import_data();
        EXPECT_TRUE(boxes.listed.empty()) << boxes.listed.front().list_title.toStdString();
        ASSERT_EQ(boxes.information.size(), 1u);
        EXPECT_TRUE(boxes.information[0].endsWith(QString::fromUtf8(c.line))) << boxes.information[0].toStdString();
    }
    set_active_ui_language(u"es");
}

// The report's own box: its text beside the icon, every line in a read-only view that
// scrolls, and "Copiar" puts the whole report on the clipboard.
TEST_F(ImportReportTest, TheReportBoxScrollsItsLinesAndCopiesThemAll)
{
    reset_kit_dialogs();
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("Line %1 of the report").arg(i);
    const ListedMessage message{.text = QStringLiteral("Datos importados: 2 muestras."),
                                .list_title = QStringLiteral("Advertencias de esta importación (40):"),
                                .lines = lines,
                                .note = QStringLiteral("Las importaciones anteriores dejaron 3 advertencia(s) en el proyecto.")};
    QString shown;
    bool scrolls = false;
    bool read_only = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QApplication::processEvents();
        auto* view = box->findChild<QPlainTextEdit*>(QStringLiteral("listed_message_lines"));
        ASSERT_NE(view, nullptr);
        shown = view->toPlainText();
        read_only = view->isReadOnly();
        scrolls = view->verticalScrollBar()->maximum() > 0;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Copiar")) button->click();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() != QStringLiteral("Copiar")) button->click();
    });
    show_kit_listed_message(message);
    EXPECT_EQ(shown, lines.join(u'\n'));
    EXPECT_TRUE(read_only);
    EXPECT_TRUE(scrolls);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), listed_message_text(message));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(
        QStringLiteral("Line 40 of the report\n\nLas importaciones anteriores dejaron 3 advertencia(s) en el proyecto.")));
}

}  // namespace varonite
