/*
 * Checks how an image calibrated against data axes is placed behind a plot. Traced axis lines, or
 * the raster size when there are none, give the source rectangle in pixels; the visible data range
 * then cuts both that rectangle and the scene bounds. Rendering combines these steps into a list
 * holding one item, or none when the image cannot be drawn. The last test covers the defaults of a
 * record made from bounds and rendering through the diagram's own image field. Raster and plot
 * both have y growing downwards while data y grows upwards, so most expected rectangles depend on
 * a vertical flip.
 */
#include "diagrams/calibrated_template_image.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

DiagramCalibratedImage image_with(DiagramCalibratedImageFields fields) { return DiagramCalibratedImage(std::move(fields)); }

// The first point belongs to the axis minimum and the second to its maximum, in raster pixels. A Y
// axis pointing up in the image therefore has a smaller y in its second point.
ImageAxisLine traced(double x0, double y0, double x1, double y1) { return {ImagePoint{x0, y0}, ImagePoint{x1, y1}}; }

// A raster file: only its existence is consulted.
class RasterFile {
public:
    RasterFile()
    {
        _path = _dir.filePath(QStringLiteral("guide.png"));
        // The local QFile closes when the constructor ends, which flushes the content, so the file
        // is complete before a test uses its path.
        QFile f(_path);
        f.open(QIODevice::WriteOnly);
        f.write("not decoded");
    }
    const QString& path() const { return _path; }

private:
    // Removes the folder and the file in it when destroyed, so a RasterFile has to stay alive
    // during the render calls that look for its path.
    QTemporaryDir _dir;
    QString _path;
};

// Data (0..10, 0..10) onto a 100 x 100 plot whose y grows downwards.
Point plot_mapping(const Point& p) { return {100.0 + p.x * 10.0, 200.0 - p.y * 10.0}; }

}  // namespace

TEST(CalibratedTemplateImageTest, SourceRectangleFromTracedAxes)
{
    // Without traced lines: the whole raster, or nothing without a size.
    EXPECT_EQ(calibrated_source_rect(image_with({.image_path = "a.png", .source_image_size = ImageSize{800, 600}})),
              (Rect{0, 0, 800, 600}));
    // With neither traced lines nor a raster size there is nothing to derive a rectangle from.
    EXPECT_EQ(calibrated_source_rect(image_with({.image_path = "a.png"})), std::nullopt);

    DiagramCalibratedImageFields f{.image_path = "a.png",
                                   .source_image_size = ImageSize{800, 600},
                                   .x_min = 0,
                                   .x_max = 10,
                                   .y_min = 0,
                                   .y_max = 10,
                                   .x_axis_line_image_points = traced(100, 500, 700, 500),
                                   .y_axis_line_image_points = traced(100, 500, 100, 50)};
    // The lines share the corner 100, 500. X reaches right to 700 and Y reaches up to 50, which
    // gives left 100, top 50, right 700, bottom 500.
    EXPECT_EQ(calibrated_source_rect(image_with(f)), (Rect{100, 50, 700, 500}));
    // Only the Y line's direction and length count.
    f.y_axis_line_image_points = traced(400, 580, 400, 130);
    // The Y line contributes the vector 0, -450, applied from the start of the X line at 100, 500,
    // so the top is again 50.
    EXPECT_EQ(calibrated_source_rect(image_with(f)), (Rect{100, 50, 700, 500}));

    // Tilted lines: the upright box around the parallelogram, clamped to the raster.
    f.x_axis_line_image_points = traced(100, 500, 700, 560);
    // The Y vector is -60, -450. Added to both ends of the X line it gives the corners 40, 50 and
    // 640, 110, so the box runs from 40 to 700 and from 50 to 560.
    f.y_axis_line_image_points = traced(100, 500, 40, 50);
    EXPECT_EQ(calibrated_source_rect(image_with(f)), (Rect{40, 50, 700, 560}));
    f.source_image_size = ImageSize{650, 520};
    EXPECT_EQ(calibrated_source_rect(image_with(f)), (Rect{40, 50, 650, 520}));
    // Without a raster size there is no clamping, and the negative coordinates set next survive
    // into the result.
    f.source_image_size.reset();
    f.x_axis_line_image_points = traced(-100, 500, 700, 500);
    f.y_axis_line_image_points = traced(-100, 500, -100, -50);
    EXPECT_EQ(calibrated_source_rect(image_with(f)), (Rect{-100, -50, 700, 500}));

    // Logarithmic axes map by log10 of the values.
    DiagramCalibratedImageFields log_fields{.image_path = "a.png",
                                            .x_min = 1,
                                            .x_max = 1000,
                                            .y_min = 1,
                                            .y_max = 100,
                                            .x_scale = "log",
                                            .y_scale = "log",
                                            .x_axis_line_image_points = traced(0, 300, 300, 300),
                                            .y_axis_line_image_points = traced(0, 300, 0, 100)};
    // The Y line is 200 pixels long and starts at 0, 300, so the top lies at 100. No raster size
    // is set, hence no clamping.
    EXPECT_EQ(calibrated_source_rect(image_with(log_fields)), (Rect{0, 100, 300, 300}));

    // Calibrations the template refuses give no source rectangle.
    f.x_axis_line_image_points = traced(100, 500, 105, 500);
    // An X line only 5 pixels long is refused, while the 600-pixel line used above is accepted.
    EXPECT_EQ(calibrated_source_rect(image_with(f)), std::nullopt);
    f.x_axis_line_image_points = traced(100, 500, 700, 500);
    f.y_axis_line_image_points = traced(0, 0, 300, 0);
    // Here the Y line runs parallel to the X line, so the two span no area.
    EXPECT_EQ(calibrated_source_rect(image_with(f)), std::nullopt);
    // A box wholly outside the raster is empty once clamped.
    f.source_image_size = ImageSize{50, 50};
    f.y_axis_line_image_points = traced(100, 500, 100, 450);
    // The box covers x from 100 to 700, but the raster ends at x = 50, so its clamped width is not
    // positive.
    EXPECT_EQ(calibrated_source_rect(image_with(f)), std::nullopt);
}

TEST(CalibratedTemplateImageTest, VisibleRectangleAndCut)
{
    const auto image = image_with({.image_path = "a.png", .x_min = 0, .x_max = 10, .y_min = 0, .y_max = 10});
    EXPECT_EQ(visible_calibrated_image_rect(image, std::nullopt), (CalibratedDataRect{0, 10, 0, 10}));
    // CalibratedDataRect lists x minimum, x maximum, y minimum, y maximum, unlike Rect with its
    // left, top, right, bottom. The overlap of 5..20 with 0..10 is 5..10, and that of -5..5 is
    // 0..5.
    const auto cut = visible_calibrated_image_rect(image, CalibratedDataRect{5, 20, -5, 5});
    EXPECT_EQ(cut, (CalibratedDataRect{5, 10, 0, 5}));
    // The right half in x gives pixels 50 to 100. Data y from 0 to 5 is the lower half of the
    // image, which is pixel rows 25 to 50 because rows count downwards.
    EXPECT_EQ(clipped_source_rect(image, Rect{0, 0, 100, 50}, *cut), (Rect{50, 25, 100, 50}));
    EXPECT_EQ(clipped_source_rect(image, Rect{0, 0, 100, 50}, {0, 10, 0, 10}), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(clipped_source_rect(image, std::nullopt, {0, 10, 0, 10}), std::nullopt);
    // Touching along an edge is no overlap.
    EXPECT_EQ(visible_calibrated_image_rect(image, CalibratedDataRect{10, 20, 0, 10}), std::nullopt);
}

TEST(CalibratedTemplateImageTest, RenderItem)
{
    RasterFile raster;
    DiagramCalibratedImageFields f{.image_path = raster.path(),
                                   .source_image_size = ImageSize{800, 600},
                                   .opacity = 0.4,
                                   .x_min = 0,
                                   .x_max = 10,
                                   .y_min = 0,
                                   .y_max = 10};
    const auto image = image_with(f);
    const auto items = render_calibrated_template_image(&image, {.data_to_scene = plot_mapping});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, QStringLiteral("calibrated_template_image"));
    EXPECT_EQ(items[0].source_path, raster.path());
    // Data corners 0, 0 and 10, 10 map to 100, 200 and 200, 100, and are then sorted into left,
    // top, right, bottom.
    EXPECT_EQ(items[0].bounds, (Rect{100, 100, 200, 200}));
    EXPECT_EQ(items[0].opacity, 0.4);
    EXPECT_EQ(items[0].source_rect, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(items[0].source_size, (std::pair<int, int>{800, 600}));

    // Cut to the visible range, with the caller's own kind.
    const auto cut = render_calibrated_template_image(
        &image, {.data_to_scene = plot_mapping, .kind = "tas_image", .visible_data_rect = CalibratedDataRect{5, 20, -5, 5}});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].kind, QStringLiteral("tas_image"));
    // The visible part is x 5..10 and y 0..5. Bounds and source are cut alike: the scene shows the
    // lower right quarter of the plot, and the source is the lower right quarter of 800 x 600.
    EXPECT_EQ(cut[0].bounds, (Rect{150, 150, 200, 200}));
    EXPECT_EQ(cut[0].source_rect, (Rect{400, 300, 800, 600}));

    // A mapping with y upwards still gives ordered bounds.
    const auto upward = render_calibrated_template_image(&image, {.data_to_scene = [](const Point& p) { return p; }});
    ASSERT_EQ(upward.size(), 1u);
    EXPECT_EQ(upward[0].bounds, (Rect{0, 0, 10, 10}));
}

TEST(CalibratedTemplateImageTest, NoItem)
{
    RasterFile raster;
    const DiagramCalibratedImageFields base{.image_path = raster.path(), .x_min = 0, .x_max = 10, .y_min = 0, .y_max = 10};
    const CalibratedImageRenderOptions options{.data_to_scene = plot_mapping};

    EXPECT_TRUE(render_calibrated_template_image(nullptr, options).empty());
    auto f = base;
    f.visible = false;
    auto image = image_with(f);
    EXPECT_TRUE(render_calibrated_template_image(&image, options).empty());
    // Start again from the visible base; otherwise the empty path would go untested, since a
    // hidden image already gives no item.
    f = base;
    f.image_path = "";
    image = image_with(f);
    EXPECT_TRUE(render_calibrated_template_image(&image, options).empty());
    f.image_path = raster.path() + QStringLiteral(".gone");
    image = image_with(f);
    EXPECT_TRUE(render_calibrated_template_image(&image, options).empty());

    image = image_with(base);
    // The visible range only touches the image at x = 10, which does not count as overlap.
    EXPECT_TRUE(render_calibrated_template_image(
                    &image, {.data_to_scene = plot_mapping, .visible_data_rect = CalibratedDataRect{10, 20, 0, 10}})
                    .empty());
    // A mapping that refuses a corner, or that collapses the bounds.
    EXPECT_TRUE(render_calibrated_template_image(&image, {.data_to_scene = [](const Point&) -> Point {
                                                     // The renderer turns this exception into an empty
                                                     // result, so the mapping's refusal of a corner does
                                                     // not reach the caller.
                                                     throw InvalidValueError(QStringLiteral("Logarithmic axis values must be positive"));
                                                 }})
                    .empty());
    // Each corner gets y = 0, so the bounds have no height.
    EXPECT_TRUE(render_calibrated_template_image(&image, {.data_to_scene = [](const Point& p) { return Point{p.x, 0}; }})
                    .empty());
    // At x = 10 the product exceeds the range of a double and becomes infinite, and bounds that
    // are not finite give no item.
    EXPECT_TRUE(render_calibrated_template_image(
                    &image, {.data_to_scene = [](const Point& p) { return Point{p.x * 1e308 * 10, p.y}; }})
                    .empty());

    // An unusable traced calibration still draws, with the whole raster stretched.
    f = base;
    // The X line is only 3 pixels long, so the calibration yields no source rectangle. That alone
    // does not suppress the item; its source_rect stays unset.
    f.x_axis_line_image_points = traced(0, 0, 3, 0);
    f.y_axis_line_image_points = traced(0, 0, 0, -300);
    image = image_with(f);
    const auto items = render_calibrated_template_image(&image, options);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source_rect, std::nullopt);
}

TEST(CalibratedTemplateImageTest, DiagramFieldAndRecordFromBounds)
{
    RasterFile raster;
    Diagram diagram({.id = "d", .diagram_type = "GENERIC_XY"});
    // A diagram whose calibrated_template_image is unset gives an empty list instead of an error.
    EXPECT_TRUE(render_calibrated_template_image(diagram, {.data_to_scene = plot_mapping}).empty());

    const auto image = calibrated_image_from_bounds({.image_path = raster.path(), .x_min = 0, .x_max = 10, .y_min = 0, .y_max = 10});
    EXPECT_EQ(image.x_scale, QStringLiteral("linear"));
    EXPECT_EQ(image.y_scale, QStringLiteral("linear"));
    EXPECT_EQ(image.coordinate_system, QStringLiteral("linear_xy"));
    EXPECT_TRUE(image.visible);
    EXPECT_EQ(image.opacity, 0.55);
    // No lines are made up from the bounds; both optionals stay empty, so such a record follows
    // the path without traced axes.
    EXPECT_FALSE(image.x_axis_line_image_points || image.y_axis_line_image_points);
    EXPECT_EQ(image.z_order, -100);
    diagram.calibrated_template_image = image;
    EXPECT_EQ(render_calibrated_template_image(diagram, {.data_to_scene = plot_mapping}).size(), 1u);

    EXPECT_EQ(calibrated_image_from_bounds({.image_path = "p", .x_min = 1, .x_max = 10, .y_min = 1, .y_max = 10,
                                            .x_scale = "log", .y_scale = "log"})
                  .coordinate_system,
              QStringLiteral("log_xy"));
    // One logarithmic axis is enough for log_xy.
    EXPECT_EQ(calibrated_image_coordinate_system("log", "linear"), QStringLiteral("log_xy"));
    EXPECT_EQ(calibrated_image_coordinate_system("linear", "linear"), QStringLiteral("linear_xy"));
    // The scale name is matched with its case, so "LOG" does not count as logarithmic.
    EXPECT_EQ(calibrated_image_coordinate_system("LOG", "linear"), QStringLiteral("linear_xy"));
}
