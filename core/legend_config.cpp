/*
 * Converts legend schemes, group styles and per-sample overrides to records and back. Reading is
 * lenient about missing keys and accepts older spellings, but a value of the wrong kind for a
 * list, an order or a supergroup throws. The entries per sample can run to a million, so there are
 * two shortcuts: the writer can move back the record the entries were read from, and the reader
 * can take over a map already in memory that the record would give. Cloning runs a scheme through
 * the writer and then the reader.
 */
#include "core/legend_config.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

const Record& empty_object()
{
    static const Record empty = Record::object();
    return empty;
}

const Record* current_or_older(const Record& data, const char* key, const char* older)
{
    // A current key that is found wins whatever it holds, a false or empty value included; the
    // older spelling is then not looked at.
    if (const Record* v = record_find(data, key)) return v;
    return older ? record_find(data, older) : nullptr;
}

QString text_of(const Record& value) { return value.is_string() ? record_string(value) : to_text(value); }

// Booleans give 0, true as well as false. Fractions are cut towards zero, 2.9 to 2 and -2.9 to -2,
// and text must parse as a whole number. Null, lists and maps throw.
int order_from(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::boolean: return 0;
    case Record::value_t::number_integer:
    case Record::value_t::number_unsigned: return static_cast<int>(value.get<long long>());
    case Record::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isnan(d)) throw InvalidValueError(
            QStringLiteral("A whole number is needed here, but the value is not a number (NaN)"));
        if (std::isinf(d)) throw OverflowError(QStringLiteral("A whole number is needed here, but the value is infinite"));
        return static_cast<int>(std::trunc(d));
    }
    case Record::value_t::string: {
        NumberTextOptions options;
        options.allow_non_finite = false;
        if (auto n = parse_integer_text(record_string(value), nullptr, options)) return static_cast<int>(*n);
        throw InvalidValueError(quoted_text(record_string(value)) + QStringLiteral(" is no whole number"));
    }
    default:
        throw WrongTypeError(QStringLiteral("A whole number is needed here, not ") + kind_in_words(value));
    }
}

std::optional<QString> supergroup_from(const Record* value)
{
    // Anything that counts as false means no supergroup, so 0 gives none, while 5 is refused as
    // not being text.
    if (!value || !truth_value(*value)) return std::nullopt;
    if (!value->is_string())
        throw WrongTypeError(QStringLiteral("supergroup must be text, not %1").arg(record_kind_name(*value)));
    return normalize_supergroup(record_string(*value));
}

QStringList read_list(const Record* value, const char* key)
{
    QStringList result;
    // A missing key gives an empty list, but a key holding null, a boolean or a number throws.
    if (!value) return result;
    if (value->is_null() || value->is_boolean() || value->is_number())
        throw WrongTypeError(QStringLiteral("legend scheme key %2 must be a list, not %1")
                                 .arg(record_kind_name(*value), QString::fromLatin1(key)));
    if (value->is_string()) {
        // A bare text is read as a sequence of its UTF-16 units: "AB" gives "A" and "B".
        for (QChar c : record_string(*value)) result.append(QString(c));
        return result;
    }
    if (value->is_object()) {
        for (auto it = value->begin(); it != value->end(); ++it)
            if (!it.key().empty()) result.append(QString::fromStdString(it.key()));
        return result;
    }
    for (const Record& element : *value) {
        const QString text = text_of(element);
        if (!text.isEmpty()) result.append(text);
    }
    return result;
}

std::optional<QString> optional_trimmed(const Record* value)
{
    // A text of blanks counts as true and comes back as an empty but present text, so users of the
    // result must test for emptiness as well as presence.
    if (!value || !truth_value(*value)) return std::nullopt;
    return trim_text(text_of(*value));
}

Record list_record(const QStringList& list)
{
    Record r = Record::array();
    for (const QString& s : list) r.push_back(s);
    return r;
}

template <typename Map>
std::vector<QString> sorted_keys(const Map& map)
{
    std::vector<QString> keys;
    keys.reserve(map.size());
    for (const auto& [k, v] : map) keys.push_back(k);
    // Sorting makes the output independent of the order in which the map was filled.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return keys;
}

Record optional_text(const std::optional<QString>& value) { return value ? Record(*value) : Record(nullptr); }

}  // namespace

Record group_style_to_config(const GroupStyle& style)
{
    Record r = Record::object();
    r["group_name"] = style.group_name;
    r["legend_label"] = style.legend_label;
    r["marker_shape"] = style.marker_shape;
    r["marker_color"] = style.marker_color;
    r["draw_line"] = style.draw_line;
    r["hide_point_symbol"] = style.hide_point_symbol;
    r["visible_in_legend"] = style.visible_in_legend;
    r["order"] = style.order;
    r["supergroup"] = optional_text(style.supergroup);
    return r;
}

GroupStyle group_style_from_config(const Record& value, const QString& fallback_name)
{
    // A value that is no map reads like an empty one: every field takes its default, with the
    // fallback as both name and label. A key that is found is used even when its value is false,
    // so an absent draw_line gives true and a draw_line of 0 gives false.
    const Record& data = value.is_object() ? value : empty_object();
    GroupStyle style;
    const Record* v = nullptr;
    style.group_name = (v = record_find(data, "group_name")) ? text_of(*v) : fallback_name;
    style.legend_label = (v = record_find(data, "legend_label")) ? text_of(*v) : fallback_name;
    style.marker_shape = (v = record_find(data, "marker_shape")) ? text_of(*v) : DEFAULT_MARKER_SHAPE;
    style.marker_color = (v = record_find(data, "marker_color")) ? text_of(*v) : DEFAULT_MARKER_COLOR;
    style.draw_line = (v = record_find(data, "draw_line")) ? truth_value(*v) : true;
    style.hide_point_symbol = (v = record_find(data, "hide_point_symbol")) ? truth_value(*v) : false;
    style.visible_in_legend = (v = record_find(data, "visible_in_legend")) ? truth_value(*v) : true;
    style.order = (v = record_find(data, "order")) ? order_from(*v) : 0;
    style.supergroup = supergroup_from(record_find(data, "supergroup"));
    return normalized_group_style(style);
}

Record sample_style_override_to_config(const SampleStyleOverride& o)
{
    Record r = Record::object();
    // These tests ask whether a member is set, not whether it is true: a draw_line of false is
    // written, an unset one is left out, and the reader keeps the two apart.
    if (o.marker_shape) r["marker_shape"] = *o.normalized_shape();
    if (o.marker_color) r["marker_color"] = *o.normalized_color();
    if (o.draw_line) r["draw_line"] = *o.draw_line;
    if (o.hide_point_symbol) r["hide_point_symbol"] = *o.hide_point_symbol;
    return r;
}

SampleStyleOverride sample_style_override_from_config(const Record& value)
{
    const Record& data = value.is_object() ? value : empty_object();
    SampleStyleOverride o;
    // Null is read as not set, so the member stays empty instead of becoming false.
    auto present = [&](const char* key) -> const Record* {
        const Record* v = record_find(data, key);
        return (v && !v->is_null()) ? v : nullptr;
    };
    if (const Record* v = present("marker_shape")) o.marker_shape = text_of(*v);
    if (const Record* v = present("marker_color")) o.marker_color = text_of(*v);
    if (const Record* v = present("draw_line")) o.draw_line = truth_value(*v);
    if (const Record* v = present("hide_point_symbol")) o.hide_point_symbol = truth_value(*v);
    return o;
}

namespace {

// Whether the text comes back the same through a QString: UTF-8 that is well formed.
bool reads_back_the_same(const std::string& text)
{
    // Text of ASCII alone needs no conversion. At the first other byte the whole text is converted
    // there and back, because QString replaces malformed UTF-8 and the result then differs from
    // the original.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return QString::fromStdString(text).toStdString() == text;
    return true;
}

// Whether `written`, the record the scheme's entries were read from, is the record
// writing them anew gives: texts only, each reading back the same, in the ids' order.
bool entries_written_as_read(const Record& written, const SampleAssignments& assignments)
{
    // Only the number of entries is compared with the assignments, not their texts. The caller
    // must therefore pass the very record these assignments were read from, with the assignments
    // unchanged since.
    if (!written.is_object() || written.size() != assignments.size()) return false;
    const auto& members = written.get_ref<const Record::object_t&>();
    const auto* const member = members.data();
    // A million entries are looked at side by side, a stretch each (its first entry
    // against the one before it).
    return !any_stretch(members.size(), 32768, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto& [sample_id, value] = member[i];
            // The order must rise strictly, so a repeated id is refused as well as a misplaced
            // one.
            if (i > 0 && !(member[i - 1].first < sample_id)) return true;
            if (!value.is_string() || !reads_back_the_same(sample_id) ||
                !reads_back_the_same(value.get_ref<const std::string&>()))
                return true;
        }
        return false;
    });
}

}  // namespace

Record legend_scheme_to_config(const LegendScheme& scheme) { return legend_scheme_to_config(scheme, nullptr); }

// entries_read may be null. If its record can serve as it is, it is moved into the result and the
// caller's record becomes an empty map; otherwise it stays untouched and the entries are written
// anew.
Record legend_scheme_to_config(const LegendScheme& scheme, Record* entries_read)
{
    // Eighteen members follow, matching the room reserved next; a member added to the scheme needs
    // that number raised too.
    Record r = Record::object();
    // Room for every member at once: the members stand in a vector, and one that grows
    // copies what it holds (its keys are const), the entry per sample among them.
    r.get_ref<Record::object_t&>().reserve(18);
    r["id"] = scheme.id;
    r["name"] = scheme.name;
    r["classification_column"] = scheme.classification_column;
    r["classification_mode"] = scheme.classification_mode;
    r["source_scheme_id"] = optional_text(scheme.source_scheme_id);
    r["supergroup_column"] = optional_text(scheme.supergroup_column);
    r["categories"] = list_record(scheme.categories);
    r["supergroups"] = list_record(scheme.supergroups);
    r["detected_categories"] = list_record(scheme.detected_categories);
    r["category_order"] = list_record(scheme.category_order);
    r["supergroup_order"] = list_record(scheme.supergroup_order);
    Record styles = Record::object();
    for (const QString& key : sorted_keys(scheme.category_styles))
        styles[key.toStdString()] = group_style_to_config(scheme.category_styles.at(key));
    r["category_styles"] = std::move(styles);
    Record visibility = Record::object();
    for (const QString& key : sorted_keys(scheme.visibility_by_category))
        visibility[key.toStdString()] = scheme.visibility_by_category.at(key);
    r["visibility_by_category"] = std::move(visibility);
    if (entries_read && entries_written_as_read(*entries_read, scheme.sample_group_assignments)) {
        r["sample_group_assignments"] = std::move(*entries_read);
        *entries_read = Record::object();
    } else {
        // One entry per sample: the keys are distinct, so they are appended without the
        // ordered map's search for an existing key, which made this quadratic.
        Record assignments = Record::object();
        auto& assignment_entries = assignments.get_ref<Record::object_t&>();
        std::vector<std::pair<std::string, const QString*>> assigned = entries_in_id_order(scheme.sample_group_assignments);
        assignment_entries.reserve(assigned.size());
        for (auto& [sample_id, category] : assigned)
            assignment_entries.emplace_back(std::move(sample_id), category->toStdString());
        r["sample_group_assignments"] = std::move(assignments);
    }
    r["is_default"] = scheme.is_default;
    r["is_legacy_groups_scheme"] = scheme.is_legacy_groups_scheme;
    r["created_at"] = scheme.created_at;
    r["updated_at"] = scheme.updated_at;
    return r;
}

namespace {

// Whether `utf8`, read as the entries' reader reads a text (QString::fromStdString),
// gives `text`. Ids and categories are ASCII in almost every project, and an ASCII text
// is compared byte by unit without being converted.
bool reads_as(const std::string& utf8, const QString& text)
{
    const std::size_t size = utf8.size();
    const ushort* units = text.utf16();
    std::size_t i = 0;
    // For ASCII, bytes and UTF-16 units agree in number and value, so the first difference settles
    // it. Other text can differ in length and still be equal: "año" is 4 bytes but 3 units, so the
    // second branch only rules out pure ASCII and leaves the rest to the conversion.
    if (size == static_cast<std::size_t>(text.size())) {
        for (; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte >= 0x80) break;
            if (byte != units[i]) return false;
        }
        if (i == size) return true;
    } else {
        while (i < size && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
        if (i == size) return false;  // ASCII of another length
    }
    return QString::fromStdString(utf8) == text;
}

}  // namespace

// Entries are compared position by position, so a record with the same pairs in another order does
// not match. That costs only time: legend_scheme_from_config then reads the record in the usual
// way.
bool assignments_record_gives(const Record& entries, const SampleAssignments& known)
{
    if (!entries.is_object()) return false;
    const auto& members = entries.get_ref<const Record::object_t&>();
    if (members.size() != known.size()) return false;
    const auto& known_entries = known.entries().values_container();
    const auto* const member = members.data();
    // A million entries are compared side by side, a stretch each.
    return !any_stretch(members.size(), 32768, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto& [sample_id, value] = member[i];
            const auto& [known_id, known_category] = known_entries[i];
            // Anything but a text (read through truth_value and text_of) is left to the reader.
            if (!value.is_string()) return true;
            const std::string& category = value.get_ref<const std::string&>();
            if (!reads_as(sample_id, known_id)) return true;
            // An empty text reads as no category at all.
            if (category.empty() ? !known_category.isNull() : !reads_as(category, known_category)) return true;
        }
        return false;
    });
}

LegendScheme legend_scheme_from_config(const Record& value, const QString& fallback_id)
{
    return legend_scheme_from_config(value, fallback_id, {});
}

LegendScheme legend_scheme_from_config(const Record& value, const QString& fallback_id,
                                       std::span<const SampleAssignments* const> known)
{
    const Record& data = value.is_object() ? value : empty_object();
    LegendScheme scheme;
    if (const Record* styles = record_find(data, "category_styles"); styles && styles->is_object()) {
        for (auto it = styles->begin(); it != styles->end(); ++it) {
            // A style is filed under its normalised group_name, not under the key it was read
            // from; if two end up with one name, the later replaces the earlier. std::move is only
            // a cast, so the name is still whole when the map looks it up.
            GroupStyle style = group_style_from_config(it.value(), QString::fromStdString(it.key()));
            scheme.category_styles[style.group_name] = std::move(style);
        }
    }
    const Record* visibility = current_or_older(data, "visibility_by_category", "visibilityByCategory");
    const Record* assignments = current_or_older(data, "sample_group_assignments", "sampleGroupAssignments");
    const Record* column = current_or_older(data, "classification_column", "primaryColumn");
    scheme.classification_column =
        (column && truth_value(*column)) ? text_of(*column) : LEGACY_GROUP_CLASSIFICATION_COLUMN;
    if (assignments && assignments->is_object()) {
        // Empty maps are passed over, since there would be no reading to save. The first map that
        // matches is copied.
        const auto same = std::find_if(known.begin(), known.end(), [&](const SampleAssignments* map) {
            return map && !map->empty() && assignments_record_gives(*assignments, *map);
        });
        if (same != known.end())
            scheme.sample_group_assignments = **same;
        else
            scheme.sample_group_assignments = assignments_from_record(*assignments, [](const Record& assigned, const std::string&) {
                return truth_value(assigned) ? text_of(assigned) : QString();
            });
    }
    const Record* mode = current_or_older(data, "classification_mode", "classificationMode");
    // Both the column and the entries must be set before this point, because a missing or unknown
    // mode is inferred from them. A record with one entry and no column or mode gets the legacy
    // group column and so becomes manual; with the column "lithology" it becomes column mode.
    const QString raw_mode = (mode && truth_value(*mode)) ? casefold(trim_text(text_of(*mode))) : QString();
    if (raw_mode == LEGEND_CLASSIFICATION_MANUAL || raw_mode == LEGEND_CLASSIFICATION_COLUMN ||
        raw_mode == LEGEND_CLASSIFICATION_NONE)
        scheme.classification_mode = raw_mode;
    else if (!scheme.sample_group_assignments.empty() &&
             scheme.classification_column == LEGACY_GROUP_CLASSIFICATION_COLUMN)
        scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    else
        scheme.classification_mode = LEGEND_CLASSIFICATION_COLUMN;
    const Record* id = record_find(data, "id");
    scheme.id = (id && truth_value(*id)) ? text_of(*id) : fallback_id;
    const Record* name = record_find(data, "name");
    scheme.name = (name && truth_value(*name)) ? text_of(*name) : QStringLiteral("View legend");
    scheme.source_scheme_id = optional_trimmed(current_or_older(data, "source_scheme_id", "sourceSchemeId"));
    scheme.supergroup_column = optional_trimmed(current_or_older(data, "supergroup_column", "superGroupColumn"));
    // A record with detected_categories but no categories fills both lists from it; the last
    // argument only names the key in the error message.
    scheme.categories = read_list(current_or_older(data, "categories", "detected_categories"), "categories");
    scheme.supergroups = read_list(current_or_older(data, "supergroups", "superGroups"), "supergroups");
    scheme.detected_categories = read_list(record_find(data, "detected_categories"), "detected_categories");
    scheme.category_order = read_list(current_or_older(data, "category_order", "categoryOrder"), "category_order");
    scheme.supergroup_order =
        read_list(current_or_older(data, "supergroup_order", "superGroupOrder"), "supergroup_order");
    // Unlike the lists above, a visibility value of the wrong kind is ignored instead of throwing.
    if (visibility && visibility->is_object()) {
        for (auto it = visibility->begin(); it != visibility->end(); ++it)
            scheme.visibility_by_category[QString::fromStdString(it.key())] = truth_value(it.value());
    }
    const Record* flag = nullptr;
    scheme.is_default = (flag = current_or_older(data, "is_default", "isDefault")) ? truth_value(*flag) : false;
    scheme.is_legacy_groups_scheme =
        (flag = current_or_older(data, "is_legacy_groups_scheme", "isLegacyGroupsScheme")) ? truth_value(*flag) : false;
    const Record* created = current_or_older(data, "created_at", "createdAt");
    scheme.created_at = (created && truth_value(*created)) ? text_of(*created) : QString();
    const Record* updated = current_or_older(data, "updated_at", "updatedAt");
    scheme.updated_at = (updated && truth_value(*updated)) ? text_of(*updated) : QString();
    return scheme;
}

Record* legend_config_entries(Record& value)
{
    if (!value.is_object()) return nullptr;
    // The cast only takes back the const added by the lookup, as value itself is not const. The
    // pointer leads into value and holds until its members change.
    return const_cast<Record*>(current_or_older(value, "sample_group_assignments", "sampleGroupAssignments"));
}

Record legend_config_without_entries(const Record& value)
{
    if (!value.is_object()) return value;
    Record shown = Record::object();
    // Both spellings are skipped, so the entries are never copied. The keys of a map are distinct
    // already, which is why the rest is appended without a search for an existing key.
    auto& members = shown.get_ref<Record::object_t&>();
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "sample_group_assignments" && it.key() != "sampleGroupAssignments")
            members.emplace_back(it.key(), it.value());
    return shown;
}

LegendScheme legend_scheme_from_config_without_entries(const Record& value, const QString& fallback_id)
{
    // Leaving out the entries can change the inferred mode: with no mode stored and the legacy
    // group column, the full record gives manual if it has entries, but this reading gives column.
    return legend_scheme_from_config(legend_config_without_entries(value), fallback_id);
}

LegendScheme clone_legend_scheme(const LegendScheme& scheme, const std::optional<QString>& scheme_id,
                                 const std::optional<QString>& name)
{
    // The clone passes through the same reading rules as a loaded scheme, so its styles are filed
    // under their normalised names. Its source id and times are carried over from the scheme
    // given.
    Record config = legend_scheme_to_config(scheme);
    if (scheme_id) config["id"] = *scheme_id;
    if (name) config["name"] = *name;
    // A copy is never marked as the default or the legacy groups scheme, whatever the scheme given
    // was.
    config["is_default"] = false;
    config["is_legacy_groups_scheme"] = false;
    const Record& id = config["id"];
    // An id that counts as false, such as an empty scheme_id, gives way to this fixed one.
    const QString fallback = truth_value(id) ? text_of(id) : QStringLiteral("local-legend-scheme");
    return legend_scheme_from_config(config, fallback);
}

}  // namespace varonite
