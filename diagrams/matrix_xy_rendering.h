#pragma once
// Matrix XY diagrams: one sample set on up to nine small Cartesian panels, each with its
// own pair of variables, scales, ranges and published reference geometry. This header
// holds the records, the six panel catalogues, the panel selection and per-panel
// settings rules, the range and tick rules of a panel axis, the per-panel data cache and
// the reader of a stored configuration.

#include "core/ordered_map.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/sample_list.h"
#include "core/symbols.h"
#include "diagrams/linear_regression.h"
#include "diagrams/panel_omission_warnings.h"
#include "diagrams/render_primitives.h"
#include "diagrams/xy_rendering.h"

#include <QSet>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

class StyleFamily;
struct Diagram;
struct DiagramStyle;

inline const QString HARKER_MATRIX_TYPE = QStringLiteral("HARKER_MATRIX");
inline const QString FENNER_MATRIX_TYPE = QStringLiteral("FENNER_MATRIX");
inline const QString WHALEN_1987_MATRIX_TYPE = QStringLiteral("WHALEN_1987_MATRIX");
inline const QString FROST_2001_MATRIX_TYPE = QStringLiteral("FROST_2001_MATRIX");
inline const QString FROST_FROST_2008_MATRIX_TYPE = QStringLiteral("FROST_FROST_2008_MATRIX");
inline const QString PEARCE_1984_GRANITE_MATRIX_TYPE = QStringLiteral("PEARCE_1984_GRANITE_MATRIX");

inline constexpr int MAX_MATRIX_PANELS = 9;
inline const QString MATRIX_POLYGON_COORDINATE_SYSTEM = QStringLiteral("harker_fenner_panel");
inline constexpr double MATRIX_Y_AXIS_LABEL_EXTRA_PADDING = 5.0;
inline const QString WHALEN_1987_CITATION = QString::fromUtf8(
    u8"Whalen et al. (1987), Contributions to Mineralogy and Petrology 95, 407\u2013419. DOI: 10.1007/BF00402202");
inline const QString PEARCE_1984_GRANITE_CITATION = QString::fromUtf8(
    u8"Pearce, Harris & Tindle (1984), Journal of Petrology 25, 956\u2013983. DOI: 10.1093/petrology/25.4.956");

inline const QString MATRIX_XY_CONFIG_KEY = QStringLiteral("matrix_xy_config");
inline const QString MATRIX_XY_STYLE_KEY = QStringLiteral("matrix_xy_style");

using MatrixPoint = std::pair<double, double>;

struct MatrixReferenceLine {
    std::vector<MatrixPoint> points{};
    QString line_style = QStringLiteral("solid");

    bool operator==(const MatrixReferenceLine&) const = default;
};

struct MatrixReferenceLabel {
    QString text{};
    MatrixPoint position{};
    double rotation = 0.0;
    QString anchor = QStringLiteral("center");
    // Turned along the nearest reference line as drawn (a name between two curves
    // that climb across the panel), instead of by `rotation`.
    bool along_lines = false;

    bool operator==(const MatrixReferenceLabel&) const = default;
};

struct MatrixPanel {
    QString id{};
    QString x_variable{};
    QString y_variable{};
    AxisScale x_scale = AxisScale::LINEAR;
    AxisScale y_scale = AxisScale::LINEAR;
    std::optional<MatrixPoint> x_range{};
    std::optional<MatrixPoint> y_range{};
    std::vector<MatrixReferenceLine> reference_lines{};
    std::vector<MatrixReferenceLabel> reference_labels{};

    bool operator==(const MatrixPanel&) const = default;
};

struct MatrixPanelConfig {
    QString panel_id{};
    bool x_auto_range = true;
    double x_min = 0.0;
    double x_max = 100.0;
    bool y_auto_range = true;
    double y_min = 0.0;
    double y_max = 1.0;
    int x_grid_count = 5;
    int y_grid_count = 5;

    bool operator==(const MatrixPanelConfig&) const = default;
};

using MatrixPanelConfigMap = OrderedMap<QString, MatrixPanelConfig>;

struct MatrixXYConfig {
    bool auto_x_range = true;
    double x_min = 0.0;
    double x_max = 100.0;
    int x_grid_count = 5;
    int y_grid_count = 5;
    MatrixPanelConfigMap panel_configs{};
    QStringList selected_panel_ids{};
    QString iron_mode = QStringLiteral("total");
    bool missing_p2o5_as_zero = false;

    bool operator==(const MatrixXYConfig&) const = default;
};

// The state writer stores every field under its name; "panel_configs" as a mapping of
// panel id to the panel's fields.
const StyleFamily& style_family(const MatrixXYConfig*);

struct MatrixXYStyle {
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    double reference_line_width = 1.5;
    double reference_label_font_size = 10.0;

    bool operator==(const MatrixXYStyle&) const = default;
};

// The field table of MatrixXYStyle ("MatrixXYStyle"), for presets, the clipboard and
// the state records.
const StyleFamily& style_family(const MatrixXYStyle*);

struct MatrixXYOmissionSummary {
    int total_panel_omissions = 0;
    int missing_x = 0;
    int missing_y = 0;
    int plotted_points = 0;

    bool operator==(const MatrixXYOmissionSummary&) const = default;
};

struct MatrixPanelValue {
    // Owned by the cache's `samples`.
    const Sample* sample = nullptr;
    double x = 0.0;
    double y = 0.0;
    // Position of the sample in the cache's `samples`; -1 when unknown.
    std::int64_t sample_index = -1;
};

struct MatrixPanelData {
    std::vector<MatrixPanelValue> values{};
    int missing_x = 0;
    int missing_y = 0;
    int omitted = 0;
    PanelOmissionWarnings warnings{};
};

struct MatrixXYDataCache {
    QString diagram_type{};
    std::vector<SamplePtr> samples{};
    QString iron_mode{};
    bool missing_p2o5_as_zero = false;
    const std::vector<MatrixPanel>* panels = nullptr;  // the shared catalogue
    std::vector<double> legacy_x_values{};
    OrderedMap<QString, MatrixPanelData> panel_data{};

    // Whether the cache was built for these inputs (the same sample objects in order).
    bool fits(const QString& type, std::span<const SamplePtr> render_samples, const QString& mode,
              bool p2o5_as_zero) const;
};

// ---- Catalogues ------------------------------------------------------------------------

const std::vector<MatrixPanel>& HARKER_PANELS();
const std::vector<MatrixPanel>& FENNER_PANELS();
const std::vector<MatrixPanel>& WHALEN_1987_PANELS();
const std::vector<MatrixPanel>& PEARCE_1984_GRANITE_PANELS();
const std::vector<MatrixPanel>& FROST_2001_PANELS();
const std::vector<MatrixPanel>& FROST_FROST_2008_PANELS();

// The catalogue of a type; any text that is no other matrix type gives the Harker panels.
const std::vector<MatrixPanel>& matrix_panels(const QString& diagram_type);
// The catalogue panel with this id, or none.
const MatrixPanel* find_matrix_panel(const QString& diagram_type, const QString& panel_id);

namespace detail {
std::vector<MatrixPoint> curve_points(double start, double stop, double (*function)(double), int count = 161);
std::vector<MatrixReferenceLine> mali_lines(double start, double stop);
// The Fe-number boundary of the 2001 scheme with ferrous iron.
const MatrixReferenceLine& frost2001_ferrous_fe_number_line();
}  // namespace detail

// The reference lines a panel is drawn with: the catalogue's, except the 2001 Fe-number
// boundary, which moves with the iron mode.
const std::vector<MatrixReferenceLine>& matrix_panel_reference_lines(const QString& diagram_type,
                                                                     const MatrixPanel& panel,
                                                                     const QString& iron_mode);

// ---- Configuration ---------------------------------------------------------------------

MatrixXYConfig default_matrix_xy_config(const QString& diagram_type);
std::vector<const MatrixPanel*> selected_matrix_panels(const QString& diagram_type,
                                                       const MatrixXYConfig* config = nullptr);
MatrixPanelConfig default_matrix_panel_config(const MatrixPanel& panel, const MatrixXYConfig* config = nullptr);
MatrixPanelConfig sanitize_matrix_panel_config(const MatrixPanelConfig& config,
                                               const std::optional<QString>& panel_id = std::nullopt);
MatrixPanelConfigMap complete_matrix_panel_configs(const QString& diagram_type, const MatrixXYConfig* config);

// Rows and columns of the panel grid.
std::pair<int, int> matrix_grid_shape(int panel_count, const QString& diagram_type = {});

// ---- Ranges and ticks ------------------------------------------------------------------
// Kept apart from the generic XY rules: a matrix panel never fails on a bad range, it
// falls back to a fixed one.
namespace matrix_xy {

// More ticks than this on one axis give none, so absurd stored ranges stay cheap.
inline constexpr int MAX_AXIS_TICKS = 10000;

// Truncated toward zero and clamped to 1..20; a count that is no finite number raises
// InvalidValueError.
int validated_grid_count(double count);
std::vector<double> linear_ticks(double minimum, double maximum, double count);
std::pair<double, double> automatic_range(std::span<const double> values);
// The bounds when they are finite and increasing, else (0, 1).
std::pair<double, double> validated_range(double minimum, double maximum);
std::pair<double, double> automatic_axis_range(std::span<const double> values, AxisScale scale);
std::pair<double, double> validated_axis_range(double minimum, double maximum, AxisScale scale);
std::vector<double> axis_ticks(AxisScale scale, double minimum, double maximum, double grid_count);

}  // namespace matrix_xy

// ---- Data -----------------------------------------------------------------------------

// Values of every catalogue panel for the samples; config none means the type's default.
MatrixXYDataCache build_matrix_xy_data_cache(const QString& diagram_type, std::span<const SamplePtr> samples,
                                             const MatrixXYConfig* config = nullptr);
// The value of one panel variable for a sample by the type's calculation.
std::optional<double> matrix_variable_value(const QString& diagram_type, const Sample& sample,
                                            const QString& variable, const MatrixXYConfig& config);

// ---- Stored configuration --------------------------------------------------------------

// The configuration of a stored diagram state's "matrix_xy_config" entry. Lenient: a
// missing entry gives the defaults, an unusable panel entry is dropped, an unusable
// top-level value gives the defaults with the panel entries read so far. A number
// stored as NaN or an infinity keeps its field's default.
MatrixXYConfig matrix_xy_config_from_state(const Record& state);

// ---- Layout and panel frame ------------------------------------------------------------

double matrix_tick_label_padding(double font_size);
double matrix_axis_label_padding(double font_size);
double matrix_text_height(double font_size);
double matrix_estimated_tick_label_width(double font_size, int max_characters = 7);
double matrix_tick_label_width(std::span<const double> values, double font_size);
// The layout keeps room for Y tick labels of `y_tick_characters` characters (seven at
// least): the renderer passes its longest Y tick label, so that the Y titles, which
// sit left of the actual labels, stay on the canvas and clear of the neighbour panel.
Rect matrix_plot_area(double width, double height, const DiagramStyle& diagram_style, int y_tick_characters = 7);
// `inner_x_titles`: some panel above the last row carries an X title of its own, so
// the rows keep room for it (the Pearce granite matrix titles every panel anyway).
std::vector<Rect> matrix_panel_rects(const Rect& area, const DiagramStyle& diagram_style, int panel_count = 9,
                                     const QString& diagram_type = {}, int y_tick_characters = 7,
                                     bool inner_x_titles = false);
// True when the panel at `index` of a grid `columns` wide carries an X title: the
// lowest panel of each column does, and so does any panel whose X variable differs
// from the one titled at the foot of its column.
bool matrix_panel_titles_own_x(std::span<const MatrixPanel* const> panels, std::size_t index, int columns);

std::vector<RenderLine> panel_lines(const Rect& plot, const XYPlotSpec& spec, const MatrixXYStyle& style,
                                    const DiagramStyle& diagram_style, double axis_width, double tick_width,
                                    double grid_width);
std::vector<RenderText> panel_texts(const Rect& plot, const XYPlotSpec& spec, const MatrixXYStyle& style,
                                    double axis_label_size, double tick_label_size, double tick_outside_extent,
                                    bool show_x_label);

// ---- Renderer --------------------------------------------------------------------------

struct RenderedMatrixPanel {
    MatrixPanel panel{};
    int index = 0;
    int row = 0;
    int column = 0;
    Rect plot_area{};
    XYPlotSpec spec{};
    // The samples drawn in this panel, in drawing order, as indices into the record's
    // `marker_samples`: a few bytes each rather than a copy of every sample id. A
    // compact render leaves it empty: its markers name them (see first_marker).
    std::vector<std::uint32_t> plotted_samples{};
    // This panel's markers in a compact render: sample_markers[first_marker ..
    // first_marker + marker_count), since markers come panel after panel.
    std::size_t first_marker = 0;
    std::size_t marker_count = 0;
    int missing_x = 0;
    int missing_y = 0;
    // Samples with both values whose point lies outside the panel's ranges.
    int outside_range = 0;
};

// One sample marker of a compact render: its scene position, the sample (an index into
// `marker_samples`) and its look (an index into `sample_marker_looks`). Its panel is
// the one whose marker range holds it; whether it is selected is its sample's flag.
struct MatrixSampleMarker {
    Point position{};
    std::uint32_t sample = 0;
    std::uint32_t look = 0;
};

struct RenderedMatrixXYDiagram : RenderedDiagram {
    bool draws_samples() const override { return !sample_markers.empty() || RenderedDiagram::draws_samples(); }
    PanelOmissionWarnings warnings{};
    MatrixXYOmissionSummary omission_summary{};
    // Points left out because they lie outside their panel's ranges, over all panels:
    // not omissions, and not drawn.
    int outside_range = 0;
    std::vector<RenderedMatrixPanel> panels{};
    std::vector<RegressionResult> regression_results{};
    // Filled instead of the "sample" points when rendered with compact_sample_markers:
    // flat records that name their look and sample, a few dozen bytes each instead of
    // a RenderPoint with its texts.
    std::vector<MatrixSampleMarker> sample_markers{};
    std::vector<RenderPoint> sample_marker_looks{};
    // The samples that markers and panels name by index, and whether each was selected.
    SampleList marker_samples{};
    std::vector<char> marker_sample_selected{};

    // The marker (an element of `sample_markers`) as a "sample" RenderPoint, with or
    // without its "<name> (<Y> vs <X>)" tooltip.
    RenderPoint sample_marker_point(const MatrixSampleMarker& marker, bool with_tooltip = false) const;
    // The panel (a position in `panels`) that marker `index` of `sample_markers` lies in.
    std::optional<std::size_t> panel_of_marker(std::size_t index) const;
    // The ids of the samples drawn in panel `panel_index` (a position in `panels`), in drawing order.
    std::vector<QString> plotted_sample_ids(std::size_t panel_index) const;
};

struct MatrixXYRenderOptions {
    QString diagram_type{};  // empty: the diagram's own type
    const MatrixXYConfig* config = nullptr;
    std::optional<MatrixXYStyle> style{};
    std::span<const SamplePtr> samples{};
    // The list `samples` views, when the caller shares one: the record then names its
    // samples through it rather than through a copy.
    SampleList shared_samples{};
    // None or an empty map: styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    // The whole legend (its column, per-sample overrides); over `group_styles` when given.
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
    const MatrixXYDataCache* data_cache = nullptr;
    const std::vector<RenderLegendEntry>* legend_entries_cache = nullptr;
    // Sample markers carry "<name> (<Y> vs <X>)" as tooltip. A view that names the
    // sample under the pointer itself leaves them out: at a hundred thousand samples
    // in nine panels they are most of the render's memory.
    bool marker_tooltips = true;
    // Sample markers as flat MatrixSampleMarker records (see RenderedMatrixXYDiagram)
    // instead of "sample" points: for callers that draw them in a batch.
    bool compact_sample_markers = false;
};

// Whether a data point lies inside the panel's current ranges, bounds included.
bool point_in_panel_spec(double x, double y, const XYPlotSpec& spec);

// A point of one panel: the panel id and raw X and Y in that panel's data units.
struct MatrixPanelPoint {
    QString panel_id{};
    double x = 0.0;
    double y = 0.0;

    bool operator==(const MatrixPanelPoint&) const = default;
};

// The scene point of panel data; raises InvalidValueError for a value <= 0 on a log axis.
Point panel_data_to_scene(const RenderedMatrixPanel& panel, double x, double y);
// The panel point under a scene point: the first drawn panel whose plot rectangle
// (edges included) holds it, or none.
std::optional<MatrixPanelPoint> scene_to_panel_data(const RenderedMatrixXYDiagram& rendered, const Point& scene_point);
std::optional<QString> hit_test_matrix_panel(const RenderedMatrixXYDiagram& rendered, const Point& scene_point);
// The drawn panel with this id, or none.
const RenderedMatrixPanel* find_rendered_panel(const RenderedMatrixXYDiagram& rendered, const QString& panel_id);

RenderedMatrixXYDiagram render_matrix_xy_diagram(const Diagram& diagram, const MatrixXYRenderOptions& options = {});

}  // namespace varonite
