#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/calibrated_template_image.h"

#include <QFile>
#include <QTemporaryDir>

using namespace varonite;

namespace {

DiagramCalibratedImage image_of(DiagramCalibratedImageFields fields)
{
    return DiagramCalibratedImage(std::move(fields));
}

ImageAxisLine line(double x0, double y0, double x1, double y1)
{
    return {ImagePoint{x0, y0}, ImagePoint{x1, y1}};
}

}  // namespace

TEST(CalibratedTemplateImage, SourceRectangles)
{
    EXPECT_EQ(calibrated_source_rect(image_of({.source_image_size = ImageSize{800, 600}})), (Rect{0, 0, 800, 600}));
    EXPECT_FALSE(calibrated_source_rect(image_of({})));

    // Traced frame: the data corners land on the traced lines' ends; only the
    // direction and length of the Y line count.
    DiagramCalibratedImageFields traced{.source_image_size = ImageSize{800, 600},
                                        .x_axis_line_image_points = line(100, 500, 700, 500),
                                        .y_axis_line_image_points = line(100, 500, 100, 50)};
    EXPECT_EQ(calibrated_source_rect(image_of(traced)), (Rect{100, 50, 700, 500}));
    traced.y_axis_line_image_points = line(400, 580, 400, 130);
    EXPECT_EQ(calibrated_source_rect(image_of(traced)), (Rect{100, 50, 700, 500}));
    // Tilted beyond the raster: clamped to it.
    traced.x_axis_line_image_points = line(-100, 500, 700, 300);
    const auto tilted = calibrated_source_rect(image_of(traced));
    ASSERT_TRUE(tilted);
    EXPECT_EQ(tilted->left, 0.0);
    // Too short, or parallel: no source rectangle (the whole raster is stretched).
    traced.x_axis_line_image_points = line(100, 500, 105, 500);
    EXPECT_FALSE(calibrated_source_rect(image_of(traced)));
    traced.x_axis_line_image_points = line(100, 500, 100, 100);
    EXPECT_FALSE(calibrated_source_rect(image_of(traced)));

    const DiagramCalibratedImage range = image_of({.x_max = 10, .y_max = 10});
    const auto visible = visible_calibrated_image_rect(range, CalibratedDataRect{5, 20, -5, 5});
    EXPECT_EQ(visible, (CalibratedDataRect{5, 10, 0, 5}));
    EXPECT_EQ(clipped_source_rect(range, Rect{0, 0, 100, 50}, *visible), (Rect{50, 25, 100, 50}));
    EXPECT_EQ(visible_calibrated_image_rect(range, std::nullopt), (CalibratedDataRect{0, 10, 0, 10}));
    EXPECT_FALSE(visible_calibrated_image_rect(range, CalibratedDataRect{10, 20, 0, 5}));
    EXPECT_FALSE(clipped_source_rect(range, std::nullopt, *visible));
}

TEST(CalibratedTemplateImage, RenderItemAndRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("guide.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    Diagram diagram(DiagramFields{.id = "d", .diagram_type = "generic_xy"});
    const auto to_scene = [](const Point& p) { return Point{100 + p.x * 10, 500 - p.y * 10}; };
    EXPECT_TRUE(render_calibrated_template_image(diagram, {.data_to_scene = to_scene}).empty());

    diagram.calibrated_template_image = calibrated_image_from_bounds(
        {.image_path = path, .source_image_size = ImageSize{800, 600}, .x_max = 10, .y_max = 10, .opacity = 0.4});
    EXPECT_EQ(diagram.calibrated_template_image->z_order, -100);
    EXPECT_EQ(diagram.calibrated_template_image->coordinate_system, "linear_xy");
    const auto items = render_calibrated_template_image(diagram, {.data_to_scene = to_scene});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, "calibrated_template_image");
    EXPECT_EQ(items[0].bounds, (Rect{100, 400, 200, 500}));
    EXPECT_EQ(items[0].opacity, 0.4);
    EXPECT_EQ(items[0].source_rect, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(items[0].source_size, (std::pair{800, 600}));

    // A corner the caller's mapping refuses gives no item instead of an error.
    const auto refusing = [](const Point&) -> Point { throw InvalidValueError("log axis"); };
    EXPECT_TRUE(render_calibrated_template_image(diagram, {.data_to_scene = refusing}).empty());
    const auto flat = [](const Point& p) { return Point{p.x, 0.0}; };
    EXPECT_TRUE(render_calibrated_template_image(diagram, {.data_to_scene = flat}).empty());
    diagram.calibrated_template_image->visible = false;
    EXPECT_TRUE(render_calibrated_template_image(diagram, {.data_to_scene = to_scene}).empty());

    EXPECT_EQ(calibrated_image_coordinate_system("linear", "log"), "log_xy");
    EXPECT_EQ(calibrated_image_coordinate_system("Log", "linear"), "linear_xy");
}
