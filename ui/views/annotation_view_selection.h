#pragma once
// Selection, deletion and polygon creation shared by the diagram views that hold one
// selected polygon and one selected point annotation (a text or an arrow) beside it.
//
// A view passed here has the public members `diagram`, `selected_polygon_id`,
// `selected_annotation_kind` ("text" or "arrow"), `selected_annotation_id`,
// `_annotation_drag_last`, `_pending_polygon_vertices` and `active_tool`; the signals
// `polygon_selected`, `annotation_selected` and `polygon_creation_finished`; and
// `redraw()`; the creation tools also use `_pending_arrow_points` and `text_prompt`.
// The polygon's drag state is named per view (its coordinates differ), so
// it is passed in.

#include "core/diagram/diagram.h"
#include "ui/views/diagram_view_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/point_annotation_tools.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLatin1String>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace varonite {

// Lets go of the selected polygon; redraws only when one was selected.
template <typename View, typename DragLast>
void clear_view_polygon_selection(View& view, DragLast& polygon_drag_last)
{
    if (!view.selected_polygon_id) return;
    view.selected_polygon_id.reset();
    polygon_drag_last.reset();
    Q_EMIT view.polygon_selected(std::nullopt);
    view.redraw();
}

// Lets go of the selected polygon and point annotation and ends their drags, then
// signals what was let go (the polygon first). Does not redraw; true when anything was
// selected.
template <typename View, typename DragLast>
bool drop_view_annotation_selection(View& view, DragLast& polygon_drag_last)
{
    const bool had_polygon = view.selected_polygon_id.has_value();
    const bool had_annotation = view.selected_annotation_id.has_value();
    if (!had_polygon && !had_annotation) return false;
    view.selected_polygon_id.reset();
    polygon_drag_last.reset();
    view.selected_annotation_kind.reset();
    view.selected_annotation_id.reset();
    view._annotation_drag_last.reset();
    if (had_polygon) Q_EMIT view.polygon_selected(std::nullopt);
    if (had_annotation) Q_EMIT view.annotation_selected(QString(), std::nullopt);
    return true;
}

// Selects a text or arrow annotation; a selected polygon is let go first.
template <typename View>
void select_view_annotation(View& view, const QString& kind, const QString& annotation_id)
{
    if (view.selected_polygon_id) {
        view.selected_polygon_id.reset();
        Q_EMIT view.polygon_selected(std::nullopt);
    }
    view.selected_annotation_kind = kind;
    view.selected_annotation_id = annotation_id;
    Q_EMIT view.annotation_selected(kind, annotation_id);
    view.redraw();
}

// Selects a polygon (none with nullopt); a selected point annotation is let go first.
template <typename View>
void select_view_polygon(View& view, const std::optional<QString>& annotation_id)
{
    if (view.selected_annotation_id) view.let_go_of_point_annotation();
    view.selected_polygon_id = annotation_id;
    Q_EMIT view.polygon_selected(annotation_id);
    view.redraw();
}

// Removes the selected polygon from the diagram; false when none is selected or the
// diagram no longer holds it.
template <typename View, typename DragLast>
bool delete_view_selected_polygon(View& view, DragLast& polygon_drag_last)
{
    if (!view.selected_polygon_id) return false;
    if (!view.diagram->remove_polygon_annotation(*view.selected_polygon_id)) return false;
    view.selected_polygon_id.reset();
    polygon_drag_last.reset();
    Q_EMIT view.polygon_selected(std::nullopt);
    view.redraw();
    return true;
}

// Removes the selected text or arrow annotation, or else the selected polygon (through
// the view's own delete_selected_polygon).
template <typename View>
bool delete_view_selected_annotation(View& view)
{
    if (!view.selected_annotation_id) return view.delete_selected_polygon();
    const bool removed = view.selected_annotation_kind == QLatin1String("text")
                             ? view.diagram->remove_text_annotation(*view.selected_annotation_id)
                             : view.diagram->remove_line_annotation(*view.selected_annotation_id);
    if (!removed) return false;
    view._annotation_drag_last.reset();
    view.let_go_of_point_annotation();
    view.redraw();
    return true;
}

// Turns the placed vertices into a new selected polygon in `coordinate_system` and
// returns to the select tool. `to_point` converts one placed vertex. Fewer than three
// vertices make no polygon: nothing changes and the user goes on placing them.
template <typename View, typename ToAnnotationPoint>
bool finish_view_pending_polygon(View& view, const QString& coordinate_system, ToAnnotationPoint to_point)
{
    if (view._pending_polygon_vertices.size() < 3) return false;
    std::vector<AnnotationPoint> vertices;
    for (const auto& p : view._pending_polygon_vertices) vertices.push_back(to_point(p));
    PolygonAnnotation polygon(PolygonAnnotationFields{
        .vertices = vertices,
        .name = QStringLiteral("Polygon %1").arg(view.diagram->polygon_annotations.size() + 1),
        .z_order = next_polygon_z_order(view.diagram->polygon_annotations),
        .coordinate_system = coordinate_system});
    const QString id = polygon.id;
    view.diagram->add_polygon_annotation(std::move(polygon));
    view._pending_polygon_vertices.clear();
    view.active_tool = ActiveDiagramTool::SELECT;
    view.selected_polygon_id = id;
    view.unsetCursor();
    Q_EMIT view.polygon_selected(id);
    Q_EMIT view.polygon_creation_finished();
    view.redraw();
    return true;
}

// Drops the placed vertices and returns to the select tool.
template <typename View>
void cancel_view_pending_polygon(View& view)
{
    view._pending_polygon_vertices.clear();
    view.active_tool = ActiveDiagramTool::SELECT;
    view.unsetCursor();
    Q_EMIT view.polygon_creation_finished();
    view.redraw();
}

// A left double click with the polygon tool (of the view's own tool kind) closes the
// polygon being placed through `finish` (a member of the view, or a call taking it).
// True when the click was taken.
template <typename View, typename Finish>
bool finish_polygon_on_double_click(View& view, QMouseEvent* event, Finish finish)
{
    using Tool = std::remove_cvref_t<decltype(view.active_tool)>;
    if (view.active_tool != Tool::ADD_POLYGON || event->button() != Qt::LeftButton) return false;
    std::invoke(finish, view);
    event->accept();
    return true;
}

// The keys of the creation tools: Return/Enter close the polygon being placed
// (`finish`), Escape leaves a creation tool and drops what it placed (`cancel`),
// Delete/Backspace remove the selected annotation or, with none selected, ask for the
// selected samples to be deleted. True when the key was taken. `finish` and `cancel`
// are members of the view or calls taking it; the view has delete_selected_annotation
// and the signal delete_selected_requested.
template <typename View, typename Finish, typename Cancel>
bool handle_annotation_tool_key(View& view, QKeyEvent* event, Finish finish, Cancel cancel)
{
    using Tool = std::remove_cvref_t<decltype(view.active_tool)>;
    const int key = event->key();
    if (view.active_tool == Tool::ADD_POLYGON && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        std::invoke(finish, view);
        event->accept();
        return true;
    }
    if (key == Qt::Key_Escape && view.active_tool != Tool::SELECT) {
        std::invoke(cancel, view);
        event->accept();
        return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (!view.delete_selected_annotation()) Q_EMIT view.delete_selected_requested();
        event->accept();
        return true;
    }
    return false;
}

// The keys of a view with the polygon, text and arrow tools: Escape drops the arrow's
// placed points too. The view has finish_pending_polygon and cancel_pending_polygon.
template <typename View>
bool handle_annotation_tool_key(View& view, QKeyEvent* event)
{
    return handle_annotation_tool_key(view, event, &View::finish_pending_polygon, [](View& tool_view) {
        tool_view._pending_arrow_points.clear();
        tool_view.cancel_pending_polygon();
    });
}

// The text tool's click at `position`: asks for the text and, once given, adds the
// annotation, selects it and returns to the select tool. False when the user cancelled:
// nothing changes and the text tool stays.
template <typename View>
bool place_view_text_annotation(View& view, const AnnotationPoint& position, const QString& coordinate_system)
{
    TextPrompt prompt;
    if (view.text_prompt) {
        prompt = [&view](QWidget* parent, const MultilineTextOptions&) { return view.text_prompt(parent); };
    }
    TextAnnotation* created = request_text_annotation(&view, *view.diagram, position, coordinate_system, prompt);
    if (!created) return false;
    view.active_tool = ActiveDiagramTool::SELECT;
    view.unsetCursor();
    view.select_annotation(QStringLiteral("text"), created->id);
    return true;
}

// The arrow tool's click at `position`: the first point waits for the second, which
// adds the arrow, selects it and returns to the select tool. `to_point` converts a
// placed point.
template <typename View, typename P, typename ToAnnotationPoint>
void place_view_arrow_point(View& view, const P& position, const QString& coordinate_system, ToAnnotationPoint to_point)
{
    view._pending_arrow_points.push_back(position);
    if (view._pending_arrow_points.size() < 2) {
        view.redraw();
        return;
    }
    std::vector<AnnotationPoint> points;
    for (const auto& p : view._pending_arrow_points) points.push_back(to_point(p));
    view._pending_arrow_points.clear();
    LineAnnotation* created = complete_arrow_annotation(*view.diagram, points, coordinate_system);
    view.active_tool = ActiveDiagramTool::SELECT;
    view.unsetCursor();
    if (created) view.select_annotation(QStringLiteral("line"), created->id);
    else view.redraw();
}

// The context menu of a view with point annotations, samples and user polygons. What
// lies under the pointer decides: a text or arrow annotation (removed on "Eliminar
// anotacion"), else a selected sample (the delete-samples request), else a user polygon
// (selected, then removed on "Eliminar poligono"), else the style clipboard alone.
// `sample_at` and `polygon_at` take the pointer's view position and give what lies
// there: a render point, a sample or an id for the first, a render polygon or an id for
// the second.
inline std::optional<QString> found_id(const std::optional<QString>& id) { return id; }
inline std::optional<QString> found_id(const std::optional<RenderPoint>& point)
{
    return point ? std::optional<QString>(point->sample_id) : std::nullopt;
}
inline std::optional<QString> found_id(const std::optional<RenderPolygon>& polygon)
{
    return polygon ? std::optional<QString>(polygon->annotation_id) : std::nullopt;
}
template <typename Pointer>
    requires requires(const Pointer& sample) { sample->sample_id; }
std::optional<QString> found_id(const Pointer& sample)
{
    return sample ? std::optional<QString>(sample->sample_id) : std::nullopt;
}

// The drawn text or arrow annotation at the viewport position, within
// ANNOTATION_PICK_TOLERANCE_PX screen pixels; none when there is none.
template <typename View>
std::optional<PointAnnotationHit> view_point_annotation_at(const View& view, const QPoint& position)
{
    const QPointF scene_point = view.mapToScene(position);
    const double scale = view.current_view_scale();
    return point_annotation_hit(Point{scene_point.x(), scene_point.y()}, view._rendered_annotation_texts,
                                view._rendered_annotation_lines, ANNOTATION_PICK_TOLERANCE_PX / scale,
                                {.view_scale = scale, .diagram = view.diagram.get()});
}

template <typename View, typename SampleAt, typename PolygonAt>
void run_view_context_menu(View& view, const QContextMenuEvent& event, DiagramContextMenuRequest request,
                           SampleAt sample_at, PolygonAt polygon_at)
{
    if (const std::optional<PointAnnotationHit> hit = view_point_annotation_at(view, event.pos())) {
        request.target = DiagramMenuTarget::ANNOTATION;
        if (!run_diagram_context_menu(&view, event.globalPos(), request)) return;
        if (hit->kind == QLatin1String("text")) view.diagram->remove_text_annotation(hit->annotation_id);
        else view.diagram->remove_line_annotation(hit->annotation_id);
        view.let_go_of_point_annotation();
        view.redraw();
        return;
    }
    const std::optional<QString> sample_id = found_id(sample_at(event.pos()));
    if (sample_id && view.selected_sample_ids.contains(*sample_id)) {
        request.target = DiagramMenuTarget::SELECTED_SAMPLE;
        if (view.delete_samples_action_text_callback)
            request.delete_samples_text = view.delete_samples_action_text_callback();
        if (run_diagram_context_menu(&view, event.globalPos(), request)) Q_EMIT view.delete_selected_requested();
        return;
    }
    if (const std::optional<QString> polygon_id = found_id(polygon_at(event.pos()))) {
        view.select_polygon(polygon_id);
        request.target = DiagramMenuTarget::POLYGON;
        if (run_diagram_context_menu(&view, event.globalPos(), request)) view.delete_selected_polygon();
        return;
    }
    run_diagram_context_menu(&view, event.globalPos(), request);
}

}  // namespace varonite
