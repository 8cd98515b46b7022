// A figure converted by a power of ten is the figure as written with its decimal point
// moved: 1.566 ppb is 0.001566 ppm to the last digit, on every road and for a limit too;
// any other factor is the product of the two decimals as written, rounded once.

#include "data_io/numbers/decimal_scaling.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

TEST(DecimalScaling, APowerOfTenMovesTheDecimalPointOfTheFigureAsWritten)
{
    struct Case {
        double value, multiply, divide, expected;
    };
    const Case cases[] = {
        // The binary quotients of these are one unit of the last place off.
        {1.566, 1.0, 1000.0, 0.001566},
        {2.596, 1.0, 1000.0, 0.002596},
        {0.3, 1.0, 10.0, 0.03},
        {0.0001, 1.0, 1000.0, 1e-7},
        {-0.7, 1.0, 1000.0, -0.0007},
        {0.4947, 1000.0, 1.0, 494.7},
        {0.501, 100.0, 1.0, 50.1},
        {1.1, 1000.0, 10.0, 110.0},
        {0.0, 1.0, 1000.0, 0.0},
        // Another factor times the figure is the product of the two decimals as written,
        // rounded once (a molar mass: 1250 µmol/L of Ca is 50.0975 mg/L, where two
        // roundings give 50.09750000000001); a divisor that is no power of ten divides
        // the plain product.
        {1250.0, 40.078, 1000.0, 50.0975},
        {0.1, 39.0983, 1.0, 3.90983},
        {20.7182413830788, 40.078, 1000.0, 0.8303456781510321},
        {-3.0, 40.078, 1.0, -120.234},
        {100.09, 1.2193, 1.0, 122.039737},
        {2.0, 40.078, 2.0, 2.0 * 40.078 / 2.0},
        {1.0, 1.0, 3.0, 1.0 / 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::scaled_value(c.value, c.multiply, c.divide), c.expected)
            << c.value << " x " << c.multiply << " / " << c.divide;
    }
    EXPECT_NE(1.566 / 1000.0, 0.001566) << "the case above no longer shows the binary quotient's slip";
    EXPECT_NE(1250.0 * 40.078 / 1000.0, 50.0975) << "the case above no longer shows the two roundings' slip";
    EXPECT_EQ(detail::scaled_value(1e308, 40.078, 1.0), std::numeric_limits<double>::infinity());
    // Numbers at the ends of the doubles' range go as the plain product goes.
    EXPECT_EQ(detail::scaled_value(1e308, 1000.0, 1.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(detail::scaled_value(5e-324, 1.0, 10.0), 5e-324 / 10.0);
    EXPECT_TRUE(std::isnan(detail::scaled_value(std::nan(""), 1.0, 1000.0)));
}

TEST(DecimalScaling, FiguresInPpbAreStoredAsWrittenInPpmOnEveryRoad)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("traces"),
                                    {{"Sample", "SiO2", "La (ppb)", "Ce (ppb)"},
                                     {"R-1", "50.1", "1.566", "<2.596"},
                                     {"R-2", "49.8", "1902", "35"}});
    for (const Road& road : every_road(files)) {
        ASSERT_EQ(road.dataset.samples.size(), 2u) << road.name;
        const Sample& first = *road.dataset.samples[0];
        const Sample& second = *road.dataset.samples[1];
        EXPECT_EQ(stored(first, QStringLiteral("La")), 0.001566) << road.name;
        EXPECT_EQ(stored(second, QStringLiteral("La")), 1.902) << road.name;
        EXPECT_EQ(stored(second, QStringLiteral("Ce")), 0.035) << road.name;
        const auto limit = first.censored_values.find(QStringLiteral("Ce"));
        ASSERT_NE(limit, first.censored_values.end()) << road.name;
        EXPECT_EQ(limit->second.limit, 0.002596) << road.name;
    }
}

}  // namespace
