#pragma once
// The sample lines of a REE or spider view as one scene item that paints straight from
// the render record's flat arrays: no path or item per line, nothing copied out of
// the record, lines outside the exposed rectangle skipped. The painted layer is kept
// per zoom (device-coordinate cache), so a selection change, a tooltip or a scroll of
// the page does not stroke a hundred thousand lines again.

#include "diagrams/render_primitives.h"
#include "ui/views/stroke_coverage.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QImage;
class QPainter;
class QStyleOptionGraphicsItem;
class QWidget;

namespace varonite {

struct RenderedMultielementDiagram;

class MultielementSampleLinesItem final : public QGraphicsItem {
public:
    MultielementSampleLinesItem();

    // Draws the record's flat sample lines from now on; the item keeps the record alive.
    void set_record(std::shared_ptr<const RenderedMultielementDiagram> record);
    std::size_t line_count() const;

    QRectF boundingRect() const override { return _bounds; }
    // Nothing picks these lines through the scene: the view measures the distance to
    // each line itself, within a tolerance in pixels.
    QPainterPath shape() const override;
    bool contains(const QPointF&) const override { return false; }
    // Opaque lines one over another in render order, whatever their look, as the
    // writers draw them. Where a look is translucent: looks in the order of their
    // colour, width, style and opacity, each look's lines in render order, a
    // translucent look drawn whole and then faded, so its own lines do not darken
    // where they cross.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Every look through StrokeCoverage onto one layer; false, having drawn nothing, when
    // the view rotates or stretches one axis more than the other, or a look is dashed.
    bool paint_rasterized(QPainter* painter, const std::vector<std::uint32_t>& order, const QRectF& exposed) const;
    // One look through the painter's own stroker; kEveryLook: every line in render
    // order, each with its own look's pen.
    static constexpr std::uint32_t kEveryLook = UINT32_MAX;
    void paint_look(QPainter* painter, std::uint32_t look, const QRectF& exposed) const;

    std::shared_ptr<const RenderedMultielementDiagram> _record;
    QRectF _bounds;
};

}  // namespace varonite
