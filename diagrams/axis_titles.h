#pragma once
// Draggable axis titles: each title stands at its default position plus the offset
// the user last dragged it by (kept in the diagram's style), shifted so the whole
// text stays on the canvas; the views hit-test, drag and reset them.

#include "core/ordered_map.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct DiagramStyle;

inline const QString X_AXIS_TITLE = QStringLiteral("x_axis_title");
inline const QString Y_AXIS_TITLE = QStringLiteral("y_axis_title");
inline const QString AFM_A_TITLE = QStringLiteral("afm_A_title");
inline const QString AFM_F_TITLE = QStringLiteral("afm_F_title");
inline const QString AFM_M_TITLE = QStringLiteral("afm_M_title");
inline const QString QAP_A_TITLE = QStringLiteral("qap_A_title");
inline const QString QAP_Q_TITLE = QStringLiteral("qap_Q_title");
inline const QString QAP_P_TITLE = QStringLiteral("qap_P_title");
inline const QString QAP_F_TITLE = QStringLiteral("qap_F_title");
inline const QString AXIS_TITLE_ROLE = QStringLiteral("axis_title");

struct AxisTitleTextOptions {
    QString kind = QStringLiteral("axis_title");
    double rotation = 0.0;
    QString tooltip{};
};

// The title's render item: role "axis_title", the key as text_id, draggable, with its
// default position and the offset actually applied. Never changes the stored offset.
RenderText axis_title_text(const QString& key, const QString& text, Point default_position,
                           const DiagramStyle& style, const Rect& canvas_bounds, const QString& color,
                           const QString& font_family, double font_size, bool bold, const QString& anchor,
                           const AxisTitleTextOptions& options = {});

// Moves the desired position inside the canvas (the whole text box when the rendered
// item is given, else the anchor point), stores its offset from the default under
// the key (removing the entry when it is below 1e-9 on both axes) and returns it.
Point set_axis_title_position(DiagramStyle& style, const QString& key, Point default_position,
                              Point desired_position, const Rect& canvas_bounds,
                              const std::optional<RenderText>& render_text = std::nullopt);

void reset_axis_title_offsets(DiagramStyle& style);

Point clamped_axis_title_position(Point position, const Rect& canvas_bounds);

// Boxes of the drawn titles in drawing order; the last one containing the point (edges
// included) wins, as it lies on top.
using AxisTitleBounds = OrderedMap<QString, Rect>;
std::optional<QString> axis_title_key_at_scene_point(const AxisTitleBounds& bounds_by_key, Point point);

}  // namespace varonite
