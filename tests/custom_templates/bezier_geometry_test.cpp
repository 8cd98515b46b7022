/*
 * Pins the cubic Bezier helpers to points worked out by hand. Anchors are expanded into a run of
 * end and control points, the run is cut into four-point segments that share their joints, and the
 * segments are sampled into a polyline for drawing. Malformed point counts must surface as an
 * InvalidValueError with the exact text.
 */
#include "custom_templates/bezier_geometry.h"

#include "template_geometry_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varonite;
using varonite::testing::error_of;

namespace {

// The controls sit a sixth of the chord in from each end, so the curve is straight but unevenly
// paced: a quarter of the way in parameter is x = 1.21875, not 1.5.
const std::vector<TemplatePoint> kStraight = {{0, 0}, {1, 2}, {5, 10}, {6, 12}};

TEST(CubicBezier, AnchorsGiveCatmullRomControls)
{
    EXPECT_EQ(cubic_bezier_from_anchors({{0, 0}, {6, 12}}), kStraight);
    // At the middle anchor both controls lie along a sixth of (6, 6) - (0, 0): (6, 0) - (1, 1) =
    // (5, -1) and (6, 0) + (1, 1) = (7, 1).
    const std::vector<TemplatePoint> bend = {{0, 0}, {1, 0}, {5, -1}, {6, 0}, {7, 1}, {6, 5}, {6, 6}};
    EXPECT_EQ(cubic_bezier_from_anchors({{0, 0}, {6, 0}, {6, 6}}), bend);
    EXPECT_EQ(cubic_bezier_from_anchors({{2, 3}, {2, 3}}), (std::vector<TemplatePoint>(4, {2, 3})));
    for (const auto& anchors : {std::vector<TemplatePoint>{}, std::vector<TemplatePoint>{{1, 1}}})
        EXPECT_EQ(error_of<InvalidValueError>([&] { cubic_bezier_from_anchors(anchors); }),
                  "A Bezier path requires at least two anchors");
}

TEST(CubicBezier, PointClampsItsFraction)
{
    struct Case { double fraction; TemplatePoint expected; };
    // A NaN fraction must land on the end point, as a fraction above 1 does.
    const Case cases[] = {{0.5, {3.0, 6.0}},
                          {0.25, {1.21875, 2.4375}},
                          {-3, {0.0, 0.0}},
                          {7, {6.0, 12.0}},
                          {std::numeric_limits<double>::quiet_NaN(), {6.0, 12.0}}};
    for (const auto& c : cases) {
        const auto p = cubic_bezier_point(kStraight[0], kStraight[1], kStraight[2], kStraight[3], c.fraction);
        EXPECT_EQ(p, c.expected) << c.fraction;
    }
}

TEST(CubicBezier, SegmentsNeedOnePlusThreeNPoints)
{
    std::vector<TemplatePoint> seven = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    const auto segments = cubic_bezier_segments(seven);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0][3], segments[1][0]);
    // A single point fits 1 + 3n with n = 0 but is refused, since a path needs at least one
    // segment.
    for (std::size_t count : {0, 1, 2, 3, 5, 6, 8}) {
        const std::vector<TemplatePoint> points(count, {1, 1});
        EXPECT_EQ(error_of<InvalidValueError>([&] { cubic_bezier_segments(points); }),
                  "Cubic Bezier paths require 1 + 3n points")
            << count;
    }
}

TEST(CubicBezier, FlatteningCountsAndEnds)
{
    EXPECT_EQ(flatten_cubic_bezier(kStraight).size(), 49u);
    const std::vector<TemplatePoint> quarters = {{0.0, 0.0}, {1.21875, 2.4375}, {3.0, 6.0}, {4.78125, 9.5625}, {6.0, 12.0}};
    // One step is raised to the minimum of four, hence five points.
    EXPECT_EQ(flatten_cubic_bezier(kStraight, 1), quarters);

    std::vector<TemplatePoint> two = {{0.3, 0.1}, {1, 2}, {2, 2}, {3, 0.7}, {4, -1}, {5, 5}, {6.1, 0.9}};
    EXPECT_EQ(flatten_cubic_bezier(two).size(), 97u);
    // Two segments of four steps give 2 * 4 + 1 = 9 points because the joint is written once, at
    // index 4.
    for (int steps : {4, -3, 0}) {
        const auto flat = flatten_cubic_bezier(two, steps);
        ASSERT_EQ(flat.size(), 9u);
        EXPECT_EQ(flat[4], two[3]);
        EXPECT_EQ(flat.front(), two.front());
        EXPECT_EQ(flat.back(), two.back());
    }
}

TEST(CubicBezier, RenderablePointsFollowThePathKind)
{
    EXPECT_TRUE(renderable_line_points({}, "polyline").empty());
    EXPECT_EQ(renderable_line_points(kStraight, "polyline"), kStraight);
    // The kind is matched by exact case, so this spelling is drawn as a plain polyline.
    EXPECT_EQ(renderable_line_points(kStraight, "Cubic_Bezier"), kStraight);
    EXPECT_EQ(renderable_line_points(kStraight, "cubic_bezier").size(), 49u);
    std::vector<TemplatePoint> five(5, {1, 1});
    EXPECT_EQ(error_of<InvalidValueError>([&] { renderable_line_points(five, "cubic_bezier"); }),
              "Cubic Bezier paths require 1 + 3n points");
}

}  // namespace
