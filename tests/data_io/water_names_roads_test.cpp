// A water's names as laboratories and agencies write them, on every road: a French or
// Portuguese name, an agency's long name with its medium, fraction and unit in words, a
// name followed by its ion's formula, a unit written before its ion, a basis in words
// ("als N", "en HCO3-"); a rock's loss on ignition at its temperature; a soil's major
// elements in % read beside one another. Each beside its sound neighbour (the same table
// headed as the import already reads it), with its unit in the header and in a units row.

#include "support/number_text.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

using Values = std::map<QString, double>;

bool close(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); }

std::string listed(const Values& values)
{
    std::string out;
    for (const auto& [key, value] : values) out += key.toStdString() + "=" + std::to_string(value) + " ";
    return out;
}

std::optional<double> value_of(const Values& values, const std::string& key)
{
    const auto it = values.find(QString::fromStdString(key));
    return it == values.end() ? std::nullopt : std::optional<double>(it->second);
}

const std::vector<std::string> kIons{"Ca", "Mg", "Na", "K", "HCO3", "SO4", "Cl"};
const std::vector<std::string> kIonValues{"46", "15", "25", "4", "180", "40", "30"};

// A water's ions in mg/L with the column of `variable` headed `header` (or `header` added
// after them with `value`); the unit in each header, or in a units row where `units_row`.
Rows water_with(const std::string& variable, const std::string& header, const std::string& value, bool units_row)
{
    std::vector<std::string> head{"Sample"};
    std::vector<std::string> cells;
    bool placed = false;
    for (std::size_t i = 0; i < kIons.size(); ++i) {
        const bool it = kIons[i] == variable;
        head.push_back(it ? header : units_row ? kIons[i] : kIons[i] + " (mg/L)");
        cells.push_back(it && !value.empty() ? value : kIonValues[i]);
        placed = placed || it;
    }
    if (!placed) {
        head.push_back(header);
        cells.push_back(value);
    }
    Rows rows{head};
    if (units_row) {
        std::vector<std::string> row(head.size(), "mg/L");
        row.front().clear();
        rows.push_back(row);
    }
    for (const char* name : {"W1", "W2"}) {
        std::vector<std::string> row{name};
        row.insert(row.end(), cells.begin(), cells.end());
        rows.push_back(row);
    }
    return rows;
}

// Every road stores of `rows` the figure of `variable` that the same road stores of
// `neighbour`, and every other variable as the neighbour does.
void read_as_its_neighbour(const QTemporaryDir& dir, const std::string& stem, const Rows& rows, const Rows& neighbour,
                           const std::string& variable, std::optional<double> written)
{
    SCOPED_TRACE(stem);
    const std::vector<FirstSample> roads = first_samples(dir, stem, rows);
    const std::vector<FirstSample> sound = first_samples(dir, stem + " neighbour", neighbour);
    ASSERT_FALSE(roads.empty());
    ASSERT_EQ(roads.size(), sound.size());
    for (std::size_t r = 0; r < roads.size(); ++r) {
        const FirstSample& road = roads[r];
        const std::optional<double> expected = value_of(sound[r].chemistry, variable);
        ASSERT_TRUE(expected) << road.road << ": the neighbour stores no " << variable << ": "
                              << listed(sound[r].chemistry);
        // The atomic weights of the test's ratios, abridged.
        if (written) {
            EXPECT_NEAR(*expected, *written, 1e-3 * *written) << road.road;
        }
        EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
        const std::optional<double> stored = value_of(road.chemistry, variable);
        EXPECT_TRUE(stored && close(*stored, *expected))
            << road.road << " stores " << listed(road.chemistry) << "\n" << road.words.toStdString();
        Values mine = road.chemistry, theirs = sound[r].chemistry;
        mine.erase(QString::fromStdString(variable));
        theirs.erase(QString::fromStdString(variable));
        EXPECT_EQ(listed(mine), listed(theirs)) << road.road;
    }
}

struct Named {
    const char* header;     // as the file writes it, without its unit
    const char* unit;       // how the header writes its unit: "(mg/L)" after it, "mg/L ... " before it
    const char* variable;   // what it names
    const char* neighbour;  // the same column as the import already reads it, without its unit
    const char* value;      // its figure; none: the ion's own
    double written = NAN;   // what the neighbour stores of it, where not the figure itself
};

// N and P as the ions they stand for (IUPAC weights).
constexpr double kHCO3perCaCO3 = 2 * 61.017 / 100.087;
constexpr double kNH4perN = 18.038 / 14.007, kNO3perN = 62.004 / 14.007, kPO4perP = 94.971 / 30.974;

TEST(WaterNamesRoads, AWatersNamesInLanguagesAgenciesFormulasAndBasesInWordsAreReadAsTheirNeighbours)
{
    const Named cases[] = {
        {"Fer total", "(mg/L)", "Fe", "Fe", "0.35"},
        {"NITROGENIO_AMONIACAL", "(mg/L N)", "NH4", "NH4-N", "0.5", 0.5 * kNH4perN},
        {"Calcium, water, filtered", ", milligrams per liter", "Ca", "Ca", nullptr},
        {"Magnesium, water, filtered", ", milligrams per liter", "Mg", "Mg", nullptr},
        {"Orthophosphate as P", "(mg/L)", "PO4", "PO4 as P", "0.2", 0.2 * kPO4perP},
        {"Sodium Na+", "(mg/L)", "Na", "Na", nullptr},
        {"Kalium K+", "(mg/L)", "K", "K", nullptr},
        {"Chloride Cl-", "(mg/L)", "Cl", "Cl", nullptr},
        {"Cl-", "mg/L", "Cl", "Cl", nullptr},
        {"SO4--", "mg/L", "SO4", "SO4", nullptr},
        {"Nitrat als N", "(mg/L)", "NO3", "NO3-N", "3", 3 * kNO3perN},
        {"NO3 als N", "(mg/L)", "NO3", "NO3-N", "3", 3 * kNO3perN},
        {"Ammonium als N", "(mg/L)", "NH4", "NH4-N", "0.5", 0.5 * kNH4perN},
        {"Nitrates en N", "(mg/L)", "NO3", "NO3-N", "3", 3 * kNO3perN},
        {"Alcalinit\u00e9 en HCO3-", "(mg/L)", "HCO3", "HCO3", nullptr},
        // A French laboratory's total alkalinity, on either basis it is written on.
        {"TAC en HCO3-", "(mg/L)", "HCO3", "HCO3", nullptr},
        {"TAC en CaCO3", "(mg/L)", "HCO3", "HCO3 as CaCO3", "150", 150 * kHCO3perCaCO3},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Named& c : cases) {
        const std::string value = c.value ? c.value : "";
        const std::string unit = c.unit;
        const bool before = unit.rfind("mg/L", 0) == 0;
        const bool words = unit.rfind(",", 0) == 0;
        const std::optional<double> written = std::isnan(c.written)
                                                  ? std::optional<double>(varonite::testing_support::number_of(
                                                                              c.value ? c.value : "")
                                                                              .value_or(NAN))
                                                  : std::optional<double>(c.written);
        std::optional<double> figure;
        if (c.value || !std::isnan(c.written)) figure = written;
        // The unit in the header.
        const std::string headed = before ? unit + " " + c.header : words ? c.header + unit : std::string(c.header) + " " + unit;
        read_as_its_neighbour(dir, "named " + std::to_string(++n), water_with(c.variable, headed, value, false),
                              water_with(c.variable, std::string(c.neighbour) + " (mg/L)", value, false), c.variable,
                              figure);
        // The unit in a units row under the header, where its words name nothing but the unit.
        if (words) continue;
        read_as_its_neighbour(dir, "named " + std::to_string(++n), water_with(c.variable, c.header, value, true),
                              water_with(c.variable, c.neighbour, value, true), c.variable, figure);
    }
}

// A soil's or a rock's elements in %, without an oxide, in its header or a units row: a
// water's ions among them (Ca, Mg, Na) are the soil's elements in wt.%, read as its K, Al
// and Fe beside them, on the review too; and a rock's
// loss on ignition headed with its temperature is its loss on ignition.
TEST(WaterNamesRoads, ASoilsElementsInPerCentAreReadAlikeAndALossOnIgnitionAtItsTemperature)
{
    struct Table {
        const char* name;
        Rows rows;
        std::vector<std::pair<std::string, double>> expected;  // ppm, or wt.% of an oxide
    };
    const Table tables[] = {
        {"a soil in % in its header",
         {{"Sample", "K (%)", "Al (%)", "Fe (%)", "Ca (%)", "Mg (%)", "Na (%)", "Zn (mg/kg)"},
          {"S-1", "1.2", "6.5", "3.1", "2.4", "0.9", "1.1", "85"},
          {"S-2", "1.3", "6.1", "2.9", "2.2", "0.8", "1.0", "80"}},
         {{"K", 12000.0}, {"Al", 65000.0}, {"Fe", 31000.0}, {"Ca", 24000.0}, {"Mg", 9000.0}, {"Na", 11000.0}, {"Zn", 85.0}}},
        {"a soil in % in a units row",
         {{"Sample", "K", "Al", "Fe", "Ca", "Mg", "Na", "Zn"},
          {"", "%", "%", "%", "%", "%", "%", "mg/kg"},
          {"S-1", "1.2", "6.5", "3.1", "2.4", "0.9", "1.1", "85"},
          {"S-2", "1.3", "6.1", "2.9", "2.2", "0.8", "1.0", "80"}},
         {{"K", 12000.0}, {"Al", 65000.0}, {"Fe", 31000.0}, {"Ca", 24000.0}, {"Mg", 9000.0}, {"Na", 11000.0}, {"Zn", 85.0}}},
        // Its neighbour, a water's ions under a units row of mg/L, stays a water's.
        {"a water's ions in a units row",
         {{"Sample", "K", "Ca", "Mg", "Na", "Cl", "SO4"},
          {"", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"},
          {"W-1", "1.2", "24.0", "9.0", "11.0", "15.0", "30.0"},
          {"W-2", "1.3", "22.0", "8.0", "10.0", "14.0", "28.0"}},
         {{"K", 1.2}, {"Ca", 24.0}, {"Mg", 9.0}, {"Na", 11.0}, {"Cl", 15.0}}},
        {"a rock's loss on ignition at its temperature",
         {{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O", "LOI (1000\u00b0C)"},
          {"R-1", "50.1", "15.2", "7.9", "10.2", "2.9", "1.1", "2.3"},
          {"R-2", "51.0", "15.0", "7.5", "10.0", "3.0", "1.2", "1.9"}},
         {{"SiO2", 50.1}, {"LOI", 2.3}}},
        {"its neighbour",
         {{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O", "LOI"},
          {"R-1", "50.1", "15.2", "7.9", "10.2", "2.9", "1.1", "2.3"},
          {"R-2", "51.0", "15.0", "7.5", "10.0", "3.0", "1.2", "1.9"}},
         {{"SiO2", 50.1}, {"LOI", 2.3}}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        for (const FirstSample& road : first_samples(dir, "elements " + std::to_string(++n), t.rows)) {
            EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
            for (const auto& [key, value] : t.expected) {
                const std::optional<double> stored = value_of(road.chemistry, key);
                EXPECT_TRUE(stored && close(*stored, value))
                    << key << ": " << road.road << " stores " << listed(road.chemistry) << "\n" << road.words.toStdString();
            }
        }
    }
}

}  // namespace
