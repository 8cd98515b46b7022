// The unit a column gives nowhere, read from what the analyses add up to, on every road:
// a probe's total that adds its chlorine as wt.% or its P2O5 as ppm, and a sediment's
// bare major elements whose oxides add up to 100 with its loss on ignition. Each case
// beside its sound neighbours: the same column with its unit, without a total, a total
// that leaves it out, a water, the same elements in ppm. The expected figures come from
// the written figures and the atomic weights, never from what the program stores.

#include "qstring_printer.h"
#include "table_roads.h"

#include <charconv>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// Locale-free: the suite runs under a decimal-comma locale too.
std::string fixed(double value, int decimals)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

using Expect = StoredValue;
using Case = RoadCase;

// Every road stores each value as the variable or under the column's own name, to a
// millionth (the expected figures are written with six decimals).
void check(std::vector<Case> cases)
{
    for (Case& c : cases)
        for (Expect& e : c.expected) e.tolerance = 1e-6;
    check_every_road(cases, QStringLiteral("sums"), kept);
}

// A basaltic glass's oxides in wt.%, three spots, each with more columns (`extras`: a
// header, its figures and the factor the total adds them by) and, where `total_header`
// is given, the probe's total of each spot: the oxides plus each extra figure times its
// factor.
const std::vector<std::string> kGlassOxides{"SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O"};
const std::vector<double> kGlassFigures{50.1, 2.9, 13.6, 11.2, 0.18, 6.5, 10.9, 2.5, 0.5};

struct Extra {
    std::string header;
    std::vector<double> figures;
    double total_factor = 1.0;
};

Rows glass(const std::vector<Extra>& extras, const std::string& total_header = "Total")
{
    std::vector<std::string> head{"Spot"};
    head.insert(head.end(), kGlassOxides.begin(), kGlassOxides.end());
    for (const Extra& extra : extras) head.push_back(extra.header);
    if (!total_header.empty()) head.push_back(total_header);
    Rows rows{head};
    for (std::size_t r = 0; r < extras.front().figures.size(); ++r) {
        std::vector<std::string> row{"G-" + std::to_string(r + 1)};
        double sum = 0.0;
        for (std::size_t k = 0; k < kGlassFigures.size(); ++k) {
            const double figure = kGlassFigures[k] + (k == 0 ? 0.1 * static_cast<double>(r) : 0.0);
            row.push_back(fixed(figure, 2));
            sum += figure;
        }
        for (const Extra& extra : extras) {
            row.push_back(fixed(extra.figures[r], 4));
            sum += extra.figures[r] * extra.total_factor;
        }
        if (!total_header.empty()) row.push_back(fixed(sum, 4));
        rows.push_back(row);
    }
    return rows;
}

Rows glass(const std::string& header, const std::vector<double>& figures, std::optional<double> total_factor,
           const std::string& total_header = "Total")
{
    return glass({{header, figures, total_factor.value_or(0.0)}}, total_factor ? total_header : std::string());
}

}  // namespace

// A probe's total adds its chlorine to the oxides as wt.%: 0.025 of a glass is 250 ppm,
// under a bare symbol or a method's name, the total headed in any of its ways. Its
// neighbours: a chlorine in ppm that the total adds divided by 10,000, the same figures
// without a total, a chlorine whose header writes its unit, figures too small for the total
// to tell its units apart, and a water's chlorine beside a total of its ions, of which the
// total says nothing.
TEST(UnitsByTheirSumsRoads, AProbesTotalGivesTheUnitOfItsChlorine)
{
    const std::vector<double> wt{0.025, 0.034, 0.041};
    const std::vector<double> ppm{850.0, 920.0, 1010.0};
    std::vector<Case> cases;
    for (const char* header : {"Cl", "Cl EPMA"})
        for (const char* total : {"Total", "TOTAL", "Total (wt%)"})
            cases.push_back({std::string("chlorine in wt.% under ") + header + ", " + total, glass(header, wt, 1.0, total),
                             {{"G-1", "Cl", 250.0}, {"G-3", "Cl", 410.0}, {"G-1", "SiO2", 50.1}},
                             "adds them up with the oxides as wt.%"});
    // A probe's export ends with the spots' statistics, whose totals are no sums of their
    // rows (a column's minimum beside another's, the chlorine falling as the silica rises):
    // the spots alone tell the unit.
    {
        Rows with_statistics = glass("Cl", {0.041, 0.034, 0.025}, 1.0);
        const std::size_t columns = with_statistics.front().size();
        const std::size_t spots = with_statistics.size() - 1;
        for (const char* statistic : {"Minimum", "Maximum", "Average", "Sigma"}) {
            std::vector<std::string> row{statistic};
            for (std::size_t c = 1; c < columns; ++c) {
                std::vector<double> figures;
                for (std::size_t r = 1; r <= spots; ++r) figures.push_back(std::stod(with_statistics[r][c]));
                double mean = 0.0;
                for (const double f : figures) mean += f / static_cast<double>(spots);
                double spread = 0.0;
                for (const double f : figures) spread += (f - mean) * (f - mean) / static_cast<double>(spots - 1);
                const std::string name = statistic;
                const double figure = name == "Minimum"   ? *std::min_element(figures.begin(), figures.end())
                                      : name == "Maximum" ? *std::max_element(figures.begin(), figures.end())
                                      : name == "Average" ? mean
                                                          : std::sqrt(spread);
                row.push_back(fixed(figure, 4));
            }
            with_statistics.push_back(row);
        }
        cases.push_back({"chlorine in wt.% above the spots' statistics", with_statistics,
                         {{"G-1", "Cl", 410.0}, {"G-3", "Cl", 250.0}}, "adds them up with the oxides as wt.%"});
    }
    cases.push_back({"chlorine in ppm that the total adds so", glass("Cl", ppm, 1e-4), {{"G-1", "Cl", 850.0}},
                     "", "adds them up"});
    // Without a total's word the figures, all below 1 beside oxides in wt.%, are chlorine's
    // wt.% all the same, and so where the total leaves them out or cannot tell.
    cases.push_back({"chlorine in wt.% without a total", glass("Cl", wt, std::nullopt), {{"G-1", "Cl", 250.0}},
                     "", "adds them up"});
    cases.push_back({"chlorine whose header gives wt.%", glass("Cl (wt%)", wt, 1.0), {{"G-1", "Cl", 250.0}}, "",
                     "adds them up"});
    cases.push_back({"a total that leaves the chlorine out", glass("Cl", wt, 0.0), {{"G-1", "Cl", 250.0}}, "",
                     "adds them up"});
    // Figures below what a total to four decimals tells apart: as ppm or as wt.% it adds
    // up alike, and the total says nothing of them.
    cases.push_back({"chlorine too little for the total to tell", glass("Cl", {0.002, 0.003, 0.004}, 1.0),
                     {{"G-1", "Cl", 20.0}}, "", "adds them up"});
    // A water's ions and their sum: no rock's oxides for a probe's total to add.
    cases.push_back({"a water's chlorine beside the total of its ions",
                     {{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "SiO2", "Total"},
                      {"W-1", "46", "15", "25", "4", "30", "40", "180", "12", "352"},
                      {"W-2", "40", "12", "22", "3", "28", "35", "170", "11", "321"},
                      {"W-3", "52", "18", "30", "5", "33", "44", "190", "13", "385"}},
                     {{"W-1", "Cl", 30.0}},
                     "",
                     "adds them up"});
    check(cases);
}

// A glass's P2O5 written in ppm (1849, as no oxide's wt.% can be) that its total adds
// divided by 10,000 is read in ppm, its fluorine kept beside it in ppm as well; the
// neighbours: P2O5 in wt.% that the total adds as it stands, and the same ppm figures
// without a total, kept as written and named as no P2O5 value can be.
TEST(UnitsByTheirSumsRoads, AProbesTotalReadsAP2O5WrittenInPpm)
{
    const Rows with_fluorine =
        glass({{"P2O5", {1849.0, 2650.0, 3100.0}, 1e-4}, {"F", {1200.0, 1350.0, 990.0}, 1e-4}});
    check({
        {"P2O5 in ppm", glass("P2O5", {1849.0, 2650.0, 3100.0}, 1e-4),
         {{"G-1", "P2O5", 0.1849}, {"G-2", "P2O5", 0.265}, {"G-1", "SiO2", 50.1}},
         "adds them up with the oxides as ppm"},
        {"P2O5 and fluorine in ppm", with_fluorine, {{"G-1", "P2O5", 0.1849}, {"G-1", "F", 1200.0}},
         "adds them up with the oxides as ppm"},
        {"P2O5 in wt.%", glass("P2O5", {0.28, 0.31, 0.25}, 1.0), {{"G-1", "P2O5", 0.28}}, "", "adds them up"},
        {"P2O5 in ppm without a total", glass("P2O5", {1849.0, 2650.0, 3100.0}, std::nullopt),
         {{"G-1", "P2O5", 1849.0}}, "which no P2O5 value can be", "adds them up"},
    });
}

// A sediment's bare major elements, the oxygen not measured: a limestone's Ca 34.5 with
// its LOI 43, a quartz sand's Si 45, whose oxides add up to about 100 with the loss on
// ignition, are the elements' wt.% (34.5 wt.% is 345,000 ppm). The neighbours: the same
// elements in ppm, elements whose oxides fall short of 100 without a loss on ignition
// given, and a water's cations beside its anions, read as written.
TEST(UnitsByTheirSumsRoads, BareMajorElementsWhoseOxidesMakeAHundredWithTheLoiAreWeightPercent)
{
    const Rows sediments{{"Sample", "Si", "Al", "Fe", "Mg", "Ca", "Na", "K", "Ti", "P", "Mn", "LOI", "La", "Ce"},
                         {"L-1", "2.11", "0.13", "0.06", "0.85", "34.46", "0.31", "0.08", "0.01", "0.03", "0.01", "43",
                          "1.4", "1.6"},
                         {"L-2", "0.68", "0.03", "0.03", "0.95", "35.42", "0.32", "0.03", "0.01", "0.03", "0.01", "44.7",
                          "0.7", "0.8"},
                         {"Q-1", "45.9", "0.40", "0.10", "0.05", "0.10", "0.03", "0.10", "0.05", "0.01", "0.01", "1.2",
                          "5.1", "9.8"},
                         {"Q-2", "45.6", "0.42", "0.12", "0.06", "0.12", "0.03", "0.11", "0.06", "0.01", "0.01", "1.4",
                          "5.3", "10.2"}};
    Rows without_loi;
    for (const std::vector<std::string>& row : sediments) {
        std::vector<std::string> kept(row.begin(), row.begin() + 11);
        kept.insert(kept.end(), row.begin() + 12, row.end());
        without_loi.push_back(kept);
    }
    Rows in_ppm = sediments;
    for (std::size_t r = 1; r < in_ppm.size(); ++r)
        for (std::size_t k = 1; k <= 10; ++k) {
            const std::string& text = sediments[r][k];
            double figure = 0.0;
            std::from_chars(text.data(), text.data() + text.size(), figure);
            in_ppm[r][k] = fixed(figure * 1e4, 0);
        }
    check({
        {"a limestone's and a sand's elements with their LOI", sediments,
         {{"L-1", "Ca", 344600.0}, {"L-1", "Si", 21100.0}, {"Q-1", "Si", 459000.0}, {"Q-1", "Al", 4000.0},
          {"L-1", "La", 1.4}},
         "add up with 'LOI' to about 100"},
        {"the same elements in ppm", in_ppm, {{"L-1", "Ca", 344600.0}, {"Q-1", "Si", 459000.0}}, "",
         "as the elements' wt.%"},
        {"a limestone's elements without its LOI", without_loi, {{"L-1", "Ca", 34.46}}, "", "as the elements' wt.%"},
        {"a water's cations beside its anions",
         {{"Sample", "Ca", "Mg", "Na", "K", "Si", "Cl", "SO4", "HCO3"},
          {"W-1", "46", "15", "25", "4", "8", "30", "40", "180"},
          {"W-2", "40", "12", "22", "3", "7", "28", "35", "170"},
          {"W-3", "52", "18", "30", "5", "9", "33", "44", "190"}},
         {{"W-1", "Ca", 46.0}},
         "",
         "as the elements' wt.%"},
    });
}

// A column that writes its unit and gives, row by row, the sum of two columns that write
// none says their unit: an estuary's dissolved inorganic nitrogen "DIN(uM)", nitrate and
// nitrite with ammonium, makes its NH4 µmol/L (3.05 µM is 0.0550 mg/L of the ion). The
// neighbours: the same table without the sum, a sum that its columns do not add up to,
// the phosphate beside them that no sum holds, and a rock's alkalis under their sum in
// their own unit, read as written.
TEST(UnitsByTheirSumsRoads, TheTermsOfASumWrittenWithItsUnitAreInIt)
{
    constexpr double kNh4 = 14.007 + 4 * 1.008;  // g/mol
    const Rows estuary{{"Station", "NO3+NO2", "NH4", "PO4", "DIN(uM)"},
                       {"BMR-1", "2.3", "3.05", "0.19", "5.35"},
                       {"BMR-2", "4.73", "3.07", "0.23", "7.8"},
                       {"BMR-3", "0.82", "4.05", "0.31", "4.87"},
                       {"BMR-4", "1.94", "3.98", "1.23", "5.92"}};
    Rows without_sum, not_a_sum = estuary;
    for (const std::vector<std::string>& row : estuary) without_sum.push_back({row.begin(), row.end() - 1});
    for (std::size_t r = 1; r < not_a_sum.size(); ++r) not_a_sum[r].back() = fixed(2.0 + static_cast<double>(r), 2);
    check({
        {"ammonium under a sum in µM", estuary,
         {{"BMR-1", "NH4", 3.05 * kNh4 / 1000.0}, {"BMR-3", "NH4", 4.05 * kNh4 / 1000.0}, {"BMR-1", "PO4", 0.19}},
         "'DIN(uM)' gives their sum in each analysis"},
        {"the same without the sum", without_sum, {{"BMR-1", "NH4", 3.05}}, "", "gives their sum"},
        {"a column in µM that is no sum of them", not_a_sum, {{"BMR-1", "NH4", 3.05}}, "", "gives their sum"},
        {"a rock's alkalis under their sum",
         {{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O", "Na2O+K2O (wt%)"},
          {"R-1", "50.1", "15.2", "7.9", "10.2", "2.51", "0.62", "3.13"},
          {"R-2", "49.8", "15.0", "8.1", "10.0", "2.60", "0.55", "3.15"},
          {"R-3", "51.0", "14.8", "7.2", "9.8", "2.72", "0.71", "3.43"}},
         {{"R-1", "Na2O", 2.51}, {"R-1", "K2O", 0.62}},
         ""},
    });
}
