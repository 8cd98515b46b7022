/*
 * Draws all sample lines of a multielement diagram as a single graphics item. set_record takes
 * shared ownership of the record and works out the bounds; paint reads both. Painting first tries
 * paint_rasterized, which strokes the lines into an image through StrokeCoverage. When the view or
 * a line style rules that out, paint_look draws polylines with QPainter, through an extra layer
 * for translucent looks. Each line names its look by index, and the looks hold the colour, width,
 * style and opacity.
 */
#include "ui/views/multielement_sample_lines_item.h"

#include "diagrams/multielement_rendering.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"
#include "ui/views/diagram_view_items.h"
#include "ui/views/marker_drawing.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <cmath>
#include <utility>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace varonite {

namespace {

// Fewer lines than this a stretch: threads would not pay for themselves.
constexpr std::size_t kLinesPerStretch = 8192;

// The smallest rectangle holding the points (at least one).
QRectF extent(const LinePoints& points)
{
    // Starting from the first point is what makes an empty line invalid here. A line of one point
    // gives a rectangle of zero width and height.
    const Point first = points[0];
    double left = first.x, right = left, top = first.y, bottom = top;
    points.each([&](const Point& p) __attribute__((always_inline)) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    });
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

MultielementSampleLinesItem::MultielementSampleLinesItem()
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The exposed rectangle lets a partial repaint skip the lines outside it.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    // The painted pixels are kept and reused, so new content shows only after the update() call in
    // set_record.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

// A null record or one without lines leaves the bounds empty.
void MultielementSampleLinesItem::set_record(std::shared_ptr<const RenderedMultielementDiagram> record)
{
    QRectF bounds;
    if (record && record->sample_lines.size() > 0) {
        const MultielementSampleLines& lines = record->sample_lines;
        // The lines' extents joined (one of a single point adds nothing, as a null
        // rectangle adds nothing to a union): a million of them in stretches side by side.
        struct Edges {
            // The reversed infinities are the neutral start for min and max: a stretch that joins
            // nothing changes nothing when merged, and left > right marks the empty result.
            double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            void join(const QRectF& box)
            {
                // Null means both width and height are zero. A horizontal line has zero height but
                // some width, so it still counts.
                if (box.isNull()) return;
                left = std::min(left, box.left());
                top = std::min(top, box.top());
                right = std::max(right, box.right());
                bottom = std::max(bottom, box.bottom());
            }
        };
        const std::size_t stretches = balanced_stretches_for(lines.size(), kLinesPerStretch);
        // Each stretch writes only its own element, so the threads need no lock; the parts are
        // merged afterwards on the calling thread.
        std::vector<Edges> joined(stretches);
        run_in_stretches(lines.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            for (std::size_t line = begin; line < end; ++line) joined[k].join(extent(record->sample_line_points(line)));
        });
        Edges all;
        for (const Edges& part : joined) {
            all.left = std::min(all.left, part.left);
            all.top = std::min(all.top, part.top);
            all.right = std::max(all.right, part.right);
            all.bottom = std::max(all.bottom, part.bottom);
        }
        const QRectF points = all.left <= all.right ? QRectF(QPointF(all.left, all.top), QPointF(all.right, all.bottom))
                                                    : QRectF();
        double widest = 0.0;
        for (const MultielementSampleLines::Look& look : lines.looks) widest = std::max(widest, look.width);
        // A full pen width around the points covers the round caps and joins.
        const double margin = std::max(1.0, widest);
        bounds = points.adjusted(-margin, -margin, margin, margin);
    }
    // Has to run before _bounds changes, because the scene must still be able to read the old
    // rectangle to repaint and reindex the item.
    if (bounds != _bounds) prepareGeometryChange();
    _bounds = bounds;
    _record = std::move(record);
    // Needed even when the bounds stay equal, since the new record may differ in colours or in
    // points inside them.
    update();
}

std::size_t MultielementSampleLinesItem::line_count() const { return _record ? _record->sample_lines.size() : 0; }

// An empty shape keeps lookups by item shape from finding the lines, so they do not cover the
// markers beneath or above them in a hit test.
QPainterPath MultielementSampleLinesItem::shape() const { return {}; }

void MultielementSampleLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!_record) return;
    const MultielementSampleLines& lines = _record->sample_lines;
    std::vector<std::uint32_t> order(lines.looks.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto key = [&lines](std::uint32_t i) {
        const MultielementSampleLines::Look& look = lines.looks[i];
        return std::tie(look.color, look.width, look.line_style, look.opacity);
    };
    // Sorting by colour, width, style and opacity makes the layering of looks depend on their
    // appearance, not on their index in the record. The keys are tuples of references into the
    // record, which stays alive throughout.
    std::sort(order.begin(), order.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    // Without an option the rectangle is empty, which both painting paths read as no restriction.
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (paint_rasterized(painter, order, exposed)) return;
    // Opaque lines are drawn one by one in render order, as the writers draw them.
    if (std::all_of(lines.looks.begin(), lines.looks.end(),
                    [](const MultielementSampleLines::Look& look) { return item_opacity(look.opacity) >= 1.0; })) {
        paint_look(painter, kEveryLook, exposed);
        return;
    }
    // As soon as one look is translucent, painting goes look by look in sorted order, the opaque
    // looks included, so render order holds only within a look.
    for (const std::uint32_t look : order) {
        const double opacity = item_opacity(lines.looks[look].opacity);
        if (opacity >= 1.0) {
            paint_look(painter, look, exposed);
            continue;
        }
        // Drawn opaque on a layer of its own, then laid on with the look's opacity.
        QPaintDevice* device = painter->device();
        const qreal ratio = device->devicePixelRatioF();
        // The layer makes crossings within a look even. Two strokes drawn directly at opacity 0.5
        // would reach 0.75 where they cross; drawn opaque and laid on once, they stay at 0.5.
        QImage layer(qRound(device->width() * ratio), qRound(device->height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is drawn onto the real device.
            QPainter layer_painter(&layer);
            layer_painter.setRenderHints(painter->renderHints());
            layer_painter.setWorldTransform(painter->worldTransform());
            paint_look(&layer_painter, look, exposed);
        }
        painter->save();
        // The layer is already in device position, so the view's transform must not apply a second
        // time.
        painter->resetTransform();
        // Multiplied with the painter's current opacity, so an item at 0.5 with a look of 0.4 is
        // laid on at 0.2.
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawImage(QPointF(0.0, 0.0), layer);
        painter->restore();
    }
}

// False means nothing was drawn and paint must use QPainter instead; true means the job is done,
// including when no pixel of the target is visible.
bool MultielementSampleLinesItem::paint_rasterized(QPainter* painter, const std::vector<std::uint32_t>& order,
                                                   const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const QTransform device_transform = painter->deviceTransform();
    // Only an unrotated view with the same scale on both axes strokes every line alike.
    if (device_transform.type() > QTransform::TxScale) return false;
    const double scale = std::abs(device_transform.m11());
    // The negated test also rejects a NaN scale. Absolute values allow a mirrored axis, and the
    // tolerance is relative: at scale 2 the two axes may differ by 2e-9.
    if (!(scale > 0.0) || std::abs(std::abs(device_transform.m22()) - scale) > 1e-9 * scale) return false;
    // No dash pattern is passed to StrokeCoverage, so a single look that is not solid sends the
    // whole record to the other path.
    for (const MultielementSampleLines::Look& look : lines.looks)
        if (drawn_pen_style(look.line_style) != Qt::SolidLine) return false;
    QPaintDevice* device = painter->device();
    const qreal ratio = device->devicePixelRatioF();
    const QRect device_bounds(0, 0, qRound(device->width() * ratio), qRound(device->height() * ratio));
    const QRectF area = exposed.isEmpty() ? boundingRect() : exposed.intersected(boundingRect());
    // toAlignedRect rounds outwards, keeping pixels that are only partly covered at the edge. The
    // layer then spans just this rectangle, and later pixel coordinates count from its top left
    // corner.
    const QRect target = device_transform.mapRect(area).toAlignedRect().intersected(device_bounds);
    if (target.isEmpty()) return true;

    QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    std::vector<StrokeCoverage::StrokeLook> looks;
    looks.reserve(order.size());
    // Each look's list is sized once, for all its lines; then one pass over the lines
    // hands each to its look, in render order.
    std::vector<std::size_t> lines_of_look(lines.looks.size());
    for (std::size_t line = 0; line < lines.size(); ++line) ++lines_of_look[lines.owner(line).look];
    // Maps a look's index in the record to its position in `looks`, which follows the sorted
    // order. With order 2, 0, 1, look 2 has place 0, look 0 place 1 and look 1 place 2.
    std::vector<std::size_t> place_of_look(lines.looks.size());
    for (const std::uint32_t look : order) {
        const MultielementSampleLines::Look& drawn = lines.looks[look];
        place_of_look[look] = looks.size();
        StrokeCoverage::StrokeLook& stroked = looks.emplace_back();
        // Converted to device pixels: a width of 1.5 at scale 4 gives a half width of 3.
        stroked.half_width = drawn.width * scale / 2.0;
        stroked.color = QColor(drawn.color);
        stroked.opacity = item_opacity(drawn.opacity);
        // The view neither turns nor shears: each axis is scaled and shifted.
        stroked.scale_x = device_transform.m11();
        stroked.scale_y = device_transform.m22();
        stroked.shift_x = device_transform.dx();
        stroked.shift_y = device_transform.dy();
        stroked.left = target.left();
        stroked.top = target.top();
    }
    // Opaque looks of one width are laid line over line in render order, as the
    // writers paint them: the twelve groups of a compilation mix as the export shows
    // them, the last line drawn on top, not each group over the one before it.
    const bool stacked = StrokeCoverage::stacks(looks);
    // The stacked path fills one common list instead, so these stay empty there.
    if (!stacked)
        for (const std::uint32_t look : order) {
            looks[place_of_look[look]].lines.reserve(lines_of_look[look]);
            looks[place_of_look[look]].rows.reserve(lines_of_look[look]);
        }
    // The look's lines that can touch the target, with their rows in the target's
    // pixels: a million lines' extents are found side by side, then handed out in order.
    struct Reach {
        float top = 0.0f, bottom = 0.0f;
        bool touches = false;
    };
    // One slot for each line, made in advance, lets the threads write without a lock; `looks` is
    // only read meanwhile.
    std::vector<Reach> reaches(lines.size());
    run_in_stretches(lines.size(), balanced_stretches_for(lines.size(), kLinesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t line = begin; line < end; ++line) {
                             const StrokeCoverage::StrokeLook& stroked = looks[place_of_look[lines.owner(line).look]];
                             // Half the stroke plus one spare pixel. With a half width of 3 the
                             // reach is 4, so a line ending at x = -5 is dropped and one ending at
                             // x = -3 is kept.
                             const double reach = stroked.half_width + 1.0;
                             double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
                             _record->sample_line_points(line).each([&](const Point& p) __attribute__((always_inline)) {
                                 const double x = stroked.scale_x * p.x + stroked.shift_x - stroked.left;
                                 const double y = stroked.scale_y * p.y + stroked.shift_y - stroked.top;
                                 left = std::min(left, x);
                                 right = std::max(right, x);
                                 top = std::min(top, y);
                                 bottom = std::max(bottom, y);
                             });
                             // The stored rows are those of the points alone, without the stroke's
                             // half width.
                             reaches[line] = {static_cast<float>(top), static_cast<float>(bottom),
                                              !(right < -reach || left > target.width() + reach || bottom < -reach ||
                                                top > target.height() + reach)};
                         }
                     });
    if (stacked) {
        std::vector<StrokeCoverage::StackedLine> in_order;
        in_order.reserve(lines.size());
        // Runs on one thread and by line index, because the position in this list decides which
        // line ends up on top.
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (!reaches[line].touches) continue;
            in_order.push_back({_record->sample_line_points(line),
                                static_cast<std::uint32_t>(place_of_look[lines.owner(line).look])});
        }
        StrokeCoverage(target.width(), target.height()).paint_stacked(looks, in_order, layer);
    } else {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (!reaches[line].touches) continue;
            StrokeCoverage::StrokeLook& stroked = looks[place_of_look[lines.owner(line).look]];
            // Lines and rows are appended together, so the same index in both lists belongs to the
            // same line.
            stroked.lines.push_back(_record->sample_line_points(line));
            stroked.rows.emplace_back(reaches[line].top, reaches[line].bottom);
        }
        StrokeCoverage(target.width(), target.height()).paint_looks(looks, layer);
    }
    // Set only now, so that the stroking above works in plain device pixels.
    layer.setDevicePixelRatio(ratio);
    painter->save();
    painter->resetTransform();
    // The painter counts in logical units after the reset: a target starting at pixel 301 with
    // ratio 2 goes to 150.5. Converting to QPointF first keeps that half.
    painter->drawImage(QPointF(target.topLeft()) / ratio, layer);
    painter->restore();
    return true;
}

// Given kEveryLook, draws all lines in render order and changes pens as it goes; given an index,
// draws just that look's lines. The marker value must therefore differ from every valid look
// index.
void MultielementSampleLinesItem::paint_look(QPainter* painter, std::uint32_t look, const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const auto pen_of = [&lines](std::uint32_t index) {
        const MultielementSampleLines::Look& drawn = lines.looks[index];
        QPen pen{QColor(drawn.color)};
        pen.setWidthF(drawn.width);
        pen.setStyle(drawn_pen_style(drawn.line_style));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    };
    // One pen for each look, built before the loop, spares building one for each line.
    std::vector<QPen> pens;
    double widest = 0.0;
    if (look == kEveryLook) {
        for (std::uint32_t k = 0; k < lines.looks.size(); ++k) {
            pens.push_back(pen_of(k));
            widest = std::max(widest, lines.looks[k].width);
        }
    } else {
        painter->setPen(pen_of(look));
        widest = lines.looks[look].width;
    }
    painter->setBrush(Qt::NoBrush);
    // In the mixed case the widest look sets the margin for all lines. A thin line just outside
    // may then be drawn needlessly, but a wide one is not cut off.
    const double reach = std::max(1.0, widest);
    const QRectF area = exposed.isEmpty() ? QRectF() : exposed.adjusted(-reach, -reach, reach, reach);
    QPolygonF polyline;
    std::uint32_t pen_look = kEveryLook;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::uint32_t own = lines.owner(line).look;
        if (look != kEveryLook && own != look) continue;
        const LinePoints points = _record->sample_line_points(line);
        if (!area.isEmpty()) {
            const QRectF box = extent(points);
            // Compared edge by edge because QRectF::intersects reports false for a rectangle of
            // zero width or height, which would lose horizontal and vertical lines.
            if (box.right() < area.left() || box.left() > area.right() || box.bottom() < area.top() ||
                box.top() > area.bottom())
                continue;
        }
        // The same polygon serves all lines, which avoids a new allocation for each; the resize
        // drops leftover points of a longer line before the rest are overwritten.
        polyline.resize(static_cast<qsizetype>(points.size()));
        qsizetype at = 0;
        points.each([&](const Point& p) __attribute__((always_inline)) { polyline[at++] = QPointF(p.x, p.y); });
        // Neighbouring lines of the same look share one setPen call. The start value matches no
        // look, so the first line drawn sets its pen.
        if (look == kEveryLook && own != pen_look) {
            painter->setPen(pens[own]);
            pen_look = own;
        }
        painter->drawPolyline(polyline);
    }
}

}  // namespace varonite
