// Readings judged by the chemistry of the analyses they make, on every road: an element
// beside its own oxide must agree with it; a spot whose elements add up to about 100 is
// in wt.%; a trace element divided by the chondrites is a ratio; a stacked table's group
// row gives its block its unit; of a strong acid's and a weak acid's alkalinity the
// waters' balance chooses; a worksheet's "1,100" is read as the CSV's. Each case beside
// its sound neighbours, generated where a table of cases fits (with and without its
// unit, in a water, a rock and a mineral). The expected figures come from the atomic
// weights, never from what the program stores.

#include "qstring_printer.h"
#include "table_roads.h"

#include <charconv>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// Atomic weights (IUPAC, abridged), by which an oxide's wt.% is its element's ppm.
constexpr double kO = 15.999, kNa = 22.990, kMg = 24.305, kAl = 26.982, kSi = 28.085, kCa = 40.078, kCl = 35.45,
                 kS = 32.06, kC = 12.011, kH = 1.008;

// The ppm of an element that `percent` wt.% of its oxide (`cations` atoms of weight
// `weight` to `oxygens` oxygens) holds.
double element_ppm(double percent, double weight, int cations, int oxygens)
{
    return 1e4 * percent * cations * weight / (cations * weight + oxygens * kO);
}

using Expect = StoredValue;
using Case = RoadCase;

// Every road stores each value as the variable.
void check(const std::vector<Case>& cases) { check_every_road(cases, QStringLiteral("judged"), variable_value); }

// An omphacite's oxides in wt.% and, after them, its formula's cations per six oxygens.
const std::vector<std::string> kOxides{"SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O"};
const std::vector<std::vector<std::string>> kOxideFigures{{"55.0", "9.0", "4.0", "9.5", "15.0", "7.10"},
                                                         {"54.8", "9.2", "4.1", "9.4", "14.9", "7.05"}};

Rows mineral_with(const std::string& header, const std::vector<std::string>& figures, const std::string& unit_row = {})
{
    std::vector<std::string> head{"Sample"};
    head.insert(head.end(), kOxides.begin(), kOxides.end());
    head.push_back(header);
    Rows rows{head};
    if (!unit_row.empty()) {
        std::vector<std::string> units(head.size(), "wt%");
        units.front().clear();
        units.back() = unit_row;
        rows.push_back(units);
    }
    for (std::size_t r = 0; r < kOxideFigures.size(); ++r) {
        std::vector<std::string> row{"Omp-" + std::to_string(r + 1)};
        row.insert(row.end(), kOxideFigures[r].begin(), kOxideFigures[r].end());
        row.push_back(figures[r]);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A mineral's formula proportions headed with the elements' symbols after its oxides are
// no concentrations: Na 0.50 beside Na2O 7.10 wt.% (some 52,700 ppm of Na). Kept apart
// under a name no reading takes for the element, said why, on every road; the neighbours
// that agree with the oxide are read, in ppm and, under a bare symbol, in wt.%.
TEST(JudgedByAnalysesRoads, AnElementBesideItsOwnOxideMustAgreeWithIt)
{
    const double na1 = element_ppm(7.10, kNa, 2, 1), na2 = element_ppm(7.05, kNa, 2, 1);
    const auto fixed = [](double value, int decimals) {
        // Locale-free: the suite runs under a decimal-comma locale too.
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
        return std::string(text, end);
    };
    std::vector<Case> cases;
    // The cations of a formula: bare, with a ppm the header gives, under a units row.
    for (const auto& [header, unit_row] : std::vector<std::pair<std::string, std::string>>{
             {"Na", ""}, {"Na_ppm", ""}, {"Na (ppm)", ""}, {"Na", "ppm"}}) {
        const std::string kept = header == "Na" ? "Na (not a concentration)" : header;
        cases.push_back({"formula cations under " + header + (unit_row.empty() ? "" : " over " + unit_row),
                         mineral_with(header, {"0.50", "0.49"}, unit_row),
                         {{"Omp-1", "Na", std::nullopt}, {"Omp-1", "Na2O", 7.10}, {"Omp-1", "SiO2", 55.0}},
                         "does not agree with column"});
        if (header == "Na" && unit_row.empty())
            cases.back().expected.push_back({"Omp-1", kept, 0.50});
    }
    // Every symbol of the formula beside its oxide, iron's beside FeO.
    {
        Rows rows{{"Sample", "SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "Si", "Al", "Fe", "Mg", "Ca", "Na"},
                  {"Omp-1", "55.0", "9.0", "4.0", "9.5", "15.0", "7.10", "1.95", "0.38", "0.12", "0.50", "0.57", "0.50"},
                  {"Omp-2", "54.8", "9.2", "4.1", "9.4", "14.9", "7.05", "1.94", "0.39", "0.12", "0.50", "0.57", "0.49"}};
        std::vector<Expect> expected;
        for (const char* symbol : {"Si", "Al", "Fe", "Mg", "Ca", "Na"}) expected.push_back({"Omp-1", symbol, std::nullopt});
        expected.push_back({"Omp-1", "Na (not a concentration)", 0.50});
        expected.push_back({"Omp-1", "Si (not a concentration)", 1.95});
        expected.push_back({"Omp-1", "FeO", 4.0});
        cases.push_back({"a clinopyroxene's whole formula", rows, expected, "does not agree with column 'FeO'"});
    }
    // The sound neighbours: the element in ppm that its oxide gives, bare or headed so;
    // the element's wt.% under a bare symbol, read in wt.%.
    cases.push_back({"sodium in ppm as its oxide gives it, bare", mineral_with("Na", {fixed(na1, 0), fixed(na2, 0)}),
                     {{"Omp-1", "Na", std::round(na1)}},
                     "",
                     "does not agree"});
    cases.push_back({"sodium in ppm as its oxide gives it, headed so",
                     mineral_with("Na_ppm", {fixed(na1, 0), fixed(na2, 0)}),
                     {{"Omp-1", "Na", std::round(na1)}},
                     "",
                     "does not agree"});
    cases.push_back({"sodium's wt.% under its bare symbol", mineral_with("Na", {fixed(na1 / 1e4, 3), fixed(na2 / 1e4, 3)}),
                     {{"Omp-1", "Na", std::round(na1 / 10.0) * 10.0, 1e-3}},
                     "it was read as Na in wt.%"});
    // A partial digestion's sodium, a hundredth of the total its oxide gives, is still
    // sodium's concentration (an aqua regia leach): read as written.
    cases.push_back({"a partial digestion's sodium beside the total's oxide",
                     {{"Sample", "SiO2", "Al2O3", "MgO", "Na2O", "Na_ppm_ICP42C"},
                      {"R-1", "60.1", "15.2", "2.9", "2.51", "186"},
                      {"R-2", "59.8", "15.0", "3.0", "2.55", "189"}},
                     {{"R-1", "Na", 186.0}},
                     "",
                     "does not agree"});
    // A rock's trace element of a few hundred ppm beside its minor oxide agrees: phosphorus.
    cases.push_back({"a rock's phosphorus beside its P2O5",
                     {{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "P2O5", "P (ppm)"},
                      {"R-1", "50.1", "15.2", "7.9", "10.2", "0.20", "900"}},
                     {{"R-1", "P", 900.0}},
                     "",
                     "does not agree"});
    // A water's sodium has no oxide to agree with: read as written.
    cases.push_back({"a water's sodium", {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"},
                                          {"W-1", "46", "15", "0.50", "4", "30", "40", "180"}},
                     {{"W-1", "Na", 0.50}},
                     "",
                     "does not agree"});
    check(cases);
}

// A spot whose elements add up to about 100 is in wt.%, whatever its elements: a
// meteorite's metal (iron, nickel, cobalt with its silicon and phosphorus) beside a
// sulphide's spot. The neighbours: the same elements in ppm add up to thousands.
TEST(JudgedByAnalysesRoads, ASpotWhoseElementsAddUpToAHundredIsInWeightPercent)
{
    check({
        {"a meteorite's metal",
         {{"Sample", "Fe", "Ni", "Co", "Si", "P"},
          {"M-1", "93.4", "6.1", "0.45", "0.02", "0.05"},
          {"M-2", "92.9", "6.5", "0.48", "0.01", "0.06"},
          {"M-3", "93.8", "5.8", "0.44", "0.02", "0.04"}},
         {{"M-1", "Fe", 934000.0}, {"M-1", "Ni", 61000.0}, {"M-1", "Co", 4500.0}, {"M-1", "P", 500.0}},
         "were read in wt.%"},
        {"a metal's spots beside a pyrite's",
         {{"Sample", "Fe", "Ni", "Co", "Si", "P", "S"},
          {"M-1", "93.4", "6.1", "0.45", "0.02", "0.05", ""},
          {"Py-1", "46.5", "0.01", "0.02", "", "", "53.4"},
          {"M-3", "93.8", "5.8", "0.44", "0.02", "0.04", ""}},
         {{"M-1", "Fe", 934000.0}, {"Py-1", "S", 534000.0}, {"Py-1", "Fe", 465000.0}},
         "were read in wt.%"},
        {"the same elements in ppm",
         {{"Sample", "Fe", "Ni", "Co", "Cu"}, {"T-1", "52000", "120", "45", "60"}, {"T-2", "51000", "110", "40", "55"}},
         {{"T-1", "Fe", 52000.0}, {"T-1", "Ni", 120.0}},
         "",
         "were read in wt.%"},
    });
}

// Rare earths under a units row that writes them as so many times the chondrites are
// ratios, never the elements; under a row of ppm they are read.
TEST(JudgedByAnalysesRoads, ChondriteNormalisedRareEarthsUnderAUnitsRowAreRatios)
{
    std::vector<Case> cases;
    for (const char* mark : {"x chondrite", "\u00d7 chondrite", "times chondrite", "X Chondrite", "x CI"}) {
        cases.push_back({std::string("a units row of ") + mark,
                         {{"Sample", "La", "Ce", "Nd", "Sm", "Yb"},
                          {"", mark, mark, mark, mark, mark},
                          {"A-1", "84.4", "60.2", "40.1", "25.3", "10.2"}},
                         {{"A-1", "La", std::nullopt}, {"A-1", "Yb", std::nullopt}, {"A-1", "La (normalised)", 84.4}}});
    }
    // Its neighbours: a row of ppm, and a multiplication sign with no reference after it.
    cases.push_back({"a units row of ppm",
                     {{"Sample", "La", "Ce", "Nd", "Sm", "Yb"},
                      {"", "ppm", "ppm", "ppm", "ppm", "ppm"},
                      {"A-1", "84.4", "60.2", "40.1", "25.3", "10.2"}},
                     {{"A-1", "La", 84.4}, {"A-1", "Yb", 10.2}},
                     "",
                     "divided by a reference"});
    // A title over the header that says so, as a units row does; a title that names no
    // reference, or a reference alone, says nothing of the figures.
    for (const char* title : {"Chondrite-normalized REE abundances", "REE normalised to CI chondrite",
                              "Primitive mantle normalized trace elements"})
        cases.push_back({std::string("a title ") + title,
                         {{title}, {"Sample", "La", "Ce", "Nd", "Sm", "Yb"}, {"A-1", "84.4", "60.2", "40.1", "25.3", "10.2"}},
                         {{"A-1", "La", std::nullopt}, {"A-1", "La (normalised)", 84.4}}});
    for (const char* title : {"REE abundances", "Trace elements of the chondrites", "Normalized major elements"})
        cases.push_back({std::string("a title ") + title,
                         {{title}, {"Sample", "La", "Ce", "Nd", "Sm", "Yb"}, {"A-1", "84.4", "60.2", "40.1", "25.3", "10.2"}},
                         {{"A-1", "La", 84.4}}});
    // The review leaves out a sheet of ratios alone: beside an oxide it imports them.
    for (Case& c : cases) {
        const bool titled = c.rows[0].size() == 1;
        c.rows[titled ? 1 : 0].push_back("SiO2");
        if (!titled) c.rows[1].push_back("wt%");
        c.rows[2].push_back("50.1");
        c.expected.push_back({"A-1", "SiO2", 50.1});
    }
    check(cases);
}

// Tables stacked on one sheet, each under a group row over its blocks ("Content (%)",
// "Molar concentration (mol/l)", "Concentration (g/l)") over the same ions: each group
// row gives its own block its unit, the second table's as the first's, on every road. A
// per cent of a water's ion is kept apart; the ion is read from a block that converts
// (0.5 mol/L of chloride is 17,725 mg/L).
TEST(JudgedByAnalysesRoads, AGroupRowHeadsItsOwnBlockInEveryStackedTable)
{
    const std::vector<std::string> group{"", "Content (%)", "", "", "Molar concentration (mol/l)", "", "",
                                         "Concentration (g/l)", "", ""};
    const std::vector<std::string> header{"Sample", "Cl", "SO4", "Ca", "Cl", "SO4", "Ca", "Cl", "SO4", "Ca"};
    const double cl = 0.5 * kCl * 1000.0, so4 = 0.1 * (kS + 4 * kO) * 1000.0, ca = 0.12 * kCa * 1000.0;
    const auto block = [&](const std::string& first, const std::string& second) {
        return Rows{group, header,
                    {first, "55.1", "29.9", "15.0", "0.5", "0.1", "0.12", "17.73", "9.61", "4.81"},
                    {second, "55.0", "30.0", "15.0", "0.5", "0.1", "0.12", "17.73", "9.61", "4.81"}};
    };
    Rows stacked = block("S-1", "S-2");
    stacked.push_back({});
    stacked.push_back({});
    for (const auto& row : block("T-1", "T-2")) stacked.push_back(row);
    std::vector<Expect> expected;
    for (const char* sample : {"S-1", "T-1"}) {
        expected.push_back({sample, "Cl", cl, 1e-3});
        expected.push_back({sample, "SO4", so4, 1e-3});
        expected.push_back({sample, "Ca", ca, 1e-3});
        expected.push_back({sample, "Cl (%)", 55.1});
    }
    check({{"two stacked tables", stacked, expected, "gives Cl in %, which has no exact conversion", "", {"T-1"}}});
    // Its neighbour: one table whose groups all convert.
    Rows converting{{"", "Molar concentration (mol/l)", "", "", "Concentration (g/l)", "", ""},
                    {"Sample", "Cl", "SO4", "Ca", "Cl", "SO4", "Ca"},
                    {"S-1", "0.5", "0.1", "0.12", "17.73", "9.61", "4.81"},
                    {"S-2", "0.5", "0.1", "0.12", "17.73", "9.61", "4.81"}};
    check({{"groups that convert", converting, {{"S-1", "Cl", cl, 1e-3}, {"S-1", "Ca", ca, 1e-3}}, ""}});
}

// A field kit's strong-acid alkalinity beside its weak-acid one: the waters' balance
// says which gives their bicarbonate. 73.2 mg/L as CaCO3 is 89.25 mg/L of HCO3, which
// balances 25 Ca, 5 Mg, 8 Na, 2 K, 10 Cl and 15 SO4; 12 as CaCO3 leaves them 42 % off.
TEST(JudgedByAnalysesRoads, TheWatersBalanceChoosesBetweenAStrongAndAWeakAcidsAlkalinity)
{
    const double hco3_per_caco3 = 2.0 * (kH + kC + 3 * kO) / (kCa + kC + 3 * kO);
    const auto water = [](const std::string& strong, const std::string& weak) {
        Rows rows{{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "AlkalinityS", "AlkalinityW"}};
        for (const char* name : {"W-1", "W-2", "W-3", "W-4"})
            rows.push_back({name, "25", "5", "8", "2", "10", "15", strong, weak});
        return rows;
    };
    check({
        {"the weak acid's figure balances", water("12", "73.2"),
         {{"W-1", "HCO3", 73.2 * hco3_per_caco3, 1e-4}, {"W-1", "AlkalinityS", 12.0}},
         "the waters balance their charges with 'AlkalinityW' read as HCO3"},
        // Its neighbours: the strong acid's balances, or neither does.
        {"the strong acid's figure balances", water("73.2", "12"),
         {{"W-1", "HCO3", 73.2 * hco3_per_caco3, 1e-4}, {"W-1", "AlkalinityW", 12.0}},
         "titrated with a weak acid",
         "give two alkalinities"},
        {"neither balances", water("30", "40"),
         {{"W-1", "HCO3", 30.0 * hco3_per_caco3, 1e-4}, {"W-1", "AlkalinityW", 40.0}},
         "titrated with a weak acid",
         "give two alkalinities"},
    });
    // Without the water's major ions there is no balance to judge by.
    check({{"no ions to balance", {{"Sample", "AlkalinityS", "AlkalinityW"}, {"W-1", "12", "73.2"}},
            {{"W-1", "HCO3", 12.0 * hco3_per_caco3, 1e-4}}, "titrated with a weak acid"}});
}

// "1,100" in a column and a file that show no decimal mark reads as 1.100 or as 1100: the
// cell is named and left missing, from a worksheet's text cell as from a CSV file. A
// number cell that holds a fraction writes its point as the sheet's CSV file would.
TEST(JudgedByAnalysesRoads, AWorksheetsTextOfAnOpenCommaReadsAsTheCsvsText)
{
    check({
        {"no mark anywhere",
         {{"Sample", "Ba", "Sr", "Rb"}, {"A-1", "1,100", "250", "40"}, {"A-2", "900", "260", "41"}},
         {{"A-1", "Ba", std::nullopt}, {"A-2", "Ba", 900.0}, {"A-1", "Sr", 250.0}},
         "reads as the decimal 1.1 or as the whole number 1100"},
        {"a point beside it",
         {{"Sample", "Ba", "Sr", "SiO2"}, {"A-1", "1,100", "250", "50.1"}, {"A-2", "900", "260", "51.2"}},
         {{"A-1", "Ba", 1100.0}, {"A-1", "SiO2", 50.1}},
         "",
         "reads as the decimal 1.1 or as the whole number 1100"},
        {"a decimal comma beside it",
         {{"Sample", "Ba", "Sr", "SiO2"}, {"A-1", "1,100", "250", "50,1"}, {"A-2", "900", "260", "51,2"}},
         {{"A-1", "Ba", 1.1}, {"A-1", "SiO2", 50.1}},
         ""},
    });
}

// A glass's fluorine measured with a solid's method after its phase ("F_MI SIMS") is
// fluorine on every road, the review's too, beside the glass's oxides or its volatiles
// alone; a water's fluoride beside it stays the water's.
TEST(JudgedByAnalysesRoads, AGlasssFluorineWithASolidsMethodIsFluorineOnEveryRoad)
{
    check({
        {"beside the glass's oxides",
         {{"Sample", "SiO2_MI", "Al2O3_MI", "Na2O_MI", "H2O_MI", "F_MI SIMS"}, {"G-1", "50.1", "15.2", "3.1", "1.2", "352"}},
         {{"G-1", "F", 352.0}, {"G-1", "F-", std::nullopt}, {"G-1", "SiO2", 50.1}}},
        {"beside the glass's volatiles alone",
         {{"Sample", "F_MI SIMS", "Cl_MI SIMS", "H2O_MI SIMS", "CO2_MI SIMS"}, {"G-1", "352", "800", "1.2", "500"}},
         {{"G-1", "F", 352.0}, {"G-1", "F-", std::nullopt}}},
        {"a water's fluoride",
         {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "F"}, {"W-1", "46", "15", "25", "4", "30", "40", "180", "0.8"}},
         {{"W-1", "F-", 0.8}, {"W-1", "F", std::nullopt}}},
    });
}

// The marks of a mass fraction by mass and the per cent by weight in a laboratory's
// language are the unit they mark, on every road; the French bicarbonate is HCO3.
TEST(JudgedByAnalysesRoads, AMassFractionsMarksAndItsLanguagesNameItsUnit)
{
    check({
        {"a rock's marks",
         {{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "Ba ppm (w/w)", "Sr ppm (m/m)", "Rb ppm by mass", "Zr Gew.-%",
           "TiO2 % massique"},
          {"R-1", "50.1", "15.2", "7.9", "10.2", "250", "300", "40", "0.02", "1.1"}},
         {{"R-1", "Ba", 250.0}, {"R-1", "Sr", 300.0}, {"R-1", "Rb", 40.0}, {"R-1", "Zr", 200.0}, {"R-1", "TiO2", 1.1}}},
        {"a water's French bicarbonate",
         {{"Sample", "Ca", "Mg", "Na", "K", "Chlorures", "Sulfates", "Hydrog\u00e9nocarbonates"},
          {"W-1", "46", "15", "25", "4", "30", "40", "180"}},
         {{"W-1", "HCO3", 180.0}, {"W-1", "Cl", 30.0}}},
    });
}
