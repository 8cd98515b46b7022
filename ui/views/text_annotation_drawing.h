#pragma once
// Decorations of a drawn text item: an opaque background box and the dashed outline
// of a selected text annotation. Both are children of the text item, so they follow
// its position, rotation and zoom handling and go with it.

#include "diagrams/render_primitives.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <vector>

class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsTextItem;
class QPointF;

namespace varonite {

inline constexpr double TEXT_BACKGROUND_PADDING_PX = 2.0;
inline const QString TEXT_SELECTION_COLOR = QStringLiteral("#dc2626");

// The background box behind the text, or null when the text has no background colour.
QGraphicsRectItem* add_text_background(QGraphicsTextItem* item, const RenderText& text);
// A text of several lines has its lines centred on one another.
void centre_text_lines(QGraphicsTextItem& item, const QString& text);

struct TextSelectionOutlineOptions {
    bool selected = false;
    QString color = TEXT_SELECTION_COLOR;
};

// A dashed, cosmetic 1.5 px outline around the text, or null when not selected.
QGraphicsRectItem* add_text_selection_outline(QGraphicsTextItem* item, const TextSelectionOutlineOptions& options);

// Point size of a drawn text: the rendered size rounded half to even, kept within
// 1..4096 (a non-finite size gives 1).
int scene_text_point_size(double font_size);

// A rendered text as a scene item. It sits at its nominal size in scene units and the
// zoom magnifies it like everything else, so it is anchored at view scale 1. The text
// is plain (names may hold "<" or "&"), multi-line text is centred, rotation turns
// about the centre, legend texts lie above the rest, and the background box and
// selection outline are added. The caller registers the item for dragging.
// A haloed text (RenderText::halo) gets its halo in `halo_color`; none without one.
QGraphicsTextItem* add_render_text_item(QGraphicsScene* scene, const RenderText& text, bool selected,
                                        const QString& halo_color = {});
// The text items of one draw of a view, kept for the next: a text drawn again as
// before (the same record, selection and halo colour), wherever it now stands, takes
// its old item back at its new place instead of laying out its document and halo
// again. That is most of the cost of a redraw that changes the samples and leaves the
// frame, names and legend as they were; and a new scale, which moves the tick labels
// and axis titles to keep their distance from the frame on screen, moves their items.
// The view lifts its items out of the scene before clearing it, adds each text
// through `add`, then drops what no text took.
class RenderTextItemCache {
public:
    RenderTextItemCache() = default;
    RenderTextItemCache(const RenderTextItemCache&) = delete;
    RenderTextItemCache& operator=(const RenderTextItemCache&) = delete;
    ~RenderTextItemCache();

    // Takes the items made through `add` that still stand in `scene` out of it; the
    // cache holds them until they are added again or dropped.
    void lift_out_of(QGraphicsScene* scene);
    // add_render_text_item, with a lifted item of the same text when there is one,
    // put back at the place the text gives.
    QGraphicsTextItem* add(QGraphicsScene* scene, const RenderText& text, bool selected, const QString& halo_color);
    // Deletes the lifted items that no text took again.
    void drop_unused();

private:
    struct Entry {
        RenderText text;
        bool selected = false;
        QString halo_color;
        QPointer<QGraphicsTextItem> item;
    };
    std::vector<Entry> _placed;            // added since the last lift, in order
    QHash<QString, std::vector<Entry>> _lifted;  // by the text's characters
};

// The same text in `color`, with its background box but no selection outline, at the
// rendered size rounded half to even (at least 1) and anchored at its position.
QGraphicsTextItem* add_plain_text_item(QGraphicsScene* scene, const RenderText& text, const QString& color,
                                       const QString& halo_color = {});

// The halo behind a haloed text: the same letters stroked in `color` as the writers
// draw them, a child stacked behind the text; null for a text without a halo.
QGraphicsTextItem* add_text_halo(QGraphicsTextItem* item, const RenderText& text, const QString& color);

// A tooltip shown as written: Qt would otherwise read a name that looks like markup
// as markup. Line breaks stay line breaks.
QString plain_tooltip(const QString& text);

// The top-left corner of a box of the given size placed at a point by its anchor:
// "center", "left", "right" or "top"; any other anchor puts the corner at the point.
QPointF anchored_corner(Point position, double width, double height, const QString& anchor);

}  // namespace varonite
