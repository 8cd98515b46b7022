// Which tables hold analyses, on every road and in the review alike: a table stacked
// under another (or a second export pasted below the first) is a dataset of its own; a
// sideways export's tables of uncertainties, limits and normalised values are never the
// analysis's values; a correlation matrix is no table of samples.

#include "table_roads.h"

#include "core/interface_text.h"
#include "core/sample.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {


QStringList names_in(const Dataset& dataset)
{
    QStringList names;
    for (const auto& sample : dataset.samples) names.append(sample->name);
    return names;
}

const Rows kMajors{{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O"},
                   {"B-1", "48.9", "1.61", "15.3", "10.2", "8.1", "11.2", "2.71", "0.44"},
                   {"B-2", "49.4", "1.58", "15.1", "10.0", "7.8", "11.0", "2.80", "0.47"},
                   {"B-3", "50.1", "1.70", "15.6", "9.7", "7.2", "10.6", "2.95", "0.58"}};
const Rows kRareEarths{{"Sample", "La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Dy", "Er", "Yb", "Lu"},
                       {"B-1", "8.1", "19.6", "2.8", "13.2", "3.6", "1.28", "4.1", "4.0", "2.35", "2.21", "0.33"},
                       {"B-2", "8.4", "20.3", "2.9", "13.6", "3.7", "1.31", "4.2", "4.1", "2.41", "2.26", "0.34"},
                       {"B-4", "9.7", "23.1", "3.3", "15.4", "4.1", "1.39", "4.6", "4.5", "2.60", "2.44", "0.36"}};

Rows stacked(const Rows& upper, bool gap, const Rows& lower)
{
    Rows rows = upper;
    if (gap) rows.push_back({});
    rows.insert(rows.end(), lower.begin(), lower.end());
    return rows;
}

}  // namespace

TEST(LayoutTables, ATableStackedUnderAnotherIsADatasetOfItsOwnOnEveryRoad)
{
    struct Case {
        const char* name;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"after a blank line", stacked(kMajors, true, kRareEarths)},
        {"a second export pasted straight below", stacked(kMajors, false, kRareEarths)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("stacked_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                // The rows built apart are one table's: the first, with the rows of the
                // second named.
                if (road.name == "csv rows") {
                    ASSERT_EQ(road.datasets.size(), 1u);
                    EXPECT_EQ(road.datasets[0].samples.size(), 3u);
                    continue;
                }
                ASSERT_EQ(road.datasets.size(), 2u);
                EXPECT_EQ(names_in(road.datasets[0]),
                          (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2"), QStringLiteral("B-3")}));
                EXPECT_EQ(names_in(road.datasets[1]),
                          (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2"), QStringLiteral("B-4")}));
                EXPECT_EQ(stored(*road.datasets[0].samples[2], QStringLiteral("SiO2")), 50.1);
                EXPECT_EQ(stored(*road.datasets[1].samples[2], QStringLiteral("La")), 9.7);
                EXPECT_EQ(stored(*road.datasets[1].samples[0], QStringLiteral("SiO2")), std::nullopt);
                EXPECT_NE(road.datasets[0].name, road.datasets[1].name);
            }
        }
    }
}

// A probe's glasses with their averages, then the whole rocks under a header of their
// own whose oxides stand in another order, with a units row. A formula at the sheet's
// edge writes 0 in the rows between, so no blank row parts the tables: the rocks' header
// still starts a table of its own (its names stand over the glasses' figures), and
// no rock's oxide is read under the glasses' header. Beside it, the same rocks after a
// blank row, and a record of texts whose names stand where the records hold names,
// which stays a record.
TEST(LayoutTables, ATableStackedUnderAStrayZeroIsReadUnderItsOwnHeader)
{
    const Rows glasses{{"Sample", "Category", "Na2O", "MgO", "Al2O3", "SiO2", "CaO", "TiO2", "Cl ppm"},
                       {"G-1", "glass", "3.70", "3.90", "19.85", "58.79", "8.29", "0.89", "375"},
                       {"G-2", "glass", "3.78", "3.90", "19.68", "58.42", "8.44", "0.89", "390"},
                       {"Glass average", "", "3.74", "3.90", "19.76", "58.60", "8.37", "0.89", "383"}};
    const Rows rocks{{"", "Whole Rock", "sample", " SiO2   ", " TiO2   ", " Al2O3  ", " MgO    ", " CaO    ", " Na2O   "},
                     {"", "", "", "wt%", "wt%", "wt%", "wt%", "wt%", "wt%"},
                     {"", "Scoria", "GBCGC2", "45.37", "2.35", "14.14", "10.58", "8.94", "2.64"},
                     {"", "Lava", "AZ09", "45.83", "2.70", "14.59", "9.57", "9.56", "3.39"}};
    const std::vector<std::string> stray_zero{"", "", "", "", "", "", "", "", "0"};
    Rows under_zero = glasses;
    under_zero.push_back(stray_zero);
    under_zero.push_back(stray_zero);
    under_zero.insert(under_zero.end(), rocks.begin(), rocks.end());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Rows& table : {under_zero, stacked(glasses, true, rocks)}) {
        const Files files = write_table(dir, QStringLiteral("whole_rocks_%1").arg(++n), table);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                std::vector<const Sample*> rock_samples;
                for (const Sample* sample : samples_of(road)) {
                    // No rock's figure under the glasses' header: 14.14 is its alumina.
                    EXPECT_NE(stored(*sample, QStringLiteral("SiO2")), 14.14) << sample->name.toStdString();
                    if (sample->name == u"GBCGC2" || sample->name == u"AZ09") rock_samples.push_back(sample);
                }
                // The rows built apart are one table's: the rocks' rows are left out.
                if (road.name == "csv rows") continue;
                ASSERT_EQ(road.datasets.size(), 2u);
                EXPECT_EQ(names_in(road.datasets[0]).mid(0, 2), (QStringList{QStringLiteral("G-1"), QStringLiteral("G-2")}));
                EXPECT_EQ(stored(*road.datasets[0].samples[0], QStringLiteral("SiO2")), 58.79);
                ASSERT_EQ(rock_samples.size(), 2u);
                EXPECT_EQ(stored(*rock_samples[0], QStringLiteral("SiO2")), 45.37);
                EXPECT_EQ(stored(*rock_samples[0], QStringLiteral("Al2O3")), 14.14);
                EXPECT_EQ(stored(*rock_samples[1], QStringLiteral("MgO")), 9.57);
                EXPECT_EQ(stored(*rock_samples[1], QStringLiteral("Na2O")), 3.39);
            }
        }
    }
    // A record whose cells are texts, its names ("Na", "Cl") in columns whose records
    // hold names, with a number further on: a record, never another table's header.
    const Files records = write_table(dir, QStringLiteral("dominant_ions"),
                                      {{"Sample", "Dominant cation", "Dominant anion", "Ca", "Na", "Cl", "Note"},
                                       {"W-1", "Ca", "HCO3", "46", "25", "30", ""},
                                       {"W-2", "", "", "", "", "", "0"},
                                       {"W-3", "Na", "Cl", "", "", "", "dry"},
                                       {"W-4", "Ca", "SO4", "40", "20", "25", ""}});
    for (const QString& path : {records.csv, records.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(road.datasets.size(), 1u);
            EXPECT_TRUE(sample_names_of(road).contains(QStringLiteral("W-4")));
            EXPECT_EQ(stored(*samples_of(road).back(), QStringLiteral("Ca")), 40);
        }
    }
}

// A laser-ablation export laid out sideways: the isotopes down the first column, the
// spots across, four tables one under the other.
TEST(LayoutTables, ASidewaysExportsUncertaintiesLimitsAndNormalisedValuesAreNeverTheAnalysis)
{
    const std::vector<std::string> isotopes{"La139", "Ce140", "Nd146", "Sm147", "Eu153", "Gd157", "Yb172", "Lu175"};
    const std::vector<std::vector<std::string>> tables{
        {"Element concentrations (ppm)", "8.1", "19.6", "13.2", "3.6", "1.28", "4.1", "2.21", "0.33"},
        {"1 sigma error (ppm)", "0.41", "0.98", "0.66", "0.18", "0.064", "0.21", "0.11", "0.017"},
        {"Minimum detection limits (ppm)", "0.004", "0.005", "0.007", "0.008", "0.009", "0.01", "0.013", "0.014"},
        {"Chondrite normalised", "34.2", "32.0", "28.9", "24.3", "22.7", "20.6", "13.7", "13.4"},
    };
    Rows rows;
    for (const auto& table : tables) {
        rows.push_back({table.front()});
        rows.push_back({"Isotope", "Zrn-01", "Zrn-02", "Zrn-03"});
        for (std::size_t i = 0; i < isotopes.size(); ++i) {
            const double value = std::stod(table[i + 1]);
            rows.push_back({isotopes[i], table[i + 1], std::to_string(value * 2).substr(0, 6),
                            std::to_string(value * 3).substr(0, 6)});
        }
        rows.push_back({});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("laser_export"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            QStringList names;
            for (const Sample* sample : samples) names.append(sample->name);
            ASSERT_EQ(names, (QStringList{QStringLiteral("Zrn-01"), QStringLiteral("Zrn-02"), QStringLiteral("Zrn-03")}));
            EXPECT_EQ(stored(*samples[0], QStringLiteral("La")), 8.1);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Lu")), 0.33);
            // Nothing of the three other tables is a value of the spots.
            for (const Sample* sample : samples)
                for (const auto& [key, value] : sample->chemistry)
                    EXPECT_FALSE(key.contains(u'(') || key.contains(u'|')) << key.toStdString();
            EXPECT_TRUE(says(road, QStringLiteral("1 sigma error (ppm)")));
            EXPECT_TRUE(says(road, QStringLiteral("Chondrite normalised")));
        }
    }
}

// A compilation laid out sideways parts its groups of variables by blank lines: the
// sites' particulars, the majors, the rare earths (one group under a heading of its
// own). The groups are one table, never a table under the analyses.
TEST(LayoutTables, ASidewaysTableWhoseGroupsOfVariablesArePartedByBlankLinesIsReadWhole)
{
    const Rows rows{{"Table 1 Bulk composition of sediments"},
                    {"Trench", "Tonga", "Java", "Peru"},
                    {"Thickness (m)", "70", "300", "125"},
                    {"Density (g/cc)", "1.31", "1.65", "1.47"},
                    {},
                    {"SiO2", "59.25", "55.52", "53.70"},
                    {"Na2O", "3.96", "4.14", "1.28"},
                    {"K2O", "2.11", "1.51", "1.89"},
                    {},
                    {"Rare earth elements (ppm)"},
                    {"La", "115.6", "10.1", "29.8"},
                    {"Ce", "179.7", "21.1", "74.5"},
                    {"Nd", "135.2", "14.6", "25.4"},
                    {"Sm", "30.2", "3.42", "5.71"},
                    {"Yb", "14.5", "2.73", "2.43"},
                    {},
                    {"87Sr/86Sr", "0.70952", "0.70548", "0.71682"},
                    {"143Nd/144Nd", "0.51234", "0.51291", "0.51216"},
                    {"206Pb/204Pb", "18.763", "18.644", "18.990"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("trenches"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            QStringList names;
            for (const Sample* sample : samples) names.append(sample->name);
            ASSERT_EQ(names, (QStringList{QStringLiteral("Tonga"), QStringLiteral("Java"), QStringLiteral("Peru")}));
            EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 59.25);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("K2O")), 1.51);
            EXPECT_EQ(stored(*samples[2], QStringLiteral("La")), 29.8);
            EXPECT_EQ(stored(*samples[2], QStringLiteral("Yb")), 2.43);
            EXPECT_FALSE(says(road, QStringLiteral("another table")));
        }
    }
}

// A supplement's sheet of samples in columns under three lines that name them: their
// names, their islands and their types, whose letters ("A", "G") name variables
// elsewhere. Read with those lines as a header in rows, every sample would import as
// one of two variables and the sheet would block.
TEST(LayoutTables, ASidewaysSheetUnderLinesOfSampleTypesIsReadTurnedOnEveryRoad)
{
    const Rows rows{{"Sample", "E-11-03", "E-11-06", "E-11-10"},
                    {"Island", "Emae", "Emae", "Emae"},
                    {"Sample type", "A", "A", "G"},
                    {"SiO2", "70.1", "49.6", "50.2"},
                    {"TiO2", "0.3", "0.77", "0.68"},
                    {"Al2O3", "13.9", "15.2", "15"},
                    {"MgO", "0.25", "7.58", "8.33"},
                    {"CaO", "1.7", "10.9", "11.6"},
                    {"Na2O", "4.1", "2.3", "2.4"},
                    {"K2O", "3.1", "0.4", "0.5"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("supplement"), rows, QStringLiteral("Table S2"));
    for (const FileRoad& road : every_road_of_file(files.workbook)) {
        SCOPED_TRACE(traced(road));
        ASSERT_EQ(sample_names_of(road),
                  (QStringList{QStringLiteral("E-11-03"), QStringLiteral("E-11-06"), QStringLiteral("E-11-10")}));
        const std::vector<const Sample*> samples = samples_of(road);
        EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 70.1);
        EXPECT_EQ(stored(*samples[2], QStringLiteral("K2O")), 0.5);
        EXPECT_TRUE(road.blocked.isEmpty());
    }
}

// A paper's supplement read sideways: the isotopes down the first column with their
// masses in brackets ("La(139)"), under a title, the spots' names and a row that says
// "Concentration (ppm)" under each; and blocks of spots side by side, each beside the
// column of isotopes given again.
TEST(LayoutTables, ASidewaysTableOfIsotopesInBracketsIsReadOnEveryRoadBlocksSideBySideToo)
{
    const std::vector<std::string> isotopes{"La(139)", "Ce(140)", "Nd(146)", "Sm(147)", "Eu(151)", "Yb(173)", "Lu(175)"};
    const auto value = [](std::size_t spot, std::size_t i) {
        return QString::number((1 + 0.1 * static_cast<double>(spot)) * (0.5 + 1.5 * static_cast<double>(i)));
    };
    Rows under_title{{"Table 2 - LA-ICPMS analysis of standards"}, {}, {"", "G-1", "G-2", "G-3"},
                     {"", "Concentration (ppm)", "Concentration (ppm)", "Concentration (ppm)"}};
    Rows side_by_side{{"Element", "P1 #1", "P1 #2", "P1 #3", "", "Element", "P2 #1", "P2 #2"}};
    for (std::size_t i = 0; i < isotopes.size(); ++i) {
        Rows::value_type line{isotopes[i]};
        for (std::size_t spot = 0; spot < 3; ++spot) line.push_back(value(spot, i).toStdString());
        under_title.push_back(line);
        line.push_back("");
        line.push_back(isotopes[i]);
        for (std::size_t spot = 3; spot < 5; ++spot) line.push_back(value(spot, i).toStdString());
        side_by_side.push_back(line);
    }
    struct Case {
        const char* name;
        const Rows& rows;
        std::size_t spots;
        QStringList names;  // none where the table names no spot on its first column's line
    };
    const std::vector<Case> cases{
        {"under a title, over a row of units", under_title, 3, {}},
        {"blocks side by side", side_by_side, 5,
         {QStringLiteral("P1 #1"), QStringLiteral("P1 #2"), QStringLiteral("P1 #3"), QStringLiteral("P2 #1"),
          QStringLiteral("P2 #2")}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("sideways_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), c.spots);
                if (!c.names.isEmpty()) {
                    QStringList names;
                    for (const Sample* sample : samples) names.append(sample->name);
                    EXPECT_EQ(names, c.names);
                    // The review says which column gave the header again.
                    if (road.name == "review") {
                        EXPECT_TRUE(says(road, QStringLiteral("Column F gives the header column again")));
                    }
                }
                for (std::size_t spot = 0; spot < c.spots; ++spot)
                    for (const auto& [isotope, i] : {std::pair{"La", 0}, std::pair{"Sm", 3}, std::pair{"Lu", 6}})
                        EXPECT_NEAR(stored(*samples[spot], QString::fromLatin1(isotope)).value_or(-1),
                                    value(spot, static_cast<std::size_t>(i)).toDouble(), 1e-9)
                            << isotope << " of spot " << spot;
            }
        }
    }
}

TEST(LayoutTables, ACorrelationMatrixIsNoTableOfSamples)
{
    const std::vector<std::string> variables{"PH", "TURBIDEZ", "CA", "MG", "NA", "K", "CL", "SO4", "HCO3"};
    Rows matrix{{""}};
    for (const std::string& v : variables) matrix[0].push_back(v);
    for (std::size_t i = 0; i < variables.size(); ++i) {
        std::vector<std::string> row{variables[i]};
        for (std::size_t j = 0; j < variables.size(); ++j) {
            if (i == j) {
                row.push_back("1");
                continue;
            }
            const std::size_t a = std::min(i, j), b = std::max(i, j);
            const int r = static_cast<int>((a * 7 + b * 3) % 17) - 8;
            row.push_back((r < 0 ? "-0." : "0.") + std::to_string(std::abs(r)));
        }
        matrix.push_back(row);
    }
    Rows water{{"Station", "PH", "CA", "MG", "NA", "K", "CL", "SO4", "HCO3"},
               {"E-1", "7.1", "38", "9.5", "21", "2.4", "28", "19", "150"},
               {"E-2", "7.3", "41", "9.9", "23", "2.6", "30", "21", "155"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("correlacao"), matrix);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_TRUE(samples_of(road).empty());
            EXPECT_TRUE(says(road, QStringLiteral("matrix of the correlations")));
        }
    }
    // Beside the campaign's sheet of waters, the matrix's sheet is left out with that
    // reason, and the waters are read.
    const QString campaign =
        write_sheets(dir, QStringLiteral("campanha.xlsx"), {{"Campanha", water}, {"Correlacao", matrix}});
    const std::vector<FileRoad> roads = every_road_of_file(campaign);
    const FileRoad& review = roads.back();
    ASSERT_EQ(review.name, "review");
    ASSERT_EQ(review.datasets.size(), 1u);
    EXPECT_EQ(review.datasets[0].samples.size(), 2u);
    ASSERT_EQ(review.left_out.size(), 1);
    EXPECT_TRUE(review.left_out[0].startsWith(QStringLiteral("Correlacao: ")));
    EXPECT_TRUE(review.left_out[0].contains(QStringLiteral("matrix of the correlations")));
    // A user who ticks it imports it as the review proposes it.
    const WorkbookGrid grid = read_workbook_grid_fast(campaign);
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    ASSERT_EQ(analysis.sheets.size(), 2u);
    ASSERT_TRUE(analysis.sheets[1].schema);
    const ImportRecipe ticked = import_recipe_from_schema(*analysis.sheets[1].schema);
    ASSERT_TRUE(validate_import_recipe(ticked, &grid.sheets[1]).isEmpty());
    const std::vector<Dataset> imported = import_excel_with_recipes(campaign, {ticked}, {.workbook = &grid});
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].samples.size(), variables.size());
}

// Each new word of these cases reads in Spanish in the window.
TEST(LayoutTables, TheWordsOfTheseCasesReadInSpanish)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files stacked_files = write_table(dir, QStringLiteral("pair"), stacked(kMajors, true, kRareEarths));
    const Files blocks = write_table(dir, QStringLiteral("blocks"),
                                     {{"Element", "P1 #1", "P1 #2", "", "Element", "P2 #1"},
                                      {"La(139)", "8.1", "9.2", "", "La(139)", "7.7"},
                                      {"Ce(140)", "19.6", "20.1", "", "Ce(140)", "18.2"},
                                      {"Nd(146)", "13.2", "13.9", "", "Nd(146)", "12.5"},
                                      {"Sm(147)", "3.6", "3.8", "", "Sm(147)", "3.3"}});
    const Files laser = write_table(dir, QStringLiteral("laser"),
                                    {{"Concentrations (ppm)"}, {"Isotope", "Z-1", "Z-2"}, {"La139", "8.1", "9.2"},
                                     {"Ce140", "19.6", "20.1"}, {"Nd146", "13.2", "13.9"}, {"Sm147", "3.6", "3.8"},
                                     {}, {"1 sigma error (ppm)"}, {"Isotope", "Z-1", "Z-2"}, {"La139", "0.4", "0.5"},
                                     {"Ce140", "0.9", "1.0"}, {"Nd146", "0.6", "0.7"}, {"Sm147", "0.2", "0.2"}});
    QStringList warnings;
    for (const QString& path : {stacked_files.csv, stacked_files.workbook, laser.csv, laser.workbook, blocks.workbook})
        for (const FileRoad& road : every_road_of_file(path)) warnings += lines_said(road);
    ASSERT_FALSE(warnings.isEmpty());
    for (QString warning : warnings) {
        // The review's words of a sheet are told after its name.
        if (warning.startsWith(QStringLiteral("Datos: "))) warning = warning.mid(7);
        const QString bare = warning.startsWith(u'[') ? warning.mid(warning.indexOf(QStringLiteral("] ")) + 2) : warning;
        EXPECT_NE(translate_text(bare, u"es"), bare) << bare.toStdString();
    }
}

// A matrix written by a statistics program: its diagonal may pass 1 in the last digit,
// and the number of pairs each coefficient counts may stand in a block under it. It is
// still no table of samples, on any road, with as few as three variables too.
TEST(LayoutTables, AMatrixOfCorrelationsOverItsCountsIsNoTableOfSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::vector<std::string>& variables :
         {std::vector<std::string>{"Ca", "Mg", "Na", "K", "Cl"}, std::vector<std::string>{"Ca", "Mg", "Na"}}) {
        SCOPED_TRACE(variables.size());
        Rows rows{{""}};
        for (const std::string& v : variables) rows[0].push_back(v);
        for (std::size_t i = 0; i < variables.size(); ++i) {
            std::vector<std::string> row{variables[i]};
            for (std::size_t j = 0; j < variables.size(); ++j)
                row.push_back(i == j ? (i % 2 == 0 ? "1.0000000000000002" : "1") : "0." + std::to_string(10 + 7 * (i + j)));
            rows.push_back(row);
        }
        rows.push_back({});
        rows.push_back({"Number of pairs"});
        for (const std::string& v : variables) {
            std::vector<std::string> counts{v};
            for (std::size_t j = 0; j < variables.size(); ++j) counts.push_back(std::to_string(46 + j % 3));
            rows.push_back(counts);
        }
        const Files files = write_table(dir, QStringLiteral("correlations_%1").arg(variables.size()), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(samples_of(road).empty());
                EXPECT_TRUE(says(road, QStringLiteral("matrix of the correlations")));
            }
        }
    }
}

// A row of groups over one table's names, each group's unit over its block of ions
// ("Molar concentration (mol/l)", then "concentration g/l" over the same ions): every
// workbook road reads each block in its group's unit, the molar one as the ions (Cl
// 0.01 mol/L is 354.5 mg/L) and the other kept apart; a row of one text over a first
// table gives its unit too ("Analyses (mol/l)": Cl 0.001 mol/L is 35.45 mg/L).
TEST(LayoutTables, ARowOfGroupsGivesEachBlockItsUnitOnEveryRoad)
{
    const Rows groups{{"", "", "Molar concentration (mol/l)", "", "", "concentration g/l", "", ""},
                      {"Name", "N", "Cl", "SO4", "HCO3", "Cl", "SO4", "HCO3"},
                      {"Lake-1", "1", "0.01", "0.002", "0.003", "0.3545", "0.192", "0.183"},
                      {"Lake-2", "2", "0.02", "0.004", "0.006", "0.709", "0.384", "0.366"}};
    const Rows title{{"", "Analyses (mol/l)", "", ""},
                     {"Name", "Cl", "SO4", "HCO3"},
                     {"Lake-1", "0.001", "0.0002", "0.0003"},
                     {"Lake-2", "0.002", "0.0004", "0.0006"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [rows, chloride] : {std::pair{&groups, 354.5}, std::pair{&title, 35.45}}) {
        const Files files = write_table(dir, QStringLiteral("group_row_%1").arg(++n), *rows);
        for (const FileRoad& road : every_road_of_file(files.workbook)) {
            SCOPED_TRACE(traced(road));
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u);
            EXPECT_EQ(samples[0]->name, QStringLiteral("Lake-1"));
            EXPECT_NEAR(stored(*samples[0], QStringLiteral("Cl")).value_or(-1), chloride, 1e-6);
        }
    }
}

// A second table stacked after a blank row under its title and a row of groups over its
// blocks ("Molar concentration (mol/l)", then "concentration g/l"): on every road, a
// CSV file's too, the group row gives each block its unit (Cl 0.01 mol/L is 354.5
// mg/L), and on every road the title and group rows are the second table's, never a
// sample of the first.
TEST(LayoutTables, TheTitleAndGroupRowsOverAStackedTableAreItsOwn)
{
    const Rows first{{"Name", "N", "Ca", "Mg", "Cl", "SO4"},
                     {"Lake-1", "1", "40.1", "12.2", "35.5", "48.0"},
                     {"Lake-2", "2", "38.0", "11.9", "33.2", "45.1"}};
    Rows grouped = first;
    grouped.push_back({});
    grouped.push_back({"", "", "Molar concentration (mol/l)", "", "", "concentration g/l", "", ""});
    grouped.push_back({"Name", "N", "Cl", "SO4", "HCO3", "Cl", "SO4", "HCO3"});
    grouped.push_back({"Lake-1", "1", "0.01", "0.002", "0.003", "0.3545", "0.192", "0.183"});
    grouped.push_back({"Lake-2", "2", "0.02", "0.004", "0.006", "0.709", "0.384", "0.366"});
    Rows titled = first;
    titled.push_back({});
    titled.push_back({"Low water level"});
    titled.push_back({"Name", "N", "Cl", "SO4", "HCO3"});
    titled.push_back({"Lake-1", "1", "35.45", "19.2", "18.3"});
    titled.push_back({"Lake-2", "2", "70.9", "38.4", "36.6"});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Rows* rows : {&grouped, &titled}) {
        const Files files = write_table(dir, QStringLiteral("stacked_groups_%1").arg(++n), *rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                for (const QString& name : sample_names_of(road))
                    EXPECT_TRUE(name.startsWith(QStringLiteral("Lake-"))) << name.toStdString();
                if (road.name == "csv rows") continue;
                ASSERT_EQ(road.datasets.size(), 2u);
                ASSERT_EQ(road.datasets[1].samples.size(), 2u);
                const Sample& second = *road.datasets[1].samples[0];
                if (rows == &titled) {
                    EXPECT_EQ(stored(second, QStringLiteral("Cl")), 35.45);
                } else {
                    EXPECT_NEAR(stored(second, QStringLiteral("Cl")).value_or(-1), 354.5, 1e-6);
                }
            }
    }
}

// A row of one text that gives a unit ("Molar concentration (mol/l)") right over a
// table's header is the unit of the block under it, whether the table is the sheet's first
// or stacked under another after a blank row: Cl 0.01 mol/L is 354.5 mg/L on every road,
// a CSV file's too. Beside it, a title that gives no unit ("Low water level") over the same
// block in mg/L, first and stacked, leaves Cl as written.
TEST(LayoutTables, ARowOfOneTextGivingAUnitIsItsBlocksUnitsFirstOrStacked)
{
    const Rows first{{"Name", "N", "Ca", "Mg", "Cl", "SO4"},
                     {"Lake-1", "1", "40.1", "12.2", "35.5", "48.0"},
                     {"Lake-2", "2", "38.0", "11.9", "33.2", "45.1"}};
    const auto block = [](const std::string& over, const std::string& chloride) {
        return Rows{{"", "", over, "", ""},
                    {"Name", "N", "Cl", "SO4", "HCO3"},
                    {"Lake-1", "1", chloride, "0.002", "0.003"},
                    {"Lake-2", "2", chloride, "0.004", "0.006"}};
    };
    struct Case {
        const char* what;
        Rows rows;
        double chloride;
    };
    const std::vector<Case> cases{
        {"molar, first", block("Molar concentration (mol/l)", "0.01"), 354.5},
        {"molar, stacked", stacked(first, true, block("Molar concentration (mol/l)", "0.01")), 354.5},
        {"a title, first", block("Low water level", "35.45"), 35.45},
        {"a title, stacked", stacked(first, true, block("Low water level", "35.45")), 35.45},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("one_text_group_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                for (const QString& name : sample_names_of(road))
                    EXPECT_TRUE(name.startsWith(QStringLiteral("Lake-"))) << name.toStdString();
                if (road.name == "csv rows") continue;
                ASSERT_FALSE(road.datasets.empty());
                const Dataset& last = road.datasets.back();
                ASSERT_EQ(last.samples.size(), 2u);
                EXPECT_NEAR(stored(*last.samples[0], QStringLiteral("Cl")).value_or(-1), c.chloride, 1e-6);
            }
    }
}

// A second block under the very header of the first table, in a unit of its own: a
// group row or a title giving it ("Molar concentration (mol/l)") after a blank row, or a
// units row under the header given again, after a blank row or straight under the
// records. On every road the first table's records stay and the block is read in its
// unit (Cl 0.01 mol/L is 354.5 mg/L, Ca 0.003 mol/L 120.234 mg/L), a model's
// coefficients under it no samples. The header given again with no unit of its own goes
// on with the first table.
TEST(LayoutTables, ABlockUnderTheFirstTablesHeaderGivenAgainTakesItsOwnUnitOnEveryRoad)
{
    const Rows header{{"Name", "N", "Cl", "SO4", "Ca"}};
    const Rows first{{"Lake-1", "1", "35.45", "19.2", "12.0"}, {"Lake-2", "2", "70.9", "38.4", "24.0"}};
    const Rows molar{{"Lake-3", "3", "0.01", "0.002", "0.003"}, {"Lake-4", "4", "0.02", "0.004", "0.006"}};
    const Rows gap{{}};
    const Rows group{{"", "", "Molar concentration (mol/l)", "", ""}};
    const Rows title{{"Molar concentration (mol/l)"}};
    const Rows molar_units{{"", "", "mol/L", "mol/L", "mol/L"}};
    const Rows coefficients{{"", "Estimate", "Std. Error", "t value", "Pr(>|t|)"},
                            {"(Intercept)", "1.2", "0.3", "4.0", "0.001"},
                            {"Ca", "0.35", "0.05", "7.0", "0.0001"}};
    const auto joined = [](std::initializer_list<const Rows*> parts) {
        Rows rows;
        for (const Rows* part : parts) rows.insert(rows.end(), part->begin(), part->end());
        return rows;
    };
    const std::vector<std::pair<const char*, Rows>> cases{
        {"a group row after a blank row", joined({&header, &first, &gap, &group, &header, &molar})},
        {"a title after a blank row", joined({&header, &first, &gap, &title, &header, &molar})},
        {"a units row under the header, after a blank row", joined({&header, &first, &gap, &header, &molar_units, &molar})},
        {"a units row under the header, under the records", joined({&header, &first, &header, &molar_units, &molar})},
        {"a group row, a model's coefficients under the block",
         joined({&header, &first, &gap, &group, &header, &molar, &gap, &coefficients})},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [what, rows] : cases) {
        SCOPED_TRACE(what);
        const Files files = write_table(dir, QStringLiteral("same_header_block_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const QStringList names = sample_names_of(road);
                // The CSV rows read the first table alone, and say the rest is another's.
                const QStringList expected = road.name == "csv rows"
                                                 ? QStringList{QStringLiteral("Lake-1"), QStringLiteral("Lake-2")}
                                                 : QStringList{QStringLiteral("Lake-1"), QStringLiteral("Lake-2"),
                                                               QStringLiteral("Lake-3"), QStringLiteral("Lake-4")};
                EXPECT_EQ(names, expected);
                const Sample* lake1 = sample_named(road, QStringLiteral("Lake-1"));
                ASSERT_NE(lake1, nullptr);
                EXPECT_EQ(stored(*lake1, QStringLiteral("Cl")), 35.45);
                if (road.name == "csv rows") continue;
                const Sample* lake3 = sample_named(road, QStringLiteral("Lake-3"));
                ASSERT_NE(lake3, nullptr);
                EXPECT_NEAR(stored(*lake3, QStringLiteral("Cl")).value_or(-1), 354.5, 1e-6);
                EXPECT_NEAR(stored(*lake3, QStringLiteral("Ca")).value_or(-1), 120.234, 1e-6);
            }
    }
    // The header given again between the records with no unit of its own (a page's
    // header printed again), or with the first table's own units row again, goes on with
    // the first table, in mg/L: neither the header nor its units row is a sample.
    const Rows more{{"Lake-3", "3", "35.45", "19.2", "12.0"}};
    const Rows units{{"", "", "mg/L", "mg/L", "mg/L"}};
    int m = 0;
    for (const Rows& rows :
         {joined({&header, &first, &header, &more}), joined({&header, &units, &first, &header, &units, &more})}) {
        const Files paged = write_table(dir, QStringLiteral("paged_header_%1").arg(++m), rows);
        for (const QString& path : {paged.csv, paged.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_EQ(sample_names_of(road),
                          (QStringList{QStringLiteral("Lake-1"), QStringLiteral("Lake-2"), QStringLiteral("Lake-3")}));
                const Sample* lake3 = sample_named(road, QStringLiteral("Lake-3"));
                ASSERT_NE(lake3, nullptr);
                EXPECT_EQ(stored(*lake3, QStringLiteral("Cl")), 35.45);
            }
    }
}

// A probe's detection limits under a row of one text in its elements' own unit ("Det.Lim
// ppm"), beside the stage's X and Y: the row says nothing the names do not, so the
// elements stay a rock's in ppm (never a water's read per litre) and every road reads
// the table alike.
// A rock's row of groups over its header, first in the file: each group's unit is its
// block's on every road ("Trace elements (ppb)": Rb 12,000 ppb is 12 ppm), and a group
// in the variables' own unit leaves them as written.
TEST(LayoutTables, ARocksRowOfGroupsGivesEachBlockItsUnitOnEveryRoad)
{
    const auto rows = [](const std::string& traces) {
        return Rows{{"", "Major elements (wt%)", "", "", traces, ""},
                    {"Sample", "SiO2", "Al2O3", "MgO", "Rb", "Sr"},
                    {"R1", "49.8", "14.2", "7.9", "12000", "350000"},
                    {"R2", "51.2", "15.0", "6.4", "15000", "420000"}};
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [traces, rubidium] : {std::pair{"Trace elements (ppb)", 12.0}, std::pair{"Trace elements (ppm)", 12000.0}}) {
        SCOPED_TRACE(traces);
        const Files files = write_table(dir, QStringLiteral("rock_groups_%1").arg(++n), rows(traces));
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 2u);
                EXPECT_EQ(samples[0]->name, QStringLiteral("R1"));
                EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 49.8);
                EXPECT_NEAR(stored(*samples[0], QStringLiteral("Rb")).value_or(-1), rubidium, 1e-9);
            }
    }
}

TEST(LayoutTables, ARowOfOneTextInTheVariablesOwnUnitChangesNothing)
{
    const Rows rows{{"Mount A part 2"},
                    {"", "Det.Lim ppm"},
                    {"DataSet/Point", "Na", "Al", "P", "Ca", "K", "Ti", "Si", "X", "Y", "Comment"},
                    {"1 / 1 . ", "680", "262", "353", "450", "425", "176", "822", "4913", "-2094", "G5_1"},
                    {"2 / 1 . ", "664", "279", "375", "385", "476", "162", "843", "4894", "-2083", "G5_2"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("detection_limits"), rows);
    std::optional<std::optional<double>> y;
    for (const FileRoad& road : every_road_of_file(files.workbook)) {
        SCOPED_TRACE(traced(road));
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(stored(*samples[0], QStringLiteral("Na")), 680);
        EXPECT_FALSE(says(road, QStringLiteral("per litre")));
        if (!y) y = stored(*samples[0], QStringLiteral("Y"));
        EXPECT_EQ(stored(*samples[0], QStringLiteral("Y")), *y);
    }
}

// Two campaigns stacked on one sheet, each under its title and a group row over the
// ions. The second's group row gives the unit of the ions under it, and the rows above
// the second header are never a sample of the first.
TEST(LayoutTables, AGroupRowAboveAStackedTableGivesItsIonsTheirUnit)
{
    const Rows rows{{"High water level"},
                    {"", "Ions"},
                    {"Name", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"},
                    {"Lake-1", "40.1", "12.2", "25.3", "35.5", "48.0", "122"},
                    {"Lake-2", "38.0", "11.9", "24.1", "33.2", "45.1", "118"},
                    {},
                    {},
                    {"Low water level"},
                    {"", "Molar concentration (mol/l)"},
                    {"Name", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"},
                    {"Lake-1", "0.001", "0.0005", "0.0011", "0.001", "0.0005", "0.002"},
                    {"Lake-2", "0.0009", "0.0004", "0.001", "0.0009", "0.0004", "0.0019"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("lakes"), rows);
    for (const FileRoad& road : every_road_of_file(files.workbook)) {
        SCOPED_TRACE(traced(road));
        ASSERT_EQ(road.datasets.size(), 2u);
        EXPECT_EQ(names_in(road.datasets[0]), (QStringList{QStringLiteral("Lake-1"), QStringLiteral("Lake-2")}));
        EXPECT_EQ(names_in(road.datasets[1]), (QStringList{QStringLiteral("Lake-1"), QStringLiteral("Lake-2")}));
        EXPECT_NEAR(stored(*road.datasets[0].samples[0], QStringLiteral("Ca")).value_or(-1), 40.1, 1e-9);
        EXPECT_NEAR(stored(*road.datasets[1].samples[0], QStringLiteral("Ca")).value_or(-1), 0.001 * 40078, 1e-6);
        EXPECT_NEAR(stored(*road.datasets[1].samples[0], QStringLiteral("HCO3")).value_or(-1), 0.002 * 61016.8, 1e-6);
    }
    // A text reader reads no row over a header but the header: the title and group rows
    // are still no samples.
    for (const FileRoad& road : every_road_of_file(files.csv)) {
        SCOPED_TRACE(traced(road));
        for (const QString& name : sample_names_of(road))
            EXPECT_TRUE(name.startsWith(QStringLiteral("Lake-"))) << name.toStdString();
    }
}

namespace {

// A matrix of coefficients between `variables`, `rows` of them down an unheaded first
// column, with `diagonal` on the diagonal and a symmetric rest.
Rows correlation_matrix(const std::vector<std::string>& variables, std::size_t rows, const std::string& diagonal)
{
    Rows out{{""}};
    for (const std::string& v : variables) out[0].push_back(v);
    for (std::size_t i = 0; i < rows; ++i) {
        std::vector<std::string> row{variables[i]};
        for (std::size_t j = 0; j < variables.size(); ++j) {
            if (i == j) {
                row.push_back(diagonal);
                continue;
            }
            const std::size_t a = std::min(i, j), b = std::max(i, j);
            const int r = static_cast<int>((a * 7 + b * 3) % 17) - 8;
            row.push_back((r < 0 ? "-0." : "0.") + std::to_string(std::abs(r)));
        }
        out.push_back(row);
    }
    return out;
}

}  // namespace

// Matrices of every shape a statistics program or a spreadsheet writes are no table of
// samples: more variables across than down, a diagonal of coefficients of ranks (0.98),
// a row of counts "n" right under it, a lone sheet of one, two side by side.
TEST(LayoutTables, AMatrixOfCorrelationsOfAnyShapeIsNoTableOfSamples)
{
    const std::vector<std::string> oxides{"SiO2", "TiO2", "Al2O3", "MgO", "CaO", "K2O"};
    Rows counted = correlation_matrix({"SiO2", "TiO2", "Al2O3", "MgO"}, 4, "1");
    counted.push_back({"n", "20", "20", "19", "20"});
    Rows side_by_side = correlation_matrix({"SiO2", "TiO2", "Al2O3", "MgO", "CaO"}, 5, "1");
    const Rows second = side_by_side;
    for (std::size_t i = 0; i < side_by_side.size(); ++i) {
        side_by_side[i].push_back("");
        side_by_side[i].insert(side_by_side[i].end(), second[i].begin(), second[i].end());
    }
    const std::vector<std::pair<std::string, Rows>> cases{
        {"3 x 4, names down an unheaded column", correlation_matrix({"SiO2", "TiO2", "Al2O3", "MgO"}, 3, "1")},
        {"5 x 6", correlation_matrix(oxides, 5, "1")},
        {"a diagonal of 0.98", correlation_matrix({"SiO2", "TiO2", "Al2O3", "MgO", "CaO"}, 5, "0.98")},
        {"over a row of counts", counted},
        {"two side by side", side_by_side},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [what, rows] : cases) {
        SCOPED_TRACE(what);
        const Files files = write_table(dir, QStringLiteral("matrix"), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(samples_of(road).empty());
                EXPECT_TRUE(says(road, QStringLiteral("matrix of the correlations")));
            }
        }
    }
    // Beside a data sheet, the data sheet's samples are read and the matrices' are none.
    Rows data{{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"}};
    for (int s = 1; s <= 20; ++s)
        data.push_back({"R-" + std::to_string(s), std::to_string(48 + s % 5), "1." + std::to_string(s % 9),
                        std::to_string(14 + s % 3), "7." + std::to_string(s % 7), std::to_string(10 + s % 4)});
    const QString workbook = write_sheets(dir, QStringLiteral("campaign.xlsx"), {{"Data", data}, {"Matrices", side_by_side}});
    for (const FileRoad& road : every_road_of_file(workbook)) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(samples_of(road).size(), 20u);
    }
    // A table of fractions whose first cells near 1 are no diagonal of a symmetric
    // matrix: its rows are samples.
    const Files fractions = write_table(dir, QStringLiteral("fractions"),
                                        {{"Sample", "Fo", "Fa", "Tep"},
                                         {"OL-1", "0.97", "0.02", "0.01"},
                                         {"OL-2", "0.31", "0.96", "0.02"},
                                         {"OL-3", "0.40", "0.10", "0.95"}});
    for (const FileRoad& road : every_road_of_file(fractions.csv)) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(samples_of(road).size(), 3u);
    }
}

// A model's coefficients stacked under a water's table (a regression's terms "(Intercept)",
// "a", "b" under their estimate, error, t and p values, under a title or none) hold no
// sample on any road, and the table above is read as it is alone: its group row's mol/L
// (Cl 0.01 mol/L is 354.5 mg/L), never mg/L. A second table of analyses stacked there
// instead is read as analyses. Every road says the same of the coefficients' rows.
TEST(LayoutTables, AModelsCoefficientsUnderATableAreNoSamplesOnAnyRoad)
{
    const Rows lakes{{"", "", "Molar concentration (mol/l)", "", ""},
                     {"Name", "N", "Cl", "SO4", "Ca"},
                     {"Lake-1", "1", "0.01", "0.002", "0.003"},
                     {"Lake-2", "2", "0.02", "0.004", "0.006"}};
    const Rows coefficients{{"", "Estimate", "Std. Error", "t value", "Pr(>|t|)"},
                            {"(Intercept)", "1.2", "0.3", "4.0", "0.001"},
                            {"a", "0.35", "0.05", "7.0", "0.0001"},
                            {"b", "0.021", "0.01", "2.1", "0.04"}};
    Rows titled{{"Regression of Cl on Ca"}};
    titled.insert(titled.end(), coefficients.begin(), coefficients.end());
    const Rows analyses{{"Name", "N", "Cl", "SO4", "Ca"}, {"Lake-3", "3", "35.45", "19.2", "12.0"}};
    struct Case {
        const char* what;
        Rows rows;
        QStringList names;  // on every road but the CSV rows, which read the first table alone
        QString said;       // what every road says of the rows under the table, "Lines" or "Rows" on
    };
    const std::vector<Case> cases{
        {"coefficients", stacked(lakes, true, coefficients), {"Lake-1", "Lake-2"},
         QStringLiteral(" 6 to 9 hold a model's coefficients (each term's estimate, its standard error and its t or p "
                        "value), not samples: they were not imported.")},
        {"coefficients under a title", stacked(lakes, true, titled), {"Lake-1", "Lake-2"},
         QStringLiteral(" 6 to 10 hold a model's coefficients")},
        {"the table alone", lakes, {"Lake-1", "Lake-2"}, {}},
        {"analyses stacked", stacked(lakes, true, analyses), {"Lake-1", "Lake-2", "Lake-3"}, {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Files files = write_table(dir, QStringLiteral("model_below_%1").arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const QStringList names = sample_names_of(road);
                EXPECT_EQ(names, road.name == "csv rows" ? c.names.mid(0, 2) : c.names);
                if (!c.said.isEmpty()) {
                    EXPECT_TRUE(says(road, (road.workbook ? QStringLiteral("Rows") : QStringLiteral("Lines")) + c.said));
                    EXPECT_FALSE(says(road, QStringLiteral("another table")));
                }
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_FALSE(samples.empty());
                EXPECT_NEAR(stored(*samples[0], QStringLiteral("Cl")).value_or(-1), 354.5, 1e-6);
                EXPECT_NEAR(stored(*samples[0], QStringLiteral("Ca")).value_or(-1), 120.234, 1e-6);
            }
    }
}

// A model's coefficients (the terms down column A, their estimate, error, t and p
// values across, the error spelled out or "SE") are no table of samples, and are never
// read turned; a sideways table of samples beside it still is.
TEST(LayoutTables, AModelsCoefficientsAreNoTableOfSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows model{{"", "Value", "Std. Error", "t value", "p value"},
                     {"(Intercept)", "2.31", "0.41", "5.6", "<0.001"},
                     {"SiO2", "0.61", "0.05", "12.2", "0.0005"},
                     {"TiO2", "-1.2", "0.3", "-4.0", "0.002"},
                     {"MgO", "0.33", "0.1", "3.3", "0.01"},
                     {"CaO", "0.12", "0.08", "1.5", "0.14"}};
    // The same under a title and a blank row, as a statistics program's report pastes it.
    Rows titled{{"Linear model of Na2O"}, {}};
    titled.insert(titled.end(), model.begin(), model.end());
    // Headed as another program heads it, the error abbreviated "SE" (no selenium).
    Rows abbreviated = model;
    abbreviated.front() = {"Term", "Estimate", "SE", "t", "p"};
    int n = 0;
    for (const Rows& rows : {model, titled, abbreviated}) {
        const Files files = write_table(dir, QStringLiteral("model_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(samples_of(road).empty());
                EXPECT_TRUE(says(road, QStringLiteral("a model's coefficients")));
            }
        }
    }
    const Files sideways = write_table(dir, QStringLiteral("sideways"),
                                       {{"Sample", "BAS-1", "BAS-2"}, {"SiO2", "49.1", "48.7"}, {"TiO2", "1.2", "1.3"},
                                        {"Al2O3", "15.1", "15.3"}, {"MgO", "7.1", "7.4"}});
    for (const QString& path : {sideways.csv, sideways.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("BAS-1"), QStringLiteral("BAS-2")}));
        }
    }
}

// A table of one result per line is one analysis per sample on every road, its
// parameters read as headers with their units: "NA" for a parameter is none (never
// sodium), a parameter no header reads (an organic compound) gives no column, and a
// sample of such results alone no analysis. Where no parameter reads as a header would,
// nothing is imported, and every road says so.
TEST(LayoutTables, ATableOfOneResultPerLineIsOneAnalysisPerSample)
{
    const Rows rows{{"Sample_ID", "Region", "Parameter", "Result", "Units", "MDL", "Qualifier"},
                    {"S-1", "Inner Bay", "SiO2", "50.1", "wt%", "0.01", "NA"},
                    {"S-1", "Inner Bay", "Na2O", "2.8", "wt%", "0.01", "NA"},
                    {"S-1", "Inner Bay", "La", "12.1", "ppm", "0.1", "NA"},
                    {"S-1", "Inner Bay", "PCB 101", "0.2", "ng/g", "0.1", "U"},
                    {"S-2", "Outer Bay", "SiO2", "49.1", "wt%", "0.01", "NA"},
                    {"S-2", "Outer Bay", "NA", "", "", "", "NA"},
                    {"S-2", "Outer Bay", "La", "11.2", "ppm", "0.1", "NA"},
                    {"S-3", "Outer Bay", "PCB 101", "0.3", "ng/g", "0.1", "NA"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("results"), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(sample_names_of(road), (QStringList{QStringLiteral("S-1"), QStringLiteral("S-2")}));
            const std::vector<const Sample*> samples = samples_of(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("SiO2")), 50.1);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("La")), 12.1);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("La")), 11.2);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Na")), std::nullopt);
            // What one column says of each sample comes with it; what varies from one
            // result to the next (a limit) does not.
            const auto region = samples[1]->extra_values.find(QStringLiteral("Region"));
            ASSERT_NE(region, samples[1]->extra_values.end());
            EXPECT_EQ(region->second, QStringLiteral("Outer Bay"));
            EXPECT_EQ(samples[1]->extra_values.find(QStringLiteral("MDL")), samples[1]->extra_values.end());
            EXPECT_TRUE(says(road, QStringLiteral("it was read as one analysis per sample, 2 of them")));
            EXPECT_TRUE(says(road, QStringLiteral("1 parameter(s) name no chemistry variable as a header would")));
            EXPECT_TRUE(says(road, QStringLiteral("1 sample(s) give no chemistry result")));
        }
    }
    const Files unread = write_table(dir, QStringLiteral("organics"),
                                     {{"Sample_ID", "Parameter", "Result", "Units"},
                                      {"S-1", "PCB 101", "0.2", "ng/g"},
                                      {"S-1", "Benzo(a)pyrene", "12", "ng/g"},
                                      {"S-2", "PCB 101", "0.3", "ng/g"}});
    for (const QString& path : {unread.csv, unread.workbook}) {
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            EXPECT_TRUE(samples_of(road).empty());
            EXPECT_TRUE(says(road, QStringLiteral("none of its parameters names a chemistry variable as a header would")));
        }
    }
}

// Agencies' exports of one result per line, with the columns they name them by: the
// parameter's full name, its activity or laboratory slip as the sample, dozens of
// columns beside. A parameter's name in other capitals on some lines is the same
// parameter; a result below
// its limit with its unit cell left empty is in the unit the parameter's other lines
// give, never in the table's own; a line without a result makes no column, and a sample
// whose results hold no figure no analysis.
TEST(LayoutTables, AnAgencysExportOfOneResultPerLineReadsItsWaters)
{
    struct Export {
        const char* what;
        std::vector<std::string> columns;  // parameter, result, unit, sample
    };
    const Export exports[] = {
        {"a state laboratory", {"DNR Parameter Description", "Result value", "Units", "Sample/Labslip ID"}},
        {"a surface-water database", {"Description", "Result", "Units", "Sample/Labslip ID"}},
        {"a water-quality portal", {"Result_CharacteristicUserSupplied", "Result_Measure", "Result_MeasureUnit",
                                    "Activity_ActivityIdentifier"}},
        {"an environment department", {"CHARACTERISTIC_NAME", "MEASUREMENT", "UNITS", "ACT_ID"}},
    };
    struct Line {
        const char* sample;
        const char* parameter;
        const char* result;
        const char* unit;
    };
    const Line lines[] = {
        {"A-1", "Calcium", "40", "mg/L"},   {"A-1", "Sodium", "25", "mg/L"},   {"A-1", "Chloride", "30", "mg/L"},
        {"A-1", "Sulfate", "12", "mg/L"},   {"A-1", "Zinc", "20", "ug/L"},     {"A-1", "Barium", "137", "ug/L"},
        {"A-1", "Tantalum", "", ""},
        // A blank reported with nothing in it (written in the CSV exports only): no analysis.
        {"A-3", "Calcium", "ND", "mg/L"},   {"A-3", "Sodium", "ND", "mg/L"},
        {"A-2", "CALCIUM", "44", "mg/L"},   {"A-2", "Sodium", "27", "mg/L"},   {"A-2", "Chloride", "33", "mg/L"},
        {"A-2", "SULFATE", "14", "mg/L"},   {"A-2", "Barium", "50", ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    // The columns an export gives beside its results: a few, or more than a table of
    // analyses names across.
    for (const int beside : {19, 80})
    for (const Export& e : exports) {
        SCOPED_TRACE(std::string(e.what) + ", " + std::to_string(beside) + " columns beside");
        Rows rows{{"Org", "Site", "Date"}};
        for (int k = 0; k < beside; ++k) rows.front().push_back("Field " + std::to_string(k));
        rows.front().insert(rows.front().end(), e.columns.begin(), e.columns.end());
        Rows workbook_rows = rows;
        for (const Line& line : lines) {
            std::vector<std::string> row{"Agency", "Well 7", "2018-09-20"};
            for (int k = 0; k < beside; ++k) row.push_back(std::to_string(1000 + k));
            for (const char* cell : {line.parameter, line.result, line.unit, line.sample}) row.push_back(cell);
            rows.push_back(row);
            if (std::string(line.sample) != "A-3") workbook_rows.push_back(row);
        }
        // A worksheet's line of texts alone among the records the review may take for a
        // header of its own: the workbook leaves the blank out.
        const Files files = write_table(dir, QStringLiteral("export%1").arg(++n), rows);
        const Files workbook = write_table(dir, QStringLiteral("export%1").arg(++n), workbook_rows);
        for (const QString& path : {files.csv, workbook.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_EQ(sample_names_of(road), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
                const std::vector<const Sample*> samples = samples_of(road);
                if (samples.size() != 2) continue;
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), 40.0);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("Ca")), 44.0);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("SO4")), 14.0);
                EXPECT_EQ(stored(*samples[1], QStringLiteral("Cl")), 33.0);
                // µg/L on its other line: 50 µg/L, stored as a water's mg/L.
                EXPECT_EQ(stored(*samples[1], QStringLiteral("Ba")), 0.05);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Ba")), 0.137);
                EXPECT_FALSE(says(road, QStringLiteral("(2)")));
                EXPECT_FALSE(says(road, QStringLiteral("Tantalum")));
                EXPECT_TRUE(says(road, QStringLiteral("it was read as one analysis per sample, 2 of them")));
                EXPECT_EQ(says(road, QStringLiteral("1 sample(s) give no chemistry result")), path == files.csv);
            }
        }
    }
}

// The words of lines that hold no analysis, of a table of one result per line and of a
// model's coefficients read in Spanish in the window.
TEST(LayoutTables, TheWordsOfLinesThatAreNoAnalysesReadInSpanish)
{
    // What a road says of the file: its datasets' warnings and the sheets it leaves out.
    const auto words_of = [](const FileRoad& road) {
        QStringList out = road.left_out;
        for (const Dataset& dataset : road.datasets) out += dataset.warnings;
        return out;
    };
    const std::vector<Rows> tables{
        {{"", "SiO2", "TiO2", "MgO"}, {"0", "50.1", "1.2", "7.1"}, {"1", "", "", ""}, {"2", "49.9", "1.1", "7.3"}},
        {{"Analyte Symbol", "SiO2", "Al2O3", "MgO"},
         {"Detection Limit", "0.01", "0.01", "0.01"},
         {"Analysis Method", "FUS-ICP", "FUS-ICP", "FUS-ICP"},
         {"On-peak count time", "7", "7", "7"},
         {"R-1", "50.1", "15.1", "7.1"},
         {"R-2", "51.1", "15.3", "6.9"}},
        {{"Station", "Ca", "Mg", "Na", "Cl"},
         {"W-1", "38", "9.5", "21", "28"},
         {"W-2", "0", "0", "0", "0"},
         {"W-3", "41", "-1", "-1", "30"}},
        {{"Sample", "SiO2", "TiO2", "MgO"},
         {"Basalts"},
         {"B-1", "50.1", "1.2", "7.1"},
         {"B-2", "50.3", "1.3", "7.0"},
         {"Analysed at the university laboratory in 2019", "3"}},
        {{"IntStd", "Sample", "La", "Ce"},
         {"33.7", "N-1", "36.4", "39.2"},
         {"33.7", "N-2", "35.2", "37.0"},
         {"", "AVE", "35.8", "38.1"},
         {"", "STDEV", "0.8", "1.5"},
         {"", "Working values", "35.8", "38.7"}},
        {{"Specimen", "S-1", "S-2", "Constant", "Spec1*Constant"},
         {"SiO2", "47.7", "52.1", "0.0961", "4.58"},
         {"TiO2", "0.04", "0.01", "0.3648", "0.0146"},
         {"Al2O3", "1.67", "0.84", "0.0877", "0.146"},
         {"MgO", "40.7", "37.7", "0.0788", "3.21"}},
        {{"Sample_ID", "Parameter", "Result", "Units"},
         {"S-1", "SiO2", "50.1", "wt%"},
         {"S-1", "PCB 101", "0.2", "ng/g"},
         {"S-2", "SiO2", "49.1", "wt%"},
         {"S-2", "SiO2", "49.3", "wt%"},
         {"S-3", "PCB 101", "0.3", "ng/g"}},
        {{"Sample_ID", "Parameter", "Result"}, {"S-1", "PCB 101", "0.2"}},
        {{"", "Value", "Std. Error", "t value"}, {"SiO2", "0.61", "0.05", "12.2"}, {"TiO2", "-1.2", "0.3", "-4.0"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList warnings;
    int n = 0;
    for (const Rows& rows : tables) {
        const Files files = write_table(dir, QStringLiteral("words_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) warnings += words_of(road);
    }
    // The CSV reader's words of a record cut in its quoted field, a NUL inside a number
    // and a header one field short.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    for (const QString& path :
         {write("cut.csv", "Sample,SiO2,Note\nS1,50.1,ok\nS2,51.1,\"alte"),
          write("nul.csv", QByteArray("Sample,SiO2\nS1,\"4") + QByteArray(1, '\0') + QByteArray("8.5\"\nS2,50.3\n")),
          write("short.csv", "\"SiO2\" \"TiO2\"\n\"S-1\" 50.1 1.2\n\"S-2\" 51.2 1.1\n")})
        for (const FileRoad& road : every_road_of_file(path)) warnings += words_of(road);
    ASSERT_FALSE(warnings.isEmpty());
    for (QString warning : warnings) {
        const qsizetype colon = warning.indexOf(QStringLiteral(": "));
        if (warning.startsWith(QStringLiteral("Datos: ")) || (colon > 0 && warning.startsWith(QStringLiteral("Datos"))))
            warning = warning.mid(colon + 2);
        const QString bare = warning.startsWith(u'[') ? warning.mid(warning.indexOf(QStringLiteral("] ")) + 2) : warning;
        EXPECT_NE(translate_text(bare, u"es"), bare) << bare.toStdString();
    }
}

// A water table laid out turned, its parameters down column A, a units column beside
// them ("mg/l Na") and its samples across: the units column is the table's units on
// every road, never a sample, a header line or a text field "Unit". Its samples are
// named by the header row's names, on the review too; a parameter without a unit (pH)
// leaves the units line the units line.
TEST(LayoutTables, ATurnedTablesUnitsColumnIsItsUnitsOnEveryRoad)
{
    const auto turned = [](const std::string& parameter, const std::string& unit, bool ph, bool last = false,
                           bool bare = false) {
        const auto line = [last](const std::string& name, const std::string& of, std::vector<std::string> values) {
            std::vector<std::string> out{name};
            if (!last) out.push_back(of);
            out.insert(out.end(), values.begin(), values.end());
            if (last) out.push_back(of);
            return out;
        };
        Rows rows{line(parameter, unit, {"W1", "W2", "W3"})};
        if (ph) rows.push_back(line("pH", "", {"7.1", "7.2", "7.3"}));
        const std::vector<std::vector<std::string>> ions{{"Na", "25", "20", "22"}, {"K", "4", "3", "5"},
                                                         {"Ca", "46", "40", "42"}, {"Mg", "15", "12", "13"},
                                                         {"Cl", "30", "28", "29"}};
        for (const auto& ion : ions)
            rows.push_back(line(ion[0], bare ? std::string("mg/l") : "mg/l " + ion[0], {ion[1], ion[2], ion[3]}));
        return rows;
    };
    const std::vector<std::pair<std::string, Rows>> cases{
        {"a units column", turned("Parameter", "Unit", false)},
        {"a parameter without a unit", turned("Parameter", "Unit", true)},
        {"in Spanish", turned("Par\u00e1metro", "Unidad", false)},
        {"the units column last", turned("Parameter", "Unit", false, true)},
        {"the units column last, a parameter without a unit", turned("Parameter", "Unit", true, true)},
        {"the units column last, its units alone", turned("Parameter", "Units", true, true, true)},
        {"a units column of units alone", turned("Parameter", "Units", true, false, true)},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [what, rows] : cases) {
        SCOPED_TRACE(what);
        const Files files = write_table(dir, QStringLiteral("turned_water_%1").arg(++n), rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_EQ(sample_names_of(road),
                          (QStringList{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")}));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 3u);
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Na")), 25);
                EXPECT_EQ(stored(*samples[2], QStringLiteral("Cl")), 29);
                EXPECT_FALSE(says(road, QStringLiteral("invalid")));
                for (const Sample* sample : samples) {
                    EXPECT_EQ(sample->extra_values.find(QStringLiteral("Unit")), sample->extra_values.end());
                    EXPECT_EQ(sample->extra_values.find(QStringLiteral("unit")), sample->extra_values.end());
                }
            }
    }
    // The units column, first or last, gives each line its unit: a metal in µg/L is read
    // in mg/L, on the review too, where the bare symbol waits for a unit.
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "the units column last" : "the units column first");
        const std::vector<std::vector<std::string>> lines{{"Parameter", "Units", "W1", "W2", "W3"},
                                                          {"Na", "mg/l", "25", "20", "22"},
                                                          {"Ca", "mg/l", "46", "40", "42"},
                                                          {"Mg", "mg/l", "15", "12", "13"},
                                                          {"Cl", "mg/l", "30", "28", "29"},
                                                          {"Fe", "ug/l", "120", "80", "100"}};
        Rows metals;
        for (std::vector<std::string> line : lines) {
            if (last) std::rotate(line.begin() + 1, line.begin() + 2, line.end());
            metals.push_back(line);
        }
        const Files files = write_table(dir, QStringLiteral("turned_water_metals_%1").arg(last ? 1 : 0), metals);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 3u);
                EXPECT_EQ(samples[0]->name, QStringLiteral("W1"));
                EXPECT_EQ(stored(*samples[0], QStringLiteral("Na")), 25);
                EXPECT_NEAR(stored(*samples[0], QStringLiteral("Fe")).value_or(-1), 0.12, 1e-9);
            }
    }
}
