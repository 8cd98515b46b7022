/*
 * Checks how render points and annotation polylines become QGraphicsItems, and how a cursor
 * position is matched back to a point. The drawing tests hand a value struct to an add function
 * along with a local QGraphicsScene, then read geometry, pen, brush and stored data from the
 * returned item list. The order of that list matters, because the tests index into it. The scene
 * owns the items added to it, so their pointers stay usable only while that scene lives. The
 * opacity, hit radius and nearest point checks need no scene.
 */
#include "ui/views/annotation_drawing.h"
#include "ui/views/marker_drawing.h"

#include "core/errors.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varonite;

namespace {

// Baseline point that the marker tests vary. Fill and edge colours differ on purpose, so a test
// can tell which of them a pen or brush took. No tooltip is set here, and tests that need one
// assign it afterwards. Designated initializers must follow the declaration order of the struct's
// members.
RenderPoint sample(const QString& shape, double radius = 4.0, Point at = {100.0, 50.0})
{
    return RenderPoint{.kind = QStringLiteral("sample"),
                       .sample_id = QStringLiteral("s-1"),
                       .position = at,
                       .radius = radius,
                       .fill_color = QStringLiteral("#2563eb"),
                       .edge_color = QStringLiteral("#111111"),
                       .edge_width = 0.8,
                       .shape = shape};
}

}  // namespace

TEST(MarkerDrawing, CircleSampleMarkerCarriesGeometryColoursAndData)
{
    QGraphicsScene scene;
    const auto items = add_render_point(&scene, sample(QStringLiteral("circle")));
    ASSERT_EQ(items.size(), 1);
    auto* ellipse = qgraphicsitem_cast<QGraphicsEllipseItem*>(items[0]);
    ASSERT_NE(ellipse, nullptr);
    // The rectangle is in scene coordinates: centre (100, 50) minus radius 4 gives the corner (96,
    // 46), and the side is twice the radius.
    EXPECT_EQ(ellipse->rect(), QRectF(96, 46, 8, 8));
    EXPECT_EQ(ellipse->pen().color(), QColor("#111111"));
    EXPECT_DOUBLE_EQ(ellipse->pen().widthF(), 0.8);
    EXPECT_EQ(ellipse->brush().color(), QColor("#2563eb"));
    // Data key 1 holds the point's kind and key 2 its sample id, which ties an item back to its
    // sample.
    EXPECT_EQ(ellipse->data(1).toString(), "sample");
    EXPECT_EQ(ellipse->data(2).toString(), "s-1");
    EXPECT_EQ(ellipse->zValue(), 0.0);
    EXPECT_TRUE(ellipse->toolTip().isEmpty());
}

TEST(MarkerDrawing, ShapeClassesGiveTheirItemsAndColours)
{
    // The filled flag is read only for polygons and ellipses, so it has no effect on the rows made
    // of lines. The last row pins the fallback: an unknown shape name gives a filled marker
    // without polygons or lines.
    struct Case {
        const char* shape;
        int polygons;
        int lines;
        bool filled;
    };
    for (const Case& c : {Case{"circle_hollow", 0, 0, false}, Case{"cross", 0, 2, false}, Case{"plus", 0, 2, false},
                          Case{"x", 0, 2, false}, Case{"star_hollow", 1, 0, false}, Case{"square", 1, 0, true},
                          Case{"x_thick", 1, 0, true}, Case{"no such shape", 0, 0, true}}) {
        SCOPED_TRACE(c.shape);
        QGraphicsScene scene;
        const RenderPoint point = sample(QString::fromLatin1(c.shape));
        const auto items = add_render_point(&scene, point);
        // render_point_item_count must agree with what is really drawn for every shape in the
        // table.
        EXPECT_EQ(items.size(), render_point_item_count(point));
        int polygons = 0, lines = 0;
        for (QGraphicsItem* item : items) {
            if (auto* polygon = qgraphicsitem_cast<QGraphicsPolygonItem*>(item)) {
                ++polygons;
                EXPECT_EQ(polygon->brush().style() != Qt::NoBrush, c.filled);
            }
            if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
                ++lines;
                EXPECT_EQ(line->pen().color(), QColor("#2563eb"));  // line shapes stroke in the fill colour
            }
            if (auto* ellipse = qgraphicsitem_cast<QGraphicsEllipseItem*>(item)) {
                EXPECT_EQ(ellipse->brush().style() != Qt::NoBrush, c.filled);
                // A filled ellipse is outlined in the edge colour, while a hollow one has no brush
                // and shows the fill colour through its pen.
                EXPECT_EQ(ellipse->pen().color(), QColor(c.filled ? "#111111" : "#2563eb"));
            }
        }
        EXPECT_EQ(polygons, c.polygons);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(MarkerDrawing, LegendMarkerKeepsItsPixelSizeAtItsPosition)
{
    QGraphicsScene scene;
    RenderPoint point = sample(QStringLiteral("square"), 5.0, {300.0, 20.0});
    point.kind = QStringLiteral("legend_marker");
    point.tooltip = QStringLiteral("Group A");
    const auto items = add_render_point(&scene, point);
    ASSERT_EQ(items.size(), 1);
    // Unlike the sample circle, whose rectangle holds scene coordinates, the legend marker is
    // placed with pos() and its shape is centred on the local origin. ItemIgnoresTransformations
    // keeps the size fixed around that origin, so an offset built into the shape would make the
    // marker drift from its position as the view zooms.
    EXPECT_EQ(items[0]->pos(), QPointF(300, 20));
    EXPECT_TRUE(items[0]->flags() & QGraphicsItem::ItemIgnoresTransformations);
    EXPECT_EQ(items[0]->zValue(), 1000002.0);
    EXPECT_EQ(items[0]->boundingRect().center(), QPointF(0, 0));
    EXPECT_EQ(items[0]->toolTip(), "Group A");
}

TEST(MarkerDrawing, OpacityIsClamped)
{
    EXPECT_EQ(item_opacity(1.7), 1.0);
    EXPECT_EQ(item_opacity(-0.2), 0.0);
    // NaN compares false against both bounds, so an ordinary clamp would pass it through; it has
    // to come out as fully opaque.
    EXPECT_EQ(item_opacity(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ(item_opacity(0.4), 0.4);
}

TEST(MarkerDrawing, InPlaceUpdateReusesMatchingItemsOnly)
{
    QGraphicsScene scene;
    RenderPoint point = sample(QStringLiteral("circle"));
    point.tooltip = QStringLiteral("first");
    const auto items = add_render_point(&scene, point);

    RenderPoint moved = sample(QStringLiteral("circle"), 6.0, {10.0, 10.0});
    ASSERT_TRUE(update_render_point_items(items, moved));
    // Centre (10, 10) with radius 6 puts the corner at (4, 4) and makes the side 12.
    EXPECT_EQ(qgraphicsitem_cast<QGraphicsEllipseItem*>(items[0])->rect(), QRectF(4, 4, 12, 12));
    EXPECT_EQ(items[0]->toolTip(), "first");  // an empty tooltip keeps the old one

    // Same count, wrong item kind; a list one short: refused.
    EXPECT_FALSE(update_render_point_items(items, sample(QStringLiteral("square"))));
    const auto cross_items = add_render_point(&scene, sample(QStringLiteral("cross")));
    EXPECT_FALSE(update_render_point_items(cross_items.mid(0, 1), sample(QStringLiteral("cross"), 9.0)));
    // The refused call asked for radius 9, yet the line still has length 8, twice the old radius
    // 4. A refusal must therefore leave the items it was given untouched.
    EXPECT_EQ(qgraphicsitem_cast<QGraphicsLineItem*>(cross_items[0])->line().length(), 8.0);
    // Cross and plus both consist of two line items, so one can be turned into the other in place.
    EXPECT_TRUE(update_render_point_items(cross_items, sample(QStringLiteral("plus"), 9.0)));
    EXPECT_EQ(qgraphicsitem_cast<QGraphicsLineItem*>(cross_items[0])->line().length(), 18.0);
}

// The expected values fit max(5, drawn radius * |zoom| + 3). A circle of radius 4 gives 4 + 3 = 7,
// and radius 1 gives 4, which is raised to 5. The star reaches 1.35 times its radius, so 5.4 + 3 =
// 8.4; the triangle reaches 1.2 times, so 12 * 2 + 3 = 27. The sign of the zoom is ignored, and
// zoom 0 leaves just the minimum.
TEST(MarkerDrawing, HitRadiusFollowsDrawnSizeAndZoom)
{
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("circle", 1.0), 1.0), 5.0);
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("circle", 4.0), 1.0), 7.0);
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("star_hollow", 4.0), 1.0), 8.4);
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("triangle_up", 10.0), 2.0), 27.0);
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("triangle_up", 10.0), -2.0), 27.0);
    EXPECT_DOUBLE_EQ(render_point_hit_radius_px(sample("circle", 4.0), 0.0), 5.0);
}

TEST(MarkerDrawing, NearestPointPrefersClosestAndEarlierOnTie)
{
    RenderPoint a = sample("circle", 4.0, {0.0, 0.0});
    a.sample_id = "a";
    RenderPoint b = sample("circle", 4.0, {10.0, 0.0});
    b.sample_id = "b";
    const std::vector<RenderPoint> points{a, b};
    // The cursor is 5 away from both points, so the earlier one in the vector wins.
    EXPECT_EQ(nearest_render_point(points, {5.0, 0.0}, 1.0)->sample_id, "a");
    EXPECT_EQ(nearest_render_point(points, {6.0, 0.0}, 1.0)->sample_id, "b");
    EXPECT_EQ(nearest_render_point(points, {7.0, 0.0}, 1.0)->sample_id, "b");  // both hit: the nearer wins
    EXPECT_TRUE(nearest_render_point(points, {0.0, 7.0}, 1.0).has_value());   // exactly 7 px counts
    EXPECT_FALSE(nearest_render_point(points, {0.0, 7.01}, 1.0).has_value());
    EXPECT_FALSE(nearest_render_point({}, {0.0, 0.0}, 1.0).has_value());
    // Zoomed in 4x the same scene offset is 28 px away: outside.
    EXPECT_FALSE(nearest_render_point(points, {0.0, 7.0}, 4.0).has_value());
}

TEST(AnnotationDrawing, LineArrowAndSelectionItems)
{
    QGraphicsScene scene;
    RenderPolyline line{.kind = "line_annotation",
                        .points = {{0, 0}, {100, 0}},
                        .color = "#1f2937",
                        .width = 1.5,
                        .line_style = "solid"};
    auto items = add_annotation_polyline(&scene, line);
    ASSERT_EQ(items.size(), 1);
    auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(items[0]);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->pen().style(), Qt::SolidLine);
    EXPECT_DOUBLE_EQ(path->pen().widthF(), 1.5);

    items = add_annotation_polyline(&scene, line, {.selected = true});
    // Selecting appends a dashed outline after the normal path, so index 0 is still the line
    // itself.
    ASSERT_EQ(items.size(), 2);
    auto* outline = qgraphicsitem_cast<QGraphicsPathItem*>(items[1]);
    EXPECT_EQ(outline->pen().style(), Qt::DashLine);
    EXPECT_DOUBLE_EQ(outline->pen().widthF(), 3.5);
    EXPECT_EQ(outline->pen().color(), QColor("#dc2626"));

    line.width = 0.5;
    // The outline is 2 wider than the line but at least 3: 1.5 gave 3.5 above, while 0.5 would
    // give 2.5 and is raised to 3.
    EXPECT_DOUBLE_EQ(qgraphicsitem_cast<QGraphicsPathItem*>(add_annotation_polyline(&scene, line, {.selected = true})[1])
                         ->pen()
                         .widthF(),
                     3.0);

    RenderPolyline arrow = line;
    arrow.arrow_head_size = 12.0;
    arrow.line_style = "dotted";
    items = add_annotation_polyline(&scene, arrow, {.selected = true, .selection_color = "#0f766e"});
    // An arrow head adds a polygon right after the path, and selection then adds outlines for
    // both, making four items with the head's outline last.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(qgraphicsitem_cast<QGraphicsPathItem*>(items[0])->pen().style(), Qt::DotLine);
    auto* head = qgraphicsitem_cast<QGraphicsPolygonItem*>(items[1]);
    EXPECT_EQ(head->pen().style(), Qt::NoPen);
    EXPECT_EQ(head->brush().color(), QColor("#1f2937"));
    auto* head_outline = qgraphicsitem_cast<QGraphicsPolygonItem*>(items[3]);
    EXPECT_EQ(head_outline->brush().style(), Qt::NoBrush);
    EXPECT_EQ(head_outline->pen().color(), QColor("#0f766e"));
}

TEST(AnnotationDrawing, DegenerateLinesAndBadStyles)
{
    QGraphicsScene scene;
    RenderPolyline arrow{.kind = "arrow_annotation", .points = {{5, 5}, {5, 5}}, .color = "#000000", .width = 1.0,
                         .arrow_head_size = 10.0};
    // Both points coincide, so there is no direction to aim a head along; the path item is still
    // created.
    EXPECT_EQ(add_annotation_polyline(&scene, arrow).size(), 1);  // no head on a zero-length line
    arrow.points = {{5, 5}};
    EXPECT_TRUE(add_annotation_polyline(&scene, arrow).isEmpty());

    const int before = scene.items().size();
    arrow.points = {{0, 0}, {10, 0}};
    arrow.line_style = "dashdot";
    EXPECT_THROW(add_annotation_polyline(&scene, arrow), InvalidValueError);
    // An unknown style must throw without leaving a partly drawn annotation in the scene.
    EXPECT_EQ(scene.items().size(), before);
    // The same points with a known style succeed, which shows that the style alone caused the
    // exception.
    arrow.line_style = "dashed";
    EXPECT_EQ(qgraphicsitem_cast<QGraphicsPathItem*>(add_annotation_polyline(&scene, arrow)[0])->pen().style(),
              Qt::DashLine);
}
