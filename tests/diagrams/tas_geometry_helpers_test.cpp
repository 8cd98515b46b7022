/*
 * Pins the numeric rules behind the TAS axes and boundary rays with tables of inputs and expected
 * results. The tick tests cover regular steps, explicit tick values and unusable arguments. The
 * ray tests first check where an infinite line meets a rectangle, then how a ray's direction
 * selects its two ends. Values are compared with ==, so a change in rounding can fail a test even
 * when the drawing would look the same.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "diagrams/tas_geometry_helpers.h"

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// The order is x minimum, x maximum, y minimum, y maximum; the ray cases use this box unless they
// give their own.
const Domain FULL{35.0, 80.0, 0.0, 16.0};

// Rounding to six decimals removes the drift of repeated addition, so the values can be compared
// exactly. The 1e-9 slack keeps the end value in the list.
std::vector<double> range(double from, double to, double step)
{
    std::vector<double> out;
    for (double v = from; v <= to + 1e-9; v += step) out.push_back(std::round(v * 1e6) / 1e6);
    return out;
}

}  // namespace

TEST(TasTicks, RegularValuesAndTolerances)
{
    struct Case {
        double minimum, maximum, step;
        std::vector<double> expected;
    };
    // Ticks are multiples of the step, not offsets from the minimum: 40.3 with step 5 starts at
    // 45. The tolerance applies to the upper end: 9.9995 still admits 10, 9.996 does not, and a
    // minimum of 0.0001 does not admit 0.
    const Case cases[] = {
        {35.0, 80.0, 5.0, range(35.0, 80.0, 5.0)},
        {0.0, 16.0, 1.0, range(0.0, 16.0, 1.0)},
        // The fourth running value is 0.30000000000000004, inside the tolerance.
        {0.0, 0.3, 0.1, {0.0, 0.1, 0.2, 0.3}},
        {40.3, 70.2, 5.0, range(45.0, 70.0, 5.0)},
        {-2.5, 2.5, 1.0, {-2.0, -1.0, 0.0, 1.0, 2.0}},
        {0.0001, 5.0, 1.0, {1.0, 2.0, 3.0, 4.0, 5.0}},
        {0.0, 9.9995, 1.0, range(0.0, 10.0, 1.0)},
        {0.0, 9.996, 1.0, range(0.0, 9.0, 1.0)},
        {5.0, 5.0, 1.0, {5.0}},
        {5.5, 5.5, 1.0, {}},
        {10.0, 5.0, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum << " by " << c.step);
        EXPECT_EQ(ticks(c.minimum, c.maximum, c.step), c.expected);
    }
    // Adding 0.1 ten times in doubles gives 0.9999999999999999, so the exact 1.0 at the end shows
    // that tick values are rounded.
    const auto tenths = ticks(0.0, 1.0, 0.1);
    ASSERT_EQ(tenths.size(), 11u);
    EXPECT_EQ(tenths.back(), 1.0);
}

TEST(TasTicks, BadArgumentsFailOrGiveNothingButNeverHang)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The error type depends on which argument is bad, and NaN is treated differently at each end:
    // as the minimum it throws, as the maximum it gives an empty list.
    EXPECT_THROW(ticks(0.0, 10.0, 0.0), ZeroDivisionError);
    EXPECT_THROW(ticks(0.0, 10.0, -1.0), InvalidValueError);
    EXPECT_THROW(ticks(nan, 10.0, 1.0), InvalidValueError);
    EXPECT_THROW(ticks(-inf, 10.0, 1.0), OverflowError);
    EXPECT_THROW(ticks(0.0, inf, 1.0), InvalidValueError);
    EXPECT_TRUE(ticks(0.0, nan, 1.0).empty());
    // A range stored in a project file that would need billions of ticks gives none.
    EXPECT_TRUE(ticks(0.0, 1e12, 1.0).empty());
    // 0 to 9999 makes 10000 values, which must still be returned in full.
    EXPECT_EQ(ticks(0.0, 9999.0, 1.0).size(), 10000u);
}

TEST(TasTicks, AxisTicksUseExplicitValuesInsideTheRange)
{
    const AxisSpec& x = TAS_GEOMETRY.x_axis;
    EXPECT_EQ(axis_ticks(x, 35.0, 80.0), x.tick_values);
    // Both limits are inclusive: 41 is kept, and 57 is the last explicit value not above 60.
    EXPECT_EQ(axis_ticks(x, 41.0, 60.0), (std::vector<double>{41, 45, 49, 53, 57}));
    AxisSpec sparse = x;
    sparse.tick_values = {37.0, 41.0};
    EXPECT_TRUE(axis_ticks(sparse, 50.0, 60.0).empty());  // never falls back to regular ticks
    // With no explicit values the step takes over, which is the one way to get regular ticks here.
    AxisSpec regular = x;
    regular.tick_values.clear();
    regular.tick_step = 5.0;
    EXPECT_EQ(axis_ticks(regular, 40.0, 60.0), (std::vector<double>{40, 45, 50, 55, 60}));
}

TEST(TasRays, LineBoxIntersections)
{
    using Pts = std::vector<Point>;
    struct Case {
        Point start, end;
        Pts expected;
    };
    // The two points only define a line, which is extended to the box edges, and the crossings
    // come back in the direction from start to end. In the last case the slope is -2.3 / 5.1, so y
    // = 16 is reached at x = 48.065 and x = 80 at y = 1.598.
    const Case cases[] = {
        {{41, 3}, {45, 3}, {{35, 3}, {80, 3}}},
        {{45, 3}, {41, 3}, {{80, 3}, {35, 3}}},
        {{41, 0}, {41, 3}, {{41, 0}, {41, 16}}},       // vertical: only the horizontal edges
        {{40, 0}, {50, 0}, {{35, 0}, {80, 0}}},        // along an edge: the two corners
        {{35, 0}, {80, 16}, {{35, 0}, {80, 16}}},      // diagonal: each corner once
        {{30, -5}, {35, 0}, {{35, 0}, {51, 16}}},      // the corner's twin from the bottom edge is dropped
        {{30, 5}, {35, 0}, {{35, 0}}},                 // touches one corner only
        {{50, 5}, {50, 5}, {}},
        {{40, 20}, {50, 20}, {}},
        {{52.5, 14.0}, {57.6, 11.7}, {{48.065217391304344, 16.0}, {80.0, 1.5980392156862742}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y);
        EXPECT_EQ(line_box_intersections(c.start, c.end, FULL), c.expected);
    }
    EXPECT_TRUE(line_box_intersections({std::nan(""), 1}, {2, 3}, FULL).empty());
}

TEST(TasRays, RayPointsByDirection)
{
    const TasGeometry& g = TAS_GEOMETRY;
    BoundaryRay ray{.id = "r", .through = std::pair<QString, QString>{"p52_5_14", "p57_6_11_7"}};
    const Point top{48.065217391304344, 16.0};
    const Point foot{80.0, 1.5980392156862742};
    ray.direction = "backward";
    // Backward runs from the box edge to the second point, forward from the first point to the box
    // edge; both pairs keep the direction of the line.
    EXPECT_EQ(ray_points(g, ray, FULL), (std::pair{top, Point{57.6, 11.7}}));
    ray.direction = "forward";
    EXPECT_EQ(ray_points(g, ray, FULL), (std::pair{Point{52.5, 14.0}, foot}));
    ray.direction = "Forward";  // exact and case-sensitive: the chord
    EXPECT_EQ(ray_points(g, ray, FULL), (std::pair{top, foot}));
    ray.direction = "forward";
    // The smaller box moves the exit to its right edge: 14 - 2.5 * 2.3 / 5.1 = 12.8725 at x = 55.
    EXPECT_EQ(ray_points(g, ray, Domain{50.0, 55.0, 12.0, 15.0}),
              (std::pair{Point{52.5, 14.0}, Point{55.0, 12.872549019607844}}));

    BoundaryRay by_points{.id = "q", .through_points = std::pair{Point{69, 8}, Point{77, 0}}, .direction = "forward"};
    EXPECT_EQ(ray_points(g, by_points, FULL), (std::pair{Point{69.0, 8.0}, Point{77.0, 0.0}}));
    by_points.direction = "backward";
    // The line falls by one per unit of x, so going back from (69, 8) reaches y = 16 at x = 61.
    EXPECT_EQ(ray_points(g, by_points, FULL), (std::pair{Point{61.0, 16.0}, Point{77.0, 0.0}}));

    BoundaryRay corner{.id = "c", .through_points = std::pair{Point{30, 5}, Point{35, 0}}};
    // This line touches the box in one corner, and a single crossing makes no segment.
    EXPECT_FALSE(ray_points(g, corner, FULL));
    EXPECT_FALSE(ray_points(g, BoundaryRay{.id = "none"}, FULL));
    // A ray without any points gives no result, but an id that the geometry lacks is an error.
    BoundaryRay unknown{.id = "u", .through = std::pair<QString, QString>{"p52_5_14", "nowhere"}};
    EXPECT_THROW(ray_points(g, unknown, FULL), MissingKeyError);
}
