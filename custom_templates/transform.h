#pragma once
// Conversions between the traced scene space of a custom template (guide-image
// pixels, y downwards) and its data space: an affine map over the two traced axis
// vectors for Cartesian templates (skewed axes welcome, log10 positions on
// logarithmic axes), barycentric coordinates of the traced triangle for ternary
// templates (data pairs are the reduced (A, B); C = total - A - B).
//
// A transform checks its template when it is built and never changes afterwards;
// build a new one for a changed template.

#include "custom_templates/model.h"

#include <variant>

namespace varonite {

class CustomXYTransform {
public:
    // With `validate_geometry` the whole template is checked (validate_complete);
    // without it only the two axes are, so a template whose objects lie outside a
    // re-traced frame can still be mapped.
    // `minimum_axis_length` below MIN_AXIS_LENGTH builds a display transform: its
    // axes may be short (a narrow visible range), and parallel axes are then judged
    // by the angle between them rather than by the area they span.
    explicit CustomXYTransform(const CustomDiagramTemplate& diagram_template, bool validate_geometry = true,
                               double minimum_axis_length = MIN_AXIS_LENGTH);

    // Never refuses a point: points beyond the traced axes extrapolate.
    TemplatePoint scene_to_data(const TemplatePoint& point) const;
    // Raises CustomTemplateError for a value that is not positive on a log axis
    // (the X value is tested first).
    TemplatePoint data_to_scene(double x_value, double y_value) const;

    const CustomDiagramTemplate& diagram_template() const { return _template; }
    const CustomAxisCalibration& x_axis() const { return _x_axis; }
    const CustomAxisCalibration& y_axis() const { return _y_axis; }
    const TemplatePoint& origin() const { return _origin; }
    const TemplatePoint& x_vector() const { return _x_vector; }
    const TemplatePoint& y_vector() const { return _y_vector; }
    double determinant() const { return _determinant; }

private:
    CustomDiagramTemplate _template;
    CustomAxisCalibration _x_axis;
    CustomAxisCalibration _y_axis;
    TemplatePoint _origin;
    TemplatePoint _x_vector;
    TemplatePoint _y_vector;
    double _determinant = 0.0;
    // Each axis's ends as data_to_scene reads them (their logarithms on a log axis),
    // taken once: a million samples would otherwise take them twice each per axis.
    struct AxisEnds {
        bool log = false;
        double low = 0.0;
        double span = 1.0;
        double fraction_of(double value) const;
    };
    AxisEnds _x_ends;
    AxisEnds _y_ends;
};

class CustomTernaryTransform {
public:
    explicit CustomTernaryTransform(const CustomDiagramTemplate& diagram_template, bool validate_geometry = true);

    // Scene point -> (A, B) in units of the calibration's total.
    TemplatePoint scene_to_data(const TemplatePoint& point) const;
    // (A, B) -> scene point; any pair is accepted and extrapolates.
    TemplatePoint data_to_scene(double a_value, double b_value) const;
    // Whether the data pair (A, B) lies in the triangle, with a small relative tolerance.
    bool point_in_domain(const TemplatePoint& point) const;

    const CustomDiagramTemplate& diagram_template() const { return _template; }
    const CustomTernaryCalibration& calibration() const { return _calibration; }

private:
    CustomDiagramTemplate _template;
    CustomTernaryCalibration _calibration;
};

using CustomTemplateTransform = std::variant<CustomXYTransform, CustomTernaryTransform>;

// The ternary transform for "custom_ternary", the Cartesian one for every other type
// key (an unsupported key is then refused by the full check when it runs).
CustomTemplateTransform custom_template_transform(const CustomDiagramTemplate& diagram_template,
                                                  bool validate_geometry = true);

// Fraction along an axis <-> data value (log10-linear on a logarithmic axis).
double axis_fraction_to_data(double fraction, const CustomAxisCalibration& axis);
double axis_data_to_fraction(double value, const CustomAxisCalibration& axis);

}  // namespace varonite
