/*
 * Keeps a diagram consistent while it is built, edited, compared, written and read, and computes
 * new figure sizes for corner drags. Reading gathers plain fields first, then constructs the
 * diagram, which repairs annotation ids, supplies a style and bounds the size; the axis range is
 * settled last. Copying, comparing and writing dereference the style pointer without a check, so
 * construction and set_diagram_style replace a null one. The resize functions at the end work on
 * numbers alone, and their result has to be applied to a diagram separately.
 */
#include "core/diagram/diagram.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace varonite {

namespace {

// Walks the list in order, so the first holder of an id keeps it and later holders get a new one.
// Ids are compared trimmed, so "a" and " a " count as duplicates. For example, the ids "a", "a"
// and "" become "a" followed by two different generated ids starting with the prefix.
template <typename Annotation>
void repair_ids(std::vector<Annotation>& annotations, const QString& prefix)
{
    std::set<QString> used;
    for (Annotation& annotation : annotations) {
        QString candidate = trim_text(annotation.id);
        if (candidate.isEmpty() || used.count(candidate)) {
            // The loop draws again if a generated id is already taken by an earlier entry.
            do {
                candidate = prefix + u'-' + random_uuid_hex();
            } while (used.count(candidate));
            annotation.id = candidate;
        }
        used.insert(candidate);
    }
}

// Returns the first match, or null when there is none. The pointer leads into the vector itself,
// so adding or removing annotations can leave it dangling; look the annotation up again after such
// a change.
template <typename Annotation>
Annotation* find_by_id(std::vector<Annotation>& annotations, const QString& id)
{
    auto it = std::find_if(annotations.begin(), annotations.end(), [&](const Annotation& a) { return a.id == id; });
    return it == annotations.end() ? nullptr : &*it;
}

// Removes every entry with the id and keeps the order of the rest; the shrunken size tells whether
// there was a match.
template <typename Annotation>
bool remove_by_id(std::vector<Annotation>& annotations, const QString& id)
{
    const std::size_t before = annotations.size();
    std::erase_if(annotations, [&](const Annotation& a) { return a.id == id; });
    return annotations.size() < before;
}

DiagramFields prepared(DiagramFields fields)
{
    // Ids are made unique within each list separately, so a polygon and a line may still share
    // one.
    _repair_duplicate_annotation_ids(fields.polygon_annotations, QStringLiteral("polygon"));
    _repair_duplicate_annotation_ids(fields.line_annotations, QStringLiteral("line"));
    _repair_duplicate_annotation_ids(fields.text_annotations, QStringLiteral("text"));
    if (!fields.text_style) fields.text_style = std::make_shared<DiagramStyle>();
    // A new document is held within the figure limits like a resized one, so that
    // no document has a size the writer cannot describe.
    fields.figure_width = clamp(fields.figure_width, MIN_FIGURE_WIDTH_CM, MAX_FIGURE_WIDTH_CM);
    fields.figure_height = clamp(fields.figure_height, MIN_FIGURE_HEIGHT_CM, MAX_FIGURE_HEIGHT_CM);
    return fields;
}

// Floating-point division by zero would quietly give infinity or NaN, so callers test the divisor
// and raise this error instead.
[[noreturn]] void throw_division_by_zero() { throw InvalidValueError(QStringLiteral("float division by zero")); }

// The order of the entries does not count. Keys are unique, so equal sizes plus a match for each
// key of a mean that b has no further keys.
bool same_regression_styles(const OrderedMap<QString, Record>& a, const OrderedMap<QString, Record>& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || it->second != value) return false;
    }
    return true;
}

}  // namespace

void _repair_duplicate_annotation_ids(std::vector<PolygonAnnotation>& annotations, const QString& prefix)
{
    repair_ids(annotations, prefix);
}
void _repair_duplicate_annotation_ids(std::vector<LineAnnotation>& annotations, const QString& prefix)
{
    repair_ids(annotations, prefix);
}
void _repair_duplicate_annotation_ids(std::vector<TextAnnotation>& annotations, const QString& prefix)
{
    repair_ids(annotations, prefix);
}

Diagram::Diagram(DiagramFields fields) : DiagramFields(prepared(std::move(fields))) {}

Diagram Diagram::clone() const
{
    // The plain copy shares the style object with the original. The next line gives the copy its
    // own, without which a style edit in one diagram would show up in the other. Everything else
    // is copied as it is, including the ids.
    Diagram copy = *this;
    copy.text_style = std::make_shared<DiagramStyle>(*text_style);
    return copy;
}

void Diagram::set_diagram_style(std::shared_ptr<DiagramStyle> style)
{
    // The given object is shared, not copied, so later changes the caller makes to it also affect
    // this diagram.
    text_style = style ? std::move(style) : std::make_shared<DiagramStyle>();
}

double Diagram::aspect_ratio() const
{
    // Unlike to_dict, which writes null for a ratio it cannot compute, this raises
    // InvalidValueError for a zero height.
    if (figure_height == 0.0) throw_division_by_zero();
    return figure_width / figure_height;
}

// Each side is bounded on its own and lock_aspect_ratio is not consulted. A caller that wants the
// ratio kept first computes the pair with resize_figure_dimensions.
void Diagram::resize(double width_cm, double height_cm)
{
    figure_width = clamp(width_cm, MIN_FIGURE_WIDTH_CM, MAX_FIGURE_WIDTH_CM);
    figure_height = clamp(height_cm, MIN_FIGURE_HEIGHT_CM, MAX_FIGURE_HEIGHT_CM);
}

bool Diagram::set_custom_axis_range(const Record& enabled, const Record& x_min_value, const Record& x_max_value,
                                    const Record& y_min_value, const Record& y_max_value)
{
    // All four bounds are collected here before a field is touched, so a refused call leaves the
    // old range and the enabled flag unchanged. They must be valid even when the range is being
    // switched off.
    double values[4];
    const Record* inputs[4] = {&x_min_value, &x_max_value, &y_min_value, &y_max_value};
    for (int i = 0; i < 4; ++i) {
        try {
            values[i] = to_number(*inputs[i]);
        } catch (const VaroniteError&) {
            return false;
        }
        // An endless range can be neither drawn nor saved.
        if (!std::isfinite(values[i])) return false;
    }
    // Equal bounds are refused as well: 10 to 10 has no extent. NaN would slip through these
    // comparisons, but the loop has already turned it away.
    if (values[0] >= values[1] || values[2] >= values[3]) return false;
    custom_axis_range_enabled = truth_value(enabled);
    x_min = values[0];
    x_max = values[1];
    y_min = values[2];
    y_max = values[3];
    return true;
}

// The id is not checked against the list, since ids are repaired only at construction. The caller
// must supply an unused one: with a duplicate, lookup reaches only the first entry, while removal
// takes both.
void Diagram::add_polygon_annotation(PolygonAnnotation annotation) { polygon_annotations.push_back(std::move(annotation)); }

PolygonAnnotation* Diagram::polygon_annotation(const QString& annotation_id)
{
    return find_by_id(polygon_annotations, annotation_id);
}
LineAnnotation* Diagram::line_annotation(const QString& annotation_id) { return find_by_id(line_annotations, annotation_id); }
TextAnnotation* Diagram::text_annotation(const QString& annotation_id) { return find_by_id(text_annotations, annotation_id); }
bool Diagram::remove_polygon_annotation(const QString& annotation_id)
{
    return remove_by_id(polygon_annotations, annotation_id);
}
bool Diagram::remove_line_annotation(const QString& annotation_id) { return remove_by_id(line_annotations, annotation_id); }
bool Diagram::remove_text_annotation(const QString& annotation_id) { return remove_by_id(text_annotations, annotation_id); }

// The styles are compared by content. Comparing the shared pointers themselves would make a
// diagram unequal to its own clone.
bool Diagram::operator==(const Diagram& other) const
{
    return id == other.id && diagram_type == other.diagram_type && figure_width == other.figure_width &&
           figure_height == other.figure_height && *text_style == *other.text_style &&
           custom_axis_range_enabled == other.custom_axis_range_enabled && x_min == other.x_min &&
           x_max == other.x_max && y_min == other.y_min && y_max == other.y_max &&
           polygon_annotations == other.polygon_annotations && line_annotations == other.line_annotations &&
           text_annotations == other.text_annotations && calibrated_template_image == other.calibrated_template_image &&
           lock_aspect_ratio == other.lock_aspect_ratio && linear_regression_enabled == other.linear_regression_enabled &&
           same_regression_styles(linear_regression_styles, other.linear_regression_styles);
}

Record Diagram::to_dict() const
{
    Record r = Record::object();
    r["id"] = id;
    r["diagram_type"] = diagram_type;
    r["figure_width"] = figure_width;
    r["figure_height"] = figure_height;
    // The ratio is worked out here rather than through aspect_ratio(), so that a zero height does
    // not stop the write. It is derived output: from_dict does not read it back.
    const double ratio = figure_height == 0.0 ? std::nan("") : figure_width / figure_height;
    r["aspect_ratio"] = std::isfinite(ratio) ? Record(ratio) : Record(nullptr);
    r["lock_aspect_ratio"] = lock_aspect_ratio;
    // The same style is written under both keys; from_dict takes "diagram_style" and turns to
    // "text_style" only when the first is missing.
    r["diagram_style"] = text_style->to_dict();
    r["text_style"] = text_style->to_dict();
    r["custom_axis_range_enabled"] = custom_axis_range_enabled;
    r["x_min"] = x_min;
    r["x_max"] = x_max;
    r["y_min"] = y_min;
    r["y_max"] = y_max;
    Record polygons = Record::array();
    for (const auto& a : polygon_annotations) polygons.push_back(a.to_dict());
    r["polygon_annotations"] = std::move(polygons);
    Record lines = Record::array();
    for (const auto& a : line_annotations) lines.push_back(a.to_dict());
    r["line_annotations"] = std::move(lines);
    Record texts = Record::array();
    for (const auto& a : text_annotations) texts.push_back(a.to_dict());
    r["text_annotations"] = std::move(texts);
    r["calibrated_template_image"] = calibrated_template_image ? calibrated_template_image->to_dict() : Record(nullptr);
    r["linear_regression_enabled"] = linear_regression_enabled;
    Record styles = Record::object();
    // The key goes out as UTF-8 and from_dict decodes it the same way, so names outside ASCII
    // survive the round trip.
    for (const auto& [key, value] : linear_regression_styles) styles[key.toStdString()] = value;
    r["linear_regression_styles"] = std::move(styles);
    return r;
}

namespace {

// A null report is allowed and means the caller does not want to hear about problems; the reading
// itself goes on the same way.
void note(DiagramReadReport* report, const QString& line)
{
    if (report) report->problems.append(line);
}

// Reads one list entry by entry, so a bad annotation costs only itself and not the whole diagram.
// A missing key gives an empty list without a note, whereas a value that is not a list is
// reported.
template <typename Annotation>
std::vector<Annotation> read_annotations(const Record& data, const char* key, DiagramReadReport* report)
{
    std::vector<Annotation> result;
    const Record* stored = record_find(data, key);
    if (!stored) return result;
    const QString name = QString::fromUtf8(key);
    if (!stored->is_array()) {
        note(report, name + QStringLiteral(" is not a list and was left out"));
        return result;
    }
    for (std::size_t i = 0; i < stored->size(); ++i) {
        try {
            result.push_back(Annotation::from_dict((*stored)[i]));
        } catch (const VaroniteError& error) {
            // The index is the position in the stored list, not in the result. If the second of
            // three lines is bad, the report names line_annotations[1] and the result holds two
            // lines.
            note(report, name + QStringLiteral("[%1] was left out: ").arg(i) + error.message());
        }
    }
    return result;
}

}  // namespace

// Some parts are strict and others forgiving. A missing id or diagram type, or a size or axis
// bound that cannot be converted, fails the whole read. A bad style, annotation or calibrated
// image is replaced or left out with a note in the report, and the rest is kept.
Diagram Diagram::from_dict(const Record& data, DiagramReadReport* report)
{
    if (!data.is_object())
        throw WrongTypeError(QStringLiteral("Diagram record must be a key-value record, not ") +
                             record_kind_name(data));
    DiagramFields f;
    auto required = [&](const char* key) -> const Record& {
        const Record* v = record_find(data, key);
        if (!v) throw MissingKeyError(QStringLiteral("Diagram record has no '%1'").arg(QString::fromUtf8(key)));
        return *v;
    };
    auto number = [&](const char* key, double fallback) {
        const Record* v = record_find(data, key);
        return v ? to_number(*v) : fallback;
    };
    // A missing key counts as false.
    auto truth = [&](const char* key) {
        const Record* v = record_find(data, key);
        return v && truth_value(*v);
    };
    f.id = to_text(required("id"));
    f.diagram_type = to_text(required("diagram_type"));
    f.figure_width = number("figure_width", DEFAULT_FIGURE_WIDTH_CM);
    f.figure_height = number("figure_height", DEFAULT_FIGURE_HEIGHT_CM);

    // The choice depends on presence alone: if "diagram_style" is there but unreadable,
    // "text_style" is not tried.
    const Record* stored_style = record_find(data, "diagram_style");
    if (!stored_style) stored_style = record_find(data, "text_style");
    if (stored_style) {
        try {
            f.text_style = std::make_shared<DiagramStyle>(DiagramStyle::from_dict(*stored_style));
        } catch (const VaroniteError& error) {
            // The failed read leaves f.text_style as it was, and the constructor supplies a
            // default style if it is null.
            note(report, QStringLiteral("The diagram style was replaced by the default style: ") + error.message());
        }
    }
    f.custom_axis_range_enabled = truth("custom_axis_range_enabled");
    // Each bound has its own fallback, so a stored and a default bound can meet. A stored x_min of
    // 90 without an x_max gives 90 to 80, which the check at the end of this function resets.
    f.x_min = number("x_min", 35.0);
    f.x_max = number("x_max", 80.0);
    f.y_min = number("y_min", 0.0);
    f.y_max = number("y_max", 16.0);
    f.polygon_annotations = read_annotations<PolygonAnnotation>(data, "polygon_annotations", report);
    f.line_annotations = read_annotations<LineAnnotation>(data, "line_annotations", report);
    f.text_annotations = read_annotations<TextAnnotation>(data, "text_annotations", report);
    // A value that is not a record, such as the null written for no image, is passed over without
    // a note.
    if (const Record* image = record_find(data, "calibrated_template_image"); image && image->is_object()) {
        try {
            f.calibrated_template_image = DiagramCalibratedImage::from_dict(*image);
        } catch (const VaroniteError& error) {
            note(report, QStringLiteral("The calibrated image was left out: ") + error.message());
        }
    }
    // "aspect_ratio_locked" is consulted only when "lock_aspect_ratio" is absent; a stored false
    // under the first key is final.
    if (const Record* lock = record_find(data, "lock_aspect_ratio"))
        f.lock_aspect_ratio = truth_value(*lock);
    else
        f.lock_aspect_ratio = truth("aspect_ratio_locked");
    f.linear_regression_enabled = truth("linear_regression_enabled");
    // Entries that are not records are skipped without a note.
    if (const Record* styles = record_find(data, "linear_regression_styles"); styles && styles->is_object()) {
        for (auto it = styles->begin(); it != styles->end(); ++it)
            if (it.value().is_object()) f.linear_regression_styles.insert_or_assign(QString::fromStdString(it.key()), it.value());
    }

    // Id repair happens here, after unreadable annotations have been dropped, so an id held only
    // by a dropped entry does not count as taken.
    Diagram diagram(std::move(f));
    diagram.resize(diagram.figure_width, diagram.figure_height);
    // The finite tests are needed beside the comparisons, because a comparison with NaN is false
    // and would let it pass. One bad axis resets both and switches the custom range off, so a
    // valid Y range is lost together with a bad X range.
    if (diagram.x_min >= diagram.x_max || diagram.y_min >= diagram.y_max || !std::isfinite(diagram.x_min) ||
        !std::isfinite(diagram.x_max) || !std::isfinite(diagram.y_min) || !std::isfinite(diagram.y_max)) {
        diagram.custom_axis_range_enabled = false;
        diagram.x_min = 35.0;
        diagram.x_max = 80.0;
        diagram.y_min = 0.0;
        diagram.y_max = 16.0;
    }
    return diagram;
}

// ---------------------------------------------------------------- figure resizing

QString to_text(ResizeCorner corner)
{
    // The text overload of resize_figure_from_corner compares against this result, so changing a
    // name here also changes which texts it accepts.
    return corner == ResizeCorner::TOP_RIGHT ? QStringLiteral("top_right") : QStringLiteral("bottom_right");
}

std::pair<double, double> resize_figure_dimensions(double current_width_cm, double current_height_cm,
                                                   double delta_width_cm, double delta_height_cm,
                                                   bool lock_aspect_ratio)
{
    double width = current_width_cm + delta_width_cm;
    double height = current_height_cm + delta_height_cm;
    // The ratio is needed only when it is locked, but a zero current height raises the error in
    // the unlocked case too.
    if (current_height_cm == 0.0) throw_division_by_zero();
    const double ratio = current_width_cm / current_height_cm;
    auto bound_width = [](double w) { return clamp(w, MIN_FIGURE_WIDTH_CM, MAX_FIGURE_WIDTH_CM); };
    auto bound_height = [](double h) { return clamp(h, MIN_FIGURE_HEIGHT_CM, MAX_FIGURE_HEIGHT_CM); };
    // Without the lock each side follows its own delta and its own limits.
    if (!lock_aspect_ratio) return {bound_width(width), bound_height(height)};
    auto follow_width = [&](double w) {
        // A current width of zero makes the ratio zero, and no height can then be derived from a
        // width.
        if (ratio == 0.0) throw_division_by_zero();
        return w / ratio;
    };
    // The side with the larger change leads and the other follows from the ratio; a tie goes to
    // the width. From 20 x 10 with deltas 4 and 1, the width becomes 24 and the height 12, while
    // deltas 1 and 4 give height 14 and width 28, provided these lie within the limits.
    if (std::fabs(delta_width_cm) >= std::fabs(delta_height_cm)) {
        width = bound_width(width);
        height = follow_width(width);
    } else {
        height = bound_height(height);
        width = height * ratio;
    }
    // The side that followed may have left its limits. It is then bounded itself and the leading
    // side is recomputed from it, so the pair shrinks or grows as a whole and keeps its ratio.
    if (height < MIN_FIGURE_HEIGHT_CM || height > MAX_FIGURE_HEIGHT_CM) {
        height = bound_height(height);
        width = height * ratio;
    }
    // Recomputing the width above can push it out of its own range, so the width is tested after
    // the height.
    if (width < MIN_FIGURE_WIDTH_CM || width > MAX_FIGURE_WIDTH_CM) {
        width = bound_width(width);
        height = follow_width(width);
    }
    // For a very wide or very tall ratio no pair may fit both ranges. This last bounding puts the
    // limits ahead of the ratio, so the result can then deviate from it.
    return {bound_width(width), bound_height(height)};
}

std::pair<double, double> resize_figure_from_corner(double current_width_cm, double current_height_cm,
                                                    double delta_width_cm, double delta_height_cm,
                                                    ResizeCorner corner, bool lock_aspect_ratio)
{
    // At the top corner a negative vertical delta enlarges the figure, so the sign is turned: -3
    // becomes a height gain of 3. At the bottom corner a positive delta already means growth.
    if (corner == ResizeCorner::TOP_RIGHT) delta_height_cm = -delta_height_cm;
    return resize_figure_dimensions(current_width_cm, current_height_cm, delta_width_cm, delta_height_cm,
                                    lock_aspect_ratio);
}

std::pair<double, double> resize_figure_from_corner(double current_width_cm, double current_height_cm,
                                                    double delta_width_cm, double delta_height_cm,
                                                    const QString& corner, bool lock_aspect_ratio)
{
    // Any text other than "top_right", even an unknown or empty one, is treated as the bottom
    // right corner and raises no error.
    const ResizeCorner member = corner == to_text(ResizeCorner::TOP_RIGHT) ? ResizeCorner::TOP_RIGHT
                                                                          : ResizeCorner::BOTTOM_RIGHT;
    return resize_figure_from_corner(current_width_cm, current_height_cm, delta_width_cm, delta_height_cm, member,
                                     lock_aspect_ratio);
}

}  // namespace varonite
