#include "ui/pages/pearce_graphics_view.h"
#include "ui/pages/annotation_page_tools.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/views/diagram_view_items.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "diagrams/markers.h"
#include "diagrams/pearce_export.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/polygon_geometry.h"
#include "diagrams/xy_rendering.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/views/diagram_view_pan.h"
#include "ui/views/calibrated_template_image.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/sample_marker_layers.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/views/view_sample_selection.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

AnnotationPoint annotation_point(Point p) { return AnnotationPoint{p.x, p.y}; }





}  // namespace

// =====================================================================================
// View

PearceGraphicsView::PearceGraphicsView(std::shared_ptr<Diagram> diagram_, const PearceStyle& style_, QWidget* parent)
    : AnnotationToolView<PearceGraphicsView>(
          diagram_ ? std::move(diagram_)
                   : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("pearce-main"),
                                                             .diagram_type = PEARCE_NB_YB_TH_YB_TYPE}),
          parent),
      style(style_)
{
    share_text_style(style);
    start_sample_diagram_view();
}

PearceGraphicsView::~PearceGraphicsView() = default;

RenderedDiagramPtr PearceGraphicsView::redraw()
{
    if (defer_render_while_hidden()) return _rendered;
    const auto record = render_record_or_report<RenderedPearceDiagram>([this] {
        return render_override ? render_override()
                               : render_pearce_diagram(*diagram, with_sample_inputs(PearceRenderOptions{.style = style}));
    });
    if (!record) return _rendered;
    _show_record(record);
    return record;
}

void PearceGraphicsView::_show_record(const std::shared_ptr<RenderedPearceDiagram>& record)
{
    clear_scene_for_new_record();
    _template_label_items.clear();
    DrawnSamplePoints sample_points = take_new_record(
        record, [](const QString& kind) { return kind == QLatin1String("arrow_annotation"); });
    update_linear_regression_summary(this, record->regression_results);
    add_render_images_to_scene(scene(), record->images);
    for (const RenderLine& line : record->lines) {
        if (line.above_samples) continue;
        QGraphicsLineItem* item = add_render_line(scene(), line);
        if (item && line.kind.startsWith(QLatin1String("legend"))) item->setZValue(1000001.0);
    }
    // The band (negative z-order) under the lines, user polygons above them.
    for (const RenderPolygon& polygon : record->polygons)
        if (polygon.z_order < 0) _add_polygon(polygon);
    for (const RenderPolyline& polyline : record->polylines)
        if (!polyline.above_samples) _add_polyline(polyline);
    for (const RenderPolygon& polygon : record->polygons)
        if (polygon.z_order >= 0) _add_polygon(polygon);
    _add_pending_polygon();

    // Halos below the markers, markers below the texts.
    _sample_layers.place(scene(), _rendered_points, std::move(sample_points), record->canvas_bounds(),
                         selected_sample_ids);
    _sample_layers.update_halos(_rendered_points, selected_sample_ids);
    // The array boundaries stand over the markers.
    add_lines_above_samples(*record, [this](const std::vector<RenderPolyline>& polylines) {
        for (const RenderPolyline& polyline : polylines) _add_polyline(polyline);
    });
    // Only the legend's few points are made whole: a sample marker's kind is read in place.
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (record->points.kind(i) != QLatin1String("sample")) add_render_point(scene(), record->points[i]);
    for (const RenderText& text : record->texts) _add_text(text);
    _add_diagram_resize_handle(*record);
}

void PearceGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    // Border style and fill pattern as the writers draw them.
    QGraphicsPolygonItem* item = add_render_polygon(scene(), polygon, current_view_scale());
    if (item && !polygon.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polygon.tooltip));
    if (polygon.kind == POLYGON_ANNOTATION_KIND && selected_polygon_id == polygon.annotation_id) {
        add_polygon_selection_outline(scene(), polygon, SELECTION_HALO_COLOR, 1.0);
    }
}

void PearceGraphicsView::_add_polyline(const RenderPolyline& polyline)
{
    if (is_annotation_line_kind(polyline.kind)) {
        const bool selected = selected_annotation_kind == QLatin1String("line") && selected_annotation_id &&
                              *selected_annotation_id == polyline.annotation_id;
        for (QGraphicsItem* item : add_annotation_polyline(scene(), polyline,
                                                           {.selected = selected, .selection_color = SELECTION_HALO_COLOR})) {
            item->setOpacity(item_opacity(polyline.opacity));
        }
        return;
    }
    // Reference lines and regression lines keep their line style and opacity.
    QGraphicsPathItem* item = add_render_polyline(scene(), polyline);
    if (item && !polyline.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polyline.tooltip));
}

void PearceGraphicsView::_add_pending_polygon()
{
    if (_pending_polygon_vertices.empty() || !_rendered) return;
    QPolygonF polygon;
    for (const Point& vertex : _pending_polygon_vertices) {
        const Point p = data_to_scene_xy(vertex, pearce_spec(), _rendered->plot_area);
        polygon.append(QPointF(p.x, p.y));
    }
    add_draft_chain(polygon, PEARCE_DRAFT_POLYGON_COLOR);
}

QGraphicsTextItem* PearceGraphicsView::_add_text(const RenderText& text)
{
    const bool template_label = text.kind == KIND_PEARCE_TEMPLATE_LABEL && !text.annotation_id.isEmpty();
    const bool selected_label = template_label && selected_template_label_key == text.annotation_id;
    QGraphicsTextItem* item =
        add_plain_text_item(scene(), text, selected_label ? PEARCE_SELECTED_LABEL_COLOR : text.color,
                            _rendered ? _rendered->background_color : QString());
    add_text_selection_outline(item, {.selected = is_selected_text_annotation(text), .color = SELECTION_HALO_COLOR});
    if (template_label) {
        _template_label_items.insert(item, text.annotation_id);
        item->setToolTip(ui_text(PEARCE_TEMPLATE_LABEL_TOOLTIP));
    }
    _register_axis_title_item(item, text);
    return item;
}

// ---- setters --------------------------------------------------------------------------

void PearceGraphicsView::set_style(const PearceStyle& style_) { store_style(style, style_); }

void PearceGraphicsView::set_active_tool(ActiveDiagramTool tool)
{
    // Letting go of the annotations lets go of a selected template label too.
    switch_annotation_tool(*this, tool);
}

// ---- selection and editing -------------------------------------------------------------

void PearceGraphicsView::clear_annotation_selection()
{
    const bool had_label = selected_template_label_key.has_value();
    if (had_label || selected_polygon_id || selected_annotation_id) {
        selected_template_label_key.reset();
        _template_label_dragging = false;
    }
    if (drop_view_annotation_selection(*this, _polygon_drag_last_log) || had_label) redraw();
}

void PearceGraphicsView::clear_template_label_selection()
{
    if (!selected_template_label_key) return;
    selected_template_label_key.reset();
    _template_label_dragging = false;
    redraw();
}

void PearceGraphicsView::select_annotation(const QString& kind, const QString& annotation_id)
{
    selected_template_label_key.reset();
    select_view_annotation(*this, kind, annotation_id);
}

void PearceGraphicsView::select_polygon(const std::optional<QString>& annotation_id)
{
    selected_template_label_key.reset();
    select_view_polygon(*this, annotation_id);
}

bool PearceGraphicsView::finish_pending_polygon()
{
    return finish_view_pending_polygon(*this, ANNOTATION_LOG_XY, annotation_point);
}

// ---- hit tests ----------------------------------------------------------------------------

std::optional<Point> PearceGraphicsView::_data_point_at(const QPoint& position, bool require_inside) const
{
    if (!_rendered) return std::nullopt;
    const QPointF scene_point = mapToScene(position);
    const Rect& plot = _rendered->plot_area;
    if (require_inside && !box_holds(plot, scene_point)) return std::nullopt;
    const Point point = scene_to_data_xy(Point{scene_point.x(), scene_point.y()}, pearce_spec(), plot);
    if (require_inside && !point_in_xy_domain(point, pearce_spec())) return std::nullopt;
    return point;
}

std::optional<QString> PearceGraphicsView::_template_label_key_at(const QPoint& position) const
{
    // A label's background or outline is a child of its text item.
    for (const QGraphicsItem* item = itemAt(position); item; item = item->parentItem()) {
        const auto found = _template_label_items.constFind(item);
        if (found != _template_label_items.constEnd()) return *found;
    }
    return std::nullopt;
}

// ---- pointer gestures ---------------------------------------------------------------------

bool PearceGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // Every tool places its points inside the plot and the domain.
    const auto inside_at = [this](const QPoint& at) { return _data_point_at(at, true); };
    return _rendered &&
           press_annotation_tool(*this, event->position().toPoint(), inside_at, ANNOTATION_LOG_XY, annotation_point);
}

bool PearceGraphicsView::handle_host_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (press_point_annotation(*this, position, [this](const QPoint& at) { return _data_point_at(at, false); }))
        return true;
    if (const std::optional<QString> key = _template_label_key_at(position)) {
        // Labels sit above the frame and axis titles; the annotation selection stays.
        if (selected_polygon_id) {
            selected_polygon_id.reset();
            _polygon_drag_last_log.reset();
            Q_EMIT polygon_selected(std::nullopt);
        }
        selected_template_label_key = key;
        _template_label_dragging = true;
        setCursor(Qt::ClosedHandCursor);
        redraw();
        return true;
    }
    return ResizableDiagramGraphicsViewMixin::handle_host_press(event);
}

bool PearceGraphicsView::handle_host_background_press(QMouseEvent* event)
{
    const std::optional<RenderPolygon> polygon = _polygon_at(event->position().toPoint());
    if (!polygon) return false;
    select_polygon(polygon->annotation_id);
    if (const std::optional<Point> data = _data_point_at(event->position().toPoint(), false))
        _polygon_drag_last_log = Point{std::log10(data->x), std::log10(data->y)};
    return true;
}

bool PearceGraphicsView::_drag_template_label(const QPoint& position)
{
    if (!_template_label_dragging || !selected_template_label_key) return false;
    if (const std::optional<Point> data = _data_point_at(position, false)) {
        const auto [x, y] = clamp_pearce_label_position(data->x, data->y);
        PearceLabelChanges changes;
        changes.x = x;
        changes.y = y;
        // The page stores the labels and hands the new style back before the next move.
        Q_EMIT template_labels_changed(
            replace_pearce_template_label(style.template_labels, *selected_template_label_key, changes));
    }
    return true;
}

bool PearceGraphicsView::_drag_polygon(const QPoint& position)
{
    if (!_polygon_drag_last_log || !selected_polygon_id) return false;
    const std::optional<Point> current = _data_point_at(position, false);
    PolygonAnnotation* annotation = diagram->polygon_annotation(*selected_polygon_id);
    if (!current || !annotation || annotation->locked) return true;
    const Point current_log{std::log10(current->x), std::log10(current->y)};
    step_drag(_polygon_drag_last_log, current_log, [annotation](const Point& from_log, const Point& to_log) {
        const double dx = to_log.x - from_log.x;
        const double dy = to_log.y - from_log.y;
        const double fx = std::pow(10.0, dx);
        const double fy = std::pow(10.0, dy);
        // Equal ratios per axis; the polygon stops at the domain edge and follows again
        // once every vertex fits.
        for (const AnnotationPoint& vertex : annotation->vertices) {
            const Point moved{annotation_number(vertex, 0) * fx, annotation_number(vertex, 1) * fy};
            if (!point_in_xy_domain(moved, pearce_spec())) return false;
        }
        return annotation->move_by({dx, dy});
    });
    return true;
}

bool PearceGraphicsView::handle_host_drag(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (_drag_template_label(position)) return true;
    if (_annotation_drag_last && selected_annotation_id) {
        if (const std::optional<Point> current = _data_point_at(position, false))
            step_annotation_drag(_annotation_drag_last, *current, annotation_point);
        return true;
    }
    return _drag_polygon(position);
}

bool PearceGraphicsView::handle_host_release(QMouseEvent*)
{
    if (_annotation_drag_last) {
        _annotation_drag_last.reset();
        return true;
    }
    if (_polygon_drag_last_log) {
        _polygon_drag_last_log.reset();
        return true;
    }
    if (_template_label_dragging) {
        _template_label_dragging = false;
        unsetCursor();
        return true;
    }
    return false;
}

void PearceGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && active_tool == ActiveDiagramTool::SELECT && selected_template_label_key &&
        !_template_label_key_at(event->position().toPoint())) {
        // A press anywhere else lets go of the label.
        clear_template_label_selection();
    }
    DiagramToolView::mousePressEvent(event);
}

QString PearceGraphicsView::tooltip_at(const QPoint& position) const
{
    // A sample name is shown as written, never read as markup.
    const std::optional<RenderPoint> point = _sample_point_at(position);
    return point ? plain_tooltip(point->tooltip) : QString();
}

// =====================================================================================
// Labels panel

namespace {

// A label's group is named for what the label marks, in the interface language; the
// reference points keep their published names. The text drawn is the user's to edit.
QString label_group_title(const PearceTemplateLabelStyle& label)
{
    if (label.key == VOLCANIC_ARC_ARRAY_LABEL) return ui_text(QStringLiteral("Volcanic arc array"));
    if (label.key == MORB_OIB_ARRAY_LABEL) return ui_text(QStringLiteral("MORB-OIB array"));
    for (const PearceTemplateLabelStyle& published : default_pearce_template_labels())
        if (published.key == label.key) return published.text;
    // A stored label text may hold "&": shown as written, not taken as a shortcut.
    return escape_mnemonics(label.text);
}

}  // namespace

PearceLabelsPanel::PearceLabelsPanel(PearceTemplateLabels labels, QWidget* parent)
    : QGroupBox(ui_text(QStringLiteral("Pearce labels")), parent), _labels(std::move(labels))
{
    auto* layout = new QVBoxLayout(this);
    for (const PearceTemplateLabelStyle& label : _labels) {
        auto* group = new QGroupBox(label_group_title(label));
        auto* form = new QFormLayout(group);
        Controls controls;
        controls.text = new QLineEdit(label.text);
        controls.font_size = new DecimalSpinBox();
        controls.font_size->setRange(5.0, 40.0);
        controls.font_size->setSingleStep(0.5);
        controls.font_size->setDecimals(1);
        controls.font_size->setValue(label.font_size);
        controls.visible = new QCheckBox(ui_text(QStringLiteral("Visible")));
        controls.visible->setChecked(label.visible);
        auto* reset = new QPushButton(ui_text(QStringLiteral("Reset")));
        form->addRow(ui_text(QStringLiteral("Text")), controls.text);
        form->addRow(ui_text(QStringLiteral("Font size")), controls.font_size);
        form->addRow(controls.visible);
        form->addRow(reset);
        layout->addWidget(group);
        _controls[label.key] = controls;
        const QString key = label.key;
        connect(controls.text, &QLineEdit::editingFinished, this, [this, key] { _update_text(key); });
        connect(controls.font_size, &QDoubleSpinBox::valueChanged, this, [this, key](double value) {
            PearceLabelChanges changes;
            changes.font_size = value;
            _update_label(key, changes);
        });
        connect(controls.visible, &QCheckBox::toggled, this, [this, key](bool checked) {
            PearceLabelChanges changes;
            changes.visible = checked;
            _update_label(key, changes);
        });
        connect(reset, &QPushButton::clicked, this, [this, key] { reset_label(key); });
    }
}

void PearceLabelsPanel::set_labels(const PearceTemplateLabels& labels)
{
    _labels = labels;
    for (const PearceTemplateLabelStyle& label : _labels) {
        const auto found = _controls.find(label.key);
        // A key without controls has nothing to show; the label itself is kept.
        if (found == _controls.end()) continue;
        const Controls& controls = found->second;
        const QSignalBlocker b1(controls.text), b2(controls.font_size), b3(controls.visible);
        controls.text->setText(label.text);
        controls.font_size->setValue(label.font_size);
        controls.visible->setChecked(label.visible);
    }
}

void PearceLabelsPanel::_update_text(const QString& key)
{
    const auto found = _controls.find(key);
    if (found == _controls.end()) return;
    PearceLabelChanges changes;
    changes.text = found->second.text->text();
    _update_label(key, changes);
}

void PearceLabelsPanel::_update_label(const QString& key, const PearceLabelChanges& changes)
{
    PearceTemplateLabels updated = replace_pearce_template_label(_labels, key, changes);
    if (updated == _labels) return;
    _labels = std::move(updated);
    Q_EMIT labels_changed(_labels);
}

void PearceLabelsPanel::reset_label(const QString& key)
{
    const PearceTemplateLabels updated = reset_pearce_template_label(_labels, key);
    set_labels(updated);
    Q_EMIT labels_changed(_labels);
}

// =====================================================================================
// Page

namespace {


}  // namespace

PearceDiagramWidget::PearceDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : FamilyDiagramPage(parent),
      diagram(diagram_ ? std::move(diagram_)
                       : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("pearce-main"),
                                                                 .diagram_type = PEARCE_NB_YB_TH_YB_TYPE}))
{
    style.diagram_style = diagram->text_style;
    view = new PearceGraphicsView(diagram, style, this);
    view->after_deferred_render([this] { _update_warning(); });
    const DiagramStyle& common = diagram->diagram_style();

    toolbar = new QToolBar(ui_text(QStringLiteral("Pearce Nb/Yb vs Th/Yb")), this);
    toolbar->setMovable(false);
    add_polygon_action = new QAction(ui_text(QStringLiteral("Add polygon")), this);
    add_polygon_action->setCheckable(true);
    add_text_action = new QAction(ui_text(QStringLiteral("Add text")), this);
    add_arrow_action = new QAction(ui_text(QStringLiteral("Add arrow")), this);
    reset_view_action = new QAction(ui_text(QStringLiteral("Restablecer vista")), this);
    export_svg_action = new QAction(ui_text(QStringLiteral("Exportar SVG")), this);
    export_view_svg_action = new QAction(ui_text(QStringLiteral("Exportar vista SVG")), this);
    export_pdf_action = new QAction(ui_text(QStringLiteral("Exportar PDF")), this);
    for (QAction* action : {add_polygon_action, add_text_action, add_arrow_action, reset_view_action, export_svg_action,
                            export_view_svg_action, export_pdf_action})
        toolbar->addAction(action);

    show_morb_oib_check = new QCheckBox(ui_text(QStringLiteral("Show MORB-OIB array")));
    show_morb_oib_check->setChecked(style.show_morb_oib_array);
    show_volcanic_arc_check = new QCheckBox(ui_text(QStringLiteral("Show volcanic arc array")));
    show_volcanic_arc_check->setChecked(style.show_volcanic_arc_array);
    show_references_check = new QCheckBox(ui_text(QStringLiteral("Show reference labels")));
    show_references_check->setChecked(style.show_reference_labels);
    show_legend_check = new QCheckBox(ui_text(QStringLiteral("Show legend")));
    show_legend_check->setChecked(common.show_legend);
    legend_white_background_check = new QCheckBox(ui_text(QStringLiteral("White legend background")));
    legend_white_background_check->setChecked(common.legend_white_background);
    axis_title_size_spin =
        value_spin(MIN_AXIS_TITLE_FONT_SIZE, MAX_AXIS_TITLE_FONT_SIZE, 0.5, common.axis_title_font_size, 1);
    axis_number_size_spin =
        value_spin(MIN_TICK_LABEL_FONT_SIZE, MAX_TICK_LABEL_FONT_SIZE, 0.5, common.tick_label_font_size, 1);
    marker_size_spin = value_spin(1.0, 20.0, 0.25, common.marker_size, 2);
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    marker_opacity_spin = varonite::marker_opacity_spin(common.marker_opacity);
    axis_line_width_spin = line_width_spin(common.axis_line_width);
    axis_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de los ejes principales")));
    tick_line_width_spin = line_width_spin(common.tick_line_width);
    tick_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las marcas de graduacion")));
    grid_line_width_spin = line_width_spin(common.grid_line_width);
    grid_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de la grilla")));
    field_line_width_spin = line_width_spin(style.field_boundary_line_width);
    field_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las lineas de campos Pearce")));
    legend_scale_spin = varonite::legend_scale_spin(common.legend_scale);
    legend_spacing_spin = varonite::legend_spacing_spin(common.legend_spacing);
    legend_columns_spin = varonite::legend_columns_spin(common.legend_columns);
    legend_box_width_scale_spin = varonite::legend_box_width_scale_spin(common.legend_box_width_scale);
    legend_font_size_spin = varonite::legend_font_size_spin(common.legend_font_size);
    legend_marker_size_spin = varonite::legend_marker_size_spin(common.legend_marker_size);
    legend_header_font_size_spin = varonite::legend_header_font_size_spin(common.legend_header_font_size);

    warning_label = new QLabel(ui_text(PEARCE_OMITTED_NONE));
    warning_label->setWordWrap(true);
    warning_label->setTextFormat(Qt::PlainText);  // sample names are shown as written

    create_annotation_style_panels();
    template_image_panel = new CalibratedTemplateImagePanel(
        diagram, {.x_label = QStringLiteral("Nb/Yb"),
                  .y_label = QStringLiteral("Th/Yb"),
                  .x_scale = QStringLiteral("log"),
                  .y_scale = QStringLiteral("log"),
                  .default_bounds_getter = [] {
                      const XYPlotSpec& spec = pearce_spec();
                      return DataBounds{spec.x_axis.minimum, spec.x_axis.maximum, spec.y_axis.minimum,
                                        spec.y_axis.maximum};
                  }});
    labels_panel = new PearceLabelsPanel(style.template_labels);

    auto* options_group = new QGroupBox(ui_text(QStringLiteral("Pearce Options")));
    _options_form = new QFormLayout(options_group);
    _options_form->addRow(show_morb_oib_check);
    _options_form->addRow(show_volcanic_arc_check);
    _options_form->addRow(show_references_check);
    _options_form->addRow(show_legend_check);
    _options_form->addRow(legend_white_background_check);
    _options_form->addRow(ui_text(QStringLiteral("Axis title size")), axis_title_size_spin);
    reset_axis_title_positions_button = install_axis_title_position_controls(_options_form, view);
    _options_form->addRow(ui_text(QStringLiteral("Axis number size")), axis_number_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
    _options_form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Grid line width")), grid_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Field line width")), field_line_width_spin);
    reset_legend_position_button = install_legend_position_controls(_options_form, view);
    add_legend_size_rows(_options_form, page_common_style_controls(*this));
    const auto [lock, size] = install_diagram_resize_controls(_options_form, view, *diagram);
    lock_aspect_check = lock;
    size_label = size;
    std::tie(regression_enabled_check, regression_button, regression_summary_label) =
        install_linear_regression_controls(_options_form, view, diagram.get());
    _options_form->addRow(warning_label);

    options_scroll = lay_out_diagram_page(this, toolbar, view,
                                          {polygon_style_panel, text_style_panel, arrow_style_panel,
                                           template_image_panel, labels_panel, options_group});

    // Values are all set; only now the handlers are connected, so building the page
    // writes nothing back into the diagram or the style.
    connect_annotation_tools(*this);
    connect(reset_view_action, &QAction::triggered, view, [this] { view->reset_view(); });
    connect_export_actions();
    for (QCheckBox* check : {show_morb_oib_check, show_volcanic_arc_check, show_references_check, show_legend_check,
                             legend_white_background_check})
        connect(check, &QCheckBox::toggled, this, [this, check] { _update_style_from(check); });
    for (QDoubleSpinBox* spin :
         {axis_title_size_spin, axis_number_size_spin, marker_size_spin, marker_edge_width_spin, marker_opacity_spin,
          axis_line_width_spin, tick_line_width_spin, grid_line_width_spin, field_line_width_spin, legend_scale_spin,
          legend_spacing_spin, legend_box_width_scale_spin, legend_font_size_spin, legend_marker_size_spin,
          legend_header_font_size_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { _update_style_from(spin); });
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, [this] { _update_style_from(legend_columns_spin); });
    connect(template_image_panel, &CalibratedTemplateImagePanel::template_changed, view, [this] { view->redraw(); });
    connect(labels_panel, &PearceLabelsPanel::labels_changed, this, &PearceDiagramWidget::set_template_labels);
    connect(view, &PearceGraphicsView::template_labels_changed, this, &PearceDiagramWidget::set_template_labels);
    view->refresh_diagram_size_controls();
}

void PearceDiagramWidget::update_style() { _update_style_from(nullptr); }

void PearceDiagramWidget::_update_style_from(QObject* changed)
{
    if (_syncing) return;
    // Only the control that changed writes its field (all of them on a direct call).
    write_common_style(diagram->diagram_style(), page_common_style_controls(*this), changed);
    const auto writes = [changed](QObject* control) { return !changed || changed == control; };
    PearceStyle next = style;
    if (writes(show_morb_oib_check)) next.show_morb_oib_array = show_morb_oib_check->isChecked();
    if (writes(show_volcanic_arc_check)) next.show_volcanic_arc_array = show_volcanic_arc_check->isChecked();
    if (writes(show_references_check)) next.show_reference_labels = show_references_check->isChecked();
    if (writes(field_line_width_spin)) next.field_boundary_line_width = field_line_width_spin->value();
    style = std::move(next);
    view->set_style(style);
    _update_warning();
}

void PearceDiagramWidget::set_template_labels(const PearceTemplateLabels& labels)
{
    if (labels == style.template_labels) return;
    PearceStyle next = style;
    next.template_labels = labels;
    style = std::move(next);
    labels_panel->set_labels(style.template_labels);
    view->set_style(style);
}

void PearceDiagramWidget::fold_secondary_rows(QFormLayout& form)
{
    // The field and reference switches, axis text and markers stay in view; regressions
    // in use stay unfolded. Each run ends at a row still in place when it is folded.
    fold_form_rows(&form, ui_text(QStringLiteral("Legend options")),
                   {{reset_legend_position_button, lock_aspect_check}});
    // The window's shared tick rows stand above the page's own rows.
    fold_form_rows(&form, ui_text(QStringLiteral("Lines and ticks")),
                   {{DiagramPageStyleHost::minor_ticks_check, show_morb_oib_check},
                    {axis_line_width_spin, lock_aspect_check}});
    fold_regression_rows(&form, regression_enabled_check, warning_label, diagram->linear_regression_enabled);
}

void PearceDiagramWidget::refresh_view_after_style_change()
{
    sync_controls_from_style();
    view->set_style(style);
    _update_warning();
}

void PearceDiagramWidget::sync_controls_from_style()
{
    _syncing = true;
    const QSignalBlocker b1(show_morb_oib_check), b2(show_volcanic_arc_check), b3(show_references_check),
        b4(field_line_width_spin);
    show_morb_oib_check->setChecked(style.show_morb_oib_array);
    show_volcanic_arc_check->setChecked(style.show_volcanic_arc_array);
    show_references_check->setChecked(style.show_reference_labels);
    show_common_style(diagram->diagram_style(), page_common_style_controls(*this));
    field_line_width_spin->setValue(style.field_boundary_line_width);
    labels_panel->set_labels(style.template_labels);
    _syncing = false;
}

void PearceDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    if (labels_panel) labels_panel->set_labels(style.template_labels);
    refresh_view_after_style_change();
}

void PearceDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    view->set_samples(std::move(samples));
    _update_warning();
}

void PearceDiagramWidget::_update_warning()
{
    const RenderedPearceDiagram* rendered = view->rendered_pearce();
    if (!rendered) return;
    const PearceOmissionSummary& summary = rendered->omission_summary;
    QString text;
    if (summary.total_omitted == 0) {
        text = ui_text(PEARCE_OMITTED_NONE);
    } else {
        // Each line reads through its sentence frame in the interface language.
        text = ui_text(QStringList{QString::number(summary.total_omitted) +
                                       QStringLiteral(" sample(s) omitted from Pearce:"),
                                   QStringLiteral("- missing Nb: ") + QString::number(summary.missing_nb),
                                   QStringLiteral("- missing Th: ") + QString::number(summary.missing_th),
                                   QStringLiteral("- missing Yb: ") + QString::number(summary.missing_yb),
                                   QStringLiteral("- non-positive values: ") + QString::number(summary.nonpositive)}
                           .join(u'\n'));
    }
    // Ratios beyond the fixed axes are not drawn: say how many.
    if (rendered->outside_range > 0)
        text += u'\n' + ui_frame(QStringLiteral("%1 sample(s) outside the range shown"),
                                 {QString::number(rendered->outside_range)});
    warning_label->setText(text);
    warning_label->setToolTip(plain_tooltip(tooltip_warning_lines(rendered->warnings).join(u'\n')));
}

void PearceDiagramWidget::clear_polygon_selection() { view->clear_polygon_selection(); }

PolygonAnnotation* PearceDiagramWidget::selected_polygon_annotation() const
{
    if (!view->selected_polygon_id || view->selected_polygon_id->isEmpty()) return nullptr;
    return diagram->polygon_annotation(*view->selected_polygon_id);
}

PearceExportOptions PearceDiagramWidget::_export_options() const
{
    return {.diagram = diagram.get(),
            .style = style,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

PageExportTexts PearceDiagramWidget::export_texts(PageExport kind) const
{
    return named_page_export_texts(kind, QStringLiteral("Pearce"), QStringLiteral("varonite-pearce"), true);
}

void PearceDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    write_family_export(kind, path, _export_options(), *view, &export_pearce_svg, &export_pearce_pdf);
}

}  // namespace varonite
