// The words a header reads by what stands beside it ("TH", a lone "P", "SM", "Y", fluorine's
// symbol, bare cations), through every road of the import: each case beside its sound
// neighbour, and each context rule's neighbours generated (with and without its unit, in a
// water and in a rock, with and without its evidence, one row and a thousand). Every road
// must store the same values under the same names, and the value the table means.

#include "core/interface_text.h"
#include "data_io/recognition/context_rules.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

using Values = std::map<QString, double>;


bool same_values(const Values& a, const Values& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || std::abs(it->second - value) > 1e-9 * std::max(1.0, std::abs(value))) return false;
    }
    return true;
}

std::string listed(const Values& values)
{
    std::string out;
    for (const auto& [key, value] : values) out += key.toStdString() + "=" + std::to_string(value) + " ";
    return out;
}

// Every road stores the same chemistry of the first sample; the first road's, or none.
std::optional<Values> agreed(const std::vector<FirstSample>& roads, const std::string& stem)
{
    if (roads.empty()) {
        ADD_FAILURE() << stem << ": no road read the table";
        return std::nullopt;
    }
    for (const FirstSample& road : roads) {
        EXPECT_EQ(road.samples, roads.front().samples) << stem << ": " << road.road << "\n" << road.words.toStdString();
        EXPECT_TRUE(same_values(road.chemistry, roads.front().chemistry))
            << stem << ": " << road.road << " stores " << listed(road.chemistry) << "; " << roads.front().road
            << " stores " << listed(roads.front().chemistry) << "\n"
            << road.words.toStdString();
    }
    return roads.front().chemistry;
}

std::optional<double> value_of(const Values& values, const char* key)
{
    const auto it = values.find(QString::fromUtf8(key));
    return it == values.end() ? std::nullopt : std::optional<double>(it->second);
}

// A table of `rows` samples: the header, then each sample's name and its cells.
Rows table_of(const std::vector<std::string>& header, const std::vector<std::string>& cells, int rows = 2,
              const std::vector<std::string>& units = {})
{
    Rows out{header};
    if (!units.empty()) out.push_back(units);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row{"S" + std::to_string(r + 1)};
        row.insert(row.end(), cells.begin(), cells.end());
        out.push_back(std::move(row));
    }
    return out;
}

const std::vector<std::string> kWaterIons{"Ca", "Mg", "Na", "K", "HCO3", "SO4", "Cl"};
const std::vector<std::string> kWaterValues{"46", "15", "25", "4", "180", "40", "30"};
const std::vector<std::string> kRockOxides{"SiO2", "Al2O3", "Na2O", "K2O", "MgO"};
const std::vector<std::string> kRockValues{"50.1", "15.2", "3.1", "1.2", "7.9"};

Rows beside(const std::vector<std::string>& names, const std::vector<std::string>& values, const std::string& header,
            const std::string& value, int rows = 2, const std::string& unit_below = {})
{
    std::vector<std::string> head{"Sample"};
    head.insert(head.end(), names.begin(), names.end());
    head.push_back(header);
    std::vector<std::string> cells = values;
    cells.push_back(value);
    std::vector<std::string> units;
    if (!unit_below.empty()) {
        units.assign(head.size(), "");
        for (std::size_t i = 1; i + 1 < head.size(); ++i) units[i] = names == kWaterIons ? "mg/L" : "wt%";
        units.back() = unit_below;
    }
    return table_of(head, cells, rows, units);
}

struct Expected {
    const char* variable = nullptr;  // stored under this variable, with this value
    double value = 0.0;
    const char* absent = nullptr;    // never stored under this variable
    const char* kept = nullptr;      // the number kept under this name instead
    double tolerance = 1e-9;         // of `value`, relative
};

void expect_on_every_road(const QTemporaryDir& dir, const std::string& stem, const Rows& rows, const Expected& expected)
{
    SCOPED_TRACE(stem);
    const std::vector<FirstSample> roads = first_samples(dir, stem, rows);
    const std::optional<Values> values = agreed(roads, stem);
    if (!values) return;
    if (expected.variable) {
        const std::optional<double> stored_value = value_of(*values, expected.variable);
        ASSERT_TRUE(stored_value) << stem << ": no " << expected.variable << " in " << listed(*values);
        EXPECT_NEAR(*stored_value, expected.value, expected.tolerance * std::max(1.0, std::abs(expected.value))) << stem;
    }
    if (expected.absent) {
        EXPECT_FALSE(value_of(*values, expected.absent)) << stem << ": " << listed(*values);
    }
    if (expected.kept) {
        for (const FirstSample& road : roads) {
            EXPECT_TRUE(value_of(road.chemistry, expected.kept) || road.extra.count(QString::fromUtf8(expected.kept)))
                << stem << ": " << road.road << " keeps no '" << expected.kept << "' in " << listed(road.chemistry);
        }
    }
}

TEST(ContextRulesRoads, AWatersHardnessIsNoThoriumWithOrWithoutItsUnit)
{
    QTemporaryDir dir;
    struct Case {
        const char* header;
        const char* kept;
    };
    for (const Case& c : {Case{"TH (mg/L)", "TH (mg/L) (hardness)"}, Case{"TH_mgL", "TH_mgL (hardness)"},
                          Case{"TH mg/L", "TH mg/L (hardness)"}, Case{"TH [mg/L]", "TH [mg/L] (hardness)"},
                          Case{"TH (ppm)", "TH (ppm) (hardness)"}, Case{"TH", "TH (hardness)"},
                          Case{"T.H", "T.H (hardness)"}})
        expect_on_every_road(dir, std::string("hardness ") + c.header, beside(kWaterIons, kWaterValues, c.header, "150"),
                             {.absent = "Th", .kept = c.kept});
    // Its neighbours: a water's thorium in µg/L, a rock's thorium in capitals.
    expect_on_every_road(dir, "thorium of a water", beside(kWaterIons, kWaterValues, "TH (ug/L)", "0.02"),
                         {.variable = "Th", .value = 0.00002});
    expect_on_every_road(dir, "thorium of a rock", beside(kRockOxides, kRockValues, "TH (ppm)", "4.1"),
                         {.variable = "Th", .value = 4.1});
    expect_on_every_road(dir, "bare thorium of a rock", beside(kRockOxides, kRockValues, "TH", "4.1"),
                         {.variable = "Th", .value = 4.1});
}

TEST(ContextRulesRoads, ALonePhosphorusWithAUnitIsTheElementInEveryUnitAndOnEveryRoad)
{
    QTemporaryDir dir;
    struct Case {
        const char* header;
        const char* value;
        double ppm;
    };
    for (const Case& c : {Case{"P (ppm)", "870", 870}, Case{"P (mg/kg)", "870", 870}, Case{"P ppm", "870", 870},
                          Case{"P (µg/g)", "870", 870}, Case{"P [ppm]", "870", 870}, Case{"P (wt%)", "0.087", 870},
                          Case{"P (%)", "0.087", 870}, Case{"P_pct", "0.087", 870}})
        expect_on_every_road(dir, std::string("phosphorus ") + c.header, beside(kRockOxides, kRockValues, c.header, c.value),
                             {.variable = "P", .value = c.ppm});
    // A bare letter under a units row in ppm.
    expect_on_every_road(dir, "phosphorus under its units row", beside(kRockOxides, kRockValues, "P", "910", 2, "ppm"),
                         {.variable = "P", .value = 910});
    // Its neighbours: the bare letter beside a temperature is a pressure, beside another
    // modal mineral plagioclase.
    expect_on_every_road(dir, "pressure beside a temperature",
                         table_of({"Sample", "T", "P", "SiO2", "MgO"}, {"1200", "1.5", "50.1", "8.1"}),
                         {.absent = "P"});
    expect_on_every_road(dir, "plagioclase beside quartz",
                         table_of({"Sample", "Q", "A", "P"}, {"30", "25", "45"}), {.variable = "P", .value = 45});
}

TEST(ContextRulesRoads, AWatersBareCationsAreNoOxidesButAProbesSymbolsWithItsFrameAre)
{
    QTemporaryDir dir;
    expect_on_every_road(dir, "a water's cations",
                         table_of({"Sample", "Ca", "Mg", "Na", "K", "Si", "Fe", "Mn"},
                                  {"46", "15", "25", "4", "8", "0.05", "0.01"}, 1),
                         {.variable = "Ca", .value = 46, .absent = "CaO"});
    expect_on_every_road(dir, "a glass's oxides under their symbols",
                         table_of({"Sample", "Si", "Al", "Fe", "Mg", "Ca", "Na", "K"},
                                  {"50.1", "15.2", "9.1", "8.0", "11.2", "3.0", "1.0"}, 1),
                         {.variable = "SiO2", .value = 50.1, .absent = "Si"});
}

TEST(ContextRulesRoads, AnElementsFiguresFarBelowItsOxideAreKeptApartWithAWord)
{
    QTemporaryDir dir;
    const Rows laser = table_of({"Sample", "Na2O", "K2O", "SiO2", "Na_ppm_m23 LAICPMS", "K_ppm_m39 LAICPMS"},
                                {"2.56", "0.81", "70.1", "2.85", "6790"});
    expect_on_every_road(dir, "a laser's sodium in wt.% under ppm", laser,
                         {.variable = "K", .value = 6790, .absent = "Na", .kept = "Na_ppm_m23 LAICPMS"});
    for (const FirstSample& road : first_samples(dir, "laser words", laser))
        EXPECT_TRUE(road.words.contains(u"ten thousand times below")) << road.road;
    // Its neighbour: the same column in ppm.
    expect_on_every_road(dir, "a laser's sodium in ppm",
                         table_of({"Sample", "Na2O", "SiO2", "Na_ppm_m23 LAICPMS"}, {"2.56", "70.1", "19100"}),
                         {.variable = "Na", .value = 19100});
}

TEST(ContextRulesRoads, AUnitsLineWrittenSpeciesFirstIsNoSample)
{
    QTemporaryDir dir;
    const Rows species_first{{"Sample", "SO4", "Cl", "Na"}, {"", "SO4 mg/L", "Cl mg/L", "Na mg/L"}, {"W1", "40", "30", "25"},
                             {"W2", "42", "31", "26"}};
    expect_on_every_road(dir, "species first", species_first, {.variable = "SO4", .value = 40});
    for (const FirstSample& road : first_samples(dir, "species first count", species_first))
        EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
    // Its neighbour: the unit first.
    expect_on_every_road(dir, "unit first",
                         {{"Sample", "SO4", "Cl", "Na"}, {"", "mg/L SO4", "mg/L Cl", "mg/L Na"}, {"W1", "40", "30", "25"}},
                         {.variable = "Cl", .value = 30});
    // A unit written with the element itself is the unit alone: a water's metals in µg/L.
    const Rows metals{{"Sample", "Fe", "Mn", "Cl"}, {"", "ug/L Fe", "ug/L Mn", "mg/L Cl"}, {"W1", "120", "30", "25"}};
    expect_on_every_road(dir, "a metal's unit with its symbol", metals, {.variable = "Fe", .value = 0.12});
    expect_on_every_road(dir, "a metal's unit alone",
                         {{"Sample", "Fe", "Mn", "Cl"}, {"", "ug/L", "ug/L", "mg/L"}, {"W1", "120", "30", "25"}},
                         {.variable = "Mn", .value = 0.03});
}

// Ten waters and more whose bicarbonate is their alkalinity as CaCO3 are read so only where
// they balance clearly that way (within 1 %) and are clearly off as written (4 % and more):
// an unmeasured anion's excess of cations comes nearer as CaCO3 without balancing.
TEST(ContextRulesRoads, ABicarbonatesBasisIsTurnedOnlyByABalanceClearlyOff)
{
    QTemporaryDir dir;
    const auto waters = [](const std::vector<std::string>& ions, const std::string& hco3) {
        Rows rows{{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}};
        for (int i = 0; i < 12; ++i) {
            std::vector<std::string> row{"W" + std::to_string(i + 1)};
            row.insert(row.end(), ions.begin(), ions.end());
            row.push_back(hco3);
            rows.push_back(std::move(row));
        }
        return rows;
    };
    // 7 % of cations in excess as written, 1.7 % as CaCO3: kept as written.
    expect_on_every_road(dir, "an unmeasured anion", waters({"40", "10", "20", "3", "35", "30"}, "101.35"),
                         {.variable = "HCO3", .value = 101.35});
    // A bicarbonate-rich water, 8.9 % off as written and balanced as CaCO3.
    expect_on_every_road(dir, "a bicarbonate-rich water's CaCO3", waters({"80", "12", "10", "2", "10", "10"}, "249"),
                         {.variable = "HCO3", .value = 249 * 1.2193, .tolerance = 1e-4});
}

// An element's unit told by the file, or by nothing: a sulphide's or a native metal's spots
// weighed without oxygen, and a text column headed with an element's letters. Each case
// beside its neighbours: with and without the unit, with and without the evidence (a
// total near 100, a units row, figures of a major), in a rock and in a water.
TEST(ContextRulesRoads, AnOreMineralsElementsAreReadInTheUnitTheFileTellsOrKeptApart)
{
    QTemporaryDir dir;
    const std::vector<std::string> pyrite{"Sample", "Fe", "S", "Co", "Ni", "As"};
    const auto spots = [&](const std::vector<std::string>& header, const std::vector<std::string>& cells,
                           const std::vector<std::string>& units = {}) { return table_of(header, cells, 3, units); };
    struct Case {
        const char* name;
        Rows rows;
        Expected expected;
    };
    const std::vector<Case> cases{
        // Adding up to about 100 with no oxygen: wt.%, stored in ppm as every element is.
        {"pyrite adding up to 100", spots(pyrite, {"46.52", "53.21", "0.12", "0.05", "0.10"}),
         {.variable = "Fe", .value = 465200}},
        {"pyrite under a units row of wt%", spots(pyrite, {"46.52", "50.21", "0.12", "0.05", "0.10"},
                                                  {"", "wt%", "wt%", "wt%", "wt%", "wt%"}),
         {.variable = "S", .value = 502100}},
        {"pyrite headed in wt%", spots({"Sample", "Fe (wt%)", "S (wt%)", "Co (wt%)"}, {"46.52", "50.21", "0.12"}),
         {.variable = "Fe", .value = 465200}},
        {"electrum adding up to 100", spots({"Sample", "Au", "Ag", "Cu", "Hg"}, {"71.2", "28.1", "0.3", "0.2"}),
         {.variable = "Au", .value = 712000}},
        // A sulphide's majors short of 100 and nothing saying their unit: kept apart.
        {"pyrite short of 100 with no unit", spots(pyrite, {"46.52", "40.21", "0.12", "0.05", "0.10"}),
         {.absent = "Fe", .kept = "Fe (unit not given)"}},
        // A rock's traces in ppm under the same symbols, beside its oxides, and a water's
        // metals: as before.
        {"a rock's ore metals in ppm", table_of({"Sample", "SiO2", "MgO", "Cu", "Zn", "Pb", "Ni"},
                                                {"50.1", "7.9", "30", "55", "10", "5"}),
         {.variable = "Cu", .value = 30}},
        {"a soil's metals adding up to no 100", spots({"Sample", "Cu", "Zn", "Pb", "S"}, {"30", "85", "12", "400"}),
         {.variable = "Zn", .value = 85}},
        {"a water's metals", table_of({"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "Fe", "Cu"},
                                      {"46", "15", "25", "30", "40", "0.05", "0.01"}),
         {.variable = "Fe", .value = 0.05}},
    };
    for (const Case& c : cases) expect_on_every_road(dir, c.name, c.rows, c.expected);
    // Under a title, a header of elements no variable reads is the header still.
    Rows titled = spots(pyrite, {"46.52", "53.21", "0.12", "0.05", "0.10"});
    titled.insert(titled.begin(), {"Pyrite spots by electron probe"});
    expect_on_every_road(dir, "pyrite under a title", titled, {.variable = "S", .value = 532100});
}

TEST(ContextRulesRoads, AColumnOfTextsUnderAnElementsLettersIsNoAmountOfIt)
{
    QTemporaryDir dir;
    // A cathodoluminescence colour beside an apatite's chlorine in wt.%: the colour is text,
    // the chlorine is read, and the probe's sodium, calcium and chlorine in per cent make
    // no water of the table.
    const Rows apatite = table_of({"Sample", "CL", "F_pct", "Na_pct", "Ca_pct", "P_pct", "Cl_pct", "Mg_ppm", "La_ppm"},
                                  {"CL-green", "3.51", "0.27", "37.76", "17.56", "0.1024", "389", "584"});
    expect_on_every_road(dir, "a colour beside the chlorine", apatite, {.variable = "Cl", .value = 1024});
    expect_on_every_road(dir, "a colour beside the calcium", apatite, {.variable = "Ca", .value = 377600});
    // The colour alone: no chlorine, kept as text.
    expect_on_every_road(dir, "a colour alone",
                         table_of({"Sample", "CL", "SiO2", "Al2O3", "La"}, {"CL-blue", "50.1", "15.2", "21"}),
                         {.variable = "La", .value = 21, .absent = "Cl"});
    // Its neighbours: a rock's chlorine in capitals with figures, a water's chloride.
    expect_on_every_road(dir, "a rock's chlorine in capitals",
                         table_of({"Sample", "CL", "SiO2", "Al2O3", "La"}, {"350", "50.1", "15.2", "21"}),
                         {.variable = "Cl", .value = 350});
    expect_on_every_road(dir, "a water's chloride", beside(kWaterIons, kWaterValues, "Br", "0.1"),
                         {.variable = "Cl", .value = 30});
    // A water's ions in mg/L stay a water's beside a column of texts.
    expect_on_every_road(dir, "a water's ions beside a colour", beside(kWaterIons, kWaterValues, "Colour", "clear"),
                         {.variable = "Na", .value = 25});
}

// Rare earths a units row says are divided by a reference are ratios: never stored as
// the elements' ppm, kept apart under their headers. Beside them, the same columns in
// ppm, under a units row of ppm or none, are the elements.
TEST(ContextRulesRoads, RareEarthsNormalisedByTheirUnitsRowAreKeptApart)
{
    QTemporaryDir dir;
    const std::vector<std::string> rock{"Sample", "SiO2", "La", "Ce", "Yb"};
    const std::vector<std::string> figures{"51.2", "120.5", "95.2", "10.5"};
    const auto under = [&](const std::string& words) {
        return table_of(rock, figures, 2, {"", "wt%", words, words, words});
    };
    for (const char* words : {"chondrite-normalized", "normalized to chondrite", "/CI", "Sample/Chondrite",
                              "PM-normalised", "CI chondrite normalized"})
        expect_on_every_road(dir, std::string("rare earths ") + words, under(words),
                             {.variable = "SiO2", .value = 51.2, .absent = "La", .kept = "La (normalised)"});
    expect_on_every_road(dir, "rare earths under ppm", under("ppm"), {.variable = "La", .value = 120.5});
    expect_on_every_road(dir, "rare earths with no units row", table_of(rock, figures), {.variable = "Ce", .value = 95.2});
    // A rare earth's symbol with the mark of its reference ("LaN", "Ce_N"): no amount.
    expect_on_every_road(dir, "rare earths marked N",
                         table_of({"Sample", "SiO2", "LaN", "Ce_N", "Yb (N)"}, {"51.2", "120.5", "95.2", "10.5"}),
                         {.variable = "SiO2", .value = 51.2, .absent = "La", .kept = "LaN"});
    for (const FirstSample& road : first_samples(dir, "rare earths marked N words",
                                                 table_of({"Sample", "SiO2", "Al2O3", "LaN", "Ce_N"},
                                                          {"51.2", "15.1", "120.5", "95.2"})))
        if (road.road != "review") {
            EXPECT_TRUE(road.words.contains(u"ratios to a reference")) << road.road;
        }
    // A water's rare earths divided by a shale's.
    const Rows water = table_of({"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "La", "Ce"},
                                {"46", "15", "25", "30", "40", "2.1", "1.8"}, 2,
                                {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "/PAAS", "/PAAS"});
    expect_on_every_road(dir, "a water's rare earths over a shale's", water,
                         {.variable = "Na", .value = 25, .absent = "La", .kept = "La (normalised)"});
}

// A mineral's formula worked out beside its oxides (cations, oxygens, the atoms on its
// sites, its end-members) is no chemistry of the sample: kept under its own names, said
// once by kind, and the oxides are read on every road, the review's too (a site's "Ti_M2"
// beside the end-member "ti" named one field twice there).
TEST(ContextRulesRoads, AMineralsFormulaIsKeptApartByKindAndItsOxidesAreRead)
{
    QTemporaryDir dir;
    const Rows amphibole =
        table_of({"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "Si_cation", "Fe3_cation",
                  "Total_cation", "SiO2_oxygen", "Si_cation_apfu", "Ti_M2", "Mg_M2", "Fe2_M1M3", "Ca_M4", "ti"},
                 {"42.1", "2.5", "11.0", "12.1", "13.0", "11.2", "2.4", "0.9", "0.70", "0.02", "1.60", "1.40", "6.2",
                  "0.1", "0.5", "2.1", "1.8", "0.03"});
    expect_on_every_road(dir, "amphibole", amphibole, {.variable = "TiO2", .value = 2.5, .absent = "Ti", .kept = "Ti_M2"});
    for (const FirstSample& road : first_samples(dir, "amphibole words", amphibole)) {
        for (const char* absent : {"Ti", "Mg", "Si", "Ca", "Fe"})
            EXPECT_FALSE(value_of(road.chemistry, absent)) << road.road << ": " << absent << " in " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "MgO"), 13.0) << road.road;
        EXPECT_TRUE(road.words.contains(u"5 columns 'Si_cation', 'Fe3_cation', 'Total_cation', \u2026 give a mineral's formula"))
            << road.road << "\n" << road.words.toStdString();
        EXPECT_TRUE(road.words.contains(u"4 columns 'Ti_M2', 'Mg_M2', 'Fe2_M1M3', \u2026 give the atoms on a crystal's sites"))
            << road.road << "\n" << road.words.toStdString();
        EXPECT_TRUE(road.words.contains(u"Column 'ti' beside a mineral's formula names one of its end-members"))
            << road.road << "\n" << road.words.toStdString();
        // Each of those lines is the Spanish window's too.
        for (const QString& line : road.words.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_NE(translate_text(line, u"es"), line) << road.road;
    }
    // A water's charge-balance sums carry the same words, and are no mineral's formula.
    const Rows water = table_of({"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "Total Cations", "Total Anions"},
                                {"46", "15", "25", "3", "30", "40", "180", "4.9", "5.0"}, 2,
                                {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "meq/L", "meq/L"});
    for (const FirstSample& road : first_samples(dir, "charge sums words", water)) {
        EXPECT_EQ(value_of(road.chemistry, "Ca"), 46.0) << road.road;
        EXPECT_TRUE(road.words.contains(u"give sums of the water's cations and anions (for its charge balance)"))
            << road.road << "\n" << road.words.toStdString();
        EXPECT_FALSE(road.words.contains(u"mineral")) << road.road << "\n" << road.words.toStdString();
    }
    // Its neighbour: a laser's masses are no sites ("Zn_ppm_m66"), and a total of iron
    // after its oxide no site either ("FeO_T").
    expect_on_every_road(dir, "a laser's mass beside oxides",
                         table_of({"Sample", "SiO2", "Al2O3", "MgO", "Zn_ppm_m66"}, {"50.1", "15.2", "7.9", "88"}),
                         {.variable = "Zn", .value = 88});
}

// The neighbours of each context rule: its word with and without a unit, in a water and in
// a rock, with and without the evidence the rule asks for, and in a table of a thousand
// rows. What each should give is written here from what the word means in that table.
struct Neighbour {
    std::string name;
    Rows rows;
    Expected expected;
};

std::vector<Neighbour> neighbours_of(const ContextRule& rule)
{
    std::vector<Neighbour> out;
    const std::string id = rule.id;
    const auto both_sizes = [&](const std::string& name, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, const std::string& header,
                                const std::string& value, const Expected& expected, const std::string& unit_below = {}) {
        out.push_back({id + ": " + name, beside(names, values, header, value, 2, unit_below), expected});
        out.push_back({id + ": " + name + ", 1000 rows", beside(names, values, header, value, 1000, unit_below), expected});
    };
    if (id == "water-letters") {
        for (const char* unit : {"", " (mg/L)", " mg/L", "_mgL", " (ppm)"}) {
            const std::string th = std::string("TH") + unit;
            both_sizes("hardness " + th + " in a water", kWaterIons, kWaterValues, th, "150", {.absent = "Th"});
        }
        for (const char* th : {"TH", "TH (ppm)", "T.H"})
            both_sizes(std::string("thorium ") + th + " in a rock", kRockOxides, kRockValues, th, "4.1",
                       {.variable = "Th", .value = 4.1});
        both_sizes("conductivity CE in a water", kWaterIons, kWaterValues, "CE", "540", {.absent = "Ce", .kept = "CE"});
        both_sizes("cerium CE in a rock", kRockOxides, kRockValues, "CE", "61", {.variable = "Ce", .value = 61});
        both_sizes("thorium in µg/L in a water", kWaterIons, kWaterValues, "TH (ug/L)", "0.02",
                   {.variable = "Th", .value = 0.00002});
        both_sizes("thorium in ppb in a water", kWaterIons, kWaterValues, "TH (ppb)", "20", {.variable = "Th", .value = 0.02});
        both_sizes("hardness under its units row", kWaterIons, kWaterValues, "TH", "150", {.absent = "Th"}, "mg/L");
    } else if (id == "modal-letter") {
        for (const char* unit : {" (ppm)", " ppm", " [ppm]", " (mg/kg)"})
            both_sizes(std::string("phosphorus P") + unit + " in a rock", kRockOxides, kRockValues, std::string("P") + unit,
                       "870", {.variable = "P", .value = 870});
        both_sizes("phosphorus P (wt%) in a rock", kRockOxides, kRockValues, "P (wt%)", "0.087", {.variable = "P", .value = 870});
        both_sizes("phosphorus P in a rock under ppm", kRockOxides, kRockValues, "P", "870", {.variable = "P", .value = 870},
                   "ppm");
        both_sizes("a bare P in a rock", kRockOxides, kRockValues, "P", "870", {.absent = "P"});
        both_sizes("phosphorus P (mg/L) in a water", kWaterIons, kWaterValues, "P (mg/L)", "0.2",
                   {.variable = "P", .value = 0.2});
        both_sizes("plagioclase beside quartz and alkali feldspar", {"Q", "A"}, {"30", "25"}, "P", "45",
                   {.variable = "P", .value = 45});
        // Two modal letters back each other: neither is alone.
        both_sizes("plagioclase beside quartz alone", {"Q"}, {"30"}, "P", "45", {.variable = "P", .value = 45});
        // Three elements' symbols make a probe's element mode; two are no such evidence.
        both_sizes("a bare P beside two elements' symbols", {"Si", "O"}, {"24.1", "45.2"}, "P", "0.9",
                   {.absent = "P", .kept = "P"});
        both_sizes("phosphorus P beside three elements' symbols", {"Si", "O", "Ti"}, {"24.1", "45.2", "3.1"}, "P", "0.9",
                   {.variable = "P", .value = 9000});
    } else if (id == "rare-earth-capitals") {
        both_sizes("a sampling month SM in a water", kWaterIons, kWaterValues, "SM", "7", {.absent = "Sm"});
        both_sizes("samarium SM (ug/L) in a water", kWaterIons, kWaterValues, "SM (ug/L)", "0.002",
                   {.variable = "Sm", .value = 0.000002});
        both_sizes("samarium SM in a rock", kRockOxides, kRockValues, "SM", "5.2", {.variable = "Sm", .value = 5.2});
        both_sizes("samarium Sm in a water", kWaterIons, kWaterValues, "Sm", "0.002", {});
        // Two rare earths in capitals back each other: a water's rare earths.
        std::vector<std::string> with_lanthanum = kWaterIons;
        std::vector<std::string> lanthanum_values = kWaterValues;
        with_lanthanum.push_back("LA");
        lanthanum_values.push_back("0.003");
        both_sizes("samarium SM beside lanthanum LA in a water", with_lanthanum, lanthanum_values, "SM", "0.002",
                   {.variable = "Sm", .value = 0.002});
    } else if (id == "fluorine") {
        both_sizes("fluorine F (ppm) in a rock", kRockOxides, kRockValues, "F (ppm)", "450", {.absent = "F-"});
        // A rock's traces are its variables too, without an oxide beside them.
        both_sizes("fluorine F (ppm) among a rock's traces", {"La", "Ce", "Zr", "Nb"}, {"21", "45", "150", "12"}, "F (ppm)",
                   "450", {.variable = "F", .value = 450, .absent = "F-"});
        // The ion's charge written after the letter is the fluoride, with its unit or not.
        both_sizes("fluoride F- beside a rock's oxides", kRockOxides, kRockValues, "F-", "0.8",
                   {.variable = "F-", .value = 0.8, .absent = "F"});
        both_sizes("fluoride F- (ppm) beside a rock's oxides", kRockOxides, kRockValues, "F- (ppm)", "450", {.absent = "F"});
        both_sizes("fluoride F (mg/L) in a water", kWaterIons, kWaterValues, "F (mg/L)", "0.8",
                   {.variable = "F-", .value = 0.8});
        both_sizes("a bare F in a rock", kRockOxides, kRockValues, "F", "450", {.absent = "F-"});
        // A method that measures a solid is evidence of its own: a glass's fluorine in the
        // table's unit beside its oxides or beside its volatiles alone, with its unit or
        // not; a water's fluoride stays the water's whatever its header writes.
        for (const char* header : {"F_SIMS", "F SIMS", "F EPMA", "F_MI SIMS", "F_SIMS (ppm)", "F EPMA (ppm)"})
            both_sizes(std::string("fluorine ") + header + " in a glass", kRockOxides, kRockValues, header, "450",
                       {.variable = "F", .value = 450, .absent = "F-"});
        both_sizes("fluorine F_SIMS beside a glass's volatiles alone", {"H2O", "CO2"}, {"1.2", "0.05"}, "F_SIMS", "450",
                   {.variable = "F", .value = 450, .absent = "F-"});
        both_sizes("fluoride F_SIMS in a water", kWaterIons, kWaterValues, "F_SIMS", "0.8",
                   {.variable = "F-", .value = 0.8, .absent = "F"});
        both_sizes("fluoride F_IC in a water", kWaterIons, kWaterValues, "F_IC", "0.8", {.variable = "F-", .value = 0.8});
    } else if (id == "end-member-symbol") {
        // Beside an amphibole's formula (cations, oxygens, sites) a lower-case "ti" is its
        // titanium end-member; the titanium on its M2 site is no concentration either.
        std::vector<std::string> formula = kRockOxides;
        std::vector<std::string> figures = kRockValues;
        for (const char* column : {"Si_cation", "Al_cation", "SiO2_oxygen", "Ti_M2"}) formula.push_back(column);
        for (const char* figure : {"0.83", "0.30", "1.67", "0.1"}) figures.push_back(figure);
        both_sizes("an amphibole's end-member ti", formula, figures, "ti", "0.03",
                   {.variable = "SiO2", .value = 50.1, .absent = "Ti", .kept = "ti"});
        both_sizes("titanium ti (ppm) beside a formula", formula, figures, "ti (ppm)", "4100",
                   {.variable = "Ti", .value = 4100});
        // An oxygen's column of the formula named after its normalisation marks it as well.
        std::vector<std::string> oxygens = kRockOxides;
        std::vector<std::string> oxygen_figures = kRockValues;
        for (const char* column : {"Si_cation", "Al_cation", "O_oxygen4"}) oxygens.push_back(column);
        for (const char* figure : {"0.83", "0.30", "4.0"}) oxygen_figures.push_back(figure);
        both_sizes("an end-member ti beside an oxygens' column", oxygens, oxygen_figures, "ti", "0.03",
                   {.variable = "SiO2", .value = 50.1, .absent = "Ti", .kept = "ti"});
        // Two columns of a formula are a header's chance words: the element.
        std::vector<std::string> two = kRockOxides;
        std::vector<std::string> two_figures = kRockValues;
        for (const char* column : {"Si_cation", "Al_cation"}) two.push_back(column);
        for (const char* figure : {"0.83", "0.30"}) two_figures.push_back(figure);
        both_sizes("titanium ti beside two formula columns", two, two_figures, "ti", "4100", {.variable = "Ti", .value = 4100});
        both_sizes("titanium Ti beside a formula", formula, figures, "Ti", "4100", {.variable = "Ti", .value = 4100});
        both_sizes("titanium ti in a rock", kRockOxides, kRockValues, "ti", "4100", {.variable = "Ti", .value = 4100});
        both_sizes("titanium ti (mg/L) in a water", kWaterIons, kWaterValues, "ti (mg/L)", "0.02",
                   {.variable = "Ti", .value = 0.02});
    } else if (id == "bare-fluorine") {
        both_sizes("fluoride F in a water", kWaterIons, kWaterValues, "F", "0.8", {.variable = "F-", .value = 0.8});
        both_sizes("a bare F beside a rock's oxides", kRockOxides, kRockValues, "F", "450", {.absent = "F-"});
        // An ion chromatograph's anions, no alkalinity: its F is the water's fluoride.
        both_sizes("fluoride F in an anion block", {"Cl", "NO2(-)", "NO3(-)", "SO4(2-)"}, {"8.45", "0.0", "0.23", "13.5"},
                   "F", "0.09", {.variable = "F-", .value = 0.09});
        both_sizes("a bare F beside a water's cations and chloride", {"Ca", "Mg", "Na", "Cl", "SO4"},
                   {"40", "12", "20", "35", "96"}, "F", "0.5", {.absent = "F-"});
        // Fluoride abbreviated "Fl" takes the same evidence; a rock's modal fluorite "Fl"
        // is no water's ion.
        both_sizes("fluoride Fl in an anion block", {"Cl", "NO2", "NO3", "SO4"}, {"1.91", "2.90", "0.47", "1.11"}, "Fl",
                   "0.08", {.variable = "F-", .value = 0.08});
        both_sizes("fluoride Fl in a water", kWaterIons, kWaterValues, "Fl", "0.8", {.variable = "F-", .value = 0.8});
        both_sizes("Fl beside a rock's oxides", kRockOxides, kRockValues, "Fl", "0.5", {.absent = "F-"});
        both_sizes("Fl beside a water's cations and chloride", {"Ca", "Mg", "Na", "Cl", "SO4"},
                   {"40", "12", "20", "35", "96"}, "Fl", "0.5", {.absent = "F-"});
    } else if (id == "light-element-mass") {
        // A laser's export heads every element at its mass: lithium and boron among them
        // are the elements; beside two such columns, a rock's oxides or a water's ions
        // the light masses are kept under their headers, and carbon's mass never reads.
        const std::vector<std::string> masses{"Sc45", "V51", "Cr53", "Co59"};
        const std::vector<std::string> ppm{"25.1", "210", "2900", "110"};
        both_sizes("lithium Li7 among elements at their masses", masses, ppm, "Li7", "3.1", {.variable = "Li", .value = 3.1});
        both_sizes("boron B11 among elements at their masses", masses, ppm, "B11", "2.4", {.variable = "B", .value = 2.4});
        both_sizes("beryllium Be9 (ppm) among elements at their masses", masses, ppm, "Be9 (ppm)", "0.2",
                   {.variable = "Be", .value = 0.2});
        both_sizes("Li7 beside two elements at their masses", {"Sc45", "V51"}, {"25.1", "210"}, "Li7", "3.1",
                   {.absent = "Li", .kept = "Li7"});
        both_sizes("Li7 beside a rock's oxides", kRockOxides, kRockValues, "Li7", "3.1", {.absent = "Li", .kept = "Li7"});
        both_sizes("B11 in a water", kWaterIons, kWaterValues, "B11", "0.4", {.absent = "B", .kept = "B11"});
        both_sizes("C13 among elements at their masses", masses, ppm, "C13", "1.1", {.absent = "C", .kept = "C13"});
    } else if (id == "northing") {
        out.push_back({id + ": Y beside X", table_of({"Sample", "X", "Y", "SiO2", "MgO"}, {"512300", "4123400", "50.1", "8.1"}),
                       {.absent = "Y"}});
        out.push_back({id + ": yttrium without X", table_of({"Sample", "Y", "SiO2", "MgO"}, {"21", "50.1", "8.1"}),
                       {.variable = "Y", .value = 21}});
        out.push_back({id + ": yttrium beside utm_x and utm_y",
                       table_of({"Sample", "utm_x", "utm_y", "Y", "SiO2"}, {"512300", "4123400", "21", "50.1"}),
                       {.variable = "Y", .value = 21}});
    } else if (id == "alkalis") {
        out.push_back({id + ": a water's Alk", table_of({"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "Alk"},
                                                        {"46", "15", "25", "4", "30", "40", "180"}),
                       {}});
        out.push_back({id + ": a rock's Alk beside its oxides",
                       table_of({"Sample", "SiO2", "Al2O3", "Na2O", "K2O", "Alk", "CO3"}, {"50.1", "15.2", "3.1", "1.2", "4.3", "0.1"}),
                       {.absent = "HCO3"}});
    } else if (id == "anc") {
        // The water's ions but its alkalinity: its acid-neutralising capacity is its
        // alkalinity, in µeq/L where its header writes none (400 µeq/L of HCO3 are
        // 24.40672 mg/L), in the unit it writes otherwise.
        const std::vector<std::string> ions{"Ca", "Mg", "Na", "K", "SO4", "Cl"};
        const std::vector<std::string> figures{"46", "15", "25", "4", "40", "30"};
        const std::vector<std::pair<std::string, std::string>> written{
            {"ANC", "400"}, {"ANC (ueq/L)", "400"}, {"ANC (\u00b5eq/L)", "400"}, {"ANC (meq/L)", "0.4"},
            {"Acid neutralizing capacity", "400"}};
        int form = 0;
        for (const auto& [header, figure] : written)
            both_sizes("ANC, its form " + std::to_string(++form) + ", in a water without its alkalinity", ions, figures,
                       header, figure, {.variable = "HCO3", .value = 24.40672});
        std::vector<std::string> head{"Sample"};
        head.insert(head.end(), ions.begin(), ions.end());
        head.push_back("ANC");
        std::vector<std::string> cells = figures;
        cells.push_back("400");
        std::vector<std::string> units(ions.size() + 1, "mg/L");
        units.front() = "";
        units.push_back("ueq/L");
        out.push_back({id + ": ANC under its units row", table_of(head, cells, 2, units), {.variable = "HCO3", .value = 24.40672}});
        // Beside a bicarbonate it is a measurement of its own, and the bicarbonate the
        // water's; beside a rock's oxides it is no ion at all.
        both_sizes("ANC beside a water's bicarbonate", kWaterIons, kWaterValues, "ANC", "2900",
                   {.variable = "HCO3", .value = 180, .kept = "ANC"});
        both_sizes("ANC beside a rock's oxides", kRockOxides, kRockValues, "ANC", "400", {.absent = "HCO3", .kept = "ANC"});
    } else if (id == "carbonate-zero") {
        out.push_back({id + ": a water's C03", table_of({"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "C03"},
                                                         {"46", "15", "25", "4", "30", "40", "180", "2"}),
                       {.variable = "CO3", .value = 2}});
        out.push_back({id + ": a core's C03 beside a rock's oxides",
                       table_of({"Sample", "SiO2", "Al2O3", "HCO3", "C03"}, {"50.1", "15.2", "0.2", "7"}), {.absent = "CO3"}});
    }
    return out;
}

// A water's bare "F" over its units row is its fluoride on every road: the review joins the
// two lines into one header ("F | mg/L"), which the rule reads as the letter and its unit.
// Its neighbour: the letter over wt.% beside a rock's oxides is no fluoride.
TEST(ContextRulesRoads, AWatersBareFluorineOverItsUnitsRowIsItsFluorideOnEveryRoad)
{
    QTemporaryDir dir;
    expect_on_every_road(dir, "fluoride over mg/L", beside(kWaterIons, kWaterValues, "F", "0.4", 2, "mg/L"),
                         {.variable = "F-", .value = 0.4});
    expect_on_every_road(dir, "fluoride over ug/L", beside(kWaterIons, kWaterValues, "F", "400", 2, "ug/L"),
                         {.variable = "F-", .value = 0.4});
    expect_on_every_road(dir, "fluorine over wt% beside oxides", beside(kRockOxides, kRockValues, "F", "0.12", 2, "wt%"),
                         {.absent = "F-"});
}

// A bare "Cl" beside a rock's oxides whose figures all lie below 1 is chlorine's wt.%, as
// a probe or a volatiles' analysis writes it: in ppm no rock's analysis measures so
// little. Any unit it is given, a water, a table of no oxides, oxides as fractions or a
// single figure of 1 or more keep it as written.
TEST(ContextRulesRoads, ABareChlorineBesideOxidesInPercentIsReadByItsFigures)
{
    QTemporaryDir dir;
    const std::vector<std::string> oxides{"SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O"};
    const std::vector<std::string> percent{"50.1", "15.2", "9.1", "7.9", "11.2", "2.6"};
    const std::vector<std::string> fractions{"0.501", "0.152", "0.091", "0.079", "0.112", "0.026"};
    expect_on_every_road(dir, "bare Cl in wt.%", beside(oxides, percent, "Cl", "0.095"), {.variable = "Cl", .value = 950});
    expect_on_every_road(dir, "bare Cl in wt.%, a thousand rows", beside(oxides, percent, "Cl", "0.095", 1000),
                         {.variable = "Cl", .value = 950});
    expect_on_every_road(dir, "bare Cl in wt.% beside oxides in wt.% by a units row",
                         beside(oxides, percent, "cl", "0.02", 2, " "), {.variable = "Cl", .value = 200});
    expect_on_every_road(dir, "bare Cl in ppm", beside(oxides, percent, "Cl", "950"), {.variable = "Cl", .value = 950});
    expect_on_every_road(dir, "Cl given in ppm", beside(oxides, percent, "Cl (ppm)", "0.5"),
                         {.variable = "Cl", .value = 0.5});
    expect_on_every_road(dir, "Cl in ppm by a units row", beside(oxides, percent, "Cl", "0.5", 2, "ppm"),
                         {.variable = "Cl", .value = 0.5});
    expect_on_every_road(dir, "Cl given in wt.%", beside(oxides, percent, "Cl (wt%)", "0.095"),
                         {.variable = "Cl", .value = 950});
    expect_on_every_road(dir, "a water's chloride",
                         beside({"Ca", "Mg", "Na", "K", "HCO3", "SO4"}, {"4.6", "1.5", "2.5", "0.4", "18", "4"}, "Cl",
                                "0.5"),
                         {.variable = "Cl", .value = 0.5});
    expect_on_every_road(dir, "Cl beside trace elements alone",
                         table_of({"Sample", "Rb", "Sr", "Ba", "Cl"}, {"12", "310", "250", "0.5"}),
                         {.variable = "Cl", .value = 0.5});
    // One analysis's figure of 1 or more: the column is in ppm, the small ones too.
    Rows mixed = beside(oxides, percent, "Cl", "0.8");
    mixed.back().back() = "1.5";
    expect_on_every_road(dir, "Cl with a figure over 1", mixed, {.variable = "Cl", .value = 0.8});
    // A standard's recoveries in per cent under the spots say nothing of the unit, and
    // another table under its own header below ends the spots' figures.
    Rows recovered = beside(oxides, percent, "Cl", "0.031", 3);
    recovered.push_back({"Recovery", "99.1", "101.2", "98.7", "100.4", "99.6", "97.9", "104.3"});
    expect_on_every_road(dir, "Cl above a standard's recoveries", recovered, {.variable = "Cl", .value = 310});
    recovered.push_back({"", "", "", "", "", "", "", ""});
    recovered.push_back({"Sample", "Na2O", "MgO", "CaO", "Cl", "SiO2", "Al2O3", "FeO"});
    recovered.push_back({"T1", "2.6", "7.9", "11.2", "50.1", "15.2", "9.1", "9.8"});
    on_every_road(dir, "Cl above another table", recovered, [](const FileRoad& road) {
        const Sample* spot = sample_named(road, QStringLiteral("S1"));
        ASSERT_NE(spot, nullptr) << traced(road);
        EXPECT_NEAR(stored(*spot, QStringLiteral("Cl")).value_or(0.0), 310.0, 1e-6) << traced(road);
    });
    const std::vector<FirstSample> roads = first_samples(dir, "Cl beside oxides as fractions",
                                                         beside(oxides, fractions, "Cl", "0.001"));
    for (const FirstSample& road : roads) {
        const auto chlorine = road.chemistry.find(QStringLiteral("Cl"));
        EXPECT_TRUE(chlorine == road.chemistry.end() || chlorine->second < 1.0) << road.road << "\n"
                                                                              << road.words.toStdString();
    }
    // What every road says of it, once.
    const std::vector<FirstSample> said = first_samples(dir, "bare Cl said", beside(oxides, percent, "Cl", "0.095"));
    for (const FirstSample& road : said)
        EXPECT_EQ(road.words.count(QStringLiteral("its figures, all below 1, are chlorine's wt.%")), 1)
            << road.road << "\n" << road.words.toStdString();
}

TEST(ContextRulesRoads, EachRulesNeighboursAreReadAlikeOnEveryRoad)
{
    QTemporaryDir dir;
    for (const ContextRule& rule : context_rules()) {
        const std::vector<Neighbour> neighbours = neighbours_of(rule);
        EXPECT_FALSE(neighbours.empty()) << rule.id << " has no neighbours generated";
        int n = 0;
        for (const Neighbour& neighbour : neighbours)
            expect_on_every_road(dir, std::string(rule.id) + "_" + std::to_string(n++) + " (" + neighbour.name + ")",
                                 neighbour.rows, neighbour.expected);
    }
}

}  // namespace
