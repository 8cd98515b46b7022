/*
 * Checks the mapping between data values and scene points for templates calibrated by two traced
 * axes or by a triangle's three sides. The helpers build a valid template from a few scene points;
 * a test then uses it as it is or spoils one field of it, hands it to a transform and compares
 * mapped points or the text of the error. Most constructions take a flag that turns the full
 * template check on or off, and several tests run both settings to show which checks remain and
 * which error is reported first.
 */
#include "custom_templates/transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;

namespace {

// Runs the callable and gives back the message of a CustomTemplateError. The marker returned when
// nothing is thrown makes a missing error show up as an ordinary text mismatch. An exception of
// another type is not caught here, so it fails the test instead of passing for a refusal.
template <class F>
QString error_of(F&& f)
{
    try {
        f();
    } catch (const CustomTemplateError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

CustomAxisCalibration axis(double min, double max, CustomAxisScale scale, PointInput origin, PointInput end)
{
    return CustomAxisCalibration::from_points({.label = QStringLiteral("axis"),
                                               .variable = QStringLiteral("v"),
                                               .min_value = min,
                                               .max_value = max,
                                               .scale = scale,
                                               .origin_scene_point = std::move(origin),
                                               .end_scene_point = std::move(end)});
}

CustomDiagramTemplate xy(CustomAxisCalibration x, CustomAxisCalibration y)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("XY")});
    t.x_axis = std::move(x);
    t.y_axis = std::move(y);
    return t;
}

CustomDiagramTemplate perpendicular()
{
    return xy(axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}),
              axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100}));
}

// The sides are traced in a ring, A to B, B to C, C to A, so each side's end has to be the next
// one's start. Corner A is where side_ab starts, and the component values at a point add up to
// total.
CustomDiagramTemplate ternary(SideInput ab, SideInput bc, SideInput ca, double total = 100.0)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("T"), .diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE});
    t.ternary_calibration = CustomTernaryCalibration::from_sides(
        {.component_labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         .component_variables = {QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")},
         .side_ab = std::move(ab),
         .side_bc = std::move(bc),
         .side_ca = std::move(ca),
         .total = total});
    return t;
}

// Corners are A (0, 0), B (100, 0) and C (0, 100). With a total of 100, scene x therefore reads
// directly as B and scene y as C, which lets expected values be worked out by eye.
CustomDiagramTemplate right_triangle(double total = 100.0)
{
    return ternary({{0, 0}, {100, 0}}, {{100, 0}, {0, 100}}, {{0, 100}, {0, 0}}, total);
}

void expect_point(const TemplatePoint& got, double x, double y, double tolerance = 1e-9)
{
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
}

}  // namespace

TEST(CustomXYTransformTest, PerpendicularAxesRoundTripAndExtrapolate)
{
    // The X vector is (400, 0) and the Y vector (0, -300), since scene y grows downwards; their
    // cross product is 400 * -300 = -120000. The value (5, 15) lies halfway along both, at (100 +
    // 200, 400 - 150). These fractions are exact in binary, so the points can be compared without
    // a tolerance.
    const CustomXYTransform t(perpendicular());
    EXPECT_EQ(t.determinant(), -120000.0);
    EXPECT_EQ(t.data_to_scene(5, 15), (TemplatePoint{300, 250}));
    EXPECT_EQ(t.scene_to_data({300, 250}), (TemplatePoint{5, 15}));
    EXPECT_EQ(t.data_to_scene(0, 0), (TemplatePoint{100, 400}));
    EXPECT_EQ(t.data_to_scene(10, 30), (TemplatePoint{500, 100}));
    // Scene x 700 is 600 past the origin, 1.5 times the axis length, so it reads 15: values beyond
    // an axis's end are extrapolated, not clamped.
    EXPECT_EQ(t.scene_to_data({700, 400}), (TemplatePoint{15, 0}));
}

TEST(CustomXYTransformTest, SkewedAxesAndAYAxisTracedElsewhere)
{
    const CustomXYTransform skewed(xy(axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}),
                                      axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {150, 100})));
    expect_point(skewed.data_to_scene(0, 30), 150, 100);
    expect_point(skewed.data_to_scene(10, 30), 550, 100);
    // The Y vector (50, -300) leans. Scene y 250 is half of it, which already shifts x by 25; the
    // remaining 200 of 225 is half the X vector, hence 5 and 15.
    expect_point(skewed.scene_to_data({325, 250}), 5, 15);

    // Only the Y axis's vector counts; the X axis's start is the data origin.
    const CustomXYTransform offset(xy(axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}),
                                      axis(0, 30, CustomAxisScale::LINEAR, {90, 410}, {90, 110})));
    expect_point(offset.data_to_scene(0, 0), 100, 400);
    expect_point(offset.data_to_scene(0, 30), 100, 100);
}

TEST(CustomXYTransformTest, LogarithmicAxis)
{
    // Three decades over 300 scene units make 100 units a decade: 10 lies at x = 100, and x = -100
    // reads 0.1.
    const CustomXYTransform t(xy(axis(1, 1000, CustomAxisScale::LOG, {0, 300}, {300, 300}),
                                 axis(0, 100, CustomAxisScale::LINEAR, {0, 300}, {0, 0})));
    expect_point(t.data_to_scene(10, 50), 100, 150);
    expect_point(t.scene_to_data({200, 150}), 100, 50, 1e-9);
    expect_point(t.scene_to_data({-100, 300}), 0.1, 0, 1e-12);
    expect_point(t.scene_to_data({600, 300}), 1000000, 0, 1e-6);
    // NaN is in the list because it compares false with every number, so a plain "less than or
    // equal to zero" test would let it through.
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(error_of([&] { t.data_to_scene(bad, 50); }),
                  QStringLiteral("Logarithmic custom-template coordinates must be positive."));
    // Positive values below the axis minimum stay valid: log10(0.5) is about -0.301, which puts x
    // near -30.1.
    EXPECT_LT(t.data_to_scene(0.5, 50).x, 0.0);
}

TEST(CustomXYTransformTest, ParallelAxesAreRefusedInBothModes)
{
    const QString parallel = QStringLiteral("Custom XY axes cannot be parallel or nearly parallel.");
    const auto x = axis(0, 1, CustomAxisScale::LINEAR, {0, 0}, {100, 0});
    for (bool validate : {true, false}) {
        EXPECT_EQ(error_of([&] { CustomXYTransform(xy(x, axis(0, 1, CustomAxisScale::LINEAR, {0, 0}, {200, 0})),
                                                   validate); }),
                  parallel);
        EXPECT_EQ(error_of([&] {
                      // Nearly parallel: the determinant is 100 * 5e-12 = 5e-10, below the 1e-9
                      // threshold though not zero.
                      CustomXYTransform(xy(x, axis(0, 1, CustomAxisScale::LINEAR, {0, 0}, {200, 5e-12})), validate);
                  }),
                  parallel);
    }
    // An X vector of length 16 scales the Y vector's height by a power of two, so the
    // determinant is exactly 1e-9 or the next smaller double: the threshold itself
    // passes in either orientation, the value below it is refused.
    const auto x16 = axis(0, 1, CustomAxisScale::LINEAR, {0, 0}, {16, 0});
    // The X vector has no vertical part, so the determinant is 16 * (determinant / 16) and the 20
    // drops out.
    auto with_determinant = [&](double determinant) {
        return xy(x16, axis(0, 1, CustomAxisScale::LINEAR, {0, 0}, {20, determinant / 16.0}));
    };
    const double below = std::nextafter(1e-9, 0.0);
    EXPECT_NO_THROW(CustomXYTransform(with_determinant(1e-9), false));
    EXPECT_NO_THROW(CustomXYTransform(with_determinant(-1e-9), false));
    EXPECT_EQ(error_of([&] { CustomXYTransform(with_determinant(below), false); }), parallel);
    EXPECT_EQ(error_of([&] { CustomXYTransform(with_determinant(-below), false); }), parallel);
}

TEST(CustomXYTransformTest, ValidationModes)
{
    // An empty name and a polygon vertex outside the axes: refused by the full check,
    // mapped normally with geometry validation off.
    auto t = perpendicular();
    t.name.clear();
    t.template_geometry->polygons.push_back(
        PolygonAnnotation({.vertices = {{0.0, 0.0}, {50.0, 0.0}, {0.0, 50.0}}, .id = QStringLiteral("p")}));
    EXPECT_EQ(error_of([&] { CustomXYTransform(t, true); }), QStringLiteral("Template name is required."));
    EXPECT_EQ(CustomXYTransform(t, false).data_to_scene(5, 15), (TemplatePoint{300, 250}));

    auto only_x = perpendicular();
    only_x.y_axis.reset();
    const QString both = QStringLiteral("Custom XY templates require both X and Y axis calibrations.");
    EXPECT_EQ(error_of([&] { CustomXYTransform(only_x, false); }), both);
    EXPECT_EQ(error_of([&] { CustomXYTransform(only_x, true); }), both);
    // With two faults present, the missing name is reported first: the full check runs before the
    // one for both axes.
    only_x.name.clear();
    EXPECT_EQ(error_of([&] { CustomXYTransform(only_x, true); }), QStringLiteral("Template name is required."));

    // With validation off the axes are still checked.
    auto broken = perpendicular();
    // The stored length no longer agrees with the endpoints, which lie 300 apart.
    broken.y_axis->length = 1.0;
    EXPECT_EQ(error_of([&] { CustomXYTransform(broken, false); }),
              QStringLiteral("Axis length does not match its endpoints."));
}

TEST(CustomTemplateTransformTest, FactoryPicksTheKindByTypeKey)
{
    EXPECT_TRUE(std::holds_alternative<CustomTernaryTransform>(custom_template_transform(right_triangle())));
    EXPECT_TRUE(std::holds_alternative<CustomXYTransform>(custom_template_transform(perpendicular())));

    auto odd = perpendicular();
    odd.diagram_type = QStringLiteral("xy");
    EXPECT_EQ(error_of([&] { custom_template_transform(odd); }),
              QStringLiteral("Unsupported custom template type: 'xy'."));
    // Without the full check an unknown type key is not refused, and this one yields the XY
    // transform.
    EXPECT_TRUE(std::holds_alternative<CustomXYTransform>(custom_template_transform(odd, false)));
}

TEST(CustomTernaryTransformTest, ConstructionChecks)
{
    auto cartesian = perpendicular();
    // The empty name shows that the type is tested before the full check; otherwise validate =
    // true would report the name.
    cartesian.name.clear();
    for (bool validate : {true, false})
        EXPECT_EQ(error_of([&] { CustomTernaryTransform(cartesian, validate); }),
                  QStringLiteral("Custom ternary transform requires a ternary template."));

    auto no_calibration = right_triangle();
    no_calibration.ternary_calibration.reset();
    const QString sides = QStringLiteral("Custom ternary templates require three traced sides.");
    EXPECT_EQ(error_of([&] { CustomTernaryTransform(no_calibration, false); }), sides);
    EXPECT_EQ(error_of([&] { CustomTernaryTransform(no_calibration, true); }), sides);
    no_calibration.name.clear();
    EXPECT_EQ(error_of([&] { CustomTernaryTransform(no_calibration, true); }),
              QStringLiteral("Template name is required."));

    // The calibration is checked in both modes.
    auto broken = right_triangle();
    broken.ternary_calibration->total = 0.0;
    EXPECT_EQ(error_of([&] { CustomTernaryTransform(broken, false); }),
              QStringLiteral("Ternary total must be a positive finite number."));
}

TEST(CustomTernaryTransformTest, BarycentricMapping)
{
    const CustomTernaryTransform t(right_triangle());
    expect_point(t.data_to_scene(100, 0), 0, 0);
    expect_point(t.data_to_scene(0, 100), 100, 0);
    expect_point(t.data_to_scene(0, 0), 0, 100);
    // C is what A and B leave of the total: 100 - 20 - 30 = 50. The point is then 0.2 A + 0.3 B +
    // 0.5 C = (30, 50).
    expect_point(t.data_to_scene(20, 30), 30, 50);
    expect_point(t.scene_to_data({30, 50}), 20, 30);
    // Outside the triangle the values still add up to the total: B 80 and C 80 leave A at -60.
    expect_point(t.scene_to_data({80, 80}), -60, 80);
    expect_point(t.data_to_scene(-10, 0), 0, 110);
    expect_point(CustomTernaryTransform(right_triangle(1.0)).scene_to_data({30, 50}), 0.2, 0.3);

    // Apex up as drawn on screen: the orientation does not matter.
    const CustomTernaryTransform up(ternary({{200, 50}, {50, 310}}, {{50, 310}, {350, 310}}, {{350, 310}, {200, 50}}));
    expect_point(up.scene_to_data({200, 50}), 100, 0);
    expect_point(up.scene_to_data({50, 310}), 0, 100);
    expect_point(up.scene_to_data({350, 310}), 0, 0);
    // This is the centroid, with y = (50 + 310 + 310) / 3, so each component takes a third of the
    // total.
    expect_point(up.scene_to_data({200, 670.0 / 3.0}), 100.0 / 3.0, 100.0 / 3.0);
}

TEST(CustomTernaryTransformTest, PointInDomainTolerance)
{
    const CustomTernaryTransform percent(right_triangle());
    const CustomTernaryTransform half(right_triangle(0.5));
    // Points just inside and just outside an edge. Each case points to a transform declared above,
    // which has to outlive the table.
    struct Case {
        const CustomTernaryTransform* t;
        TemplatePoint p;
        bool inside;
    };
    // The points at (60, 40) test the sloping edge, where A is 100 - x - y: 40.0000002 makes A
    // about -2e-7 and is refused, 40.00000005 makes it about -5e-8 and passes. The margin depends
    // on the total: on the same triangle, x = -2e-9 is already outside for a total of 0.5, while
    // -5e-8 is still inside for 100.
    const Case cases[] = {
        {&percent, {-5e-8, 0}, true},     {&percent, {-2e-7, 0}, false},         {&percent, {60, 40}, true},
        {&percent, {60, 40.0000002}, false}, {&percent, {60, 40.00000005}, true}, {&half, {-5e-10, 0}, true},
        {&half, {-2e-9, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.t->point_in_domain(c.p), c.inside) << c.p.x << "," << c.p.y;
}
