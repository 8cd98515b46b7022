#pragma once
// The on-screen fill of a polygon: the fill colour at its opacity with the hatch
// pattern drawn over it in black, as a texture whose pixels stay one screen pixel at
// every zoom.

#include <QBrush>
#include <QString>

#include <optional>

namespace varonite {

// No colour and no pattern give Qt::NoBrush; anything else a texture brush scaled by
// 1 / max(0.05, |view_scale|).
QBrush polygon_fill_brush(const std::optional<QString>& fill_color, double fill_opacity, const QString& fill_pattern,
                          double fill_pattern_scale = 1.0, double view_scale = 1.0);

}  // namespace varonite
