/*
 * Turns the render record's lines, polygons and polylines into Qt scene items and supplies the pen
 * and radius for marking a selected sample. The add_ functions build a pen from the primitive's
 * colour, width and line style, then hand the item to the scene, which owns it; a returned pointer
 * is only for further adjustment. Legend parts get fixed, very high z values, so their stacking
 * does not depend on the order in which items are added. Nothing is remembered between calls.
 */
#include "ui/views/diagram_view_items.h"

#include "core/symbols.h"
#include "ui/views/marker_drawing.h"
#include "ui/kit/polygon_brush.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

namespace varonite {

QPolygonF scene_polygon(const PointList& points)
{
    QPolygonF polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const Point& p : points) polygon.append(QPointF(p.x, p.y));
    return polygon;
}

bool is_annotation_line_kind(const QString& kind)
{
    return kind == QLatin1String("line_annotation") || kind == QLatin1String("arrow_annotation");
}

Qt::PenStyle drawn_pen_style(const QString& line_style)
{
    if (line_style == QLatin1String("dashed")) return Qt::DashLine;
    if (line_style == QLatin1String("dotted")) return Qt::DotLine;
    return Qt::SolidLine;
}

QString to_text(ActiveDiagramTool tool)
{
    switch (tool) {
    case ActiveDiagramTool::SELECT: return QStringLiteral("select");
    case ActiveDiagramTool::ADD_POLYGON: return QStringLiteral("add_polygon");
    case ActiveDiagramTool::ADD_TEXT: return QStringLiteral("add_text");
    case ActiveDiagramTool::ADD_ARROW: return QStringLiteral("add_arrow");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new tool is left out.
    return QStringLiteral("select");
}

QGraphicsLineItem* add_render_line(QGraphicsScene* scene, const RenderLine& line)
{
    QPen pen{QColor(line.color)};
    pen.setWidthF(line.width);
    pen.setStyle(drawn_pen_style(line.line_style));
    QGraphicsLineItem* item = scene->addLine(line.start.x, line.start.y, line.end.x, line.end.y, pen);
    item->setOpacity(item_opacity(line.opacity));
    // One above the 1000000 that add_render_polygon gives the legend background, so legend lines
    // show over it whichever is added first.
    if (is_legend_kind(line.kind)) item->setZValue(1000001.0);
    return item;
}

QGraphicsPolygonItem* add_render_polygon(QGraphicsScene* scene, const RenderPolygon& polygon, double view_scale)
{
    QPen pen{QColor(polygon.border_color)};
    pen.setWidthF(polygon.border_width);
    // Qt draws a pen of width 0 as a one-pixel line, so a border of width 0 needs NoPen to leave
    // no outline.
    pen.setStyle(polygon.border_width > 0.0 ? drawn_pen_style(polygon.border_style) : Qt::NoPen);
    const QBrush brush = polygon_fill_brush(polygon.fill_color, polygon.fill_opacity, polygon.fill_pattern,
                                            polygon.fill_pattern_scale, view_scale);
    QGraphicsPolygonItem* item = scene->addPolygon(scene_polygon(polygon.points), pen, brush);
    if (polygon.kind == QLatin1String("legend_background")) item->setZValue(1000000.0);
    if (!polygon.tooltip.isEmpty()) item->setToolTip(polygon.tooltip);
    return item;
}

QGraphicsPathItem* add_render_polyline(QGraphicsScene* scene, const RenderPolyline& polyline, const QString& color)
{
    // Also protects front() below, which needs at least one point. Callers must allow for the null
    // result.
    if (polyline.points.size() < 2) return nullptr;
    QPainterPath path(QPointF(polyline.points.front().x, polyline.points.front().y));
    for (std::size_t i = 1; i < polyline.points.size(); ++i) path.lineTo(polyline.points[i].x, polyline.points[i].y);
    QPen pen{QColor(color.isEmpty() ? polyline.color : color)};
    pen.setWidthF(polyline.width);
    pen.setStyle(drawn_pen_style(polyline.line_style));
    QGraphicsPathItem* item = scene->addPath(path, pen);
    item->setOpacity(item_opacity(polyline.opacity));
    if (is_legend_kind(polyline.kind)) item->setZValue(1000001.0);
    return item;
}

void add_polygon_selection_outline(QGraphicsScene* scene, const RenderPolygon& polygon, const QString& color,
                                   double extra_width)
{
    QPen outline{QColor(color)};
    // A border of 1 with an extra of 0.5 gives 1.5, raised to 2; a border of 3 with an extra of
    // 1.5 gives 4.5.
    outline.setWidthF(std::max(2.0, polygon.border_width + extra_width));
    outline.setStyle(Qt::DashLine);
    // The item keeps the default z of 0, where later items cover earlier ones, so call this after
    // adding the polygon itself.
    scene->addPolygon(scene_polygon(polygon.points), outline, QBrush(Qt::NoBrush));
}

RenderPolyline with_drawable_line_style(const RenderPolyline& polyline)
{
    RenderPolyline drawn = polyline;
    if (drawn.line_style != QLatin1String("dashed") && drawn.line_style != QLatin1String("dotted"))
        drawn.line_style = QStringLiteral("solid");
    return drawn;
}

QPen selection_halo_pen(const QString& color)
{
    QPen pen{QColor(color)};
    pen.setWidthF(SELECTION_HALO_WIDTH_PX);
    pen.setCosmetic(true);
    return pen;
}

double selection_halo_radius(const RenderPoint& point)
{
    // A shape without an entry in the table counts as factor 1.0: a radius of 5 then gives 5 + 1.5
    // = 6.5.
    const double factor = marker_outer_radius_factors().value(marker_base_shape(point.shape), 1.0);
    return point.radius * factor + SELECTION_HALO_GAP_PX;
}

}  // namespace varonite
