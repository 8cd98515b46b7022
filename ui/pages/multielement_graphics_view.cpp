/*
 * Shows samples as element-by-element profiles in a graphics scene and lets the user select,
 * annotate and resize the picture. A renderer function turns the diagram, samples and style into a
 * record; the scene items, hit tests and drags work from that same record, held in _rendered.
 * redraw() directs the flow: it keeps the picture, puts the work off, adjusts existing items
 * during a resize preview, or rebuilds the scene through _show_record. Markers, halos and sample
 * lines live in layers that survive a rebuild, so they must leave the scene before it is cleared.
 * Flat sample markers come before those listed as points, and indexes depend on that order.
 */
#include "ui/pages/multielement_graphics_view.h"
#include "ui/views/diagram_view_items.h"

#include "core/errors.h"
#include "core/normalization.h"
#include "core/number_text.h"
#include "diagrams/polygon_geometry.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/annotation_view_selection.h"
#include "projects/diagram_state.h"
#include "projects/spider_state.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/pages/diagram_page_state.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/views/multielement_sample_lines_item.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/performance.h"
#include "ui/views/point_annotation_tools.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/sample_marker_layers.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHashFunctions>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <tuple>

namespace varonite {

namespace {

// Adapts this view's element and value pair to the point type of the shared annotation tools,
// which take this function as their converter.
AnnotationPoint annotation_point(const MultielementDataPoint& p) { return AnnotationPoint{p.element, p.value}; }





// The axis is logarithmic, so the lower end must be above zero. A range of 1 to 1000 passes; 0 to
// 100 fails on the lower end and 10 to 10 fails for having no height. The finite tests also turn
// away NaN and infinity.
bool manual_range_drawable(const MultielementStyle& style)
{
    return std::isfinite(style.y_min) && std::isfinite(style.y_max) && style.y_min > 0.0 && style.y_min < style.y_max;
}


}  // namespace

// =====================================================================================
// View

MultielementGraphicsView::MultielementGraphicsView(std::shared_ptr<Diagram> diagram_, const MultielementStyle& style_,
                                                   MultielementRenderer renderer_,
                                                   MultielementPageOptions renderer_options_, QWidget* parent)
    : AnnotationToolView<MultielementGraphicsView>(
          diagram_ ? std::move(diagram_)
                   : std::make_shared<Diagram>(DiagramFields{.id = QStringLiteral("ree_chondrite-main"),
                                                             .diagram_type = REE_CHONDRITE_TYPE}),
          parent),
      style(style_),
      renderer(renderer_ ? renderer_ : &render_ree_diagram),
      renderer_options(std::move(renderer_options_))
{
    // By now the initialisers have replaced a null diagram with a new chondrite one and a null
    // renderer with render_ree_diagram, so the body can use both without checking.
    share_text_style(style);
    install_own_scene();
    setBackgroundBrush(QBrush(QColor(diagram->diagram_style().background_color)));
    setDragMode(QGraphicsView::NoDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    initialize_diagram_resize(*diagram);
    // The first draw has to come before reset_view, because it is what sets the canvas the view is
    // fitted to. It also needs the renderer and options, which the initialisers have set.
    redraw();
    reset_view();
}

MultielementGraphicsView::~MultielementGraphicsView()
{
    // A scene deletes the items it holds, so a layer is deleted here when it is outside one. A
    // layer can be in that state because _show_record takes it out for the length of a rebuild.
    for (SampleBatchItem* layer : {_sample_batch_item, _halo_batch_item}) {
        if (layer && !layer->scene()) delete layer;
    }
    if (_sample_lines_item && !_sample_lines_item->scene()) delete _sample_lines_item;
}

// Neither the style nor the plot size goes into this cache, just samples, elements and the
// normalising table. That is why one cache can serve a whole resize, during which the size changes
// at each step.
MultielementSeriesCache MultielementGraphicsView::_build_resize_series_cache() const
{
    // The elements and the table the view's renderer draws with, so it accepts the
    // cache for as long as the samples stay the same.
    if (diagram->diagram_type == SPIDER_PRIMITIVE_MANTLE_TYPE)
        return build_multielement_series_cache(samples, spider_diagram_elements(renderer_options.config.get()),
                                               PRIMITIVE_MANTLE);
    return build_multielement_series_cache(samples, REE_ELEMENTS, C1_CHONDRITE);
}

// Called when the style or options change and around a normal redraw, so the caches live no longer
// than one run of resize previews.
void MultielementGraphicsView::_invalidate_resize_render_caches()
{
    _resize_series_cache.reset();
    _resize_legend_entries_cache.reset();
}

RenderedMultielementDiagram MultielementGraphicsView::_render(bool& fell_back, bool preview) const
{
    // The work is done on a copy, so falling back to the automatic range does not overwrite the
    // stored style, and the user's own limits are still there to be corrected.
    MultielementStyle drawn = style;
    // A stored manual range that cannot be drawn would make every render fail, and the
    // page could never show anything: draw with the automatic range and say so.
    fell_back = !drawn.auto_y_range && !manual_range_drawable(drawn);
    // With the automatic range off and limits of 0 and 100, fell_back becomes true and the copy is
    // drawn automatically. With the automatic range on, the limits are not looked at.
    if (fell_back) drawn.auto_y_range = true;
    // The caches go in as plain pointers, null outside a preview or before they are filled. They
    // point into this view's members and serve for the length of the call.
    return renderer(*diagram,
                    with_sample_inputs(MultielementRenderOptions{
                        .style = drawn,
                        .series_cache = preview && _resize_series_cache ? &*_resize_series_cache : nullptr,
                        .legend_entries_cache =
                            preview && _resize_legend_entries_cache ? &*_resize_legend_entries_cache : nullptr,
                        .config = renderer_options.config,
                        .flat_sample_lines = true}));
}

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock does not jump when the system time is set, so a measured span cannot come out
// negative.
double seconds_since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Seconds become a millisecond text with three decimals: 0.0123456 gives 12.346.
QString ms(double seconds) { return format_fixed(seconds * 1000.0, 3); }

// The test sees the item's kind and nothing else, so one function counts lines, points, texts and
// polylines alike.
template <typename Items, typename Accept>
long long count_kind(const Items& items, Accept&& accept)
{
    long long n = 0;
    for (const auto& item : items)
        if (accept(item.kind)) ++n;
    return n;
}

// The render keeps its sample markers and lines flat, besides any listed among its
// points and polylines.
long long sample_markers_in(const RenderedMultielementDiagram& record)
{
    // Both homes of a sample marker are added up; counting the record's points alone would miss
    // the flat ones.
    return static_cast<long long>(record.sample_markers.size()) +
           count_kind(record.points, [](const QString& kind) { return kind == QLatin1String("sample"); });
}

long long sample_lines_in(const RenderedMultielementDiagram& record)
{
    return static_cast<long long>(record.sample_lines.size()) +
           count_kind(record.polylines, [](const QString& kind) { return kind == QLatin1String("sample_line"); });
}

}  // namespace

// Returns the record now on show. On the early exits that is the previous one, which is null if
// nothing has been drawn yet, so a caller cannot take the result for a fresh render.
RenderedDiagramPtr MultielementGraphicsView::redraw()
{
    // The renderer is never asked to scale text for the view, so a refit would draw
    // the same record again: at a hundred thousand samples, a second of work for nothing.
    if (refit_keeps_picture()) return _rendered;
    // A hidden view puts its render off and returns the old record; work that depends on the new
    // one has to wait for the deferred draw.
    if (defer_render_while_hidden()) return _rendered;
    RedrawReport report;
    report.started = Clock::now();
    report.preview = is_interactive_resize_preview;
    std::shared_ptr<RenderedMultielementDiagram> record = _render_for_redraw(report);
    // A failed render has been reported already. Leaving before the scene is touched keeps the
    // last good picture, and range_fallback still describes it.
    if (!record) return _rendered;
    // Counted before either route changes the scene, since the log reports it as the number of
    // items that were there earlier.
    report.previous_items = scene()->items().size();
    // Adjusting items in place is tried for a resize preview whose fallback state matches the
    // picture on show. If the attempt is refused, control drops through to the full rebuild with
    // the reason already stored.
    if (report.preview && range_fallback == report.fell_back) {
        if (_update_in_place(record, report)) return record;
    } else {
        last_redraw_route_reason = report.preview ? QStringLiteral("range_fallback_changed")
                                                  : QStringLiteral("not_resize_preview");
    }
    // Updated once the render has succeeded, so the flag tells which range the picture on show
    // uses and the next preview compares against the right state.
    range_fallback = report.fell_back;
    RebuildTimings timings;
    _show_record(record, &timings);
    const auto update_started = Clock::now();
    viewport()->update();
    report.viewport_seconds = seconds_since(update_started);
    if (performance_debug()) _log_full_rebuild(*record, timings, report);
    // After a normal draw the caches are dropped, so the next resize starts from the samples of
    // that moment. A preview that had to rebuild keeps them for its following step.
    if (!report.preview) _invalidate_resize_render_caches();
    return record;
}

// Runs the renderer and fills the report's render time and fallback flag. An exception is shown to
// the user and turned into a null record, so redraw() needs no handler of its own.
std::shared_ptr<RenderedMultielementDiagram> MultielementGraphicsView::_render_for_redraw(RedrawReport& report)
{
    std::shared_ptr<RenderedMultielementDiagram> record;
    try {
        if (report.preview) {
            // Built on the first step of a resize and reused by later steps, so the samples are
            // normalised once and not at each size.
            if (!_resize_series_cache) _resize_series_cache = _build_resize_series_cache();
            // The legend does not depend on the new size, so its entries are copied from the
            // record on show when there is one.
            if (!_resize_legend_entries_cache) {
                if (const RenderedMultielementDiagram* previous = rendered_multielement())
                    _resize_legend_entries_cache = previous->legend_entries;
            }
        } else {
            // A normal redraw may follow a change of samples, so nothing kept from an earlier
            // resize may reach the renderer.
            _invalidate_resize_render_caches();
        }
        const auto render_started = Clock::now();
        // The record is shared because the view, the sample lines layer and the next in-place
        // update hold on to it after this function ends.
        record = std::make_shared<RenderedMultielementDiagram>(_render(report.fell_back, report.preview));
        report.render_seconds = seconds_since(render_started);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
        return nullptr;
    }
    // Covers a resize that began with no earlier record: the first preview supplies the legend
    // entries for those that follow.
    if (report.preview && !_resize_legend_entries_cache) _resize_legend_entries_cache = record->legend_entries;
    return record;
}

// Tries to move the present items to the new record. False tells redraw() to rebuild, and the
// outcome's reason is kept in last_redraw_route_reason for that rebuild's log.
bool MultielementGraphicsView::_update_in_place(const std::shared_ptr<RenderedMultielementDiagram>& record,
                                                RedrawReport& report)
{
    const auto incremental_started = Clock::now();
    const ResizeUpdateOutcome outcome = _try_resize_incremental_update(record);
    // Copied before the result is tested, because a refused attempt has also spent this time and
    // the full rebuild logs it.
    report.signature_seconds = outcome.signature_validation_seconds;
    const double incremental_seconds = seconds_since(incremental_started);
    last_redraw_route_reason = outcome.fallback_reason;
    if (!outcome.updated) return false;
    const auto update_started = Clock::now();
    viewport()->update();
    report.viewport_seconds = seconds_since(update_started);
    if (performance_debug()) _log_resize_update(*record, outcome, incremental_seconds, report);
    return true;
}

// Entries shared by both log messages, so the two routes can be compared on the same names. Line
// and point totals come from the picture on show, the legend count from the record passed in.
void MultielementGraphicsView::_add_common_details(std::vector<PerformanceDetail>& out,
                                                   const RenderedMultielementDiagram& record,
                                                   const RedrawReport& report) const
{
    out.insert(out.end(), {{"samples", static_cast<long long>(samples.size())},
                           {"series", static_cast<long long>(sample_line_count())},
                           {"points", static_cast<long long>(_drawn_sample_point_count())},
                           {"legend_entries", static_cast<long long>(record.legend_entries.size())},
                           {"selected", static_cast<long long>(selected_sample_ids.size())},
                           {"previous_qgraphics_items", static_cast<long long>(report.previous_items)}});
}

void MultielementGraphicsView::_add_view_details(std::vector<PerformanceDetail>& out, const RedrawReport& report) const
{
    append_view_redraw_details(out, *this, report.viewport_seconds);
}

// Logs the route that reuses items. Several values are constants since they follow from the route
// itself: the scene is not cleared and nothing is created or removed.
void MultielementGraphicsView::_log_resize_update(const RenderedMultielementDiagram& record,
                                                  const ResizeUpdateOutcome& outcome, double incremental_seconds,
                                                  const RedrawReport& report) const
{
    const double render_seconds = report.render_seconds;
    const QString message =
        QStringLiteral("render multielement ") + diagram->diagram_type + QStringLiteral(" resize_update");
    std::vector<PerformanceDetail> details;
    // Six common entries and the thirty-six below leave room for seven from _add_view_details.
    // More would cost a reallocation and nothing else.
    details.reserve(49);
    _add_common_details(details, record, report);
    // May be null when no marker layer has been made; the batch entries are then logged as zeros.
    const SampleBatchItem* batch = _sample_batch_item;
    details.insert(
        details.end(),
        {{"resize_preview", true},
         {"render_route", "resize_update"},
         {"route_fallback_reason", "none"},
         {"full_rebuild", false},
         {"scene_clear_avoided", true},
         {"render_model_built", true},
         {"full_detail_render_model", true},
         {"render_model_recalculated", false},
         {"series_recalculated", false},
         {"normalization_recalculated", false},
         {"legend_recalculated", !_resize_legend_entries_cache},
         {"geometry_update_ms", ms(incremental_seconds)},
         {"signature_validation_ms", ms(outcome.signature_validation_seconds)},
         {"position_recalculation_ms", ms(render_seconds)},
         {"line_update_ms", ms(outcome.line_update_seconds)},
         {"polygon_update_ms", ms(outcome.polygon_update_seconds)},
         {"path_update_ms", ms(outcome.path_update_seconds)},
         {"marker_update_ms", ms(outcome.marker_update_seconds)},
         {"text_update_ms", ms(outcome.text_update_seconds)},
         {"batched_sample_update_ms", ms(outcome.batched_sample_update_seconds)},
         {"halo_update_ms", ms(outcome.halo_update_seconds)},
         {"handle_update_ms", ms(outcome.handle_update_seconds)},
         {"reused_items", outcome.reused_items},
         {"created_items", 0},
         {"eliminated_items", 0},
         {"qgraphics_items", static_cast<long long>(scene()->items().size())},
         {"batched_sample_items", batch ? 1 : 0},
         {"batched_replaced_items", static_cast<long long>(batch ? batch->item_count_replaced() : 0)},
         {"batched_paint_last_ms", ms(batch ? batch->last_paint_seconds : 0.0)},
         {"batched_paint_avg_ms", ms(batch ? batch->average_paint_seconds() : 0.0)},
         {"batched_paint_count", batch ? batch->paint_count : 0},
         {"sample_marker_items", sample_markers_in(record)},
         {"sample_line_items", sample_lines_in(record)},
         {"render_model_ms", ms(render_seconds)},
         {"scene_clear_ms", "0.000"},
         {"qgraphics_item_creation_ms", "0.000"}});
    _add_view_details(details, report);
    log_performance(message, seconds_since(report.started), details);
}

// Logs the route that clears and refills the scene, with the time of each stage. The stored route
// reason says why an in-place update was not used.
void MultielementGraphicsView::_log_full_rebuild(const RenderedMultielementDiagram& record,
                                                 const RebuildTimings& timings, const RedrawReport& report) const
{
    const bool preview = report.preview;
    const double render_seconds = report.render_seconds;
    const double signature_seconds = report.signature_seconds;
    const qsizetype previous_items = report.previous_items;
    const QString message = QStringLiteral("render multielement ") + diagram->diagram_type + QStringLiteral(" redraw");
    // Returns a predicate for count_kind, which then counts kinds by prefix. Legend lines, points
    // and texts are picked out by the same word.
    const auto starts_with = [](const char* prefix) {
        return [prefix](const QString& kind) { return kind.startsWith(QLatin1String(prefix)); };
    };
    // Items join the scene as they are made, so there is one time for both steps and it is logged
    // under two names.
    const QString item_creation = ms(timings.item_creation_seconds);
    std::vector<PerformanceDetail> details;
    details.reserve(71);
    _add_common_details(details, record, report);
    details.insert(
        details.end(),
        {{"resize_preview", preview},
         {"render_route", "full_rebuild"},
         {"route_fallback_reason", last_redraw_route_reason},
         {"full_rebuild", true},
         {"scene_clear_avoided", false},
         {"render_model_built", true},
         {"full_detail_render_model", true},
         {"render_model_recalculated", !preview},
         {"series_recalculated", !preview},
         {"normalization_recalculated", !preview},
         {"legend_recalculated", !(preview && _resize_legend_entries_cache)},
         {"axis_tick_text_layout_skipped", false},
         {"legend_layout_skipped", false},
         {"markers_skipped", false},
         {"qgraphics_items", static_cast<long long>(scene()->items().size())},
         {"line_items", timings.line_items},
         {"polygon_items", timings.polygon_items},
         {"polyline_items", timings.polyline_items},
         {"point_items", timings.point_items},
         {"text_items", timings.text_items},
         {"legend_line_items", count_kind(record.lines, starts_with("legend"))},
         {"legend_point_items", count_kind(record.points, starts_with("legend"))},
         {"legend_text_items", count_kind(record.texts, starts_with("legend"))},
         {"axis_text_items", count_kind(record.texts, starts_with("multielement_"))},
         {"sample_marker_items", sample_markers_in(record)},
         {"sample_line_items", sample_lines_in(record)},
         {"render_model_ms", ms(render_seconds)},
         {"scene_clear_ms", ms(timings.scene_clear_seconds)},
         {"item_index_ms", ms(timings.index_seconds)},
         {"scene_rect_ms", ms(timings.scene_rect_seconds)},
         {"background_ms", ms(timings.background_seconds)},
         {"qgraphics_item_creation_ms", item_creation},
         {"line_item_ms", ms(timings.line_seconds)},
         {"polygon_item_ms", ms(timings.polygon_seconds)},
         {"polyline_item_ms", ms(timings.polyline_seconds)},
         {"point_item_ms", ms(timings.point_seconds)},
         {"text_item_ms", ms(timings.text_seconds)},
         {"selection_halo_ms", ms(timings.halo_seconds)},
         {"scene_add_item_ms", item_creation},
         {"geometry_update_ms", "0.000"},
         {"signature_validation_ms", ms(signature_seconds)},
         {"position_recalculation_ms", ms(render_seconds)},
         {"line_update_ms", "0.000"},
         {"polygon_update_ms", "0.000"},
         {"path_update_ms", "0.000"},
         {"marker_update_ms", "0.000"},
         {"text_update_ms", "0.000"},
         {"batched_sample_update_ms", ms(timings.batched_seconds)},
         {"halo_update_ms", "0.000"},
         {"handle_update_ms", "0.000"},
         {"reused_items", 0},
         {"created_items", timings.line_items + timings.polygon_items + timings.polyline_items +
                               timings.point_items + timings.text_items + 2},
         {"eliminated_items", static_cast<long long>(previous_items)},
         {"batched_sample_items", 1},
         {"batched_replaced_items", timings.batched_items},
         {"batched_paint_last_ms", "0.000"},
         {"batched_paint_avg_ms", "0.000"},
         {"batched_paint_count", 0}});
    _add_view_details(details, report);
    log_performance(message, seconds_since(report.started), details);
}

void MultielementGraphicsView::_store_rendered_indexes(const std::shared_ptr<RenderedMultielementDiagram>& record)
{
    // Set before the pointers below are taken: they point into this record's points, and holding
    // the record keeps them valid. The points must not be added to or reordered while it is on
    // show.
    _rendered = record;
    collect_rendered_annotations(*record);
    // The flat markers stay in the record (a position, a value and an element each);
    // the batched layer and the hit tests read them there.
    _listed_sample_points.clear();
    for (const RenderPoint& point : record->points)
        if (point.kind == QLatin1String("sample")) _listed_sample_points.push_back(&point);

    // A selected polygon that is no longer drawn (deleted, or anchored to a hidden
    // element) cannot stay selected: its panel and a drag would act on nothing.
    if (selected_polygon_id &&
        std::none_of(record->polygons.begin(), record->polygons.end(),
                     [this](const RenderPolygon& p) { return p.annotation_id == *selected_polygon_id; })) {
        // The id and the drag origin are cleared before the signal is sent, so a listener that
        // asks the view back finds no selection.
        selected_polygon_id.reset();
        _polygon_drag_last.reset();
        Q_EMIT polygon_selected(std::nullopt);
    }
}

namespace {

// Fewer runs than this a stretch: threads would not pay for themselves.
constexpr std::size_t kRunsPerStretch = 8192;

// One past the last marker of run `r` (a run holds one sample's markers).
std::size_t run_end(const MultielementMarkers& markers, std::size_t r)
{
    // A run stores its first marker, and its end is where the next one starts. With runs starting
    // at 0, 5 and 9 and 12 markers in total, the first run ends at 5 and the last at 12.
    return r + 1 < markers.runs.size() ? markers.runs[r + 1].first : markers.size();
}

// Marker `i`'s scene position.
QPointF marker_point(const MultielementMarkers& markers, std::size_t i)
{
    const Point at = markers.position(i);
    return QPointF(at.x, at.y);
}

}  // namespace

// The size of the index space used by _drawn_sample_point and the marker layer: flat markers
// first, then the listed points.
std::size_t MultielementGraphicsView::_drawn_sample_point_count() const
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    return (rendered ? rendered->sample_markers.size() : 0) + _listed_sample_points.size();
}

// The index must be below _drawn_sample_point_count(). With 100 flat markers and 3 listed points,
// index 101 is the listed point at position 1.
RenderPoint MultielementGraphicsView::_drawn_sample_point(std::size_t index) const
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    const std::size_t flat = rendered ? rendered->sample_markers.size() : 0;
    if (index >= flat) return *_listed_sample_points[index - flat];
    const MultielementMarkers& markers = rendered->sample_markers;
    // Flat markers hold no style of their own. The look of the marker's run is copied and given
    // this marker's position.
    RenderPoint point = markers.run_look(markers.run_of(index));
    point.position = markers.position(index);
    // The copied look belongs to a whole run, so its tooltip must not pass for this marker's;
    // _sample_point_at fills in the right one when it is wanted.
    point.tooltip.clear();
    return point;
}

// Keeps the order of the index space, flat markers before listed points. The slow road of
// _sample_point_at turns a place in this vector into an index, so the order must not change. It
// copies each point, which is costly for large diagrams.
std::vector<RenderPoint> MultielementGraphicsView::drawn_sample_points() const
{
    std::vector<RenderPoint> points;
    points.reserve(_drawn_sample_point_count());
    if (const RenderedMultielementDiagram* rendered = rendered_multielement())
        rendered->sample_markers.for_each(false, [&points](const RenderPoint& point) { points.push_back(point); });
    for (const RenderPoint* point : _listed_sample_points) points.push_back(*point);
    return points;
}

void MultielementGraphicsView::iter_visible_sample_scene_points(
    const std::function<void(const QString&, const QPointF&)>& visit) const
{
    if (const RenderedMultielementDiagram* rendered = rendered_multielement()) {
        const MultielementMarkers& markers = rendered->sample_markers;
        for (std::size_t r = 0; r < markers.runs.size(); ++r) {
            const QString& sample_id = markers.runs[r].sample_id;
            // The id belongs to the run, so one test skips all its markers. Markers without a
            // sample have no id to report.
            if (sample_id.isEmpty()) continue;
            const std::size_t end = run_end(markers, r);
            for (std::size_t i = markers.runs[r].first; i < end; ++i)
                visit(sample_id, marker_point(markers, i));
        }
    }
    for (const RenderPoint* point : _listed_sample_points)
        if (!point->sample_id.isEmpty()) visit(point->sample_id, QPointF(point->position.x, point->position.y));
}

// Packs the flat markers and the listed points into one list for the marker layer, in index order.
// It reads the record from _rendered, so _store_rendered_indexes must have run for the same
// record.
void MultielementGraphicsView::_place_sample_markers(const Rect& canvas)
{
    // The markers' looks and one per listed point, read where they are; the layer folds
    // looks that draw alike into one stamp and takes the list over.
    std::vector<const RenderPoint*> looks;
    // Tens of millions of markers are hundreds of megabytes, in pages already in: those
    // the render's room let go of, or faulted in at once on a few threads. A list of
    // fewer comes from the heap, and is faulted in so here rather than page by page as
    // the resize below walks it.
    PackedMarkers placed;
    // The full size is reserved at once, listed points included. The pages prepared below are
    // therefore the ones the list goes on using, and the later push_back calls do not move it.
    placed.reserve(_drawn_sample_point_count());
    if (const std::size_t bytes = placed.capacity() * sizeof(PackedMarker); bytes < kSmallestWarmVector) {
        advise_large_pages(placed.data(), bytes);
        populate_pages(placed.data(), bytes);
    }
    if (const RenderedMultielementDiagram* rendered = rendered_multielement()) {
        const MultielementMarkers& markers = rendered->sample_markers;
        // The runs lie one after another from the first marker: each marker keeps its
        // place, and tens of millions are packed side by side, in room made beside the
        // list of looks.
        const std::size_t first = markers.runs.empty() ? markers.size() : markers.runs.front().first;
        // Two independent jobs that may run side by side: one sizes the marker list, the other
        // collects the looks. Neither touches the other's container. Both must be finished before
        // the packing below, which writes into the sized list.
        run_in_stretches(2, 2, [&](std::size_t part, std::size_t, std::size_t) {
            if (part == 1) {
                // Slots are counted from the first marker that belongs to a run, which is why the
                // packing subtracts the same offset.
                placed.resize(markers.size() - first);
                return;
            }
            looks.reserve(markers.looks.size() + _listed_sample_points.size());
            for (const RenderPoint& look : markers.looks) looks.push_back(&look);
        });
        // Runs cover separate ranges of markers, so two stretches do not write the same slot and
        // no lock is needed.
        run_in_stretches(markers.runs.size(), balanced_stretches_for(markers.runs.size(), kRunsPerStretch),
                         [&](std::size_t, std::size_t begin, std::size_t end) {
                             for (std::size_t r = begin; r < end; ++r)
                                 for (std::size_t i = markers.runs[r].first, last = run_end(markers, r); i < last; ++i)
                                     placed[i - first] = PackedMarker::from(
                                         marker_point(markers, i), markers.runs[r].look);
                         });
    }
    // The marker is packed before its look is added, so the list's present size is the index the
    // look is about to get: with 4 looks so far, this point refers to look 4.
    for (const RenderPoint* point : _listed_sample_points) {
        placed.push_back(PackedMarker::from(QPointF(point->position.x, point->position.y),
                                            static_cast<std::uint32_t>(looks.size())));
        looks.push_back(point);
    }
    // The marker list is handed over without copying. The looks are pointers into the record,
    // which _rendered keeps alive.
    _sample_batch_item->set_looked_markers(looks, std::move(placed), canvas);
}

// Rebuilds the scene from a record. The order is strict: rescue the lasting layers, forget the old
// item pointers, clear, store the record, then add items. The optional timings are filled on the
// way.
void MultielementGraphicsView::_show_record(const std::shared_ptr<RenderedMultielementDiagram>& record,
                                            RebuildTimings* timings)
{
    // A caller that wants no figures passes null, and the stages then write into this local set.
    RebuildTimings local;
    RebuildTimings& t = timings ? *timings : local;
    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto seconds_since = [&now](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(now() - from).count();
    };
    auto mark = now();
    // Clearing a scene deletes the items in it. These layers are reused, so they are taken out
    // first; the scene check skips a layer that is not in this one.
    for (SampleBatchItem* layer : {_sample_batch_item, _halo_batch_item}) {
        if (layer && layer->scene() == scene()) scene()->removeItem(layer);
    }
    if (_sample_lines_item && _sample_lines_item->scene() == scene()) scene()->removeItem(_sample_lines_item);
    // The lists hold plain pointers to items that the next call deletes, so they are emptied
    // beforehand.
    _reset_incremental_scene_items();
    scene()->clear();
    _clear_axis_title_items();
    t.scene_clear_seconds = seconds_since(mark);
    mark = now();
    // Everything placed below reads the record through _rendered: markers, halos and the
    // unfinished polygon. Storing it later would place them from the previous picture.
    _store_rendered_indexes(record);
    t.index_seconds = seconds_since(mark);

    mark = now();
    set_rendered_canvas(*record);
    t.scene_rect_seconds = seconds_since(mark);
    mark = now();
    setBackgroundBrush(QBrush(QColor(record->background_color)));
    t.background_seconds = seconds_since(mark);
    const auto items_started = now();
    mark = items_started;
    for (const RenderLine& line : record->lines) {
        QGraphicsLineItem* item = add_render_line(scene(), line);
        // Legend lines are lifted to a high level and legend texts one step above them, so the
        // sample layers cannot cover the words.
        if (item && line.kind.startsWith(QLatin1String("legend"))) item->setZValue(1000001.0);
        // Stored even when no item was made, so that entry i of the list still belongs to line i
        // of the record.
        _incremental_line_items.push_back(item);
        ++t.line_items;
    }
    t.line_seconds = seconds_since(mark);
    mark = now();
    _place_sample_lines(record);
    for (const RenderPolyline& polyline : record->polylines) {
        // The sample lines layer draws these, and a second item for them is not wanted. The item
        // list therefore follows the record's remaining polylines, not its full list.
        if (polyline.kind == QLatin1String("sample_line")) continue;
        _incremental_polyline_items.push_back(_add_annotation_line(polyline));
        ++t.polyline_items;
    }
    t.polyline_seconds = seconds_since(mark);
    mark = now();
    for (const RenderPolygon& polygon : record->polygons) {
        _incremental_polygon_items.push_back(_add_polygon(polygon));
        ++t.polygon_items;
    }
    t.polygon_seconds = seconds_since(mark);
    // The draft is not part of the record, so clearing the scene removed it. It is drawn again
    // from the vertices collected so far.
    _add_pending_polygon();

    mark = now();
    const Rect& canvas = record->canvas_bounds();
    // The layers are made on the first rebuild and kept from then on; later rebuilds refill them.
    if (!_halo_batch_item) _halo_batch_item = new SampleBatchItem({}, {}, canvas);
    if (!_sample_batch_item) _sample_batch_item = new_marker_layer(canvas);
    // The markers go into the layer while it is outside the scene, so the scene takes it up
    // already filled.
    _place_sample_markers(canvas);
    t.batched_items = static_cast<long long>(sample_line_count() + _drawn_sample_point_count());
    t.batched_seconds = seconds_since(mark);
    mark = now();
    // Clearing the scene does not change which samples are selected, but the markers have moved,
    // so the rings are worked out again from the new positions.
    _update_selection_halos();
    t.halo_seconds = seconds_since(mark);
    // Qt stacks siblings of equal z value in the order they were added, so at equal z the halos
    // lie under the markers.
    scene()->addItem(_halo_batch_item);
    scene()->addItem(_sample_batch_item);
    mark = now();
    for (const RenderPoint& point : record->points) {
        // Sample points are already in the batched layer; the points left over get an item each.
        if (point.kind == QLatin1String("sample")) continue;
        _incremental_point_items.push_back(add_render_point(scene(), point));
        ++t.point_items;
    }
    t.point_seconds = seconds_since(mark);
    mark = now();
    for (const RenderText& text : record->texts) {
        _incremental_text_items.push_back(_add_text(text));
        ++t.text_items;
    }
    t.text_seconds = seconds_since(mark);
    _incremental_resize_handle_item = _add_diagram_resize_handle(*record);
    _incremental_scene_signature.reset();
    // Kept together with the item lists, so a later in-place update knows which record and view
    // state these items were made from.
    _incremental_scene_record = record;
    _incremental_scene_state = _signature_state();
    // Covers the whole span since the first line item, batching and halos included, so it is more
    // than the sum of the five item kinds.
    t.item_creation_seconds = seconds_since(items_started);
}

QList<QGraphicsItem*> MultielementGraphicsView::_add_annotation_line(const RenderPolyline& polyline)
{
    // Another kind of polyline gives an empty list. The caller stores that too, which keeps its
    // list in step with the polylines it went through.
    if (!is_annotation_line_kind(polyline.kind)) return {};
    const bool selected = selected_annotation_kind == QLatin1String("line") && selected_annotation_id &&
                          *selected_annotation_id == polyline.annotation_id;
    // Lines with or without a head keep their style and show their selection.
    QList<QGraphicsItem*> items =
        add_annotation_polyline(scene(), polyline, {.selected = selected, .selection_color = SELECTION_HALO_COLOR});
    // One annotation may consist of several items, so the opacity is set on each of them.
    for (QGraphicsItem* item : items) item->setOpacity(item_opacity(polyline.opacity));
    return items;
}

// Forgets the items without deleting them: the scene owns them, and _show_record clears it right
// after.
void MultielementGraphicsView::_reset_incremental_scene_items()
{
    _incremental_scene_signature.reset();
    _incremental_scene_record.reset();
    _incremental_line_items.clear();
    _incremental_polygon_items.clear();
    _incremental_polyline_items.clear();
    _incremental_point_items.clear();
    _incremental_text_items.clear();
    _incremental_resize_handle_item = nullptr;
}

// The layer shares the record and is given no copy of the points. It is added to the scene when it
// is not there yet, so a repeated call does not add it twice.
void MultielementGraphicsView::_place_sample_lines(const std::shared_ptr<RenderedMultielementDiagram>& record)
{
    if (!_sample_lines_item) _sample_lines_item = new MultielementSampleLinesItem;
    _sample_lines_item->set_record(record);
    if (_sample_lines_item->scene() != scene()) scene()->addItem(_sample_lines_item);
}

// Counts the flat sample lines, which are the valid indexes for sample_line(); polylines listed
// separately in the record are not included.
std::size_t MultielementGraphicsView::sample_line_count() const
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    return rendered ? rendered->sample_lines.size() : 0;
}

// Needs a rendered record and an index below sample_line_count(); neither is checked here.
RenderPolyline MultielementGraphicsView::sample_line(std::size_t index) const
{
    return rendered_multielement()->sample_line(index);
}

// Rebuilds the full ring list from the selection. With nothing selected the list is empty, and
// handing it over is what removes the old halos.
void MultielementGraphicsView::_update_selection_halos()
{
    if (!_halo_batch_item) return;
    std::vector<std::pair<QPointF, double>> rings;
    if (!selected_sample_ids.isEmpty()) {
        if (const RenderedMultielementDiagram* rendered = rendered_multielement()) {
            // One look per sample: the selection is asked once per sample.
            const MultielementMarkers& markers = rendered->sample_markers;
            for (std::size_t r = 0; r < markers.runs.size(); ++r) {
                if (!selected_sample_ids.contains(markers.runs[r].sample_id)) continue;
                // The markers of a run share a look, so the radius is worked out once for the run
                // and used for each of its rings.
                const double radius = selection_halo_radius(markers.looks[markers.runs[r].look]);
                const std::size_t end = run_end(markers, r);
                for (std::size_t i = markers.runs[r].first; i < end; ++i)
                    rings.emplace_back(marker_point(markers, i), radius);
            }
        }
        for (const RenderPoint* point : _listed_sample_points) {
            if (selected_sample_ids.contains(point->sample_id))
                rings.emplace_back(QPointF(point->position.x, point->position.y), selection_halo_radius(*point));
        }
    }
    // Passed on even when empty, so a cleared selection leaves no rings behind.
    _halo_batch_item->set_rings(rings, selection_halo_pen());
}

// Returns the items drawn for one polygon: the polygon itself and, if it is the selected
// annotation, a dashed outline over it. The caller stores them as one entry, which keeps its list
// in step with the record.
QList<QGraphicsItem*> MultielementGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    // Border style and fill pattern as the writers draw them.
    QList<QGraphicsItem*> items;
    QGraphicsPolygonItem* item = add_render_polygon(scene(), polygon, current_view_scale());
    if (item) items.append(item);
    if (item && polygon.kind == QLatin1String("legend_background")) item->setZValue(polygon.z_order);
    if (item && !polygon.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polygon.tooltip));
    if (polygon.kind == POLYGON_ANNOTATION_KIND && selected_polygon_id == polygon.annotation_id) {
        QPen outline{QColor(SELECTION_HALO_COLOR)};
        // The outline is at least 2 wide and otherwise one more than the border, so it stays
        // visible: a border of 0.5 gets 2, a border of 3 gets 4.
        outline.setWidthF(std::max(2.0, polygon.border_width + 1.0));
        outline.setStyle(Qt::DashLine);
        items.append(scene()->addPolygon(scene_polygon(polygon.points), outline, QBrush(Qt::NoBrush)));
    }
    return items;
}

void MultielementGraphicsView::_add_pending_polygon()
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    if (_pending_polygon_vertices.empty() || !rendered) return;
    QPolygonF polygon;
    // Vertices are kept as element and value and converted with the present axis range and plot
    // area, so the draft lands in the right place after a resize. One that has no scene position
    // is left out of the drawing but stays in the pending list.
    for (const MultielementDataPoint& vertex : _pending_polygon_vertices) {
        const auto p = multielement_data_to_scene(vertex.element, vertex.value, rendered->elements, rendered->y_range,
                                                  rendered->plot_area, style.x_category_padding);
        if (p) polygon.append(QPointF(p->x, p->y));
    }
    add_draft_chain(polygon, DEFAULT_DRAFT_POLYGON_COLOR);
}

QGraphicsTextItem* MultielementGraphicsView::_add_text(const RenderText& text)
{
    QGraphicsTextItem* item = scene()->addText(QString());
    item->setPlainText(text.text);
    if (is_legend_kind(text.kind)) item->setZValue(1000002.0);
    QFont font(text.font_family);
    // Font sizes are rounded to whole points with halves going to the even number: 10.5 becomes 10
    // and 11.5 becomes 12. A size of 0.3 would round to 0, which Qt does not accept, so the
    // minimum is 1.
    font.setPointSize(std::max(1, static_cast<int>(round_half_even(text.font_size))));
    font.setBold(text.bold);
    item->setFont(font);
    centre_text_lines(*item, text.text);
    item->setDefaultTextColor(QColor(text.color));
    // Measured after the text, font and line alignment are set, since all of them affect the box
    // the anchor is applied to.
    const QRectF bounds = item->boundingRect();
    item->setPos(anchored_corner(text.position, bounds.width(), bounds.height(), text.anchor));
    // Rotation turns about the centre of the box, so the text keeps its middle where the unrotated
    // text had it. With Qt's default origin it would swing about its top left corner.
    if (text.rotation != 0.0) item->setTransformOriginPoint(bounds.center());
    item->setRotation(text.rotation);
    add_text_background(item, text);
    add_text_selection_outline(item, {.selected = is_selected_text_annotation(text), .color = SELECTION_HALO_COLOR});
    // Axis titles are remembered so that they can be found later; _show_record clears that memory
    // after it clears the scene.
    _register_axis_title_item(item, text);
    return item;
}

// ---- setters --------------------------------------------------------------------------

void MultielementGraphicsView::set_style(const MultielementStyle& style_)
{
    style = style_;
    share_text_style(style);
    // The cached legend entries may reflect the old style, so they must be gone before a resize
    // preview can use them.
    _invalidate_resize_render_caches();
    redraw();
}

void MultielementGraphicsView::set_renderer_options(MultielementPageOptions options)
{
    renderer_options = std::move(options);
    // The options carry the config that chooses the spider diagram's elements, so a cached series
    // could hold the wrong columns.
    _invalidate_resize_render_caches();
    redraw();
}

// Refreshes the rings without a new render. False means there is no picture yet to put them on,
// and the caller has to draw first.
bool MultielementGraphicsView::show_selection_halos()
{
    if (!_halo_batch_item || !_rendered) return false;
    _update_selection_halos();
    return true;
}

void MultielementGraphicsView::set_active_tool(ActiveDiagramTool tool) { switch_annotation_tool(*this, tool); }

// ---- selection and editing -------------------------------------------------------------

bool MultielementGraphicsView::finish_pending_polygon()
{
    return finish_view_pending_polygon(*this, ANNOTATION_MULTIELEMENT_LOG, annotation_point);
}

// ---- hit tests ----------------------------------------------------------------------------

std::optional<RenderPoint> MultielementGraphicsView::_sample_point_at(const QPoint& position) const
{
    const QPointF scene_point = mapToScene(position);
    std::optional<std::size_t> index;
    const std::size_t drawn = _drawn_sample_point_count();
    // Equal counts are taken as the sign that the layer holds the markers now on show, and its own
    // search can then answer directly with an index.
    if (_sample_batch_item && _sample_batch_item->marker_count() == drawn) {
        index = _sample_batch_item->marker_at(scene_point, current_view_scale());
    } else {
        // The layer does not hold these markers (not placed yet): the slow road.
        const std::vector<RenderPoint> points = drawn_sample_points();
        if (const auto nearest =
                nearest_render_point(points, Point{scene_point.x(), scene_point.y()}, current_view_scale())) {
            // The search returns a point and not its place, so the place is found again by
            // position and sample. If two markers agree in both, the earlier one is used.
            const auto it = std::find_if(points.begin(), points.end(), [&](const RenderPoint& p) {
                return p.position == nearest->position && p.sample_id == nearest->sample_id;
            });
            if (it != points.end()) index = static_cast<std::size_t>(it - points.begin());
        }
    }
    // Covers both a miss and an index beyond the markers, which _drawn_sample_point would not
    // catch.
    if (!index || *index >= drawn) return std::nullopt;
    RenderPoint point = _drawn_sample_point(*index);
    // The flat markers come first, in the same order; their tooltips are made here.
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    if (rendered && *index < rendered->sample_markers.size()) point.tooltip = rendered->sample_markers.tooltip(*index);
    return point;
}

double MultielementGraphicsView::_distance_to_polyline(const Point& point, const RenderPolyline& line)
{
    return _distance_to_polyline(point, LinePoints(line.points));
}

double MultielementGraphicsView::_distance_to_polyline(const Point& point, const LinePoints& line)
{
    // Infinity stays as the answer for a line of fewer than two points, which has no segment to
    // measure, and callers then treat it as out of reach.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point start = line[i - 1];
        const Point end = line[i];
        const double dx = end.x - start.x;
        const double dy = end.y - start.y;
        // The nearest place on a segment is its projection t, held between 0 and 1. For the
        // segment (0,0) to (10,0) and the point (13,4), t is 1.3 and becomes 1, so the distance is
        // 5, measured from the end point. A segment of no length keeps t at 0.
        const double length_squared = dx * dx + dy * dy;
        double t = 0.0;
        if (length_squared != 0.0)
            t = std::clamp(((point.x - start.x) * dx + (point.y - start.y) * dy) / length_squared, 0.0, 1.0);
        best = std::min(best, std::hypot(point.x - (start.x + t * dx), point.y - (start.y + t * dy)));
    }
    return best;
}

std::optional<RenderPolyline> MultielementGraphicsView::_sample_line_at(const QPoint& position) const
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    if (!rendered) return std::nullopt;
    const MultielementSampleLines& lines = rendered->sample_lines;
    const QPointF scene_point = mapToScene(position);
    const Point p{scene_point.x(), scene_point.y()};
    // The floor keeps the division below from being by zero when the view is shrunk to nothing.
    const double scale = std::max(current_view_scale(), 1e-09);
    // Converts the pixel tolerance to scene units, so a line is as easy to hit at any zoom. At a
    // scale of 2, a tolerance of 8 pixels would reach 4 scene units.
    const double reach = SAMPLE_HIT_TOLERANCE_PX / scale;
    std::optional<std::size_t> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const LinePoints points = rendered->sample_line_points(line);
        // A line whose box lies beyond the tolerance cannot be nearer.
        double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
        for (const Point& q : points) {
            left = std::min(left, q.x);
            right = std::max(right, q.x);
            top = std::min(top, q.y);
            bottom = std::max(bottom, q.y);
        }
        if (points.empty() || p.x < left - reach || p.x > right + reach || p.y < top - reach || p.y > bottom + reach)
            continue;
        const double distance = _distance_to_polyline(p, points);
        // Written as a negated comparison so that a NaN distance, from a broken coordinate, is
        // skipped as well.
        if (!(distance * scale <= SAMPLE_HIT_TOLERANCE_PX)) continue;
        // The nearer line wins. At equal distance the smaller sample id does, so the answer does
        // not depend on the order in which the lines were drawn.
        if (!best || distance < best_distance ||
            (distance == best_distance && rendered->sample_line_id(line) < rendered->sample_line_id(*best))) {
            best = line;
            best_distance = distance;
        }
    }
    if (!best) return std::nullopt;
    return rendered->sample_line(*best);
}

SamplePtr MultielementGraphicsView::_sample_at(const QPoint& position) const
{
    const bool timed = performance_debug();
    const auto started = std::chrono::steady_clock::now();
    std::optional<QString> candidate;
    // A marker under the pointer takes precedence, and the lines are searched only when there is
    // none. This keeps the costlier walk over all lines off the common path.
    if (const std::optional<RenderPoint> point = _sample_point_at(position)) candidate = point->sample_id;
    else if (const std::optional<RenderPolyline> line = _sample_line_at(position)) candidate = line->annotation_id;
    SamplePtr found;
    if (candidate) {
        // The hit gives an id, which is looked up in the present samples. Null entries are
        // skipped, and an id that is no longer there yields a null sample.
        const auto it = std::find_if(samples.begin(), samples.end(),
                                     [&](const SamplePtr& s) { return s && s->sample_id == *candidate; });
        if (it != samples.end()) found = *it;
    }
    // Reported for misses as well as hits, but just when performance logging is on.
    if (timed) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        log_performance(QStringLiteral("hit_test multielement ") + diagram->diagram_type, seconds,
                        {{"samples", static_cast<long long>(samples.size())},
                         {"sample_points", static_cast<long long>(_drawn_sample_point_count())},
                         {"sample_lines", static_cast<long long>(sample_line_count())},
                         {"route", "batched_sample_index"},
                         {"hit", found != nullptr}});
    }
    return found;
}

std::optional<QString> MultielementGraphicsView::sample_id_at(const QPoint& position) const
{
    const SamplePtr sample = _sample_at(position);
    if (!sample) return std::nullopt;
    return sample->sample_id;
}

// Turns a widget position into an element and value using the ranges of the picture on show, so
// the result matches what the user sees. With require_inside, a position outside the plot gives
// nothing; dragging a text or line passes false.
std::optional<MultielementDataPoint> MultielementGraphicsView::_data_point_at(const QPoint& position,
                                                                              bool require_inside) const
{
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    if (!rendered) return std::nullopt;
    const QPointF scene_point = mapToScene(position);
    return scene_to_multielement_data(Point{scene_point.x(), scene_point.y()}, rendered->elements, rendered->y_range,
                                      rendered->plot_area, style.x_category_padding, require_inside);
}

// ---- pointer gestures ---------------------------------------------------------------------

bool MultielementGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // Every tool places its points inside the plot.
    const auto inside_at = [this](const QPoint& at) { return _data_point_at(at, true); };
    // Without a record there is no axis to place a point on, so the press is left for other
    // handlers.
    return _rendered && press_annotation_tool(*this, event->position().toPoint(), inside_at,
                                              ANNOTATION_MULTIELEMENT_LOG, annotation_point);
}

bool MultielementGraphicsView::handle_host_press(QMouseEvent* event)
{
    // Text and line annotations may lie outside the plot area, so their presses are read without
    // the inside test. They are tried before the resize handling of the base class.
    if (press_point_annotation(*this, event->position().toPoint(),
                               [this](const QPoint& at) { return _data_point_at(at, false); }))
        return true;
    return ResizableDiagramGraphicsViewMixin::handle_host_press(event);
}

bool MultielementGraphicsView::handle_host_background_press(QMouseEvent* event)
{
    // A polygon is grabbed from inside the plot, so a press in the margins does not start a drag.
    return press_user_polygon(*this, event->position().toPoint(),
                              [this](const QPoint& at) { return _data_point_at(at, true); });
}

bool MultielementGraphicsView::handle_host_drag(QMouseEvent* event)
{
    // An annotation drag is looked at before a polygon drag. Both depend on the last accepted
    // point, which is empty when no drag is under way.
    if (_annotation_drag_last && selected_annotation_id) {
        const RenderedMultielementDiagram* rendered = rendered_multielement();
        const std::optional<MultielementDataPoint> current = _data_point_at(event->position().toPoint(), false);
        // The event still counts as handled: the drag is under way and just has no position for
        // this move, so other handlers must not take it up.
        if (!rendered || !current) return true;
        // Whole element steps along the drawn order and one factor on the log axis; a
        // move that would leave the element list (or a locked annotation) is refused
        // and the next move is measured from the last accepted point.
        try {
            step_annotation_drag(_annotation_drag_last, *current, annotation_point, rendered->elements);
        } catch (const InvalidValueError&) {
            // a malformed stored position stays as it is
        }
        return true;
    }
    // With neither drag active, false lets the event go on to the other handlers.
    if (!_polygon_drag_last || !selected_polygon_id) return false;
    const RenderedMultielementDiagram* rendered = rendered_multielement();
    // Unlike text and lines, a polygon is moved only while the pointer is inside the plot; outside
    // it the polygon waits where it is.
    const std::optional<MultielementDataPoint> current = _data_point_at(event->position().toPoint(), true);
    PolygonAnnotation* annotation = diagram->polygon_annotation(*selected_polygon_id);
    // The polygon is looked up again on each move, so one deleted during the drag is noticed here
    // and not reached through an old pointer.
    if (!rendered || !current || !annotation) return true;
    // Whole element steps and one factor; the polygon stops where it would not fit and
    // follows again from the last applied position.
    step_drag(_polygon_drag_last, *current, [&](const MultielementDataPoint& from, const MultielementDataPoint& to) {
        return move_multielement_polygon(*annotation, from, to, rendered->elements, rendered->y_range);
    });
    return true;
}

// Follows the same precedence as _sample_at, marker first and then line, so the tooltip names the
// sample a click would pick. Away from both, the text is empty.
QString MultielementGraphicsView::tooltip_at(const QPoint& position) const
{
    // A sample name is shown as written, never read as markup.
    if (const std::optional<RenderPoint> point = _sample_point_at(position)) return plain_tooltip(point->tooltip);
    const std::optional<RenderPolyline> line = _sample_line_at(position);
    return line ? plain_tooltip(line->tooltip) : QString();
}

}  // namespace varonite
