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

// The review tells of a sheet's fields in its findings, not in the dataset.
QStringList review_findings(const QString& workbook)
{
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(read_workbook_grid_fast(workbook));
    QStringList out;
    if (analysis.sheets.empty() || !analysis.sheets.front().schema) return out;
    for (const ImportDiagnostic& d : analysis.sheets.front().schema->diagnostics) out.append(d.message);
    return out;
}

const std::vector<std::string> kOxides{"SiO2", "TiO2", "Al2O3", "FeOt", "MgO", "CaO", "Na2O", "K2O"};
const std::vector<std::string> kWeightPercent{"49.1", "1.5", "15.2", "9.8", "7.6", "10.9", "4.28", "1.3"};
const std::vector<std::string> kMoleFractions{"0.487", "0.011", "0.089", "0.082", "0.113", "0.116", "0.069", "0.014"};
// A supplement's standard deviations of each oxide, under the oxides' bare names.
const std::vector<std::string> kDeviations{"0.45", "0.07", "0.22", "0.42", "0.18", "0.25", "0.30", "0.13"};

// The fewest major oxides a row's sum is judged on, and one fewer: fractions of a
// liquid's main oxides that add up to 1.
const std::vector<std::string> kFourOxides{"SiO2", "Al2O3", "MgO", "CaO"};
const std::vector<std::string> kFourFractions{"0.5", "0.2", "0.1", "0.2"};
const std::vector<std::string> kThreeOxides{"SiO2", "Al2O3", "MgO"};
const std::vector<std::string> kThreeFractions{"0.5", "0.3", "0.2"};

struct Block {
    std::string suffix;                    // appended to each oxide's name ("_Liq", or bare)
    const std::vector<std::string>* cells;
    const std::vector<std::string>* oxides = &kOxides;
    std::string label;                     // a column before the block, holding nothing ("S.D.")
};

Rows table_of(const std::vector<Block>& blocks)
{
    Rows rows(3);
    rows[0] = {"Sample", "T_K"};
    rows[1] = {"R-1", "1473"};
    rows[2] = {"R-2", "1423"};
    for (const Block& block : blocks) {
        if (!block.label.empty())
            for (std::size_t r = 0; r < rows.size(); ++r) rows[r].push_back(r == 0 ? block.label : "");
        for (std::size_t k = 0; k < block.oxides->size(); ++k) {
            rows[0].push_back((*block.oxides)[k] + block.suffix);
            rows[1].push_back((*block.cells)[k]);
            rows[2].push_back((*block.cells)[k]);
        }
    }
    return rows;
}

// What every road says of bare oxides it keeps apart as fractions.
QString fractions_warning(const std::vector<std::string>& oxides)
{
    QStringList quoted;
    QStringList kept_as;
    for (const std::string& oxide : oxides) {
        quoted.append(u'\'' + QString::fromStdString(oxide) + u'\'');
        kept_as.append(u'\'' + QString::fromStdString(oxide) + QStringLiteral(" (fraction)'"));
    }
    return QStringLiteral("The major oxides %1 add up to about 1 in each row: they are fractions, not wt.%, and are "
                          "kept under their own headers as %2 instead of being read as the variables.")
        .arg(quoted.join(QStringLiteral(", ")), kept_as.join(QStringLiteral(", ")));
}

}  // namespace

TEST(OxideFractions, FractionsAreKeptApartAndTheWeightPercentGiveTheVariablesOnEveryRoad)
{
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::optional<double> silica;  // the SiO2 stored
        std::optional<double> sodium;  // the Na2O stored
        // The oxides kept apart as fractions, with the warning; their SiO2 as kept.
        const std::vector<std::string>* fractions = nullptr;
        double silica_fraction = 0.0;
        // Bare oxides that add up to a few per cent kept apart as "SiO2 (<label>)", and
        // their SiO2 as kept; or read as written and named.
        const char* apart_as = nullptr;
        double silica_apart = 0.0;
        bool few_named = false;
    };
    const std::vector<Case> cases{
        {"wt.% of the liquid, then bare fractions", {{"_Liq", &kWeightPercent}, {"", &kMoleFractions}}, 49.1, 4.28,
         &kOxides, 0.487},
        {"bare fractions, then wt.% of the liquid", {{"", &kMoleFractions}, {"_Liq", &kWeightPercent}}, 49.1, 4.28,
         &kOxides, 0.487},
        {"bare fractions alone", {{"", &kMoleFractions}}, std::nullopt, std::nullopt, &kOxides, 0.487},
        {"bare wt.% alone", {{"", &kWeightPercent}}, 49.1, 4.28},
        // The bare wt.% are the variables; the liquid's fractions keep their headers.
        {"bare wt.%, then fractions of the liquid", {{"", &kWeightPercent}, {"_Liq", &kMoleFractions}}, 49.1, 4.28},
        // Four oxides are the fewest a row's sum is judged on; three are read as written.
        {"four bare fractions", {{"", &kFourFractions, &kFourOxides}}, std::nullopt, std::nullopt, &kFourOxides, 0.5},
        {"three bare oxides adding up to 1", {{"", &kThreeFractions, &kThreeOxides}}, 0.5, std::nullopt},
        // Deviations after an "S.D." column, under the oxides' bare names: the liquid's
        // wt.% give the variables, the deviations are kept under the block's label.
        {"wt.% of the liquid, then deviations after S.D.",
         {{"_Liq", &kWeightPercent}, {"", &kDeviations, &kOxides, "S.D."}}, 49.1, 4.28, nullptr, 0.0, "S.D.", 0.45},
        {"deviations, then wt.% of the liquid", {{"", &kDeviations}, {"_Liq", &kWeightPercent}}, 49.1, 4.28, nullptr,
         0.0, "2", 0.45},
        // No other column gives the oxides: read as written, and named.
        {"bare deviations alone", {{"", &kDeviations, &kOxides, "S.D."}}, 0.45, 0.30, nullptr, 0.0, nullptr, 0.0, true},
        // The liquid's deviations keep their headers beside the bare wt.%.
        {"bare wt.%, then deviations of the liquid", {{"", &kWeightPercent}, {"_Liq", &kDeviations}}, 49.1, 4.28},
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
                EXPECT_EQ(stored(*sample, QStringLiteral("Na2O")), c.sodium);
                if (c.fractions) {
                    EXPECT_EQ(kept(*sample, QStringLiteral("SiO2 (fraction)")), c.silica_fraction);
                }
            }
            const bool review = road.name == "review";
            const QString told = review ? review_findings(files.workbook).join(u'\n') : all_warnings(road.dataset);
            if (c.apart_as) {
                for (const auto& sample : road.dataset.samples)
                    EXPECT_EQ(kept(*sample, QStringLiteral("SiO2 (%1)").arg(QString::fromUtf8(c.apart_as))),
                              c.silica_apart);
                EXPECT_TRUE(told.contains(QStringLiteral("which no analysis does: they are no amounts of the oxides")))
                    << told.toStdString();
                EXPECT_TRUE(told.contains(QStringLiteral("the oxides were read from 'SiO2_Liq', 'TiO2_Liq', "
                                                         "'Al2O3_Liq', …, which add up to 99.7 wt.%.")))
                    << told.toStdString();
            }
            if (c.few_named) {
                EXPECT_TRUE(told.contains(QStringLiteral("The columns 'SiO2', 'TiO2', 'Al2O3', … after 'S.D.' add up "
                                                         "to 2.0 wt.% in the median row, which no analysis does")))
                    << told.toStdString();
            }
            // No deviation is ever called a measured value.
            if (c.apart_as || c.few_named) {
                EXPECT_FALSE(told.contains(QStringLiteral("measured"))) << told.toStdString();
            }
            if (c.fractions) {
                const QString warned = fractions_warning(*c.fractions);
                EXPECT_TRUE(review ? review_findings(files.workbook).contains(warned) : says(road, warned))
                    << warned.toStdString();
                // Their headers were read: no road names them among the headers it did not
                // recognise (beside them the table's "T_K" is one).
                for (const QString& warning : road.dataset.warnings) {
                    if (!warning.contains(QStringLiteral("the headers not recognised"))) continue;
                    for (const std::string& oxide : *c.fractions)
                        EXPECT_FALSE(warning.contains(u'\'' + QString::fromStdString(oxide) + u'\''))
                            << warning.toStdString();
                }
            } else {
                EXPECT_FALSE(told.contains(QStringLiteral("add up to about 1"))) << told.toStdString();
            }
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

// The oxides no variable reads (NiO, Cr2O3) at the end of a block of deviations or of
// fractions hold the same figure of theirs as the major oxides beside them: never the
// oxide's amount on any road.
TEST(OxideFractions, ABlocksMinorOxidesAreKeptWithIt)
{
    const std::vector<std::string> oxides{"SiO2", "TiO2", "Al2O3", "FeOt", "MgO", "CaO", "Na2O", "K2O", "NiO", "Cr2O3"};
    const std::vector<std::string> percent{"49.1", "1.5", "15.2", "9.8", "7.6", "10.9", "4.28", "1.3", "0.02", "0.09"};
    const std::vector<std::string> deviations{"0.45", "0.07", "0.22", "0.42", "0.18", "0.25", "0.30", "0.13", "0.01", "0.03"};
    const std::vector<std::string> fractions{"0.487", "0.011", "0.089", "0.082", "0.113", "0.116", "0.069", "0.014",
                                             "0.0002", "0.0009"};
    // A mineral's block whose NiO is written bare: the deviations' NiO is its copy.
    const std::vector<std::string> mineral{"SiO2_Cpx", "TiO2_Cpx", "Al2O3_Cpx", "FeOt_Cpx", "MgO_Cpx", "CaO_Cpx",
                                           "Na2O_Cpx", "K2O_Cpx",  "NiO",       "Cr2O3_Cpx"};
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        const char* mark;
        double chromium;                // the Cr2O3 kept under the block's mark
        std::optional<double> nickel;   // the NiO stored
    };
    const Case cases[] = {
        {"deviations after S.D.", {{"_Liq", &percent, &oxides}, {"", &deviations, &oxides, "S.D."}}, "S.D.", 0.03},
        {"fractions", {{"_Liq", &percent, &oxides}, {"", &fractions, &oxides}}, "fraction", 0.0009},
        {"deviations after a mineral's bare NiO", {{"", &percent, &mineral}, {"", &deviations, &oxides, "S.D."}}, "S.D.",
         0.03, 0.02},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files files = write_table(dir, QStringLiteral("minor_%1").arg(++n), table_of(c.blocks));
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
            ASSERT_EQ(road.dataset.samples.size(), 2u);
            for (const auto& sample : road.dataset.samples) {
                EXPECT_EQ(stored(*sample, QStringLiteral("SiO2")), 49.1);
                EXPECT_EQ(stored(*sample, QStringLiteral("Cr2O3")), std::nullopt);
                EXPECT_EQ(stored(*sample, QStringLiteral("NiO")), c.nickel);
                EXPECT_EQ(kept(*sample, QStringLiteral("Cr2O3 (%1)").arg(QString::fromUtf8(c.mark))), c.chromium);
            }
        }
    }
}
