// Total iron through the three import roads: the CSV quick import, the workbook quick
// import and the Excel review's recipes. Each case is one small table (its CSV file
// and the worksheet of the same name, written by tests/fixtures/make_iron_cases.py);
// every road must give AFM's F, "FeO(t)" and the Fe-number a petrologist gives.

#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "geochem/afm.h"
#include "geochem/frost.h"
#include "geochem/generic_xy.h"
#include "geochem/major_oxides.h"
#include "geochem/whalen.h"
#include "core/sample_filters.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <optional>

using namespace varonite;

namespace {

QString fixture(const QString& name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/") + name; }

struct IronCase {
    const char* table;
    const char* sample;
    double total;                   // total iron as FeO, as a petrologist gives it
    std::optional<double> ferrous;  // the Fe-number's ferrous-mode iron (the sample's FeO)
    bool reported;                  // more than one iron column: the report names the totals
};

// MgO 7 and Na2O + K2O 4 in every table.
const IronCase kCases[] = {
    {"feo_fe2o3", "S1", 7.0 + 0.8998 * 3.0, 7.0, true},
    {"feo_fe2o3_feot", "S1", 9.70, 7.0, true},
    {"feo_feot", "S1", 9.70, 7.0, true},
    {"fe2o3_feot", "S1", 9.70, std::nullopt, true},
    {"two_totals", "S1", 9.898, std::nullopt, true},
    {"mixed_star", "S1", 7.0 + 0.8998 * 3.0, 7.0, true},
    {"mixed_star", "S2", 9.70, std::nullopt, true},
    {"feo_beside_star", "S1", 9.70, 7.0, true},
    {"empty_feo", "S1", 9.70, std::nullopt, true},
    {"feo_only", "S1", 7.0, 7.0, false},
    // A table whose only iron column is a total reads it as the samples' FeO or
    // Fe2O3, as such tables always have been read.
    {"feot_only", "S1", 9.70, 9.70, false},
    {"fe2o3_only", "S1", 0.8998 * 3.0, std::nullopt, false},
    {"fe2o3t_only", "S1", 0.8998 * 11.0, std::nullopt, false},
    {"star_only", "S1", 9.70, 9.70, false},
    // FeO that is 0.8998 × Fe2O3 in every row gives one total twice: no ferrous iron,
    // and never the two added.
    {"one_total_twice", "S1", 8.998, std::nullopt, true},
};

using Road = std::function<std::vector<Dataset>(const QString& table)>;

std::vector<Dataset> csv_road(const QString& table)
{
    return import_geochem_datasets(fixture(QStringLiteral("csv/iron/") + table + QStringLiteral(".csv")));
}

// The workbook's worksheet of that name alone.
std::vector<Dataset> workbook_road(const QString& table)
{
    std::vector<Dataset> out;
    for (Dataset& dataset : datasets_from_xlsx(fixture(QStringLiteral("workbooks/iron_cases.xlsx"))))
        if (dataset.source_sheet_name == table) out.push_back(std::move(dataset));
    return out;
}

// The Excel review: the proposed recipe of the worksheet, confirmed as it stands.
std::vector<Dataset> recipe_road(const QString& table)
{
    const QString path = fixture(QStringLiteral("workbooks/iron_cases.xlsx"));
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const SheetGrid* sheet = grid.sheet(table);
    if (sheet == nullptr) return {};
    const LayoutAnalysis analysis = detect_layout_candidates(*sheet);
    if (!analysis.best()) return {};
    const NormalizedSheetSchema schema = normalize_layout_candidate(*sheet, *analysis.best());
    for (const ImportDiagnostic& diagnostic : schema.diagnostics)
        EXPECT_FALSE(diagnostic.blocking()) << table.toStdString() << ": " << diagnostic.message.toStdString();
    return import_excel_with_recipes(path, {import_recipe_from_schema(schema)}, {.workbook = &grid});
}

const Sample* find_sample(const std::vector<Dataset>& datasets, const char* name)
{
    for (const Dataset& dataset : datasets)
        for (const SamplePtr& sample : dataset.samples)
            if (sample->name == QString::fromLatin1(name)) return sample.get();
    return nullptr;
}

void expect_near(std::optional<double> value, double expected, const std::string& what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9) << what;
}

void check_road(const char* road_name, const Road& road)
{
    for (const IronCase& c : kCases) {
        const std::string what = std::string(road_name) + " " + c.table + " " + c.sample;
        const std::vector<Dataset> datasets = road(QString::fromLatin1(c.table));
        ASSERT_EQ(datasets.size(), 1u) << what;
        const Sample* sample = find_sample(datasets, c.sample);
        ASSERT_NE(sample, nullptr) << what;

        const std::optional<AfmComponents> afm = afm_components(*sample);
        ASSERT_TRUE(afm.has_value()) << what;
        EXPECT_NEAR(afm->f, c.total, 1e-9) << what << " AFM F";
        EXPECT_EQ(afm->a, 4.0) << what;
        EXPECT_EQ(afm->m, 7.0) << what;
        expect_near(major_oxide_value(*sample, QStringLiteral("FeO(t)")), c.total, what + " FeO(t)");
        expect_near(resolve_variable(*sample, QStringLiteral("FeO(t)")).value, c.total, what + " generic FeO(t)");
        expect_near(frost_variable_value(*sample, QStringLiteral("Fe-number")), c.total / (c.total + 7.0),
                    what + " Fe-number");
        const std::optional<double> ferrous =
            frost_variable_value(*sample, QStringLiteral("Fe-number"), {.iron_mode = FROST_IRON_FERROUS});
        if (c.ferrous)
            expect_near(ferrous, *c.ferrous / (*c.ferrous + 7.0), what + " ferrous Fe-number");
        else
            EXPECT_FALSE(ferrous.has_value()) << what << " ferrous Fe-number";

        bool reported = false;
        for (const QString& warning : datasets.front().warnings)
            if (warning.contains(QStringLiteral("Total iron as FeO is taken"))) reported = true;
        EXPECT_EQ(reported, c.reported) << what << "\n" << datasets.front().warnings.join(u'\n').toStdString();
    }
}

}  // namespace

TEST(TotalIronRoads, CsvQuickImport) { check_road("csv", csv_road); }

TEST(TotalIronRoads, WorkbookQuickImport) { check_road("workbook", workbook_road); }

TEST(TotalIronRoads, ExcelReviewRecipes) { check_road("recipe", recipe_road); }

// "FeO" beside "FeO*" keeps both columns, under their own variables; the report says
// which column gives total iron.
TEST(TotalIronRoads, FerrousAndTotalColumnsStayApart)
{
    for (const auto& [road_name, road] : {std::pair<const char*, Road>{"csv", csv_road}, {"workbook", workbook_road},
                                          {"recipe", recipe_road}}) {
        const std::vector<Dataset> datasets = road(QStringLiteral("feo_beside_star"));
        ASSERT_EQ(datasets.size(), 1u) << road_name;
        const Sample& sample = *datasets.front().samples.front();
        EXPECT_EQ(sample.value(QStringLiteral("FeO")), 7.0) << road_name;
        EXPECT_EQ(sample.value(QStringLiteral("FeOT")), 9.70) << road_name;
        // A worksheet's warnings carry its name; a CSV file's stand alone. The review
        // imports each field under its target's name.
        const bool csv = road_name == std::string("csv");
        const bool review = road_name == std::string("recipe");
        const QString prefix = csv ? QString() : QStringLiteral("[feo_beside_star] ");
        const QString total = review ? QStringLiteral("'FeOT'") : QStringLiteral("'FeO*'");
        EXPECT_TRUE(datasets.front().warnings.contains(
            prefix + QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a "
                                    "value: ")
            + total + QStringLiteral(" (FeOT); 'FeO' (FeO).")))
            << road_name << "\n" << datasets.front().warnings.join(u'\n').toStdString();
    }
    const Dataset two = csv_road(QStringLiteral("two_totals")).front();
    EXPECT_TRUE(two.warnings.contains(QStringLiteral(
        "Total iron as FeO is taken, sample by sample, from the first of these that holds a value: 'FEOT(WT%)' (FeOT); "
        "0.8998 \u00d7 'FE2O3T(WT%)' (Fe2O3T).")))
        << two.warnings.join(u'\n').toStdString();
    // A lone total keeps the name the tables have always given it.
    const std::vector<Dataset> lone_total = csv_road(QStringLiteral("fe2o3t_only"));
    const Sample& lone = *lone_total.front().samples.front();
    EXPECT_EQ(lone.value(QStringLiteral("Fe2O3")), 11.0);
    EXPECT_FALSE(lone.value(QStringLiteral("Fe2O3T")));
    const Dataset pair = csv_road(QStringLiteral("feo_fe2o3")).front();
    const QString report = QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that "
                                          "holds a value: 'FeO' (FeO) + 0.8998 \u00d7 'Fe2O3' (Fe2O3).");
    EXPECT_TRUE(pair.warnings.contains(report)) << pair.warnings.join(u'\n').toStdString();
    EXPECT_EQ(translate_text(report, u"es"),
              QString::fromUtf16(u"El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes "
                                 u"que tiene un valor: 'FeO' (FeO) + 0,8998 \u00d7 'Fe2O3' (Fe2O3)."));
}

// FeO(t) over one small file: alone, in Whalen's ratio, in a sum and in a filter rule,
// each giving the petrologist's total iron (FeOT given; else 0.8998 x Fe2O3T; else
// FeO + 0.8998 x Fe2O3).
TEST(TotalIronRoads, TotalIronInFormulasAndFilters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iron_formulas.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,SiO2,MgO,FeO,Fe2O3,FeOT,TFe2O3\n"
                   "stated,50,5,3,4,10,\n"
                   "ferric_total,50,5,,,,11\n"
                   "parts,50,5,6,3,,\n"
                   "ferrous,50,5,7,,,\n"
                   "ferric,50,5,,5,,\n"
                   "none,50,5,,,,\n");
    }
    std::vector<Dataset> datasets = QuickImportSource(path).datasets();
    ASSERT_EQ(datasets.size(), 1u);
    struct Expected {
        const char* sample;
        std::optional<double> total;
    };
    const Expected expected[] = {{"stated", 10.0},       {"ferric_total", 0.8998 * 11.0}, {"parts", 6.0 + 0.8998 * 3.0},
                                 {"ferrous", 7.0},       {"ferric", 0.8998 * 5.0},        {"none", std::nullopt}};
    for (const Expected& e : expected) {
        const Sample* sample = find_sample(datasets, e.sample);
        ASSERT_NE(sample, nullptr) << e.sample;
        const ResolvedVariable alone = resolve_variable(*sample, QStringLiteral("FeO(t)"));
        const ResolvedVariable ratio = resolve_variable(*sample, QStringLiteral("FeO(t)/MgO"));
        const ResolvedVariable sum = resolve_variable(*sample, QStringLiteral("FeO(t) + MgO"));
        if (!e.total) {
            EXPECT_FALSE(alone.value.has_value()) << e.sample;
            EXPECT_FALSE(ratio.value.has_value()) << e.sample;
            EXPECT_EQ(ratio.error_reason, QStringLiteral("missing numerator")) << e.sample;
            EXPECT_EQ(sum.error_reason, QStringLiteral("missing addend FeO(t)")) << e.sample;
            continue;
        }
        expect_near(alone.value, *e.total, std::string(e.sample) + " FeO(t)");
        expect_near(ratio.value, *e.total / 5.0, std::string(e.sample) + " FeO(t)/MgO");
        expect_near(sum.value, *e.total + 5.0, std::string(e.sample) + " FeO(t) + MgO");
        expect_near(resolve_variable(*sample, QStringLiteral("FeO(t)/2")).value, *e.total / 2.0,
                    std::string(e.sample) + " FeO(t)/2");
        expect_near(resolve_variable(*sample, QStringLiteral("FeO(t) * 0.5")).value, *e.total * 0.5,
                    std::string(e.sample) + " FeO(t) * 0.5");
        // Whalen's own variable gives the same figure.
        expect_near(whalen_variable_value(*sample, QStringLiteral("FeO(t)/MgO")), *e.total / 5.0,
                    std::string(e.sample) + " Whalen");
    }
    // A rule on FeO(t) reads the computed total, not a stored FeOT column.
    const SampleFilterConfig config =
        SampleFilterConfig::from_range_filters({SampleRangeFilter{.variable = QStringLiteral("FeO(t)"), .minimum = 8.0,
                                                                  .maximum = 10.0}});
    const auto [kept, summary] = filter_samples(datasets.front().samples, config);
    QStringList names;
    for (const SamplePtr& sample : kept) names.append(sample->name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("stated"), QStringLiteral("ferric_total"), QStringLiteral("parts")}));
    ASSERT_EQ(summary.rule_summaries.size(), 1u);
    EXPECT_EQ(summary.rule_summaries.front().missing_values, 1);
    EXPECT_EQ(summary.rule_summaries.front().outside_range, 2);
    for (const SamplePtr& sample : datasets.front().samples)
        EXPECT_EQ(sample_passes_global_filters(*sample, config), names.contains(sample->name)) << sample->name.toStdString();
}
