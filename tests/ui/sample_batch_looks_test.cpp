#include <gtest/gtest.h>

#include "ui/views/marker_drawing.h"
#include "ui/views/sample_batch_item.h"
#include "ui/views/sample_marker_layers.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStyleOptionGraphicsItem>

#include <random>

using namespace varonite;

namespace {

RenderPoint look(const char* shape, double radius, const char* fill, double opacity = 1.0)
{
    RenderPoint point;
    point.kind = "sample";
    point.shape = QString::fromLatin1(shape);
    point.radius = radius;
    point.fill_color = QString::fromLatin1(fill);
    point.edge_color = "#111827";
    point.edge_width = 1.0;
    point.opacity = opacity;
    return point;
}

QImage painted(SampleBatchItem& item, double scale, const QColor& background = Qt::white,
              const QRegion& clip = QRegion(), QPointF shift = QPointF())
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    if (!clip.isEmpty()) painter.setClipRegion(clip);
    painter.translate(shift);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    item.paint(&painter, &option, nullptr);
    return image;
}

// Five looks, two of which draw alike, over markers spread so that many overlap.
struct Fixture {
    std::vector<RenderPoint> looks = {look("circle", 5.0, "#2563eb"), look("star", 7.0, "#dc2626", 0.6),
                                      look("circle", 5.0, "#2563eb"), look("x", 4.0, "#16a34a"),
                                      look("square", 3.0, "#f59e0b")};
    std::vector<LookedMarker> markers;
    std::vector<RenderPoint> points;
    Rect bounds{0.0, 0.0, 200.0, 200.0};

    Fixture()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(0.0, 200.0);
        for (std::uint32_t i = 0; i < 2000; ++i) {
            const QPointF at(coordinate(random), coordinate(random));
            const std::uint32_t which = (i * 7) % 5;
            markers.push_back({at, which});
            RenderPoint point = looks[which];
            point.position = {at.x(), at.y()};
            points.push_back(point);
        }
    }
};

// A marker layer in a view that keeps it as painted for its zoom, grabbed as the view
// shows it with the hidden markers left out or not, stamped on threads or not.
struct CachedLayerView {
    QGraphicsScene scene;
    SampleBatchItem* layer;
    QGraphicsView view;

    CachedLayerView(const Fixture& f, int side) : layer(new SampleBatchItem({}, {}, f.bounds)), view(&scene)
    {
        EXPECT_TRUE(layer->set_looked_markers(f.looks, f.markers, f.bounds));
        layer->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        scene.addItem(layer);
        view.resize(side, side);
    }
    QImage grabbed(bool skip, bool threads)
    {
        layer->skip_hidden_markers = skip;
        layer->stamp_on_threads = threads;
        layer->update();
        return view.viewport()->grab().toImage();
    }
};

}  // namespace

TEST(SampleBatchLooks, DrawsAndHitsAsOnePointPerMarker)
{
    Fixture f;
    SampleBatchItem by_points({}, f.points, f.bounds);
    SampleBatchItem by_looks({}, {}, f.bounds);
    EXPECT_TRUE(by_looks.set_looked_markers(f.looks, f.markers, f.bounds));
    ASSERT_EQ(by_looks.marker_count(), f.points.size());
    // Stamped (plain scale) and drawn (beyond the stamp limit) alike, to the pixel.
    for (double scale : {1.0, 2.0, 40.0}) EXPECT_EQ(painted(by_looks, scale), painted(by_points, scale)) << scale;
    for (int i = 0; i < 200; ++i) {
        const QPointF at(i * 1.0, 200.0 - i * 0.7);
        EXPECT_EQ(by_looks.marker_at(at, 1.0), by_points.marker_at(at, 1.0)) << i;
    }
    EXPECT_EQ(by_looks.markers_in(QRectF(20, 30, 80, 60)), by_points.markers_in(QRectF(20, 30, 80, 60)));
}

// Tens of thousands of markers, many looks: the looks' symbols are matched side by
// side in stretches and settled in order of first use. The first stretch uses a few
// symbols (fewer than the sixteen compared field by field, or more, then known by key)
// whose twins, drawing alike, are first used in later stretches, among new symbols and
// one first used in the very last marker. Each marker still draws with its own look.
TEST(SampleBatchLooks, ManyLooksOverManyStretchesDrawAsTheirPoints)
{
    const char* shapes[] = {"circle", "square", "star", "x", "triangle"};
    std::vector<RenderPoint> looks;
    for (int k = 0; k < 22; ++k) {
        const QString fill = QStringLiteral("#%1").arg(0x0f1e2d * (k + 1) % 0xffffff, 6, 16, QLatin1Char('0'));
        looks.push_back(look(shapes[k % 5], 2.0 + k % 4, fill.toLatin1().constData(), k % 3 == 0 ? 0.7 : 1.0));
        looks.push_back(looks.back());  // draws alike: shares its symbol
    }
    const auto last_look = static_cast<std::uint32_t>(looks.size());
    looks.push_back(look("circle", 6.0, "#ff00ff"));
    const Rect bounds{0.0, 0.0, 200.0, 200.0};
    for (std::uint32_t early_symbols : {6u, 18u}) {
        std::vector<LookedMarker> markers;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> coordinate(0.0, 200.0);
        for (std::uint32_t run = 0; markers.size() < 60000; ++run) {
            // Runs of one to six markers; the first thousands use one twin of a few.
            const std::uint32_t which = markers.size() < 6000 ? 2 * (run % early_symbols) : (run * 7) % last_look;
            for (std::uint32_t i = 0; i <= run % 6; ++i) markers.push_back({QPointF(coordinate(random), coordinate(random)), which});
        }
        markers.push_back({QPointF(100.0, 100.0), last_look});
        std::vector<RenderPoint> points;
        for (const LookedMarker& marker : markers) {
            RenderPoint point = looks[marker.look];
            point.position = {marker.position.x(), marker.position.y()};
            points.push_back(point);
        }
        SampleBatchItem by_points({}, points, bounds);
        SampleBatchItem by_looks({}, {}, bounds);
        ASSERT_TRUE(by_looks.set_looked_markers(looks, markers, bounds));
        for (double scale : {1.0, 2.0})
            EXPECT_EQ(painted(by_looks, scale), painted(by_points, scale)) << early_symbols << " " << scale;
    }
}

// The search index is built at the first hit test; a layer asked before and after its
// markers are replaced must answer for the new ones, as a layer made with them does.
TEST(SampleBatchLooks, HitTestsFollowReplacedMarkers)
{
    Fixture f;
    Fixture moved;
    for (LookedMarker& marker : moved.markers) marker.position = QPointF(200.0 - marker.position.y(), marker.position.x());
    for (RenderPoint& point : moved.points) point.position = Point{200.0 - point.position.y, point.position.x};
    const auto probes = [](SampleBatchItem& item) {
        std::vector<std::optional<std::size_t>> answers;
        for (int i = 0; i < 200; ++i) answers.push_back(item.marker_at(QPointF(i * 1.0, 200.0 - i * 0.7), 1.0));
        return std::make_pair(answers, item.markers_in(QRectF(20, 30, 80, 60)));
    };
    SampleBatchItem fresh({}, moved.points, moved.bounds);
    const auto expected = probes(fresh);

    SampleBatchItem by_points({}, f.points, f.bounds);
    SampleBatchItem by_looks({}, {}, f.bounds);
    ASSERT_TRUE(by_looks.set_looked_markers(f.looks, f.markers, f.bounds));
    ASSERT_NE(probes(by_points), expected);
    ASSERT_NE(probes(by_looks), expected);
    by_points.set_render_items({}, moved.points, moved.bounds);
    ASSERT_TRUE(by_looks.set_looked_markers(moved.looks, moved.markers, moved.bounds));
    EXPECT_EQ(probes(by_points), expected);
    EXPECT_EQ(probes(by_looks), expected);

    // Halos replace the markers too: the search then finds the rings' centres.
    by_points.set_rings({{QPointF(50.0, 50.0), 4.0}}, QPen(Qt::black));
    EXPECT_EQ(by_points.marker_at(QPointF(51.0, 50.0), 1.0), std::optional<std::size_t>(0));
    EXPECT_EQ(by_points.markers_in(QRectF(20, 30, 80, 60)), std::vector<std::uint32_t>{0});
}

// Enough markers that the index is built by several threads: every hit test and
// rectangle answers as a walk over all the markers does.
TEST(SampleBatchLooks, ALargeIndexAnswersLikeAFullWalk)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 400.0);
    std::vector<RenderPoint> points(70000, look("circle", 2.0, "#2563eb"));
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].sample_id = QString::number(i);
        points[i].position = {coordinate(random), coordinate(random)};
        if (i % 5 == 0) points[i].radius = 5.0;
    }
    SampleBatchItem item({}, points, Rect{0.0, 0.0, 400.0, 400.0});
    for (const double scale : {0.5, 3.0}) {
        for (int probe = 0; probe < 40; ++probe) {
            const QPointF at(coordinate(random), coordinate(random));
            const std::optional<RenderPoint> expected = nearest_render_point(points, Point{at.x(), at.y()}, scale);
            const std::optional<std::size_t> found = item.marker_at(at, scale);
            ASSERT_EQ(found.has_value(), expected.has_value()) << scale << " " << probe;
            if (found) {
                EXPECT_EQ(points[*found].sample_id, expected->sample_id) << scale << " " << probe;
            }
        }
    }
    for (const QRectF& band : {QRectF(100.0, 120.0, 150.0, 90.0), QRectF(-10.0, 390.0, 30.0, 30.0)}) {
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (band.contains(QPointF(points[i].position.x, points[i].position.y))) expected.push_back(i);
        EXPECT_EQ(item.markers_in(band), expected);
    }
}

TEST(SampleBatchLooks, UnchangedMarkersKeepTheLayer)
{
    Fixture f;
    SampleBatchItem item({}, {}, f.bounds);
    ASSERT_TRUE(item.set_looked_markers(f.looks, f.markers, f.bounds));
    // The same markers through looks listed afresh (the render makes new records).
    std::vector<RenderPoint> copied = f.looks;
    EXPECT_FALSE(item.set_looked_markers(copied, f.markers, f.bounds));

    struct Change {
        const char* what;
        std::function<void(Fixture&)> apply;
    };
    const std::vector<Change> changes = {
        {"a position", [](Fixture& g) { g.markers[1500].position.rx() += 0.25; }},
        {"a marker's look", [](Fixture& g) { g.markers[3].look = 4; }},
        {"a look's colour", [](Fixture& g) { g.looks[3].fill_color = "#000000"; }},
        {"a look's opacity", [](Fixture& g) { g.looks[1].opacity = 0.5; }},
        {"one marker fewer", [](Fixture& g) { g.markers.pop_back(); }},
        {"the bounds", [](Fixture& g) { g.bounds.right = 300.0; }},
    };
    for (const Change& change : changes) {
        Fixture g;
        SampleBatchItem layer({}, {}, g.bounds);
        ASSERT_TRUE(layer.set_looked_markers(g.looks, g.markers, g.bounds));
        change.apply(g);
        EXPECT_TRUE(layer.set_looked_markers(g.looks, g.markers, g.bounds)) << change.what;
        EXPECT_FALSE(layer.set_looked_markers(g.looks, g.markers, g.bounds)) << change.what;
    }
    // Two looks that draw alike are one symbol: swapping them changes nothing drawn.
    std::vector<LookedMarker> swapped = f.markers;
    for (LookedMarker& marker : swapped)
        if (marker.look == 0) marker.look = 2;
    EXPECT_FALSE(item.set_looked_markers(f.looks, swapped, f.bounds));
    // Content set point by point is never taken for the same.
    SampleBatchItem by_points({}, f.points, f.bounds);
    EXPECT_TRUE(by_points.set_looked_markers(f.looks, f.markers, f.bounds));
}

TEST(SampleBatchLooks, LayersAnswerWhetherTheyWereRefilled)
{
    Fixture f;
    QGraphicsScene scene;
    SampleMarkerLayers layers;
    EXPECT_TRUE(layers.place_looked(&scene, f.looks, f.markers, f.bounds));
    ASSERT_TRUE(layers.placed());
    EXPECT_EQ(layers.markers()->scene(), &scene);
    EXPECT_EQ(layers.halos()->scene(), &scene);
    layers.set_halo_rings({{QPointF(10, 10), 6.0}, {QPointF(20, 20), 6.0}});
    EXPECT_EQ(layers.halos()->marker_count(), 2u);
    // A scene rebuild with the same markers keeps both layers and their content.
    layers.lift_out_of(&scene);
    scene.clear();
    EXPECT_FALSE(layers.place_looked(&scene, f.looks, f.markers, f.bounds));
    EXPECT_EQ(layers.markers()->scene(), &scene);
    EXPECT_EQ(layers.halos()->marker_count(), 2u);
    f.markers.pop_back();
    EXPECT_TRUE(layers.place_looked(&scene, f.looks, f.markers, f.bounds));
    EXPECT_EQ(layers.markers()->marker_count(), f.markers.size());
}

TEST(SampleBatchLooks, LeavingOutHiddenMarkersKeepsThePicture)
{
    // Columns of markers as a crowded series view draws them: thousands on a few
    // x positions, many on the same pixel, in looks that are opaque, translucent and
    // outline-only, so some markers are hidden by later ones and some show through.
    Fixture f;
    f.markers.clear();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> height(20.0, 180.0);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        const double x = 10.0 + 20.0 * (i % 9) + (i % 5 == 4 ? 0.3 : 0.0);
        f.markers.push_back({QPointF(x, height(random)), (i / 9) % 5});
    }
    SampleBatchItem item({}, {}, f.bounds);
    ASSERT_TRUE(item.set_looked_markers(f.looks, f.markers, f.bounds));
    struct Case {
        const char* what;
        double scale;
        QColor background;
        QRegion clip;
        QPointF shift;
    };
    const std::vector<Case> cases = {
        {"white", 1.0, Qt::white, {}, {}},
        {"transparent", 1.0, Qt::transparent, {}, {}},
        {"zoomed, shifted by a fraction", 1.7, Qt::white, {}, QPointF(0.4, -0.3)},
        {"clipped to a region", 2.0, Qt::transparent, QRegion(30, 40, 150, 90).united(QRegion(200, 10, 60, 300)), {}},
        {"stamps wider than 64 pixels", 6.5, Qt::white, {}, QPointF(-300.0, -120.0)},
    };
    for (const Case& c : cases) {
        item.skip_hidden_markers = false;
        const QImage all = painted(item, c.scale, c.background, c.clip, c.shift);
        EXPECT_EQ(item.last_stamped_count, item.marker_count()) << c.what;
        item.skip_hidden_markers = true;
        const QImage some = painted(item, c.scale, c.background, c.clip, c.shift);
        EXPECT_EQ(some, all) << c.what;
        // Much of a crowded column lies under later opaque markers.
        EXPECT_LT(item.last_stamped_count, item.marker_count() * 3 / 4) << c.what;
    }
    // Through a view that keeps the layer as painted for its zoom, with the view's
    // clip to the exposed region.
    CachedLayerView shown(f, 320);
    SampleBatchItem* const layer = shown.layer;
    QGraphicsView& view = shown.view;
    view.scale(1.3, 1.3);
    const auto grabbed = [&](bool skip, bool threads) { return shown.grabbed(skip, threads); };
    const QImage one_by_one = grabbed(false, false);
    EXPECT_FALSE(layer->last_stamped_on_threads);
    EXPECT_EQ(grabbed(true, false), one_by_one);
    EXPECT_LT(layer->last_stamped_count, layer->marker_count() * 7 / 8);
    // In tiles on threads, with and without the hidden markers, zoomed in and out.
    for (double zoom : {1.0, 2.2, 0.4}) {
        view.scale(zoom, zoom);
        const QImage expected = grabbed(false, false);
        EXPECT_EQ(grabbed(false, true), expected) << zoom;
        EXPECT_TRUE(layer->last_stamped_on_threads) << zoom;
        EXPECT_EQ(grabbed(true, true), expected) << zoom;
    }
    // Straight onto the viewport, which sits a few pixels into the view's window.
    layer->setCacheMode(QGraphicsItem::NoCache);
    const QImage onto_viewport = grabbed(false, false);
    EXPECT_EQ(layer->last_stamped_count, layer->marker_count());
    EXPECT_EQ(grabbed(true, false), onto_viewport);
    EXPECT_LT(layer->last_stamped_count, layer->marker_count());
}

TEST(SampleBatchLooks, ACrowdedTileLaysItsMarkersInDrawingOrder)
{
    // A column crowd as a million analyses give it: each tile of the layer gets tens of
    // thousands of stamps from each thread, listed in many blocks, and the search for
    // hidden ones gives up partway where few are hidden. Opaque and translucent looks
    // alternate, so a stamp laid out of order would change the picture.
    Fixture f;
    f.markers.clear();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> height(40.0, 160.0);
    for (std::uint32_t i = 0; i < 240000; ++i)
        f.markers.push_back({QPointF(60.0 + 40.0 * (i % 3), height(random)), (i / 3) % 5});
    CachedLayerView shown(f, 240);
    SampleBatchItem* const layer = shown.layer;
    const auto grabbed = [&](bool skip, bool threads) { return shown.grabbed(skip, threads); };
    const QImage one_by_one = grabbed(false, false);
    EXPECT_EQ(grabbed(false, true), one_by_one);
    EXPECT_TRUE(layer->last_stamped_on_threads);
    // A stamp across a tile's edge is laid in each tile it crosses.
    const std::size_t every_stamp = layer->last_stamped_count;
    EXPECT_GE(every_stamp, layer->marker_count());
    EXPECT_EQ(grabbed(true, true), one_by_one);
    EXPECT_LE(layer->last_stamped_count, every_stamp);
}

TEST(SampleBatchLooks, SmallStampsInsideAndAcrossTileEdgesLayAsThePainterDraws)
{
    // Markers of about nine pixels, whose rows of ink fit eight columns, strewn over the
    // layer so that many lie wholly inside a tile and many cross a tile's edge or the
    // layer's: opaque looks with soft edges in turn, so a pixel laid twice, left out or
    // laid outside its tile would change the picture.
    Fixture f;
    f.looks = {look("circle", 3.0, "#2563eb"), look("square", 3.0, "#f59e0b"), look("circle", 3.5, "#dc2626"),
               look("diamond", 3.0, "#16a34a"), look("circle", 2.0, "#7c3aed")};
    f.markers.clear();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-2.0, 202.0);
    for (std::uint32_t i = 0; i < 60000; ++i)
        f.markers.push_back({QPointF(coordinate(random), coordinate(random)), i % 5});
    CachedLayerView shown(f, 260);
    SampleBatchItem* const layer = shown.layer;
    const QImage one_by_one = shown.grabbed(false, false);
    EXPECT_EQ(shown.grabbed(false, true), one_by_one);
    EXPECT_TRUE(layer->last_stamped_on_threads);
    EXPECT_EQ(shown.grabbed(true, true), one_by_one);
}

// A layer painted into a device of a pixel and a half a unit (a screen shown at 150 %),
// at a zoom and shift that leave the markers between whole pixels and whole units.
QImage painted_at_ratio(SampleBatchItem& item, double ratio, double scale, bool as_cache)
{
    const int side = 300;
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPixmap device(image.size());
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::transparent);
    {
        QPainter painter(&device);
        painter.translate(0.37, 0.71);
        painter.scale(scale, scale);
        item.setCacheMode(as_cache ? QGraphicsItem::DeviceCoordinateCache : QGraphicsItem::NoCache);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item.boundingRect();
        item.paint(&painter, &option, nullptr);
    }
    QPainter onto(&image);
    onto.drawPixmap(0, 0, device);
    onto.end();
    return image;
}

TEST(SampleBatchLooks, AScreenOfAPixelAndAHalfAUnitLaysStampsOnItsPixels)
{
    // The markers of a large layer are laid in tiles on threads there too, as the
    // painter would lay them one by one.
    Fixture f;
    f.markers.clear();
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(-2.0, 202.0);
    for (std::uint32_t i = 0; i < 60000; ++i) f.markers.push_back({QPointF(coordinate(random), coordinate(random)), i % 5});
    SampleBatchItem layer({}, {}, f.bounds);
    ASSERT_TRUE(layer.set_looked_markers(f.looks, f.markers, f.bounds));
    // One layer painted at each ratio in turn, as a window moved from screen to screen.
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        layer.stamp_on_threads = false;
        const QImage one_by_one = painted_at_ratio(layer, ratio, 1.3, true);
        EXPECT_FALSE(layer.last_stamped_on_threads);
        SampleBatchItem fresh({}, {}, f.bounds);
        ASSERT_TRUE(fresh.set_looked_markers(f.looks, f.markers, f.bounds));
        fresh.stamp_on_threads = false;
        EXPECT_EQ(painted_at_ratio(fresh, ratio, 1.3, true), one_by_one);
        layer.stamp_on_threads = true;
        EXPECT_EQ(painted_at_ratio(layer, ratio, 1.3, true), one_by_one);
        EXPECT_TRUE(layer.last_stamped_on_threads);
        // Painted straight onto the device, not kept, the same pixels.
        EXPECT_EQ(painted_at_ratio(layer, ratio, 1.3, false), one_by_one);
    }

    // A lone square's ink is centred within half a device pixel of its place, wherever
    // that falls between the device's pixels (not within half a unit, a pixel and a
    // quarter at 250 %).
    const std::vector<RenderPoint> square = {look("square", 3.0, "#f59e0b")};
    for (const double ratio : {1.5, 2.5}) {
        for (const double at : {20.0, 20.2, 20.45, 20.7, 20.95}) {
            SCOPED_TRACE(testing::Message() << ratio << " at " << at);
            SampleBatchItem lone({}, {}, f.bounds);
            ASSERT_TRUE(lone.set_looked_markers(square, {{QPointF(at, at), 0}}, f.bounds));
            const QImage image = painted_at_ratio(lone, ratio, 1.0, false);
            double weight = 0.0, x_sum = 0.0, y_sum = 0.0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const double ink = 255.0 - qBlue(image.pixel(x, y));
                    weight += ink;
                    x_sum += ink * (x + 0.5);
                    y_sum += ink * (y + 0.5);
                }
            ASSERT_GT(weight, 0.0);
            EXPECT_NEAR(x_sum / weight, (at + 0.37) * ratio, 0.55);
            EXPECT_NEAR(y_sum / weight, (at + 0.71) * ratio, 0.55);
        }
    }
}

TEST(SampleBatchLooks, ACrowdedTileIsLaidByWhatItsLastStampsDecide)
{
    // Columns of a million analyses' markers: opaque looks with soft edges whose faintest
    // pixels never settle, tens of thousands of stamps a tile, a few strays above and
    // below the crowd and across tiles' edges. A crowded tile is laid from its last
    // stamps where nothing before them shows and from every stamp elsewhere: the same
    // picture as laying each, with the hidden ones left out or not, and where a
    // translucent look in a tile leaves it to be laid stamp by stamp.
    Fixture f;
    f.looks = {look("circle", 2.0, "#2563eb"), look("square", 2.5, "#f59e0b"), look("circle", 3.0, "#dc2626"),
               look("diamond", 2.5, "#16a34a"), look("triangle", 3.0, "#7c3aed")};
    const auto crowd = [](std::uint32_t count, std::uint32_t looks) {
        std::vector<LookedMarker> markers;
        std::mt19937 random(17);
        std::normal_distribution<double> height(100.0, 18.0);
        std::uniform_real_distribution<double> anywhere(0.0, 200.0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const bool stray = i % 997 == 0;
            const double x = stray ? anywhere(random) : 31.3 + 45.0 * (i % 4);
            markers.push_back({QPointF(x, stray ? anywhere(random) : height(random)), (i / 4) % looks});
        }
        return markers;
    };
    struct Case {
        const char* what;
        std::uint32_t looks;  // the first `looks` of the fixture's, or the star's too
        bool translucent;
        double zoom;
    };
    const std::vector<Case> cases = {
        {"opaque looks", 5, false, 1.0},
        {"zoomed in", 5, false, 2.0},
        {"one look", 1, false, 1.0},
        {"a translucent look among them", 5, true, 1.0},
        {"a colour for each of a hundred groups", 100, false, 1.0},
    };
    const std::vector<RenderPoint> five = f.looks;
    for (const Case& c : cases) {
        f.looks = five;
        for (std::uint32_t k = 5; k < c.looks; ++k) {
            RenderPoint own = five[k % 5];
            own.fill_color = QColor::fromHsv(static_cast<int>(k * 7 % 360), 200, 200).name();
            f.looks.push_back(own);
        }
        f.markers = crowd(160000, c.looks);
        if (c.translucent) {
            f.looks.push_back(look("star", 3.0, "#0891b2", 0.6));
            const auto star = static_cast<std::uint32_t>(f.looks.size() - 1);
            for (std::size_t i = 5; i < f.markers.size(); i += 49) f.markers[i].look = star;
        }
        CachedLayerView shown(f, 260);
        shown.view.scale(c.zoom, c.zoom);
        SampleBatchItem* const layer = shown.layer;
        const QImage one_by_one = shown.grabbed(false, false);
        layer->settle_crowded_tiles = false;
        const QImage every_stamp = shown.grabbed(false, true);
        EXPECT_EQ(every_stamp, one_by_one) << c.what;
        EXPECT_EQ(layer->last_settled_tile_count, 0u) << c.what;
        layer->settle_crowded_tiles = true;
        EXPECT_EQ(shown.grabbed(false, true), one_by_one) << c.what;
        // A translucent look is laid by the painter; a hundred symbols are more than a
        // settled tile asks after.
        if (c.translucent || c.looks > 64) EXPECT_EQ(layer->last_settled_tile_count, 0u) << c.what;
        else EXPECT_GT(layer->last_settled_tile_count, 0u) << c.what;
        EXPECT_EQ(shown.grabbed(true, true), one_by_one) << c.what;
    }
}

