// One water, given in each unit and basis a laboratory writes it in, imported on every
// road and placed on the Piper and Stiff diagrams: every form places alike, because
// the import stores each ion in mg/L as the ion and the diagrams read mg/L. The pages'
// "alkalinity as CaCO3" reading does not convert a second time what the import has
// already converted.

#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// In meq/L: Ca 2, Mg 1, Na 1, K 0.1 against Cl 1, SO4 1, HCO3 2. Ca is 2 of 4.1 meq of
// cations, bicarbonate 2 of 4 of anions, and the charge balance 0.1 of 8.1.
constexpr double kCalciumPercent = 100.0 * 2.0 / 4.1;
constexpr double kBicarbonatePercent = 50.0;
constexpr double kChargeBalance = 100.0 * 0.1 / 8.1;

struct WaterForm {
    const char* name;
    Rows rows;
};

const std::vector<WaterForm>& water_forms()
{
    static const std::vector<WaterForm> forms{
        {"mg/L",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "K (mg/L)", "Cl (mg/L)", "SO4 (mg/L)", "HCO3 (mg/L)"},
          {"W-1", "40.078", "12.1525", "22.98976928", "3.90983", "35.45", "48.03", "122.0336"}}},
        {"meq/L",
         {{"Sample", "Ca (meq/L)", "Mg (meq/L)", "Na (meq/L)", "K (meq/L)", "Cl (meq/L)", "SO4 (meq/L)", "HCO3 (meq/L)"},
          {"W-1", "2", "1", "1", "0.1", "1", "1", "2"}}},
        {"mmol/L",
         {{"Sample", "Ca (mmol/L)", "Mg (mmol/L)", "Na (mmol/L)", "K (mmol/L)", "Cl (mmol/L)", "SO4 (mmol/L)",
           "HCO3 (mmol/L)"},
          {"W-1", "1", "0.5", "1", "0.1", "1", "0.5", "2"}}},
        {"mval/l",
         {{"Sample", "Ca (mval/l)", "Mg (mval/l)", "Na (mval/l)", "K (mval/l)", "Cl (mval/l)", "SO4 (mval/l)",
           "HCO3 (mval/l)"},
          {"W-1", "2", "1", "1", "0.1", "1", "1", "2"}}},
        {"mval/l in a units row",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"},
          {"", "mval/l", "mval/l", "mval/l", "mval/l", "mval/l", "mval/l", "mval/l"},
          {"W-1", "2", "1", "1", "0.1", "1", "1", "2"}}},
        {"alkalinity as CaCO3 and sulphate as S",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4 (mg/L as S)", "Alkalinity (mg/L as CaCO3)"},
          {"W-1", "40.078", "12.1525", "22.98976928", "3.90983", "35.45", "16.03", "100.0869"}}},
        {"bare alkalinity and sulphate-S",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "Sulfate-S", "Total Alkalinity"},
          {"W-1", "40.078", "12.1525", "22.98976928", "3.90983", "35.45", "16.03", "100.0869"}}},
        {"as S and as CaCO3 in a units row",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "Alkalinity"},
          {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L as S", "mg/L as CaCO3"},
          {"W-1", "40.078", "12.1525", "22.98976928", "3.90983", "35.45", "16.03", "100.0869"}}},
    };
    return forms;
}

// Every road's one sample of each form (of those whose name holds `only`).
template <class Check>
void for_each_form_and_road(const Check& check, const char* only = "")
{
    QTemporaryDir dir;
    int n = 0;
    for (const WaterForm& form : water_forms()) {
        if (std::string(form.name).find(only) == std::string::npos) continue;
        const Files files = write_table(dir, QStringLiteral("water%1").arg(++n), form.rows);
        for (const Road& road : every_road(files)) {
            const std::string what = std::string(form.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            check(*road.dataset.samples.front(), what);
        }
    }
}

void expect_placed(const PiperAnalysisResult& result, const std::string& what)
{
    ASSERT_TRUE(result.first.has_value()) << what << "\n" << result.second.value_or(QString()).toStdString();
    EXPECT_NEAR(result.first->calcium_percent, kCalciumPercent, 1e-6) << what;
    EXPECT_NEAR(result.first->bicarbonate_carbonate_percent, kBicarbonatePercent, 1e-6) << what;
    EXPECT_NEAR(result.first->charge_balance_error_percent, kChargeBalance, 1e-6) << what;
}

}  // namespace

TEST(WaterForms, OneWaterInEveryFormPlacesAlikeOnPiper)
{
    for_each_form_and_road([](const Sample& sample, const std::string& what) {
        expect_placed(piper_analysis(sample, PiperConfig{}), what);
    });
}

TEST(WaterForms, OneWaterInEveryFormDrawsAlikeOnStiff)
{
    for_each_form_and_road([](const Sample& sample, const std::string& what) {
        const StiffAnalysisResult result = stiff_analysis(sample, StiffConfig{});
        ASSERT_TRUE(result.first.has_value()) << what << "\n" << result.second.value_or(QString()).toStdString();
        EXPECT_NEAR(result.first->calcium, 2.0, 1e-9) << what;
        EXPECT_NEAR(result.first->na_k, 1.1, 1e-9) << what;
        EXPECT_NEAR(result.first->sulfate, 1.0, 1e-9) << what;
        EXPECT_NEAR(result.first->bicarbonate_carbonate, 2.0, 1e-9) << what;
        EXPECT_NEAR(result.first->charge_balance_error_percent, kChargeBalance, 1e-6) << what;
    });
}

TEST(WaterForms, TheAlkalinityReadingOfThePagesDoesNotConvertTheImportsBicarbonateAgain)
{
    // The import stores bicarbonate as the ion, whatever basis its file gave it in: read
    // as alkalinity as CaCO3 it would be 1.2193 times too small. The pages' reading of
    // a column as alkalinity as CaCO3 is for a column the file gave so and the import
    // kept as written.
    PiperConfig piper;
    piper.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    StiffConfig stiff;
    stiff.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    for_each_form_and_road(
        [&](const Sample& sample, const std::string& what) {
            expect_placed(piper_analysis(sample, piper), what);
            const StiffAnalysisResult result = stiff_analysis(sample, stiff);
            ASSERT_TRUE(result.first.has_value()) << what;
            EXPECT_NEAR(result.first->bicarbonate_carbonate, 2.0, 1e-9) << what;
        },
        "alkalinity");
    // A bicarbonate its file gave as the ion is read as the setting says: the user
    // tells the page the column holds alkalinity as CaCO3.
    for_each_form_and_road(
        [&](const Sample& sample, const std::string& what) {
            const StiffAnalysisResult result = stiff_analysis(sample, stiff);
            ASSERT_TRUE(result.first.has_value()) << what;
            EXPECT_NEAR(result.first->bicarbonate_carbonate, 122.0336 * 2.0 / 100.0869, 1e-9) << what;
        },
        "mg/L");
    // A column under another name holds the alkalinity as the file wrote it: read so.
    Sample kept;
    kept.name = QStringLiteral("W-2");
    for (const auto& [key, value] : std::vector<std::pair<const char*, double>>{
             {"Ca", 40.078}, {"Mg", 12.1525}, {"Na", 22.98976928}, {"K", 3.90983}, {"Cl", 35.45}, {"SO4", 48.03},
             {"Alkalinity (mg/L as CaCO3)", 100.0869}})
        kept.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    piper.bicarbonate_column = QStringLiteral("Alkalinity (mg/L as CaCO3)");
    expect_placed(piper_analysis(kept, piper), "a column kept as the file wrote it");
}

TEST(WaterForms, InputUnitsOfMeqPerLitreOnIonsTheImportConvertedLeaveTheWaterOutAndSayWhy)
{
    // Read as meq/L, a water the import stored in mg/L lands far from where it lies
    // (Ca 55 %, a charge balance of -51 %): it is left out with the reason instead.
    PiperConfig meq;
    meq.input_unit = STIFF_UNIT_MEQ_L;
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("water_meq"), water_forms()[1].rows);
    for (const Road& road : every_road(files)) {
        ASSERT_EQ(road.dataset.samples.size(), 1u) << road.name;
        const PiperAnalysisResult result = piper_analysis(*road.dataset.samples.front(), meq);
        EXPECT_FALSE(result.first.has_value()) << road.name;
        ASSERT_TRUE(result.second.has_value()) << road.name;
        EXPECT_TRUE(result.second->contains(u"input units mg/L")) << road.name << ": " << result.second->toStdString();
    }
    // A water stored in meq/L as it stands (no unit anywhere for the import to read) is
    // read as the setting says.
    Sample stored;
    stored.name = QStringLiteral("as stored");
    for (const auto& [key, value] : std::vector<std::pair<const char*, double>>{
             {"Ca", 2.0}, {"Mg", 1.0}, {"Na", 1.0}, {"K", 0.1}, {"Cl", 1.0}, {"SO4", 1.0}, {"HCO3", 2.0}})
        stored.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    expect_placed(piper_analysis(stored, meq), "a water stored in meq/L");
}
