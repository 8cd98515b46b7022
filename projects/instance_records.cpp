// Diagram instance, View and project style records, the interface state and the
// diagram states section, and the readers of the keyed sections.

#include "projects/project_sections.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/legend_operations.h"
#include "core/project_instances.h"
#include "core/table_filters.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "platform/thread_parts.h"
#include "projects/project_values.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>
#include <vector>

namespace varonite {

namespace {

inline Record text_record(const QString& text) { return Record(text.toStdString()); }

Record string_list(const QStringList& texts)
{
    Record list = Record::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}

QString text_at(const Record& record, std::initializer_list<const char*> keys, const QString& fallback, QStringView path)
{
    const Record* value = first_present(record, keys);
    return value ? require_string(*value, path) : fallback;
}

std::optional<QString> optional_text_at(const Record& record, std::initializer_list<const char*> keys, QStringView path)
{
    const Record* value = first_present(record, keys);
    return value ? optional_string(*value, path) : std::nullopt;
}

QStringList text_list(const Record* value, const QString& path)
{
    QStringList texts;
    if (!value) return texts;
    require_list(*value, path);
    const QString element_path = path + QStringLiteral("[]");
    const auto& elements = value->get_ref<const Record::array_t&>();
    // A View's million ids are made side by side, a stretch each; a failure is the one
    // of the first element that fails, as read in turn (the first stretch's that fails).
    texts.resize(static_cast<qsizetype>(elements.size()));
    QString* const made = texts.data();
    run_in_stretches(elements.size(), stretches_for(elements.size(), 32768), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) made[i] = require_string(elements[i], element_path);
    });
    return texts;
}

QStringList text_list_at(const Record& record, std::initializer_list<const char*> keys, const QString& path)
{
    return text_list(first_present(record, keys), path);
}

Record free_record_at(const Record& record, std::initializer_list<const char*> keys, QStringView path)
{
    const Record* value = first_present(record, keys);
    if (!value) return Record::object();
    Record kept = kept_record(require_mapping(*value, path));
    sanitize_json_in_place(kept);
    return kept;
}

template <typename Map>
std::vector<QString> sorted_keys(const Map& map)
{
    std::vector<QString> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return keys;
}

// An integer value that is no boolean, held within [low, high]; other kinds give nothing.
std::optional<long long> integer_within(const Record* value, long long low, long long high)
{
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) return high;
    return std::clamp(value->get<long long>(), low, high);
}

// The stored form of the table's filter configuration, normalised by its own rules.
Record stored_table_filters(const Record& stored)
{
    return TableFilterConfig::from_dict(stored.is_object() ? stored : Record::object()).to_dict();
}

std::atomic<TableFilterNormalizer> g_table_filter_normalizer{&stored_table_filters};

}  // namespace

// --- diagram instances --------------------------------------------------------

Record diagram_instance_to_dict(const DiagramInstance& instance)
{
    Record record = new_object(14);
    put(record, "id", text_record(instance.id));
    put(record, "name", text_record(instance.name));
    put(record, "diagram_type", text_record(instance.diagram_type));
    put(record, "legend_mode", text_record(normalize_legend_mode(std::optional<QString>(instance.legend_mode))));
    put(record, "specific_legend_scheme_id",
        instance.specific_legend_scheme_id ? text_record(*instance.specific_legend_scheme_id) : Record(nullptr));
    put(record, "style_id", text_record(instance.style_id));
    put(record, "config", sanitize_json_object(instance.config));
    put(record, "dataset_ids", string_list(instance.dataset_ids));
    put(record, "dataset_scope_mode", text_record(normalize_dataset_scope_mode(instance.dataset_scope_mode)));
    put(record, "filters", sanitize_json_object(instance.filters));
    put(record, "hidden_sample_ids", string_list(instance.hidden_sample_ids));
    Record local = Record::array();
    for (const DatasetPtr& dataset : instance.local_datasets)
        if (dataset) local.push_back(dataset_to_dict(*dataset));
    put(record, "localDatasets", std::move(local));
    put(record, "createdAt", text_record(instance.created_at));
    put(record, "updatedAt", text_record(instance.updated_at));
    return record;
}

DiagramInstance diagram_instance_from_dict(const Record& value, const QString& fallback_id)
{
    require_mapping(value, QStringLiteral("project.diagram_instances") + path_key(fallback_id));
    DiagramInstance instance;
    instance.config = free_record_at(value, {"config"}, u"diagram_instance.config");

    const Record* scope = first_present(value, {"dataset_scope_mode", "datasetScopeMode"});
    if (!scope || scope->is_null()) {
        const bool view_like = is_set(record_find(instance.config, "isViewDiagram")) ||
                               is_set(record_find(instance.config, "sourceViewId")) ||
                               is_set(record_find(instance.config, "isIndependentDiagramCopy"));
        instance.dataset_scope_mode = view_like ? DATASET_SCOPE_PINNED : DATASET_SCOPE_ALL_ACTIVE;
    } else {
        instance.dataset_scope_mode = normalize_dataset_scope_mode(*scope);
    }

    instance.id = text_at(value, {"id"}, fallback_id, u"diagram_instance.id");
    instance.name = text_at(value, {"name"}, fallback_id, u"diagram_instance.name");
    instance.diagram_type = text_at(value, {"diagram_type", "diagramType", "type"}, QString(), u"diagram_instance.diagram_type");
    instance.legend_mode = normalize_legend_mode(first_present(value, {"legend_mode", "legendMode"}));
    instance.specific_legend_scheme_id = optional_text_at(value, {"specific_legend_scheme_id", "specificLegendSchemeId"},
                                                          u"diagram_instance.specific_legend_scheme_id");
    instance.legend_scheme_id = text_at(value, {"legend_scheme_id"}, DEFAULT_LEGEND_SCHEME_ID, u"diagram_instance.legend_scheme_id");
    instance.style_id = text_at(value, {"style_id"}, DEFAULT_PROJECT_STYLE_ID, u"diagram_instance.style_id");
    instance.dataset_ids = text_list_at(value, {"dataset_ids"}, QStringLiteral("diagram_instance.dataset_ids"));
    instance.filters = free_record_at(value, {"filters"}, u"diagram_instance.filters");
    instance.hidden_sample_ids = text_list_at(value, {"hidden_sample_ids"}, QStringLiteral("diagram_instance.hidden_sample_ids"));
    if (const Record* local = record_find(value, "localDatasets")) {
        require_list(*local, u"diagram_instance.localDatasets");
        long long position = 0;
        for (const Record& element : *local) instance.local_datasets.push_back(make_dataset(dataset_from_dict(element, position++)));
    }
    instance.created_at = text_at(value, {"createdAt"}, QString(), u"diagram_instance.createdAt");
    instance.updated_at = text_at(value, {"updatedAt"}, QString(), u"diagram_instance.updatedAt");
    return instance;
}

// --- Views --------------------------------------------------------------------

Record view_to_dict(const View& view)
{
    Record record = new_object(21);
    put(record, "id", text_record(view.id));
    put(record, "name", text_record(view.name));
    put(record, "view_type", text_record(view.view_type));
    put(record, "source_diagram_instance_id", text_record(view.source_diagram_instance_id));
    put(record, "diagram_type", view.diagram_type ? text_record(*view.diagram_type) : Record(nullptr));
    put(record, "diagram_name", text_record(view.diagram_name));
    put(record, "legend_mode", text_record(normalize_legend_mode(std::optional<QString>(view.legend_mode))));
    put(record, "effective_legend_scheme_id", text_record(view.effective_legend_scheme_id));
    put(record, "style_id", text_record(view.style_id));
    put(record, "diagram_config", sanitize_json_object(view.diagram_config));
    put(record, "active_dataset_ids", string_list(view.active_dataset_ids));
    put(record, "active_sheet_ids", string_list(view.active_sheet_ids));
    put(record, "filters", sanitize_json_object(view.filters));
    put(record, "hidden_sample_ids", string_list(view.hidden_sample_ids));
    put(record, "visible_sample_ids_at_save", string_list(view.visible_sample_ids_at_save));
    put(record, "added_sample_ids", string_list(view.added_sample_ids));
    put(record, "dynamic_recipe", sanitize_json_object(view.dynamic_recipe));
    put(record, "created_at", text_record(view.created_at));
    put(record, "updated_at", text_record(view.updated_at));
    put(record, "notes", text_record(view.notes));
    if (view.view_type == QStringLiteral("static")) put(record, "static_sample_ids", string_list(view.static_sample_ids));
    return record;
}

View view_from_dict(const Record& value, const QString& fallback_id)
{
    require_mapping(value, QStringLiteral("project.views") + path_key(fallback_id));
    View view;
    view.view_type = text_at(value, {"view_type", "viewType"}, QStringLiteral("dynamic"), u"view.view_type");
    const Record* visible = first_present(value, {"visible_sample_ids_at_save", "visibleSampleIdsAtSave", "visible_sample_ids"});
    const Record* statics = first_present(value, {"static_sample_ids", "staticSampleIds", "visible_sample_ids"});
    // An older static View kept its members only as the visible ids at save.
    if (!statics && view.view_type == QStringLiteral("static")) statics = visible;

    view.id = text_at(value, {"id"}, fallback_id, u"view.id");
    view.name = text_at(value, {"name"}, fallback_id, u"view.name");
    view.source_diagram_instance_id =
        text_at(value, {"source_diagram_instance_id", "sourceDiagramInstanceId", "diagram_instance_id"}, QString(),
                u"view.source_diagram_instance_id");
    view.diagram_type = optional_text_at(value, {"diagram_type", "diagramType"}, u"view.diagram_type");
    view.diagram_name = text_at(value, {"diagram_name", "diagramName"}, QString(), u"view.diagram_name");
    view.legend_mode = normalize_legend_mode(first_present(value, {"legend_mode", "legendMode"}));
    view.effective_legend_scheme_id =
        text_at(value, {"effective_legend_scheme_id", "effectiveLegendSchemeId", "legend_scheme_id"},
                DEFAULT_LEGEND_SCHEME_ID, u"view.effective_legend_scheme_id");
    view.style_id = text_at(value, {"style_id", "styleId"}, DEFAULT_PROJECT_STYLE_ID, u"view.style_id");
    view.diagram_config = free_record_at(value, {"diagram_config", "diagramConfig"}, u"view.diagram_config");
    view.active_dataset_ids =
        text_list_at(value, {"active_dataset_ids", "activeDatasetIds", "dataset_ids"}, QStringLiteral("view.active_dataset_ids"));
    view.active_sheet_ids = text_list_at(value, {"active_sheet_ids", "activeSheetIds"}, QStringLiteral("view.active_sheet_ids"));
    view.filters = free_record_at(value, {"filters"}, u"view.filters");
    view.hidden_sample_ids =
        text_list_at(value, {"hidden_sample_ids", "hiddenSampleIds"}, QStringLiteral("view.hidden_sample_ids"));
    view.visible_sample_ids_at_save = text_list(visible, QStringLiteral("view.visible_sample_ids_at_save"));
    view.static_sample_ids = text_list(statics, QStringLiteral("view.static_sample_ids"));
    view.added_sample_ids = text_list_at(value, {"added_sample_ids", "addedSampleIds"}, QStringLiteral("view.added_sample_ids"));
    view.dynamic_recipe = free_record_at(value, {"dynamic_recipe", "dynamicRecipe", "recipe"}, u"view.dynamic_recipe");
    view.created_at = text_at(value, {"created_at", "createdAt"}, QString(), u"view.created_at");
    view.updated_at = text_at(value, {"updated_at", "updatedAt"}, QString(), u"view.updated_at");
    view.notes = text_at(value, {"notes"}, QString(), u"view.notes");
    view.complete();
    return view;
}

// --- project styles -------------------------------------------------------------

Record project_style_to_dict(const ProjectStyle& style)
{
    Record record = new_object(4);
    put(record, "id", text_record(style.id));
    put(record, "name", text_record(style.name));
    put(record, "diagram_style", style.diagram_style ? style.diagram_style->to_dict() : DiagramStyle().to_dict());
    put(record, "export_settings", sanitize_json_object(style.export_settings));
    return record;
}

ProjectStyle project_style_from_dict(const Record& value, const QString& fallback_id)
{
    require_mapping(value, QStringLiteral("project.styles") + path_key(fallback_id));
    const Record* stored_style = record_find(value, "diagram_style");
    const Record empty = Record::object();
    const Record& style_record = stored_style ? require_mapping(*stored_style, u"style.diagram_style") : empty;
    ProjectStyle style;
    style.id = text_at(value, {"id"}, fallback_id, u"style.id");
    style.name = text_at(value, {"name"}, QStringLiteral("Default diagram style"), u"style.name");
    style.diagram_style = std::make_shared<DiagramStyle>(DiagramStyle::from_dict(style_record));
    style.export_settings = free_record_at(value, {"export_settings"}, u"style.export_settings");
    return style;
}

// --- interface state --------------------------------------------------------------

void set_table_filter_normalizer(TableFilterNormalizer normalizer)
{
    g_table_filter_normalizer.store(normalizer ? normalizer : &stored_table_filters);
}

Record normalize_table_filters(const Record& stored) { return g_table_filter_normalizer.load()(stored); }

Record diagram_tab_organization_to_dict(const Record& value)
{
    Record result = Record::object();
    if (!value.is_object()) return result;
    long long version = 1;
    if (const Record* stored = record_find(value, "version"); stored && stored->is_number_integer())
        version = stored->is_number_unsigned() ? std::numeric_limits<long long>::max() : std::max(1LL, stored->get<long long>());
    put(result, "version", version);

    Record top_level = Record::array();
    if (const Record* stored = record_find(value, "topLevel"); stored && stored->is_array()) {
        for (const Record& element : *stored) {
            if (!element.is_object()) continue;
            const Record* kind = record_find(element, "kind");
            const Record* id = record_find(element, "id");
            if (!kind || !kind->is_string() || !id || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
            const auto& kind_text = kind->get_ref<const std::string&>();
            if (kind_text != "tab" && kind_text != "group") continue;
            Record entry = Record::object();
            put(entry, "kind", *kind);
            put(entry, "id", *id);
            top_level.push_back(std::move(entry));
        }
    }
    put(result, "topLevel", std::move(top_level));

    Record groups = Record::object();
    if (const Record* stored = record_find(value, "groups"); stored && stored->is_object()) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            if (it.key().empty() || !it.value().is_object()) continue;
            const Record& group = it.value();
            Record entry = Record::object();
            const Record* name = record_find(group, "name");
            put(entry, "name", name && name->is_string() && !name->get_ref<const std::string&>().empty() ? *name : Record("Grupo"));
            Record children = Record::array();
            if (const Record* stored_children = record_find(group, "children"); stored_children && stored_children->is_array())
                for (const Record& child : *stored_children)
                    if (child.is_string() && !child.get_ref<const std::string&>().empty()) children.push_back(child);
            put(entry, "children", std::move(children));
            const Record* active = record_find(group, "activeChild");
            put(entry, "activeChild", active && active->is_string() ? *active : Record(""));
            groups[it.key()] = std::move(entry);
        }
    }
    put(result, "groups", std::move(groups));
    return result;
}

Record ui_state_to_dict(const Record& ui_state)
{
    const Record empty = Record::object();
    const Record& state = ui_state.is_object() ? ui_state : empty;
    auto truth_or = [&](const char* key, bool fallback) {
        const Record* value = record_find(state, key);
        return value ? truth_value(*value) : fallback;
    };
    Record result = new_object(10);
    put(result, "samples_panel_overlay_enabled", truth_or("samples_panel_overlay_enabled", false));
    put(result, "samples_panel_overlay_height",
        integer_within(record_find(state, "samples_panel_overlay_height"), 120, 640).value_or(180));
    put(result, "samples_panel_visible", truth_or("samples_panel_visible", true));
    const Record* mode = record_find(state, "sample_table_view_mode");
    put(result, "sample_table_view_mode", mode && to_text(*mode) == QStringLiteral("split") ? "split" : "unified");
    const Record* active = record_find(state, "sample_table_active_dataset_id");
    put(result, "sample_table_active_dataset_id", is_set(active) ? text_record(to_text(*active)) : Record(""));
    put(result, "sample_table_sheet_tab_offset",
        integer_within(record_find(state, "sample_table_sheet_tab_offset"), 0, std::numeric_limits<long long>::max()).value_or(0));
    put(result, "sample_table_show_only_plotted", truth_or("sample_table_show_only_plotted", false));
    const Record* filters = record_find(state, "sample_table_filters");
    put(result, "sample_table_filters", normalize_table_filters(filters ? *filters : empty));
    put(result, "sample_table_apply_filters_to_plotted", truth_or("sample_table_apply_filters_to_plotted", false));
    // The docked splitter's sizes, present only once the user dragged it: two heights of
    // at least one pixel; anything else is left out, and the window's share applies.
    if (const Record* sizes = record_find(state, "samples_panel_splitter_sizes");
        sizes && sizes->is_array() && sizes->size() == 2) {
        const std::optional<long long> diagram = integer_within(&(*sizes)[0], 1, 100000);
        const std::optional<long long> panel = integer_within(&(*sizes)[1], 1, 100000);
        if (diagram && panel) put(result, "samples_panel_splitter_sizes", Record::array({*diagram, *panel}));
    }
    const Record* organization = record_find(state, DIAGRAM_TAB_ORGANIZATION_UI_KEY.toLatin1().constData());
    Record normalized = diagram_tab_organization_to_dict(organization ? *organization : Record(nullptr));
    if (!normalized.empty()) put(result, "diagram_tab_organization", std::move(normalized));
    return result;
}

Record ui_state_from_project_data(const Record& project_data)
{
    const Record* stored = record_find(project_data, "ui_state");
    if (!stored) return ui_state_to_dict(Record::object());
    if (stored->is_null()) return Record::object();
    return ui_state_to_dict(require_mapping(*stored, u"project.ui_state"));
}

TableLayout table_layout_from_project_data(const Record& project_data)
{
    const Record* stored = record_find(project_data, "normal_table_layout");
    return TableLayout::from_dict(stored ? *stored : Record::object());
}

// --- diagram states -------------------------------------------------------------------

Record sanitize_diagram_state(Record state)
{
    Record copy = state.is_object() ? std::move(state) : Record::object();
    const Record* id = record_find(copy, "id");
    const QString id_text = id ? to_text(*id) : QStringLiteral("diagram");
    const Record* type = first_present(copy, {"type", "diagram_type"});
    const QString type_text = type ? to_text(*type) : QString();
    const Record* name = record_find(copy, "name");
    const QString name_text = name ? to_text(*name) : (!type_text.isEmpty() ? type_text : id_text);
    const Record* locked = record_find(copy, "aspect_ratio_locked");
    const bool locked_value = locked && truth_value(*locked);
    copy["id"] = id_text.toStdString();
    copy["type"] = type_text.toStdString();
    copy["name"] = name_text.toStdString();
    copy["aspect_ratio_locked"] = locked_value;
    return copy;
}

std::vector<Record> diagram_states_from_project_data(const Record& project_data)
{
    std::vector<Record> states;
    const Record* stored = record_find(project_data, "diagrams");
    if (!stored) return states;
    require_list(*stored, u"project.diagrams");
    states.reserve(stored->size());
    long long position = 0;
    for (const Record& element : *stored) {
        require_mapping(element, QStringLiteral("project.diagrams[%1]").arg(position++));
        states.push_back(sanitize_diagram_state(kept_record(element)));
    }
    return states;
}

// --- keyed sections -----------------------------------------------------------------

OrderedMap<QString, LegendSchemePtr> legend_schemes_from_project_data(const Record& project_data)
{
    OrderedMap<QString, LegendSchemePtr> schemes;
    const Record* stored = record_find(project_data, "legend_schemes");
    if (!stored) return schemes;
    require_mapping(*stored, u"project.legend_schemes");
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        auto scheme = make_legend_scheme(reading_keyed_record(
            "legend_schemes", it.key(), [&] { return legend_scheme_from_dict(it.value(), QString::fromStdString(it.key())); }));
        release_read_record(it.value());
        const QString id = scheme->id;
        schemes[id] = std::move(scheme);
    }
    return schemes;
}

OrderedMap<QString, SavedLegendPtr> saved_legends_from_project_data(const Record& project_data)
{
    OrderedMap<QString, SavedLegendPtr> saved;
    const Record* stored = first_present(project_data, {"saved_legends", "savedLegends"});
    if (!stored) return saved;
    require_mapping(*stored, u"project.saved_legends");
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        auto legend = std::make_shared<SavedLegend>(reading_keyed_record(
            "saved_legends", it.key(), [&] { return saved_legend_from_dict(it.value(), QString::fromStdString(it.key())); }));
        release_read_record(it.value());
        const QString id = legend->id;
        saved[id] = std::move(legend);
    }
    return saved;
}

OrderedMap<QString, DiagramInstancePtr> diagram_instances_from_project_data(const Record& project_data,
                                                                           const QStringList& active_dataset_ids)
{
    OrderedMap<QString, DiagramInstancePtr> instances;
    const Record* stored = record_find(project_data, "diagram_instances");
    if (!stored) return instances;
    require_mapping(*stored, u"project.diagram_instances");
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const Record& entry = require_mapping(it.value(), QStringLiteral("project.diagram_instances") + path_key(key));
        DiagramInstance instance =
            reading_keyed_record("diagram_instances", it.key(), [&] { return diagram_instance_from_dict(entry, key); });
        const bool scope_stored = record_find(entry, "dataset_scope_mode") || record_find(entry, "datasetScopeMode");
        release_read_record(entry);
        if (!scope_stored && instance.dataset_scope_mode == DATASET_SCOPE_PINNED && instance.dataset_ids.isEmpty())
            instance.dataset_ids = active_dataset_ids;
        if (instance.diagram_type.isEmpty()) continue;
        const QString id = instance.id;
        instances[id] = make_diagram_instance(std::move(instance));
    }
    return instances;
}

OrderedMap<QString, ViewPtr> views_from_project_data(const Record& project_data)
{
    OrderedMap<QString, ViewPtr> views;
    const Record* stored = record_find(project_data, "views");
    if (!stored) return views;
    require_mapping(*stored, u"project.views");
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        auto view = std::make_shared<View>(reading_keyed_record(
            "views", it.key(), [&] { return view_from_dict(it.value(), QString::fromStdString(it.key())); }));
        release_read_record(it.value());
        const QString id = view->id;
        views[id] = std::move(view);
    }
    return views;
}

OrderedMap<QString, ProjectStyle> project_styles_from_project_data(const Record& project_data)
{
    OrderedMap<QString, ProjectStyle> styles;
    const Record* stored = record_find(project_data, "styles");
    if (!stored) return styles;
    require_mapping(*stored, u"project.styles");
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        ProjectStyle style = reading_keyed_record(
            "styles", it.key(), [&] { return project_style_from_dict(it.value(), QString::fromStdString(it.key())); });
        const QString id = style.id;
        styles[id] = std::move(style);
    }
    return styles;
}

SampleFilterPresetMap sample_filter_presets_from_project_data(const Record& project_data)
{
    SampleFilterPresetMap presets;
    const Record* stored = first_present(project_data, {"sample_filter_presets", "sampleFilterPresets"});
    if (!stored || !stored->is_object()) return presets;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        auto preset = sample_filter_preset_from_dict(it.value(), QString::fromStdString(it.key()));
        if (!preset) continue;
        const QString id = preset->id;
        presets[id] = std::move(*preset);
    }
    return presets;
}

}  // namespace varonite
