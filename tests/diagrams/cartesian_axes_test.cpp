/*
 * Checks the numeric groundwork of the plots: major and minor ticks, tick marks and labels,
 * conversion between data and scene coordinates, ternary coordinates and the resize grip. Most
 * tests are tables of inputs with exact expected doubles, so a change in the order of arithmetic
 * or in rounding can break them even when the result looks the same. Failure has two forms that
 * callers must tell apart: some inputs raise InvalidValueError, while others give an empty list or
 * an empty optional.
 */
#include "core/errors.h"
#include "diagrams/resize_handle.h"
#include "diagrams/ternary.h"
#include "diagrams/tick_layout.h"
#include "diagrams/xy_rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varonite {
namespace {

using Values = std::vector<double>;

TEST(MinorTickValues, MultiplesStrictlyBetweenTheOuterMajors)
{
    struct Case {
        Values majors;
        double interval;
        Values expected;
    };
    // Majors may come in any order, and only the smallest and largest set the range. Majors in
    // between are left out of the result, as 5 is in the first row. A single major, equal majors,
    // or an interval of zero or below gives an empty list.
    const Case cases[] = {
        {{0, 5, 10}, 1.0, {1, 2, 3, 4, 6, 7, 8, 9}},
        {{10, 0, 5}, 1.0, {1, 2, 3, 4, 6, 7, 8, 9}},
        {{0.1, 0.5}, 0.1, {0.2, 0.3, 0.4}},          // 3 x 0.1 delivered as 0.3
        {{0.3, 0.9}, 0.3, {0.6}},                    // 0.8999999999999999 rounds onto the major
        {{0, 1.0000000001}, 0.5, {0.5}},
        {{0.5, 1.5}, 0.4, {0.8, 1.2}},               // multiples of the interval, not offsets
        {{-3, -1}, 0.5, {-2.5, -2.0, -1.5}},
        {{2}, 1.0, {}},
        {{}, 1.0, {}},
        {{2, 2}, 1.0, {}},
        {{0, 10}, 0.0, {}},
        {{0, 10}, -1.0, {}},
    };
    // The comparison is exact, so the ticks must equal the decimal literals and not merely lie
    // close to them.
    for (const Case& c : cases) EXPECT_EQ(minor_tick_values(c.majors, c.interval), c.expected);
}

TEST(MinorTickValues, HostileRangesAreBoundedOrRefused)
{
    // Twelve orders of magnitude of unit steps would hang and exhaust memory.
    EXPECT_TRUE(minor_tick_values({0, 1e12}, 1.0).empty());
    // The interval is valid, but about 1e300 steps would be needed, so the answer is an empty
    // list.
    EXPECT_TRUE(minor_tick_values({0, 1}, 1e-300).empty());
    // 1000 / 0.01 is 100000 steps; without the two outer majors 99999 ticks remain, which must
    // still be delivered.
    EXPECT_EQ(minor_tick_values({0, 1000}, 0.01).size(), 99999u);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(minor_tick_values({0, inf}, 1.0), InvalidValueError);
    // A NaN is detected even between two finite majors, so checking only the ends would not be
    // enough.
    EXPECT_THROW(minor_tick_values({0, NAN, 1}, 1.0), InvalidValueError);
    EXPECT_THROW(minor_tick_values({0, 1}, NAN), InvalidValueError);
}

TEST(TickSegment, DirectionsAndExtent)
{
    using Seg = std::pair<Point, Point>;
    // The direction 0, 1 points away from the plot: outside adds the length, 20 + 7 = 27, and
    // inside subtracts it, 20 - 7 = 13.
    EXPECT_EQ(tick_segment({10, 20}, {0, 1}, 7, u"outside"), (Seg{{10, 20}, {10, 27}}));
    EXPECT_EQ(tick_segment({10, 20}, {0, 1}, 7, u"inside"), (Seg{{10, 20}, {10, 13}}));
    // The full length is shared between the two sides, 3.5 each, so the mark is no longer than the
    // others.
    EXPECT_EQ(tick_segment({10, 20}, {0, 1}, 7, u"both"), (Seg{{10, 16.5}, {10, 23.5}}));
    // Names are matched with their case, and an unknown or empty one is treated as outside by both
    // functions. They have to agree, or the space reserved would not match the mark drawn.
    for (const char16_t* other : {u"Outside", u"diagonal", u""}) {
        EXPECT_EQ(tick_segment({10, 20}, {0, 1}, 7, other), (Seg{{10, 20}, {10, 27}}));
        EXPECT_EQ(outside_tick_extent(7, other), 7);
    }
    EXPECT_EQ(outside_tick_extent(7, u"outside"), 7);
    EXPECT_EQ(outside_tick_extent(7, u"inside"), 0.0);
    EXPECT_EQ(outside_tick_extent(7, u"both"), 3.5);
}

// The majors come before the scale, so a logarithmic axis without ticks has to pass an empty list
// first.
XYAxisSpec axis(double minimum, double maximum, Values majors = {}, AxisScale scale = AxisScale::LINEAR)
{
    return XYAxisSpec{QStringLiteral("axis"), minimum, maximum, scale, std::move(majors)};
}

TEST(CartesianAxes, PlotRectAndUnits)
{
    const Rect plot = xy_plot_rect(864, 662.4);
    // The margins are fixed shares of the size: left 13 % and right 96 % of the width, top 6 % and
    // bottom 86 % of the height. For example 864 x 0.13 = 112.32.
    EXPECT_DOUBLE_EQ(plot.left, 112.32);
    EXPECT_DOUBLE_EQ(plot.top, 39.744);
    EXPECT_DOUBLE_EQ(plot.right, 829.44);
    EXPECT_DOUBLE_EQ(plot.bottom, 569.664);
    EXPECT_EQ(cartesian_plot_area(864, 662.4), plot);
    // Sizes are multiplied by 4/3, so 9 becomes 12; negative sizes are raised to zero.
    EXPECT_EQ(points_to_display_units(9.0), 12.0);
    EXPECT_EQ(points_to_display_units(-3.0), 0.0);
    // A size stored as text is accepted with spaces around it, and 12 becomes 16. Text that is not
    // a number raises an error.
    EXPECT_EQ(points_to_display_units(Record(" 12 ")), 16.0);
    EXPECT_THROW(points_to_display_units(Record("big")), InvalidValueError);
    EXPECT_EQ(to_text(AxisScale::LOG10), "log10");
    EXPECT_EQ(parse_axis_scale(QStringLiteral("linear")), AxisScale::LINEAR);
    EXPECT_THROW(parse_axis_scale(QStringLiteral("Log10")), InvalidValueError);
}

TEST(CartesianAxes, TransformsRoundTripOnLinearAndLogAxes)
{
    const Rect plot{100, 50, 500, 350};
    const XYPlotSpec specs[] = {
        {axis(0, 10), axis(-5, 5)},
        {axis(1, 1000, {}, AxisScale::LOG10), axis(0.01, 100, {}, AxisScale::LOG10)},
    };
    for (const XYPlotSpec& spec : specs) {
        // Both minimums map to the lower left corner, where the scene y is the plot's bottom, 350.
        EXPECT_EQ(data_to_scene_xy({spec.x_axis.minimum, spec.y_axis.minimum}, spec, plot), (Point{100, 350}));
        const Point top_right = data_to_scene_xy({spec.x_axis.maximum, spec.y_axis.maximum}, spec, plot);
        EXPECT_NEAR(top_right.x, 500, 1e-9);
        EXPECT_NEAR(top_right.y, 50, 1e-9);
        // Picks a point off the corners that is positive on the logarithmic axes: 0.5 and 5/7 in
        // the first spec, 3.5 and 100/7 in the second.
        const Point data{spec.x_axis.minimum * 3 + 0.5, spec.y_axis.maximum / 7};
        const Point back = scene_to_data_xy(data_to_scene_xy(data, spec, plot), spec, plot);
        // The tolerance is relative to the value. It would shrink to nothing at zero, which the
        // chosen points avoid.
        EXPECT_NEAR(back.x, data.x, 1e-9 * std::abs(data.x));
        EXPECT_NEAR(back.y, data.y, 1e-9 * std::abs(data.y));
    }
    // Points outside the limits map outside the rectangle; nothing is clamped.
    EXPECT_EQ(data_to_scene_xy({20, 0}, specs[0], plot).x, 900);
}

TEST(CartesianAxes, TransformFailures)
{
    const Rect plot{0, 0, 100, 100};
    const XYPlotSpec log_spec{axis(1, 100, {}, AxisScale::LOG10), axis(0, 1)};
    try {
        data_to_scene_xy({0.0, 0.5}, log_spec, plot);
        // Reached only if nothing was thrown; without it the test would pass when the error is
        // absent.
        FAIL();
    } catch (const InvalidValueError& error) {
        EXPECT_EQ(error.message(), "Logarithmic axis values must be positive");
    }
    EXPECT_THROW(transformed_limits(axis(-1, 10, {}, AxisScale::LOG10)), InvalidValueError);
    // Equal limits and an empty plot rectangle are refused rather than giving infinities.
    EXPECT_THROW(data_to_scene_xy({1, 1}, XYPlotSpec{axis(1, 1), axis(0, 1)}, plot), InvalidValueError);
    EXPECT_THROW(data_to_scene_xy({1, 1}, XYPlotSpec{axis(0, 1), axis(3, 3)}, plot), InvalidValueError);
    // The inverse has to divide by the plot's size, and this rectangle has zero width.
    EXPECT_THROW(scene_to_data_xy({1, 1}, XYPlotSpec{axis(0, 1), axis(0, 1)}, Rect{5, 0, 5, 100}), InvalidValueError);
}

TEST(CartesianAxes, DomainIsInclusiveWithoutTolerance)
{
    const XYPlotSpec spec{axis(0, 10), axis(0, 5)};
    EXPECT_TRUE(point_in_xy_domain({0, 5}, spec));
    EXPECT_TRUE(point_in_xy_domain({10, 0}, spec));
    // No allowance for rounding is made here, so a value computed a hair past the limit counts as
    // outside.
    EXPECT_FALSE(point_in_xy_domain({10.000000001, 0}, spec));
    EXPECT_FALSE(point_in_xy_domain({5, 1}, XYPlotSpec{axis(10, 0), axis(0, 5)}));  // reversed: nothing
}

TEST(CartesianAxes, MinorTicks)
{
    const Values log_minors = logarithmic_minor_ticks(axis(1, 300, {1, 10, 100}, AxisScale::LOG10));
    // The multiples 2 to 9 of each decade, without the majors 10 and 100. They continue past the
    // last major up to the axis maximum, which is itself included, so 300 is listed and 400 is
    // not.
    const Values expected_log{2, 3, 4, 5, 6, 7, 8, 9, 20, 30, 40, 50, 60, 70, 80, 90, 200, 300};
    EXPECT_EQ(log_minors, expected_log);
    EXPECT_EQ(axis_minor_ticks(axis(1, 300, {1, 10, 100}, AxisScale::LOG10)), expected_log);
    // A linear axis simply has no logarithmic minors; only bad limits on a logarithmic axis raise
    // an error.
    EXPECT_TRUE(logarithmic_minor_ticks(axis(1, 300)).empty());
    EXPECT_THROW(logarithmic_minor_ticks(axis(0, 300, {}, AxisScale::LOG10)), InvalidValueError);
    EXPECT_THROW(logarithmic_minor_ticks(axis(1, INFINITY, {}, AxisScale::LOG10)), InvalidValueError);

    // Majors may repeat, and the gap from 0 to 10 is split into five parts by default. The major
    // at 20 lies beyond the axis end of 15, so 12 and 14 are not produced although they would fit
    // on the axis.
    EXPECT_EQ(linear_minor_ticks(axis(0, 15, {0, 10, 20, 10})), (Values{2, 4, 6, 8}));
    EXPECT_EQ(axis_minor_ticks(axis(0, 15, {0, 10, 20, 10})), (Values{2, 4, 6, 8}));
    // Two parts leave one tick in the middle, and one part leaves none.
    EXPECT_EQ(linear_minor_ticks(axis(0, 10, {0, 10}), 2), (Values{5}));
    EXPECT_TRUE(linear_minor_ticks(axis(0, 10, {0, 10}), 1).empty());
    EXPECT_TRUE(linear_minor_ticks(axis(0, 10, {5})).empty());
    EXPECT_TRUE(linear_minor_ticks(axis(1, 10, {1, 10}, AxisScale::LOG10)).empty());
    EXPECT_TRUE(linear_minor_ticks(axis(0, 10, {0, 10}), 1000000000).empty());  // too dense to draw
}

TEST(CartesianAxes, TickLabels)
{
    // Values very close to zero become "0" without a sign, and values very close to a whole number
    // lose their fraction. That closeness grows with the value: 12345678901.5 is written as a
    // whole number, while 2.5 keeps its fraction. Very small values that do not count as zero use
    // an exponent.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},         {-3e-12, "0"},           {-0.0, "0"},          {2.0, "2"},
        {1000.0000000001, "1000"}, {0.1, "0.1"},     {123456.789, "123456.789"}, {0.00001, "1e-05"},
        {-2.0000000001, "-2"}, {1e-9, "1e-09"},      {1000.0, "1000"},      {0.01, "0.01"},
        {1.5e12, "1500000000000"}, {2.5, "2.5"},     {12345678901.5, "12345678902"},
        {1e20, "100000000000000000000"}, {1.23456789012e-7, "1.23456789e-07"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_tick_label(value), text) << value;
    EXPECT_EQ(format_log_tick(1000.0), "1000");
    EXPECT_EQ(format_tick_label(NAN), "nan");
    // The limit itself is excluded: 1e-9 is not near zero, which is why it gets the label 1e-09
    // above.
    EXPECT_FALSE(is_near_zero(1e-9));
    EXPECT_TRUE(is_near_zero(-9.9e-10));
}

TEST(CartesianAxes, SharedLinearZeroOrigin)
{
    EXPECT_TRUE(axes_share_linear_zero_origin({axis(0, 10, {0, 5, 10}), axis(0, 4, {0, 2, 4})}));
    // A zero has to be among the majors of both axes; an axis that merely starts at zero is not
    // enough.
    EXPECT_FALSE(axes_share_linear_zero_origin({axis(0, 10, {5, 10}), axis(0, 4, {0, 2, 4})}));
    // Zero is a tick here but not the axis minimum, so the axes do not meet at it.
    EXPECT_FALSE(axes_share_linear_zero_origin({axis(-5, 5, {-5, 0, 5}), axis(0, 4, {0, 2, 4})}));
    EXPECT_FALSE(
        axes_share_linear_zero_origin({axis(1, 10, {1, 10}, AxisScale::LOG10), axis(0, 4, {0, 2, 4})}));
}

TEST(Ternary, Normalisation)
{
    // Each component is divided by the total, here 100.
    EXPECT_EQ(*normalize_ternary(20, 30, 50), (TernaryPoint{0.2, 0.3, 0.5}));
    const double third = 0.3333333333333333;
    EXPECT_EQ(*normalize_ternary(1, 1, 1), (TernaryPoint{third, third, third}));
    // The compensated total is exactly 0.6; a plain sum would give 0.6000000000000001.
    EXPECT_EQ(*normalize_ternary(0.1, 0.2, 0.3), (TernaryPoint{0.16666666666666669, 0.33333333333333337, 0.5}));
    // A negative component is kept as long as the total is positive: -10 + 60 + 50 = 100.
    EXPECT_EQ(*normalize_ternary(-10, 60, 50), (TernaryPoint{-0.1, 0.6, 0.5}));
    EXPECT_FALSE(normalize_ternary(std::nullopt, 1, 1));
    EXPECT_FALSE(normalize_ternary(INFINITY, 1, 1));
    EXPECT_FALSE(normalize_ternary(1, NAN, 1));
    EXPECT_FALSE(normalize_ternary(0, 0, 0));
    // The total is -3. Dividing would give three positive thirds from negative input, so a total
    // that is not positive is refused.
    EXPECT_FALSE(normalize_ternary(-1, -1, -1));
}

TEST(Ternary, UnitTriangle)
{
    // The three pure components are the corners: the first lower left, the second at the top, the
    // third lower right.
    EXPECT_EQ(*ternary_to_cartesian(100, 0, 0), (CartesianPoint{0.0, 0.0}));
    EXPECT_EQ(*ternary_to_cartesian(0, 100, 0), (CartesianPoint{0.5, 0.8660254037844386}));
    EXPECT_EQ(*ternary_to_cartesian(0, 0, 100), (CartesianPoint{1.0, 0.0}));
    EXPECT_EQ(*ternary_to_cartesian(1, 1, 1), (CartesianPoint{0.5, 0.28867513459481287}));
    // x is half the second share plus the third, 0.15 + 0.5 = 0.65, and y is the second share
    // times the height, 0.3 x 0.8660254.
    EXPECT_EQ(*ternary_to_cartesian(20, 30, 50), (CartesianPoint{0.65, 0.25980762113533157}));
    EXPECT_FALSE(ternary_to_cartesian(0, 0, 0));

    EXPECT_EQ(*cartesian_to_ternary(0.5, 0.28867513459481287),
              (TernaryPoint{33.333333333333336, 33.33333333333333, 33.333333333333336}));
    EXPECT_EQ(*cartesian_to_ternary(0.5, 0.8660254037844386), (TernaryPoint{0.0, 100.0, 0.0}));
    // A point 5e-10 past the corner is accepted and pulled back to exact shares, while 2e-9 past
    // it is refused. The shares add up to 100 unless another total is passed.
    EXPECT_EQ(*cartesian_to_ternary(1.0000000005, 0.0), (TernaryPoint{0.0, 0.0, 100.0}));
    EXPECT_FALSE(cartesian_to_ternary(1.000000002, 0.0));
    EXPECT_EQ(*cartesian_to_ternary(0.45, 0.2598076211353316, 1.0),
              (TernaryPoint{0.39999999999999997, 0.30000000000000004, 0.3}));
}

TEST(Ternary, SceneTriangles)
{
    const TriangleVertices skew{{{0, 0}, {10, 0}, {0, 10}}};
    // The corner positions are weighted by the shares: 0.3 of 10 along x and 0.5 of 10 along y.
    EXPECT_EQ(*ternary_to_triangle(20, 30, 50, skew), (CartesianPoint{3.0, 5.0}));
    EXPECT_EQ(*triangle_to_ternary({3.0, 5.0}, skew), (TernaryPoint{20.0, 30.0, 50.0}));
    EXPECT_EQ(*triangle_to_ternary({3.0, 5.0}, skew, 1.0), (TernaryPoint{0.2, 0.3, 0.5}));

    // An equilateral triangle of side 100 in scene coordinates, where the apex has the smaller y
    // because y grows downwards.
    const TriangleVertices scene{{{10, 110}, {60, 23.397459621556135}, {110, 110}}};
    for (int i = 0; i < 3; ++i) {
        TernaryPoint expected{0.0, 0.0, 0.0};
        // Corner i must give the whole amount to component i, which fixes the order of the
        // vertices.
        expected[i] = 100.0;
        EXPECT_EQ(*triangle_to_ternary(scene[i], scene), expected);
    }
    EXPECT_EQ(*triangle_to_ternary({60.0, 81.13248654051871}, scene),
              (TernaryPoint{33.33333333333333, 33.33333333333333, 33.33333333333334}));
    // The base lies at y = 110, so 111 is just below the triangle.
    EXPECT_FALSE(triangle_to_ternary({60, 111}, scene));
    const TriangleVertices collinear{{{0, 0}, {1, 1}, {2, 2}}};
    EXPECT_FALSE(triangle_to_ternary({1, 1}, collinear));
    // Even a corner is refused, because corners on one line enclose no area and the shares cannot
    // be determined.
    EXPECT_FALSE(triangle_to_ternary({0, 0}, collinear));
}

TEST(ResizeHandle, GripAtTheBottomRightCorner)
{
    const auto [anchor, bounds] = resize_handle_geometry({0.0, 0.0, 864.0, 662.4});
    EXPECT_EQ(anchor, (Point{864.0, 662.4}));
    // A 12 x 12 square that ends at the corner and extends inwards from it.
    EXPECT_EQ(bounds, (Rect{852.0, 650.4, 864.0, 662.4}));
    // Only right and bottom matter; moving the left and top edges leaves the grip where it was.
    EXPECT_EQ(resize_handle_geometry({-50, 300, 864.0, 662.4}).second, bounds);
}

TEST(RoundTicks, LinearStepsOfOneTwoTwoAndAHalfAndFive)
{
    struct Case {
        double minimum;
        double maximum;
        int intervals;
        std::vector<double> expected;
    };
    // Each row expects the finest round step with at most intervals + 1 ticks in range. For
    // 1234..9876 with 3 intervals, a step of 1000 would give eight ticks, while 2000 gives the
    // four that are allowed.
    const Case cases[] = {
        {47.5, 72.4, 5, {50.0, 55.0, 60.0, 65.0, 70.0}},
        {0.0123, 0.0877, 5, {0.02, 0.04, 0.06, 0.08}},
        {0.0, 10.0, 4, {0.0, 2.5, 5.0, 7.5, 10.0}},
        {-3.2, 3.2, 6, {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0}},
        {0.26, 0.74, 5, {0.3, 0.4, 0.5, 0.6, 0.7}},
        {1234.0, 9876.0, 3, {2000.0, 4000.0, 6000.0, 8000.0}},
        {0.0, 1.0, 1, {0.0, 1.0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = round_ticks(c.minimum, c.maximum, false, c.intervals);
        EXPECT_EQ(ticks, c.expected) << c.minimum << ".." << c.maximum << " in " << c.intervals;
        EXPECT_LE(ticks.size(), static_cast<std::size_t>(c.intervals) + 1);
    }
    // No span, no ticks.
    EXPECT_TRUE(round_ticks(5.0, 5.0, false, 5).empty());
    // A NaN limit gives an empty list here, unlike minor_tick_values, which raises an error for
    // it.
    EXPECT_TRUE(round_ticks(std::nan(""), 1.0, false, 5).empty());
    EXPECT_TRUE(round_ticks(-1e308, 1e308, false, 5).empty());  // the span itself overflows
}

TEST(RoundTicks, LogAxesTickDecadesAndThinThem)
{
    EXPECT_EQ(round_ticks(0.7079457843841379, 1412.537544622754, true, 5),
              (std::vector<double>{1.0, 10.0, 100.0, 1000.0}));
    // Seven decades from 1 to 1e6 exceed the four ticks that three intervals allow, so only every
    // second one is kept.
    EXPECT_EQ(round_ticks(0.5, 2e6, true, 3), (std::vector<double>{1.0, 100.0, 10000.0, 1e6}));
    // Fewer than two decades: 1, 2 and 5 times a power of ten.
    EXPECT_EQ(round_ticks(2.0, 8.0, true, 5), (std::vector<double>{2.0, 5.0}));
    // The range crosses a power of ten, so the 1, 2, 5 pattern continues from 0.2 and 0.5 into 1
    // and 2.
    EXPECT_EQ(round_ticks(0.15, 3.0, true, 5), (std::vector<double>{0.2, 0.5, 1.0, 2.0}));
    // Hostile stored ranges stay bounded.
    EXPECT_LE(round_ticks(1e-300, 1e300, true, 5).size(), 6u);
    // A logarithmic range starting at zero gives no ticks, whereas logarithmic_minor_ticks raises
    // an error for it.
    EXPECT_TRUE(round_ticks(0.0, 10.0, true, 5).empty());
}

TEST(RoundTicks, ThinOutUntilTheLabelsStandApart)
{
    // Labels 30 units wide on a 100-unit axis from 0 to 100: steps of 20 would put
    // them 20 apart, so the ticks come 50 apart.
    const auto width = [](double) { return 30.0; };
    // A step of 25 would also be too tight, since 25 units cannot hold a label 30 wide; 50 is the
    // next round step.
    EXPECT_EQ(fitting_round_ticks(0.0, 100.0, false, 5, 100.0, width, 2.0), (std::vector<double>{0.0, 50.0, 100.0}));
    // On a long axis the grid count is the limit.
    EXPECT_EQ(fitting_round_ticks(0.0, 100.0, false, 5, 1000.0, width, 2.0),
              (std::vector<double>{0.0, 20.0, 40.0, 60.0, 80.0, 100.0}));
}

}  // namespace
}  // namespace varonite
