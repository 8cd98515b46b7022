#pragma once
// Decorations of a drawn text item: an opaque background box and the dashed outline
// of a selected text annotation. Both are children of the text item, so they follow
// its position, rotation and zoom handling and go with it.

#include "diagrams/render_primitives.h"

#include <QString>

class QGraphicsRectItem;
class QGraphicsTextItem;

namespace varonite {

inline constexpr double TEXT_BACKGROUND_PADDING_PX = 2.0;
inline const QString TEXT_SELECTION_COLOR = QStringLiteral("#dc2626");

// The background box behind the text, or null when the text has no background colour.
QGraphicsRectItem* add_text_background(QGraphicsTextItem* item, const RenderText& text);

struct TextSelectionOutlineOptions {
    bool selected = false;
    QString color = TEXT_SELECTION_COLOR;
};

// A dashed, cosmetic 1.5 px outline around the text, or null when not selected.
QGraphicsRectItem* add_text_selection_outline(QGraphicsTextItem* item, const TextSelectionOutlineOptions& options);

}  // namespace varonite
