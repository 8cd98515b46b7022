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
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <cmath>
#include <thread>
#include <utility>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varonite {

namespace {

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

// Raises the cells [first, end) of a row (and up to three after them, which the row's
// spare cells hold) to the cover of a segment from the origin along the unit (ux, uy)
// for `length`: `rx` and `ry` place the first cell's centre against the origin.
inline void cover_run(std::uint8_t* row, int first, int end, float rx, float ry, float ux, float uy, float length,
                      float radius, float strength)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), four = _mm_set1_ps(4.0f);
    const __m128 vux = _mm_set1_ps(ux), vuy = _mm_set1_ps(uy), vry = _mm_set1_ps(ry);
    const __m128 vry_along = _mm_set1_ps(ry * uy), vlength = _mm_set1_ps(length);
    const __m128 vradius = _mm_set1_ps(radius), vstrength = _mm_set1_ps(strength), half = _mm_set1_ps(0.5f);
    const __m128 sixteen = _mm_set1_ps(16.0f);
    const __m128i full = _mm_set1_epi8(-1);
    __m128 vrx = _mm_add_ps(_mm_set1_ps(rx), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    for (int x = first; x < end; x += 4, vrx = _mm_add_ps(vrx, four)) {
        // Sixteen full cells at once: every group of four among them stays as it is
        // (the cells past the row's end that this reads are never written from here).
        while (x < end && _mm_movemask_epi8(_mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), full)) == 0xFFFF) {
            x += 16;
            vrx = _mm_add_ps(vrx, sixteen);
        }
        if (x >= end) break;
        std::int32_t cells;
        std::memcpy(&cells, row + x, 4);
        // Crowded plots cover most cells fully long before their last line.
        if (cells == -1) continue;
        // The nearest point of the segment: the projection clamped to its ends, which
        // makes the ends round.
        const __m128 along = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(vrx, vux), vry_along), zero), vlength);
        const __m128 ex = _mm_sub_ps(vrx, _mm_mul_ps(along, vux));
        const __m128 ey = _mm_sub_ps(vry, _mm_mul_ps(along, vuy));
        const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const __m128 cover = _mm_min_ps(_mm_max_ps(_mm_sub_ps(vradius, distance), zero), one);
        __m128i value = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(cover, vstrength), half));
        value = _mm_packus_epi16(_mm_packs_epi32(value, value), value);
        cells = _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(cells), value));
        std::memcpy(row + x, &cells, 4);
    }
#else
    for (int x = first; x < end; ++x, rx += 1.0f) {
        const float along = std::min(std::max(rx * ux + ry * uy, 0.0f), length);
        const float ex = rx - along * ux, ey = ry - along * uy;
        const float cover = std::min(std::max(radius - std::sqrt(ex * ex + ey * ey), 0.0f), 1.0f);
        row[x] = std::max(row[x], static_cast<std::uint8_t>(cover * strength + 0.5f));
    }
#endif
}

// Whether the cells [first, end) of a row are all fully covered, which no segment
// changes; reads up to fifteen cells past `end`.
inline bool all_full(const std::uint8_t* row, int first, int end)
{
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi8(-1);
    for (int x = first; x < end; x += 16) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), full));
        const int wanted = end - x >= 16 ? 0xFFFF : (1 << (end - x)) - 1;
        if ((mask & wanted) != wanted) return false;
    }
    return true;
#else
    for (int x = first; x < end; ++x)
        if (row[x] != 255) return false;
    return true;
#endif
}

// Polylines given in the grid's pixels: line k runs through points[starts[k]] up to
// points[starts[k + 1]].
struct GridPolylines {
    const std::vector<QPointF>& points;
    const std::vector<std::uint32_t>& starts;

    std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
    bool may_reach(std::size_t, float, float, float) const { return true; }
    std::size_t length(std::size_t line) const { return starts[line + 1] - starts[line]; }
    void at(std::size_t line, std::size_t i, float& x, float& y) const
    {
        const QPointF& p = points[starts[line] + i];
        x = static_cast<float>(p.x());
        y = static_cast<float>(p.y());
    }
};

// A look's scene polylines, mapped to the grid point by point as they are read.
struct MappedPolylines {
    const StrokeCoverage::StrokeLook& look;

    std::size_t size() const { return look.lines.size(); }
    // False when the line lies wholly above or below the rows from `top` to `bottom`;
    // then so does each of its segments, which the same test passes over.
    bool may_reach(std::size_t line, float radius, float top, float bottom) const
    {
        const auto [highest, lowest] = look.rows[line];
        return lowest + radius > top && highest - radius < bottom;
    }
    std::size_t length(std::size_t line) const { return look.lines[line].size(); }
    void at(std::size_t line, std::size_t i, float& x, float& y) const
    {
        const Point& p = look.lines[line][i];
        x = static_cast<float>(look.scale_x * p.x + look.shift_x - look.left);
        y = static_cast<float>(look.scale_y * p.y + look.shift_y - look.top);
    }
};

}  // namespace

StrokeCoverage::StrokeCoverage(int width, int height)
    : _width(width),
      _height(height),
      _stride(static_cast<std::size_t>(width) + kPad),
      _cells(_stride * static_cast<std::size_t>(height) + kTail)
{
}

void StrokeCoverage::stroke(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts,
                            double half_width)
{
    const GridPolylines source{points, starts};
    in_strips([&](int begin, int end) {
        std::uint8_t* const cells = _cells.data() + static_cast<std::size_t>(begin) * _stride;
        std::fill(cells, cells + static_cast<std::size_t>(end - begin) * _stride, std::uint8_t{0});
        stroke_rows(source, half_width, begin, end, cells);
    });
}

namespace {

// The alpha a look lays on at full cover: 255 hides what lies below it.
std::uint32_t look_alpha_scale(double opacity)
{
    return static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

bool hides_below(const StrokeCoverage::StrokeLook& look)
{
    return look_alpha_scale(look.opacity) == 255 && look.color.alpha() == 255;
}

}  // namespace

void StrokeCoverage::paint_looks(const std::vector<StrokeLook>& looks, QImage& layer)
{
    // Each strip of rows goes through every look on its own: the threads start once,
    // not once per look. A strip keeps each look's coverage of its rows and strokes
    // the looks from the last to the first. Where a later look covers a pixel fully
    // and opaquely, the looks below cannot show: their coverage starts full there, so
    // their lines pass over it as over any full pixel. Then the looks are laid on in
    // order, and the look that hides a pixel replaces what lay there exactly.
    // The layer's pixels are taken once, here: the threads write their own rows only.
    uchar* const pixels = layer.bits();
    const qsizetype bytes_per_line = layer.bytesPerLine();
    in_strips([&](int begin, int end) {
        const std::size_t cells_per_look = static_cast<std::size_t>(end - begin) * _stride;
        std::vector<std::uint8_t> strip(cells_per_look * looks.size() + kTail);
        std::vector<std::uint8_t> hidden(cells_per_look);
        for (std::size_t k = looks.size(); k-- > 0;) {
            std::uint8_t* const cells = strip.data() + k * cells_per_look;
            std::copy(hidden.begin(), hidden.end(), cells);
            stroke_rows(MappedPolylines{looks[k]}, looks[k].half_width, begin, end, cells);
            if (k > 0 && hides_below(looks[k]))
                std::transform(cells, cells + cells_per_look, hidden.begin(),
                               [](std::uint8_t cover) { return cover == 255 ? std::uint8_t{255} : std::uint8_t{0}; });
        }
        for (std::size_t k = 0; k < looks.size(); ++k)
            compose_rows(pixels, bytes_per_line, looks[k].color, looks[k].opacity, begin, end,
                         strip.data() + k * cells_per_look);
    });
}

void StrokeCoverage::in_strips(const std::function<void(int, int)>& work)
{
    // Narrow strips of rows are handed out in turn to a few threads: a thread the
    // system holds back leaves its next strips to the others. Strips share no pixel,
    // so the split changes nothing in the picture.
    const int strips = (_height + kStrip - 1) / kStrip;
    const unsigned most = std::min(8u, static_cast<unsigned>(std::max(strips, 1)));
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, most);
    std::atomic<int> next{0};
    const auto run = [&] {
        for (int strip = next++; strip < strips; strip = next++)
            work(strip * kStrip, std::min(_height, (strip + 1) * kStrip));
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(run);
    run();
    for (std::thread& thread : threads) thread.join();
}

template <class Source>
void StrokeCoverage::stroke_rows(const Source& source, double half_width, int row_begin, int row_end,
                                 std::uint8_t* strip_cells)
{
    // Row y of the strip, with the strip's first row at strip_cells.
    std::uint8_t* const cells = strip_cells - static_cast<std::ptrdiff_t>(row_begin) * static_cast<std::ptrdiff_t>(_stride);
    // A pixel is covered by the part of its square within the stroke: one pixel of
    // soft edge about the round-capped outline; lines thinner than a pixel fade. Each
    // pixel keeps the largest cover any segment gives it, so crossings cover it once
    // and the caps of a line's segments join it round.
    const float radius = static_cast<float>(std::max(half_width, 0.5)) + 0.5f;
    const float strength = static_cast<float>(std::min(1.0, 2.0 * half_width)) * 255.0f;
    // Pixel centres of this strip lie strictly between these.
    const float strip_top = static_cast<float>(row_begin), strip_bottom = static_cast<float>(row_end);
    const float columns = static_cast<float>(_width);
    for (std::size_t line = 0; line < source.size(); ++line) {
        const std::size_t count = source.length(line);
        if (count < 2 || !source.may_reach(line, radius, strip_top, strip_bottom)) continue;
        float bx = 0.0f, by = 0.0f;
        source.at(line, 0, bx, by);
        for (std::size_t i = 1; i < count; ++i) {
            const float ax = bx, ay = by;
            source.at(line, i, bx, by);
            // Written so that a coordinate that is not a number passes the segment over.
            const float highest = std::min(ay, by) - radius, lowest = std::max(ay, by) + radius;
            if (!(lowest > strip_top && highest < strip_bottom)) continue;
            const float box_left = std::min(ax, bx) - radius, box_right = std::max(ax, bx) + radius;
            if (!(box_right > 0.0f && box_left < columns)) continue;
            const float dx = bx - ax, dy = by - ay;
            const auto length =
                static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
            if (!std::isfinite(length)) continue;
            // The unit direction (none for a point), to project pixel centres on.
            const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
            // On row y the stroke lies within `spread` of the centre line, inside the box.
            const bool steep = std::abs(dy) > 1e-3f;
            const float spread = steep ? radius * length / std::abs(dy) : 0.0f;
            const float run = steep ? dx / dy : 0.0f;
            // Rows whose pixel centres can lie within the radius, in the strip.
            const int top = std::max(row_begin, static_cast<int>(std::floor(std::max(highest - 0.5f, strip_top))));
            const int bottom =
                std::min(row_end - 1, static_cast<int>(std::ceil(std::min(lowest - 0.5f, strip_bottom))));
            for (int y = top; y <= bottom; ++y) {
                const float ry = static_cast<float>(y) + 0.5f - ay;
                float left = box_left, right = box_right;
                if (steep) {
                    const float centre = ax + ry * run;
                    left = std::max(left, centre - spread);
                    right = std::min(right, centre + spread);
                }
                // The pixels whose centres can lie between left and right (one more at
                // most); both ends are clamped before truncating, which then floors.
                const int first = static_cast<int>(std::min(std::max(left - 0.5f, 0.0f), columns));
                const int end = static_cast<int>(std::min(std::max(right + 0.5f, 0.0f), columns));
                std::uint8_t* row = cells + static_cast<std::size_t>(y) * _stride;
                if (all_full(row, first, end)) continue;
                cover_run(row, first, end, static_cast<float>(first) + 0.5f - ax, ry, ux, uy, length, radius, strength);
            }
        }
    }
}

void StrokeCoverage::compose_onto(QImage& layer, const QColor& color, double opacity) const
{
    compose_rows(layer.bits(), layer.bytesPerLine(), color, opacity, 0, _height, _cells.data());
}

void StrokeCoverage::compose_rows(uchar* pixels, qsizetype bytes_per_line, const QColor& color, double opacity,
                                  int begin, int end,
                                  const std::uint8_t* strip_cells) const
{
    // Source over, premultiplied: the look's colour at each pixel's coverage.
    const std::uint32_t alpha_scale = look_alpha_scale(opacity);
    const std::uint32_t red = static_cast<std::uint32_t>(color.red());
    const std::uint32_t green = static_cast<std::uint32_t>(color.green());
    const std::uint32_t blue = static_cast<std::uint32_t>(color.blue());
    const std::uint32_t colour_alpha = static_cast<std::uint32_t>(color.alpha());
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* row = strip_cells + static_cast<std::size_t>(y - begin) * _stride;
        auto* out = reinterpret_cast<QRgb*>(pixels + static_cast<qsizetype>(y) * bytes_per_line);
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
    // Each look's list is sized once, for all its lines.
    std::vector<std::size_t> lines_of_look(lines.looks.size());
    for (std::size_t line = 0; line < lines.size(); ++line) ++lines_of_look[lines.owner(line).look];
    for (const std::uint32_t look : order) {
        const MultielementSampleLines::Look& drawn = lines.looks[look];
        const double half_width = drawn.width * scale / 2.0;
        const double reach = half_width + 1.0;
        // The look's lines that can touch the target, in the target's pixels.
        StrokeCoverage::StrokeLook& stroked = looks.emplace_back();
        stroked.half_width = half_width;
        stroked.color = QColor(drawn.color);
        stroked.opacity = item_opacity(drawn.opacity);
        // The view neither turns nor shears: each axis is scaled and shifted.
        stroked.scale_x = device_transform.m11();
        stroked.scale_y = device_transform.m22();
        stroked.shift_x = device_transform.dx();
        stroked.shift_y = device_transform.dy();
        stroked.left = target.left();
        stroked.top = target.top();
        stroked.lines.reserve(lines_of_look[look]);
        stroked.rows.reserve(lines_of_look[look]);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (lines.owner(line).look != look) continue;
            const std::span<const Point> span = _record->sample_line_points(line);
            double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (const Point& p : span) {
                const double x = stroked.scale_x * p.x + stroked.shift_x - stroked.left;
                const double y = stroked.scale_y * p.y + stroked.shift_y - stroked.top;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            if (right < -reach || left > target.width() + reach || bottom < -reach || top > target.height() + reach)
                continue;
            stroked.lines.push_back(span);
            stroked.rows.emplace_back(static_cast<float>(top), static_cast<float>(bottom));
        }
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
