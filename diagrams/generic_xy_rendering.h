#pragma once
// The generic XY diagram: any two variables the resolver can compute, plotted on a
// Cartesian frame with automatic or manual ranges in equal divisions. Its records
// (configuration, style, omission counts, the rendered record), the range and tick
// operations, the reader of a stored configuration, and render_generic_xy_diagram, a
// pure function of (diagram, configuration, style, samples, group styles, selection,
// view scale) that returns an immutable RenderedGenericXYDiagram.

#include "core/diagram/diagram_style.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/linear_regression.h"
#include "diagrams/render_primitives.h"
#include "diagrams/xy_rendering.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
class StyleFamily;

inline const QString GENERIC_XY_TYPE = QStringLiteral("GENERIC_XY");
inline const QString GENERIC_XY_CONFIG_KEY = QStringLiteral("generic_xy_config");
inline const QString GENERIC_XY_STYLE_KEY = QStringLiteral("generic_xy_style");

// Which two variables are plotted and how each axis is ranged, scaled and divided.
// Nothing is checked here: a bad manual range or grid count is dealt with when rendering.
struct GenericXYConfig {
    QString x_variable = QStringLiteral("SiO2");
    QString y_variable = QStringLiteral("MgO");
    bool auto_x_range = true;
    bool auto_y_range = true;
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
    AxisScale x_scale = AxisScale::LINEAR;
    AxisScale y_scale = AxisScale::LINEAR;
    int x_grid_count = 5;
    int y_grid_count = 5;
    // The id of the custom trace-element ratio shown on the axis; empty otherwise.
    QString x_variable_id{};
    QString y_variable_id{};

    bool operator==(const GenericXYConfig&) const = default;
};

// The field table of GenericXYConfig: the state writer stores every field under its
// name, the scales as their texts.
const StyleFamily& style_family(const GenericXYConfig*);

// Immutable by contract: a change is a copy. diagram_style none means the diagram's own.
struct GenericXYStyle {
    std::shared_ptr<DiagramStyle> diagram_style{};
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;

    // Compares values, the diagram style by content.
    bool operator==(const GenericXYStyle& other) const;
};

// The field table of GenericXYStyle, for presets, the clipboard and the state records.
const StyleFamily& style_family(const GenericXYStyle*);

struct GenericXYOmissionSummary {
    int total_omitted = 0;
    int missing_x = 0;
    int missing_y = 0;
    int invalid_ratio = 0;
    int invalid_x = 0;
    int invalid_y = 0;

    bool operator==(const GenericXYOmissionSummary&) const = default;
};

struct RenderedGenericXYDiagram : RenderedDiagram {
    std::vector<QString> warnings{};
    GenericXYOmissionSummary omission_summary{};
    // Samples with both values whose point lies outside the fixed axis ranges: not
    // omissions, and not drawn.
    int outside_range = 0;
    XYPlotSpec spec{};
    std::vector<RegressionResult> regression_results{};
};

// ---- Ranges and ticks --------------------------------------------------------------

// The samples' range padded by 5 % of the span on each side (a single value by the
// larger of 5 % of its magnitude and 0.5); no values give (0, 1).
std::pair<double, double> automatic_range(std::span<const double> values);
// The same on an axis of the given scale. On a log10 axis the range is taken in
// decades from the positive finite values only, so it never reaches zero; none of
// them gives (1, 10).
std::pair<double, double> automatic_range(std::span<const double> values, AxisScale scale);
// The manual bounds, or InvalidValueError "Axis minimum must be less than maximum"
// when they are not increasing finite numbers.
std::pair<double, double> validated_range(double minimum, double maximum);
// grid_count equal divisions (clamped into 2..20), ends exact; a range that is not
// increasing gives its two bounds.
std::vector<double> linear_ticks(double minimum, double maximum, int grid_count = 5);

// ---- Stored configuration ----------------------------------------------------------

// The configuration of a stored diagram state's "generic_xy_config" entry. A missing
// entry or one that is no mapping gives the defaults; a number or count that does not
// convert fails the read with the conversion's error; a number that converts to NaN
// or an infinity keeps its field's default.
GenericXYConfig generic_xy_config_from_state(const Record& state);

// ---- Renderer ----------------------------------------------------------------------

struct GenericXYRenderOptions {
    std::optional<GenericXYStyle> style{};
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // None or an empty map: styles inferred from all the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

// Fails with InvalidValueError for an unusable manual range and for a log10 axis with
// a limit at or below zero; never returns a partial record.
RenderedGenericXYDiagram render_generic_xy_diagram(const Diagram& diagram, const GenericXYConfig& config,
                                                   const GenericXYRenderOptions& options = {});

}  // namespace varonite
