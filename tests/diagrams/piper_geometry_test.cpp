/*
 * Checks the coordinate math of the Piper plot in its own unit frame, before any scaling to a
 * canvas. Shares become points in two unit triangles, each pair of points is projected to the
 * diamond, and grid and guide lines are built from the same frame. Expected values are typed as
 * numbers, while the tests take corners from the program's vertex tables.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "diagrams/piper_geometry.h"
#include "geochem/piper_analysis.h"

#include <cmath>

using namespace varonite;
using namespace varonite::piper_geometry;

namespace {

void expect_near(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

}  // namespace

TEST(PiperGeometry, ConstantsAndTernaryPoints)
{
    // Exact equality is meant here: the constants are pinned to the bit, while computed points
    // below get a tolerance of 1e-12.
    EXPECT_EQ(SQRT_3, std::sqrt(3.0));
    EXPECT_EQ(H, 0.8660254037844386);
    EXPECT_EQ(DIAMOND_VERTICES[2], (Point{1.5, 2.598076211353316}));
    EXPECT_EQ(DIAMOND_VERTICES[1], (Point{2.0, 1.7320508075688772}));

    const struct {
        double left, top, right, offset;
        Point expected;
    } cases[] = {
        {100, 0, 0, 0.0, {0.0, 0.0}},  {0, 100, 0, 0.0, {0.5, H}},   {0, 0, 100, 0.0, {1.0, 0.0}},
        {100, 0, 0, 2.0, {2.0, 0.0}},  {0, 100, 0, 2.0, {2.5, H}},   {0, 0, 100, 2.0, {3.0, 0.0}},
        {1, 1, 1, 0.0, {0.5, 0.28867513459481287}}, {50, 50, 50, 0.0, {0.5, 0.28867513459481287}},
        {-10, 60, 60, 0.0, {0.8181818181818181, 0.4723774929733301}},  // outside, but allowed
    };
    // Components are divided by their sum, so (1, 1, 1) and (50, 50, 50) coincide. For (-10, 60,
    // 60) the sum is 110, giving x = (60 + 60 / 2) / 110 = 0.818.
    for (const auto& c : cases) expect_near(ternary_point(c.left, c.top, c.right, c.offset), c.expected);

    // Zero, negative and NaN sums must all be refused.
    for (const auto& [l, t, r] : {std::array{0.0, 0.0, 0.0}, std::array{-1.0, 0.0, 0.0}, std::array{std::nan(""), 1.0, 1.0}}) {
        try {
            ternary_point(l, t, r);
            ADD_FAILURE() << "no error";
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.message(), "Piper ternary components must have a positive sum.");
        }
    }
}

TEST(PiperGeometry, ProjectionAndWorkedPoint)
{
    // Left corners project to the diamond's left corner, right to right and top to top. The inner
    // pair, (1, 0) and (2, 0), meets at the bottom.
    expect_near(diamond_projection({0.0, 0.0}, {2.0, 0.0}), DIAMOND_VERTICES[3]);
    expect_near(diamond_projection({1.0, 0.0}, {3.0, 0.0}), DIAMOND_VERTICES[1]);
    expect_near(diamond_projection({0.5, H}, {2.5, H}), DIAMOND_VERTICES[2]);
    expect_near(diamond_projection({1.0, 0.0}, {2.0, 0.0}), DIAMOND_VERTICES[0]);

    PiperAnalysis a{.calcium_percent = 40, .magnesium_percent = 40, .sodium_potassium_percent = 20,
                    .bicarbonate_carbonate_percent = 60, .sulfate_percent = 10, .chloride_percent = 30};
    // Cation x is 0.20 + 0.40 / 2 = 0.4. The diamond point is where a 60 degree line rising right
    // from the cation point meets one rising left from the anion point.
    const PiperCoordinates c = piper_coordinates(a);
    expect_near(c.cation, {0.4, 0.34641016151377546});
    expect_near(c.anion, {2.35, 0.08660254037844387});
    expect_near(c.diamond, {1.3, 1.9052558883257646});

    // The cation triple is checked first.
    PiperAnalysis empty;
    EXPECT_THROW(piper_coordinates(empty), InvalidValueError);

    EXPECT_EQ(interpolate({1, 2}, {3, 6}, 0.0), (Point{1, 2}));
    EXPECT_EQ(interpolate({1, 2}, {3, 6}, 1.0), (Point{3, 6}));
    // A fraction above 1 extrapolates and is not clamped.
    EXPECT_EQ(interpolate({1, 2}, {3, 6}, 1.5), (Point{4, 8}));
}

TEST(PiperGeometry, GridAndGuideSegments)
{
    EXPECT_TRUE(ternary_grid_segments(CATION_VERTICES, {}).empty());
    const auto grid = ternary_grid_segments(CATION_VERTICES);
    // Three directions at four levels.
    ASSERT_EQ(grid.size(), 12u);
    const Segment first_three[] = {{{0.1, 0.17320508075688773}, {0.2, 0.0}},
                                   {{0.4, 0.6928203230275509}, {0.6, 0.6928203230275509}},
                                   {{0.8, 0.0}, {0.9, 0.17320508075688773}}};
    for (int i = 0; i < 3; ++i) {
        expect_near(grid[i].first, first_three[i].first);
        expect_near(grid[i].second, first_three[i].second);
    }

    const auto diamond = diamond_grid_segments();
    ASSERT_EQ(diamond.size(), 8u);
    expect_near(diamond[0].first, {1.4, 1.0392304845413263});
    expect_near(diamond[0].second, {1.9, 1.9052558883257649});
    expect_near(diamond[1].first, {1.6, 1.0392304845413263});
    expect_near(diamond[1].second, {1.1, 1.9052558883257649});

    const Segment guides[] = {
        {{0.25, 0.4330127018922193}, {0.5, 0.0}},
        {{0.25, 0.4330127018922193}, {0.75, 0.4330127018922193}},
        {{0.5, 0.0}, {0.75, 0.4330127018922193}},
        {{2.25, 0.4330127018922193}, {2.5, 0.0}},
        {{2.25, 0.4330127018922193}, {2.75, 0.4330127018922193}},
        {{2.5, 0.0}, {2.75, 0.4330127018922193}},
        {{1.25, 1.299038105676658}, {1.75, 2.1650635094610964}},
        {{1.75, 1.299038105676658}, {1.25, 2.1650635094610964}},
    };
    const auto actual = dominance_guide_segments();
    // Three lines joining edge midpoints in each triangle, and two across the diamond.
    ASSERT_EQ(actual.size(), 8u);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        expect_near(actual[i].first, guides[i].first);
        expect_near(actual[i].second, guides[i].second);
    }
}
