#pragma once
// The calibrated reference image under a Cartesian diagram: the record built from a
// finished calibration, and at each rendering at most one raster item, cut to the
// visible data range and stretched over that range's scene box.
//
// Data rectangles are (x_min, x_max, y_min, y_max) in data units; source rectangles
// (left, top, right, bottom) in raster pixels, y downwards; bounds are scene Rects.

#include "core/diagram/calibrated_image.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace varonite {

struct Diagram;

using CalibratedDataRect = std::array<double, 4>;

inline const QString CALIBRATED_TEMPLATE_IMAGE_KIND = QStringLiteral("calibrated_template_image");

struct CalibratedImageRenderOptions {
    // The caller's frame mapping of a data point to a scene point (required).
    std::function<Point(const Point&)> data_to_scene;
    QString kind = CALIBRATED_TEMPLATE_IMAGE_KIND;
    std::optional<CalibratedDataRect> visible_data_rect{};
};

// Empty, or the one image item. Nothing is reported: a missing, hidden or unusable
// image, a range outside the visible one, or a corner the caller's mapping refuses
// (type, value or overflow error) gives no item.
std::vector<RenderImage> render_calibrated_template_image(const Diagram& diagram,
                                                          const CalibratedImageRenderOptions& options);

// The image's data range intersected with the visible one; none when they do not
// overlap with a positive area.
std::optional<CalibratedDataRect> visible_calibrated_image_rect(const DiagramCalibratedImage& image,
                                                               const std::optional<CalibratedDataRect>& visible_data_rect);

// The part of the source rectangle that shows the data rectangle.
std::optional<Rect> clipped_source_rect(const DiagramCalibratedImage& image, const std::optional<Rect>& source_rect,
                                        const CalibratedDataRect& data_rect);

// Raster pixels of the calibrated range: the whole raster without traced lines, else
// the upright box around the traced frame, clamped to the raster when its size is
// known. None when the traced axes are refused or the box is empty.
std::optional<Rect> calibrated_source_rect(const DiagramCalibratedImage& image);

// "log_xy" when either scale is exactly "log", else "linear_xy".
QString calibrated_image_coordinate_system(const QString& x_scale, const QString& y_scale);

struct CalibratedImageFromBoundsOptions {
    QString image_path;
    std::optional<ImageSize> source_image_size;
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
    QString x_scale = QStringLiteral("linear");
    QString y_scale = QStringLiteral("linear");
    bool visible = true;
    double opacity = 0.55;
    std::optional<ImageAxisLine> x_axis_line_image_points{};
    std::optional<ImageAxisLine> y_axis_line_image_points{};
};

// The record of a finished calibration, at z-order -100; the record repairs its own
// values on construction.
DiagramCalibratedImage calibrated_image_from_bounds(const CalibratedImageFromBoundsOptions& options);

}  // namespace varonite
