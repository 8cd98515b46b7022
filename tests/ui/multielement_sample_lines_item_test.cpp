// The REE and spider sample-line layer: strokes as the union of round-capped lines,
// looks laid on in order, the same picture at any uniform zoom and through the
// painter's own stroker when the view turns.

#include "diagrams/multielement_rendering.h"
#include "ui/views/multielement_sample_lines_item.h"

#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <limits>
#include <memory>
#include <vector>

using namespace varonite;

namespace {

// Numbers in [0, 1) from a linear congruential sequence that starts at `seed`.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : _state(seed) {}
    double next()
    {
        _state = _state * 1664525u + 1013904223u;
        return static_cast<double>(_state >> 8) / static_cast<double>(1u << 24);
    }

private:
    std::uint32_t _state;
};

struct Line {
    const char* sample;
    const char* color;
    std::vector<Point> points;
};

std::shared_ptr<RenderedMultielementDiagram> record_of(const std::vector<Line>& lines, double width, double opacity)
{
    auto record = std::make_shared<RenderedMultielementDiagram>();
    MultielementSampleLines& flat = record->sample_lines;
    for (const Line& line : lines) {
        flat.add_owner(QString::fromLatin1(line.sample), QString::fromLatin1(line.sample),
                       {.color = QString::fromLatin1(line.color), .width = width, .line_style = "solid", .opacity = opacity});
        flat.add_line(static_cast<std::uint32_t>(flat.points.size()), static_cast<std::uint32_t>(line.points.size()));
        flat.points.insert(flat.points.end(), line.points.begin(), line.points.end());
    }
    return record;
}

// The scene drawn on white through `transform` (scene to image pixels).
QImage painted(const std::shared_ptr<RenderedMultielementDiagram>& record, const QTransform& transform)
{
    QGraphicsScene scene;
    auto* item = new MultielementSampleLinesItem;
    item->set_record(record);
    item->setCacheMode(QGraphicsItem::NoCache);
    scene.addItem(item);
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    scene.render(&painter, QRectF(0, 0, 120, 120), QRectF(0, 0, 120, 120));
    return image;
}

// The cover of cell (x, y) by the distance rule: the largest any segment gives it.
int expected_cover(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts, double half_width,
                   int x, int y)
{
    const double radius = std::max(half_width, 0.5) + 0.5, strength = std::min(1.0, 2.0 * half_width) * 255.0;
    const double px = x + 0.5, py = y + 0.5;
    int expected = 0;
    for (std::size_t line = 0; line + 1 < starts.size(); ++line)
        for (std::uint32_t i = starts[line] + 1; i < starts[line + 1]; ++i) {
            const QPointF a = points[i - 1], b = points[i];
            const double dx = b.x() - a.x(), dy = b.y() - a.y(), length = std::hypot(dx, dy);
            // A segment of no length is a dot: the distance from its point.
            const double along =
                length > 0.0 ? std::clamp(((px - a.x()) * dx + (py - a.y()) * dy) / length, 0.0, length) : 0.0;
            const double distance = length > 0.0
                                        ? std::hypot(px - a.x() - along * dx / length, py - a.y() - along * dy / length)
                                        : std::hypot(px - a.x(), py - a.y());
            const double cover = std::clamp(radius - distance, 0.0, 1.0);
            expected = std::max(expected, static_cast<int>(cover * strength + 0.5));
        }
    return expected;
}

// Strokes the lines on a grid of the given size and hands each cell's cover by the
// distance rule and as stroked to `tally`; single precision may round a cover the
// other way, never further.
template <typename Tally>
void compare_covers(int width, int height, const std::vector<QPointF>& points, const std::vector<std::uint32_t>& starts,
                    double half_width, Tally tally)
{
    StrokeCoverage coverage(width, height);
    coverage.stroke(points, starts, half_width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int expected = expected_cover(points, starts, half_width, x, y);
            const int actual = coverage.at(x, y);
            EXPECT_NEAR(actual, expected, 1) << half_width << " at " << x << ", " << y;
            tally(expected, actual);
        }
}

// A cell of a coverage grid and the range its cover must lie in.
struct CoverageCase {
    const char* what;
    int x, y;
    int low, high;
};

void expect_coverage(const StrokeCoverage& coverage, std::initializer_list<CoverageCase> cases)
{
    for (const CoverageCase& c : cases) {
        EXPECT_GE(coverage.at(c.x, c.y), c.low) << c.what;
        EXPECT_LE(coverage.at(c.x, c.y), c.high) << c.what;
    }
}

}  // namespace

TEST(StrokeCoverage, CoversARoundCappedStrokeWithOnePixelOfSoftEdge)
{
    StrokeCoverage coverage(60, 30);
    // A horizontal line through pixel centres, two pixels wide, from x 10.5 to 40.5.
    coverage.stroke({QPointF(10.5, 10.5), QPointF(40.5, 10.5)}, {0u, 2u}, 1.0);
    expect_coverage(coverage, {
        {"on the centre line", 25, 10, 255, 255},
        {"one pixel off the centre: half covered", 25, 11, 120, 135},
        {"two pixels off: outside", 25, 12, 0, 0},
        {"the round cap past the end", 41, 10, 120, 135},
        {"beyond the cap", 43, 10, 0, 0},
        {"diagonally past the end: the cap is round, not square", 42, 12, 0, 0},
    });
    // A second stroke replaces the first; a line thinner than a pixel fades.
    coverage.stroke({QPointF(5.5, 20.5), QPointF(50.5, 20.5)}, {0u, 2u}, 0.25);
    EXPECT_EQ(coverage.at(25, 10), 0);
    EXPECT_NEAR(coverage.at(25, 20), 128, 2);
}

TEST(StrokeCoverage, CrossingLinesCoverTheirPixelsOnceAndLooksLayInOrder)
{
    StrokeCoverage coverage(40, 40);
    const std::vector<QPointF> cross{QPointF(5.5, 20.5), QPointF(35.5, 20.5), QPointF(20.5, 5.5), QPointF(20.5, 35.5)};
    coverage.stroke(cross, {0u, 2u, 4u}, 2.0);
    EXPECT_EQ(coverage.at(20, 20), 255);
    QImage layer(40, 40, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    coverage.compose_onto(layer, QColor("#ff0000"), 0.5);
    // Half opacity, premultiplied; the crossing is no darker than one line alone.
    EXPECT_EQ(layer.pixel(20, 20), layer.pixel(10, 20));
    EXPECT_NEAR(qAlpha(layer.pixel(20, 20)), 128, 1);
    EXPECT_EQ(qAlpha(layer.pixel(2, 2)), 0);
    // A second look over the first: opaque blue hides the red where it covers.
    coverage.stroke({QPointF(5.5, 20.5), QPointF(35.5, 20.5)}, {0u, 2u}, 2.0);
    coverage.compose_onto(layer, QColor("#0000ff"), 1.0);
    EXPECT_EQ(layer.pixel(10, 20), qRgba(0, 0, 255, 255));
    EXPECT_EQ(layer.pixel(20, 10), layer.pixel(20, 30)) << "the red upright stays where blue is not";
    EXPECT_EQ(qRed(layer.pixel(20, 10)), qAlpha(layer.pixel(20, 10)));
}

TEST(StrokeCoverage, FullyCoveredTilesDoNotHideTheRestOfALine)
{
    // Thick rows fill the top half of the grid before a diagonal crosses it into the
    // empty half: the diagonal is still drawn where nothing covered the grid yet.
    StrokeCoverage coverage(64, 64);
    std::vector<QPointF> points;
    std::vector<std::uint32_t> starts;
    for (int y = 0; y < 32; y += 2) {
        starts.push_back(static_cast<std::uint32_t>(points.size()));
        points.push_back(QPointF(-4.0, y + 0.5));
        points.push_back(QPointF(68.0, y + 0.5));
    }
    starts.push_back(static_cast<std::uint32_t>(points.size()));
    points.push_back(QPointF(0.5, 0.5));
    points.push_back(QPointF(60.5, 60.5));
    starts.push_back(static_cast<std::uint32_t>(points.size()));
    coverage.stroke(points, starts, 2.0);
    EXPECT_EQ(coverage.at(10, 10), 255);
    EXPECT_EQ(coverage.at(63, 0), 255);
    EXPECT_EQ(coverage.at(45, 45), 255) << "the diagonal below the filled rows";
    EXPECT_EQ(coverage.at(50, 40), 0);
    EXPECT_EQ(coverage.at(5, 50), 0);
}

TEST(StrokeCoverage, LooksLaidOnTogetherMatchEachLookStrokedAndLaidOnInTurn)
{
    // Crowded looks, opaque and translucent, over more than one strip of rows: where a
    // later opaque look covers a pixel fully, the looks below it are passed over there,
    // and the picture stays the one each look stroked and laid on in turn gives.
    struct LookCase {
        QColor color;
        double opacity;
        double half_width;
    };
    const LookCase cases[] = {{QColor(200, 40, 40), 1.0, 1.5},
                              {QColor(40, 160, 40), 0.5, 2.0},
                              {QColor(40, 40, 220, 128), 1.0, 1.0},
                              {QColor(10, 10, 10), 1.0, 3.0}};
    const int width = 90, height = 110;
    std::uint32_t random = 7;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<std::vector<Point>> scene_points(std::size(cases));
    std::vector<StrokeCoverage::StrokeLook> looks;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        for (int line = 0; line < 40; ++line)
            for (int e = 0; e < 8; ++e) scene_points[k].push_back({4.0 + e * 8.0, 2.0 + 80.0 * next()});
        StrokeCoverage::StrokeLook& look = looks.emplace_back();
        look.scale_x = look.scale_y = 1.25;
        look.shift_x = 3.5;
        look.shift_y = -2.25;
        look.left = 1.0;
        look.top = 2.0;
        look.half_width = cases[k].half_width;
        look.color = cases[k].color;
        look.opacity = cases[k].opacity;
        for (int line = 0; line < 40; ++line) {
            const std::span<const Point> span(scene_points[k].data() + line * 8, 8);
            look.lines.push_back(span);
            look.rows.emplace_back(-1000.0f, 1000.0f);
        }
    }
    QImage together(width, height, QImage::Format_ARGB32_Premultiplied);
    together.fill(Qt::transparent);
    QImage in_turn(width, height, QImage::Format_ARGB32_Premultiplied);
    in_turn.fill(Qt::transparent);
    StrokeCoverage(width, height).paint_looks(looks, together);
    StrokeCoverage coverage(width, height);
    for (const StrokeCoverage::StrokeLook& look : looks) {
        std::vector<QPointF> points;
        std::vector<std::uint32_t> starts;
        for (const LinePoints& line : look.lines) {
            starts.push_back(static_cast<std::uint32_t>(points.size()));
            for (const Point& p : line)
                points.emplace_back(look.scale_x * p.x + look.shift_x - look.left,
                                    look.scale_y * p.y + look.shift_y - look.top);
        }
        starts.push_back(static_cast<std::uint32_t>(points.size()));
        coverage.stroke(points, starts, look.half_width);
        coverage.compose_onto(in_turn, look.color, look.opacity);
    }
    EXPECT_EQ(together, in_turn);
    EXPECT_NE(together.pixel(20, 50), 0u) << "the looks cover the middle of the grid";
}

TEST(StrokeCoverage, ThinLinesFollowTheDistanceRuleAtEverySlope)
{
    // Lines thinner than a pixel: each cell's cover is the largest any segment gives
    // it by the distance of its centre, whatever the slope. Steep segments cross many
    // rows and few cells of each; they run over strip borders, off both sides of the
    // grid, a row count that is no multiple of four, and up to the steepest slope at
    // which a row still holds more than four cells.
    const int width = 41, height = 70;
    const std::vector<QPointF> points = {
        QPointF(20.3, 1.2),  QPointF(21.7, 68.4),  // nearly upright
        QPointF(3.1, 5.5),   QPointF(15.9, 21.25),  // 51 degrees
        QPointF(30.2, 40.7), QPointF(17.6, 55.1),  QPointF(38.4, 66.0),  // falling, then rising
        QPointF(-1.5, 10.0), QPointF(2.5, 60.0),   // off the left side
        QPointF(40.6, 3.0),  QPointF(39.0, 45.0),  // past the right side
        QPointF(5.0, 30.0),  QPointF(35.0, 58.0),  // 43 degrees, the steepest with wide rows
        QPointF(8.0, 64.0),  QPointF(30.0, 64.4),  // nearly level
    };
    const std::vector<std::uint32_t> starts = {0u, 2u, 4u, 7u, 9u, 11u, 13u, 15u};
    for (const double half_width : {0.15, 0.4}) {
        int differing = 0, covered = 0;
        compare_covers(width, height, points, starts, half_width, [&](int expected, int actual) {
            differing += actual != expected;
            covered += expected > 0;
        });
        EXPECT_LT(differing, covered / 50) << half_width;
        EXPECT_GT(covered, 400) << half_width;
    }
}

TEST(StrokeCoverage, CrowdedLinesKeepTheDistanceRuleAtTheEdgesOfWhatTheyFill)
{
    // A hundred and fifty patterns fill the middle of the grid long before the last is
    // laid, and stop short of its sides: where the rows hold the most cover a line of
    // that width gives (full, or less for a line thinner than a pixel) a segment is
    // passed over, and every cell at the edges of the filled area, along the patterns'
    // ends and above and below them, still gets the cover the distance rule gives it.
    const int width = 90, height = 75;
    std::uint32_t random = 11;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<QPointF> points;
    std::vector<std::uint32_t> starts;
    for (int line = 0; line < 150; ++line) {
        starts.push_back(static_cast<std::uint32_t>(points.size()));
        for (int e = 0; e < 6; ++e) points.emplace_back(8.3 + e * 14.6, 10.0 + 50.0 * next() + (e % 2) * 6.0);
    }
    starts.push_back(static_cast<std::uint32_t>(points.size()));
    // A line thinner than a pixel gives its most only on its centre line, so far fewer
    // cells reach it.
    const struct {
        double half_width;
        int fewest_at_most;
    } cases[] = {{0.38, 20}, {0.77, 2500}, {1.6, 2500}};
    for (const auto& [half_width, fewest_at_most] : cases) {
        const int most = static_cast<int>(std::min(1.0, 2.0 * half_width) * 255.0 + 0.5);
        int differing = 0, full = 0, partial = 0;
        compare_covers(width, height, points, starts, half_width, [&](int expected, int actual) {
            differing += actual != expected;
            full += expected == most;
            partial += expected > 0 && expected < most;
        });
        EXPECT_LT(differing, 20) << half_width;
        EXPECT_GT(full, fewest_at_most) << half_width << ": the middle is filled";
        EXPECT_GT(partial, 150) << half_width << ": soft edges all round";
    }
}

namespace {

// Lines a pixel wide at full strength, the width a crowded REE or spider view draws:
// too thin for a cell to fill but on the line's very centre, so a cell fills only
// under a line through it, yet opaque, so filled cells are passed over.
constexpr double kHairline = 0.5016;

// A hairline through the centre of each of rows [first_row, last_row], across the
// grid and past both sides: every cell of those rows full, the rows beside them not.
void add_filled_rows(std::vector<std::vector<QPointF>>& lines, int width, int first_row, int last_row)
{
    for (int y = first_row; y <= last_row; ++y) lines.push_back({QPointF(-3.0, y + 0.5), QPointF(width + 3.0, y + 0.5)});
}

// The shapes a crowded view's lines take, each laid `copies` times a little apart.
void add_shapes(std::vector<std::vector<QPointF>>& lines, int copies, std::uint32_t seed)
{
    const std::vector<std::vector<QPointF>> shapes = {
        {QPointF(20.3, 1.2), QPointF(23.9, 70.6)},                       // steep
        {QPointF(4.1, 6.3), QPointF(50.7, 58.2)},                        // diagonal
        {QPointF(1.7, 31.2), QPointF(70.4, 38.9)},                       // nearly flat
        {QPointF(5.37, 12.61), QPointF(17.83, 50.29), QPointF(30.11, 18.47), QPointF(42.59, 61.93)},  // off the grid's centres
        {QPointF(-6.2, 15.4), QPointF(80.3, 49.7)},                      // off both sides
        {QPointF(60.2, 50.1), QPointF(66.8, 90.0)},                      // off the bottom
        {QPointF(35.5, -9.0), QPointF(38.2, 25.0)},                      // off the top
        {QPointF(50.5, 30.5), QPointF(50.5, 30.5)},                      // a dot in the filled rows
        {QPointF(12.3, 60.7), QPointF(12.3, 60.7)},                      // a dot below them
        {QPointF(33.3, 66.6)},                                           // one point: nothing
    };
    std::uint32_t random = seed;
    const auto jitter = [&random] {
        random = random * 1664525u + 1013904223u;
        return 0.8 * (static_cast<double>(random >> 8) / static_cast<double>(1u << 24) - 0.5);
    };
    for (int copy = 0; copy < copies; ++copy)
        for (const std::vector<QPointF>& shape : shapes) {
            const QPointF shift = copy == 0 ? QPointF() : QPointF(jitter(), jitter());
            std::vector<QPointF>& line = lines.emplace_back();
            for (const QPointF& p : shape) line.push_back(p + shift);
        }
}

}  // namespace

TEST(StrokeCoverage, HairlinesOverFilledRowsKeepTheDistanceRule)
{
    // Crowded hairlines of every shape, some laid before a band of rows is filled and
    // some after, across its edges and wholly within it: a hairline passes over the
    // cells already full, and every cell still gets the cover the distance rule gives.
    // The band ends a row short of eight rows from the second strip's top, where a
    // steep segment's rows, taken eight at a time, are all full but the last.
    const int width = 72, height = 72;
    std::vector<std::vector<QPointF>> lines;
    add_shapes(lines, 12, 3);
    add_filled_rows(lines, width, 20, 46);
    add_shapes(lines, 12, 5);
    std::vector<QPointF> points;
    std::vector<std::uint32_t> starts;
    for (const std::vector<QPointF>& line : lines) {
        starts.push_back(static_cast<std::uint32_t>(points.size()));
        points.insert(points.end(), line.begin(), line.end());
    }
    starts.push_back(static_cast<std::uint32_t>(points.size()));
    int differing = 0, full = 0, soft = 0;
    compare_covers(width, height, points, starts, kHairline, [&](int expected, int actual) {
        differing += actual != expected;
        full += expected == 255;
        soft += expected > 0 && expected < 255;
    });
    EXPECT_LT(differing, 40);
    EXPECT_GE(full, 25 * width) << "the band is full";
    EXPECT_GT(soft, 300) << "the shapes' soft edges";
}

namespace {

// Opaque hairlines of several looks laid one over another in the order given, by the
// distance rule on each cell in double precision: from the last line down, a line adds
// to a cell's look only what it raises the cover above all the lines over it.
QImage stacked_by_distance(int width, int height, const std::vector<std::vector<QPointF>>& lines,
                           const std::vector<std::uint32_t>& look_of, const std::vector<QColor>& colours)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int cover = 0;
            std::vector<int> share(colours.size(), 0);
            for (std::size_t line = lines.size(); line-- > 0;) {
                const std::vector<QPointF>& points = lines[line];
                const int own = points.size() < 2 ? 0 : expected_cover(points, {0u, static_cast<std::uint32_t>(points.size())}, kHairline, x, y);
                if (own <= cover) continue;
                share[look_of[line]] += own - cover;
                cover = own;
            }
            if (cover == 0) continue;
            int red = 0, green = 0, blue = 0;
            for (std::size_t k = 0; k < colours.size(); ++k) {
                red += share[k] * colours[k].red();
                green += share[k] * colours[k].green();
                blue += share[k] * colours[k].blue();
            }
            image.setPixel(x, y, qRgba((red + 127) / 255, (green + 127) / 255, (blue + 127) / 255, cover));
        }
    return image;
}

}  // namespace

TEST(StrokeCoverage, StackedHairlinesShowWhatTheLinesAboveLeaveOpen)
{
    // Three looks of hairlines laid in drawing order, the lines drawn last on top: a
    // band of filled rows in the middle of the order hides the crowd drawn before it
    // and lies under the crowd drawn after it. Each pixel's cover is the distance
    // rule's within a level (single precision rounds it), a pixel wholly under one
    // look shows exactly that look, and the colours of soft edges where looks meet are
    // within a level on nearly every pixel (a look's share of an edge is rounded to a
    // level where it is added, which moves a few such pixels further).
    const int width = 72, height = 72;
    std::vector<std::vector<QPointF>> lines;
    std::vector<std::uint32_t> look_of;
    add_shapes(lines, 10, 3);
    for (std::size_t line = 0; line < lines.size(); ++line) look_of.push_back(static_cast<std::uint32_t>(line % 2));
    add_filled_rows(lines, width, 20, 46);
    look_of.resize(lines.size(), 2);
    add_shapes(lines, 2, 5);
    look_of.resize(lines.size(), 0);
    const std::vector<QColor> colours = {QColor(200, 30, 30), QColor(20, 140, 220), QColor(30, 30, 30)};

    std::vector<StrokeCoverage::StrokeLook> looks(colours.size());
    for (std::size_t k = 0; k < looks.size(); ++k) {
        looks[k].half_width = kHairline;
        looks[k].color = colours[k];
    }
    std::vector<std::vector<Point>> scene(lines.size());
    std::vector<StrokeCoverage::StackedLine> stacked;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (const QPointF& p : lines[line]) scene[line].push_back({p.x(), p.y()});
        stacked.push_back({scene[line], look_of[line]});
    }
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    StrokeCoverage(width, height).paint_stacked(looks, stacked, layer);
    const QImage expected = stacked_by_distance(width, height, lines, look_of, colours);

    int worst_cover = 0, worst_colour = 0, off_by_more_than_one = 0, shown = 0, one_look_off = 0, one_look = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb a = layer.pixel(x, y), b = expected.pixel(x, y);
            const int cover_off = std::abs(qAlpha(a) - qAlpha(b));
            const int colour_off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            worst_cover = std::max(worst_cover, cover_off);
            worst_colour = std::max(worst_colour, colour_off);
            off_by_more_than_one += colour_off > 1;
            shown += qAlpha(b) > 0;
            const bool whole = qAlpha(b) == 255 && std::any_of(colours.begin(), colours.end(), [&](const QColor& c) { return b == c.rgba(); });
            one_look += whole;
            one_look_off += whole && a != b;
        }
    EXPECT_LE(worst_cover, 1) << "every pixel's cover within a level of the distance rule's";
    EXPECT_EQ(one_look_off, 0) << "a pixel wholly under one look shows exactly that look";
    EXPECT_GT(one_look, 1000);
    EXPECT_LT(off_by_more_than_one, shown / 20) << "worst channel " << worst_colour;
    EXPECT_GT(shown, 2000);
    // The band shows its own look, the crowd below it hidden, the crowd above on it.
    EXPECT_EQ(layer.pixel(5, 25), qRgba(30, 30, 30, 255));
    EXPECT_EQ(layer.pixel(50, 30), expected.pixel(50, 30)) << "the dot under the band";
    EXPECT_EQ(qAlpha(layer.pixel(33, 66)), qAlpha(expected.pixel(33, 66))) << "a line of one point draws nothing";
}

namespace {

// A transparent layer painted by lines laid one over another (paint_stacked, `looks`
// and `stacked`) or by looks laid on in turn (paint_looks, `translucent`), on `threads`
// threads, sixteen rows at a time where the processor can.
QImage painted_layer(int width, int height, bool one_over_another, const std::vector<StrokeCoverage::StrokeLook>& looks,
                     const std::vector<StrokeCoverage::StackedLine>& stacked,
                     const std::vector<StrokeCoverage::StrokeLook>& translucent, unsigned threads, bool sixteen = true,
                     bool steep_rows = true)
{
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    StrokeCoverage coverage(width, height);
    coverage.set_sixteen_rows(sixteen);
    coverage.set_steep_rows(steep_rows);
    coverage.set_threads(threads);
    if (one_over_another)
        coverage.paint_stacked(looks, stacked, layer);
    else
        coverage.paint_looks(translucent, layer);
    return layer;
}

}  // namespace

TEST(StrokeCoverage, CrowdedLooksGiveTheSamePixelsOnAnyNumberOfThreads)
{
    // Thousands of lines of three looks crowd the middle rows of a short grid, so the
    // crowded strips are cut up among threads; the layer's bytes are the same however
    // many threads stroke it, for lines laid one over another and for looks laid on
    // in turn, hairlines and wider lines alike. One thread strokes each strip whole.
    // On the taller grid few threads stroke in taller strips, the fewer threads the
    // taller, lines laid one over another and looks laid on in turn alike.
    for (const int height : {96, 240}) {
        const int width = 150;
        const QColor colours[] = {QColor(200, 30, 30), QColor(20, 140, 220), QColor(30, 30, 30)};
        std::uint32_t random = 11;
        const auto next = [&random] {
            random = random * 1664525u + 1013904223u;
            return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
        };
        constexpr int kLines = 3000, kElements = 12;
        std::vector<Point> points;
        for (int line = 0; line < kLines; ++line)
            for (int e = 0; e < kElements; ++e) {
                // Most lines pass through a few rows in the middle; some reach every row.
                const double spread = line % 10 == 0 ? 45.0 : 6.0 + 4.0 * (e % 3);
                points.push_back({2.0 + e * 13.0 + next(), height / 2.0 + spread * (2.0 * next() - 1.0)});
            }
        const auto span_of = [&points](int line) {
            return std::span<const Point>(points.data() + line * kElements, kElements);
        };
        const auto bytes_of = [](const QImage& image) {
            return std::vector<uchar>(image.constBits(), image.constBits() + image.sizeInBytes());
        };
        for (const double half_width : {kHairline, 1.0, 1.75}) {
            std::vector<StrokeCoverage::StrokeLook> looks(std::size(colours));
            for (std::size_t k = 0; k < looks.size(); ++k) {
                looks[k].half_width = half_width;
                looks[k].color = colours[k];
            }
            std::vector<StrokeCoverage::StackedLine> stacked;
            for (int line = 0; line < kLines; ++line) {
                const std::uint32_t look = static_cast<std::uint32_t>(line % 3);
                float highest = INFINITY, lowest = -INFINITY;
                for (const Point& p : span_of(line)) {
                    highest = std::min(highest, static_cast<float>(p.y));
                    lowest = std::max(lowest, static_cast<float>(p.y));
                }
                stacked.push_back({span_of(line), look});
                looks[look].lines.push_back(span_of(line));
                looks[look].rows.emplace_back(highest, lowest);
            }
            std::vector<StrokeCoverage::StrokeLook> translucent = looks;
            translucent[1].opacity = 0.6;
            const auto painted = [&](unsigned threads, bool one_over_another) {
                return painted_layer(width, height, one_over_another, looks, stacked, translucent, threads);
            };
            for (const bool one_over_another : {true, false}) {
                const QImage whole = painted(1, one_over_another);
                ASSERT_NE(whole.pixel(width / 2, height / 2), 0u) << "the crowd covers the middle";
                const std::vector<uchar> expected = bytes_of(whole);
                for (const unsigned threads : {2u, 3u, 7u, 16u})
                    EXPECT_TRUE(bytes_of(painted(threads, one_over_another)) == expected)
                        << threads << " threads, half width " << half_width << ", " << height << " rows"
                        << (one_over_another ? ", stacked" : ", looks in turn");
            }
        }
    }
}

TEST(StrokeCoverage, StackedLinesOffTheGridOrBrokenLeaveTheSoundOnesAsOneThreadDrawsThem)
{
    // Strips are handed to threads by how many pieces of line reach them. Lines wholly
    // above or below the grid, with a coordinate that is not a number or infinite, of
    // one point, or of none, weigh on the strips oddly or not at all: the crowd under
    // and over them comes out the same on any number of threads, and a broken line's
    // sound segments are drawn.
    const int width = 90, height = 130;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::uint32_t random = 5;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<std::vector<Point>> lines;
    for (int line = 0; line < 2000; ++line) {
        std::vector<Point>& points = lines.emplace_back();
        for (int e = 0; e < 9; ++e) points.push_back({3.0 + e * 10.5, 20.0 + 60.0 * next() * next()});
    }
    using P = Point;
    const std::vector<std::vector<Point>> odd = {
        std::vector<Point>{P{10.0, -400.0}, P{60.0, -300.0}, P{80.0, -350.0}},
        std::vector<Point>{P{10.0, 900.0}, P{60.0, 5000.0}},
        std::vector<Point>{P{5.0, 120.0}, P{40.0, nan}, P{45.0, 110.5}, P{85.0, 110.5}},
        std::vector<Point>{P{5.0, -inf}, P{30.0, inf}, P{50.0, 100.0}, P{70.0, 125.0}},
        std::vector<Point>(6, P{nan, nan}),
        std::vector<Point>{P{44.0, 60.0}},
        std::vector<Point>{},
    };
    for (std::size_t k = 0; k < odd.size(); ++k) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(300 * k), odd[k]);
    std::vector<StrokeCoverage::StackedLine> stacked;
    for (std::size_t line = 0; line < lines.size(); ++line)
        stacked.push_back({lines[line], static_cast<std::uint32_t>(line % 2)});
    std::vector<StrokeCoverage::StrokeLook> looks(2);
    looks[0].color = QColor(200, 30, 30);
    looks[1].color = QColor(20, 140, 220);
    for (StrokeCoverage::StrokeLook& look : looks) look.half_width = kHairline;
    const auto painted = [&](unsigned threads) {
        QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        StrokeCoverage coverage(width, height);
        coverage.set_threads(threads);
        coverage.paint_stacked(looks, stacked, layer);
        return layer;
    };
    const QImage whole = painted(1);
    ASSERT_EQ(qAlpha(whole.pixel(60, 110)), 255) << "the broken line's sound segment";
    ASSERT_EQ(qAlpha(whole.pixel(60, 5)), 0) << "nothing of the lines above the grid";
    for (const unsigned threads : {2u, 3u, 8u})
        EXPECT_TRUE(painted(threads) == whole) << threads << " threads";
}

TEST(StrokeCoverage, LinesKeptAsHeightsAtSlotsStrokeAsTheirPoints)
{
    // A profile's lines through its markers are read as each marker's height beside its
    // element's place: stacked or look by look, the same pixels as the same lines given
    // as points, a line that skips a place included.
    const int width = 96, height = 80;
    const std::vector<double> slot_x{4.5, 15.0, 25.5, 36.0, 46.5, 57.0, 67.5, 78.0, 88.5};
    Sequence heights(17);
    std::vector<double> ys;
    std::vector<std::uint16_t> slots;
    std::vector<std::vector<Point>> as_points;
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, count in ys and slots
    for (int line = 0; line < 400; ++line) {
        const std::size_t first = ys.size();
        std::vector<Point>& points = as_points.emplace_back();
        for (std::uint16_t slot = 0; slot < slot_x.size(); ++slot) {
            if (line % 5 == 2 && slot == 4) continue;  // a place the sample lacks
            const double y = 6.0 + 68.0 * heights.next() * heights.next();
            ys.push_back(y);
            slots.push_back(slot);
            points.push_back({slot_x[slot], y});
        }
        runs.emplace_back(first, ys.size() - first);
    }
    std::vector<StrokeCoverage::StrokeLook> looks(2), slotted_looks(2);
    std::vector<StrokeCoverage::StackedLine> stacked, slotted_stacked;
    for (std::size_t line = 0; line < as_points.size(); ++line) {
        const auto look = static_cast<std::uint32_t>(line % 2);
        const LinePoints slotted(ys.data() + runs[line].first, slots.data() + runs[line].first, slot_x.data(),
                                 runs[line].second);
        ASSERT_TRUE(slotted == LinePoints(as_points[line])) << line;
        stacked.push_back({as_points[line], look});
        slotted_stacked.push_back({slotted, look});
        looks[look].lines.push_back(as_points[line]);
        slotted_looks[look].lines.push_back(slotted);
    }
    for (std::vector<StrokeCoverage::StrokeLook>* set : {&looks, &slotted_looks}) {
        (*set)[0].color = QColor(200, 30, 30);
        (*set)[1].color = QColor(20, 140, 220);
        (*set)[1].opacity = 0.6;
        for (StrokeCoverage::StrokeLook& look : *set) look.half_width = 0.75;
    }
    const auto painted = [&](const std::vector<StrokeCoverage::StrokeLook>& set,
                             const std::vector<StrokeCoverage::StackedLine>* lines) {
        QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        if (lines) StrokeCoverage(width, height).paint_stacked(set, *lines, layer);
        else StrokeCoverage(width, height).paint_looks(set, layer);
        return layer;
    };
    const QImage look_by_look = painted(looks, nullptr);
    EXPECT_GT(qAlpha(look_by_look.pixel(36, 40)), 0);
    EXPECT_TRUE(painted(slotted_looks, nullptr) == look_by_look);
    for (std::vector<StrokeCoverage::StrokeLook>* set : {&looks, &slotted_looks}) (*set)[1].opacity = 1.0;
    ASSERT_TRUE(StrokeCoverage::stacks(looks));
    EXPECT_TRUE(painted(slotted_looks, &slotted_stacked) == painted(looks, &stacked));
}

TEST(StrokeCoverage, SteepLinesGiveTheSamePixelsManyRowsAtATimeAsOne)
{
    // A steep segment that reaches a few cells of each row is covered many rows at a
    // time, a hairline's and a wider line's alike (lines of one pixel and a half and of
    // two, as screens shown at 150 % and 200 % stroke them, some of whose rows reach a
    // fifth cell). The layer's bytes are the same sixteen rows to a
    // group as eight and as one row at a time, for segments upright and nearly so,
    // shorter than a group and across many strips of rows, starting and ending inside a
    // group and on a strip's edge, down the grid's first and last columns, past its top
    // and bottom, of no length, and under a crowd that has filled some cells and not
    // others; for lines laid one over another and for looks laid on in turn.
    const int width = 64, height = 150;  // five strips, the last cut short
    std::vector<std::vector<Point>> lines = {
        {{10.5, -20.0}, {10.5, 170.0}},                  // upright, past the top and the bottom
        {{12.2, 3.3}, {13.9, 146.1}},                    // nearly upright, across every strip
        {{20.0, 31.0}, {20.4, 33.0}},                    // two rows, across a strip's edge
        {{22.7, 40.2}, {22.9, 44.9}},                    // shorter than a group, inside one
        {{24.1, 17.5}, {25.3, 63.5}},                    // starting and ending inside groups
        {{26.0, 64.0}, {27.0, 96.0}},                    // from one strip's edge to the next
        {{0.2, 5.0}, {0.6, 140.0}},                      // down the first column
        {{63.8, 2.0}, {63.3, 149.9}},                    // down the last column
        {{30.5, 70.5}, {30.5, 70.5}},                    // no length
        {{40.0, 0.0}, {41.5, 75.0}, {40.2, 149.0}},      // steep both ways, joined mid-strip
        {{50.3, 10.0}, {52.9, 12.0}, {53.1, 90.0}},      // a shallow start, then steep
    };
    // A crowd of steep zigzags over the middle columns fills some cells.
    std::uint32_t random = 41;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    for (int line = 0; line < 600; ++line) {
        std::vector<Point>& crowd = lines.emplace_back();
        const double x = 28.0 + 12.0 * next();
        for (int e = 0; e < 7; ++e) crowd.push_back({x + 1.6 * (next() - 0.5), e * 25.0 + 10.0 * (next() - 0.5)});
    }
    const QColor colours[] = {QColor(200, 30, 30), QColor(20, 140, 220), QColor(30, 30, 30)};
    const auto bytes_of = [](const QImage& image) {
        return std::vector<uchar>(image.constBits(), image.constBits() + image.sizeInBytes());
    };
    for (const double half_width : {kHairline, 0.3, 0.6, 0.75, 1.0, 1.2}) {
        std::vector<StrokeCoverage::StrokeLook> looks(std::size(colours));
        for (std::size_t k = 0; k < looks.size(); ++k) {
            looks[k].half_width = half_width;
            looks[k].color = colours[k];
        }
        std::vector<StrokeCoverage::StackedLine> stacked;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            float highest = INFINITY, lowest = -INFINITY;
            for (const Point& p : lines[line]) {
                highest = std::min(highest, static_cast<float>(p.y));
                lowest = std::max(lowest, static_cast<float>(p.y));
            }
            const auto look = static_cast<std::uint32_t>(line % 3);
            stacked.push_back({lines[line], look});
            looks[look].lines.push_back(lines[line]);
            looks[look].rows.emplace_back(highest, lowest);
        }
        std::vector<StrokeCoverage::StrokeLook> translucent = looks;
        translucent[2].opacity = 0.7;
        for (const bool one_over_another : {true, false}) {
            const auto painted = [&](bool sixteen, unsigned threads, bool steep_rows = true) {
                return painted_layer(width, height, one_over_another, looks, stacked, translucent, threads, sixteen,
                                     steep_rows);
            };
            const QImage row_by_row = painted(false, 1, false);
            ASSERT_NE(row_by_row.pixel(10, 100), 0u) << "the upright line is drawn";
            const std::vector<uchar> expected = bytes_of(row_by_row);
            EXPECT_TRUE(bytes_of(painted(false, 1)) == expected)
                << "eight rows at a time, half width " << half_width << (one_over_another ? ", stacked" : ", looks in turn");
            for (const unsigned threads : {1u, 3u})
                EXPECT_TRUE(bytes_of(painted(true, threads)) == expected)
                    << threads << " threads, half width " << half_width
                    << (one_over_another ? ", stacked" : ", looks in turn");
        }
    }
}

TEST(StrokeCoverage, GridEdgesPointsAndBrokenCoordinatesStayInPlace)
{
    // Cells are covered several at a time: a line down the last column must neither
    // reach round into the first column of the rows below nor be cut short, a
    // segment of no length is a round dot, and a segment with a coordinate that is
    // not a number is passed over while the rest of its line is drawn.
    StrokeCoverage coverage(37, 30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    coverage.stroke({QPointF(36.5, 2.5), QPointF(36.5, 27.5), QPointF(10.5, 10.5), QPointF(10.5, 10.5),
                     QPointF(nan, 20.5), QPointF(5.5, 20.5), QPointF(25.5, 20.5)},
                    {0u, 2u, 4u, 7u}, 1.0);
    expect_coverage(coverage, {
        {"the last column, on the line", 36, 15, 255, 255},
        {"the last column at the line's end", 36, 27, 255, 255},
        {"the first column of the rows beside it", 0, 15, 0, 0},
        {"the column next to the line: half covered", 35, 15, 120, 135},
        {"the dot's centre", 10, 10, 255, 255},
        {"beside the dot: half covered", 11, 10, 120, 135},
        {"diagonally off the dot: round, not square", 11, 11, 0, 60},
        {"the broken line's sound segment", 15, 20, 255, 255},
        {"left of the sound segment", 2, 20, 0, 0},
    });
}

TEST(MultielementSampleLinesItem, PaintsEachLookOnceInKeyOrderAtAnyZoomAndWhenTurned)
{
    // Two translucent red lines crossing, and a blue one under them: "#0000ff" sorts
    // before "#ff0000", so the blue look is laid on first.
    const auto record = record_of({{"a", "#ff0000", {{10, 30}, {50, 30}}},
                                   {"b", "#ff0000", {{30, 10}, {30, 50}}},
                                   {"c", "#0000ff", {{10, 40}, {50, 40}}}},
                                  3.0, 0.5);
    struct Case {
        const char* what;
        QTransform transform;
        double scale;
    };
    QTransform turned;
    turned.translate(60, 0);
    turned.rotate(90);
    const Case cases[] = {{"as is", QTransform(), 1.0}, {"zoomed twice", QTransform::fromScale(2, 2), 2.0}};
    for (const Case& c : cases) {
        const QImage image = painted(record, c.transform);
        const auto at = [&](double x, double y) { return image.pixel(int(x * c.scale), int(y * c.scale)); };
        const QRgb red_line = at(20, 30);
        EXPECT_EQ(qRed(red_line), 255) << c.what;
        EXPECT_NEAR(qGreen(red_line), 128, 2) << c.what;
        EXPECT_EQ(at(30, 30), red_line) << c.what << ": the crossing is no darker";
        EXPECT_EQ(at(5, 5), qRgb(255, 255, 255)) << c.what;
        const QRgb red_over_blue = at(30, 40);
        EXPECT_GT(qRed(red_over_blue), qBlue(red_over_blue)) << c.what << ": the later look lies on top";
        EXPECT_GT(qBlue(red_over_blue), qGreen(red_over_blue)) << c.what << ": blue shows through";
    }
    // A turned view goes through the painter's stroker and draws the same lines.
    const QImage image = painted(record, turned);
    const QPointF on_red = turned.map(QPointF(20, 30));
    const QRgb red_line = image.pixel(on_red.toPoint());
    EXPECT_EQ(qRed(red_line), 255);
    EXPECT_NEAR(qGreen(red_line), 128, 3);
    EXPECT_EQ(image.pixel(turned.map(QPointF(30, 30)).toPoint()), red_line);
}

// The colours a picture shows, pixel by pixel: how many pixels each of `colours` is
// nearest to (within a small distance), the white ground and blends left out.
static std::vector<int> colour_counts(const QImage& image, const std::vector<QColor>& colours)
{
    std::vector<int> counts(colours.size(), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            for (std::size_t k = 0; k < colours.size(); ++k)
                if (std::abs(qRed(pixel) - colours[k].red()) + std::abs(qGreen(pixel) - colours[k].green()) +
                        std::abs(qBlue(pixel) - colours[k].blue()) <= 24) {
                    ++counts[k];
                    break;
                }
        }
    return counts;
}

TEST(MultielementSampleLinesItem, GroupsMixAsTheLinesWereDrawnNotOneGroupOverAnother)
{
    // Three thousand patterns of six groups taking turns, as a compilation lists them,
    // laid one over another by the painter's own stroker (as the writers draw them)
    // and by the view: each group shows about as much as the others in both, and the
    // view's picture is the painter's, the last line drawn on top. Drawn in key order,
    // one look over another, the group whose colour sorts last hid nearly all the rest.
    const std::vector<const char*> names = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"};
    std::vector<QColor> colours;
    for (const char* name : names) colours.emplace_back(QString::fromLatin1(name));
    std::vector<Line> lines;
    std::uint32_t random = 7;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
    };
    for (int sample = 0; sample < 3000; ++sample) {
        std::vector<Point> points;
        for (int e = 0; e < 8; ++e) points.push_back({8.0 + e * 15.0, 10.0 + 100.0 * next()});
        lines.push_back({"s", names[static_cast<std::size_t>(sample * 7 / 3) % names.size()], std::move(points)});
    }
    // The last pattern runs along the middle row, in a colour that sorts first.
    lines.push_back({"last", "#1f77b4", {{2.0, 60.5}, {118.0, 60.5}}});
    const auto record = record_of(lines, 1.5, 1.0);

    QImage reference(120, 120, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Line& line : lines) {
            QPen pen{QColor(QString::fromLatin1(line.color))};
            pen.setWidthF(1.5);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            QPolygonF polygon;
            for (const Point& p : line.points) polygon << QPointF(p.x, p.y);
            painter.drawPolyline(polygon);
        }
    }
    {
        const double scale = 1.0;
        const QImage view = painted(record, QTransform());
        const std::vector<int> seen = colour_counts(view, colours), drawn = colour_counts(reference, colours);
        int seen_total = 0, drawn_total = 0;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            seen_total += seen[k];
            drawn_total += drawn[k];
        }
        ASSERT_GT(seen_total, 120 * 120 / 5) << "zoom " << scale;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const double seen_share = double(seen[k]) / seen_total, drawn_share = double(drawn[k]) / drawn_total;
            EXPECT_GT(seen_share, 0.10) << names[k] << " at zoom " << scale;
            EXPECT_LT(seen_share, 0.25) << names[k] << " at zoom " << scale;
            EXPECT_NEAR(seen_share, drawn_share, 0.04) << names[k] << " at zoom " << scale;
        }
        // The last line lies over everything along its row.
        int on_top = 0;
        for (int x = 10; x < 110; ++x) {
            const QRgb pixel = view.pixel(int(x * scale), int(60 * scale));
            on_top += qBlue(pixel) > 150 && qRed(pixel) < 80 && qGreen(pixel) > 90 && qGreen(pixel) < 150;
        }
        EXPECT_GE(on_top, 98) << "zoom " << scale;
        // Where the painter's picture is wholly one group's colour, the view's is too.
        int agree = 0, solid = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const QRgb want = reference.pixel(x, y);
                const auto exact = std::find_if(colours.begin(), colours.end(), [&](const QColor& c) {
                    return c.rgb() == (want | 0xff000000u);
                });
                if (exact == colours.end()) continue;
                ++solid;
                const QRgb got = view.pixel(x, y);
                agree += std::abs(qRed(got) - exact->red()) + std::abs(qGreen(got) - exact->green()) +
                             std::abs(qBlue(got) - exact->blue()) <= 24;
            }
        ASSERT_GT(solid, 1000);
        EXPECT_GT(double(agree) / solid, 0.85) << "zoom " << scale;
    }
}

TEST(MultielementSampleLinesItem, TheLastOpaqueLineLiesOnTopAsIsZoomedAndTurned)
{
    // A blue line drawn after a red one over the same place: "#ff0000" sorts after
    // "#0000ff", yet the blue line, drawn last, shows, whichever way the view is drawn.
    const auto record = record_of({{"a", "#ff0000", {{10, 30.5}, {50, 30.5}}}, {"b", "#0000ff", {{10, 30.5}, {50, 30.5}}}},
                                  3.0, 1.0);
    QTransform turned;
    turned.translate(60, 0);
    turned.rotate(90);
    for (const QTransform& transform : {QTransform(), QTransform::fromScale(2, 2), turned}) {
        const QImage image = painted(record, transform);
        const QRgb on_line = image.pixel(transform.map(QPointF(30, 30.5)).toPoint());
        EXPECT_EQ(qBlue(on_line), 255) << transform.m11() << " " << transform.m12();
        EXPECT_EQ(qRed(on_line), 0) << transform.m11() << " " << transform.m12();
    }
}

// Opaque lines of looks of different widths, crossing: each look keeps its own width,
// whether the looks are laid one over another or in turn, as each line drawn alone.
TEST(MultielementSampleLinesItem, LooksOfDifferentWidthsKeepEachItsWidth)
{
    struct Drawn {
        const char* sample;
        const char* color;
        double width;
        std::vector<Point> points;
    };
    const auto record_of_widths = [](const std::vector<Drawn>& lines) {
        auto record = std::make_shared<RenderedMultielementDiagram>();
        MultielementSampleLines& flat = record->sample_lines;
        for (const Drawn& line : lines) {
            flat.add_owner(QString::fromLatin1(line.sample), QString::fromLatin1(line.sample),
                           {.color = QString::fromLatin1(line.color), .width = line.width, .line_style = "solid",
                            .opacity = 1.0});
            flat.add_line(static_cast<std::uint32_t>(flat.points.size()), static_cast<std::uint32_t>(line.points.size()));
            flat.points.insert(flat.points.end(), line.points.begin(), line.points.end());
        }
        return record;
    };
    // The rows of column `x` the red line covers more than half.
    const auto red_rows = [](const QImage& image, int x) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            rows += qRed(pixel) > 190 && qGreen(pixel) < 160 && qBlue(pixel) < 160;
        }
        return rows;
    };
    const Drawn thin{"a", "#0000ff", 1.0, {{10, 30}, {110, 30}}};
    const Drawn wide{"b", "#ff0000", 8.0, {{10, 80}, {110, 80}}};
    const Drawn across{"c", "#0000ff", 1.0, {{60, 10}, {60, 110}}};
    const QImage alone = painted(record_of_widths({wide}), QTransform());
    const int width_alone = red_rows(alone, 30);
    EXPECT_GE(width_alone, 7);
    for (const std::vector<Drawn>& lines : {std::vector<Drawn>{thin, wide}, std::vector<Drawn>{wide, thin},
                                            std::vector<Drawn>{thin, wide, across}}) {
        SCOPED_TRACE(lines.size());
        const QImage image = painted(record_of_widths(lines), QTransform());
        EXPECT_EQ(red_rows(image, 30), width_alone);
        EXPECT_EQ(red_rows(image, 90), width_alone);
        EXPECT_EQ(image.pixel(30, 80), alone.pixel(30, 80));
    }
}
