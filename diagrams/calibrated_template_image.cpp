/*
 * Turns a stored reference raster and its traced axis lines into at most one image item to lie
 * under a plot. The traced calibration first gives the raster box of the full data range. The
 * image's limits are then cut to the visible range, the raster box is cropped by the same
 * proportions, and two opposite data corners pass through the caller's mapping to give the scene
 * bounds. An unusable trace leaves the item without a raster box, while an unusable mapping or an
 * empty overlap leaves out the item itself. No state is kept between calls.
 */
#include "diagrams/calibrated_template_image.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "custom_templates/transform.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varonite {

namespace {

PointInput image_point(const ImagePoint& p) { return {p.x, p.y}; }

// The error types that both catch blocks below answer with an empty result; whatever is not listed
// is rethrown to the caller. Casting the address rather than the reference gives null on a
// mismatch instead of throwing.
bool is_guarded_error(const VaroniteError& error)
{
    return dynamic_cast<const InvalidValueError*>(&error) || dynamic_cast<const WrongTypeError*>(&error) ||
           dynamic_cast<const OverflowError*>(&error);
}

// Stored sizes are 64-bit; the render item's are not. A size beyond that range is no
// real raster, and clamping keeps it from wrapping to a negative count.
int pixel_count(long long value)
{
    // A stored 3,000,000,000 becomes 2,147,483,647 and -5 becomes 0. The clamp has to run in long
    // long, before the narrowing cast.
    return static_cast<int>(std::clamp<long long>(value, 0, std::numeric_limits<int>::max()));
}

bool finite_point(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

QString calibrated_image_coordinate_system(const QString& x_scale, const QString& y_scale)
{
    return x_scale == QLatin1String("log") || y_scale == QLatin1String("log") ? QStringLiteral("log_xy")
                                                                               : QStringLiteral("linear_xy");
}

std::optional<Rect> calibrated_source_rect(const DiagramCalibratedImage& image)
{
    // One traced line cannot fix both directions, so a missing X or Y line counts as no trace at
    // all.
    if (!image.x_axis_line_image_points || !image.y_axis_line_image_points) {
        if (!image.source_image_size) return std::nullopt;
        return Rect{0.0, 0.0, static_cast<double>(image.source_image_size->width),
                    static_cast<double>(image.source_image_size->height)};
    }

    std::vector<TemplatePoint> corners;
    try {
        const auto& [x_origin, x_end] = *image.x_axis_line_image_points;
        const auto& [y_origin, y_end] = *image.y_axis_line_image_points;
        NewTemplateOptions options{.name = CALIBRATED_REFERENCE_TEMPLATE_NAME, .source_image_path = image.image_path};
        if (image.source_image_size)
            options.source_image_size = ImagePixelSize{image.source_image_size->width, image.source_image_size->height};
        // The origin and end points are raster pixels, so the scene of this temporary template is
        // the raster itself and data_to_scene below yields pixel positions.
        options.x_axis = CustomAxisCalibration::from_points({.label = QStringLiteral("X"),
                                                             .variable = QStringLiteral("X"),
                                                             .min_value = image.x_min,
                                                             .max_value = image.x_max,
                                                             .scale = image.x_scale,
                                                             .origin_scene_point = image_point(x_origin),
                                                             .end_scene_point = image_point(x_end)});
        options.y_axis = CustomAxisCalibration::from_points({.label = QStringLiteral("Y"),
                                                             .variable = QStringLiteral("Y"),
                                                             .min_value = image.y_min,
                                                             .max_value = image.y_max,
                                                             .scale = image.y_scale,
                                                             .origin_scene_point = image_point(y_origin),
                                                             .end_scene_point = image_point(y_end)});
        const CustomXYTransform transform(CustomDiagramTemplate::create(options), false);
        // All four corners are mapped because, with skewed or tilted axes, the leftmost or topmost
        // pixel may belong to a different corner than on an upright plot.
        corners = {transform.data_to_scene(image.x_min, image.y_min), transform.data_to_scene(image.x_max, image.y_min),
                   transform.data_to_scene(image.x_max, image.y_max), transform.data_to_scene(image.x_min, image.y_max)};
    } catch (const VaroniteError& error) {
        if (!is_guarded_error(error)) throw;
        return std::nullopt;
    }

    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const TemplatePoint& c : corners) {
        // A calibration so extreme that a corner leaves the range of doubles is
        // as unusable as one the template refuses.
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    if (image.source_image_size) {
        // On a raster 300 pixels wide, a box from -20 to 400 becomes 0 to 300. A box wholly beside
        // the raster collapses onto one edge, and the emptiness test below then gives no
        // rectangle.
        const double width = static_cast<double>(image.source_image_size->width);
        const double height = static_cast<double>(image.source_image_size->height);
        const auto clamp_to = [](double value, double limit) { return std::max(0.0, std::min(limit, value)); };
        left = clamp_to(left, width);
        right = clamp_to(right, width);
        top = clamp_to(top, height);
        bottom = clamp_to(bottom, height);
    }
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect{left, top, right, bottom};
}

std::optional<CalibratedDataRect> visible_calibrated_image_rect(const DiagramCalibratedImage& image,
                                                                const std::optional<CalibratedDataRect>& visible)
{
    // An image range of 0 to 10 with a visible range of 4 to 15 gives 4 to 10. With 12 to 15 the
    // limits cross (12 to 10), and the final test reports no overlap.
    CalibratedDataRect r{image.x_min, image.x_max, image.y_min, image.y_max};
    if (visible) {
        r.x_min = std::max(r.x_min, visible->x_min);
        r.x_max = std::min(r.x_max, visible->x_max);
        r.y_min = std::max(r.y_min, visible->y_min);
        r.y_max = std::min(r.y_max, visible->y_max);
    }
    // Written so that a NaN limit left in the image gives no rectangle.
    if (!(r.x_min < r.x_max) || !(r.y_min < r.y_max)) return std::nullopt;
    return r;
}

std::optional<Rect> clipped_source_rect(const DiagramCalibratedImage& image, const std::optional<Rect>& source_rect,
                                        const CalibratedDataRect& data_rect)
{
    if (!source_rect) return std::nullopt;
    const double x_span = image.x_max - image.x_min;
    const double y_span = image.y_max - image.y_min;
    // An empty data range would divide by zero and a reversed one has no meaningful share, so the
    // box is returned uncropped.
    if (x_span <= 0.0 || y_span <= 0.0) return source_rect;
    const double sx0 = source_rect->left, sy0 = source_rect->top;
    const double source_width = source_rect->right - sx0;
    const double source_height = source_rect->bottom - sy0;
    // With image x from 0 to 10 and a box from 100 to 300, a data range of 2 to 7 keeps 100 + 0.2
    // * 200 = 140 to 100 + 0.7 * 200 = 240.
    const double crop_x0 = sx0 + (data_rect.x_min - image.x_min) / x_span * source_width;
    const double crop_x1 = sx0 + (data_rect.x_max - image.x_min) / x_span * source_width;
    // The top edge of the raster holds the largest data y.
    const double crop_y0 = sy0 + (image.y_max - data_rect.y_max) / y_span * source_height;
    // With image y from 0 to 10 and a box from 50 to 250, showing y from 4 to 10 keeps pixels 50
    // to 50 + 0.6 * 200 = 170, so the cut comes off the bottom.
    const double crop_y1 = sy0 + (image.y_max - data_rect.y_min) / y_span * source_height;
    return Rect{crop_x0, crop_y0, crop_x1, crop_y1};
}

std::vector<RenderImage> render_calibrated_template_image(const Diagram& diagram,
                                                          const CalibratedImageRenderOptions& options)
{
    const auto& stored = diagram.calibrated_template_image;
    return render_calibrated_template_image(stored ? &*stored : nullptr, options);
}

std::vector<RenderImage> render_calibrated_template_image(const DiagramCalibratedImage* image,
                                                          const CalibratedImageRenderOptions& options)
{
    if (!image || !image->visible || image->image_path.isEmpty()) return {};
    // Asked anew on each call, so a picture that has gone from the disk gives no item.
    if (!QFileInfo::exists(image->image_path)) return {};

    std::optional<Rect> source_rect;
    Point left_top;
    Point right_bottom;
    try {
        // Having no box here does not stop the drawing: clipped_source_rect passes the empty value
        // on, and the item is made with its source_rect unset.
        source_rect = calibrated_source_rect(*image);
        const auto data_rect = visible_calibrated_image_rect(*image, options.visible_data_rect);
        if (!data_rect) return {};
        source_rect = clipped_source_rect(*image, source_rect, *data_rect);
        // Two opposite corners are enough for the upright scene bounds. The cut data range is
        // mapped, not the full one, so that the bounds match the cropped raster box.
        left_top = options.data_to_scene(Point{data_rect->x_min, data_rect->y_max});
        right_bottom = options.data_to_scene(Point{data_rect->x_max, data_rect->y_min});
    } catch (const VaroniteError& error) {
        if (!is_guarded_error(error)) throw;
        return {};
    }
    // A mapping that overflows gives infinities instead of raising: no usable bounds.
    if (!finite_point(left_top) || !finite_point(right_bottom)) return {};

    // The mapping may turn a direction round, so the corners are sorted before they become edges;
    // without this a reversed frame would look empty to the test below.
    const double left = std::min(left_top.x, right_bottom.x);
    const double right = std::max(left_top.x, right_bottom.x);
    const double top = std::min(left_top.y, right_bottom.y);
    const double bottom = std::max(left_top.y, right_bottom.y);
    if (right <= left || bottom <= top) return {};

    RenderImage item;
    item.kind = options.kind;
    item.source_path = image->image_path;
    item.bounds = Rect{left, top, right, bottom};
    item.opacity = image->opacity;
    item.source_rect = source_rect;
    if (image->source_image_size)
        item.source_size = std::pair<int, int>{pixel_count(image->source_image_size->width),
                                               pixel_count(image->source_image_size->height)};
    return {item};
}

DiagramCalibratedImage calibrated_image_from_bounds(const CalibratedImageBoundsOptions& options)
{
    // The coordinate system is derived from the two scales (a "log" X beside a "linear" Y gives
    // "log_xy") and the z-order is the fixed constant; the other fields pass through unchanged.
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
        .z_order = CALIBRATED_IMAGE_Z_ORDER,
    });
}

}  // namespace varonite
