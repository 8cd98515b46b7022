#pragma once
// A rendered line or arrow annotation as scene items, with its selection outline.

#include "diagrams/render_primitives.h"

#include <QList>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;

namespace varonite {

inline const QString DEFAULT_SELECTION_COLOR = QStringLiteral("#dc2626");

struct AnnotationPolylineOptions {
    bool selected = false;
    QString selection_color = DEFAULT_SELECTION_COLOR;
};

// Adds the line, its filled arrow head (when it has one) and, when selected, a
// dashed outline over both. Fewer than two points add nothing. An unknown line
// style raises InvalidValueError before any item is added.
QList<QGraphicsItem*> add_annotation_polyline(QGraphicsScene* scene, const RenderPolyline& line,
                                              const AnnotationPolylineOptions& options = {});

// The Qt pen style of a stored line style ("solid", "dashed", "dotted"), or
// InvalidValueError for any other text.
Qt::PenStyle annotation_pen_style(const QString& line_style);

}  // namespace varonite
