/*
 * Checks the brushes that polygon_fill_brush builds from an optional colour, an opacity, a pattern
 * name, a pattern scale and a view scale. Most tests turn the brush's texture into an image and
 * inspect its pixels; the last one reads only the brush transform, which is where the view scale
 * takes effect.
 */
#include "ui/kit/polygon_brush.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace varonite {
namespace {

QImage texture(const QBrush& brush) { return brush.texture().toImage().convertToFormat(QImage::Format_ARGB32); }

// Counts fully opaque pure black only, so tinted and half-transparent edge pixels are left out.
int black_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() == 0 && c.green() == 0 && c.blue() == 0) ++count;
        }
    }
    return count;
}

TEST(PolygonFillBrush, NoColourAndNoPatternIsNoBrush)
{
    // An unknown name such as "zigzag" behaves like "none" instead of failing.
    for (const QString& pattern : {QStringLiteral("none"), QString(), QStringLiteral("zigzag")}) {
        EXPECT_EQ(polygon_fill_brush(std::nullopt, 1.0, pattern).style(), Qt::NoBrush) << pattern.toStdString();
    }
}

TEST(PolygonFillBrush, ColourOnlyTintsTheWholeTextureAtTheOpacity)
{
    const QImage image = texture(polygon_fill_brush(QStringLiteral("#ff0000"), 0.25, QStringLiteral("none")));
    ASSERT_EQ(image.size(), QSize(12, 12));
    EXPECT_EQ(black_pixels(image), 0);
    EXPECT_EQ(image.pixelColor(0, 0).red(), 255);
    // Alpha has 8 bits, so 0.25 cannot be stored exactly. Opacities outside 0 to 1 are clamped, as
    // the next two checks show.
    EXPECT_NEAR(image.pixelColor(5, 7).alphaF(), 0.25, 0.01);
    EXPECT_EQ(texture(polygon_fill_brush(QStringLiteral("#ff0000"), -1.0, QStringLiteral("none"))).pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(texture(polygon_fill_brush(QStringLiteral("#ff0000"), 3.0, QStringLiteral("none"))).pixelColor(3, 3).alpha(), 255);
}

TEST(PolygonFillBrush, HatchIsBlackCrispAndSizedByThePatternScale)
{
    // Horizontal at scale 1: one aliased line two pixels wide across the middle.
    const QImage horizontal = texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral("horizontal")));
    ASSERT_EQ(horizontal.size(), QSize(12, 12));
    // Two rows of 12 pixels make 24; antialiasing would spoil this exact count.
    EXPECT_EQ(black_pixels(horizontal), 24);
    EXPECT_EQ(horizontal.pixelColor(4, 0).alpha(), 0);
    EXPECT_EQ(black_pixels(texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral(" Grid ")))),
              black_pixels(texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral("grid")))));
    // Also rules out that the two equal counts above were both zero.
    EXPECT_GT(black_pixels(texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral(" Grid ")))), 24);

    const struct {
        double scale;
        int side;
    } sizes[] = {{0.5, 6}, {1.25, 16}, {4.0, 48}, {10.0, 48}};
    for (const auto& s : sizes) {
        EXPECT_EQ(texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral("vertical"), s.scale)).width(), s.side)
            << s.scale;
    }
    // Scale 4: pen of four pixels.
    EXPECT_EQ(black_pixels(texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral("vertical"), 4.0))), 4 * 48);
    // Dots: one antialiased disc at the tile centre.
    const QImage dots = texture(polygon_fill_brush(std::nullopt, 1.0, QStringLiteral("dots")));
    // The disc's edge is blended, so single pixels are probed instead of counted.
    EXPECT_GT(dots.pixelColor(6, 6).alpha(), 0);
    EXPECT_EQ(dots.pixelColor(0, 0).alpha(), 0);
}

TEST(PolygonFillBrush, TextureKeepsItsScreenSizeAtEveryZoom)
{
    const struct {
        double view_scale;
        double expected;
    } cases[] = {{2.0, 0.5}, {0.01, 20.0}, {0.0, 20.0}, {-0.01, 20.0}, {-2.0, 0.5}, {1.0, 1.0}};
    for (const auto& c : cases) {
        const QTransform t = polygon_fill_brush(QStringLiteral("#00ff00"), 1.0, QStringLiteral("grid"), 1.0, c.view_scale).transform();
        EXPECT_DOUBLE_EQ(t.m11(), c.expected) << c.view_scale;
        EXPECT_DOUBLE_EQ(t.m22(), c.expected) << c.view_scale;
    }
}

}  // namespace
}  // namespace varonite
