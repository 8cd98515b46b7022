#pragma once
// Custom template diagrams as a display list: the calibrated frame of a Cartesian
// template (traced axes, possibly skewed, linear or logarithmic, with their ticks,
// grid and draggable titles) or of a ternary one (triangle, grid, ticks, vertex
// titles); the template's fields, lines and labels with the per-diagram overrides;
// its scientific overlays (data coordinates) and schematic overlays (plot fractions);
// the samples with one warning and counted reasons per omitted sample; annotations,
// regression lines and the legend.
//
// Every operation is a pure function of its arguments. The traced calibration is
// fitted to the plot area on copies; the stored template is never changed.

#include "custom_templates/model.h"
#include "custom_templates/transform.h"
#include "diagrams/custom_template_config.h"
#include "diagrams/custom_template_style.h"
#include "diagrams/linear_regression.h"
#include "diagrams/render_primitives.h"
#include "diagrams/sample_warnings.h"

#include "core/symbols.h"

#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
struct DiagramStyle;
struct Sample;
using SamplePtr = std::shared_ptr<Sample>;

inline const QString CUSTOM_TEMPLATE_DIAGRAM_TYPE = QStringLiteral("CUSTOM_TEMPLATE");
// Reference width of template field boundaries: a design preset's field line width w
// becomes the line-width scale w / 1.5.
inline constexpr double CUSTOM_TEMPLATE_BASE_FIELD_LINE_WIDTH = 1.5;
inline const QString PLOT_RELATIVE_OVERLAYS_METADATA_KEY = QStringLiteral("plot_relative_overlays");
inline const QString DATA_COORDINATE_OVERLAYS_METADATA_KEY = QStringLiteral("data_coordinate_overlays");
inline const QString TERNARY_TICKS_VISIBLE_METADATA_KEY = QStringLiteral("ternary_ticks_visible");

// More interval ticks than this on one axis are not drawn: major ticks fall back to
// the equal divisions, minor ticks are left out.
inline constexpr long long MAX_INTERVAL_TICKS = 10000;

// ---- Records -------------------------------------------------------------------------

struct PlotRelativeOverlayDefinition {
    QString id{};
    QString label{};
    bool default_visible = true;
    bool operator==(const PlotRelativeOverlayDefinition&) const = default;
};

struct DataCoordinateOverlayDefinition {
    QString id{};
    QString label{};
    bool default_visible = false;
    QString default_color = QStringLiteral("#ff0000");
    double default_width = 2.0;
    bool operator==(const DataCoordinateOverlayDefinition&) const = default;
};

struct ScientificOverlayStyle {
    bool visible = false;
    QString color = QStringLiteral("#ff0000");
    double width = 2.0;
    bool operator==(const ScientificOverlayStyle&) const = default;
};

struct CustomTemplateOmissionSummary {
    int total_omitted = 0;
    int missing_x = 0;
    int missing_y = 0;
    int invalid_x = 0;
    int invalid_y = 0;
    int log_x_nonpositive = 0;
    int log_y_nonpositive = 0;
    int outside_domain = 0;
    int outside_x = 0;
    int outside_y = 0;
    bool operator==(const CustomTemplateOmissionSummary&) const = default;
};

struct RenderedCustomTemplateDiagram : RenderedDiagram {
    // One line per left-out sample, written when read.
    SampleWarnings warnings{};
    CustomTemplateOmissionSummary omission_summary{};
    // The transform of the template as drawn (shared: the view keeps it between renders).
    std::shared_ptr<const CustomTemplateTransform> transform{};
    // The template as drawn: fitted to the plot area and, when Cartesian, recalibrated
    // to the visible ranges.
    CustomDiagramTemplate diagram_template{};
    std::vector<RegressionResult> regression_results{};
};

// ---- Ranges and domain tests ---------------------------------------------------------

// Ascending, without near-duplicates (relative 1e-12): of a run of close values the
// smallest remains.
std::vector<double> unique_sorted_ticks(std::vector<double> values);
bool point_in_template_domain(const TemplatePoint& point, const CustomDiagramTemplate& diagram_template);
std::pair<double, double> automatic_custom_range(const std::vector<double>& values, const CustomAxisCalibration& axis);
bool value_in_axis_domain(double value, const CustomAxisCalibration& axis);

// ---- Axis geometry, ticks and ranges -------------------------------------------------

double axis_fraction(const CustomAxisCalibration& axis, double value);
Point point_on_axis(const CustomAxisCalibration& axis, double value);
Point axis_vector(const CustomAxisCalibration& axis);
std::vector<double> axis_ticks(const CustomAxisCalibration& axis, double grid_count = 5);
std::vector<double> linear_interval_ticks(const CustomAxisCalibration& axis, double interval);
std::vector<double> axis_minor_ticks(const CustomAxisCalibration& axis);
// A manual bound that is absent or not a finite number counts as the calibrated bound.
std::pair<double, double> custom_axis_range(const CustomAxisCalibration& axis, const std::vector<double>& values,
                                            bool auto_range, std::optional<double> manual_min,
                                            std::optional<double> manual_max);
QString normalized_template_variable(const QString& variable);

// ---- Fitting the calibration ---------------------------------------------------------

Rect calibrated_template_source_rect(const CustomDiagramTemplate& diagram_template);
CustomAxisCalibration scale_axis(const CustomAxisCalibration& axis, double scale_x, double scale_y,
                                 double offset_x = 0.0, double offset_y = 0.0);
TemplateSide scale_side(const TemplateSide& side, double scale_x, double scale_y, double offset_x = 0.0,
                        double offset_y = 0.0);
Rect custom_template_plot_area(double width, double height, const DiagramStyle& diagram_style,
                               const CustomDiagramTemplate& diagram_template,
                               const CustomTemplateConfig* config = nullptr);
CustomDiagramTemplate scaled_template_for_plot_area(const CustomDiagramTemplate& diagram_template,
                                                    const Rect& plot_area);
// The fitted template with axes spanning exactly the chosen ranges, every data point
// keeping its scene position. The new axes only display: they may be shorter than a
// traced axis must be.
CustomDiagramTemplate visible_template_for_range(const CustomDiagramTemplate& diagram_template,
                                                 const CustomXYTransform& calibration_transform,
                                                 std::pair<double, double> x_range, std::pair<double, double> y_range);
// The transform of a visible template (axes checked, geometry and axis length not).
CustomXYTransform display_transform(const CustomDiagramTemplate& visible_template);

// ---- Cartesian frame -----------------------------------------------------------------

std::vector<std::pair<Point, Point>> template_grid_lines(const CustomDiagramTemplate& diagram_template, double width,
                                                         double height, const CustomTemplateConfig* config = nullptr);
std::vector<RenderLine> axis_lines(const CustomDiagramTemplate& diagram_template, const DiagramStyle& diagram_style,
                                   const CustomTemplateStyle& style, double width, double height,
                                   const CustomTemplateConfig* config = nullptr);
double axis_tick_label_padding(const DiagramStyle& diagram_style);
double axis_title_padding(const DiagramStyle& diagram_style);
std::vector<RenderText> axis_texts(const CustomDiagramTemplate& diagram_template, const DiagramStyle& diagram_style,
                                   const CustomTemplateStyle& style, const Rect& original_bounds, double text_scale,
                                   const CustomTemplateConfig* config = nullptr);

// ---- Ternary frame -------------------------------------------------------------------

bool ternary_ticks_visible(const CustomDiagramTemplate& diagram_template);
std::vector<RenderLine> ternary_axis_lines(const CustomTernaryCalibration& calibration,
                                           const DiagramStyle& diagram_style, const CustomTemplateStyle& style,
                                           double grid_count = 5, bool show_ticks = true);
std::vector<RenderText> ternary_axis_texts(const CustomTernaryCalibration& calibration,
                                           const DiagramStyle& diagram_style, const CustomTemplateStyle& style,
                                           double text_scale, double grid_count = 5, bool show_ticks = true);

// ---- Template geometry ---------------------------------------------------------------

std::vector<RenderPolygon> template_polygons(const CustomDiagramTemplate& diagram_template,
                                             const CustomTemplateTransform& transform,
                                             const CustomTemplateConfig* config = nullptr);
std::vector<RenderPolyline> template_polylines(const CustomDiagramTemplate& diagram_template,
                                               const CustomTemplateTransform& transform,
                                               const CustomTemplateConfig* config = nullptr);
TextAnnotation custom_template_text_with_override(const TextAnnotation& text, const CustomTemplateConfig* config);
std::vector<RenderText> template_texts(const CustomDiagramTemplate& diagram_template,
                                       const CustomTemplateTransform& transform, const CustomTemplateStyle& style,
                                       double text_scale, const CustomTemplateConfig* config = nullptr);
struct TemplateTextOptions {
    std::optional<QString> color{};
};
RenderText render_custom_template_text(const TextAnnotation& text, const CustomTemplateTransform& transform,
                                       const CustomTemplateStyle& style, const TemplateTextOptions& options = {});

// ---- Overlays ------------------------------------------------------------------------

std::vector<DataCoordinateOverlayDefinition> data_coordinate_overlay_definitions(
    const CustomDiagramTemplate& diagram_template);
OrderedTextMap<ScientificOverlayStyle> effective_scientific_overlay_styles(const CustomDiagramTemplate& diagram_template,
                                                                          const CustomTemplateConfig* config);
std::vector<RenderPolyline> render_data_coordinate_overlays(const CustomDiagramTemplate& diagram_template,
                                                            const CustomXYTransform& transform,
                                                            const CustomTemplateConfig* config = nullptr);

std::vector<PlotRelativeOverlayDefinition> plot_relative_overlay_definitions(
    const CustomDiagramTemplate& diagram_template);
OrderedTextMap<bool> effective_schematic_overlay_visibility(const CustomDiagramTemplate& diagram_template,
                                                           const CustomTemplateConfig* config);
struct SchematicOverlayItems {
    std::vector<RenderPolyline> polylines{};
    std::vector<RenderText> texts{};
};
SchematicOverlayItems render_plot_relative_overlays(const CustomDiagramTemplate& diagram_template,
                                                    const Rect& plot_area, const CustomTemplateStyle& style,
                                                    const CustomTemplateConfig* config = nullptr,
                                                    double text_scale = 1.0);

// ---- Renderers -----------------------------------------------------------------------

struct CustomTemplateRenderOptions {
    std::optional<CustomTemplateStyle> style{};
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // Legend category styles; none (or an empty map) means styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    // The whole legend (its column, per-sample overrides); over `group_styles` when given.
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
    std::optional<CustomTemplateConfig> config{};
};

// Validates the template as complete first; a ternary template goes on to the
// ternary renderer with the same arguments.
RenderedCustomTemplateDiagram render_custom_template_diagram(const Diagram& diagram,
                                                             const CustomDiagramTemplate& diagram_template,
                                                             const CustomTemplateRenderOptions& options = {});
RenderedCustomTemplateDiagram render_custom_ternary_template_diagram(const Diagram& diagram,
                                                                     const CustomDiagramTemplate& diagram_template,
                                                                     const CustomTemplateRenderOptions& options = {});

namespace detail {
// Pieces (two points or more) of a scene polyline inside the rectangle.
std::vector<PointList> clip_polyline_to_scene_rect(const PointList& points, const Rect& rect);
bool valid_plot_fraction_point(const Record& value);
Point plot_fraction_to_scene(const Record& value, const Rect& plot_area, std::pair<double, double> offset = {0.0, 0.0});
Point lerp(Point start, Point end, double fraction);
Point triangle_outward_normal(Point start, Point end, const std::array<TemplatePoint, 3>& vertices);
}  // namespace detail

}  // namespace varonite
