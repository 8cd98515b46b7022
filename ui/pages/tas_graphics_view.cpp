/*
 * Draws a TAS figure and builds the page of controls around it. Page and view share one Diagram: a
 * control's handler writes into its common style, the page's TasStyle or the stored axis range,
 * then has the view redraw, resize or take a new domain. redraw() turns diagram, style, domain and
 * grid flag into one record and fills the scene from it in layers; pointer gestures convert
 * positions back to data through that record's plot area. Controls get their values before their
 * signals are connected, and later syncs block signals or raise _syncing, so showing a style does
 * not edit it.
 */
#include "ui/pages/tas_graphics_view.h"
#include "ui/pages/annotation_page_tools.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/views/diagram_view_items.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "diagrams/markers.h"
#include "diagrams/polygon_geometry.h"
#include "diagrams/tas_export.h"
#include "geochem/derived.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/views/calibrated_template_image.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/views/diagram_view_context_menu.h"
#include "ui/views/diagram_view_pan.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/polygon_brush.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/quiet_controls.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"
#include "ui/views/view_sample_selection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// Handed as a converter to the annotation helpers below, which lets the view work in Point while
// annotations keep their own point type.
AnnotationPoint annotation_point(Point p) { return AnnotationPoint{p.x, p.y}; }

}  // namespace

// =====================================================================================
// View

TasGraphicsView::TasGraphicsView(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : AnnotationToolView<TasGraphicsView>(
          diagram_ ? std::move(diagram_)
                   : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("tas-main"),
                                                             .diagram_type = QStringLiteral("TAS")}),
          parent)
{
    narrows_selection_to_new_samples = true;
    // redraw() reads style, domain and grid_visible, so all three are taken from the diagram
    // before the base class is started.
    style.diagram_style = diagram->text_style;
    domain = normalized_tas_domain(*diagram, TAS_GEOMETRY);
    grid_visible = diagram->diagram_style().show_grid;
    start_sample_diagram_view();
}

// Returns to the range stored in the diagram, so an enabled crop comes back as the crop, not as
// the whole TAS field. The fit follows the redraw so that it works on the new scene.
void TasGraphicsView::reset_view()
{
    domain = normalized_tas_domain(*diagram, TAS_GEOMETRY);
    redraw();
    fit_canvas_in_view();
}

TasGraphicsView::~TasGraphicsView() = default;

// Before the first record this is a default Rect, so code that needs real plot coordinates tests
// _rendered first.
Rect TasGraphicsView::plot_area() const { return _rendered ? _rendered->plot_area : Rect{}; }

// Builds one record and adds its parts from back to front, since scene items of equal z stack in
// the order they are added: images, lower lines, polygons, lower polylines, the draft polygon,
// samples, upper lines, legend markers, texts and the resize handle. Moving a step changes what
// covers what.
RenderedDiagramPtr TasGraphicsView::redraw()
{
    // While rendering is deferred the caller gets the previous record, which is null if nothing
    // has been drawn yet.
    if (defer_render_while_hidden()) return _rendered;
    // The text items outlive the scene clear as the sample layers do, for the next
    // scene to take back the unchanged ones.
    _text_items.lift_out_of(scene());
    clear_scene_for_new_record();
    auto record = std::make_shared<RenderedTasDiagram>(render_tas_diagram(
        *diagram,
        with_sample_inputs(TasRenderOptions{.domain = domain, .style = style, .include_grid = grid_visible})));
    // The record is handed over before any item is added, because the draft polygon and the texts
    // below read _rendered for the plot area and background colour.
    DrawnSamplePoints sample_points = take_new_record(record);

    add_render_images_to_scene(scene(), record->images);
    // Lines and polylines flagged above_samples are skipped in these two loops and left to
    // add_lines_above_samples(), which runs after the sample layers; drawing them here as well
    // would put them in the scene twice.
    for (const RenderLine& line : record->lines)
        if (!line.above_samples) add_render_line(scene(), line);
    for (const RenderPolygon& polygon : record->polygons) _add_rendered_polygon(polygon);
    for (const RenderPolyline& polyline : record->polylines)
        if (!polyline.above_samples) _add_rendered_polyline(polyline);
    _add_pending_polygon();

    // Halos below the markers, markers below the texts: both layers go in here, in
    // the place the per-sample items had.
    _sample_layers.place(scene(), _rendered_points, std::move(sample_points), record->canvas_bounds(),
                         selected_sample_ids);
    // The field boundaries stand over the markers.
    add_lines_above_samples(*record, [this](const std::vector<RenderPolyline>& polylines) {
        for (const RenderPolyline& polyline : polylines) _add_rendered_polyline(polyline);
    });
    // Kinds are read in place: building each of the samples' points only to skip it
    // costs more than the legend it looks for.
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (record->points.kind(i) == QLatin1String("legend_marker")) add_render_point(scene(), record->points[i]);
    for (const RenderText& text : record->texts) _add_rendered_text(text);
    // Has to follow the last _add_rendered_text() call: a lifted text item that no text has taken
    // back by now has no place in the new record.
    _text_items.drop_unused();
    _add_diagram_resize_handle(*record);
    update_linear_regression_summary(this, record->regression_results);
    // The label belongs to the page's form and is null until _add_axis_range_rows() creates it, so
    // redraws before that skip the note.
    if (range_note_label)
        range_note_label->setText(
            ui_frame(QStringLiteral("%1 sample(s) outside the range shown"), {QString::number(record->outside_range)}));
    return record;
}

// The outline is added after the polygon and therefore lies over its fill. Only polygons drawn by
// the user can be selected this way; a field polygon has another kind and gets no outline.
void TasGraphicsView::_add_rendered_polygon(const RenderPolygon& polygon)
{
    add_render_polygon(scene(), polygon, current_view_scale());
    if (polygon.kind == POLYGON_ANNOTATION_KIND && selected_polygon_id == polygon.annotation_id) {
        add_polygon_selection_outline(scene(), polygon, SELECTION_HALO_COLOR, 1.5);
    }
}

void TasGraphicsView::_add_rendered_polyline(const RenderPolyline& polyline)
{
    if (is_annotation_line_kind(polyline.kind)) {
        // Both the kind and the id must match, because the selected id may belong to a text
        // annotation instead of a line.
        const bool selected = selected_annotation_kind == QLatin1String("line") && selected_annotation_id &&
                              *selected_annotation_id == polyline.annotation_id;
        // One annotation line can consist of several scene items, such as its selection mark, so
        // the opacity is set on each of them rather than once.
        for (QGraphicsItem* item : add_annotation_polyline(scene(), with_drawable_line_style(polyline),
                                                           {.selected = selected, .selection_color = SELECTION_HALO_COLOR})) {
            item->setOpacity(item_opacity(polyline.opacity));
        }
        return;
    }
    QGraphicsPathItem* item = add_render_polyline(scene(), polyline);
    // The item is tested because the helper may give back none for a polyline it does not draw.
    if (item && !polyline.tooltip.isEmpty()) item->setToolTip(polyline.tooltip);
}

// Shows the polygon being drawn, before it is stored as an annotation. The vertices are kept in
// data coordinates and converted on each redraw, so the draft stays on its data when the range or
// the diagram size changes.
void TasGraphicsView::_add_pending_polygon()
{
    if (_pending_polygon_vertices.empty() || !_rendered) return;
    QPolygonF polygon;
    for (const Point& vertex : _pending_polygon_vertices) {
        const Point p = data_to_scene(vertex, domain, _rendered->plot_area);
        polygon.append(QPointF(p.x, p.y));
    }
    QPen pen{QColor(DEFAULT_DRAFT_POLYGON_COLOR)};
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    QColor fill(DEFAULT_DRAFT_POLYGON_COLOR);
    fill.setAlphaF(0.15);
    // Three or more vertices give a filled dashed outline and two give a dashed line. A single
    // vertex gets neither and shows only as the dot drawn below.
    if (polygon.size() >= 3) scene()->addPolygon(polygon, pen, QBrush(fill));
    else if (polygon.size() == 2) scene()->addLine(QLineF(polygon[0], polygon[1]), pen);
    for (const QPointF& vertex : polygon) {
        // The ellipse takes its top left corner, so 3 is subtracted to centre the 6 wide dot: a
        // vertex at (100, 50) gives a box from (97, 47) to (103, 53).
        scene()->addEllipse(vertex.x() - 3.0, vertex.y() - 3.0, 6.0, 6.0, QPen(QColor(DEFAULT_DRAFT_POLYGON_COLOR)),
                            QBrush(QColor(DEFAULT_DRAFT_POLYGON_COLOR)));
    }
}

QGraphicsTextItem* TasGraphicsView::_add_rendered_text(const RenderText& text)
{
    // The item comes from the text cache, which can return one kept from the previous scene. The
    // background colour falls back to an empty string when there is no record.
    QGraphicsTextItem* item = _text_items.add(scene(), text, is_selected_text_annotation(text),
                                              _rendered ? _rendered->background_color : QString());
    if (!text.tooltip.isEmpty()) item->setToolTip(text.tooltip);
    _register_axis_title_item(item, text);
    // A field label with a tooltip of its own keeps it; the hint about dragging is used only where
    // the text has none.
    register_field_label_item(item, text, TAS_FIELD_LABEL_ROLE,
                              text.tooltip.isEmpty() ? TAS_FIELD_LABEL_DRAG_TOOLTIP : text.tooltip);
    return item;
}

// ---- setters --------------------------------------------------------------------------

void TasGraphicsView::set_style(const TasStyle& style_) { store_style(style, style_); }

// Changes the view's flag only. The stored show_grid is written by the page in
// update_grid_visibility(), so a caller that wants the choice kept must set both.
void TasGraphicsView::set_grid_visible(bool visible)
{
    grid_visible = visible;
    redraw();
}

// The new domain is not written to the diagram: reset_view() would bring the diagram's stored
// range back. Callers on the page therefore update the diagram first and pass its normalized range
// here.
void TasGraphicsView::set_domain(const Domain& new_domain)
{
    domain = new_domain;
    redraw();
    fit_canvas_in_view();
}

void TasGraphicsView::set_active_tool(ActiveDiagramTool tool)
{
    // The arrow's first point outlives a switch to the polygon tool.
    switch_annotation_tool(*this, tool, true);
}

// ---- selection --------------------------------------------------------------------------

bool TasGraphicsView::finish_pending_polygon()
{
    return finish_view_pending_polygon(*this, ANNOTATION_CARTESIAN, annotation_point);
}

// ---- field labels ---------------------------------------------------------------------------

std::optional<QString> TasGraphicsView::field_label_key_at(const QPoint& position) const
{
    return registered_field_label_at(position);
}

std::optional<RenderText> TasGraphicsView::rendered_field_label(const QString& key) const
{
    return drawn_field_label(TAS_FIELD_LABEL_ROLE, key, false);
}

// The drop point is stored relative to the label's default place; a text without one uses the
// position it was drawn at. A record must exist because its canvas bounds limit the move, which is
// why handle_host_drag() tests _rendered before it moves a label.
void TasGraphicsView::move_field_label(const QString& key, const RenderText& text, Point desired)
{
    set_tas_field_label_position(diagram->diagram_style(), key, text.default_position.value_or(text.position),
                                 desired, _rendered->original_diagram_canvas_bounds);
    redraw();
}

void TasGraphicsView::reset_tas_field_label_positions()
{
    reset_tas_field_label_offsets(diagram->diagram_style());
    redraw();
}

// ---- hit tests --------------------------------------------------------------------------------

Point TasGraphicsView::scene_to_data_point(const QPointF& scene_position) const
{
    // The inverse of the conversion used for drawing, with the same domain and plot area. Changing
    // the domain without a redraw would make clicks and drawn points disagree.
    return scene_to_data(Point{scene_position.x(), scene_position.y()}, domain, plot_area());
}

Point TasGraphicsView::data_point_at(const QPoint& position) const { return scene_to_data_point(mapToScene(position)); }

std::optional<QString> TasGraphicsView::_polygon_at(const QPoint& position) const
{
    // The base class version answers in another form; found_id() turns it into an optional, so the
    // gestures here can tell no polygon from a found one.
    return found_id(SampleDiagramView::_polygon_at(position));
}

// ---- pointer gestures ---------------------------------------------------------------------------

bool TasGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // Returning false leaves the press to the other handlers. Without a record there is no plot
    // area to place a point in, so an active tool waits for the first drawing.
    if (active_tool == ActiveDiagramTool::SELECT || !_rendered) return false;
    const Point data = data_point_at(event->position().toPoint());
    const QPointF scene_point = mapToScene(event->position().toPoint());
    const bool in_plot = box_holds(_rendered->plot_area, scene_point);
    // A polygon vertex may lie outside the plot, so that a polygon can reach past the frame. Texts
    // and arrows must start inside; a press elsewhere is consumed without placing anything.
    if (!in_plot && active_tool != ActiveDiagramTool::ADD_POLYGON) return true;  // ignored, tool stays
    return place_annotation_tool_point(*this, data, ANNOTATION_CARTESIAN, annotation_point);
}

// Handlers are asked in order of priority and the first that returns true takes the press: point
// annotations, then what the resizable base handles, then field labels. An annotation lying over a
// field label is thus the one that gets picked up.
bool TasGraphicsView::handle_host_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (press_point_annotation(*this, position, [this](const QPoint& at) { return data_point_at(at); })) return true;
    if (ResizableDiagramGraphicsViewMixin::handle_host_press(event)) return true;
    return _field_label_drag.begin_at(*this, *this, position);
}

bool TasGraphicsView::handle_host_background_press(QMouseEvent* event)
{
    // Receives the same pixel to data conversion as the annotation press, so the drag it may start
    // is measured in data units, as handle_host_drag() expects.
    return press_user_polygon(*this, event->position().toPoint(),
                              [this](const QPoint& at) { return data_point_at(at); });
}

// Continues whichever drag a press has started: a field label, then a point annotation, then a
// polygon. Returning false means that none of these is under way and the move is free for other
// use.
bool TasGraphicsView::handle_host_drag(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (_rendered && _field_label_drag.move(*this, *this, position, false)) return true;
    // The left button is tested as well as the stored start, so a drag whose release never reached
    // the view does not go on following the bare pointer.
    if (_annotation_drag_last && selected_annotation_id && (event->buttons() & Qt::LeftButton)) {
        step_annotation_drag(_annotation_drag_last, data_point_at(position), annotation_point);
        return true;
    }
    if (_polygon_drag_last && selected_polygon_id && (event->buttons() & Qt::LeftButton)) {
        const Point current = data_point_at(position);
        for (PolygonAnnotation& polygon : diagram->polygon_annotations) {
            // Only the polygon with the selected id moves. If it has been deleted meanwhile the
            // loop changes nothing, yet the move still counts as handled.
            if (polygon.id != *selected_polygon_id) continue;
            // The move is the difference between the last and the current data point, so the
            // polygon keeps its grip under the pointer: from (50, 4) to (51, 4.5) shifts it by (1,
            // 0.5).
            step_drag(_polygon_drag_last, current, [&polygon](const Point& from, const Point& to) {
                return polygon.move_by({to.x - from.x, to.y - from.y});
            });
        }
        return true;
    }
    return false;
}

void TasGraphicsView::leaveEvent(QEvent* event)
{
    // A hover cursor must not outlive the pointer; a drag keeps its own.
    if (!_field_label_drag.active() && !_pan_last && !_resize_corner && !_legend_drag_start_scene &&
        !_axis_title_drag_key) {
        // With another tool active the cursor is left alone, because it shows that tool and not a
        // hover.
        if (active_tool == ActiveDiagramTool::SELECT) unsetCursor();
    }
    // The base class gets the event in either case, whether or not the cursor was reset.
    ResizableDiagramGraphicsViewMixin::leaveEvent(event);
}

// =====================================================================================
// Page

namespace {

// The range is set before the value because a Qt spin box clamps to the range it has at that
// moment. With 6 to 40, a value of 45 would show as 40, so the limits passed in must cover what a
// style can hold.
QSpinBox* integer_spin(int minimum, int maximum, int value, const QString& suffix)
{
    auto* spin = new QSpinBox();
    spin->setRange(minimum, maximum);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

QDoubleSpinBox* decimal_spin(double minimum, double maximum, double step, int decimals, double value)
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setValue(value);
    return spin;
}


}  // namespace

// The order of construction matters. The view exists before the rows, since several installers
// take it; the rows exist before _lay_out() places their group; and the handlers are connected
// last, so filling in the initial values edits nothing. The view receives the page's own diagram
// pointer, which makes every handler's change visible to it.
TasDiagramWidget::TasDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : FamilyDiagramPage(parent),
      diagram(diagram_ ? std::move(diagram_)
                       : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("tas-main"),
                                                                 .diagram_type = QStringLiteral("TAS")}))
{
    style.diagram_style = diagram->text_style;
    view = new TasGraphicsView(diagram, this);
    view->set_style(style);

    QAction* reset_view_action = _build_toolbar();

    auto* options_group = new QGroupBox(ui_text(QStringLiteral("Diagram Options")));
    _options_form = new QFormLayout(options_group);
    const auto [lock, size] = install_diagram_resize_controls(_options_form, view, *diagram);
    lock_aspect_check = lock;
    size_label = size;
    install_linear_regression_controls(_options_form, view, diagram.get());

    _add_text_rows();
    _add_line_and_marker_rows();
    _add_tick_and_legend_rows();
    _add_irvine_baragar_rows();
    _add_axis_range_rows();
    _lay_out(options_group);

    // Values are all set; only now the handlers are connected.
    _connect_controls(reset_view_action);
    // The size is applied before the label is refreshed, so the label reports the size now in
    // force.
    apply_diagram_size();
    update_size_label();
}

// The reset action is returned instead of being kept in a member, because _connect_controls() is
// the only other place that needs it. The remaining actions are members, and none is connected
// here.
QAction* TasDiagramWidget::_build_toolbar()
{
    const DiagramStyle& common = diagram->diagram_style();
    toolbar = new QToolBar(this);
    QAction* reset_view_action = toolbar->addAction(ui_text(QStringLiteral("Restablecer vista")));
    export_svg_action = toolbar->addAction(ui_text(QStringLiteral("Exportar SVG")));
    export_view_svg_action = toolbar->addAction(ui_text(QStringLiteral("Exportar vista SVG")));
    export_pdf_action = toolbar->addAction(ui_text(QStringLiteral("Exportar PDF")));
    add_polygon_action = toolbar->addAction(ui_text(QStringLiteral("Add polygon")));
    add_polygon_action->setCheckable(true);
    add_text_action = toolbar->addAction(ui_text(QStringLiteral("Add text")));
    add_arrow_action = toolbar->addAction(ui_text(QStringLiteral("Add arrow")));
    grid_action = toolbar->addAction(ui_text(QStringLiteral("Grilla")));
    grid_action->setCheckable(true);
    // Set while nothing listens to toggled yet; the view took the same show_grid value in its own
    // constructor.
    grid_action->setChecked(common.show_grid);
    return reset_view_action;
}

void TasDiagramWidget::_add_text_rows()
{
    // Font sizes are stored as decimals but shown as whole points, rounded half to even: 10.5
    // shows as 10 and 11.5 as 12. The stored value keeps its fraction until the user edits that
    // very box.
    const DiagramStyle& common = diagram->diagram_style();
    // Ranges follow the style's own limits, so showing a stored size never clamps it.
    axis_title_size_spin =
        integer_spin(6, 40, static_cast<int>(round_half_even(common.axis_title_font_size)), QStringLiteral(" pt"));
    axis_title_size_spin->setToolTip(ui_text(QStringLiteral("Tamaño de los títulos de ejes")));
    _options_form->addRow(ui_text(QStringLiteral("Axis titles")), axis_title_size_spin);
    install_axis_title_position_controls(_options_form, view);
    tick_label_size_spin =
        integer_spin(5, 30, static_cast<int>(round_half_even(common.tick_label_font_size)), QStringLiteral(" pt"));
    tick_label_size_spin->setToolTip(ui_text(QStringLiteral("Tamaño de los números de los ejes")));
    _options_form->addRow(ui_text(QStringLiteral("Axis numbers")), tick_label_size_spin);

    field_label_mode_combo = new QComboBox();
    field_label_mode_combo->addItem(ui_text(QStringLiteral("Codes")), QStringLiteral("codes"));
    field_label_mode_combo->addItem(ui_text(QStringLiteral("Full names")), QStringLiteral("full"));
    field_label_mode_combo->addItem(ui_text(QStringLiteral("Hidden")), QStringLiteral("hidden"));
    mark_interface_items(field_label_mode_combo);
    // findData() gives -1 for a mode that is not in the list, and max() turns that into the first
    // entry, so the combo is never left blank.
    field_label_mode_combo->setCurrentIndex(std::max(0, field_label_mode_combo->findData(to_text(style.field_label_mode))));
    field_label_mode_combo->setToolTip(ui_text(QStringLiteral("Formato de los nombres de campos TAS")));
    _options_form->addRow(ui_text(QStringLiteral("TAS field labels")), field_label_mode_combo);
    reset_tas_field_label_positions_button = new QPushButton(ui_text(QStringLiteral("Reset TAS field label positions")));
    reset_tas_field_label_positions_button->setToolTip(ui_text(QStringLiteral("Restablecer posiciones de etiquetas TAS")));
    _options_form->addRow(reset_tas_field_label_positions_button);
}

// These rows mix two owners: the field line width belongs to the TasStyle, while the other widths,
// the line scale and the marker values belong to the diagram's common style. update_line_widths()
// and update_common_style() write them back along the same split.
void TasDiagramWidget::_add_line_and_marker_rows()
{
    const DiagramStyle& common = diagram->diagram_style();
    field_line_width_spin = line_width_spin(style.field_boundary_line_width);
    axis_line_width_spin = line_width_spin(common.axis_line_width);
    tick_line_width_spin = line_width_spin(common.tick_line_width);
    grid_line_width_spin = line_width_spin(common.grid_line_width);
    _options_form->addRow(ui_text(QStringLiteral("Field line width")), field_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Grid line width")), grid_line_width_spin);
    diagram_line_scale_spin = line_width_spin(common.diagram_line_scale);
    diagram_line_scale_spin->setToolTip(ui_text(QStringLiteral("Escala global de líneas del diagrama")));
    _options_form->addRow(ui_text(QStringLiteral("Line scale")), diagram_line_scale_spin);
    marker_size_spin = decimal_spin(1.0, 20.0, 0.25, 2, common.marker_size);
    marker_size_spin->setToolTip(ui_text(QStringLiteral("Tamaño general de marcadores")));
    _options_form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    // The namespace is spelled out because the member of the same name hides the free function
    // inside this class. The same holds for the marker opacity, legend spacing and legend columns
    // boxes.
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    marker_edge_width_spin->setToolTip(ui_text(QStringLiteral("Grosor del borde de los marcadores")));
    _options_form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    marker_opacity_spin = varonite::marker_opacity_spin(common.marker_opacity);
    marker_opacity_spin->setToolTip(ui_text(QStringLiteral("Opacidad global de los marcadores")));
    _options_form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
}

// Fills the tick, frame and legend rows from the common style. Row order is also used later:
// fold_secondary_rows() marks its runs by the first row and the row that ends them, so a row moved
// or inserted here may end up in another fold.
void TasDiagramWidget::_add_tick_and_legend_rows()
{
    const DiagramStyle& common = diagram->diagram_style();
    minor_ticks_check = new QCheckBox(ui_text(QStringLiteral("Show minor ticks")));
    minor_ticks_check->setChecked(common.show_minor_ticks);
    _options_form->addRow(minor_ticks_check);
    major_tick_length_spin =
        integer_spin(2, 25, static_cast<int>(round_half_even(common.major_tick_length)), QStringLiteral(" px"));
    _options_form->addRow(ui_text(QStringLiteral("Major tick length")), major_tick_length_spin);
    minor_tick_length_spin =
        integer_spin(1, 15, static_cast<int>(round_half_even(common.minor_tick_length)), QStringLiteral(" px"));
    _options_form->addRow(ui_text(QStringLiteral("Minor tick length")), minor_tick_length_spin);
    tick_direction_combo = new QComboBox();
    tick_direction_combo->addItem(ui_text(QStringLiteral("Outside")), QStringLiteral("outside"));
    tick_direction_combo->addItem(ui_text(QStringLiteral("Inside")), QStringLiteral("inside"));
    tick_direction_combo->addItem(ui_text(QStringLiteral("Both")), QStringLiteral("both"));
    mark_interface_items(tick_direction_combo);
    tick_direction_combo->setCurrentIndex(std::max(0, tick_direction_combo->findData(to_text(common.tick_direction))));
    _options_form->addRow(ui_text(QStringLiteral("Tick direction")), tick_direction_combo);
    full_frame_check = new QCheckBox(ui_text(QStringLiteral("Full frame")));
    full_frame_check->setChecked(common.frame_mode == FrameMode::FULL_BOX);
    _options_form->addRow(full_frame_check);
    show_legend_check = new QCheckBox(ui_text(QStringLiteral("Show legend")));
    show_legend_check->setChecked(common.show_legend);
    show_legend_check->setToolTip(ui_text(QStringLiteral("Mostrar la leyenda en un canvas extendido a la derecha")));
    _options_form->addRow(show_legend_check);
    legend_white_background_check = new QCheckBox(ui_text(QStringLiteral("White legend background")));
    legend_white_background_check->setChecked(common.legend_white_background);
    _options_form->addRow(legend_white_background_check);
    install_legend_position_controls(_options_form, view);
    legend_scale_spin = decimal_spin(0.5, 2.5, 0.1, 2, common.legend_scale);
    legend_scale_spin->setToolTip(ui_text(QStringLiteral("Escala proporcional de toda la leyenda")));
    _options_form->addRow(ui_text(QStringLiteral("Legend size")), legend_scale_spin);
    legend_spacing_spin = varonite::legend_spacing_spin(common.legend_spacing);
    legend_spacing_spin->setToolTip(ui_text(QStringLiteral("Espaciado vertical interno de la leyenda")));
    _options_form->addRow(ui_text(QStringLiteral("Legend spacing")), legend_spacing_spin);
    legend_columns_spin = varonite::legend_columns_spin(common.legend_columns);
    _options_form->addRow(ui_text(QStringLiteral("Legend columns")), legend_columns_spin);
    legend_font_size_spin = decimal_spin(5.0, 24.0, 0.5, 1, common.legend_font_size);
    _options_form->addRow(ui_text(QStringLiteral("Legend text size")), legend_font_size_spin);
    legend_marker_size_spin = decimal_spin(1.0, 20.0, 0.5, 1, common.legend_marker_size);
    _options_form->addRow(ui_text(QStringLiteral("Legend symbol size")), legend_marker_size_spin);
    legend_header_font_size_spin = decimal_spin(5.0, 28.0, 0.5, 1, common.legend_header_font_size);
    _options_form->addRow(ui_text(QStringLiteral("Legend title size")), legend_header_font_size_spin);
    legend_box_width_scale_spin = decimal_spin(0.1, 3.0, 0.1, 2, common.legend_box_width_scale);
    legend_box_width_scale_spin->setToolTip(ui_text(QStringLiteral("Escala solo el ancho del recuadro de la leyenda")));
    _options_form->addRow(ui_text(QStringLiteral("Legend box width")), legend_box_width_scale_spin);
}

void TasDiagramWidget::_add_irvine_baragar_rows()
{
    // A check box reads a single "&" as the mark of a shortcut, so the ampersand in the name is
    // escaped to be shown.
    show_irvine_baragar_check = new QCheckBox(escape_mnemonics(ui_text(QStringLiteral("Show Irvine & Baragar line"))));
    show_irvine_baragar_check->setChecked(style.show_irvine_baragar_line);
    _options_form->addRow(show_irvine_baragar_check);
    irvine_baragar_color_combo = new MarkerColorComboBox();
    irvine_baragar_color_combo->setMinimumWidth(145);
    irvine_baragar_color_combo->set_current_color(style.irvine_baragar_line_color);
    // Labels built without a buddy, so the "&" of the name is shown, not taken as a shortcut.
    {
        auto* label = new QLabel(ui_text(QStringLiteral("Irvine & Baragar color")));
        _options_form->addRow(label, irvine_baragar_color_combo);
        label->setBuddy(nullptr);
    }
    irvine_baragar_width_spin = new DecimalSpinBox();
    irvine_baragar_width_spin->setRange(0.5, 8.0);
    irvine_baragar_width_spin->setSingleStep(0.1);
    irvine_baragar_width_spin->setDecimals(1);
    irvine_baragar_width_spin->setValue(style.irvine_baragar_line_width);
    {
        auto* label = new QLabel(ui_text(QStringLiteral("Irvine & Baragar width")));
        _options_form->addRow(label, irvine_baragar_width_spin);
        label->setBuddy(nullptr);
    }
}

// Must run after _add_text_rows(), because the range note is inserted in front of the axis title
// size row. The limits are shown even while the crop is off, so they are ready when it is switched
// on.
void TasDiagramWidget::_add_axis_range_rows()
{
    custom_axis_range_check = new QCheckBox(ui_text(QStringLiteral("Cropped TAS range")));
    custom_axis_range_check->setChecked(diagram->custom_axis_range_enabled);
    custom_axis_range_check->setToolTip(
        ui_text(QStringLiteral("Usar una ventana cientifica TAS personalizada en vez del TAS completo")));
    _options_form->addRow(custom_axis_range_check);
    x_min_spin = _axis_range_spin(diagram->x_min);
    x_max_spin = _axis_range_spin(diagram->x_max);
    y_min_spin = _axis_range_spin(diagram->y_min);
    y_max_spin = _axis_range_spin(diagram->y_max);
    _options_form->addRow(ui_text(QStringLiteral("SiO2 min")), x_min_spin);
    _options_form->addRow(ui_text(QStringLiteral("SiO2 max")), x_max_spin);
    _options_form->addRow(ui_text(QStringLiteral("Alkalis min")), y_min_spin);
    _options_form->addRow(ui_text(QStringLiteral("Alkalis max")), y_max_spin);
    auto* range_buttons = new QWidget();
    auto* range_layout = new QHBoxLayout(range_buttons);
    range_layout->setContentsMargins(0, 0, 0, 0);
    reset_full_tas_button = new QPushButton(ui_text(QStringLiteral("Reset full TAS")));
    fit_visible_samples_button = new QPushButton(ui_text(QStringLiteral("Fit to visible samples")));
    range_layout->addWidget(reset_full_tas_button);
    range_layout->addWidget(fit_visible_samples_button);
    _options_form->addRow(range_buttons);
    // Samples beyond the range are not drawn: the page says how many, where it is seen
    // with the range folded away too (after the size and regression rows, before the
    // axis text).
    view->range_note_label = new QLabel();
    // The pointer lives in the view so that redraw() can update the count along with each record,
    // while the form shows the label.
    view->range_note_label->setObjectName(QStringLiteral("tasRangeNoteLabel"));
    view->range_note_label->setWordWrap(true);
    // If the axis title row is not found the index stays -1, and the note is then added at the end
    // of the form.
    int note_row = -1;
    QFormLayout::ItemRole note_role{};
    _options_form->getWidgetPosition(axis_title_size_spin, &note_row, &note_role);
    _options_form->insertRow(note_row >= 0 ? note_row : _options_form->rowCount(), view->range_note_label);
    // The view may already have drawn before this label existed, so its first text is taken from
    // that record instead of waiting for the next redraw.
    if (const RenderedTasDiagram* drawn = view->rendered_tas())
        view->range_note_label->setText(
            ui_frame(QStringLiteral("%1 sample(s) outside the range shown"), {QString::number(drawn->outside_range)}));
}

// Puts the page together once all option rows exist. The annotation panels are created first
// because their pointers go into the list handed to lay_out_diagram_page(), which fixes their
// order above the options group.
void TasDiagramWidget::_lay_out(QGroupBox* options_group)
{
    create_annotation_style_panels();
    template_image_panel = new CalibratedTemplateImagePanel(
        diagram, {.x_label = QStringLiteral("SiO2"),
                  .y_label = QStringLiteral("Na2O + K2O"),
                  .x_scale = QStringLiteral("linear"),
                  .y_scale = QStringLiteral("linear"),
                  .default_bounds_getter = [] {
                      // The template image starts from the full TAS range, not from the current
                      // crop, so cropping the axes does not change the bounds it is offered by
                      // default.
                      const Domain d = TAS_GEOMETRY.default_domain();
                      return DataBounds{d.x_min, d.x_max, d.y_min, d.y_max};
                  }});

    options_scroll = lay_out_diagram_page(
        this, toolbar, view,
        {polygon_style_panel, text_style_panel, arrow_style_panel, template_image_panel, options_group});
}

// Runs once, after every control has its value; connecting earlier would let the initial
// setValue() and setChecked() calls reach handlers that write the style and redraw.
void TasDiagramWidget::_connect_controls(QAction* reset_view_action)
{
    connect(reset_view_action, &QAction::triggered, view, [this] { view->reset_view(); });
    connect_export_actions();
    connect_annotation_tools(*this);
    connect(grid_action, &QAction::toggled, this, &TasDiagramWidget::update_grid_visibility);
    connect(axis_title_size_spin, &QSpinBox::valueChanged, this, &TasDiagramWidget::update_text_sizes);
    connect(tick_label_size_spin, &QSpinBox::valueChanged, this, &TasDiagramWidget::update_text_sizes);
    connect(field_label_mode_combo, &QComboBox::currentIndexChanged, this, &TasDiagramWidget::update_field_label_mode);
    connect(reset_tas_field_label_positions_button, &QPushButton::clicked, view,
            [this] { view->reset_tas_field_label_positions(); });
    // The lambda passes on the box that changed, so update_line_widths() can write that one field
    // and leave the other three at their exact stored values.
    for (QDoubleSpinBox* spin : {field_line_width_spin, axis_line_width_spin, tick_line_width_spin, grid_line_width_spin}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] { update_line_widths(spin); });
    }
    connect(minor_ticks_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_tick_style);
    connect(tick_direction_combo, &QComboBox::currentIndexChanged, this, &TasDiagramWidget::update_tick_style);
    connect(full_frame_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_frame_mode);
    connect(show_legend_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_legend_visibility);
    connect(legend_white_background_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_legend_background);
    // These are connected straight to the member because update_common_style() finds the changed
    // box through sender(). The tick, text size, legend size and Irvine & Baragar handlers depend
    // on it in the same way.
    for (QDoubleSpinBox* spin : {diagram_line_scale_spin, marker_size_spin, marker_edge_width_spin, marker_opacity_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &TasDiagramWidget::update_common_style);
    connect(major_tick_length_spin, &QSpinBox::valueChanged, this, &TasDiagramWidget::update_tick_style);
    connect(minor_tick_length_spin, &QSpinBox::valueChanged, this, &TasDiagramWidget::update_tick_style);
    connect(legend_scale_spin, &QDoubleSpinBox::valueChanged, this, &TasDiagramWidget::update_legend_scale);
    connect(legend_spacing_spin, &QDoubleSpinBox::valueChanged, this, &TasDiagramWidget::update_legend_spacing);
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, &TasDiagramWidget::update_legend_columns);
    for (QDoubleSpinBox* spin : {legend_font_size_spin, legend_marker_size_spin, legend_header_font_size_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &TasDiagramWidget::update_legend_content_sizes);
    connect(legend_box_width_scale_spin, &QDoubleSpinBox::valueChanged, this,
            &TasDiagramWidget::update_legend_box_width_scale);
    connect(show_irvine_baragar_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_irvine_baragar_style);
    connect(irvine_baragar_color_combo, &MarkerColorComboBox::color_changed, this,
            &TasDiagramWidget::update_irvine_baragar_style);
    connect(irvine_baragar_width_spin, &QDoubleSpinBox::valueChanged, this,
            &TasDiagramWidget::update_irvine_baragar_style);
    connect(custom_axis_range_check, &QCheckBox::toggled, this, &TasDiagramWidget::update_custom_axis_range);
    // The four limits and the check box share one handler because the range is checked and stored
    // as a whole, not limit by limit.
    for (QDoubleSpinBox* spin : {x_min_spin, x_max_spin, y_min_spin, y_max_spin}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, &TasDiagramWidget::update_custom_axis_range);
    }
    connect(reset_full_tas_button, &QPushButton::clicked, this, &TasDiagramWidget::reset_full_tas_range);
    connect(fit_visible_samples_button, &QPushButton::clicked, this, &TasDiagramWidget::fit_axis_range_to_visible_samples);
    connect(template_image_panel, &CalibratedTemplateImagePanel::template_changed, view, [this] { view->redraw(); });
}

// Shows limits with two decimals. A fitted limit such as 49.236 appears as 49.24, while the
// diagram keeps the unrounded number when the box is merely being synced.
QDoubleSpinBox* TasDiagramWidget::_axis_range_spin(double value)
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(-1000.0, 1000.0);
    spin->setDecimals(2);
    spin->setSingleStep(0.5);
    spin->setValue(value);
    return spin;
}

void TasDiagramWidget::fold_secondary_rows(QFormLayout& form)
{
    // Size, axis text, field labels and the markers stay in view; a range or regressions
    // in use stay unfolded. Each run ends at a row still in place when it is folded.
    QToolButton* legend = fold_form_rows(&form, ui_text(QStringLiteral("Legend options")),
                                         {{show_legend_check, show_irvine_baragar_check}});
    // The legend rows are folded first because the toggle returned for them serves as the end row
    // of the two folds that follow. The last argument folds the range rows away only while no
    // custom range is in use.
    fold_form_rows(&form, ui_text(QStringLiteral("Axis range")), {{custom_axis_range_check, legend}},
                   !diagram->custom_axis_range_enabled);
    // Two separate runs share one toggle: the line widths up to the marker size, and the ticks up
    // to the legend. The marker rows between them stay visible.
    fold_form_rows(&form, ui_text(QStringLiteral("Lines and ticks")),
                   {{field_line_width_spin, marker_size_spin}, {minor_ticks_check, legend}});
    // This helper is given whether regressions are in use, the opposite sense of the flag passed
    // for the axis range above. The run ends at the range note, so the note stays visible when the
    // regressions are folded.
    fold_regression_rows(&form, view->regression_enabled_check, view->range_note_label,
                         diagram->linear_regression_enabled);
}

// Controls are brought in line before the view takes the style, so no box is left showing the
// value from before a paste or preset.
void TasDiagramWidget::refresh_view_after_style_change()
{
    sync_controls_from_style();
    view->set_style(style);
}

// Copies both styles into the controls without running their handlers. The minor tick, tick
// direction and full frame controls are not set here; after a paste or preset,
// _sync_shared_tick_controls() in DiagramStyleActions takes care of those.
void TasDiagramWidget::sync_controls_from_style()
{
    _syncing = true;
    const DiagramStyle& common = diagram->diagram_style();
    // The blockers last until the function returns. They are needed besides _syncing because the
    // legend visibility, legend background and grid handlers do not test that flag.
    const QSignalBlocker b1(axis_title_size_spin), b2(tick_label_size_spin), b3(field_label_mode_combo),
        b4(field_line_width_spin), b5(axis_line_width_spin), b6(tick_line_width_spin), b7(grid_line_width_spin),
        b8(show_legend_check), b9(show_irvine_baragar_check), b10(irvine_baragar_width_spin), b11(grid_action);
    axis_title_size_spin->setValue(static_cast<int>(round_half_even(common.axis_title_font_size)));
    tick_label_size_spin->setValue(static_cast<int>(round_half_even(common.tick_label_font_size)));
    field_label_mode_combo->setCurrentIndex(std::max(0, field_label_mode_combo->findData(to_text(style.field_label_mode))));
    field_line_width_spin->setValue(style.field_boundary_line_width);
    axis_line_width_spin->setValue(common.axis_line_width);
    tick_line_width_spin->setValue(common.tick_line_width);
    grid_line_width_spin->setValue(common.grid_line_width);
    show_legend_check->setChecked(common.show_legend);
    show_irvine_baragar_check->setChecked(style.show_irvine_baragar_line);
    // This combo has no blocker in the lists here; should it emit color_changed,
    // update_irvine_baragar_style() returns at once because _syncing is set.
    irvine_baragar_color_combo->set_current_color(style.irvine_baragar_line_color);
    irvine_baragar_width_spin->setValue(style.irvine_baragar_line_width);
    grid_action->setChecked(common.show_grid);
    const QSignalBlocker c1(diagram_line_scale_spin), c2(marker_size_spin), c3(marker_edge_width_spin),
        c4(marker_opacity_spin), c5(major_tick_length_spin), c6(minor_tick_length_spin),
        c7(legend_white_background_check), c8(legend_scale_spin), c9(legend_spacing_spin), c10(legend_columns_spin),
        c11(legend_font_size_spin), c12(legend_marker_size_spin), c13(legend_header_font_size_spin),
        c14(legend_box_width_scale_spin);
    diagram_line_scale_spin->setValue(common.diagram_line_scale);
    marker_size_spin->setValue(common.marker_size);
    marker_edge_width_spin->setValue(common.marker_edge_width);
    // Opacity is stored as a fraction and shown in percent: 0.85 becomes 85, and a stored 1.2 is
    // shown as 100. update_common_style() divides by 100 on the way back.
    marker_opacity_spin->setValue(std::clamp(common.marker_opacity, 0.0, 1.0) * 100.0);
    major_tick_length_spin->setValue(static_cast<int>(round_half_even(common.major_tick_length)));
    minor_tick_length_spin->setValue(static_cast<int>(round_half_even(common.minor_tick_length)));
    legend_white_background_check->setChecked(common.legend_white_background);
    legend_scale_spin->setValue(common.legend_scale);
    legend_spacing_spin->setValue(common.legend_spacing);
    legend_columns_spin->setValue(common.legend_columns);
    legend_font_size_spin->setValue(common.legend_font_size);
    legend_marker_size_spin->setValue(common.legend_marker_size);
    legend_header_font_size_spin->setValue(common.legend_header_font_size);
    legend_box_width_scale_spin->setValue(common.legend_box_width_scale);
    _syncing = false;
}

// Loads a saved page: first the style records, then every control from them, then the view's grid,
// domain and size. The controls must come after set_page_style(), since they are filled from the
// restored style.
void TasDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    view->set_style(style);
    // Every control from the restored records, signals blocked.
    const DiagramStyle& common = diagram->diagram_style();
    // The same half to even rounding as in the constructor, so a restored page shows the same
    // whole numbers as a newly built one.
    const auto rounded = [](double value) { return static_cast<int>(round_half_even(value)); };
    set_checked_quietly(lock_aspect_check, diagram->lock_aspect_ratio);
    set_value_quietly(axis_title_size_spin, rounded(common.axis_title_font_size));
    set_value_quietly(tick_label_size_spin, rounded(common.tick_label_font_size));
    set_value_quietly(axis_line_width_spin, common.axis_line_width);
    set_value_quietly(tick_line_width_spin, common.tick_line_width);
    set_value_quietly(grid_line_width_spin, common.grid_line_width);
    set_value_quietly(diagram_line_scale_spin, common.diagram_line_scale);
    set_value_quietly(marker_size_spin, common.marker_size);
    set_value_quietly(marker_edge_width_spin, common.marker_edge_width);
    set_value_quietly(marker_opacity_spin, common.marker_opacity * 100.0);
    set_checked_quietly(minor_ticks_check, common.show_minor_ticks);
    set_value_quietly(major_tick_length_spin, rounded(common.major_tick_length));
    set_value_quietly(minor_tick_length_spin, rounded(common.minor_tick_length));
    set_combo_data_quietly(tick_direction_combo, to_text(common.tick_direction));
    set_checked_quietly(full_frame_check, to_text(common.frame_mode) == QStringLiteral("full_box"));
    set_checked_quietly(show_legend_check, common.show_legend);
    set_checked_quietly(legend_white_background_check, common.legend_white_background);
    set_value_quietly(legend_scale_spin, common.legend_scale);
    set_value_quietly(legend_spacing_spin, common.legend_spacing);
    set_value_quietly(legend_columns_spin, common.legend_columns);
    set_value_quietly(legend_box_width_scale_spin, common.legend_box_width_scale);
    set_value_quietly(legend_font_size_spin, common.legend_font_size);
    set_value_quietly(legend_marker_size_spin, common.legend_marker_size);
    set_value_quietly(legend_header_font_size_spin, common.legend_header_font_size);
    set_combo_data_quietly(field_label_mode_combo, to_text(style.field_label_mode));
    set_value_quietly(field_line_width_spin, style.field_boundary_line_width);
    set_checked_quietly(show_irvine_baragar_check, style.show_irvine_baragar_line);
    set_color_quietly(irvine_baragar_color_combo, style.irvine_baragar_line_color);
    set_value_quietly(irvine_baragar_width_spin, style.irvine_baragar_line_width);
    _sync_axis_range_controls();
    // setChecked() emits toggled only when the state changes, so the view is also told directly on
    // the next line. When it does emit, the handler writes back the value just read.
    if (grid_action) grid_action->setChecked(common.show_grid);
    view->set_grid_visible(common.show_grid);
    // The range comes from the restored diagram, and set_domain() fits the canvas too. The size is
    // applied afterwards, with everything it depends on in place.
    view->set_domain(normalized_tas_domain(*diagram, TAS_GEOMETRY));
    apply_diagram_size();
    update_size_label();
}

// Points the two style panels at the selected annotation. At most one pointer is found; the other
// stays null, and both are handed over so that a panel lets go of an earlier selection. No id
// clears both, and a kind other than "text" is looked up among the lines.
void TasDiagramWidget::sync_point_annotation_style_controls(const QString& kind,
                                                            const std::optional<QString>& annotation_id)
{
    TextAnnotation* text = nullptr;
    LineAnnotation* arrow = nullptr;
    if (annotation_id && kind == QLatin1String("text")) {
        for (TextAnnotation& candidate : diagram->text_annotations) {
            // The pointer refers to an element inside the diagram's own list, so edits in the
            // panel reach the stored annotation. Adding or removing annotations can invalidate it,
            // and the panels must then be synced again.
            if (candidate.id == *annotation_id) text = &candidate;
        }
    } else if (annotation_id) {
        for (LineAnnotation& candidate : diagram->line_annotations) {
            if (candidate.id == *annotation_id) arrow = &candidate;
        }
    }
    text_style_panel->set_annotation(text);
    arrow_style_panel->set_annotation(arrow);
}

// Each handler writes only the value of the control that changed.
void TasDiagramWidget::update_text_sizes()
{
    if (_syncing) return;
    DiagramStyle& common = diagram->diagram_style();
    // sender() names the box whose signal is being handled. With 10.5 stored and 10 shown, a
    // change of the tick size must not write the 10 back. Called other than through a signal, no
    // field matches and the view is only redrawn.
    if (sender() == axis_title_size_spin) common.axis_title_font_size = axis_title_size_spin->value();
    if (sender() == tick_label_size_spin) common.tick_label_font_size = tick_label_size_spin->value();
    view->redraw();
}

// Writes the stored setting and the view's flag together, because redraw() draws from the flag
// while saved pages and syncs read the stored one. There is no _syncing test, so syncs must block
// the action's signals.
void TasDiagramWidget::update_grid_visibility(bool visible)
{
    diagram->diagram_style().show_grid = visible;
    view->set_grid_visible(visible);
}

void TasDiagramWidget::update_field_label_mode()
{
    if (_syncing) return;
    // The item's data, not its visible text, carries the mode, so a translated interface does not
    // affect what is stored.
    style.field_label_mode = parse_field_label_mode(field_label_mode_combo->currentData().toString());
    view->set_style(style);
}

// The view takes the style even when only a common width changed, so one call serves both owners
// of these widths.
void TasDiagramWidget::update_line_widths(QDoubleSpinBox* changed)
{
    if (_syncing) return;
    DiagramStyle& common = diagram->diagram_style();
    if (changed == field_line_width_spin) style.field_boundary_line_width = changed->value();
    if (changed == axis_line_width_spin) common.axis_line_width = changed->value();
    if (changed == tick_line_width_spin) common.tick_line_width = changed->value();
    if (changed == grid_line_width_spin) common.grid_line_width = changed->value();
    view->set_style(style);
}

// Handles four controls and writes only the one that sent the signal. A plain redraw is enough, as
// these values belong to the shared diagram style and not to the TasStyle that the view holds a
// copy of.
void TasDiagramWidget::update_tick_style()
{
    if (_syncing) return;
    DiagramStyle& common = diagram->diagram_style();
    if (sender() == minor_ticks_check) common.show_minor_ticks = minor_ticks_check->isChecked();
    if (sender() == major_tick_length_spin) common.major_tick_length = major_tick_length_spin->value();
    if (sender() == minor_tick_length_spin) common.minor_tick_length = minor_tick_length_spin->value();
    if (sender() == tick_direction_combo) {
        common.tick_direction = parse_tick_direction(Record(tick_direction_combo->currentData().toString().toStdString()));
    }
    view->redraw();
}

// Two frame modes map onto one check box: ticked draws the full box, cleared the left and bottom
// axes only. sync and restore compare against the full box in the same way.
void TasDiagramWidget::update_frame_mode(bool full_frame)
{
    diagram->diagram_style().frame_mode = full_frame ? FrameMode::FULL_BOX : FrameMode::LEFT_BOTTOM;
    view->redraw();
}

// The legend stands on a canvas extended to the right, so showing or hiding it changes the size of
// the figure. That is why this handler goes through apply_diagram_size() and not through a bare
// redraw.
void TasDiagramWidget::update_legend_visibility(bool visible)
{
    diagram->diagram_style().show_legend = visible;
    apply_diagram_size();
}

void TasDiagramWidget::update_legend_background(bool visible)
{
    diagram->diagram_style().legend_white_background = visible;
    view->redraw();
}

// Shared body of the legend handlers whose value affects how much room the legend takes. The
// pointer to member picks the field, so each caller names its own and the _syncing test and the
// resizing stand in one place.
template <class T>
void TasDiagramWidget::_store_sizing_field(T DiagramStyle::*field, T value)
{
    if (_syncing) return;
    diagram->diagram_style().*field = value;
    apply_diagram_size();
}

void TasDiagramWidget::update_legend_scale(double value) { _store_sizing_field(&DiagramStyle::legend_scale, value); }

void TasDiagramWidget::update_legend_spacing(double value)
{
    _store_sizing_field(&DiagramStyle::legend_spacing, value);
}

void TasDiagramWidget::update_legend_columns(int value) { _store_sizing_field(&DiagramStyle::legend_columns, value); }

void TasDiagramWidget::update_legend_box_width_scale(double value)
{
    _store_sizing_field(&DiagramStyle::legend_box_width_scale, value);
}

// Font and symbol sizes change the room the legend needs, so these end in a resize like the
// handlers above. Only the box that sent the signal is stored.
void TasDiagramWidget::update_legend_content_sizes()
{
    if (_syncing) return;
    DiagramStyle& common = diagram->diagram_style();
    if (sender() == legend_font_size_spin) common.legend_font_size = legend_font_size_spin->value();
    if (sender() == legend_marker_size_spin) common.legend_marker_size = legend_marker_size_spin->value();
    if (sender() == legend_header_font_size_spin) common.legend_header_font_size = legend_header_font_size_spin->value();
    apply_diagram_size();
}

void TasDiagramWidget::update_common_style()
{
    if (_syncing) return;
    // Only the control that changed writes its field, so a stored value that a spin
    // box shows rounded is never written back by a neighbour's change.
    DiagramStyle& common = diagram->diagram_style();
    if (sender() == diagram_line_scale_spin) common.diagram_line_scale = diagram_line_scale_spin->value();
    if (sender() == marker_size_spin) common.marker_size = marker_size_spin->value();
    if (sender() == marker_edge_width_spin) common.marker_edge_width = marker_edge_width_spin->value();
    // The box holds percent and the style a fraction: 85 is stored as 0.85. The clamp keeps the
    // result between 0 and 1 whatever range the box allows.
    if (sender() == marker_opacity_spin) common.marker_opacity = std::clamp(marker_opacity_spin->value() / 100.0, 0.0, 1.0);
    view->redraw();
}

void TasDiagramWidget::apply_diagram_size() { view->set_diagram_size(); }

void TasDiagramWidget::update_size_label() { view->refresh_diagram_size_controls(); }

// Writes to the page's TasStyle, which the view holds as its own copy, so the change shows only
// after set_style() hands it over.
void TasDiagramWidget::update_irvine_baragar_style()
{
    if (_syncing) return;
    if (sender() == show_irvine_baragar_check) style.show_irvine_baragar_line = show_irvine_baragar_check->isChecked();
    if (sender() == irvine_baragar_color_combo) style.irvine_baragar_line_color = irvine_baragar_color_combo->current_color();
    if (sender() == irvine_baragar_width_spin) style.irvine_baragar_line_width = irvine_baragar_width_spin->value();
    view->set_style(style);
}

// Offers the switch and all four limits to the diagram at once. Going from 40-60 to 65-80 by
// typing the minimum first gives 65-60, which is refused and leaves the figure as it was; typing
// 80 next makes the range valid and stores both limits.
void TasDiagramWidget::update_custom_axis_range()
{
    if (_syncing) return;
    const bool enabled = custom_axis_range_check->isChecked();
    const bool stored = diagram->set_custom_axis_range(Record(enabled), Record(x_min_spin->value()),
                                                       Record(x_max_spin->value()), Record(y_min_spin->value()),
                                                       Record(y_max_spin->value()));
    if (!stored) {
        // A range that does not increase is not stored; but switching the crop off
        // must show the whole field whatever the spin boxes hold.
        if (enabled) return;
        // Only the switch is cleared; the diagram keeps the last valid limits, and the spin boxes
        // keep what the user typed.
        diagram->custom_axis_range_enabled = false;
    }
    view->set_domain(normalized_tas_domain(*diagram, TAS_GEOMETRY));
}

// Writes the full TAS limits into the diagram with the crop off, so ticking the box later starts
// from the whole field. The controls are synced before the view takes its domain.
void TasDiagramWidget::reset_full_tas_range()
{
    const Domain full = TAS_GEOMETRY.default_domain();
    diagram->set_custom_axis_range(Record(false), Record(full.x_min), Record(full.x_max), Record(full.y_min),
                                   Record(full.y_max));
    _sync_axis_range_controls();
    view->set_domain(normalized_tas_domain(*diagram, TAS_GEOMETRY));
}

// Turns the crop on around the samples the view holds. Those without SiO2 or without total alkalis
// are left out, since a point needs both values.
void TasDiagramWidget::fit_axis_range_to_visible_samples()
{
    std::vector<std::pair<double, double>> pairs;
    for (const SamplePtr& sample : view->samples) {
        if (!sample) continue;
        const std::optional<double> sio2 = sample->value(QStringLiteral("SiO2"));
        const std::optional<double> alkalis = total_alkalis(*sample);
        if (sio2 && alkalis) pairs.emplace_back(*sio2, *alkalis);
    }
    // Without a usable sample the stored range and the switch stay untouched. The return also
    // protects the front() calls below, which need at least one pair.
    if (pairs.empty()) {
        show_kit_information(this, ui_text(QStringLiteral("No hay muestras TAS visibles para ajustar el rango.")));
        return;
    }
    double x_min = pairs.front().first, x_max = x_min, y_min = pairs.front().second, y_max = y_min;
    for (const auto& [x, y] : pairs) {
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
    // The span counts as at least 1, which keeps the maximum above the minimum when all samples
    // share a value: a single sample at 52.3 gives 52.22 to 52.38.
    const double x_span = std::max(x_max - x_min, 1.0);
    const double y_span = std::max(y_max - y_min, 1.0);
    // Each side gets a margin of 8 percent of the span: SiO2 from 50 to 60 gives 49.2 to 60.8. The
    // lower alkali limit stops at 0, so alkalis from 0.5 to 8.5 give 0 to 9.14 and not -0.14.
    diagram->set_custom_axis_range(Record(true), Record(x_min - 0.08 * x_span), Record(x_max + 0.08 * x_span),
                                   Record(std::max(0.0, y_min - 0.08 * y_span)), Record(y_max + 0.08 * y_span));
    // Ticks the crop box and shows the fitted limits. Its handler stays quiet, so the rounded spin
    // values do not replace the limits just stored.
    _sync_axis_range_controls();
    view->set_domain(normalized_tas_domain(*diagram, TAS_GEOMETRY));
}

// Sets five controls as one step. If their signals got through, the first new limit would run
// update_custom_axis_range() while the other boxes still held old values, and that mixture could
// be stored.
void TasDiagramWidget::_sync_axis_range_controls()
{
    _syncing = true;
    const QSignalBlocker b1(custom_axis_range_check), b2(x_min_spin), b3(x_max_spin), b4(y_min_spin), b5(y_max_spin);
    custom_axis_range_check->setChecked(diagram->custom_axis_range_enabled);
    x_min_spin->setValue(diagram->x_min);
    x_max_spin->setValue(diagram->x_max);
    y_min_spin->setValue(diagram->y_min);
    y_max_spin->setValue(diagram->y_max);
    _syncing = false;
}

// Collects what the view shows now, its domain and grid flag included, so an export matches the
// screen even if those differ from the stored settings. The diagram, group styles and style source
// are borrowed pointers: the options are valid only while page and view live and should be built
// anew for each export.
TasExportOptions TasDiagramWidget::_export_options() const
{
    return {.domain = view->domain,
            .include_grid = view->grid_visible,
            .diagram = diagram.get(),
            .style = style,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

PageExportTexts TasDiagramWidget::export_texts(PageExport kind) const
{
    switch (kind) {
    case PageExport::Svg:
        return {ui_text(QStringLiteral("Exportar TAS como SVG")), QStringLiteral("varonite-tas.svg"),
                ui_text(QStringLiteral("SVG exportado correctamente."))};
    case PageExport::CurrentViewSvg:
        return {ui_text(QStringLiteral("Exportar vista actual del TAS como SVG")),
                QStringLiteral("varonite-tas-vista-actual.svg"), ui_text(QStringLiteral("Vista actual exportada como SVG."))};
    // The PDF texts stand after the switch, so the function returns a value on every path, also
    // for a kind that is not listed.
    case PageExport::Pdf: break;
    }
    return {ui_text(QStringLiteral("Exportar TAS como PDF")), QStringLiteral("varonite-tas.pdf"),
            ui_text(QStringLiteral("PDF exportado correctamente."))};
}

void TasDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    // The options are built at the moment of writing, so they reflect the page as it is after the
    // file has been chosen. One call serves all three kinds, with the SVG and PDF writers passed
    // in for the helper to choose from.
    write_family_export(kind, path, _export_options(), *view, &export_tas_svg, &export_tas_pdf);
}

}  // namespace varonite
