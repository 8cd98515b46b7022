/*
 * Draws a custom template diagram into a Qt graphics scene, turns mouse and key gestures into
 * edits of it, and provides a side panel for label font sizes. Nearly every change takes one path:
 * a member is altered, redraw() renders a new record, _show_record() empties the scene and
 * rebuilds it from that record, and a signal then tells the host. Item pointers and hit-test maps
 * therefore hold good just until the next redraw, while the two batch layers for markers and halos
 * are carried over. A drag stores its starting state at the press, applies the total movement
 * since then at each step, and is cleared and announced at the release. The panel works on its own
 * copy of the overrides and hands changes out through overrides_changed.
 */
#include "ui/pages/custom_template_graphics_view.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "custom_templates/geometry_editing.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "diagrams/line_casings.h"
#include "diagrams/custom_template_vector_export.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/annotation_style_panels.h"
#include "ui/views/calibrated_template_image.h"
#include "ui/views/sample_marker_layers.h"
#include "ui/kit/color_combo.h"
#include "ui/views/diagram_view_items.h"
#include "ui/kit/file_dialog_paths.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/performance.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/views/sample_batch_item.h"
#include "ui/kit/style_controls.h"
#include "ui/views/text_annotation_drawing.h"
#include "ui/kit/ui_text.h"
#include "ui/views/view_sample_selection.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

namespace varonite {

namespace {

// Kind strings matched against the record's items. They decide which texts can be picked as
// labels, which items belong to a schematic block and which polylines can be shown as selected.
const QString KIND_TEMPLATE_TEXT = QStringLiteral("custom_template_text");
const QString KIND_SCHEMATIC_TEXT = QStringLiteral("custom_template_schematic_text");
const QString KIND_SCHEMATIC_POLYLINE = QStringLiteral("custom_template_schematic_polyline");
const QString KIND_TEMPLATE_POLYGON = QStringLiteral("custom_template_polygon");
const QString KIND_TEMPLATE_POLYLINE = QStringLiteral("custom_template_polyline");
// Range of the label size spin boxes. A stored size outside it shows as the nearer limit, because
// a Qt spin box clamps what it is given.
constexpr double LABEL_FONT_MIN = 5.0;
constexpr double LABEL_FONT_MAX = 40.0;

// Equal when the difference is within the larger of the two tolerances. With relative 1e-9 and
// absolute 0.01, 10.000 and 10.008 match, since the relative part is far smaller than 0.01. A NaN
// on either side gives false.
bool close_to(double a, double b, double relative, double absolute)
{
    return std::fabs(a - b) <= std::max(relative * std::max(std::fabs(a), std::fabs(b)), absolute);
}

}  // namespace

// Goes through a whole configuration so that the record has the same shape as the one to_dict()
// writes. If to_dict() leaves the key out, the result is an empty object, not a null record.
Record template_label_overrides_record(const TemplateLabelOverrides& overrides)
{
    CustomTemplateConfig config;
    config.template_label_overrides = overrides;
    const Record stored = config.to_dict();
    const auto found = stored.find("template_label_overrides");
    return found == stored.end() ? Record::object() : *found;
}

// An unknown or empty style name falls back to a solid line, so bad input still draws.
void _apply_pen_style(QPen& pen, const QString& line_style)
{
    if (line_style == QLatin1String("dashed")) pen.setStyle(Qt::DashLine);
    else if (line_style == QLatin1String("dotted")) pen.setStyle(Qt::DotLine);
    else pen.setStyle(Qt::SolidLine);
}

// Builds a new object at each call with just the id and type filled in; the remaining fields keep
// their defaults.
std::shared_ptr<Diagram> custom_template_diagram(const CustomDiagramTemplate& diagram_template)
{
    return std::make_shared<Diagram>(
        DiagramFields{.id = diagram_template.id, .diagram_type = CUSTOM_TEMPLATE_DIAGRAM_TYPE});
}

// Divides the source image size by 72 and clamps both sides to the figure limits. A source of 720
// by 360 gives 10 by 5 before clamping. Without a recorded image size there is no result.
std::optional<std::pair<double, double>> historical_raster_canvas_size(const CustomDiagramTemplate& diagram_template)
{
    if (!diagram_template.source_image_size) return std::nullopt;
    const double width = static_cast<double>(diagram_template.source_image_size->first);
    const double height = static_cast<double>(diagram_template.source_image_size->second);
    return std::pair{std::max(MIN_FIGURE_WIDTH_CM, std::min(MAX_FIGURE_WIDTH_CM, width / 72.0)),
                     std::max(MIN_FIGURE_HEIGHT_CM, std::min(MAX_FIGURE_HEIGHT_CM, height / 72.0))};
}

// Tells whether the figure still has the size derived from its source image. Both width and height
// must match.
bool uses_historical_raster_canvas_size(const Diagram& diagram, const CustomDiagramTemplate& diagram_template,
                                        const CustomTemplateConfig* config)
{
    // A canvas mode of custom or conventional settles the question, even if the numbers happen to
    // agree. A null config skips this test and leaves it to the sizes.
    if (config && (config->canvas_initialization_mode == CANVAS_MODE_CUSTOM ||
                   config->canvas_initialization_mode == CANVAS_MODE_CONVENTIONAL))
        return false;
    const auto size = historical_raster_canvas_size(diagram_template);
    if (!size) return false;
    // The absolute tolerance of 0.01 absorbs rounding of stored sizes. A source width of 500 gives
    // 6.9444, so a stored 6.94 matches (off by 0.0044) and 6.93 does not (off by 0.0144), provided
    // the figure limits leave 6.9444 alone.
    if (!close_to(diagram.figure_width, size->first, 1e-9, 0.01)) return false;
    return close_to(diagram.figure_height, size->second, 1e-9, 0.01);
}

// =====================================================================================
// View

namespace template_page {

CustomTemplateGraphicsView::CustomTemplateGraphicsView(std::shared_ptr<Diagram> diagram_,
                                                       CustomDiagramTemplate diagram_template_,
                                                       const CustomTemplateStyle& style_,
                                                       const CustomTemplateConfig& config_, QWidget* parent)
    : SampleDiagramView(std::move(diagram_), parent),
      diagram_template(std::move(diagram_template_)),
      style(style_),
      config(config_)
{
    // The parameters diagram_ and diagram_template_ have been moved from by now, so the body reads
    // the members. The scene is installed before start_diagram_view(), and template, style and
    // config are set by then too.
    install_diagram_scene(*diagram);
    _instance_debug_id = diagram->id;
    _instance_debug_name = diagram_template.name;
    start_diagram_view(*diagram);
}

// A scene deletes the items it holds, so deleting a layer that is still in one would free it
// twice. A layer outside a scene has no such owner: it was created or taken out in _show_record()
// and not put back, for example because an exception cut the rebuild short.
CustomTemplateGraphicsView::~CustomTemplateGraphicsView()
{
    for (SampleBatchItem* layer : {_sample_batch_item, _halo_batch_item})
        if (layer && !layer->scene()) delete layer;
}

// Returns the record now on display. When rendering is deferred or yields no record, the old scene
// and _rendered stay as they are, so the result can be null until a first render succeeds.
RenderedDiagramPtr CustomTemplateGraphicsView::redraw()
{
    if (defer_render_while_hidden()) return _rendered;
    // A render_override, when set, replaces the standard renderer completely: style, config and
    // the sample inputs are then not passed on from here.
    const auto record = render_record_or_report<RenderedCustomTemplateDiagram>([this] {
        return render_override ? render_override()
                               : render_custom_template_diagram(*diagram, diagram_template,
                                                                with_sample_inputs(CustomTemplateRenderOptions{
                                                                    .style = style, .config = config}));
    });
    if (!record) return _rendered;
    _show_record(record);
    _schedule_screen_metric_debug();
    return record;
}

// Rebuilds the scene from a record. The order of the steps matters, because Qt stacks sibling
// items of equal Z value in the order they were added.
void CustomTemplateGraphicsView::_show_record(const std::shared_ptr<RenderedCustomTemplateDiagram>& record)
{
    // QGraphicsScene::clear() deletes the items in the scene. The two layers are kept for reuse,
    // so they must be taken out first or their pointers would dangle.
    for (SampleBatchItem* layer : {_sample_batch_item, _halo_batch_item})
        if (layer && layer->scene() == scene()) scene()->removeItem(layer);
    scene()->clear();
    // These containers describe the items that clear() has just deleted. They are emptied before
    // anything can look them up, and are filled again further down.
    _debug_line_items.clear();
    _debug_marker_rect = QRectF();
    _clear_axis_title_items();
    _template_label_items.clear();
    _schematic_block_bounds.clear();
    // Set before the texts are added, because _add_text() reads the background colour from
    // _rendered.
    _rendered = record;
    update_linear_regression_summary(this, record->regression_results);

    // The order of the points matters beyond drawing: the marker layer is loaded from this list,
    // and sample_id_at() uses a marker's index directly as an index into it.
    _sample_points = DrawnSamplePoints(record);
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (record->points.kind(i) == QLatin1String("sample")) _sample_points.refer(i);
    if (!_sample_points.empty()) {
        const RenderPoint& first = _sample_points.front();
        // Square around the first sample, for the size measurement in _log_screen_metrics(). A
        // centre of (100, 50) with radius 4 gives left 96, top 46 and sides of 8.
        _debug_marker_rect = QRectF(first.position.x - first.radius, first.position.y - first.radius,
                                    2 * first.radius, 2 * first.radius);
    }

    set_rendered_canvas(*record);
    setBackgroundBrush(QBrush(QColor(record->background_color)));
    add_render_images_to_scene(scene(), record->images);
    bool top_frame_seen = false;
    for (const RenderLine& line : record->lines) {
        QGraphicsLineItem* item = add_render_line(scene(), line);
        // Lifts legend lines far above items at ordinary heights, including the selection box at
        // 1000.
        if (item && is_legend_kind(line.kind)) item->setZValue(1000001.0);
        if (!item) continue;
        QString role = line.kind;
        // Gives the axis lines the role names under which the metrics log looks them up. Lines of
        // other kinds are filed under their own kind.
        if (line.kind == QLatin1String("custom_x_axis")) role = QStringLiteral("bottom_axis");
        else if (line.kind == QLatin1String("custom_y_axis")) role = QStringLiteral("left_axis");
        else if (line.kind == QLatin1String("custom_opposite_axis")) {
            // The two frame lines share one kind and are told apart by position in the record: the
            // first counts as the top, a later one as the right. Reordering record->lines would
            // swap them in the log.
            role = top_frame_seen ? QStringLiteral("right_frame") : QStringLiteral("top_frame");
            top_frame_seen = true;
        }
        _debug_line_items.emplace(role, item);
    }
    for (const RenderPolygon& polygon : record->polygons) _add_polygon(polygon);
    // Polylines marked above_samples are held back here and added after the marker layer.
    for (const RenderPolyline& polyline : record->polylines)
        if (!polyline.above_samples) _add_polyline(polyline);

    const Rect& canvas = record->canvas_bounds();
    // The layers are created at the first render and then reused with new data.
    if (!_halo_batch_item) _halo_batch_item = new SampleBatchItem({}, {}, canvas);
    if (!_sample_batch_item) _sample_batch_item = new_marker_layer(canvas);
    _sample_batch_item->set_drawn_points(_sample_points, canvas);
    // Must follow the refill of _sample_points, from which the rings are computed. The halo layer
    // is then added ahead of the marker layer, so at equal Z the rings lie under the markers.
    _update_selection_halos();
    scene()->addItem(_halo_batch_item);
    scene()->addItem(_sample_batch_item);
    // The template's boundaries stand over the markers, each on a casing of the canvas
    // colour, as the writers draw them.
    if (draws_line_casings(*record)) {
        // The casings go in after the markers but before the boundary lines added next. In the
        // reverse order a casing would cover the line it is meant to set off.
        const CasingGaps gaps(*record);
        const LineCasings cut = casings_over_markers(*record, gaps, CasedLines::polylines_only);
        for (const std::vector<RenderPolyline>& pieces : cut.polylines)
            for (const RenderPolyline& piece : pieces) _add_polyline(piece);
    }
    for (const RenderPolyline& polyline : record->polylines)
        if (polyline.above_samples) _add_polyline(polyline);
    // Kinds are read in place: building each sample's point only to pass it over costs
    // more, at a million markers, than the few other points it looks for.
    for (std::size_t i = 0; i < record->points.size(); ++i)
        if (record->points.kind(i) != QLatin1String("sample")) add_render_point(scene(), record->points[i]);
    for (const RenderText& text : record->texts) _add_text(text);

    // Schematic blocks: one box around each block's drawn items, for picking and dragging.
    std::vector<std::pair<QString, QRectF>> blocks;
    // Widens the box of a known block or starts a new one. A box from (0, 0) sized 10 by 10,
    // united with one at (20, 0) sized 5 by 5, becomes 25 by 10. Items without a block id are
    // ignored. Blocks stay in the order first met, which decides overlaps in
    // _schematic_block_at().
    const auto grow = [&blocks](const QString& id, const QRectF& rect) {
        if (id.isEmpty()) return;
        for (auto& block : blocks)
            if (block.first == id) {
                block.second = block.second.united(rect);
                return;
            }
        blocks.emplace_back(id, rect);
    };
    // Plain schematic polylines are measured from their points, because _add_polyline() puts the
    // block id just on the items of arrowed ones.
    for (const RenderPolyline& line : record->polylines) {
        if (line.kind != KIND_SCHEMATIC_POLYLINE) continue;
        QPolygonF polygon;
        for (const Point& p : line.points) polygon.append(QPointF(p.x, p.y));
        grow(line.group_id, polygon.boundingRect());
    }
    // Picks up the items that carry a block id in data slot 0, set by _add_text() and
    // _add_polyline(). They must already be in the scene, so this runs after the texts.
    for (QGraphicsItem* item : scene()->items()) {
        const QVariant block = item->data(0);
        if (block.isValid()) grow(block.toString(), item->sceneBoundingRect());
    }
    _schematic_block_bounds = std::move(blocks);
    // Marks the selected block with a dashed box 3 scene units outside its bounds. If the new
    // record no longer has that block, no box is drawn, but the selection itself is kept.
    if (selected_schematic_overlay_id) {
        for (const auto& block : _schematic_block_bounds)
            if (block.first == *selected_schematic_overlay_id) {
                QPen pen{QColor(TEMPLATE_SELECTION_COLOR)};
                pen.setWidthF(1.0);
                pen.setStyle(Qt::DashLine);
                scene()->addRect(block.second.adjusted(-3, -3, 3, 3), pen)->setZValue(1000.0);
            }
    }
    // The draft and the resize handle are ordinary scene items that clear() removed, so they are
    // made again at each rebuild.
    _add_pending_items();
    _add_diagram_resize_handle(*record);
}

// Changes nothing in the drawing: the three values appear in the metrics log, and one new log
// entry is requested so that they show up there.
void CustomTemplateGraphicsView::set_instance_debug_context(const QString& instance_id, const QString& instance_name,
                                                            const QString& origin)
{
    _instance_debug_id = instance_id;
    _instance_debug_name = instance_name;
    _instance_debug_origin = origin;
    _schedule_screen_metric_debug();
}

void CustomTemplateGraphicsView::_schedule_screen_metric_debug()
{
    // The flag merges requests: several redraws before control returns to the event loop produce
    // one entry. _log_screen_metrics() lowers it again.
    if (!performance_debug() || _debug_metrics_scheduled) return;
    _debug_metrics_scheduled = true;
    // Tied to the view: a view gone before the timer fires writes nothing.
    QTimer::singleShot(0, this, [this] { _log_screen_metrics(); });
}

namespace {

QString general_number(double value) { return format_general(value, 6); }

// A name as a quoted literal: single quotes unless it holds one and no double quote.
QString quoted_name(const QString& name)
{
    // The quote chosen here is also the one escaped below, so the literal has a clear end even
    // when the name holds both kinds.
    const QChar quote = name.contains(u'\'') && !name.contains(u'"') ? QChar(u'"') : QChar(u'\'');
    QString out(quote);
    for (const QChar c : name) {
        // A name of a'b"c comes out as 'a\'b"c'. Tabs, line breaks and other control characters
        // become escapes, such as \x07 for character 7, which keeps the name on one line.
        if (c == u'\\' || c == quote) {
            out += u'\\';
            out += c;
        }
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        else out += c;
    }
    return out + quote;
}

QString rect_numbers(const Rect& r)
{
    return general_number(r.left) + u',' + general_number(r.top) + u',' + general_number(r.right) + u',' +
           general_number(r.bottom);
}

}  // namespace

// Writes how the model sizes come out in viewport pixels, so that line and marker thickness can be
// compared with what was asked for.
void CustomTemplateGraphicsView::_log_screen_metrics()
{
    // Lowered before the early return below. If it stayed set when there is no record, no further
    // measurement would be scheduled.
    _debug_metrics_scheduled = false;
    const RenderedCustomTemplateDiagram* record = rendered_template();
    if (!record) return;
    // mapFromScene() returns a polygon in whole viewport pixels; its bounding rectangle gives the
    // measurable width and height.
    const auto viewport_rect = [this](const QRectF& scene_rect) { return mapFromScene(scene_rect).boundingRect(); };
    // Describes one line by its role, or answers "missing" if the record had no such line, so the
    // log keeps the same fields either way.
    const auto line_details = [&](const QString& role) -> QString {
        const auto found = _debug_line_items.find(role);
        if (found == _debug_line_items.end() || !found->second) return QStringLiteral("missing");
        const QGraphicsLineItem* item = found->second;
        const QLineF line = item->line();
        const QRect on_screen = viewport_rect(item->mapRectToScene(item->boundingRect()));
        // Thickness is the extent across the line. For a line from (0, 0) to (100, 0) the
        // horizontal part dominates, so the height is taken; for an upright line it is the width.
        const int thickness = std::abs(line.dx()) >= std::abs(line.dy()) ? on_screen.height() : on_screen.width();
        const QPen pen = item->pen();
        const QColor color = pen.color();
        return QStringLiteral("model=") + general_number(pen.widthF()) + QStringLiteral(",px=") +
               QString::number(thickness) + QStringLiteral(",cosmetic=") + QString::number(pen.isCosmetic() ? 1 : 0) +
               QStringLiteral(",color=") + color.name() + QStringLiteral(",alpha=") + format_fixed(color.alphaF(), 3) +
               QStringLiteral(",style=") + QString::number(int(pen.style())) + QStringLiteral(",cap=") +
               QString::number(int(pen.capStyle())) + QStringLiteral(",join=") + QString::number(int(pen.joinStyle()));
    };
    const std::optional<RenderPoint> sample =
        _sample_points.empty() ? std::nullopt : std::optional<RenderPoint>(_sample_points.front());
    QString marker_px = QStringLiteral("missing");
    if (!_debug_marker_rect.isNull()) {
        const QRect on_screen = viewport_rect(_debug_marker_rect);
        marker_px = QString::number(on_screen.width()) + u'x' + QString::number(on_screen.height());
    }
    const Rect& extended = record->extended_canvas_bounds;
    const QRectF scene_rect = sceneRect();
    double aspect = 0.0;
    // A ratio that cannot be computed is logged as NaN, so a degenerate figure does not cost the
    // rest of the entry.
    try {
        aspect = diagram->aspect_ratio();
    } catch (const std::exception&) {
        aspect = std::numeric_limits<double>::quiet_NaN();
    }
    log_performance(
        QStringLiteral("custom_xy_screen_metrics"), 0.0,
        {{"instance_id", _instance_debug_id},
         {"instance_name", quoted_name(_instance_debug_name)},
         {"origin", _instance_debug_origin},
         {"historical_canvas",
          QString::number(uses_historical_raster_canvas_size(*diagram, diagram_template, &config) ? 1 : 0)},
         {"figure_cm", general_number(diagram->figure_width) + u'x' + general_number(diagram->figure_height)},
         {"canvas_aspect", format_fixed(aspect, 5)},
         {"plot_area", rect_numbers(record->plot_area)},
         {"original_canvas", rect_numbers(record->original_diagram_canvas_bounds)},
         {"extended_canvas", QStringLiteral("(") + repr_double(extended.left) + QStringLiteral(", ") +
                                 repr_double(extended.top) + QStringLiteral(", ") + repr_double(extended.right) +
                                 QStringLiteral(", ") + repr_double(extended.bottom) + QStringLiteral(")")},
         {"scene_rect", general_number(scene_rect.x()) + u',' + general_number(scene_rect.y()) + u',' +
                            general_number(scene_rect.width()) + u',' + general_number(scene_rect.height())},
         {"viewport", QString::number(viewport()->width()) + u'x' + QString::number(viewport()->height())},
         {"device_pixel_ratio", general_number(viewport()->devicePixelRatioF())},
         {"view_scale", general_number(transform().m11()) + u',' + general_number(transform().m22())},
         {"marker_style", general_number(diagram->diagram_style().marker_size)},
         {"marker_model", sample ? general_number(sample->radius) : QStringLiteral("missing")},
         {"marker_px", marker_px},
         {"bottom_axis", line_details(QStringLiteral("bottom_axis"))},
         {"left_axis", line_details(QStringLiteral("left_axis"))},
         {"top_frame", line_details(QStringLiteral("top_frame"))},
         {"right_frame", line_details(QStringLiteral("right_frame"))},
         {"tick", line_details(QStringLiteral("custom_tick"))},
         {"grid", line_details(QStringLiteral("custom_grid"))}});
}

// Refreshes the rings alone, without touching the other items, so a change of selection needs no
// full redraw. It walks through the sample points and matches by id; points sharing a selected id
// each get a ring.
void CustomTemplateGraphicsView::_update_selection_halos()
{
    if (!_halo_batch_item) return;
    std::vector<std::pair<QPointF, double>> rings;
    if (!selected_sample_ids.isEmpty())
        for (const RenderPoint& point : _sample_points)
            if (selected_sample_ids.contains(point.sample_id))
                rings.emplace_back(QPointF(point.position.x, point.position.y), selection_halo_radius(point));
    // Also called with an empty list, which replaces the rings of an earlier selection.
    _halo_batch_item->set_rings(rings, selection_halo_pen(TEMPLATE_SELECTION_COLOR));
}

void CustomTemplateGraphicsView::_add_polygon(const RenderPolygon& polygon)
{
    QGraphicsPolygonItem* item = add_render_polygon(scene(), polygon, current_view_scale());
    if (!item) return;
    QPen pen = item->pen();
    // The line style is applied on top of the pen the helper made, so its width and colour are
    // kept.
    _apply_pen_style(pen, polygon.border_style.isEmpty() ? QStringLiteral("solid") : polygon.border_style);
    // Kind and id must both match, so a line with the same id does not light up a polygon. An
    // empty id does not count as selected.
    const bool selected = selected_geometry_kind == QLatin1String("polygon") && selected_geometry_id &&
                          *selected_geometry_id == polygon.annotation_id && !polygon.annotation_id.isEmpty();
    if (selected) pen.setColor(QColor(TEMPLATE_SELECTION_COLOR));
    item->setPen(pen);
    if (!polygon.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polygon.tooltip));
}

// Has two routes. A line with an arrow head is built by the annotation helper as a group of items;
// other lines become one path item.
void CustomTemplateGraphicsView::_add_polyline(const RenderPolyline& polyline)
{
    // One point or none makes no line, so nothing is added.
    if (polyline.points.size() < 2) return;
    const bool selected = selected_geometry_id && !polyline.annotation_id.isEmpty() &&
                          *selected_geometry_id == polyline.annotation_id &&
                          polyline.kind == KIND_TEMPLATE_POLYLINE;
    if (polyline.arrow_head_size > 0.0) {
        for (QGraphicsItem* item : add_annotation_polyline(
                 scene(), polyline, {.selected = selected, .selection_color = TEMPLATE_SELECTION_COLOR})) {
            item->setOpacity(item_opacity(polyline.opacity));
            // Ties each part of the arrow to its block, so that _show_record() counts it in the
            // block's box. Lines without a head need no tag, as their points are read from the
            // record.
            if (polyline.kind == KIND_SCHEMATIC_POLYLINE) item->setData(0, polyline.group_id);
        }
        return;
    }
    // Template lines keep their line style and opacity, as the writers draw them.
    QGraphicsPathItem* item =
        add_render_polyline(scene(), polyline, selected ? TEMPLATE_SELECTION_COLOR : QString());
    if (!polyline.tooltip.isEmpty()) item->setToolTip(plain_tooltip(polyline.tooltip));
}

QGraphicsTextItem* CustomTemplateGraphicsView::_add_text(const RenderText& text)
{
    // A template text without an id cannot be selected or moved, since overrides are stored by id.
    const bool template_label = text.kind == KIND_TEMPLATE_TEXT && !text.annotation_id.isEmpty();
    const bool selected_label = template_label && selected_template_label_id == text.annotation_id;
    QGraphicsTextItem* item = add_plain_text_item(scene(), text, selected_label ? TEMPLATE_DRAFT_COLOR : text.color,
                                                  _rendered ? _rendered->background_color : QString());
    if (selected_label) {
        // The frame is a child of the text item, so it needs the bounds in the item's own
        // coordinates and is deleted together with it.
        const QRectF bounds = item->boundingRect();
        QPen pen{QColor(TEMPLATE_SELECTION_COLOR)};
        pen.setStyle(Qt::DashLine);
        pen.setWidthF(0.8);
        auto* frame = new QGraphicsRectItem(bounds, item);
        frame->setPen(pen);
    }
    // Makes the label findable for _template_label_key_at(). The entry is valid until
    // _show_record() next clears the scene.
    if (template_label) _template_label_items.insert(item, text.annotation_id);
    if (text.kind == KIND_SCHEMATIC_TEXT) item->setData(0, text.group_id);
    _register_axis_title_item(item, text);
    return item;
}

// ---- setters ----------------------------------------------------------------------------

void CustomTemplateGraphicsView::set_template(CustomDiagramTemplate diagram_template_)
{
    // Selections and pending points are left untouched. The redraw then shows a highlight just
    // where the new template has an object with the selected id.
    diagram_template = std::move(diagram_template_);
    redraw();
}

void CustomTemplateGraphicsView::set_style(const CustomTemplateStyle& style_)
{
    style = style_;
    redraw();
}

void CustomTemplateGraphicsView::set_config(const CustomTemplateConfig& config_)
{
    config = config_;
    redraw();
}

// False means that there is no drawing yet to put the rings on, so the caller can tell that
// nothing was shown.
bool CustomTemplateGraphicsView::show_selection_halos()
{
    if (!_halo_batch_item || !_rendered) return false;
    _update_selection_halos();
    return true;
}

void CustomTemplateGraphicsView::_update_cursor()
{
    // The cross stays while any placing mode is on.
    show_tool_cursor(!user_text_annotation_mode &&
                     !(template_edit_tool && *template_edit_tool != QLatin1String("select")));
}

// On a template with fixed geometry the tool is replaced by none. Points gathered so far are
// dropped, since they belong to the shape begun with the former tool.
void CustomTemplateGraphicsView::set_template_edit_tool(const std::optional<QString>& tool)
{
    template_edit_tool = template_geometry_immutable ? std::nullopt : tool;
    cancel_pending_geometry();
    _update_cursor();
}

void CustomTemplateGraphicsView::set_template_geometry_editing_enabled(bool enabled)
{
    // Fixed geometry wins over the request, so editing cannot be switched on for such a template.
    // Switching off, or being refused, also clears the tool, the draft and the selection.
    template_geometry_editing_enabled = enabled && !template_geometry_immutable;
    if (!template_geometry_editing_enabled) {
        template_edit_tool.reset();
        cancel_pending_geometry();
        clear_template_geometry_selection();
    }
    _update_cursor();
}

void CustomTemplateGraphicsView::set_user_text_annotation_mode(bool enabled)
{
    user_text_annotation_mode = enabled;
    _update_cursor();
}

void CustomTemplateGraphicsView::clear_template_geometry_selection()
{
    // Returning early when nothing is selected spares a redraw, so callers can use this freely, as
    // the press and Escape handlers do.
    if (!selected_geometry_id) return;
    selected_geometry_id.reset();
    selected_geometry_kind.reset();
    redraw();
}

// Passing false for redraw_now lets a caller that is about to redraw anyway avoid rendering twice.
// The drag state goes too, so a label drag under way ends without a signal.
void CustomTemplateGraphicsView::clear_template_label_selection(bool redraw_now)
{
    if (!selected_template_label_id) return;
    selected_template_label_id.reset();
    _label_drag_anchor.reset();
    _label_drag_press.reset();
    if (redraw_now) redraw();
}

void CustomTemplateGraphicsView::clear_schematic_overlay_selection()
{
    if (!selected_schematic_overlay_id) return;
    // The drag state is cleared with the id, because handle_host_drag() needs all three to move a
    // block.
    selected_schematic_overlay_id.reset();
    _block_drag_offset.reset();
    _block_drag_press.reset();
    redraw();
}

// ---- hit tests -------------------------------------------------------------------------

std::optional<QString> CustomTemplateGraphicsView::sample_id_at(const QPoint& position) const
{
    const QPointF scene_point = mapToScene(position);
    // The marker layer answers with an index, which fits _sample_points just as long as both hold
    // the same number of entries. Otherwise the nearest point is searched for in the list itself.
    if (_sample_batch_item && _sample_batch_item->marker_count() == _sample_points.size()) {
        const std::optional<std::size_t> index = _sample_batch_item->marker_at(scene_point, current_view_scale());
        if (!index) return std::nullopt;
        return _sample_points[*index].sample_id;
    }
    const auto point = nearest_drawn_point(_sample_points, Point{scene_point.x(), scene_point.y()}, current_view_scale());
    if (!point) return std::nullopt;
    return point->sample_id;
}

std::optional<QString> CustomTemplateGraphicsView::_template_label_key_at(const QPoint& position) const
{
    // The margin is given in screen pixels and divided by the zoom, so it feels the same at any
    // scale: 6 pixels would be 3 scene units at scale 2. The lower bound of 1e-9 prevents a
    // division by zero.
    const double padding = TEMPLATE_LABEL_HIT_PADDING_PX / std::max(1e-9, current_view_scale());
    const QPointF scene_point = mapToScene(position);
    // Where the padded boxes of two labels overlap, the first one in the container's order is
    // taken, not the nearest.
    for (auto it = _template_label_items.constBegin(); it != _template_label_items.constEnd(); ++it) {
        if (it.key()->sceneBoundingRect().adjusted(-padding, -padding, padding, padding).contains(scene_point))
            return it.value();
    }
    return std::nullopt;
}

std::optional<QString> CustomTemplateGraphicsView::_schematic_block_at(const QPoint& position) const
{
    const double padding = TEMPLATE_LABEL_HIT_PADDING_PX / std::max(1e-9, current_view_scale());
    const QPointF scene_point = mapToScene(position);
    // The whole box counts as a hit, including the gaps between a block's lines. Of overlapping
    // blocks the one met first in _show_record() wins.
    for (const auto& block : _schematic_block_bounds)
        if (block.second.adjusted(-padding, -padding, padding, padding).contains(scene_point)) return block.first;
    return std::nullopt;
}

// Converts a viewport position to the template's data coordinates with the transform of the record
// on display. There is no result before the first render, without a transform, or where the
// mapping gives an infinite or NaN value.
std::optional<TemplatePoint> CustomTemplateGraphicsView::_data_point_at(const QPoint& position) const
{
    const RenderedCustomTemplateDiagram* rendered = rendered_template();
    if (!rendered || !rendered->transform) return std::nullopt;
    const QPointF scene_point = mapToScene(position);
    const TemplatePoint data = std::visit(
        [&](const auto& transform) { return transform.scene_to_data({scene_point.x(), scene_point.y()}); },
        *rendered->transform);
    if (!std::isfinite(data.x) || !std::isfinite(data.y)) return std::nullopt;
    return data;
}

// ---- pointer gestures -------------------------------------------------------------------

bool CustomTemplateGraphicsView::_add_user_text_at(const QPoint& position)
{
    // This method returns true on all its paths: in text mode the press is used up even if no text
    // comes of it.
    const std::optional<TemplatePoint> data = _data_point_at(position);
    // Outside the template's domain (or on a degenerate frame) the press is ignored.
    if (!data || !point_in_template_domain(*data, diagram_template)) return true;
    // A text_prompt, when set, replaces the dialog. Both give a text and whether it was confirmed,
    // so the code below treats them alike.
    auto [text, accepted] = text_prompt ? text_prompt(this)
                                        : [this] {
                                              bool ok = false;
                                              const QString value = QInputDialog::getMultiLineText(
                                                  this, ui_text(QStringLiteral("Add text annotation")),
                                                  ui_text(QStringLiteral("Text:")), QString(), &ok);
                                              return std::pair{value, ok};
                                          }();
    if (!accepted || text.trimmed().isEmpty()) return true;
    // The text goes into the diagram, not the template, and keeps its outer spaces; trimming above
    // just tests for emptiness. The redraw comes before the signals, so listeners find the drawing
    // up to date.
    diagram->text_annotations.push_back(TextAnnotation({.text = text, .x = data->x, .y = data->y}));
    redraw();
    Q_EMIT diagram_annotation_changed();
    Q_EMIT user_text_annotation_finished();
    return true;
}

bool CustomTemplateGraphicsView::_select_geometry_at(const QPoint& position)
{
    const RenderedCustomTemplateDiagram* rendered = rendered_template();
    // False here, or on a miss below, tells handle_tool_press() that nothing was hit, and it then
    // drops the current selection.
    if (!rendered || !rendered->transform || !diagram_template.template_geometry) return false;
    const QPointF scene_point = mapToScene(position);
    const std::optional<GeometrySelection> hit =
        hit_test_template_geometry({scene_point.x(), scene_point.y()}, current_view_scale(),
                                   *diagram_template.template_geometry, *rendered->transform);
    if (!hit) return false;
    selected_geometry_kind = to_text(hit->kind);
    selected_geometry_id = hit->annotation_id;
    // The snapshot and the press position start a possible drag. _drag_geometry() measures each
    // step against them until the release clears both.
    _geometry_drag_snapshot = capture_geometry_drag_snapshot(*diagram_template.template_geometry, hit);
    _geometry_drag_press = scene_point;
    // Shows the selection colour. After this call the local pointer rendered must not be used,
    // because redraw() may have replaced the record it points into.
    redraw();
    Q_EMIT template_geometry_selected(*selected_geometry_kind, *selected_geometry_id);
    return true;
}

// Returns false when no geometry drag is under way, which lets handle_host_drag() try labels and
// blocks. While one is, the move is consumed even if the step changes nothing.
bool CustomTemplateGraphicsView::_drag_geometry(const QPointF& scene_point)
{
    const RenderedCustomTemplateDiagram* rendered = rendered_template();
    if (!_geometry_drag_snapshot || !_geometry_drag_press || !rendered || !rendered->transform) return false;
    // The distance covers the whole way from the press. Moving from x 100 to 110 and then 115
    // gives 10 and then 15, each applied to the snapshot; adding them to the current geometry
    // would end at 25.
    const QPointF delta = scene_point - *_geometry_drag_press;
    try {
        // Always from the snapshot taken at the press, so refused steps do not add up.
        if (apply_scene_delta_from_snapshot(*diagram_template.template_geometry, *_geometry_drag_snapshot,
                                            *rendered->transform, {delta.x(), delta.y()})) {
            // Remembers that at least one step took effect, so the release announces a change once
            // and a plain click announces none.
            _geometry_moved = true;
            redraw();
        }
    } catch (const CustomTemplateError&) {
        // A step that would leave the domain is refused; the object stays where it was.
    }
    return true;
}

bool CustomTemplateGraphicsView::delete_selected_geometry()
{
    if (!template_geometry_editing_enabled || !selected_geometry_id || !selected_geometry_kind ||
        !diagram_template.template_geometry)
        return false;
    const std::optional<GeometryKind> kind = parse_geometry_kind(*selected_geometry_kind);
    if (!kind) return false;
    const bool removed =
        delete_geometry_selection(*diagram_template.template_geometry, GeometrySelection{*kind, *selected_geometry_id});
    // The selection is dropped even if the geometry held no such object, but the change signal
    // goes out just for a real removal.
    selected_geometry_id.reset();
    selected_geometry_kind.reset();
    redraw();
    if (removed) Q_EMIT template_geometry_changed();
    return removed;
}

// Handles a press with a placing tool. True means the press was used, which includes a refused
// position and a cancelled text.
bool CustomTemplateGraphicsView::_add_pending_point(const QPoint& position)
{
    if (!diagram_template.template_geometry || !template_edit_tool) return false;
    const QString tool = *template_edit_tool;
    const std::optional<TemplatePoint> data = _data_point_at(position);
    // A press outside the template's domain (or on a frame that cannot be mapped) adds nothing.
    if (!data || !point_in_template_domain(*data, diagram_template)) return true;
    CustomTemplateGeometry& geometry = *diagram_template.template_geometry;
    // Text is complete after one press, so it is stored at once and bypasses the pending points.
    if (tool == QLatin1String("text")) {
        auto [text, accepted] = text_prompt ? text_prompt(this) : std::pair{QString(), false};
        if (!text_prompt) {
            bool ok = false;
            text = QInputDialog::getMultiLineText(this, ui_text(QStringLiteral("Add text")),
                                                  ui_text(QStringLiteral("Text:")), QString(), &ok);
            accepted = ok;
        }
        if (!accepted || text.trimmed().isEmpty()) return true;
        geometry.texts.push_back(TextAnnotation({.text = text,
                                                 .x = data->x,
                                                 .y = data->y,
                                                 .id = generate_geometry_id(GeometryKind::TEXT, &geometry)}));
        redraw();
        Q_EMIT template_geometry_changed();
        return true;
    }
    _pending_points.push_back(*data);
    // Lines and arrows end themselves at their second point. A polygon or polyline keeps
    // collecting until Enter or a double click, so the user decides how many points it has.
    const bool two_point = tool == QLatin1String("line") || tool == QLatin1String("arrow");
    // finish_pending_geometry() redraws by itself on success; in the other case the redraw shows
    // the grown draft.
    if (two_point && _pending_points.size() >= 2) finish_pending_geometry();
    else redraw();
    return true;
}

// Turns the pending points into a stored shape. With too few points it returns false and leaves
// them alone, so a polygon with two points can still be continued.
bool CustomTemplateGraphicsView::finish_pending_geometry()
{
    if (!diagram_template.template_geometry || !template_edit_tool) return false;
    const QString tool = *template_edit_tool;
    CustomTemplateGeometry& geometry = *diagram_template.template_geometry;
    std::vector<AnnotationPoint> points;
    for (const TemplatePoint& p : _pending_points) points.push_back(AnnotationPoint{p.x, p.y});
    if (tool == QLatin1String("polygon")) {
        if (points.size() < 3) return false;
        geometry.polygons.push_back(PolygonAnnotation(
            {.vertices = std::move(points), .id = generate_geometry_id(GeometryKind::POLYGON, &geometry)}));
    } else if (tool == QLatin1String("line") || tool == QLatin1String("arrow") || tool == QLatin1String("polyline")) {
        if (points.size() < 2) return false;
        // An arrow is stored as a line with a head size of 10, while a plain line or polyline has
        // 0. _add_polyline() picks its drawing route by that size.
        geometry.lines.push_back(LineAnnotation({.points = std::move(points),
                                                 .id = generate_geometry_id(GeometryKind::LINE, &geometry),
                                                 .arrow_head_size = tool == QLatin1String("arrow") ? 10.0 : 0.0}));
    } else {
        return false;
    }
    // Must come before the redraw, or the draft would be drawn once more over the finished shape.
    _pending_points.clear();
    redraw();
    Q_EMIT template_geometry_changed();
    return true;
}

void CustomTemplateGraphicsView::cancel_pending_geometry()
{
    if (_pending_points.empty()) return;
    _pending_points.clear();
    redraw();
}

void CustomTemplateGraphicsView::_add_pending_items()
{
    const RenderedCustomTemplateDiagram* rendered = rendered_template();
    if (_pending_points.empty() || !rendered || !rendered->transform) return;
    QPolygonF scene_points;
    // Pending points are kept in data coordinates and mapped afresh at each redraw, so the draft
    // follows the frame when its size or range changes.
    for (const TemplatePoint& p : _pending_points) {
        try {
            const TemplatePoint at =
                std::visit([&](const auto& transform) { return transform.data_to_scene(p.x, p.y); }, *rendered->transform);
            scene_points.append(QPointF(at.x, at.y));
        } catch (const CustomTemplateError&) {
            // A point the current frame cannot map is left out of the draft.
        }
    }
    add_draft_chain(scene_points, TEMPLATE_DRAFT_COLOR);
}

bool CustomTemplateGraphicsView::handle_tool_press(QMouseEvent* event)
{
    // Other buttons are left to the remaining handlers. The tests below set the priority: text
    // annotations come first, then selecting, then placing points.
    if (event->button() != Qt::LeftButton) return false;
    const QPoint position = event->position().toPoint();
    if (user_text_annotation_mode) return _add_user_text_at(position);
    if (template_geometry_editing_enabled && template_edit_tool == QLatin1String("select")) {
        if (_select_geometry_at(position)) return true;
        // A press on empty ground clears the selection and still counts as handled, so it starts
        // nothing else.
        clear_template_geometry_selection();
        return true;
    }
    if (template_geometry_editing_enabled && template_edit_tool) return _add_pending_point(position);
    return false;
}

bool CustomTemplateGraphicsView::handle_host_press(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // Field labels and schematic blocks move only on official (fixed-geometry) pages.
    if (template_geometry_immutable) {
        // Labels are tested before blocks, so a label lying over a block can still be grabbed.
        // Taking one drops the selection of the other kind, which keeps the two from being dragged
        // together.
        if (const std::optional<QString> key = _template_label_key_at(position)) {
            selected_schematic_overlay_id.reset();
            selected_template_label_id = key;
            _label_drag_press = mapToScene(position);
            _label_drag_anchor.reset();
            // The anchor is the text's position in the record, not the spot that was pressed. If
            // the record has no such text it stays empty, and the label is then selected but does
            // not move.
            if (const RenderedCustomTemplateDiagram* rendered = rendered_template())
                for (const RenderText& text : rendered->texts)
                    if (text.kind == KIND_TEMPLATE_TEXT && text.annotation_id == *key)
                        _label_drag_anchor = QPointF(text.position.x, text.position.y);
            setCursor(Qt::ClosedHandCursor);
            redraw();
            return true;
        }
        if (const std::optional<QString> block = _schematic_block_at(position)) {
            selected_template_label_id.reset();
            selected_schematic_overlay_id = block;
            const auto* offset = config.schematic_overlay_offsets.find(*block);
            // The drag starts from the stored offset, or from (0, 0) for a block that has not been
            // moved. Without it a second drag would jump back to the original place first.
            _block_drag_offset = offset ? *offset : std::pair{0.0, 0.0};
            _block_drag_press = mapToScene(position);
            setCursor(Qt::ClosedHandCursor);
            redraw();
            return true;
        }
    }
    return ResizableDiagramGraphicsViewMixin::handle_host_press(event);
}

bool CustomTemplateGraphicsView::handle_host_drag(QMouseEvent* event)
{
    const QPointF scene_point = mapToScene(event->position().toPoint());
    // An active geometry drag takes the move first, followed by a label and then a block.
    if (_drag_geometry(scene_point)) return true;
    const RenderedCustomTemplateDiagram* rendered = rendered_template();
    if (_label_drag_press && _label_drag_anchor && selected_template_label_id && rendered && rendered->transform) {
        // Adding the pointer's total movement to the anchor keeps the grabbed spot under the
        // pointer. With anchor (50, 20), press (53, 22) and pointer (63, 22) the label goes to
        // (60, 20).
        const QPointF anchor = *_label_drag_anchor + (scene_point - *_label_drag_press);
        const TemplatePoint data = std::visit(
            [&](const auto& transform) { return transform.scene_to_data({anchor.x(), anchor.y()}); },
            *rendered->transform);
        // The move is consumed, but the label stays at its last valid place when the position has
        // no finite data value.
        if (!std::isfinite(data.x) || !std::isfinite(data.y)) return true;
        TemplateLabelOverrides next = config.template_label_overrides;
        const TemplateLabelOverride* previous = next.find(*selected_template_label_id);
        // Starts from the existing override so that a font size set in the panel survives the
        // move; just x and y are replaced.
        TemplateLabelOverride changed = previous ? *previous : TemplateLabelOverride{};
        changed.x = data.x;
        changed.y = data.y;
        next.set(*selected_template_label_id, changed);
        config.template_label_overrides = next;
        redraw();
        return true;
    }
    if (_block_drag_press && _block_drag_offset && selected_schematic_overlay_id && rendered) {
        const Rect& plot = rendered->plot_area;
        const double width = plot.right - plot.left;
        const double height = plot.bottom - plot.top;
        // Guards the divisions below against an empty plot area.
        if (width <= 0.0 || height <= 0.0) return true;
        const QPointF delta = scene_point - *_block_drag_press;
        auto offsets = config.schematic_overlay_offsets;
        // Offsets are fractions of the plot area, so a block keeps its relative place when the
        // figure is resized. Starting at 0.05, a drag of 40 units across a plot 400 wide gives
        // 0.05 + 0.1 = 0.15.
        offsets.set(*selected_schematic_overlay_id,
                    {_block_drag_offset->first + delta.x() / width, _block_drag_offset->second + delta.y() / height});
        config.schematic_overlay_offsets = offsets;
        redraw();
        return true;
    }
    return false;
}

// Ends whichever drag is active and sends its signal once, after the many redraws of the drag. It
// returns false if there was none.
bool CustomTemplateGraphicsView::handle_host_release(QMouseEvent*)
{
    if (_geometry_drag_press) {
        _geometry_drag_press.reset();
        _geometry_drag_snapshot.reset();
        if (_geometry_moved) Q_EMIT template_geometry_changed();
        _geometry_moved = false;
        return true;
    }
    if (_label_drag_press) {
        // True when the press found the label's anchor, so a click without movement also sends the
        // signal, with the overrides unchanged.
        const bool moved = _label_drag_anchor.has_value();
        _label_drag_press.reset();
        _label_drag_anchor.reset();
        // Replaces the closed hand set at the press with the cursor of the current mode.
        _update_cursor();
        // The page stores the overrides and hands the configuration back.
        if (moved) Q_EMIT template_label_overrides_changed(config.template_label_overrides);
        return true;
    }
    if (_block_drag_press) {
        _block_drag_press.reset();
        _block_drag_offset.reset();
        _update_cursor();
        Q_EMIT schematic_overlay_offsets_changed(config.schematic_overlay_offsets);
        return true;
    }
    return false;
}

bool CustomTemplateGraphicsView::update_host_hover(const QPoint&)
{
    // The cross stays while a placing mode is on, wherever the pointer rests.
    if (!user_text_annotation_mode && !(template_edit_tool && *template_edit_tool != QLatin1String("select")))
        return false;
    setCursor(Qt::CrossCursor);
    return true;
}

// Drops a label or block selection when the press lands elsewhere, before the base class handles
// the event. In text mode this is skipped, since the press places a text there.
void CustomTemplateGraphicsView::mousePressEvent(QMouseEvent* event)
{
    // Exceptions must not travel through Qt's event dispatch, so this and the other event handlers
    // catch them and report them as view errors.
    try {
        if (event->button() == Qt::LeftButton && !user_text_annotation_mode) {
            const QPoint position = event->position().toPoint();
            if (selected_template_label_id && !_template_label_key_at(position)) clear_template_label_selection();
            if (selected_schematic_overlay_id && !_schematic_block_at(position)) clear_schematic_overlay_selection();
        }
        ResizableDiagramGraphicsViewMixin::mousePressEvent(event);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

void CustomTemplateGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    try {
        ResizableDiagramGraphicsViewMixin::mouseMoveEvent(event);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

void CustomTemplateGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        ResizableDiagramGraphicsViewMixin::mouseReleaseEvent(event);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

void CustomTemplateGraphicsView::keyPressEvent(QKeyEvent* event)
{
    try {
        // The key is consumed whenever an object is selected, even if editing is off and
        // delete_selected_geometry() refuses.
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected_geometry_id) {
            delete_selected_geometry();
            event->accept();
            return;
        }
        // Enter is also consumed when there are too few points; the draft then simply stays open.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !_pending_points.empty()) {
            finish_pending_geometry();
            event->accept();
            return;
        }
        // The first Escape drops the draft and nothing more. Another press is needed to leave text
        // mode or clear the selections.
        if (event->key() == Qt::Key_Escape && !_pending_points.empty()) {
            cancel_pending_geometry();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (user_text_annotation_mode) {
                // The mode flag is not changed here. Listeners get the signal and can switch the
                // mode off through set_user_text_annotation_mode(), which also resets the cursor.
                Q_EMIT user_text_annotation_finished();
                event->accept();
                return;
            }
            // Each call returns at once if its kind is not selected, so usually one redraw happens
            // at most. The key event then goes on to the base class.
            clear_template_label_selection();
            clear_schematic_overlay_selection();
            clear_template_geometry_selection();
        }
        ResizableDiagramGraphicsViewMixin::keyPressEvent(event);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

void CustomTemplateGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    try {
        // The first press of a double click added its point; the double click finishes.
        if (event->button() == Qt::LeftButton && !_pending_points.empty() &&
            (template_edit_tool == QLatin1String("polygon") || template_edit_tool == QLatin1String("polyline"))) {
            // A double click made too early does no harm to the draft: with two points of a
            // polygon nothing is stored and both remain.
            finish_pending_geometry();
            event->accept();
            return;
        }
        ResizableDiagramGraphicsViewMixin::mouseDoubleClickEvent(event);
    } catch (const std::exception& error) {
        report_view_error(exception_text(error));
    }
}

}  // namespace template_page

// =====================================================================================
// Labels panel

CustomTemplateLabelsPanel::CustomTemplateLabelsPanel(CustomDiagramTemplate diagram_template,
                                                     TemplateLabelOverrides overrides,
                                                     std::vector<LabelSizeGroup> label_size_groups,
                                                     bool show_ungrouped_size_controls, QWidget* parent)
    : QGroupBox(ui_text(QStringLiteral("Template labels")), parent),
      _template(std::move(diagram_template)),
      _overrides(normalize_template_label_overrides(template_label_overrides_record(overrides))),
      _label_size_groups(std::move(label_size_groups)),
      _show_ungrouped_size_controls(show_ungrouped_size_controls)
{
    // The rows are built once, here. Later calls to set_template() and set_overrides() update the
    // numbers in them without adding or removing rows.
    _form = new QFormLayout(this);
    _build_rows();
}

// The value is set before _build_rows() connects the signal, so filling the box does not count as
// an edit. One decimal is kept, so 10.25 is shown rounded.
QDoubleSpinBox* CustomTemplateLabelsPanel::_font_size_spin(double value)
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(LABEL_FONT_MIN, LABEL_FONT_MAX);
    spin->setSingleStep(0.5);
    spin->setDecimals(1);
    spin->setValue(value);
    return spin;
}

// The pointer leads into _template and is valid until set_template() replaces it. Null means that
// the template has no geometry or no text with this id.
const TextAnnotation* CustomTemplateLabelsPanel::_template_text(const QString& label_id) const
{
    if (!_template.template_geometry) return nullptr;
    for (const TextAnnotation& text : _template.template_geometry->texts)
        if (text.id == label_id) return &text;
    return nullptr;
}

double CustomTemplateLabelsPanel::_effective_font_size(const TextAnnotation& text) const
{
    const TemplateLabelOverride* found = _overrides.find(text.id);
    // An override may hold just a position. Without a size of its own, the label keeps the
    // template's size.
    if (found && found->font_size) return *found->font_size;
    return text.font_size;
}

// The first label found in the template speaks for the group: labels of 9 and 12 show as 9. The
// value 10 is used when the group has no label in this template.
double CustomTemplateLabelsPanel::_effective_group_font_size(const QStringList& label_ids) const
{
    for (const QString& id : label_ids)
        if (const TextAnnotation* text = _template_text(id)) return _effective_font_size(*text);
    return 10.0;
}

void CustomTemplateLabelsPanel::_build_rows()
{
    for (const auto& [group_id, title, label_ids] : _label_size_groups) {
        QStringList present;
        // Ids the template lacks are filtered out, so the group controls work on labels that
        // exist.
        for (const QString& id : label_ids)
            if (_template_text(id)) present << id;
        _group_label_ids[group_id] = present;
        QDoubleSpinBox* spin = _font_size_spin(_effective_group_font_size(present));
        auto* reset = new QPushButton(ui_text(QStringLiteral("Reset")));
        auto* row = new QWidget();
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        row_layout->addWidget(spin, 1);
        row_layout->addWidget(reset);
        // A group title may hold "&": shown as written, not as a mnemonic.
        _form->addRow(ui_text(title).replace(u'&', QStringLiteral("&&")), row);
        _group_font_size_spins.emplace_back(group_id, spin);
        // The handlers run long after this loop has ended, so they capture their own copy of the
        // id.
        const QString id = group_id;
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, id](double value) { _set_group_font_size(id, value); });
        connect(reset, &QPushButton::clicked, this, [this, id] { reset_group_size(id); });
    }
    // Individual rows appear when there are no groups or when they are asked for. They then cover
    // every text with an id, including those that also belong to a group.
    if (_label_size_groups.empty() || _show_ungrouped_size_controls) {
        if (_template.template_geometry) {
            for (const TextAnnotation& text : _template.template_geometry->texts) {
                // Without an id there is no key under which an override could be stored.
                if (text.id.isEmpty()) continue;
                QDoubleSpinBox* spin = _font_size_spin(_effective_font_size(text));
                // simplified() turns line breaks and runs of spaces into single spaces, so a
                // multi-line label fits as a row caption. A text that is blank is listed under its
                // id.
                QString caption = text.text.simplified();
                if (caption.isEmpty()) caption = text.id;
                _form->addRow(caption.replace(u'&', QStringLiteral("&&")), spin);
                _font_size_spins.emplace_back(text.id, spin);
                const QString id = text.id;
                connect(spin, &QDoubleSpinBox::valueChanged, this, [this, id](double value) { _set_font_size(id, value); });
            }
        }
    }
    auto* reset_all_button = new QPushButton(ui_text(QStringLiteral("Reset label sizes")));
    _form->addRow(reset_all_button);
    connect(reset_all_button, &QPushButton::clicked, this, &CustomTemplateLabelsPanel::reset_all);
}

void CustomTemplateLabelsPanel::_refresh_spins()
{
    for (const auto& [id, spin] : _font_size_spins) {
        const TextAnnotation* text = _template_text(id);
        if (!text) continue;
        // Without the blocker setValue() would run the edit handler, which would write the
        // displayed number back as an override and send a signal. A size of 10.25 would then be
        // replaced by its rounded form.
        const QSignalBlocker block(spin);
        spin->setValue(_effective_font_size(*text));
    }
    for (const auto& [id, spin] : _group_font_size_spins) {
        const QSignalBlocker block(spin);
        spin->setValue(_effective_group_font_size(_group_label_ids[id]));
    }
}

void CustomTemplateLabelsPanel::set_template(CustomDiagramTemplate diagram_template)
{
    _template = std::move(diagram_template);
    _refresh_spins();
}

// Takes overrides from outside and sends no signal, so a host that passes back what it received
// does not start a loop.
void CustomTemplateLabelsPanel::set_overrides(const Record& overrides)
{
    _overrides = normalize_template_label_overrides(overrides);
    _refresh_spins();
}

void CustomTemplateLabelsPanel::set_overrides(const TemplateLabelOverrides& overrides)
{
    // Goes through the record form so that both overloads share the same normalization.
    set_overrides(template_label_overrides_record(overrides));
}

// Changes the font size of one label in the given copy and leaves its position alone. No value
// means back to the template's size; an unknown label is ignored.
void CustomTemplateLabelsPanel::_write_font_size(TemplateLabelOverrides& next, const QString& label_id,
                                                 std::optional<double> value) const
{
    const TextAnnotation* text = _template_text(label_id);
    if (!text) return;
    const TemplateLabelOverride* previous = next.find(label_id);
    TemplateLabelOverride changed = previous ? *previous : TemplateLabelOverride{};
    // A size equal to the template's own is stored as no override. If the template says 10 and the
    // user returns to 10.0, the entry's size is removed, and the label follows the template again.
    if (!value || close_to(*value, text->font_size, 1e-9, 1e-9)) changed.font_size.reset();
    else changed.font_size = *value;
    // An entry with neither position nor size says nothing and is erased. A label that was dragged
    // has x and y, so its entry remains.
    if (!changed.x && !changed.y && !changed.font_size) {
        std::erase_if(next.entries, [&label_id](const auto& entry) { return entry.first == label_id; });
    } else {
        next.set(label_id, changed);
    }
}

void CustomTemplateLabelsPanel::_set_font_size(const QString& label_id, double value)
{
    if (!_template_text(label_id)) return;
    // The edit is made on a copy that replaces _overrides when complete, and listeners are told
    // after that.
    TemplateLabelOverrides next = _overrides;
    _write_font_size(next, label_id, value);
    _overrides = next;
    Q_EMIT overrides_changed(_overrides);
}

void CustomTemplateLabelsPanel::_set_group_font_size(const QString& group_id, double value)
{
    TemplateLabelOverrides next = _overrides;
    // The same size goes to all labels of the group, followed by one signal for the whole change
    // instead of one per label.
    for (const QString& id : _group_label_ids[group_id]) _write_font_size(next, id, value);
    _overrides = next;
    Q_EMIT overrides_changed(_overrides);
}

void CustomTemplateLabelsPanel::reset_group_size(const QString& group_id)
{
    TemplateLabelOverrides next = _overrides;
    // Each label returns to its own template size, so the sizes within the group may differ again.
    // The spin boxes did not cause this change and must be refreshed by hand.
    for (const QString& id : _group_label_ids[group_id]) _write_font_size(next, id, std::nullopt);
    _overrides = next;
    _refresh_spins();
    Q_EMIT overrides_changed(_overrides);
}

void CustomTemplateLabelsPanel::reset_label(const QString& label_id)
{
    TemplateLabelOverrides next = _overrides;
    // Resets the size alone; a position from dragging stays in the override.
    _write_font_size(next, label_id, std::nullopt);
    _overrides = next;
    _refresh_spins();
    Q_EMIT overrides_changed(_overrides);
}

void CustomTemplateLabelsPanel::reset_all()
{
    TemplateLabelOverrides next = _overrides;
    // Loops over _overrides while entries are erased from next. Using one object for both would
    // invalidate the loop. Moved labels keep their places, as just the sizes are cleared.
    for (const auto& entry : _overrides.entries) _write_font_size(next, entry.first, std::nullopt);
    _overrides = next;
    _refresh_spins();
    Q_EMIT overrides_changed(_overrides);
}

}  // namespace varonite
