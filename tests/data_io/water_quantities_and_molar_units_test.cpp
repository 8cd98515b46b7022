// The words of a water laboratory the import reads on every road: a total hardness
// headed with thorium's letters is no thorium; molar concentrations written as their
// symbols ("uM", "mM", "nM") and equivalents written "me/l" convert by the ion's molar
// mass, and a trace element given so is kept apart with a word; a total of iron written
// as the oxide it is given as ("Total Fe as Fe2O3") is that total; a laboratory's sheet
// of metals in µg/L is imported; and a cell that is no number says nothing of how its
// column writes decimals. Each case stands beside its sound neighbour.

#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/numbers/censored_values.h"
#include "geochem/total_iron.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string what_of(const std::string& name, const Road& road)
{
    return name + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString();
}

bool any_warning_holds(const Road& road, const QString& words)
{
    return std::any_of(road.dataset.warnings.begin(), road.dataset.warnings.end(),
                       [&](const QString& warning) { return warning.contains(words); });
}

QString text_of(const Sample& sample, const char* key)
{
    const auto it = sample.extra_values.find(QString::fromUtf8(key));
    return it == sample.extra_values.end() ? QString() : it->second;
}

}  // namespace

TEST(WaterQuantities, TotalHardnessHeadedWithThoriumsLettersIsNeverThorium)
{
    QTemporaryDir dir;
    const Files files = write_table(
        dir, QStringLiteral("hardness"),
        {{"Sample", "Ca", "Mg", "Na", "K", "HCO3", "Cl", "SO4", "T.H", "TH", "T.H.", "T H", "T_H", "TH (mg/L as CaCO3)"},
         {"W1", "40", "12", "23", "3", "122", "35", "48", "150", "151", "152", "153", "154", "155"}});
    for (const Road& road : every_road(files)) {
        const std::string what = what_of("hardness", road);
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << what;
        EXPECT_FALSE(well->chemistry.contains(QStringLiteral("Th"))) << what;
        for (const char* numbered : {"Th (2)", "Th (3)"}) EXPECT_FALSE(well->chemistry.contains(QString::fromUtf8(numbered))) << what;
        // The hardness is kept as the laboratory wrote it, under its own headers.
        EXPECT_EQ(text_of(*well, "T.H"), QStringLiteral("150")) << what;
        EXPECT_EQ(text_of(*well, "TH"), QStringLiteral("151")) << what;
        EXPECT_EQ(text_of(*well, "T_H"), QStringLiteral("154")) << what;
        EXPECT_EQ(stored(*well, QStringLiteral("Ca")), 40.0) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Columns 'T.H', 'TH', 'T.H.', 'T H', 'T_H', 'TH (mg/L as "
                                                           "CaCO3)' give the water's total hardness, not thorium")))
            << what;
    }
    // Written apart, the letters are a hardness in any table, alone too; on its own the
    // word is singular.
    const Files lone = write_table(dir, QStringLiteral("lone_hardness"), {{"Sample", "T.H"}, {"W1", "150"}});
    for (const Road& road : every_road(lone)) {
        const std::string what = what_of("a hardness alone", road);
        if (road.name.find("review") != std::string::npos) continue;  // the review finds no analysis in it
        ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
        EXPECT_FALSE(road.dataset.samples.front()->chemistry.contains(QStringLiteral("Th"))) << what;
        EXPECT_TRUE(any_warning_holds(road, QStringLiteral("Column 'T.H' gives the water's total hardness, not "
                                                           "thorium: it was kept under its own name and not read as Th.")))
            << what;
    }
}

TEST(WaterQuantities, ThoriumOfARockStaysThorium)
{
    QTemporaryDir dir;
    // A rock's thorium, as symbols are written and in a header row of capitals.
    for (const auto& [stem, header] : {std::pair{"th_rock", "Th"}, std::pair{"th_rock_capitals", "TH"}}) {
        const Files files = write_table(dir, QString::fromUtf8(stem),
                                        {{"Sample", "SiO2", "Na2O", "K2O", header, "La"}, {"R1", "50.1", "3.1", "1.2", "4.2", "20.1"}});
        for (const Road& road : every_road(files)) {
            const std::string what = what_of(stem, road);
            const Sample* rock = sample_named(road.dataset, QStringLiteral("R1"));
            ASSERT_NE(rock, nullptr) << what;
            EXPECT_EQ(stored(*rock, QStringLiteral("Th")), 4.2) << what;
            EXPECT_FALSE(any_warning_holds(road, QStringLiteral("hardness"))) << what;
        }
    }
    // Thorium written as its symbol beside a water's ions is a trace of the water.
    const Files water = write_table(dir, QStringLiteral("th_water"),
                                    {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Th"}, {"W1", "40", "12", "23", "35", "48", "0.2"}});
    for (const Road& road : every_road(water)) {
        const Sample* well = sample_named(road.dataset, QStringLiteral("W1"));
        ASSERT_NE(well, nullptr) << road.name;
        EXPECT_EQ(stored(*well, QStringLiteral("Th")), 0.2) << what_of("Th of a water", road);
    }
}
