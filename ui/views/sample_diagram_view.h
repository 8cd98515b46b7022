#pragma once
// The core of every diagram view that plots samples: what the families (TAS, AFM and the
// ternary pages built on it, Pearce, generic XY, matrix XY, multi-element, custom
// template) share, written once.
//
// It holds the document, the samples, their group styles (the legend source is the
// resizable view's `group_style_source`), the sample selection and its halo-only
// update, the batched sample layers and their spatial index, the selected polygon and
// point annotation, the drawn user polygons and annotations the hit tests read, and the
// hit tests themselves. A family view derives from it (or from AnnotationToolView,
// which derives from it), adds SampleToolState for the typed state of its creation
// tools, and supplies:
//   - its renderer call in redraw(), between clear_scene_for_new_record and
//     take_new_record, storing the drawn sample points in `_rendered_points` and placing
//     them with `_sample_layers` (or overriding show_selection_halos());
//   - its mapping between data and scene coordinates: the data point under the pointer,
//     the scene point of a data point and the annotation point of a data point, which
//     the creation tools (press_annotation_tool, place_annotation_tool_point,
//     add_draft_chain), the presses that start a drag (press_point_annotation,
//     press_user_polygon) and the drag steps (step_drag, step_annotation_drag) go through;
//   - its own items and tools.
// Views with movable field labels register the drawn labels here
// (register_field_label_item) and answer FieldLabelDrag::Host through the registry.

#include "core/diagram/diagram.h"
#include "core/ordered_map.h"
#include "core/point.h"
#include "core/sample.h"
#include "core/sample_list.h"
#include "core/symbols.h"
#include "diagrams/line_casings.h"
#include "diagrams/render_primitives.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/views/diagram_tool_view.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/field_label_drag.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/views/sample_marker_layers.h"

#include <QContextMenuEvent>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsTextItem;
class QKeyEvent;
class QPolygonF;
class QWidget;

namespace varonite {

// Whether a scene point lies in a scene box, its edges included.
inline bool box_holds(const Rect& box, const QPointF& point)
{
    return point.x() >= box.left && point.x() <= box.right && point.y() >= box.top && point.y() <= box.bottom;
}

class SampleDiagramView : public DiagramToolView {
    Q_OBJECT

public:
    explicit SampleDiagramView(std::shared_ptr<Diagram> diagram, QWidget* parent = nullptr);

    // The end of a family constructor: the view's own scene for the document, the
    // first render and the canvas fitted (install_diagram_scene, start_diagram_view).
    void start_sample_diagram_view();
    // For views that set up their scene themselves: an own scene, antialiased, the canvas
    // centred at the top, keyboard focus and hover tracking.
    void install_own_scene();

    // ---- state setters: each stores, then draws again --------------------------------
    void set_samples(std::vector<SamplePtr> samples);
    // As set_samples, for a list the caller already holds.
    void set_shared_samples(SampleList samples);
    void set_group_styles(GroupStyleMap group_styles);
    // Narrows the ids to the samples the view shows; when that changes the selection,
    // only the halos follow (the next full render hands the selection to the renderer),
    // or the view draws again while no halo layer is placed.
    virtual void set_selected_sample_ids(const QSet<QString>& sample_ids);
    // Lets go of the selected annotations (the families with annotation tools say how);
    // the page asks for it too.
    using DiagramToolView::clear_annotation_selection;

    // ---- hit tests ---------------------------------------------------------------------
    // The drawn sample marker under the viewport position (nearest first).
    virtual std::optional<RenderPoint> _sample_point_at(const QPoint& position) const;
    // The topmost drawn user polygon under the viewport position.
    std::optional<RenderPolygon> _polygon_at(const QPoint& position) const;
    // The topmost drawn user polygon that holds the scene point; null when none does.
    const RenderPolygon* polygon_at_scene(const Point& scene_point) const;
    // The scene point of a viewport position.
    Point scene_point_at(const QPoint& position) const;

    // ---- movable field labels ----------------------------------------------------------
    // Forgets the labels of the last scene; before a new one is drawn.
    void clear_field_label_items() { _field_label_bounds = {}; }
    // Takes a drawn text as a movable label when it has `role`, may be dragged and has an
    // id; the item then shows `tooltip` (translated).
    void register_field_label_item(QGraphicsTextItem* item, const RenderText& text, const QString& role,
                                   const QString& tooltip);
    // The registered label under the viewport position; the last registered lies on top.
    std::optional<QString> registered_field_label_at(const QPoint& position) const;
    // The drawn text of label `key` with `role` in the last record; with
    // `needs_default_position`, only one that knows where it stands by default.
    std::optional<RenderText> drawn_field_label(const QString& role, const QString& key,
                                                bool needs_default_position) const;
    // The open hand over a registered label.
    bool hover_field_label(const QPoint& position);

    // ---- drawing -----------------------------------------------------------------------
    // Empties the scene for a new picture. The sample layers are lifted out first: they
    // outlive the clear, and a render whose markers did not change (a zoom step, a label
    // drag) keeps them as they are. The axis titles and field labels of the last scene
    // are forgotten.
    void clear_scene_for_new_record();
    // Takes a new record as the view's: the hit-test lists (`collect_rendered_annotations`
    // with `is_annotation_line`), the canvas and its colour. Returns the record's sample
    // markers, for the sample layers to place.
    DrawnSamplePoints take_new_record(const std::shared_ptr<const RenderedDiagram>& record,
                                      bool (*is_annotation_line)(const QString& kind) = &is_annotation_line_kind);
    // Forgets the user polygons and annotations of the last record (the hit tests read them).
    void clear_rendered_annotations();
    // Reads from a new record what the hit tests use: its user polygons, its annotation
    // lines (of the kinds `is_annotation_line` takes) and its text annotations.
    void collect_rendered_annotations(const RenderedDiagram& record,
                                      bool (*is_annotation_line)(const QString& kind) = &is_annotation_line_kind);
    // The sample markers of a new record, as the sample layers draw and pick them.
    DrawnSamplePoints record_sample_points(const std::shared_ptr<const RenderedDiagram>& record) const;
    // Whether each look of the list (by place) is a sample marker's look.
    std::vector<char> sample_marker_looks(const RenderPointList& points) const;
    // The points a creation tool has placed, already mapped to the scene: a dashed open
    // chain with a dot at each point, in `color`.
    void add_draft_chain(const QPolygonF& scene_points, const QString& color);

    // The lines and polylines of a new record that stand over the markers, each on a
    // casing of the canvas colour where the record has casings, as the writers draw
    // them: all casings first, then the lines, then the polylines. `add_polylines` is the
    // family's own drawing of a list of polylines (some batch them), called once for the
    // casings and once for the polylines.
    template <class AddPolylines>
    void add_lines_above_samples(const RenderedDiagram& record, AddPolylines add_polylines)
    {
        if (draws_line_casings(record)) {
            const CasingGaps gaps(record);
            LineCasings cut = casings_over_markers(record, gaps, CasedLines::every_line);
            for (const std::vector<RenderLine>& pieces : cut.lines)
                for (const RenderLine& piece : pieces) add_render_line(scene(), piece);
            std::vector<RenderPolyline> casings;
            for (std::vector<RenderPolyline>& pieces : cut.polylines)
                for (RenderPolyline& piece : pieces) casings.push_back(std::move(piece));
            if (!casings.empty()) add_polylines(std::as_const(casings));
        }
        for (const RenderLine& line : record.lines)
            if (line.above_samples) add_render_line(scene(), line);
        std::vector<RenderPolyline> above;
        for (const RenderPolyline& polyline : record.polylines)
            if (polyline.above_samples) above.push_back(polyline);
        if (!above.empty()) add_polylines(std::as_const(above));
    }

    // Lets go of the selected text or arrow and says so (the family ends its drag).
    void let_go_of_point_annotation();

    // Whether a drawn text is the selected text annotation.
    bool is_selected_text_annotation(const RenderText& text) const;

    // ---- the tools ---------------------------------------------------------------------
    // Escape while a rubber band is pressed lets go of the band; true when it did.
    bool cancel_rubber_band_on_escape(QKeyEvent* event);
    // The cross over the canvas while a creation tool is active, the plain pointer with
    // the select tool.
    void show_tool_cursor(bool select_tool);
    // One step of an annotation drag: moves the selected text or arrow by the step from
    // `last` to `current` (data points, turned into annotation points by the family's
    // `to_point`); on success `current` becomes the last point and the view draws again.
    // False when the step was refused (a locked annotation, a move out of range).
    template <class DataPoint, class ToAnnotationPoint>
    bool step_annotation_drag(std::optional<DataPoint>& last, const DataPoint& current, ToAnnotationPoint to_point,
                              const QStringList& ordered_elements = {})
    {
        return step_drag(last, current, [&](const DataPoint& from, const DataPoint& to) {
            return move_point_annotation(*diagram, selected_annotation_kind.value_or(QString()),
                                         *selected_annotation_id, to_point(from), to_point(to), ordered_elements);
        });
    }
    // One step of any drag (an annotation, a polygon) in the family's data points:
    // `move(last, current)` moves what is dragged and tells whether it moved; when it
    // did, `current` becomes the last point and the view draws again. A refused step
    // keeps the last point, so the next one is measured from where the drag stands.
    template <class DataPoint, class Move>
    bool step_drag(std::optional<DataPoint>& last, const DataPoint& current, Move move)
    {
        if (!move(*last, current)) return false;
        last = current;
        redraw();
        return true;
    }
    // The family's style record takes the diagram's shared text style when it has none.
    template <class FamilyStyle>
    void share_text_style(FamilyStyle& family_style) const
    {
        if (!family_style.diagram_style) family_style.diagram_style = diagram->text_style;
    }
    // Stores a family style (sharing the text style), then draws again.
    template <class FamilyStyle>
    void store_style(FamilyStyle& target, const FamilyStyle& source)
    {
        target = source;
        share_text_style(target);
        redraw();
    }
    // Renders a new record with the family's renderer call; a failure is reported and
    // gives none, and the scene, the record and the hit-test lists stay as they were
    // (they still match each other).
    template <class Rendered, class Render>
    std::shared_ptr<Rendered> render_record_or_report(Render render)
    {
        try {
            return std::make_shared<Rendered>(render());
        } catch (const std::exception& error) {
            report_view_error(exception_text(error));
            return nullptr;
        }
    }
    // The family's render options given what the core holds: the samples, their group
    // styles and legend, the selection, and the view's scale (texts keep their nominal
    // size; an export of the current view asks for scaled texts itself).
    template <class RenderOptions>
    RenderOptions with_sample_inputs(RenderOptions options) const
    {
        options.samples = samples;
        if constexpr (requires { options.samples_owner; }) options.samples_owner = samples.owner();
        if constexpr (requires { options.shared_samples; }) options.shared_samples = samples;
        options.group_styles = &group_styles;
        options.group_style_source = group_style_source.get();
        options.selected_sample_ids = &selected_sample_ids;
        options.view_scale = current_view_scale();
        options.scale_text_for_view = false;
        return options;
    }
    // The last record as the family's own kind; null before the first render or for a
    // record of another kind.
    template <class Rendered>
    const Rendered* rendered_as() const
    {
        return dynamic_cast<const Rendered*>(_rendered.get());
    }

    std::shared_ptr<Diagram> diagram;
    // Shared with the other pages that show the same samples.
    SampleList samples;
    GroupStyleMap group_styles;
    // The legend the samples are classified and styled by (its own column, a View's
    // per-sample overrides) is `group_style_source`; without one the samples' groups
    // pick from `group_styles`.
    QSet<QString> selected_sample_ids;
    std::optional<QString> selected_polygon_id;
    // "text" or "arrow" (the generic XY view also "polygon" and "line").
    std::optional<QString> selected_annotation_kind;
    std::optional<QString> selected_annotation_id;
    // What the last render drew of the user's annotations, for the hit tests.
    std::vector<RenderPolygon> _rendered_polygons;
    std::vector<RenderPolyline> _rendered_annotation_lines;
    std::vector<RenderText> _rendered_annotation_texts;
    // Scene boxes of the movable field labels of the scene, in drawing order.
    OrderedMap<QString, Rect> _field_label_bounds;
    FieldLabelDrag _field_label_drag;

Q_SIGNALS:
    // A creation tool ended (a polygon was closed, or the tool was left).
    void polygon_creation_finished();

protected:
    std::optional<QString> sample_id_at(const QPoint& position) const override;
    // The open hand over a registered field label (views without any have none).
    bool update_host_hover(const QPoint& position) override { return hover_field_label(position); }
    // Whether a rendered point is a sample marker (batched, ringed when selected and
    // hit-tested) rather than a legend marker; diagrams with their own marker kinds
    // replace it.
    virtual bool is_sample_marker_kind(const QString& kind) const { return kind == QLatin1String("sample"); }
    // Rings the selected samples in the placed halo layer; false when there is none
    // yet, and the view draws again instead.
    virtual bool show_selection_halos();
    // The samples or their styles changed, before the view draws them again (views
    // that keep caches of the samples' values drop them here).
    virtual void sample_inputs_changed() {}
    // The context menu of a view (`view`, this one as its family) with point
    // annotations, samples and user polygons, as run_view_context_menu shows it;
    // `sample_at` and `polygon_at` give what lies under the pointer. A failure is reported.
    template <class View, class SampleAt, class PolygonAt>
    void show_annotation_context_menu(View& view, QContextMenuEvent* event, SampleAt sample_at, PolygonAt polygon_at)
    {
        event->accept();
        try {
            run_view_context_menu(view, *event, {.style_callbacks = &style_callbacks, .runner = menu_runner},
                                  sample_at, polygon_at);
        } catch (const std::exception& error) {
            report_view_error(exception_text(error));
        }
    }
    // The views that keep the selection to the samples they are handed set this.
    bool narrows_selection_to_new_samples = false;

    // The two layers that stand in for per-sample items; they survive scene clears.
    SampleMarkerLayers _sample_layers;
};

// The typed state of a family's creation tools: the tool in use, the points a polygon
// or an arrow has been given so far, and the last point of an annotation drag, each in
// the family's own data coordinates.
template <class Tool, class DataPoint>
struct SampleToolState {
    Tool active_tool = Tool::SELECT;
    std::vector<DataPoint> _pending_polygon_vertices;
    std::vector<DataPoint> _pending_arrow_points;
    std::optional<DataPoint> _annotation_drag_last;
    // The last point of a drag of the selected polygon.
    std::optional<DataPoint> _polygon_drag_last;

    // Ends the drags of an annotation and of a polygon; true when one was running.
    bool end_annotation_drags()
    {
        const bool dragging = _polygon_drag_last.has_value() || _annotation_drag_last.has_value();
        _polygon_drag_last.reset();
        _annotation_drag_last.reset();
        return dragging;
    }
};

// A release ends a field-label drag (the view is its host) and the annotation and
// polygon drags; true when one of them was running.
template <class View>
bool release_label_and_annotation_drags(View& view, const QPoint& position)
{
    const bool label = view._field_label_drag.finish(view, view, position);
    const bool dragging = view.end_annotation_drags();
    return label || dragging;
}

// A press on a drawn text or arrow annotation selects it and starts its drag from the
// family's data point under the pointer (`data_at`); false when none lies there.
template <class View, class DataAt>
bool press_point_annotation(View& view, const QPoint& position, DataAt data_at)
{
    const std::optional<PointAnnotationHit> hit = view_point_annotation_at(view, position);
    if (!hit) return false;
    view.select_annotation(hit->kind, hit->annotation_id);
    view._annotation_drag_last = data_at(position);
    return true;
}

// A press on a drawn user polygon selects it and starts its drag from the family's data
// point under the pointer (`data_at`); false when none lies there.
template <class View, class DataAt>
bool press_user_polygon(View& view, const QPoint& position, DataAt data_at)
{
    const std::optional<RenderPolygon> polygon = view.SampleDiagramView::_polygon_at(position);
    if (!polygon) return false;
    view.select_polygon(polygon->annotation_id);
    view._polygon_drag_last = data_at(position);
    return true;
}

// The click of the polygon, text or arrow tool at data point `at`: a vertex of the
// polygon being placed, a text (asked for; a cancelled one changes nothing and the tool
// stays, the view drawing again when `redraw_on_cancelled_text`), or a point of the
// arrow. `to_point` is the family's mapping of a data point to an annotation point in
// `coordinate_system`. False with the select tool.
template <class View, class DataPoint, class ToAnnotationPoint>
bool place_annotation_tool_point(View& view, const DataPoint& at, const QString& coordinate_system,
                                 ToAnnotationPoint to_point, bool redraw_on_cancelled_text = false)
{
    switch (view.active_tool) {
    case ActiveDiagramTool::ADD_POLYGON:
        view._pending_polygon_vertices.push_back(at);
        view.redraw();
        return true;
    case ActiveDiagramTool::ADD_TEXT:
        if (!place_view_text_annotation(view, to_point(at), coordinate_system) && redraw_on_cancelled_text)
            view.redraw();
        return true;
    case ActiveDiagramTool::ADD_ARROW:
        place_view_arrow_point(view, at, coordinate_system, to_point);
        return true;
    case ActiveDiagramTool::SELECT: break;
    }
    return false;
}

// A press of the polygon, text or arrow tool at the viewport position: placed at the
// family's data point there (`data_at`), as place_annotation_tool_point places it. Where
// `data_at` gives none (outside where the tools place points) the press is taken and
// ignored, and the tool stays. False with the select tool: the press goes on.
template <class View, class DataAt, class ToAnnotationPoint>
bool press_annotation_tool(View& view, const QPoint& position, DataAt data_at, const QString& coordinate_system,
                           ToAnnotationPoint to_point, bool redraw_on_cancelled_text = false)
{
    if (view.active_tool == ActiveDiagramTool::SELECT) return false;
    const auto at = data_at(position);
    if (!at) return true;
    return place_annotation_tool_point(view, *at, coordinate_system, to_point, redraw_on_cancelled_text);
}

// Switches a view with the polygon, text and arrow tools to `tool`: a creation tool
// lets go of the selected annotation; the points placed so far are dropped (the arrow's
// kept when `keep_arrow_for_polygon` and the polygon tool is taken); the cursor follows
// and the view draws again.
template <class View>
void switch_annotation_tool(View& view, ActiveDiagramTool tool, bool keep_arrow_for_polygon = false)
{
    view.active_tool = tool;
    if (tool != ActiveDiagramTool::SELECT) view.clear_annotation_selection();
    view._pending_polygon_vertices.clear();
    if (!keep_arrow_for_polygon || tool != ActiveDiagramTool::ADD_POLYGON) view._pending_arrow_points.clear();
    view.show_tool_cursor(tool == ActiveDiagramTool::SELECT);
    view.redraw();
}

}  // namespace varonite
