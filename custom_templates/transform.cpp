/*
 * Converts points between scene positions and diagram values, for templates with two drawn axes
 * and for ternary templates. Each constructor passes the template through a checking helper before
 * it reads the calibration, so the conversions themselves repeat few checks. The XY transform goes
 * through fractions along the two axes, which the scale of each axis turns into values. The
 * ternary transform goes through the weights of the three vertices, scaled by the calibration's
 * total. Neither clamps, so a position outside the diagram gives extrapolated values.
 */
#include "custom_templates/transform.h"

#include <cmath>
#include <stdexcept>

namespace varonite {

namespace {

[[noreturn]] void fail(const QString& message) { throw CustomTemplateError(message); }

// Scene displacement from fraction 0 to fraction 1 of the axis, so its length and direction both
// count.
TemplatePoint axis_vector(const CustomAxisCalibration& axis)
{
    return {axis.end_scene_point.x - axis.origin_scene_point.x, axis.end_scene_point.y - axis.origin_scene_point.y};
}

// Runs in the initializer of _template, before the constructor dereferences the two optional axes.
// The minimum length is applied here only on the lighter path; the full check takes no such
// argument.
const CustomDiagramTemplate& checked_xy_template(const CustomDiagramTemplate& t, bool validate_geometry,
                                                 double minimum_axis_length)
{
    if (validate_geometry) {
        t.validate_complete();
    } else {
        if (!t.x_axis || !t.y_axis)
            fail(QStringLiteral("Custom XY templates require both X and Y axis calibrations."));
        t.x_axis->validate(minimum_axis_length);
        t.y_axis->validate(minimum_axis_length);
    }
    // A ternary template that passed its own full check may carry no axes; it
    // belongs to the ternary transform, and reaching here is a caller's mistake.
    if (!t.x_axis || !t.y_axis) throw std::logic_error("CustomXYTransform needs a Cartesian template with two axes");
    return t;
}

const CustomDiagramTemplate& checked_ternary_template(const CustomDiagramTemplate& t, bool validate_geometry)
{
    if (t.diagram_type != CUSTOM_TERNARY_DIAGRAM_TYPE)
        fail(QStringLiteral("Custom ternary transform requires a ternary template."));
    if (validate_geometry) {
        t.validate_complete();
    } else if (!t.ternary_calibration) {
        fail(QStringLiteral("Custom ternary templates require three traced sides."));
    }
    // Runs on both paths, so skipping the full template check still leaves the calibration itself
    // checked.
    t.ternary_calibration->validate();
    return t;
}

}  // namespace

double axis_fraction_to_data(double fraction, const CustomAxisCalibration& axis)
{
    if (axis.scale == CustomAxisScale::LOG) {
        const double log_min = std::log10(axis.min_value);
        const double log_max = std::log10(axis.max_value);
        // Interpolates the exponent, not the value: on an axis from 1 to 100, fraction 0.5 gives
        // exponent 1 and so the value 10.
        return std::pow(10.0, log_min + fraction * (log_max - log_min));
    }
    return axis.min_value + fraction * (axis.max_value - axis.min_value);
}

// Inverse of axis_fraction_to_data. A linear axis from 20 to 60 puts 30 at 0.25 and 70 at 1.25,
// since values past the ends are not refused.
double axis_data_to_fraction(double value, const CustomAxisCalibration& axis)
{
    if (axis.scale == CustomAxisScale::LOG) {
        // NaN is refused here too: it has no position on a logarithmic axis.
        if (!(value > 0.0)) fail(QStringLiteral("Logarithmic custom-template coordinates must be positive."));
        return (std::log10(value) - std::log10(axis.min_value)) /
               (std::log10(axis.max_value) - std::log10(axis.min_value));
    }
    return (value - axis.min_value) / (axis.max_value - axis.min_value);
}

// ---------------------------------------------------------------------------

CustomXYTransform::CustomXYTransform(const CustomDiagramTemplate& diagram_template, bool validate_geometry,
                                     double minimum_axis_length)
    : _template(checked_xy_template(diagram_template, validate_geometry, minimum_axis_length)),
      _x_axis(*_template.x_axis),
      _y_axis(*_template.y_axis),
      _origin(_x_axis.origin_scene_point),
      _x_vector(axis_vector(_x_axis)),
      _y_vector(axis_vector(_y_axis)),
      _determinant(_x_vector.x * _y_vector.y - _x_vector.y * _y_vector.x)
{
    // Caches the start and extent of each axis in the units its fraction is linear in: a linear
    // axis from 20 to 60 gives 20 and 40, a logarithmic one from 1 to 1000 gives 0 and 3.
    const auto ends_of = [](const CustomAxisCalibration& axis) {
        if (axis.scale != CustomAxisScale::LOG) return AxisEnds{false, axis.min_value, axis.max_value - axis.min_value};
        const double low = std::log10(axis.min_value);
        return AxisEnds{true, low, std::log10(axis.max_value) - low};
    };
    _x_ends = ends_of(_x_axis);
    _y_ends = ends_of(_y_axis);
    // A minimum below MIN_AXIS_LENGTH switches the parallel test from an absolute limit to one
    // relative to the axis lengths, which compares the sine of the angle between them.
    // Perpendicular axes 1e-6 long have a determinant of 1e-12 and would fail the absolute limit,
    // yet pass the relative one of 1e-21.
    const bool display_only = minimum_axis_length < MIN_AXIS_LENGTH;
    const double span = display_only ? std::hypot(_x_vector.x, _x_vector.y) * std::hypot(_y_vector.x, _y_vector.y) : 1.0;
    // Written as a negated comparison so that a NaN determinant is refused as well.
    if (!(std::fabs(_determinant) >= 1e-9 * span)) fail(QStringLiteral("Custom XY axes cannot be parallel or nearly parallel."));
}

TemplatePoint CustomXYTransform::scene_to_data(const TemplatePoint& point) const
{
    const double dx = point.x - _origin.x;
    const double dy = point.y - _origin.y;
    // Cramer's rule for offset = x_fraction * X vector + y_fraction * Y vector, so the axes need
    // not be perpendicular. With vectors (200, 0) and (0, -300) the determinant is -60000, and an
    // offset of (50, -150) gives fractions 0.25 and 0.5. Offsets start at the X axis's origin
    // point for both axes.
    const double x_fraction = (dx * _y_vector.y - dy * _y_vector.x) / _determinant;
    const double y_fraction = (_x_vector.x * dy - _x_vector.y * dx) / _determinant;
    return {axis_fraction_to_data(x_fraction, _x_axis), axis_fraction_to_data(y_fraction, _y_axis)};
}

double CustomXYTransform::AxisEnds::fraction_of(double value) const
{
    // As axis_data_to_fraction reckons it, with the ends' logarithms taken once.
    if (log) {
        if (!(value > 0.0)) fail(QStringLiteral("Logarithmic custom-template coordinates must be positive."));
        return (std::log10(value) - low) / span;
    }
    return (value - low) / span;
}

// Must stay the inverse of scene_to_data: same origin, same vectors, same scales. Throws for a
// value that is not positive on a logarithmic axis.
TemplatePoint CustomXYTransform::data_to_scene(double x_value, double y_value) const
{
    const double x_fraction = _x_ends.fraction_of(x_value);
    const double y_fraction = _y_ends.fraction_of(y_value);
    return {_origin.x + _x_vector.x * x_fraction + _y_vector.x * y_fraction,
            _origin.y + _x_vector.y * x_fraction + _y_vector.y * y_fraction};
}

// ---------------------------------------------------------------------------

CustomTernaryTransform::CustomTernaryTransform(const CustomDiagramTemplate& diagram_template, bool validate_geometry)
    : _template(checked_ternary_template(diagram_template, validate_geometry)),
      _calibration(*_template.ternary_calibration)
{
}

TemplatePoint CustomTernaryTransform::scene_to_data(const TemplatePoint& point) const
{
    const auto& [a_vertex, b_vertex, c_vertex] = _calibration.vertices;
    const double xA = a_vertex.x, yA = a_vertex.y, xB = b_vertex.x, yB = b_vertex.y, xC = c_vertex.x, yC = c_vertex.y;
    const double denominator = (yB - yC) * (xA - xC) + (xC - xB) * (yA - yC);
    // The denominator is twice the signed area of the triangle, near zero when the vertices lie
    // almost on one line. Its sign follows the vertex order and cancels in the divisions below.
    if (std::fabs(denominator) < 1e-12) fail(QStringLiteral("Custom ternary calibration is degenerate."));
    // Weights of the A and B vertices. For A (0, 0), B (100, 0), C (0, 100) and the point (25, 25)
    // they are 0.5 and 0.25; a total of 100 returns (50, 25), leaving 25 for C.
    const double a = ((yB - yC) * (point.x - xC) + (xC - xB) * (point.y - yC)) / denominator;
    const double b = ((yC - yA) * (point.x - xC) + (xA - xC) * (point.y - yC)) / denominator;
    return {a * _calibration.total, b * _calibration.total};
}

TemplatePoint CustomTernaryTransform::data_to_scene(double a_value, double b_value) const
{
    const auto& [a_vertex, b_vertex, c_vertex] = _calibration.vertices;
    const double total = _calibration.total;
    const double a = a_value / total;
    const double b = b_value / total;
    // The third share is derived, not passed in, so the weights sum to one and a point with a and
    // b both zero lands on the C vertex.
    const double c = 1.0 - a - b;
    return {a * a_vertex.x + b * b_vertex.x + c * c_vertex.x, a * a_vertex.y + b * b_vertex.y + c * c_vertex.y};
}

// Expects a point in data values, as scene_to_data returns it, not a scene position.
bool CustomTernaryTransform::point_in_domain(const TemplatePoint& point) const
{
    const double total = _calibration.total;
    // Lets rounding errors on an edge count as inside. The margin grows with the total, 1e-7 for a
    // total of 100, and never drops below 1e-9.
    const double tolerance = std::max(1e-9, total * 1e-9);
    return point.x >= -tolerance && point.y >= -tolerance && total - point.x - point.y >= -tolerance;
}

CustomTemplateTransform custom_template_transform(const CustomDiagramTemplate& diagram_template, bool validate_geometry)
{
    if (diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE)
        return CustomTernaryTransform(diagram_template, validate_geometry);
    // Every type other than the ternary one comes here, with the minimum axis length left at its
    // default; a caller that needs another minimum constructs CustomXYTransform directly.
    return CustomXYTransform(diagram_template, validate_geometry);
}

}  // namespace varonite
