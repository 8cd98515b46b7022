#pragma once
// All sample markers of a ternary view as one scene item: the outline of each shape
// and size is built once and drawn at every position, so a redraw with many samples
// makes one item, not one per sample. Picking uses the view's rendered points.

#include "diagrams/render_primitives.h"

#include <QGraphicsItem>
#include <QHash>
#include <QPainterPath>

#include <vector>

namespace varonite {

class AfmMarkerLayerItem final : public QGraphicsItem {
public:
    explicit AfmMarkerLayerItem(std::vector<RenderPoint> points);

    QRectF boundingRect() const override { return _bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const std::vector<RenderPoint>& points() const { return _points; }

private:
    // Outline of a marker around (0, 0); strokes of open shapes are subpaths.
    const QPainterPath& marker_path(const QString& shape, double radius);

    std::vector<RenderPoint> _points;
    QRectF _bounds;
    QHash<QString, QPainterPath> _paths;
};

}  // namespace varonite
