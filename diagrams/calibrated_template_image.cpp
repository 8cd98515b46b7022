#include "diagrams/calibrated_template_image.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "custom_templates/transform.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace varonite {

namespace {

CustomAxisCalibration traced_axis(const QString& name, double minimum, double maximum, const QString& scale,
                                  const ImageAxisLine& line)
{
    return CustomAxisCalibration::from_points({.label = name,
                                               .variable = name,
                                               .min_value = minimum,
                                               .max_value = maximum,
                                               .scale = scale,
                                               .origin_scene_point = {line.first.x, line.first.y},
                                               .end_scene_point = {line.second.x, line.second.y},
                                               .major_tick_interval = std::nullopt,
                                               .minor_tick_interval = std::nullopt,
                                               .tick_origin = std::nullopt});
}

}  // namespace

QString calibrated_image_coordinate_system(const QString& x_scale, const QString& y_scale)
{
    return (x_scale == u"log" || y_scale == u"log") ? QStringLiteral("log_xy") : QStringLiteral("linear_xy");
}

std::optional<Rect> calibrated_source_rect(const DiagramCalibratedImage& image)
{
    if (!image.x_axis_line_image_points || !image.y_axis_line_image_points) {
        if (!image.source_image_size) return std::nullopt;
        return Rect{0.0, 0.0, static_cast<double>(image.source_image_size->width),
                    static_cast<double>(image.source_image_size->height)};
    }
    std::array<TemplatePoint, 4> corners;
    try {
        NewTemplateOptions options;
        options.name = QStringLiteral("Calibrated reference image");
        options.source_image_path = image.image_path;
        if (image.source_image_size)
            options.source_image_size = ImagePixelSize{image.source_image_size->width, image.source_image_size->height};
        options.x_axis = traced_axis(QStringLiteral("X"), image.x_min, image.x_max, image.x_scale,
                                     *image.x_axis_line_image_points);
        options.y_axis = traced_axis(QStringLiteral("Y"), image.y_min, image.y_max, image.y_scale,
                                     *image.y_axis_line_image_points);
        const CustomXYTransform transform(CustomDiagramTemplate::create(options), false);
        corners = {transform.data_to_scene(image.x_min, image.y_min), transform.data_to_scene(image.x_max, image.y_min),
                   transform.data_to_scene(image.x_max, image.y_max), transform.data_to_scene(image.x_min, image.y_max)};
    } catch (const InvalidValueError&) {
        return std::nullopt;
    } catch (const WrongTypeError&) {
        return std::nullopt;
    } catch (const OverflowError&) {
        return std::nullopt;
    }
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const TemplatePoint& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (image.source_image_size) {
        const double width = static_cast<double>(image.source_image_size->width);
        const double height = static_cast<double>(image.source_image_size->height);
        left = std::max(0.0, std::min(width, left));
        right = std::max(0.0, std::min(width, right));
        top = std::max(0.0, std::min(height, top));
        bottom = std::max(0.0, std::min(height, bottom));
    }
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return Rect{left, top, right, bottom};
}

std::optional<CalibratedDataRect> visible_calibrated_image_rect(const DiagramCalibratedImage& image,
                                                               const std::optional<CalibratedDataRect>& visible_data_rect)
{
    double x_min = image.x_min, x_max = image.x_max, y_min = image.y_min, y_max = image.y_max;
    if (visible_data_rect) {
        const auto& [vx_min, vx_max, vy_min, vy_max] = *visible_data_rect;
        x_min = std::max(x_min, vx_min);
        x_max = std::min(x_max, vx_max);
        y_min = std::max(y_min, vy_min);
        y_max = std::min(y_max, vy_max);
    }
    // Written so that a NaN bound also counts as no overlap.
    if (!(x_min < x_max) || !(y_min < y_max)) return std::nullopt;
    return CalibratedDataRect{x_min, x_max, y_min, y_max};
}

std::optional<Rect> clipped_source_rect(const DiagramCalibratedImage& image, const std::optional<Rect>& source_rect,
                                        const CalibratedDataRect& data_rect)
{
    if (!source_rect) return std::nullopt;
    const auto& [x_min, x_max, y_min, y_max] = data_rect;
    const double x_span = image.x_max - image.x_min;
    const double y_span = image.y_max - image.y_min;
    if (x_span <= 0.0 || y_span <= 0.0) return source_rect;
    const Rect& s = *source_rect;
    const double source_width = s.right - s.left;
    const double source_height = s.bottom - s.top;
    return Rect{s.left + (x_min - image.x_min) / x_span * source_width,
                s.top + (image.y_max - y_max) / y_span * source_height,
                s.left + (x_max - image.x_min) / x_span * source_width,
                s.top + (image.y_max - y_min) / y_span * source_height};
}

std::vector<RenderImage> render_calibrated_template_image(const Diagram& diagram,
                                                          const CalibratedImageRenderOptions& options)
{
    if (!diagram.calibrated_template_image) return {};
    const DiagramCalibratedImage& image = *diagram.calibrated_template_image;
    if (!image.visible || image.image_path.isEmpty()) return {};
    if (!QFileInfo::exists(image.image_path)) return {};

    std::optional<Rect> source;
    Point left_top;
    Point right_bottom;
    try {
        source = calibrated_source_rect(image);
        const std::optional<CalibratedDataRect> data_rect = visible_calibrated_image_rect(image, options.visible_data_rect);
        if (!data_rect) return {};
        source = clipped_source_rect(image, source, *data_rect);
        const auto& [x_min, x_max, y_min, y_max] = *data_rect;
        left_top = options.data_to_scene(Point{x_min, y_max});
        right_bottom = options.data_to_scene(Point{x_max, y_min});
    } catch (const InvalidValueError&) {
        return {};
    } catch (const WrongTypeError&) {
        return {};
    } catch (const OverflowError&) {
        return {};
    }
    const Rect bounds{std::min(left_top.x, right_bottom.x), std::min(left_top.y, right_bottom.y),
                      std::max(left_top.x, right_bottom.x), std::max(left_top.y, right_bottom.y)};
    if (!(bounds.right > bounds.left) || !(bounds.bottom > bounds.top)) return {};

    RenderImage item;
    item.kind = options.kind;
    item.source_path = image.image_path;
    item.bounds = bounds;
    item.opacity = image.opacity;
    item.source_rect = source;
    if (image.source_image_size) {
        // Pixel sizes beyond the int range cannot describe a real raster; they are
        // held at the largest one instead of wrapping around.
        auto pixels = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)); };
        item.source_size = std::pair{pixels(image.source_image_size->width), pixels(image.source_image_size->height)};
    }
    return {item};
}

DiagramCalibratedImage calibrated_image_from_bounds(const CalibratedImageFromBoundsOptions& options)
{
    return DiagramCalibratedImage(DiagramCalibratedImageFields{
        .image_path = options.image_path,
        .source_image_size = options.source_image_size,
        .visible = options.visible,
        .opacity = options.opacity,
        .coordinate_system = calibrated_image_coordinate_system(options.x_scale, options.y_scale),
        .x_min = options.x_min,
        .x_max = options.x_max,
        .y_min = options.y_min,
        .y_max = options.y_max,
        .x_scale = options.x_scale,
        .y_scale = options.y_scale,
        .x_axis_line_image_points = options.x_axis_line_image_points,
        .y_axis_line_image_points = options.y_axis_line_image_points,
        .z_order = -100});
}

}  // namespace varonite
