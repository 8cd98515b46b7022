/*
 * Converts custom diagram templates between their JSON file form and the typed template, and
 * checks every field on the way. Loading goes from raw bytes through size, BOM and UTF-8 checks to
 * a parsed record, then format and version, then size limits, and only then to geometry, axes or
 * ternary calibration. Saving runs the opposite way and applies the same limits before the file is
 * replaced. Geometry ids that are missing or duplicated are repaired while reading, and the repair
 * is marked in the metadata in memory. Most refusals are raised as CustomTemplateFileError with
 * the path of the offending field in the message.
 */
#include "custom_templates/template_file.h"

#include "core/atomic_file.h"
#include "core/file_errors.h"
#include "core/json_io.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

namespace varonite {

namespace {

// Declared noreturn so that a function may end in a call to it, as the last handler of
// axis_from_dict does, and so that code after a failed check may use the pointer that was checked.
[[noreturn]] void fail(const QString& message) { throw CustomTemplateFileError(message); }

// The result points into the object itself, so it must not outlive or survive a change of that
// object. Callers test it for null, which stands for an absent key.
const Record* member(const Record& object, const char* key) { return record_find(object, key); }

// Stands in for a missing "geometry" or "metadata" key. It is static because callers keep a
// reference or pointer to it, which a temporary would leave dangling.
const Record& empty_object()
{
    static const Record value = Record::object();
    return value;
}

Record point_record(const TemplatePoint& point) { return Record::array({point.x, point.y}); }

// Only the exact text "1" turns a switch on. An unset variable reads as empty and a value such as
// "true" does not count, so both leave it off.
bool switch_on(const char* name) { return qgetenv(name) == "1"; }

void print_line(const QString& line)
{
    // The newline joins the text before the single write, and the flush makes the line appear at
    // once even when stdout is a buffered pipe.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Code points of a UTF-8 text without decoding it.
long long utf8_length(const std::string& text)
{
    long long count = 0;
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are skipped, so each character counts
    // once, by its lead byte. For "ó" (C3 B3), C3 & C0 is C0 and counts, B3 & C0 is 80 and does
    // not: the length is 1.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

QString count_text(long long value) { return QString::number(value); }

// ---------------------------------------------------------------------------
// Bounds of outside input, checked before anything is built.

void check_text_length(const Record* value, const QString& label, qsizetype limit)
{
    if (value && value->is_string() && utf8_length(value->get_ref<const std::string&>()) > limit)
        fail(label + QStringLiteral(" is longer than ") + count_text(limit) + QStringLiteral(" characters."));
}

// Counts objects and points over all three lists together, while the limits on points and Bezier
// segments also apply to each object alone. Values of the wrong shape are skipped and not refused,
// since read_geometry_items and the from_dict readers deal with them.
void check_geometry_bounds(const Record& geometry)
{
    if (!geometry.is_object()) return;
    long long objects = 0;
    long long points = 0;
    struct List { const char* key; const char* label; const char* point_key; };
    // Lines and polygons keep their coordinates under different keys. Texts have no coordinate
    // list, so their null key ends the check after the text lengths.
    const List lists[] = {{"lines", "template.geometry.lines", "points"},
                          {"polygons", "template.geometry.polygons", "vertices"},
                          {"texts", "template.geometry.texts", nullptr}};
    for (const auto& list : lists) {
        const Record* items = member(geometry, list.key);
        if (!items || !items->is_array()) continue;
        // The whole list is added before its items are visited, so an oversized list is refused
        // without walking it.
        objects += static_cast<long long>(items->size());
        if (objects > MAX_TEMPLATE_GEOMETRY_OBJECTS)
            fail(QStringLiteral("template.geometry holds more than ") + count_text(MAX_TEMPLATE_GEOMETRY_OBJECTS) +
                 QStringLiteral(" objects."));
        std::size_t index = 0;
        for (const auto& item : *items) {
            // The index advances before the item is tested, so a skipped item still takes up its
            // number and later messages point at the true position in the file.
            const QString label = QString::fromLatin1(list.label) + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']');
            if (!item.is_object()) continue;
            check_text_length(member(item, "id"), label + QStringLiteral(".id"), MAX_TEMPLATE_ID_LENGTH);
            check_text_length(member(item, "name"), label + QStringLiteral(".name"), MAX_TEMPLATE_TEXT_LENGTH);
            check_text_length(member(item, "text"), label + QStringLiteral(".text"), MAX_TEMPLATE_TEXT_LENGTH);
            if (!list.point_key) continue;
            const Record* coordinates = member(item, list.point_key);
            if (!coordinates || !coordinates->is_array()) continue;
            const auto count = static_cast<long long>(coordinates->size());
            const QString point_label = label + QLatin1Char('.') + QString::fromLatin1(list.point_key);
            if (count > MAX_TEMPLATE_OBJECT_POINTS)
                fail(point_label + QStringLiteral(" holds more than ") + count_text(MAX_TEMPLATE_OBJECT_POINTS) +
                     QStringLiteral(" points."));
            // A cubic path has one starting point and three more for each segment: 7 points give
            // (7 - 1) / 3 = 2 segments. An empty list gives -1 / 3, which integer division cuts to
            // 0, so it passes.
            const Record* path_kind = member(item, "path_kind");
            if (path_kind && path_kind->is_string() && path_kind->get_ref<const std::string&>() == "cubic_bezier" &&
                (count - 1) / 3 > MAX_TEMPLATE_BEZIER_SEGMENTS)
                fail(point_label + QStringLiteral(" holds more than ") + count_text(MAX_TEMPLATE_BEZIER_SEGMENTS) +
                     QStringLiteral(" Bezier segments."));
            // The running total spans lines and polygons, so many objects that are each within
            // their own limit can still be refused together.
            points += count;
            if (points > MAX_TEMPLATE_GEOMETRY_POINTS)
                fail(QStringLiteral("template.geometry holds more than ") + count_text(MAX_TEMPLATE_GEOMETRY_POINTS) +
                     QStringLiteral(" points."));
        }
    }
}

// Walks the metadata without recursion: counts its entries, bounds its texts and
// overlay lists, and refuses non-finite numbers (they could not be written back).
void check_metadata_bounds(const Record& metadata)
{
    if (!metadata.is_object()) return;
    // The overlay lists are tested before the general walk, so a list that is too long gets a
    // message naming it and not the one about the total number of entries.
    for (const char* key : {"plot_relative_overlays", "data_coordinate_overlays"}) {
        const Record* overlays = member(metadata, key);
        if (overlays && overlays->is_array() && static_cast<long long>(overlays->size()) > MAX_TEMPLATE_OVERLAYS)
            fail(QStringLiteral("template.metadata.") + QString::fromLatin1(key) + QStringLiteral(" holds more than ") +
                 count_text(MAX_TEMPLATE_OVERLAYS) + QStringLiteral(" overlays."));
    }
    struct Item { const Record* value; QString label; };
    // The stack holds pointers into the metadata, which stay valid because nothing here changes
    // it. Each item carries its full path, such as template.metadata.a[2], for use in messages.
    std::vector<Item> stack{{&metadata, QStringLiteral("template.metadata")}};
    long long entries = 0;
    while (!stack.empty()) {
        // The item is moved out before pop_back destroys its slot. The pushes further down may
        // also reallocate the vector, so a reference into it would not do.
        Item item = std::move(stack.back());
        stack.pop_back();
        const Record& value = *item.value;
        if (value.is_object()) {
            for (auto it = value.begin(); it != value.end(); ++it) {
                // Every object member and array element counts as one entry at whatever depth:
                // {"a": [1, 2]} makes 3. Counting before the push also keeps the stack from
                // growing past the limit.
                if (++entries > MAX_TEMPLATE_METADATA_ENTRIES)
                    fail(QStringLiteral("template.metadata holds more than ") +
                         count_text(MAX_TEMPLATE_METADATA_ENTRIES) + QStringLiteral(" entries."));
                const QString key = QString::fromStdString(it.key());
                if (key.size() > MAX_TEMPLATE_TEXT_LENGTH)
                    fail(item.label + QStringLiteral(" holds a key longer than ") + count_text(MAX_TEMPLATE_TEXT_LENGTH) +
                         QStringLiteral(" characters."));
                stack.push_back({&it.value(), item.label + QLatin1Char('.') + key});
            }
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (++entries > MAX_TEMPLATE_METADATA_ENTRIES)
                    fail(QStringLiteral("template.metadata holds more than ") +
                         count_text(MAX_TEMPLATE_METADATA_ENTRIES) + QStringLiteral(" entries."));
                stack.push_back({&value[i], item.label + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')});
            }
        } else if (value.is_number_float()) {
            // Only floats need the test, since an integer is always finite.
            if (!std::isfinite(value.get<double>())) fail(item.label + QStringLiteral(" must be a finite number."));
        } else if (value.is_string()) {
            check_text_length(&value, item.label, MAX_TEMPLATE_TEXT_LENGTH);
        }
    }
}

// Runs before template_from_dict builds anything and again in save_template before writing, so
// both directions apply the same limits. A limit added here therefore affects saving as well as
// loading.
void check_template_bounds(const Record& template_object)
{
    check_text_length(member(template_object, "id"), QStringLiteral("template.id"), MAX_TEMPLATE_ID_LENGTH);
    check_text_length(member(template_object, "name"), QStringLiteral("template.name"), MAX_TEMPLATE_TEXT_LENGTH);
    check_text_length(member(template_object, "diagram_type"), QStringLiteral("template.diagram_type"),
                      MAX_TEMPLATE_ID_LENGTH);
    check_text_length(member(template_object, "source_image_path"), QStringLiteral("template.source_image_path"),
                      MAX_TEMPLATE_PATH_LENGTH);
    check_text_length(member(template_object, "created_at"), QStringLiteral("template.created_at"),
                      MAX_TEMPLATE_ID_LENGTH);
    for (const char* axis : {"x_axis", "y_axis"}) {
        const Record* value = member(template_object, axis);
        if (!value || !value->is_object()) continue;
        const QString label = QStringLiteral("template.") + QString::fromLatin1(axis);
        check_text_length(member(*value, "label"), label + QStringLiteral(".label"), MAX_TEMPLATE_TEXT_LENGTH);
        check_text_length(member(*value, "variable"), label + QStringLiteral(".variable"), MAX_TEMPLATE_TEXT_LENGTH);
    }
    if (const Record* ternary = member(template_object, "ternary_calibration"); ternary && ternary->is_object()) {
        for (const char* key : {"component_labels", "component_variables"}) {
            const Record* texts = member(*ternary, key);
            if (!texts || !texts->is_array()) continue;
            // Looks at no more than three texts, so a very long array costs nothing here. When
            // reading, require_string_triplet then refuses any array whose size is not three.
            for (std::size_t i = 0; i < texts->size() && i < 3; ++i)
                check_text_length(&(*texts)[i],
                                  QStringLiteral("template.ternary_calibration.") + QString::fromLatin1(key) +
                                      QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                                  MAX_TEMPLATE_TEXT_LENGTH);
        }
    }
    if (const Record* geometry = member(template_object, "geometry")) check_geometry_bounds(*geometry);
    if (const Record* metadata = member(template_object, "metadata")) check_metadata_bounds(*metadata);
}

// ---------------------------------------------------------------------------
// Geometry items

struct GeometryList {
    GeometryKind kind;
    const char* key;
    const char* label;
};

// The order decides who keeps a shared id: if a line and a polygon both use "a", the line is read
// first and keeps it, and the polygon gets a new one.
const GeometryList kGeometryLists[] = {{GeometryKind::LINE, "lines", "template.geometry.lines[]"},
                                       {GeometryKind::POLYGON, "polygons", "template.geometry.polygons[]"},
                                       {GeometryKind::TEXT, "texts", "template.geometry.texts[]"}};

QString new_geometry_id(GeometryKind kind, QSet<QString>& used_ids)
{
    // Draws ids until one is unused and records it at once, so the next call cannot hand out the
    // same id again.
    for (;;) {
        QString candidate = generate_geometry_id(kind);
        if (!used_ids.contains(candidate)) {
            used_ids.insert(candidate);
            return candidate;
        }
    }
}

// Returns a copy of the item with a usable id and logs a repair if the id had to change. An id
// that is absent, not text or blank counts as missing. The used_ids set is shared by all three
// lists, so an id is unique across lines, polygons and texts; the first item to use it keeps it.
Record repaired_geometry_item_dict(const Record& value, GeometryKind kind, QSet<QString>& used_ids,
                                   std::vector<GeometryIdRepair>& repairs, const QString& label)
{
    Record copy = require_mapping(&value, label);
    const Record* raw_id = member(copy, "id");
    // Ids are compared after trimming, so "a" and " a " are duplicates. Trimming alone is not
    // logged as a repair, though the trimmed id is what gets stored.
    const QString item_id = (raw_id && raw_id->is_string()) ? trim_text(record_string(*raw_id)) : QString();
    if (item_id.isEmpty()) {
        const QString new_id = new_geometry_id(kind, used_ids);
        copy["id"] = new_id;
        repairs.push_back({QStringLiteral("missing"), kind, std::nullopt, new_id});
        return copy;
    }
    if (used_ids.contains(item_id)) {
        const QString new_id = new_geometry_id(kind, used_ids);
        copy["id"] = new_id;
        repairs.push_back({QStringLiteral("duplicate"), kind, item_id, new_id});
        return copy;
    }
    copy["id"] = item_id;
    used_ids.insert(item_id);
    return copy;
}

void read_geometry_items(const Record& geometry, CustomTemplateGeometry& result, QSet<QString>& used_ids,
                         std::vector<GeometryIdRepair>& repairs)
{
    for (const auto& list : kGeometryLists) {
        const Record* items = member(geometry, list.key);
        // An absent list is the same as an empty one, so a template may leave out the kinds it
        // does not use.
        if (!items) continue;
        const QString label = QString::fromLatin1(list.label);
        if (items->is_object() || items->is_string()) {
            // Taken element by element, a non-empty object or text yields keys or
            // characters, none of which is an object.
            if (items->empty() || (items->is_string() && items->get_ref<const std::string&>().empty())) continue;
            fail(label + QStringLiteral(" must be a JSON object."));
        }
        if (!items->is_array())
            throw WrongTypeError(QStringLiteral("template.geometry.") + QString::fromLatin1(list.key) +
                                 QStringLiteral(" must be a list, not ") + record_kind_name(*items) + QLatin1Char('.'));
        for (const auto& item : *items) {
            // The id is settled on the record before from_dict sees it, so the typed object is
            // built with its final id.
            const Record copy = repaired_geometry_item_dict(item, list.kind, used_ids, repairs, label);
            switch (list.kind) {
            case GeometryKind::LINE: result.lines.push_back(LineAnnotation::from_dict(copy)); break;
            case GeometryKind::POLYGON: result.polygons.push_back(PolygonAnnotation::from_dict(copy)); break;
            case GeometryKind::TEXT: result.texts.push_back(TextAnnotation::from_dict(copy)); break;
            }
        }
    }
}

QString version_literal(const Record* version)
{
    // Gives the "unsupported version" message something to show when the key is absent.
    if (!version) return QStringLiteral("None");
    return record_repr(*version);
}

// Compares as double, so a version written as a whole float matches its integer: 2.0 equals 2. A
// text such as "2" or a true does not count as a number and is refused.
bool version_matches(const Record* version)
{
    if (!version || version->is_boolean() || !version->is_number()) return false;
    return version->get<double>() == static_cast<double>(VARONITE_CUSTOM_TEMPLATE_VERSION);
}

}  // namespace

// ---------------------------------------------------------------------------
// Field checks

const Record& require_mapping(const Record* value, const QString& label)
{
    if (!value || !value->is_object()) fail(label + QStringLiteral(" must be a JSON object."));
    return *value;
}

QString require_string(const Record* value, const QString& label)
{
    if (!value || !value->is_string()) fail(label + QStringLiteral(" must be text."));
    return record_string(*value);
}

// An absent key and an explicit null both mean "no value"; any other type still fails.
// template_to_dict writes an unset image path as null, which comes back through here as unset.
std::optional<QString> optional_string(const Record* value, const QString& label)
{
    if (!value || value->is_null()) return std::nullopt;
    return require_string(value, label);
}

// Integers are accepted and widened to double. The test is on type alone, so a NaN or an infinity
// counts as numeric here.
double require_number(const Record* value, const QString& label)
{
    if (!value || value->is_boolean() || !value->is_number()) fail(label + QStringLiteral(" must be numeric."));
    return value->get<double>();
}

std::optional<double> optional_number(const Record* value, const QString& label)
{
    if (!value || value->is_null()) return std::nullopt;
    return require_number(value, label);
}

// Exactly two elements are needed, and a bad one is named by its position, for example
// template.x_axis.end_scene_point[1].
TemplatePoint require_point(const Record* value, const QString& label)
{
    if (!value || !value->is_array() || value->size() != 2) fail(label + QStringLiteral(" must be a two-number array."));
    return {require_number(&(*value)[0], label + QStringLiteral("[0]")),
            require_number(&(*value)[1], label + QStringLiteral("[1]"))};
}

TemplateSide require_side(const Record* value, const QString& label)
{
    if (!value || !value->is_array() || value->size() != 2) fail(label + QStringLiteral(" must contain two points."));
    return {require_point(&(*value)[0], label + QStringLiteral("[0]")),
            require_point(&(*value)[1], label + QStringLiteral("[1]"))};
}

QStringList require_string_triplet(const Record* value, const QString& label)
{
    if (!value || !value->is_array() || value->size() != 3)
        fail(label + QStringLiteral(" must contain three text values."));
    QStringList texts;
    for (std::size_t i = 0; i < 3; ++i)
        texts.append(require_string(&(*value)[i], label + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')));
    return texts;
}

std::array<TemplatePoint, 3> require_point_triplet(const Record* value, const QString& label)
{
    if (!value || !value->is_array() || value->size() != 3) fail(label + QStringLiteral(" must contain three points."));
    std::array<TemplatePoint, 3> points{};
    for (std::size_t i = 0; i < 3; ++i)
        points[i] = require_point(&(*value)[i], label + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    return points;
}

// Reads a width and height pair, where absent or null means the size is unknown. A float is
// refused even if whole, so [640.0, 480] fails while [640, 480] passes, and zero or negative sizes
// fail last.
std::optional<ImagePixelSize> optional_size(const Record* value, const QString& label)
{
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_array() || value->size() != 2) fail(label + QStringLiteral(" must be a two-integer array or null."));
    long long dimensions[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        const Record& item = (*value)[i];
        // A whole number beyond the integer range reads as a float: it is refused as too
        // large, not as no integer.
        const bool too_large =
            (item.is_number_unsigned() && item.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) ||
            (item.is_number_float() && std::fabs(item.get<double>()) >= 9223372036854775808.0);
        if (too_large) fail(label + QStringLiteral(" holds an integer too large for an image size."));
        if (!item.is_number_integer()) fail(label + QStringLiteral(" must contain integers."));
        dimensions[i] = item.get<long long>();
    }
    if (dimensions[0] <= 0 || dimensions[1] <= 0) fail(label + QStringLiteral(" must contain positive dimensions."));
    return ImagePixelSize{dimensions[0], dimensions[1]};
}

// ---------------------------------------------------------------------------
// Writing

Record axis_to_dict(const std::optional<CustomAxisCalibration>& axis)
{
    if (!axis) fail(QStringLiteral("Axis calibration is required."));
    Record r = Record::object();
    r["label"] = axis->label;
    r["variable"] = axis->variable;
    r["min_value"] = axis->min_value;
    r["max_value"] = axis->max_value;
    r["scale"] = to_text(axis->scale);
    r["origin_scene_point"] = point_record(axis->origin_scene_point);
    r["end_scene_point"] = point_record(axis->end_scene_point);
    // The unit vector, length and angle are written for other readers of the file; axis_from_dict
    // does not read them and rebuilds the axis from the two scene points. Editing them in a file
    // therefore has no effect on loading.
    r["unit_vector"] = point_record(axis->unit_vector);
    r["length"] = axis->length;
    r["angle_degrees"] = axis->angle_degrees;
    // Unset tick values leave no key at all, and the reader takes an absent key as unset.
    if (axis->major_tick_interval) r["major_tick_interval"] = *axis->major_tick_interval;
    if (axis->minor_tick_interval) r["minor_tick_interval"] = *axis->minor_tick_interval;
    if (axis->tick_origin) r["tick_origin"] = *axis->tick_origin;
    return r;
}

std::optional<Record> ternary_calibration_to_dict(const std::optional<CustomTernaryCalibration>& calibration)
{
    if (!calibration) return std::nullopt;
    auto side = [](const TemplateSide& s) { return Record::array({point_record(s.start), point_record(s.end)}); };
    auto texts = [](const QStringList& list) {
        Record r = Record::array();
        for (const auto& text : list) r.push_back(text);
        return r;
    };
    Record r = Record::object();
    r["component_labels"] = texts(calibration->component_labels);
    r["component_variables"] = texts(calibration->component_variables);
    r["side_ab"] = side(calibration->side_ab);
    r["side_bc"] = side(calibration->side_bc);
    r["side_ca"] = side(calibration->side_ca);
    // The vertices follow from the three sides but are stored too, and
    // ternary_calibration_from_dict compares them with freshly calculated ones. Changing the sides
    // in a file without the vertices makes it unreadable.
    Record vertices = Record::array();
    for (const auto& vertex : calibration->vertices) vertices.push_back(point_record(vertex));
    r["vertices"] = std::move(vertices);
    r["total"] = calibration->total;
    return r;
}

// All three keys are written even when a list is empty.
Record geometry_to_dict(const CustomTemplateGeometry& geometry)
{
    Record lines = Record::array();
    for (const auto& line : geometry.lines) lines.push_back(line.to_dict());
    Record polygons = Record::array();
    for (const auto& polygon : geometry.polygons) polygons.push_back(polygon.to_dict());
    Record texts = Record::array();
    for (const auto& text : geometry.texts) texts.push_back(text.to_dict());
    Record r = Record::object();
    r["lines"] = std::move(lines);
    r["polygons"] = std::move(polygons);
    r["texts"] = std::move(texts);
    return r;
}

// Builds the whole document in memory and touches no file. It works on a copy of the metadata, so
// the caller's template stays as it was.
Record template_to_dict(const CustomDiagramTemplate& diagram_template)
{
    // Comes first so that an incomplete template stops here, before any of it is converted.
    diagram_template.validate_complete();
    Record metadata = diagram_template.metadata.is_object() ? diagram_template.metadata : Record::object();
    // The marker tells that ids were repaired during a load. The written document holds the
    // repaired ids, so the marker would be untrue for it and is removed.
    metadata.erase(GEOMETRY_ID_REPAIRED_METADATA_KEY.toStdString());

    Record t = Record::object();
    t["id"] = diagram_template.id;
    t["name"] = diagram_template.name;
    t["diagram_type"] = diagram_template.diagram_type;
    t["source_image_path"] =
        diagram_template.source_image_path ? Record(*diagram_template.source_image_path) : Record(nullptr);
    t["source_image_size"] = diagram_template.source_image_size
                                 ? Record::array({diagram_template.source_image_size->first,
                                                  diagram_template.source_image_size->second})
                                 : Record(nullptr);
    t["x_axis"] = diagram_template.x_axis ? axis_to_dict(diagram_template.x_axis) : Record(nullptr);
    t["y_axis"] = diagram_template.y_axis ? axis_to_dict(diagram_template.y_axis) : Record(nullptr);
    t["geometry"] = geometry_to_dict(diagram_template.geometry());
    t["created_at"] = diagram_template.created_at;
    t["metadata"] = std::move(metadata);
    // Unlike the axes, which become null when unset, an unset ternary calibration leaves out its
    // key.
    if (auto ternary = ternary_calibration_to_dict(diagram_template.ternary_calibration))
        t["ternary_calibration"] = std::move(*ternary);

    Record document = Record::object();
    document["format"] = VARONITE_CUSTOM_TEMPLATE_FORMAT;
    document["version"] = VARONITE_CUSTOM_TEMPLATE_VERSION;
    document["template"] = std::move(t);
    return document;
}

// Gives the path that is really written, with the template extension in place of any other.
// "out/plot.v2.json" splits into "out/" and "plot.v2.json"; the last dot is at 7, so the result is
// "out/plot.v2" plus the extension. Only the part after the last slash is searched, so a dot in a
// folder name is never taken for an extension.
QString template_file_target_path(const QString& path)
{
    // Both separators count, whichever the platform. With neither, the position is -1, so the
    // folder is empty and the name is the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 belongs to a name such as ".hidden", which has no extension to replace; like a
    // name with no dot, it gets the extension appended.
    if (dot <= 0) return path + VARONITE_CUSTOM_TEMPLATE_EXTENSION;
    // Compared in lower case, so a path that already ends in the extension in capitals is kept
    // exactly as typed.
    if (name.mid(dot).toLower() == VARONITE_CUSTOM_TEMPLATE_EXTENSION) return path;
    return folder + name.left(dot) + VARONITE_CUSTOM_TEMPLATE_EXTENSION;
}

// Maps the name as save_template does, so the answer concerns the file a save would replace and
// not the path as typed.
bool template_file_is_read_only(const QString& path) { return file_is_read_only(template_file_target_path(path)); }

// Returns the path written, which may differ from the one passed in, so callers should keep the
// result. Everything that can refuse the template runs before the write, so a refusal leaves an
// existing file untouched.
QString save_template(const QString& path, const CustomDiagramTemplate& diagram_template)
{
    using Clock = std::chrono::steady_clock;
    const QString target = template_file_target_path(path);
    // The new file would take the old one's place, writable: a read-only file stays.
    if (file_is_read_only(target))
        fail(QStringLiteral("The template file ") + quoted_text(QFileInfo(target).fileName()) +
             QStringLiteral(" is read-only, so it was not replaced. Save the template under another name."));
    const QString folder = QFileInfo(target).absolutePath();
    // mkpath also succeeds when the folder already exists, so false means a real failure.
    if (!QDir().mkpath(folder))
        throw OsError(QStringLiteral("Could not create the folder ") + quoted_text(folder) +
                      QStringLiteral(". Save to another folder, or check that you may write there."));

    const auto prepare_start = Clock::now();
    const Record document = template_to_dict(diagram_template);
    // What the reader would refuse is not written: the earlier file stays instead of
    // being replaced by one that can never be opened again.
    if (const Record* object = member(document, "template")) check_template_bounds(*object);
    const QByteArray text = dump_json(document);
    // Measured in bytes after encoding, with the same limit and the same strict comparison as
    // load_template, so a file of exactly the limit can be both saved and opened.
    if (text.size() > MAX_TEMPLATE_FILE_BYTES)
        fail(QStringLiteral("The template was not saved: its file would be larger than %1 MiB, the most a template "
                            "file may hold. The earlier file is kept.")
                 .arg(MAX_TEMPLATE_FILE_BYTES / (1024 * 1024)));
    const auto prepare_end = Clock::now();
    // The one step that changes the target. It must stay after the bounds and size checks, or a
    // refused template could replace a good file.
    write_file_atomically(target, text);
    const auto write_end = Clock::now();

    // The prepare time covers conversion, bounds checks and JSON encoding; the write time covers
    // only the atomic write.
    if (switch_on("VARONITE_PERF_DEBUG")) {
        auto ms = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
        print_line(QStringLiteral("custom_template_save prepare_ms=") + format_fixed(ms(prepare_end - prepare_start), 2) +
                   QStringLiteral(" write_ms=") + format_fixed(ms(write_end - prepare_end), 2) +
                   QStringLiteral(" json_bytes=") + QString::number(text.size()) +
                   QStringLiteral(" geometry_objects=") +
                   QString::number(geometry_object_count(diagram_template.geometry())));
    }
    return target;
}

// ---------------------------------------------------------------------------
// Reading

void _debug_geometry_id_repairs(const std::vector<GeometryIdRepair>& repairs)
{
    if (!switch_on("VARONITE_TEMPLATE_DEBUG")) return;
    for (const auto& repair : repairs) {
        if (repair.reason == QLatin1String("duplicate"))
            print_line(QStringLiteral("custom_template_builder repaired duplicate geometry id ") +
                       repair.old_id.value_or(QString()) + QStringLiteral(" -> ") + repair.new_id);
        else
            print_line(QStringLiteral("custom_template_builder assigned missing geometry id -> ") + repair.new_id);
    }
}

// Reads the geometry and reports each id that had to be replaced, so that template_from_dict can
// mark the template.
std::pair<CustomTemplateGeometry, std::vector<GeometryIdRepair>> geometry_from_dict_with_repairs(const Record* value)
{
    const Record& geometry = require_mapping(value, QStringLiteral("template.geometry"));
    CustomTemplateGeometry result;
    std::vector<GeometryIdRepair> repairs;
    try {
        QSet<QString> used_ids;
        read_geometry_items(geometry, result, used_ids, repairs);
        // A second pass over the finished objects. Its repairs go after those made while reading,
        // so the list keeps the order in which they happened.
        auto final_repairs = repair_geometry_ids(result);
        repairs.insert(repairs.end(), final_repairs.begin(), final_repairs.end());
    } catch (const InvalidValueError& error) {
        fail(QStringLiteral("Invalid template geometry: ") + error.message());
    } catch (const WrongTypeError& error) {
        fail(QStringLiteral("Invalid template geometry: ") + error.message());
    } catch (const NotARecordError& error) {
        fail(QStringLiteral("Invalid template geometry: ") + error.message());
    } catch (const OverflowError& error) {
        fail(QStringLiteral("Invalid template geometry: ") + error.message());
    } catch (const MissingKeyError& error) {
        fail(QStringLiteral("Invalid template geometry: ") + error.message());
    } catch (const nlohmann::json::exception& error) {
        fail(QStringLiteral("Invalid template geometry: ") + QString::fromUtf8(error.what()));
    }
    return {std::move(result), std::move(repairs)};
}

// Drops the list of repairs, so a caller that must know whether ids changed needs the other
// function.
CustomTemplateGeometry geometry_from_dict(const Record* value)
{
    return geometry_from_dict_with_repairs(value).first;
}

CustomAxisCalibration axis_from_dict(const Record* value, const QString& label)
{
    const Record& axis = require_mapping(value, label);
    auto field = [&](const char* key) { return label + QLatin1Char('.') + QString::fromLatin1(key); };
    try {
        AxisFromPointsOptions options;
        const Record* axis_label = member(axis, "label");
        // An absent label or variable becomes empty text, but an explicit null is refused as not
        // being text. The tick values below accept both.
        options.label = axis_label ? require_string(axis_label, field("label")) : QString();
        const Record* variable = member(axis, "variable");
        options.variable = variable ? require_string(variable, field("variable")) : QString();
        options.min_value = require_number(member(axis, "min_value"), field("min_value"));
        options.max_value = require_number(member(axis, "max_value"), field("max_value"));
        options.scale = require_string(member(axis, "scale"), field("scale"));
        options.origin_scene_point = point_input(require_point(member(axis, "origin_scene_point"), field("origin_scene_point")));
        options.end_scene_point = point_input(require_point(member(axis, "end_scene_point"), field("end_scene_point")));
        options.major_tick_interval = optional_number(member(axis, "major_tick_interval"), field("major_tick_interval"));
        options.minor_tick_interval = optional_number(member(axis, "minor_tick_interval"), field("minor_tick_interval"));
        options.tick_origin = optional_number(member(axis, "tick_origin"), field("tick_origin"));
        return CustomAxisCalibration::from_points(options);
    } catch (const CustomTemplateFileError&) {
        // Field errors already have the right kind and a message with the field's path, so they
        // pass unchanged. The next handler gives errors from the calibration itself the file error
        // kind and keeps their message.
        throw;
    } catch (const CustomTemplateError& error) {
        fail(error.message());
    }
}

CustomTernaryCalibration ternary_calibration_from_dict(const Record* value, const QString& label)
{
    const Record& object = require_mapping(value, label);
    TernaryFromSidesOptions options;
    options.component_labels = require_string_triplet(member(object, "component_labels"), label + QStringLiteral(".component_labels"));
    options.component_variables =
        require_string_triplet(member(object, "component_variables"), label + QStringLiteral(".component_variables"));
    CustomTernaryCalibration calibration;
    try {
        options.side_ab = side_input(require_side(member(object, "side_ab"), label + QStringLiteral(".side_ab")));
        options.side_bc = side_input(require_side(member(object, "side_bc"), label + QStringLiteral(".side_bc")));
        options.side_ca = side_input(require_side(member(object, "side_ca"), label + QStringLiteral(".side_ca")));
        const Record* total = member(object, "total");
        // An absent total means 100, so the components are read as percentages. A null is refused,
        // because require_number takes only numbers.
        options.total = total ? require_number(total, label + QStringLiteral(".total")) : 100.0;
        calibration = CustomTernaryCalibration::from_sides(options);
    } catch (const CustomTemplateFileError&) {
        throw;
    } catch (const CustomTemplateError& error) {
        fail(error.message());
    }
    // Stored vertices are only compared, never used: the result keeps the calculated ones. They
    // are optional, and absent or null skips the check. The tolerance of 1e-6 per coordinate
    // absorbs rounding, so 10.0000005 matches 10 but 10.00001 does not.
    const Record* stored = member(object, "vertices");
    if (stored && !stored->is_null()) {
        const auto vertices = require_point_triplet(stored, label + QStringLiteral(".vertices"));
        for (std::size_t i = 0; i < 3; ++i) {
            // Negated so that a NaN difference fails too.
            if (!(std::fabs(vertices[i].x - calibration.vertices[i].x) <= 1e-6) ||
                !(std::fabs(vertices[i].y - calibration.vertices[i].y) <= 1e-6))
                fail(QStringLiteral("Stored ternary vertices do not match the traced sides."));
        }
    }
    return calibration;
}

// Turns a parsed document into a complete template. Format and version are checked before anything
// else, so a foreign file gets a plain message and not a complaint about some missing field.
CustomDiagramTemplate template_from_dict(const Record& document)
{
    const Record& root = require_mapping(&document, QStringLiteral("custom template document"));
    const Record* format = member(root, "format");
    if (!format || !format->is_string() || record_string(*format) != VARONITE_CUSTOM_TEMPLATE_FORMAT)
        fail(QStringLiteral("Not a Varonite custom template file."));
    const Record* version = member(root, "version");
    if (!version_matches(version))
        fail(QStringLiteral("Unsupported custom template version: ") + version_literal(version) + QLatin1Char('.'));
    const Record& object = require_mapping(member(root, "template"), QStringLiteral("template"));
    // Must stay ahead of the geometry and metadata reading, which copy and build objects in
    // proportion to the input.
    check_template_bounds(object);

    const Record* geometry_value = member(object, "geometry");
    auto [geometry, repairs] = geometry_from_dict_with_repairs(geometry_value ? geometry_value : &empty_object());

    const Record* metadata_value = member(object, "metadata");
    Record metadata = require_mapping(metadata_value ? metadata_value : &empty_object(), QStringLiteral("template.metadata"));
    if (!repairs.empty()) {
        // Lets callers see that ids differ from those in the file. It is set on the copied
        // metadata, so the parsed document is unchanged, and template_to_dict removes it again on
        // saving.
        metadata[GEOMETRY_ID_REPAIRED_METADATA_KEY.toStdString()] = true;
        _debug_geometry_id_repairs(repairs);
    }

    const Record* type_value = member(object, "diagram_type");
    // A file without a diagram type is read as an XY diagram.
    const QString diagram_type =
        type_value ? require_string(type_value, QStringLiteral("template.diagram_type")) : CUSTOM_XY_DIAGRAM_TYPE;
    CustomDiagramTemplate result;
    result.id = require_string(member(object, "id"), QStringLiteral("template.id"));
    result.name = require_string(member(object, "name"), QStringLiteral("template.name"));
    result.diagram_type = diagram_type;
    result.source_image_path = optional_string(member(object, "source_image_path"), QStringLiteral("template.source_image_path"));
    result.source_image_size = optional_size(member(object, "source_image_size"), QStringLiteral("template.source_image_size"));
    // Every type except the ternary one needs both axes, and a missing axis fails as "must be a
    // JSON object". Each branch ignores the other's fields, so axes in a ternary file, or a
    // ternary calibration in an XY file, are dropped on loading.
    if (diagram_type != CUSTOM_TERNARY_DIAGRAM_TYPE) {
        result.x_axis = axis_from_dict(member(object, "x_axis"), QStringLiteral("template.x_axis"));
        result.y_axis = axis_from_dict(member(object, "y_axis"), QStringLiteral("template.y_axis"));
    } else {
        result.ternary_calibration =
            ternary_calibration_from_dict(member(object, "ternary_calibration"), QStringLiteral("template.ternary_calibration"));
    }
    const Record* created_at = member(object, "created_at");
    result.created_at = created_at ? require_string(created_at, QStringLiteral("template.created_at")) : QString();
    result.template_geometry = std::make_shared<CustomTemplateGeometry>(std::move(geometry));
    result.metadata = std::move(metadata);
    // Runs last because it looks at the template as a whole, after each field has passed its own
    // check.
    result.validate_complete();
    return result;
}

// Reads and checks the file's bytes, then hands the document to template_from_dict. Only the
// failures raised in this function begin with "Could not read custom template file"; errors about
// the content keep their own wording.
CustomDiagramTemplate load_template(const QString& path)
{
    auto read_failure = [](const QString& reason) -> CustomTemplateFileError {
        return CustomTemplateFileError(QStringLiteral("Could not read custom template file: ") + reason);
    };
    const QFileInfo info(path);
    if (!info.exists()) throw read_failure(QStringLiteral("No such file: ") + quoted_text(path));
    // Only regular files: a FIFO or device would block or never end.
    if (!info.isFile()) throw read_failure(quoted_text(path) + QStringLiteral(" is not a regular file."));
    // Refuses a large file by its reported size before any of it is read into memory.
    if (info.size() > MAX_TEMPLATE_FILE_BYTES)
        throw read_failure(quoted_text(path) + QStringLiteral(" is larger than ") +
                           QString::number(MAX_TEMPLATE_FILE_BYTES / (1024 * 1024)) + QStringLiteral(" MiB."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw read_failure(file_error_reason(file));
    // One byte more than the limit is requested, so a file that grew after the size check is
    // noticed by the test below, while memory use stays bounded.
    const QByteArray bytes = file.read(MAX_TEMPLATE_FILE_BYTES + 1);
    file.close();
    if (bytes.size() > MAX_TEMPLATE_FILE_BYTES)
        throw read_failure(quoted_text(path) + QStringLiteral(" is larger than ") +
                           QString::number(MAX_TEMPLATE_FILE_BYTES / (1024 * 1024)) + QStringLiteral(" MiB."));
    // Tested apart from the UTF-8 check, because these three bytes are valid UTF-8 and would pass
    // it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw read_failure(QStringLiteral("the file begins with a byte-order mark (the bytes EF BB BF), which another "
                                          "program wrote and a template file never holds. Save it again in that "
                                          "program as UTF-8 text without a byte-order mark"));
    {
        // Stateless makes a character cut off at the end of the file an error; otherwise the
        // decoder would keep the partial bytes and wait for more.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() returns a lazy object, and the conversion to QString is what does the decoding.
        // The text is otherwise unused, but without this variable hasError() would have nothing to
        // report.
        const QString decoded = decoder.decode(bytes);
        Q_UNUSED(decoded);
        if (decoder.hasError()) throw read_failure(QStringLiteral("The file is not valid UTF-8 text."));
    }
    Record document;
    try {
        // NaN and infinity are let through the parser so that check_metadata_bounds can refuse
        // them with the path of the value. The depth limit stops deeply nested input at this
        // stage.
        document = parse_json(bytes, {.allow_non_finite = true, .max_depth = MAX_TEMPLATE_JSON_DEPTH});
    } catch (const VaroniteError& error) {
        throw read_failure(error.message());
    }
    return template_from_dict(document);
}

}  // namespace varonite
