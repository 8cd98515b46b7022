/*
 * Checks the stored TAS field polygons and the test for whether a composition lies in one of them.
 * The first test pins the vertices, the table runs tas_field_contains against them, and the last
 * calls the edge helper directly. Field ids match after trimming and without regard to case, and a
 * point on a boundary counts as inside.
 */
#include <gtest/gtest.h>

#include "core/tas_classification.h"

#include <cmath>
#include <limits>

using namespace varonite;

TEST(TasFieldContains, PolygonsComeFromTheTemplate)
{
    const auto& polygons = TAS_FILTER_FIELD_POLYGONS;
    ASSERT_EQ(polygons.size(), 5u);
    EXPECT_EQ(polygons[0].first, "B");
    EXPECT_EQ(polygons[4].second,
              (TasPolygon{{69.0, 8.0}, {77.0, 0.0}, {80.0, 0.0}, {80.0, 16.0}, {69.0, 13.0}}));
    EXPECT_EQ(polygons[2].second, (TasPolygon{{57.0, 0.0}, {63.0, 0.0}, {63.0, 7.0}, {57.0, 5.9}}));
}

TEST(TasFieldContains, MembershipTable)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* id;
        double x, y;
        bool expected;
    } cases[] = {
        {"B", 48.0, 2.0, true},
        {"b", 48.0, 2.0, true},
        {" B ", 48.0, 2.0, true},
        {"o1", 54.0, 2.0, true},
        {"Pc", 43.0, 1.0, false},
        {"", 48.0, 2.0, false},
        {"B", nan, 2.0, false},
        {"R", inf, 10.0, false},
        // vertices and edges are inside
        {"B", 45.0, 0.0, true},
        {"B", 52.0, 5.0, true},
        {"B", 45.0, 5.0, true},
        {"B", 48.5, 5.0, true},
        {"B", 46.0, 4.5, true},
        // shared edges belong to both fields
        {"B", 52.0, 2.5, true},
        {"O1", 52.0, 2.5, true},
        {"O3", 69.0, 8.0, true},
        {"R", 69.0, 8.0, true},
        {"O2", 69.0, 8.0, false},
        {"O3", 70.0, 7.0, true},
        {"R", 70.0, 7.0, true},
        // the tolerance bounds the cross product
        {"B", 48.0, 5.000001, false},
        {"B", 48.0, -1e-10, true},
        {"B", 48.0, -2e-10, false},
        {"R", 80.0, 16.0, true},
        {"R", 80.5, 8.0, false},
        {"R", 75.0, 15.0, false},
        {"R", 75.0, 14.0, true},
        {"R", 80.00000000005, 8.0, true},
        {"R", 80.0000000005, 8.0, false},
        {"O2", 60.0, 6.45, true},
        {"O2", 60.0, 6.5, false},
        {"O3", 70.0, 3.0, true},
        {"R", 70.0, 3.0, false},
        // on a boundary's line but beyond the segment: high alkalis at its SiO2
        {"B", 45.0, 10.0, false},
        {"B", 52.0, 10.0, false},
        {"B", 52.0, -3.0, false},
        {"O1", 57.0, 12.0, false},
        {"O2", 63.0, 12.0, false},
    };
    // The tolerance limits a cross product, so the offset it allows shrinks as the edge gets
    // longer. On R's right edge, 16 units long, a point 5e-11 outside gives 8e-10 and passes,
    // while 5e-10 outside gives 8e-9 and fails.
    for (const auto& c : cases)
        EXPECT_EQ(tas_field_contains(QString::fromLatin1(c.id), c.x, c.y), c.expected)
            << c.id << " (" << c.x << ", " << c.y << ")";
}

TEST(TasFieldContains, SegmentTestHandlesDegenerateSegments)
{
    // When both ends coincide the cross product is zero for every point, so the extent check alone
    // has to reject distant ones: an offset of 5e-10 is accepted and 2e-9 is not.
    EXPECT_TRUE(detail::point_on_segment({1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}));
    EXPECT_TRUE(detail::point_on_segment({1.0 + 5e-10, 1.0}, {1.0, 1.0}, {1.0, 1.0}));
    EXPECT_FALSE(detail::point_on_segment({1.0 + 2e-9, 1.0}, {1.0, 1.0}, {1.0, 1.0}));
    EXPECT_FALSE(detail::point_on_segment({3.0, 3.0}, {0.0, 0.0}, {2.0, 2.0}));  // on the line, past the end
}
