#include "core/symbols.h"

#include "core/text_utils.h"

namespace varonite {

const QStringList& marker_shapes()
{
    static const QStringList shapes = {
        "circle_hollow", "circle", "square_hollow", "square", "triangle_up_hollow", "triangle_up",
        "triangle_down_hollow", "triangle_down", "triangle_left_hollow", "triangle_left",
        "triangle_right_hollow", "triangle_right", "diamond_hollow", "diamond", "pentagon_hollow",
        "pentagon", "hexagon_hollow", "hexagon", "star_hollow", "star", "cross", "plus", "cross_thick",
        "x", "x_thick",
    };
    return shapes;
}

std::optional<QString> SampleStyleOverride::normalized_shape() const
{
    if (!marker_shape) return std::nullopt;
    const QString shape = trim_text(*marker_shape).toLower();
    return marker_shapes().contains(shape) ? shape : DEFAULT_MARKER_SHAPE;
}

std::optional<QString> SampleStyleOverride::normalized_color() const
{
    if (!marker_color) return std::nullopt;
    QString color = trim_text(*marker_color);
    if (color.isEmpty()) return DEFAULT_MARKER_COLOR;
    if (!color.startsWith(u'#')) color.prepend(u'#');
    if (color.size() != 7) return DEFAULT_MARKER_COLOR;
    for (qsizetype i = 1; i < 7; ++i) {
        const QChar c = color[i];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return DEFAULT_MARKER_COLOR;
    }
    return color.toLower();
}

}  // namespace varonite
