#include "ui/text_annotation_drawing.h"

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

}  // namespace
}  // namespace varonite
