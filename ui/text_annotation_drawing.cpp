/*
 * Builds rectangles around a text item from its bounding rectangle at the time of the call. A
 * later change of text or font does not resize them, so the caller has to create them again.
 */
#include "ui/text_annotation_drawing.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QPen>

namespace varonite {

QGraphicsRectItem* add_text_background(QGraphicsTextItem* item, const RenderText& text)
{
    if (!item || !text.background_color) return nullptr;
    const QRectF rect = item->boundingRect().adjusted(-TEXT_BACKGROUND_PADDING_PX, -TEXT_BACKGROUND_PADDING_PX,
                                                      TEXT_BACKGROUND_PADDING_PX, TEXT_BACKGROUND_PADDING_PX);
    auto* background = new QGraphicsRectItem(rect, item);
    background->setPen(QPen(Qt::NoPen));
    background->setBrush(QBrush(QColor(*text.background_color)));
    // A child is normally painted over its parent; this flag puts the box under the text, which it
    // would otherwise hide.
    background->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
    // With no accepted buttons, a click on the padding or the box is not taken by this item.
    background->setAcceptedMouseButtons(Qt::NoButton);
    return background;
}

QGraphicsRectItem* add_text_selection_outline(QGraphicsTextItem* item, const TextSelectionOutlineOptions& options)
{
    if (!item || !options.selected) return nullptr;
    const QRectF rect = item->boundingRect().adjusted(-2.0, -2.0, 2.0, 2.0);
    auto* outline = new QGraphicsRectItem(rect, item);
    QPen pen{QColor(options.color)};
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    // A cosmetic pen keeps its 1.5 px width at any zoom of the view.
    pen.setCosmetic(true);
    outline->setPen(pen);
    outline->setBrush(Qt::NoBrush);
    outline->setAcceptedMouseButtons(Qt::NoButton);
    outline->setZValue(1.0);
    return outline;
}

}  // namespace varonite
