// Group style, legend scheme and saved legend records of the project document.

#include "projects/project_sections.h"

#include "core/errors.h"
#include "core/legend_config.h"
#include "core/text_utils.h"
#include "projects/project_values.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace varonite {

namespace {

// Text goes into a record as UTF-8, because QString holds UTF-16 and the record stores
// std::string.
inline Record text_record(const QString& text) { return Record(text.toStdString()); }
// An unset optional is written as an explicit null, so it stays distinguishable from one that is
// set to an empty string.
inline Record optional_text_record(const std::optional<QString>& text)
{
    return text ? text_record(*text) : Record(nullptr);
}

Record string_list(const QStringList& texts)
{
    // Starting from an explicit array matters for empty input: a default-constructed record is
    // null, so without this an empty list would be stored as null instead of [].
    Record list = Record::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}

// Collects the keys and sorts them, so the written order doesn't depend on how the map iterates.
// It expects a map whose entries are key/value pairs with a first member. Comparing code points
// differs from QString's own operator<, which compares UTF-16 units: U+1F600 is stored as D83D
// DE00 and would sort before U+FF21 by units, but comes after it by code point.
template <typename Map>
std::vector<QString> sorted_keys(const Map& map)
{
    std::vector<QString> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return keys;
}

// The value of the first key present, else null with `absent` set.
const Record* lookup(const Record& record, std::initializer_list<const char*> keys)
{
    // The order of the keys is a priority: when a record carries several spellings, the one listed
    // first decides and the rest are ignored. Callers therefore put the preferred spelling first.
    return first_present(record, keys);
}

// The fallback covers only a missing key. A value that is present goes to require_string whatever
// its type, so a wrong type is not quietly replaced by the fallback.
QString text_at(const Record& record, std::initializer_list<const char*> keys, const QString& fallback,
                QStringView path)
{
    const Record* value = lookup(record, keys);
    return value ? require_string(*value, path) : fallback;
}

std::optional<QString> optional_text_at(const Record& record, std::initializer_list<const char*> keys, QStringView path)
{
    const Record* value = lookup(record, keys);
    // A missing key yields nullopt here; a key that is present is left to optional_string to
    // interpret.
    return value ? optional_string(*value, path) : std::nullopt;
}

bool bool_at(const Record& record, std::initializer_list<const char*> keys, bool fallback, QStringView path)
{
    const Record* value = lookup(record, keys);
    return value ? require_bool(*value, path) : fallback;
}

// Reads a list of strings, giving an empty list when none of the keys is present. The container
// and its elements are checked under separate paths, so a problem with one element is not reported
// as a problem with the list.
QStringList text_list_at(const Record& record, std::initializer_list<const char*> keys, QStringView path,
                         QStringView element_path)
{
    QStringList texts;
    const Record* value = lookup(record, keys);
    if (!value) return texts;
    // This check has to come before the loop. Iterating over a scalar record visits the scalar
    // itself once, so a bare string "A" would otherwise pass as the list ["A"], and an object
    // would pass as the list of its values.
    require_list(*value, path);
    for (const Record& element : *value) texts.append(require_string(element, element_path));
    return texts;
}

}  // namespace

Record group_style_to_dict(const GroupStyle& style)
{
    Record record = new_object(9);
    put(record, "group_name", text_record(style.group_name));
    put(record, "legend_label", text_record(style.legend_label));
    put(record, "marker_shape", text_record(style.marker_shape));
    put(record, "marker_color", text_record(style.marker_color));
    put(record, "draw_line", style.draw_line);
    put(record, "hide_point_symbol", style.hide_point_symbol);
    put(record, "visible_in_legend", style.visible_in_legend);
    put(record, "order", style.order);
    put(record, "supergroup", optional_text_record(style.supergroup));
    return record;
}

// Builds a style from a possibly partial record. fallback_name is the key the style was stored
// under; it fills in both a missing group_name and a missing legend_label. The label does not
// follow group_name: a record stored under "A" with only group_name "B" enters normalization with
// the label "A".
GroupStyle group_style_from_dict(const Record& value, const QString& fallback_name)
{
    require_mapping(value, QStringLiteral("project.group_styles") + path_key(fallback_name));
    GroupStyle style;
    style.group_name = text_at(value, {"group_name"}, fallback_name, u"group_name");
    style.legend_label = text_at(value, {"legend_label"}, fallback_name, u"legend_label");
    style.marker_shape = text_at(value, {"marker_shape"}, QStringLiteral("circle"), u"marker_shape");
    style.marker_color = text_at(value, {"marker_color"}, QStringLiteral("#2563eb"), u"marker_color");
    style.visible_in_legend = bool_at(value, {"visible_in_legend"}, true, u"visible_in_legend");
    // Without an order key, the style keeps the default value that GroupStyle gives its order
    // member.
    if (const Record* order = record_find(value, "order")) {
        require_int(*order, u"order");
        // An order that fits no legend position cannot come from this program; the
        // nearest representable one keeps the entry last (or first) as stored.
        if (order->is_number_unsigned()) style.order = std::numeric_limits<int>::max();
        else style.order = static_cast<int>(std::clamp<long long>(order->get<long long>(), std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max()));
    }
    style.supergroup = optional_text_at(value, {"supergroup"}, u"supergroup");
    style.draw_line = bool_at(value, {"draw_line"}, true, u"draw_line");
    style.hide_point_symbol = bool_at(value, {"hide_point_symbol"}, false, u"hide_point_symbol");
    // Normalization runs last because it takes the whole style, so every field must already be
    // filled in. Callers should use the returned style's values rather than the raw record's.
    return normalized_group_style(std::move(style));
}

// Writes only the snake_case keys. legend_scheme_from_dict lists these same spellings first, so
// they take precedence over the camelCase alternatives it also accepts.
Record legend_scheme_to_dict(const LegendScheme& scheme)
{
    Record record = new_object(18);
    put(record, "id", text_record(scheme.id));
    put(record, "name", text_record(scheme.name));
    put(record, "classification_column", text_record(scheme.classification_column));
    put(record, "classification_mode", text_record(scheme.classification_mode));
    put(record, "source_scheme_id", optional_text_record(scheme.source_scheme_id));
    put(record, "supergroup_column", optional_text_record(scheme.supergroup_column));
    put(record, "categories", string_list(scheme.categories));
    put(record, "supergroups", string_list(scheme.supergroups));
    put(record, "detected_categories", string_list(scheme.detected_categories));
    put(record, "category_order", string_list(scheme.category_order));
    put(record, "supergroup_order", string_list(scheme.supergroup_order));
    Record styles = new_object(scheme.category_styles.size());
    for (const QString& key : sorted_keys(scheme.category_styles))
        put(styles, key.toStdString().c_str(), group_style_to_dict(scheme.category_styles.at(key)));
    put(record, "category_styles", std::move(styles));
    Record visibility = new_object(scheme.visibility_by_category.size());
    for (const QString& key : sorted_keys(scheme.visibility_by_category))
        put(visibility, key.toStdString().c_str(), scheme.visibility_by_category.at(key));
    put(record, "visibility_by_category", std::move(visibility));
    Record assignments = new_object(scheme.sample_group_assignments.size());
    // Entries are appended directly to the object's storage, which skips the search for an
    // existing key that a normal insert makes. In exchange, entries_in_id_order must yield each
    // sample id only once, as a repeated id would be written twice.
    auto& assignment_entries = assignments.get_ref<Record::object_t&>();
    for (auto& [sample_id, category] : entries_in_id_order(scheme.sample_group_assignments))
        assignment_entries.emplace_back(std::move(sample_id), text_record(*category));
    put(record, "sample_group_assignments", std::move(assignments));
    put(record, "is_default", scheme.is_default);
    put(record, "is_legacy_groups_scheme", scheme.is_legacy_groups_scheme);
    put(record, "created_at", text_record(scheme.created_at));
    put(record, "updated_at", text_record(scheme.updated_at));
    return record;
}

// Rebuilds a scheme, filling missing fields with defaults. The order of steps matters: the
// classification column and the sample assignments are read before the mode, because the mode may
// have to be inferred from them. fallback_id stands in for a missing id and also selects some
// defaults.
LegendScheme legend_scheme_from_dict(const Record& value, const QString& fallback_id)
{
    require_mapping(value, QStringLiteral("project.legend_schemes") + path_key(fallback_id));
    LegendScheme scheme;

    if (const Record* styles = record_find(value, "category_styles")) {
        require_mapping(*styles, u"category_styles");
        for (auto it = styles->begin(); it != styles->end(); ++it) {
            GroupStyle style = group_style_from_dict(it.value(), QString::fromStdString(it.key()));
            // Styles are filed under the group_name that comes out of normalization, not under the
            // key in the record. An entry stored as "A" with group_name "B" ends up under "B" if
            // normalization leaves that name alone. If two entries end with the same name, the
            // later one replaces the earlier.
            const QString key = style.group_name;
            scheme.category_styles[key] = std::move(style);
        }
    }

    scheme.classification_column = text_at(value, {"classification_column", "primaryColumn"},
                                           LEGACY_GROUP_CLASSIFICATION_COLUMN, u"legend_scheme.classification_column");

    if (const Record* assignments = lookup(value, {"sample_group_assignments", "sampleGroupAssignments"})) {
        require_mapping(*assignments, u"legend_scheme.sampleGroupAssignments");
        scheme.sample_group_assignments =
            assignments_from_record(*assignments, [](const Record& assigned, const std::string& sample_id) {
                return require_entry_string(assigned, u"legend_scheme.sampleGroupAssignments", sample_id);
            });
    }

    const Record* mode_value = lookup(value, {"classification_mode", "classificationMode"});
    // The mode is read leniently: a missing or non-string value becomes an empty string instead of
    // being rejected, and case and surrounding spaces are ignored in the comparison below.
    const QString mode = mode_value && mode_value->is_string() ? casefold(trim_text(record_string(*mode_value))) : QString();
    // A recognized mode is taken as stored. Otherwise it is inferred: a scheme that has sample
    // assignments, uses the legacy group column and was not loaded under the default scheme id
    // becomes manual; everything else becomes column. For example, a record with one assignment,
    // no mode and no column gets the legacy column as its fallback, and so is manual under any id
    // but the default one.
    if (mode == LEGEND_CLASSIFICATION_MANUAL || mode == LEGEND_CLASSIFICATION_COLUMN || mode == LEGEND_CLASSIFICATION_NONE)
        scheme.classification_mode = mode;
    else if (!scheme.sample_group_assignments.empty() &&
             scheme.classification_column == LEGACY_GROUP_CLASSIFICATION_COLUMN && fallback_id != DEFAULT_LEGEND_SCHEME_ID)
        scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    else
        scheme.classification_mode = LEGEND_CLASSIFICATION_COLUMN;

    scheme.id = text_at(value, {"id"}, fallback_id, u"legend_scheme.id");
    scheme.name = text_at(value, {"name"}, QStringLiteral("Groups"), u"legend_scheme.name");
    scheme.source_scheme_id =
        optional_text_at(value, {"source_scheme_id", "sourceSchemeId"}, u"legend_scheme.source_scheme_id");
    scheme.supergroup_column =
        optional_text_at(value, {"supergroup_column", "superGroupColumn"}, u"legend_scheme.supergroup_column");
    // When categories is missing, the detected categories take its place. They are also read into
    // their own field below, so such a record fills both lists with the same texts.
    scheme.categories = text_list_at(value, {"categories", "detected_categories"}, u"legend_scheme.categories",
                                     u"legend_scheme.categories[]");
    scheme.supergroups = text_list_at(value, {"supergroups", "superGroups"}, u"legend_scheme.supergroups",
                                      u"legend_scheme.superGroups[]");
    scheme.detected_categories = text_list_at(value, {"detected_categories"}, u"legend_scheme.detected_categories",
                                              u"legend_scheme.detected_categories[]");
    scheme.category_order = text_list_at(value, {"category_order", "categoryOrder"}, u"legend_scheme.category_order",
                                         u"legend_scheme.category_order[]");
    scheme.supergroup_order = text_list_at(value, {"supergroup_order", "superGroupOrder"},
                                           u"legend_scheme.supergroup_order", u"legend_scheme.superGroupOrder[]");

    if (const Record* visibility = lookup(value, {"visibility_by_category", "visibilityByCategory"})) {
        require_mapping(*visibility, u"legend_scheme.visibility_by_category");
        // Only the categories named in the record get an entry; none are added for the other
        // categories of the scheme.
        for (auto it = visibility->begin(); it != visibility->end(); ++it) {
            scheme.visibility_by_category[QString::fromStdString(it.key())] =
                require_entry_bool(it.value(), u"legend_scheme.visibilityByCategory", it.key());
        }
    }

    // Both flags default to true only when the scheme is loaded under the default id. The test
    // uses fallback_id, not the id stored in the record, and an explicit flag in the record
    // overrides it.
    const bool default_flag = fallback_id == DEFAULT_LEGEND_SCHEME_ID;
    scheme.is_default = bool_at(value, {"is_default", "isDefault"}, default_flag, u"legend_scheme.is_default");
    scheme.is_legacy_groups_scheme = bool_at(value, {"is_legacy_groups_scheme", "isLegacyGroupsScheme"}, default_flag,
                                             u"legend_scheme.is_legacy_groups_scheme");
    scheme.created_at = text_at(value, {"created_at", "createdAt"}, QString(), u"legend_scheme.created_at");
    scheme.updated_at = text_at(value, {"updated_at", "updatedAt"}, QString(), u"legend_scheme.updated_at");
    return scheme;
}

Record saved_legend_to_dict(const SavedLegend& saved)
{
    Record record = new_object(8);
    put(record, "id", text_record(saved.id));
    put(record, "name", text_record(saved.name));
    // The same scheme is written under both spellings. Keep the two in step:
    // saved_legend_from_dict takes legend_scheme first, so a change made only to legendScheme
    // would be lost on reading.
    put(record, "legend_scheme", legend_scheme_to_dict(saved.legend_scheme));
    put(record, "legendScheme", legend_scheme_to_dict(saved.legend_scheme));
    put(record, "sourceDiagramId", text_record(saved.source_diagram_id));
    put(record, "sourceContextType", text_record(saved.source_context_type));
    put(record, "createdAt", text_record(saved.created_at));
    put(record, "updatedAt", text_record(saved.updated_at));
    return record;
}

SavedLegend saved_legend_from_dict(const Record& value, const QString& fallback_id)
{
    require_mapping(value, QStringLiteral("project.saved_legends") + path_key(fallback_id));
    SavedLegend saved;
    const Record* scheme = lookup(value, {"legend_scheme", "legendScheme"});
    // A missing scheme is read as an empty object, which gives a scheme made entirely of defaults.
    // Its fallback id is derived from the legend's own: for "x" it is "x-scheme".
    saved.legend_scheme = legend_scheme_from_dict(scheme ? *scheme : Record::object(), fallback_id + QStringLiteral("-scheme"));
    saved.id = text_at(value, {"id"}, fallback_id, u"saved_legend.id");
    // The scheme has to be read before this line, since a legend without a name takes the
    // scheme's. If the scheme has no name either, the result is "Groups".
    saved.name = text_at(value, {"name"}, saved.legend_scheme.name, u"saved_legend.name");
    saved.source_diagram_id = text_at(value, {"sourceDiagramId", "source_diagram_id"}, QString(), u"saved_legend.sourceDiagramId");
    saved.source_context_type =
        text_at(value, {"sourceContextType", "source_context_type"}, QString(), u"saved_legend.sourceContextType");
    // The two timestamps are read only in the camelCase spelling that saved_legend_to_dict writes,
    // whereas a legend scheme accepts both spellings. A missing one becomes an empty string.
    saved.created_at = text_at(value, {"createdAt"}, QString(), u"saved_legend.createdAt");
    saved.updated_at = text_at(value, {"updatedAt"}, QString(), u"saved_legend.updatedAt");
    return saved;
}

}  // namespace varonite
