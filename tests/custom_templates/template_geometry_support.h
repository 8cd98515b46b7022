#pragma once
// Small templates shared by the custom template tests.

#include "custom_templates/model.h"

#include <QString>

namespace varonite::testing {

template <class Error = CustomTemplateError, class F>
QString error_of(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

inline CustomAxisCalibration test_axis(double min, double max, CustomAxisScale scale, PointInput origin, PointInput end,
                                       const QString& variable = QStringLiteral("SiO2"))
{
    return CustomAxisCalibration::from_points({.label = QStringLiteral("axis"),
                                               .variable = variable,
                                               .min_value = min,
                                               .max_value = max,
                                               .scale = scale,
                                               .origin_scene_point = std::move(origin),
                                               .end_scene_point = std::move(end)});
}

// X 0..10 over scene x 100..500, Y 0..30 over scene y 400..100 (or log axes 1..1000 / 1..100).
inline CustomDiagramTemplate test_xy_template(bool log_axes = false)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("XY")});
    if (log_axes) {
        t.x_axis = test_axis(1, 1000, CustomAxisScale::LOG, {100, 400}, {500, 400}, QStringLiteral("Zr"));
        t.y_axis = test_axis(1, 100, CustomAxisScale::LOG, {100, 400}, {100, 100}, QStringLiteral("Y"));
    } else {
        t.x_axis = test_axis(0, 10, CustomAxisScale::LINEAR, {100, 400}, {500, 400}, QStringLiteral("SiO2"));
        t.y_axis = test_axis(0, 30, CustomAxisScale::LINEAR, {100, 400}, {100, 100}, QStringLiteral("K2O"));
    }
    return t;
}

// A ternary template: A at (0, 0), B at (100, 0), C at (0, 100), total 100.
inline CustomDiagramTemplate test_ternary_template(double total = 100.0)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("T"), .diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE});
    t.ternary_calibration = CustomTernaryCalibration::from_sides(
        {.component_labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         .component_variables = {QStringLiteral("Ti"), QStringLiteral("Zr"), QStringLiteral("Y")},
         .side_ab = {{0, 0}, {100, 0}},
         .side_bc = {{100, 0}, {0, 100}},
         .side_ca = {{0, 100}, {0, 0}},
         .total = total});
    return t;
}

inline LineAnnotation test_line(QString id, std::vector<AnnotationPoint> points, QString path_kind = "polyline")
{
    return LineAnnotation({.points = std::move(points), .id = std::move(id), .path_kind = std::move(path_kind)});
}

inline PolygonAnnotation test_polygon(QString id, std::vector<AnnotationPoint> vertices, long long z_order = 0)
{
    return PolygonAnnotation({.vertices = std::move(vertices), .id = std::move(id), .z_order = z_order});
}

inline TextAnnotation test_text(QString id, QString text, double x, double y, long long z_order = 0)
{
    return TextAnnotation({.text = std::move(text), .x = x, .y = y, .id = std::move(id), .z_order = z_order});
}

}  // namespace varonite::testing
