#include "ui/multielement_sample_lines_item.h"

#include "diagrams/multielement_rendering.h"
#include "ui/diagram_view_items.h"
#include "ui/marker_drawing.h"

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
#include <functional>
#include <cmath>
#include <thread>
#include <utility>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

namespace varonite {

namespace {

// Squared distance from (px, py) to the segment from (ax, ay) along (dx, dy), whose
// squared length is given (0 for a point).
inline float squared_segment_distance(float px, float py, float ax, float ay, float dx, float dy, float length_squared)
{
    float t = length_squared > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length_squared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return ex * ex + ey * ey;
}

// The smallest rectangle holding the points (at least one).
QRectF extent(std::span<const Point> points)
{
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

StrokeCoverage::StrokeCoverage(int width, int height)
    : _width(width),
      _height(height),
      _tile_columns((width + kTile - 1) / kTile),
      _cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      _tile_full(static_cast<std::size_t>(_tile_columns) * static_cast<std::size_t>((height + kTile - 1) / kTile))
{
}

bool StrokeCoverage::tiles_full(int tile_row, int first_column, int last_column) const
{
    const int tile_height = std::min(kTile, _height - tile_row * kTile);
    for (int column = first_column; column <= last_column; ++column) {
        const int tile_width = std::min(kTile, _width - column * kTile);
        if (_tile_full[tile_index(tile_row, column)] < tile_width * tile_height) return false;
    }
    return true;
}

void StrokeCoverage::stroke(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts,
                            double half_width)
{
    in_strips([&](int begin, int end) {
        clear_rows(begin, end);
        stroke_rows(points, starts, half_width, begin, end);
    });
}

void StrokeCoverage::paint_looks(const std::vector<StrokeLook>& looks, QImage& layer)
{
    // Each strip of rows goes through every look in order on its own: the looks still
    // lie on one another in order, and the threads start once, not once per look.
    in_strips([&](int begin, int end) {
        for (const StrokeLook& look : looks) {
            clear_rows(begin, end);
            stroke_rows(look.points, look.starts, look.half_width, begin, end);
            compose_rows(layer, look.color, look.opacity, begin, end);
        }
    });
}

void StrokeCoverage::in_strips(const std::function<void(int, int)>& work)
{
    // Rows are split among a few threads, whole tiles each; each pixel keeps the largest
    // coverage any segment gives it, so the split changes nothing.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const int tile_rows = (_height + kTile - 1) / kTile;
    const int rows_per_worker = (tile_rows + static_cast<int>(workers) - 1) / static_cast<int>(workers) * kTile;
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) {
        const int begin = static_cast<int>(w) * rows_per_worker;
        const int end = std::min(_height, begin + rows_per_worker);
        if (begin < end) threads.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(_height, rows_per_worker));
    for (std::thread& thread : threads) thread.join();
}

void StrokeCoverage::clear_rows(int begin, int end)
{
    const std::size_t width = static_cast<std::size_t>(_width);
    std::fill(_cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(begin) * width),
              _cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(end) * width), std::uint8_t{0});
    // Strips start on a tile row; the last one may end inside one.
    const std::size_t first_tile = tile_index(begin / kTile, 0);
    const std::size_t last_tile = tile_index((end + kTile - 1) / kTile, 0);
    std::fill(_tile_full.begin() + static_cast<std::ptrdiff_t>(first_tile),
              _tile_full.begin() + static_cast<std::ptrdiff_t>(std::min(last_tile, _tile_full.size())), std::uint16_t{0});
}

void StrokeCoverage::stroke_rows(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts,
                                 double half_width, int row_begin, int row_end)
{
    // A pixel is covered by the part of its square within the stroke: one pixel of
    // soft edge about the round-capped outline; lines thinner than a pixel fade.
    const float radius = static_cast<float>(std::max(half_width, 0.5)) + 0.5f;
    const float strength = static_cast<float>(std::min(1.0, 2.0 * half_width)) * 255.0f;
    const auto full = static_cast<std::uint8_t>(strength + 0.5f);
    const float outer_squared = radius * radius;
    const float inner = std::max(0.0f, radius - 1.0f);
    const float inner_squared = inner * inner;
    for (std::size_t line = 0; line + 1 < starts.size(); ++line) {
        for (std::uint32_t i = starts[line] + 1; i < starts[line + 1]; ++i) {
            const float ax = static_cast<float>(points[i - 1].x()), ay = static_cast<float>(points[i - 1].y());
            const float bx = static_cast<float>(points[i].x()), by = static_cast<float>(points[i].y());
            // Clamped before the conversion: a line of a zoomed view may reach far off the grid.
            const float rows = static_cast<float>(_height);
            const float columns = static_cast<float>(_width);
            const float highest = std::clamp(std::min(ay, by) - radius, -1.0f, rows);
            const float lowest = std::clamp(std::max(ay, by) + radius, -1.0f, rows);
            const int top = std::max(row_begin, static_cast<int>(std::floor(highest)));
            const int bottom = std::min(row_end - 1, static_cast<int>(std::ceil(lowest)));
            if (top > bottom) continue;
            const float box_left = std::min(ax, bx) - radius, box_right = std::max(ax, bx) + radius;
            const float dx = bx - ax, dy = by - ay;
            const float length_squared = dx * dx + dy * dy;
            const float length = std::sqrt(length_squared);
            // Across a row the stroke spans at most this far either side of the centre line.
            const bool steep = std::abs(dy) > 1e-3f;
            const float spread = steep ? radius * length / std::abs(dy) : 0.0f;
            const float run = steep ? dx / dy : 0.0f;
            // The columns the stroke can touch on row y; both ends lie within the grid's
            // width plus a little, so truncating after clamping at zero floors them.
            const auto span = [&](int y) {
                float left = box_left, right = box_right;
                if (steep) {
                    const float centre = ax + (static_cast<float>(y) + 0.5f - ay) * run;
                    left = std::max(left, centre - spread);
                    right = std::min(right, centre + spread);
                }
                return std::pair{static_cast<int>(std::clamp(left, 0.0f, columns)),
                                 std::min(_width - 1, static_cast<int>(std::clamp(right, 0.0f, columns)) + 1)};
            };
            for (int y = top; y <= bottom;) {
                // Crowded plots cover whole tiles fully long before their last line: a
                // band of rows whose tiles are all full is passed over.
                const int band_end = std::min(bottom, y | (kTile - 1));
                const auto [first_top, last_top] = span(y);
                const auto [first_bottom, last_bottom] = span(band_end);
                if (tiles_full(y / kTile, std::min(first_top, first_bottom) / kTile,
                               std::max(last_top, last_bottom) / kTile)) {
                    y = band_end + 1;
                    continue;
                }
                for (; y <= band_end; ++y) {
                    const float cy = static_cast<float>(y) + 0.5f;
                    const auto [first, last] = span(y);
                    std::uint8_t* row = _cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
                    // Where every pixel of the row projects inside the segment, the
                    // distance is the one across the line, which moves by a fixed step
                    // from pixel to pixel; near the ends the caps need the full measure.
                    const float x0 = static_cast<float>(first) + 0.5f, x1 = static_cast<float>(last) + 0.5f;
                    const float along = (cy - ay) * dy;
                    const bool inside = length_squared > 0.0f && (x0 - ax) * dx + along >= 0.0f &&
                                        (x1 - ax) * dx + along >= 0.0f && (x0 - ax) * dx + along <= length_squared &&
                                        (x1 - ax) * dx + along <= length_squared;
                    float across = (x0 - ax) * dy - (cy - ay) * dx;
                    for (int x = first; x <= last; ++x, across += dy) {
                        if (row[x] >= full) continue;
                        const float squared =
                            inside ? across * across / length_squared
                                   : squared_segment_distance(static_cast<float>(x) + 0.5f, cy, ax, ay, dx, dy,
                                                              length_squared);
                        if (squared >= outer_squared) continue;
                        const float cover = squared <= inner_squared ? 1.0f : radius - std::sqrt(squared);
                        const auto value =
                            static_cast<std::uint8_t>(std::clamp(cover, 0.0f, 1.0f) * strength + 0.5f);
                        if (value <= row[x]) continue;
                        row[x] = value;
                        if (value >= full) ++_tile_full[tile_index(y / kTile, x / kTile)];
                    }
                }
            }
        }
    }
}

void StrokeCoverage::compose_onto(QImage& layer, const QColor& color, double opacity) const
{
    compose_rows(layer, color, opacity, 0, _height);
}

void StrokeCoverage::compose_rows(QImage& layer, const QColor& color, double opacity, int begin, int end) const
{
    // Source over, premultiplied: the look's colour at each pixel's coverage.
    const std::uint32_t alpha_scale = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
    const std::uint32_t red = static_cast<std::uint32_t>(color.red());
    const std::uint32_t green = static_cast<std::uint32_t>(color.green());
    const std::uint32_t blue = static_cast<std::uint32_t>(color.blue());
    const std::uint32_t colour_alpha = static_cast<std::uint32_t>(color.alpha());
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* row = _cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
        auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < _width; ++x) {
            if (row[x] == 0) continue;
            const std::uint32_t a = (row[x] * alpha_scale * colour_alpha + 255 * 255 / 2) / (255 * 255);
            if (a == 0) continue;
            const QRgb below = out[x];
            const std::uint32_t keep = 255 - a;
            const auto blend = [&](std::uint32_t source, std::uint32_t destination) {
                return (source * a + destination * keep + 127) / 255;
            };
            out[x] = qRgba(static_cast<int>(blend(red, static_cast<std::uint32_t>(qRed(below)))),
                           static_cast<int>(blend(green, static_cast<std::uint32_t>(qGreen(below)))),
                           static_cast<int>(blend(blue, static_cast<std::uint32_t>(qBlue(below)))),
                           static_cast<int>(a + (qAlpha(below) * keep + 127) / 255));
        }
    }
}

MultielementSampleLinesItem::MultielementSampleLinesItem()
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The exposed rectangle lets a partial repaint skip the lines outside it.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void MultielementSampleLinesItem::set_record(std::shared_ptr<const RenderedMultielementDiagram> record)
{
    QRectF bounds;
    if (record && record->sample_lines.size() > 0) {
        const MultielementSampleLines& lines = record->sample_lines;
        QRectF points = extent(record->sample_line_points(0));
        for (std::size_t line = 1; line < lines.size(); ++line) points |= extent(record->sample_line_points(line));
        double widest = 0.0;
        for (const MultielementSampleLines::Look& look : lines.looks) widest = std::max(widest, look.width);
        // A full pen width around the points covers the round caps and joins.
        const double margin = std::max(1.0, widest);
        bounds = points.adjusted(-margin, -margin, margin, margin);
    }
    if (bounds != _bounds) prepareGeometryChange();
    _bounds = bounds;
    _record = std::move(record);
    update();
}

std::size_t MultielementSampleLinesItem::line_count() const { return _record ? _record->sample_lines.size() : 0; }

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
    std::sort(order.begin(), order.end(), [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (paint_rasterized(painter, order, exposed)) return;
    for (const std::uint32_t look : order) {
        const double opacity = item_opacity(lines.looks[look].opacity);
        if (opacity >= 1.0) {
            paint_look(painter, look, exposed);
            continue;
        }
        // Drawn opaque on a layer of its own, then laid on with the look's opacity.
        QPaintDevice* device = painter->device();
        const qreal ratio = device->devicePixelRatioF();
        QImage layer(qRound(device->width() * ratio), qRound(device->height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter layer_painter(&layer);
            layer_painter.setRenderHints(painter->renderHints());
            layer_painter.setWorldTransform(painter->worldTransform());
            paint_look(&layer_painter, look, exposed);
        }
        painter->save();
        painter->resetTransform();
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawImage(QPointF(0.0, 0.0), layer);
        painter->restore();
    }
}

bool MultielementSampleLinesItem::paint_rasterized(QPainter* painter, const std::vector<std::uint32_t>& order,
                                                   const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const QTransform device_transform = painter->deviceTransform();
    // Only an unrotated view with the same scale on both axes strokes every line alike.
    if (device_transform.type() > QTransform::TxScale) return false;
    const double scale = std::abs(device_transform.m11());
    if (!(scale > 0.0) || std::abs(std::abs(device_transform.m22()) - scale) > 1e-9 * scale) return false;
    for (const MultielementSampleLines::Look& look : lines.looks)
        if (drawn_pen_style(look.line_style) != Qt::SolidLine) return false;
    QPaintDevice* device = painter->device();
    const qreal ratio = device->devicePixelRatioF();
    const QRect device_bounds(0, 0, qRound(device->width() * ratio), qRound(device->height() * ratio));
    const QRectF area = exposed.isEmpty() ? boundingRect() : exposed.intersected(boundingRect());
    const QRect target = device_transform.mapRect(area).toAlignedRect().intersected(device_bounds);
    if (target.isEmpty()) return true;

    QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    std::vector<StrokeCoverage::StrokeLook> looks;
    looks.reserve(order.size());
    for (const std::uint32_t look : order) {
        const MultielementSampleLines::Look& drawn = lines.looks[look];
        const double half_width = drawn.width * scale / 2.0;
        const double reach = half_width + 1.0;
        // The look's lines that can touch the target, in the target's pixels.
        StrokeCoverage::StrokeLook& stroked = looks.emplace_back();
        stroked.half_width = half_width;
        stroked.color = QColor(drawn.color);
        stroked.opacity = item_opacity(drawn.opacity);
        std::vector<QPointF>& points = stroked.points;
        std::vector<std::uint32_t>& starts = stroked.starts;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (lines.owner(line).look != look) continue;
            const std::span<const Point> span = _record->sample_line_points(line);
            const std::size_t first = points.size();
            double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (const Point& p : span) {
                const QPointF d = device_transform.map(QPointF(p.x, p.y)) - QPointF(target.topLeft());
                left = std::min(left, d.x());
                right = std::max(right, d.x());
                top = std::min(top, d.y());
                bottom = std::max(bottom, d.y());
                points.push_back(d);
            }
            if (right < -reach || left > target.width() + reach || bottom < -reach || top > target.height() + reach) {
                points.resize(first);
                continue;
            }
            starts.push_back(static_cast<std::uint32_t>(first));
        }
        starts.push_back(static_cast<std::uint32_t>(points.size()));
    }
    StrokeCoverage(target.width(), target.height()).paint_looks(looks, layer);
    layer.setDevicePixelRatio(ratio);
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPointF(target.topLeft()) / ratio, layer);
    painter->restore();
    return true;
}

void MultielementSampleLinesItem::paint_look(QPainter* painter, std::uint32_t look, const QRectF& exposed) const
{
    const MultielementSampleLines& lines = _record->sample_lines;
    const MultielementSampleLines::Look& drawn = lines.looks[look];
    QPen pen{QColor(drawn.color)};
    pen.setWidthF(drawn.width);
    pen.setStyle(drawn_pen_style(drawn.line_style));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const double reach = std::max(1.0, drawn.width);
    const QRectF area = exposed.isEmpty() ? QRectF() : exposed.adjusted(-reach, -reach, reach, reach);
    QPolygonF polyline;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (lines.owner(line).look != look) continue;
        const std::span<const Point> points = _record->sample_line_points(line);
        if (!area.isEmpty()) {
            const QRectF box = extent(points);
            if (box.right() < area.left() || box.left() > area.right() || box.bottom() < area.top() ||
                box.top() > area.bottom())
                continue;
        }
        polyline.resize(static_cast<qsizetype>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) polyline[static_cast<qsizetype>(i)] = QPointF(points[i].x, points[i].y);
        painter->drawPolyline(polyline);
    }
}

}  // namespace varonite
