#pragma once
// The generic XY page: its interactive view (tools, annotation picking and dragging in
// data coordinates, sample selection) and the page around it (variable lists with the
// custom-ratio dialog, range and grid controls, style and legend controls, annotation
// editors, reference image, regression rows, exports). The page owns the controls and
// the document; the view draws the rendered record; the renderer computes every position.

#include "core/custom_ratios.h"
#include "core/diagram/diagram.h"
#include "core/ordered_map.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/generic_xy_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/family_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_diagram_view.h"
#include "ui/views/sample_marker_layers.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QActionGroup;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QMenu;
class QScrollArea;

namespace varonite {

struct GenericXYExportOptions;

class CalibratedTemplateImagePanel;
class LineStylePanel;

enum class GenericXYTool { SELECT, ADD_POLYGON, ADD_LINE, ADD_TEXT, ADD_ARROW };
QString to_text(GenericXYTool tool);

inline constexpr double ANNOTATION_HIT_TOLERANCE_PX = 8.0;
inline const QString GENERIC_XY_SELECTION_COLOR = QStringLiteral("#dc2626");
inline const QString GENERIC_XY_DRAFT_COLOR = QStringLiteral("#2563eb");

// ---- View ----------------------------------------------------------------------------

class GenericXYGraphicsView : public SampleDiagramView, public ViewRegressionHost<GenericXYGraphicsView> {
    Q_OBJECT

public:
    GenericXYGraphicsView(std::shared_ptr<Diagram> diagram, GenericXYConfig config, GenericXYStyle style,
                          QWidget* parent = nullptr);
    ~GenericXYGraphicsView() override;

    // Renders first; only a successful render replaces the scene. A failure keeps the
    // previous picture, reports the message and returns null.
    RenderedDiagramPtr redraw() override;

    void set_config(const GenericXYConfig& config);
    void set_style(const GenericXYStyle& style);
    void set_active_tool(GenericXYTool tool);

    // ---- selection, creation and deletion ----
    void select_annotation(const QString& kind, const std::optional<QString>& annotation_id);
    void clear_annotation_selection() override;
    bool delete_selected_annotation();
    bool finish_polygon();
    void cancel_creation();
    TextAnnotation* add_text_annotation(const QString& text, Point data_point);

    // ---- hit tests and dragging ----
    std::optional<Point> _data_point_at(const QPoint& position, bool require_inside) const;
    std::optional<RenderPoint> _sample_at(const QPoint& position) const { return _sample_point_at(position); }
    std::optional<std::pair<QString, QString>> _annotation_at(const QPoint& position) const;
    bool _can_move_selected(Point anchor, Point current) const;
    void _move_selected(Point anchor, Point current);

    const RenderedGenericXYDiagram* rendered_generic_xy() const { return rendered_as<RenderedGenericXYDiagram>(); }


    GenericXYConfig config;
    GenericXYStyle style;
    GenericXYTool active_tool = GenericXYTool::SELECT;
    // The kind of the selected annotation ("polygon", "line", "text", "arrow").
    std::optional<QString>& selected_kind = selected_annotation_kind;
    // The points the polygon, line or arrow tool has placed (data units).
    std::vector<Point> _pending_points;
    std::optional<Point> _drag_last_data;
    // The message of the last failed render; empty after a successful one.
    QString last_render_error;


Q_SIGNALS:
    void creation_finished();

protected:
    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _build_scene(const std::shared_ptr<RenderedGenericXYDiagram>& record);
    void _add_text(const RenderText& text);
    void _add_polygon(const RenderPolygon& polygon);
    void _add_polyline(const RenderPolyline& polyline);
    void _add_pending_points();
    QAction* _run_menu(QMenu* menu, const QPoint& global_position);
};

// ---- Custom ratio dialog ---------------------------------------------------------------

class CustomTraceRatioDialog : public QDialog {
    Q_OBJECT

public:
    explicit CustomTraceRatioDialog(const QSet<QString>& available_elements, QWidget* parent = nullptr);

    // The ratio the input describes, or the parser's InvalidValueError.
    CustomTraceElementRatio ratio_spec() const;
    void _validate();

    QComboBox* numerator_combo = nullptr;
    QComboBox* denominator_combo = nullptr;
    QCheckBox* normalize_check = nullptr;
    QComboBox* normalization_combo = nullptr;
    QLabel* preview_label = nullptr;
    QLabel* validation_label = nullptr;
    QPushButton* create_button = nullptr;
    QDialogButtonBox* button_box = nullptr;
};

// The element symbols in dialog order: those the samples hold first, each group in
// case-insensitive alphabetical order.
QStringList custom_ratio_element_order(const QSet<QString>& available_elements);

// ---- Page ------------------------------------------------------------------------------

class GenericXYDiagramWidget : public FamilyDiagramPage<GenericXYDiagramWidget>,
                               public FamilyPageStyleHost<GenericXYDiagramWidget, GenericXYStyle>,
                               public DiagramPageExportActions,
                               public DiagramPageAxisRangeControls {
    Q_OBJECT

public:
    explicit GenericXYDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return QStringLiteral("GENERIC_XY"); }
    void restore_page_state(const Record& state) override { restore_from_state(state); }
    void take_project_context(const Project& project) override;
    std::any table_context_state() const override { return config; }

    // DiagramPageStyleHost
    void refresh_view_after_style_change() override;

    // ---- variables and custom ratios ----
    void set_samples(std::vector<SamplePtr> samples) override;
    void set_custom_ratio_specs(const OrderedMap<QString, CustomTraceElementRatio>& specs);
    void create_custom_ratio_for_axis(const QString& axis);
    QString _ratio_id_for_label(const QString& label) const;

    // ---- configuration ----
    void update_config();
    void _update_range_enabled();
    std::array<double, 4> _current_template_bounds() const;
    // Shows a stored configuration in the controls and renders it.
    void apply_config(const GenericXYConfig& config);
    // Restores the page from a stored diagram state record (its Diagram already
    // restored): the configuration and the style entry are read first, so a record
    // whose configuration does not read raises the reader's error and changes nothing.
    void restore_from_state(const Record& state);

    // ---- style ----
    void update_style();
    void sync_controls_from_style();
    void _sync_render_state();

    // ---- tools and annotations ----
    void _set_tool(GenericXYTool tool, bool checked);
    void finish_active_tool();
    void _annotation_selected(const QString& kind, const std::optional<QString>& annotation_id);

    // ---- exports ----
    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;

    std::shared_ptr<Diagram> diagram;
    GenericXYConfig config;
    GenericXYStyle style;
    GenericXYGraphicsView* view = nullptr;
    SampleList _samples;
    OrderedMap<QString, CustomTraceElementRatio> custom_ratio_specs;
    // Runs the custom-ratio dialog (tests replace it); true when it was accepted.
    std::function<bool(CustomTraceRatioDialog*)> ratio_dialog_runner;

    QActionGroup* tool_group = nullptr;
    QAction* add_line_action = nullptr;
    QAction* reset_view_action = nullptr;
    QComboBox* x_variable_combo = nullptr;
    QComboBox* y_variable_combo = nullptr;
    QPushButton* x_ratio_button = nullptr;
    QPushButton* y_ratio_button = nullptr;
    QDoubleSpinBox* axis_title_size_spin = nullptr;
    QDoubleSpinBox* axis_number_size_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    QDoubleSpinBox* grid_line_width_spin = nullptr;
    QLabel* warning_label = nullptr;
    CalibratedTemplateImagePanel* template_image_panel = nullptr;
    LineStylePanel* line_style_panel = nullptr;
    QScrollArea* options_scroll = nullptr;

Q_SIGNALS:
    void custom_ratio_created(const varonite::CustomTraceElementRatio& ratio, const QString& axis);

protected:
    void fold_secondary_rows(QFormLayout& form) override;
    void add_state_entries(DiagramStateOptions& options) const override;

private:
    // The constructor's steps: the toolbar, each group of option rows, the page layout,
    // and last the connections.
    void _build_toolbar();
    void _add_variable_and_range_rows();
    void _add_axis_rows();
    void _add_marker_and_legend_rows();
    void _lay_out(QGroupBox* options_group);
    void _connect_controls();
    // What every export of the page writes; the current-view export adds the view.
    GenericXYExportOptions _export_options() const;
    static std::pair<QDoubleSpinBox*, QDoubleSpinBox*> _range_spins();

    bool _syncing = false;
};

}  // namespace varonite
