// The report of a file as the window lists it, in either language, on every road: a
// count in the reader's grouping with the rows it spans, a mineral's formula told once
// whatever the sheets, the columns kept as written with why, a title's unit given only
// to what it speaks for, and a table of one result per line that names the columns its
// samples and its converted units come from.

#include "core/import_findings.h"
#include "core/interface_text.h"
#include "data_io/builder/row_warnings.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

const QString kNbsp = QString(QChar(0x00A0));

// The report of a road as the window lists it: every dataset's findings, in order.
QStringList report_of(const FileRoad& road, QStringView language)
{
    std::vector<ImportFinding> findings;
    for (const Dataset& dataset : road.datasets) {
        std::vector<ImportFinding> own = findings_of(dataset);
        findings.insert(findings.end(), own.begin(), own.end());
    }
    return report_lines(findings, language);
}

qsizetype lines_holding(const QStringList& lines, const QString& words)
{
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

std::string shown(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// A rock's analyses, one row each; `cells` gives the cells past the sample's name.
Rows rock(const std::vector<std::string>& header, int rows, const std::function<std::vector<std::string>(int)>& cells)
{
    Rows out{header};
    for (int r = 1; r <= rows; ++r) {
        std::vector<std::string> row{"R" + std::to_string(r)};
        for (std::string& cell : cells(r)) row.push_back(std::move(cell));
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

// Every sentence that counts with a grouped place-holder reads its count in the
// reader's grouping, of four, five and seven digits, and back: Spanish leaves four
// digits together and groups from five with a no-break space, as its other counts do.
TEST(ReportSentencesRoads, EveryGroupedCountReadsInTheReadersGrouping)
{
    static const QRegularExpression place(QStringLiteral("%([~#^@]?)([1-9])"));
    const struct {
        const char* english;
        QString spanish;
    } counts[] = {{"1,300", QStringLiteral("1300")},
                  {"12,345", QStringLiteral("12") + kNbsp + QStringLiteral("345")},
                  {"1,234,567", QStringLiteral("1") + kNbsp + QStringLiteral("234") + kNbsp + QStringLiteral("567")}};
    int frames = 0;
    for (const auto& [english, spanish] : interface_text_pairs()) {
        if (!english.contains(QStringLiteral("%#")) || english.contains(QStringLiteral("%~"))
            || english.contains(QStringLiteral("%^")) || english.contains(QStringLiteral("%@")))
            continue;
        ++frames;
        for (const auto& count : counts) {
            // The other places hold data as a sentence quotes it.
            QStringList values;
            for (int n = 1; n <= 9; ++n) values << QStringLiteral("'v%1'").arg(n);
            QString filled = english;
            QString expected = spanish;
            for (QString* side : {&filled, &expected}) {
                QString out;
                qsizetype from = 0;
                for (auto m = place.globalMatch(*side); m.hasNext();) {
                    const QRegularExpressionMatch p = m.next();
                    out += side->sliced(from, p.capturedStart() - from);
                    const bool grouped = p.captured(1) == u"#";
                    out += grouped ? (side == &filled ? QString::fromLatin1(count.english) : count.spanish)
                                   : values[p.captured(2).toInt() - 1];
                    from = p.capturedEnd();
                }
                *side = out + side->sliced(from);
            }
            SCOPED_TRACE(filled.toStdString());
            EXPECT_EQ(translate_text(filled, u"es"), expected);
            EXPECT_EQ(translate_text(expected, u"en"), filled);
        }
    }
    EXPECT_GT(frames, 50);
}

// A laboratory's codes for no value, told with their rows, in the reader's grouping: a
// count of four digits and of five, one column and two, one row and many.
TEST(ReportSentencesRoads, ACodesCountAndItsRowsReadInEitherLanguage)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        Rows rows;
        QString english;
        QString spanish;
    };
    const std::vector<std::string> header{"Sample", "SiO2", "FeO", "MgO", "Na2O", "K2O"};
    const Case cases[] = {
        {"four digits", rock(header, 1400, [](int r) { return std::vector<std::string>{"50.1", r <= 1300 ? "-" : "8.2", "6.1", "3.1", "1.2"}; }),
         QStringLiteral("Column 'FeO': 1,300 cell(s) written '-' say the value was not measured: read as no value "
                        "(rows 2 to 1301)."),
         QStringLiteral("Columna 'FeO': 1300 celda(s) escritas '-' dicen que el valor no se midió: se leyeron como sin "
                        "valor (filas 2 a 1301).")},
        {"five digits in two columns",
         rock(header, 10200, [](int r) {
             return std::vector<std::string>{"50.1", r > 5000 ? "NA" : "8.2", r > 5100 ? "NA" : "6.1", "3.1", "1.2"};
         }),
         QStringLiteral("Columns 'FeO', 'MgO': 10,300 cell(s) written 'NA' say the value was not measured: read as no "
                        "value (rows 5002 to 10201)."),
         QStringLiteral("Columnas 'FeO', 'MgO': 10") + kNbsp
             + QStringLiteral("300 celda(s) escritas 'NA' dicen que el valor no se midió: se leyeron como sin valor "
                              "(filas 5002 a 10201).")},
        {"one cell", rock(header, 5, [](int r) { return std::vector<std::string>{"50.1", r == 3 ? "n.d." : "8.2", "6.1", "3.1", "1.2"}; }),
         QStringLiteral("Column 'FeO': 1 cell(s) written 'n.d.' say the value lies below a limit the laboratory names "
                        "without its figure: read as below detection, without a value (row 4)."),
         QStringLiteral("Columna 'FeO': 1 celda(s) escritas 'n.d.' dicen que el valor está bajo un límite que el "
                        "laboratorio nombra sin su cifra: se leyeron como bajo el límite de detección, sin valor (fila 4).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, c.what, c.rows, [&](const FileRoad& road) {
            const QString sheet = road.workbook ? QStringLiteral("[Datos] ") : QString();
            EXPECT_TRUE(report_of(road, u"en").contains(sheet + c.english)) << shown(report_of(road, u"en"));
            EXPECT_TRUE(report_of(road, u"es").contains(sheet + c.spanish)) << shown(report_of(road, u"es"));
        });
    }
}

// A mineral's formula beside its oxides is told in one line, naming every kind of its
// columns once, whichever of them the line names first; fourteen sheets that each say
// it are one line naming the sheets. A water's dissolved gas is told as one, not as
// unknown words after a name too.
TEST(ReportSentencesRoads, AFormulaAndAGasAreEachToldOnce)
{
    QTemporaryDir dir;
    const Rows probe{{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "Si_cation", "Ti_cation",
                      "Al_cation", "Fe_cation", "Mg_cation", "Ca_cation", "Si_T", "Al_T", "Ca_B"},
                     {"P1", "52.1", "0.4", "2.1", "8.2", "16.3", "20.1", "0.3", "0.01", "1.93", "0.01", "0.09", "0.25",
                      "0.9", "0.8", "1.9", "0.1", "0.8"},
                     {"P2", "51.8", "0.5", "2.4", "8.5", "16.1", "20.3", "0.3", "0.02", "1.92", "0.01", "0.1", "0.26",
                      "0.89", "0.81", "1.9", "0.1", "0.8"}};
    on_every_road(dir, "one sheet", probe, [](const FileRoad& road) {
        for (const char* language : {"en", "es"}) {
            const QStringList lines = report_of(road, QString::fromLatin1(language));
            EXPECT_EQ(lines_holding(lines, QStringLiteral("'Si_cation'")), 1) << road.name << "\n" << shown(lines);
            EXPECT_EQ(lines_holding(lines, QStringLiteral("'Fe_cation'")), 0) << road.name << "\n" << shown(lines);
            EXPECT_EQ(lines_holding(lines, QStringLiteral("'Si_T'")), 1) << road.name << "\n" << shown(lines);
        }
        EXPECT_EQ(lines_holding(report_of(road, u"en"), QStringLiteral("words after it")), 0);
        EXPECT_TRUE(report_of(road, u"es").contains(
            (road.workbook ? QStringLiteral("[Datos] ") : QString())
            + QStringLiteral("6 columnas 'Si_cation', 'Ti_cation', 'Al_cation', … dan la fórmula de un mineral "
                             "calculada a partir de sus óxidos (cationes, aniones u oxígenos), no las concentraciones "
                             "de la muestra: se conservaron con sus propios nombres.")))
            << shown(report_of(road, u"es"));
    });
    std::vector<std::pair<std::string, Rows>> sheets;
    for (int s = 1; s <= 14; ++s) sheets.emplace_back("Grain " + std::to_string(s), probe);
    for (const FileRoad& road : every_road_of_file(write_sheets(dir, QStringLiteral("fourteen.xlsx"), sheets))) {
        const QStringList english = report_of(road, u"en");
        EXPECT_EQ(lines_holding(english, QStringLiteral("give a mineral's formula")), 1) << road.name << "\n" << shown(english);
        EXPECT_EQ(lines_holding(english, QStringLiteral("words after it")), 0) << road.name << "\n" << shown(english);
        const QStringList spanish = report_of(road, u"es");
        const QStringList formula = spanish.filter(QStringLiteral("'Si_cation'"));
        ASSERT_EQ(formula.size(), 1) << road.name << "\n" << shown(spanish);
        EXPECT_TRUE(formula.front().startsWith(QStringLiteral("En 14 hojas (Grain 1, Grain 2,"))) << shown(spanish);
    }
    const Rows water{{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)", "SO4 (mg/L)", "Hydrogen Sulfide (mg/L)"},
                     {"W1", "25", "5", "8", "10", "15", "0.4"},
                     {"W2", "27", "6", "9", "12", "14", "0.2"}};
    on_every_road(dir, "gas", water, [](const FileRoad& road) {
        for (const char* language : {"en", "es"}) {
            const QStringList lines = report_of(road, QString::fromLatin1(language));
            EXPECT_EQ(lines_holding(lines, QStringLiteral("'Hydrogen Sulfide (mg/L)'")), 1) << road.name << "\n" << shown(lines);
        }
        EXPECT_EQ(lines_holding(report_of(road, u"en"), QStringLiteral("give a gas dissolved in the water")), 1);
    });
}

// Bare columns of elements, oxides and a loss on ignition, which the import reads only
// with a unit, keep their figures as written, named once with why, where the variables'
// bare columns beside them are read in their own units, which the line says only where
// such columns stand. A kept column's cells written 'NA' are told in a line of their own,
// never among the columns read, whose 'NA' cells keep theirs.
TEST(ReportSentencesRoads, TheColumnsKeptAsWrittenAreNamedWithWhy)
{
    QTemporaryDir dir;
    const Rows greenstone = rock({"Sample", "SiO2", "Na2O", "K2O", "Ba", "Co", "Cr", "Cu", "Ni", "Rb", "Sr", "V", "Zn", "Zr",
                                  "LOI"},
                                 4, [](int r) {
                                     return std::vector<std::string>{"50.1", "3.1", "1.2", r == 3 ? "NA" : "320", "45",
                                                                     "300", r == 2 ? "NA" : "60", "120", "20", "410",
                                                                     "210", "80", "150", r >= 3 ? "NA" : "1.2"};
                                 });
    on_every_road(dir, "greenstone", greenstone, [](const FileRoad& road) {
        const QString sheet = road.workbook ? QStringLiteral("[Datos] ") : QString();
        const QStringList english = report_of(road, u"en");
        const QStringList spanish = report_of(road, u"es");
        EXPECT_TRUE(english.contains(
            sheet + QStringLiteral("7 columns 'Co', 'Cr', 'Cu', 'Ni', 'V', 'Zn', 'LOI' name elements, oxides or a "
                                   "loss on ignition that the import reads only with a unit (in the header or a "
                                   "units row, or, for a name of more than one letter, the sheet's or the file's "
                                   "name), and give none: their figures were kept as the file writes them, under "
                                   "their own names and with no unit. The variables' columns beside them that give "
                                   "no unit either were read in those variables' own units (oxides in wt.%, trace "
                                   "elements in ppm, a water's ions in mg/L).")))
            << shown(english);
        EXPECT_TRUE(spanish.contains(
            sheet + QStringLiteral("7 columnas 'Co', 'Cr', 'Cu', 'Ni', 'V', 'Zn', 'LOI' nombran elementos, óxidos o "
                                   "una pérdida por calcinación que la importación lee solo con una unidad (en el "
                                   "encabezado o una fila de unidades, o, para un nombre de más de una letra, el "
                                   "nombre de la hoja o del archivo), y no dan ninguna: sus cifras se conservaron "
                                   "tal como están escritas en el archivo, con sus propios nombres y sin unidad. Las "
                                   "columnas de variables a su lado que tampoco dan unidad se leyeron en la unidad "
                                   "propia de cada variable (los óxidos en wt.%, los elementos traza en ppm, los "
                                   "iones de un agua en mg/L).")))
            << shown(spanish);
        // The read column's code, beside the kept columns' codes, each in its own line.
        EXPECT_TRUE(english.contains(sheet + QStringLiteral("Column 'Ba': 1 cell(s) written 'NA' say the value was not "
                                                            "measured: read as no value (row 4).")))
            << shown(english);
        EXPECT_TRUE(english.contains(sheet + QStringLiteral("Column(s) 'Cu', 'LOI', kept as written: 3 cell(s) written "
                                                            "'NA' say the value was not measured, and give no figure (rows 3 to 5).")))
            << shown(english);
        EXPECT_TRUE(spanish.contains(sheet + QStringLiteral("La(s) columna(s) 'Cu', 'LOI', conservadas tal como están "
                                                            "escritas: 3 celda(s) escritas 'NA' dicen que el valor no se "
                                                            "midió, y no dan cifra (filas 3 a 5).")))
            << shown(spanish);
        EXPECT_EQ(lines_holding(english, QStringLiteral("'Cu'")), 2) << shown(english);
    });
    // A spinel's minor oxides beside its read oxides, all of them bare.
    const Rows spinel = rock({"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "Cr2O3", "NiO", "V2O3"}, 3,
                             [](int) { return std::vector<std::string>{"0.1", "0.3", "25.1", "18.2", "14.1", "41.2", "0.2", "0.3"}; });
    on_every_road(dir, "spinel", spinel, [](const FileRoad& road) {
        EXPECT_TRUE(says(road, QStringLiteral("3 columns 'Cr2O3', 'NiO', 'V2O3' name elements, oxides or a loss on "
                                              "ignition that the import reads only with a unit")))
            << traced(road);
        EXPECT_TRUE(says(road, QStringLiteral("The variables' columns beside them that give no unit either were read "
                                              "in those variables' own units")))
            << traced(road);
    });
    // Without the variables' bare columns beside them, the line says only why they stay;
    // the same columns with a unit are read, and no line keeps them.
    const Rows named = rock({"Sample", "SiO2 (wt%)", "Na2O (wt%)", "K2O (wt%)", "Ba (ppm)", "Zn", "Co (ppm)", "LOI (wt%)"},
                            3, [](int) { return std::vector<std::string>{"50.1", "3.1", "1.2", "320", "80", "45", "1.2"}; });
    on_every_road(dir, "units given", named, [](const FileRoad& road) {
        EXPECT_TRUE(says(road, QStringLiteral("Column 'Zn' names an element, an oxide or a loss on ignition that the "
                                              "import reads only with a unit (in its header or a units row, or, for "
                                              "a name of more than one letter, the sheet's or the file's name), and "
                                              "gives none: its figures were kept as the file writes them, under its "
                                              "own name and with no unit.")))
            << traced(road);
        EXPECT_FALSE(says(road, QStringLiteral("The variables' columns beside"))) << traced(road);
        EXPECT_FALSE(says(road, QStringLiteral("'Co (ppm)'"))) << traced(road);
    });
    // A water's bare metals under a units row of mg/L, their variables' own unit: read as
    // they stand, and no line says they give none.
    const Rows water{{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Fe", "Mn"},
                     {"-", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"},
                     {"W1", "25", "5", "8", "10", "15", "0.3", "0.05"},
                     {"W2", "27", "6", "9", "12", "14", "0.2", "0.04"}};
    on_every_road(dir, "units row", water, [](const FileRoad& road) {
        EXPECT_FALSE(says(road, QStringLiteral("'Fe'"))) << traced(road);
        const Sample* well = sample_named(road, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << road.name;
        EXPECT_NEAR(stored(*well, QStringLiteral("Fe")).value_or(-1.0), 0.3, 1e-12) << road.name;
    });
}

// A title right above the header gives its unit only to what it speaks for: the oxides
// it names, the variables of the unit's kind where it names none, the trace elements it
// names. Never a trace element beside the oxides a per cent.
TEST(ReportSentencesRoads, ATitlesUnitSpeaksOnlyForWhatItNames)
{
    const auto titled = [](const std::string& title) {
        return Rows{{title},
                    {"Sample", "SiO2", "TiO2", "Al2O3", "Na2O", "K2O", "Ba"},
                    {"A1", "50.1", "1.2", "15.3", "3.1", "1.2", "320"},
                    {"A2", "55.2", "0.9", "16.1", "3.5", "1.9", "610"}};
    };
    const std::vector<StoredValue> as_written{{"A1", "SiO2", 50.1}, {"A1", "Ba", 320.0}, {"A2", "Ba", 610.0}};
    check_every_road(
        {
            {"a title naming the oxides", titled("All oxides in wt%"), as_written, "", "ppm, which no Ba value can be"},
            {"a title naming nothing", titled("Whole-rock analyses (wt%)"), as_written, "", "ppm, which no Ba value can be"},
            {"a title naming a trace element", titled("Ba in ppb"),
             {{"A1", "SiO2", 50.1}, {"A1", "Ba", 0.32}, {"A2", "Ba", 0.61}}, "gives Ba in ppb"},
            {"a title naming the trace elements", titled("Trace elements (ppb)"),
             {{"A1", "SiO2", 50.1}, {"A1", "TiO2", 1.2}, {"A1", "Ba", 0.32}}, "gives Ba in ppb"},
            // A unit no oxide takes from a title, over oxides alone: they keep their figures.
            {"a trace element's unit over oxides", titled("Concentrations (ppm)"), as_written, "", "converted to wt.%"},
        },
        QStringLiteral("title_unit"), variable_value);
}

// A table of one result per line whose samples are its sites' visits names the columns
// that make them, never a column it lacks, and says of each parameter given in two
// units which, from which unit to which.
TEST(ReportSentencesRoads, ALongTableNamesItsVisitsAndItsConversions)
{
    QTemporaryDir dir;
    Rows lines{{"site", "date", "parameter", "value", "unit"}};
    for (const char* site : {"Well 1", "Well 2"})
        for (const char* date : {"2019-05-01", "2019-09-01"}) {
            lines.push_back({site, date, "Calcium", "25", "mg/l"});
            lines.push_back({site, date, "Sodium", "8", "mg/l"});
            lines.push_back({site, date, "Lead", std::string(date) == "2019-05-01" ? "0.004" : "3", std::string(date) == "2019-05-01" ? "mg/l" : "ug/l"});
        }
    lines.push_back({"Well 3", "2019-05-01", "Lead", "0.002", "mg/l"});
    lines.push_back({"Well 3", "2019-05-01", "Calcium", "30", "mg/l"});
    on_every_road(dir, "visits", lines, [](const FileRoad& road) {
        const QString sheet = road.workbook ? QStringLiteral("[Datos] ") : QString();
        const QStringList english = report_of(road, u"en");
        const QStringList spanish = report_of(road, u"es");
        EXPECT_FALSE(english.join(u'\n').contains(QStringLiteral("'Sample'"))) << road.name << "\n" << shown(english);
        // The line of how the table was read names the visits' columns, and no other line
        // tells them again.
        EXPECT_EQ(lines_holding(english, QStringLiteral("named by its site (column 'site') and its date ('date')")), 1)
            << road.name << "\n" << shown(english);
        EXPECT_EQ(lines_holding(spanish, QStringLiteral("nombrada por su sitio (columna 'site') y su fecha ('date')")), 1)
            << road.name << "\n" << shown(spanish);
        EXPECT_EQ(lines_holding(english, QStringLiteral("The samples are the visits of the sites")), 0)
            << road.name << "\n" << shown(english);
        EXPECT_TRUE(english.contains(sheet + QStringLiteral("2 row(s) give their parameter in another unit than most of "
                                                            "its rows, and their figures were converted to that unit: "
                                                            "'Lead' in 2 row(s) from ug/l to mg/l.")))
            << road.name << "\n" << shown(english);
        EXPECT_TRUE(spanish.contains(sheet + QStringLiteral("2 fila(s) dan su parámetro en otra unidad que la mayoría de "
                                                            "sus filas, y sus cifras se convirtieron a esa unidad: 'Lead' "
                                                            "en 2 fila(s) de ug/l a mg/l.")))
            << road.name << "\n" << shown(spanish);
        const Sample* visit = sample_named(road, QStringLiteral("Well 1 2019-09-01"));
        ASSERT_NE(visit, nullptr) << road.name;
        EXPECT_NEAR(stored(*visit, QStringLiteral("Pb")).value_or(-1.0), 0.003, 1e-9);
    });
}
