// Major oxides given twice, as a liquid's wt.% under phase-qualified headers and bare
// as mole fractions (each row's add up to about 1), and bare fractions alone. The
// fractions are never the wt.% variable on any road: they are kept under their own
// headers, and the wt.% columns, where the table has them, give the variables.

#include "csv_roads.h"
#include "data_io/geochem_import.h"
#include "data_io/header_recognition.h"
#include "data_io/recipe_import.h"
#include "data_io/recipe_validation.h"
#include "data_io/workbook_fast_reader.h"
#include "data_io/workbook_schema.h"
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

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string csv_field(const std::string& field)
{
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Whether a cell is written as a number: plain ASCII digits with one point at most,
// read without any locale.
bool plain_number(const std::string& text)
{
    if (text.empty()) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.') ++points;
        else if (c < '0' || c > '9') return false;
    }
    return points <= 1 && text != ".";
}

std::string column_letter(std::size_t index) { return std::string(1, static_cast<char>('A' + index)); }

// The table as a CSV file (fields quoted where they must be) and as a one-sheet
// workbook ("Datos") of the same cells, numbers as numbers.
struct Files {
    QString csv;
    QString workbook;
};

Files write_table(const QTemporaryDir& dir, const QString& stem, const Rows& rows)
{
    std::string csv;
    std::string sheet_data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string cells;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& field = rows[r][c];
            csv += (c == 0 ? "" : ",") + csv_field(field);
            const std::string ref = column_letter(c) + std::to_string(r + 1);
            if (plain_number(field)) cells += "<c r=\"" + ref + "\"><v>" + field + "</v></c>";
            else cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + varonite::testing::xml_escaped(field) + "</t></is></c>";
        }
        csv += '\n';
        sheet_data += "<row r=\"" + std::to_string(r + 1) + "\">" + cells + "</row>";
    }
    Files files;
    files.csv = write_csv(dir, stem + QStringLiteral(".csv"), csv);
    files.workbook = write_any_reader_workbook(dir, stem + QStringLiteral(".xlsx"),
                                               {AnyReaderSheet{"Datos", worksheet_xml(sheet_data)}});
    return files;
}

struct Road {
    std::string name;
    Dataset dataset;
    bool workbook = false;
};

// The window's CSV import, the file import, the rows built apart, the workbook's quick
// import and its general road, and the Excel review's first proposal taken as it is.
std::vector<Road> every_road(const Files& files)
{
    std::vector<Road> roads;
    CsvRoads csv = through_csv_roads(files.csv);
    EXPECT_EQ(csv.quick.size(), 1u);
    EXPECT_EQ(csv.import.size(), 1u);
    if (csv.quick.empty() || csv.import.empty()) return roads;
    roads.push_back({"csv window", std::move(csv.quick.front())});
    roads.push_back({"csv file", std::move(csv.import.front())});
    roads.push_back({"csv rows", std::move(csv.rows)});
    std::vector<Dataset> quick = datasets_from_xlsx(files.workbook);
    std::vector<Dataset> general = detail::datasets_from_xlsx_rows(files.workbook, std::nullopt);
    EXPECT_EQ(quick.size(), 1u);
    EXPECT_EQ(general.size(), 1u);
    if (!quick.empty()) roads.push_back({"workbook quick", std::move(quick.front()), true});
    if (!general.empty()) roads.push_back({"workbook rows", std::move(general.front()), true});
    FirstProposalImport review = import_first_proposal(files.workbook);
    // The review never asks where the other roads settle the table themselves.
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    if (review.errors.isEmpty()) roads.push_back({"review", std::move(review.dataset), true});
    return roads;
}

std::optional<double> stored(const Sample& sample, const QString& key)
{
    const auto it = sample.chemistry.find(key);
    if (it == sample.chemistry.end() || std::isnan(it->second)) return std::nullopt;
    return it->second;
}

QString all_warnings(const Dataset& dataset) { return dataset.warnings.join(u'\n'); }

bool says(const Road& road, const QString& words)
{
    return road.dataset.warnings.contains(road.workbook ? QStringLiteral("[Datos] ") + words : words);
}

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
