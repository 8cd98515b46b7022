// The matrix XY view: one render of every drawn panel per redraw, the sample markers of
// all panels in one batched layer with a spatial index, selection rings in every
// panel, and the annotation tools that work in the data coordinates of one panel.

#include "ui/pages/matrix_xy_graphics_view.h"

#include "core/errors.h"
#include "diagrams/line_casings.h"
#include "diagrams/polygon_geometry.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_view_selection.h"
#include "ui/views/diagram_view_context_menu.h"
#include "ui/views/diagram_view_items.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/diagram_view_pan.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/performance.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/text_annotation_drawing.h"

#include <QContextMenuEvent>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// The order panel id, x, y is a contract: moved_panel_points reads the id at index 0 and the
// numbers at 1 and 2, and refuses a point that does not have three entries.
AnnotationPoint to_annotation_point(const MatrixPanelPoint& p) { return AnnotationPoint{p.panel_id, p.x, p.y}; }

Point scene_point_of(const QPointF& p) { return Point{p.x(), p.y()}; }

// Three decimals are kept, so 0.01234 seconds becomes "12.340" and steps down to a microsecond
// still show in the log.
QString milliseconds(double seconds) { return QString::number(seconds * 1000.0, 'f', 3); }

// One axis of a drag step: an added difference on a linear axis, a factor on a log
// axis. None when the step cannot be taken (a log position that is not positive).
std::optional<double> moved_value(double value, double from, double to, AxisScale scale)
{
    if (scale == AxisScale::LOG10) {
        // The tests are written as !(v > 0.0) rather than v <= 0.0 so that NaN is refused too,
        // since each comparison with NaN is false.
        if (!(from > 0.0) || !(to > 0.0) || !(value > 0.0)) return std::nullopt;
        // Equal factors are equal distances on a log axis, so a shape keeps its look while it
        // moves. A vertex at 20 dragged from 10 to 100 goes to 20 * (100 / 10) = 200, one decade
        // on, just as the pointer did.
        return value * (to / from);
    }
    // A vertex at 5 dragged from 2 to 3.5 goes to 5 + 1.5 = 6.5.
    return value + (to - from);
}

}  // namespace

QString to_text(MatrixXYTool tool)
{
    switch (tool) {
    case MatrixXYTool::SELECT: return QStringLiteral("select");
    case MatrixXYTool::ADD_POLYGON: return QStringLiteral("add_polygon");
    case MatrixXYTool::ADD_TEXT: return QStringLiteral("add_text");
    case MatrixXYTool::ADD_ARROW: return QStringLiteral("add_arrow");
    }
    // Reached only by a value that is none of the enumerators; it is then written as the select
    // tool.
    return QStringLiteral("select");
}

// Shifts a whole annotation by one drag step, from one data position to another in the same panel.
// It is all or nothing: the input is left alone and a new list comes back only if each point can
// take the step, so a shape is never bent by moving some of its vertices.
std::optional<std::vector<AnnotationPoint>> moved_panel_points(const std::vector<AnnotationPoint>& points,
                                                               const RenderedMatrixPanel& panel,
                                                               const MatrixPanelPoint& from,
                                                               const MatrixPanelPoint& to)
{
    const QString& id = panel.panel.id;
    // Both ends of the step must lie in this panel, because data values of two panels belong to
    // different variables and cannot be subtracted or divided. Refusing an empty list also means
    // that a returned list has a first point, which _drag_annotation relies on.
    if (from.panel_id != id || to.panel_id != id || points.empty()) return std::nullopt;
    std::vector<AnnotationPoint> moved;
    moved.reserve(points.size());
    for (const AnnotationPoint& point : points) {
        // Points that carry another panel's id, or that are not an id with two numbers, stop the
        // step before their entries are read as coordinates.
        if (point.size() != 3 || annotation_text(point, 0) != id) return std::nullopt;
        const std::optional<double> x =
            moved_value(annotation_number(point, 1), from.x, to.x, panel.spec.x_axis.scale);
        const std::optional<double> y =
            moved_value(annotation_number(point, 2), from.y, to.y, panel.spec.y_axis.scale);
        // Besides a refused log step, this catches sums and products that overflow to infinity and
        // stored coordinates that are NaN.
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
        // A point pushed out of the panel's ranges would no longer be drawn: the whole
        // step is refused, so the annotation never vanishes under the pointer.
        if (!point_in_panel_spec(*x, *y, panel.spec)) return std::nullopt;
        moved.push_back(AnnotationPoint{id, *x, *y});
    }
    return moved;
}

// =====================================================================================
// Construction and inputs

MatrixXYGraphicsView::MatrixXYGraphicsView(std::shared_ptr<Diagram> diagram_, QString diagram_type_,
                                           MatrixXYConfig config_, MatrixXYStyle style_, QWidget* parent)
    : SampleDiagramView(diagram_ ? std::move(diagram_)
                                 : std::make_shared<Diagram>(DiagramFields{
                                       .id = diagram_type_.toLower() + QStringLiteral("-main"),
                                       .diagram_type = diagram_type_}),
                        parent),
      diagram_type(std::move(diagram_type_)),
      config(std::move(config_)),
      style(std::move(style_))
{
    // The fallback diagram can still read diagram_type_ because the base class is initialised
    // before the member that moves the argument away. A null diagram with the type "Harker" gives
    // a new diagram with the id "harker-main".
    install_own_scene();
    resize_preview_interval_ms = MATRIX_FULL_DETAIL_RESIZE_PREVIEW_INTERVAL_MS;
    // The timer is a child of the view and is deleted with it, and the view is also the context of
    // the connection, so the lambda is not called on a destroyed view.
    _data_cache_release = new QTimer(this);
    _data_cache_release->setSingleShot(true);
    _data_cache_release->setInterval(MATRIX_DATA_CACHE_HOLD_MS);
    // The cache is let go once no redraw has happened for the whole interval, because each redraw
    // that is not deferred starts this single-shot timer anew. The next redraw then finds no cache
    // and builds one.
    connect(_data_cache_release, &QTimer::timeout, this, [this] { _data_cache.reset(); });
    start_diagram_view(*diagram);
}

MatrixXYGraphicsView::~MatrixXYGraphicsView() = default;

void MatrixXYGraphicsView::set_config(MatrixXYConfig config_)
{
    config = std::move(config_);
    // Dropping the caches here is needed although redraw checks the data cache itself: that check
    // is given only the diagram type, the samples, the iron mode and the P2O5 setting, and would
    // not be told of a change in another setting.
    _invalidate_resize_render_caches();
    redraw();
}

void MatrixXYGraphicsView::_invalidate_resize_render_caches()
{
    _data_cache.reset();
    _resize_legend_entries_cache.reset();
}

// Takes the wanted ids, keeps those that belong to a present sample and moves the rings to them.
// No signal is sent from here, so a caller that shares its selection between views does not get an
// echo.
void MatrixXYGraphicsView::set_selected_sample_ids(const QSet<QString>& sample_ids)
{
    const double start = performance_clock_seconds();
    QSet<QString> shown;
    // Ids without a sample in this view are dropped, so the comparison below sees only what this
    // view can show. With samples A and B, the request {A, X} is stored as {A}, and asking for {A,
    // X} again changes nothing.
    for (const SamplePtr& sample : samples) {
        if (sample && sample_ids.contains(sample->sample_id)) shown.insert(sample->sample_id);
    }
    if (shown == selected_sample_ids) return;
    const QSet<QString> previous = selected_sample_ids;
    selected_sample_ids = shown;
    // Only the rings follow: no render, no scene rebuild.
    if (_sample_layers.placed()) _update_halos();
    if (performance_debug()) {
        // The changed ids are the union less the intersection. From {A, B} to {B, C} the union is
        // {A, B, C} and the intersection {B}, which leaves A and C, so two are logged.
        QSet<QString> changed = previous;
        changed.unite(shown);
        QSet<QString> both = previous;
        both.intersect(shown);
        changed.subtract(both);
        log_performance(QStringLiteral("selection matrix ") + diagram_type + QStringLiteral(" set_selected_sample_ids"),
                        performance_clock_seconds() - start,
                        {{"selected", static_cast<long long>(shown.size())},
                         {"previous", static_cast<long long>(previous.size())},
                         {"changed", static_cast<long long>(changed.size())},
                         {"samples", static_cast<long long>(samples.size())},
                         {"panels", static_cast<long long>(_rendered_matrix ? _rendered_matrix->panels.size() : 0)},
                         {"points", static_cast<long long>(
                                        _rendered_matrix ? _rendered_matrix->sample_markers.size() : 0)},
                         {"redrew", false},
                         {"render_model_recalculated", false},
                         {"legend_recalculated", false},
                         {"hidden_views_updated", false},
                         {"halo_items", static_cast<long long>(halo_item_count())}});
    }
}

std::size_t MatrixXYGraphicsView::halo_item_count() const
{
    // The ring layer may not exist yet, which counts as no rings.
    return _sample_layers.halos() ? _sample_layers.halos()->marker_count() : 0;
}

namespace {

// The sample a compact marker names, or none.
const Sample* marker_sample(const RenderedMatrixXYDiagram& rendered, const MatrixSampleMarker& marker)
{
    // The marker holds an index into marker_samples, not a pointer. An index past the end gives
    // null, and so does an empty slot, so callers have one test for both.
    return marker.sample < rendered.marker_samples.size() ? rendered.marker_samples[marker.sample].get() : nullptr;
}

}  // namespace

// Collects the full points of one sample, at most one for each of its markers in the record's
// order. Every marker of every panel is looked at, so the cost grows with the whole matrix and not
// with the sample.
std::vector<RenderPoint> MatrixXYGraphicsView::sample_points(const QString& sample_id) const
{
    std::vector<RenderPoint> found;
    if (!_rendered_matrix) return found;
    const RenderedMatrixXYDiagram& rendered = *_rendered_matrix;
    for (const MatrixSampleMarker& marker : rendered.sample_markers) {
        const Sample* sample = marker_sample(rendered, marker);
        // A marker without a sample is compared as if its id were empty, so asking for an empty id
        // finds those markers instead of nothing.
        if ((sample ? sample->sample_id : QString()) == sample_id) found.push_back(rendered.sample_marker_point(marker));
    }
    return found;
}

// Expands the compact markers into full points on first use and keeps them, since a redraw itself
// does not need them. The returned reference holds until the next redraw, which resets the cache.
const std::vector<RenderPoint>& MatrixXYGraphicsView::rendered_sample_points() const
{
    if (!_sample_points_cache) {
        // Before the first render an empty list is stored. That does no harm, because the redraw
        // that brings the first record also resets this cache.
        std::vector<RenderPoint> points;
        if (_rendered_matrix) {
            points.reserve(_rendered_matrix->sample_markers.size());
            for (const MatrixSampleMarker& marker : _rendered_matrix->sample_markers)
                points.push_back(_rendered_matrix->sample_marker_point(marker));
        }
        _sample_points_cache = std::move(points);
    }
    return *_sample_points_cache;
}

// Calls visit once per marker, so a sample drawn in four panels is reported four times with four
// positions. The visitor must not cause a redraw, as that would replace the record this loop is
// still walking through.
void MatrixXYGraphicsView::iter_visible_sample_scene_points(
    const std::function<void(const QString&, const QPointF&)>& visit) const
{
    if (!_rendered_matrix) return;
    const RenderedMatrixXYDiagram& rendered = *_rendered_matrix;
    for (const MatrixSampleMarker& marker : rendered.sample_markers) {
        const Sample* sample = marker_sample(rendered, marker);
        if (!sample || sample->sample_id.isEmpty()) continue;
        visit(sample->sample_id, QPointF(marker.position.x, marker.position.y));
    }
}

void MatrixXYGraphicsView::_update_halos()
{
    // Rings are collected as centre and radius pairs. The list stays empty with no selection or no
    // render, and is still handed on at the end, which is how old rings disappear.
    std::vector<std::pair<QPointF, double>> rings;
    if (_rendered_matrix && !selected_sample_ids.isEmpty()) {
        const RenderedMatrixXYDiagram& rendered = *_rendered_matrix;
        // Each sample is looked up once, not once per panel.
        std::vector<char> chosen(rendered.marker_samples.size(), 0);
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const Sample* sample = rendered.marker_samples[i].get();
            chosen[i] = sample && selected_sample_ids.contains(sample->sample_id) ? 1 : 0;
        }
        // Radii are kept per look, with -1 meaning not worked out yet. If 200 selected samples
        // stand in 5 panels and share 3 looks, the 1000 rings need only 3 radii from the looks.
        std::vector<double> halo_radius(rendered.sample_marker_looks.size(), -1.0);
        for (const MatrixSampleMarker& marker : rendered.sample_markers) {
            // The index is checked before chosen is read, so a marker that names no known sample
            // gets no ring.
            if (marker.sample >= chosen.size() || !chosen[marker.sample]) continue;
            // A marker whose look index is outside the table still gets a ring, sized for a
            // default point.
            double radius = selection_halo_radius(RenderPoint{});
            if (marker.look < halo_radius.size()) {
                if (halo_radius[marker.look] < 0.0)
                    halo_radius[marker.look] = selection_halo_radius(rendered.sample_marker_looks[marker.look]);
                radius = halo_radius[marker.look];
            }
            rings.emplace_back(QPointF(marker.position.x, marker.position.y), radius);
        }
    }
    _sample_layers.set_halo_rings(rings);
}

// Finds the marker under a scene position for clicks and tooltips alike, so both agree on which
// sample is meant. The view scale is passed along so that the hit test can take the zoom into
// account.
std::optional<RenderPoint> MatrixXYGraphicsView::_marker_point_at(const QPointF& scene_point) const
{
    if (!_rendered_matrix) return std::nullopt;
    const RenderedMatrixXYDiagram& rendered = *_rendered_matrix;
    const SampleBatchItem* layer = _sample_layers.markers();
    // An index from the layer can be used in the record only while both hold the same markers, and
    // the equal counts are the check for that. Otherwise the slower search over the expanded
    // points is used.
    if (layer && layer->marker_count() == rendered.sample_markers.size()) {
        // The layer holds the record's markers in the record's order.
        const std::optional<std::size_t> index = layer->marker_at(scene_point, current_view_scale());
        if (!index) return std::nullopt;
        return rendered.sample_marker_point(rendered.sample_markers[*index]);
    }
    return nearest_render_point(rendered_sample_points(), Point{scene_point.x(), scene_point.y()},
                                current_view_scale());
}

// =====================================================================================
// Redraw

// What one redraw did and how long each step took, for the performance log.
struct MatrixRedrawTimings {
    // These are clock readings in seconds, in the order in which redraw takes them. The length of
    // a step is its end less the reading before it, so a new step needs its own reading in the
    // right place.
    double start = 0.0;
    double render_start = 0.0;
    double render_end = 0.0;
    double clear_end = 0.0;
    double index_end = 0.0;
    double rect_end = 0.0;
    double background_end = 0.0;
    double lines_end = 0.0;
    double polygons_end = 0.0;
    double points_end = 0.0;
    double texts_end = 0.0;
    double items_end = 0.0;
    double update_end = 0.0;
    int previous_items = 0;
    bool preview = false;
    // True when this redraw had to read the samples anew instead of using the kept panel values.
    bool built_cache_now = false;
    int line_items = 0;
    int legend_points = 0;
};

// Renders first and touches the scene afterwards. Then the scene is filled from bottom to top:
// lines, polygons, the draft, the sample layer, the lines above the samples, legend markers and
// texts. The new record is stored before the items are made, because several helpers read it from
// the view.
RenderedDiagramPtr MatrixXYGraphicsView::redraw()
{
    // While the view defers its rendering, the caller gets the record of the last completed redraw
    // and nothing else changes, not even the counter.
    if (defer_render_while_hidden()) return _rendered;
    ++redraw_count;
    const double start = performance_clock_seconds();
    const bool preview = is_interactive_resize_preview;
    bool built_cache_now = false;
    // The panels' values outlive a render while they fit the samples and the settings
    // they were read under, until renders pause: a first show renders twice (once
    // placed, once fitted to the view), and each would read every sample otherwise.
    _data_cache_release->start();
    // Null samples are left out once here, so the cache check and the cache build below see the
    // same list.
    std::vector<SamplePtr> present;
    present.reserve(samples.size());
    for (const SamplePtr& sample : samples)
        if (sample) present.push_back(sample);
    // An empty type on the view falls back to the type stored in the diagram. The check and the
    // build must use the same expression, or the cache would be judged by another type than it was
    // made for.
    if (!_data_cache || !_data_cache->fits(diagram_type.isEmpty() ? diagram->diagram_type : diagram_type, present,
                                           config.iron_mode, config.missing_p2o5_as_zero)) {
        _data_cache = build_matrix_xy_data_cache(diagram_type.isEmpty() ? diagram->diagram_type : diagram_type,
                                                 present, &config);
        built_cache_now = true;
    }
    // During a live resize the legend entries are taken from the picture before the resize and
    // used for each preview, as a change of size does not alter them. A full redraw drops them and
    // has them worked out again.
    if (preview) {
        if (!_resize_legend_entries_cache && _rendered_matrix)
            _resize_legend_entries_cache = _rendered_matrix->legend_entries;
    } else {
        _resize_legend_entries_cache.reset();
    }
    const double render_start = performance_clock_seconds();
    // The options hold plain pointers to config, the data cache and the legend cache, so these
    // members must stay untouched until the render returns. An exception leaves here with the old
    // record and the old scene still in place.
    auto record = std::make_shared<RenderedMatrixXYDiagram>(render_matrix_xy_diagram(
        *diagram, with_sample_inputs(MatrixXYRenderOptions{
                      .diagram_type = diagram_type,
                      .config = &config,
                      .style = style,
                      .data_cache = &*_data_cache,
                      .legend_entries_cache =
                          preview && _resize_legend_entries_cache ? &*_resize_legend_entries_cache : nullptr,
                      // Marker tooltips are made when asked for (see viewportEvent).
                      .marker_tooltips = false,
                      .compact_sample_markers = true})));
    const double render_end = performance_clock_seconds();
    // This fills the legend cache when a preview is the first render and there was no earlier
    // record to take the entries from.
    if (preview && !_resize_legend_entries_cache) _resize_legend_entries_cache = record->legend_entries;

    // The render succeeded: only now is the previous picture replaced.
    const int previous_items = scene()->items().size();
    // QGraphicsScene::clear deletes every item in the scene. The marker and ring layers are meant
    // to be used again, so they have to leave the scene first; with the two calls swapped,
    // _sample_layers would go on using deleted items.
    _sample_layers.lift_out_of(scene());
    scene()->clear();
    _clear_axis_title_items();
    const double clear_end = performance_clock_seconds();

    // Both members point to the same record: one through the base type, one with the matrix data
    // such as panels and sample markers. They must be set together, or hit tests would answer for
    // another picture than the one shown.
    _rendered = record;
    _rendered_matrix = record;
    update_linear_regression_summary(this, record->regression_results);
    // The sample markers come as flat records (the record's points are the legend
    // markers) and go into the batched layer by position and look, without a point
    // record each.
    _rendered_points.clear();
    // The expanded points describe the previous record and would give old positions in hit tests
    // and point lists.
    _sample_points_cache.reset();
    // The packed markers keep the record's order one for one. _marker_point_at uses an index from
    // the layer directly on record->sample_markers, so filtering or sorting here would make clicks
    // name the wrong sample.
    PackedMarkers sample_markers;
    sample_markers.reserve(record->sample_markers.size());
    for (const MatrixSampleMarker& marker : record->sample_markers)
        sample_markers.push_back(PackedMarker::from(QPointF(marker.position.x, marker.position.y), marker.look));
    collect_rendered_annotations(*record);
    const double index_end = performance_clock_seconds();

    set_rendered_canvas(*record);
    const double rect_end = performance_clock_seconds();
    setBackgroundBrush(QBrush(QColor(record->background_color)));
    const double background_end = performance_clock_seconds();

    int line_items = 0;
    for (const RenderLine& line : record->lines) {
        if (line.above_samples) continue;
        add_render_line(scene(), line);
        ++line_items;
    }
    // Used twice, for the polylines under the samples and later for those above them, so that
    // selection colour, opacity and counting are the same for both.
    auto add_polyline = [&](const RenderPolyline& polyline) {
        // An annotation counts as selected only with a line kind and an id that is not empty; grid
        // or legend lines cannot match by accident.
        const bool selected = is_annotation_line_kind(polyline.kind) && !polyline.annotation_id.isEmpty() &&
                              selected_annotation_id && *selected_annotation_id == polyline.annotation_id;
        const RenderPolyline drawn = with_drawable_line_style(polyline);
        for (QGraphicsItem* item :
             add_annotation_polyline(scene(), drawn, {.selected = selected, .selection_color = SELECTION_COLOR})) {
            item->setOpacity(item_opacity(polyline.opacity));
            // Qt paints higher z values later, so legend lines end up over the plot whenever they
            // were added.
            if (is_legend_kind(polyline.kind)) item->setZValue(1000001.0);
        }
        ++line_items;
    };
    for (const RenderPolyline& polyline : record->polylines)
        if (!polyline.above_samples) add_polyline(polyline);
    const double lines_end = performance_clock_seconds();
    // Items of equal z are painted in the order they were added, so the place of each of these
    // steps decides what covers what. Moving the polygons before the lines, for example, would put
    // the lines on top of them.
    for (const RenderPolygon& polygon : record->polygons) _add_polygon(polygon);
    const double polygons_end = performance_clock_seconds();
    _add_pending();
    // Sample markers of every panel in one batched layer (halos below it), legend
    // markers as their own items above the plot.
    // The rings follow a refilled layer, and any selection: the same positions may now
    // belong to other samples.
    if (_sample_layers.place_looked(scene(), record->sample_marker_looks, std::move(sample_markers),
                                    record->canvas_bounds()) ||
        !selected_sample_ids.isEmpty() || halo_item_count() > 0)
        _update_halos();
    // The reference lines stand over the markers.
    add_lines_above_samples(*record, [&](const std::vector<RenderPolyline>& polylines) {
        for (const RenderPolyline& polyline : polylines) add_polyline(polyline);
    });
    // Single lines above the samples are drawn inside add_lines_above_samples and counted here,
    // whereas the polylines were already counted by add_polyline.
    for (const RenderLine& line : record->lines)
        if (line.above_samples) ++line_items;
    int legend_points = 0;
    // With compact sample markers the points of the record hold no samples, so this loop stays
    // short and one item per point is affordable.
    for (const RenderPoint& point : record->points) {
        add_render_point(scene(), point);
        if (is_legend_kind(point.kind)) ++legend_points;
    }
    const double points_end = performance_clock_seconds();
    for (const RenderText& text : record->texts) _add_text(text);
    const double texts_end = performance_clock_seconds();
    _add_diagram_resize_handle(*record);
    const double items_end = performance_clock_seconds();
    viewport()->update();
    const double update_end = performance_clock_seconds();

    if (performance_debug())
        _log_redraw_performance(*record, {.start = start,
                                          .render_start = render_start,
                                          .render_end = render_end,
                                          .clear_end = clear_end,
                                          .index_end = index_end,
                                          .rect_end = rect_end,
                                          .background_end = background_end,
                                          .lines_end = lines_end,
                                          .polygons_end = polygons_end,
                                          .points_end = points_end,
                                          .texts_end = texts_end,
                                          .items_end = items_end,
                                          .update_end = update_end,
                                          .previous_items = previous_items,
                                          .preview = preview,
                                          .built_cache_now = built_cache_now,
                                          .line_items = line_items,
                                          .legend_points = legend_points});
    if (!preview) _resize_legend_entries_cache.reset();
    return record;
}

// Turns the clock readings and the record into one log entry. It changes nothing in the view, and
// redraw calls it only with performance logging on, so counting kinds line by line costs nothing
// in normal use.
void MatrixXYGraphicsView::_log_redraw_performance(const RenderedMatrixXYDiagram& rendered,
                                                   const MatrixRedrawTimings& timings) const
{
    const RenderedMatrixXYDiagram* record = &rendered;
    // Takes the test as a parameter, so one loop can count any kind of line; count_texts does the
    // same for texts.
    auto count_lines = [&](auto&& test) {
        long long n = 0;
        for (const RenderLine& line : record->lines) n += test(line.kind) ? 1 : 0;
        return n;
    };
    auto count_texts = [&](auto&& test) {
        long long n = 0;
        for (const RenderText& text : record->texts) n += test(text.kind) ? 1 : 0;
        return n;
    };
    const auto legend = [](const QString& kind) { return kind.startsWith(QLatin1String("legend")); };
    const auto axis = [](const QString& kind) {
        return kind == QLatin1String("matrix_axis_label") || kind == QLatin1String("matrix_tick_label");
    };
    // Read before the details are gathered, so the logged total does not include the counting
    // below.
    const double now = performance_clock_seconds();
    // Some of these times contain others. The item creation time runs from background_end to
    // items_end and so already includes the line, polygon, point and text times; adding them up
    // would count the same work twice.
    std::vector<PerformanceDetail> details{
        {"samples", static_cast<long long>(samples.size())},
        {"panels", static_cast<long long>(record->panels.size())},
        {"points", static_cast<long long>(record->sample_markers.size())},
        {"legend_entries", static_cast<long long>(record->legend_entries.size())},
        {"selected", static_cast<long long>(selected_sample_ids.size())},
        {"previous_qgraphics_items", static_cast<long long>(timings.previous_items)},
        {"resize_preview", timings.preview},
        {"render_model_built", true},
        {"full_detail_render_model", true},
        {"render_model_recalculated", !timings.preview},
        {"scientific_data_recalculated", timings.built_cache_now},
        {"legend_recalculated", !(timings.preview && _resize_legend_entries_cache)},
        {"axis_tick_text_layout_skipped", false},
        {"legend_layout_skipped", false},
        {"qgraphics_items", static_cast<long long>(scene()->items().size())},
        {"line_items", static_cast<long long>(timings.line_items)},
        {"polygon_items", static_cast<long long>(record->polygons.size())},
        {"point_items", static_cast<long long>(record->points.size() + record->sample_markers.size())},
        {"text_items", static_cast<long long>(record->texts.size())},
        {"legend_line_items", count_lines(legend)},
        {"legend_point_items", static_cast<long long>(timings.legend_points)},
        {"legend_text_items", count_texts(legend)},
        {"axis_text_items", count_texts(axis)},
        {"sample_marker_items", static_cast<long long>(record->sample_markers.size())},
        {"render_model_ms", milliseconds(timings.render_end - timings.render_start)},
        {"scene_clear_ms", milliseconds(timings.clear_end - timings.render_end)},
        {"item_index_ms", milliseconds(timings.index_end - timings.clear_end)},
        {"scene_rect_ms", milliseconds(timings.rect_end - timings.index_end)},
        {"background_ms", milliseconds(timings.background_end - timings.rect_end)},
        {"qgraphics_item_creation_ms", milliseconds(timings.items_end - timings.background_end)},
        {"line_item_ms", milliseconds(timings.lines_end - timings.background_end)},
        {"polygon_item_ms", milliseconds(timings.polygons_end - timings.lines_end)},
        {"point_item_ms", milliseconds(timings.points_end - timings.polygons_end)},
        {"text_item_ms", milliseconds(timings.texts_end - timings.points_end)},
        {"selection_halo_ms", milliseconds(0.0)},
        {"scene_add_item_ms", milliseconds(timings.items_end - timings.background_end)},
    };
    append_view_redraw_details(details, *this, timings.update_end - timings.items_end);
    log_performance(QStringLiteral("render matrix ") + diagram_type + QStringLiteral(" redraw"), now - timings.start,
                    details);
}

void MatrixXYGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    // Border style and tooltip are drawn as the writers draw them.
    QGraphicsPolygonItem* item = add_render_polygon(scene(), polygon, current_view_scale());
    // A legend background takes its own z order so that it can be placed relative to the legend.
    // The other polygons share 0, which leaves their stacking to the order in which the record
    // lists them.
    if (polygon.kind == QLatin1String("legend_background")) item->setZValue(static_cast<double>(polygon.z_order));
    else item->setZValue(0.0);
    if (!polygon.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polygon.tooltip));
    // The outline is added right after its polygon, so polygons that follow in the record may
    // still cover it.
    if (!polygon.annotation_id.isEmpty() && selected_polygon_id && *selected_polygon_id == polygon.annotation_id) {
        add_polygon_selection_outline(scene(), polygon, SELECTION_COLOR, 1.0);
    }
}

// The draft is kept in data coordinates and projected anew at each redraw, so its points stay on
// the same values after a resize or a new axis range.
void MatrixXYGraphicsView::_add_pending()
{
    if (_pending_points.empty() || !_rendered_matrix) return;
    QPolygonF points;
    for (const MatrixPanelPoint& p : _pending_points) {
        const RenderedMatrixPanel* panel = find_rendered_panel(*_rendered_matrix, p.panel_id);
        // A point is skipped when its panel is no longer drawn or its values lie outside the
        // panel's range. It stays in _pending_points and still counts when the polygon is
        // finished.
        if (!panel || !point_in_panel_spec(p.x, p.y, panel->spec)) continue;
        const Point scene_point = panel_data_to_scene(*panel, p.x, p.y);
        points.append(QPointF(scene_point.x, scene_point.y));
    }
    add_draft_chain(points, DRAFT_COLOR);
}

void MatrixXYGraphicsView::_add_text(const RenderText& text)
{
    const bool selected = text.kind == QLatin1String("text_annotation") && !text.annotation_id.isEmpty() &&
                          selected_annotation_id && *selected_annotation_id == text.annotation_id;
    // The background colour comes from _rendered, which redraw has already set to the new record
    // before the texts are added.
    QGraphicsTextItem* item =
        add_render_text_item(scene(), text, selected, _rendered ? _rendered->background_color : QString());
    if (!text.tooltip.isEmpty()) item->setToolTip(plain_tooltip(text.tooltip));
}

// =====================================================================================
// Tools and annotation selection

void MatrixXYGraphicsView::set_active_tool(MatrixXYTool tool)
{
    // A change of tool ends whatever was under way: draft, drags and selections. For that reason,
    // code that has just created and selected an annotation sets active_tool itself instead of
    // calling this method.
    active_tool = tool;
    // The draft goes before the selection is cleared, because clear_annotation_selection may
    // redraw and would draw the abandoned points once more.
    _pending_panel_id.reset();
    _pending_points.clear();
    _polygon_drag_last.reset();
    _annotation_drag_last.reset();
    clear_annotation_selection();
    // Sent for a drawing tool even if nothing was selected, so a listener always hears that no
    // annotation is chosen when drawing starts.
    if (tool != MatrixXYTool::SELECT) Q_EMIT annotation_selected(QString(), std::nullopt);
    if (tool == MatrixXYTool::SELECT) setCursor(Qt::ArrowCursor);
    else setCursor(Qt::CrossCursor);
    redraw();
}

void MatrixXYGraphicsView::_add_polygon_point(const Point& scene_point)
{
    if (!_rendered_matrix) return;
    const std::optional<MatrixPanelPoint> hit = scene_to_panel_data(*_rendered_matrix, scene_point);
    // A click between the panels has no data position and is ignored; the draft so far stays as it
    // is.
    if (!hit) return;
    // The panel is fixed by the first vertex and freed again when the polygon is finished or the
    // tool changes.
    if (!_pending_panel_id) _pending_panel_id = hit->panel_id;
    // A polygon stays in the panel of its first vertex.
    if (hit->panel_id != *_pending_panel_id) return;
    _pending_points.push_back(*hit);
    redraw();
}

// Turns the draft into a stored polygon, selects it and returns to the select tool. Reached from
// Enter and from a double click.
bool MatrixXYGraphicsView::finish_polygon()
{
    // Two points enclose no area. The draft is kept in that case, so the user can add the missing
    // vertex and finish again.
    if (_pending_points.size() < 3) return false;
    std::vector<AnnotationPoint> vertices;
    for (const MatrixPanelPoint& p : _pending_points) vertices.push_back(to_annotation_point(p));
    // The name is only a label counted from the present polygons: with two of them the new one is
    // "Polygon 3". Selection and deletion go by the id.
    PolygonAnnotation polygon(PolygonAnnotationFields{
        .vertices = vertices,
        .name = QStringLiteral("Polygon %1").arg(diagram->polygon_annotations.size() + 1),
        .z_order = next_polygon_z_order(diagram->polygon_annotations),
        .coordinate_system = MATRIX_POLYGON_COORDINATE_SYSTEM});
    // The id is copied here because the polygon is moved into the diagram on the next line and
    // must not be read after that.
    const QString id = polygon.id;
    diagram->add_polygon_annotation(std::move(polygon));
    selected_polygon_id = id;
    Q_EMIT polygon_selected(id);
    _pending_panel_id.reset();
    _pending_points.clear();
    // Assigned directly, since set_active_tool would clear the selection of the polygon that was
    // just made.
    active_tool = MatrixXYTool::SELECT;
    unsetCursor();
    Q_EMIT creation_finished();
    redraw();
    return true;
}

// Without a selected polygon this neither signals nor redraws, so it may be called freely. A
// selected text or line is left selected.
void MatrixXYGraphicsView::clear_polygon_selection()
{
    if (!selected_polygon_id) return;
    selected_polygon_id.reset();
    _polygon_drag_last.reset();
    Q_EMIT polygon_selected(std::nullopt);
    redraw();
}

void MatrixXYGraphicsView::clear_annotation_selection()
{
    // Both states are noted first because the signals are sent only after all members are reset. A
    // slot that asks the view during the signal thus already sees an empty selection.
    const bool had_polygon = selected_polygon_id.has_value();
    const bool had_annotation = selected_annotation_id.has_value();
    if (!had_polygon && !had_annotation) return;
    selected_polygon_id.reset();
    selected_annotation_kind.reset();
    selected_annotation_id.reset();
    _polygon_drag_last.reset();
    _annotation_drag_last.reset();
    if (had_polygon) Q_EMIT polygon_selected(std::nullopt);
    if (had_annotation) Q_EMIT annotation_selected(QString(), std::nullopt);
    redraw();
}

// Deletes the selected text or line if there is one, otherwise the selected polygon, and reports
// whether something was removed. keyPressEvent uses the answer to decide whether to pass the
// request on.
bool MatrixXYGraphicsView::delete_selected_annotation()
{
    if (selected_annotation_id) {
        // The kind decides which list of the diagram is searched; anything but "text" is treated
        // as a line, and arrows are stored there as well.
        const bool removed = selected_annotation_kind == QLatin1String("text")
                                 ? diagram->remove_text_annotation(*selected_annotation_id)
                                 : diagram->remove_line_annotation(*selected_annotation_id);
        if (removed) {
            _annotation_drag_last.reset();
            let_go_of_point_annotation();
            redraw();
        }
        // A failed removal ends here and does not fall through to a polygon, so one key press
        // cannot delete something other than the selected annotation.
        return removed;
    }
    if (!selected_polygon_id) return false;
    const bool removed = diagram->remove_polygon_annotation(*selected_polygon_id);
    if (removed) {
        selected_polygon_id.reset();
        _polygon_drag_last.reset();
        Q_EMIT polygon_selected(std::nullopt);
        redraw();
    }
    return removed;
}

// =====================================================================================
// Hit tests

std::optional<MatrixPanelPoint> MatrixXYGraphicsView::panel_point_at(const Point& scene_point) const
{
    if (!_rendered_matrix) return std::nullopt;
    return scene_to_panel_data(*_rendered_matrix, scene_point);
}

// Gives the sample id and the panel id of the marker hit. The panel id is empty if the marker's
// position lies in no panel.
std::optional<std::pair<QString, QString>> MatrixXYGraphicsView::_hit_sample(const Point& scene_point) const
{
    const std::optional<RenderPoint> point = _marker_point_at(QPointF(scene_point.x, scene_point.y));
    if (!point) return std::nullopt;
    // The panel is the one the marker sits in, not the one under the pointer.
    const std::optional<MatrixPanelPoint> panel = panel_point_at(point->position);
    return std::make_pair(point->sample_id, panel ? panel->panel_id : QString());
}

std::optional<QString> MatrixXYGraphicsView::sample_id_at(const QPoint& position) const
{
    // The position is in viewport pixels and must go through mapToScene, as markers are stored in
    // scene coordinates and the view may be zoomed or scrolled.
    const auto hit = _hit_sample(scene_point_of(mapToScene(position)));
    if (!hit) return std::nullopt;
    return hit->first;
}

std::optional<QString> MatrixXYGraphicsView::_hit_polygon(const Point& scene_point) const
{
    const RenderPolygon* polygon = polygon_at_scene(scene_point);
    if (!polygon) return std::nullopt;
    return polygon->annotation_id;
}

// =====================================================================================
// Pointer and keys

void MatrixXYGraphicsView::_emit_deferred_sample_click(const QString& sample_id, bool toggle)
{
    // The same click is told twice, once for listeners that need only the sample and once with the
    // panel. The panel id was saved in _press, because by now the pointer may have moved.
    Q_EMIT sample_clicked(sample_id, toggle);
    Q_EMIT sample_panel_clicked(sample_id, _rubber_band_pending_panel_id, toggle);
}

void MatrixXYGraphicsView::mousePressEvent(QMouseEvent* event)
{
    // Panning is asked first, so it works with each tool and is never taken for a click on a
    // sample.
    if (begin_view_pan(this, _pan_last, event)) return;
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    _guard([&] { _press(event); });
    event->accept();
}

// Runs the action and reports what it throws. Changes made before the exception are not undone, so
// an action should do its risky work first, as redraw does with the render.
template <typename F>
void MatrixXYGraphicsView::_guard(F&& action)
{
    // An error must not leave an event handler: it is shown and the picture stays.
    try {
        action();
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

void MatrixXYGraphicsView::_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The resize handle and the legend come before the tools, so both can be dragged while drawing
    // and do not leave a vertex underneath.
    if (_begin_diagram_resize(position) || _begin_legend_drag(position)) {
        event->accept();
        return;
    }
    const Point scene_point = scene_point_of(mapToScene(position));
    if (active_tool == MatrixXYTool::ADD_POLYGON) {
        _add_polygon_point(scene_point);
        event->accept();
        return;
    }
    if (active_tool == MatrixXYTool::ADD_TEXT || active_tool == MatrixXYTool::ADD_ARROW) {
        event->accept();
        const std::optional<MatrixPanelPoint> hit = panel_point_at(scene_point);
        // Outside the panels nothing is created and the tool stays active for another try.
        if (!hit) return;
        if (active_tool == MatrixXYTool::ADD_TEXT) {
            TextPrompt prompt;
            // A prompt set on the view replaces the default one; it receives only the parent, and
            // the text options are dropped.
            if (text_prompt) prompt = [this](QWidget* parent, const MultilineTextOptions&) { return text_prompt(parent); };
            TextAnnotation* created = request_text_annotation(this, *diagram, to_annotation_point(*hit),
                                                              MATRIX_POLYGON_COORDINATE_SYSTEM, prompt);
            if (created) _select_created_annotation(QStringLiteral("text"), created->id);
        } else {
            // An arrow cannot span two panels. A first click in panel A followed by one in panel B
            // drops A, and the click in B becomes the new starting point.
            if (!_pending_points.empty() && _pending_points.front().panel_id != hit->panel_id) _pending_points.clear();
            _pending_points.push_back(*hit);
            std::vector<AnnotationPoint> points;
            for (const MatrixPanelPoint& p : _pending_points) points.push_back(to_annotation_point(p));
            LineAnnotation* created = complete_arrow_annotation(*diagram, points, MATRIX_POLYGON_COORDINATE_SYSTEM);
            // Null means that the arrow is not complete yet. The points collected so far are kept,
            // and the redraw below shows them as a draft.
            if (created) {
                _pending_points.clear();
                _select_created_annotation(QStringLiteral("line"), created->id);
            }
        }
        redraw();
        return;
    }
    // Select: texts, lines and arrows first, then samples, then polygons.
    const double scale = current_view_scale();
    // The tolerance is divided by the scale to turn screen pixels into scene units. At a view
    // scale of 2 the reach in the scene is halved, so on the screen it stays the same at every
    // zoom.
    const std::optional<PointAnnotationHit> annotation =
        point_annotation_hit(scene_point, _rendered_annotation_texts, _rendered_annotation_lines,
                             ANNOTATION_PICK_TOLERANCE_PX / scale, {.view_scale = scale, .diagram = diagram.get()});
    if (annotation) {
        selected_annotation_kind = annotation->kind;
        selected_annotation_id = annotation->annotation_id;
        // Remembered before the reset, so that the polygon signal is sent only if a polygon really
        // was selected.
        const bool had_polygon = selected_polygon_id.has_value();
        selected_polygon_id.reset();
        _polygon_drag_last.reset();
        // This starts a possible drag. An annotation hit outside the panels, such as a label that
        // reaches over the edge, gives no position; it is then selected but cannot be dragged from
        // there.
        _annotation_drag_last = panel_point_at(scene_point);
        Q_EMIT annotation_selected(annotation->kind, annotation->annotation_id);
        if (had_polygon) Q_EMIT polygon_selected(std::nullopt);
        redraw();
        event->accept();
        return;
    }
    if (const auto sample = _hit_sample(scene_point)) {
        // Saved for _emit_deferred_sample_click. The click is not sent at the press, because it
        // may still turn into a rubber band.
        _rubber_band_pending_panel_id = sample->second;
        _begin_possible_rubber_band(event, sample->first);
        event->accept();
        return;
    }
    if (const std::optional<QString> polygon = _hit_polygon(scene_point)) {
        // At most one kind of annotation is selected at a time, so a text or line is let go before
        // the polygon takes over.
        if (selected_annotation_id) {
            _annotation_drag_last.reset();
            let_go_of_point_annotation();
        }
        selected_polygon_id = polygon;
        _polygon_drag_last = panel_point_at(scene_point);
        Q_EMIT polygon_selected(polygon);
        redraw();
        event->accept();
        return;
    }
    // Empty canvas: a click clears the sample selection at the release; the polygon
    // and annotation selections stay.
    _begin_possible_rubber_band(event);
    event->accept();
}

// Moves the selected text or line from the last accepted position to current and says whether it
// moved. The caller must make sure that there is a render, a selected annotation and a drag
// position, since all three are dereferenced here without a test.
bool MatrixXYGraphicsView::_drag_annotation(const MatrixPanelPoint& current)
{
    const RenderedMatrixPanel* panel = find_rendered_panel(*_rendered_matrix, current.panel_id);
    if (!panel) return false;
    if (selected_annotation_kind == QLatin1String("text")) {
        TextAnnotation* text = diagram->text_annotation(*selected_annotation_id);
        // A locked text, or one without a data position, does not move; moving needs values on the
        // panel's axes.
        if (!text || text->locked || !text->data_position) return false;
        const auto moved = moved_panel_points({*text->data_position}, *panel, *_annotation_drag_last, current);
        if (!moved) return false;
        // One point went in, and moved_panel_points returns as many as it was given, so the first
        // is the only one.
        text->data_position = moved->front();
        return true;
    }
    LineAnnotation* line = diagram->line_annotation(*selected_annotation_id);
    if (!line || line->locked) return false;
    const auto moved = moved_panel_points(line->points, *panel, *_annotation_drag_last, current);
    if (!moved) return false;
    line->points = *moved;
    return true;
}

// Does not redraw; _press does so after the call. The id is taken by value so that it stays intact
// even if a slot changes the annotation it was copied from.
void MatrixXYGraphicsView::_select_created_annotation(const QString& kind, QString annotation_id)
{
    selected_annotation_kind = kind;
    selected_annotation_id = annotation_id;
    Q_EMIT annotation_selected(kind, annotation_id);
    // Set directly for the same reason as in finish_polygon: the tool switch would deselect the
    // new annotation at once.
    active_tool = MatrixXYTool::SELECT;
    unsetCursor();
    Q_EMIT creation_finished();
}

// The polygon counterpart of _drag_annotation, with the same needs on its caller: a render, a
// selected polygon and its last drag position.
bool MatrixXYGraphicsView::_drag_polygon(const MatrixPanelPoint& current)
{
    const RenderedMatrixPanel* panel = find_rendered_panel(*_rendered_matrix, current.panel_id);
    PolygonAnnotation* polygon = diagram->polygon_annotation(*selected_polygon_id);
    if (!panel || !polygon || polygon->locked) return false;
    const auto moved = moved_panel_points(polygon->vertices, *panel, *_polygon_drag_last, current);
    if (!moved) return false;
    // Replaced as a whole and only after each vertex was accepted, so a refused step leaves the
    // polygon exactly where it was.
    polygon->vertices = *moved;
    return true;
}

bool MatrixXYGraphicsView::handle_host_drag(QMouseEvent* event)
{
    // Move events carry the held buttons in buttons(), while button() is empty for them, hence the
    // bit test.
    if (!(event->buttons() & Qt::LeftButton) || !_rendered_matrix) return false;
    const Point scene_point = scene_point_of(mapToScene(event->position().toPoint()));
    if (_annotation_drag_last && selected_annotation_id) {
        const std::optional<MatrixPanelPoint> current = panel_point_at(scene_point);
        // Outside the panel of the drag nothing moves; coming back continues from the
        // last accepted position.
        if (current && current->panel_id == _annotation_drag_last->panel_id)
            step_drag(_annotation_drag_last, *current,
                      [this](const MatrixPanelPoint&, const MatrixPanelPoint& to) { return _drag_annotation(to); });
        // True even if this step moved nothing: the drag still owns the pointer, and a rubber band
        // must not start in the middle of it.
        return true;
    }
    // Unlike the annotation drag, this also asks for the select tool, so clicks that add vertices
    // cannot push a selected polygon around.
    if (_polygon_drag_last && selected_polygon_id && active_tool == MatrixXYTool::SELECT) {
        const std::optional<MatrixPanelPoint> current = panel_point_at(scene_point);
        if (current && current->panel_id == _polygon_drag_last->panel_id)
            step_drag(_polygon_drag_last, *current,
                      [this](const MatrixPanelPoint&, const MatrixPanelPoint& to) { return _drag_polygon(to); });
        return true;
    }
    return false;
}

bool MatrixXYGraphicsView::update_host_hover(const QPoint&)
{
    // Tools keep their cross cursor; the select tool shows the default one.
    if (active_tool != MatrixXYTool::SELECT) return true;
    return false;
}

bool MatrixXYGraphicsView::handle_host_release(QMouseEvent*)
{
    // Read before the resets, as the return value must tell whether a drag has just ended.
    const bool dragging = _polygon_drag_last.has_value() || _annotation_drag_last.has_value();
    _polygon_drag_last.reset();
    _annotation_drag_last.reset();
    return dragging;
}

void MatrixXYGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The finishing step is wrapped in _guard because it changes the diagram and renders, and an
    // exception from either must not reach Qt's event loop.
    const auto finish = [this](MatrixXYGraphicsView&) { _guard([&] { finish_polygon(); }); };
    if (finish_polygon_on_double_click(*this, event, finish)) return;
    ResizableDiagramGraphicsViewMixin::mouseDoubleClickEvent(event);
}

void MatrixXYGraphicsView::keyPressEvent(QKeyEvent* event)
{
    // An Escape that cancels a rubber band ends here, so the tool and the selections survive it; a
    // second Escape reaches the branch below.
    if (cancel_rubber_band_on_escape(event)) return;
    const int key = event->key();
    // The key is accepted even if the draft has fewer than three points, in which case
    // finish_polygon leaves it as it is.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && active_tool == MatrixXYTool::ADD_POLYGON) {
        _guard([&] { finish_polygon(); });
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        // Escape goes through set_active_tool on purpose: besides leaving the tool it drops the
        // draft and clears the annotation and polygon selection.
        _guard([&] { set_active_tool(MatrixXYTool::SELECT); });
        Q_EMIT creation_finished();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        bool removed = false;
        _guard([&] { removed = delete_selected_annotation(); });
        // If no annotation was removed, the request is passed on by signal, as the view does not
        // delete samples itself.
        if (!removed) Q_EMIT delete_selected_requested();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

QString MatrixXYGraphicsView::sample_tooltip_at(const QPoint& position) const
{
    const std::optional<RenderPoint> point = _marker_point_at(mapToScene(position));
    if (!point || !_rendered_matrix) return {};
    // The id serves as the name if the sample is no longer in the list, which can happen while the
    // picture is older than the samples.
    QString name = point->sample_id;
    for (const SamplePtr& sample : samples) {
        if (sample && sample->sample_id == point->sample_id) {
            name = sample->name;
            break;
        }
    }
    // Looked up from the marker's own position, so a marker near an edge names the panel it is
    // drawn in even if the pointer is just outside.
    const std::optional<MatrixPanelPoint> at = panel_point_at(point->position);
    const RenderedMatrixPanel* panel = at ? find_rendered_panel(*_rendered_matrix, at->panel_id) : nullptr;
    if (!panel) return plain_tooltip(name);
    // The y variable comes first: a sample S1 in a panel with SiO2 on x and MgO on y reads "S1
    // (MgO vs SiO2)".
    return plain_tooltip(name + QStringLiteral(" (") + panel->panel.y_variable + QStringLiteral(" vs ") +
                         panel->panel.x_variable + QStringLiteral(")"));
}

void MatrixXYGraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // Only the style clipboard: the matrix view has no sample or annotation entries.
    DiagramContextMenuRequest request{.style_callbacks = &style_callbacks};
    run_diagram_context_menu(this, event->globalPos(), request);
}

}  // namespace varonite
