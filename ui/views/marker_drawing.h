#pragma once
// Rendered markers as scene items, their in-place update during a live resize, and
// the hit test that finds the sample under a click.

#include "diagrams/render_primitives.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QBrush;
class QGraphicsItem;
class QGraphicsScene;
class QPen;

namespace varonite {

class DrawnSamplePoints;

// How far beyond `radius` each base shape's outline reaches.
const QHash<QString, double>& marker_outer_radius_factors();
inline constexpr double SAMPLE_HIT_PADDING_PX = 3.0;
inline constexpr double MINIMUM_SAMPLE_HIT_RADIUS_PX = 5.0;
inline constexpr double LEGEND_MARKER_Z_VALUE = 1000002.0;

// Item data slots every marker item carries.
inline constexpr int MARKER_KIND_DATA_SLOT = 1;
inline constexpr int MARKER_SAMPLE_ID_DATA_SLOT = 2;

QPen point_pen(const RenderPoint& point);
QBrush point_brush(const RenderPoint& point);
// Clamped into 0..1; NaN gives 1.0.
double item_opacity(double value);

// Adds the marker's items to the scene (which owns them); returns them in creation
// order. Legend markers are built around (0, 0), placed at their position and keep
// their pixel size at any zoom.
QList<QGraphicsItem*> add_render_point(QGraphicsScene* scene, const RenderPoint& point);
int render_point_item_count(const RenderPoint& point);
// Reuses the items of an earlier add_render_point for a point of the same kind.
// False when the items cannot show it (the caller then rebuilds them).
bool update_render_point_items(const QList<QGraphicsItem*>& items, const RenderPoint& point);

// The marker whose hit circle (its drawn size at this zoom plus a small screen
// allowance) holds the scene position, nearest first; the earlier one on a tie.
std::optional<RenderPoint> nearest_render_point(const std::vector<RenderPoint>& points, Point scene_position,
                                                double view_scale);
// The same search over the points a view draws.
std::optional<RenderPoint> nearest_drawn_point(const DrawnSamplePoints& points, Point scene_position,
                                               double view_scale);
// The hit radius in device pixels, shared with the selection ring placement.
double render_point_hit_radius_px(const RenderPoint& point, double view_scale);

}  // namespace varonite
