#pragma once
// The page of one custom diagram template (a user template, or one of the official
// templates shown read-only): its interactive view, the labels panel that sizes the
// official field labels, and the page around them (toolbar, options, overlays,
// canvas size, exports). The page owns the controls and the document; the view draws
// the rendered record; the renderer computes every position.
//
// The template builder has a canvas class of the same name; this view lives in its
// own namespace so the two never meet.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "custom_templates/geometry_editing.h"
#include "diagrams/custom_template_rendering.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/drawn_sample_points.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_diagram_view.h"

#include <QGroupBox>
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QActionGroup;
class QFormLayout;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsTextItem;
class QPen;
class QVBoxLayout;

namespace varonite {

struct CustomTemplateExportOptions;

struct CommonStyleControls;

class CustomTemplateBuilderDialog;
class LineStylePanel;
class MarkerColorComboBox;
class SampleBatchItem;

inline constexpr double TEMPLATE_LABEL_HIT_PADDING_PX = 4.0;
inline const QString TEMPLATE_SELECTION_COLOR = QStringLiteral("#dc2626");
inline const QString TEMPLATE_DRAFT_COLOR = QStringLiteral("#2563eb");
inline const QString CUSTOM_TEMPLATE_OMITTED_NONE = QStringLiteral("0 sample(s) omitted from Custom template");
inline const QString INVALID_MANUAL_RANGE_MESSAGE =
    QStringLiteral("Invalid manual range: minimum must be less than maximum.");

using TemplateLabelOverrides = OrderedTextMap<TemplateLabelOverride>;
// (group id, title, label ids)
using LabelSizeGroup = std::tuple<QString, QString, QStringList>;

// Label overrides as the stored record form ({"id": {"x":…, "y":…, "font_size":…}}).
Record template_label_overrides_record(const TemplateLabelOverrides& overrides);

namespace template_page {

// Its own handlers take every press, move, release, key and double click, and hand on
// to the resizable view's; the tool view's pan and release order are not used.
class CustomTemplateGraphicsView : public SampleDiagramView,
                                   public ViewRegressionHost<CustomTemplateGraphicsView> {
    Q_OBJECT

public:
    CustomTemplateGraphicsView(std::shared_ptr<Diagram> diagram, CustomDiagramTemplate diagram_template,
                               const CustomTemplateStyle& style, const CustomTemplateConfig& config,
                               QWidget* parent = nullptr);
    ~CustomTemplateGraphicsView() override;

    // Renders first; only a successful render replaces the scene, the record and the
    // hit-test lists. A failure is reported and the previous picture stays.
    RenderedDiagramPtr redraw() override;
    void reset_view() override { fit_canvas_in_view(); }
    const RenderedCustomTemplateDiagram* rendered_template() const { return rendered_as<RenderedCustomTemplateDiagram>(); }


    // ---- state setters (each redraws) ----
    void set_template(CustomDiagramTemplate diagram_template);
    void set_style(const CustomTemplateStyle& style);
    void set_config(const CustomTemplateConfig& config);
    // "select", "polygon", "line", "arrow", "polyline", "text" or none.
    void set_template_edit_tool(const std::optional<QString>& tool);
    void set_template_geometry_editing_enabled(bool enabled);
    void set_user_text_annotation_mode(bool enabled);

    void clear_template_geometry_selection();
    void clear_template_label_selection(bool redraw_now = true);
    void clear_schematic_overlay_selection();
    // Removes the selected template object while editing is on.
    bool delete_selected_geometry();
    // Ends the object being drawn (polygon from three points, polyline from two);
    // false, with the points kept, while it is too short.
    bool finish_pending_geometry();
    void cancel_pending_geometry();

    // ---- screen-metric debug log (only with the performance switch on) ----
    // Which diagram instance the page shows and how it came to be ("created",
    // "duplicated", "restored", "restored-view"); requests one measurement.
    void set_instance_debug_context(const QString& instance_id, const QString& instance_name, const QString& origin);
    // At most one measurement per pass of the event loop, after the rebuild.
    void _schedule_screen_metric_debug();
    void _log_screen_metrics();

    QString _instance_debug_id;
    QString _instance_debug_name;
    QString _instance_debug_origin = QStringLiteral("created");
    // The scene rectangle of the first drawn sample marker (markers are batched, so
    // there is no item per sample to measure); null when no sample is drawn.
    QRectF _debug_marker_rect;
    // The first line item of each role: "bottom_axis", "left_axis", "top_frame",
    // "right_frame", or the line's own kind.
    std::map<QString, QGraphicsLineItem*> _debug_line_items;
    bool _debug_metrics_scheduled = false;

    // ---- hit tests ----
    std::optional<QString> _template_label_key_at(const QPoint& position) const;
    std::optional<QString> _schematic_block_at(const QPoint& position) const;
    std::optional<TemplatePoint> _data_point_at(const QPoint& position) const;

    CustomDiagramTemplate diagram_template;
    CustomTemplateStyle style;
    CustomTemplateConfig config;
    bool template_geometry_immutable = false;
    bool template_geometry_editing_enabled = false;
    std::optional<QString> template_edit_tool;
    bool user_text_annotation_mode = false;
    std::optional<QString> selected_template_label_id;
    std::optional<QString> selected_schematic_overlay_id;
    std::optional<QString> selected_geometry_kind;
    std::optional<QString> selected_geometry_id;

    // Tests replace the renderer to make it fail; none renders the diagram.
    std::function<RenderedCustomTemplateDiagram()> render_override;

Q_SIGNALS:
    void template_label_overrides_changed(const varonite::TemplateLabelOverrides& overrides);
    void schematic_overlay_offsets_changed(const varonite::OrderedTextMap<std::pair<double, double>>& offsets);
    void diagram_annotation_changed();
    void user_text_annotation_finished();
    void template_geometry_selected(const QString& kind, const QString& object_id);
    // Template objects were moved or removed in place.
    void template_geometry_changed();

protected:
    std::optional<QString> sample_id_at(const QPoint& position) const override;
    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    bool handle_host_drag(QMouseEvent* event) override;
    bool handle_host_release(QMouseEvent* event) override;
    bool update_host_hover(const QPoint& position) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool show_selection_halos() override;

private:
    void _show_record(const std::shared_ptr<RenderedCustomTemplateDiagram>& record);
    void _update_selection_halos();
    void _update_cursor();
    QGraphicsTextItem* _add_text(const RenderText& text);
    void _add_polygon(const RenderPolygon& polygon);
    void _add_polyline(const RenderPolyline& polyline);
    bool _add_user_text_at(const QPoint& position);
    bool _select_geometry_at(const QPoint& position);
    bool _drag_geometry(const QPointF& scene_point);
    bool _add_pending_point(const QPoint& position);
    void _add_pending_items();

    DrawnSamplePoints _sample_points;
    QHash<const QGraphicsItem*, QString> _template_label_items;
    std::vector<std::pair<QString, QRectF>> _schematic_block_bounds;
    // A label drag: the label's scene anchor when pressed and the press point.
    std::optional<QPointF> _label_drag_anchor;
    std::optional<QPointF> _label_drag_press;
    // A block drag: the block's plot-fraction offset when pressed and the press point.
    std::optional<std::pair<double, double>> _block_drag_offset;
    std::optional<QPointF> _block_drag_press;
    std::vector<TemplatePoint> _pending_points;  // data units
    std::optional<GeometryDragSnapshot> _geometry_drag_snapshot;
    std::optional<QPointF> _geometry_drag_press;
    bool _geometry_moved = false;
    SampleBatchItem* _sample_batch_item = nullptr;
    SampleBatchItem* _halo_batch_item = nullptr;
};

}  // namespace template_page

// Font sizes of the official field labels, per size group and (when asked) per label.
class CustomTemplateLabelsPanel : public QGroupBox {
    Q_OBJECT

public:
    CustomTemplateLabelsPanel(CustomDiagramTemplate diagram_template, TemplateLabelOverrides overrides,
                              std::vector<LabelSizeGroup> label_size_groups = {},
                              bool show_ungrouped_size_controls = true, QWidget* parent = nullptr);

    static QDoubleSpinBox* _font_size_spin(double value);
    const TextAnnotation* _template_text(const QString& label_id) const;
    double _effective_font_size(const TextAnnotation& text) const;
    double _effective_group_font_size(const QStringList& label_ids) const;
    void set_template(CustomDiagramTemplate diagram_template);
    // Shows the mapping (normalised) without announcing it.
    void set_overrides(const Record& overrides);
    void set_overrides(const TemplateLabelOverrides& overrides);
    void _set_font_size(const QString& label_id, double value);
    void _set_group_font_size(const QString& group_id, double value);
    void reset_group_size(const QString& group_id);
    void reset_label(const QString& label_id);
    void reset_all();

    const TemplateLabelOverrides& overrides() const { return _overrides; }

    std::vector<std::pair<QString, QDoubleSpinBox*>> _font_size_spins;
    std::vector<std::pair<QString, QDoubleSpinBox*>> _group_font_size_spins;
    std::map<QString, QStringList> _group_label_ids;

Q_SIGNALS:
    void overrides_changed(const varonite::TemplateLabelOverrides& overrides);

private:
    void _build_rows();
    void _refresh_spins();
    // Sets or clears one label's size in `next` (cleared when equal to the template size).
    void _write_font_size(TemplateLabelOverrides& next, const QString& label_id, std::optional<double> value) const;

    CustomDiagramTemplate _template;
    TemplateLabelOverrides _overrides;
    std::vector<LabelSizeGroup> _label_size_groups;
    bool _show_ungrouped_size_controls = true;
    QFormLayout* _form = nullptr;
};

struct CustomTemplatePageOptions {
    std::shared_ptr<Diagram> diagram{};
    std::optional<QString> template_file_path{};
    Record official_definition = Record::object();
    std::vector<LabelSizeGroup> label_size_groups{};
    bool show_ungrouped_label_size_controls = true;
    QString field_line_width_control_label{};
};

class CustomTemplateDiagramWidget : public FamilyDiagramPage<CustomTemplateDiagramWidget>,
                                    public DiagramPageRegressionControls,
                                    public DiagramPageAxisRangeControls {
    Q_OBJECT

public:
    explicit CustomTemplateDiagramWidget(CustomDiagramTemplate diagram_template,
                                         CustomTemplatePageOptions options = {}, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return {}; }
    std::any table_context_state() const override { return diagram_template; }
    std::optional<Record> state_record(const QString& name, const DiagramStateOptions& options) override;
    void begin_state_restore(const Record& state) override;
    void restore_page_state(const Record& state) override;

    static std::pair<QDoubleSpinBox*, QDoubleSpinBox*> _range_spins();

    void set_samples(std::vector<SamplePtr> samples) override;
    void set_group_styles(GroupStyleMap styles) override;
    void clear_annotation_selection() override;
    void set_template_label_overrides(const TemplateLabelOverrides& overrides);
    void set_schematic_overlay_visibility(const QString& overlay_id, bool visible);
    void set_schematic_overlay_offsets(const OrderedTextMap<std::pair<double, double>>& offsets);
    void set_scientific_overlay_visibility(const QString& overlay_id, bool visible);
    void set_scientific_overlay_color(const QString& overlay_id, const QString& color);
    void set_scientific_overlay_width(const QString& overlay_id, double width);

    // Writes the control that changed (every control when called directly).
    void update_style();
    void set_style(const CustomTemplateStyle& style);
    struct DesignPreset {
        double field_line_width = CUSTOM_TEMPLATE_BASE_FIELD_LINE_WIDTH;
        double field_label_font_size = 10.0;
        bool restore_defaults = false;
    };
    void apply_template_design_preset(const DesignPreset& preset);
    void reset_template_design_preset();
    bool template_design_matches_preset(const DesignPreset& preset) const;
    void update_config();
    void set_config(const CustomTemplateConfig& config);
    void _update_range_enabled();
    void _update_axis_scale_labels();
    void _sync_template_coordinate_controls();

    void set_template_editing_enabled(bool enabled);
    // Hands the selected template object to its style panel (none to the others).
    void _template_geometry_selected(const QString& kind, const QString& object_id);
    // Replaces the page's template by a validated one (a reload or a saved edit).
    void replace_template(CustomDiagramTemplate diagram_template);
    // Opens the builder on a copy of the template; the page changes only when the user
    // reloads the file the builder saved.
    void edit_template();
    void reload_template();
    void save_template_changes();
    // Installs an official template stored in a project after checking it against the
    // page's definition; a snapshot that does not match changes nothing.
    void set_official_template_snapshot(const CustomDiagramTemplate& diagram_template, const Record& definition_state);
    void _apply_official_read_only_mode();
    void _rebuild_schematic_overlay_controls();
    void _rebuild_scientific_overlay_controls();
    void _sync_render_state();

    void reset_conventional_canvas_size();
    void _manual_canvas_size_changed();
    void _update_historical_canvas_warning();
    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;

    CustomDiagramTemplate diagram_template;
    std::optional<QString> template_file_path;
    Record official_definition = Record::object();
    std::vector<LabelSizeGroup> label_size_groups;
    bool show_ungrouped_label_size_controls = true;
    QString field_line_width_control_label;
    bool is_official_template = false;
    std::shared_ptr<Diagram> diagram;
    CustomTemplateStyle style;
    CustomTemplateConfig config;
    template_page::CustomTemplateGraphicsView* view = nullptr;

    QActionGroup* edit_tool_group = nullptr;
    QAction* select_template_action = nullptr;
    QAction* add_line_action = nullptr;
    QAction* add_polyline_action = nullptr;
    QAction* add_user_text_action = nullptr;
    QList<QAction*> template_file_actions;

    QFormLayout* options_form = nullptr;
    QCheckBox* show_image_check = nullptr;
    QLabel* official_definition_label = nullptr;  // an official template's only
    QGroupBox* schematic_overlays_group = nullptr;
    QVBoxLayout* schematic_overlays_layout = nullptr;
    QGroupBox* scientific_overlays_group = nullptr;
    QFormLayout* scientific_overlays_layout = nullptr;
    std::map<QString, QCheckBox*> schematic_overlay_checks;
    std::map<QString, QCheckBox*> scientific_overlay_checks;
    std::map<QString, MarkerColorComboBox*> scientific_overlay_color_combos;
    std::map<QString, QDoubleSpinBox*> scientific_overlay_width_spins;
    QCheckBox* enable_template_editing_check = nullptr;
    QLabel* x_scale_label = nullptr;
    QLabel* y_scale_label = nullptr;
    QDoubleSpinBox* axis_title_size_spin = nullptr;
    QDoubleSpinBox* axis_number_size_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    QDoubleSpinBox* template_line_width_scale_spin = nullptr;
    QCheckBox* full_frame_check = nullptr;
    QCheckBox* grid_visible_check = nullptr;
    QDoubleSpinBox* grid_line_width_spin = nullptr;
    QPushButton* reset_axis_title_positions_button = nullptr;
    QPushButton* reset_legend_position_button = nullptr;
    QPushButton* reset_conventional_canvas_button = nullptr;
    QLabel* historical_canvas_warning = nullptr;
    QLabel* warning_label = nullptr;
    QPushButton* close_button = nullptr;
    LineStylePanel* line_style_panel = nullptr;
    CustomTemplateLabelsPanel* template_labels_panel = nullptr;
    // Runs the builder modally (tests replace it).
    std::function<void(CustomTemplateBuilderDialog&)> builder_runner;

Q_SIGNALS:
    void close_requested(QWidget* page);
    void persistent_state_changed();

private:
    QAction* _edit_tool_action(QToolBar* toolbar, const QString& label, const QString& tool);
    // The constructor's steps: the toolbar, the template's own rows, the style controls
    // (made, connected, then placed with the canvas rows), and the style panels.
    QToolBar* _build_toolbar();
    void _add_template_rows();
    void _create_style_controls();
    void _connect_style_controls();
    void _add_style_and_canvas_rows();
    void _create_style_panels();
    void _update_style_from(QObject* changed);
    void _update_config_from(QObject* changed);
    // Takes the changed configuration, draws it and says the stored state changed.
    void _store_config(CustomTemplateConfig next);
    // What every export of the page writes; the current-view export adds the view.
    CustomTemplateExportOptions _export_options() const;
    // The page's common-style controls, for writing them into the style and showing it.
    CommonStyleControls _common_style_controls() const;
    void _set_row_visible(QWidget* control, bool visible);

    bool _syncing = false;
};

// A new diagram document for the template: its id, the custom template type, defaults.
std::shared_ptr<Diagram> custom_template_diagram(const CustomDiagramTemplate& diagram_template);
// The page of one of the 13 official types, read-only.
CustomTemplateDiagramWidget* create_official_template_diagram_widget(const QString& diagram_type);
// Canvas size (cm) of the guide image at 75 px per cm, clamped to the figure limits;
// none without an image size.
std::optional<std::pair<double, double>> historical_raster_canvas_size(const CustomDiagramTemplate& diagram_template);
bool uses_historical_raster_canvas_size(const Diagram& diagram, const CustomDiagramTemplate& diagram_template,
                                        const CustomTemplateConfig* config = nullptr);
void _apply_pen_style(QPen& pen, const QString& line_style);

}  // namespace varonite
