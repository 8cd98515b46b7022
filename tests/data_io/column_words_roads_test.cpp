// Which variable a column is, where the words above it or beside it say it is none: a
// units line's mass ("mg" under the mass analysed). Through every road of the import, each
// case beside its sound neighbour.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

std::string shown(std::optional<double> value) { return value ? std::to_string(*value) : std::string("none"); }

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
