// The words laboratories write for a water's ions and metals in the languages of their
// files (German, French, Italian, Portuguese, Spanish), an element headed with the mass it
// was measured at and no separator ("Fe56"), an alkalinity qualified by the acid it was
// titrated with, and an instrument's columns of each element (its concentration beside its
// uncertainty, limit and calibration), through every road of the import. Each form stands in a small table
// beside its sound neighbour (the same table headed as the import already reads it):
// every road must store the same values under the same names as the neighbour does.

#include "support/number_text.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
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


bool close(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

// A figure the test writes, read with a point whatever the locale (strtod follows
// LC_NUMERIC, and a decimal-comma locale would read "0.35" as 0).
double number(const std::string& text) { return varonite::testing_support::number_of(text).value_or(NAN); }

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

// The variables of `values` with their figures, leaving out those named in `except`.
Values without(Values values, const std::vector<std::string>& except)
{
    for (const std::string& key : except) values.erase(QString::fromStdString(key));
    return values;
}

// A water's ions, each header with its unit, and one analysis's figures.
const std::vector<std::string> kIons{"Ca (mg/L)", "Mg (mg/L)",   "Na (mg/L)", "K (mg/L)",
                                     "HCO3 (mg/L)", "SO4 (mg/L)", "Cl (mg/L)"};
const std::vector<std::string> kIonVariables{"Ca", "Mg", "Na", "K", "HCO3", "SO4", "Cl"};
const std::vector<std::string> kIonValues{"46", "15", "25", "4", "180", "40", "30"};

// The water's table with the column of `variable` headed `header` (or, where the ions hold
// no such column, `header` added after them, with `value`); a units row under the header
// where `units` is given, each ion's unit written there and not in its header.
Rows water_with(const std::string& variable, const std::string& header, const std::string& value,
                const std::string& units = {})
{
    std::vector<std::string> head{"Sample"};
    std::vector<std::string> cells;
    bool placed = false;
    for (std::size_t i = 0; i < kIons.size(); ++i) {
        const bool it = kIonVariables[i] == variable;
        head.push_back(it ? header : units.empty() ? kIons[i] : kIonVariables[i]);
        cells.push_back(it && !value.empty() ? value : kIonValues[i]);
        placed = placed || it;
    }
    if (!placed) {
        head.push_back(header);
        cells.push_back(value);
    }
    Rows rows{head};
    if (!units.empty()) {
        std::vector<std::string> row(head.size(), units);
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

// Every road stores of `rows` what every road stores of `neighbour`, the same on each
// road, and the figure of `variable` that the neighbour gives it. Returns that figure.
std::optional<double> read_as_its_neighbour(const QTemporaryDir& dir, const std::string& stem, const Rows& rows,
                                            const Rows& neighbour, const std::string& variable)
{
    SCOPED_TRACE(stem);
    const std::vector<FirstSample> roads = first_samples(dir, stem, rows);
    const std::vector<FirstSample> sound = first_samples(dir, stem + " neighbour", neighbour);
    if (roads.empty() || sound.empty()) {
        ADD_FAILURE() << stem << ": no road read the table";
        return std::nullopt;
    }
    const std::optional<double> expected = value_of(sound.front().chemistry, variable);
    EXPECT_TRUE(expected) << stem << ": the neighbour stores no " << variable << ": " << listed(sound.front().chemistry);
    for (std::size_t r = 0; r < roads.size(); ++r) {
        const FirstSample& road = roads[r];
        EXPECT_EQ(road.samples, 2u) << stem << ": " << road.road << "\n" << road.words.toStdString();
        const std::optional<double> stored_value = value_of(road.chemistry, variable);
        EXPECT_TRUE(stored_value && expected && close(*stored_value, *expected))
            << stem << ": " << road.road << " stores " << listed(road.chemistry) << "\n"
            << road.words.toStdString();
        // Every other variable as its neighbour stores it on the same road.
        if (r < sound.size()) {
            const Values mine = without(road.chemistry, {variable});
            const Values theirs = without(sound[r].chemistry, {variable});
            EXPECT_EQ(listed(mine), listed(theirs)) << stem << ": " << road.road;
        }
    }
    return expected;
}

struct Named {
    const char* language;
    const char* header;     // as the file writes it
    const char* variable;   // what it names
    const char* neighbour;  // the same column as the import read it before
    const char* value;      // its figure; none: the ion's own
    const char* units = nullptr;  // a units row under the header
};

TEST(VocabularyLanguagesRoads, AWatersIonsAndMetalsNamedInTheLanguagesOfItsFilesAreReadAsTheirNeighbours)
{
    const Named cases[] = {
        {"German", "Natrium (mg/L)", "Na", "Na (mg/L)", nullptr},
        {"German", "Kalium (mg/L)", "K", "K (mg/L)", nullptr},
        {"German", "Calcium (mg/L)", "Ca", "Ca (mg/L)", nullptr},
        {"German", "Magnesium mg/l", "Mg", "Mg (mg/L)", nullptr},
        {"German", "Chlorid (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"German", "Sulfat mg/l", "SO4", "SO4 (mg/L)", nullptr},
        {"German", "Hydrogencarbonat (mg/L)", "HCO3", "HCO3 (mg/L)", nullptr},
        {"German", "Nitrat (mg/L)", "NO3", "NO3 (mg/L)", "12"},
        {"German", "Eisen, gesamt (mg/L)", "Fe", "Fe (mg/L)", "0.35"},
        {"German", "Eisen, gesamt", "Fe", "Fe", "0.35", "mg/L"},
        {"French", "Chlorures (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"French", "Chlorure (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"French", "Sulfates (mg/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"French", "Bicarbonates (mg/L)", "HCO3", "HCO3 (mg/L)", nullptr},
        {"French", "Bicarbonate (mg/L)", "HCO3", "HCO3 (mg/L)", nullptr},
        {"Italian", "Cloruri (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"Italian", "Solfati (mg/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"Italian", "Solfato mg/l", "SO4", "SO4 (mg/L)", nullptr},
        {"Italian", "Bicarbonati (mg/L)", "HCO3", "HCO3 (mg/L)", nullptr},
        {"Portuguese", "CLORETO_TOTAL (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"Portuguese", "CLORETO_TOTAL", "Cl", "Cl", nullptr, "mg/L"},
        {"Portuguese", "Cloreto Total (mg/L de Cl)", "Cl", "Cl (mg/L)", nullptr},
        {"Portuguese", "ALCALINIDADE (mg/L)", "HCO3", "Alkalinity (mg/L)", nullptr},
        {"Portuguese", "ALCALINIDADE (mg/L CaCO3)", "HCO3", "Alkalinity (mg/L as CaCO3)", nullptr},
        {"Portuguese", "S\u00f3dio (mg/L)", "Na", "Na (mg/L)", nullptr},
        {"Portuguese", "Pot\u00e1ssio (mg/L)", "K", "K (mg/L)", nullptr},
        {"Spanish", "Cloruro (mg/L)", "Cl", "Cl (mg/L)", nullptr},
        {"Spanish", "Sulfato (mg/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"Spanish", "Bicarbonato (mg/L)", "HCO3", "HCO3 (mg/L)", nullptr},
        {"Spanish", "Hierro (mg/L)", "Fe", "Fe (mg/L)", "0.35"},
        {"Spanish", "Cobre (mg/L)", "Cu", "Cu (mg/L)", "0.02"},
        {"Spanish", "Manganeso (mg/L)", "Mn", "Mn (mg/L)", "0.08"},
        {"Spanish", "Hierro (ug/L)", "Fe", "Fe (ug/L)", "350"},
        // An agency's names: the part measured after an ion's name ("total"), the medium
        // beside its fraction, a total alkalinity with its species and no "as".
        {"agency", "SULFATE TOTAL (MG/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"agency", "SULFATE TOTAL", "SO4", "SO4", nullptr, "mg/L"},
        {"agency", "Sulfate, total (mg/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"agency", "Sulfate, water, filtered (mg/L)", "SO4", "SO4 (mg/L)", nullptr},
        {"agency", "Sodium, water, filtered (mg/L)", "Na", "Na (mg/L)", nullptr},
        {"agency", "Barium, water, filtered (ug/L)", "Ba", "Ba (ug/L)", "137"},
        {"agency", "ALKALINITY TOTAL CACO3 (MG/L)", "HCO3", "Alkalinity (mg/L as CaCO3)", nullptr},
        {"agency", "ALKALINITY TOTAL CACO3", "HCO3", "Alkalinity (mg/L as CaCO3)", nullptr, "mg/L"},
    };
    QTemporaryDir dir;
    for (const Named& c : cases) {
        const std::string value = c.value ? c.value : "";
        const std::string units = c.units ? c.units : "";
        const std::string stem = std::string(c.language) + " " + c.header;
        const std::optional<double> read = read_as_its_neighbour(
            dir, stem, water_with(c.variable, c.header, value, units), water_with(c.variable, c.neighbour, value, units),
            c.variable);
        // The figure as the file writes it, where it is in the table's own unit.
        const std::string header = c.header;
        if (read && header.find("ug/L") == std::string::npos && header.find("ALCALINIDADE") == std::string::npos
            && c.variable != std::string("HCO3")) {
            const auto at = std::find(kIonVariables.begin(), kIonVariables.end(), c.variable);
            const std::string written = c.value ? c.value : kIonValues[at - kIonVariables.begin()];
            EXPECT_TRUE(close(*read, number(written))) << stem << ": " << *read;
        }
    }
}

// A whole table in one language, as a river-monitoring agency's workbook writes it:
// every ion read, and the waters are analyses on every road.
TEST(VocabularyLanguagesRoads, ATableWrittenWhollyInOneLanguageReadsEveryIon)
{
    struct Table {
        const char* language;
        std::vector<std::string> header;
    };
    const Table tables[] = {
        {"German",
         {"Sample", "Calcium (mg/L)", "Magnesium (mg/L)", "Natrium (mg/L)", "Kalium (mg/L)", "Hydrogencarbonat (mg/L)",
          "Sulfat mg/l", "Chlorid (mg/L)", "Nitrat (mg/L)", "Eisen, gesamt (mg/L)"}},
        {"Spanish",
         {"Sample", "Calcio (mg/L)", "Magnesio (mg/L)", "Sodio (mg/L)", "Potasio (mg/L)", "Bicarbonato (mg/L)",
          "Sulfato (mg/L)", "Cloruro (mg/L)", "Nitrato (mg/L)", "Hierro (mg/L)"}},
        {"Italian",
         {"Sample", "Calcio (mg/L)", "Magnesio (mg/L)", "Sodio (mg/L)", "Potassio (mg/L)", "Bicarbonati (mg/L)",
          "Solfati (mg/L)", "Cloruri (mg/L)", "Nitrati (mg/L)", "Ferro (mg/L)"}},
    };
    const std::vector<std::string> variables{"Ca", "Mg", "Na", "K", "HCO3", "SO4", "Cl", "NO3", "Fe"};
    const std::vector<std::string> figures{"46", "15", "25", "4", "180", "40", "30", "12", "0.35"};
    QTemporaryDir dir;
    for (const Table& t : tables) {
        SCOPED_TRACE(t.language);
        Rows rows{t.header};
        for (const char* name : {"W1", "W2"}) {
            std::vector<std::string> row{name};
            row.insert(row.end(), figures.begin(), figures.end());
            rows.push_back(row);
        }
        for (const FirstSample& road : first_samples(dir, std::string("whole ") + t.language, rows)) {
            EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
            for (std::size_t i = 0; i < variables.size(); ++i) {
                const std::optional<double> stored_value = value_of(road.chemistry, variables[i]);
                EXPECT_TRUE(stored_value && close(*stored_value, number(figures[i])))
                    << t.language << " " << variables[i] << ": " << road.road << " stores " << listed(road.chemistry);
            }
        }
    }
}

// No false friends: a metal's name alone, with no unit and no part measured, is a word
// (El Hierro is an island, Cobre a town): its figures are kept under it, as an English
// "Iron" alone is; and a rock's table reads the German names of its elements in its own
// unit.
TEST(VocabularyLanguagesRoads, AMetalsNameAloneIsNoHeaderOfIt)
{
    QTemporaryDir dir;
    for (const char* name : {"Hierro", "Cobre", "Eisen", "Iron"}) {
        SCOPED_TRACE(name);
        for (const FirstSample& road : first_samples(dir, std::string("alone ") + name, water_with("Fe", name, "12"))) {
            EXPECT_FALSE(value_of(road.chemistry, "Fe")) << road.road << ": " << listed(road.chemistry);
            EXPECT_FALSE(value_of(road.chemistry, "Cu")) << road.road << ": " << listed(road.chemistry);
            EXPECT_TRUE(road.extra.count(QString::fromUtf8(name)) || value_of(road.chemistry, name)) << road.road;
        }
    }
    // Another fraction is another measurement, kept under its header: a suspended
    // sediment's, and the total of the unfiltered water beside the dissolved ion.
    const std::pair<const char*, const char*> other_fractions[] = {
        {"Sulfate, suspended sediment (mg/L)", "SO4"},
        {"Chloride, water, unfiltered (mg/L)", "Cl"},
        {"Barium, water, unfiltered, recoverable (ug/L)", "Ba"},
    };
    for (const auto& [header, variable] : other_fractions) {
        SCOPED_TRACE(header);
        for (const FirstSample& road : first_samples(dir, std::string("fraction ") + header,
                                                      water_with(variable, header, "12")))
            EXPECT_FALSE(value_of(road.chemistry, variable)) << road.road << ": " << listed(road.chemistry);
    }
    const Rows rock{{"Sample", "SiO2", "Al2O3", "MgO", "Na2O", "K2O", "Natrium (ppm)", "Kupfer (ppm)"},
                    {"R1", "50.1", "15.2", "7.9", "3.1", "1.2", "23000", "45"},
                    {"R2", "51.1", "15.0", "7.5", "3.2", "1.1", "23700", "41"}};
    for (const FirstSample& road : first_samples(dir, "rock German", rock)) {
        EXPECT_EQ(value_of(road.chemistry, "Na"), 23000.0) << road.road << ": " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "Cu"), 45.0) << road.road << ": " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "SiO2"), 50.1) << road.road;
    }
}

// A rock's table: its major oxides and one more column, with a units row under the header
// where `units` is given (wt% under the oxides).
Rows rock_with(const std::string& header, const std::string& value, const std::string& units = {})
{
    Rows rows{{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "K2O", header}};
    if (!units.empty()) rows.push_back({"", "wt%", "wt%", "wt%", "wt%", "wt%", units});
    rows.push_back({"R1", "50.1", "15.2", "7.9", "10.2", "1.2", value});
    rows.push_back({"R2", "51.1", "15.0", "7.5", "10.0", "1.1", value});
    return rows;
}

struct Massed {
    const char* header;     // the element with its mass
    const char* neighbour;  // the element as the import read it before
    const char* variable;
    const char* value;
    const char* units = nullptr;  // a units row under the header
    bool water = false;
};

// An element headed with the mass it was measured at and no separator is the element, as
// its symbol with its unit and mass tag is ("Zn_ppm_m66"): in the unit of the table's
// trace elements where nothing else gives one (a rock's ppm, a water's mg/L), in its own
// unit or its units row's where they give one.
TEST(VocabularyLanguagesRoads, AnElementHeadedWithItsMassAndNoSeparatorIsTheElementInTheTablesUnit)
{
    const Massed cases[] = {
        {"Fe56", "Fe_ppm_m56", "Fe", "52000"},
        {"Zn66", "Zn_ppm_m66", "Zn", "88"},
        {"Cu63", "Cu_ppm_m63", "Cu", "45"},
        {"Mn55", "Mn_ppm_m55", "Mn", "1300"},
        {"Mo95", "Mo_ppm_m95", "Mo", "1.2"},
        {"Ni60", "Ni_ppm_m60", "Ni", "140"},
        {"CU63", "Cu_ppm_m63", "Cu", "45"},
        {"Cu65 (ppm)", "Cu (ppm)", "Cu", "45"},
        {"Zn66_ppm", "Zn_ppm", "Zn", "88"},
        {"Zn66 (ppb)", "Zn (ppb)", "Zn", "88000"},
        {"Zn66", "Zn", "Zn", "88000", "ppb"},
        {"Mo95", "Mo", "Mo", "1.2", "ppm"},
        {"Fe56", "Fe", "Fe", "350", "ug/L", true},
        {"Mn55 (ug/L)", "Mn (ug/L)", "Mn", "80", nullptr, true},
    };
    QTemporaryDir dir;
    for (const Massed& c : cases) {
        const std::string units = c.units ? c.units : "";
        const std::string stem = std::string("mass ") + c.header + " " + units + (c.water ? " water" : " rock");
        const Rows rows = c.water ? water_with(c.variable, c.header, c.value, units) : rock_with(c.header, c.value, units);
        const Rows sound =
            c.water ? water_with(c.variable, c.neighbour, c.value, units) : rock_with(c.neighbour, c.value, units);
        read_as_its_neighbour(dir, stem, rows, sound, c.variable);
    }
}

// A mass that is none of the element's isotopes found in nature, a light element's mass
// (its isotope ratio as often), and an oxide typed with a zero are no element at a mass:
// the oxide is read, the rest kept under their headers as written.
TEST(VocabularyLanguagesRoads, AMassNoIsotopeOfItsElementHasIsNoElement)
{
    struct Kept {
        const char* header;
        const char* absent;  // never stored
        const char* read;    // stored instead, with the figure; none: kept under the header
    };
    const Kept cases[] = {
        {"Fe50", "Fe", nullptr},   {"Co60", "Co", nullptr},  {"Cu64", "Cu", nullptr}, {"Mn54", "Mn", nullptr},
        {"Cs137", "Cs", nullptr},  {"Sr90", "Sr", nullptr},  {"Li7", "Li", nullptr},  {"O18", "O", nullptr},
        {"Na20", "Na", "Na2O"},    {"Li20", "Li", "Li2O"},   {"Zn0", "Zn", "ZnO"},    {"Fe05", "Fe", nullptr},
    };
    QTemporaryDir dir;
    for (const Kept& c : cases) {
        SCOPED_TRACE(c.header);
        for (const FirstSample& road : first_samples(dir, std::string("no isotope ") + c.header, rock_with(c.header, "3.1"))) {
            EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
            EXPECT_FALSE(value_of(road.chemistry, c.absent)) << road.road << ": " << listed(road.chemistry);
            if (c.read) {
                EXPECT_EQ(value_of(road.chemistry, c.read), 3.1) << road.road << ": " << listed(road.chemistry);
            } else {
                EXPECT_TRUE(road.extra.count(QString::fromUtf8(c.header)) || value_of(road.chemistry, c.header))
                    << road.road << " keeps no '" << c.header << "': " << listed(road.chemistry);
            }
            EXPECT_EQ(value_of(road.chemistry, "SiO2"), 50.1) << road.road;
        }
    }
    // Its neighbours, the elements of the tables at an isotope's mass, as before.
    for (const auto& [header, variable] : {std::pair{"Ti47", "Ti"}, std::pair{"La139", "La"}, std::pair{"Sr88", "Sr"}})
        for (const FirstSample& road : first_samples(dir, std::string("isotope ") + header, rock_with(header, "3.1")))
            EXPECT_EQ(value_of(road.chemistry, variable), 3.1) << header << ": " << road.road << ": " << listed(road.chemistry);
}

// An instrument's counts at an isotope's mass, in the brackets an export writes its gas
// mode in ("Ti49 [cps]", "La139 [cps]"), are no concentration on any road: kept under their
// headers. A unit in those brackets is the column's ("La139 [ppb]": 3.1 ppb is 0.0031 ppm),
// and a gas mode says nothing of the figures ("La139 [He]").
TEST(VocabularyLanguagesRoads, CountsAtAnIsotopesMassAreNoConcentration)
{
    const struct {
        const char* header;
        const char* variable;
        std::optional<double> read;  // none: never stored as the variable, kept under the header
    } cases[] = {
        {"Ti49 [cps]", "Ti", std::nullopt}, {"La139 [cps]", "La", std::nullopt}, {"139La [CPS]", "La", std::nullopt},
        {"La139 [ppb]", "La", 0.0031},      {"La139 [He]", "La", 3.1},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        for (const FirstSample& road : first_samples(dir, std::string("counts ") + c.header, rock_with(c.header, "3.1"))) {
            EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
            EXPECT_EQ(value_of(road.chemistry, "SiO2"), 50.1) << road.road;
            if (!c.read) {
                EXPECT_FALSE(value_of(road.chemistry, c.variable)) << road.road << ": " << listed(road.chemistry);
                EXPECT_TRUE(road.extra.count(QString::fromUtf8(c.header)) || value_of(road.chemistry, c.header))
                    << road.road << " keeps no '" << c.header << "': " << listed(road.chemistry);
                continue;
            }
            const std::optional<double> read = value_of(road.chemistry, c.variable);
            ASSERT_TRUE(read) << road.road << ": " << listed(road.chemistry);
            EXPECT_NEAR(*read, *c.read, 1e-12) << road.road;
        }
    }
}

// `rows` with one more column, `header`, holding `value` in every analysis (and nothing in a
// units row).
Rows with_column(Rows rows, const std::string& header, const std::string& value)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool units_row = r > 0 && rows[r].front().empty();
        rows[r].push_back(r == 0 ? header : units_row ? std::string() : value);
    }
    return rows;
}

// A glass's table whose oxides are each headed with `oxide_suffix` after the oxide
// ("SiO2_MI EPMA"), then its sulphur, chlorine, fluorine and water headed `volatiles`.
Rows melt_inclusion(const std::string& oxide_suffix, const std::vector<std::string>& volatiles)
{
    Rows rows{{"Sample"}};
    for (const char* oxide : {"SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "TiO2"})
        rows.front().push_back(oxide + oxide_suffix);
    rows.front().insert(rows.front().end(), volatiles.begin(), volatiles.end());
    for (const char* name : {"MI-1", "MI-2"}) {
        std::vector<std::string> row{name, "50.1", "13.2", "11.0", "6.1", "10.2", "2.4", "0.5", "2.8"};
        for (const char* figure : {"1200", "150", "288", "0.52"}) row.push_back(figure);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A phase named after a variable with the method that measured it after the phase ("SiO2_MI
// EPMA", "S_MI EPMA (ppm)", "F_MI SIMS") is the phase's variable, as the phase alone is:
// the method says how, not what. Each table beside its sound neighbour, every road.
TEST(VocabularyLanguagesRoads, AMethodAfterAPhaseIsHowThePhaseWasMeasured)
{
    const std::vector<std::string> measured{"S_MI EPMA (ppm)", "Cl_MI EPMA (ppm)", "F_MI SIMS", "H2O_MI SIMS"};
    // A water's column with its phase alone ("H2O_MI") is kept under its header, as any oxide
    // no variable reads is with a phase: its neighbour is the bare formula.
    const std::vector<std::string> sound{"S_MI (ppm)", "Cl_MI (ppm)", "F (ppm)", "H2O"};
    QTemporaryDir dir;
    for (const char* name : {"SiO2", "TiO2", "S", "Cl", "F", "H2O"}) {
        const std::string variable = name;
        const std::optional<double> read = read_as_its_neighbour(dir, "melt inclusion " + variable,
                                                                 melt_inclusion("_MI EPMA", measured),
                                                                 melt_inclusion("_MI", sound), variable);
        if (!read) continue;
        const std::map<std::string, double> written{{"SiO2", 50.1}, {"TiO2", 2.8}, {"S", 1200},
                                                    {"Cl", 150},    {"F", 288},    {"H2O", 0.52}};
        EXPECT_TRUE(close(*read, written.at(variable))) << variable << ": " << *read;
    }
    // A method of several words ("LA-ICP-MS"), and the phase's copy corrected for the
    // host's crystallisation ("_MI_PEC EPMA"), which is no phase of its own beside it.
    const std::vector<std::string> glass{"S (ppm)", "Cl (ppm)", "F (ppm)", "H2O"};
    read_as_its_neighbour(dir, "glass LA-ICP-MS", melt_inclusion("_glass LA-ICP-MS", glass),
                          melt_inclusion("_glass", glass), "SiO2");
    const Rows corrected = with_column(melt_inclusion("_MI EPMA", measured), "SiO2_MI_PEC EPMA", "49.0");
    for (const FirstSample& road : first_samples(dir, "corrected copy", corrected)) {
        EXPECT_EQ(value_of(road.chemistry, "SiO2"), 50.1) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(road.extra.count(QStringLiteral("SiO2_MI_PEC EPMA")) || value_of(road.chemistry, "SiO2_MI_PEC EPMA"))
            << road.road;
    }
}

// An instrument's isotope with its reaction cell's gas mode written without brackets
// ("Zn64 He Conc. [ppm]") is the element in the unit after it, as the bracketed mode is.
TEST(VocabularyLanguagesRoads, AGasModeAfterAnIsotopeIsHowItWasMeasured)
{
    const Massed cases[] = {
        {"Zn64 He Conc. [ppm]", "Zn_ppm_m64", "Zn", "88"},
        {"Cu63 No Gas Conc. [ppb]", "Cu (ppb)", "Cu", "45000"},
        {"Zn66 He", "Zn66", "Zn", "88"},
        {"La139 He Conc. [ppm]", "La (ppm)", "La", "12.5"},
        {"Ce140 H2 Conc. [ppb]", "Ce (ppb)", "Ce", "31000"},
        {"Zn64 He Conc. [ppm]", "Zn (ppm)", "Zn", "0.2", nullptr, true},
    };
    QTemporaryDir dir;
    for (const Massed& c : cases) {
        const std::string stem = std::string("gas ") + c.header + (c.water ? " water" : " rock");
        const Rows rows = c.water ? water_with(c.variable, c.header, c.value) : rock_with(c.header, c.value);
        const Rows sound = c.water ? water_with(c.variable, c.neighbour, c.value) : rock_with(c.neighbour, c.value);
        read_as_its_neighbour(dir, stem, rows, sound, c.variable);
    }
    // Helium itself is an element no gas mode names: "Zn64 Helium" is no zinc.
    for (const FirstSample& road : first_samples(dir, "helium", rock_with("Zn64 Helium", "88")))
        EXPECT_FALSE(value_of(road.chemistry, "Zn")) << road.road << ": " << listed(road.chemistry);
}

// A field kit's alkalinity titrated with its strong acid is the water's total alkalinity,
// read as HCO3 as a plain alkalinity is (in the species its header names, else as an
// alkalinity's CaCO3); the one titrated with its weak acid beside it is kept under its own
// name, and the report says why.
TEST(VocabularyLanguagesRoads, AStrongAcidsAlkalinityIsTheTotalAndAWeakAcidsIsKeptApartWithAWord)
{
    struct Qualified {
        const char* strong;     // the strong acid's column, in the place of HCO3
        const char* neighbour;  // the same column as a plain alkalinity
        const char* weak;       // the weak acid's column beside it
    };
    const Qualified cases[] = {
        {"AlkalinityS", "Alkalinity", "AlkalinityW"},
        {"Alkalinity (strong acid) (mg/L) HCO3", "HCO3 (mg/L)", "Alkalinity (weak acid) (mg/L)"},
        {"Alkalinity (strong acid) (mg/L)", "Alkalinity (mg/L)", "Alkalinity (weak acid) (mg/L)"},
        {"Alkalinity (mg/L) HCO3", "HCO3 (mg/L)", "Alkalinity (weak acid)"},
    };
    QTemporaryDir dir;
    for (const Qualified& c : cases) {
        const std::string stem = std::string("alkalinity ") + c.strong;
        const Rows rows = with_column(water_with("HCO3", c.strong, "180"), c.weak, "120");
        const Rows sound = with_column(water_with("HCO3", c.neighbour, "180"), c.weak, "120");
        const std::optional<double> read = read_as_its_neighbour(dir, stem, rows, sound, "HCO3");
        // The species the header names is the figure's own.
        if (read && std::string(c.neighbour) == "HCO3 (mg/L)") {
            EXPECT_TRUE(close(*read, 180)) << stem << ": " << *read;
        }
        for (const FirstSample& road : first_samples(dir, stem + " words", rows)) {
            EXPECT_TRUE(road.words.contains(u"titrated with a weak acid")) << road.road << "\n" << road.words.toStdString();
            EXPECT_TRUE(road.extra.count(QString::fromUtf8(c.weak)) || value_of(road.chemistry, c.weak))
                << road.road << " keeps no '" << c.weak << "'";
        }
    }
    // A weak acid's alkalinity alone is no bicarbonate either.
    for (const char* weak : {"AlkalinityW", "Alkalinity (weak acid) (mg/L)"})
        for (const FirstSample& road : first_samples(dir, std::string("weak alone ") + weak, water_with("HCO3", weak, "120"))) {
            EXPECT_FALSE(value_of(road.chemistry, "HCO3")) << weak << ": " << road.road << ": " << listed(road.chemistry);
            EXPECT_TRUE(road.words.contains(u"titrated with a weak acid")) << road.road;
            EXPECT_EQ(value_of(road.chemistry, "Cl"), 30.0) << road.road;
        }
}

// A rock's table with an instrument's columns after its oxides: `columns` headed as given,
// each with its figure; a units row under the header where `units` is given (one cell a
// column, after the oxides').
Rows rock_with_columns(const std::vector<std::pair<std::string, std::string>>& columns,
                       const std::vector<std::string>& units = {})
{
    Rows rows{{"Sample", "SiO2", "Al2O3", "MgO", "CaO", "K2O"}};
    if (!units.empty()) rows.push_back({"", "wt%", "wt%", "wt%", "wt%", "wt%"});
    rows.push_back({"R1", "50.1", "15.2", "7.9", "10.2", "1.2"});
    rows.push_back({"R2", "51.1", "15.0", "7.5", "10.0", "1.1"});
    for (std::size_t c = 0; c < columns.size(); ++c) {
        rows[0].push_back(columns[c].first);
        if (!units.empty()) rows[1].push_back(c < units.size() ? units[c] : std::string());
        for (std::size_t r = units.empty() ? 1 : 2; r < rows.size(); ++r) rows[r].push_back(columns[c].second);
    }
    return rows;
}

struct Family {
    const char* name;
    std::vector<std::pair<std::string, std::string>> columns;    // the instrument's
    std::vector<std::pair<std::string, std::string>> neighbour;  // the same, as the import read them before
    const char* variable;
    std::vector<std::string> units = {};  // a units row
};

// An instrument's concentration beside its uncertainty, limit, calibration or compound is
// one variable, the element in the unit the file states (its header's, its units row's, or
// the units column of every row), read as the element headed with that unit is; the
// members beside it are kept under their own headers, as an uncertainty's column always
// was. A "<LOD" whose limit stands beside it is below detection at that limit, as "<15"
// under the element is.
TEST(VocabularyLanguagesRoads, AnInstrumentsConcentrationBesideItsFamilyIsTheElementInTheUnitTheFileStates)
{
    const Family cases[] = {
        {"handheld export",
         {{" Units", "PPM"},
          {"Zr Compound", ""},
          {"Zr Compound Level", ""},
          {"Zr Concentration", "120"},
          {"Zr Error1s", "3"},
          {"Zr User Factor Slope", "1"},
          {"Zr User Factor Offset", "0"}},
         {{" Units", "PPM"},
          {"Zr Compound", ""},
          {"Zr Compound Level", ""},
          {"Zr (ppm)", "120"},
          {"Zr Error1s", "3"},
          {"Zr User Factor Slope", "1"},
          {"Zr User Factor Offset", "0"}},
         "Zr"},
        {"unit in the header",
         {{"Zr Concentration (ppm)", "120"}, {"Zr Error 1s", "3"}},
         {{"Zr (ppm)", "120"}, {"Zr Error 1s", "3"}},
         "Zr"},
        {"units row", {{"Zr Concentration", "120"}, {"Zr Error 1s", "3"}}, {{"Zr", "120"}, {"Zr Error 1s", "3"}}, "Zr",
         {"ppm", "ppm"}},
        {"per cent units column",
         {{"Units", "%"}, {"Fe Concentration", "4.2"}, {"Fe Error1s", "0.1"}},
         {{"Units", "%"}, {"Fe (%)", "4.2"}, {"Fe Error1s", "0.1"}},
         "Fe"},
        {"a variable's element",
         {{"Units", "ppm"}, {"Ba Concentration", "640"}, {"Ba Error1s", "12"}},
         {{"Units", "ppm"}, {"Ba (ppm)", "640"}, {"Ba Error1s", "12"}},
         "Ba"},
        {"below the limit beside it",
         {{"Units", "PPM"}, {"Zn Concentration", "<LOD"}, {"Zn Error1s", "15"}},
         {{"Units", "PPM"}, {"Zn (ppm)", "<15"}, {"Zn Error1s", "15"}},
         "Zn"},
        {"below its own limit's column",
         {{"Units", "PPM"}, {"Zn Concentration", "<LOD"}, {"Zn Error1s", "4"}, {"Zn LOD", "15"}},
         {{"Units", "PPM"}, {"Zn (ppm)", "<15"}, {"Zn Error1s", "4"}, {"Zn LOD", "15"}},
         "Zn"},
        // A plain "Error" is the uncertainty, never the limit standing after it.
        {"below its own limit's column after a plain error",
         {{"Units", "PPM"}, {"Zn Concentration", "<LOD"}, {"Zn Error", "4"}, {"Zn LOD", "15"}},
         {{"Units", "PPM"}, {"Zn (ppm)", "<15"}, {"Zn Error", "4"}, {"Zn LOD", "15"}},
         "Zn"},
        {"a units column headed in the singular",
         {{"Unit", "PPM"}, {"Zr Concentration", "120"}, {"Zr Error1s", "3"}},
         {{"Unit", "PPM"}, {"Zr (ppm)", "120"}, {"Zr Error1s", "3"}},
         "Zr"},
        // Per cent, which no figure of the family shows: the singular header alone says so.
        {"a per cent units column headed in the singular",
         {{"Unit", "%"}, {"Fe Concentration", "4.2"}, {"Fe Error1s", "0.1"}},
         {{"Unit", "%"}, {"Fe (%)", "4.2"}, {"Fe Error1s", "0.1"}},
         "Fe"},
    };
    QTemporaryDir dir;
    for (const Family& c : cases) {
        const std::string stem = std::string("family ") + c.name;
        const Rows rows = rock_with_columns(c.columns, c.units);
        read_as_its_neighbour(dir, stem, rows, rock_with_columns(c.neighbour, c.units), c.variable);
        for (const FirstSample& road : first_samples(dir, stem + " words", rows)) {
            EXPECT_TRUE(road.words.contains(u"are an instrument's concentrations")) << road.road << "\n"
                                                                                    << road.words.toStdString();
            // The members that are no chemistry named once by their kind.
            const auto holds = [&](const char* word) {
                return std::any_of(c.columns.begin(), c.columns.end(),
                                   [&](const auto& column) { return column.first.find(word) != std::string::npos; });
            };
            if (holds("User Factor")) {
                EXPECT_EQ(road.words.count(u"factors of the calibration the user applied"), 1) << road.road;
            }
            if (holds("Compound")) {
                EXPECT_EQ(road.words.count(u"compound the instrument reports each element as"), 1) << road.road;
            }
            // Its uncertainty under its own header (the review's joined with its units row's
            // unit, as every column it keeps), never as the element.
            for (const auto& [header, value] : c.columns) {
                if (header.find("Error") == std::string::npos) continue;
                const QString own = QString::fromStdString(header);
                const auto under_own = [&](const QString& key) { return key == own || key.startsWith(own + QStringLiteral(" |")); };
                EXPECT_TRUE(std::any_of(road.chemistry.begin(), road.chemistry.end(), [&](const auto& e) { return under_own(e.first); })
                            || std::any_of(road.extra.begin(), road.extra.end(), [&](const auto& e) { return under_own(e.first); }))
                    << road.road << " keeps no '" << header << "': " << listed(road.chemistry);
            }
        }
    }
}

// A cell that writes its figure with its unit is read where that unit is its header's
// ("120 mg/kg" under "Aluminum (mg/kg)"), in a water and a rock, a variable's column and
// an element's no variable reads, with a space or none: as the plain figure is. Another
// unit in the cell, or a header that gives none, is never converted: the cell is left
// unread and said so, as a rock's "45.5 wt%" under a bare "SiO2" is.
TEST(VocabularyLanguagesRoads, AFigureWrittenWithItsHeadersUnitIsReadAndAnotherUnitIsToldApart)
{
    struct Cell {
        const char* kind;      // "water" or "rock"
        const char* header;
        const char* variable;  // what the column gives
        const char* cell;      // as the file writes it
        const char* figure;    // the plain figure of the neighbour; none: the cell is not read
    };
    const Cell cases[] = {
        {"water", "Ca (mg/L)", "Ca", "46 mg/L", "46"},
        {"water", "Fe (mg/L)", "Fe", "0.35mg/L", "0.35"},
        {"water", "Zn (ug/L)", "Zn", "20 ug/L", "20"},
        // Beside the rock's Al2O3 of 15.2 wt.%, as much aluminium as that gives.
        {"rock", "Aluminum (mg/kg)", "Al", "80400 mg/kg", "80400"},
        {"rock", "Zn (ppm)", "Zn", "30 ppm", "30"},
        {"rock", "La_ppm", "La", "12.5 ppm", "12.5"},
        // Another unit, or none in the header.
        {"water", "Ca (mg/L)", "Ca", "2.3 mmol/L", nullptr},
        {"water", "Cl", "Cl", "30 mg/L", nullptr},
        {"rock", "Zn (ppm)", "Zn", "31 ppb", nullptr},
        {"rock", "La_ppm", "La", "1.2 wt%", nullptr},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Cell& c : cases) {
        const std::string stem = std::string("figure with unit ") + std::to_string(++n);
        SCOPED_TRACE(std::string(c.kind) + " " + c.header + ": " + c.cell);
        const bool water = std::string(c.kind) == "water";
        const auto table = [&](const char* cell) {
            return water ? water_with(c.variable, c.header, cell) : rock_with(c.header, cell);
        };
        if (c.figure) {
            const std::optional<double> read = read_as_its_neighbour(dir, stem, table(c.cell), table(c.figure), c.variable);
            EXPECT_TRUE(read) << stem;
            continue;
        }
        for (const FirstSample& road : first_samples(dir, stem, table(c.cell))) {
            EXPECT_FALSE(value_of(road.chemistry, c.variable)) << road.road << ": " << listed(road.chemistry);
            EXPECT_TRUE(road.words.contains(QStringLiteral("invalid %1 value '%2'")
                                                .arg(QString::fromUtf8(c.variable), QString::fromUtf8(c.cell))))
                << road.road << "\n" << road.words.toStdString();
        }
    }
}

// Where nothing states the unit of an instrument's concentrations (no header, units row or
// units column; a units column of two units) and their figures may be per cent, they are
// kept under their own headers and named, never read in a unit the import would guess; a concentration with no member of its
// family beside it is read as any header is; and a 0 beside an uncertainty of its own is an
// element the instrument did not detect, no measured 0.
TEST(VocabularyLanguagesRoads, AnInstrumentsConcentrationWhoseUnitNothingStatesIsKeptApartAndItsZeroIsNotDetected)
{
    QTemporaryDir dir;
    const auto rock_of = [](const std::vector<std::pair<std::string, std::string>>& columns) {
        return rock_with_columns(columns);
    };
    struct Apart {
        const char* name;
        Rows rows;
        const char* header;  // kept under its own header
        const char* words;   // the report's, none for a column read as any header is
    };
    Rows two_units = rock_of({{"Units", "PPM"}, {"Zr Concentration", "120"}, {"Zr Error1s", "3"}});
    two_units.back()[6] = "%";
    const Apart cases[] = {
        // Figures that may be per cent: a figure over 100 would show ppm (FieldFormsRoads).
        {"no unit", rock_of({{"Zr Concentration", "12"}, {"Zr Error 1s", "0.3"}}), "Zr Concentration",
         "no header, units row or units column gives their unit"},
        {"two units", two_units, "Zr Concentration", "not one unit for every row"},
        {"no family", rock_of({{"Units", "PPM"}, {"Zr Concentration", "120"}}), "Zr Concentration", nullptr},
        // Two concentrations of one element: neither takes the family beside them.
        {"two concentrations of one element",
         rock_of({{"Units", "PPM"}, {"Zr Concentration", "120"}, {"Zr Conc", "118"}, {"Zr Error1s", "3"}, {"Zr LOD", "5"}}),
         "Zr Concentration", nullptr},
    };
    for (const Apart& c : cases) {
        SCOPED_TRACE(c.name);
        for (const FirstSample& road : first_samples(dir, std::string("family apart ") + c.name, c.rows)) {
            EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
            EXPECT_FALSE(value_of(road.chemistry, "Zr")) << road.road << ": " << listed(road.chemistry);
            EXPECT_TRUE(value_of(road.chemistry, c.header) || road.extra.count(QString::fromUtf8(c.header)))
                << road.road << " keeps no '" << c.header << "': " << listed(road.chemistry);
            if (c.words) {
                EXPECT_TRUE(road.words.contains(QString::fromUtf8(c.words))) << road.road << "\n" << road.words.toStdString();
            }
            EXPECT_EQ(value_of(road.chemistry, "SiO2"), 50.1) << road.road;
        }
    }
    // A "<LOD" with no figure beside it gives no limit: no value, as before.
    for (const FirstSample& road :
         first_samples(dir, "family no limit", rock_of({{"Units", "PPM"}, {"Zn Concentration", "<LOD"}, {"Zn Error1s", ""},
                                                        {"Sr Concentration", "310"}, {"Sr Error1s", "4"}}))) {
        EXPECT_FALSE(value_of(road.chemistry, "Zn")) << road.road << ": " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "Sr"), 310.0) << road.road << ": " << listed(road.chemistry);
    }
    // Not detected: no value where the uncertainty beside the 0 is a figure; a 0 whose
    // uncertainty is 0 too stays the figure the file writes.
    const Rows zeros = rock_of({{"Units", "PPM"},
                                {"Cr Concentration", "0"},
                                {"Cr Error1s", "145"},
                                {"Zr Concentration", "0"},
                                {"Zr Error1s", "0"},
                                {"Sr Concentration", "310"},
                                {"Sr Error1s", "4"}});
    for (const FirstSample& road : first_samples(dir, "family zeros", zeros)) {
        EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
        EXPECT_FALSE(value_of(road.chemistry, "Cr")) << road.road << ": " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "Zr"), 0.0) << road.road << ": " << listed(road.chemistry);
        EXPECT_EQ(value_of(road.chemistry, "Sr"), 310.0) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(road.words.contains(u"writes 0 for an element it did not detect")) << road.road << "\n"
                                                                                       << road.words.toStdString();
    }
}

// A water's species no variable takes are kept under their headers and named once a
// kind, with why, with their unit or without; an orthophosphate read only where its
// header says its basis. A mineral's cations of one valence ("Fe2+" beside its oxides)
// are no water's, and the water's words are not said of them.
TEST(VocabularyLanguagesRoads, AWatersSpeciesNoVariableTakesAreNamedOnceAKindWithWhy)
{
    struct Species {
        const char* header;
        const char* variable;  // the variable it must not be read as
        const char* words;     // what the report says of it
    };
    const Species cases[] = {
        {"Fe2+", "Fe", "give a metal of one valence"},
        {"Fe2+ (mg/L)", "Fe", "give a metal of one valence"},
        {"Fe3+. mg/L", "Fe", "give a metal of one valence"},
        {"H2PO4-", "PO4", "give a phosphate ion other than PO4"},
        {"HPO4 (mg/L)", "PO4", "give a phosphate ion other than PO4"},
        {"PO42-", "PO4", "give a phosphate ion other than PO4"},
        {"TP (mg/L)", "PO4", "give a total of phosphorus's forms"},
        {"TDP", "PO4", "give a total of phosphorus's forms"},
        {"o-PO4 (mg/L)", "PO4", "give orthophosphate without saying whether as P or as PO4"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Species& c : cases) {
        SCOPED_TRACE(c.header);
        for (const FirstSample& road : first_samples(dir, "species " + std::to_string(++n), water_with("", c.header, "0.4"))) {
            EXPECT_FALSE(value_of(road.chemistry, c.variable)) << road.road << ": " << listed(road.chemistry);
            EXPECT_EQ(road.words.count(QString::fromUtf8(c.words)), 1) << road.road << "\n" << road.words.toStdString();
            EXPECT_TRUE(road.extra.count(QString::fromUtf8(c.header)) || value_of(road.chemistry, c.header)) << road.road;
        }
    }
    // Its basis written, orthophosphate is the phosphate ion given as P.
    read_as_its_neighbour(dir, "orthophosphate as P", water_with("", "o-PO4 as P (mg/L)", "0.4"),
                          water_with("", "PO4 as P (mg/L)", "0.4"), "PO4");
    // A mineral's cations per formula unit: no water's words.
    const Rows mineral{{"Sample", "SiO2", "Al2O3", "FeO", "MgO", "CaO", "Fe2+", "Fe3+"},
                       {"G1", "38.1", "21.2", "30.1", "5.2", "5.1", "1.95", "0.05"},
                       {"G2", "38.3", "21.0", "29.8", "5.5", "5.0", "1.93", "0.07"}};
    for (const FirstSample& road : first_samples(dir, "mineral cations", mineral)) {
        EXPECT_FALSE(road.words.contains(u"give a metal of one valence")) << road.road;
        EXPECT_EQ(value_of(road.chemistry, "FeO"), 30.1) << road.road;
    }
}

// An agency's long names: the basis written out in words after "as", the fraction and
// where and how the alkalinity was titrated after the name, each read as its formula's
// neighbour is.
TEST(VocabularyLanguagesRoads, ABasisWrittenOutInWordsIsReadAsItsFormula)
{
    struct Spelled {
        const char* header;
        const char* neighbour;
        const char* variable;
    };
    const Spelled cases[] = {
        {"Nitrate as nitrate, water, filtered (mg/L)", "NO3 (mg/L)", "NO3"},
        {"Nitrite as nitrite, water, filtered (mg/L)", "NO2 (mg/L)", "NO2"},
        {"Alkalinity as calcium carbonate, water, filtered, inflection-point titration, field (mg/L)",
         "Alkalinity (mg/L as CaCO3)", "HCO3"},
        {"Bicarbonate as bicarbonate, water, filtered, inflection-point titration, field (mg/L)", "HCO3 (mg/L)", "HCO3"},
        {"Alkalinity, laboratory (mg/L as CaCO3)", "Alkalinity (mg/L as CaCO3)", "HCO3"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Spelled& c : cases) {
        const bool bicarbonate = std::string(c.variable) == "HCO3";
        read_as_its_neighbour(dir, "spelled " + std::to_string(++n),
                              water_with(bicarbonate ? "HCO3" : "", c.header, bicarbonate ? "" : "2"),
                              water_with(bicarbonate ? "HCO3" : "", c.neighbour, bicarbonate ? "" : "2"), c.variable);
    }
}

}  // namespace
