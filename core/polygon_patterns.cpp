/*
 * Turns a pattern name, a scale and a box into strokes and dot centres, and cuts that geometry
 * down to a polygon. Names and scales are normalised first, so the geometry code meets known
 * names, and tile sizes pass through one function that keeps them finite and at least 2.0. A box
 * is drawn by stepping along multiples of the tile size counted from zero, after an estimate of
 * the work has been held against the caller's limits. The box geometry may reach past the box;
 * clipping strokes and filtering dots against a polygon are separate calls, both built on the same
 * inside test. Apart from the constant list of names no state is kept between calls.
 */
#include "core/polygon_patterns.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>

namespace varonite {

// Built at the first call and handed out by reference from then on. The entries must stay trimmed
// and case-folded, because the normalisation below compares folded text with them.
const QStringList& polygon_fill_patterns()
{
    static const QStringList names = {POLYGON_PATTERN_NONE,       POLYGON_PATTERN_DIAGONAL_FORWARD,
                                      POLYGON_PATTERN_DIAGONAL_BACKWARD, POLYGON_PATTERN_DIAGONAL_CROSS,
                                      POLYGON_PATTERN_HORIZONTAL, POLYGON_PATTERN_VERTICAL,
                                      POLYGON_PATTERN_GRID,       POLYGON_PATTERN_DOTS};
    return names;
}

QString normalize_polygon_fill_pattern(const Record& value)
{
    // False-like values leave here, before any text is made of them. Other values are trimmed and
    // folded, so " Grid " becomes "grid", while an unknown text falls back to "none".
    if (!truth_value(value)) return POLYGON_PATTERN_NONE;
    const QString name = casefold(trim_text(to_text(value)));
    return polygon_fill_patterns().contains(name) ? name : POLYGON_PATTERN_NONE;
}

double normalize_polygon_pattern_scale(const Record& value)
{
    double scale = 1.0;
    // Only these two errors mean "no numeric reading"; an exception of another type passes through
    // to the caller.
    try {
        scale = to_number(value);
    } catch (const InvalidValueError&) {
        scale = 1.0;
    } catch (const WrongTypeError&) {
        scale = 1.0;
    }
    // The comparisons are written so that NaN has a fixed outcome: NaN < 4.0 is false, m stays
    // 4.0, and so does the result. Minus infinity becomes m, fails the second comparison and gives
    // 0.5. Swapping in std::min or std::max could change the NaN case with the order of their
    // arguments.
    double m = MAX_PATTERN_SCALE;
    if (scale < MAX_PATTERN_SCALE) m = scale;
    double result = MIN_PATTERN_SCALE;
    if (m > MIN_PATTERN_SCALE) result = m;
    return result;
}

// The scale is normalised before the root is taken, so the root never sees a negative number.
// Scale 4 gives a tile of 48, a stroke of 3.6 and a dot radius of 3; scale 100 gives the same.
PatternMetrics polygon_pattern_metrics(const Record& scale)
{
    const double s = normalize_polygon_pattern_scale(scale);
    const double v = std::sqrt(s);
    return {DEFAULT_PATTERN_TILE_SIZE * s, DEFAULT_PATTERN_STROKE_WIDTH * v, DEFAULT_PATTERN_DOT_RADIUS * v};
}

namespace {

// max(2.0, size), 2.0 unless the size compares greater (so NaN gives 2.0).
double tile_edge(double tile_size)
{
    // Tested ahead of the comparison, since minus infinity would otherwise quietly turn into 2.0.
    if (std::isinf(tile_size)) throw InvalidValueError(QStringLiteral("Pattern tile size must be finite"));
    double size = 2.0;
    if (tile_size > size) size = tile_size;
    return size;
}

// Takes pointers because an initializer list of QString would copy each name, counting a
// reference, on every call.
bool is_pattern(const QString& name, std::initializer_list<const QString*> names)
{
    for (const QString* candidate : names)
        if (name == *candidate) return true;
    return false;
}

// Positions of the grid lines anchored at zero, from the largest multiple of the
// size not above `minimum` up to one tile past `maximum`, by repeated addition.
class Stepper {
public:
    // `size` must be finite and above zero, which tile_edge ensures, as it is divided by. `limit`
    // bounds the positions of one steps() call, not the sum over several calls.
    Stepper(double size, std::size_t limit) : _size(size), _limit(limit) {}

    // How many positions steps() yields (computed without walking them).
    double count(double minimum, double maximum) const
    {
        // With size 12 and the range 5..30 the start is 0 and floor((30 + 12 - 0) / 12) + 1 = 4,
        // for the positions 0, 12, 24 and 36. The start and the end here must match those in
        // steps(), or the limits would be checked against the wrong amount.
        const double start = std::floor(minimum / _size) * _size;
        if (start > maximum + _size) return 0.0;
        return std::floor((maximum + _size - start) / _size) + 1.0;
    }

    std::vector<double> steps(double minimum, double maximum) const
    {
        std::vector<double> positions;
        double value = std::floor(minimum / _size) * _size;
        while (value <= maximum + _size) {
            // Checked before the push, so the list never holds more than the limit.
            if (positions.size() >= _limit) throw_too_large();
            positions.push_back(value);
            const double next = value + _size;
            // Coordinates so large that the tile no longer moves them would never end.
            if (next == value) throw_too_large();
            value = next;
        }
        return positions;
    }

    // Static so that the box geometry can raise the same error from its estimates, before a
    // position is walked.
    [[noreturn]] static void throw_too_large()
    {
        throw InvalidValueError(QStringLiteral("Pattern area is too large for its tile size"));
    }

private:
    double _size;
    std::size_t _limit;
};

// `what` is the subject of the message, as in "Pattern bounds must be finite numbers".
void check_finite(const std::vector<double>& values, const char* what)
{
    for (double v : values)
        if (!std::isfinite(v))
            throw InvalidValueError(QString::fromUtf8(what) + QStringLiteral(" must be finite numbers"));
}

}  // namespace

PatternGeometry polygon_pattern_tile_geometry(const Record& pattern, double tile_size)
{
    const QString name = normalize_polygon_fill_pattern(pattern);
    const double size = tile_edge(tile_size);
    const double m = size / 2.0;
    PatternGeometry geometry;
    auto& segments = geometry.segments;
    // Both strokes run past the tile and are left uncut. For size 12 they are (-6, 0)-(6, 12) and
    // (6, 0)-(18, 12): the first meets the left edge at y = 6 and the second the right edge at y =
    // 6, so neighbouring tiles continue each other's lines.
    const PatternSegment forward[2] = {{{-m, 0.0}, {m, size}}, {{m, 0.0}, {size + m, size}}};
    const PatternSegment backward[2] = {{{-m, size}, {m, 0.0}}, {{m, size}, {size + m, 0.0}}};
    // The straight lines run through the middle of the tile, so a stroke's width is not halved by
    // the tile's edge.
    const PatternSegment horizontal = {{0.0, m}, {size, m}};
    const PatternSegment vertical = {{m, 0.0}, {m, size}};
    // The cross takes both diagonal families and the grid both straight ones; "none" matches no
    // test and returns empty geometry. A new pattern name needs a place in these tests and in the
    // ones of the box geometry.
    if (is_pattern(name, {&POLYGON_PATTERN_DIAGONAL_FORWARD, &POLYGON_PATTERN_DIAGONAL_CROSS}))
        segments.insert(segments.end(), std::begin(forward), std::end(forward));
    if (is_pattern(name, {&POLYGON_PATTERN_DIAGONAL_BACKWARD, &POLYGON_PATTERN_DIAGONAL_CROSS}))
        segments.insert(segments.end(), std::begin(backward), std::end(backward));
    if (is_pattern(name, {&POLYGON_PATTERN_HORIZONTAL, &POLYGON_PATTERN_GRID})) segments.push_back(horizontal);
    if (is_pattern(name, {&POLYGON_PATTERN_VERTICAL, &POLYGON_PATTERN_GRID})) segments.push_back(vertical);
    if (name == POLYGON_PATTERN_DOTS) geometry.dots.push_back({m, m});
    return geometry;
}

PatternGeometry polygon_pattern_geometry_for_bounds(const Record& pattern, const std::vector<double>& bounds,
                                                    const PatternBoundsOptions& options)
{
    const QString name = normalize_polygon_fill_pattern(pattern);
    PatternGeometry geometry;
    if (name == POLYGON_PATTERN_NONE) return geometry;
    if (bounds.size() != 4)
        throw InvalidValueError(QStringLiteral("Pattern bounds require exactly four values, not %1").arg(bounds.size()));
    check_finite(bounds, "Pattern bounds");
    double left = std::min(bounds[0], bounds[2]);
    double right = std::max(bounds[0], bounds[2]);
    double bottom = std::min(bounds[1], bounds[3]);
    double top = std::max(bounds[1], bounds[3]);
    const double size = tile_edge(options.tile_size);

    if (options.visible_bounds) {
        const auto& v = *options.visible_bounds;
        check_finite({v[0], v[1], v[2], v[3]}, "Visible pattern bounds");
        // Cutting the box does not shift the pattern, because the lines are anchored at zero and
        // not at the box's corner. Only a box turned inside out counts as unseen; one cut down to
        // a line (left == right) goes on.
        left = std::max(left, std::min(v[0], v[2]));
        right = std::min(right, std::max(v[0], v[2]));
        bottom = std::max(bottom, std::min(v[1], v[3]));
        top = std::min(top, std::max(v[1], v[3]));
        // Nothing of the box can be seen.
        if (left > right || bottom > top) return geometry;
    }

    const Stepper stepper(size, options.max_segments);
    auto& segments = geometry.segments;
    const bool horizontal = is_pattern(name, {&POLYGON_PATTERN_HORIZONTAL, &POLYGON_PATTERN_GRID});
    const bool vertical = is_pattern(name, {&POLYGON_PATTERN_VERTICAL, &POLYGON_PATTERN_GRID});
    const bool forward = is_pattern(name, {&POLYGON_PATTERN_DIAGONAL_FORWARD, &POLYGON_PATTERN_DIAGONAL_CROSS});
    const bool backward = is_pattern(name, {&POLYGON_PATTERN_DIAGONAL_BACKWARD, &POLYGON_PATTERN_DIAGONAL_CROSS});

    // The families are added up here because steps() limits each one by itself, and a grid or
    // cross could otherwise reach twice the limit. The sum is a double, so huge counts cannot wrap
    // around. It counts positions, including those past the box that may yield no stroke.
    double expected_segments = 0.0;
    if (horizontal) expected_segments += stepper.count(bottom, top);
    if (vertical) expected_segments += stepper.count(left, right);
    // Forward lines hold x + y constant and backward lines y - x, so the ranges run between the
    // smallest and largest value these take at the box's corners.
    if (forward) expected_segments += stepper.count(left + bottom, right + top);
    if (backward) expected_segments += stepper.count(bottom - right, top - left);
    if (expected_segments > static_cast<double>(options.max_segments)) Stepper::throw_too_large();

    // Lines may lie up to a tile outside the box: from 5 to 30 with size 12, y takes 0, 12, 24 and
    // 36.
    if (horizontal)
        for (double y : stepper.steps(bottom, top)) segments.push_back({{left, y}, {right, y}});
    if (vertical)
        for (double x : stepper.steps(left, right)) segments.push_back({{x, bottom}, {x, top}});

    auto diagonal_segments = [&](bool forward_family) {
        const double c_min = forward_family ? left + bottom : bottom - right;
        const double c_max = forward_family ? right + top : top - left;
        for (double c : stepper.steps(c_min, c_max)) {
            // Where the line meets the left, right, bottom and top sides, each taken as endless.
            // In the box 0..10 by 0..10 the forward line c = 12 gives (0, 12), (10, 2), (12, 0)
            // and (2, 10); the second and fourth lie on the box and make the stroke.
            const PatternPoint candidates[4] = {
                forward_family ? PatternPoint{left, c - left} : PatternPoint{left, left + c},
                forward_family ? PatternPoint{right, c - right} : PatternPoint{right, right + c},
                forward_family ? PatternPoint{c - bottom, bottom} : PatternPoint{bottom - c, bottom},
                forward_family ? PatternPoint{c - top, top} : PatternPoint{top - c, top},
            };
            std::vector<PatternPoint> kept;
            for (const PatternPoint& p : candidates) {
                if (p.x < left - 1e-9 || p.x > right + 1e-9 || p.y < bottom - 1e-9 || p.y > top + 1e-9) continue;
                // A line through a corner meets two sides at the same point. In a box from 0 to
                // 12, c = 0 gives (0, 0) twice; dropping the repeat leaves one point, and so no
                // stroke of zero length.
                if (std::find(kept.begin(), kept.end(), p) != kept.end()) continue;
                kept.push_back(p);
            }
            if (kept.size() >= 2) segments.push_back({kept[0], kept[1]});
        }
    };
    if (forward) diagonal_segments(true);
    if (backward) diagonal_segments(false);

    if (name == POLYGON_PATTERN_DOTS) {
        // Rows and columns multiply, so the product is tested; steps() alone would only bound one
        // axis. Starting a tile early puts centres beyond the box on the low side too: from 5 to
        // 30 with size 12, x takes -6, 6, 18, 30 and 42.
        const double expected_dots = stepper.count(left - size, right) * stepper.count(bottom - size, top);
        if (expected_dots > static_cast<double>(options.max_dots)) Stepper::throw_too_large();
        const Stepper dot_stepper(size, options.max_dots);
        const std::vector<double> ys = dot_stepper.steps(bottom - size, top);
        for (double x : dot_stepper.steps(left - size, right))
            for (double y : ys) geometry.dots.push_back({x + size / 2.0, y + size / 2.0});
    }
    return geometry;
}

bool _point_in_polygon(PatternPoint point, const std::vector<PatternPoint>& polygon)
{
    if (polygon.empty()) return false;
    const double x = point.x;
    const double y = point.y;
    bool inside = false;
    // Starting from the last vertex makes the closing edge the first one tested, so the polygon
    // need not repeat its first vertex.
    PatternPoint previous = polygon.back();
    for (const PatternPoint& current : polygon) {
        const double x1 = previous.x, y1 = previous.y, x2 = current.x, y2 = current.y;
        // Zero when the point is on the edge's endless line; the ranges of x and y then confine
        // the match to the edge itself. Points on the boundary are settled here, since the
        // crossing count below could put them on either side.
        const double cross = (x - x1) * (y2 - y1) - (y - y1) * (x2 - x1);
        if (std::fabs(cross) <= 1e-9 && std::min(x1, x2) - 1e-9 <= x && x <= std::max(x1, x2) + 1e-9 &&
            std::min(y1, y2) - 1e-9 <= y && y <= std::max(y1, y2) + 1e-9)
            return true;
        // Counts an edge only when its ends lie on different sides of y, with an end exactly at y
        // counted as not above. A vertex shared by two edges is thus not counted twice when the
        // outline passes through that height, and a horizontal edge never reaches the division by
        // y2 - y1.
        if ((y1 > y) != (y2 > y)) {
            const double intersection_x = (y - y1) * (x2 - x1) / (y2 - y1) + x1;
            if (x < intersection_x) inside = !inside;
        }
        previous = current;
    }
    return inside;
}

double _point_segment_distance(PatternPoint point, PatternPoint start, PatternPoint end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length_squared = dx * dx + dy * dy;
    // An edge whose ends coincide, as with a repeated vertex, is measured as a point, which avoids
    // dividing by zero.
    if (length_squared <= 1e-18) return std::hypot(point.x - start.x, point.y - start.y);
    double projection = ((point.x - start.x) * dx + (point.y - start.y) * dy) / length_squared;
    // Keeps the nearest point on the segment. For (0, 0)-(10, 0) and the point (13, 4) the
    // projection 1.3 becomes 1, the nearest point is (10, 0) and the distance 5.
    projection = std::max(0.0, std::min(1.0, projection));
    const double nearest_x = start.x + projection * dx;
    const double nearest_y = start.y + projection * dy;
    return std::hypot(point.x - nearest_x, point.y - nearest_y);
}

// Splits each segment at the places where it meets the outline and keeps the pieces whose middle
// lies inside. A concave polygon can thus give several pieces for one segment. Pieces that meet
// where the segment merely touches the outline are not joined again.
std::vector<PatternSegment> clip_segments_to_polygon(const std::vector<PatternSegment>& segments,
                                                     const std::vector<PatternPoint>& polygon)
{
    std::vector<PatternSegment> pieces;
    if (polygon.size() < 3) return pieces;
    std::vector<PatternSegment> edges;
    for (std::size_t i = 0; i < polygon.size(); ++i) edges.push_back({polygon[i], polygon[(i + 1) % polygon.size()]});

    for (const PatternSegment& segment : segments) {
        const PatternPoint start = segment.start;
        const double dx = segment.end.x - start.x;
        const double dy = segment.end.y - start.y;
        if (std::fabs(dx) < 1e-12 && std::fabs(dy) < 1e-12) continue;
        // Positions along the segment, 0 at its start and 1 at its end. Both ends are present from
        // the outset, so a segment that meets no edge is still judged as one piece.
        std::vector<double> parameters = {0.0, 1.0};
        for (const PatternSegment& edge : edges) {
            const double edge_dx = edge.end.x - edge.start.x;
            const double edge_dy = edge.end.y - edge.start.y;
            const double denominator = dx * edge_dy - dy * edge_dx;
            const double offset_x = edge.start.x - start.x;
            const double offset_y = edge.start.y - start.y;
            if (std::fabs(denominator) < 1e-12) {
                // A parallel edge matters only when it lies on the segment's own line; its two
                // ends then become cuts, so that a stretch running along the boundary is judged by
                // itself.
                if (std::fabs(offset_x * dy - offset_y * dx) < 1e-9) {
                    double dominant, first_value, second_value;
                    // Dividing by the larger component keeps a nearly vertical or horizontal
                    // segment from being measured along its tiny side.
                    if (std::fabs(dx) >= std::fabs(dy)) {
                        dominant = dx;
                        first_value = offset_x;
                        second_value = edge.end.x - start.x;
                    } else {
                        dominant = dy;
                        first_value = offset_y;
                        second_value = edge.end.y - start.y;
                    }
                    if (std::fabs(dominant) >= 1e-12) {
                        parameters.push_back(std::max(0.0, std::min(1.0, first_value / dominant)));
                        parameters.push_back(std::max(0.0, std::min(1.0, second_value / dominant)));
                    }
                }
                continue;
            }
            const double segment_t = (offset_x * edge_dy - offset_y * edge_dx) / denominator;
            const double edge_t = (offset_x * dy - offset_y * dx) / denominator;
            // The slack lets a crossing at a vertex count despite rounding, and clamping then
            // brings the cut back into 0..1.
            if (-1e-9 <= segment_t && segment_t <= 1.000000001 && -1e-9 <= edge_t && edge_t <= 1.000000001)
                parameters.push_back(std::max(0.0, std::min(1.0, segment_t)));
        }
        // Sorting comes first because the pass below compares each cut only with the last one
        // kept. A crossing through a vertex is reported by both of its edges, and would otherwise
        // leave an empty piece.
        std::sort(parameters.begin(), parameters.end());
        std::vector<double> kept;
        for (double t : parameters)
            if (kept.empty() || std::fabs(t - kept.back()) > 1e-9) kept.push_back(t);
        for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
            const double first_t = kept[i];
            const double second_t = kept[i + 1];
            if (second_t - first_t <= 1e-9) continue;
            // No cut lies between two neighbouring positions, so the middle speaks for the whole
            // piece. For (-5, 5)-(15, 5) and a square from 0 to 10 the cuts are 0.25 and 0.75;
            // only the piece between them has its middle inside, giving (0, 5)-(10, 5).
            const double middle_t = (first_t + second_t) / 2.0;
            const PatternPoint middle = {start.x + dx * middle_t, start.y + dy * middle_t};
            if (!_point_in_polygon(middle, polygon)) continue;
            pieces.push_back({{start.x + dx * first_t, start.y + dy * first_t},
                              {start.x + dx * second_t, start.y + dy * second_t}});
        }
    }
    return pieces;
}

std::vector<PatternPoint> filter_circles_inside_polygon(const std::vector<PatternPoint>& centers,
                                                        const std::vector<PatternPoint>& polygon, double radius)
{
    std::vector<PatternPoint> kept;
    if (polygon.size() < 3) return kept;
    // A NaN radius fails the comparison and leaves 0, as a negative one does.
    double safe_radius = 0.0;
    if (radius > safe_radius) safe_radius = radius;
    for (const PatternPoint& center : centers) {
        // Needed besides the distances, which are the same on either side of an edge and would
        // accept a circle wholly outside.
        if (!_point_in_polygon(center, polygon)) continue;
        bool fits = true;
        // Stops at the first edge that is too near. In a square from 0 to 10 with radius 1.5, the
        // centre (1, 5) is 1 from the left edge and dropped, while (2, 5) stays.
        for (std::size_t i = 0; i < polygon.size() && fits; ++i)
            fits = _point_segment_distance(center, polygon[i], polygon[(i + 1) % polygon.size()]) + 1e-9 >= safe_radius;
        if (fits) kept.push_back(center);
    }
    return kept;
}

}  // namespace varonite
