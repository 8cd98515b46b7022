/*
 * Turns a rendered polyline into separate scene items that share one path and one head polygon.
 * The items are added as line, head, then selection outlines, so the outlines are painted on top.
 * The scene owns the items; the returned list only lets the caller find them again.
 */
#include "ui/views/annotation_drawing.h"

#include "core/errors.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

namespace varonite {

Qt::PenStyle annotation_pen_style(const QString& line_style)
{
    // The match is exact and case-sensitive, so "Solid" is refused as well.
    if (line_style == QLatin1String("solid")) return Qt::SolidLine;
    if (line_style == QLatin1String("dashed")) return Qt::DashLine;
    if (line_style == QLatin1String("dotted")) return Qt::DotLine;
    throw InvalidValueError(QStringLiteral("Unsupported line style: %1").arg(line_style));
}

QList<QGraphicsItem*> add_annotation_polyline(QGraphicsScene* scene, const RenderPolyline& line,
                                              const AnnotationPolylineOptions& options)
{
    QList<QGraphicsItem*> items;
    if (line.points.size() < 2) return items;
    QPainterPath path(QPointF(line.points.front().x, line.points.front().y));
    for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i].x, line.points[i].y);

    QPen line_pen{QColor(line.color)};
    line_pen.setWidthF(line.width);
    // Resolved before the first item goes into the scene, so a bad style adds nothing.
    line_pen.setStyle(annotation_pen_style(line.line_style));
    items.append(scene->addPath(path, line_pen));

    QPolygonF head;
    for (const Point& p : arrow_head_polygon(line.points, line.arrow_head_size)) head.append(QPointF(p.x, p.y));
    // The head is filled without a pen, so its size is that of the polygon and does not grow with
    // the line width.
    if (!head.isEmpty()) items.append(scene->addPolygon(head, QPen(Qt::NoPen), QBrush(QColor(line.color))));

    if (options.selected) {
        QPen selection_pen{QColor(options.selection_color)};
        // The outline is 2 wider than the line but at least 3: a width of 4 gives 6, and 0.5 gives
        // 3 instead of 2.5.
        selection_pen.setWidthF(std::max(3.0, line.width + 2.0));
        selection_pen.setStyle(Qt::DashLine);
        items.append(scene->addPath(path, selection_pen));
        // No brush here, so the filled head stays visible inside its outline.
        if (!head.isEmpty()) items.append(scene->addPolygon(head, selection_pen, QBrush(Qt::NoBrush)));
    }
    return items;
}

}  // namespace varonite
