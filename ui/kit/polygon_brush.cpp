/*
 * Paints one repeating tile, colour first and hatch above it, and wraps it in a brush whose
 * transform cancels the view's zoom. Pattern metrics and geometry come from the core helpers; the
 * rounding, painting and scaling happen here.
 */
#include "ui/kit/polygon_brush.h"

#include "core/number_text.h"
#include "core/polygon_patterns.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace varonite {

QBrush polygon_fill_brush(const std::optional<QString>& fill_color, double fill_opacity, const QString& fill_pattern,
                          double fill_pattern_scale, double view_scale)
{
    const QString pattern = normalize_polygon_fill_pattern(fill_pattern);
    if (!fill_color && pattern == POLYGON_PATTERN_NONE) return QBrush(Qt::NoBrush);

    const PatternMetrics metrics = polygon_pattern_metrics(Record(fill_pattern_scale));
    // The side is a whole even number of at least 6 pixels: a tile size of 7 becomes 8, one of 3
    // becomes 6.
    int size = std::max(6, static_cast<int>(round_half_even(metrics.tile_size)));
    if (size % 2 != 0) size += 1;

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);  // ends when the block is left, also by an exception
        if (fill_color) {
            QColor color(*fill_color);
            color.setAlphaF(static_cast<float>(std::max(0.0, std::min(1.0, fill_opacity))));
            painter.fillRect(pixmap.rect(), color);
        }
        // Geometry is requested for the rounded side, not for metrics.tile_size, so it matches the
        // pixmap actually painted.
        const PatternGeometry geometry = polygon_pattern_tile_geometry(Record(pattern), static_cast<double>(size));
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen{QColor(QStringLiteral("#000000"))};
        pen.setWidth(std::max(1, static_cast<int>(round_half_even(metrics.stroke_width))));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (const PatternSegment& segment : geometry.segments) {
            painter.drawLine(QPointF(segment.start.x, segment.start.y), QPointF(segment.end.x, segment.end.y));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(QColor(QStringLiteral("#000000")));
        // An outline would widen each dot beyond its radius.
        painter.setPen(Qt::NoPen);
        for (const PatternPoint& dot : geometry.dots) {
            painter.drawEllipse(QPointF(dot.x, dot.y), metrics.dot_radius, metrics.dot_radius);
        }
    }
    QBrush brush(pixmap);
    // At view scale 2 the brush shrinks to 0.5, so a texture pixel covers one screen pixel; the
    // floor of 0.05 prevents division by zero and caps the enlargement at 20.
    const double safe_view_scale = std::max(0.05, std::abs(view_scale));
    brush.setTransform(QTransform::fromScale(1.0 / safe_view_scale, 1.0 / safe_view_scale));
    return brush;
}

}  // namespace varonite
