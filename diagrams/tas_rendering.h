#pragma once
// The total-alkali-silica diagram as a display list: the TAS style, the plot frame and
// its transforms, clipping to the visible range, the draggable field labels, the axis
// text layout for a view scale, and render_tas_diagram, a pure function from
// (diagram, geometry, range, style, samples, group styles, selection, view scale) to
// an immutable RenderedTasDiagram.

#include "core/diagram/diagram_style.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "core/tas_geometry.h"
#include "diagrams/linear_regression.h"
#include "diagrams/render_primitives.h"
#include "diagrams/xy_rendering.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace varonite {

struct Diagram;
class StyleFamily;

inline const QString TAS_FIELD_LABEL_ROLE = QStringLiteral("tas_field_label");
inline const QString TAS_FIELD_LABEL_ID_PREFIX = QStringLiteral("tas_field_label_");

// ---- Style and records -------------------------------------------------------------

enum class FieldLabelMode { CODES, FULL, HIDDEN };
QString to_text(FieldLabelMode mode);
// The member named exactly by the text ("codes", "full", "hidden"); CODES otherwise.
FieldLabelMode parse_field_label_mode(QStringView text);

// TAS-specific settings, composed with an optional shared diagram style (the
// diagram's own one when none is set). Immutable by contract: a change is a copy.
struct TasStyle {
    std::shared_ptr<DiagramStyle> diagram_style;
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString tick_color = QStringLiteral("#111827");
    QString boundary_color = QStringLiteral("#111827");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    double field_label_font_size = 16.0;
    FieldLabelMode field_label_mode = FieldLabelMode::CODES;
    double field_boundary_line_width = 1.6;
    bool show_irvine_baragar_line = false;
    QString irvine_baragar_line_color = QStringLiteral("#ff0000");
    double irvine_baragar_line_width = 2.0;
    double axis_title_offset = 64.0;
    double tick_label_gap_px = 10.0;
    double axis_title_gap_px = 24.0;
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    double left_margin = 0.1;
    double right_margin = 0.03;
    double top_margin = 0.04;
    double bottom_margin = 0.12;

    // Compares values, the diagram style by content.
    bool operator==(const TasStyle& other) const;

    // Every field but diagram_style under its own name, the mode as its text.
    Record to_dict() const;
    // Missing or unreadable entries keep their defaults; diagram_style stays none.
    static TasStyle from_dict(const Record& data);
};

// The field table of TasStyle, for presets, the clipboard and the state records.
const StyleFamily& style_family(const TasStyle*);

struct AxisTextLayout {
    double view_scale = 1.0;
    double tick_label_offset = 0.0;
    double x_axis_title_offset = 0.0;
    double y_axis_title_offset = 0.0;
    bool operator==(const AxisTextLayout&) const = default;
};

struct RenderedTasDiagram : RenderedDiagram {
    std::vector<RegressionResult> regression_results;
    // Samples with SiO2 and total alkalis whose point lies outside the range drawn, and
    // samples without one of them: counted while the samples are sorted.
    int outside_range = 0;
    int lacking_values = 0;
};

// ---- Plot frame and transforms -------------------------------------------------------

// The plot rectangle of a canvas from the style's four margins, unchecked.
Rect plot_rect(double width, double height, const TasStyle& style);

// An explicit increasing domain, else the diagram's enabled increasing custom range,
// else the template's full range. Bounds that are not finite disqualify a source.
Domain normalized_tas_domain(const Diagram& diagram, const TasGeometry& geometry,
                             const std::optional<Domain>& domain = std::nullopt);

// Linear maps between data units and scene units; a zero span of the domain (or of
// the plot, for the inverse) raises ZeroDivisionError.
Point data_to_scene(Point point, const Domain& domain, const Rect& plot);
Point scene_to_data(Point point, const Domain& domain, const Rect& plot);

// "x" selects the x axis, any other text the y axis. On the template's full range
// the axis's explicit tick values, otherwise multiples of its tick step.
std::vector<double> tas_axis_ticks(const TasGeometry& geometry, QStringView axis_name, const Domain& domain);

// Whole numbers as plain digits ("-0" as "0"), anything else with six significant digits.
QString format_number(double value);

bool point_in_domain(Point point, const Domain& domain);
// Finite SiO2 and total alkalis whose point lies in the domain.
bool valid_tas_sample(const Sample& sample, const Domain& domain);

// ---- Clipping in data units ------------------------------------------------------

std::optional<std::pair<Point, Point>> clip_line_to_domain(Point start, Point end, const Domain& domain);
std::vector<std::vector<Point>> clip_polyline_to_domain(const std::vector<Point>& points, const Domain& domain);
std::vector<Point> clip_polygon_to_domain(const std::vector<Point>& points, const Domain& domain);
std::vector<Point> clip_polygon_edge(const std::vector<Point>& points, const std::function<bool(const Point&)>& inside,
                                     const std::function<Point(const Point&, const Point&)>& intersect);
Point intersect_vertical(Point start, Point end, double x);
Point intersect_horizontal(Point start, Point end, double y);
bool close_points(Point first, Point second);

// ---- Field labels --------------------------------------------------------------------

// A mode given as a member or as its text; unknown texts count as CODES.
using FieldLabelModeValue = std::variant<FieldLabelMode, QString>;
FieldLabelMode normalized_field_label_mode(const FieldLabelModeValue& mode);

std::optional<QString> field_label_text(const QString& code, const QString& full_name, const FieldLabelModeValue& mode);
Point field_label_position(Point code_position, Point full_position, const FieldLabelModeValue& mode);
QString tas_field_label_id(const QString& label_code);
// Stores the offset of the clamped desired position from the default (removing the
// entry when it is below 1e-9 on both axes) and returns the clamped position.
Point set_tas_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds);
void reset_tas_field_label_offsets(DiagramStyle& style);
Point clamped_tas_field_label_position(Point position, const Rect& canvas_bounds);

// ---- Axis text -------------------------------------------------------------------

AxisTextLayout axis_text_layout(const Diagram& diagram, const TasGeometry& geometry, const Domain& domain,
                                const TasStyle& style, double view_scale = 1.0);
// Top-left corner, in scene units, of a text item sized in device pixels whose anchor
// must land on `position` at the view scale.
Point view_adjusted_text_origin(Point position, double bounds_width_px, double bounds_height_px,
                                QStringView anchor, double view_scale);

// ---- Renderer --------------------------------------------------------------------

double scaled_line_width(double base_width, const DiagramStyle& style);

struct TasRenderOptions {
    const TasGeometry* geometry = nullptr;  // none: TAS_GEOMETRY
    std::optional<Domain> domain{};
    std::optional<TasStyle> style{};
    std::optional<bool> include_grid{};
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // Legend category styles: a plain map, or a source that can also classify
    // samples (a legend scheme's map); the source wins when both are given. None (or
    // an empty plain map) means styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedTasDiagram render_tas_diagram(const Diagram& diagram, const TasRenderOptions& options = {});

}  // namespace varonite
