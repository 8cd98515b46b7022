/*
 * Checks the values derived from a sample's chemistry for the Frost, Whalen and Pearce diagrams,
 * along with the source columns, omission reasons and warnings that go with them. Worked samples
 * pin formulas to known digits, and tables of edge cases pin where a value stops existing. The
 * families treat zero and negative input differently, so a rule carried over from one to another
 * makes tests fail here. Readers that take a whole column or a run of samples are held to the
 * single-sample functions, which serve as the reference.
 */
#include <gtest/gtest.h>

#include "core/number_text.h"
#include "geochem/frost.h"
#include "geochem/pearce.h"
#include "geochem/pearce_granite.h"
#include "geochem/total_iron.h"
#include "geochem/whalen.h"
#include "make_sample.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

using namespace varonite;
using varonite::testing::make_sample;

namespace {
// The published figures are truncated decimals: the value's shortest text starts with them.
::testing::AssertionResult starts_with(std::optional<double> value, const char* digits)
{
    // An absent value must fail with a message here, because reading an empty optional is
    // undefined.
    if (!value) return ::testing::AssertionFailure() << "no value, expected " << digits;
    const QString text = repr_double(*value);
    // With a prefix test the digits may stop early: 0.8275 would accept 0.82757431. Digits rounded
    // at the end, such as 0.8276, would fail, so new figures must be cut off and not rounded.
    if (text.startsWith(QString::fromLatin1(digits))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text.toStdString() << " does not start with " << digits;
}

Sample frost_sample()
{
    // Both iron oxides are present, so that total iron and FeO alone give different Fe-numbers.
    return make_sample({{"SiO2", 70.0}, {"Al2O3", 14.0}, {"FeO", 1.5}, {"Fe2O3", 1.0}, {"MgO", 0.5}, {"CaO", 1.5},
                        {"Na2O", 3.5}, {"K2O", 4.5}, {"P2O5", 0.1}});
}
// The column reader gives what the single-sample reader gives, NaN for none: for the
// samples as given, and for a long list of them over and over, which is read in
// stretches side by side, each starting its guesses afresh.
template <typename Column, typename Single>
void expect_column_agrees(const std::vector<SamplePtr>& samples, std::initializer_list<const char*> variables,
                          Column column_of, Single single_of)
{
    std::vector<SamplePtr> long_list;
    // Steps of 7 through the samples, wrapping round; with six samples 7 leaves a remainder of 1,
    // so they come in their own order. The list must not be empty, and a length divisible by 7
    // would leave samples out.
    for (std::size_t i = 0; i < 40000; ++i) long_list.push_back(samples[i * 7 % samples.size()]);
    const std::vector<SamplePtr>& repeated = long_list;
    for (const std::vector<SamplePtr>* list : {&samples, &repeated})
        for (const char* variable : variables) {
            SCOPED_TRACE(variable);
            const std::vector<double> column = column_of(*list, QString::fromUtf8(variable));
            // The sizes must match before the loop indexes the column, so a mismatch ends the
            // helper at once.
            ASSERT_EQ(column.size(), list->size());
            for (std::size_t i = 0; i < list->size(); ++i) {
                const auto single = single_of(*(*list)[i], QString::fromUtf8(variable));
                // Equality is exact, so the column reader must reach the same result down to the
                // last bit. The missing case needs isnan because NaN equals nothing, itself
                // included. A fatal check keeps one wrong formula from printing thousands of
                // failures over the long list.
                if (single) ASSERT_EQ(column[i], *single) << i;
                else ASSERT_TRUE(std::isnan(column[i])) << i;
            }
        }
}

}  // namespace

TEST(Frost, WorkedSample)
{
    const Sample s = frost_sample();
    EXPECT_EQ(frost_variable_value(s, "SiO2"), 70.0);
    // Na2O + K2O - CaO: 3.5 + 4.5 - 1.5.
    EXPECT_EQ(frost_variable_value(s, "MALI"), 6.5);
    // Total iron is 1.5 + 1.0 x 0.8998 = 2.3998, and 2.3998 / (2.3998 + 0.5) gives 0.8275.
    EXPECT_TRUE(starts_with(frost_variable_value(s, "Fe-number"), "0.82757431547"));
    EXPECT_EQ(frost_variable_value(s, "Fe-number", {.iron_mode = FROST_IRON_FERROUS}), 0.75);
    // The mode is matched by exact text: this capitalised word is not the ferrous mode and gives
    // the total-iron value.
    EXPECT_EQ(frost_variable_value(s, "Fe-number", {.iron_mode = "Ferrous"}), frost_variable_value(s, "Fe-number"));
    // The figure fits Al / (2 (Ca - 1.67 P) + Na + K) on the cation proportions below: 0.27461 /
    // 0.25728. The phosphorus term takes out the calcium bound in apatite.
    EXPECT_EQ(frost_variable_value(s, "ASI"), 1.0673806020051797);
    EXPECT_TRUE(starts_with(frost_variable_value(s, "A/NK"), "1.31717558624"));
    // A difference and not a ratio: Al - (Na + K) = 0.27461 - 0.20849.
    EXPECT_TRUE(starts_with(frost_variable_value(s, "AI"), "0.06612700164"));

    const auto cations = frost_cation_proportions(s);
    ASSERT_TRUE(cations);
    // Each figure is the oxide weight times the cations in its formula, over the molar mass: for
    // Al, 14.0 x 2 / 101.96 = 0.2746. The order is checked too, since the loop goes by position.
    const char* expected[][2] = {{"Al", "0.27461404956"}, {"Ca", "0.02674874370"}, {"Na", "0.11294158951"},
                                 {"K", "0.09554545840"},  {"P", "0.00140900120"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*cations)[i].first, expected[i][0]);
        EXPECT_TRUE(starts_with((*cations)[i].second, expected[i][1]));
    }

    Sample no_p = s;
    no_p.chemistry.erase("P2O5");
    // With P taken as zero the ASI denominator grows to 0.26198 and the value falls from 1.067 to
    // 1.048. Without the option a missing P2O5 gives no ASI, while A/NK does not depend on it.
    EXPECT_TRUE(starts_with(frost_variable_value(no_p, "ASI", {.missing_p2o5_as_zero = true}), "1.04820709829"));
    EXPECT_FALSE(frost_variable_value(no_p, "ASI"));
    EXPECT_EQ(frost_variable_value(no_p, "A/NK"), frost_variable_value(s, "A/NK"));
    EXPECT_FALSE(frost_cation_proportions(no_p));
    EXPECT_TRUE(frost_cation_proportions(no_p, true));
}

TEST(Frost, FurtherCases)
{
    const Sample fe2o3_only = make_sample({{"Fe2O3", 2.0}, {"MgO", 1.0}});
    // Fe2O3 alone gives 2.0 x 0.8998 = 1.7996 of iron, and 1.7996 / 2.7996 = 0.6428. The ferrous
    // mode finds no FeO and gives no value.
    EXPECT_TRUE(starts_with(frost_variable_value(fe2o3_only, "Fe-number"), "0.64280611515"));
    EXPECT_FALSE(frost_variable_value(fe2o3_only, "Fe-number", {.iron_mode = FROST_IRON_FERROUS}));
    // Zero over zero gives no value, and neither does a missing MgO, which is not taken as zero.
    EXPECT_FALSE(frost_variable_value(make_sample({{"FeO", 0.0}, {"MgO", 0.0}}), "Fe-number"));
    EXPECT_FALSE(frost_variable_value(make_sample({{"FeO", 1.0}}), "Fe-number"));
    EXPECT_EQ(frost_variable_value(make_sample({{"Na2O", 1.0}, {"K2O", 1.0}, {"CaO", 2.0}}), "MALI"), 0.0);

    EXPECT_EQ(frost_variable_value(make_sample({{"Q", 30.0}, {"Lc", 0.0}, {"Ne", 0.0}, {"Kp", 0.0}}), "FSSI"), 0.3);
    // The index is (Q - (Lc + 2 (Ne + Kp))) / 100: 0 - (2 + 2 x 6) = -14, hence -0.14. A negative
    // index is a valid result; a negative mineral is not, as the next check shows.
    EXPECT_TRUE(starts_with(
        frost_variable_value(make_sample({{"Q", 0.0}, {"Lc", 2.0}, {"Ne", 5.0}, {"Kp", 1.0}}), "FSSI"), "-0.14"));
    EXPECT_FALSE(frost_variable_value(make_sample({{"Q", 1.0}, {"Lc", 0.0}, {"Ne", -1.0}, {"Kp", 0.0}}), "FSSI"));
    // FSSI and plain columns do not need the alumina oxides; only ASI, A/NK and AI do.
    EXPECT_EQ(frost_variable_value(make_sample({{"Q", 30.0}, {"Lc", 0.0}, {"Ne", 0.0}, {"Kp", 0.0}, {"Al2O3", 14.0}}),
                                   "FSSI"),
              0.3);
    EXPECT_EQ(frost_variable_value(make_sample({{"Rb", 120.0}}), "Rb"), 120.0);
    // A name that is not a formula is looked up as a column, just as spelled.
    EXPECT_EQ(frost_variable_value(make_sample({{"sio2", 55.0}}), "sio2"), 55.0);
    EXPECT_FALSE(frost_variable_value(make_sample({{"Al2O3", 14.0}, {"Na2O", 3.5}}), "AI"));

    EXPECT_EQ(frost_variable_sources("SiO2"), QStringList{"SiO2"});
    // The ferrous mode drops Fe2O3 from the sources, in line with the value it computes.
    EXPECT_EQ(frost_variable_sources("Fe-number", FROST_IRON_FERROUS), (QStringList{"FeO", "MgO"}));
    EXPECT_EQ(frost_variable_sources("Fe-number"), (QStringList{"FeO", "Fe2O3", "MgO"}));
    EXPECT_EQ(frost_variable_sources("ASI"), (QStringList{"Al2O3", "CaO", "Na2O", "K2O", "P2O5"}));
    EXPECT_EQ(frost_variable_sources("FSSI"), (QStringList{"Q", "Lc", "Ne", "Kp"}));

    const auto negative_k = frost_cation_proportions(
        make_sample({{"Al2O3", 1.0}, {"CaO", 1.0}, {"Na2O", 1.0}, {"K2O", -1.0}, {"P2O5", 1.0}}));
    // The conversion keeps the sign and does not reject the input. Index 3 is K in the order Al,
    // Ca, Na, K, P.
    ASSERT_TRUE(negative_k);
    EXPECT_LT((*negative_k)[3].second, 0.0);
}

// The column reader picks each formula once and guesses where each value is stored
// from the sample before: samples ordered differently, lacking values or holding
// zero, negative or non-finite ones must get exactly whalen_variable_value's answer.
TEST(Whalen, ColumnReaderAgreesWithSingleValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SamplePtr> samples;
    // The second sample has the reverse order and no FeO, so stored positions shift. In the fifth,
    // 1e308 + 1e308 overflows to infinity, and both readers must treat that alike. The last has
    // the first one's order again with other values, so a value carried over from an earlier
    // sample would show.
    for (const Sample& s : {
             make_sample({{"Zr", 200.0}, {"Nb", 20.0}, {"Ce", 80.0}, {"Y", 40.0}, {"Zn", 60.0}, {"Ga", 20.0},
                          {"Al2O3", 13.0}, {"FeO", 1.0}, {"Fe2O3", 2.0}, {"MgO", 0.5}, {"CaO", 0.5},
                          {"Na2O", 4.0}, {"K2O", 4.5}}),
             make_sample({{"K2O", 3.0}, {"Na2O", 2.0}, {"CaO", 1.5}, {"MgO", 1.0}, {"Fe2O3", 3.0}, {"Al2O3", 15.0},
                          {"Ga", 18.0}, {"Zn", 50.0}, {"Y", 30.0}, {"Ce", 60.0}, {"Nb", 10.0}, {"Zr", 150.0}}),
             make_sample({{"Zr", 0.0}, {"Nb", -2.0}, {"Ce", inf}, {"Y", std::nan("")}, {"MgO", 0.0}, {"CaO", -1.0}}),
             make_sample({}),
             make_sample({{"Ga", 20.0}, {"Al2O3", 0.0}, {"Na2O", 1e308}, {"K2O", 1e308}, {"FeO", 2.0}}),
             make_sample({{"Zr", 210.0}, {"Nb", 21.0}, {"Ce", 81.0}, {"Y", 41.0}, {"Zn", 61.0}, {"Ga", 21.0},
                          {"Al2O3", 14.0}, {"FeO", 1.1}, {"Fe2O3", 2.1}, {"MgO", 0.6}, {"CaO", 0.6},
                          {"Na2O", 4.1}, {"K2O", 4.6}}),
         })
        samples.push_back(std::make_shared<Sample>(s));
    expect_column_agrees(samples,
                         {"Zr", "Nb", "Ce", "Y", "Zn", "Ga", "Zr + Nb + Ce + Y", "FeO(t)/MgO", "(Na2O + K2O)/CaO",
                          "Na2O + K2O", "K2O/MgO", "10000 Ga/Al", "Agpaitic index", " MgO", "FeO(t)", "SiO2"},
                         whalen_variable_values, whalen_variable_value);
}

// Samples in table order, in another order, with gaps and unusable values: the column
// reader's position guesses miss and must still find what a lookup by name finds.
TEST(Frost, ColumnReaderAgreesWithSingleValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SamplePtr> samples;
    // The worked sample stands first and last, so the guesses must recover after samples with
    // other orders, no data or few columns. The second sample lacks FeO and the fifth lacks P2O5,
    // which makes the two option sets below give different answers.
    for (const Sample& s : {
             frost_sample(),
             make_sample({{"Q", 20.0}, {"Lc", 1.0}, {"Ne", 2.0}, {"Kp", 0.5}, {"P2O5", 0.2}, {"K2O", 4.0},
                          {"Na2O", 3.5}, {"CaO", 1.0}, {"MgO", 0.4}, {"Fe2O3", 2.0}, {"Al2O3", 13.0}, {"SiO2", 72.0}}),
             make_sample({{"SiO2", inf}, {"FeO", std::nan("")}, {"Fe2O3", 1.0}, {"MgO", 0.0}, {"Al2O3", 0.0},
                          {"Na2O", 0.0}, {"K2O", 0.0}, {"CaO", -1.0}, {"Ne", -1.0}}),
             make_sample({}),
             make_sample({{"Al2O3", 14.0}, {"CaO", 1.5}, {"Na2O", 3.5}, {"K2O", 4.0}, {"Rb", 120.0}}),
             frost_sample(),
         })
        samples.push_back(std::make_shared<Sample>(s));
    const std::initializer_list<const char*> variables = {"SiO2", "Fe-number", "MALI", "FSSI", "ASI",
                                                          "A/NK", "AI",       "Rb",   "MgO",  "Zr"};
    // The second set reads FeO alone and takes a missing P2O5 as zero. The lambdas bind the
    // options, as the helper passes only samples and a variable name.
    for (const FrostOptions& options : {FrostOptions{}, FrostOptions{FROST_IRON_FERROUS, true}})
        expect_column_agrees(
            samples, variables,
            [&](std::span<const SamplePtr> xs, const QString& v) { return frost_variable_values(xs, v, options); },
            [&](const Sample& x, const QString& v) { return frost_variable_value(x, v, options); });
}

// Samples with the elements in other orders, missing, zero, negative or not finite:
// the column read must give what each sample's lookup gives.
TEST(PearceGranite, ColumnReaderAgreesWithSingleValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SamplePtr> samples;
    // After the empty sample and the one with only three columns, a remembered position may hold
    // nothing or another element. The fifth sample's Yb + Ta overflows and must give NaN.
    for (const Sample& s : {
             make_sample({{"Rb", 150.0}, {"Y", 30.0}, {"Nb", 12.0}, {"Yb", 3.0}, {"Ta", 1.5}}),
             make_sample({{"Ta", 1.0}, {"Yb", 2.0}, {"Nb", 10.0}, {"Y", 25.0}, {"Rb", 90.0}}),
             make_sample({{"Rb", 0.0}, {"Y", -1.0}, {"Nb", inf}, {"Yb", std::nan("")}, {"Ta", 1e308}}),
             make_sample({}),
             make_sample({{"Yb", 1e308}, {"Ta", 1e308}, {"Zr", 150.0}}),
             make_sample({{"Rb", 151.0}, {"Y", 31.0}, {"Nb", 13.0}, {"Yb", 3.1}, {"Ta", 1.6}}),
         })
        samples.push_back(std::make_shared<Sample>(s));
    // Y+Nb, the name with a leading blank and Zr have no value in either reader: these names are
    // matched exactly.
    expect_column_agrees(samples, {"Rb", "Y", "Nb", "Yb", "Ta", "Y + Nb", "Yb + Ta", "Y+Nb", " Rb", "Zr"},
                         pearce_granite_variable_values, pearce_granite_variable_value);
}

TEST(Whalen, Variables)
{
    EXPECT_EQ(whalen_variable_value(make_sample({{"Zr", 200.0}, {"Nb", 20.0}, {"Ce", 80.0}, {"Y", 40.0}}),
                                    "Zr + Nb + Ce + Y"),
              340.0);
    // One missing addend voids the sum; Ce is not taken as zero.
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Zr", 200.0}, {"Nb", 20.0}, {"Y", 40.0}}), "Zr + Nb + Ce + Y"));
    // Al2O3 in per cent is turned into parts per million of Al, about 68,790 for 13.0, and 10000 x
    // 20 / 68,790 is about 2.907.
    EXPECT_TRUE(starts_with(whalen_variable_value(make_sample({{"Ga", 20.0}, {"Al2O3", 13.0}}), "10000 Ga/Al"),
                            "2.90753035825"));
    for (double al : {0.0, -1.0})
        EXPECT_FALSE(whalen_variable_value(make_sample({{"Ga", 20.0}, {"Al2O3", al}}), "10000 Ga/Al"));
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Ga", 20.0}}), "10000 Ga/Al"));

    const Sample alk = make_sample({{"Na2O", 4.0}, {"K2O", 4.5}, {"Al2O3", 13.0}, {"CaO", 0.5}, {"MgO", 0.5}});
    // Molar (Na + K) / Al: (0.12908 + 0.09555) / 0.25500 = 0.8809.
    EXPECT_TRUE(starts_with(whalen_variable_value(alk, "Agpaitic index"), "0.88087314789"));
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Na2O", 4.0}, {"K2O", 4.5}}), "Agpaitic index"));
    EXPECT_EQ(whalen_variable_value(alk, "(Na2O + K2O)/CaO"), 17.0);
    EXPECT_EQ(whalen_variable_value(alk, "K2O/MgO"), 9.0);
    EXPECT_EQ(whalen_variable_value(alk, "Na2O + K2O"), 8.5);
    // A leading blank is forgiven here, unlike in the Pearce granite variables.
    EXPECT_EQ(whalen_variable_value(alk, " MgO"), 0.5);

    // Iron is 2.0 x 0.8998 = 1.7996, over 0.5. With FeO of 1.0 added, the next check expects
    // 2.7996 / 0.5.
    EXPECT_EQ(whalen_variable_value(make_sample({{"Fe2O3", 2.0}, {"MgO", 0.5}}), "FeO(t)/MgO"), 3.5992);
    EXPECT_EQ(whalen_variable_value(make_sample({{"FeO", 1.0}, {"Fe2O3", 2.0}, {"MgO", 0.5}}), "FeO(t)/MgO"), (1.0 + 2.0 * FE2O3_TO_FEO) / 0.5);
    EXPECT_FALSE(whalen_variable_value(make_sample({{"FeO", 1.0}, {"MgO", 0.0}}), "FeO(t)/MgO"));
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Zn", 0.0}}), "Zn"));
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Nb", -2.0}}), "Nb"));
    EXPECT_FALSE(whalen_variable_value(make_sample({{"Na2O", 0.0}, {"K2O", 0.0}}), "Na2O + K2O"));
    EXPECT_EQ(whalen_variable_value(make_sample({{"SiO2", 70.0}}), "SiO2"), 70.0);

    EXPECT_EQ(whalen_variable_sources("10000 Ga/Al"), (QStringList{"Ga", "Al2O3"}));
    EXPECT_EQ(whalen_variable_sources("Zr"), QStringList{"Zr"});
    // As a name on its own FeO(t) is its own source; the ratio below is split into the two iron
    // oxides and MgO.
    EXPECT_EQ(whalen_variable_sources("FeO(t)"), QStringList{"FeO(t)"});
    EXPECT_EQ(whalen_variable_sources("FeO(t)/MgO"), (QStringList{"FeO", "Fe2O3", "MgO"}));
}

TEST(Pearce, RatiosReasonsWarnings)
{
    const Sample ok = make_sample({{"Nb", 10.0}, {"Th", 2.0}, {"Yb", 2.0}}, "ok");
    // Nb/Yb = 10 / 2 and Th/Yb = 2 / 2, in that order.
    EXPECT_EQ(pearce_ratios(ok), (PearceRatios{5.0, 1.0}));
    EXPECT_TRUE(pearce_omission_reasons(ok).isEmpty());
    EXPECT_FALSE(pearce_omission_warning(ok));

    // Missing and non-positive reasons can stand together, as in the second row, where Nb is
    // absent and Th is negative. NaN counts as missing and not as non-positive.
    const struct {
        Sample sample;
        QStringList reasons;
    } cases[] = {
        {make_sample({{"Nb", 10.0}, {"Th", 2.0}, {"Yb", 0.0}}), {"nonpositive"}},
        {make_sample({{"Th", -1.0}, {"Yb", 2.0}}), {"missing_nb", "nonpositive"}},
        {make_sample({}), {"missing_nb", "missing_th", "missing_yb"}},
        {make_sample({{"Nb", 10.0}, {"Th", std::nan("")}, {"Yb", 2.0}}), {"missing_th"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pearce_omission_reasons(c.sample), c.reasons);
        EXPECT_FALSE(pearce_ratios(c.sample));
    }
    // Read one after another by one reader, twice over, as one sample at a time.
    PearceRatioReader reader;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(reader.ratios(ok), pearce_ratios(ok));
        for (const auto& c : cases) EXPECT_EQ(reader.ratios(c.sample), pearce_ratios(c.sample));
    }
    EXPECT_EQ(pearce_omission_warning(make_sample({{"Th", 1.0}}, "A-12")),
              "Sample A-12 omitted from Pearce: missing Nb, missing Yb.");
    // The non-positive text names all three elements whichever one is low; here it is Yb.
    EXPECT_EQ(pearce_omission_warning(make_sample({{"Nb", 1.0}, {"Yb", 0.0}}, "A-12")),
              "Sample A-12 omitted from Pearce: missing Th, non-positive Nb, Th, or Yb.");

    const Sample no_nb_yb = make_sample({{"Th", 1.0}});
    const Sample negative_th = make_sample({{"Nb", 1.0}, {"Th", -1.0}, {"Yb", 1.0}});
    PearceOmissionSummary expected;
    // Two samples are out for three reasons, since the one with Th alone lacks both Nb and Yb.
    expected.total_omitted = 2;
    expected.missing_nb = 1;
    expected.missing_yb = 1;
    expected.nonpositive = 1;
    EXPECT_EQ(summarize_pearce_omissions(std::vector<const Sample*>{&ok, &no_nb_yb, &negative_th}), expected);
    EXPECT_EQ(summarize_pearce_omissions(std::vector<const Sample*>{}), PearceOmissionSummary{});
}

TEST(PearceGranite, Variables)
{
    EXPECT_EQ(pearce_granite_variable_value(make_sample({{"Rb", 150.0}}), "Rb"), 150.0);
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Rb", 0.0}}), "Rb"));
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Rb", -5.0}}), "Rb"));
    EXPECT_EQ(pearce_granite_variable_value(make_sample({{"Y", 30.0}, {"Nb", 12.0}}), "Y + Nb"), 42.0);
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Nb", 12.0}}), "Y + Nb"));
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Y", 30.0}, {"Nb", 0.0}}), "Y + Nb"));
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Y", 30.0}, {"Nb", 12.0}}), "Y+Nb"));
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Rb", 150.0}}), " Rb"));
    // Zr is present in the sample but is not one of this diagram's variables, so no value comes
    // back; the source list below still echoes the name.
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Zr", 150.0}}), "Zr"));
    EXPECT_FALSE(pearce_granite_variable_value(make_sample({{"Yb", 1e308}, {"Ta", 1e308}}), "Yb + Ta"));
    EXPECT_EQ(pearce_granite_variable_sources("Zr"), QStringList{"Zr"});
    EXPECT_EQ(pearce_granite_variable_sources("Yb + Ta"), (QStringList{"Yb", "Ta"}));
}

// Each limit of the granite variables at its exact edge. The Whalen values are for
// log axes: a denominator must be above zero and so must the value. The Frost ratios
// refuse only a zero denominator (a negative one divides), and FSSI refuses a
// normative mineral only below zero. The Pearce ratios and granite variables need
// values above zero.
TEST(GraniteVariables, LimitsAtTheirExactEdges)
{
    // The smallest positive double, a subnormal: the nearest value to zero that must still pass as
    // above zero.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::optional<double> none;
    enum Family { WHALEN, FROST, PEARCE_GRANITE };
    // Whalen sums are tested on the result alone, so -1.0 + 1.5 = 0.5 passes, while Pearce granite
    // tests each addend and refuses 0.0 + 3.0. A Fe-number of 1.0 / (1.0 - 2.0) = -1.0 is kept.
    // Negative zero compares equal to zero, so it is refused as a denominator but accepted as an
    // FSSI mineral. The last row expects exactly 3.0 because the tiny addend is lost in rounding.
    const struct {
        const char* name;
        Family family;
        const char* variable;
        Sample sample;
        std::optional<double> expected;
    } cases[] = {
        {"Whalen denominator zero", WHALEN, "K2O/MgO", make_sample({{"K2O", 4.5}, {"MgO", 0.0}}), none},
        {"Whalen denominator negative zero", WHALEN, "K2O/MgO", make_sample({{"K2O", 4.5}, {"MgO", -0.0}}), none},
        {"Whalen denominator negative", WHALEN, "K2O/MgO", make_sample({{"K2O", 4.5}, {"MgO", -0.5}}), none},
        {"Whalen denominator just above zero", WHALEN, "K2O/MgO", make_sample({{"K2O", 1e-300}, {"MgO", 1e-300}}), 1.0},
        {"Whalen CaO zero", WHALEN, "(Na2O + K2O)/CaO", make_sample({{"Na2O", 4.0}, {"K2O", 4.5}, {"CaO", 0.0}}), none},
        {"Whalen Al2O3 zero", WHALEN, "10000 Ga/Al", make_sample({{"Ga", 20.0}, {"Al2O3", 0.0}}), none},
        {"Whalen Al2O3 zero for the index", WHALEN, "Agpaitic index",
         make_sample({{"Na2O", 4.0}, {"K2O", 4.5}, {"Al2O3", 0.0}}), none},
        {"Whalen value zero", WHALEN, "K2O/MgO", make_sample({{"K2O", 0.0}, {"MgO", 0.5}}), none},
        {"Whalen value negative", WHALEN, "K2O/MgO", make_sample({{"K2O", -1.0}, {"MgO", 0.5}}), none},
        {"Whalen sum zero", WHALEN, "Na2O + K2O", make_sample({{"Na2O", -1.0}, {"K2O", 1.0}}), none},
        {"Whalen sum of a negative and more", WHALEN, "Na2O + K2O", make_sample({{"Na2O", -1.0}, {"K2O", 1.5}}), 0.5},
        {"Whalen element just above zero", WHALEN, "Zn", make_sample({{"Zn", tiny}}), tiny},
        {"Whalen four-element sum with zeros", WHALEN, "Zr + Nb + Ce + Y",
         make_sample({{"Zr", 0.0}, {"Nb", 0.0}, {"Ce", 0.0}, {"Y", 2.0}}), 2.0},
        {"Whalen four-element sum zero", WHALEN, "Zr + Nb + Ce + Y",
         make_sample({{"Zr", 0.0}, {"Nb", 0.0}, {"Ce", 0.0}, {"Y", 0.0}}), none},
        {"Frost Fe-number denominator zero", FROST, "Fe-number", make_sample({{"FeO", 1.0}, {"MgO", -1.0}}), none},
        {"Frost Fe-number denominator negative", FROST, "Fe-number", make_sample({{"FeO", 1.0}, {"MgO", -2.0}}), -1.0},
        {"Frost Fe-number numerator zero", FROST, "Fe-number", make_sample({{"FeO", 0.0}, {"MgO", 1.0}}), 0.0},
        {"Frost A/NK denominator zero", FROST, "A/NK", make_sample({{"Al2O3", 14.0}, {"Na2O", 0.0}, {"K2O", 0.0}}),
         none},
        {"Frost A/NK denominator negative zero", FROST, "A/NK",
         make_sample({{"Al2O3", 14.0}, {"Na2O", -0.0}, {"K2O", -0.0}}), none},
        {"Frost ASI denominator zero", FROST, "ASI",
         make_sample({{"Al2O3", 14.0}, {"Na2O", 0.0}, {"K2O", 0.0}, {"CaO", 0.0}, {"P2O5", 0.0}}), none},
        {"Frost MALI zero", FROST, "MALI", make_sample({{"Na2O", 1.0}, {"K2O", 1.0}, {"CaO", 2.0}}), 0.0},
        {"Frost FSSI minerals all zero", FROST, "FSSI", make_sample({{"Q", 0.0}, {"Lc", 0.0}, {"Ne", 0.0}, {"Kp", 0.0}}),
         0.0},
        {"Frost FSSI mineral negative zero", FROST, "FSSI",
         make_sample({{"Q", 10.0}, {"Lc", 0.0}, {"Ne", -0.0}, {"Kp", 0.0}}), 0.1},
        {"Frost FSSI mineral just below zero", FROST, "FSSI",
         make_sample({{"Q", 10.0}, {"Lc", 0.0}, {"Ne", -tiny}, {"Kp", 0.0}}), none},
        {"Pearce granite element zero", PEARCE_GRANITE, "Ta", make_sample({{"Ta", 0.0}}), none},
        {"Pearce granite element negative zero", PEARCE_GRANITE, "Ta", make_sample({{"Ta", -0.0}}), none},
        {"Pearce granite element just above zero", PEARCE_GRANITE, "Ta", make_sample({{"Ta", tiny}}), tiny},
        {"Pearce granite addend zero", PEARCE_GRANITE, "Yb + Ta", make_sample({{"Yb", 0.0}, {"Ta", 3.0}}), none},
        {"Pearce granite addend just above zero", PEARCE_GRANITE, "Yb + Ta", make_sample({{"Yb", tiny}, {"Ta", 3.0}}),
         3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString variable = QString::fromUtf8(c.variable);
        std::optional<double> value;
        switch (c.family) {
        case WHALEN: value = whalen_variable_value(c.sample, variable); break;
        // The option does not decide any row: the ASI row states its P2O5 as 0.0, so its
        // denominator is zero either way.
        case FROST: value = frost_variable_value(c.sample, variable, {.missing_p2o5_as_zero = true}); break;
        case PEARCE_GRANITE: value = pearce_granite_variable_value(c.sample, variable); break;
        }
        EXPECT_EQ(value, c.expected);
    }
    // The Frost A/NK of a negative alkali sum divides (the Whalen ratios would refuse it).
    const auto negative = frost_variable_value(make_sample({{"Al2O3", 14.0}, {"Na2O", -1.0}, {"K2O", 0.0}}), "A/NK");
    ASSERT_TRUE(negative);
    EXPECT_LT(*negative, 0.0);
}

// The Pearce ratios need each of Nb, Th and Yb above zero: zero and negative zero are
// "non-positive", the smallest positive value is plotted.
TEST(Pearce, ValuesAtZeroAreNonPositive)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The row with tiny Th is plotted although tiny / 2.0 rounds to zero: the limit is on the
    // elements, not on the quotients. With all three at 1e-300 both ratios are 1.
    const struct {
        const char* name;
        double nb, th, yb;
        bool plotted;
    } cases[] = {
        {"Yb zero", 10.0, 2.0, 0.0, false},
        {"Yb negative zero", 10.0, 2.0, -0.0, false},
        {"Nb zero", 0.0, 2.0, 2.0, false},
        {"Th negative zero", 10.0, -0.0, 2.0, false},
        {"Th just above zero", 10.0, tiny, 2.0, true},
        {"Yb small", 1e-300, 1e-300, 1e-300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sample s = make_sample({{"Nb", c.nb}, {"Th", c.th}, {"Yb", c.yb}});
        EXPECT_EQ(pearce_ratios(s).has_value(), c.plotted);
        EXPECT_EQ(pearce_omission_reasons(s), c.plotted ? QStringList{} : QStringList{"nonpositive"});
    }
}
