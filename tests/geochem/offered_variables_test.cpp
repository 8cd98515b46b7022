/*
 * Checks which variable names are offered for a set of samples, in what order, and how a wanted
 * pair of axes is kept or replaced. The names come in blocks: stored chemistry sorted by name,
 * then computed quantities whose inputs are present, then extra columns. Lists are compared whole,
 * so a name that is added, dropped or moved fails the test.
 */
#include <gtest/gtest.h>

#include "geochem/generic_xy.h"
#include "make_sample.h"

using namespace varonite;
using varonite::testing::make_sample;

namespace {
// The prime character U+2032, not an apostrophe; the offered names must match it exactly.
const QString kPrime = QStringLiteral("\u2032");

QStringList offered(std::initializer_list<const Sample*> samples)
{
    return available_variables(std::vector<const Sample*>(samples));
}
}  // namespace

TEST(OfferedVariables, BlocksInOrder)
{
    Sample s = make_sample({{"SiO2", 1}, {"Na2O", 1}, {"K2O", 1}, {"La", 1}, {"Yb", 1}, {"Nb", 1}});
    // A text value with a decimal comma is enough for its column to be offered, after all the
    // computed names.
    s.extra_values["Dist (km)"] = "3,5";
    EXPECT_EQ(offered({&s}), (QStringList{"K2O", "La", "Na2O", "Nb", "SiO2", "Yb", "Na2O + K2O", "Nb" + kPrime,
                                          "Nb" + kPrime + "/La", "Yb(n)", "La/Yb(n)", "La/Nb", "Nb/Yb", "(La/Yb)c",
                                          "(Nb/Yb)m", "(La/Nb)m", "Dist (km)"}));

    const Sample ta = make_sample({{"Ta", 1}, {"Th", 1}, {"La", 1}});
    // Nb is absent here, yet the primed name and its ratios are offered beside Ta, Th and La.
    EXPECT_EQ(offered({&ta}), (QStringList{"La", "Ta", "Th", "Nb" + kPrime, "Nb" + kPrime + "/La",
                                           "Th/Nb" + kPrime, "La/Ta"}));
    const Sample na = make_sample({{"Na2O", 1}});
    // One alkali alone does not bring in the sum.
    EXPECT_EQ(offered({&na}), QStringList{"Na2O"});
    const Sample stored = make_sample({{"La", 1}, {"Nb", 1}, {"La/Nb", 1}});
    // A stored "La/Nb" is sorted among the chemistry names and is not listed again with the
    // computed ratios.
    EXPECT_EQ(offered({&stored}),
              (QStringList{"La", "La/Nb", "Nb", "Nb" + kPrime, "Nb" + kPrime + "/La", "(La/Nb)m"}));
    const Sample lower = make_sample({{"la", 1}, {"nb", 1}});
    // Lower-case names are offered as stored but do not count as inputs for computed ones.
    EXPECT_EQ(offered({&lower}), (QStringList{"la", "nb"}));
    EXPECT_TRUE(offered({}).isEmpty());
}

TEST(OfferedVariables, DistanceLabelsReplaceChemistryNamesAndSortingFolds)
{
    const Sample chem = make_sample({{"SiO2", 1}, {"Distance", 1}});
    Sample text = make_sample({});
    text.extra_values["Distance km"] = "4";
    // The two spellings of distance, one from chemistry and one from the extra values, merge into
    // a single label at the end.
    EXPECT_EQ(offered({&chem, &text}), (QStringList{"SiO2", "Distance (km)"}));

    const Sample names = make_sample({{"b", 1}, {"C", 1}, {"a", 1}, {"\u00c4", 1}, {"10Be", 1}, {"(x)", 1}});
    EXPECT_EQ(offered({&names}), (QStringList{"(x)", "10Be", "a", "b", "C", "\u00c4"}));
}

TEST(OfferedVariables, PreserveOrChoose)
{
    using P = std::pair<QString, QString>;
    // With nothing offered, the wanted names are kept, and a blank one becomes "X" or "Y".
    EXPECT_EQ(preserve_or_choose_variables({}, "", "Y1"), (P{"X", "Y1"}));
    EXPECT_EQ(preserve_or_choose_variables({}, "A", ""), (P{"A", "Y"}));
    EXPECT_EQ(preserve_or_choose_variables({"SiO2"}, "MgO", "CaO"), (P{"SiO2", "SiO2"}));
    // Neither wanted name is offered, so La and La/Nb are chosen, although SiO2 comes first in the
    // list.
    EXPECT_EQ(preserve_or_choose_variables({"SiO2", "La", "La/Nb"}, "MgO", "CaO"), (P{"La", "La/Nb"}));
    EXPECT_EQ(preserve_or_choose_variables({"SiO2", "MgO"}, "MgO", "CaO"), (P{"MgO", "SiO2"}));
    // La/Nb is the fallback for y even when x already holds it, so both axes can end up the same.
    EXPECT_EQ(preserve_or_choose_variables({"SiO2", "La/Nb"}, "La/Nb", "CaO"), (P{"La/Nb", "La/Nb"}));
    EXPECT_EQ(preserve_or_choose_variables({"SiO2", "MgO"}, "SiO2", "SiO2"), (P{"SiO2", "SiO2"}));
    EXPECT_EQ(preserve_or_choose_variables({"La", "Nb"}, "la", "nb"), (P{"La", "Nb"}));
}

// Total iron needs any one of the four iron values, and follows total alkalis.
TEST(OfferedVariables, TotalIronIsOfferedBesideAnyIronValue)
{
    for (const char* iron : {"FeO", "Fe2O3", "FeOT", "Fe2O3T"}) {
        const Sample s = make_sample({{"SiO2", 1}, {iron, 1}});
        // mid(2) skips the two stored names, SiO2 and the iron value, so total iron must be all
        // that remains.
        EXPECT_EQ(offered({&s}).mid(2), QStringList{"FeO(t)"}) << iron;
    }
    const Sample majors = make_sample({{"Na2O", 1}, {"K2O", 1}, {"FeO", 1}});
    EXPECT_EQ(offered({&majors}), (QStringList{"FeO", "K2O", "Na2O", "Na2O + K2O", "FeO(t)"}));
    const Sample none = make_sample({{"SiO2", 1}, {"MgO", 1}});
    EXPECT_FALSE(offered({&none}).contains("FeO(t)"));
}
