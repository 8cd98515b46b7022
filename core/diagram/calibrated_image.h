#pragma once
// A raster guide image laid behind a diagram and calibrated to its axes: the traced
// X and Y axis lines of the picture and the data values at their ends.

#include "core/record.h"

#include <QString>

#include <optional>
#include <utility>

namespace varonite {

// A point in the source image's pixel coordinates.
struct ImagePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ImagePoint&) const = default;
};

// A traced axis line: its first point lies at the axis minimum, its second at the maximum.
using ImageAxisLine = std::pair<ImagePoint, ImagePoint>;

struct ImageSize {
    long long width = 1;
    long long height = 1;
    bool operator==(const ImageSize&) const = default;
};

struct DiagramCalibratedImageFields {
    QString image_path{};
    std::optional<ImageSize> source_image_size{};
    bool visible = true;
    double opacity = 0.55;
    QString coordinate_system = QStringLiteral("linear_xy");  // "linear_xy", "log_xy" or "categorical_log"
    double x_min = 0.0;
    double x_max = 1.0;
    double y_min = 0.0;
    double y_max = 1.0;
    QString x_scale = QStringLiteral("linear");  // "linear" or "log"
    QString y_scale = QStringLiteral("linear");
    std::optional<ImageAxisLine> x_axis_line_image_points{};
    std::optional<ImageAxisLine> y_axis_line_image_points{};
    long long z_order = -100;

    bool operator==(const DiagramCalibratedImageFields&) const = default;
};

// Construction repairs every value to something usable and never refuses one: sizes
// at least 1, opacity within 0..1, unknown systems and scales replaced, a range that
// does not increase (or is not finite) reset to 0..1, a log minimum that is not
// positive raised to 1e-9, malformed axis lines dropped.
struct DiagramCalibratedImage : DiagramCalibratedImageFields {
    explicit DiagramCalibratedImage(DiagramCalibratedImageFields fields);

    // The fourteen keys in field order; no size or line is written as null.
    Record to_dict() const;
    // Missing keys take their defaults; the size and the axis lines are read leniently
    // (none when unusable). A stored opacity, range bound or z-order that cannot be
    // converted fails with the conversion's error.
    static DiagramCalibratedImage from_dict(const Record& data);

    bool operator==(const DiagramCalibratedImage&) const = default;
};

// Reads a traced axis line from any stored value: [[x1, y1], [x2, y2]] with four
// numbers (numeric texts accepted), else none. Never fails.
std::optional<ImageAxisLine> _axis_line_from_dict(const Record& value);
// [[x1, y1], [x2, y2]], or null.
Record _axis_line_to_dict(const std::optional<ImageAxisLine>& value);

}  // namespace varonite
