// How a number is read on every road: a workbook's number cell is its number, whatever
// its sheet's texts write; a text is read as its own column writes numbers, and failing
// that as its file does; and no reading a variable's values cannot have is taken (an
// oxide over 100 wt.%, a trace element over a million ppm, a negative concentration, a
// row whose major oxides add up to more than 120 %): the other reading is taken where it
// is possible, or else the value is left missing and named.

#include "csv_roads.h"
#include "data_io/entry/geochem_import.h"
#include "package_builder.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;
using namespace varonite::testing::table_roads;

namespace {

// A value expected of one sample: none for a value left missing.
struct Expected {
    const char* sample;
    const char* key;
    std::optional<double> value;
};

void expect_values(const Dataset& dataset, const std::vector<Expected>& expected)
{
    const std::string warnings = all_warnings(dataset).toStdString();
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.sample) + " " + e.key);
        const Sample* sample = sample_named(dataset, QString::fromUtf8(e.sample));
        ASSERT_NE(sample, nullptr) << warnings;
        const std::optional<double> value = stored(*sample, QString::fromUtf8(e.key));
        if (!e.value) {
            EXPECT_FALSE(value) << *value << "\n" << warnings;
        } else {
            ASSERT_TRUE(value) << warnings;
            EXPECT_NEAR(*value, *e.value, 1e-9 * std::abs(*e.value)) << warnings;
        }
    }
}

// The same rows as a one-sheet workbook ("Datos") whose every cell is a text, as a
// spreadsheet holds a table pasted as text: the workbook roads then read texts as the
// CSV roads do.
QString text_workbook(const QTemporaryDir& dir, const QString& name, const Rows& rows)
{
    std::string sheet_data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        sheet_data += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].empty()) continue;
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            sheet_data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xml_escaped(rows[r][c]) + "</t></is></c>";
        }
        sheet_data += "</row>";
    }
    return write_any_reader_workbook(dir, name, {AnyReaderSheet{"Datos", worksheet_xml(sheet_data)}});
}

std::string delimited(const Rows& rows, char delimiter)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            const bool quoted = row[c].find(delimiter) != std::string::npos;
            text += (c == 0 ? "" : std::string(1, delimiter)) + (quoted ? "\"" + row[c] + "\"" : row[c]);
        }
        text += '\n';
    }
    return text;
}

// The CSV roads of the rows written with `delimiter`, and the workbook roads of the
// same rows as texts.
std::vector<std::pair<std::string, Dataset>> text_roads(const QTemporaryDir& dir, const QString& stem, const Rows& rows,
                                                        char delimiter)
{
    std::vector<std::pair<std::string, Dataset>> roads;
    CsvRoads csv = through_csv_roads(write_csv(dir, stem + QStringLiteral(".csv"), delimited(rows, delimiter)));
    EXPECT_EQ(csv.quick.size(), 1u);
    EXPECT_EQ(csv.import.size(), 1u);
    if (csv.quick.empty() || csv.import.empty()) return roads;
    roads.emplace_back("csv window", std::move(csv.quick.front()));
    roads.emplace_back("csv file", std::move(csv.import.front()));
    roads.emplace_back("csv rows", std::move(csv.rows));
    const QString book = text_workbook(dir, stem + QStringLiteral(".xlsx"), rows);
    std::vector<Dataset> quick = import_geochem_datasets(book);
    std::vector<Dataset> general = detail::datasets_from_xlsx_rows(book, std::nullopt);
    EXPECT_EQ(quick.size(), 1u);
    EXPECT_EQ(general.size(), 1u);
    if (!quick.empty()) roads.emplace_back("workbook quick", std::move(quick.front()));
    if (!general.empty()) roads.emplace_back("workbook rows", std::move(general.front()));
    FirstProposalImport review = import_first_proposal(book);
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    if (review.errors.isEmpty()) roads.emplace_back("review", std::move(review.dataset));
    return roads;
}

bool any_warning_holds(const Dataset& dataset, const QString& words)
{
    for (const QString& warning : dataset.warnings)
        if (warning.contains(words)) return true;
    return false;
}

// Number cells beside limits written with a decimal comma ("<0,8"), as a water
// laboratory's sheet holds them, and a column of integers whose one decimal number
// ("1.037") has three decimals. A workbook's number cell is the number it holds; the CSV
// file of the same texts reads a point before three digits in a column of decimal
// commas as thousands, and a column that shows no mark as its file does.
TEST(ValueNetRoads, AWorkbookNumberCellIsItsNumberBesideTextsWithDecimalCommas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "Ce", "Sn", "Sc", "V", "Ba"},
                    {"W-1", "1.566", "<0,8", "2.596", "<0,8", "1037"},
                    {"W-2", "<0,8", "1.902", "<0,8", "1.401", "1.037"},
                    {"W-3", "3", "<0,8", "4", "<0,8", "250"}};
    const std::vector<Road> roads = every_road(write_table(dir, QStringLiteral("limites_coma"), rows));
    ASSERT_EQ(roads.size(), 6u);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.workbook) {
            expect_values(road.dataset, {{"W-1", "Ce", 1.566},
                                         {"W-2", "Sn", 1.902},
                                         {"W-1", "Sc", 2.596},
                                         {"W-2", "V", 1.401},
                                         {"W-1", "Ba", 1037.0},
                                         {"W-2", "Ba", 1.037},
                                         {"W-3", "Ce", 3.0}});
        } else {
            expect_values(road.dataset, {{"W-1", "Ce", 1566.0},
                                         {"W-2", "Sn", 1902.0},
                                         {"W-1", "Sc", 2596.0},
                                         {"W-2", "V", 1401.0},
                                         {"W-1", "Ba", 1037.0},
                                         {"W-2", "Ba", 1037.0}});
        }
        // The limits are read with their decimal comma on every road.
        const Sample* w1 = sample_named(road.dataset, QStringLiteral("W-1"));
        ASSERT_NE(w1, nullptr);
        const auto limit = w1->censored_values.find(QStringLiteral("Sn"));
        ASSERT_NE(limit, w1->censored_values.end()) << all_warnings(road.dataset).toStdString();
        EXPECT_DOUBLE_EQ(limit->second.limit, 0.8);
        EXPECT_FALSE(any_warning_holds(road.dataset, QStringLiteral(" value '"))) << all_warnings(road.dataset).toStdString();
    }
}

// The same cells as a table stacked under a sheet's first one, which the quick roads
// read again from its own header on: its number cells stay numbers too.
TEST(ValueNetRoads, AStackedTableKeepsItsNumberCells)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O"},
                    {"B-1", "48.9", "1.61", "15.3", "8.1", "11.2", "2.71", "0.44"},
                    {"B-2", "49.4", "1.58", "15.1", "7.8", "11.0", "2.80", "0.47"},
                    {},
                    {"Sample", "Ce", "Sn", "Sc", "V", "Ba"},
                    {"W-1", "1.566", "<0,8", "2.596", "<0,8", "1037"},
                    {"W-2", "<0,8", "1.902", "<0,8", "1.401", "1.037"},
                    {"W-3", "3", "<0,8", "4", "<0,8", "250"}};
    const Files files = write_table(dir, QStringLiteral("apiladas_coma"), rows);
    for (const FileRoad& road : every_road_of_file(files.workbook)) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(road.datasets.size(), 2u);
        const Dataset& lower = road.datasets[1];
        expect_values(lower, {{"W-1", "Ce", 1.566},
                              {"W-2", "Sn", 1.902},
                              {"W-1", "Sc", 2.596},
                              {"W-2", "V", 1.401},
                              {"W-1", "Ba", 1037.0},
                              {"W-2", "Ba", 1.037},
                              {"W-3", "Ce", 3.0}});
        EXPECT_FALSE(any_warning_holds(lower, QStringLiteral(" value '"))) << all_warnings(lower).toStdString();
    }
}

// The same cells laid sideways (the elements down the first column, the samples
// across), which the workbook roads read again as texts and turn: the number cells
// stay numbers.
TEST(ValueNetRoads, ASidewaysSheetKeepsItsNumberCells)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "W-1", "W-2", "W-3"},
                    {"Ce", "1.566", "<0,8", "3"},
                    {"Sn", "<0,8", "1.902", "<0,8"},
                    {"Sc", "2.596", "<0,8", "4"},
                    {"Ba", "1037", "1.037", "250"},
                    {"La", "12", "15", "9"},
                    {"Nd", "10", "11", "8"},
                    {"Sm", "2", "3", "2"},
                    {"Yb", "1", "2", "1"}};
    const std::vector<Road> roads = every_road(write_table(dir, QStringLiteral("de_lado"), rows));
    for (const Road& road : roads) {
        if (!road.workbook) continue;
        SCOPED_TRACE(road.name);
        expect_values(road.dataset, {{"W-1", "Ce", 1.566}, {"W-2", "Sn", 1.902}, {"W-1", "Sc", 2.596}, {"W-2", "Ba", 1.037}});
    }
}

// A decimal-comma file whose column is written with points and three decimals: read as
// thousands, its values would be oxides over 100 wt.%, so they are decimals; a trace
// element beside such a column is read as the file then shows it, with points as
// decimals too. Beside them, the readings the rules were written for: a decimal comma,
// a column that groups thousands with points, and a trace element whose thousands
// reading is possible in a file of decimal commas.
TEST(ValueNetRoads, AColumnReadAsThousandsWhereItsValuesCanBeSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        Rows rows;
        char delimiter;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases{
        {"titanio_puntos",
         {{"Sample", "SiO2", "TiO2", "Al2O3"}, {"S1", "45,5", "1.013", "14,1"}},
         ';',
         {{"S1", "SiO2", 45.5}, {"S1", "TiO2", 1.013}, {"S1", "Al2O3", 14.1}}},
        {"silice_tabulada",
         {{"Sample", "SiO2", "La", "MgO"}, {"S1", "50.123", "12.345", "3,2"}},
         '\t',
         {{"S1", "SiO2", 50.123}, {"S1", "La", 12.345}, {"S1", "MgO", 3.2}}},
        {"titanio_mezclado",
         {{"Sample", "TiO2", "SiO2"}, {"S1", "1.037", "45,5"}, {"S2", "1,2", "50,1"}},
         ';',
         {{"S1", "TiO2", 1.037}, {"S2", "TiO2", 1.2}, {"S2", "SiO2", 50.1}}},
        {"miles_con_puntos",
         {{"Sample", "SiO2", "Sr", "Recuento"}, {"S1", "45,5", "1.013", "1.013.000"}, {"S2", "50,5", "985", "12"}},
         ';',
         {{"S1", "SiO2", 45.5}, {"S1", "Sr", 1013.0}, {"S1", "Recuento", 1013000.0}, {"S2", "Sr", 985.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [road, dataset] : text_roads(dir, QString::fromUtf8(c.name), c.rows, c.delimiter)) {
            SCOPED_TRACE(road);
            expect_values(dataset, c.expected);
            EXPECT_FALSE(any_warning_holds(dataset, QStringLiteral(" value '"))) << all_warnings(dataset).toStdString();
        }
    }
}

// Readings no value of the variable can have. Each is left missing and named where no
// other reading is possible; a value beside it that is possible is read as written.
TEST(ValueNetRoads, AReadingNoValueCanHaveIsLeftMissingAndNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        Rows rows;
        char delimiter;
        std::vector<Expected> expected;
        std::vector<const char*> named;  // parts of the warnings that name the values left missing
    };
    const std::vector<Case> cases{
        // Grouped thousands with no other reading: over 100 wt.% and over a million ppm.
        {"miles_imposibles",
         {{"Sample", "SiO2", "Ba", "Sr"}, {"S1", "1.234.567", "1.234.567", "234.567"}, {"S2", "45,5", "350", "120"}},
         ';',
         {{"S1", "SiO2", std::nullopt}, {"S1", "Ba", std::nullopt}, {"S1", "Sr", 234567.0}, {"S2", "SiO2", 45.5}},
         {"Row 2: SiO2 value '1.234.567' for sample S1", "Row 2: Ba value '1.234.567' for sample S1"}},
        // A unit that converts to more than any value can be.
        {"unidades_imposibles",
         {{"Sample", "Ba (wt.%)", "La (%)"}, {"S1", "0.5", "150"}, {"S2", "0.25", "0.002"}},
         ',',
         {{"S1", "Ba", 5000.0}, {"S1", "La", std::nullopt}, {"S2", "La", 20.0}},
         {"Row 2: La value '150' for sample S1"}},
        // A minus pasted as a dash is a minus: a blank-corrected value below 0 is kept as
        // the laboratory wrote it.
        {"guion_negativo",
         {{"Sample", "SiO2", "Ba"}, {"S1", "50.5", "\u22120.5"}, {"S2", "48.2", "350"}},
         ',',
         {{"S1", "Ba", -0.5}, {"S1", "SiO2", 50.5}, {"S2", "Ba", 350.0}},
         {}},
        // Major oxides converted from ppm that add up to more than 120 %, which no rock's
        // do: the converted values are left missing. A decimal over the same sum is
        // read as written: read as thousands it would be no oxide at all, so the sum
        // has no other reading to prefer.
        {"suma_imposible",
         {{"Sample", "SiO2 (ppm)", "Al2O3 (ppm)", "MgO", "CaO"},
          {"S1", "700000", "600000", "2.5", "95,123"},
          {"S2", "500000", "150000", "2.5", "5,5"}},
         ',',
         {{"S1", "SiO2", std::nullopt}, {"S1", "Al2O3", std::nullopt}, {"S1", "MgO", 2.5}, {"S1", "CaO", 95.123},
          {"S2", "SiO2", 50.0}, {"S2", "Al2O3", 15.0}},
         {"Row 2: SiO2 value '700000' for sample S1 would make the row's major oxides add up to",
          "Row 2: Al2O3 value '600000' for sample S1"}},
        // Both readings of a text impossible: read as its column's point shows, "123,456"
        // is 123456 wt.%, and its other reading 123.456 wt.% is none either; so too where
        // nothing shows the mark.
        {"ambas_imposibles",
         {{"Sample", "SiO2", "Al2O3"}, {"S1", "123,456", "15.2"}, {"S2", "45.5", "14.1"}},
         ',',
         {{"S1", "SiO2", std::nullopt}, {"S1", "Al2O3", 15.2}, {"S2", "SiO2", 45.5}},
         {"Row 2: SiO2 value '123,456' for sample S1"}},
        {"ambas_imposibles_sin_marca",
         {{"Sample", "SiO2", "MgO"}, {"S1", "123,456", "3"}, {"S2", "45", "4"}},
         ';',
         {{"S1", "SiO2", std::nullopt}, {"S1", "MgO", 3.0}, {"S2", "SiO2", 45.0}},
         {"Row 2: SiO2 value '123,456' for sample S1"}},
        // A value at the bound itself is one the variable can have: 100 wt.% and a
        // million ppm, converted or read as grouped thousands.
        {"en_el_limite",
         {{"Sample", "SiO2 (ppm)", "Ba (wt.%)", "Sr"}, {"S1", "1000000", "100", "1.000.000"}, {"S2", "500000", "0.05", "350"}},
         ';',
         {{"S1", "SiO2", 100.0}, {"S1", "Ba", 1e6}, {"S1", "Sr", 1e6}, {"S2", "SiO2", 50.0}},
         {}},
        // A ferrobasalt in ppm that gives FeO, Fe2O3 and their total FeOT: its major
        // oxides add up to 102.5 % with its iron counted once, however many columns
        // give it.
        {"hierro_tres_columnas",
         {{"Sample", "SiO2 (ppm)", "TiO2 (ppm)", "Al2O3 (ppm)", "FeO (ppm)", "Fe2O3 (ppm)", "FeOT (ppm)", "MnO (ppm)",
           "MgO (ppm)", "CaO (ppm)", "Na2O (ppm)", "K2O (ppm)", "P2O5 (ppm)"},
          {"FB-1", "450000", "35000", "120000", "180000", "60000", "233990", "3000", "50000", "90000", "26000", "6000",
           "5000"}},
         ',',
         {{"FB-1", "SiO2", 45.0}, {"FB-1", "TiO2", 3.5}, {"FB-1", "Al2O3", 12.0}, {"FB-1", "FeO", 18.0},
          {"FB-1", "Fe2O3", 6.0}, {"FB-1", "MnO", 0.3}, {"FB-1", "MgO", 5.0}, {"FB-1", "CaO", 9.0},
          {"FB-1", "Na2O", 2.6}, {"FB-1", "K2O", 0.6}, {"FB-1", "P2O5", 0.5}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [road, dataset] : text_roads(dir, QString::fromUtf8(c.name), c.rows, c.delimiter)) {
            SCOPED_TRACE(road);
            expect_values(dataset, c.expected);
            for (const char* words : c.named)
                EXPECT_TRUE(any_warning_holds(dataset, QString::fromUtf8(words))) << all_warnings(dataset).toStdString();
        }
    }
}

}  // namespace
