/*
 * Turns a RenderPoint into Qt scene items, refreshes those items in place, and finds the marker
 * under a scene position. A circle becomes one ellipse; another shape becomes a polygon, if it has
 * one, followed by one line item for each segment. Counting and updating walk the same geometry in
 * the same order as adding, so a change to one of the three must be made in all. Both searches
 * share one template and measure in device pixels through render_point_hit_radius_px.
 */
#include "ui/views/marker_drawing.h"

#include "core/symbols.h"
#include "diagrams/markers.h"
#include "ui/views/drawn_sample_points.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

bool is_legend_marker(const RenderPoint& point) { return point.kind == QLatin1String("legend_marker"); }

// A legend marker's geometry sits around its item's own origin because finish_item moves the item
// to the position afterwards; using the position here as well would shift it twice.
Point marker_origin(const RenderPoint& point) { return is_legend_marker(point) ? Point{0.0, 0.0} : point.position; }

QPolygonF to_polygon(const PointList& points)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const Point& p : points) polygon.append(QPointF(p.x, p.y));
    return polygon;
}

QRectF circle_rect(Point origin, double radius)
{
    return QRectF(origin.x - radius, origin.y - radius, radius * 2.0, radius * 2.0);
}

void finish_item(QGraphicsItem* item, const RenderPoint& point)
{
    // With transformations ignored, the item is drawn at pixel size around its origin, which is
    // why the position goes into setPos and not into the geometry. Other kinds carry their
    // position in the geometry and get neither setting.
    if (is_legend_marker(point)) {
        item->setPos(point.position.x, point.position.y);
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    }
    item->setOpacity(item_opacity(point.opacity));
    if (is_legend_marker(point)) item->setZValue(LEGEND_MARKER_Z_VALUE);
    item->setData(MARKER_KIND_DATA_SLOT, point.kind);
    item->setData(MARKER_SAMPLE_ID_DATA_SLOT, point.sample_id);
    if (!point.tooltip.isEmpty()) item->setToolTip(point.tooltip);
}

}  // namespace

// Keyed by base shape. A shape without an entry, such as the circle, counts as 1.0 in
// render_point_hit_radius_px.
const QHash<QString, double>& marker_outer_radius_factors()
{
    static const QHash<QString, double> factors{
        {QStringLiteral("triangle_up"), 1.2},  {QStringLiteral("triangle_down"), 1.2},
        {QStringLiteral("triangle_left"), 1.2}, {QStringLiteral("triangle_right"), 1.2},
        {QStringLiteral("diamond"), 1.25},     {QStringLiteral("pentagon"), 1.18},
        {QStringLiteral("hexagon"), 1.1},      {QStringLiteral("star"), 1.35},
    };
    return factors;
}

QPen point_pen(const RenderPoint& point)
{
    QPen pen{QColor(marker_stroke_color(point.shape, point.fill_color, point.edge_color))};
    pen.setWidthF(point.edge_width);
    return pen;
}

QBrush point_brush(const RenderPoint& point)
{
    const std::optional<QString> fill = marker_fill_color(point.shape, point.fill_color);
    // A default QBrush paints nothing, so a shape without a fill shows its outline only.
    if (!fill) return QBrush();
    return QBrush(QColor(*fill));
}

double item_opacity(double value)
{
    if (std::isnan(value)) return 1.0;
    return std::max(0.0, std::min(1.0, value));
}

QList<QGraphicsItem*> add_render_point(QGraphicsScene* scene, const RenderPoint& point)
{
    QList<QGraphicsItem*> items;
    const Point origin = marker_origin(point);
    const QPen pen = point_pen(point);
    const QBrush brush = point_brush(point);
    if (marker_base_shape(point.shape) == QLatin1String("circle")) {
        items.append(scene->addEllipse(circle_rect(origin, point.radius), pen, brush));
    } else {
        // The polygon goes in before the segments, and update_render_point_items reads the list
        // back in that order.
        const PointList polygon = marker_polygon(point.shape, origin, point.radius);
        if (!polygon.empty()) items.append(scene->addPolygon(to_polygon(polygon), pen, brush));
        for (const Segment& segment : marker_segments(point.shape, origin, point.radius)) {
            items.append(scene->addLine(segment.first.x, segment.first.y, segment.second.x, segment.second.y, pen));
        }
    }
    for (QGraphicsItem* item : items) finish_item(item, point);
    return items;
}

// Builds the geometry around (0, 0) just to count it. The result has to equal the length of the
// list add_render_point returns for the same point, since updating depends on that match.
int render_point_item_count(const RenderPoint& point)
{
    if (marker_base_shape(point.shape) == QLatin1String("circle")) return 1;
    const Point zero{0.0, 0.0};
    const int polygon_items = marker_polygon(point.shape, zero, point.radius).empty() ? 0 : 1;
    return polygon_items + static_cast<int>(marker_segments(point.shape, zero, point.radius).size());
}

bool update_render_point_items(const QList<QGraphicsItem*>& items, const RenderPoint& point)
{
    // The matching count keeps front() and at() below within range. It does not prove the item
    // types: a circle and a lone polygon both count 1, and then the cast gives null and the answer
    // is false. Some items may already have changed by then, so the caller has to replace the
    // whole list.
    if (items.size() != render_point_item_count(point)) return false;
    const Point origin = marker_origin(point);
    const QPen pen = point_pen(point);
    const QBrush brush = point_brush(point);
    if (marker_base_shape(point.shape) == QLatin1String("circle")) {
        auto* ellipse = qgraphicsitem_cast<QGraphicsEllipseItem*>(items.front());
        if (!ellipse) return false;
        ellipse->setRect(circle_rect(origin, point.radius));
        ellipse->setPen(pen);
        ellipse->setBrush(brush);
    } else {
        int item_index = 0;
        const PointList polygon = marker_polygon(point.shape, origin, point.radius);
        if (!polygon.empty()) {
            auto* polygon_item = qgraphicsitem_cast<QGraphicsPolygonItem*>(items.at(item_index));
            if (!polygon_item) return false;
            polygon_item->setPolygon(to_polygon(polygon));
            polygon_item->setPen(pen);
            polygon_item->setBrush(brush);
            ++item_index;
        }
        for (const Segment& segment : marker_segments(point.shape, origin, point.radius)) {
            auto* line_item = qgraphicsitem_cast<QGraphicsLineItem*>(items.at(item_index));
            if (!line_item) return false;
            line_item->setLine(segment.first.x, segment.first.y, segment.second.x, segment.second.y);
            line_item->setPen(pen);
            ++item_index;
        }
    }
    for (QGraphicsItem* item : items) finish_item(item, point);
    return true;
}

double render_point_hit_radius_px(const RenderPoint& point, double view_scale)
{
    double scale = std::abs(view_scale);
    // Written as a negation so that NaN also falls back to 0.001.
    if (!(scale >= 0.001)) scale = 0.001;
    const double outer_factor = marker_outer_radius_factors().value(marker_base_shape(point.shape), 1.0);
    // A triangle_up of radius 4 at scale 2 reaches 4 * 1.2 * 2 = 9.6 px and is hit within 12.6 px.
    // A circle of radius 0.5 at scale 1 would get 3.5 px and is raised to the 5 px minimum.
    const double visible_radius_px = std::max(0.0, point.radius * outer_factor * scale);
    return std::max(MINIMUM_SAMPLE_HIT_RADIUS_PX, visible_radius_px + SAMPLE_HIT_PADDING_PX);
}

namespace {

// Needs only size() and an index operator from the container, so a plain vector and
// DrawnSamplePoints go through the same search.
template <class Points>
std::optional<RenderPoint> nearest_point_in(const Points& points, Point scene_position, double view_scale)
{
    double scale = std::abs(view_scale);
    if (!(scale >= 0.001)) scale = 0.001;
    std::optional<std::size_t> best;
    double best_distance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RenderPoint point = points[i];
        // Distance runs to the marker's centre, not its edge, so a click inside a large marker
        // still picks a small one whose centre is closer.
        const double distance_px =
            std::hypot(scene_position.x - point.position.x, scene_position.y - point.position.y) * scale;
        if (distance_px > render_point_hit_radius_px(point, scale)) continue;
        // The strict comparison keeps the earlier point when two are equally far.
        if (!best || distance_px < best_distance) {
            best = i;
            best_distance = distance_px;
        }
    }
    if (!best) return std::nullopt;
    return points[*best];
}

}  // namespace

std::optional<RenderPoint> nearest_render_point(const std::vector<RenderPoint>& points, Point scene_position,
                                                double view_scale)
{
    return nearest_point_in(points, scene_position, view_scale);
}

std::optional<RenderPoint> nearest_drawn_point(const DrawnSamplePoints& points, Point scene_position,
                                               double view_scale)
{
    return nearest_point_in(points, scene_position, view_scale);
}

}  // namespace varonite
