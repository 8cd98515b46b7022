/*
 * Checks the conversion of ion concentrations into milliequivalents and the two analyses built on
 * it: Stiff components with totals and charge balance, and Piper percentages. Most tests start
 * from one reference water whose results can be worked out by hand, change a column or a setting,
 * and compare the analysis or the exact warning text. The last Piper test takes the Stiff results
 * as its yardstick and runs many samples through reused analyzers, so state carried from one
 * sample to the next would show. Most comparisons of doubles are exact, so a change in the order
 * of arithmetic can fail a test even when the formula stays equivalent.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"
#include "make_sample.h"

#include <cmath>
#include <limits>

using namespace varonite;
using varonite::testing::make_sample;

namespace {

// 1 meq/L of Na and Cl, 2 of Ca, Mg and SO4, 1 of HCO3: cations 5, anions 4.
Sample reference_water(const char* name = "S1")
{
    // Each figure is the ion's molar mass in mg/L, that is 1 mmol/L, so its meq/L equals its
    // charge: 40.078 of Ca gives 2. K, CO3 and fluoride are left out, which lets tests add them or
    // rely on their absence.
    return make_sample({{"Na", 22.98976928}, {"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}},
                       name);
}

// Runs the analysis for its warning alone and checks on the way that exactly one of the pair is
// set: a result without a warning, or a warning without a result.
std::optional<QString> stiff_warning(const Sample& s, const StiffConfig& config = {})
{
    const auto [analysis, warning] = stiff_analysis(s, config);
    EXPECT_EQ(analysis.has_value(), !warning.has_value());
    return warning;
}

}  // namespace

TEST(WaterChemistry, TablesAndConversions)
{
    EXPECT_EQ(water_ion_keys(), (QStringList{"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "F"}));
    // Ten masses against nine charges: CaCO3 has a mass for the alkalinity conversion but is no
    // ion and has no charge.
    EXPECT_EQ(MOLAR_MASS.size(), 10u);
    EXPECT_EQ(MOLAR_MASS.at("CaCO3"), 100.0869);
    EXPECT_EQ(ION_CHARGE.size(), 9u);
    EXPECT_FALSE(ION_CHARGE.contains("CaCO3"));
    for (const QString& key : water_ion_keys()) EXPECT_TRUE(MOLAR_MASS.contains(key) && ION_CHARGE.contains(key));

    // The conversion is mg/L divided by molar mass, times charge: 40.078 / 40.078 * 2 = 2 for Ca,
    // and 1 for singly charged Na.
    EXPECT_EQ(mg_l_to_meq_l(40.078, "Ca"), 2.0);
    EXPECT_EQ(mg_l_to_meq_l(22.98976928, "Na"), 1.0);
    // Alkalinity given as CaCO3 counts two equivalents per mole, so 100.0869 mg/L is 2 meq/L and a
    // round 100 falls just short of it.
    EXPECT_EQ(alkalinity_as_caco3_to_meq_l(100.0869), 2.0);
    EXPECT_EQ(alkalinity_as_caco3_to_meq_l(100.0), 1.9982635090106697);
    // A key needs both a mass and a charge. CaCO3 fails for want of a charge although its mass is
    // known; Fe is in neither table.
    EXPECT_THROW(mg_l_to_meq_l(1.0, "CaCO3"), MissingKeyError);
    EXPECT_THROW(mg_l_to_meq_l(1.0, "Fe"), MissingKeyError);
}

TEST(WaterChemistry, ReferenceWaterInBothUnits)
{
    // The balance error is the difference of the totals over their sum: (5 - 4) / 9 * 100 = 11.11
    // percent. The id is left empty here and filled in below from the sample under test.
    const StiffAnalysis expected{.sample_id = {}, .sample_name = "S1", .na_k = 1.0, .calcium = 2.0, .magnesium = 2.0,
                                 .chloride = 1.0, .bicarbonate_carbonate = 1.0, .sulfate = 2.0, .cation_total = 5.0,
                                 .anion_total = 4.0, .charge_balance_error_percent = 11.11111111111111};
    Sample mg_l = reference_water();
    auto [analysis, warning] = stiff_analysis(mg_l, {});
    // The warning is dereferenced only when the assertion fails, which is when it has a value.
    ASSERT_TRUE(analysis) << warning->toStdString();
    StiffAnalysis with_id = expected;
    with_id.sample_id = mg_l.sample_id;
    EXPECT_EQ(*analysis, with_id);

    // The same water written directly in meq/L must give an equal analysis, so apart from the id
    // nothing in the expected value changes.
    Sample meq = make_sample({{"Na", 1.0}, {"Ca", 2.0}, {"Mg", 2.0}, {"Cl", 1.0}, {"SO4", 2.0}, {"HCO3", 1.0}}, "S1");
    StiffConfig config;
    config.input_unit = STIFF_UNIT_MEQ_L;
    with_id.sample_id = meq.sample_id;
    EXPECT_EQ(*stiff_analysis(meq, config).first, with_id);
}

TEST(WaterChemistry, AlkalinityFluorideAndOptionalIons)
{
    // In this mode the HCO3 column holds alkalinity as CaCO3: 100.0869 becomes 2 meq/L, the anions
    // add up to 1 + 2 + 2 = 5, and the balance error against 5 of cations drops to 0.
    StiffConfig alkalinity;
    alkalinity.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    Sample s = reference_water();
    s.chemistry.insert_or_assign("HCO3", 100.0869);
    s.chemistry.insert_or_assign("CO3", -5.0);  // not read in this mode
    auto a = stiff_analysis(s, alkalinity).first;
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bicarbonate_carbonate, 2.0);
    EXPECT_EQ(a->anion_total, 5.0);
    EXPECT_EQ(a->charge_balance_error_percent, 0.0);

    StiffConfig fluoride;
    fluoride.include_fluoride = true;
    Sample f = reference_water();
    // 18.998403163 mg/L of fluoride is 1 meq/L and is added to the 1 of chloride. The default
    // fluoride column is named "F-", while the ion key is "F".
    f.chemistry.insert_or_assign("F-", 18.998403163);
    a = stiff_analysis(f, fluoride).first;
    ASSERT_TRUE(a);
    EXPECT_EQ(a->chloride, 2.0);
    EXPECT_EQ(stiff_row_values(*a, fluoride.variant, true)[0].anion_label, "Cl + F");
    // Off, the fluoride column is not read at all.
    f.chemistry.insert_or_assign("F-", -1.0);
    // Had the -1 been read, the sample would have been refused as negative and there would be no
    // analysis to take chloride from.
    EXPECT_EQ(stiff_analysis(f, {}).first->chloride, 1.0);

    // Potassium, and carbonate in the species mode, count when present.
    Sample k = reference_water();
    // 39.0983 of K adds 1 meq/L to the 1 of sodium. 60.0089 of CO3 is doubly charged and adds 2 to
    // the 1 of bicarbonate, giving 3.
    k.chemistry.insert_or_assign("K", 39.0983);
    k.chemistry.insert_or_assign("CO3", 60.0089);
    a = stiff_analysis(k, {}).first;
    ASSERT_TRUE(a);
    EXPECT_EQ(a->na_k, 2.0);
    EXPECT_EQ(a->bicarbonate_carbonate, 3.0);
}

TEST(WaterChemistry, Warnings)
{
    StiffConfig strict;
    // With this off, a missing optional ion refuses the sample. The reference water lacks both K
    // and CO3, and the expected text names K, so K is looked at before CO3.
    strict.optional_missing_as_zero = false;
    StiffConfig alkalinity;
    alkalinity.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    StiffConfig ppm;
    ppm.input_unit = "ppm";
    StiffConfig renamed;
    renamed.sodium_column = "Sodium";

    // Both helpers change a fresh reference water, so no case sees the edits of another.
    auto without = [](std::initializer_list<const char*> keys) {
        Sample s = reference_water();
        for (const char* key : keys) s.chemistry.erase(key);
        return s;
    };
    auto with = [](const char* key, double value) {
        Sample s = reference_water();
        s.chemistry.insert_or_assign(key, value);
        return s;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each row pairs a sample and settings with the full warning, or nullopt where an analysis is
    // expected. The text names the ion first and the column it was looked for under in brackets. A
    // sample with several troubles reports one: a missing Cl is named ahead of the unknown unit.
    const struct {
        Sample sample;
        StiffConfig config;
        std::optional<QString> warning;
    } cases[] = {
        {without({"Na"}), {}, "Sample S1 omitted from Stiff: missing Na (Na)."},
        {without({"Ca", "Na"}), {}, "Sample S1 omitted from Stiff: missing Na (Na)."},  // the first failing ion
        {reference_water(), renamed, "Sample S1 omitted from Stiff: missing Na (Sodium)."},
        {without({"HCO3"}), alkalinity, "Sample S1 omitted from Stiff: missing alkalinity (HCO3)."},
        {with("HCO3", -1.0), alkalinity, "Sample S1 omitted from Stiff: negative HCO3 (HCO3)."},
        {reference_water(), {}, std::nullopt},  // missing K counts as zero
        {reference_water(), strict, "Sample S1 omitted from Stiff: missing K (K)."},
        {with("K", -0.1), {}, "Sample S1 omitted from Stiff: negative K (K)."},
        {with("K", -0.1), strict, "Sample S1 omitted from Stiff: negative K (K)."},
        // Non-finite values are missing, never negative.
        {with("Mg", std::nan("")), {}, "Sample S1 omitted from Stiff: missing Mg (Mg)."},
        {with("Mg", -inf), {}, "Sample S1 omitted from Stiff: missing Mg (Mg)."},
        {with("K", -inf), strict, "Sample S1 omitted from Stiff: missing K (K)."},
        {reference_water(), ppm, "Sample S1 omitted from Stiff: unsupported unit 'ppm'."},
        {without({"Cl"}), ppm, "Sample S1 omitted from Stiff: missing Cl (Cl)."},
        {make_sample({{"Na", 0}, {"K", 0}, {"Ca", 0}, {"Mg", 0}, {"Cl", 0}, {"SO4", 0}, {"HCO3", 0}, {"CO3", 0}, {"F-", 0}},
                     "S1"),
         {},
         "Sample S1 omitted from Stiff: non-positive ionic total."},
        // Finite values whose sum overflows.
        {with("Na", 1e308), {}, std::nullopt},
        {[] {
             // Each total still fits a double at about 1.7e308, but the two together, 3.4e308,
             // exceed its largest value of about 1.8e308. The 1e308 row above passes because it is
             // in mg/L and is divided by the molar mass of sodium first.
             Sample s = reference_water();
             s.chemistry.insert_or_assign("Na", 1.7e308);
             s.chemistry.insert_or_assign("Cl", 1.7e308);
             return s;
         }(),
         [] {
             StiffConfig c;
             c.input_unit = STIFF_UNIT_MEQ_L;
             return c;
         }(),
         "Sample S1 omitted from Stiff: non-positive ionic total."},
    };
    for (const auto& c : cases) EXPECT_EQ(stiff_warning(c.sample, c.config), c.warning) << c.sample.name.toStdString();
}

TEST(WaterChemistry, RowsAndMaximum)
{
    // The totals are set by hand and need not match the components: 60 is larger than all six of
    // them, so a maximum that took in the totals would return 60 instead of 6.
    const StiffAnalysis a{.na_k = 1, .calcium = 2, .magnesium = 3, .chloride = 4, .bicarbonate_carbonate = 5,
                          .sulfate = 6, .cation_total = 60, .anion_total = 15};
    const StiffRow na{"Na + K", 1, "Cl", 4}, ca{"Ca", 2, "HCO3 + CO3", 5}, mg{"Mg", 3, "SO4", 6};
    // The alternative variant swaps the last two rows, placing Mg with SO4 above Ca with HCO3 +
    // CO3. An empty or unknown variant name falls back to the conventional order.
    EXPECT_EQ(stiff_row_values(a, STIFF_USGS_ALTERNATIVE), (std::array<StiffRow, 3>{na, mg, ca}));
    for (const QString& variant : {STIFF_CONVENTIONAL, QString(), QStringLiteral("other")})
        EXPECT_EQ(stiff_row_values(a, variant), (std::array<StiffRow, 3>{na, ca, mg}));
    EXPECT_EQ(a.maximum_component(), 6.0);  // the totals take no part
}

TEST(WaterChemistry, NiceStiffScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The scale is the next 1, 2 or 5 times a power of ten that holds the maximum: 27.3 gives 50
    // and 123.4 gives 200, while 2 and 10 stay as they are. Zero, negative and non-finite input
    // gives 1. The 5e-06 row expects a result one rounding step below the input, because the
    // product of 5 and the power of ten is not exact.
    const std::pair<double, double> cases[] = {
        {0.0, 1.0},   {-3.0, 1.0},  {std::nan(""), 1.0}, {inf, 1.0},     {-inf, 1.0},   {1.0, 1.0},
        {1.5, 2.0},   {2.0, 2.0},   {3.7, 5.0},          {5.0, 5.0},     {5.2, 10.0},   {9.99, 10.0},
        {10.0, 10.0}, {10.5, 20.0}, {27.3, 50.0},        {123.4, 200.0}, {0.15, 0.2},   {0.003, 0.005},
        {5e-06, 4.9999999999999996e-06},
    };
    for (const auto& [maximum, scale] : cases) EXPECT_EQ(nice_stiff_scale(maximum), scale) << maximum;
    // The extremes of the double range end too.
    EXPECT_GT(nice_stiff_scale(std::numeric_limits<double>::max()), 1e307);
    // The smallest positive double has to yield a finite scale; its exact value is left open.
    EXPECT_TRUE(std::isfinite(nice_stiff_scale(std::numeric_limits<double>::denorm_min())));
}

TEST(PiperAnalysis, ReferenceWaterAndPotassium)
{
    const Sample s = reference_water();
    const auto [analysis, warning] = piper_analysis(s, {});
    ASSERT_TRUE(analysis);
    EXPECT_FALSE(warning);
    // The six shares run Ca, Mg, Na + K, then HCO3 + CO3, SO4, Cl. Cations are 2, 2 and 1 of 5,
    // anions 1, 2 and 1 of 4, each group adding up to 100.
    EXPECT_EQ(*analysis, (PiperAnalysis{s.sample_id, "S1", 40.0, 40.0, 20.0, 25.0, 50.0, 25.0, 5.0, 4.0,
                                        11.11111111111111}));
    EXPECT_EQ(analysis->cation_percentages(), (std::array<double, 3>{40.0, 40.0, 20.0}));
    EXPECT_EQ(analysis->anion_percentages(), (std::array<double, 3>{25.0, 50.0, 25.0}));

    Sample k = reference_water();
    // One more meq/L of K lifts Na + K to 2 and the cation total to 6, so the three shares become
    // equal.
    k.chemistry.insert_or_assign("K", 39.0983);
    const auto with_k = piper_analysis(k, {}).first;
    ASSERT_TRUE(with_k);
    EXPECT_EQ(with_k->cation_percentages(),
              (std::array<double, 3>{33.333333333333336, 33.333333333333336, 33.333333333333336}));
}

TEST(PiperAnalysis, WarningsAndSettings)
{
    PiperConfig meq;
    meq.input_unit = STIFF_UNIT_MEQ_L;
    // Cations total 1 but anions 0. Piper divides by each total separately, so both must be above
    // zero.
    const Sample only_sodium =
        make_sample({{"Na", 1.0}, {"Ca", 0.0}, {"Mg", 0.0}, {"Cl", 0.0}, {"SO4", 0.0}, {"HCO3", 0.0}}, "S1");
    EXPECT_EQ(piper_analysis(only_sodium, meq).second, "Sample S1 omitted from Piper: non-positive ionic total.");

    Sample no_sodium = reference_water();
    no_sodium.chemistry.erase("Na");
    EXPECT_EQ(piper_analysis(no_sodium, {}).second, "Sample S1 omitted from Piper: missing Na (Na).");

    // Fluoride joins chloride only while included.
    Sample f = reference_water();
    f.chemistry.insert_or_assign("F-", 18.998403163);
    PiperConfig fluoride;
    fluoride.include_fluoride = true;
    // Fluoride makes chloride 2 of 5 anions, 40 percent; unread, it leaves 1 of 4.
    EXPECT_EQ(piper_analysis(f, fluoride).first->chloride_percent, 40.0);
    EXPECT_EQ(piper_analysis(f, {}).first->chloride_percent, 25.0);

    // Display settings and the warning limit do not change the analysis.
    PiperConfig display;
    display.show_grid = false;
    display.show_dominance_guides = false;
    display.show_projection_lines = true;
    display.show_charge_balance_in_tooltip = false;
    display.charge_balance_warning_percent = 1.0;
    // The whole pair is compared, so the stricter balance limit of 1 percent must not bring up a
    // warning either, though this water is 11 percent off.
    EXPECT_EQ(piper_analysis(f, display), piper_analysis(f, {}));

    // The engine settings copy the shared fields and leave the Stiff-only ones alone.
    PiperConfig mapped;
    mapped.sodium_column = "Na+";
    mapped.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    mapped.charge_balance_warning_percent = 3.0;
    const StiffConfig stiff = detail::piper_stiff_config(mapped);
    EXPECT_EQ(stiff.sodium_column, "Na+");
    EXPECT_EQ(stiff.carbonate_mode, STIFF_ALKALINITY_AS_CACO3);
    EXPECT_EQ(stiff.charge_balance_warning_percent, 3.0);
    // These two hold the defaults of StiffConfig, since PiperConfig supplies nothing for them.
    EXPECT_EQ(stiff.variant, STIFF_CONVENTIONAL);
    EXPECT_EQ(stiff.max_panels, 9);
}

// The Piper analysis reads the ions itself instead of running the Stiff analysis per
// sample; its shares must still be the Stiff engine's totals divided out, to the last
// digit, and its warnings the engine's own.
TEST(PiperAnalysis, AnalyzersAgreeWithTheStiffEngineToTheLastDigit)
{
    // Builds the expected Piper result from the one-shot Stiff analysis, independently of the
    // Piper code being tested.
    auto through_stiff = [](const Sample& s, const PiperConfig& config) -> PiperAnalysisResult {
        const auto [ions, warning] = stiff_analysis(s, detail::piper_stiff_config(config));
        // The engine's warning, naming the diagram the sample was left out of.
        if (!ions) {
            // The bound warning is const, so a copy is reworded; only the diagram name differs
            // between the two texts.
            std::optional<QString> named = warning;
            if (named) named->replace(" omitted from Stiff: ", " omitted from Piper: ");
            return {std::nullopt, named};
        }
        // Covers a sample with ions on one side only, such as "Z" below, before the divisions that
        // would otherwise be by zero.
        if (ions->cation_total <= 0.0 || ions->anion_total <= 0.0)
            return {std::nullopt, "Sample " + s.name + " omitted from Piper: non-positive ionic total."};
        // The factor is worked out once and then multiplied in. Dividing each component by the
        // total instead could round differently in the last digit and break the exact comparisons.
        const double c = 100.0 / ions->cation_total;
        const double a = 100.0 / ions->anion_total;
        return {PiperAnalysis{s.sample_id, s.name, ions->calcium * c, ions->magnesium * c, ions->na_k * c,
                              ions->bicarbonate_carbonate * a, ions->sulfate * a, ions->chloride * a,
                              ions->cation_total, ions->anion_total, ions->charge_balance_error_percent},
                std::nullopt};
    };

    std::vector<Sample> waters;
    for (int i = 0; i < 40; ++i) {
        // The remainders step through different values without any randomness, so each run sees
        // the same waters. For i = 4, Na is 1 + 27 / 7, since 124 % 97 = 27. K, CO3 and F- also
        // come out as exact zeros for some i.
        Sample s = make_sample({{"Na", 1.0 + (i * 31) % 97 / 7.0},
                                {"K", 0.3 * (i % 5)},
                                {"Ca", 2.0 + (i * 17) % 89 / 3.0},
                                {"Mg", 0.5 + (i * 13) % 41 / 11.0},
                                {"Cl", 3.0 + (i * 7) % 53 / 9.0},
                                {"SO4", 0.1 + (i * 11) % 61 / 5.0},
                                {"HCO3", 10.0 + (i * 19) % 71 / 3.0},
                                {"CO3", 0.01 * (i % 7)},
                                {"F-", 0.07 * (i % 3)},
                                {"Na+", 2.5 + i}},
                               "W");
        // Splits the samples into six kinds: complete, K absent, CO3 absent, SO4 negative, HCO3
        // absent and fluoride not a number. Refused and accepted samples thus alternate, and a
        // refusal must leave nothing behind for the next sample.
        if (i % 6 == 1) s.chemistry.erase("K");
        if (i % 6 == 2) s.chemistry.erase("CO3");
        if (i % 6 == 3) s.chemistry.insert_or_assign("SO4", -1.0);
        if (i % 6 == 4) s.chemistry.erase("HCO3");
        if (i % 6 == 5) s.chemistry.insert_or_assign("F-", std::nan(""));
        waters.push_back(std::move(s));
    }
    waters.push_back(make_sample({{"Na", 0.0}, {"Ca", 0.0}, {"Mg", 0.0}, {"Cl", 1.0}, {"SO4", 0.0}, {"HCO3", 0.0}}, "Z"));
    // Columns in another order, then with a missing value where the others hold one.
    waters.push_back(make_sample({{"F-", 0.2}, {"HCO3", 50.0}, {"SO4", 9.0}, {"CO3", 1.0}, {"Cl", 7.0}, {"Mg", 3.0},
                                  {"Ca", 12.0}, {"K", 1.5}, {"Na+", 4.0}, {"Na", 6.0}},
                                 "R"));
    // Sodium is not a number here while "Na+" holds 7, so the outcome depends on which column the
    // settings map sodium to.
    waters.push_back(make_sample({{"Na", std::nan("")}, {"K", 1.0}, {"Ca", 2.0}, {"Mg", 3.0}, {"Cl", 4.0}, {"SO4", 5.0},
                                  {"HCO3", 6.0}, {"Na+", 7.0}},
                                 "N"));
    // The first water comes again after the differing column layouts, so an analyzer must also
    // find its way back. A vector may be given a copy of its own element even if it has to grow.
    waters.push_back(waters.front());

    PiperConfig meq;
    meq.input_unit = STIFF_UNIT_MEQ_L;
    PiperConfig alkalinity;
    alkalinity.carbonate_mode = STIFF_ALKALINITY_AS_CACO3;
    PiperConfig fluoride;
    fluoride.include_fluoride = true;
    PiperConfig strict;
    // Strict and fluoride together make more samples fail, since an absent K or CO3 is no longer
    // taken as zero.
    strict.optional_missing_as_zero = false;
    strict.include_fluoride = true;
    PiperConfig mapped;
    mapped.sodium_column = "Na+";
    PiperConfig unknown_unit;
    unknown_unit.input_unit = "ppm";
    const PiperConfig configs[] = {{}, meq, alkalinity, fluoride, strict, mapped, unknown_unit};

    for (const PiperConfig& config : configs) {
        // One analyzer reads every sample in turn, as a render does.
        PiperAnalyzer analyze(config);
        // The Stiff analyzers get the same derived settings as the expected result, so all paths
        // read the same columns and unit.
        const StiffConfig stiff = detail::piper_stiff_config(config);
        StiffAnalyzer analyze_stiff(stiff);
        StiffAnalyzer analyze_quietly(stiff);  // the analysis alone, no warning spelled
        for (const Sample& s : waters) {
            // For each sample the one-shot call and the reused analyzer must both match the
            // expected value, warnings included; the Stiff analyzers are held to their own
            // one-shot function in the same way.
            const PiperAnalysisResult expected = through_stiff(s, config);
            EXPECT_EQ(piper_analysis(s, config), expected) << s.name.toStdString();
            EXPECT_EQ(analyze(s), expected) << s.name.toStdString();
            EXPECT_EQ(analyze_stiff(s), stiff_analysis(s, stiff)) << s.name.toStdString();
            EXPECT_EQ(analyze_quietly.analysis(s), stiff_analysis(s, stiff).first) << s.name.toStdString();
        }
    }
}

// Sodium and potassium given as one figure ("KNa" of a brine database): a sample
// without sodium takes the figure as its sodium with K at 0, on the Stiff rows and the
// Piper alike; a sample with its own sodium keeps it and its K, the figure unread.
TEST(WaterChemistry, SodiumAndPotassiumAsOneFigure)
{
    // The combined figure is converted with the mass of sodium, so 22.98976928 gives 1 meq/L. The
    // separate K would add another 1 and make na_k 2 if it were counted.
    const Sample combined = make_sample({{"Na+K", 22.98976928}, {"K", 39.0983}, {"Ca", 40.078}, {"Mg", 24.305},
                                         {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}},
                                        "B1");
    const auto [analysis, warning] = stiff_analysis(combined, {});
    ASSERT_TRUE(analysis) << warning->toStdString();
    EXPECT_EQ(analysis->na_k, 1.0);  // the figure as sodium; its K already in it
    EXPECT_EQ(analysis->cation_total, 5.0);
    const auto [piper, piper_warning] = piper_analysis(combined, {});
    ASSERT_TRUE(piper);
    // 1 of 5 meq/L is 20 percent; a small tolerance is allowed here, unlike in the exact
    // comparisons above.
    EXPECT_NEAR(piper->sodium_potassium_percent, 20.0, 1e-12);

    const Sample both = make_sample({{"Na", 22.98976928}, {"K", 39.0983}, {"Na+K", 1000.0}, {"Ca", 40.078},
                                     {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}},
                                    "B2");
    // Own sodium and potassium give 1 + 1 = 2; the 1000 in the combined column would have swamped
    // them had it been read.
    EXPECT_EQ(stiff_analysis(both, {}).first->na_k, 2.0);

    // A negative figure names the column it came from; a sample with neither still
    // lacks its sodium.
    const Sample negative = make_sample({{"Na+K", -1.0}, {"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45},
                                         {"SO4", 96.06}, {"HCO3", 61.0168}},
                                        "B3");
    EXPECT_EQ(stiff_warning(negative), QStringLiteral("Sample B3 omitted from Stiff: negative Na (Na+K)."));
    const Sample none = make_sample({{"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}},
                                    "B4");
    // With neither column present, the warning names the sodium column from the settings, not the
    // combined one.
    EXPECT_EQ(stiff_warning(none), QStringLiteral("Sample B4 omitted from Stiff: missing Na (Na)."));

    // The qualified name picks the program's make_sample, which wraps a sample for the shared
    // list, over the test helper of the same name.
    const std::vector<SamplePtr> samples{varonite::make_sample(combined), varonite::make_sample(both), varonite::make_sample(none)};
    // Of the three only B1 counts: B2 has its own sodium, and B4 has no combined figure to take. A
    // count of zero gives an empty note.
    EXPECT_EQ(samples_taking_combined_sodium(samples, WaterIonInputs{}), 1u);
    EXPECT_TRUE(combined_sodium_note(1).contains(QStringLiteral("Na + K")));
    EXPECT_TRUE(combined_sodium_note(0).isEmpty());
}
