// Chemistry columns a laboratory names in words, or with a method after a point, or as a
// phase beside the analysis: each is read where the file says what it holds and the
// import has its variable, and named with why where it is not, on every road. Each
// table stands beside its sound neighbour (the same figures under the headers the import
// already reads).

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

using Values = std::map<QString, double>;

std::optional<double> value_of(const Values& values, const std::string& key)
{
    const auto it = values.find(QString::fromStdString(key));
    return it == values.end() ? std::nullopt : std::optional<double>(it->second);
}

std::string listed(const Values& values)
{
    std::string out;
    for (const auto& [key, value] : values) out += key.toStdString() + "=" + std::to_string(value) + " ";
    return out;
}

// Two samples named `names` of the columns `head` with the figures `cells`, then the
// columns `more` with theirs.
Rows two_samples(std::vector<std::string> head, std::vector<std::string> cells,
                 const std::vector<std::pair<std::string, std::string>>& more, std::initializer_list<const char*> names)
{
    for (const auto& [header, figure] : more) {
        head.push_back(header);
        cells.push_back(figure);
    }
    Rows rows{head};
    for (const char* name : names) {
        std::vector<std::string> row{name};
        row.insert(row.end(), cells.begin(), cells.end());
        rows.push_back(row);
    }
    return rows;
}

// A water's ions with no unit, as a laboratory's sheet gives them (read in mg/L), and
// the columns `more` with their figures.
Rows water_with(const std::vector<std::pair<std::string, std::string>>& more)
{
    return two_samples({"Muestra", "Calcio", "Magnesio", "Sodio", "Potasio", "Bicarbonatos", "Sulfatos", "Cloruros"},
                       {"46", "15", "25", "4", "180", "40", "30"}, more, {"W1", "W2"});
}

// A rock's major oxides in wt.% and trace elements with no unit, and the columns `more`.
Rows rock_with(const std::vector<std::pair<std::string, std::string>>& more)
{
    return two_samples({"Sample", "SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O", "La", "Nb"},
                       {"50.1", "1.2", "15.2", "9.1", "7.9", "10.2", "3.1", "1.2", "21", "12"}, more, {"R1", "R2"});
}

// Every road stores of `rows` what it stores of `neighbour`, key by key, but for the keys
// `apart` (the columns the neighbour heads otherwise).
void stores_as_its_neighbour(const QTemporaryDir& dir, const std::string& stem, const Rows& rows, const Rows& neighbour,
                             const std::vector<std::string>& apart = {})
{
    SCOPED_TRACE(stem);
    const std::vector<FirstSample> roads = first_samples(dir, stem, rows);
    const std::vector<FirstSample> sound = first_samples(dir, stem + " neighbour", neighbour);
    ASSERT_EQ(roads.size(), sound.size());
    ASSERT_FALSE(roads.empty());
    for (std::size_t r = 0; r < roads.size(); ++r) {
        EXPECT_EQ(roads[r].samples, 2u) << roads[r].road << "\n" << roads[r].words.toStdString();
        Values read = roads[r].chemistry;
        Values expected = sound[r].chemistry;
        for (const std::string& key : apart) {
            read.erase(QString::fromStdString(key));
            expected.erase(QString::fromStdString(key));
        }
        EXPECT_EQ(read, expected) << roads[r].road << " stores " << listed(read) << "\nthe neighbour "
                                  << listed(expected) << "\n" << roads[r].words.toStdString();
    }
}

}  // namespace

// A water's metals named in words alone, as a laboratory's sheet heads its list of them
// in Spanish or Portuguese (with or without accents): each is its element, its figures
// kept as written under its symbol as the bare symbol's are, and said once. In a rock's
// table the same words are no element's header.
TEST(NamedMetalsAndSpeciesRoads, AWatersMetalsNamedInWordsAloneAreTheirElements)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> words;
        std::vector<std::pair<std::string, std::string>> symbols;
    };
    const Case cases[] = {
        {"Spanish",
         {{"Hierro", "0.35"}, {"Manganeso", "0.08"}, {"Boro", "0.5"}, {"Arsenico", "0.01"}, {"Niquel", "0.02"}},
         {{"Fe", "0.35"}, {"Mn", "0.08"}, {"B", "0.5"}, {"As", "0.01"}, {"Ni", "0.02"}}},
        {"Spanish with accents",
         {{"Ars\u00e9nico", "0.01"}, {"N\u00edquel", "0.02"}, {"Plata", "0.001"}},
         {{"As", "0.01"}, {"Ni", "0.02"}, {"Ag", "0.001"}}},
        {"Portuguese",
         {{"Ferro", "0.35"}, {"Zinco", "0.2"}, {"Prata", "0.001"}, {"C\u00e1dmio", "0.003"}},
         {{"Fe", "0.35"}, {"Zn", "0.2"}, {"Ag", "0.001"}, {"Cd", "0.003"}}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        stores_as_its_neighbour(dir, std::string("metals ") + c.name, water_with(c.words), water_with(c.symbols));
        on_every_road(dir, std::string("said ") + c.name, water_with(c.words), [&](const FileRoad& road) {
            EXPECT_TRUE(says(road, QStringLiteral("name elements by their written-out names and give no unit")))
                << traced(road);
        });
    }
    // Beside a rock's oxides the words stay columns of their own, under their headers.
    for (const FirstSample& road :
         first_samples(dir, "metals in a rock", rock_with({{"Hierro", "3.5"}, {"Manganeso", "0.1"}}))) {
        EXPECT_FALSE(value_of(road.chemistry, "Fe")) << road.road << ": " << listed(road.chemistry);
        EXPECT_FALSE(value_of(road.chemistry, "Mn")) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(value_of(road.chemistry, "Hierro")) << road.road << ": " << listed(road.chemistry);
    }
    // A name beside the element's own column is that column's second: the symbol's is read.
    for (const FirstSample& road :
         first_samples(dir, "metals beside symbol", water_with({{"Fe", "0.35"}, {"Hierro", "0.4"}, {"Boro", "0.5"}}))) {
        EXPECT_EQ(value_of(road.chemistry, "Fe"), 0.35) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(value_of(road.chemistry, "Hierro")) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(road.words.contains(QStringLiteral("'Hierro'"))) << road.road << "\n" << road.words.toStdString();
    }
}

// Silica by its name is the oxide, as "SiO2" beside a water's ions is.
TEST(NamedMetalsAndSpeciesRoads, SilicaByItsNameIsTheOxide)
{
    QTemporaryDir dir;
    for (const char* name : {"Silica", "Silice", "S\u00edlice", "SILICA"})
        stores_as_its_neighbour(dir, std::string("silica ") + name, water_with({{name, "21.5"}}),
                                water_with({{"SiO2", "21.5"}}));
}

// A water's quantities that no variable takes, named in words or by their formula: each
// kept under its own header, never an ion, and named once with why; the ions beside them
// are read as in the table without them.
TEST(NamedMetalsAndSpeciesRoads, AWatersSpeciesNoVariableTakesAreNamedWithWhy)
{
    struct Case {
        const char* header;
        const char* why;
    };
    const Case cases[] = {
        {"Nitrogeno total", "give a total of nitrogen's forms"},
        {"Total nitrogen (mg/L)", "give a total of nitrogen's forms"},
        {"TDN", "give a total of nitrogen's forms"},
        {"Fosforo total", "give a total of phosphorus's forms"},
        {"FOSFORO_TOTAL", "give a total of phosphorus's forms"},
        {"PO4-tot (mg/l)", "give a total of phosphorus's forms"},
        {"ORTOFOSFATO", "give orthophosphate without saying whether as P or as PO4"},
        {"OXIGENIO_DISSOLVIDO", "give a gas dissolved in the water"},
        {"Dissolved oxygen (mg/L)", "give a gas dissolved in the water"},
        {"DO", "give a gas dissolved in the water"},
        {"Hydrogen Sulfide (mg/L)", "give a gas dissolved in the water"},
        {"NH3_f", "give a gas dissolved in the water"},
        {"Ammonia (mg/L)", "give a gas dissolved in the water"},
        {"Cianuro", "give a species no variable of a water takes"},
        {"Cyanide_WAD", "give a species no variable of a water takes"},
        {"Sulfuro", "give a species no variable of a water takes"},
        {"Hydroxide (mg/L)", "give a species no variable of a water takes"},
        {"Bisulfide (mg/L)", "give a species no variable of a water takes"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string stem = "species " + std::to_string(++n);
        stores_as_its_neighbour(dir, stem, water_with({{c.header, "2.5"}}), water_with({}), {c.header});
        on_every_road(dir, stem + " said", water_with({{c.header, "2.5"}}), [&](const FileRoad& road) {
            const QString header = QString::fromUtf8(c.header);
            bool named = false;
            for (const QString& line : lines_said(road))
                named = named || (line.contains(u'\'' + header + u'\'') && line.contains(QString::fromUtf8(c.why)));
            EXPECT_TRUE(named) << traced(road);
        });
    }
}

// An element with its digestion or instrument after a point, as a survey's R names write
// them ("Ag.AR", "Cu.ICP", "Au.FA"), is the element in the table's unit where nothing
// gives its own, as "Ag_ppm" is beside a rock's traces; of two methods of one element the
// one measured in the most rows is read and the other kept and named. Beside a water's
// ions, where no unit is the traces', they are kept as written and named.
TEST(NamedMetalsAndSpeciesRoads, AnElementWithItsMethodAfterAPointIsTheElement)
{
    QTemporaryDir dir;
    stores_as_its_neighbour(dir, "method rock", rock_with({{"Ag.AR", "0.013"}, {"Cu.ICP", "11.8"}, {"Au.FA", "0.002"}}),
                            rock_with({{"Ag_ppm", "0.013"}, {"Cu_ppm", "11.8"}, {"Au_ppm", "0.002"}}));
    // Two methods of copper, the second measured in one row only.
    Rows two = rock_with({{"Cu.AR", "11.8"}, {"Cu.ICP", "12.5"}});
    two.back().back() = "";
    for (const FirstSample& road : first_samples(dir, "method two", two)) {
        EXPECT_EQ(value_of(road.chemistry, "Cu"), 11.8) << road.road << ": " << listed(road.chemistry);
        EXPECT_TRUE(road.words.contains(QStringLiteral("'Cu.ICP' was kept under its own name")))
            << road.road << "\n" << road.words.toStdString();
    }
    // A water's total iron written on after its symbol.
    stores_as_its_neighbour(dir, "total written on", water_with({{"Fetot (mg/L)", "0.35"}}),
                            water_with({{"Fe (mg/L)", "0.35"}}));
    for (const FirstSample& road : first_samples(dir, "total of forms", water_with({{"Ptot (mg/L)", "0.2"}})))
        EXPECT_FALSE(value_of(road.chemistry, "P")) << road.road << ": " << listed(road.chemistry);
    // A point before a word that is no method names no element.
    for (const FirstSample& road : first_samples(dir, "method none", rock_with({{"Cu.sd", "0.4"}})))
        EXPECT_FALSE(value_of(road.chemistry, "Cu")) << road.road << ": " << listed(road.chemistry);
    on_every_road(dir, "method water", water_with({{"Cu.ICP", "0.02"}, {"Zn.ICP", "0.05"}}), [](const FileRoad& road) {
        EXPECT_TRUE(says(road, QStringLiteral("'Cu.ICP', 'Zn.ICP' name elements, oxides or a loss on ignition that the import reads only with a unit")))
            << traced(road);
    });
}

// A mineral's columns beside the melt's own oxides give no variable and are named, every
// one of them; the melt's figures are read as in the table without them.
TEST(NamedMetalsAndSpeciesRoads, APhasesColumnsBesideTheAnalysisAreEachNamed)
{
    QTemporaryDir dir;
    const std::vector<std::pair<std::string, std::string>> plag{
        {"SiO2_plag", "55.2"}, {"Al2O3_plag", "27.1"}, {"CaO_plag", "10.3"}, {"Na2O_plag", "5.4"}, {"K2O_plag", "0.3"}};
    std::vector<std::string> apart;
    for (const auto& [header, figure] : plag) apart.push_back(header);
    stores_as_its_neighbour(dir, "phase", rock_with(plag), rock_with({}), apart);
    on_every_road(dir, "phase said", rock_with(plag), [](const FileRoad& road) {
        EXPECT_TRUE(says(road, QStringLiteral("'SiO2_plag', 'Al2O3_plag', 'CaO_plag', 'Na2O_plag', 'K2O_plag' give a "
                                              "phase, or a copy of the analysis, that no variable was read from")))
            << traced(road);
    });
}

// A column of figures whose header begins with a variable's or an element's name and goes
// on in words no reading takes, or gives the mass before the symbol, is kept under its
// header and named, in a rock and in a water; a column of texts so headed is no
// chemistry and is not named.
TEST(NamedMetalsAndSpeciesRoads, AChemistryNameWithWordsNoReadingTakesIsNamed)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        Rows rows;
        Rows neighbour;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"rock", rock_with({{"FeO calc", "8.1"}, {"Tl_1_ppm", "0.3"}, {"51V", "210"}, {"La remark", "fresh"}}),
         rock_with({{"La remark", "fresh"}}), {"FeO calc", "Tl_1_ppm", "51V"}},
        {"water", water_with({{"NO3_f", "1.2"}, {"SO4_f", "3.4"}}), water_with({}), {"NO3_f", "SO4_f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stores_as_its_neighbour(dir, std::string("words kept ") + c.name, c.rows, c.neighbour, c.named);
        on_every_road(dir, std::string("words said ") + c.name, c.rows, [&](const FileRoad& road) {
            QString line;
            for (const QString& said : lines_said(road))
                if (said.contains(QStringLiteral("name a variable or an element with a mass before it or words"))) line = said;
            for (const std::string& header : c.named)
                EXPECT_TRUE(line.contains(u'\'' + QString::fromStdString(header) + u'\'')) << header << "\n" << traced(road);
            EXPECT_FALSE(line.contains(QStringLiteral("'La remark'"))) << traced(road);
        });
    }
}
