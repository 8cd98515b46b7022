/*
 * Turns RenderText records into Qt text items and hangs their decorations on them as children.
 * add_render_text_item and add_plain_text_item take the same path: set_text_content fills in font
 * and letters, the laid-out bounding rectangle and the anchor then give the position, and the
 * decorations follow. Position, background box and outline are measured from that rectangle, so
 * the content has to be set before them. RenderTextItemCache carries items from one draw to the
 * next in three steps: lift_out_of, add for each text, then drop_unused.
 */
#include "ui/views/text_annotation_drawing.h"

#include "core/number_text.h"
#include "diagrams/tas_rendering.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace varonite {

QGraphicsRectItem* add_text_background(QGraphicsTextItem* item, const RenderText& text)
{
    if (!item || !text.background_color) return nullptr;
    // boundingRect() leaves child items out, so this measures the text alone: a 40 by 16 text gets
    // a 44 by 20 box.
    const QRectF rect = item->boundingRect().adjusted(-TEXT_BACKGROUND_PADDING_PX, -TEXT_BACKGROUND_PADDING_PX,
                                                      TEXT_BACKGROUND_PADDING_PX, TEXT_BACKGROUND_PADDING_PX);
    auto* background = new QGraphicsRectItem(rect, item);
    background->setPen(QPen(Qt::NoPen));
    background->setBrush(QBrush(QColor(*text.background_color)));
    background->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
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
    // A cosmetic pen stays 1.5 pixels wide on screen at every zoom.
    pen.setCosmetic(true);
    outline->setPen(pen);
    outline->setBrush(Qt::NoBrush);
    outline->setAcceptedMouseButtons(Qt::NoButton);
    outline->setZValue(1.0);
    return outline;
}

int scene_text_point_size(double font_size)
{
    if (!std::isfinite(font_size)) return 1;
    // Rounding comes before the clamp: 12.5 gives 12, 13.5 gives 14, and 0.3 rounds to 0 and is
    // lifted to 1, since QFont needs a point size above zero.
    return static_cast<int>(std::clamp(round_half_even(font_size), 1.0, 4096.0));
}

namespace {

// The text, font, colour and stacking of a drawn text: plain text (names may hold "<"
// or "&"), multi-line text centred, legend texts above the rest. The font goes first:
// every change of either lays the text out again, and a page draws dozens of texts.
void set_text_content(QGraphicsTextItem& item, const RenderText& text, int point_size, const QString& color)
{
    QFont font(text.font_family);
    font.setPointSize(point_size);
    font.setBold(text.bold);
    item.setFont(font);
    item.setPlainText(text.text);
    if (is_legend_kind(text.kind)) item.setZValue(1000002.0);
    centre_text_lines(item, text.text);
    item.setDefaultTextColor(QColor(color));
}

}  // namespace

void centre_text_lines(QGraphicsTextItem& item, const QString& text)
{
    if (!text.contains(u'\n')) return;
    QTextOption option = item.document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    item.document()->setDefaultTextOption(option);
}

QGraphicsTextItem* add_text_halo(QGraphicsTextItem* item, const RenderText& text, const QString& color)
{
    if (!item || !text.halo || color.isEmpty()) return nullptr;
    auto* halo = new QGraphicsTextItem(item);
    // setDocument() does not take ownership, so the clone gets the halo as its parent and is
    // deleted with it. Restyling the clone leaves the document of the text itself as it was.
    halo->setDocument(item->document()->clone(halo));
    halo->setFont(item->font());
    QTextCursor cursor(halo->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    QColor halo_color(color);
    halo_color.setAlphaF(static_cast<float>(std::clamp(text.halo_opacity, 0.0, 1.0)));
    QPen pen{halo_color};
    // The stroke runs centred on the letter edges, so half of this width shows outside them.
    pen.setWidthF(text_halo_width(text.font_size));
    pen.setJoinStyle(Qt::RoundJoin);
    format.setTextOutline(pen);
    format.setForeground(halo_color);
    cursor.mergeCharFormat(format);
    halo->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
    halo->setAcceptedMouseButtons(Qt::NoButton);
    halo->setAcceptHoverEvents(false);
    return halo;
}

QGraphicsTextItem* add_render_text_item(QGraphicsScene* scene, const RenderText& text, bool selected,
                                        const QString& halo_color)
{
    auto* item = new QGraphicsTextItem();
    set_text_content(*item, text, scene_text_point_size(text.font_size), text.color);
    const QRectF bounds = item->boundingRect();
    const Point origin = view_adjusted_text_origin(text.position, bounds.width(), bounds.height(), text.anchor, 1.0);
    item->setPos(origin.x, origin.y);
    // The position is worked out from the unrotated bounds; turning about their centre keeps that
    // centre where the anchor put it.
    if (text.rotation != 0.0) item->setTransformOriginPoint(bounds.center());
    item->setRotation(text.rotation);
    if (scene) scene->addItem(item);
    // Box and halo both stack behind the text at the same z value, where Qt draws siblings in the
    // order they were added. The box has to come first, or it would cover the halo.
    add_text_background(item, text);
    add_text_halo(item, text, halo_color);
    add_text_selection_outline(item, {.selected = selected, .color = TEXT_SELECTION_COLOR});
    return item;
}

namespace {

// Two records of one text that differ at most in where it stands. Its item holds
// nothing of the place but its position, which the cache sets anew: the letters, font,
// colour, turn, box and halo are the same.
bool same_but_place(const RenderText& kept, const RenderText& text)
{
    RenderText placed = text;
    placed.position = kept.position;
    placed.default_position = kept.default_position;
    placed.manual_offset = kept.manual_offset;
    return placed == kept;
}

}  // namespace

RenderTextItemCache::~RenderTextItemCache()
{
    // Items still in a scene are left to that scene; this deletes those that were lifted and not
    // taken again.
    drop_unused();
}

void RenderTextItemCache::lift_out_of(QGraphicsScene* scene)
{
    // Leftovers of the previous lift go first, so _lifted holds the items of one draw only.
    drop_unused();
    for (Entry& entry : _placed) {
        QGraphicsTextItem* item = entry.item.data();
        // An item the scene deleted, or one handed to another scene, is not ours to keep.
        if (!item || item->scene() != scene || item->parentItem()) continue;
        // Once removed, the item has no scene to delete it: it is the cache's to delete unless
        // add() puts it back.
        scene->removeItem(item);
        const QString key = entry.text.text;
        _lifted[key].push_back(std::move(entry));
    }
    _placed.clear();
}

QGraphicsTextItem* RenderTextItemCache::add(QGraphicsScene* scene, const RenderText& text, bool selected,
                                            const QString& halo_color)
{
    QGraphicsTextItem* item = nullptr;
    const auto bucket = _lifted.find(text.text);
    if (bucket != _lifted.end()) {
        std::vector<Entry>& entries = bucket.value();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // Selection and halo colour have to match too, because outline and halo are children
            // made along with the item and are not rebuilt on reuse.
            if (!it->item || it->selected != selected || it->halo_color != halo_color || !same_but_place(it->text, text))
                continue;
            item = it->item.data();
            // A taken entry leaves its bucket, so two texts with the same letters, say two tick
            // labels "0", get an item each.
            entries.erase(it);
            break;
        }
    }
    if (item) {
        // Where the text stands, as add_render_text_item places it: a drag may have
        // moved the item since.
        const QRectF bounds = item->boundingRect();
        const Point origin = view_adjusted_text_origin(text.position, bounds.width(), bounds.height(), text.anchor, 1.0);
        item->setPos(origin.x, origin.y);
        if (scene) scene->addItem(item);
    } else {
        item = add_render_text_item(scene, text, selected, halo_color);
    }
    // A reused item is recorded with its new text, so the next lift files it under this draw's
    // record.
    _placed.push_back({text, selected, halo_color, item});
    return item;
}

void RenderTextItemCache::drop_unused()
{
    for (auto& entries : _lifted)
        for (Entry& entry : entries)
            if (QGraphicsTextItem* item = entry.item.data(); item && !item->scene()) delete item;
    _lifted.clear();
}

QGraphicsTextItem* add_plain_text_item(QGraphicsScene* scene, const RenderText& text, const QString& color,
                                       const QString& halo_color)
{
    // The scene must not be null here, while add_render_text_item accepts none and leaves the item
    // to its caller.
    QGraphicsTextItem* item = scene->addText(QString());
    set_text_content(*item, text, std::max(1, static_cast<int>(round_half_even(text.font_size))), color);
    // Text has its nominal size in scene units and grows with the zoom like the rest.
    const QRectF bounds = item->boundingRect();
    item->setPos(anchored_corner(text.position, bounds.width(), bounds.height(), text.anchor));
    if (text.rotation != 0.0) item->setTransformOriginPoint(bounds.center());
    item->setRotation(text.rotation);
    add_text_background(item, text);
    add_text_halo(item, text, halo_color);
    return item;
}

QString plain_tooltip(const QString& text)
{
    if (text.isEmpty()) return {};
    // Escaping comes before the line breaks are replaced; the other way round, the inserted break
    // tags would be escaped and shown as text.
    return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

QPointF anchored_corner(Point position, double width, double height, const QString& anchor)
{
    // For a 40 by 20 box at (100, 50), "center" gives (80, 40), "left" (100, 40), "right" (60, 40)
    // and "top" (80, 50).
    if (anchor == QLatin1String("center")) return {position.x - width / 2.0, position.y - height / 2.0};
    if (anchor == QLatin1String("left")) return {position.x, position.y - height / 2.0};
    if (anchor == QLatin1String("right")) return {position.x - width, position.y - height / 2.0};
    if (anchor == QLatin1String("top")) return {position.x - width / 2.0, position.y};
    return {position.x, position.y};
}

}  // namespace varonite
