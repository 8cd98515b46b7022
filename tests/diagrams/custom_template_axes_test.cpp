// Ranges, ticks, the fit into the plot area and the Cartesian and ternary frames of
// custom template diagrams.

#include <gtest/gtest.h>

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "diagrams/text_metrics.h"
#include "diagrams/custom_template_rendering.h"
#include "tests/diagrams/custom_template_test_support.h"

#include <cmath>

using namespace varonite;
using namespace varonite::custom_template_testing;

namespace {

// A level axis 100 units long, for tests that care about the values and not about where the axis
// is drawn.
CustomAxisCalibration linear_axis(double min, double max)
{
    return axis(QStringLiteral("v"), min, max, {0, 0}, {100, 0});
}

// Ticks nearer to each other than a relative tolerance merge into one, and the result comes back
// in ascending order.
TEST(CustomTemplateRanges, UniqueSortedTicks)
{
    struct Case {
        std::vector<double> in;
        std::vector<double> out;
    };
    // 0.1 + 0.2 is 0.30000000000000004 as a double and merges with 0.3. In the 6e-13 row the
    // middle value is dropped, and the third is measured against the last one kept, 1.0, so it
    // stays even though it lies just 6e-13 from the dropped one. The row with 1e-300 shows that
    // the tolerance shrinks with the values: near zero nothing is swallowed.
    const Case cases[] = {
        {{}, {}},
        {{5, 1, 5.0, 3}, {1.0, 3.0, 5.0}},
        {{0.3, 0.1 + 0.2, 0.2, 0.1}, {0.1, 0.2, 0.3}},
        {{1.0, 1.0 + 6e-13, 1.0 + 1.2e-12}, {1.0, 1.0 + 1.2e-12}},
        {{1.0, 1.0 + 2e-12}, {1.0, 1.0 + 2e-12}},
        {{0.0, 1e-300}, {0.0, 1e-300}},
    };
    for (const Case& c : cases) EXPECT_EQ(unique_sorted_ticks(c.in), c.out);
    // 0.0 and -0.0 merge; the one first in the input remains.
    const auto merged = unique_sorted_ticks({-0.0, 0.0});
    ASSERT_EQ(merged.size(), 1u);
    // -0.0 == 0.0 holds, so the sign bit has to be read to tell which of the two was kept.
    EXPECT_TRUE(std::signbit(merged[0]));
}

TEST(CustomTemplateRanges, DomainTests)
{
    auto t = square_template();
    // A Cartesian domain includes both ends and has no tolerance: 0 and 70 are inside, while
    // -1e-12 is already out.
    t.x_axis = axis("x", 0.0, 70.0, {0, 100}, {100, 100});
    EXPECT_TRUE(point_in_template_domain({0.0, 5.0}, t));
    EXPECT_TRUE(point_in_template_domain({70.0, 5.0}, t));
    EXPECT_FALSE(point_in_template_domain({-1e-12, 5.0}, t));
    EXPECT_FALSE(point_in_template_domain({NAN, 5.0}, t));

    // A ternary domain does have a tolerance, somewhere between 5e-8 and 2e-7 for this template.
    // It applies to a component below zero and also to the sum: 60 + 40 fits, and 2e-7 more does
    // not.
    const auto tri = ternary_template();
    EXPECT_TRUE(point_in_template_domain({-5e-8, 50.0}, tri));
    EXPECT_FALSE(point_in_template_domain({-2e-7, 50.0}, tri));
    EXPECT_TRUE(point_in_template_domain({60.0, 40.0}, tri));
    EXPECT_FALSE(point_in_template_domain({60.0, 40.0000002}, tri));
    // A small total keeps the floor of the tolerance.
    const auto small = ternary_template(0.5);
    EXPECT_TRUE(point_in_template_domain({-0.9e-9, 0.2}, small));
    EXPECT_FALSE(point_in_template_domain({-1.1e-9, 0.2}, small));

    // A single axis is as strict as the Cartesian domain, and a value that is not finite is never
    // inside.
    const auto a = linear_axis(0, 10);
    EXPECT_TRUE(value_in_axis_domain(0, a));
    EXPECT_TRUE(value_in_axis_domain(10, a));
    EXPECT_FALSE(value_in_axis_domain(10.000001, a));
    EXPECT_FALSE(value_in_axis_domain(INFINITY, a));
    EXPECT_FALSE(value_in_axis_domain(NAN, a));
}

TEST(CustomTemplateRanges, AutomaticAndManualRanges)
{
    const auto lin = linear_axis(0, 100);
    const auto log = axis("v", 0.1, 10000, {0, 0}, {100, 0}, CustomAxisScale::LOG);
    struct Case {
        const CustomAxisCalibration* axis;
        std::vector<double> values;
        double lo;
        double hi;
    };
    // Linear ranges are padded by 5% of the span: 2 to 12 gives 1.5 to 12.5. A lone value has no
    // span, so 5% of its size is used instead (100 gives 95 to 105), and a lone 0 gets 0.5. Log
    // ranges are padded in decades: 1 to 1000 spans 3 and gets 0.15 at each end. A lone 10 is
    // first widened to 10 to 100 and then padded by 0.05, which is also the least padding, as 10
    // to 20 shows.
    const Case automatic[] = {
        {&lin, {}, 0.0, 100.0},
        {&lin, {2.0, 4.0, 12.0}, 1.5, 12.5},
        {&lin, {10.0}, 9.5, 10.5},
        {&lin, {100.0}, 95.0, 105.0},
        {&lin, {0.0}, -0.5, 0.5},
        {&lin, {-40.0}, -42.0, -38.0},
        {&log, {1.0, 1000.0}, std::pow(10.0, -0.15), std::pow(10.0, 3.15)},
        {&log, {10.0}, std::pow(10.0, 0.95), std::pow(10.0, 2.05)},
        {&log, {10.0, 20.0}, std::pow(10.0, 0.95), std::pow(10.0, std::log10(20.0) + 0.05)},
    };
    // The tolerance is relative for large bounds and does not fall below 1e-9 for small ones.
    for (const Case& c : automatic) {
        const auto [lo, hi] = automatic_custom_range(c.values, *c.axis);
        EXPECT_NEAR(lo, c.lo, 1e-9 * std::max(1.0, std::fabs(c.lo)));
        EXPECT_NEAR(hi, c.hi, 1e-9 * std::max(1.0, std::fabs(c.hi)));
    }
    // Only finite values inside the calibration feed an automatic range.
    EXPECT_EQ(custom_axis_range(lin, {NAN, 200.0, -5.0}, true, std::nullopt, std::nullopt), std::pair(0.0, 100.0));

    struct Manual {
        const CustomAxisCalibration* axis;
        std::optional<double> lo, hi;
        std::pair<double, double> range;
    };
    // Missing bounds come from the calibration, but given ones may lie outside it, as 150 to 200
    // does. On a log axis 1 to 5 is widened upwards to 10, and a lower bound that has no logarithm
    // is raised to 1e-300; that range is already wide enough to keep its 5.
    const Manual manual[] = {
        {&lin, std::nullopt, std::nullopt, {0.0, 100.0}},
        {&lin, 20.0, std::nullopt, {20.0, 100.0}},
        {&lin, 150.0, 200.0, {150.0, 200.0}},
        {&lin, 50.0, 40.0, {0.0, 100.0}},  // reversed: both ends revert
        {&lin, NAN, 40.0, {0.0, 40.0}},    // a bound that is not a number counts as absent
        {&lin, 10.0, INFINITY, {10.0, 100.0}},
        {&log, 1.0, 5.0, {1.0, 10.0}},  // at least one decade
        {&log, -3.0, 5.0, {1e-300, 5.0}},
    };
    for (const Manual& m : manual) EXPECT_EQ(custom_axis_range(*m.axis, {}, false, m.lo, m.hi), m.range);
}

// Majors come from a fixed interval where one is set and otherwise from a grid count; minors
// depend on the majors, since a position already taken by a major is left out.
TEST(CustomTemplateTicks, MajorMinorAndIntervalTicks)
{
    // Round values inside the range, never more divisions than the grid count.
    EXPECT_EQ(axis_ticks(linear_axis(-1, 1), 5), (std::vector<double>{-1.0, -0.5, 0.0, 0.5, 1.0}));
    // Three divisions would need steps of a third, which is not a round value, so the step becomes
    // 0.5 and two divisions remain.
    EXPECT_EQ(axis_ticks(linear_axis(0, 1), 3), (std::vector<double>{0.0, 0.5, 1.0}));
    // Two divisions are the least that is drawn, so counts of 0 and 1 behave like 2.
    for (double count : {0.0, 1.0, 2.9}) EXPECT_EQ(axis_ticks(linear_axis(0, 10), count), (std::vector<double>{0, 5, 10}));
    // The count is capped at 20 divisions: 0 to 10 in steps of 0.5 has 21 ticks.
    EXPECT_EQ(axis_ticks(linear_axis(0, 10), 100).size(), 21u);

    auto interval = linear_axis(0, 10);
    // A set interval overrides the grid count, so the 7 has no effect. The end at 10 gets no tick
    // because it is not a multiple of 3.
    interval.major_tick_interval = 3.0;
    EXPECT_EQ(axis_ticks(interval, 7), (std::vector<double>{0, 3, 6, 9}));
    // The origin shifts the whole series: counting from 1 in steps of 3 now reaches 10.
    interval.tick_origin = 1.0;
    EXPECT_EQ(axis_ticks(interval), (std::vector<double>{1, 4, 7, 10}));
    // The last tick comes out slightly above the end of the axis, 0.3, and is kept all the same. A
    // strict comparison with the end would lose the top tick.
    EXPECT_EQ(linear_interval_ticks(linear_axis(0, 0.3), 0.1),
              (std::vector<double>{0.0, 0.1, 0.2, 0.30000000000000004}));

    // Minor ticks: explicit subdivisions without the majors; decades on log axes.
    auto minor = linear_axis(0, 10);
    // The majors stand at 0, 2, 4, 6, 8 and 10 by default, so steps of 1 leave the odd values.
    minor.minor_tick_interval = 1.0;
    EXPECT_EQ(axis_minor_ticks(minor), (std::vector<double>{1, 3, 5, 7, 9}));
    // A linear axis without a minor interval has no minor ticks.
    EXPECT_TRUE(axis_minor_ticks(linear_axis(0, 10)).empty());
    const auto decades = axis("v", 1, 100, {0, 0}, {100, 0}, CustomAxisScale::LOG);
    EXPECT_EQ(axis_ticks(decades), (std::vector<double>{1, 10, 100}));
    EXPECT_EQ(axis_minor_ticks(decades), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 20, 30, 40, 50, 60, 70, 80, 90}));
    auto log_axis = [](double lo, double hi) { return axis("v", lo, hi, {0, 0}, {100, 0}, CustomAxisScale::LOG); };
    // The decades inside, and an end only where it is a round value clear of them;
    // within one decade, round values.
    EXPECT_EQ(axis_ticks(log_axis(2, 500)), (std::vector<double>{2, 10, 100, 500}));
    // 3 and 400 are inside the axis but are not 1, 2 or 5 times a power of ten, so the ends stay
    // unmarked.
    EXPECT_EQ(axis_ticks(log_axis(3, 400)), (std::vector<double>{10, 100}));
    EXPECT_EQ(axis_ticks(log_axis(0.09, 120)), (std::vector<double>{0.1, 1, 10, 100}));
    // 0.5 is the one value of the 1, 2, 5 kind in this range, so even steps of 0.1 are used
    // instead.
    EXPECT_EQ(axis_ticks(log_axis(0.5, 0.8)), (std::vector<double>{0.5, 0.6, 0.7, 0.8}));
    // 0.6 and 0.7 would be log minors, but here they are majors already, so nothing is left.
    EXPECT_TRUE(axis_minor_ticks(log_axis(0.5, 0.8)).empty());
    // 2 and 500 are missing because the rounded ends were marked as majors.
    EXPECT_EQ(axis_minor_ticks(log_axis(2, 500)),
              (std::vector<double>{3, 4, 5, 6, 7, 8, 9, 20, 30, 40, 50, 60, 70, 80, 90, 200, 300, 400}));
    // 20 decades with 8 minors each.
    EXPECT_EQ(axis_minor_ticks(log_axis(1e-10, 1e10)).size(), 160u);
    // This axis spans 21 decades, one more than the limit, and gets no minors; the next one spans
    // exactly 20 and does.
    EXPECT_TRUE(axis_minor_ticks(axis("v", 1e-12, 1e9, {0, 0}, {100, 0}, CustomAxisScale::LOG)).empty());
    EXPECT_FALSE(axis_minor_ticks(axis("v", 1e-11, 1e9, {0, 0}, {100, 0}, CustomAxisScale::LOG)).empty());

    // Far more interval ticks than can be drawn: majors fall back to the equal
    // divisions, minors are left out.
    auto dense = linear_axis(0, 100);
    // A step of 1e-6 over 0 to 100 would mean 1e8 ticks. With the interval set aside, the count of
    // 4 gives steps of 25.
    dense.major_tick_interval = 1e-6;
    dense.minor_tick_interval = 1e-7;
    EXPECT_EQ(axis_ticks(dense, 4), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_TRUE(axis_minor_ticks(dense).empty());

    // The fraction is not clamped: 15 on an axis of 0 to 10 gives 1.5, so points beyond the axis
    // can still be placed.
    EXPECT_EQ(axis_fraction(linear_axis(0, 10), 15), 1.5);
    EXPECT_DOUBLE_EQ(axis_fraction(decades, 10), 0.5);
    // Half way along the axis vector (400, -100) from (100, 400).
    EXPECT_EQ(point_on_axis(axis("v", 0, 10, {100, 400}, {500, 300}), 5), (Point{300, 350}));
    EXPECT_EQ(normalized_template_variable("  SiO2 "), normalized_template_variable("SiO2"));
}

TEST(CustomTemplateFit, PlotAreaSourceRectAndScaling)
{
    const DiagramStyle style;
    const auto square = square_template();
    const Rect area = custom_template_plot_area(864, 662.4, style, square);
    // The margins are shares of the canvas: 0.13 and 0.96 of the width 864, 0.06 and 0.86 of the
    // height 662.4.
    const Rect expected_area{112.32, 39.744, 829.44, 569.664};
    EXPECT_DOUBLE_EQ(area.left, expected_area.left);
    EXPECT_DOUBLE_EQ(area.top, expected_area.top);
    EXPECT_DOUBLE_EQ(area.right, expected_area.right);
    EXPECT_DOUBLE_EQ(area.bottom, expected_area.bottom);

    // The axis vectors are (600, 40) and (40, -450). The rectangle has to cover all four corners
    // of the parallelogram they span: the right edge, 740, comes from the corner opposite the
    // origin, 100 + 600 + 40.
    auto skewed = square_template();
    skewed.x_axis = axis("x", 0, 10, {100, 500}, {700, 540});
    skewed.y_axis = axis("y", 0, 10, {100, 500}, {140, 50});
    EXPECT_EQ(calibrated_template_source_rect(skewed), (Rect{100, 50, 740, 540}));
    skewed.y_axis = axis("y", 0, 10, {60, 520}, {100, 70});  // same vector, elsewhere
    EXPECT_EQ(calibrated_template_source_rect(skewed), (Rect{100, 50, 740, 540}));

    const Rect plot{112.32, 39.744, 829.44, 569.664};
    // Width and height are scaled separately. Across, 717.12 / 640 = 1.1205, and the shift is
    // 112.32 - 100 x 1.1205 = 0.27.
    const auto fitted = scaled_template_for_plot_area(skewed, plot);
    EXPECT_NEAR(fitted.x_axis->origin_scene_point.x, 0.27 + 100 * 1.1205, 1e-9);
    EXPECT_NEAR(fitted.x_axis->end_scene_point.x, 0.27 + 700 * 1.1205, 1e-9);
    const Rect fitted_rect = calibrated_template_source_rect(fitted);
    EXPECT_NEAR(fitted_rect.left, plot.left, 1e-9);
    EXPECT_NEAR(fitted_rect.top, plot.top, 1e-9);
    EXPECT_NEAR(fitted_rect.right, plot.right, 1e-9);
    EXPECT_NEAR(fitted_rect.bottom, plot.bottom, 1e-9);
    // The fitted image size is the plot area, 717.12 by 529.92, rounded to whole pixels.
    EXPECT_EQ(fitted.source_image_size, (ImagePixelSize{717, 530}));
    EXPECT_EQ(fitted.id, skewed.id);
    EXPECT_EQ(skewed.x_axis->origin_scene_point, (TemplatePoint{100, 500}));  // the input is untouched

    // Halves go to the even neighbour; the ternary triangle fills the plot area too.
    const auto tri = scaled_template_for_plot_area(ternary_template(), Rect{0, 0, 300.5, 301.5});
    EXPECT_EQ(tri.source_image_size, (ImagePixelSize{300, 302}));
    const Rect tri_rect = calibrated_template_source_rect(tri);
    EXPECT_NEAR(tri_rect.right, 300.5, 1e-9);
    EXPECT_NEAR(tri_rect.bottom, 301.5, 1e-9);

    // Each coordinate is scaled first and shifted afterwards: y is 100 x 0.8 + 10 = 90. The stored
    // length has to follow, from 100 to 50.
    const auto scaled = scale_axis(*square_template().x_axis, 0.5, 0.8, 20, 10);
    EXPECT_EQ(scaled.origin_scene_point, (TemplatePoint{20, 90}));
    EXPECT_EQ(scaled.length, 50.0);
    // Scaling to a length of 1 makes the axis too short to calibrate, so the call throws instead
    // of returning it.
    EXPECT_THROW(scale_axis(*square.x_axis, 0.01, 0.01), CustomTemplateError);
    EXPECT_EQ(scale_side({{100, 600}, {400, 80}}, 0.5, 0.8, 20, 10), (TemplateSide{{70, 490}, {220, 74}}));

    // Changing the type alone is not enough: the rectangle is then sought from a ternary
    // calibration, and the call fails.
    auto flat = square_template();
    flat.diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE;
    EXPECT_THROW(calibrated_template_source_rect(flat), InvalidValueError);
}

TEST(CustomTemplateFit, RecalibrationKeepsScenePositions)
{
    const DiagramStyle style;
    auto t = square_template();
    t.x_axis = axis("x", 1, 1000, {0, 100}, {300, 100}, CustomAxisScale::LOG);
    const CustomXYTransform calibration(t, false);
    // The visible template covers part of the axes, 10 to 100 and 2 to 8, but must map data to the
    // same scene points as the full calibration, otherwise samples would shift against the traced
    // boundaries.
    const auto visible = visible_template_for_range(t, calibration, {10, 100}, {2, 8});
    const CustomXYTransform shown = display_transform(visible);
    // The last two points lie outside the visible range, and (2000, -1) is outside the x
    // calibration too; both mappings must extend beyond their ends in the same way.
    for (const auto& [x, y] : {std::pair{10.0, 2.0}, {50.0, 5.0}, {3.0, 9.5}, {2000.0, -1.0}}) {
        const auto a = calibration.data_to_scene(x, y);
        const auto b = shown.data_to_scene(x, y);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }
    // After the cut both axes start from one common corner.
    EXPECT_EQ(visible.y_axis->origin_scene_point, visible.x_axis->origin_scene_point);
    // A range narrower than a traced axis may be still displays.
    const auto narrow = visible_template_for_range(t, calibration, {10, 10.001}, {5, 5.0001});
    // Three decades take 300 units, so 10 to 10.001 is about 0.004 units long. scale_axis rejects
    // short axes, while display_transform has to accept them.
    EXPECT_LT(narrow.x_axis->length, MIN_AXIS_LENGTH);
    EXPECT_NO_THROW(display_transform(narrow));
}

// X from (60, 300) to (460, 300) over 0..10, Y from (60, 300) to (60, 40) over 0..100.
CustomDiagramTemplate frame_template()
{
    // One unit of X is 40 scene units and one unit of Y is 2.6, so X value 2 lies at 60 + 80 = 140
    // and Y value 20 at 300 - 52 = 248.
    auto t = square_template();
    t.x_axis = axis("SiO2", 0, 10, {60, 300}, {460, 300});
    t.y_axis = axis("MgO", 0, 100, {60, 300}, {60, 40});
    return t;
}

TEST(CustomTemplateFrame, LeftBottomAndFullBox)
{
    DiagramStyle style;
    const CustomTemplateStyle colours;
    const auto t = frame_template();
    // The order is 6 X grid lines, 6 Y grid lines, the X axis with its 6 ticks, then the Y axis
    // with its 6 ticks: 26 in all. Ticks are 7 long and point away from the plot.
    const auto lines = axis_lines(t, style, colours, 864, 662.4);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[1].start, (Point{140, 300}));  // grid of X value 2
    EXPECT_EQ(lines[1].end, (Point{140, 40}));
    EXPECT_EQ(lines[7].start, (Point{60, 248}));  // grid of Y value 20
    EXPECT_EQ(lines[7].end, (Point{460, 248}));
    EXPECT_EQ(lines[12].kind, "custom_x_axis");
    EXPECT_EQ(lines[14].start, (Point{140, 300}));
    EXPECT_EQ(lines[14].end, (Point{140, 307}));
    EXPECT_EQ(lines[19].kind, "custom_y_axis");
    EXPECT_EQ(lines[21].end, (Point{53, 248}));

    style.frame_mode = FrameMode::FULL_BOX;
    // The full box appends 14 lines and leaves the first 26 in place: the top and right sides at
    // 26 and 27, then 6 ticks along the top and 6 along the right.
    const auto box = axis_lines(t, style, colours, 864, 662.4);
    ASSERT_EQ(box.size(), 40u);
    EXPECT_EQ(box[26].kind, "custom_opposite_axis");
    EXPECT_EQ(box[26].start, (Point{60, 40}));
    EXPECT_EQ(box[27].start, (Point{460, 300}));
    EXPECT_EQ(box[27].end, (Point{460, 40}));
    EXPECT_EQ(box[29].start, (Point{140, 40}));
    EXPECT_EQ(box[29].end, (Point{140, 33}));
    EXPECT_EQ(box[35].end, (Point{467, 248}));

    // Minor ticks, grid off, and counts from the configuration.
    style.frame_mode = FrameMode::LEFT_BOTTOM;
    style.show_grid = false;
    CustomTemplateConfig config;
    // Four divisions of 0 to 10 give steps of 2.5 and 5 ticks; ten divisions of 0 to 100 give 11.
    config.x_grid_count = 4;
    config.y_grid_count = 10;
    const auto counted = axis_lines(t, style, colours, 864, 662.4, &config);
    EXPECT_EQ(counted.front().kind, "custom_x_axis");
    EXPECT_EQ(of_kind(counted, "custom_tick").size(), 5u + 11u);

    // Skewed axes: ticks perpendicular to their axis, grid parallel to the other axis.
    style.show_grid = true;
    style.frame_mode = FrameMode::FULL_BOX;
    // The X axis runs along (400, -50) and the Y axis along (30, -300), so neither is level or
    // upright and they do not meet at a right angle.
    auto skewed = square_template();
    skewed.x_axis = axis("x", 0, 10, {100, 400}, {500, 350});
    skewed.y_axis = axis("y", 0, 10, {100, 400}, {130, 100});
    CustomTemplateConfig halves;
    halves.x_grid_count = 2;
    const auto mid = axis_lines(skewed, style, colours, 864, 662.4, &halves);
    const auto mid_ticks = of_kind(mid, "custom_tick");
    EXPECT_EQ(mid_ticks[1]->start, (Point{300, 375}));
    // The perpendicular to the X axis is (50, 400) / 403.1; 7 units along it add (0.868, 6.946) to
    // (300, 375).
    EXPECT_NEAR(mid_ticks[1]->end.x, 300.868, 1e-3);
    EXPECT_NEAR(mid_ticks[1]->end.y, 381.946, 1e-3);
    // The grid line adds the whole Y vector to the tick's foot: (300 + 30, 375 - 300).
    EXPECT_EQ(mid[1].end, (Point{330, 75}));
    const auto opposite = of_kind(mid, "custom_opposite_tick");
    // The opposite tick starts at (330, 75), where the grid line ends, and points the other way by
    // the same (0.868, 6.946).
    EXPECT_NEAR(opposite[1]->end.x, 329.132, 1e-3);
    EXPECT_NEAR(opposite[1]->end.y, 68.054, 1e-3);
}

TEST(CustomTemplateFrame, AxisTexts)
{
    DiagramStyle style;
    style.tick_label_font_size = 9.0;
    style.axis_title_font_size = 10.0;
    const CustomTemplateStyle colours;
    const auto texts = axis_texts(frame_template(), style, colours, {0, 0, 864, 662.4}, 1.0);
    // The X title with its 6 labels, then the Y title with its 6 labels, so the Y part starts at
    // index 7.
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts[0].kind, "custom_axis_label");
    EXPECT_EQ(texts[0].text_id, "x_axis_title");
    // Half a 10 pt title's line (10 x 4/3 x 1.2 / 2 = 8) beyond the title distance, so
    // that the centred title clears the tick labels.
    EXPECT_NEAR(texts[0].position.y, 300 + 33.2 + 8.0, 1e-9);
    EXPECT_EQ(texts[0].position.x, 260.0);
    EXPECT_TRUE(texts[0].draggable);
    EXPECT_EQ(texts[2].text, "2");
    // 311 is the axis at 300 plus the tick of 7 and a padding of 4; on the Y side the same 11
    // gives 49.
    EXPECT_EQ(texts[2].position, (Point{140, 311}));
    EXPECT_EQ(texts[2].anchor, "top");
    EXPECT_EQ(texts[7].rotation, -90.0);
    // The y-axis title stands beyond the widest of its level tick labels (three
    // characters at 9 pt: 3 x 0.58 x 12 = 20.88 units) instead of a label's height
    // (1.35 x 12 = 16.2), so it never lies over them.
    EXPECT_NEAR(texts[7].position.x, 60 - (33.2 - 16.2 + 20.88 + 8.0), 1e-9);
    EXPECT_EQ(texts[9].anchor, "right");
    EXPECT_EQ(texts[9].position, (Point{49, 248}));
    const Rect y_title = render_text_bounds(texts[7]);
    // The loop starts after the Y title at 7, so it covers the Y labels. Two boxes are apart as
    // soon as one of the four comparisons holds.
    for (std::size_t i = 8; i < texts.size(); ++i) {
        const Rect label = render_text_bounds(texts[i]);
        EXPECT_TRUE(y_title.right <= label.left || label.right <= y_title.left || y_title.bottom <= label.top
                    || label.bottom <= y_title.top)
            << "the y-axis title covers tick label " << texts[i].text.toStdString();
    }

    style.tick_direction = TickDirection::INSIDE;
    // An inward tick takes no room outside, so just the padding of 4 remains. The text scale
    // doubles the 9 pt font but leaves the positions alone.
    const auto inside = axis_texts(frame_template(), style, colours, {0, 0, 864, 662.4}, 2.0);
    EXPECT_EQ(inside[2].position, (Point{140, 304}));
    EXPECT_EQ(inside[2].font_size, 18.0);
    EXPECT_EQ(axis_title_padding(style), 6.0);
    // The label padding grows with the font: 4 at 9 pt and 6 at 18 pt.
    style.tick_label_font_size = 18.0;
    EXPECT_EQ(axis_tick_label_padding(style), 6.0);
}

TEST(CustomTemplateTernaryFrame, LinesAndTexts)
{
    DiagramStyle style;
    const CustomTemplateStyle colours;
    const auto tri = ternary_template();
    const auto& calibration = *tri.ternary_calibration;
    const auto lines = ternary_axis_lines(calibration, style, colours);
    // 3 sides, then 3 grid lines and 3 ticks for each of the inner fractions 0.2, 0.4, 0.6 and
    // 0.8. The ticks begin at index 15, one for each side per fraction.
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[3].start, (Point{0, 80}));  // component A at 0.2
    EXPECT_EQ(lines[3].end, (Point{80, 0}));
    EXPECT_EQ(lines[15].start, (Point{0, 80}));  // first tick, side C to A
    EXPECT_EQ(lines[15].end, (Point{-7, 80}));
    EXPECT_EQ(lines[16].end, (Point{20, -7}));
    // The third side is the slanted one, so its outward tick of 7 splits evenly between x and y.
    EXPECT_NEAR(lines[17].end.x, 80 + 7 * std::sqrt(0.5), 1e-9);
    style.show_grid = false;
    // With both the grid and the ticks off, the three sides remain.
    EXPECT_EQ(ternary_axis_lines(calibration, style, colours, 5, false).size(), 3u);
    style.show_grid = true;
    // Counts below 2 are raised to 2, which leaves one inner fraction: 3 sides, 3 grid lines and 3
    // ticks.
    for (double count : {2.0, 1.0, 0.0, -3.0}) EXPECT_EQ(ternary_axis_lines(calibration, style, colours, count).size(), 9u);
    // 25 is capped at 20 divisions, hence 19 inner fractions.
    EXPECT_EQ(ternary_axis_lines(calibration, style, colours, 25).size(), 3u + 2 * 3 * 19);

    const auto texts = ternary_axis_texts(calibration, style, colours, 0.5, 3);
    // 3 vertex titles come first, then 3 numbers for each of the two inner fractions.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0].text, "A");
    EXPECT_EQ(texts[0].tooltip, "A: SiO2");  // the vertex by its label and column
    EXPECT_EQ(texts[0].annotation_id, "custom_ternary_axis_0");
    EXPECT_EQ(texts[0].font_size, 6.0);
    // Numbers are shown with ten significant digits, so a third of 100 does not run on to the full
    // length of a double.
    EXPECT_EQ(texts[3].text, "33.33333333");
    EXPECT_EQ(texts[4].text, "66.66666667");
    // The whole number stands beyond 7 of tick plus a gap of 4, not only its centre.
    EXPECT_EQ(texts[3].position.y, 66.66666666666667);
    EXPECT_NEAR(render_text_bounds(texts[3]).right, -11.0, 1e-9);
    EXPECT_EQ(ternary_axis_texts(calibration, style, colours, 1.0, 5, false).size(), 3u);
    // Titles sit 16 units beyond their vertex, on the line from the centroid.
    const double d = std::hypot(texts[1].position.x - 100, texts[1].position.y);
    EXPECT_NEAR(d, 16.0, 1e-9);

    auto t = ternary_template();
    struct Switch {
        const char* json;
        bool visible;
    };
    // Ticks are hidden by a JSON false alone; a missing key, a 0 or the string "false" leaves them
    // visible.
    for (const Switch& s : {Switch{"{}", true}, {R"({"ternary_ticks_visible": true})", true},
                            {R"({"ternary_ticks_visible": 0})", true}, {R"({"ternary_ticks_visible": "false"})", true},
                            {R"({"ternary_ticks_visible": false})", false}}) {
        t.metadata = parse_json(QByteArray(s.json));
        EXPECT_EQ(ternary_ticks_visible(t), s.visible) << s.json;
    }
}

}  // namespace

// The fixed ranges of the official templates, and a few more: the ends stay, the ticks
// fall on round values inside (1, 2, 2.5 or 5 times a power of ten), no more divisions
// than the grid count.
TEST(CustomTemplateTicks, FixedRangesAreTickedAtRoundValues)
{
    auto linear = [](double lo, double hi) { return axis("v", lo, hi, {0, 0}, {100, 0}); };
    auto log = [](double lo, double hi) { return axis("v", lo, hi, {0, 0}, {100, 0}, CustomAxisScale::LOG); };
    struct Case {
        CustomAxisCalibration axis;
        double count;
        std::vector<double> ticks;
    };
    // What is limited is the number of divisions between ticks that fit, not the span divided by
    // the step. From 0.5 to 1.9 a fifth of the span is 0.28, yet 0.25 is accepted because 0.5 to
    // 1.75 makes just 5 divisions. From 45 to 78 a step of 5 would make 6, so 10 is taken. On log
    // axes a round end must also stand clear of its neighbouring decade.
    const Case cases[] = {
        {linear(45, 78), 5, {50, 60, 70}},             // Ewart, Peccerillo-Taylor: not 51.6, 58.2, 64.8
        {linear(0, 7), 5, {0, 2, 4, 6}},               // not 1.4, 2.8
        {linear(0, 24), 5, {0, 5, 10, 15, 20}},        // Hansen: not 4.8, 9.6, 14.4
        {linear(0, 500), 5, {0, 100, 200, 300, 400, 500}},
        {linear(35, 76), 5, {40, 50, 60, 70}},         // Wilson: not 43.2, 51.4
        {linear(0.5, 1.9), 5, {0.5, 0.75, 1.0, 1.25, 1.5, 1.75}},  // not 0.78, 1.06
        {linear(-0.1, 0.3), 5, {-0.1, 0.0, 0.1, 0.2, 0.3}},  // not -0.02, 0.06
        {linear(48, 80), 4, {50, 60, 70, 80}},
        {linear(0, 1), 20, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75,
                            0.8, 0.85, 0.9, 0.95, 1}},
        {log(0.09, 3), 5, {0.1, 1}},                   // Hollocher: no "0.09" against "0.1"
        {log(0.4, 80), 5, {1, 10}},
        {log(1, 20), 5, {1, 10, 20}},                  // Pearce & Norry: the round top end is marked
        {log(0.05, 100), 5, {0.05, 0.1, 1, 10, 100}},  // Pearce 1984: so is a round lower end
        {log(0.01, 100), 5, {0.01, 0.1, 1, 10, 100}},  // Gorton & Schandl
        {log(2, 8), 5, {2, 5}},                        // within a decade: 1, 2 and 5 times a power of ten
    };
    // The vectors are compared without tolerance, so a tick must be the very double its decimal
    // literal gives: 3 x 0.05 as a plain product is 0.15000000000000002 and would not match 0.15.
    for (const Case& c : cases)
        EXPECT_EQ(axis_ticks(c.axis, c.count), c.ticks) << c.axis.min_value << " to " << c.axis.max_value;
}
