#pragma once
// Marker symbols: shapes, colours, the style of a sample group or legend category,
// a sample's own style override and the resolved marker of a sample.

#include <QString>
#include <QStringList>

#include <optional>

namespace varonite {

inline const QString DEFAULT_GROUP_NAME = QStringLiteral("Samples");
inline const QString DEFAULT_MARKER_SHAPE = QStringLiteral("circle");
inline const QString DEFAULT_MARKER_COLOR = QStringLiteral("#2563eb");

// The 25 accepted marker shape names, in order.
const QStringList& marker_shapes();

struct GroupStyle {
    QString group_name;
    QString legend_label;
    QString marker_shape = DEFAULT_MARKER_SHAPE;
    QString marker_color = DEFAULT_MARKER_COLOR;
    bool visible_in_legend = true;
    int order = 0;
    std::optional<QString> supergroup;
    bool draw_line = true;
    bool hide_point_symbol = false;

    bool operator==(const GroupStyle&) const = default;
};

struct SampleStyleOverride {
    std::optional<QString> marker_shape;
    std::optional<QString> marker_color;
    std::optional<bool> draw_line;
    std::optional<bool> hide_point_symbol;

    // The shape trimmed and lower-cased when it is a known shape, else "circle".
    std::optional<QString> normalized_shape() const;
    // "#rrggbb" lower-cased, or the default colour for anything unreadable.
    std::optional<QString> normalized_color() const;
    bool is_empty() const
    {
        return !marker_shape && !marker_color && !draw_line && !hide_point_symbol;
    }

    bool operator==(const SampleStyleOverride&) const = default;
};

struct ResolvedMarkerStyle {
    QString marker_shape;
    QString marker_color;
    bool draw_line = true;
    bool hide_point_symbol = false;

    bool operator==(const ResolvedMarkerStyle&) const = default;
};

}  // namespace varonite
