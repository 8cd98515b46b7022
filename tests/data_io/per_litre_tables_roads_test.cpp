// A table whose chemistry is given per litre is a water's (or a leachate's) whatever its
// elements, on every road: its barium, strontium and lead are read in mg/L as its iron
// is, where a rock's table keeps its trace elements in ppm and a trace element per litre
// beside a rock's unitless traces stays apart.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

TEST(PerLitreTables, TraceElementsOfATableGivenPerLitreAreReadPerLitre)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        Rows rows;
        const char* sample;
        double barium;  // as stored, in mg/L (a water) or ppm (a rock)
        double lead;
    };
    const std::vector<Case> cases{
        // A portal's metals as one result per line, no anion among them, each line's unit
        // its own (ug/l on one, mg/l on another).
        {"long table of metals",
         {{"source", "unit", "location_name", "variable_name", "collected_on", "value"},
          {"USGS", "mg/l", "Well 7", "Calcium", "2018-06-25", "151.0"},
          {"USGS", "mg/l", "Well 7", "Magnesium", "2018-06-25", "20.5"},
          {"USGS", "ug/l", "Well 7", "Barium", "2018-06-25", "52"},
          {"USGS", "mg/l", "Well 7", "Lead", "2018-06-25", "0.0062"},
          {"USGS", "ug/l", "Well 7", "Strontium", "2018-06-25", "400"},
          {"USGS", "mg/l", "Well 9", "Calcium", "2018-07-19", "41.2"}},
         "Well 7", 0.052, 0.0062},
        // Its neighbour with an anion: a water by its ions, read alike.
        {"long table with an anion",
         {{"source", "unit", "location_name", "variable_name", "collected_on", "value"},
          {"USGS", "mg/l", "Well 7", "Calcium", "2018-06-25", "151.0"},
          {"USGS", "mg/l", "Well 7", "Chloride", "2018-06-25", "35"},
          {"USGS", "mg/l", "Well 7", "Sulfate", "2018-06-25", "48"},
          {"USGS", "ug/l", "Well 7", "Barium", "2018-06-25", "52"},
          {"USGS", "mg/l", "Well 7", "Lead", "2018-06-25", "0.0062"},
          {"USGS", "ug/l", "Well 7", "Strontium", "2018-06-25", "400"},
          {"USGS", "mg/l", "Well 9", "Calcium", "2018-07-19", "41.2"}},
         "Well 7", 0.052, 0.0062},
        // A wide table of metals alone, every unit per litre in its headers.
        {"wide metals in ug/L",
         {{"Sample", "Fe (ug/L)", "Ba (ug/L)", "Pb (ug/L)", "Sr (ug/L)"}, {"W1", "120", "52", "6.2", "400"}},
         "W1", 0.052, 0.0062},
        // The same in a units row.
        {"wide metals over a units row",
         {{"Sample", "Fe", "Ba", "Pb", "Sr"}, {"", "ug/L", "ug/L", "ug/L", "ug/L"}, {"W1", "120", "52", "6.2", "400"}},
         "W1", 0.052, 0.0062},
        // A rock's table: its Ba in ppm stays ppm.
        {"rock in ppm",
         {{"Sample", "SiO2", "Al2O3", "Ba (ppm)", "Pb (ppm)", "Sr (ppm)"}, {"R1", "50", "15", "520", "12", "400"}},
         "R1", 520.0, 12.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Files files = write_table(dir, QStringLiteral("per_litre_%1").arg(++n), c.rows);
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(std::string(c.what) + " / " + road.name + "\n" + all_warnings(road.dataset).toStdString());
            const Sample* sample = sample_named(road.dataset, QString::fromLatin1(c.sample));
            ASSERT_NE(sample, nullptr);
            const std::optional<double> barium = stored(*sample, QStringLiteral("Ba"));
            const std::optional<double> lead = stored(*sample, QStringLiteral("Pb"));
            const std::optional<double> strontium = stored(*sample, QStringLiteral("Sr"));
            ASSERT_TRUE(barium && lead && strontium);
            EXPECT_NEAR(*barium, c.barium, 1e-12);
            EXPECT_NEAR(*lead, c.lead, 1e-12);
            EXPECT_NEAR(*strontium, c.barium == 520.0 ? 400.0 : 0.4, 1e-12);
            EXPECT_FALSE(mentions(road, QStringLiteral("no exact conversion")));
        }
    }
    // A trace element per litre beside a rock's traces that give no unit (read in ppm)
    // is no water's table: it stays apart, said so.
    const Files solution = write_table(dir, QStringLiteral("rock_beside_a_solution"),
                                       {{"Sample", "La", "Ce", "Ba (ug/L)"}, {"R1", "20", "45", "52"}});
    for (const Road& road : every_road(solution)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R1"));
        ASSERT_NE(sample, nullptr);
        EXPECT_FALSE(stored(*sample, QStringLiteral("Ba")).has_value());
        EXPECT_TRUE(mentions(road, QStringLiteral("no exact conversion to ppm")));
    }
}

// A pore water's metals per litre beside a lead column per litre, a zinc column that
// gives no unit and one anion: every metal is read in mg/L on every road, the bare zinc
// kept as written. Its neighbour, a rock's traces in ppm beside a bare zinc, stays ppm.
TEST(PerLitreTables, APoreWatersMetalsAreReadBesideAnElementOfNoUnit)
{
    QTemporaryDir dir;
    const Rows pore_water{{"Sample ID", "As mg/L  ", "Fe mg/L  ", "Mn mg/L  ", "Ni mg/L  ", "P  mg/L  ", "Pb mg/L  ",
                           "Zn  ", "SO42- mmol/L"},
                          {"1D6", "0.0012", "6.893", "1.621", "0.0194", "0.0097", "0.0671", "0.0526", "82.27"},
                          {"1D5", "0.0015", "9.879", "1.802", "0.0269", "0.0110", "0.0420", "0.0170", "69.63"},
                          {"S1", "0.0009", "0.120", "0.050", "0.0031", "0.0300", "0.0050", "0.0080", "25.10"}};
    for (const Road& road : every_road(write_table(dir, QStringLiteral("pore_water"), pore_water))) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        ASSERT_EQ(road.dataset.samples.size(), 3u);
        const Sample* sample = sample_named(road.dataset, QStringLiteral("1D6"));
        ASSERT_NE(sample, nullptr);
        for (const auto& [key, value] : std::vector<std::pair<const char*, double>>{
                 {"As", 0.0012}, {"Fe", 6.893}, {"Mn", 1.621}, {"Ni", 0.0194}, {"P", 0.0097}, {"Pb", 0.0671}}) {
            const std::optional<double> read = stored(*sample, QString::fromLatin1(key));
            ASSERT_TRUE(read) << key;
            EXPECT_NEAR(*read, value, 1e-12) << key;
        }
        EXPECT_NEAR(kept(*sample, QStringLiteral("Zn")).value_or(-1.0), 0.0526, 1e-12);
        EXPECT_NEAR(stored(*sample, QStringLiteral("SO4")).value_or(-1.0), 82.27 * 96.06, 1e-6);
        EXPECT_FALSE(mentions(road, QStringLiteral("no exact conversion")));
    }
    const Files rock = write_table(dir, QStringLiteral("rock_beside_a_bare_zinc"),
                                   {{"Sample", "La (ppm)", "Ce (ppm)", "Nd (ppm)", "Zn"}, {"R1", "20", "45", "22", "85"}});
    for (const Road& road : every_road(rock)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* sample = sample_named(road.dataset, QStringLiteral("R1"));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(stored(*sample, QStringLiteral("La")), 20.0);
        EXPECT_EQ(stored(*sample, QStringLiteral("Ce")), 45.0);
    }
}

}  // namespace
