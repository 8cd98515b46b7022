/*
 * Draws a whole set of markers as one scene item. The constructor fixes the bounding rectangle
 * from the points, which stay unchanged afterwards. paint then skips points outside the exposed
 * area and gets the outline from marker_path, which builds it once per shape and radius and keeps
 * it.
 */
#include "ui/afm_marker_layer.h"

#include "core/symbols.h"
#include "diagrams/markers.h"
#include "ui/marker_drawing.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace varonite {

AfmMarkerLayerItem::AfmMarkerLayerItem(std::vector<RenderPoint> points) : _points(std::move(points))
{
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);  // paint only what is exposed
    setAcceptedMouseButtons(Qt::NoButton);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const RenderPoint& p : _points) {
        const double factor = marker_outer_radius_factors().value(marker_base_shape(p.shape), 1.5);
        // Radius 4, factor 1.5 and edge width 1 give 4 * 1.5 + 1 + 1 = 8 on each side. A point
        // with a non-finite reach or position is left out, as it would spoil the whole rectangle.
        const double reach = std::abs(p.radius) * std::max(factor, 1.0) + p.edge_width + 1.0;
        if (!std::isfinite(reach) || !std::isfinite(p.position.x) || !std::isfinite(p.position.y)) continue;
        // The first usable point sets the box, so the zeros above cannot stretch it to the origin;
        // without one, the box stays empty at (0, 0).
        if (first) {
            left = p.position.x - reach, right = p.position.x + reach;
            top = p.position.y - reach, bottom = p.position.y + reach;
            first = false;
            continue;
        }
        left = std::min(left, p.position.x - reach);
        right = std::max(right, p.position.x + reach);
        top = std::min(top, p.position.y - reach);
        bottom = std::max(bottom, p.position.y + reach);
    }
    _bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
}

const QPainterPath& AfmMarkerLayerItem::marker_path(const QString& shape, double radius)
{
    // 17 significant digits tell any two different radii apart.
    const QString key = shape + u'|' + QString::number(radius, 'g', 17);
    auto it = _paths.find(key);
    if (it != _paths.end()) return *it;
    QPainterPath path;
    const Point origin{0.0, 0.0};
    if (marker_base_shape(shape) == QLatin1String("circle")) {
        path.addEllipse(QPointF(0.0, 0.0), radius, radius);
    } else {
        const PointList polygon = marker_polygon(shape, origin, radius);
        if (!polygon.empty()) {
            QPolygonF outline;
            for (const Point& p : polygon) outline.append(QPointF(p.x, p.y));
            path.addPolygon(outline);
            path.closeSubpath();
        }
        for (const auto& segment : marker_segments(shape, origin, radius)) {
            path.moveTo(segment.first.x, segment.first.y);
            path.lineTo(segment.second.x, segment.second.y);
        }
    }
    // The reference holds only until the next insertion; paint copies the path at once through
    // translated().
    return *_paths.insert(key, path);
}

void AfmMarkerLayerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF exposed = option ? option->exposedRect : _bounds;
    // setOpacity replaces the value, so each marker starts from the opacity found on entry;
    // otherwise the markers would fade one after another.
    const double base_opacity = painter->opacity();
    for (const RenderPoint& p : _points) {
        const double reach = std::abs(p.radius) * 2.0 + p.edge_width + 1.0;
        if (!exposed.intersects(QRectF(p.position.x - reach, p.position.y - reach, 2 * reach, 2 * reach))) continue;
        painter->setPen(point_pen(p));
        painter->setBrush(point_brush(p));
        painter->setOpacity(base_opacity * item_opacity(p.opacity));
        painter->drawPath(marker_path(p.shape, p.radius).translated(p.position.x, p.position.y));
    }
    painter->setOpacity(base_opacity);
}

}  // namespace varonite
