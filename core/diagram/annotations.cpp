/*
 * Turns raw line, text and polygon annotation data into checked objects, moves them and writes
 * them back as records. Both the public constructors and the from_dict readers end in one checking
 * function per kind, which rejects bad geometry by throwing and repairs many style values by
 * clamping or a default. Points are stored as mixed lists of numbers and names whose layout
 * depends on the coordinate system, so nearly every step branches on that string. A move builds
 * the new points first and assigns them only when all can be stored, otherwise it returns false
 * and changes nothing. Polygons also have a stacking order, split into a band below zero and one
 * from zero upwards.
 */
#include "core/diagram/annotations.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/number_text.h"
#include "core/polygon_patterns.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace varonite {

// The closed list that the point and polygon checks test against; a system missing here is refused
// before its points are looked at. A new system also needs a branch in
// _normalize_annotation_points and checked_vertices, because their last branch treats whatever is
// left as plain X and Y.
const QStringList& annotation_coordinate_systems()
{
    static const QStringList systems = {ANNOTATION_CARTESIAN, ANNOTATION_LOG_XY, ANNOTATION_TERNARY,
                                        ANNOTATION_MULTIELEMENT_LOG, ANNOTATION_HARKER_FENNER_PANEL};
    return systems;
}

QString next_line_annotation_id() { return prefixed_random_id(QStringLiteral("line-")); }
QString next_text_annotation_id() { return prefixed_random_id(QStringLiteral("text-")); }
QString next_polygon_annotation_id() { return prefixed_random_id(QStringLiteral("polygon-")); }

// Lenient by design: an index past the end and a text component both read as 0.0, so callers that
// must tell a real zero from a name have to know the layout of the system first.
double annotation_number(const AnnotationPoint& point, std::size_t index)
{
    if (index >= point.size()) return 0.0;
    if (const double* number = std::get_if<double>(&point[index])) return *number;
    return 0.0;
}

// The counterpart for names. A numeric component is returned as its text form rather than as an
// empty string; only an index past the end gives an empty string.
QString annotation_text(const AnnotationPoint& point, std::size_t index)
{
    if (index >= point.size()) return QString();
    if (const QString* text = std::get_if<QString>(&point[index])) return *text;
    return repr_double(std::get<double>(point[index]));
}

// Keeps each component's own kind, number or text, so the result can be fed back through
// _normalize_annotation_points without losing panel ids or element names.
Record annotation_point_to_record(const AnnotationPoint& point)
{
    Record items = Record::array();
    for (const AnnotationValue& item : point) {
        if (const double* number = std::get_if<double>(&item))
            items.push_back(*number);
        else
            items.push_back(std::get<QString>(item));
    }
    return items;
}

namespace {

// Brings typed points into the same form as stored ones, so that one set of checks serves both the
// constructors and the readers.
Record points_to_record(const std::vector<AnnotationPoint>& points)
{
    Record list = Record::array();
    for (const AnnotationPoint& point : points) list.push_back(annotation_point_to_record(point));
    return list;
}

// Returns its own argument so that it can stand directly in a range-for. The result is a
// reference, so the value passed in must outlive the loop.
const Record& require_list(const Record& value, const char* what)
{
    if (!value.is_array())
        throw WrongTypeError(QString::fromUtf8(what) + QStringLiteral(" must be a list, not ") + record_kind_name(value));
    return value;
}

QString trimmed_text(const Record& value) { return trim_text(to_text(value)); }

// The project file cannot hold NaN or infinity, so no anchor may carry one.
void require_finite(std::initializer_list<double> values, const QString& message)
{
    for (double v : values)
        if (!std::isfinite(v)) throw InvalidValueError(message);
}

// Rescales to a sum of 100: 2, 1, 1 with total 4 becomes 50, 25, 25. The caller must have checked
// that total is above zero, since nothing here guards the division.
AnnotationPoint ternary_percentages(double a, double b, double c, double total)
{
    return {a / total * 100.0, b / total * 100.0, c / total * 100.0};
}


}  // namespace

// Checks every point against the layout of its system and returns one normalised point per input
// point, in order; an empty list gives an empty result. The first bad point throws, so no partial
// result gets out. Layouts are panel id, X, Y for Harker/Fenner; element, Y for multielement;
// three components for ternary; X, Y for the rest.
std::vector<AnnotationPoint> _normalize_annotation_points(const Record& points, const QString& coordinate_system)
{
    const QString& cs = coordinate_system;
    if (!annotation_coordinate_systems().contains(cs))
        throw InvalidValueError(QStringLiteral("Unsupported annotation coordinate system: ") + cs);
    const QString not_finite = cs + QStringLiteral(" annotations require finite coordinates");
    std::vector<AnnotationPoint> result;
    for (const Record& point : require_list(points, "Annotation points")) {
        require_list(point, "An annotation point");
        if (cs == ANNOTATION_HARKER_FENNER_PANEL) {
            if (point.size() != 3 || trimmed_text(point[0]).isEmpty())
                throw InvalidValueError(QStringLiteral("Harker/Fenner annotations require panel id, X, and Y"));
            const double x = to_number(point[1]);
            const double y = to_number(point[2]);
            require_finite({x, y}, not_finite);
            result.push_back({trimmed_text(point[0]), x, y});
        } else if (cs == ANNOTATION_MULTIELEMENT_LOG) {
            const QString message = QStringLiteral("Multielement annotations require an element name and positive Y");
            if (point.size() != 2 || trimmed_text(point[0]).isEmpty()) throw InvalidValueError(message);
            const double y = to_number(point[1]);
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // rejected too. Positive infinity passes here and is stopped by the finite check that
            // follows.
            if (!(y > 0.0)) throw InvalidValueError(message);
            require_finite({y}, not_finite);
            result.push_back({trimmed_text(point[0]), y});
        } else if (cs == ANNOTATION_TERNARY) {
            const QString message = QStringLiteral("Ternary annotations require three positive-total components");
            if (point.size() != 3) throw InvalidValueError(message);
            const double a = to_number(point[0]);
            const double b = to_number(point[1]);
            const double c = to_number(point[2]);
            const double total = a + b + c;
            // A negated test again, so a NaN total is refused along with zero and negative ones
            // before it is used as a divisor.
            if (!(total > 0.0)) throw InvalidValueError(message);
            AnnotationPoint scaled = ternary_percentages(a, b, c, total);
            // The sign is tested after scaling, so the tolerance is in percent whatever the input
            // units. For example 3, 2, -1 has total 4 and gives 75, 50, -25, which is refused,
            // while a rounding remainder of -1e-12 is accepted and kept as it is.
            for (const AnnotationValue& item : scaled)
                if (std::get<double>(item) < -1e-9)
                    throw InvalidValueError(QStringLiteral("Ternary annotations must remain inside the triangle"));
            // Needed even after the total was checked: an infinite component gives an infinite
            // total, which is above zero, and infinity divided by infinity is NaN, which also
            // slips past the sign test.
            require_finite({std::get<double>(scaled[0]), std::get<double>(scaled[1]), std::get<double>(scaled[2])},
                           not_finite);
            result.push_back(std::move(scaled));
        } else {
            if (point.size() != 2) throw InvalidValueError(cs + QStringLiteral(" annotations require X and Y"));
            const double x = to_number(point[0]);
            const double y = to_number(point[1]);
            // NaN is not caught by these comparisons; it falls through to the finite check after
            // them.
            if (cs == ANNOTATION_LOG_XY && (x <= 0.0 || y <= 0.0))
                throw InvalidValueError(QStringLiteral("Log-XY annotations require positive coordinates"));
            require_finite({x, y}, not_finite);
            result.push_back({x, y});
        }
    }
    return result;
}

// Goes through the record form on purpose, so typed points obey exactly the rules of stored ones.
// Normalising a second time is harmless for ternary points, whose total is then already about 100.
std::vector<AnnotationPoint> _normalize_annotation_points(const std::vector<AnnotationPoint>& points,
                                                          const QString& coordinate_system)
{
    return _normalize_annotation_points(points_to_record(points), coordinate_system);
}

// ---------------------------------------------------------------- lines

namespace {

// The one gate for lines, used by the constructor and by from_dict. The points come from
// raw_points and replace whatever fields.points held. Points, style and path kind throw when
// unusable; width and arrow size are corrected instead.
LineAnnotationFields checked_line(LineAnnotationFields fields, const Record& raw_points)
{
    fields.points = _normalize_annotation_points(raw_points, fields.coordinate_system);
    // Starting from the minimum and replacing it only by a larger value also turns a NaN width
    // into 0.1, because the comparison with NaN is false.
    double width = 0.1;
    if (fields.line_width > width) width = fields.line_width;
    fields.line_width = width;
    double arrow = fields.arrow_head_size;
    if (arrow > 40.0) arrow = 40.0;
    if (arrow < 0.0) arrow = 0.0;
    // A NaN size would survive both bounds; no arrow head is the safe reading.
    if (std::isnan(arrow)) arrow = 0.0;
    fields.arrow_head_size = arrow;
    const QString& style = fields.line_style;
    if (style != u"solid" && style != u"dashed" && style != u"dotted")
        throw InvalidValueError(QStringLiteral("Unsupported line style: ") + style);
    const QString& kind = fields.path_kind;
    if (kind != u"polyline" && kind != u"cubic_bezier")
        throw InvalidValueError(QStringLiteral("Unsupported line path kind: ") + kind);
    // Counts the normalised points, so this must come after they are assigned. A path is one start
    // point plus three points for each curve segment: 4 and 7 points pass, since 3 and 6 divide by
    // three, while 5 fails because 4 leaves a remainder of 1.
    const std::size_t n = fields.points.size();
    if (kind == u"cubic_bezier" && (n < 4 || (n - 1) % 3 != 0))
        throw InvalidValueError(QStringLiteral("Cubic Bezier paths require 1 + 3n points"));
    return fields;
}

// Moves (X, Y) points in the two systems that need no diagram transform; no value
// when the moved points could not be stored.
std::optional<std::vector<AnnotationPoint>> moved_xy_points(const std::vector<AnnotationPoint>& points, bool log_xy,
                                                             const std::vector<double>& deltas)
{
    std::vector<double> factors;
    // In a log system a delta counts decades, so it becomes a factor: a delta of 1 moves X from 5
    // to 50, and a delta of -1 moves it to 0.5. Equal drags thus shift every point by the same
    // distance on the log axis. The factors are worked out once, as they are the same for all
    // points.
    if (log_xy)
        for (double delta : deltas) factors.push_back(std::pow(10.0, delta));
    std::vector<AnnotationPoint> moved;
    moved.reserve(points.size());
    for (const AnnotationPoint& point : points) {
        AnnotationPoint next;
        // Bounded by both sizes, so neither the deltas nor the factors are read past their end. A
        // component without a delta would be left out of the moved point, so callers pass one
        // delta for each coordinate.
        for (std::size_t i = 0; i < point.size() && i < deltas.size(); ++i) {
            const double value = annotation_number(point, i);
            const double result = log_xy ? value * factors[i] : value + deltas[i];
            // A large negative log delta can shrink a positive value down to zero, which a log
            // axis cannot hold; that refuses the whole move, as does an overflow to infinity.
            if (!std::isfinite(result) || (log_xy && result <= 0.0)) return std::nullopt;
            next.push_back(result);
        }
        moved.push_back(std::move(next));
    }
    return moved;
}

}  // namespace

// fields is copied into the check, not moved, because the same call also reads fields.points. The
// order in which arguments are evaluated is not fixed, so a move could empty the points before
// they are converted.
LineAnnotation::LineAnnotation(LineAnnotationFields fields)
    : LineAnnotationFields(checked_line(fields, points_to_record(fields.points)))
{
}

// Returns true only when the points changed hands. The lock is tested first, so a locked line in a
// ternary, multielement or panel system returns false, while an unlocked one there throws. For
// log-XY the deltas are decades, otherwise plain data units.
bool LineAnnotation::move_by(double delta_x, double delta_y)
{
    if (locked) return false;
    if (coordinate_system != ANNOTATION_CARTESIAN && coordinate_system != ANNOTATION_LOG_XY)
        throw InvalidValueError(coordinate_system + QStringLiteral(" movement requires its active diagram transform"));
    auto moved = moved_xy_points(points, coordinate_system == ANNOTATION_LOG_XY, {delta_x, delta_y});
    if (!moved) return false;
    points = std::move(*moved);
    return true;
}

Record LineAnnotation::to_dict() const
{
    Record r = Record::object();
    r["id"] = id;
    r["name"] = name ? Record(*name) : Record(nullptr);
    r["points"] = points_to_record(points);
    r["line_color"] = line_color;
    r["line_width"] = line_width;
    r["line_style"] = line_style;
    r["visible"] = visible;
    r["z_order"] = z_order;
    r["locked"] = locked;
    r["coordinate_system"] = coordinate_system;
    r["arrow_head_size"] = arrow_head_size;
    // Written only when it differs from a polyline. On reading, a missing key leaves the field's
    // default in place, so that default and this condition have to agree.
    if (path_kind != u"polyline") r["path_kind"] = path_kind;
    return r;
}

namespace {

// Reading helpers: the key's conversion when present, the default when absent.
QString read_text(const Record& data, const char* key, const QString& fallback)
{
    const Record* v = record_find(data, key);
    return v ? to_text(*v) : fallback;
}
double read_number(const Record& data, const char* key, double fallback)
{
    const Record* v = record_find(data, key);
    return v ? to_number(*v) : fallback;
}
long long read_integer(const Record& data, const char* key, long long fallback)
{
    const Record* v = record_find(data, key);
    return v ? to_integer(*v) : fallback;
}
bool read_truth(const Record& data, const char* key, bool fallback)
{
    const Record* v = record_find(data, key);
    return v ? truth_value(*v) : fallback;
}
// The generator is passed as a function and called only when the record has no usable id, so a
// stored id survives a round trip and no random id is drawn for nothing.
QString read_id(const Record& data, QString (*fresh)())
{
    const Record* v = record_find(data, "id");
    return is_set(v) ? to_text(*v) : fresh();
}
// An absent key and an explicit null both mean no name, which matches to_dict, where a missing
// name is written as null.
std::optional<QString> read_name(const Record& data)
{
    const Record* v = record_find(data, "name");
    if (!v || v->is_null()) return std::nullopt;
    return to_text(*v);
}
void require_record(const Record& data, const char* what)
{
    if (!data.is_object())
        throw NotARecordError(QString::fromUtf8(what) + QStringLiteral(" record must be a key-value record, not ") +
                              record_kind_name(data));
}

}  // namespace

// Each default is the value that a fresh LineAnnotationFields already holds, so absent keys need
// no constants here. The stored points stay in raw form until checked_line, which needs the
// coordinate system to interpret them; the Checked tag then marks the fields as having passed that
// gate.
LineAnnotation LineAnnotation::from_dict(const Record& data)
{
    require_record(data, "Line annotation");
    LineAnnotationFields f;
    f.id = read_id(data, next_line_annotation_id);
    f.name = read_name(data);
    const Record* stored_points = record_find(data, "points");
    // An absent points key leaves this list empty, which a polyline accepts and a cubic_bezier
    // path refuses for having fewer than four points.
    Record raw_points = Record::array();
    if (stored_points) {
        for (const Record& item : require_list(*stored_points, "Line annotation points"))
            raw_points.push_back(require_list(item, "A line annotation point"));
    }
    f.line_color = read_text(data, "line_color", f.line_color);
    f.line_width = read_number(data, "line_width", f.line_width);
    f.line_style = read_text(data, "line_style", f.line_style);
    f.visible = read_truth(data, "visible", f.visible);
    f.z_order = read_integer(data, "z_order", f.z_order);
    f.locked = read_truth(data, "locked", f.locked);
    f.coordinate_system = read_text(data, "coordinate_system", f.coordinate_system);
    f.arrow_head_size = read_number(data, "arrow_head_size", f.arrow_head_size);
    f.path_kind = read_text(data, "path_kind", f.path_kind);
    return LineAnnotation(Checked{}, checked_line(std::move(f), raw_points));
}

// ---------------------------------------------------------------- text labels

namespace {

bool is_xy_system(const QString& cs) { return cs == ANNOTATION_CARTESIAN || cs == ANNOTATION_LOG_XY; }

// The one gate for labels. A bad anchor point or a non-finite x or y throws, while font size,
// rotation, background colour and anchor name fall back to usable values.
TextAnnotationFields checked_text(TextAnnotationFields fields, const std::optional<Record>& raw_anchor)
{
    // Without a stored anchor, x and y take its place. That pair suits the X and Y systems; for a
    // ternary or Harker/Fenner label it has two components where three are required, so the
    // normaliser throws.
    Record anchor = raw_anchor ? *raw_anchor : Record::array({fields.x, fields.y});
    // Wrapped as a list of one point because the normaliser works on lists. It returns one result
    // per input or throws, so front() has an element to return.
    fields.data_position = _normalize_annotation_points(Record::array({anchor}), fields.coordinate_system).front();
    if (is_xy_system(fields.coordinate_system)) {
        // The anchor wins over x and y: with x at 1 and a data_position of 3, 4 in a Cartesian
        // system, the label ends up with x at 3 and y at 4.
        fields.x = annotation_number(*fields.data_position, 0);
        fields.y = annotation_number(*fields.data_position, 1);
    }
    // x and y are written even where they are not the anchor.
    require_finite({fields.x, fields.y}, QStringLiteral("Text annotation coordinates must be finite"));
    // The same pattern as for the line width: anything not above 1.0, NaN included, becomes 1.0.
    double size = 1.0;
    if (fields.font_size > size) size = fields.font_size;
    fields.font_size = size;
    if (fields.background_color.isEmpty()) fields.background_color = QStringLiteral("#ffffff");
    // A rotation that is not finite has no angle to draw and could not be saved.
    if (!std::isfinite(fields.rotation)) fields.rotation = 0.0;
    static const QStringList anchors = {QStringLiteral("top_left"), QStringLiteral("top"), QStringLiteral("center"),
                                        QStringLiteral("left"), QStringLiteral("right")};
    if (!anchors.contains(fields.anchor)) fields.anchor = QStringLiteral("top_left");
    return fields;
}

}  // namespace

// With no data_position the check receives an empty optional, not an empty point, so it falls back
// to x and y instead of failing on the component count.
TextAnnotation::TextAnnotation(TextAnnotationFields fields)
    : TextAnnotationFields(checked_text(
          fields, fields.data_position ? std::optional<Record>(annotation_point_to_record(*fields.data_position))
                                       : std::nullopt))
{
}

bool TextAnnotation::move_by(double delta_x, double delta_y)
{
    if (locked) return false;
    // Labels anchored elsewhere are moved by the views through the diagram's transform.
    if (!is_xy_system(coordinate_system)) return false;
    // Both new coordinates are tested before either is assigned, so a refused move cannot leave
    // the label shifted along one axis only.
    const double new_x = x + delta_x;
    const double new_y = y + delta_y;
    if (!std::isfinite(new_x) || !std::isfinite(new_y)) return false;
    if (coordinate_system == ANNOTATION_LOG_XY && (new_x <= 0.0 || new_y <= 0.0)) return false;
    x = new_x;
    y = new_y;
    // Must follow every change of x and y here, as the two describe the same place in these
    // systems and would otherwise disagree.
    data_position = AnnotationPoint{x, y};
    return true;
}

Record TextAnnotation::to_dict() const
{
    Record r = Record::object();
    r["id"] = id;
    r["text"] = text;
    r["x"] = x;
    r["y"] = y;
    r["font_size"] = font_size;
    r["color"] = color;
    r["rotation"] = rotation;
    r["bold"] = bold;
    r["background_enabled"] = background_enabled;
    r["background_color"] = background_color;
    r["anchor"] = anchor;
    r["visible"] = visible;
    r["z_order"] = z_order;
    r["locked"] = locked;
    r["coordinate_system"] = coordinate_system;
    // In the X and Y systems the pair is written from x and y, not from data_position, so the two
    // stored forms agree. Elsewhere the anchor holds names or three components and is written as
    // it is.
    if (is_xy_system(coordinate_system) || !data_position || data_position->empty())
        r["data_position"] = Record::array({x, y});
    else
        r["data_position"] = annotation_point_to_record(*data_position);
    return r;
}

TextAnnotation TextAnnotation::from_dict(const Record& data)
{
    require_record(data, "Text annotation");
    TextAnnotationFields f;
    f.id = read_id(data, next_text_annotation_id);
    f.text = read_text(data, "text", QString());
    f.x = read_number(data, "x", 0.0);
    f.y = read_number(data, "y", 0.0);
    f.font_size = read_number(data, "font_size", f.font_size);
    f.color = read_text(data, "color", f.color);
    f.bold = read_truth(data, "bold", f.bold);
    f.background_enabled = read_truth(data, "background_enabled", f.background_enabled);
    f.background_color = read_text(data, "background_color", f.background_color);
    f.rotation = read_number(data, "rotation", f.rotation);
    f.anchor = read_text(data, "anchor", f.anchor);
    f.visible = read_truth(data, "visible", f.visible);
    f.z_order = read_integer(data, "z_order", f.z_order);
    f.locked = read_truth(data, "locked", f.locked);
    f.coordinate_system = read_text(data, "coordinate_system", f.coordinate_system);
    std::optional<Record> anchor;
    // A data_position that is not a list is treated as absent, so the label falls back to x and y
    // rather than being refused. A list with bad contents still throws in checked_text.
    if (const Record* stored = record_find(data, "data_position"); stored && stored->is_array()) anchor = *stored;
    return TextAnnotation(Checked{}, checked_text(std::move(f), anchor));
}

// ---------------------------------------------------------------- polygons

namespace {

// Systems whose first component is a name, which must not be put through a number conversion.
bool uses_names(const QString& cs) { return cs == ANNOTATION_HARKER_FENNER_PANEL || cs == ANNOTATION_MULTIELEMENT_LOG; }

// Follows the same layouts as _normalize_annotation_points but with messages worded for polygons,
// so a change to a rule usually belongs in both. It does not check the system itself: an unknown
// one would be read as X and Y, which is why checked_polygon tests the name first. No minimum
// number of vertices is set.
std::vector<AnnotationPoint> checked_vertices(const Record& vertices, const QString& cs)
{
    const QString not_finite = cs + QStringLiteral(" polygon vertices require finite coordinates");
    // Serves the three systems other than Harker/Fenner, whose vertices are handled and skipped
    // before this count is used.
    const std::size_t required = cs == ANNOTATION_TERNARY ? 3 : 2;
    std::vector<AnnotationPoint> result;
    for (const Record& vertex : require_list(vertices, "Polygon vertices")) {
        require_list(vertex, "A polygon vertex");
        if (cs == ANNOTATION_HARKER_FENNER_PANEL) {
            if (vertex.size() != 3)
                throw InvalidValueError(QStringLiteral("Harker/Fenner panel polygon vertices require panel id, X, and Y"));
            const QString panel = trimmed_text(vertex[0]);
            if (panel.isEmpty())
                throw InvalidValueError(QStringLiteral("Harker/Fenner panel polygon vertices require a panel id"));
            const double x = to_number(vertex[1]);
            const double y = to_number(vertex[2]);
            require_finite({x, y}, not_finite);
            result.push_back({panel, x, y});
            continue;
        }
        if (vertex.size() != required)
            throw InvalidValueError(cs + QStringLiteral(" polygon vertices require ") + QString::number(required) +
                                    QStringLiteral(" components"));
        if (cs == ANNOTATION_MULTIELEMENT_LOG) {
            const QString element = trimmed_text(vertex[0]);
            const double y = to_number(vertex[1]);
            if (element.isEmpty() || !(y > 0.0))
                throw InvalidValueError(
                    QStringLiteral("Multielement-log vertices require an element name and positive Y value"));
            require_finite({y}, not_finite);
            result.push_back({element, y});
            continue;
        }
        std::vector<double> numbers;
        // Converted only after the named systems have been dealt with; by now the size check
        // guarantees three numbers for ternary and two otherwise, so the fixed indices that follow
        // are within range.
        for (const Record& component : vertex) numbers.push_back(to_number(component));
        if (cs == ANNOTATION_TERNARY) {
            const double total = numbers[0] + numbers[1] + numbers[2];
            if (!(total > 0.0))
                throw InvalidValueError(QStringLiteral("Ternary polygon vertices must have a positive total"));
            AnnotationPoint scaled = ternary_percentages(numbers[0], numbers[1], numbers[2], total);
            for (const AnnotationValue& item : scaled)
                if (std::get<double>(item) < -1e-09)
                    throw InvalidValueError(QStringLiteral("Ternary polygon vertices must remain inside the triangle"));
            require_finite({std::get<double>(scaled[0]), std::get<double>(scaled[1]), std::get<double>(scaled[2])},
                           not_finite);
            result.push_back(std::move(scaled));
            continue;
        }
        if (cs == ANNOTATION_LOG_XY && (numbers[0] <= 0.0 || numbers[1] <= 0.0))
            throw InvalidValueError(QStringLiteral("Log-XY polygon vertices must be positive scientific coordinates"));
        require_finite({numbers[0], numbers[1]}, not_finite);
        result.push_back({numbers[0], numbers[1]});
    }
    return result;
}

// The one gate for polygons. Vertices and pattern scale arrive as raw records and overwrite the
// matching fields, while the other values are taken from fields. An unknown system or border style
// throws; opacity is held between 0 and 1.
PolygonAnnotationFields checked_polygon(PolygonAnnotationFields fields, const Record& raw_vertices,
                                        const Record& raw_scale)
{
    const QString& cs = fields.coordinate_system;
    if (!annotation_coordinate_systems().contains(cs))
        throw InvalidValueError(QStringLiteral("Unsupported polygon coordinate system: ") + cs);
    fields.vertices = checked_vertices(raw_vertices, cs);
    fields.fill_opacity = clamp(fields.fill_opacity, 0.0, 1.0);
    fields.fill_pattern = normalize_polygon_fill_pattern(fields.fill_pattern);
    fields.fill_pattern_scale = normalize_polygon_pattern_scale(raw_scale);
    // A border may be 0 wide, unlike a line, whose minimum is 0.1. Negative and NaN widths become
    // 0.
    double width = 0.0;
    if (fields.border_width > width) width = fields.border_width;
    fields.border_width = width;
    const QString& style = fields.border_style;
    if (style != u"solid" && style != u"dashed" && style != u"dotted")
        throw InvalidValueError(QStringLiteral("Unsupported polygon border style: ") + style);
    return fields;
}

}  // namespace

PolygonAnnotation::PolygonAnnotation(PolygonAnnotationFields fields)
    : PolygonAnnotationFields(checked_polygon(fields, points_to_record(fields.vertices), Record(fields.fill_pattern_scale)))
{
}

Record PolygonAnnotation::to_dict() const
{
    Record r = Record::object();
    r["id"] = id;
    r["name"] = name ? Record(*name) : Record(nullptr);
    r["coordinate_system"] = coordinate_system;
    r["vertices"] = points_to_record(vertices);
    r["fill_color"] = fill_color;
    r["fill_opacity"] = fill_opacity;
    r["fill_enabled"] = fill_enabled;
    r["fill_pattern"] = fill_pattern;
    r["fill_pattern_scale"] = fill_pattern_scale;
    r["border_color"] = border_color;
    r["border_width"] = border_width;
    r["border_style"] = border_style;
    r["visible"] = visible;
    r["z_order"] = z_order;
    r["locked"] = locked;
    return r;
}

PolygonAnnotation PolygonAnnotation::from_dict(const Record& data)
{
    require_record(data, "Polygon annotation");
    PolygonAnnotationFields f;
    // Read before the vertices because it decides whether their components may be converted to
    // numbers.
    f.coordinate_system = read_text(data, "coordinate_system", f.coordinate_system);
    Record raw_vertices = Record::array();
    if (const Record* stored = record_find(data, "vertices")) {
        for (const Record& vertex : require_list(*stored, "Polygon vertices")) {
            require_list(vertex, "A polygon vertex");
            if (uses_names(f.coordinate_system)) {
                raw_vertices.push_back(vertex);
                continue;
            }
            // Numeric systems are converted right away, so an unreadable component fails here,
            // before any other key is read and before checked_vertices counts the components.
            Record numbers = Record::array();
            for (const Record& component : vertex) numbers.push_back(to_number(component));
            raw_vertices.push_back(std::move(numbers));
        }
    }
    f.id = read_id(data, next_polygon_annotation_id);
    f.name = read_name(data);
    f.fill_color = read_text(data, "fill_color", f.fill_color);
    f.fill_opacity = read_number(data, "fill_opacity", f.fill_opacity);
    f.fill_enabled = read_truth(data, "fill_enabled", f.fill_enabled);
    f.fill_pattern = read_text(data, "fill_pattern", f.fill_pattern);
    const Record* stored_scale = record_find(data, "fill_pattern_scale");
    // Kept as a record, not a number, because normalize_polygon_pattern_scale is given the stored
    // value as it is; an absent key counts as 1.0.
    const Record raw_scale = stored_scale ? *stored_scale : Record(1.0);
    f.border_color = read_text(data, "border_color", f.border_color);
    f.border_width = read_number(data, "border_width", f.border_width);
    f.border_style = read_text(data, "border_style", f.border_style);
    f.visible = read_truth(data, "visible", f.visible);
    f.z_order = read_integer(data, "z_order", f.z_order);
    f.locked = read_truth(data, "locked", f.locked);
    return PolygonAnnotation(Checked{}, checked_polygon(std::move(f), raw_vertices, raw_scale));
}

// Needs one delta per coordinate: two for X and Y systems and for panels, three for ternary;
// another count throws. In log-XY the deltas are decades, as for lines. False means that the
// polygon is locked or that the move was refused, and the vertices are then as before.
bool PolygonAnnotation::move_by(const std::vector<double>& deltas)
{
    if (locked) return false;
    const QString& cs = coordinate_system;
    if (cs == ANNOTATION_MULTIELEMENT_LOG)
        throw InvalidValueError(QStringLiteral("Multielement-log movement requires the active ordered element registry"));
    if (cs == ANNOTATION_HARKER_FENNER_PANEL) {
        if (deltas.size() != 2)
            throw InvalidValueError(QStringLiteral("Harker/Fenner panel polygon movement requires two deltas"));
        std::set<QString> panel_ids;
        for (const AnnotationPoint& vertex : vertices) panel_ids.insert(annotation_text(vertex, 0));
        // A shift in data units has a meaning only within one panel's axes, so vertices spread
        // over several panels are not moved. A polygon without vertices gives an empty set and is
        // refused here too.
        if (panel_ids.size() != 1) return false;
        std::vector<AnnotationPoint> moved;
        for (const AnnotationPoint& vertex : vertices) {
            const double x = annotation_number(vertex, 1) + deltas[0];
            const double y = annotation_number(vertex, 2) + deltas[1];
            if (!std::isfinite(x) || !std::isfinite(y)) return false;
            // Only X and Y at positions 1 and 2 change; the panel id is carried over, since later
            // moves and the saved form depend on it.
            moved.push_back({vertex.empty() ? AnnotationValue(QString()) : vertex[0], x, y});
        }
        vertices = std::move(moved);
        return true;
    }
    const std::size_t dimension = cs == ANNOTATION_TERNARY ? 3 : 2;
    if (deltas.size() != dimension)
        throw InvalidValueError(cs + QStringLiteral(" polygon movement requires ") + QString::number(dimension) +
                                QStringLiteral(" deltas"));
    if (cs != ANNOTATION_TERNARY) {
        auto moved = moved_xy_points(vertices, cs == ANNOTATION_LOG_XY, deltas);
        if (!moved) return false;
        vertices = std::move(*moved);
        return true;
    }
    std::vector<AnnotationPoint> moved;
    for (const AnnotationPoint& vertex : vertices) {
        double components[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const double value = annotation_number(vertex, i) + deltas[i];
            // All or nothing: one vertex outside the triangle keeps the whole polygon.
            if (!std::isfinite(value) || value < -1e-9 || value > 100.000000001) return false;
            // Takes away the rounding slack that the test let through: -5e-10 becomes 0, and a
            // value just above 100 becomes 100.
            components[i] = std::min(100.0, std::max(0.0, value));
        }
        const double total = components[0] + components[1] + components[2];
        // Deltas that take away the whole total leave no point to rescale.
        if (!(total > 0.0)) return false;
        // The deltas need not add up to zero, so the sum is brought back to 100. Moving 50, 30, 20
        // by 10, 0, 0 gives 60, 30, 20 with total 110, stored as about 54.5, 27.3, 18.2.
        moved.push_back(ternary_percentages(components[0], components[1], components[2], total));
    }
    vertices = std::move(moved);
    return true;
}

// Gives the place on top of the foreground band. Negative orders belong to the background and are
// ignored: orders -2, 0, 3 give 4, while an empty list or one with only negative orders gives 0.
long long next_polygon_z_order(const std::vector<PolygonAnnotation>& annotations)
{
    std::optional<long long> highest;
    for (const PolygonAnnotation& polygon : annotations)
        if (polygon.z_order >= 0 && (!highest || polygon.z_order > *highest)) highest = polygon.z_order;
    return highest ? *highest + 1 : 0;
}

// Moves one polygon within its own band, foreground from zero up or background below zero, and
// never across. It returns false, with all orders untouched, when the polygon is not found, has no
// sibling, is already at its destination or the operation is unknown.
bool reorder_polygon_annotation(const PolygonAnnotation& annotation, std::vector<PolygonAnnotation>& annotations,
                                const QString& operation)
{
    const bool foreground = annotation.z_order >= 0;
    // Pointers into the caller's vector: only z_order is written through them and the vector
    // itself is neither resized nor reordered, so they stay valid and the list keeps its sequence.
    std::vector<PolygonAnnotation*> siblings;
    for (PolygonAnnotation& polygon : annotations)
        if ((polygon.z_order >= 0) == foreground) siblings.push_back(&polygon);
    std::stable_sort(siblings.begin(), siblings.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
        // Equal orders are settled by id, so polygons that share a z_order still have one definite
        // sequence from which to step forward or backward.
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return code_point_less(a->id, b->id);
    });
    // Matches by address or by equal content, so the caller may pass either an element of the list
    // or a copy of it.
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](const PolygonAnnotation* p) {
        return p == &annotation || *p == annotation;
    });
    if (found == siblings.end() || siblings.size() < 2) return false;
    const long long n = static_cast<long long>(siblings.size());
    const long long current = found - siblings.begin();
    long long destination;
    if (operation == u"front")
        destination = n - 1;
    else if (operation == u"forward")
        destination = std::min(n - 1, current + 1);
    else if (operation == u"backward")
        destination = std::max(0LL, current - 1);
    else if (operation == u"back")
        destination = 0;
    else
        return false;
    if (destination == current) return false;
    PolygonAnnotation* moving = siblings[static_cast<std::size_t>(current)];
    // After the erase, inserting at destination puts the polygon at exactly that final index, in
    // both directions. With A, B, C and A sent to the front, erasing leaves B, C and inserting at
    // 2 appends A.
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + destination, moving);
    // Renumbers the band without gaps and keeps its sign. Three foreground polygons at 0, 4, 9
    // become 0, 1, 2 in their new sequence; three background ones become -3, -2, -1, so the
    // topmost still lies below zero.
    const long long base = foreground ? 0 : -n;
    for (long long i = 0; i < n; ++i) siblings[static_cast<std::size_t>(i)]->z_order = base + i;
    return true;
}

}  // namespace varonite
