/*
 * Implements the scatter page with freely chosen X and Y variables: its view, the dialog that
 * makes an element ratio, and the page around them. Controls change the page's config or the
 * diagram's common style, the view renders a new record from them and rebuilds its scene, and the
 * page then reads that record back into its range fields and warning text. View and page share one
 * Diagram, while config and style are copies the page hands over. Annotations are stored in data
 * coordinates, and the view converts pointer positions through the last rendered record. Filling
 * controls from code must not fire their handlers, so that is done before connecting, under signal
 * blockers or under the _syncing flag.
 */
#include "ui/pages/generic_xy_graphics_view.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "diagrams/generic_xy_vector_export.h"
#include "diagrams/polygon_geometry.h"
#include "diagrams/tas_rendering.h"
#include "projects/diagram_state.h"
#include "geochem/generic_xy.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/diagram_view_pan.h"
#include "ui/views/calibrated_template_image.h"
#include "ui/views/diagram_view_items.h"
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
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

QString to_text(GenericXYTool tool)
{
    switch (tool) {
    case GenericXYTool::SELECT: return QStringLiteral("select");
    case GenericXYTool::ADD_POLYGON: return QStringLiteral("add_polygon");
    case GenericXYTool::ADD_LINE: return QStringLiteral("add_line");
    case GenericXYTool::ADD_TEXT: return QStringLiteral("add_text");
    case GenericXYTool::ADD_ARROW: return QStringLiteral("add_arrow");
    }
    // Reached only by a value outside the enumerators, which then reads as the select tool.
    return QStringLiteral("select");
}

namespace {

// The kinds a selection is compared with. An arrow is a line annotation too and is selected as
// "line"; its positive arrow_head_size tells it apart.
const QString KIND_POLYGON = QStringLiteral("polygon");
const QString KIND_LINE = QStringLiteral("line");
const QString KIND_TEXT = QStringLiteral("text");

AnnotationPoint annotation_point(Point p) { return AnnotationPoint{p.x, p.y}; }

// One coordinate moved by the pointer's step: by the difference on a linear axis, by
// the ratio on a log10 axis, so a dragged shape keeps its form on screen.
double moved_coordinate(double value, double anchor, double current, AxisScale scale)
{
    // On a log10 axis equal ratios are equal distances: a value of 20 dragged from 10 to 100
    // becomes 20 * (100 / 10) = 200. The linear rule would give 20 + 90 = 110 and stretch the
    // shape.
    if (scale == AxisScale::LOG10) {
        // A ratio needs both pointer values above zero. NaN marks the move as impossible, and
        // _can_move_selected tests the result against the axis domain before anything is stored.
        if (!(anchor > 0.0) || !(current > 0.0)) return std::numeric_limits<double>::quiet_NaN();
        return value * (current / anchor);
    }
    return value + (current - anchor);
}



}  // namespace

// =====================================================================================
// View

GenericXYGraphicsView::GenericXYGraphicsView(std::shared_ptr<Diagram> diagram_, GenericXYConfig config_,
                                             GenericXYStyle style_, QWidget* parent)
    : SampleDiagramView(diagram_ ? std::move(diagram_)
                                 : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("generic-xy-main"),
                                                                           .diagram_type = GENERIC_XY_TYPE}),
                        parent),
      config(std::move(config_)),
      style(std::move(style_))
{
    narrows_selection_to_new_samples = true;
    // Done before the view starts, so that what it draws from then on uses the diagram's shared
    // text style.
    share_text_style(style);
    start_sample_diagram_view();
}

GenericXYGraphicsView::~GenericXYGraphicsView() = default;

RenderedDiagramPtr GenericXYGraphicsView::redraw()
{
    // A hidden view hands back its previous record, which may be null, and renders later; the page
    // registers after_deferred_render to catch up with that later render.
    if (defer_render_while_hidden()) return _rendered;
    // Render first: a configuration the renderer refuses (a stored manual range that
    // does not increase, a log axis with a limit at or below zero) keeps the picture.
    std::shared_ptr<RenderedGenericXYDiagram> record;
    try {
        record = std::make_shared<RenderedGenericXYDiagram>(render_generic_xy_diagram(
            *diagram, config, with_sample_inputs(GenericXYRenderOptions{.style = style})));
    } catch (const VaroniteError& error) {
        // The kept picture and its record no longer match config here. The message is stored as
        // well as reported because the page shows it in place of the omission counts, and the null
        // return tells a caller that nothing new was drawn.
        last_render_error = error.message();
        report_view_error(error.message());
        return nullptr;
    }
    // Cleared only after a successful render, so the message stays for as long as the
    // configuration is refused.
    last_render_error.clear();
    _build_scene(record);
    return record;
}

// Rebuilds the whole scene from one record. Items with equal z values stack in the order they are
// added, so the sequence here is the drawing order: images, lines, polygons, polylines, the
// unfinished draft, samples, legend points, then texts. Moving a step changes what covers what.
void GenericXYGraphicsView::_build_scene(const std::shared_ptr<RenderedGenericXYDiagram>& record)
{
    clear_scene_for_new_record();
    DrawnSamplePoints sample_points = take_new_record(
        record, [](const QString& kind) { return kind == QLatin1String("line_annotation"); });

    add_render_images_to_scene(scene(), record->images);
    for (const RenderLine& line : record->lines) add_render_line(scene(), line);
    for (const RenderPolygon& polygon : record->polygons) _add_polygon(polygon);
    for (const RenderPolyline& polyline : record->polylines) _add_polyline(polyline);
    _add_pending_points();

    _sample_layers.place(scene(), _rendered_points, std::move(sample_points), record->canvas_bounds(),
                         selected_sample_ids);
    // Only the legend's few points are made whole: a sample marker's kind is read in place.
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (record->points.kind(i) != QLatin1String("sample")) add_render_point(scene(), record->points[i]);
    for (const RenderText& text : record->texts) _add_text(text);
    _add_diagram_resize_handle(*record);
    update_linear_regression_summary(this, record->regression_results);
}

void GenericXYGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    // The border is drawn with its own style, as the writers draw it.
    add_render_polygon(scene(), polygon, current_view_scale());
    // Ids are compared together with the kind, since the selection holds both. The outline is
    // added after the polygon, so it lies above the fill.
    if (polygon.kind == POLYGON_ANNOTATION_KIND && selected_annotation_kind == KIND_POLYGON && selected_annotation_id &&
        *selected_annotation_id == polygon.annotation_id) {
        add_polygon_selection_outline(scene(), polygon, GENERIC_XY_SELECTION_COLOR, 1.5);
    }
}

void GenericXYGraphicsView::_add_polyline(const RenderPolyline& polyline)
{
    // A single point has no segment to draw.
    if (polyline.points.size() < 2) return;
    const bool selected = selected_annotation_kind == KIND_LINE && selected_annotation_id &&
                          *selected_annotation_id == polyline.annotation_id;
    // The line style is made drawable on a copy, so the record keeps the style as rendered.
    const RenderPolyline drawn = with_drawable_line_style(polyline);
    for (QGraphicsItem* item :
         add_annotation_polyline(scene(), drawn, {.selected = selected, .selection_color = GENERIC_XY_SELECTION_COLOR}))
        item->setOpacity(item_opacity(polyline.opacity));
}

// Draws the shape being created: a dashed open path through the clicks so far, with a dot on each.
// It runs at each scene rebuild, so the draft has to come from _pending_points and not from scene
// items, which the rebuild discards.
void GenericXYGraphicsView::_add_pending_points()
{
    if (_pending_points.empty() || !_rendered) return;
    const auto* record = rendered_generic_xy();
    if (!record) return;
    QPolygonF polygon;
    for (const Point& p : _pending_points) {
        // The clicks are kept in data coordinates, so after a change of axes one may have no place
        // in the plot. It is then left out of the drawing but stays in _pending_points.
        try {
            const Point scene_point = data_to_scene_xy(p, record->spec, record->plot_area);
            polygon.append(QPointF(scene_point.x, scene_point.y));
        } catch (const VaroniteError&) {
        }
    }
    QPen pen{QColor(GENERIC_XY_DRAFT_COLOR)};
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    // After the first click there is no path yet, only the dot below.
    if (polygon.size() >= 2) {
        QPainterPath path(polygon.front());
        for (int i = 1; i < polygon.size(); ++i) path.lineTo(polygon[i]);
        scene()->addPath(path, pen);
    }
    // The offset of 3 centres a 6-unit dot on its vertex: one at (100, 50) fills the square from
    // (97, 47) to (103, 53).
    for (const QPointF& vertex : polygon)
        scene()->addEllipse(vertex.x() - 3.0, vertex.y() - 3.0, 6.0, 6.0, QPen(QColor(GENERIC_XY_DRAFT_COLOR)),
                            QBrush(QColor(GENERIC_XY_DRAFT_COLOR)));
}

void GenericXYGraphicsView::_add_text(const RenderText& text)
{
    QGraphicsTextItem* item = scene()->addText(QString());
    // Set as plain text, so that characters such as "<" in a label are shown and not read as
    // markup.
    item->setPlainText(text.text);
    // A high z value lifts legend texts above the rest whatever the order of insertion.
    if (is_legend_kind(text.kind)) item->setZValue(1000002.0);
    QFont font(text.font_family);
    // QFont refuses a point size of zero or less, so a tiny or missing size is drawn at 1.
    font.setPointSizeF(std::max(1.0, text.font_size));
    font.setBold(text.bold);
    item->setFont(font);
    centre_text_lines(*item, text.text);
    item->setDefaultTextColor(QColor(text.color));
    // Text has its nominal size in scene units and grows with the zoom like the rest.
    const QRectF bounds = item->boundingRect();
    // The size is measured after font and line centring are set, because both change the bounding
    // box the anchor is worked out from.
    const Point origin = view_adjusted_text_origin(text.position, bounds.width(), bounds.height(), text.anchor, 1.0);
    item->setPos(origin.x, origin.y);
    // Qt turns an item about its top left corner unless told otherwise; with the box's centre as
    // origin, the text rotates in place and its anchored position stays meaningful.
    if (text.rotation != 0.0) item->setTransformOriginPoint(bounds.center());
    item->setRotation(text.rotation);
    add_text_background(item, text);
    add_text_selection_outline(item,
                               {.selected = is_selected_text_annotation(text), .color = GENERIC_XY_SELECTION_COLOR});
    if (!text.tooltip.isEmpty()) item->setToolTip(text.tooltip);
    _register_axis_title_item(item, text);
}

// ---- setters ----------------------------------------------------------------------------

void GenericXYGraphicsView::set_config(const GenericXYConfig& config_)
{
    // The configuration is stored even when the render that follows refuses it; last_render_error
    // then tells the caller.
    config = config_;
    redraw();
}

void GenericXYGraphicsView::set_style(const GenericXYStyle& style_) { store_style(style, style_); }

void GenericXYGraphicsView::set_active_tool(GenericXYTool tool)
{
    active_tool = tool;
    // Half-drawn points belong to the tool that was active, so they go with it.
    _pending_points.clear();
    clear_annotation_selection();
    show_tool_cursor(tool == GenericXYTool::SELECT);
    // Needed although clearing the selection may have redrawn already: with nothing selected that
    // call returns early, and the old draft would stay on screen.
    redraw();
}

// ---- selection, creation, deletion -----------------------------------------------------

void GenericXYGraphicsView::select_annotation(const QString& kind, const std::optional<QString>& annotation_id)
{
    // An incomplete selection counts as none, which keeps kind and id set or unset together.
    if (kind.isEmpty() || !annotation_id) {
        clear_annotation_selection();
        return;
    }
    selected_annotation_kind = kind;
    selected_annotation_id = annotation_id;
    // Sent before the redraw, so listeners such as the page's style panels already hold the
    // annotation when the outline appears.
    Q_EMIT annotation_selected(kind, annotation_id);
    redraw();
}

void GenericXYGraphicsView::clear_annotation_selection()
{
    // The drag ends even if nothing is selected, hence before the early return.
    _drag_last_data.reset();
    // Without a selection there is no outline to remove, so the cost of a redraw is spared.
    if (!selected_annotation_id && !selected_annotation_kind) return;
    let_go_of_point_annotation();
    redraw();
}

bool GenericXYGraphicsView::delete_selected_annotation()
{
    if (!selected_annotation_id || !selected_annotation_kind) return false;
    bool removed = false;
    // Arrows are removed through the line branch, as they are selected with kind "line". What is
    // neither polygon nor line is taken for a text.
    if (*selected_annotation_kind == KIND_POLYGON) removed = diagram->remove_polygon_annotation(*selected_annotation_id);
    else if (*selected_annotation_kind == KIND_LINE) removed = diagram->remove_line_annotation(*selected_annotation_id);
    else removed = diagram->remove_text_annotation(*selected_annotation_id);
    if (!removed) return false;
    // The drag anchor and the selection refer to the removed annotation, so both are dropped
    // before the redraw.
    _drag_last_data.reset();
    let_go_of_point_annotation();
    redraw();
    return true;
}

bool GenericXYGraphicsView::finish_polygon()
{
    // Three clicks are the fewest that enclose an area; with two, the call returns false and the
    // draft stays for more clicks.
    if (active_tool != GenericXYTool::ADD_POLYGON || _pending_points.size() < 3) return false;
    std::vector<AnnotationPoint> vertices;
    for (const Point& p : _pending_points) vertices.push_back(annotation_point(p));
    // The number in the name is the present count plus one: with two polygons stored, the new one
    // is "Polygon 3". The z order is taken from the stored polygons, so it has to be worked out
    // before the new one is added.
    PolygonAnnotation polygon(PolygonAnnotationFields{
        .vertices = vertices,
        .name = QStringLiteral("Polygon %1").arg(diagram->polygon_annotations.size() + 1),
        .z_order = next_polygon_z_order(diagram->polygon_annotations)});
    // Copied out first, because the polygon is moved into the diagram on the next line.
    const QString id = polygon.id;
    diagram->add_polygon_annotation(std::move(polygon));
    // Draft and tool are reset before select_annotation, whose redraw would otherwise draw the
    // dashed outline over the finished polygon.
    _pending_points.clear();
    active_tool = GenericXYTool::SELECT;
    unsetCursor();
    select_annotation(KIND_POLYGON, id);
    Q_EMIT creation_finished();
    return true;
}

void GenericXYGraphicsView::cancel_creation()
{
    // Emptied before the redraw at the end, which then shows the plot without the draft. The
    // signal lets the page release its tool button.
    _pending_points.clear();
    active_tool = GenericXYTool::SELECT;
    unsetCursor();
    Q_EMIT creation_finished();
    redraw();
}

TextAnnotation* GenericXYGraphicsView::add_text_annotation(const QString& text, Point data_point)
{
    // The given point is the centre of the text, in data coordinates. The diagram owns the
    // annotation; the returned pointer is borrowed from it.
    diagram->text_annotations.push_back(TextAnnotation(
        {.text = text, .x = data_point.x, .y = data_point.y, .anchor = QStringLiteral("center")}));
    TextAnnotation* created = &diagram->text_annotations.back();
    active_tool = GenericXYTool::SELECT;
    unsetCursor();
    select_annotation(KIND_TEXT, created->id);
    Q_EMIT creation_finished();
    return diagram->text_annotation(created->id);
}

// ---- hit tests and dragging -------------------------------------------------------------

std::optional<Point> GenericXYGraphicsView::_data_point_at(const QPoint& position, bool require_inside) const
{
    const RenderedGenericXYDiagram* record = rendered_generic_xy();
    if (!record) return std::nullopt;
    const QPointF scene_point = mapToScene(position);
    const Rect& plot = record->plot_area;
    // The first of two tests: the pointer has to be over the plot rectangle. Clicks that create
    // something ask for it, while a drag passes false because the pointer may leave the plot and
    // come back.
    if (require_inside && !box_holds(plot, scene_point)) return std::nullopt;
    Point point;
    try {
        point = scene_to_data_xy(Point{scene_point.x(), scene_point.y()}, record->spec, plot);
    } catch (const VaroniteError&) {
        // A position the axes cannot convert is treated like one outside the plot, so callers have
        // a single empty case to handle.
        return std::nullopt;
    }
    // The second test is made in data space, after the conversion, against the domain of the
    // rendered axes.
    if (require_inside && !point_in_xy_domain(point, record->spec)) return std::nullopt;
    return point;
}

// Finds the annotation under the pointer. Texts and lines are tried before polygons, since a
// polygon's whole area counts as a hit and would otherwise hide a label placed inside it.
std::optional<std::pair<QString, QString>> GenericXYGraphicsView::_annotation_at(const QPoint& position) const
{
    const QPointF scene_point = mapToScene(position);
    const Point point{scene_point.x(), scene_point.y()};
    const double scale = current_view_scale();
    // The tolerance is a distance on screen, so it is divided by the zoom: at scale 2 it covers
    // half as many scene units and feels the same to the hand.
    if (const std::optional<PointAnnotationHit> hit =
            point_annotation_hit(point, _rendered_annotation_texts, _rendered_annotation_lines, ANNOTATION_HIT_TOLERANCE_PX / scale,
                                 {.view_scale = scale, .diagram = diagram.get()}))
        return std::make_pair(hit->kind, hit->annotation_id);
    // Walked from the back because later polygons are drawn over earlier ones; where two overlap,
    // the one on top is found.
    for (auto it = _rendered_polygons.crbegin(); it != _rendered_polygons.crend(); ++it)
        if (point_in_polygon(point, it->points)) return std::make_pair(KIND_POLYGON, it->annotation_id);
    return std::nullopt;
}

namespace {

// The stored points of the selected annotation moved from `anchor` to `current`;
// none when nothing with that id exists.
std::optional<std::vector<Point>> moved_points(Diagram& diagram, const QString& kind, const QString& id, Point anchor,
                                               Point current, const XYPlotSpec& spec)
{
    // Applies one step to each point, with X and Y following the scale of their own axis. It
    // returns new points and leaves the stored ones alone, so the same code serves for testing a
    // move and for making it.
    auto move = [&](const std::vector<AnnotationPoint>& stored) {
        std::vector<Point> out;
        out.reserve(stored.size());
        for (const AnnotationPoint& p : stored)
            out.push_back({moved_coordinate(annotation_number(p, 0), anchor.x, current.x, spec.x_axis.scale),
                           moved_coordinate(annotation_number(p, 1), anchor.y, current.y, spec.y_axis.scale)});
        return out;
    };
    if (kind == KIND_POLYGON) {
        if (const PolygonAnnotation* a = diagram.polygon_annotation(id)) return move(a->vertices);
        return std::nullopt;
    }
    if (kind == KIND_LINE) {
        if (const LineAnnotation* a = diagram.line_annotation(id)) return move(a->points);
        return std::nullopt;
    }
    // A text moves as a shape of one point; callers rely on the result having a first element.
    if (const TextAnnotation* a = diagram.text_annotation(id))
        return move({AnnotationPoint{a->x, a->y}});
    return std::nullopt;
}

}  // namespace

// Tells whether the whole annotation would still lie in the axis domain after the step. A move is
// accepted or refused as one, since moving just the points that fit would distort the shape.
bool GenericXYGraphicsView::_can_move_selected(Point anchor, Point current) const
{
    const RenderedGenericXYDiagram* record = rendered_generic_xy();
    if (!record || !selected_annotation_id || !selected_annotation_kind) return false;
    const std::optional<std::vector<Point>> candidates =
        moved_points(*diagram, *selected_annotation_kind, *selected_annotation_id, anchor, current, record->spec);
    if (!candidates || candidates->empty()) return false;
    return std::all_of(candidates->begin(), candidates->end(),
                       [&](const Point& p) { return point_in_xy_domain(p, record->spec); });
}

// Carries out a step that _can_move_selected has accepted; it does not test the domain itself, so
// call that one first with the same two points.
void GenericXYGraphicsView::_move_selected(Point anchor, Point current)
{
    const RenderedGenericXYDiagram* record = rendered_generic_xy();
    if (!record || !selected_annotation_id || !selected_annotation_kind) return;
    const std::optional<std::vector<Point>> moved =
        moved_points(*diagram, *selected_annotation_kind, *selected_annotation_id, anchor, current, record->spec);
    if (!moved) return;
    // Writes over the stored vertices in place, which keeps the annotation's id, style and number
    // of points.
    auto store = [&](std::vector<AnnotationPoint>& target) {
        for (std::size_t i = 0; i < target.size() && i < moved->size(); ++i)
            target[i] = AnnotationPoint{(*moved)[i].x, (*moved)[i].y};
    };
    if (*selected_annotation_kind == KIND_POLYGON) {
        PolygonAnnotation* a = diagram->polygon_annotation(*selected_annotation_id);
        // A locked annotation can be selected and dragged at, but its points are not written.
        if (a && !a->locked) store(a->vertices);
    } else if (*selected_annotation_kind == KIND_LINE) {
        LineAnnotation* a = diagram->line_annotation(*selected_annotation_id);
        if (a && !a->locked) store(a->points);
    } else if (TextAnnotation* a = diagram->text_annotation(*selected_annotation_id); a && !a->locked) {
        a->x = moved->front().x;
        a->y = moved->front().y;
        // The text keeps its position twice, as x and y and as data_position, so both are updated
        // together.
        a->data_position = AnnotationPoint{a->x, a->y};
    }
}

// ---- pointer and keys --------------------------------------------------------------------

bool GenericXYGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // With no drawing tool active, false lets the press go on to selection. While a tool is
    // active, the cases below return true, so a click that draws never selects as well.
    if (active_tool == GenericXYTool::SELECT) return false;
    const std::optional<Point> data = _data_point_at(event->position().toPoint(), true);
    if (!data) return true;  // outside the plot: ignored, the tool stays
    switch (active_tool) {
    case GenericXYTool::ADD_POLYGON:
        // Polygon clicks gather without limit; finish_polygon or cancel_creation ends the shape.
        _pending_points.push_back(*data);
        redraw();
        return true;
    case GenericXYTool::ADD_TEXT: {
        // text_prompt, when set, stands in for the built-in dialog.
        const auto [text, accepted] =
            text_prompt ? text_prompt(this) : request_multiline_text(this);
        // A cancelled or blank text adds nothing and leaves the tool active for another click.
        if (!accepted || text.trimmed().isEmpty()) return true;
        add_text_annotation(text, *data);
        return true;
    }
    case GenericXYTool::ADD_LINE:
    case GenericXYTool::ADD_ARROW: {
        _pending_points.push_back(*data);
        // The first click is just drawn as a draft; the second completes the line or arrow.
        if (_pending_points.size() < 2) {
            redraw();
            return true;
        }
        std::vector<AnnotationPoint> points;
        for (const Point& p : _pending_points) points.push_back(annotation_point(p));
        // Points were copied above, so the draft can be emptied before the redraw that follows.
        _pending_points.clear();
        QString id;
        if (active_tool == GenericXYTool::ADD_ARROW) {
            // The helper may create nothing; the id then stays empty and the code below redraws
            // without selecting.
            if (LineAnnotation* created = complete_arrow_annotation(*diagram, points, ANNOTATION_CARTESIAN))
                id = created->id;
        } else {
            int lines = 1;
            for (const LineAnnotation& line : diagram->line_annotations) lines += line.arrow_head_size <= 0.0;
            diagram->line_annotations.push_back(
                LineAnnotation({.points = points, .name = QStringLiteral("Line %1").arg(lines)}));
            id = diagram->line_annotations.back().id;
        }
        // The tool is left before the selection and the signal, so listeners find the view back in
        // select mode.
        active_tool = GenericXYTool::SELECT;
        unsetCursor();
        // Both ways redraw once: select_annotation does so itself.
        if (!id.isEmpty()) select_annotation(KIND_LINE, id);
        else redraw();
        Q_EMIT creation_finished();
        return true;
    }
    case GenericXYTool::SELECT: break;
    }
    return false;
}

bool GenericXYGraphicsView::handle_host_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // A sample under the pointer wins: the press goes to the sample selection.
    if (_sample_at(position)) return ResizableDiagramGraphicsViewMixin::handle_host_press(event);
    // An annotation takes the press and starts a drag; on empty ground the press goes to the base
    // view.
    if (const auto hit = _annotation_at(position)) {
        // Pressing the annotation already selected goes straight to the drag, without another
        // signal and redraw.
        if (selected_annotation_kind != hit->first || selected_annotation_id != hit->second)
            select_annotation(hit->first, hit->second);
        // The anchor may lie outside the plot, as a label's edge can. If the position has no data
        // value the anchor is empty and no drag begins.
        _drag_last_data = _data_point_at(position, false);
        return true;
    }
    return ResizableDiagramGraphicsViewMixin::handle_host_press(event);
}

void GenericXYGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // A drag needs an anchor, a selection, a picture and the left button still held; other moves
    // go to the base class.
    if (_drag_last_data && selected_annotation_id && _rendered && (event->buttons() & Qt::LeftButton)) {
        try {
            if (const std::optional<Point> current = _data_point_at(position, false)) {
                // Each move is a small step from the last accepted position. A refused step leaves
                // the anchor where it was, so when the pointer returns to an allowed place the
                // shape jumps to it and keeps its offset from the pointer.
                if (_can_move_selected(*_drag_last_data, *current)) {
                    _move_selected(*_drag_last_data, *current);
                    // The stored points have moved, so the next step has to be measured from here;
                    // keeping the first anchor would add the earlier distance again.
                    _drag_last_data = current;
                    redraw();
                }
            }
        } catch (const VaroniteError& error) {
            report_view_error(error.message());
        }
        // Accepted even when the step was refused, so that a drag at the edge does not turn into
        // the base view's own handling.
        event->accept();
        return;
    }
    DiagramToolView::mouseMoveEvent(event);
}

void GenericXYGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    // Just the anchor is dropped: the points were stored during the moves, and the selection
    // stays.
    if (event->button() == Qt::LeftButton && _drag_last_data) {
        _drag_last_data.reset();
        event->accept();
        return;
    }
    DiagramToolView::mouseReleaseEvent(event);
}

void GenericXYGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (finish_polygon_on_double_click(*this, event, &GenericXYGraphicsView::finish_polygon)) return;
    ResizableDiagramGraphicsViewMixin::mouseDoubleClickEvent(event);
}

void GenericXYGraphicsView::keyPressEvent(QKeyEvent* event)
{
    // A running rubber band takes Escape first, so the key does not also cancel a tool.
    if (cancel_rubber_band_on_escape(event)) return;
    if (handle_annotation_tool_key(*this, event, &GenericXYGraphicsView::finish_polygon,
                                   &GenericXYGraphicsView::cancel_creation))
        return;
    ResizableDiagramGraphicsViewMixin::keyPressEvent(event);
}

QAction* GenericXYGraphicsView::_run_menu(QMenu* menu, const QPoint& global_position)
{
    // menu_runner, when set, replaces the blocking exec and returns the action to treat as chosen.
    // A null result means the menu was dismissed.
    return menu_runner ? menu_runner(menu, global_position) : menu->exec(global_position);
}

// Offers one of three menus, tried in the order of a press: a selected sample, an annotation, then
// the plot itself.
void GenericXYGraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    try {
        const std::optional<RenderPoint> sample = _sample_at(event->pos());
        // The deletion concerns the selection, so a sample that is not part of it does not open
        // this menu and the tests below go on.
        if (sample && selected_sample_ids.contains(sample->sample_id)) {
            QMenu menu(this);
            const QString text = delete_samples_action_text_callback ? delete_samples_action_text_callback()
                                                                     : QStringLiteral("Eliminar muestras del proyecto");
            QAction* remove = menu.addAction(ui_text(text));
            add_diagram_style_clipboard_actions(&menu, style_callbacks);
            // The view only asks for the deletion; the samples belong to the project. A dismissed
            // menu gives null, which differs from the action.
            if (_run_menu(&menu, event->globalPos()) == remove) Q_EMIT delete_selected_requested();
            return;
        }
        if (const auto hit = _annotation_at(event->pos())) {
            // Selected first, because delete_selected_annotation works on the selection and not on
            // the hit.
            select_annotation(hit->first, hit->second);
            QMenu menu(this);
            QAction* remove = menu.addAction(ui_text(QStringLiteral("Eliminar anotacion")));
            if (_run_menu(&menu, event->globalPos()) == remove) delete_selected_annotation();
            return;
        }
        QMenu menu(this);
        // The menu opens only if the call reports that it added something, so no empty menu
        // appears.
        if (add_diagram_style_clipboard_actions(&menu, style_callbacks)) _run_menu(&menu, event->globalPos());
    } catch (const VaroniteError& error) {
        report_view_error(error.message());
    }
}

// =====================================================================================
// Custom ratio dialog

QStringList custom_ratio_element_order(const QSet<QString>& available_elements)
{
    QStringList symbols;
    for (const QString& symbol : trace_elements()) symbols << symbol;
    // Elements found in the data come first, then the others, each group in alphabetical order
    // without regard to case. With La and Nb measured and Ba not, the three are listed La, Nb, Ba.
    std::stable_sort(symbols.begin(), symbols.end(), [&](const QString& a, const QString& b) {
        const bool a_missing = !available_elements.contains(a);
        const bool b_missing = !available_elements.contains(b);
        if (a_missing != b_missing) return !a_missing;
        return compare_code_points(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    return symbols;
}

// The dialog checks its input at each change and keeps the Create button disabled while the ratio
// cannot be parsed. Handlers are connected once the fields are filled, and a single _validate at
// the end sets the first preview.
CustomTraceRatioDialog::CustomTraceRatioDialog(const QSet<QString>& available_elements, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(ui_text(QStringLiteral("Crear razón de elementos traza")));
    const QStringList elements = custom_ratio_element_order(available_elements);
    numerator_combo = new QComboBox(this);
    // Editable, so an element can be typed; the typed text is checked by the same parser as a
    // listed one. It also lets the preset text stand whatever the list holds.
    numerator_combo->setEditable(true);
    numerator_combo->addItems(elements);
    numerator_combo->setCurrentText(QStringLiteral("La"));
    denominator_combo = new QComboBox(this);
    denominator_combo->setEditable(true);
    denominator_combo->addItems(elements);
    denominator_combo->setCurrentText(QStringLiteral("Nb"));
    normalize_check = new QCheckBox(ui_text(QStringLiteral("Normalizar la razón")), this);
    normalization_combo = new QComboBox(this);
    normalization_combo->addItem(ui_text(QStringLiteral("Condrito C1")), NORMALIZATION_C1);
    normalization_combo->addItem(ui_text(QStringLiteral("Manto primitivo")), NORMALIZATION_PM);
    mark_interface_items(normalization_combo);
    // Matches the unchecked box; from here on the toggled handler keeps the two together.
    normalization_combo->setEnabled(false);
    preview_label = new QLabel(this);
    validation_label = new QLabel(this);
    validation_label->setWordWrap(true);
    button_box = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    create_button = button_box->button(QDialogButtonBox::Ok);
    create_button->setText(ui_text(QStringLiteral("Crear")));

    auto* form = new QFormLayout(this);
    form->addRow(ui_text(QStringLiteral("Numerador")), numerator_combo);
    form->addRow(ui_text(QStringLiteral("Denominador")), denominator_combo);
    form->addRow(normalize_check);
    form->addRow(ui_text(QStringLiteral("Normalización")), normalization_combo);
    form->addRow(ui_text(QStringLiteral("Vista previa")), preview_label);
    form->addRow(validation_label);
    form->addRow(button_box);

    connect(button_box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(numerator_combo, &QComboBox::currentTextChanged, this, &CustomTraceRatioDialog::_validate);
    connect(denominator_combo, &QComboBox::currentTextChanged, this, &CustomTraceRatioDialog::_validate);
    connect(normalization_combo, &QComboBox::currentTextChanged, this, &CustomTraceRatioDialog::_validate);
    connect(normalize_check, &QCheckBox::toggled, this, [this](bool on) {
        // The table's selection survives while disabled, but ratio_spec ignores it unless the box
        // is checked.
        normalization_combo->setEnabled(on);
        _validate();
    });
    _validate();
}

CustomTraceElementRatio CustomTraceRatioDialog::ratio_spec() const
{
    std::optional<QString> table;
    // Without the check the table stays empty, which means a plain ratio. The combo's data is used
    // because its label changes with the language.
    if (normalize_check->isChecked()) table = normalization_combo->currentData().toString();
    // Both fields are joined as one text, such as "La/Nb", so the parser is the single place that
    // decides what is valid. It throws on a bad ratio, and callers have to catch that.
    return parse_custom_trace_ratio(numerator_combo->currentText() + QLatin1Char('/') + denominator_combo->currentText(),
                                    table);
}

void CustomTraceRatioDialog::_validate()
{
    try {
        // Building the ratio is the check itself: if it succeeds, its label is the preview, and if
        // it throws, the message explains the disabled button.
        const CustomTraceElementRatio ratio = ratio_spec();
        preview_label->setText(ratio.display_label());
        validation_label->clear();
        create_button->setEnabled(true);
    } catch (const InvalidValueError& error) {
        preview_label->setText(QStringLiteral("\u2014"));
        validation_label->setText(error.message());
        create_button->setEnabled(false);
    }
}

// =====================================================================================
// Page

std::pair<QDoubleSpinBox*, QDoubleSpinBox*> GenericXYDiagramWidget::_range_spins()
{
    // Wide limits let any common unit fit, with six decimals for small ratios. The starting values
    // 0 and 1 form a valid range until the first render replaces them with the drawn limits.
    return {value_spin(-1e12, 1e12, 0.1, 0.0, 6), value_spin(-1e12, 1e12, 0.1, 1.0, 6)};
}

GenericXYDiagramWidget::GenericXYDiagramWidget(std::shared_ptr<Diagram> diagram_, QWidget* parent)
    : FamilyDiagramPage(parent),
      diagram(diagram_ ? std::move(diagram_)
                       : std::make_shared<Diagram>(
                             DiagramFields{.id = QStringLiteral("generic-xy-main"), .diagram_type = GENERIC_XY_TYPE}))
{
    // Set before the view is made, since the view takes a copy of the style and should share the
    // diagram's common record from the start.
    style.diagram_style = diagram->text_style;
    view = new GenericXYGraphicsView(diagram, config, style, this);
    // A page built while hidden has no record yet, so its fields are filled when the postponed
    // render is done.
    view->after_deferred_render([this] { _sync_render_state(); });

    _build_toolbar();

    auto* options_group = new QGroupBox(ui_text(QStringLiteral("Generic XY Options")));
    _options_form = new QFormLayout(options_group);
    _add_variable_and_range_rows();
    _add_axis_rows();
    _add_marker_and_legend_rows();
    _lay_out(options_group);

    // Values are all set; only now the handlers are connected.
    _connect_controls();
    // Called by hand because the auto boxes were checked before their handlers existed.
    _update_range_enabled();
    _sync_render_state();
}

void GenericXYDiagramWidget::_build_toolbar()
{
    toolbar = new QToolBar(ui_text(QStringLiteral("Generic XY")), this);
    toolbar->setMovable(false);
    tool_group = new QActionGroup(this);
    // At most one drawing tool is active; no button checked stands for the select tool.
    tool_group->setExclusive(true);
    auto tool_action = [this](const QString& label, GenericXYTool tool) {
        QAction* action = toolbar->addAction(ui_text(label));
        action->setCheckable(true);
        tool_group->addAction(action);
        connect(action, &QAction::toggled, this, [this, tool](bool checked) { _set_tool(tool, checked); });
        return action;
    };
    add_polygon_action = tool_action(QStringLiteral("Add polygon"), GenericXYTool::ADD_POLYGON);
    add_line_action = tool_action(QStringLiteral("Add line"), GenericXYTool::ADD_LINE);
    add_text_action = tool_action(QStringLiteral("Add text"), GenericXYTool::ADD_TEXT);
    add_arrow_action = tool_action(QStringLiteral("Add arrow"), GenericXYTool::ADD_ARROW);
    reset_view_action = toolbar->addAction(ui_text(QStringLiteral("Restablecer vista")));
    export_svg_action = toolbar->addAction(ui_text(QStringLiteral("Exportar SVG")));
    export_view_svg_action = toolbar->addAction(ui_text(QStringLiteral("Exportar vista SVG")));
    export_pdf_action = toolbar->addAction(ui_text(QStringLiteral("Exportar PDF")));
}

void GenericXYDiagramWidget::_add_variable_and_range_rows()
{
    x_variable_combo = new QComboBox();
    y_variable_combo = new QComboBox();
    x_ratio_button = new QPushButton(ui_text(QStringLiteral("+ Razón")));
    y_ratio_button = new QPushButton(ui_text(QStringLiteral("+ Razón")));
    // Wraps a combo and its ratio button as one field of the form. The row widget becomes the
    // combo's parent, which fold_secondary_rows uses to find the row.
    auto variable_row = [](QComboBox* combo, QPushButton* button) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(combo, 1);
        layout->addWidget(button);
        return row;
    };
    _options_form->addRow(ui_text(QStringLiteral("X variable")), variable_row(x_variable_combo, x_ratio_button));
    _options_form->addRow(ui_text(QStringLiteral("Y variable")), variable_row(y_variable_combo, y_ratio_button));
    auto_x_check = new QCheckBox(ui_text(QStringLiteral("Auto X range")));
    auto_x_check->setChecked(true);
    auto_y_check = new QCheckBox(ui_text(QStringLiteral("Auto Y range")));
    auto_y_check->setChecked(true);
    // The pair comes back as minimum, maximum, in the order the variables are tied.
    std::tie(x_min_spin, x_max_spin) = _range_spins();
    std::tie(y_min_spin, y_max_spin) = _range_spins();
    _options_form->addRow(auto_x_check);
    _options_form->addRow(ui_text(QStringLiteral("X min")), x_min_spin);
    _options_form->addRow(ui_text(QStringLiteral("X max")), x_max_spin);
    _options_form->addRow(auto_y_check);
    _options_form->addRow(ui_text(QStringLiteral("Y min")), y_min_spin);
    _options_form->addRow(ui_text(QStringLiteral("Y max")), y_max_spin);
}

void GenericXYDiagramWidget::_add_axis_rows()
{
    // The fields start from the diagram's common style, which is also where update_style writes
    // them back.
    const DiagramStyle& common = diagram->diagram_style();
    axis_title_size_spin = value_spin(6.0, 40.0, 0.5, common.axis_title_font_size, 1);
    axis_number_size_spin = value_spin(5.0, 30.0, 0.5, common.tick_label_font_size, 1);
    axis_line_width_spin = line_width_spin(common.axis_line_width);
    axis_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de los ejes principales")));
    tick_line_width_spin = line_width_spin(common.tick_line_width);
    tick_line_width_spin->setToolTip(ui_text(QStringLiteral("Grosor de las marcas de graduacion")));
    grid_line_width_spin = line_width_spin(common.grid_line_width);
    _options_form->addRow(ui_text(QStringLiteral("Axis title size")), axis_title_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Axis number size")), axis_number_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Axis line width")), axis_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Tick line width")), tick_line_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Grid line width")), grid_line_width_spin);
    x_grid_count_spin = new QSpinBox();
    // setRange comes before setValue, as Qt limits a value to the range in force; a stored count
    // of 30 would be shown as 20.
    x_grid_count_spin->setRange(2, 20);
    x_grid_count_spin->setValue(config.x_grid_count);
    y_grid_count_spin = new QSpinBox();
    y_grid_count_spin->setRange(2, 20);
    y_grid_count_spin->setValue(config.y_grid_count);
    _options_form->addRow(ui_text(QStringLiteral("X grid count")), x_grid_count_spin);
    _options_form->addRow(ui_text(QStringLiteral("Y grid count")), y_grid_count_spin);
}

void GenericXYDiagramWidget::_add_marker_and_legend_rows()
{
    const DiagramStyle& common = diagram->diagram_style();
    show_legend_check = new QCheckBox(ui_text(QStringLiteral("Show legend")));
    show_legend_check->setChecked(common.show_legend);
    legend_white_background_check = new QCheckBox(ui_text(QStringLiteral("White legend background")));
    legend_white_background_check->setChecked(common.legend_white_background);
    _options_form->addRow(show_legend_check);
    _options_form->addRow(legend_white_background_check);
    marker_size_spin = value_spin(1.0, 20.0, 0.25, common.marker_size, 2);
    // The namespace is spelled out here and below because the member of the same name hides the
    // function.
    marker_edge_width_spin = varonite::marker_edge_width_spin(common.marker_edge_width);
    marker_opacity_spin = varonite::marker_opacity_spin(common.marker_opacity);
    legend_scale_spin = varonite::legend_scale_spin(common.legend_scale);
    legend_spacing_spin = varonite::legend_spacing_spin(common.legend_spacing);
    legend_columns_spin = varonite::legend_columns_spin(common.legend_columns);
    legend_font_size_spin = varonite::legend_font_size_spin(common.legend_font_size);
    legend_marker_size_spin = varonite::legend_marker_size_spin(common.legend_marker_size);
    legend_header_font_size_spin = varonite::legend_header_font_size_spin(common.legend_header_font_size);
    legend_box_width_scale_spin = varonite::legend_box_width_scale_spin(common.legend_box_width_scale);
    _options_form->addRow(ui_text(QStringLiteral("Marker size")), marker_size_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker edge width")), marker_edge_width_spin);
    _options_form->addRow(ui_text(QStringLiteral("Marker opacity")), marker_opacity_spin);
    // Has to follow the spin boxes above: page_common_style_controls collects the page's members,
    // which must exist by then.
    add_legend_size_rows(_options_form, page_common_style_controls(*this));
    std::tie(lock_aspect_check, size_label) = install_diagram_resize_controls(_options_form, view, *diagram);
    install_legend_position_controls(_options_form, view);
    install_axis_title_position_controls(_options_form, view);
    install_linear_regression_controls(_options_form, view, diagram.get());
}

void GenericXYDiagramWidget::_lay_out(QGroupBox* options_group)
{
    warning_label = new QLabel(ui_text(QStringLiteral("0 sample(s) omitted from Generic XY")));
    warning_label->setWordWrap(true);
    // The panel asks for bounds when it needs them, so an image placed later takes the limits
    // drawn at that time and not those of construction.
    template_image_panel = new CalibratedTemplateImagePanel(
        diagram, {.x_label = config.x_variable,
                  .y_label = config.y_variable,
                  .x_scale = QStringLiteral("linear"),
                  .y_scale = QStringLiteral("linear"),
                  .default_bounds_getter = [this] { return _current_template_bounds(); }});
    polygon_style_panel = new PolygonStylePanel();
    // The provider returns the address of the live list, so the panel works on the diagram's own
    // polygons.
    polygon_style_panel->set_annotations_provider([this] { return &diagram->polygon_annotations; });
    line_style_panel = new LineStylePanel();
    text_style_panel = new TextStylePanel();
    arrow_style_panel = new ArrowStylePanel();

    // The list gives the order from top to bottom; the annotation panels come last, under the
    // options and the template image.
    options_scroll = lay_out_diagram_page(this, toolbar, view,
                                          {options_group, warning_label, template_image_panel, polygon_style_panel,
                                           line_style_panel, text_style_panel, arrow_style_panel});
}

void GenericXYDiagramWidget::_connect_controls()
{
    connect(reset_view_action, &QAction::triggered, view, [this] { view->reset_view(); });
    connect_export_actions();
    connect(x_ratio_button, &QPushButton::clicked, this, [this] { create_custom_ratio_for_axis(QStringLiteral("x")); });
    connect(y_ratio_button, &QPushButton::clicked, this, [this] { create_custom_ratio_for_axis(QStringLiteral("y")); });
    // Controls from here to the grid counts decide what is plotted and go through update_config;
    // those after them concern looks and go through update_style.
    connect(x_variable_combo, &QComboBox::currentTextChanged, this, &GenericXYDiagramWidget::update_config);
    connect(y_variable_combo, &QComboBox::currentTextChanged, this, &GenericXYDiagramWidget::update_config);
    connect(auto_x_check, &QCheckBox::toggled, this, &GenericXYDiagramWidget::update_config);
    connect(auto_y_check, &QCheckBox::toggled, this, &GenericXYDiagramWidget::update_config);
    for (QDoubleSpinBox* spin : {x_min_spin, x_max_spin, y_min_spin, y_max_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &GenericXYDiagramWidget::update_config);
    for (QSpinBox* spin : {x_grid_count_spin, y_grid_count_spin})
        connect(spin, &QSpinBox::valueChanged, this, &GenericXYDiagramWidget::update_config);
    for (QDoubleSpinBox* spin :
         {axis_title_size_spin, axis_number_size_spin, axis_line_width_spin, tick_line_width_spin, grid_line_width_spin,
          marker_size_spin, marker_edge_width_spin, marker_opacity_spin, legend_scale_spin, legend_spacing_spin,
          legend_font_size_spin, legend_marker_size_spin, legend_header_font_size_spin, legend_box_width_scale_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &GenericXYDiagramWidget::update_style);
    connect(legend_columns_spin, &QSpinBox::valueChanged, this, &GenericXYDiagramWidget::update_style);
    connect(show_legend_check, &QCheckBox::toggled, this, &GenericXYDiagramWidget::update_style);
    connect(legend_white_background_check, &QCheckBox::toggled, this, &GenericXYDiagramWidget::update_style);
    // The panels edit annotations and the template themselves, so redrawing the view is enough.
    // Using the view as context ends the connection with it.
    connect(template_image_panel, &CalibratedTemplateImagePanel::template_changed, view, [this] { view->redraw(); });
    connect(polygon_style_panel, &PolygonStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(line_style_panel, &LineStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(text_style_panel, &TextStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(arrow_style_panel, &ArrowStylePanel::annotation_changed, view, [this] { view->redraw(); });
    connect(view, &GenericXYGraphicsView::annotation_selected, this, &GenericXYDiagramWidget::_annotation_selected);
    // Closes the loop of a tool: a toolbar button starts it, the view ends it and this releases
    // the button.
    connect(view, &GenericXYGraphicsView::creation_finished, this, &GenericXYDiagramWidget::finish_active_tool);
}

// ---- variables and custom ratios ------------------------------------------------------

void GenericXYDiagramWidget::set_samples(std::vector<SamplePtr> samples)
{
    _samples = SampleList::shared(std::move(samples));
    QStringList names;
    QSet<QString> seen;
    // Keeps the first appearance of a name and its place, as a ratio's label may also be one of
    // the chosen variables.
    auto add = [&](const QString& name) {
        if (seen.contains(name)) return;
        seen.insert(name);
        names << name;
    };
    for (const QString& name : available_variables(_samples)) add(name);
    for (const auto& entry : custom_ratio_specs) add(entry.second.display_label());
    // The chosen variables are listed even if no sample has them, so a stored choice is not lost
    // when the samples change or have not arrived yet.
    add(config.x_variable);
    add(config.y_variable);
    const auto [x, y] = preserve_or_choose_variables(names, config.x_variable, config.y_variable);
    for (QComboBox* combo : {x_variable_combo, y_variable_combo}) {
        // Clearing and filling change the current text; unblocked, each change would run
        // update_config with a half-filled list and store the wrong variable.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(names);
    }
    {
        const QSignalBlocker bx(x_variable_combo), by(y_variable_combo);
        x_variable_combo->setCurrentText(x);
        y_variable_combo->setCurrentText(y);
    }
    GenericXYConfig next = config;
    next.x_variable = x;
    next.y_variable = y;
    config = next;
    // Assigned directly because set_config would redraw at once with the old samples;
    // set_shared_samples is the call that brings the new ones in.
    view->config = config;
    view->set_shared_samples(_samples);
    _sync_render_state();
}

void GenericXYDiagramWidget::take_project_context(const Project& project)
{
    // Taken before the samples, so the one render that follows lists the ratios.
    custom_ratio_specs = project.custom_derived_variables;
}

void GenericXYDiagramWidget::set_custom_ratio_specs(const OrderedMap<QString, CustomTraceElementRatio>& specs)
{
    custom_ratio_specs = specs;
    // Passing the same samples again rebuilds the variable lists with the new ratios and updates
    // the picture.
    set_samples(_samples);
}

QString GenericXYDiagramWidget::_ratio_id_for_label(const QString& label) const
{
    // A match on the label the combo shows; an ordinary variable finds nothing and gets an empty
    // id, so the config can tell a ratio from a plain variable.
    for (const auto& entry : custom_ratio_specs)
        if (entry.second.display_label() == label) return entry.second.id();
    return QString();
}

void GenericXYDiagramWidget::create_custom_ratio_for_axis(const QString& axis)
{
    QSet<QString> elements;
    // Collects the elements present in at least one sample, skipping null entries; the dialog
    // lists these first.
    for (const SamplePtr& sample : _samples)
        if (sample)
            for (const auto& entry : sample->chemistry) elements.insert(entry.first);
    CustomTraceRatioDialog dialog(elements, this);
    const bool accepted = ratio_dialog_runner ? ratio_dialog_runner(&dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    CustomTraceElementRatio ratio;
    // The dialog parses again here, as a runner set in its place may accept input the Create
    // button would have refused.
    try {
        ratio = dialog.ratio_spec();
    } catch (const VaroniteError& error) {
        show_kit_warning(this, error.message());
        return;
    }
    // A ratio that already exists keeps its stored entry, so making La/Nb twice does not list it
    // twice.
    if (custom_ratio_specs.find(ratio.id()) == custom_ratio_specs.end()) custom_ratio_specs.insert_or_assign(ratio.id(), ratio);
    // Has to come before the selection on the next line: these combos are not editable, and
    // setCurrentText selects nothing if the label is not listed yet. That selection then runs
    // update_config and draws the new axis.
    set_samples(_samples);
    (axis == QLatin1String("x") ? x_variable_combo : y_variable_combo)->setCurrentText(ratio.display_label());
    // Sent last, when the page already lists and shows the ratio.
    Q_EMIT custom_ratio_created(ratio, axis);
}

// ---- configuration ------------------------------------------------------------------------

void GenericXYDiagramWidget::update_config()
{
    const double x_min = x_min_spin->value();
    const double x_max = x_max_spin->value();
    const double y_min = y_min_spin->value();
    const double y_max = y_max_spin->value();
    // Only a manual axis is checked: with auto off, 5 to 5 is refused because 5 >= 5, while an
    // auto axis ignores its fields. Returning before config is touched keeps the last good picture
    // while a limit is being edited.
    if ((!auto_x_check->isChecked() && x_min >= x_max) || (!auto_y_check->isChecked() && y_min >= y_max)) {
        warning_label->setText(ui_text(QStringLiteral("Invalid manual range: minimum must be less than maximum.")));
        return;
    }
    const std::pair<QString, QString> previous{config.x_variable, config.y_variable};
    GenericXYConfig next = config;
    const QString x_text = x_variable_combo->currentText();
    const QString y_text = y_variable_combo->currentText();
    // An empty combo, as before the first samples, keeps the present variable instead of erasing
    // it.
    next.x_variable = x_text.isEmpty() ? config.x_variable : x_text;
    next.y_variable = y_text.isEmpty() ? config.y_variable : y_text;
    // Looked up anew each time, so changing from a ratio to a plain variable empties the old id.
    next.x_variable_id = _ratio_id_for_label(x_text);
    next.y_variable_id = _ratio_id_for_label(y_text);
    next.auto_x_range = auto_x_check->isChecked();
    next.auto_y_range = auto_y_check->isChecked();
    // Stored for auto axes too. The fields show the limits last drawn, so switching auto off
    // begins from the range on screen.
    next.x_min = x_min;
    next.x_max = x_max;
    next.y_min = y_min;
    next.y_max = y_max;
    next.x_grid_count = x_grid_count_spin->value();
    next.y_grid_count = y_grid_count_spin->value();
    config = next;
    _update_range_enabled();
    view->set_config(config);
    _sync_render_state();
    // The table depends on the two variables alone, so a change of range or grid sends no signal.
    if (std::make_pair(config.x_variable, config.y_variable) != previous) Q_EMIT table_context_changed();
}

void GenericXYDiagramWidget::_update_range_enabled()
{
    x_min_spin->setEnabled(!auto_x_check->isChecked());
    x_max_spin->setEnabled(!auto_x_check->isChecked());
    y_min_spin->setEnabled(!auto_y_check->isChecked());
    y_max_spin->setEnabled(!auto_y_check->isChecked());
}

std::array<double, 4> GenericXYDiagramWidget::_current_template_bounds() const
{
    // The drawn limits are preferred, since with an auto range those in config need not be the
    // ones on screen. The order is X minimum, X maximum, Y minimum, Y maximum.
    if (const RenderedGenericXYDiagram* record = view ? view->rendered_generic_xy() : nullptr)
        return {record->spec.x_axis.minimum, record->spec.x_axis.maximum, record->spec.y_axis.minimum,
                record->spec.y_axis.maximum};
    return {config.x_min, config.x_max, config.y_min, config.y_max};
}

void GenericXYDiagramWidget::apply_config(const GenericXYConfig& stored)
{
    config = stored;
    {
        // Each of these controls is connected to update_config, which reads all of them; without
        // the blockers the first setter would store a mix of new and old values.
        const QSignalBlocker b1(auto_x_check), b2(auto_y_check), b3(x_min_spin), b4(x_max_spin), b5(y_min_spin),
            b6(y_max_spin), b7(x_grid_count_spin), b8(y_grid_count_spin);
        auto_x_check->setChecked(config.auto_x_range);
        auto_y_check->setChecked(config.auto_y_range);
        x_min_spin->setValue(config.x_min);
        x_max_spin->setValue(config.x_max);
        y_min_spin->setValue(config.y_min);
        y_max_spin->setValue(config.y_max);
        x_grid_count_spin->setValue(config.x_grid_count);
        y_grid_count_spin->setValue(config.y_grid_count);
    }
    // The blocked boxes did not announce their change, so the fields are enabled or disabled here.
    _update_range_enabled();
    // Puts the stored variables into the combos, hands config to the view and updates the picture,
    // so no other redraw is needed.
    set_samples(_samples);
}

void GenericXYDiagramWidget::add_state_entries(DiagramStateOptions& options) const
{
    // The config travels in the same wrapper as a style, under the key its reader expects.
    options.entries.emplace_back(QStringLiteral("generic_xy_config"), AnyStyle::of(config));
}

void GenericXYDiagramWidget::restore_from_state(const Record& state)
{
    const GenericXYConfig stored = generic_xy_config_from_state(state);
    GenericXYStyle restored = style_from_state<GenericXYStyle>(state, GENERIC_XY_STYLE_KEY, diagram.get());
    // A stored style without a common part is joined to the diagram's, so that the controls and
    // the view work on one record.
    if (!restored.diagram_style) restored.diagram_style = diagram->text_style;
    style = restored;
    // Assigned without a redraw: apply_config below passes the config on and ends in the render,
    // which then finds style and config both restored.
    view->style = style;
    sync_controls_from_style();
    apply_config(stored);
    Q_EMIT table_context_changed();
}

// ---- style -------------------------------------------------------------------------------

void GenericXYDiagramWidget::update_style()
{
    // Stops the handler while show_common_style fills the controls one by one; otherwise the first
    // change would write the remaining old values back over the style being shown.
    if (_syncing) return;
    // Writes into the diagram's shared style, which the view reads too, so no style has to be
    // passed to it.
    write_common_style(diagram->diagram_style(), page_common_style_controls(*this));
    view->set_diagram_size();
    _sync_render_state();
}

void GenericXYDiagramWidget::sync_controls_from_style()
{
    // A flag serves here in place of a blocker for each of the many style controls.
    _syncing = true;
    show_common_style(diagram->diagram_style(), page_common_style_controls(*this));
    _syncing = false;
}

// Brings the range fields and the warning text in line with the last picture. Call it after
// whatever may have rendered, as the view does not do so itself.
void GenericXYDiagramWidget::_sync_render_state()
{
    const RenderedGenericXYDiagram* record = view->rendered_generic_xy();
    // Nothing drawn yet, as on a page still hidden: fields and text keep their starting values.
    if (!record) return;
    const std::pair<QDoubleSpinBox*, double> values[] = {{x_min_spin, record->spec.x_axis.minimum},
                                                         {x_max_spin, record->spec.x_axis.maximum},
                                                         {y_min_spin, record->spec.y_axis.minimum},
                                                         {y_max_spin, record->spec.y_axis.maximum}};
    for (const auto& entry : values) {
        // Without the blocker, writing a limit would run update_config, which redraws and comes
        // back here.
        const QSignalBlocker block(entry.first);
        entry.first->setValue(entry.second);
    }
    const GenericXYOmissionSummary& s = record->omission_summary;
    // Builds the summary line by line: three samples left out, two without an X value and one with
    // an unusable one, give a total of 3 and "missing 2, invalid 1" for X.
    QString text = ui_frame(QStringLiteral("%1 sample(s) omitted from %~2"),
                            {QString::number(s.total_omitted), QStringLiteral("Generic XY")});
    text += u'\n' + ui_frame(QStringLiteral("X (%1): missing %2, invalid %3"),
                              {config.x_variable, QString::number(s.missing_x), QString::number(s.invalid_x)});
    text += u'\n' + ui_frame(QStringLiteral("Y (%1): missing %2, invalid %3"),
                              {config.y_variable, QString::number(s.missing_y), QString::number(s.invalid_y)});
    // A fixed range leaves out the points beyond it: say how many.
    if (record->outside_range > 0)
        text += u'\n' + ui_frame(QStringLiteral("%1 sample(s) outside the range shown"),
                                 {QString::number(record->outside_range)});
    // After a refused configuration the record is still that of the kept picture, so its counts
    // give way to the reason for the refusal.
    if (!view->last_render_error.isEmpty()) text = view->last_render_error;
    warning_label->setText(text);
    warning_label->setToolTip(tooltip_warning_lines(record->warnings).join(QLatin1Char('\n')));
}

void GenericXYDiagramWidget::fold_secondary_rows(QFormLayout& form)
{
    // The variables, ranges, axis text and markers stay in view; regressions in use stay
    // unfolded. The regressions go first, while they are the form's last rows; each
    // other run ends at a row still in place when it is folded.
    fold_regression_rows(&form, view->regression_enabled_check, nullptr, diagram->linear_regression_enabled);
    // The run starts at the legend scale and ends at the aspect lock, which stands just after the
    // legend sizes in the form.
    fold_form_rows(&form, ui_text(QStringLiteral("Legend options")), {{legend_scale_spin, lock_aspect_check}});
    // The window's shared tick rows stand above the page's own rows.
    fold_form_rows(&form, ui_text(QStringLiteral("Lines and ticks")),
                   {{DiagramPageStyleHost::minor_ticks_check, x_variable_combo->parentWidget()},
                    {axis_line_width_spin, show_legend_check}});
}

// For changes made to the style from outside the controls, such as a preset. The controls are
// filled first, then the view gets the style and redraws, and the warning text follows that
// render.
void GenericXYDiagramWidget::refresh_view_after_style_change()
{
    sync_controls_from_style();
    view->set_style(style);
    _sync_render_state();
}

// ---- tools and annotations ------------------------------------------------------------------

void GenericXYDiagramWidget::_set_tool(GenericXYTool tool, bool checked)
{
    // Setting the tool clears the view's selection and draft, and comes before the signal so that
    // listeners find the tool active.
    if (checked) {
        view->set_active_tool(tool);
        Q_EMIT annotation_creation_started();
        return;
    }
    // An action unchecked because another took its place must not end that other tool, so select
    // mode returns only when no button is left checked.
    if (!tool_group->checkedAction()) view->set_active_tool(GenericXYTool::SELECT);
}

void GenericXYDiagramWidget::finish_active_tool()
{
    // Exclusivity is lifted while the buttons are released, so that the group can be left with
    // none checked.
    tool_group->setExclusive(false);
    for (QAction* action : tool_group->actions()) {
        // The view has already left the tool; unchecking only updates the buttons.
        const QSignalBlocker block(action);
        action->setChecked(false);
    }
    tool_group->setExclusive(true);
}

void GenericXYDiagramWidget::_annotation_selected(const QString& kind, const std::optional<QString>& annotation_id)
{
    const bool has_id = annotation_id && !annotation_id->isEmpty();
    // Lines and arrows share the kind "line", so the annotation is fetched once and the head size
    // decides which panel gets it.
    LineAnnotation* line = has_id && kind == KIND_LINE ? diagram->line_annotation(*annotation_id) : nullptr;
    // Each panel is set at every selection, with null where it does not apply, so a panel never
    // goes on editing the annotation selected before.
    polygon_style_panel->set_annotation(has_id && kind == KIND_POLYGON ? diagram->polygon_annotation(*annotation_id)
                                                                        : nullptr);
    // A head size of 0 goes to the line panel and one of 8 to the arrow panel; the other of the
    // two is emptied.
    line_style_panel->set_annotation(line && line->arrow_head_size <= 0.0 ? line : nullptr);
    arrow_style_panel->set_annotation(line && line->arrow_head_size > 0.0 ? line : nullptr);
    text_style_panel->set_annotation(has_id && kind == KIND_TEXT ? diagram->text_annotation(*annotation_id) : nullptr);
    Q_EMIT annotation_selected(kind, annotation_id);
}

// ---- exports -------------------------------------------------------------------------------

GenericXYExportOptions GenericXYDiagramWidget::_export_options() const
{
    // Diagram and group styles are passed as plain pointers to what the page and view own, so the
    // options are for immediate use and must not outlive them. Samples come from the view, so an
    // export holds what is drawn.
    return {.diagram = diagram.get(),
            .config = config,
            .style = style,
            .samples = view->samples,
            .group_styles = &view->group_styles,
            .group_style_source = view->group_style_source.get()};
}

PageExportTexts GenericXYDiagramWidget::export_texts(PageExport kind) const
{
    // Named and confirmed as the other pages' exports are.
    PageExportTexts texts =
        named_page_export_texts(kind, QStringLiteral("Generic XY"), QStringLiteral("varonite-generic-xy"), false);
    // Replaces the usual "-vista.svg" name for this one kind; the full exports keep
    // "varonite-generic-xy.svg" and "varonite-generic-xy.pdf".
    if (kind == PageExport::CurrentViewSvg) texts.file_name = QStringLiteral("varonite-generic-xy-vista-actual.svg");
    // A prefix that is not empty makes run_page_export catch the writer's errors and put these
    // words on a line above the message.
    texts.failure_prefix = ui_text(QStringLiteral("No se pudo completar la exportación:")) + QLatin1Char('\n');
    return texts;
}

void GenericXYDiagramWidget::write_export(PageExport kind, const QString& path) const
{
    // The options are built afresh for each export, so they carry the page's config and style of
    // that moment.
    write_family_export(kind, path, _export_options(), *view, &export_generic_xy_svg, &export_generic_xy_pdf);
}

}  // namespace varonite
