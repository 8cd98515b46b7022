#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/annotation_page_tools.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/views/diagram_view_items.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "diagrams/line_casings.h"
#include "diagrams/afm_vector_export.h"
#include "diagrams/polygon_geometry.h"
#include "diagrams/tas_rendering.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/kit/i18n.h"
#include "ui/pages/afm_family_page.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/views/diagram_view_context_menu.h"
#include "ui/views/diagram_view_pan.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/quiet_controls.h"
#include "ui/views/render_line_batch.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"
#include "ui/views/view_sample_selection.h"
#include "ui/kit/warning_tooltip.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

const QString KIND_TEXT_ANNOTATION = QStringLiteral("text_annotation");

AnnotationPoint annotation_point(const TernaryPoint& p) { return AnnotationPoint{p[0], p[1], p[2]}; }

bool is_annotation_polyline(const RenderPolyline& line)
{
    return !line.annotation_id.isEmpty() || line.kind == QLatin1String("arrow_annotation") || line.arrow_head_size > 0.0;
}

}  // namespace

int afm_text_point_size(double font_size) { return scene_text_point_size(font_size); }

// =====================================================================================
// View

AfmGraphicsView::AfmGraphicsView(std::shared_ptr<Diagram> diagram_, TernaryStyle style_, QWidget* parent)
    : SampleDiagramView(std::move(diagram_), parent), style(std::move(style_))
{
    if (!diagram) throw InvalidValueError(QStringLiteral("A ternary view needs a diagram."));
    install_own_scene();
}

void AfmGraphicsView::initialize()
{
    if (_initialized) return;
    initialize_diagram_resize(*diagram);
    redraw();
    _initialized = true;
    reset_view();
}

void AfmGraphicsView::reset_view() { fit_canvas_in_view(); }

// Before initialize() the most-derived view is not complete, so fitting (which
// renders) waits for it; afterwards the shared view keeps the canvas fitted on show
// and resize until the user zooms or pans.
void AfmGraphicsView::resizeEvent(QResizeEvent* event)
{
    if (_initialized) ResizableDiagramGraphicsViewMixin::resizeEvent(event);
    else QGraphicsView::resizeEvent(event);
}

void AfmGraphicsView::showEvent(QShowEvent* event)
{
    if (_initialized) ResizableDiagramGraphicsViewMixin::showEvent(event);
    else QGraphicsView::showEvent(event);
}

std::optional<std::array<Point, 3>> AfmGraphicsView::rendered_triangle() const
{
    if (const RenderedAfmDiagram* afm = rendered_afm()) return afm->triangle_vertices;
    return std::nullopt;
}


RenderedDiagramPtr AfmGraphicsView::render_record()
{
    return std::make_shared<RenderedAfmDiagram>(
        render_afm_diagram(*diagram, with_sample_inputs(AfmRenderOptions{.style = &style.base()})));
}

RenderedDiagramPtr AfmGraphicsView::redraw()
{
    // A refit draws the same record again unless the picture follows the scale: at a
    // hundred thousand samples, a page's first show would draw it twice, once before
    // its layout gave the view its size and once after.
    if (refit_keeps_picture() && !picture_follows_view_scale()) return _rendered;
    if (defer_render_while_hidden()) return _rendered;
    RenderedDiagramPtr record;
    try {
        record = render_record();
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
        return _rendered;
    }
    show_record(record);
    return record;
}

void AfmGraphicsView::show_record(RenderedDiagramPtr record)
{
    // The sample layers come back in their place below.
    clear_scene_for_new_record();
    DrawnSamplePoints sample_points = take_new_record(
        record, [](const QString& kind) { return kind == QLatin1String("arrow_annotation"); });
    std::vector<RenderPolyline> below;
    for (const RenderPolyline& line : record->polylines)
        if (!line.above_samples) below.push_back(line);
    for (const RenderLine& line : record->lines)
        if (!line.above_samples) add_render_line(scene(), line);
    _add_polylines(below);
    for (const RenderPolygon& polygon : record->polygons) _add_polygon(polygon);
    _add_pending_polygon();
    // Samples go into the batched layers (halos under markers); legend markers keep
    // items of their own, above them.
    _sample_layers.place(scene(), _rendered_points, std::move(sample_points), record->canvas_bounds(),
                         selected_sample_ids);
    // The field boundaries stand over the markers.
    add_lines_above_samples(*record, [this](const std::vector<RenderPolyline>& polylines) { _add_polylines(polylines); });
    // Only the legend's few points are made whole: a sample marker is known by its look.
    const std::vector<char> markers = sample_marker_looks(record->points);
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (!markers[record->points.look_place(i)]) _add_point(record->points[i]);
    for (const RenderText& text : record->texts) _add_text(text);
    _add_diagram_resize_handle(*record);
}

void AfmGraphicsView::_add_polylines(const std::vector<RenderPolyline>& polylines)
{
    // Annotations keep items of their own (selection outline, arrow head); every other
    // line joins the batch of its look. Batches are made first: the annotations come
    // after the plain lines in the record and stay above them.
    std::vector<const RenderPolyline*> plain;
    for (const RenderPolyline& polyline : polylines)
        if (!is_annotation_polyline(polyline)) plain.push_back(&polyline);
    add_render_line_batches(scene(), plain);
    for (const RenderPolyline& polyline : polylines)
        if (is_annotation_polyline(polyline)) _add_polyline(polyline);
}

void AfmGraphicsView::_add_polyline(const RenderPolyline& polyline)
{
    const bool selected = !polyline.annotation_id.isEmpty() && selected_annotation_id &&
                          *selected_annotation_id == polyline.annotation_id;
    // Drawn as the writers draw it: line style and opacity included.
    for (QGraphicsItem* item :
         add_annotation_polyline(scene(), polyline, {.selected = selected, .selection_color = SELECTION_HALO_COLOR}))
        item->setOpacity(item_opacity(polyline.opacity));
}

void AfmGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    add_render_polygon(scene(), polygon, current_view_scale());
    if (polygon.kind == POLYGON_ANNOTATION_KIND && selected_polygon_id && *selected_polygon_id == polygon.annotation_id) {
        add_polygon_selection_outline(scene(), polygon, SELECTION_HALO_COLOR, 1.0);
    }
}

void AfmGraphicsView::_add_pending_polygon()
{
    const std::optional<std::array<Point, 3>> triangle = rendered_triangle();
    if (_pending_polygon_vertices.empty() || !triangle) return;
    QPolygonF placed;
    for (const TernaryPoint& v : _pending_polygon_vertices)
        if (const auto p = afm_to_scene(v[0], v[1], v[2], *triangle)) placed.append(QPointF(p->x, p->y));
    add_draft_chain(placed, DEFAULT_DRAFT_POLYGON_COLOR);
}

void AfmGraphicsView::_add_selection_ring(const RenderPoint& point)
{
    const double r = selection_halo_radius(point);
    scene()->addEllipse(point.position.x - r, point.position.y - r, 2 * r, 2 * r, selection_halo_pen(),
                        QBrush(Qt::NoBrush));
}

void AfmGraphicsView::_add_point(const RenderPoint& point)
{
    if (point.selected && is_sample_marker_kind(point.kind)) _add_selection_ring(point);
    add_render_point(scene(), point);
}

QString AfmGraphicsView::tooltip_at(const QPoint& position) const
{
    const std::optional<RenderPoint> point = _sample_point_at(position);
    if (!point || point->tooltip.isEmpty()) return {};
    // A sample name is shown as written, never read as markup; each line of the tooltip
    // stays a line.
    return plain_tooltip(point->tooltip);
}

QGraphicsTextItem* AfmGraphicsView::_add_text(const RenderText& text)
{
    const bool selected = text.kind == KIND_TEXT_ANNOTATION && selected_annotation_id &&
                          *selected_annotation_id == text.annotation_id;
    QGraphicsTextItem* item =
        add_render_text_item(scene(), text, selected, _rendered ? _rendered->background_color : QString());
    _register_axis_title_item(item, text);
    register_field_label_item(item, text, field_label_role(), AFM_FIELD_LABEL_DRAG_TOOLTIP);
    return item;
}

// ---- setters --------------------------------------------------------------------------

void AfmGraphicsView::set_style(TernaryStyle style_)
{
    style = std::move(style_);
    redraw();
}

void AfmGraphicsView::set_active_tool(ActiveDiagramTool tool) { switch_annotation_tool(*this, tool); }

// ---- selection ----------------------------------------------------------------------------

void AfmGraphicsView::clear_polygon_selection()
{
    clear_view_polygon_selection(*this, _polygon_drag_last);
}

void AfmGraphicsView::clear_annotation_selection()
{
    if (drop_view_annotation_selection(*this, _polygon_drag_last)) redraw();
}

void AfmGraphicsView::select_annotation(const QString& kind, const QString& annotation_id)
{
    selected_annotation_kind = kind;
    selected_annotation_id = annotation_id;
    Q_EMIT annotation_selected(kind, annotation_id);
    redraw();
}

void AfmGraphicsView::select_polygon(const std::optional<QString>& annotation_id)
{
    select_view_polygon(*this, annotation_id);
}

bool AfmGraphicsView::finish_polygon_creation()
{
    return finish_view_pending_polygon(*this, ANNOTATION_TERNARY, annotation_point);
}

void AfmGraphicsView::cancel_polygon_creation()
{
    cancel_view_pending_polygon(*this);
}

bool AfmGraphicsView::delete_selected_polygon()
{
    return delete_view_selected_polygon(*this, _polygon_drag_last);
}

bool AfmGraphicsView::delete_selected_annotation()
{
    return delete_view_selected_annotation(*this);
}

// ---- field labels ---------------------------------------------------------------------------

std::optional<QString> AfmGraphicsView::field_label_key_at(const QPoint& position) const
{
    return registered_field_label_at(position);
}

std::optional<RenderText> AfmGraphicsView::rendered_field_label(const QString& key) const
{
    return drawn_field_label(field_label_role(), key, true);
}

void AfmGraphicsView::move_field_label(const QString& key, const RenderText& text, Point desired)
{
    _set_field_label_position(diagram->diagram_style(), key, *text.default_position, desired,
                              _rendered->original_diagram_canvas_bounds);
    redraw();
}

void AfmGraphicsView::reset_afm_field_label_positions()
{
    _reset_field_label_offsets(diagram->diagram_style());
    redraw();
}

void AfmGraphicsView::_set_field_label_position(DiagramStyle& style_, const QString& key, Point default_position,
                                                Point desired_position, const Rect& canvas_bounds)
{
    set_afm_field_label_position(style_, key, default_position, desired_position, canvas_bounds);
}

void AfmGraphicsView::_reset_field_label_offsets(DiagramStyle& style_) { reset_afm_field_label_offsets(style_); }

// ---- hit tests --------------------------------------------------------------------------------

std::optional<TernaryPoint> AfmGraphicsView::_ternary_at(const QPoint& position) const
{
    const std::optional<std::array<Point, 3>> triangle = rendered_triangle();
    if (!triangle) return std::nullopt;
    const QPointF p = mapToScene(position);
    return triangle_to_ternary(CartesianPoint{p.x(), p.y()}, to_triangle_vertices(*triangle));
}

// ---- pointer gestures ---------------------------------------------------------------------------

bool AfmGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // Outside the triangle (or before the first render) a creation click changes nothing.
    const auto ternary_at = [this](const QPoint& at) { return _ternary_at(at); };
    return press_annotation_tool(*this, event->position().toPoint(), ternary_at, ANNOTATION_TERNARY, annotation_point,
                                 true);
}

bool AfmGraphicsView::handle_host_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The drag starts before the selection is announced, so a listener sees it running.
    if (const std::optional<PointAnnotationHit> hit = view_point_annotation_at(*this, position)) {
        _annotation_drag_last = _ternary_at(position);
        select_annotation(hit->kind, hit->annotation_id);
        return true;
    }
    if (ResizableDiagramGraphicsViewMixin::handle_host_press(event)) return true;
    return _field_label_drag.begin_at(*this, *this, position);
}

bool AfmGraphicsView::handle_host_background_press(QMouseEvent* event)
{
    const std::optional<RenderPolygon> polygon = _polygon_at(event->position().toPoint());
    if (!polygon) return false;
    _polygon_drag_last = _ternary_at(event->position().toPoint());
    select_polygon(polygon->annotation_id);
    return true;
}

bool AfmGraphicsView::handle_host_drag(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // A held label that is no longer drawn still takes the move.
    if (_rendered && _field_label_drag.move(*this, *this, position, true)) return true;
    if (_annotation_drag_last && selected_annotation_id) {
        if (const std::optional<TernaryPoint> current = _ternary_at(position))
            step_annotation_drag(_annotation_drag_last, *current, annotation_point);
        return true;
    }
    if (_polygon_drag_last && selected_polygon_id) {
        const std::optional<TernaryPoint> current = _ternary_at(position);
        PolygonAnnotation* polygon = diagram->polygon_annotation(*selected_polygon_id);
        if (current && polygon && !polygon->locked)
            step_drag(_polygon_drag_last, *current, [polygon](const TernaryPoint& from, const TernaryPoint& to) {
                return polygon->move_by({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
            });
        return true;
    }
    return false;
}

bool AfmGraphicsView::handle_host_release(QMouseEvent* event)
{
    return release_label_and_annotation_drags(*this, event->position().toPoint());
}

void AfmGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (finish_polygon_on_double_click(*this, event, &AfmGraphicsView::finish_polygon_creation)) return;
    ResizableDiagramGraphicsViewMixin::mouseDoubleClickEvent(event);
}

void AfmGraphicsView::keyPressEvent(QKeyEvent* event)
{
    if (cancel_rubber_band_on_escape(event)) return;
    const int key = event->key();
    if (active_tool == ActiveDiagramTool::ADD_POLYGON) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            finish_polygon_creation();
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            cancel_polygon_creation();
            event->accept();
            return;
        }
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && delete_selected_annotation()) {
        event->accept();
        return;
    }
    ResizableDiagramGraphicsViewMixin::keyPressEvent(event);
}

void AfmGraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    show_annotation_context_menu(
        *this, event, [this](const QPoint& position) { return _sample_point_at(position); },
        [this](const QPoint& position) { return _polygon_at(position); });
}

// =====================================================================================
// Page

namespace {

QDoubleSpinBox* decimal_spin(double minimum, double maximum, double step, int decimals, const QString& tooltip = {},
                             const QString& suffix = {})
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setSuffix(suffix);
    if (!tooltip.isEmpty()) spin->setToolTip(ui_text(tooltip));
    return spin;
}

// A labelled row whose label shows "&" as written: no buddy, so no mnemonic.
void add_labelled_row(QFormLayout* form, const QString& text, QWidget* control)
{
    auto* label = new QLabel(ui_text(text));
    label->setTextFormat(Qt::PlainText);
    form->addRow(label, control);
    label->setBuddy(nullptr);
}


std::shared_ptr<Diagram> page_document(std::shared_ptr<Diagram> given)
{
    if (given) return given;
    auto made = std::make_shared<Diagram>(
        DiagramFields{.id = QStringLiteral("afm-main"), .diagram_type = AFM_DIAGRAM_TYPE});
    made->diagram_style().axis_title_font_size = AFM_DEFAULT_AXIS_TITLE_FONT_SIZE;
    return made;
}

TernaryStyle page_style_of(const std::optional<TernaryStyle>& given, const std::shared_ptr<Diagram>& diagram)
{
    if (given) return *given;
    AfmStyle style;
    style.diagram_style = diagram->text_style;  // the diagram's own object, shared
    return TernaryStyle(style);
}

}  // namespace

AfmDiagramWidget::AfmDiagramWidget(Options options, QWidget* parent)
    : FamilyDiagramPage(parent), diagram(page_document(std::move(options.diagram))), style(page_style_of(options.initial_style, diagram))
{
    view = options.view_factory ? options.view_factory(diagram, style) : new AfmGraphicsView(diagram, style);
    if (!view) throw InvalidValueError(QStringLiteral("The view factory made no view."));
    view->after_deferred_render([this] { _sync_warning_label(); });

    toolbar = new QToolBar(ui_text(options.toolbar_name), this);
    toolbar->setMovable(false);
    reset_view_action = new QAction(ui_text(QStringLiteral("Restablecer vista")), this);
    export_svg_action = new QAction(ui_text(QStringLiteral("Exportar SVG")), this);
    export_view_svg_action = new QAction(ui_text(QStringLiteral("Exportar vista SVG")), this);
    export_pdf_action = new QAction(ui_text(QStringLiteral("Exportar PDF")), this);
    add_polygon_action = new QAction(ui_text(QStringLiteral("Add polygon")), this);
    add_polygon_action->setCheckable(true);
    add_text_action = new QAction(ui_text(QStringLiteral("Add text")), this);
    add_arrow_action = new QAction(ui_text(QStringLiteral("Add arrow")), this);
    for (QAction* action : {reset_view_action, export_svg_action, export_view_svg_action, export_pdf_action,
                            add_polygon_action, add_text_action, add_arrow_action})
        toolbar->addAction(action);

    show_line_check = new QCheckBox(escape_mnemonics(ui_text(QStringLiteral("Show Irvine & Baragar line"))));
    plot_subalkaline_only_check = new QCheckBox(ui_text(QStringLiteral("Plot subalkaline samples only")));
    plot_subalkaline_only_check->setToolTip(
        ui_text(QStringLiteral("Classify samples using the TAS Irvine & Baragar alkaline/subalkaline line and plot "
                               "only subalkaline samples in AFM.")));
    line_color_combo = new MarkerColorComboBox();
    line_width_spin = decimal_spin(0.5, 8.0, 0.1, 1);
    field_line_width_spin = decimal_spin(0.25, 5.0, 0.25, 2, QStringLiteral("Grosor de las lineas de campos AFM"));
    field_label_size_spin = decimal_spin(5.0, 30.0, 0.5, 1, QStringLiteral("Tamaño de las etiquetas Tholeiitic/Calc-Alkaline"));
    side_tick_length_spin = decimal_spin(0.0, 30.0, 1.0, 1, QStringLiteral("Largo de las marcas laterales AFM"));
    side_tick_width_spin = decimal_spin(0.1, 5.0, 0.1, 1, QStringLiteral("Grosor de las marcas laterales AFM"));
    // The renderer accepts 1 to 50 %, so the box does too: a stored 2.5 % is shown as it is.
    side_tick_spacing_spin = decimal_spin(1.0, 50.0, 5.0, 1, QStringLiteral("Intervalo porcentual entre marcas laterales AFM"),
                                          QStringLiteral(" %"));
    show_legend_check = new QCheckBox(ui_text(QStringLiteral("Show legend")));
    legend_white_background_check = new QCheckBox(ui_text(QStringLiteral("White legend background")));
    legend_scale_spin = decimal_spin(0.5, 2.5, 0.1, 2);
    legend_spacing_spin = varonite::legend_spacing_spin(1.0);
    legend_columns_spin = varonite::legend_columns_spin(1);
    legend_box_width_scale_spin = decimal_spin(0.1, 3.0, 0.1, 2);
    marker_size_spin = decimal_spin(1.0, 20.0, 0.25, 2, QStringLiteral("Tamaño general de marcadores AFM"));
    marker_edge_width_spin = varonite::marker_edge_width_spin(1.0);
    marker_edge_width_spin->setToolTip(ui_text(QStringLiteral("Grosor del borde de los marcadores")));
    marker_opacity_spin = varonite::marker_opacity_spin(1.0);
    // Enough decimals that a stored fraction such as 0.333 is shown, and kept, exactly.
    marker_opacity_spin->setDecimals(1);
    marker_opacity_spin->setToolTip(ui_text(QStringLiteral("Opacidad global de los marcadores AFM")));
    axis_title_size_spin = decimal_spin(MIN_AXIS_TITLE_FONT_SIZE, MAX_AXIS_TITLE_FONT_SIZE, 0.5, 1,
                                        QStringLiteral("Tamaño de las etiquetas A/F/M"));
    legend_font_size_spin = decimal_spin(5.0, 24.0, 0.5, 1);
    legend_marker_size_spin = decimal_spin(1.0, 20.0, 0.5, 1);
    legend_header_font_size_spin = decimal_spin(5.0, 28.0, 0.5, 1);

    warning_label = new QLabel();
    warning_label->setWordWrap(true);
    warning_label->setTextFormat(Qt::PlainText);  // sample names are shown as written

    create_annotation_style_panels();

    options_group = new QGroupBox(ui_text(options.options_name));
    _options_form = new QFormLayout(options_group);
    _options_form->addRow(show_line_check);
    _options_form->addRow(plot_subalkaline_only_check);
    add_labelled_row(_options_form, QStringLiteral("Field line width"), field_line_width_spin);
    add_labelled_row(_options_form, QStringLiteral("AFM field labels size"), field_label_size_spin);
    reset_afm_field_label_positions_button = new QPushButton(ui_text(QStringLiteral("Reset AFM field labels")));
    reset_afm_field_label_positions_button->setToolTip(
        ui_text(QStringLiteral("Restablecer posiciones de Tholeiitic y Calc-Alkaline")));
    _options_form->addRow(reset_afm_field_label_positions_button);
    add_labelled_row(_options_form, QStringLiteral("AFM tick length"), side_tick_length_spin);
    add_labelled_row(_options_form, QStringLiteral("AFM tick width"), side_tick_width_spin);
    add_labelled_row(_options_form, QStringLiteral("AFM tick spacing"), side_tick_spacing_spin);
    add_labelled_row(_options_form, QStringLiteral("Irvine & Baragar color"), line_color_combo);
    add_labelled_row(_options_form, QStringLiteral("Irvine & Baragar width"), line_width_spin);
    const auto [lock, size] = install_diagram_resize_controls(_options_form, view, *diagram);
    lock_aspect_check = lock;
    size_label = size;
    _options_form->addRow(show_legend_check);
    _options_form->addRow(legend_white_background_check);
    reset_legend_position_button = install_legend_position_controls(_options_form, view);
    add_labelled_row(_options_form, QStringLiteral("Legend size"), legend_scale_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend spacing"), legend_spacing_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend columns"), legend_columns_spin);
    add_labelled_row(_options_form, QStringLiteral("Axis title size"), axis_title_size_spin);
    reset_axis_title_positions_button = install_axis_title_position_controls(_options_form, view);
    add_labelled_row(_options_form, QStringLiteral("Marker size"), marker_size_spin);
    add_labelled_row(_options_form, QStringLiteral("Marker edge width"), marker_edge_width_spin);
    add_labelled_row(_options_form, QStringLiteral("Marker opacity"), marker_opacity_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend text size"), legend_font_size_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend symbol size"), legend_marker_size_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend title size"), legend_header_font_size_spin);
    add_labelled_row(_options_form, QStringLiteral("Legend box width"), legend_box_width_scale_spin);
    _options_form->addRow(warning_label);

    lay_out_diagram_page(this, toolbar, view, {polygon_style_panel, text_style_panel, arrow_style_panel, options_group},
                         {.maximum_width = 320});
}

void AfmDiagramWidget::_hide_controls_not_offered()
{
    QFormLayout* form = options_form();
    const auto hide_rows = [form](std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls) detail::hide_form_row(form, control);
    };
    if (!offers(PageControl::AnnotationTools)) {
        for (QAction* action : {add_polygon_action, add_text_action, add_arrow_action}) action->setVisible(false);
        for (QWidget* panel : std::initializer_list<QWidget*>{polygon_style_panel, text_style_panel, arrow_style_panel})
            if (panel) panel->hide();
    }
    if (!offers(PageControl::DividingLine))
        hide_rows({show_line_check, plot_subalkaline_only_check, line_color_combo, line_width_spin});
    if (!offers(PageControl::SideTicks)) hide_rows({side_tick_length_spin, side_tick_width_spin, side_tick_spacing_spin});
    if (!offers(PageControl::MarkerRows)) hide_rows({marker_size_spin, marker_edge_width_spin, marker_opacity_spin});
    if (!offers(PageControl::FieldLabelReset)) hide_rows({reset_afm_field_label_positions_button});
    if (!offers(PageControl::AxisTitleReset)) hide_rows({reset_axis_title_positions_button});
    if (!offers(PageControl::FieldLineWidth)) hide_rows({field_line_width_spin});
    if (!offers(PageControl::FieldLabelSize)) hide_rows({field_label_size_spin});
    if (!offers(PageControl::AxisTitleSize)) hide_rows({axis_title_size_spin});
}

void AfmDiagramWidget::fold_secondary_options()
{
    if (_secondary_options_folded || !_options_form) return;
    _secondary_options_folded = true;
    // The diagram's own rows (a derived page's at the top), the field rows, size, axis
    // text and the markers stay in view; the legend and the side ticks fold. A run ends
    // at a row still in place when it is folded; the warning stays last in view.
    fold_form_rows(_options_form, ui_text(QStringLiteral("Legend options")),
                   {{show_legend_check, axis_title_size_spin}, {legend_font_size_spin, warning_label}});
    fold_form_rows(_options_form, ui_text(QStringLiteral("Lines and ticks")), {{side_tick_length_spin, lock_aspect_check}});
}

void AfmDiagramWidget::initialize()
{
    if (_initialized) return;
    _initialized = true;
    _hide_controls_not_offered();
    view->initialize();
    sync_controls_from_style();

    // Values are all in place; only now the handlers are connected, so building the
    // page writes nothing into the style.
    connect(reset_view_action, &QAction::triggered, this, [this] { view->reset_view(); });
    connect_export_actions();
    connect_annotation_tools(*this);
    for (QWidget* control : style_controls()) _connect_style_control(control);
    connect(reset_afm_field_label_positions_button, &QPushButton::clicked, this,
            [this] { view->reset_afm_field_label_positions(); });
}

QList<QWidget*> AfmDiagramWidget::style_controls() const
{
    return {show_line_check,
            plot_subalkaline_only_check,
            line_color_combo,
            line_width_spin,
            field_line_width_spin,
            field_label_size_spin,
            side_tick_length_spin,
            side_tick_width_spin,
            side_tick_spacing_spin,
            show_legend_check,
            legend_white_background_check,
            legend_scale_spin,
            legend_spacing_spin,
            legend_columns_spin,
            legend_box_width_scale_spin,
            marker_size_spin,
            marker_edge_width_spin,
            marker_opacity_spin,
            axis_title_size_spin,
            legend_font_size_spin,
            legend_marker_size_spin,
            legend_header_font_size_spin};
}

void AfmDiagramWidget::_connect_style_control(QWidget* control)
{
    auto changed = [this, control] {
        if (_syncing) return;
        update_style(control);
    };
    if (auto* check = qobject_cast<QCheckBox*>(control)) connect(check, &QCheckBox::toggled, this, changed);
    else if (auto* combo = qobject_cast<MarkerColorComboBox*>(control))
        connect(combo, &MarkerColorComboBox::color_changed, this, changed);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
    else if (auto* whole = qobject_cast<QSpinBox*>(control))
        connect(whole, &QSpinBox::valueChanged, this, changed);
}

void AfmDiagramWidget::sync_controls_from_style()
{
    _syncing = true;
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget* control : style_controls()) blockers.push_back(std::make_unique<QSignalBlocker>(control));
    const AfmStyle& s = style.base();
    const DiagramStyle& common = common_style();
    show_line_check->setChecked(s.show_irvine_baragar_line);
    plot_subalkaline_only_check->setChecked(s.plot_subalkaline_samples_only);
    line_color_combo->set_current_color(s.irvine_baragar_line_color);
    line_width_spin->setValue(s.irvine_baragar_line_width);
    field_line_width_spin->setValue(s.field_boundary_line_width);
    field_label_size_spin->setValue(s.field_label_font_size);
    side_tick_length_spin->setValue(s.side_tick_length);
    side_tick_width_spin->setValue(s.side_tick_width);
    side_tick_spacing_spin->setValue(s.side_tick_spacing_percent);
    show_legend_check->setChecked(common.show_legend);
    legend_white_background_check->setChecked(common.legend_white_background);
    legend_scale_spin->setValue(common.legend_scale);
    legend_spacing_spin->setValue(common.legend_spacing);
    legend_columns_spin->setValue(common.legend_columns);
    legend_box_width_scale_spin->setValue(common.legend_box_width_scale);
    marker_size_spin->setValue(common.marker_size);
    marker_edge_width_spin->setValue(common.marker_edge_width);
    marker_opacity_spin->setValue(std::clamp(common.marker_opacity, 0.0, 1.0) * 100.0);
    axis_title_size_spin->setValue(common.axis_title_font_size);
    legend_font_size_spin->setValue(common.legend_font_size);
    legend_marker_size_spin->setValue(common.legend_marker_size);
    legend_header_font_size_spin->setValue(common.legend_header_font_size);
    _syncing = false;
}

void AfmDiagramWidget::update_style(QObject* changed)
{
    // Only the changed control's own field is written: reading every control back
    // would round the fields a control shows more coarsely than it stores.
    DiagramStyle& common = common_style();
    std::vector<std::pair<QString, Record>> fields;
    if (changed == show_line_check) fields.emplace_back("show_irvine_baragar_line", show_line_check->isChecked());
    else if (changed == plot_subalkaline_only_check)
        fields.emplace_back("plot_subalkaline_samples_only", plot_subalkaline_only_check->isChecked());
    else if (changed == line_color_combo)
        fields.emplace_back("irvine_baragar_line_color", Record(line_color_combo->current_color()));
    else if (changed == line_width_spin) fields.emplace_back("irvine_baragar_line_width", line_width_spin->value());
    else if (changed == field_line_width_spin)
        fields.emplace_back("field_boundary_line_width", field_line_width_spin->value());
    else if (changed == field_label_size_spin) fields.emplace_back("field_label_font_size", field_label_size_spin->value());
    else if (changed == side_tick_length_spin) fields.emplace_back("side_tick_length", side_tick_length_spin->value());
    else if (changed == side_tick_width_spin) fields.emplace_back("side_tick_width", side_tick_width_spin->value());
    else if (changed == side_tick_spacing_spin)
        fields.emplace_back("side_tick_spacing_percent", side_tick_spacing_spin->value());
    else if (changed == show_legend_check) common.show_legend = show_legend_check->isChecked();
    else if (changed == legend_white_background_check)
        common.legend_white_background = legend_white_background_check->isChecked();
    else if (changed == legend_scale_spin) common.legend_scale = legend_scale_spin->value();
    else if (changed == legend_spacing_spin) common.legend_spacing = legend_spacing_spin->value();
    else if (changed == legend_columns_spin) common.legend_columns = legend_columns_spin->value();
    else if (changed == legend_box_width_scale_spin) common.legend_box_width_scale = legend_box_width_scale_spin->value();
    else if (changed == marker_size_spin) common.marker_size = marker_size_spin->value();
    else if (changed == marker_edge_width_spin) common.marker_edge_width = marker_edge_width_spin->value();
    else if (changed == marker_opacity_spin)
        common.marker_opacity = std::clamp(marker_opacity_spin->value() / 100.0, 0.0, 1.0);
    else if (changed == axis_title_size_spin) common.axis_title_font_size = axis_title_size_spin->value();
    else if (changed == legend_font_size_spin) common.legend_font_size = legend_font_size_spin->value();
    else if (changed == legend_marker_size_spin) common.legend_marker_size = legend_marker_size_spin->value();
    else if (changed == legend_header_font_size_spin)
        common.legend_header_font_size = legend_header_font_size_spin->value();
    if (!fields.empty()) style = style.with_fields(fields);
    view->set_style(style);
    _sync_warning_label();
}

DiagramStyle& AfmDiagramWidget::common_style() const
{
    const AfmStyle& s = style.base();
    return s.diagram_style ? *s.diagram_style : diagram->diagram_style();
}

void AfmDiagramWidget::set_style_quietly(TernaryStyle new_style)
{
    style = std::move(new_style);
    view->set_style(style);
}

void AfmDiagramWidget::restore_page_state(const Record& state)
{
    set_page_style(restored_page_style(page_style(), state));
    view->set_style(style);
    // The page's own sync sets every control from its records with signals blocked
    // (a page built on AFM sets its own controls too); the aspect lock is left to here.
    set_checked_quietly(lock_aspect_check, diagram->lock_aspect_ratio);
    sync_controls_from_style();
}

void AfmDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    view->set_samples(std::move(samples));
    _sync_warning_label();
}

void AfmDiagramWidget::_sync_warning_label()
{
    const RenderedAfmDiagram* rendered = view->rendered_afm();
    warning_label->setText(ui_text(afm_omission_label_text(rendered ? &rendered->omission_summary : nullptr,
                                                           style->plot_subalkaline_samples_only)));
    // A tooltip that starts like markup would be read as rich text: escape it so a
    // sample name is always shown as written.
    const QString tip = rendered ? tooltip_warning_lines(rendered->warnings).join(u'\n') : QString();
    warning_label->setToolTip(tip.isEmpty() ? QString() : QStringLiteral("<qt>") + tip.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</qt>"));
}

void AfmDiagramWidget::clear_polygon_selection() { view->clear_polygon_selection(); }

void AfmDiagramWidget::finish_add_polygon_mode() { add_polygon_action->setChecked(false); }

void AfmDiagramWidget::sync_point_annotation_style_controls(const QString& kind,
                                                            const std::optional<QString>& annotation_id)
{
    TextAnnotation* text = nullptr;
    LineAnnotation* arrow = nullptr;
    if (annotation_id && kind == QLatin1String("text")) text = diagram->text_annotation(*annotation_id);
    else if (annotation_id && kind == QLatin1String("line")) arrow = diagram->line_annotation(*annotation_id);
    if (text || !annotation_id) text_style_panel->set_annotation(text);
    if (arrow || !annotation_id) arrow_style_panel->set_annotation(arrow);
}

void AfmDiagramWidget::set_page_style(const AnyStyle& new_style) { style = style.with_any(new_style); }

void AfmDiagramWidget::set_style_clipboard_callbacks(const DiagramStyleClipboardCallbacks& callbacks)
{
    view->style_callbacks = callbacks;
}

void AfmDiagramWidget::refresh_view_after_style_change()
{
    sync_controls_from_style();
    view->set_style(style);
    _sync_warning_label();
}

void AfmDiagramWidget::redraw_view() { view->redraw(); }

void AfmDiagramWidget::_export(const QString& caption, const QString& file_name, const QString& filter,
                               const QString& extension, const QString& success_message,
                               const std::function<void(const QString&)>& write)
{
    if (!run_diagram_export(this,
                            {.caption = ui_text(caption), .file_name = file_name, .filter = filter, .extension = extension},
                            write))
        return;
    show_kit_information(this, ui_text(success_message));
}

PageExportTexts AfmDiagramWidget::export_texts(PageExport kind) const
{
    return named_page_export_texts(kind, QStringLiteral("AFM"), QStringLiteral("varonite-afm"), true);
}

void AfmDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    const AfmExportOptions options{.diagram = diagram.get(),
                                   .style = &style.base(),
                                   .samples = view->samples,
                                   .group_styles = &view->group_styles,
                                   .group_style_source = view->group_style_source.get()};
    write_family_export(kind, path, options, *view, &export_afm_svg, &export_afm_pdf);
}

}  // namespace varonite
