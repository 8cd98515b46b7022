/*
 * Builds the inputs of a custom template render in memory and filters its output. axis() ties two
 * data values to two scene points, and square_template() calls it for both axes, while
 * ternary_template() calibrates from three sides instead. The of_kind() overloads then pick drawn
 * items by their kind string.
 */
#pragma once
// Small templates, diagrams and samples shared by the custom template rendering tests.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "custom_templates/model.h"
#include "diagrams/custom_template_rendering.h"
#include "tests/support/render_points.h"

#include <initializer_list>
#include <utility>

namespace varonite::custom_template_testing {

// The origin point belongs to min and the end point to max, so their order sets the direction of
// the axis.
inline CustomAxisCalibration axis(const QString& variable, double min, double max, PointInput origin, PointInput end,
                                  CustomAxisScale scale = CustomAxisScale::LINEAR)
{
    return CustomAxisCalibration::from_points({.label = variable,
                                               .variable = variable,
                                               .min_value = min,
                                               .max_value = max,
                                               .scale = scale,
                                               .origin_scene_point = std::move(origin),
                                               .end_scene_point = std::move(end)});
}

// X 0..10 from (0, 100) to (100, 100), Y 0..10 from (0, 100) to (0, 0): the scene
// point of (x, y) is (10x, 100 - 10y).
inline CustomDiagramTemplate square_template()
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("square")});
    t.x_axis = axis(QStringLiteral("SiO2"), 0, 10, {0, 100}, {100, 100});
    // Scene y grows downwards, so the origin has the larger y: MgO 0 sits at 100, 10 at 0 and 3 at
    // 70.
    t.y_axis = axis(QStringLiteral("MgO"), 0, 10, {0, 100}, {0, 0});
    return t;
}

// A (0, 0), B (100, 0), C (0, 100).
inline CustomDiagramTemplate ternary_template(double total = 100.0)
{
    auto t = CustomDiagramTemplate::create({.name = QStringLiteral("tri")});
    t.diagram_type = CUSTOM_TERNARY_DIAGRAM_TYPE;
    // Each side starts where the previous one ends, so the corners agree. With a total of 100, A
    // 50, B 25, C 25 falls at (25, 25).
    t.ternary_calibration = CustomTernaryCalibration::from_sides({.component_labels = {"A", "B", "C"},
                                                                  .component_variables = {"SiO2", "MgO", "FeO"},
                                                                  .side_ab = {{0, 0}, {100, 0}},
                                                                  .side_bc = {{100, 0}, {0, 100}},
                                                                  .side_ca = {{0, 100}, {0, 0}},
                                                                  .total = total});
    return t;
}

inline Diagram template_diagram()
{
    // The diagram carries no template; the renderer takes that as a separate argument.
    return Diagram(DiagramFields{.id = "d", .diagram_type = CUSTOM_TEMPLATE_DIAGRAM_TYPE});
}

inline SamplePtr sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values,
                        const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = group;
    // A key listed twice keeps its last value.
    for (const auto& [key, value] : values) s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    return make_sample(std::move(s));
}

// Annotation points from plain number pairs.
inline std::vector<AnnotationPoint> pts(std::initializer_list<std::pair<double, double>> pairs)
{
    std::vector<AnnotationPoint> out;
    for (const auto& [a, b] : pairs) out.push_back({a, b});
    return out;
}

// The pointers refer into items, in its order, so the vector must outlive the result and not
// reallocate meanwhile.
template <typename T>
std::vector<const T*> of_kind(const std::vector<T>& items, const QString& kind)
{
    std::vector<const T*> out;
    for (const T& item : items)
        if (item.kind == kind) out.push_back(&item);
    return out;
}
// Returns points by value, not pointers into the list.
inline std::vector<std::optional<RenderPoint>> of_kind(const RenderPointList& items, const QString& kind)
{
    return testing_support::points_of_kind(items, kind);
}
// A temporary vector binds here and fails to compile, where the overload above would return
// dangling pointers.
template <typename T>
std::vector<const T*> of_kind(const std::vector<T>&& items, const QString& kind) = delete;

}  // namespace varonite::custom_template_testing
