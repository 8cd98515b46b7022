// The repair steps that bring any project into the shape the program expects.

#include "core/ids.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>

namespace varonite {

// The order matters. The default scheme is synchronised before the migration so that a saved
// legend can match it. The migration precedes the name repair because migrated schemes take the
// names of their saved legends and may collide with existing ones.
void Project::ensure_project_model_defaults()
{
    ensure_sample_filter_presets();
    ensure_project_style();
    sync_default_legend_scheme();
    migrate_saved_legends_to_schemes();
    repair_duplicate_legend_scheme_names();
    ensure_default_diagram_instances();
    ensure_hydro_diagram_filter_isolation();
}

// --- sample filter definitions ----------------------------------------------------

namespace {

// Expects taken_folded to hold case-folded names, and leaves adding the result to the caller. If
// "basalt" is taken, "Basalt" becomes "Basalt (2)", and if that is taken too, "Basalt (3)".
QString unique_name(const QString& base, const QSet<QString>& taken_folded)
{
    QString candidate = base;
    int n = 2;
    while (taken_folded.contains(casefold(candidate))) candidate = base + QStringLiteral(" (%1)").arg(n++);
    return candidate;
}

// Definitions are stored with the filters switched on, so two configurations that differ just in
// that switch compare equal when a match is sought. The second normalisation covers the change
// made after the first.
SampleFilterConfig stored_config(const SampleFilterConfig& config)
{
    const SampleFilterConfig n = config.normalized();
    SampleFilterConfig result = n;
    result.filters_enabled = true;
    return result.normalized();
}

// A missing value, or one that truth_value rejects, gives an empty string; other kinds than
// strings are converted to text.
QString record_id_text(const Record* value)
{
    if (!value || !truth_value(*value)) return QString();
    return value->is_string() ? record_string(*value) : to_text(*value);
}

}  // namespace

// Works in three stages: rebuild the definitions, settle the active one, then repair the local
// filter of each tab. The later stages look ids up in the rebuilt map and may add definitions to
// it, so the map must be replaced first.
void Project::ensure_sample_filter_presets()
{
    SampleFilterPresetMap rebuilt;
    QSet<QString> taken;
    for (const auto& [key, value] : sample_filter_presets) {
        const SampleFilterPreset n = value.normalized();
        // A definition without an id takes its trimmed map key. It is dropped if that is empty as
        // well, or if it has no name. When two entries end up with the same id, the later one
        // stays.
        const QString id = n.id.isEmpty() ? trim_text(key) : n.id;
        if (id.isEmpty() || n.name.isEmpty()) continue;
        const QString name = unique_name(n.name, taken);
        taken.insert(casefold(name));
        rebuilt[id] = SampleFilterPreset{id, name, stored_config(n.config), n.description, n.citation, false};
    }
    sample_filter_presets = std::move(rebuilt);

    std::optional<QString> active;
    if (active_sample_filter_preset_id) {
        const QString t = trim_text(*active_sample_filter_preset_id);
        if (!t.isEmpty()) active = t;
    }
    const bool resolvable =
        active && (sample_filter_presets.find(*active) != sample_filter_presets.end() || is_builtin_sample_filter_id(active));
    if (!resolvable) {
        // The active id leads nowhere, so the project-wide configuration is turned into a
        // definition. That definition becomes active only if the filters were enabled; otherwise
        // the project ends up with no active filter.
        const auto migrated =
            _migrate_filter_config_to_definition(sample_filter_config, QStringLiteral("Filtro migrado del proyecto"));
        if (sample_filter_config.normalized().filters_enabled)
            active = migrated;
        else
            active.reset();
        // A disabled configuration now lives on as a definition, so the project-wide copy is
        // emptied. An enabled one is left in place beside its active definition.
        if (migrated && !active) sample_filter_config = SampleFilterConfig{};
    }
    active_sample_filter_preset_id = active;

    for (auto& [instance_id, instance] : diagram_instances) {
        if (diagram_instance_is_view(*instance)) continue;
        // Edits go to a copy that is written back at the end of the loop body, so each continue
        // below leaves the tab's config untouched.
        Record config = instance->config.is_object() ? instance->config : Record::object();
        if (!is_set(record_find(config, USE_LOCAL_SAMPLE_FILTER_KEY))) continue;
        const QString local_id = trim_text(record_id_text(record_find(config, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY)));
        // A local id that still resolves needs no repair. From here on the tab wants a local
        // filter but names no known definition, so its stored configuration is the source for
        // recovery.
        if (sample_filter_definition(*this, local_id)) continue;
        const Record* stored = record_find(config, LOCAL_SAMPLE_FILTER_CONFIG_KEY);
        const SampleFilterConfig local = stored ? sample_filter_config_from_dict(*stored) : SampleFilterConfig{};
        if (!local.has_active_filter() && local.defined_filters().empty()) continue;
        const QString label = instance->name.isEmpty() ? instance->diagram_type : instance->name;
        const auto migrated =
            _migrate_filter_config_to_definition(local, QString::fromUtf16(u"Filtro migrado \u2014 ") + label);
        // An enabled local filter is simply pointed at its definition.
        if (migrated && local.normalized().filters_enabled) {
            config[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = *migrated;
        } else if (migrated) {
            // A disabled local filter must not start filtering through the migration. Its
            // definition is therefore remembered under the "last" key instead of being selected,
            // and the stored configuration is emptied.
            config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
            config[LAST_LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = *migrated;
            config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(SampleFilterConfig{});
        }
        instance->config = std::move(config);
    }
}

// Returns the id of a definition holding this configuration, adding one if necessary, or nullopt
// when there is neither a defined filter nor a scientific predicate to keep.
std::optional<QString> Project::_migrate_filter_config_to_definition(const SampleFilterConfig& config,
                                                                     const QString& suggested_name)
{
    const SampleFilterConfig to_store = stored_config(config);
    if (to_store.defined_filters().empty() && to_store.scientific_predicate_id.isEmpty()) return std::nullopt;
    // An equal configuration is reused whatever its name. Two tabs with the same local filter thus
    // share one definition, and the second suggested name goes unused. New ids are random, so this
    // comparison, not the id, is what prevents duplicates when the repair runs again.
    for (const auto& [key, preset] : sample_filter_presets)
        if (preset.config.normalized() == to_store) return preset.id;
    QSet<QString> taken;
    for (const auto& [key, preset] : sample_filter_presets) taken.insert(casefold(preset.name));
    QString base = trim_text(suggested_name);
    if (base.isEmpty()) base = QStringLiteral("Filtro migrado");
    const QString name = unique_name(base, taken);
    const QString id = prefixed_random_id(QStringLiteral("filter-"));
    sample_filter_presets[id] = SampleFilterPreset{
        id, name, to_store,
        QString::fromUtf16(u"Configuraci\u00f3n recuperada autom\u00e1ticamente del sistema de filtros anterior."),
        QString(), false};
    return id;
}

// --- project style, default tabs and hydrochemistry filters -------------------------------

ProjectStyle& Project::ensure_project_style()
{
    auto it = styles.find(DEFAULT_PROJECT_STYLE_ID);
    // An entry whose diagram_style is null counts as missing and is replaced whole, including its
    // name and export settings. This keeps the returned style's pointer non-null.
    if (it != styles.end() && it->second.diagram_style) return it.value();
    styles[DEFAULT_PROJECT_STYLE_ID] = ProjectStyle();
    return styles.find(DEFAULT_PROJECT_STYLE_ID).value();
}

void Project::ensure_default_diagram_instances()
{
    // The standard tabs are added only to a project without any tab; a project that has even one
    // is left as it is.
    if (!diagram_instances.empty()) return;
    for (const FixedDiagramInstanceType& type : fixed_diagram_instance_types()) {
        DiagramInstance instance;
        instance.id = type.instance_id;
        instance.name = type.name;
        instance.diagram_type = type.diagram_type;
        instance.dataset_scope_mode = DATASET_SCOPE_ALL_ACTIVE;
        // The id is copied because the right side of the assignment below is evaluated first and
        // moves the instance away, so instance.id could no longer serve as the key.
        const QString id = instance.id;
        diagram_instances[id] = make_diagram_instance(std::move(instance));
    }
}

// Gives each hydrochemistry tab its own filter setting once, and records this with a version
// marker so that later runs leave the tab alone.
void Project::ensure_hydro_diagram_filter_isolation()
{
    for (auto& [id, instance] : diagram_instances) {
        if (!hydro_diagram_types().contains(instance->diagram_type)) continue;
        if (diagram_instance_is_view(*instance)) continue;
        Record config = instance->config.is_object() ? instance->config : Record::object();
        // The marker counts as set when it is 1, 1.0 or true. Any other value, such as the text
        // "1", lets the step run and is then overwritten with the number 1.
        if (const Record* marker = record_find(config, HYDRO_FILTER_ISOLATION_VERSION_KEY);
            marker && ((marker->is_number() && marker->get<double>() == 1.0) ||
                       (marker->is_boolean() && marker->get<bool>())))
            continue;
        // Tests for presence, not for truth: a tab that already stores false keeps that choice and
        // just receives the marker. A tab without the key starts with an empty local filter.
        if (!record_find(config, USE_LOCAL_SAMPLE_FILTER_KEY)) {
            config[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
            config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(SampleFilterConfig{});
        }
        config[HYDRO_FILTER_ISOLATION_VERSION_KEY.toStdString()] = 1;
        instance->config = std::move(config);
    }
}

// --- legend schemes -----------------------------------------------------------------

LegendSchemePtr Project::sync_default_legend_scheme()
{
    // Holds pointers into group_styles, which stay valid because this method does not modify that
    // map.
    std::vector<const GroupStyle*> ordered;
    ordered.reserve(group_styles.size());
    for (const auto& [name, style] : group_styles) ordered.push_back(&style);
    // Sorts by order, then by case-folded name. "basalt" with order 1, "Andesite" with order 1 and
    // "Rhyolite" with order 0 come out as Rhyolite, Andesite, basalt.
    std::stable_sort(ordered.begin(), ordered.end(), [](const GroupStyle* a, const GroupStyle* b) {
        if (a->order != b->order) return a->order < b->order;
        return code_point_less(casefold(a->group_name), casefold(b->group_name));
    });
    auto it = legend_schemes.find(DEFAULT_LEGEND_SCHEME_ID);
    LegendSchemePtr scheme;
    if (it == legend_schemes.end()) {
        LegendScheme fresh;
        fresh.id = DEFAULT_LEGEND_SCHEME_ID;
        fresh.name = QStringLiteral("Groups");
        fresh.is_default = true;
        fresh.is_legacy_groups_scheme = true;
        scheme = make_legend_scheme(std::move(fresh));
        legend_schemes[DEFAULT_LEGEND_SCHEME_ID] = scheme;
    } else {
        // An existing scheme is updated in place, so holders of its shared pointer see the new
        // contents. Its name is not reset.
        scheme = it->second;
    }
    QStringList categories;
    QStringList supergroups;
    GroupStyleMap styles_copy;
    OrderedMap<QString, bool> visibility;
    for (const GroupStyle* style : ordered) {
        categories.append(style->group_name);
        // Each supergroup is listed once, at the position of its first group in the sorted order;
        // groups without one add nothing.
        if (style->supergroup && !style->supergroup->isEmpty() && !supergroups.contains(*style->supergroup))
            supergroups.append(*style->supergroup);
        styles_copy[style->group_name] = normalized_group_style(*style);
        visibility[style->group_name] = style->visible_in_legend;
    }
    // From here the scheme is overwritten from group_styles. A change made directly to its
    // categories, order, styles or visibility lasts only until the next synchronisation, so such
    // changes belong in group_styles.
    scheme->classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
    scheme->classification_mode = LEGEND_CLASSIFICATION_COLUMN;
    scheme->source_scheme_id.reset();
    scheme->is_default = true;
    scheme->is_legacy_groups_scheme = true;
    scheme->detected_categories = categories;
    scheme->categories = categories;
    scheme->category_order = categories;
    scheme->supergroups = supergroups;
    scheme->supergroup_order = supergroups;
    scheme->category_styles = std::move(styles_copy);
    scheme->visibility_by_category = std::move(visibility);
    return scheme;
}

namespace {

// Compares the name without regard to case, the classification column, the sample assignments and
// the category styles. Differences elsewhere, for example in visibility, do not prevent a match.
bool saved_matches_scheme(const SavedLegend& saved, const LegendScheme& scheme)
{
    if (casefold(scheme.name) != casefold(saved.name)) return false;
    if (scheme.classification_column != saved.legend_scheme.classification_column) return false;
    if (!same_entries(scheme.sample_group_assignments, saved.legend_scheme.sample_group_assignments)) return false;
    return legend_scheme_to_config(scheme)["category_styles"] ==
           legend_scheme_to_config(saved.legend_scheme)["category_styles"];
}

// Schemes whose keys agree count as having the same name: " Rocks " and "rocks" both give "rocks".
QString name_key(const QString& name) { return casefold(trim_text(name)); }

}  // namespace

// Returns, for each saved legend id, the id of the scheme that now represents it, whether that
// scheme was found or created. The saved legends themselves stay in place.
OrderedMap<QString, QString> Project::migrate_saved_legends_to_schemes()
{
    OrderedMap<QString, QString> migrated;
    for (const auto& [saved_id, saved] : saved_legends) {
        QString found;
        for (const auto& [id, scheme] : legend_schemes)
            if (saved_matches_scheme(*saved, *scheme)) {
                found = scheme->id;
                break;
            }
        if (!found.isEmpty()) {
            migrated[saved->id] = found;
            continue;
        }
        // The id is derived from the saved legend's id, so repeated runs arrive at the same one.
        const QString id =
            stable_project_id(QStringLiteral("legend-scheme"), {QStringLiteral("migrated-saved-legend"), saved->id});
        migrated[saved->id] = id;
        // A scheme migrated earlier may have been edited since and no longer match its saved
        // legend. It is kept, as cloning again would discard those edits.
        if (legend_schemes.find(id) != legend_schemes.end()) continue;
        LegendScheme scheme = clone_legend_scheme(saved->legend_scheme, id, saved->name);
        // The synchronisation with group_styles serves the default scheme alone, so a migrated
        // copy based on the group column is switched to manual classification.
        if (scheme.classification_column == LEGACY_GROUP_CLASSIFICATION_COLUMN)
            scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
        LegendSchemePtr stored = make_legend_scheme(std::move(scheme));
        legend_schemes[id] = stored;
        update_legend_scheme_categories_for_scheme(*this, *stored);
    }
    return migrated;
}

Record Project::_legend_scheme_equivalence_payload(const LegendScheme& scheme)
{
    Record payload = legend_scheme_to_config(scheme);
    // Identity, name and timestamps do not count as content. Leaving out source_scheme_id also
    // means that references redirected by an earlier merge cannot change the outcome of a later
    // comparison.
    for (const char* key : {"id", "name", "source_scheme_id", "created_at", "updated_at"}) payload.erase(key);
    return payload;
}

// Handles both spellings of the key and changes a value only if it is a string equal to the old
// id. Absent keys are not added.
void Project::_replace_local_legend_source_reference(Record& config, const QString& old_id, const QString& new_id)
{
    if (!config.is_object()) return;
    auto it = config.find("localLegendScheme");
    if (it == config.end() || !it->is_object()) return;
    const std::string old_text = old_id.toStdString();
    for (const char* key : {"source_scheme_id", "sourceSchemeId"}) {
        auto entry = it->find(key);
        if (entry != it->end() && entry->is_string() && entry->get_ref<const std::string&>() == old_text)
            *entry = new_id;
    }
}

// Redirects the scheme references held by the project, its schemes, saved legends, tabs and Views.
// A new field that stores a scheme id has to be added here, or it will keep naming a scheme that a
// merge has removed.
void Project::_replace_legend_scheme_reference(const QString& old_id, const QString& new_id)
{
    if (active_legend_scheme_id == old_id) active_legend_scheme_id = new_id;
    for (auto& [id, scheme] : legend_schemes)
        if (scheme->source_scheme_id && *scheme->source_scheme_id == old_id) scheme->source_scheme_id = new_id;
    for (auto& [id, saved] : saved_legends)
        if (saved->legend_scheme.source_scheme_id && *saved->legend_scheme.source_scheme_id == old_id)
            saved->legend_scheme.source_scheme_id = new_id;
    for (auto& [id, instance] : diagram_instances) {
        if (instance->specific_legend_scheme_id && *instance->specific_legend_scheme_id == old_id)
            instance->specific_legend_scheme_id = new_id;
        if (instance->legend_scheme_id == old_id) instance->legend_scheme_id = new_id;
        _replace_local_legend_source_reference(instance->config, old_id, new_id);
    }
    // A View names the scheme it was saved under too: a merged-away id would leave it
    // pointing at nothing.
    for (auto& [id, view] : views) {
        _replace_local_legend_source_reference(view->diagram_config, old_id, new_id);
        if (view->effective_legend_scheme_id == old_id) view->effective_legend_scheme_id = new_id;
    }
}

// Merges schemes with the same name and content, then renames those with the same name but
// different content. Given A, B and C all named "Rocks", with B equal to A and C different, B is
// merged into A and C becomes "Rocks (2)". The first map gives old id to surviving id, the second
// gives scheme id to new name.
std::pair<OrderedMap<QString, QString>, OrderedMap<QString, QString>> Project::repair_duplicate_legend_scheme_names()
{
    OrderedMap<QString, QString> consolidated;
    OrderedMap<QString, QString> renamed;
    QHash<QString, int> insertion_order;
    int position = 0;
    OrderedMap<QString, std::vector<LegendSchemePtr>> groups;
    for (const auto& [id, scheme] : legend_schemes) {
        insertion_order.insert(id, position++);
        groups[name_key(scheme->name)].push_back(scheme);
    }
    bool any_duplicate = false;
    for (const auto& [key, members] : groups)
        if (members.size() >= 2) any_duplicate = true;
    if (!any_duplicate) return {consolidated, renamed};
    const QString active = active_legend_scheme_id;
    // The active scheme comes first, then insertion order. With X, Y and Z inserted in that order
    // and Y active, the result is Y, X, Z. The first member always becomes a representative, so
    // the active scheme is never merged away and keeps its name.
    auto ordering = [&](const LegendSchemePtr& a, const LegendSchemePtr& b) {
        const bool a_inactive = a->id != active;
        const bool b_inactive = b->id != active;
        if (a_inactive != b_inactive) return !a_inactive;
        return insertion_order.value(a->id, 0) < insertion_order.value(b->id, 0);
    };
    std::vector<std::vector<LegendSchemePtr>> rename_groups;
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::vector<LegendSchemePtr> ordered = members;
        std::stable_sort(ordered.begin(), ordered.end(), ordering);
        std::vector<LegendSchemePtr> representatives;
        std::vector<Record> payloads;
        for (const LegendSchemePtr& candidate : ordered) {
            const Record payload = _legend_scheme_equivalence_payload(*candidate);
            // The value payloads.size() stands for no match. The vectors payloads and
            // representatives grow together, so one index serves both.
            size_t match = payloads.size();
            for (size_t i = 0; i < payloads.size(); ++i)
                if (same_record_content(payloads[i], payload)) {
                    match = i;
                    break;
                }
            if (match == payloads.size()) {
                representatives.push_back(candidate);
                payloads.push_back(payload);
                continue;
            }
            const QString old_id = candidate->id;
            const QString new_id = representatives[match]->id;
            consolidated[old_id] = new_id;
            // References are redirected before the erase, so none of them names a removed scheme.
            // The candidate itself stays alive through the shared pointers in ordered and groups.
            _replace_legend_scheme_reference(old_id, new_id);
            legend_schemes.erase(old_id);
        }
        if (representatives.size() > 1) rename_groups.push_back(representatives);
    }
    // Collected after all merges, so names freed by them are available, and covering every scheme,
    // not just the duplicates. If another scheme is already called "Rocks (2)", the next duplicate
    // of "Rocks" becomes "Rocks (3)".
    QSet<QString> occupied;
    for (const auto& [id, scheme] : legend_schemes) occupied.insert(name_key(scheme->name));
    for (std::vector<LegendSchemePtr> group : rename_groups) {
        std::vector<LegendSchemePtr> survivors;
        for (const LegendSchemePtr& s : group)
            if (legend_schemes.find(s->id) != legend_schemes.end()) survivors.push_back(s);
        if (survivors.size() < 2) continue;
        std::stable_sort(survivors.begin(), survivors.end(), ordering);
        // The first survivor gives the base name and is not renamed itself. If its name is blank,
        // the others become "Legend (2)", "Legend (3)" and so on.
        QString base = trim_text(survivors.front()->name);
        if (base.isEmpty()) base = QStringLiteral("Legend");
        for (size_t i = 1; i < survivors.size(); ++i) {
            int suffix = 2;
            QString candidate = base + QStringLiteral(" (%1)").arg(suffix);
            while (occupied.contains(casefold(candidate))) candidate = base + QStringLiteral(" (%1)").arg(++suffix);
            survivors[i]->name = candidate;
            // Each new name is reserved at once, because the suffix restarts at 2 for the next
            // member.
            occupied.insert(casefold(candidate));
            renamed[survivors[i]->id] = candidate;
        }
    }
    return {consolidated, renamed};
}

}  // namespace varonite
