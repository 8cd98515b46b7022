#pragma once
// The in-memory model of custom diagram templates: a Cartesian template with two
// traced, calibrated axes or a ternary template with three traced triangle sides,
// plus the lines, polygons and texts drawn on it.
//
// Scene units are the pixel coordinates of the guide image the template was traced
// on: origin at its top-left corner, x to the right, y downwards. Nothing here flips y.
//
// Every check raises CustomTemplateError (core/errors.h) with an English message at
// the first failed condition, in a fixed order. Building a record checks nothing;
// the factories (`from_points`, `from_sides`) and `validate`/`validate_complete`
// are the explicit checks.

#include "core/diagram/annotations.h"
#include "core/errors.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace varonite {

inline const QString CUSTOM_XY_DIAGRAM_TYPE = QStringLiteral("custom_xy");
inline const QString CUSTOM_TERNARY_DIAGRAM_TYPE = QStringLiteral("custom_ternary");
// Shortest traced axis line and shortest traced ternary side, in scene units.
inline constexpr double MIN_AXIS_LENGTH = 10.0;

// A pair of numbers: a traced scene point, an axis direction or a reduced ternary
// data pair (A, B).
struct TemplatePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const TemplatePoint&) const = default;
};

// One traced straight segment (a ternary triangle side).
struct TemplateSide {
    TemplatePoint start{};
    TemplatePoint end{};
    bool operator==(const TemplateSide&) const = default;
};

// Loosely shaped inputs of the factories: callers (the builder, the file reader)
// may hand over points with the wrong number of coordinates, and the factories
// report that with the point's label instead of it being impossible to express.
using PointInput = std::vector<double>;
using SideInput = std::vector<PointInput>;

PointInput point_input(const TemplatePoint& point);
SideInput side_input(const TemplateSide& side);

enum class CustomAxisScale { LINEAR, LOG };

QString to_text(CustomAxisScale scale);
// The member of an exact text ("linear" or "log"); no value for anything else.
std::optional<CustomAxisScale> parse_custom_axis_scale(const QString& text);

// ---------------------------------------------------------------------------
// Axis calibration

struct CustomAxisCalibration;

struct AxisFromPointsOptions {
    QString label{};
    QString variable{};
    double min_value = 0.0;
    double max_value = 0.0;
    // A member or its exact text.
    std::variant<CustomAxisScale, QString> scale = CustomAxisScale::LINEAR;
    PointInput origin_scene_point{};
    PointInput end_scene_point{};
    std::optional<double> major_tick_interval{};
    std::optional<double> minor_tick_interval{};
    std::optional<double> tick_origin{};
    // Traced axes must be long enough to be traced reliably; a display-only axis
    // (an axis recalibrated to a narrow visible range) only needs a direction.
    double minimum_length = MIN_AXIS_LENGTH;
};

// One calibrated axis of a Cartesian template: the traced line from the scene
// point of `min_value` to the scene point of `max_value`.
struct CustomAxisCalibration {
    QString label{};
    QString variable{};
    double min_value = 0.0;
    double max_value = 0.0;
    CustomAxisScale scale = CustomAxisScale::LINEAR;
    TemplatePoint origin_scene_point{};
    TemplatePoint end_scene_point{};
    TemplatePoint unit_vector{};
    double length = 0.0;
    // From the scene's +x toward the scene's +y (so a line traced upwards is -90).
    double angle_degrees = 0.0;
    std::optional<double> major_tick_interval{};
    std::optional<double> minor_tick_interval{};
    std::optional<double> tick_origin{};

    static CustomAxisCalibration from_points(const AxisFromPointsOptions& options);
    // `minimum_length` as in AxisFromPointsOptions; a zero-length axis is always refused.
    void validate(double minimum_length = MIN_AXIS_LENGTH) const;

    bool operator==(const CustomAxisCalibration&) const = default;
};

// Shared validators of the axis, side and geometry checks.
void validate_axis_range(double min_value, double max_value, CustomAxisScale scale);
std::optional<double> validated_tick_interval(std::optional<double> value, CustomAxisScale scale,
                                              const QString& label);
std::optional<double> validated_tick_origin(std::optional<double> value, CustomAxisScale scale);
TemplatePoint validated_point(const double* values, std::size_t count, const QString& label);
inline TemplatePoint validated_point(const PointInput& value, const QString& label)
{
    return validated_point(value.data(), value.size(), label);
}

// ---------------------------------------------------------------------------
// Ternary calibration

struct TernaryFromSidesOptions {
    QStringList component_labels{};
    QStringList component_variables{};
    SideInput side_ab{};
    SideInput side_bc{};
    SideInput side_ca{};
    // A number, or a text holding one.
    Record total = 100.0;
};

// The traced triangle of a ternary template. Components A, B and C sit at the
// first, second and third vertex; each vertex is the intersection of the infinite
// lines through the two sides that meet there.
struct CustomTernaryCalibration {
    QStringList component_labels{};
    QStringList component_variables{};
    TemplateSide side_ab{};
    TemplateSide side_bc{};
    TemplateSide side_ca{};
    std::array<TemplatePoint, 3> vertices{};
    double total = 100.0;

    static CustomTernaryCalibration from_sides(const TernaryFromSidesOptions& options);
    void validate() const;

    bool operator==(const CustomTernaryCalibration&) const = default;
};

TemplateSide validated_side(const SideInput& value, const QString& label);
TemplatePoint line_intersection(const TemplateSide& first, const TemplateSide& second,
                                const QString& vertex_label);

// ---------------------------------------------------------------------------
// Template geometry and the template record

// The objects drawn on a template, in data coordinates of the calibration. The
// lists and the annotations in them are edited in place by the builder and the
// geometry editing; a template holds its geometry through a shared pointer so
// every holder sees those edits.
struct CustomTemplateGeometry {
    std::vector<LineAnnotation> lines{};
    std::vector<PolygonAnnotation> polygons{};
    std::vector<TextAnnotation> texts{};

    // Polygon vertices and texts inside both axis ranges (limits included); line
    // points may run beyond the frame (renderers clip them) but must be positive on
    // a logarithmic axis.
    void validate_against_axes(const CustomAxisCalibration& x_axis, const CustomAxisCalibration& y_axis) const;
    // Every reduced pair (A, B) inside the triangle, with a small relative tolerance.
    void validate_against_ternary(const CustomTernaryCalibration& calibration) const;

    bool operator==(const CustomTemplateGeometry& other) const;
};

using ImagePixelSize = std::pair<long long, long long>;

struct NewTemplateOptions {
    QString name{};
    std::optional<QString> source_image_path{};
    std::optional<ImagePixelSize> source_image_size{};
    std::optional<CustomAxisCalibration> x_axis{};
    std::optional<CustomAxisCalibration> y_axis{};
    std::optional<CustomTernaryCalibration> ternary_calibration{};
    QString diagram_type = CUSTOM_XY_DIAGRAM_TYPE;
    std::shared_ptr<CustomTemplateGeometry> template_geometry{};
};

// The current UTC time as "YYYY-MM-DDTHH:MM:SS.ffffff+00:00" (no fraction when the
// microseconds are zero).
QString utc_timestamp_now();

struct CustomDiagramTemplate {
    QString id{};
    QString name{};
    QString diagram_type = CUSTOM_XY_DIAGRAM_TYPE;
    std::optional<QString> source_image_path{};
    std::optional<ImagePixelSize> source_image_size{};
    std::optional<CustomAxisCalibration> x_axis{};
    std::optional<CustomAxisCalibration> y_axis{};
    std::optional<CustomTernaryCalibration> ternary_calibration{};
    std::shared_ptr<CustomTemplateGeometry> template_geometry = std::make_shared<CustomTemplateGeometry>();
    QString created_at = utc_timestamp_now();
    Record metadata = Record::object();

    // A new template with a fresh UUID id; checks nothing (a nameless template is
    // returned as it is: validate_complete is the caller's step).
    static CustomDiagramTemplate create(const NewTemplateOptions& options);

    void validate_complete() const;

    // The geometry, never null for callers: a record whose pointer was cleared
    // reads as an empty geometry.
    const CustomTemplateGeometry& geometry() const;

    bool operator==(const CustomDiagramTemplate& other) const;
};

// Advisory text (Spanish, like the builder's other messages) when axis or component
// variables are only placeholder letters; empty when there is nothing to warn about.
QString generic_axis_variable_warning(const CustomDiagramTemplate& template_record);

}  // namespace varonite
