// What the import's report says of a file, in either language, through the code that
// composes it: why no reading was made or what was done instead, the words and names the
// program makes, one way of writing numbers and units, and grouped lines that count
// every cell and row they stand for. And every sentence the import composes of the
// suite's own files has its Spanish form.

#include "core/import_findings.h"
#include "core/interface_text.h"
#include "core/text_utils.h"
#include "data_io/builder/dataset_builder.h"
#include "data_io/builder/row_warnings.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/review_proposal.h"
#include "csv_roads.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace varonite;
using namespace varonite::testing;

namespace {

// A table of rock analyses, `rows` of them, each row's cells given by `row` (from 1).
std::string rock_table(const std::string& header, int rows, const std::function<std::string(int)>& row)
{
    std::string text = header + "\n";
    for (int r = 1; r <= rows; ++r) text += row(r) + "\n";
    return text;
}

QString joined(const QStringList& lines) { return lines.join(u'\n'); }

// Whether a sentence reads the same in both languages only because it holds no words
// of either (a bare name or figure).
bool holds_words(const QString& sentence)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return sentence.contains(word);
}

}  // namespace

// Each case as the report lists it in English and in Spanish, beside its sound
// neighbour where one shows what the rule leaves alone. Every CSV road words it alike.
TEST(ReportWords, EachCaseReadsTrueInEitherLanguage)
{
    struct Case {
        const char* what;
        std::string csv;
        QString english;  // a line of the report
        QString spanish;
        QString absent = {};  // words no line holds, in English
    };
    const std::string many_dashes = rock_table("Sample,SiO2,FeO,MnO,MgO", 1300, [](int r) {
        return "S" + std::to_string(r) + ",50," + "err" + ",err,7";
    });
    const std::string many_sums = rock_table("Sample,SiO2,Al2O3,FeO,MgO,CaO,Na2O,K2O", 1100, [](int r) {
        return "S" + std::to_string(r) + ",60,30,20,20,20,5,5";
    });
    const QString spaces_en = QStringLiteral(
        "The file's fields are divided by spaces, which the import does not read as a separator: each line was read as "
        "one field. Save the file with commas, semicolons or tabs between its fields and import it again.");
    const QString spaces_es = QStringLiteral(
        "Los campos del archivo están separados por espacios, que la importación no lee como separador: cada línea se "
        "leyó como un solo campo. Guarde el archivo con comas, puntos y coma o tabuladores entre sus campos e "
        "impórtelo de nuevo.");
    const Case cases[] = {
        // A table written with spaces between its fields and no quoted names that tell
        // them from the words of a title: the separator is why.
        {"fields divided by spaces",
         "Sample SiO2 MgO Na2O\nA-1 50.1 8.2 3.1\nA-2 51.3 7.9 3.0\n",
         spaces_en,
         spaces_es,
         QStringLiteral("a title")},
        // Its decimal commas divide no field: the separator is still why, not headers
        // the import does not know.
        {"fields divided by spaces, with a decimal comma",
         "Sample SiO2 MgO Na2O\nA-1 50,1 8,2 3,1\nA-2 51,3 7,9 3,0\n",
         spaces_en,
         spaces_es,
         QStringLiteral("No header names")},
        // A wide line of words the import does not know over the header: a title or a
        // header of its own, nothing shows which.
        {"a wide line that names no known column",
         "Batch,Rig,Day,Crew\nSample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         QStringLiteral("Line 1 names no column the import knows and was skipped; the header was read from line 2, "
                        "which names 4 column(s) the import knows."),
         QStringLiteral("La línea 1 no nombra ninguna columna que la importación conozca y se omitió; el encabezado se "
                        "leyó de la línea 2, que nombra 4 columna(s) que la importación conoce."),
         QStringLiteral("a title")},
        // Its neighbour: a caption of one cell is a title.
        {"a caption over the header", "Analyses of 2024\nSample,SiO2,Na2O,K2O\nA,50,3,1\n",
         QStringLiteral("Line 1 names no columns (a title) and was skipped; the header was read from line 2."),
         QStringLiteral("La línea 1 no nombra columnas (es un título) y se omitió; el encabezado se leyó de la línea 2.")},
        // A line that names a column, over a header that names more.
        {"a line that names fewer columns", "Report of,Sample,2024\nName,SiO2,Na2O,K2O\nS1,46.0,3,1\nS2,47.5,3,1\n",
         QStringLiteral("The header was read from line 2, which names 4 columns the import knows, more than line 1 (1); "
                        "line 1 was skipped."),
         QStringLiteral("El encabezado se leyó de la línea 2, que nombra 4 columnas que la importación conoce, más que "
                        "la línea 1 (1); la línea 1 se omitió.")},
        // Words the program makes: a coordinate field's name, a column named by its place.
        {"an invalid latitude", "Sample,SiO2,Latitude\nA,50,N40\nB,51,40\n",
         QStringLiteral("Row 2: invalid latitude value 'N40' for sample A."),
         QStringLiteral("Fila 2: valor de latitud no válido 'N40' para la muestra A.")},
        {"an invalid SiO2 beside it", "Sample,SiO2,Latitude\nA,x,40\nB,51,40\n",
         QStringLiteral("Row 2: invalid SiO2 value 'x' for sample A."),
         QStringLiteral("Fila 2: valor de SiO2 no válido 'x' para la muestra A.")},
        {"a column without a header", "Sample,SiO2,,MgO\nA,50,7,8\nB,51,7,8\n",
         QStringLiteral("Column 3 has no header: its values were imported under the name 'Column 3'."),
         QStringLiteral("La columna 3 no tiene encabezado: sus valores se importaron con el nombre 'Columna 3'.")},
        // One way of writing a unit: wt.% in both sentences of one report.
        {"an impossible value and a row's sum", "Sample,SiO2,Al2O3,MgO\nA,145,20,16\nB,50,15,8\n",
         QStringLiteral("Row 2: SiO2 value '145' for sample A is 145 wt.%, which no SiO2 value can be (more than 100 "
                        "wt.%); it was kept as written."),
         QStringLiteral("Fila 2: el valor '145' de SiO2 de la muestra A es 145 wt.%, un valor que SiO2 no puede tener "
                        "(más de 100 wt.%); se conservó como está escrito.")},
        {"a row's sum beside it", "Sample,SiO2,Al2O3,MgO\nA,145,20,16\nB,50,15,8\n",
         QStringLiteral("Row 2: the major oxides of sample A add up to 181.0 wt.%, which no analysis does; they were "
                        "kept as written."),
         QStringLiteral("Fila 2: los óxidos mayores de la muestra A suman 181.0 wt.%, lo que ningún análisis suma; se "
                        "conservaron como están escritos.")},
        // Names the import makes for what it keeps apart: a spectrum's channels as counts.
        {"a spectrum's channels",
         "Sample,Al,Si,K,Ca,Ti,Fe,Rb,Sr,Zr,La,Tc,Fr\nB1,54,370,900,1500,800,3300,60,300,210,20,310,305\n"
         "B2,60,380,910,1510,810,3310,61,301,211,21,300,299\n",
         QStringLiteral("The columns 'Al', 'Si', 'K', 'Ca', 'Ti', 'Fe', … are a spectrum's channels, not concentrations: "
                        "the table gives figures under bare symbols, with no unit, for 'Tc', 'Fr', elements no "
                        "laboratory reports. They were kept under their own names as counts, not read as the elements."),
         QStringLiteral("Las columnas 'Al', 'Si', 'K', 'Ca', 'Ti', 'Fe', … son canales de un espectro, no "
                        "concentraciones: la tabla da cifras bajo símbolos sueltos, sin unidad, para 'Tc', 'Fr', "
                        "elementos que ningún laboratorio informa. Se conservaron con su propio nombre como cuentas, "
                        "sin leerse como los elementos.")},
        // Grouped lines count every cell and row they stand for, past the rows named.
        {"one text in many cells", many_dashes,
         QStringLiteral("'err' in 2,600 cells of 2 columns: FeO, MnO; read as no value (rows 2 to 1301)."),
         QStringLiteral("'err' en 2600 celdas de 2 columnas: FeO, MnO; se leyeron sin valor (filas 2 a 1301)."),
         QStringLiteral("more rows with invalid")},
        {"many rows whose oxides add up to too much", many_sums,
         QStringLiteral("The major oxides of 1,100 rows add up to more than 120 wt.%, which no analysis does; they were "
                        "kept as written (rows 2 to 1101)."),
         QStringLiteral("Los óxidos mayores de 1100 filas suman más de 120 wt.%, lo que ningún análisis suma; se "
                        "conservaron como están escritos (filas 2 a 1101)."),
         QStringLiteral("Row 5:")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvRoads roads = through_csv_roads(write_csv(dir, QStringLiteral("words.csv"), c.csv));
        for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
            const std::vector<ImportFinding> findings = findings_of(*dataset);
            const QStringList english = report_lines(findings, u"en");
            const QStringList spanish = report_lines(findings, u"es");
            EXPECT_TRUE(english.contains(c.english)) << joined(english).toStdString();
            EXPECT_TRUE(spanish.contains(c.spanish)) << joined(spanish).toStdString();
            if (!c.absent.isEmpty()) {
                EXPECT_FALSE(joined(english).contains(c.absent)) << joined(english).toStdString();
            }
            // Each line reads back into the other language, as the window switches it.
            EXPECT_EQ(translate_text(c.english, u"es"), c.spanish);
            EXPECT_EQ(translate_text(c.spanish, u"en"), c.english);
        }
    }
}

// The counts a report's heading gives: every warning its lines stand for, the cells and
// rows only counted among them.
TEST(ReportWords, FindingsCountEveryRowTheyStandFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string csv = rock_table("Sample,SiO2,FeO", 1500, [](int r) {
        return "S" + std::to_string(r) + ",50," + (r <= 1200 ? "err" : "bad");
    });
    const Dataset dataset = import_geochem_file(write_csv(dir, QStringLiteral("counted.csv"), csv));
    const std::vector<ImportFinding> findings = findings_of(dataset);
    // 1,000 FeO cells named, 500 counted on one line, by their text.
    EXPECT_EQ(dataset.warnings.filter(QStringLiteral(": invalid FeO value '")).size(), 1000);
    EXPECT_EQ(findings_given(findings), dataset.warnings.size() - 1 + 500);
    const QStringList lines = report_lines(findings, u"en");
    EXPECT_TRUE(lines.contains(QStringLiteral("'err' in 1,200 cells of column FeO; read as no value (rows 2 to 1201).")))
        << joined(lines).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("'bad' in 300 cells of column FeO; read as no value (rows 1202 to 1501).")))
        << joined(lines).toStdString();
    EXPECT_FALSE(joined(lines).contains(QStringLiteral("more rows"))) << joined(lines).toStdString();
    // A text in few cells, all named, keeps its lines, which name the rows and samples.
    const Dataset few = import_geochem_file(write_csv(dir, QStringLiteral("few.csv"), "Sample,SiO2\nA,x\nB,x\nC,50\n"));
    EXPECT_EQ(report_lines(findings_of(few), u"en").filter(QStringLiteral("invalid SiO2")).size(), 2);
    // Among a column's counted rows only the cells that give no number are called
    // invalid: values no value of the variable can be, kept as written, are counted as
    // such, with their column's named ones where some were named.
    struct Counted {
        const char* name;
        std::function<std::string(int)> cell;
        QString english;
        QString spanish;
    };
    const Counted counted[] = {
        {"kept.csv", [](int r) { return r > 1050 ? "500" : "err"; },
         QStringLiteral("… and 50 more rows whose SiO2 value is one no SiO2 value can be, kept as written, up to row "
                        "1101."),
         QStringLiteral("… y 50 filas más cuyo valor de SiO2 es uno que SiO2 no puede tener, conservado como está "
                        "escrito, hasta la fila 1101.")},
        {"alternate.csv", [](int r) { return r % 2 == 0 ? "500" : "err"; },
         QStringLiteral("550 SiO2 values are more than 100 wt.%, which no SiO2 value can be; they were kept as "
                        "written (rows 3 to 1101)."),
         QStringLiteral("550 valores de SiO2 son de más de 100 wt.%, un valor que SiO2 no puede tener; se conservaron "
                        "como están escritos (filas 3 a 1101).")},
    };
    for (const Counted& c : counted) {
        SCOPED_TRACE(c.name);
        std::string mixed = "Sample,SiO2\n";
        for (int r = 1; r <= 1100; ++r) mixed += "S" + std::to_string(r) + "," + c.cell(r) + "\n";
        const Dataset dataset = import_geochem_file(write_csv(dir, QString::fromLatin1(c.name), mixed));
        const std::vector<ImportFinding> some_kept = findings_of(dataset);
        const QStringList english = report_lines(some_kept, u"en");
        const QStringList spanish = report_lines(some_kept, u"es");
        EXPECT_TRUE(english.contains(c.english)) << joined(english).toStdString();
        EXPECT_TRUE(spanish.contains(c.spanish)) << joined(spanish).toStdString();
        EXPECT_FALSE(joined(english).contains(QStringLiteral("more rows with invalid"))) << joined(english).toStdString();
        EXPECT_EQ(translate_text(c.spanish, u"en"), c.english);
        // The heading still counts every row: two lines count the 100 rows past those named.
        EXPECT_EQ(findings_given(some_kept), dataset.warnings.size() - 2 + 100);
        EXPECT_EQ(dataset.warnings.filter(QStringLiteral("… and 50 more rows")).size(), 2);
    }
    // A column of more texts than are counted apart: the dataset counts them all invalid,
    // the report in one line with the column's others.
    std::string many = "Sample,SiO2\n";
    for (int r = 1; r <= 1100; ++r)
        many += "S" + std::to_string(r) + "," + (r > 1000 ? "t" + std::to_string(r % 40) : std::string("err")) + "\n";
    const Dataset many_texts = import_geochem_file(write_csv(dir, QStringLiteral("many.csv"), many));
    const QStringList many_lines = report_lines(findings_of(many_texts), u"en");
    EXPECT_TRUE(many_texts.warnings.contains(
        QStringLiteral("… and 100 more rows with invalid SiO2 values, up to row 1101.")));
    EXPECT_TRUE(many_lines.contains(QStringLiteral("100 cells of column SiO2 hold texts that give no number, such as "
                                                   "'t1', 't2', 't3'; read as no value (rows 1002 to 1101).")))
        << joined(many_lines).toStdString();
}

// A file whose fields are divided by spaces is told why no reading was made, and nothing
// a reading would say of it: its header names variables and samples, only not apart.
TEST(ReportWords, AReadingGivenUpIsNotDescribed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CsvRoads roads = through_csv_roads(
        write_csv(dir, QStringLiteral("spaces.csv"), "Sample SiO2 MgO Na2O\nA-1 50.1 8.2 3.1\nA-2 51.3 7.9 3.0\n"));
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
        EXPECT_TRUE(dataset->samples.empty());
        const std::vector<ImportFinding> findings = findings_of(*dataset);
        EXPECT_EQ(report_lines(findings, u"en"),
                  QStringList{QStringLiteral("The file's fields are divided by spaces, which the import does not read "
                                             "as a separator: each line was read as one field. Save the file with "
                                             "commas, semicolons or tabs between its fields and import it again.")});
        EXPECT_EQ(report_lines(findings, u"es"),
                  QStringList{QStringLiteral("Los campos del archivo están separados por espacios, que la importación "
                                             "no lee como separador: cada línea se leyó como un solo campo. Guarde el "
                                             "archivo con comas, puntos y coma o tabuladores entre sus campos e "
                                             "impórtelo de nuevo.")});
    }
}

// A laboratory's export gives each element by several methods: of each kind of finding
// of one column (columns converted from their unit, an element's other columns kept,
// values below detection, a share of censored values) the report says one line that
// names the columns it holds, counted; the dataset's warnings keep one sentence a column.
TEST(ReportWords, OneKindOfColumnFindingIsOneLine)
{
    std::string csv = "Sample";
    const char* elements[] = {"Zn", "Cu", "Ni", "Co"};
    for (const char* e : elements)
        csv += std::string(",") + e + "_ppm_ICP60," + e + "_ppm_ICP61," + e + "_ppb_H2O";
    csv += ",K_pct_ICP60,Ca_pct_ICP60,Mg_pct_ICP60,Ti_pct_ICP60\n";
    for (int r = 1; r <= 6; ++r) {
        csv += "S" + std::to_string(r);
        for (int j = 0; j < 4; ++j)
            csv += "," + ((r + j) % 3 == 0 ? std::string("<5") : std::to_string(10 + r + j)) + "," +
                   std::to_string(11 + r) + "," + std::to_string(5000 + r);
        csv += ",1." + std::to_string(r) + ",2." + std::to_string(r) + ",0." + std::to_string(r) + ",0.0" +
               std::to_string(r) + "\n";
    }
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("4 columns give their values in %: they were converted to ppm (\u00d7 10000) and read as the "
                        "variables named: 'K_pct_ICP60' (K), 'Ca_pct_ICP60' (Ca), 'Mg_pct_ICP60' (Mg), 'Ti_pct_ICP60' "
                        "(Ti)."),
         QStringLiteral("4 columnas dan sus valores en %: se convirtieron a ppm (\u00d7 10000) y se leyeron como las "
                        "variables nombradas: 'K_pct_ICP60' (K), 'Ca_pct_ICP60' (Ca), 'Mg_pct_ICP60' (Mg), "
                        "'Ti_pct_ICP60' (Ti).")},
        {QStringLiteral("4 elements are given by more than one column; each is read from the column named here, and "
                        "the other 8 columns were kept under their own names: Zn = 'Zn_ppm_ICP61', Cu = "
                        "'Cu_ppm_ICP61', Ni = 'Ni_ppm_ICP61', Co = 'Co_ppm_ICP61'."),
         QStringLiteral("4 elementos se dan en más de una columna; cada uno se lee de la columna nombrada aquí, y las "
                        "otras 8 columnas se conservaron con su propio nombre: Zn = 'Zn_ppm_ICP61', Cu = "
                        "'Cu_ppm_ICP61', Ni = 'Ni_ppm_ICP61', Co = 'Co_ppm_ICP61'.")},
        {QStringLiteral("4 columns give values below detection limits (of the values given, column by column: "
                        "Co_ppm_ICP60: 2/6, Cu_ppm_ICP60: 2/6, Ni_ppm_ICP60: 2/6, Zn_ppm_ICP60: 2/6); they were "
                        "handled as half the detection limit (L/2), and the original qualifiers and limits were "
                        "preserved."),
         QStringLiteral("4 columnas dan valores bajo el límite de detección (de los valores dados, columna por "
                        "columna: Co_ppm_ICP60: 2/6, Cu_ppm_ICP60: 2/6, Ni_ppm_ICP60: 2/6, Zn_ppm_ICP60: 2/6); se "
                        "trataron como la mitad del límite de detección (L/2) y se conservaron los calificadores y "
                        "límites originales.")},
        {QStringLiteral("In 4 columns censored values exceed 15% of populated results; simple substitution can bias "
                        "statistics and ratios: Co_ppm_ICP60, Cu_ppm_ICP60, Ni_ppm_ICP60, Zn_ppm_ICP60."),
         QStringLiteral("En 4 columnas los valores censurados superan el 15 % de los resultados informados; una "
                        "sustitución simple puede sesgar estadísticas y cocientes: Co_ppm_ICP60, Cu_ppm_ICP60, "
                        "Ni_ppm_ICP60, Zn_ppm_ICP60.")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CsvRoads roads = through_csv_roads(write_csv(dir, QStringLiteral("qaqc.csv"), csv));
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
        const std::vector<ImportFinding> findings = findings_of(*dataset);
        const QStringList english = report_lines(findings, u"en");
        const QStringList spanish = report_lines(findings, u"es");
        // The sample column's line and one line of each kind.
        EXPECT_EQ(english.size(), 5) << joined(english).toStdString();
        EXPECT_EQ(spanish.size(), english.size());
        for (const auto& [en, es] : lines) {
            EXPECT_TRUE(english.contains(en)) << joined(english).toStdString();
            EXPECT_TRUE(spanish.contains(es)) << joined(spanish).toStdString();
            EXPECT_EQ(translate_text(en, u"es"), es);
            EXPECT_EQ(translate_text(es, u"en"), en);
        }
        // Each column keeps its own sentence, and the heading counts them all.
        EXPECT_EQ(dataset->warnings.filter(QStringLiteral(" was kept under its own name.")).size(), 8);
        EXPECT_EQ(dataset->warnings.filter(QStringLiteral("were reported below detection limits")).size(), 4);
        EXPECT_EQ(findings_given(findings), dataset->warnings.size());
    }
    // Three of a kind or fewer keep their own sentences, which name each column's figures.
    const Dataset few = import_geochem_file(write_csv(
        dir, QStringLiteral("few.csv"), "Sample,Zn_ppm_ICP60,Zn_ppm_ICP61\nS1,<5,12\nS2,11,13\nS3,12,14\n"));
    const QStringList few_lines = report_lines(findings_of(few), u"es");
    EXPECT_TRUE(few_lines.contains(QStringLiteral("Zn se da en más de una columna: 'Zn_ppm_ICP61' se lee como Zn; "
                                                  "'Zn_ppm_ICP60' se conservó con su propio nombre.")))
        << joined(few_lines).toStdString();
}

// Of each kind of finding of one row (an identifier repeated, a row without a name, a
// value no value of its variable can be) and of columns without a header, the report
// says one line that counts them and gives their span; three or fewer keep their own
// lines.
TEST(ReportWords, OneKindOfRowFindingIsOneLine)
{
    std::string csv = "Sample,SiO2,,,,,MgO\n";
    for (const char* name : {"A", "A", "A", "A", "A", "B", "B", "", "", "", ""}) csv += std::string(name) + ",50,1,2,3,4,5\n";
    csv += ",,,,,,\n,,7,,,,\n,,7,,,,\n,,7,,,,\n,,7,,,,\n";
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("4 columns have no header: their values were imported under the names of their places, from "
                        "'Column 3' to 'Column 6'."),
         QStringLiteral("4 columnas no tienen encabezado: sus valores se importaron con el nombre de su posición, de "
                        "'Columna 3' a 'Columna 6'.")},
        {QStringLiteral("5 rows repeat an identifier a row above them gives; each was named with its row added, the "
                        "first as A__row_003 (rows 3 to 8)."),
         QStringLiteral("5 filas repiten un identificador que da una fila anterior; cada una se nombró con su fila "
                        "añadida, la primera como A__row_003 (filas 3 a 8).")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CsvRoads roads = through_csv_roads(write_csv(dir, QStringLiteral("rows.csv"), csv));
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
        const std::vector<ImportFinding> findings = findings_of(*dataset);
        const QStringList english = report_lines(findings, u"en");
        const QStringList spanish = report_lines(findings, u"es");
        for (const auto& [en, es] : lines) {
            EXPECT_TRUE(english.contains(en)) << joined(english).toStdString();
            EXPECT_TRUE(spanish.contains(es)) << joined(spanish).toStdString();
            EXPECT_EQ(translate_text(en, u"es"), es);
        }
        EXPECT_EQ(english.filter(QStringLiteral("duplicate identifier")).size(), 0) << joined(english).toStdString();
        EXPECT_EQ(dataset->warnings.filter(QStringLiteral(": duplicate identifier ")).size(), 5);
        EXPECT_EQ(findings_given(findings), dataset->warnings.size());
    }
    // Values no value of their variable can be, kept as written, of one column.
    const Dataset impossible = import_geochem_file(write_csv(
        dir, QStringLiteral("impossible.csv"),
        "Sample,SiO2,MgO\nA,145,8\nB,146,8\nC,147,8\nD,148,8\nE,50,8\nF,149,8\n"));
    const std::vector<ImportFinding> impossible_findings = findings_of(impossible);
    EXPECT_TRUE(report_lines(impossible_findings, u"en")
                    .contains(QStringLiteral("5 SiO2 values are more than 100 wt.%, which no SiO2 value can be; they "
                                             "were kept as written (rows 2 to 7).")))
        << joined(report_lines(impossible_findings, u"en")).toStdString();
    EXPECT_TRUE(report_lines(impossible_findings, u"es")
                    .contains(QStringLiteral("5 valores de SiO2 son de más de 100 wt.%, un valor que SiO2 no puede "
                                             "tener; se conservaron como están escritos (filas 2 a 7).")))
        << joined(report_lines(impossible_findings, u"es")).toStdString();
    EXPECT_EQ(impossible.warnings.filter(QStringLiteral("it was kept as written")).size(), 5);
    // Three repeated identifiers keep their lines, which name each row.
    const Dataset few =
        import_geochem_file(write_csv(dir, QStringLiteral("few.csv"), "Sample,SiO2\nA,50\nA,51\nA,52\nA,53\nB,54\n"));
    const QStringList few_lines = report_lines(findings_of(few), u"es");
    EXPECT_TRUE(few_lines.contains(QStringLiteral("Fila 5: identificador duplicado 'A' resuelto como A__row_005.")))
        << joined(few_lines).toStdString();
}

// A column whose cells each hold a text of their own (two readings typed in one cell)
// is one line, its cells counted and a few texts shown, named or only counted; a column
// of few such cells keeps a line a cell, which names its row and sample.
TEST(ReportWords, AColumnsCellsOfManyTextsAreOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        int rows;
        QString english;
        QString spanish;
    };
    const Case cases[] = {
        {"named.csv", 8,
         QStringLiteral("8 cells of column SiO2 hold texts that give no number, such as '1.1  2.1', '1.2  2.2', "
                        "'1.3  2.3'; read as no value (rows 2 to 9)."),
         QStringLiteral("8 celdas de la columna SiO2 contienen textos que no dan un número, como '1.1  2.1', '1.2  "
                        "2.2', '1.3  2.3'; se leyeron sin valor (filas 2 a 9).")},
        // 1,000 named, 32 texts counted apart, the rest counted as others: one line still.
        {"counted.csv", 1100,
         QStringLiteral("1,100 cells of column SiO2 hold texts that give no number, such as '1.1  2.1', '1.2  2.2', "
                        "'1.3  2.3'; read as no value (rows 2 to 1101)."),
         QStringLiteral("1100 celdas de la columna SiO2 contienen textos que no dan un número, como '1.1  2.1', "
                        "'1.2  2.2', '1.3  2.3'; se leyeron sin valor (filas 2 a 1101).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string csv = "Sample,SiO2,MgO\n";
        for (int r = 1; r <= c.rows; ++r)
            csv += "S" + std::to_string(r) + ",1." + std::to_string(r) + "  2." + std::to_string(r) + "," +
                   (r <= 2 ? "x" + std::to_string(r) : std::string("8")) + "\n";
        const Dataset dataset = import_geochem_file(write_csv(dir, QString::fromLatin1(c.name), csv));
        const std::vector<ImportFinding> findings = findings_of(dataset);
        const QStringList english = report_lines(findings, u"en");
        const QStringList spanish = report_lines(findings, u"es");
        EXPECT_TRUE(english.contains(c.english)) << joined(english).toStdString();
        EXPECT_TRUE(spanish.contains(c.spanish)) << joined(spanish).toStdString();
        EXPECT_EQ(english.filter(QStringLiteral("SiO2")).size(), 1) << joined(english).toStdString();
        EXPECT_EQ(translate_text(c.english, u"es"), c.spanish);
        // Two MgO cells keep their lines; the dataset keeps every cell's sentence.
        EXPECT_EQ(english.filter(QStringLiteral(": invalid MgO value 'x")).size(), 2) << joined(english).toStdString();
        EXPECT_EQ(dataset.warnings.filter(QStringLiteral(": invalid SiO2 value '")).size(), std::min(c.rows, 1000));
        EXPECT_EQ(findings_given(findings), findings_given(findings_of(dataset)));
    }
}

// A workbook of a sheet a month says the same of most sheets: a line that more than three
// sheets each say word for word is one line naming the sheets, in the place of the first.
TEST(ReportWords, TheSameLineOfManySheetsIsOneLine)
{
    std::vector<ImportFinding> findings;
    const QStringList sheets{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr")};
    for (const QString& sheet : sheets) {
        findings.push_back(sentence_finding(u'[' + sheet + QStringLiteral("] Missing sample name column.")));
        if (sheet != sheets.back())
            findings.push_back(sentence_finding(u'[' + sheet + QStringLiteral("] Detected sample column: 'Sample'")));
        findings.push_back(sentence_finding(u'[' + sheet + QStringLiteral("] Row 7: missing sample name.")));
    }
    const QStringList english = report_lines(findings, u"en");
    const QStringList spanish = report_lines(findings, u"es");
    const QStringList expected_english{
        QStringLiteral("In 4 sheets (Jan, Feb, Mar, Apr): Missing sample name column."),
        QStringLiteral("[Jan] Detected sample column: 'Sample'"),
        QStringLiteral("In 4 sheets (Jan, Feb, Mar, Apr): Row 7: missing sample name."),
        QStringLiteral("[Feb] Detected sample column: 'Sample'"),
        QStringLiteral("[Mar] Detected sample column: 'Sample'"),
    };
    EXPECT_EQ(english, expected_english);
    EXPECT_EQ(spanish.front(), QStringLiteral("En 4 hojas (Jan, Feb, Mar, Apr): Falta la columna de nombre de muestra."));
    EXPECT_EQ(spanish.size(), english.size());
    // Each sheet's findings are kept whole: the heading counts them all.
    EXPECT_EQ(findings_given(findings), 11);
}

// The user's choice to skip a table is said as one, of a file or of a sheet, and the
// window tells it from a fault by its code.
TEST(ReportWords, ASkippedTableIsTheUsersChoice)
{
    const HeaderKeyedRows rows{{{QStringLiteral("Lab"), QStringLiteral("L1")}, {QStringLiteral("SiO2"), QStringLiteral("50")}}};
    ImportOptions skip;
    skip.skip_sheets = {QStringLiteral("lab"), QStringLiteral("Hoja1")};
    struct Case {
        QString sheet;
        QString english;
        QString spanish;
    };
    for (const Case& c : {Case{QString(), QStringLiteral("File skipped by user."), QStringLiteral("Archivo omitido por el usuario.")},
                          Case{QStringLiteral("Hoja1"), QStringLiteral("[Hoja1] Sheet skipped by user."),
                               QStringLiteral("[Hoja1] Hoja omitida por el usuario.")}}) {
        SCOPED_TRACE(c.english.toStdString());
        const Dataset skipped =
            dataset_from_rows(rows, {.dataset_name = QStringLiteral("lab"), .sheet_name = c.sheet, .options = skip});
        EXPECT_TRUE(skipped.samples.empty());
        EXPECT_TRUE(holds_finding(skipped, FindingCode::SkippedByUser));
        EXPECT_EQ(report_lines(findings_of(skipped), u"en"), QStringList{c.english});
        EXPECT_EQ(report_lines(findings_of(skipped), u"es"), QStringList{c.spanish});
    }
}

// Every sentence the import composes of the suite's own files, on every road, has its
// Spanish form: a new warning without its row in the interface text table fails here.
TEST(ReportWords, EverySentenceOfTheSuitesFilesHasItsSpanish)
{
    QStringList files;
    for (const QString& folder : {QStringLiteral(VARONITE_FIXTURES_DIR), QStringLiteral(VARONITE_SOURCE_DIR "/bench/value_gate/cases")}) {
        QDirIterator it(folder, {QStringLiteral("*.csv"), QStringLiteral("*.xlsx")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
    }
    files.sort();
    ASSERT_GT(files.size(), 40);
    QStringList untranslated;
    QStringList names_translated;
    int sentences = 0;
    // The headers of the file being walked: a name the file wrote, quoted in a sentence,
    // stands as written in both languages (a name the import makes, "Column 3", is the
    // program's and follows the language).
    QStringList headers;
    const auto check = [&](const QString& file, const QString& english, const QString& spanish) {
        ++sentences;
        const QString where = QDir(QStringLiteral(VARONITE_SOURCE_DIR)).relativeFilePath(file) + QStringLiteral(": ");
        if (spanish == english && holds_words(english)) untranslated.append(where + english);
        for (const QString& header : headers) {
            if (is_place_column_name(header)) continue;
            const QString quoted = quoted_text(header);
            if (english.contains(quoted) && !spanish.contains(quoted))
                names_translated.append(where + header + QStringLiteral(" in: ") + spanish);
        }
    };
    for (const QString& file : files) {
        std::vector<Dataset> datasets;
        try {
            datasets = import_geochem_datasets(file, std::nullopt);
        } catch (const VaroniteError&) {
            continue;  // a file the suite holds to be refused: its error is the window's words
        }
        for (const Dataset& dataset : datasets) {
            headers = dataset.imported_columns;
            const std::vector<ImportFinding> findings = findings_of(dataset);
            for (const ImportFinding& finding : findings) check(file, finding.english(), finding.sentence(u"es"));
            // And the report's lines, which group findings into sentences of their own.
            const QStringList english = report_lines(findings, u"en");
            const QStringList spanish = report_lines(findings, u"es");
            for (qsizetype i = 0; i < english.size() && i < spanish.size(); ++i) check(file, english[i], spanish[i]);
        }
        headers.clear();
        if (!file.endsWith(QStringLiteral(".xlsx"))) continue;
        // The Excel review: what each sheet's reading says, what leaves it out or blocks it,
        // and the warnings of what it imports.
        WorkbookGrid grid;
        try {
            grid = read_workbook_grid_fast(file);
        } catch (const VaroniteError&) {
            continue;
        }
        const WorkbookProposal proposal = propose_workbook(grid);
        for (std::size_t i = 0; i < proposal.sheets.size(); ++i) {
            const SheetProposal& sheet = proposal.sheets[i];
            for (const QString& diagnostic : sheet.analysis.diagnostics) check(file, diagnostic, translate_text(diagnostic, u"es"));
            if (sheet.schema)
                for (const ImportDiagnostic& diagnostic : sheet.schema->diagnostics)
                    check(file, diagnostic.message, translate_text(diagnostic.message, u"es"));
            if (sheet.without_analyses) check(file, *sheet.without_analyses, translate_text(*sheet.without_analyses, u"es"));
            for (const ImportFinding& fault : proposal.states[i].faults) check(file, fault.english(), fault.sentence(u"es"));
        }
        if (!proposal.importable()) continue;
        try {
            for (const Dataset& dataset : import_excel_with_recipes(file, proposal.recipes(), {.workbook = &grid})) {
                headers = dataset.imported_columns;
                for (const ImportFinding& finding : findings_of(dataset)) check(file, finding.english(), finding.sentence(u"es"));
            }
            headers.clear();
        } catch (const VaroniteError&) {
        }
    }
    EXPECT_GT(sentences, 200);
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.size() << " sentence(s) without Spanish:\n"
                                        << untranslated.join(u'\n').toStdString();
    EXPECT_TRUE(names_translated.isEmpty()) << names_translated.size() << " file's name(s) translated:\n"
                                            << names_translated.join(u'\n').toStdString();
}
