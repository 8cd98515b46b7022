#include "custom_templates/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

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

AxisFromPointsOptions axis_options(PointInput origin = {100, 400}, PointInput end = {500, 400})
{
    return {.label = QStringLiteral("X"),
            .variable = QStringLiteral("SiO2"),
            .min_value = 0.0,
            .max_value = 10.0,
            .scale = CustomAxisScale::LINEAR,
            .origin_scene_point = std::move(origin),
            .end_scene_point = std::move(end)};
}

CustomAxisCalibration axis(double min, double max, CustomAxisScale scale, PointInput origin, PointInput end,
                           QString variable = QStringLiteral("SiO2"))
{
    auto o = axis_options(std::move(origin), std::move(end));
    o.min_value = min;
    o.max_value = max;
    o.scale = scale;
    o.variable = std::move(variable);
    return CustomAxisCalibration::from_points(o);
}

TernaryFromSidesOptions ternary_options()
{
    return {.component_labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
            .component_variables = {QStringLiteral("SiO2"), QStringLiteral("MgO"), QStringLiteral("CaO")},
            .side_ab = {{20, 0}, {80, 0}},
            .side_bc = {{80, 20}, {20, 80}},
            .side_ca = {{0, 80}, {0, 20}}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Axis calibration

TEST(CustomAxisCalibrationTest, DerivesLengthDirectionAndAngleFromTracedPoints)
{
    struct Case {
        PointInput origin, end;
        double length, ux, uy, angle;
    };
    const Case cases[] = {
        {{100, 400}, {500, 400}, 400, 1, 0, 0},
        {{100, 400}, {100, 50}, 350, 0, -1, -90},
        {{100, 400}, {100, 500}, 100, 0, 1, 90},
        {{500, 400}, {100, 400}, 400, -1, 0, 180},
        {{0, 0}, {6, 8}, 10, 0.6, 0.8, std::atan2(8.0, 6.0) * 180.0 / M_PI},
    };
    for (const Case& c : cases) {
        const auto a = axis(0, 10, CustomAxisScale::LINEAR, c.origin, c.end);
        EXPECT_DOUBLE_EQ(a.length, c.length);
        EXPECT_DOUBLE_EQ(a.unit_vector.x, c.ux);
        EXPECT_DOUBLE_EQ(a.unit_vector.y, c.uy);
        EXPECT_DOUBLE_EQ(a.angle_degrees, c.angle);
        EXPECT_NO_THROW(a.validate());
    }
}

TEST(CustomAxisCalibrationTest, ScaleGivenAsTextOrMember)
{
    auto o = axis_options();
    o.min_value = 1;
    o.scale = QStringLiteral("log");
    EXPECT_EQ(CustomAxisCalibration::from_points(o).scale, CustomAxisScale::LOG);
    o.scale = QStringLiteral("LOG");
    EXPECT_EQ(error_of([&] { CustomAxisCalibration::from_points(o); }),
              QStringLiteral("Unsupported custom axis scale: 'LOG'."));
}

TEST(CustomAxisCalibrationTest, RefusesBadInputWithTheFirstFailedCheck)
{
    struct Case {
        const char* what;
        std::function<void(AxisFromPointsOptions&)> change;
        QString message;
    };
    const QString short_line = QStringLiteral("Axis line must be at least 10 scene units long.");
    const Case cases[] = {
        {"exact 10 is enough", [](auto& o) { o.origin_scene_point = {0, 0}, o.end_scene_point = {6, 8}; }, ""},
        {"short line", [](auto& o) { o.origin_scene_point = {0, 0}, o.end_scene_point = {6, 7.9}; }, short_line},
        {"scale before short line",
         [](auto& o) { o.scale = QStringLiteral("ln"), o.end_scene_point = {101, 400}; },
         QStringLiteral("Unsupported custom axis scale: 'ln'.")},
        {"short line before inverted range",
         [](auto& o) { o.end_scene_point = {101, 400}, o.min_value = 20; }, short_line},
        {"equal range", [](auto& o) { o.min_value = 5, o.max_value = 5; },
         QStringLiteral("Axis minimum must be smaller than its maximum.")},
        {"NaN minimum", [](auto& o) { o.min_value = nan_value; },
         QStringLiteral("Axis range values must be finite numbers.")},
        {"infinite maximum", [](auto& o) { o.max_value = inf; },
         QStringLiteral("Axis range values must be finite numbers.")},
        {"log from zero", [](auto& o) { o.scale = CustomAxisScale::LOG, o.min_value = 0, o.max_value = 100; },
         QStringLiteral("Logarithmic axes require positive minimum and maximum values.")},
        {"major tick on log axis",
         [](auto& o) { o.scale = CustomAxisScale::LOG, o.min_value = 1, o.major_tick_interval = 10; },
         QStringLiteral("major_tick_interval is supported only for linear axes.")},
        {"negative major tick on log axis: sign first",
         [](auto& o) { o.scale = CustomAxisScale::LOG, o.min_value = 1, o.major_tick_interval = -1; },
         QStringLiteral("major_tick_interval must be a positive finite number.")},
        {"zero minor tick", [](auto& o) { o.minor_tick_interval = 0; },
         QStringLiteral("minor_tick_interval must be a positive finite number.")},
        {"infinite minor tick", [](auto& o) { o.minor_tick_interval = inf; },
         QStringLiteral("minor_tick_interval must be a positive finite number.")},
        {"tick origin on log axis",
         [](auto& o) { o.scale = CustomAxisScale::LOG, o.min_value = 1, o.tick_origin = 1; },
         QStringLiteral("tick_origin is supported only for linear axes.")},
        {"zero tick origin", [](auto& o) { o.tick_origin = 0; }, ""},
        {"negative tick origin outside the range", [](auto& o) { o.tick_origin = -5; }, ""},
        {"infinite tick origin", [](auto& o) { o.tick_origin = inf; },
         QStringLiteral("tick_origin must be a finite number.")},
        {"origin with three entries", [](auto& o) { o.origin_scene_point = {1, 2, 3}; },
         QStringLiteral("origin_scene_point must contain two coordinates.")},
        {"end with an infinite entry", [](auto& o) { o.end_scene_point = {inf, 2}; },
         QStringLiteral("end_scene_point coordinates must be finite numbers.")},
    };
    for (const Case& c : cases) {
        auto o = axis_options();
        c.change(o);
        const QString got = error_of([&] { CustomAxisCalibration::from_points(o); });
        EXPECT_EQ(got, c.message.isEmpty() ? QStringLiteral("<no error>") : c.message) << c.what;
    }
}

TEST(CustomAxisCalibrationTest, ValidateRechecksOnlyTheLengthOfTheStoredLine)
{
    const auto good = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400});
    auto copy = good;
    copy.unit_vector = {5, 5};
    copy.angle_degrees = 33;
    EXPECT_NO_THROW(copy.validate());

    copy = good;
    copy.length = 400.00001;
    EXPECT_EQ(error_of([&] { copy.validate(); }), QStringLiteral("Axis length does not match its endpoints."));
    copy.length = 400.0000005;
    EXPECT_NO_THROW(copy.validate());
    copy.length = nan_value;
    EXPECT_EQ(error_of([&] { copy.validate(); }), QStringLiteral("Axis length does not match its endpoints."));

    copy = good;
    copy.min_value = 11;
    EXPECT_EQ(error_of([&] { copy.validate(); }), QStringLiteral("Axis minimum must be smaller than its maximum."));
    copy = good;
    copy.major_tick_interval = -2;
    EXPECT_EQ(error_of([&] { copy.validate(); }),
              QStringLiteral("major_tick_interval must be a positive finite number."));
}

// ---------------------------------------------------------------------------
// Ternary calibration

TEST(CustomTernaryCalibrationTest, VerticesAreIntersectionsOfTheTracedSides)
{
    const auto c = CustomTernaryCalibration::from_sides(ternary_options());
    EXPECT_EQ(c.vertices[0], (TemplatePoint{0, 0}));
    EXPECT_EQ(c.vertices[1], (TemplatePoint{100, 0}));
    EXPECT_EQ(c.vertices[2], (TemplatePoint{0, 100}));
    EXPECT_EQ(c.total, 100.0);
    EXPECT_NO_THROW(c.validate());

    // The direction of each traced side does not matter.
    auto swapped = ternary_options();
    std::swap(swapped.side_ab[0], swapped.side_ab[1]);
    std::swap(swapped.side_bc[0], swapped.side_bc[1]);
    std::swap(swapped.side_ca[0], swapped.side_ca[1]);
    EXPECT_EQ(CustomTernaryCalibration::from_sides(swapped).vertices, c.vertices);
}

TEST(CustomTernaryCalibrationTest, NormalisesTextsAndTotal)
{
    auto o = ternary_options();
    o.component_labels[0] = QStringLiteral("  SiO2 ");
    o.component_variables[1] = QStringLiteral("\u3000MgO\u00a0");
    o.total = "50";
    const auto c = CustomTernaryCalibration::from_sides(o);
    EXPECT_EQ(c.component_labels[0], QStringLiteral("SiO2"));
    EXPECT_EQ(c.component_variables[1], QStringLiteral("MgO"));
    EXPECT_EQ(c.total, 50.0);
}

TEST(CustomTernaryCalibrationTest, ReportsFailuresInOrder)
{
    struct Case {
        const char* what;
        std::function<void(TernaryFromSidesOptions&)> change;
        QString message;
    };
    const Case cases[] = {
        {"side of exactly 10", [](auto& o) { o.side_ab = {{0, 0}, {10, 0}}; }, ""},
        {"short side", [](auto& o) { o.side_ab = {{0, 0}, {9.99, 0}}; },
         QStringLiteral("Each ternary side must be at least 10 scene units long.")},
        {"three points", [](auto& o) { o.side_ab = {{0, 0}, {50, 0}, {60, 0}}; },
         QStringLiteral("side_ab must contain two points.")},
        {"second side malformed", [](auto& o) { o.side_bc = {{0, 0}}; },
         QStringLiteral("side_bc must contain two points.")},
        {"infinite start", [](auto& o) { o.side_ab = {{inf, 0}, {80, 0}}; },
         QStringLiteral("side_ab.start coordinates must be finite numbers.")},
        {"point of one coordinate", [](auto& o) { o.side_ca = {{0, 80}, {0}}; },
         QStringLiteral("side_ca.end must contain two coordinates.")},
        {"ab parallel to bc", [](auto& o) { o.side_bc = {{0, 50}, {100, 50}}; },
         QStringLiteral("Traced ternary sides are parallel near vertex B.")},
        {"ab parallel to ca", [](auto& o) { o.side_ca = {{0, 50}, {100, 50}}; },
         QStringLiteral("Traced ternary sides are parallel near vertex A.")},
        {"bc parallel to ca", [](auto& o) { o.side_bc = {{30, 20}, {30, 80}}; },
         QStringLiteral("Traced ternary sides are parallel near vertex C.")},
        {"three parallel sides",
         [](auto& o) { o.side_ab = {{0, 0}, {50, 0}}, o.side_bc = {{0, 10}, {50, 10}}, o.side_ca = {{0, 20}, {50, 20}}; },
         QStringLiteral("Traced ternary sides are parallel near vertex A.")},
        {"concurrent sides",
         [](auto& o) {
             o.side_ab = {{-20, 0}, {20, 0}}, o.side_bc = {{0, -20}, {0, 20}}, o.side_ca = {{-20, -20}, {20, 20}};
         },
         QStringLiteral("Ternary sides must define a non-degenerate triangle.")},
        {"two labels", [](auto& o) { o.component_labels.removeLast(); },
         QStringLiteral("Ternary calibration requires exactly three components.")},
        {"blank label", [](auto& o) { o.component_labels[1] = QStringLiteral("   "); },
         QStringLiteral("Every ternary component requires a visible label.")},
        {"side error before blank label",
         [](auto& o) { o.component_labels[1] = QStringLiteral(" "), o.side_ab = {{0, 0}, {1, 0}}; },
         QStringLiteral("Each ternary side must be at least 10 scene units long.")},
        {"empty variable", [](auto& o) { o.component_variables[2] = QString(); },
         QStringLiteral("Every ternary component requires a variable or formula.")},
        {"zero total", [](auto& o) { o.total = 0; }, QStringLiteral("Ternary total must be a positive finite number.")},
        {"negative total", [](auto& o) { o.total = -5; },
         QStringLiteral("Ternary total must be a positive finite number.")},
        {"NaN total", [](auto& o) { o.total = nan_value; },
         QStringLiteral("Ternary total must be a positive finite number.")},
        {"infinite total", [](auto& o) { o.total = inf; },
         QStringLiteral("Ternary total must be a positive finite number.")},
        {"text total that is no number", [](auto& o) { o.total = "lots"; },
         QStringLiteral("Ternary total must be a positive finite number.")},
    };
    for (const Case& c : cases) {
        auto o = ternary_options();
        c.change(o);
        const QString got = error_of([&] { CustomTernaryCalibration::from_sides(o); });
        EXPECT_EQ(got, c.message.isEmpty() ? QStringLiteral("<no error>") : c.message) << c.what;
    }
}

TEST(CustomTernaryCalibrationTest, ValidateComparesStoredVerticesAndAllowsBlankLabels)
{
    const auto good = CustomTernaryCalibration::from_sides(ternary_options());
    auto copy = good;
    copy.vertices[1].x += 0.001;
    EXPECT_EQ(error_of([&] { copy.validate(); }), QStringLiteral("Ternary vertices do not match the traced sides."));
    copy = good;
    copy.vertices[2].y += 1e-07;
    EXPECT_NO_THROW(copy.validate());
    copy = good;
    copy.vertices[0].x = nan_value;
    EXPECT_EQ(error_of([&] { copy.validate(); }), QStringLiteral("Ternary vertices do not match the traced sides."));

    // Built directly, a label of one blank is not trimmed and passes.
    copy = good;
    copy.component_labels[0] = QStringLiteral(" ");
    EXPECT_NO_THROW(copy.validate());
}

// ---------------------------------------------------------------------------
// Template record

namespace {

CustomDiagramTemplate xy_template(QString name = QStringLiteral("Basalt discrimination"))
{
    auto t = CustomDiagramTemplate::create({.name = std::move(name)});
    t.x_axis = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400});
    t.y_axis = axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100});
    return t;
}

CustomDiagramTemplate ternary_template()
{
    auto t = CustomDiagramTemplate::create(
        {.name = QStringLiteral("AFM"), .diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE});
    t.ternary_calibration = CustomTernaryCalibration::from_sides(ternary_options());
    return t;
}

std::vector<AnnotationPoint> points_of(std::initializer_list<std::initializer_list<double>> list)
{
    std::vector<AnnotationPoint> out;
    for (const auto& values : list) {
        AnnotationPoint p;
        for (double v : values) p.emplace_back(v);
        out.push_back(std::move(p));
    }
    return out;
}

// The fields are assigned after construction, as the builder and the editing do, so
// malformed points reach the checks instead of being refused by the record itself.
LineAnnotation line(QString id, std::initializer_list<std::initializer_list<double>> points)
{
    LineAnnotation l({.id = std::move(id)});
    l.points = points_of(points);
    return l;
}

PolygonAnnotation polygon(QString id, std::initializer_list<std::initializer_list<double>> vertices,
                          QString system = QStringLiteral("cartesian"))
{
    PolygonAnnotation p({.id = std::move(id)});
    p.vertices = points_of(vertices);
    p.coordinate_system = std::move(system);
    return p;
}

TextAnnotation text(QString id, double x, double y)
{
    TextAnnotation t({.text = QStringLiteral("Field"), .id = std::move(id)});
    t.x = x;
    t.y = y;
    return t;
}

}  // namespace

TEST(CustomDiagramTemplateTest, CreateMakesFreshIdsAndUnsharedDefaults)
{
    const auto a = CustomDiagramTemplate::create({.name = QStringLiteral("T")});
    const auto b = CustomDiagramTemplate::create({.name = QStringLiteral("T")});
    EXPECT_NE(a.id, b.id);
    ASSERT_EQ(a.id.size(), 36);
    for (int i : {8, 13, 18, 23}) EXPECT_EQ(a.id[i], u'-');
    EXPECT_EQ(a.id[14], u'4');
    EXPECT_EQ(a.id, a.id.toLower());
    EXPECT_EQ(a.diagram_type, QStringLiteral("custom_xy"));
    EXPECT_TRUE(a.template_geometry->lines.empty() && a.template_geometry->polygons.empty() &&
                a.template_geometry->texts.empty());
    EXPECT_NE(a.template_geometry, b.template_geometry);
    EXPECT_TRUE(a.metadata.is_object() && a.metadata.empty());
    EXPECT_TRUE(a.created_at.endsWith(QStringLiteral("+00:00"))) << a.created_at.toStdString();
    EXPECT_EQ(a.created_at[10], u'T');

    // A given geometry, even an empty one, is the one the template holds.
    auto shared = std::make_shared<CustomTemplateGeometry>();
    const auto c = CustomDiagramTemplate::create({.name = QStringLiteral("T"), .template_geometry = shared});
    EXPECT_EQ(c.template_geometry, shared);
    shared->texts.push_back(text(QStringLiteral("t1"), 1, 1));
    EXPECT_EQ(c.template_geometry->texts.size(), 1u);
}

TEST(CustomDiagramTemplateTest, TimestampFormat)
{
    const QString stamp = utc_timestamp_now();
    // Either "YYYY-MM-DDTHH:MM:SS+00:00" or with ".ffffff" before the offset.
    EXPECT_TRUE(stamp.size() == 25 || stamp.size() == 32) << stamp.toStdString();
    if (stamp.size() == 32) {
        EXPECT_EQ(stamp[19], u'.');
    }
}

TEST(CustomDiagramTemplateTest, EqualityComparesEveryFieldAndGeometryByValue)
{
    const auto a = xy_template();
    auto b = a;
    b.template_geometry = std::make_shared<CustomTemplateGeometry>(*a.template_geometry);
    EXPECT_EQ(a, b);
    b.created_at = QStringLiteral("2020-01-01T00:00:00+00:00");
    EXPECT_NE(a, b);
    b = a;
    b.metadata["k"] = 1;
    EXPECT_NE(a, b);
}

TEST(CustomDiagramTemplateTest, ValidateCompleteChecksInOrder)
{
    struct Case {
        const char* what;
        std::function<void(CustomDiagramTemplate&)> change;
        QString message;
    };
    const Case cases[] = {
        {"valid", [](auto&) {}, ""},
        {"blank name passes", [](auto& t) { t.name = QStringLiteral("  "); }, ""},
        {"empty name", [](auto& t) { t.name.clear(); }, QStringLiteral("Template name is required.")},
        {"type before name", [](auto& t) { t.name.clear(), t.diagram_type = QStringLiteral("xy"); },
         QStringLiteral("Unsupported custom template type: 'xy'.")},
        {"type is case sensitive", [](auto& t) { t.diagram_type = QStringLiteral("CUSTOM_XY"); },
         QStringLiteral("Unsupported custom template type: 'CUSTOM_XY'.")},
        {"registry id is no template type", [](auto& t) { t.diagram_type = QStringLiteral("CUSTOM_TEMPLATE"); },
         QStringLiteral("Unsupported custom template type: 'CUSTOM_TEMPLATE'.")},
        {"only an X axis", [](auto& t) { t.y_axis.reset(); },
         QStringLiteral("Custom XY templates require both X and Y axis calibrations.")},
        {"ternary without calibration", [](auto& t) { t.diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE; },
         QStringLiteral("Custom ternary templates require three traced sides.")},
        {"leftover broken ternary calibration is ignored",
         [](auto& t) {
             auto c = CustomTernaryCalibration::from_sides(ternary_options());
             c.total = -1;
             t.ternary_calibration = c;
         },
         ""},
        {"X axis fails first",
         [](auto& t) {
             t.x_axis->length = 1;
             t.y_axis->min_value = 100;
             t.template_geometry->texts.push_back(text(QStringLiteral("t"), -5, 0));
         },
         QStringLiteral("Axis length does not match its endpoints.")},
        {"then the Y axis", [](auto& t) { t.y_axis->min_value = 100; },
         QStringLiteral("Axis minimum must be smaller than its maximum.")},
        {"then the geometry", [](auto& t) { t.template_geometry->texts.push_back(text(QStringLiteral("t"), -5, 0)); },
         QStringLiteral("text t is outside the calibrated custom template domain.")},
    };
    for (const Case& c : cases) {
        auto t = xy_template();
        c.change(t);
        const QString got = error_of([&] { t.validate_complete(); });
        EXPECT_EQ(got, c.message.isEmpty() ? QStringLiteral("<no error>") : c.message) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Geometry checks

TEST(CustomTemplateGeometryTest, CartesianDomainChecks)
{
    const auto x_lin = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400});
    const auto y_lin = axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100});
    const auto x_log = axis(1, 1000, CustomAxisScale::LOG, {0, 300}, {300, 300});
    const auto y_log = axis(0.1, 100, CustomAxisScale::LOG, {0, 300}, {0, 0});
    const double beyond_max = std::nextafter(10.0, inf);

    struct Case {
        const char* what;
        std::function<void(CustomTemplateGeometry&)> fill;
        bool log_x;
        bool log_y;
        QString message;
    };
    const Case cases[] = {
        {"empty", [](auto&) {}, false, false, ""},
        {"two-point line", [](auto& g) { g.lines.push_back(line("l1", {{0, 0}, {5, 5}})); }, false, false, ""},
        {"one-point line", [](auto& g) { g.lines.push_back(line("l1", {{inf, 0}})); }, false, false,
         "Line l1 requires at least two points."},
        {"line far outside on linear axes", [](auto& g) { g.lines.push_back(line("l1", {{-500, 0}, {5, 900}})); },
         false, false, ""},
        {"line point x = 0 on log X", [](auto& g) { g.lines.push_back(line("line-7", {{10, 1}, {0, 1}})); }, true,
         false, "line line-7 has a non-positive X value on a log axis."},
        {"line point y < 0 on log Y", [](auto& g) { g.lines.push_back(line("l", {{10, 1}, {20, -1}})); }, true, true,
         "line l has a non-positive Y value on a log axis."},
        {"line point with three components", [](auto& g) { g.lines.push_back(line("l", {{1, 1}, {1, 2, 3}})); },
         false, false, "line l must contain two coordinates."},
        {"line point not finite", [](auto& g) { g.lines.push_back(line("l", {{1, 1}, {inf, 2}})); }, false, false,
         "line l coordinates must be finite numbers."},
        {"triangle on the limits",
         [](auto& g) { g.polygons.push_back(polygon("p", {{0, 0}, {10, 0}, {10, 30}})); }, false, false, ""},
        {"vertex a step beyond the maximum",
         [=](auto& g) { g.polygons.push_back(polygon("p", {{0, 0}, {beyond_max, 0}, {10, 30}})); }, false, false,
         "polygon p is outside the calibrated custom template domain."},
        {"two vertices", [](auto& g) { g.polygons.push_back(polygon("p", {{0, 0}, {1, 1}})); }, false, false,
         "Polygon p requires at least three vertices."},
        {"ternary system before count",
         [](auto& g) { g.polygons.push_back(polygon("p", {{0, 0}}, QStringLiteral("ternary"))); }, false, false,
         "Custom template polygons must use cartesian data coordinates."},
        {"extra vertex components are ignored",
         [](auto& g) { g.polygons.push_back(polygon("p", {{0, 0, 7}, {1, 1, 7}, {2, 0, 7}})); }, false, false, ""},
        {"text on the maximum corner", [](auto& g) { g.texts.push_back(text("t", 10, 30)); }, false, false, ""},
        {"text below the minimum", [](auto& g) { g.texts.push_back(text("t", 0, -0.001)); }, false, false,
         "text t is outside the calibrated custom template domain."},
        {"text not finite", [](auto& g) { g.texts.push_back(text("t", inf, 1)); }, false, false,
         "text t coordinates must be finite numbers."},
        {"lines before polygons before texts",
         [](auto& g) {
             g.texts.push_back(text("t", -1, -1));
             g.polygons.push_back(polygon("p", {{0, 0}}));
             g.lines.push_back(line("l", {{0, 0}}));
         },
         false, false, "Line l requires at least two points."},
    };
    for (const Case& c : cases) {
        CustomTemplateGeometry g;
        c.fill(g);
        const auto before = g;
        const auto& x = c.log_x ? x_log : x_lin;
        const auto& y = c.log_y ? y_log : y_lin;
        const QString got = error_of([&] { g.validate_against_axes(x, y); });
        EXPECT_EQ(got, c.message.isEmpty() ? QStringLiteral("<no error>") : c.message) << c.what;
        EXPECT_EQ(g, before) << c.what;
    }
}

TEST(CustomTemplateGeometryTest, TernaryDomainChecksUseARelativeTolerance)
{
    const auto percent = CustomTernaryCalibration::from_sides(ternary_options());
    auto half_options = ternary_options();
    half_options.total = 0.5;
    const auto half = CustomTernaryCalibration::from_sides(half_options);

    struct Case {
        TemplatePoint p;
        bool half_total;
        bool inside;
    };
    const Case cases[] = {
        {{0.0, 100.0}, false, true},   {{-5e-8, 50.0}, false, true}, {{-2e-7, 50.0}, false, false},
        {{60.0, 50.0}, false, false},  {{-5e-10, 0.0}, true, true},  {{-2e-9, 0.0}, true, false},
        {{0.25, 0.25}, true, true},
    };
    for (const Case& c : cases) {
        CustomTemplateGeometry g;
        g.texts.push_back(text("t", c.p.x, c.p.y));
        const QString got = error_of([&] { g.validate_against_ternary(c.half_total ? half : percent); });
        EXPECT_EQ(got, c.inside ? QStringLiteral("<no error>")
                                : QStringLiteral("text t is outside the calibrated ternary domain."))
            << c.p.x << "," << c.p.y;
    }

    CustomTemplateGeometry g;
    g.lines.push_back(line("l", {{10, 10}, {10, 10, 80}}));
    EXPECT_EQ(error_of([&] { g.validate_against_ternary(percent); }),
              QStringLiteral("line l must contain two coordinates."));
    g.lines.clear();
    g.polygons.push_back(polygon("p", {{0, 0}, {1, 0}, {0, 1}}, QStringLiteral("ternary")));
    EXPECT_EQ(error_of([&] { g.validate_against_ternary(percent); }),
              QStringLiteral("Custom ternary template polygons use reduced two-component coordinates."));
}

TEST(CustomTemplateGeometryTest, PlaceholderVariableWarning)
{
    const QString xy_tail =
        QStringLiteral(" parece ser solo un nombre generico. Debe escribir la variable quimica o razon, por ejemplo "
                       "Y/Nb o Yb/Ta.");
    auto t = xy_template();
    t.x_axis = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}, QStringLiteral(" X "));
    EXPECT_EQ(generic_axis_variable_warning(t), QStringLiteral("La variable X") + xy_tail);
    t.x_axis = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}, QStringLiteral("y"));
    t.y_axis = axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100}, QStringLiteral("x"));
    EXPECT_EQ(generic_axis_variable_warning(t), QStringLiteral("La variable X/Y") + xy_tail);
    t.x_axis = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}, QStringLiteral("x1"));
    t.y_axis = axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100}, QStringLiteral("SiO2"));
    EXPECT_EQ(generic_axis_variable_warning(t), QString());
    t.x_axis.reset();
    t.y_axis.reset();
    EXPECT_EQ(generic_axis_variable_warning(t), QString());

    auto tern = ternary_template();
    auto o = ternary_options();
    o.component_variables = {QStringLiteral("a"), QStringLiteral("SiO2"), QStringLiteral("C")};
    tern.ternary_calibration = CustomTernaryCalibration::from_sides(o);
    tern.x_axis = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}, QStringLiteral("x"));
    EXPECT_EQ(generic_axis_variable_warning(tern),
              QStringLiteral("La variable A/C parece ser solo un nombre generico. Debe escribir la variable quimica "
                             "o formula de cada componente."));
    tern.ternary_calibration.reset();
    EXPECT_EQ(generic_axis_variable_warning(tern), QString());
}

TEST(CustomTemplateGeometryTest, NamedCoordinatesAreNoNumbers)
{
    const auto x = axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400});
    const auto y = axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100});
    CustomTemplateGeometry g;
    g.lines.push_back(line("l", {{1, 1}, {2, 2}}));
    g.lines[0].points[1][0] = QStringLiteral("2.5");
    EXPECT_NO_THROW(g.validate_against_axes(x, y));
    g.lines[0].points[1][0] = QStringLiteral("Nb");
    EXPECT_EQ(error_of([&] { g.validate_against_axes(x, y); }), QStringLiteral("line l coordinates must be finite numbers."));
}
