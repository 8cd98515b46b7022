#include "ui/views/render_line_batch.h"

#include "ui/views/annotation_drawing.h"
#include "ui/views/marker_drawing.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <map>
#include <tuple>

namespace varonite {

RenderLineBatchItem::RenderLineBatchItem(const QPen& pen, double opacity)
{
    setPen(pen);
    setOpacity(item_opacity(opacity));
    setAcceptedMouseButtons(Qt::NoButton);
    // The exposed rectangle lets a partial repaint skip the lines outside it.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
}

void RenderLineBatchItem::append(const RenderPolyline& line)
{
    if (line.points.size() < 2) return;
    _starts.push_back(static_cast<int>(_points.size()));
    for (const Point& p : line.points) _points.emplace_back(p.x, p.y);
}

void RenderLineBatchItem::finish()
{
    QPainterPath path;
    path.reserve(static_cast<int>(_points.size()));
    for (std::size_t i = 0; i < _starts.size(); ++i) {
        const std::size_t begin = static_cast<std::size_t>(_starts[i]);
        const std::size_t end = i + 1 < _starts.size() ? static_cast<std::size_t>(_starts[i + 1]) : _points.size();
        path.moveTo(_points[begin]);
        for (std::size_t k = begin + 1; k < end; ++k) path.lineTo(_points[k]);
    }
    prepareGeometryChange();
    // A full pen width around the points covers square caps and joins at any angle;
    // the path item's own rectangle would stroke every line to find it.
    const double margin = std::max(1.0, pen().widthF());
    _bounds = path.controlPointRect().adjusted(-margin, -margin, margin, margin);
    setPath(path);
}

QRectF RenderLineBatchItem::boundingRect() const { return _bounds; }

QPainterPath RenderLineBatchItem::shape() const
{
    // The stroked outline of every line would cost more than the whole redraw and
    // nothing picks these lines.
    QPainterPath outline;
    outline.addRect(_bounds);
    return outline;
}

bool RenderLineBatchItem::contains(const QPointF&) const { return false; }

void RenderLineBatchItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    const double reach = std::max(1.0, pen().widthF());
    const QRectF exposed = option ? option->exposedRect.adjusted(-reach, -reach, reach, reach) : QRectF();
    for (std::size_t i = 0; i < _starts.size(); ++i) {
        const std::size_t begin = static_cast<std::size_t>(_starts[i]);
        const std::size_t end = i + 1 < _starts.size() ? static_cast<std::size_t>(_starts[i + 1]) : _points.size();
        if (!exposed.isEmpty()) {
            double left = _points[begin].x(), right = left, top = _points[begin].y(), bottom = top;
            for (std::size_t k = begin + 1; k < end; ++k) {
                left = std::min(left, _points[k].x());
                right = std::max(right, _points[k].x());
                top = std::min(top, _points[k].y());
                bottom = std::max(bottom, _points[k].y());
            }
            if (right < exposed.left() || left > exposed.right() || bottom < exposed.top() || top > exposed.bottom())
                continue;
        }
        // One path per line, as a separate item would draw it: the same stroke to the pixel.
        QPainterPath path(_points[begin]);
        for (std::size_t k = begin + 1; k < end; ++k) path.lineTo(_points[k]);
        painter->drawPath(path);
    }
}

std::vector<RenderLineBatchItem*> add_render_line_batches(QGraphicsScene* scene,
                                                          std::span<const RenderPolyline* const> lines)
{
    using Look = std::tuple<QString, double, QString, double>;
    // Styles are resolved first so that a bad one leaves the scene as it was.
    std::vector<Qt::PenStyle> styles;
    styles.reserve(lines.size());
    for (const RenderPolyline* line : lines) styles.push_back(annotation_pen_style(line->line_style));

    std::vector<RenderLineBatchItem*> items;
    std::map<Look, RenderLineBatchItem*> by_look;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const RenderPolyline& line = *lines[i];
        if (line.points.size() < 2) continue;
        RenderLineBatchItem*& item = by_look[Look{line.color, line.width, line.line_style, line.opacity}];
        if (!item) {
            QPen pen{QColor(line.color)};
            pen.setWidthF(line.width);
            pen.setStyle(styles[i]);
            item = new RenderLineBatchItem(pen, line.opacity);
            scene->addItem(item);
            items.push_back(item);
        }
        item->append(line);
    }
    for (RenderLineBatchItem* item : items) item->finish();
    return items;
}

}  // namespace varonite
