#include "ui/views/render_line_batch.h"

#include "core/errors.h"
#include "ui/views/annotation_drawing.h"
#include "ui/views/marker_drawing.h"
#include "ui/pages/piper_page.h"

#include <QCheckBox>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

RenderPolyline line(Point from, Point to, const QString& color, const QString& style = "dashed", double opacity = 0.45)
{
    RenderPolyline out;
    out.kind = "piper_projection";
    out.points = {from, to};
    out.color = color;
    out.width = 1.5;
    out.line_style = style;
    out.opacity = opacity;
    return out;
}

QImage picture(QGraphicsScene& scene)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
    return image;
}

SamplePtr water(const QString& id, const QString& group, double sodium)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = group;
    s.chemistry = {{"Na", sodium}, {"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}};
    return make_sample(std::move(s));
}

}  // namespace

// The batches look exactly like one item per line: translucent lines of one look that
// cross still darken where they overlap, dashes restart on every line, and a polyline
// of several points keeps its joins.
TEST(RenderLineBatch, DrawsAsOneItemPerLine)
{
    std::vector<RenderPolyline> lines = {line({10, 10}, {190, 190}, "#1d4ed8"), line({10, 190}, {190, 10}, "#1d4ed8"),
                                         line({10, 100}, {190, 100}, "#1d4ed8"),
                                         line({100, 5}, {100, 60}, "#dc2626", "solid", 1.0)};
    RenderPolyline bent = line({20, 20}, {60, 180}, "#059669", "dotted", 0.7);
    bent.points.push_back({180, 30});
    lines.push_back(bent);

    QGraphicsScene separate;
    for (const RenderPolyline& l : lines)
        for (QGraphicsItem* item : add_annotation_polyline(&separate, l)) item->setOpacity(item_opacity(l.opacity));
    QGraphicsScene batched;
    std::vector<const RenderPolyline*> pointers;
    for (const RenderPolyline& l : lines) pointers.push_back(&l);
    const std::vector<RenderLineBatchItem*> items = add_render_line_batches(&batched, pointers);

    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->line_count(), 3);
    EXPECT_EQ(items[0]->pen().style(), Qt::DashLine);
    EXPECT_DOUBLE_EQ(items[0]->opacity(), 0.45);
    EXPECT_EQ(items[2]->pen().style(), Qt::DotLine);
    EXPECT_TRUE(items[0]->boundingRect().contains(QRectF(10, 10, 180, 180)));
    // Never in the way of a pick.
    EXPECT_TRUE(batched.items(QPointF(100, 100)).isEmpty());
    EXPECT_EQ(picture(batched), picture(separate));
}

// A bad line style is refused before the scene changes; lines of fewer than two
// points add nothing.
TEST(RenderLineBatch, BadStyleAddsNothingAndShortLinesAreSkipped)
{
    QGraphicsScene scene;
    const RenderPolyline good = line({0, 0}, {5, 5}, "#000000");
    const RenderPolyline bad = line({0, 0}, {5, 5}, "#000000", "wavy");
    RenderPolyline single = good;
    single.points.resize(1);
    const RenderPolyline* with_bad[] = {&good, &bad};
    EXPECT_THROW(add_render_line_batches(&scene, with_bad), InvalidValueError);
    EXPECT_TRUE(scene.items().isEmpty());
    const RenderPolyline* short_only[] = {&single};
    EXPECT_TRUE(add_render_line_batches(&scene, short_only).empty());
    EXPECT_TRUE(scene.items().isEmpty());
}

// On the Piper page the projection lines of every sample become one item per group
// colour, not two items per sample.
TEST(RenderLineBatch, PiperProjectionLinesAreOneItemPerLook)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 40; ++i)
        samples.push_back(water(QString("W%1").arg(i), i % 2 ? "Wells" : "Springs", 10.0 + i));
    page->set_samples(samples);
    const auto items_without_lines = page->view->scene()->items().size();
    page->show_projection_check->setChecked(true);
    std::vector<const RenderLineBatchItem*> batches;
    for (QGraphicsItem* item : page->view->scene()->items())
        if (const auto* batch = dynamic_cast<const RenderLineBatchItem*>(item)) batches.push_back(batch);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->line_count() + batches[1]->line_count(), 80);
    EXPECT_EQ(page->view->scene()->items().size(), items_without_lines + 2);
}
