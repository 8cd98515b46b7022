// A unit written beside the figures is their unit, on every road: a units row in the
// millimoles of charge a laboratory writes ("mmol(eq)/l", meq/L) beside its neighbour
// in mg/l, and a column that gives one element's unit on every row ("Unit Zn" beside
// "Zn") beside a table whose "Zn" stands alone.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// Writes small water tables to a temporary directory, loads each by every road and compares sample
// W1's values with figures worked out by hand. Each test pairs a table whose unit needs converting
// with a neighbour that needs none, so a conversion applied too widely fails as surely as a
// missing one. The helper's tolerance is relative, so expected values must be positive.
void expect_near(const std::optional<double>& value, double expected, const Road& road)
{
    // A fatal assertion leaves only this helper, which keeps the empty optional from being
    // dereferenced below; the calling test goes on to its next check.
    ASSERT_TRUE(value) << all_warnings(road.dataset).toStdString();
    EXPECT_NEAR(*value, expected, 1e-9 * expected) << all_warnings(road.dataset).toStdString();
}

TEST(UnitsBesideFigures, AUnitsRowInMillimolesOfChargeIsMeqPerLitre)
{
    QTemporaryDir dir;
    for (const char* unit : {"mmol(eq)/l", "mg/l"}) {
        const bool equivalents = std::string(unit) != "mg/l";
        const Files files = write_table(dir, QString::fromLatin1(equivalents ? "meq_row" : "mg_row"),
                                        {{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"},
                                         {"", unit, unit, unit, unit, unit, unit},
                                         {"W1", "2", "1", "1", "1", "2", "1"},
                                         {"W2", "3", "1", "2", "2", "1", "3"}});
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(road.name + " " + unit);
            // Two samples, not three: the units row, whose sample cell is empty, must not be
            // counted as an analysis.
            ASSERT_EQ(road.dataset.samples.size(), 2u) << all_warnings(road.dataset).toStdString();
            const Sample* first = sample_named(road.dataset, QStringLiteral("W1"));
            ASSERT_NE(first, nullptr);
            // Calcium carries two charges, so 2 meq/L is 2 × 40.078 / 2 = 40.078 mg/L; sodium
            // carries one, so 1 meq/L is 22.98976928 mg/L.
            expect_near(stored(*first, QStringLiteral("Ca")), equivalents ? 40.078 : 2.0, road);
            expect_near(stored(*first, QStringLiteral("Na")), equivalents ? 22.98976928 : 1.0, road);
        }
    }
}

TEST(UnitsBesideFigures, AColumnGivingOneElementsUnitIsThatElementsUnit)
{
    QTemporaryDir dir;
    const Files beside = write_table(dir, QStringLiteral("unit_beside"),
                                     {{"Sample", "Ca", "Mg", "Cl", "SO4", "Zn", "Unit Zn"},
                                      {"W1", "40", "12", "35", "96", "208", "ug/L"},
                                      {"W2", "41", "13", "36", "97", "150", "ug/L"}});
    const Files alone = write_table(dir, QStringLiteral("zn_alone"),
                                    {{"Sample", "Ca", "Mg", "Cl", "SO4", "Zn"},
                                     {"W1", "40", "12", "35", "96", "0.208"},
                                     {"W2", "41", "13", "36", "97", "0.15"}});
    for (const Files* files : {&beside, &alone})
        for (const Road& road : every_road(*files)) {
            SCOPED_TRACE(road.name + " " + files->csv.toStdString());
            const Sample* first = sample_named(road.dataset, QStringLiteral("W1"));
            ASSERT_NE(first, nullptr) << all_warnings(road.dataset).toStdString();
            // One expectation serves both tables: 208 ug/L divided by 1000 is the 0.208 the other
            // writes directly.
            expect_near(kept(*first, QStringLiteral("Zn")), 0.208, road);
            // Zinc's unit must not spread to its neighbours: read as ug/L, this calcium would be
            // 0.04.
            expect_near(stored(*first, QStringLiteral("Ca")), 40.0, road);
        }
}

}  // namespace
