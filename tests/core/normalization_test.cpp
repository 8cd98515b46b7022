/*
 * Pins the built-in normalization tables, values and order alike, and the rules for using any
 * table. Each table is flattened into a list of pairs, so an element out of place fails just as a
 * wrong number does. Lookups match the element name exactly and give an empty result for an
 * element the table lacks. A table built from a map keeps its own copy in the map's order.
 */
#include <gtest/gtest.h>

#include "core/normalization.h"

using namespace varonite;

namespace {
// Two ordered lists compare position by position, which a lookup of each element would not do.
std::vector<std::pair<QString, double>> entries(const NormalizationTable& t)
{
    std::vector<std::pair<QString, double>> out;
    for (const auto& [k, v] : t.values()) out.emplace_back(k, v);
    return out;
}
}  // namespace

TEST(NormalizationTables, BuiltInValuesInStoredOrder)
{
    const std::vector<std::pair<QString, double>> c1 = {
        {"La", 0.237},  {"Ce", 0.612}, {"Pr", 0.095},  {"Nd", 0.467}, {"Sm", 0.153}, {"Eu", 0.058},  {"Gd", 0.2055},
        {"Tb", 0.0374}, {"Dy", 0.254}, {"Ho", 0.0566}, {"Er", 0.1655}, {"Tm", 0.0255}, {"Yb", 0.17}, {"Lu", 0.0254},
    };
    EXPECT_EQ(entries(C1_CHONDRITE), c1);
    EXPECT_EQ(C1_CHONDRITE.name(), "C1 chondrite");
    EXPECT_EQ(C1_CHONDRITE.source(), "Sun & McDonough (1989), C1 chondrite");

    const std::vector<std::pair<QString, double>> pm = {
        {"Rb", 0.635}, {"Cs", 0.032}, {"Ba", 6.989},   {"Th", 0.085}, {"U", 0.021},  {"Nb", 0.713}, {"Ta", 0.041},
        {"K", 250.0},  {"La", 0.687}, {"Ce", 1.775},   {"Pb", 0.185}, {"Pr", 0.276}, {"Sr", 21.1},  {"Nd", 1.354},
        {"Zr", 11.2},  {"Hf", 0.309}, {"Sm", 0.444},   {"Eu", 0.168}, {"Ti", 1300.0}, {"Gd", 0.596}, {"Tb", 0.108},
        {"Dy", 0.737}, {"Y", 4.55},   {"Ho", 0.164},   {"Er", 0.48},  {"Tm", 0.074}, {"Yb", 0.493}, {"Lu", 0.074},
    };
    EXPECT_EQ(entries(PRIMITIVE_MANTLE), pm);
    EXPECT_EQ(PRIMITIVE_MANTLE.name(), "Primitive mantle");

    EXPECT_EQ(entries(NAKAMURA_1974_CHONDRITE), (std::vector<std::pair<QString, double>>{{"La", 0.329}, {"Yb", 0.22}}));
    EXPECT_EQ(NAKAMURA_1974_CHONDRITE.name(), "Nakamura (1974) chondrite");
}

TEST(NormalizationTables, LookupsAreExactAndTablesOwnTheirValues)
{
    EXPECT_EQ(C1_CHONDRITE.value("La"), 0.237);
    // A missing element has no value at all, which a caller must tell apart from zero before
    // dividing by it.
    EXPECT_FALSE(C1_CHONDRITE.value("Nb"));
    EXPECT_FALSE(NAKAMURA_1974_CHONDRITE.value("Ce"));
    for (const NormalizationTable* t : {&C1_CHONDRITE, &NAKAMURA_1974_CHONDRITE, &PRIMITIVE_MANTLE}) {
        // Neither case nor surrounding space is forgiven, so names have to be tidied before the
        // lookup.
        EXPECT_FALSE(t->value("la"));
        EXPECT_FALSE(t->value("La "));
    }

    // B goes in before A, so a table that sorted its keys would fail the last check.
    OrderedMap<QString, double> given;
    given["B"] = 2.0;
    given["A"] = -1.0;  // stored unchecked
    const NormalizationTable table("T", given, "src");
    // Changing and extending the map after construction must not reach the table.
    given["B"] = 9.0;
    given["C"] = 3.0;
    EXPECT_EQ(entries(table), (std::vector<std::pair<QString, double>>{{"B", 2.0}, {"A", -1.0}}));
}
