#pragma once
// Pieces every interactive diagram view shares: the active creation tool, the
// selection halo's look, and the scene items for straight render lines and polygons
// drawn as the writers draw them.

#include "diagrams/render_primitives.h"

#include <QString>
#include <qnamespace.h>

class QGraphicsLineItem;
class QGraphicsPathItem;
class QPolygonF;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QPen;

namespace varonite {

enum class ActiveDiagramTool { SELECT, ADD_POLYGON, ADD_TEXT, ADD_ARROW };
QString to_text(ActiveDiagramTool tool);

inline const QString SELECTION_HALO_COLOR = QStringLiteral("#dc2626");
inline constexpr double SELECTION_HALO_GAP_PX = 1.5;
inline constexpr double SELECTION_HALO_WIDTH_PX = 1.8;
inline const QString DEFAULT_DRAFT_POLYGON_COLOR = QStringLiteral("#0f766e");

// A straight render line as the writers draw it: colour, width, line style and opacity.
QGraphicsLineItem* add_render_line(QGraphicsScene* scene, const RenderLine& line);
// A user polygon or legend background as the writers draw it, border style included.
QGraphicsPolygonItem* add_render_polygon(QGraphicsScene* scene, const RenderPolygon& polygon, double view_scale);

// A plain render polyline (a reference, regression or template line) as one path item:
// colour (or `color` when given), width, line style and opacity; legend lines stand
// above the plot. None for a line of fewer than two points.
QGraphicsPathItem* add_render_polyline(QGraphicsScene* scene, const RenderPolyline& polyline,
                                       const QString& color = {});
// The dashed outline around a selected user polygon, at least 2 wide and `extra_width`
// wider than the polygon's border.
void add_polygon_selection_outline(QGraphicsScene* scene, const RenderPolygon& polygon, const QString& color,
                                   double extra_width);
// The line as an annotation line is drawn: a stored style other than dashed or dotted
// is shown solid rather than refused.
RenderPolyline with_drawable_line_style(const RenderPolyline& polyline);

// Outer radius of a marker plus the gap: where the ring around a selected sample runs.
double selection_halo_radius(const RenderPoint& point);
// The ring's pen: SELECTION_HALO_WIDTH_PX screen pixels wide at every zoom (a pen that
// followed the zoom all but vanished at the zoom a fitted page opens at).
QPen selection_halo_pen(const QString& color = SELECTION_HALO_COLOR);

// The render points as a scene polygon.
QPolygonF scene_polygon(const PointList& points);
// Line and arrow annotations are drawn as render polylines of these kinds.
bool is_annotation_line_kind(const QString& kind);

// Stored line styles only; anything else is drawn solid, as the writers do.
Qt::PenStyle drawn_pen_style(const QString& line_style);

}  // namespace varonite
