#include "diagrams/render_primitives.h"

#include "core/text_utils.h"

#include <algorithm>
#include <cmath>

namespace varonite {

bool RenderImage::crops() const
{
    if (!source_rect || !source_size) return false;
    const double crop_width = source_rect->right - source_rect->left;
    const double crop_height = source_rect->bottom - source_rect->top;
    return crop_width > 0.0 && crop_height > 0.0 && source_size->first > 0 && source_size->second > 0;
}

RenderLegendEntry RenderLegendEntry::header(const QString& label)
{
    RenderLegendEntry entry;
    entry.label = label;
    entry.kind = QStringLiteral("header");
    return entry;
}

bool is_legend_kind(const QString& kind)
{
    return kind.startsWith(QLatin1String("legend"));
}

std::optional<std::pair<double, double>> line_style_dash_pattern(const QString& line_style)
{
    if (line_style == QLatin1String("dashed")) return std::pair{8.0, 5.0};
    if (line_style == QLatin1String("dotted")) return std::pair{2.0, 4.0};
    return std::nullopt;
}

QString normalized_fill_pattern(const QString& pattern)
{
    static const QStringList known = {
        QStringLiteral("none"),       QStringLiteral("diagonal_forward"), QStringLiteral("diagonal_backward"),
        QStringLiteral("diagonal_cross"), QStringLiteral("horizontal"),   QStringLiteral("vertical"),
        QStringLiteral("grid"),       QStringLiteral("dots"),
    };
    const QString folded = casefold(trim_text(pattern));
    return known.contains(folded) ? folded : QStringLiteral("none");
}

double normalized_fill_pattern_scale(double scale)
{
    if (std::isnan(scale)) return 1.0;
    return std::clamp(scale, 0.5, 4.0);
}

PointList arrow_head_polygon(const PointList& points, double size)
{
    if (points.size() < 2 || !(size > 0.0)) return {};
    const Point tip = points.back();
    // Trailing copies of the end point carry no direction: walk back to the first
    // point that differs from the tip.
    const Point* start = nullptr;
    for (auto it = points.rbegin() + 1; it != points.rend(); ++it) {
        if (it->x != tip.x || it->y != tip.y) {
            start = &*it;
            break;
        }
    }
    if (start == nullptr) return {};
    const double dx = tip.x - start->x;
    const double dy = tip.y - start->y;
    const double length = std::hypot(dx, dy);
    if (length <= 1e-9) return {};
    const double ux = dx / length;
    const double uy = dy / length;
    const double head_length = std::max(2.0, size);
    const double half_width = head_length * 0.42;
    const Point base{tip.x - ux * head_length, tip.y - uy * head_length};
    const Point offset{-uy * half_width, ux * half_width};
    return {tip, Point{base.x + offset.x, base.y + offset.y}, Point{base.x - offset.x, base.y - offset.y}};
}

bool RenderedDiagram::draws_samples() const
{
    const auto is_sample_point = [](const RenderPoint& point) {
        return !point.sample_id.isEmpty() || point.kind == QLatin1String("sample");
    };
    if (std::any_of(points.begin(), points.end(), is_sample_point)) return true;
    const auto is_sample_kind = [](const QString& kind) { return kind.contains(QLatin1String("sample")); };
    if (std::any_of(polylines.begin(), polylines.end(), [&](const RenderPolyline& line) { return is_sample_kind(line.kind); }))
        return true;
    return std::any_of(polygons.begin(), polygons.end(),
                       [&](const RenderPolygon& polygon) { return is_sample_kind(polygon.kind); });
}

}  // namespace varonite
