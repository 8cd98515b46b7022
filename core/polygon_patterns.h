#pragma once
// The eight hatch and dot fill patterns of annotation polygons: name and scale
// normalisation, the size of a pattern at a scale, the geometry of one repeating tile
// (screen brush, SVG pattern) and of a whole box (PDF), and the exact clipping of
// that geometry to a polygon.
//
// The tile is drawn in spaces whose y axis points down, the box geometry in PDF page
// space whose y axis points up; the two mirror their diagonal families so that one
// pattern name shows the same direction everywhere.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace varonite {

inline const QString POLYGON_PATTERN_NONE = QStringLiteral("none");
inline const QString POLYGON_PATTERN_DIAGONAL_FORWARD = QStringLiteral("diagonal_forward");
inline const QString POLYGON_PATTERN_DIAGONAL_BACKWARD = QStringLiteral("diagonal_backward");
inline const QString POLYGON_PATTERN_DIAGONAL_CROSS = QStringLiteral("diagonal_cross");
inline const QString POLYGON_PATTERN_HORIZONTAL = QStringLiteral("horizontal");
inline const QString POLYGON_PATTERN_VERTICAL = QStringLiteral("vertical");
inline const QString POLYGON_PATTERN_GRID = QStringLiteral("grid");
inline const QString POLYGON_PATTERN_DOTS = QStringLiteral("dots");

// The eight names in order, "none" first.
const QStringList& polygon_fill_patterns();

inline constexpr double DEFAULT_PATTERN_TILE_SIZE = 12.0;
inline constexpr double DEFAULT_PATTERN_STROKE_WIDTH = 1.8;
inline constexpr double DEFAULT_PATTERN_DOT_RADIUS = 1.5;
inline constexpr double MIN_PATTERN_SCALE = 0.5;
inline constexpr double MAX_PATTERN_SCALE = 4.0;

// Work limits of the box geometry: a box far larger than the page could otherwise
// ask for millions of strokes.
inline constexpr std::size_t MAX_PATTERN_SEGMENTS = 100000;
inline constexpr std::size_t MAX_PATTERN_DOTS = 250000;

struct PatternPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PatternPoint&) const = default;
};

struct PatternSegment {
    PatternPoint start{};
    PatternPoint end{};
    bool operator==(const PatternSegment&) const = default;
};

struct PatternGeometry {
    std::vector<PatternSegment> segments{};
    std::vector<PatternPoint> dots{};
    bool operator==(const PatternGeometry&) const = default;
};

struct PatternMetrics {
    double tile_size = DEFAULT_PATTERN_TILE_SIZE;
    double stroke_width = DEFAULT_PATTERN_STROKE_WIDTH;
    double dot_radius = DEFAULT_PATTERN_DOT_RADIUS;
    bool operator==(const PatternMetrics&) const = default;
};

// One of the eight names: a false-like value gives "none"; otherwise the value's text,
// trimmed and case-folded, when it is one of the names, else "none". Never fails.
QString normalize_polygon_fill_pattern(const Record& value);
inline QString normalize_polygon_fill_pattern(const QString& value) { return normalize_polygon_fill_pattern(Record(value)); }

// A scale within MIN_PATTERN_SCALE..MAX_PATTERN_SCALE; 1.0 for a value without a
// numeric reading; NaN and +infinity give 4.0, -infinity 0.5.
double normalize_polygon_pattern_scale(const Record& value);

// (tile size, stroke width, dot radius) of a scale: the tile grows with the scale,
// strokes and dots with its square root.
PatternMetrics polygon_pattern_metrics(const Record& scale = Record(1.0));

// One square tile with corners (0, 0) and (size, size); size is at least 2.0 (NaN
// counts as 2.0). An infinite tile size fails with InvalidValueError.
PatternGeometry polygon_pattern_tile_geometry(const Record& pattern, double tile_size = DEFAULT_PATTERN_TILE_SIZE);

struct PatternBoundsOptions {
    double tile_size = DEFAULT_PATTERN_TILE_SIZE;
    // The part of the drawing that can be seen (left, bottom, right, top): the box is
    // cut to it first, so strokes that could never show are not built.
    std::optional<std::array<double, 4>> visible_bounds{};
    std::size_t max_segments = MAX_PATTERN_SEGMENTS;
    std::size_t max_dots = MAX_PATTERN_DOTS;
};

// Hatch segments and dot centres covering the box `bounds` (left, bottom, right, top,
// each pair in either order), on a grid anchored at zero. "none" gives nothing
// without looking at the bounds. Fails with InvalidValueError when the bounds are not
// four finite numbers, when the tile size is infinite, and when the geometry would
// exceed the segment or dot limit.
PatternGeometry polygon_pattern_geometry_for_bounds(const Record& pattern, const std::vector<double>& bounds,
                                                    const PatternBoundsOptions& options = {});

// The pieces of each segment that lie inside the polygon (boundary included), in
// input order and along each segment's direction. Fewer than three vertices give none.
std::vector<PatternSegment> clip_segments_to_polygon(const std::vector<PatternSegment>& segments,
                                                     const std::vector<PatternPoint>& polygon);

// The centres, in input order, whose circle of `radius` lies inside the polygon
// (1e-9 slack); a negative or NaN radius counts as 0.
std::vector<PatternPoint> filter_circles_inside_polygon(const std::vector<PatternPoint>& centers,
                                                        const std::vector<PatternPoint>& polygon, double radius);

// Helpers of the two above, exposed for their tests.
// Even-odd inside test that counts a 1e-9 band around each edge as inside.
bool _point_in_polygon(PatternPoint point, const std::vector<PatternPoint>& polygon);
double _point_segment_distance(PatternPoint point, PatternPoint start, PatternPoint end);

}  // namespace varonite
