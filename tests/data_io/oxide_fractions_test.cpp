// Major oxides given twice, as a liquid's wt.% under phase-qualified headers and bare
// as mole fractions (each row's add up to about 1), and bare fractions alone. The
// fractions are never the wt.% variable on any road: they are kept under their own
// headers, and the wt.% columns, where the table has them, give the variables.

#include "csv_roads.h"
#include "table_roads.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_schema.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;
using namespace varonite::testing::table_roads;

namespace {

std::optional<double> kept(const Sample& sample, const QString& key)
{
    if (auto value = stored(sample, key)) return value;
    const auto it = sample.extra_values.find(key);
    if (it == sample.extra_values.end()) return std::nullopt;
    const std::string text = it->second.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The review tells of a sheet's fields in its findings, not in the dataset.
bool review_finds(const QString& workbook, const QString& words)
{
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(read_workbook_grid_fast(workbook));
    if (analysis.sheets.empty() || !analysis.sheets.front().schema) return false;
    const auto& found = analysis.sheets.front().schema->diagnostics;
    return std::any_of(found.begin(), found.end(), [&](const ImportDiagnostic& d) { return d.message == words; });
}

const std::vector<std::string> kOxides{"SiO2", "TiO2", "Al2O3", "FeOt", "MgO", "CaO", "Na2O", "K2O"};
const std::vector<std::string> kWeightPercent{"49.1", "1.5", "15.2", "9.8", "7.6", "10.9", "4.28", "1.3"};
const std::vector<std::string> kMoleFractions{"0.487", "0.011", "0.089", "0.082", "0.113", "0.116", "0.069", "0.014"};

struct Block {
    std::string suffix;                    // appended to each oxide's name ("_Liq", or bare)
    const std::vector<std::string>* cells;
};

Rows table_of(const std::vector<Block>& blocks)
{
    Rows rows(3);
    rows[0] = {"Sample", "T_K"};
    rows[1] = {"R-1", "1473"};
    rows[2] = {"R-2", "1423"};
    for (const Block& block : blocks)
        for (std::size_t k = 0; k < kOxides.size(); ++k) {
            rows[0].push_back(kOxides[k] + block.suffix);
            rows[1].push_back((*block.cells)[k]);
            rows[2].push_back((*block.cells)[k]);
        }
    return rows;
}

}  // namespace

TEST(OxideFractions, FractionsAreKeptApartAndTheWeightPercentGiveTheVariablesOnEveryRoad)
{
    const QString warned = QStringLiteral(
        "The major oxides 'SiO2', 'TiO2', 'Al2O3', 'FeOt', 'MgO', 'CaO', 'Na2O', 'K2O' add up to about 1 in each row: "
        "they are fractions, not wt.%, and are kept under their own headers as 'SiO2 (fraction)', 'TiO2 (fraction)', "
        "'Al2O3 (fraction)', 'FeOt (fraction)', 'MgO (fraction)', 'CaO (fraction)', 'Na2O (fraction)', "
        "'K2O (fraction)' instead of being read as the variables.");
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::optional<double> silica;  // the SiO2 stored
        bool fractions_kept;           // "SiO2 (fraction)" holds 0.487, with the warning
    };
    const std::vector<Case> cases{
        {"wt.% of the liquid, then bare fractions", {{"_Liq", &kWeightPercent}, {"", &kMoleFractions}}, 49.1, true},
        {"bare fractions, then wt.% of the liquid", {{"", &kMoleFractions}, {"_Liq", &kWeightPercent}}, 49.1, true},
        {"bare fractions alone", {{"", &kMoleFractions}}, std::nullopt, true},
        {"bare wt.% alone", {{"", &kWeightPercent}}, 49.1, false},
        // The bare wt.% are the variables; the liquid's fractions keep their headers.
        {"bare wt.%, then fractions of the liquid", {{"", &kWeightPercent}, {"_Liq", &kMoleFractions}}, 49.1, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("oxides_%1").arg(++n), table_of(c.blocks));
        const std::vector<Road> roads = every_road(files);
        EXPECT_EQ(roads.size(), 6u);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_EQ(road.dataset.samples.size(), 2u);
            for (const auto& sample : road.dataset.samples) {
                EXPECT_EQ(stored(*sample, QStringLiteral("SiO2")), c.silica);
                if (c.silica) {
                    EXPECT_EQ(stored(*sample, QStringLiteral("Na2O")), 4.28);
                }
                if (c.fractions_kept) {
                    EXPECT_EQ(kept(*sample, QStringLiteral("SiO2 (fraction)")), 0.487);
                }
            }
            if (road.name == "review") EXPECT_EQ(review_finds(files.workbook, warned), c.fractions_kept);
            else EXPECT_EQ(says(road, warned), c.fractions_kept);
        }
    }
}

// The review proposes the fractions apart; a user who makes them the variables again
// gets what they confirmed.
TEST(OxideFractions, AConfirmedRecipeThatReadsTheFractionsAsVariablesIsObeyed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("confirmed"), table_of({{"", &kMoleFractions}}));
    const WorkbookGrid grid = read_workbook_grid_fast(files.workbook);
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    ASSERT_EQ(analysis.sheets.size(), 1u);
    ASSERT_TRUE(analysis.sheets.front().schema);
    ImportRecipe recipe = import_recipe_from_schema(*analysis.sheets.front().schema);
    int restored = 0;
    for (FieldImportRecipe& field : recipe.fields)
        if (field.target_name.endsWith(QStringLiteral(" (fraction)"))) {
            field.target_name = field.source_header == u"FeOt" ? QStringLiteral("FeOT") : field.source_header;
            field.role = QStringLiteral("chemistry");
            ++restored;
        }
    EXPECT_EQ(restored, 8);
    ASSERT_EQ(validate_import_recipe(recipe, &grid.sheets.front()), QStringList());
    const std::vector<Dataset> datasets = import_excel_with_recipes(files.workbook, {recipe}, {.workbook = &grid});
    ASSERT_EQ(datasets.size(), 1u);
    ASSERT_EQ(datasets.front().samples.size(), 2u);
    EXPECT_EQ(stored(*datasets.front().samples.front(), QStringLiteral("SiO2")), 0.487);
    EXPECT_EQ(stored(*datasets.front().samples.front(), QStringLiteral("K2O")), 0.014);
}
