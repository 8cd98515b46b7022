#pragma once
// The calibrated reference raster laid under Cartesian diagrams (TAS, Pearce,
// generic XY): a picture of a published diagram whose X and Y axis lines the user
// traced, so its plot area can be drawn exactly under the diagram's.
//
// Raster pixels are reached from data values through a temporary Cartesian custom
// template, so the traced axes may be skewed, tilted against the raster, and linear
// or logarithmic.

#include "core/diagram/calibrated_image.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

inline const QString CALIBRATED_TEMPLATE_IMAGE_KIND = QStringLiteral("calibrated_template_image");
inline const QString CALIBRATED_REFERENCE_TEMPLATE_NAME = QStringLiteral("Calibrated reference image");
inline constexpr int CALIBRATED_IMAGE_Z_ORDER = -100;
inline constexpr double CALIBRATED_IMAGE_DEFAULT_OPACITY = 0.55;

// A rectangle in data units, in the order (x_min, x_max, y_min, y_max).
struct CalibratedDataRect {
    double x_min = 0.0;
    double x_max = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
    bool operator==(const CalibratedDataRect&) const = default;
};

struct CalibratedImageRenderOptions {
    // The caller's data-to-scene mapping of its plot frame. It may throw the
    // invalid-value, type or overflow errors; the image is then left out.
    std::function<Point(const Point&)> data_to_scene;
    QString kind = CALIBRATED_TEMPLATE_IMAGE_KIND;
    // Cut the raster to this data range (only the TAS renderer does).
    std::optional<CalibratedDataRect> visible_data_rect{};
};

// No item, or one raster item whose bounds are the image's visible data rectangle
// mapped through the caller's frame.
std::vector<RenderImage> render_calibrated_template_image(const Diagram& diagram,
                                                          const CalibratedImageRenderOptions& options);
std::vector<RenderImage> render_calibrated_template_image(const DiagramCalibratedImage* image,
                                                          const CalibratedImageRenderOptions& options);

// The image's data range cut to the visible one; none when they do not overlap.
std::optional<CalibratedDataRect> visible_calibrated_image_rect(const DiagramCalibratedImage& image,
                                                                const std::optional<CalibratedDataRect>& visible);

// The part of the source rectangle (raster pixels, left/top/right/bottom) that shows
// `data_rect`, by proportions of the image's data range.
std::optional<Rect> clipped_source_rect(const DiagramCalibratedImage& image, const std::optional<Rect>& source_rect,
                                        const CalibratedDataRect& data_rect);

// Raster pixels covered by the calibrated data range: the upright box around the
// traced calibration's four data corners (clamped to the raster when its size is
// known), or the whole raster when no axis lines are traced. None when the traced
// calibration is unusable or the box is empty.
std::optional<Rect> calibrated_source_rect(const DiagramCalibratedImage& image);

// "log_xy" when either scale is exactly "log", else "linear_xy".
QString calibrated_image_coordinate_system(const QString& x_scale, const QString& y_scale);

struct CalibratedImageBoundsOptions {
    QString image_path{};
    std::optional<ImageSize> source_image_size{};
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
    QString x_scale = QStringLiteral("linear");
    QString y_scale = QStringLiteral("linear");
    bool visible = true;
    double opacity = CALIBRATED_IMAGE_DEFAULT_OPACITY;
    std::optional<ImageAxisLine> x_axis_line_image_points{};
    std::optional<ImageAxisLine> y_axis_line_image_points{};
};

DiagramCalibratedImage calibrated_image_from_bounds(const CalibratedImageBoundsOptions& options);

}  // namespace varonite
