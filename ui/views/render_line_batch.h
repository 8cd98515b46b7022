#pragma once
// Plain render lines (projection lines, field boundaries, grid lines drawn as
// polylines) gathered into one scene item per look. Tens of thousands of sample
// lines would otherwise be as many scene items, and building and clearing those
// dominates a redraw.

#include "diagrams/render_primitives.h"

#include <QGraphicsPathItem>
#include <QPointF>
#include <QRectF>

#include <span>
#include <vector>

class QGraphicsScene;

namespace varonite {

// The lines of one look (colour, width, line style, opacity). It is a path item, so
// its pen and path read as those of a single line would, but it paints every line on
// its own and in the order given: dash patterns restart per line and translucent
// lines that cross still darken where they overlap, as separate items did. It never
// takes part in hit testing: these lines are not pickable.
class RenderLineBatchItem : public QGraphicsPathItem {
public:
    RenderLineBatchItem(const QPen& pen, double opacity);

    void append(const RenderPolyline& line);
    // Builds the path (and so the bounding rectangle) from the appended lines.
    void finish();
    int line_count() const { return static_cast<int>(_starts.size()); }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::vector<QPointF> _points;
    std::vector<int> _starts;  // first point of each line in _points
    QRectF _bounds;
};

// Adds the lines, one batch item per look, each placed where the first line of its
// look comes in the drawing order. Lines with fewer than two points add nothing; an
// unknown line style raises InvalidValueError before any item is added.
std::vector<RenderLineBatchItem*> add_render_line_batches(QGraphicsScene* scene,
                                                          std::span<const RenderPolyline* const> lines);

}  // namespace varonite
