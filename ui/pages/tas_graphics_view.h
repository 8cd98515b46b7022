#pragma once
// The TAS diagram page: its interactive view (tools, selection, polygon, text and
// arrow drawing, draggable field labels) and the page around it (toolbar, options,
// style panels, guide image, regression lines, cropped range, exports). The page owns
// the controls and the document; the view draws the rendered record; the renderer
// computes every position.

#include "core/diagram/diagram.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/tas_rendering.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/pages/family_page_style_host.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/family_diagram_page.h"
#include "ui/views/diagram_style_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/linear_regression_controls.h"
#include "ui/views/annotation_tool_view.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/field_label_drag.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/views/sample_marker_layers.h"
#include "ui/views/text_annotation_drawing.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QGraphicsLineItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QGraphicsTextItem;
class QScrollArea;

namespace varonite {

struct TasExportOptions;

class CalibratedTemplateImagePanel;
class MarkerColorComboBox;

inline const QString TAS_FIELD_LABEL_DRAG_TOOLTIP = QStringLiteral("Drag TAS field label");

class TasGraphicsView : public AnnotationToolView<TasGraphicsView>,
                        public SampleToolState<ActiveDiagramTool, Point>,
                        public ViewRegressionHost<TasGraphicsView>,
                        public FieldLabelDrag::Host {
    Q_OBJECT

public:
    TasGraphicsView(std::shared_ptr<Diagram> diagram, QWidget* parent = nullptr);
    ~TasGraphicsView() override;

    RenderedDiagramPtr redraw() override;
    void reset_view() override;

    // ---- state setters ----
    void set_style(const TasStyle& style);
    void set_grid_visible(bool visible);
    void set_domain(const Domain& domain);
    void set_active_tool(ActiveDiagramTool tool);

    // ---- selection (the polygon and annotation selection are the core's) ----
    bool finish_pending_polygon();

    // ---- field labels (registered with the core as they are drawn) ----
    std::optional<RenderText> _rendered_tas_field_label(const QString& key) const { return rendered_field_label(key); }
    std::optional<QString> field_label_key_at(const QPoint& position) const override;
    std::optional<RenderText> rendered_field_label(const QString& key) const override;
    void move_field_label(const QString& key, const RenderText& text, Point desired) override;
    void reset_tas_field_label_positions();

    // ---- hit tests ----
    // The id of the topmost user polygon under the position.
    std::optional<QString> _polygon_at(const QPoint& position) const;
    Point scene_to_data_point(const QPointF& scene_position) const;

    const RenderedTasDiagram* rendered_tas() const { return rendered_as<RenderedTasDiagram>(); }


    TasStyle style;
    Domain domain{};
    bool grid_visible = true;
    // The page's note of how many samples lie outside the range drawn, set after each
    // render (also one run when a hidden page is shown); none: no note.
    QPointer<QLabel> range_note_label;
    // The core's registry of the drawn field labels (in drawing order), by the name the
    // family gives it.
    OrderedMap<QString, Rect>& _tas_field_label_bounds = _field_label_bounds;

protected:
    bool handle_tool_press(QMouseEvent* event) override;
    bool handle_host_press(QMouseEvent* event) override;
    bool handle_host_background_press(QMouseEvent* event) override;
    bool handle_host_drag(QMouseEvent* event) override;
    bool releases_host_first() const override { return true; }
    void leaveEvent(QEvent* event) override;

private:
    RenderTextItemCache _text_items;

    QGraphicsTextItem* _add_rendered_text(const RenderText& text);
    void _add_rendered_polygon(const RenderPolygon& polygon);
    void _add_rendered_polyline(const RenderPolyline& polyline);
    void _add_pending_polygon();
    Point data_point_at(const QPoint& position) const;
    Rect plot_area() const;

};

class TasDiagramWidget : public FamilyDiagramPage<TasDiagramWidget>,
                         public FamilyPageStyleHost<TasDiagramWidget, TasStyle>,
                         public DiagramPageExportActions {
    Q_OBJECT

public:
    explicit TasDiagramWidget(std::shared_ptr<Diagram> diagram = nullptr, QWidget* parent = nullptr);

    // DiagramPage
    QString default_diagram_type() const override { return QStringLiteral("TAS"); }
    void restore_page_state(const Record& state) override;

    // DiagramPageStyleHost
    void refresh_view_after_style_change() override;

    void sync_point_annotation_style_controls(const QString& kind, const std::optional<QString>& annotation_id);
    void sync_controls_from_style();

    void update_text_sizes();
    void update_grid_visibility(bool visible);
    void update_field_label_mode();
    void update_line_widths(QDoubleSpinBox* changed);
    void update_tick_style();
    void update_frame_mode(bool full_frame);
    void update_legend_visibility(bool visible);
    void update_legend_background(bool visible);
    void update_legend_scale(double value);
    void update_legend_spacing(double value);
    void update_legend_columns(int value);
    void update_legend_box_width_scale(double value);
    void update_legend_content_sizes();
    // Writes the field of the common-style control that sent the change, then redraws.
    void update_common_style();
    // Renders at the figure size and fits the canvas; after size or legend changes.
    void apply_diagram_size();
    // Refreshes the "Size: …" readout.
    void update_size_label() override;
    void update_irvine_baragar_style();
    void update_custom_axis_range();
    void reset_full_tas_range();
    void fit_axis_range_to_visible_samples();
    void _sync_axis_range_controls();

    // What the three exports read and write.
    PageExportTexts export_texts(PageExport kind) const;
    void write_export(PageExport kind, const QString& path) const;

    std::shared_ptr<Diagram> diagram;
    TasStyle style;
    TasGraphicsView* view = nullptr;
    QAction* grid_action = nullptr;
    QSpinBox* axis_title_size_spin = nullptr;
    QSpinBox* tick_label_size_spin = nullptr;
    QComboBox* field_label_mode_combo = nullptr;
    QPushButton* reset_tas_field_label_positions_button = nullptr;
    QDoubleSpinBox* field_line_width_spin = nullptr;
    QDoubleSpinBox* axis_line_width_spin = nullptr;
    QDoubleSpinBox* tick_line_width_spin = nullptr;
    QDoubleSpinBox* grid_line_width_spin = nullptr;
    QDoubleSpinBox* diagram_line_scale_spin = nullptr;
    QSpinBox* major_tick_length_spin = nullptr;
    QSpinBox* minor_tick_length_spin = nullptr;
    QCheckBox* show_irvine_baragar_check = nullptr;
    MarkerColorComboBox* irvine_baragar_color_combo = nullptr;
    QDoubleSpinBox* irvine_baragar_width_spin = nullptr;
    QCheckBox* custom_axis_range_check = nullptr;
    QDoubleSpinBox* x_min_spin = nullptr;
    QDoubleSpinBox* x_max_spin = nullptr;
    QDoubleSpinBox* y_min_spin = nullptr;
    QDoubleSpinBox* y_max_spin = nullptr;
    QPushButton* reset_full_tas_button = nullptr;
    QPushButton* fit_visible_samples_button = nullptr;
    CalibratedTemplateImagePanel* template_image_panel = nullptr;
    QScrollArea* options_scroll = nullptr;

protected:
    void fold_secondary_rows(QFormLayout& form) override;

private:
    // The constructor's steps: the toolbar (its reset-view action is returned), each
    // group of option rows, the page layout, and last the connections.
    QAction* _build_toolbar();
    void _add_text_rows();
    void _add_line_and_marker_rows();
    void _add_tick_and_legend_rows();
    void _add_irvine_baragar_rows();
    void _add_axis_range_rows();
    void _lay_out(QGroupBox* options_group);
    void _connect_controls(QAction* reset_view_action);
    // Stores a common-style field that changes the canvas size and fits the canvas again;
    // nothing while the controls are being synchronised.
    template <class T>
    void _store_sizing_field(T DiagramStyle::*field, T value);
    // What every export of the page writes; the current-view export adds the view.
    TasExportOptions _export_options() const;
    QDoubleSpinBox* _axis_range_spin(double value);

    bool _syncing = false;
};

}  // namespace varonite
