// What stands under a header and in the cells themselves: a units row is read on every
// sheet by the same rule (a cell of it may name a basis, and a row of detection limits
// under it is no sample), a cell formatted as a percentage is the number it shows, and
// where several columns give one variable a measured value comes before one below
// detection and before an uncertainty's, a repeated header in a block of uncertainties
// beside the values being that block's column and never the variable's.

#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_schema.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

QString fixture(const char* name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QLatin1String(name); }

void expect_close(std::optional<double> value, double expected, const std::string& what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

// Every sheet of a workbook through its three roads: the quick import, the general
// road of header-keyed rows and the review's proposal of each sheet taken as it is.
std::vector<Road> every_workbook_road(const QString& path)
{
    std::vector<Road> roads;
    for (Dataset& dataset : datasets_from_xlsx(path))
        roads.push_back({"workbook quick", std::move(dataset), true, {}});
    for (Dataset& dataset : detail::datasets_from_xlsx_rows(path, std::nullopt))
        roads.push_back({"workbook rows", std::move(dataset), true, {}});
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    std::vector<ImportRecipe> recipes;
    for (std::size_t i = 0; i < analysis.sheets.size(); ++i) {
        EXPECT_TRUE(analysis.sheets[i].schema.has_value()) << analysis.sheets[i].sheet_name.toStdString();
        if (!analysis.sheets[i].schema) continue;
        ImportRecipe recipe = import_recipe_from_schema(*analysis.sheets[i].schema);
        const QStringList errors = validate_import_recipe(recipe, &grid.sheets[i]);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        if (errors.isEmpty()) recipes.push_back(std::move(recipe));
    }
    for (Dataset& dataset : import_excel_with_recipes(path, recipes, {.workbook = &grid}))
        roads.push_back({"review", std::move(dataset), true, {}});
    // The sheet each dataset came from names its warnings.
    for (Road& road : roads) road.sheet = road.dataset.source_sheet_name;
    return roads;
}

}  // namespace

TEST(UnitsRows, AUnitsRowIsReadOnEverySheetAndTheLimitsRowUnderItIsNoSample)
{
    for (const Road& road : every_workbook_road(fixture("units_row_sheets.xlsx"))) {
        const std::string what = road.name + " " + road.sheet.toStdString() + "\n" + all_warnings(road.dataset).toStdString();
        // The units row and the limits row are no samples.
        ASSERT_EQ(road.dataset.samples.size(), 2u) << what;
        const Sample* well = sample_named(road.dataset, QStringLiteral("Well 1"));
        ASSERT_NE(well, nullptr) << what;
        expect_close(stored(*well, QStringLiteral("Ca")), 40.08, what);
        // ppb under Rb and Ba: ppm a thousand times smaller.
        expect_close(stored(*well, QStringLiteral("Rb")), 0.00705, what);
        expect_close(stored(*well, QStringLiteral("Ba")), 0.1135, what);
        // "as mg/L HCO3" is the ion as it stands; a bare alkalinity in mg/L is as CaCO3.
        const double hco3 = road.sheet == u"March" ? 122.03 : 122.03 * 2.0 * 61.0168 / 100.0869;
        expect_close(stored(*well, QStringLiteral("HCO3")), hco3, what);
        const Sample* second = sample_named(road.dataset, QStringLiteral("Well 2"));
        ASSERT_NE(second, nullptr) << what;
        // Below detection, in ppm too.
        const auto limit = second->censored_values.find(QStringLiteral("Rb"));
        ASSERT_NE(limit, second->censored_values.end()) << what;
        EXPECT_NEAR(limit->second.limit, 0.0008, 1e-12) << what;
        bool told = false;
        for (const QString& warning : road.dataset.warnings) told = told || warning.contains(u"ppb");
        EXPECT_TRUE(told) << what;
    }
}

TEST(UnitsRows, CellsFormattedAsPercentagesAreTheNumbersTheyShowOnEveryRoad)
{
    for (const Road& road : every_workbook_road(fixture("percent_cells.xlsx"))) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* rock = sample_named(road.dataset, QStringLiteral("R-1"));
        ASSERT_NE(rock, nullptr) << what;
        expect_close(stored(*rock, QStringLiteral("SiO2")), 50.1, what);
        expect_close(stored(*rock, QStringLiteral("MgO")), 7.7, what);
        // In the review's words on every road.
        bool told = false;
        for (const QString& warning : road.dataset.warnings)
            told = told || warning.contains(QStringLiteral("use an Excel percentage number format: they are read as the "
                                                           "percentages they show"));
        EXPECT_TRUE(told) << what;
    }
    // A file that keeps more digits of the double than a sheet shows (MgO written as
    // 0.07000000000000001, shown as 7 %) is read as shown, on every road alike.
    for (const Road& road : every_workbook_road(fixture("layouts_openpyxl.xlsx"))) {
        if (road.sheet != u"Rows") continue;
        const Sample* rock = sample_named(road.dataset, QStringLiteral("R-2"));
        ASSERT_NE(rock, nullptr) << road.name;
        EXPECT_EQ(stored(*rock, QStringLiteral("MgO")), std::optional<double>(7.0)) << road.name;
    }
}

TEST(SeveralColumns, AMeasuredValueComesBeforeOneBelowDetection)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("lead"), {{"Sample", "Pb204", "Pb206", "Pb208"},
                                                                  {"Z-1", "<4.21", "109.90", "1.038"},
                                                                  {"Z-2", "<4.21", "", "<0.5"}});
    for (const Road& road : every_road(files)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* measured = sample_named(road.dataset, QStringLiteral("Z-1"));
        ASSERT_NE(measured, nullptr) << what;
        expect_close(stored(*measured, QStringLiteral("Pb")), 109.90, what);
        EXPECT_FALSE(measured->censored_values.contains(QStringLiteral("Pb"))) << what;
        // With no measured value, the limit of the first isotope that gives one, the
        // isotopes ranked by how many rows each measures (206Pb and 208Pb before the
        // 204Pb that no row measures), is the variable's.
        const Sample* below = sample_named(road.dataset, QStringLiteral("Z-2"));
        ASSERT_NE(below, nullptr) << what;
        const auto limit = below->censored_values.find(QStringLiteral("Pb"));
        ASSERT_NE(limit, below->censored_values.end()) << what;
        EXPECT_DOUBLE_EQ(limit->second.limit, 0.5) << what;
    }
}

TEST(SeveralColumns, TheIsotopeMeasuredInMostRowsStandsForTheElement)
{
    // A laser measures 204Pb above its limit in a few spots only: where it does, the
    // element is still the 206Pb every spot gives. Columns of one element by method keep
    // their order, a measured value before a limit.
    QTemporaryDir dir;
    const Files isotopes = write_table(dir, QStringLiteral("zircon"), {{"Sample", "Pb204", "Pb206", "Pb207"},
                                                                       {"Z-1", "5.94", "108.19", "7.34"},
                                                                       {"Z-2", "<4.21", "109.90", "7.17"},
                                                                       {"Z-3", "<4.08", "112.41", "7.30"}});
    for (const Road& road : every_road(isotopes)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* spot = sample_named(road.dataset, QStringLiteral("Z-1"));
        ASSERT_NE(spot, nullptr) << what;
        expect_close(stored(*spot, QStringLiteral("Pb")), 108.19, what);
    }
    const Files methods = write_table(dir, QStringLiteral("methods"), {{"Sample", "La (XRF)", "La (ICP-MS)", "Ce"},
                                                                      {"S-1", "<5", "3.1", "8.2"},
                                                                      {"S-2", "6.2", "3.3", "8.4"}});
    for (const Road& road : every_road(methods)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* limited = sample_named(road.dataset, QStringLiteral("S-1"));
        const Sample* measured = sample_named(road.dataset, QStringLiteral("S-2"));
        ASSERT_NE(limited, nullptr) << what;
        ASSERT_NE(measured, nullptr) << what;
        expect_close(stored(*limited, QStringLiteral("La")), 3.1, what);
        expect_close(stored(*measured, QStringLiteral("La")), 6.2, what);
    }
    // A reader's numbered copy of a repeated header comes after the variable's own.
    const Files copy = write_table(dir, QStringLiteral("copy"), {{"Sample", "Ca (mg/L)", "Ca (2)", "Mg", "Na", "Cl", "SO4"},
                                                                {"W-1", "40", "41", "12", "20", "35", "48"}});
    for (const Road& road : every_road(copy)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* water = sample_named(road.dataset, QStringLiteral("W-1"));
        ASSERT_NE(water, nullptr) << what;
        expect_close(stored(*water, QStringLiteral("Ca")), 40.0, what);
    }
}

TEST(SeveralColumns, ARepeatedHeaderInABlockOfUncertaintiesIsNeverTheVariable)
{
    QTemporaryDir dir;
    // A laser-ablation export: the values, then their 1 sigma under the same headers.
    const Files spots = write_table(dir, QStringLiteral("spots"),
                                    {{"", "Concentration (ppm)", "", "", "", "1 sigma (ppm)", "", ""},
                                     {"Sample", "Ca", "Ti", "La", "", "Ca", "Ti", "La"},
                                     {"Spot-1", "1250", "85.2", "12.1", "", "4.88", "0.9", "0.3"},
                                     {"Spot-2", "", "81.0", "11.7", "", "5.02", "0.8", "0.3"}});
    for (const Road& road : every_road(spots)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* first = sample_named(road.dataset, QStringLiteral("Spot-1"));
        const Sample* second = sample_named(road.dataset, QStringLiteral("Spot-2"));
        ASSERT_NE(first, nullptr) << what;
        ASSERT_NE(second, nullptr) << what;
        expect_close(stored(*first, QStringLiteral("Ca")), 1250.0, what);
        expect_close(stored(*first, QStringLiteral("Ti")), 85.2, what);
        // Spot-2 has no Ca: its 1 sigma is no value of it.
        EXPECT_FALSE(stored(*second, QStringLiteral("Ca"))) << what;
    }
    // A header given once again alone is kept under its numbered name, as "SiO2 (2)" is:
    // "Ca (2)" is no "Ca2+", and fills no gap of Ca.
    const Files twice = write_table(dir, QStringLiteral("twice"), {{"Sample", "SiO2", "Ca", "Mg", "Ca"},
                                                                   {"R-1", "50.1", "120", "45", ""},
                                                                   {"R-2", "49.8", "", "44", "118"}});
    for (const Road& road : every_road(twice)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        const Sample* second = sample_named(road.dataset, QStringLiteral("R-2"));
        ASSERT_NE(second, nullptr) << what;
        EXPECT_FALSE(stored(*second, QStringLiteral("Ca"))) << what;
        expect_close(stored(*second, QStringLiteral("Ca (2)")), 118.0, what);
    }
}
