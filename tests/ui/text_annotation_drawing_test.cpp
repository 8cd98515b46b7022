#include "ui/views/text_annotation_drawing.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPointer>

#include <gtest/gtest.h>

namespace varonite {
namespace {

TEST(TextAnnotationDrawing, BackgroundSitsBehindTheTextWithPadding)
{
    QGraphicsScene scene;
    auto* item = scene.addText(QStringLiteral("Basalt"));
    RenderText text;
    EXPECT_EQ(add_text_background(item, text), nullptr);
    EXPECT_TRUE(item->childItems().isEmpty());

    text.background_color = QStringLiteral("#ffffff");
    item->setRotation(30.0);
    QGraphicsRectItem* background = add_text_background(item, text);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->parentItem(), item);
    EXPECT_EQ(background->rect(), item->boundingRect().adjusted(-2, -2, 2, 2));
    EXPECT_EQ(background->pen().style(), Qt::NoPen);
    EXPECT_EQ(background->brush().color(), QColor(Qt::white));
    EXPECT_TRUE(background->flags() & QGraphicsItem::ItemStacksBehindParent);
    EXPECT_EQ(background->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_DOUBLE_EQ(background->sceneTransform().map(QLineF(0, 0, 1, 0)).angle(), 330.0);
}

TEST(TextAnnotationDrawing, SelectionOutlineIsDashedCosmeticAndOptional)
{
    QGraphicsScene scene;
    auto* item = scene.addText(QStringLiteral("Andesite"));
    EXPECT_EQ(add_text_selection_outline(item, {.selected = false}), nullptr);
    QGraphicsRectItem* outline = add_text_selection_outline(item, {.selected = true});
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->pen().color(), QColor(QStringLiteral("#dc2626")));
    EXPECT_DOUBLE_EQ(outline->pen().widthF(), 1.5);
    EXPECT_EQ(outline->pen().style(), Qt::DashLine);
    EXPECT_TRUE(outline->pen().isCosmetic());
    EXPECT_EQ(outline->brush().style(), Qt::NoBrush);
    EXPECT_EQ(outline->zValue(), 1.0);
    EXPECT_EQ(outline->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(add_text_selection_outline(item, {.selected = true, .color = QStringLiteral("#2563eb")})->pen().color(),
              QColor(QStringLiteral("#2563eb")));

    // The decorations go with their text.
    scene.removeItem(item);
    delete item;
    EXPECT_TRUE(scene.items().isEmpty());
}

// A redraw that draws a text as before takes the old item back, at the place the text
// gives, even where that place moved; a text drawn otherwise (other letters or size,
// selected, another halo colour) gets an item of its own, and what no text took is
// deleted. Items the scene deleted on its own are let go.
TEST(TextAnnotationDrawing, RedrawsTakeBackTheItemsOfUnchangedTexts)
{
    const RenderText basalt{.kind = QStringLiteral("field_label"), .text = QStringLiteral("Basalt"),
                            .position = {120, 80}, .color = QStringLiteral("#111827"),
                            .font_family = QStringLiteral("Arial"), .font_size = 10, .anchor = QStringLiteral("center"),
                            .halo = true};
    RenderText title = basalt;
    title.kind = QStringLiteral("axis_title");
    title.text = QStringLiteral("SiO2 (wt%)");
    title.halo = false;
    title.rotation = -90;
    const QString halo = QStringLiteral("#ffffff");

    QGraphicsScene scene;
    RenderTextItemCache cache;
    QPointer<QGraphicsTextItem> first_basalt = cache.add(&scene, basalt, false, halo);
    QPointer<QGraphicsTextItem> first_title = cache.add(&scene, title, false, halo);
    first_basalt->setPos(0, 0);  // as a drag leaves it

    cache.lift_out_of(&scene);
    scene.clear();
    EXPECT_TRUE(scene.items().isEmpty());
    ASSERT_TRUE(first_basalt && first_title);
    QGraphicsTextItem* again = cache.add(&scene, basalt, false, halo);
    EXPECT_EQ(again, first_basalt.data());
    QGraphicsScene fresh_scene;
    QGraphicsTextItem* fresh = add_render_text_item(&fresh_scene, basalt, false, halo);
    EXPECT_EQ(again->pos(), fresh->pos());
    EXPECT_EQ(again->childItems().size(), fresh->childItems().size());  // the halo came along
    // Moved (as a new scale moves an axis title), the turned title keeps its item,
    // standing where a new item of the moved text would.
    RenderText moved_title = title;
    moved_title.position.x += 5;
    moved_title.default_position = moved_title.position;
    QGraphicsTextItem* moved = cache.add(&scene, moved_title, false, halo);
    EXPECT_EQ(moved, first_title.data());
    QGraphicsTextItem* fresh_moved = add_render_text_item(&fresh_scene, moved_title, false, halo);
    EXPECT_EQ(moved->pos(), fresh_moved->pos());
    EXPECT_EQ(moved->sceneBoundingRect(), fresh_moved->sceneBoundingRect());
    // Bigger letters are another item; the old one is deleted, since no text took it.
    cache.lift_out_of(&scene);
    ASSERT_NE(cache.add(&scene, basalt, false, halo), nullptr);
    RenderText bigger_title = moved_title;
    bigger_title.font_size = 14;
    EXPECT_NE(cache.add(&scene, bigger_title, false, halo), first_title.data());
    cache.drop_unused();
    EXPECT_FALSE(first_title);
    EXPECT_EQ(scene.items().size(), 2 + 1);  // two texts and the halo

    // Selected, or haloed in another colour, a text is drawn anew.
    cache.lift_out_of(&scene);
    EXPECT_NE(cache.add(&scene, basalt, true, halo), first_basalt.data());
    cache.lift_out_of(&scene);
    QPointer<QGraphicsTextItem> dark = cache.add(&scene, basalt, false, QStringLiteral("#000000"));
    EXPECT_NE(dark.data(), first_basalt.data());
    cache.drop_unused();

    // A scene cleared without lifting deletes the items; the cache lets them go.
    scene.clear();
    EXPECT_FALSE(dark);
    cache.lift_out_of(&scene);
    EXPECT_NE(cache.add(&scene, basalt, false, QStringLiteral("#000000")), nullptr);
}

}  // namespace
}  // namespace varonite
