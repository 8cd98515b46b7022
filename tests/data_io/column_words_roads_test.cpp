// Which variable a column is, where the words above it or beside it say it is none: a
// units line's mass ("mg" under the mass analysed), a probe's groups of settings, limits
// and deviations over each element's column, and a table stacked under another whose
// header names the elements in another order. Through every road of the import, each case
// beside its sound neighbour.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

bool near(std::optional<double> value, double expected)
{
    return value && std::abs(*value - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

// A figure as its shortest text, whatever the locale.
std::string shown(std::optional<double> value)
{
    if (!value) return "none";
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, *value);
    return std::string(text, written.ptr);
}

}  // namespace

// A units line under the header that writes the mass of sample analysed in milligrams
// ("mass" over "mg") names no magnesium on any road, in a rock's table and in a water's;
// beside it the element headed by its symbol over its own unit is still magnesium.
TEST(ColumnWords, AUnitsLinesMassIsNoMagnesiumOnAnyRoad)
{
    struct Case {
        const char* name;
        Rows rows;
        const char* element;  // the table's own element column, read as the element
        double element_value;
    };
    const std::vector<Case> cases{
        {"a rock's oxides and traces",
         {{"Sample", "SiO2", "CaO", "Na2O", "Sc", "mass"},
          {"", "%", "%", "%", "ug/g", "mg"},
          {"M-1", "45.1", "13.5", "0.32", "41.8", "101"},
          {"M-2", "44.7", "12.9", "0.35", "40.2", "177"}},
         "Sc",
         41.8},
        {"a rock with its magnesium beside the mass",
         {{"Sample", "SiO2", "MgO", "Mg", "mass"},
          {"", "%", "%", "ppm", "mg"},
          {"M-1", "45.1", "9.5", "57000", "101"},
          {"M-2", "44.7", "9.9", "59000", "177"}},
         "Mg",
         57000.0},
        {"a water's ions",
         {{"Sample", "Ca", "Na", "Cl", "SO4", "HCO3", "mass"},
          {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg"},
          {"W-1", "46", "25", "30", "40", "180", "101"},
          {"W-2", "48", "22", "31", "42", "175", "177"}},
         "Ca",
         46.0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        on_every_road(dir, "mass_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u) << traced(road);
            const Sample& first = *samples.front();
            EXPECT_TRUE(near(stored(first, QString::fromUtf8(c.element)), c.element_value))
                << traced(road) << " " << c.element << " = " << shown(stored(first, QString::fromUtf8(c.element)));
            if (std::string(c.element) != "Mg") {
                EXPECT_EQ(stored(first, QStringLiteral("Mg")), std::nullopt) << traced(road);
                EXPECT_EQ(kept(first, QStringLiteral("Mg")), std::nullopt) << traced(road);
            }
        });
    }
}

// A probe's export heads its blocks with a row of groups over the elements' names, the
// names repeated in each block: the beam current and the counting time of each element,
// its weight per cent, its atomic per cent, the oxides, the limits and the deviations.
// Only the weight per cent block and the oxides give the elements; the others are kept
// under the element's name and their group's ("Mg (Beam curr (nA))"), on every road,
// whichever block comes first (an element the figures' block names as written, "Si",
// keeps its later blocks as its numbered copies, as before). Beside it the same export without those blocks reads its
// elements as before, and a stage's "X" and "Y" after the last block stay coordinates.
TEST(ColumnWords, AProbesBlocksOfSettingsLimitsAndDeviationsAreNeverTheElements)
{
    const std::vector<std::string> elements{"Mg", "Si", "Fe", "O"};
    struct Block {
        std::string group;
        std::vector<std::string> figures;
        bool elements_given = false;
    };
    const Block beam{"Beam curr (nA)", {"20.1", "20.1", "20.1", "20.1"}};
    const Block time{"Peak Time (s)", {"60", "60", "40", "30"}};
    const Block weight{"Weight%", {"29.99", "19.27", "7.59", "43.15"}, true};
    const Block atomic{"Atomic%", {"25.6", "14.2", "2.8", "57.4"}};
    const Block limits{"Det.Lim ppm(A)", {"130", "67", "250", "410"}};
    const Block deviations{"StdDev wt%", {"0.21", "0.12", "0.17", "0.31"}};
    const Block oxides_block{"Oxide", {}};
    const auto table = [&](const std::vector<Block>& blocks, bool stage) {
        std::vector<std::string> groups{""};
        std::vector<std::string> names{"Name"};
        std::vector<std::string> row{"ol-1"};
        for (const Block& block : blocks) {
            if (block.group == "Oxide") {
                groups.insert(groups.end(), {"Oxide", "", ""});
                names.insert(names.end(), {"MgO", "SiO2", "FeO"});
                row.insert(row.end(), {"49.7", "41.2", "9.77"});
                continue;
            }
            for (std::size_t k = 0; k < elements.size(); ++k) {
                groups.push_back(k == 0 ? block.group : "");
                names.push_back(elements[k]);
                row.push_back(block.figures[k]);
            }
        }
        if (stage) {
            groups.insert(groups.end(), {"", ""});
            names.insert(names.end(), {"X", "Y"});
            row.insert(row.end(), {"-6867", "-4217"});
        }
        Rows rows{groups, names, row};
        row[0] = "ol-2";
        rows.push_back(row);
        return rows;
    };
    struct Case {
        const char* name;
        Rows rows;
        std::vector<const char*> kept_apart;  // kept under these names, never the element
    };
    const std::vector<Case> cases{
        {"settings first, then the figures and the oxides",
         table({beam, time, weight, oxides_block}, false),
         {"Mg (Beam curr (nA))", "Si (Beam curr (nA))", "Fe (Peak Time (s))"}},
        {"settings, figures, atomic per cent, oxides, limits and deviations, the stage last",
         table({beam, time, weight, atomic, oxides_block, limits, deviations}, true),
         {"Mg (Beam curr (nA))", "O (Peak Time (s))", "Mg (Atomic%)", "Mg (Det.Lim ppm(A))", "Mg (StdDev wt%)"}},
        {"the figures first, the limits after them",
         table({weight, oxides_block, limits}, false),
         {"Mg (Det.Lim ppm(A))"}},
        {"the figures and the oxides alone", table({weight, oxides_block}, false), {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        on_every_road(dir, "probe_blocks_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u) << traced(road);
            const Sample& first = *samples.front();
            // The weight per cent block gives the elements, in ppm; the oxides theirs.
            EXPECT_TRUE(near(stored(first, QStringLiteral("Mg")), 299900.0))
                << traced(road) << " Mg = " << shown(stored(first, QStringLiteral("Mg")));
            EXPECT_TRUE(near(stored(first, QStringLiteral("MgO")), 49.7)) << traced(road);
            for (const char* name : c.kept_apart)
                EXPECT_TRUE(kept(first, QString::fromUtf8(name)).has_value()) << traced(road) << " " << name;
            EXPECT_EQ(stored(first, QStringLiteral("Y")), std::nullopt) << traced(road);
        });
    }
}

// A table stacked under another, after blank rows and a title of one text, whose header
// names the same elements in another order (a probe's limits of two sessions): each
// table's figures are read under its own header on every road, never under the first
// table's names.
TEST(ColumnWords, AStackedTablesElementsInAnotherOrderAreReadUnderItsOwnHeader)
{
    const Rows rows{
        {"", "Det.Lim ppm"},
        {"DataSet/Point", "Na", "Si", "Mg", "Al", "K", "Ca", "Ti", "Fe", "Mn", "O", "X", "Y", "Z", "", "Beam X",
         "Beam Y", "Comment", "Distance (um)", "Mean Z", "Point#", "Date"},
        {"1 / 1 .", "691", "798", "183", "654", "356", "837", "112", "661", "758", "", "7328", "22323", "-77", "", "",
         "", "Lab_hole6_xstal1", "", "11.6376", "1", "2020-01-31 09:56"},
        {"2 / 1 .", "621", "760", "174", "667", "340", "864", "113", "703", "708", "", "7365", "22322", "-77", "", "",
         "", "Lab_hole6_xstal1_2", "", "11.6883", "2", "2020-01-31 10:00"},
        {},
        {},
        {"", "Det.Lim ppm"},
        {"DataSet/Point", "Na", "Al", "P", "Si", "Mg", "K", "Ca", "Ti", "Fe", "Mn", "S", "Cl", "O", "X", "Y", "Z",
         "Beam X", "Beam Y", "Comment", "Distance (um)", "Mean Z", "Point#", "Date"},
        {"1 / 1 .", "664", "279", "375", "843", "330", "476", "385", "162", "1725", "873", "62", "66", "", "13375",
         "5753", "6", "", "", "LL2_443", "", "11.8511", "1", "2020-02-02 04:05"},
        {"2 / 1 .", "626", "281", "324", "866", "370", "488", "390", "163", "1741", "894", "62", "66", "", "11806",
         "5119", "22", "", "", "LL2_444", "", "12.3373", "2", "2020-02-02 04:13"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Files files = write_table(dir, QStringLiteral("stacked_limits"), rows);
    for (const FileRoad& road : every_road_of_file(files.workbook)) {
        SCOPED_TRACE(traced(road));
        bool second_table = false;
        for (const Sample* sample : samples_of(road)) {
            // The second table's spots hold its own figures under its own names.
            if (kept(*sample, QStringLiteral("Al")) == 279.0) {
                second_table = true;
                EXPECT_EQ(kept(*sample, QStringLiteral("Si")), 843.0);
                EXPECT_EQ(kept(*sample, QStringLiteral("Fe")), 1725.0);
            }
            // No spot holds the second table's silicon under the first table's aluminium.
            EXPECT_NE(kept(*sample, QStringLiteral("Al")), 843.0) << sample->name.toStdString();
        }
        EXPECT_TRUE(second_table);
    }
}

// A sulphide's analyses read in a probe's element wt.% (its sulphur and metals, little
// oxygen) beside a column of H2O (an experiment's melt, beside the sulphide saturating
// it): no sulphide holds water, so the column is kept under its own name on every road,
// with its unit and without. Beside it the same H2O stays the analyses' own beside a
// glass's oxides and beside a hydrous silicate measured in element mode.
TEST(ColumnWords, WaterBesideASulphidesAnalysesIsNoneOfTheirs)
{
    struct Case {
        const char* name;
        Rows rows;
        const char* water;  // the H2O column's header
        bool kept_apart;
    };
    const auto sulphide = [](const std::string& water) {
        return Rows{{"Run", "P(GPa)", "T(K)", water, "Fe", "Ni", "Cu", "O", "S"},
                    {"FeS", "1", "1523", "0.32", "64.6488", "0.0336", "0", "1.1402", "36.7458"},
                    {"Fe90", "1", "1523", "0.41", "58.9237", "4.747", "0", "1.3679", "35.3104"},
                    {"Fe80", "1", "1523", "0.35", "50.48", "14.26", "0", "2.16", "33.02"}};
    };
    const std::vector<Case> cases{
        {"a sulphide, its melt's water with its unit", sulphide("H2O (wt%)"), "H2O (wt%)", true},
        {"a sulphide, its melt's water bare", sulphide("H2O"), "H2O", true},
        {"a glass's oxides and its water",
         {{"Run", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "H2O (wt%)"},
          {"FeS", "51.28", "0.89", "17.13", "7.13", "7.19", "10.69", "2.58", "0.83", "0.32"},
          {"Fe90", "50.99", "0.71", "16.85", "8.51", "7.08", "10.35", "2.51", "0.84", "0.41"}},
         "H2O (wt%)",
         false},
        {"a hydrous silicate in element mode",
         {{"Spot", "Si", "Al", "Fe", "Mg", "Ca", "Na", "O", "H2O (wt%)"},
          {"amph-1", "19.8", "6.9", "9.7", "8.1", "7.9", "1.5", "42.1", "2.0"},
          {"amph-2", "20.1", "6.7", "9.9", "8.0", "8.0", "1.4", "42.3", "2.0"}},
         "H2O (wt%)",
         false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        on_every_road(dir, "sulphide_water_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_FALSE(samples.empty()) << traced(road);
            const Sample& first = *samples.front();
            const std::optional<double> as_water = kept(first, QStringLiteral("H2O"));
            const std::optional<double> apart =
                kept(first, QString::fromUtf8(c.water) + QStringLiteral(" (not the sulphide's)"));
            if (c.kept_apart) {
                EXPECT_EQ(as_water, std::nullopt) << traced(road);
                EXPECT_TRUE(near(apart, 0.32)) << traced(road) << " " << shown(apart);
                EXPECT_TRUE(says(road, QStringLiteral("a sulphide holds no water"))) << traced(road);
            } else {
                EXPECT_TRUE(as_water.has_value()) << traced(road);
                EXPECT_EQ(apart, std::nullopt) << traced(road);
            }
        });
    }
}
