/*
 * Checks the fill patterns of polygons from the setting to the lines and dots that get drawn.
 * Names and scales are first normalised, and the scale gives the metrics. Geometry is then made
 * either for one repeating tile or for a whole bounding box, on a grid anchored at zero. Finally
 * segments are cut to the polygon and dots too near its edge are dropped. Bad names and scales
 * fall back to defaults or limits, whereas bad bounds and excessive work raise InvalidValueError.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/polygon_patterns.h"

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Segments = std::vector<PatternSegment>;
using Points = std::vector<PatternPoint>;

PatternSegment seg(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

// A concave outline: arms at x 0 to 10 and 20 to 30 joined by a base up to y 10, with a notch
// between them. A horizontal line above the base therefore enters and leaves it twice.
const Points kUShape = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

}  // namespace

TEST(PolygonPatterns, NamesNormaliseWithoutAliases)
{
    // Case and surrounding blanks are ignored, but a hyphen is not read as an underscore. Unknown
    // names and values that are not text both become "none".
    const std::pair<Record, const char*> cases[] = {
        {Record(nullptr), "none"},          {Record(""), "none"},
        {Record("   "), "none"},            {Record(" Diagonal_CROSS \t"), "diagonal_cross"},
        {Record("diagonal-cross"), "none"}, {Record("dots"), "dots"},
        {Record(0), "none"},                {Record(false), "none"},
        {Record(7), "none"},                {Record("GRID"), "grid"},
        {Record::array(), "none"},          {Record("hatch"), "none"},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(normalize_polygon_fill_pattern(value), want) << value.dump();
    EXPECT_EQ(polygon_fill_patterns().size(), 8);
    EXPECT_EQ(polygon_fill_patterns().front(), "none");
    EXPECT_EQ(polygon_fill_patterns().back(), "dots");
}

TEST(PolygonPatterns, ScaleNormalisesIntoRange)
{
    // Values that cannot be read as a number give 1.0, and readable ones are held between 0.5 and
    // 4.0. NaN ends at the upper limit, not at the default.
    const std::pair<Record, double> cases[] = {
        {Record(nullptr), 1.0}, {Record("abc"), 1.0}, {Record::array({1}), 1.0}, {Record(" 2.5 "), 2.5},
        {Record(0), 0.5},       {Record(-3), 0.5},    {Record(-kInf), 0.5},      {Record(10), 4.0},
        {Record(kInf), 4.0},    {Record(kNaN), 4.0},  {Record(true), 1.0},       {Record("inf"), 4.0},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(normalize_polygon_pattern_scale(value), want) << value.dump();
}

TEST(PolygonPatterns, MetricsFollowTheScale)
{
    EXPECT_EQ(polygon_pattern_metrics(), (PatternMetrics{12.0, 1.8, 1.5}));
    EXPECT_EQ(polygon_pattern_metrics(Record(nullptr)), (PatternMetrics{12.0, 1.8, 1.5}));
    // The scale is first limited to 4, so the tile is 12 * 4 = 48. The other two metrics grow with
    // its square root: 1.8 * 2 = 3.6 and 1.5 * 2 = 3.0.
    EXPECT_EQ(polygon_pattern_metrics(Record(100)), (PatternMetrics{48.0, 3.6, 3.0}));
    EXPECT_EQ(polygon_pattern_metrics(Record(0.5)), (PatternMetrics{6.0, 1.2727922061357857, 1.0606601717798214}));
}

TEST(PolygonPatterns, TileGeometry)
{
    // The lines run half a tile past the left and right edges. One crosses x = 0 at y = 6 and the
    // other crosses x = 12 at y = 6, so neighbouring tiles join without a gap.
    EXPECT_EQ(polygon_pattern_tile_geometry(Record("diagonal_forward"), 12.0),
              (PatternGeometry{{seg(-6, 0, 6, 12), seg(6, 0, 18, 12)}, {}}));
    EXPECT_EQ(polygon_pattern_tile_geometry(Record("diagonal_cross"), 12.0).segments,
              (Segments{seg(-6, 0, 6, 12), seg(6, 0, 18, 12), seg(-6, 12, 6, 0), seg(6, 12, 18, 0)}));
    EXPECT_EQ(polygon_pattern_tile_geometry(Record("grid"), 12.0).segments,
              (Segments{seg(0, 6, 12, 6), seg(6, 0, 6, 12)}));
    EXPECT_EQ(polygon_pattern_tile_geometry(Record("dots"), 12.0), (PatternGeometry{{}, {{6, 6}}}));
    // Zero, negative and NaN sizes are replaced by a tile of 2, which puts the vertical line at x
    // = 1.
    for (double size : {0.0, -5.0, kNaN})
        EXPECT_EQ(polygon_pattern_tile_geometry(Record("vertical"), size).segments, (Segments{seg(1, 0, 1, 2)}));
    EXPECT_EQ(polygon_pattern_tile_geometry(Record("zigzag"), 12.0), PatternGeometry{});
    // An infinite size has no such replacement and is refused.
    EXPECT_THROW(polygon_pattern_tile_geometry(Record("grid"), kInf), InvalidValueError);
}

TEST(PolygonPatterns, BoundsGeometryExamples)
{
    // The corners may come in either order: this box spans x 5 to 30 and y 5 to 20. Lines lie on
    // multiples of 12, from the last one at or below 5 (0) to the first at or above 20 (24).
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("horizontal"), {30, 20, 5, 5}),
              (PatternGeometry{{seg(5, 0, 30, 0), seg(5, 12, 30, 12), seg(5, 24, 30, 24)}, {}}));
    // The three lines are those where x + y is 12, 24 and 36. Sums 0 and 48 would only touch a
    // corner and are left out.
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("diagonal_forward"), {0, 0, 24, 24}).segments,
              (Segments{seg(0, 12, 12, 0), seg(0, 24, 24, 0), seg(24, 12, 12, 24)}));
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("diagonal_backward"), {0, 0, 24, 24}).segments,
              (Segments{seg(24, 12, 12, 0), seg(0, 0, 24, 24), seg(0, 12, 12, 24)}));
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("grid"), {0, 0, 10, 10}).segments,
              (Segments{seg(0, 0, 10, 0), seg(0, 12, 10, 12), seg(0, 0, 0, 10), seg(12, 0, 12, 10)}));
    // A box without area still gives the grid lines on either side of it, each of zero length.
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("vertical"), {5, 5, 5, 5}).segments,
              (Segments{seg(0, 5, 0, 5), seg(12, 5, 12, 5)}));

    const PatternGeometry dots = polygon_pattern_geometry_for_bounds(Record("dots"), {0, 0, 24, 12});
    EXPECT_TRUE(dots.segments.empty());
    // Dot centres lie at 6 plus multiples of 12 and reach one tile beyond the box: x from -6 to 42
    // for a width of 24. They are listed column by column, and the comparison depends on that
    // order.
    Points want;
    for (double x : {-6, 6, 18, 30, 42})
        for (double y : {-6, 6, 18, 30}) want.push_back({x, y});
    EXPECT_EQ(dots.dots, want);
}

TEST(PolygonPatterns, BoundsAreCheckedExceptForNone)
{
    // With "none" the bounds are not looked at, so even a list of the wrong length or a NaN
    // passes.
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("none"), {1, 2}), PatternGeometry{});
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("none"), {kNaN, 0, 1, 1}), PatternGeometry{});
    EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("grid"), {1, 2, 3}), InvalidValueError);
    for (const std::vector<double>& bounds : {std::vector<double>{kNaN, 0, 10, 10}, {0, 0, kInf, 10}, {-kInf, 0, 1, 1}})
        EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("horizontal"), bounds), InvalidValueError);
    // The tile size can also arrive through the options, and an infinite one is refused there too.
    PatternBoundsOptions infinite_tile;
    infinite_tile.tile_size = kInf;
    EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("grid"), {0, 0, 10, 10}, infinite_tile), InvalidValueError);
}

// A polygon with one vertex far outside the page must neither hang nor flood the
// writer: the box is cut to the visible part, and the work is capped.
TEST(PolygonPatterns, FarAwayVertexIsCutToTheVisiblePartAndCapped)
{
    // At one line every 12 units this width would need more than 80 thousand million lines.
    const std::vector<double> huge = {0, 0, 1e12, 500};
    EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("vertical"), huge), InvalidValueError);
    EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("dots"), {0, 0, 1e6, 1e6}), InvalidValueError);
    // The box is empty, but neighbouring doubles near 1e300 are much further apart than 12, so
    // stepping by a tile would never move on.
    EXPECT_THROW(polygon_pattern_geometry_for_bounds(Record("horizontal"), {1e300, 1e300, 1e300, 1e300}),
                 InvalidValueError);

    const PatternBoundsOptions page = {.visible_bounds = std::array<double, 4>{0, 0, 600, 800}};
    const PatternGeometry cut = polygon_pattern_geometry_for_bounds(Record("vertical"), huge, page);
    ASSERT_FALSE(cut.segments.empty());
    // A width of 600 holds 51 lines, counting both ends (600 / 12 + 1); the limit leaves room for
    // one more.
    EXPECT_LE(cut.segments.size(), 52u);
    // The same lines as without the cut, only shorter: still anchored at zero.
    EXPECT_EQ(cut.segments.front(), seg(0, 0, 0, 500));
    EXPECT_EQ(cut.segments[1], seg(12, 0, 12, 500));

    // A box wholly off the page gives nothing.
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("grid"), {1000, 1000, 2000, 2000}, page), PatternGeometry{});

    // Inside the page the cut changes nothing.
    EXPECT_EQ(polygon_pattern_geometry_for_bounds(Record("diagonal_cross"), {10, 20, 200, 90}, page),
              polygon_pattern_geometry_for_bounds(Record("diagonal_cross"), {10, 20, 200, 90}));
}

TEST(PolygonClipping, SegmentsAreCutAtEveryEdgeCrossing)
{
    // The segment is split at each crossing, and the parts inside keep its direction. At y = 20
    // the U gives x 0 to 10 and 20 to 30. Along its inner edge at y = 10 it gives three adjoining
    // pieces, because the edge counts as inside and both notch corners cut the line. Touching an
    // apex, a zero length or fewer than three vertices gives nothing.
    const struct {
        const char* name;
        Points polygon;
        PatternSegment segment;
        Segments want;
    } cases[] = {
        {"U across both arms", kUShape, seg(-5, 20, 35, 20), {seg(0, 20, 10, 20), seg(20, 20, 30, 20)}},
        {"U reversed", kUShape, seg(35, 20, -5, 20), {seg(30, 20, 20, 20), seg(10, 20, 0, 20)}},
        {"U along the inner edge",
         kUShape,
         seg(-5, 10, 35, 10),
         {seg(0, 10, 10, 10), seg(10, 10, 20, 10), seg(20, 10, 30, 10)}},
        {"U along the bottom", kUShape, seg(-5, 0, 35, 0), {seg(0, 0, 30, 0)}},
        {"inside the bottom edge", kSquare, seg(2, 0, 8, 0), {seg(2, 0, 8, 0)}},
        {"over one corner of the bottom edge", kSquare, seg(-5, 0, 5, 0), {seg(0, 0, 5, 0)}},
        {"diagonal through two corners", kSquare, seg(-1, -1, 11, 11), {seg(0, 0, 10, 10)}},
        {"touching the apex", {{0, 0}, {10, 0}, {5, 10}}, seg(-5, 10, 15, 10), {}},
        {"zero length", kSquare, seg(5, 5, 5, 5), {}},
        {"two vertices", {{0, 0}, {10, 0}}, seg(-5, 0, 15, 0), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(clip_segments_to_polygon({c.segment}, c.polygon), c.want) << c.name;
}

TEST(PolygonClipping, DotsKeepTheirWholeCircleInside)
{
    // A dot stays if its centre is at least the radius from every edge. (5, 1.5) is exactly that
    // far and is kept, while (1, 1) is only 1 away and is dropped.
    EXPECT_EQ(filter_circles_inside_polygon({{5, 5}, {1, 1}, {0.5, 5}, {10, 10}, {5, 1.5}}, kSquare, 1.5),
              (Points{{5, 5}, {5, 1.5}}));
    // Falling short by 5e-10 is within the tolerance for rounding.
    EXPECT_EQ(filter_circles_inside_polygon({{5, 1.4999999995}}, kSquare, 1.5), (Points{{5, 1.4999999995}}));
    // Without a usable radius only the centre counts: points on the outline stay and (11, 5) goes.
    for (double radius : {0.0, -1.0, kNaN})
        EXPECT_EQ(filter_circles_inside_polygon({{10, 10}, {5, 0}, {11, 5}}, kSquare, radius),
                  (Points{{10, 10}, {5, 0}}));
    EXPECT_TRUE(filter_circles_inside_polygon({{5, 5}}, {{0, 0}, {10, 0}}, 1.0).empty());
}

TEST(PolygonClipping, InsideTestAndDistance)
{
    EXPECT_TRUE(_point_in_polygon({5, 0}, kSquare));
    // The outline has a small tolerance: 5e-11 outside still counts as inside, 2e-9 does not.
    EXPECT_TRUE(_point_in_polygon({-5e-11, 5}, kSquare));
    EXPECT_FALSE(_point_in_polygon({-2e-9, 5}, kSquare));
    EXPECT_FALSE(_point_in_polygon({10.000000002, 5}, kSquare));
    EXPECT_TRUE(_point_in_polygon({15, 5}, kUShape));
    EXPECT_FALSE(_point_in_polygon({15, 25}, kUShape));
    // A segment whose ends coincide is treated as a point, which also avoids dividing by its zero
    // length.
    EXPECT_EQ(_point_segment_distance({3, 4}, {0, 0}, {0, 0}), 5.0);
    // The nearest point is the end (10, 0), not the endless line through the segment, so the
    // distance is the root of 50.
    EXPECT_EQ(_point_segment_distance({15, 5}, {0, 0}, {10, 0}), 7.0710678118654755);
}
