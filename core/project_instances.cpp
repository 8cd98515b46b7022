#include "core/project_instances.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QRegularExpression>

#include <algorithm>

namespace varonite {

QString normalize_dataset_scope_mode(const QString& value)
{
    const QString mode = casefold(trim_text(value));
    if (mode == DATASET_SCOPE_ALL_ACTIVE) return DATASET_SCOPE_ALL_ACTIVE;
    if (mode == DATASET_SCOPE_PINNED) return DATASET_SCOPE_PINNED;
    return DATASET_SCOPE_LEGACY;
}

QString normalize_dataset_scope_mode(const Record& value)
{
    if (!truth_value(value)) return DATASET_SCOPE_LEGACY;
    return normalize_dataset_scope_mode(value.is_string() ? record_string(value) : to_text(value));
}

bool diagram_instance_is_view(const DiagramInstance& instance) { return is_view_diagram_instance(&instance); }

QStringList effective_dataset_ids_for_diagram(const Project& project, const DiagramInstance& instance)
{
    const QString mode = normalize_dataset_scope_mode(instance.dataset_scope_mode);
    if (diagram_instance_is_view(instance)) {
        if (mode == DATASET_SCOPE_LEGACY && instance.dataset_ids.isEmpty()) return project.active_dataset_ids();
        return instance.dataset_ids;
    }
    if (mode == DATASET_SCOPE_ALL_ACTIVE) return project.active_dataset_ids();
    if (mode == DATASET_SCOPE_PINNED) return instance.dataset_ids;
    return instance.dataset_ids.isEmpty() ? project.active_dataset_ids() : instance.dataset_ids;
}

namespace {

QString strip_suffix(const QString& source_name, const QRegularExpression& pattern)
{
    QString base = trim_text(source_name);
    const QRegularExpressionMatch match = pattern.match(base);
    if (match.hasMatch()) base.truncate(match.capturedStart());
    if (base.isEmpty()) base = QStringLiteral("Diagrama");
    return base;
}

QString next_free_name(const QString& base, const QStringList& existing_names, const QString& word)
{
    QSet<QString> taken;
    for (const QString& name : existing_names) taken.insert(trim_text(name));
    QString candidate = base + QStringLiteral(" (") + word + u')';
    for (int n = 2; taken.contains(candidate); ++n)
        candidate = base + QStringLiteral(" (") + word + u' ' + QString::number(n) + u')';
    return candidate;
}

const QRegularExpression& copy_suffix()
{
    static const QRegularExpression re(QStringLiteral("\\s+\\(copia(?:\\s+\\d+)?\\)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& copy_or_empty_view_suffix()
{
    static const QRegularExpression re(QString::fromUtf16(u"\\s+\\((?:copia|View vac\u00eda)(?:\\s+\\d+)?\\)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

}  // namespace

QString next_duplicate_diagram_name(const QString& source_name, const QStringList& existing_names)
{
    return next_free_name(strip_suffix(source_name, copy_suffix()), existing_names, QStringLiteral("copia"));
}

QString next_empty_view_diagram_name(const QString& source_name, const QStringList& existing_names)
{
    return next_free_name(strip_suffix(source_name, copy_or_empty_view_suffix()), existing_names,
                          QString::fromUtf16(u"View vac\u00eda"));
}

void reset_diagram_instance_to_empty_sample_context(DiagramInstance& instance)
{
    Record filters = instance.filters.is_object() ? instance.filters : Record::object();
    for (const char* key :
         {"static_sample_ids", "viewAddedSampleIds", "view_added_sample_ids", "viewExcludedSampleIds", "excluded_sample_ids"})
        filters.erase(key);
    filters["staticSampleIds"] = Record::array();
    instance.filters = std::move(filters);
    instance.selected_sample_ids.clear();
    instance.hidden_sample_ids.clear();
    instance.local_datasets.clear();
    Record config = instance.config.is_object() ? instance.config : Record::object();
    config.erase("sourceViewId");
    for (const char* key : {"isViewDiagram", "isIndependentDiagramCopy", "hasLocalSampleContext", "acceptsAddedSamples"})
        config[key] = true;
    config["localSampleStyleOverrides"] = Record::object();
    if (auto it = config.find("localLegendScheme"); it != config.end() && it->is_object()) {
        Record scheme = *it;
        scheme["sample_group_assignments"] = Record::object();
        scheme.erase("sampleGroupAssignments");
        *it = std::move(scheme);
    }
    instance.config = std::move(config);
}

namespace {

bool config_marks_view(const Record& config)
{
    return is_set(record_find(config, "isViewDiagram")) || is_set(record_find(config, "sourceViewId")) ||
           is_set(record_find(config, "isIndependentDiagramCopy"));
}

Record legend_choice(const DiagramInstance& instance)
{
    Record choice = Record::object();
    choice["legend_mode"] = instance.legend_mode;
    choice["specific_legend_scheme_id"] =
        instance.specific_legend_scheme_id ? Record(*instance.specific_legend_scheme_id) : Record(nullptr);
    return choice;
}

std::optional<QString> preset_id_entry(const Record& config)
{
    const Record* v = record_find(config, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY);
    if (!v || v->is_null()) return std::nullopt;
    return v->is_string() ? record_string(*v) : to_text(*v);
}

std::vector<SamplePtr> context_samples(const Project& project, const QStringList& dataset_ids, bool empty_means_all)
{
    const QSet<QString> scope(dataset_ids.begin(), dataset_ids.end());
    std::vector<SamplePtr> samples;
    for (const DatasetPtr& d : project.datasets) {
        if (!d->active) continue;
        if (!(scope.contains(d->id) || (empty_means_all && dataset_ids.isEmpty()))) continue;
        samples.insert(samples.end(), d->samples.begin(), d->samples.end());
    }
    return samples;
}

Record rekeyed(const Record& map, const OrderedMap<QString, QString>& ids)
{
    Record result = Record::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        auto found = ids.find(key);
        result[(found == ids.end() ? key : found->second).toStdString()] = it.value();
    }
    return result;
}

QStringList rekeyed(const QStringList& list, const OrderedMap<QString, QString>& ids)
{
    QStringList result;
    for (const QString& id : list) {
        auto found = ids.find(id);
        result.append(found == ids.end() ? id : found->second);
    }
    return result;
}

DatasetPtr deep_copy(const DatasetPtr& dataset)
{
    auto copy = std::make_shared<Dataset>(*dataset);
    for (SamplePtr& s : copy->samples) s = std::make_shared<Sample>(*s);
    return copy;
}

}  // namespace

void give_local_sample_copies_new_ids(DiagramInstance& copy)
{
    // The copy may still share its datasets with the source: copy them before renaming.
    for (DatasetPtr& d : copy.local_datasets)
        if (d) d = deep_copy(d);
    OrderedMap<QString, QString> local_ids;
    for (const DatasetPtr& d : copy.local_datasets) {
        if (!d) continue;
        d->id = QStringLiteral("view-local:") + copy.id + QStringLiteral(":dataset:") + random_uuid_hex();
        for (const SamplePtr& s : d->samples) {
            if (!s) continue;
            const QString old_id = s->sample_id;
            s->sample_id = QStringLiteral("view-local:") + copy.id + u':' + random_uuid_hex();
            s->dataset_id = d->id;
            local_ids[old_id] = s->sample_id;
        }
    }
    if (local_ids.empty()) return;
    // Everything keyed by sample id follows the samples to their new ids, so the copy's
    // selection, hidden samples, styles and manual legend groups still find them.
    copy.selected_sample_ids = rekeyed(copy.selected_sample_ids, local_ids);
    copy.hidden_sample_ids = rekeyed(copy.hidden_sample_ids, local_ids);
    if (auto it = copy.config.find("localSampleStyleOverrides"); it != copy.config.end() && it->is_object())
        *it = rekeyed(*it, local_ids);
    if (auto it = copy.config.find("localLegendScheme"); it != copy.config.end() && it->is_object()) {
        for (const char* key : {"sample_group_assignments", "sampleGroupAssignments"}) {
            auto entry = it->find(key);
            if (entry != it->end() && entry->is_object()) *entry = rekeyed(*entry, local_ids);
        }
    }
}

DiagramInstancePtr duplicate_diagram_instance(Project& project, const QString& source_instance_id)
{
    auto found = project.diagram_instances.find(source_instance_id);
    if (found == project.diagram_instances.end()) throw MissingKeyError(quoted_text(source_instance_id));
    const DiagramInstancePtr source = found->second;
    const SampleFilterConfig effective_filter = get_effective_sample_filter_config(project, source.get());
    const QStringList effective_ids = effective_dataset_ids_for_diagram(project, *source);
    Record config = source->config.is_object() ? source->config : Record::object();
    const bool source_is_local = config_marks_view(config);
    const std::optional<QString> preset_id =
        (source_is_local || is_set(record_find(config, USE_LOCAL_SAMPLE_FILTER_KEY)))
            ? preset_id_entry(config)
            : project.active_sample_filter_preset_id;
    if (!source_is_local) {
        const Record choice = legend_choice(*source);
        const LegendSchemePtr effective = get_effective_legend_scheme(project, &choice);
        Record local_config = legend_scheme_to_config(*effective);
        local_config["source_scheme_id"] = effective->id;
        LegendScheme local = legend_scheme_from_config(local_config, QStringLiteral("local-legend-") + source->id);
        materialize_legend_scheme_as_manual(local, context_samples(project, effective_ids, false));
        config["localLegendScheme"] = legend_scheme_to_config(local);
    }
    config.erase("sourceViewId");
    for (const char* key : {"isViewDiagram", "isIndependentDiagramCopy", "hasLocalSampleContext", "acceptsAddedSamples",
                            "useLocalSampleFilter"})
        config[key] = true;
    config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(effective_filter);
    if (sample_filter_definition(project, preset_id))
        config[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = *preset_id;
    else
        config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());

    QStringList names;
    for (const auto& [id, instance] : project.diagram_instances) names.append(instance->name);
    auto copy = std::make_shared<DiagramInstance>();
    copy->id = prefixed_random_id(QStringLiteral("diagram-"));
    copy->name = next_duplicate_diagram_name(source->name, names);
    copy->diagram_type = source->diagram_type;
    copy->legend_mode = source->legend_mode;
    copy->specific_legend_scheme_id = source->specific_legend_scheme_id;
    copy->legend_scheme_id = source->legend_scheme_id;
    copy->style_id = source->style_id;
    copy->config = std::move(config);
    copy->dataset_ids = effective_ids;
    copy->filters = source->filters;
    copy->hidden_sample_ids = source->hidden_sample_ids;
    copy->selected_sample_ids = source->selected_sample_ids;
    copy->local_datasets = source->local_datasets;
    copy->dataset_scope_mode = DATASET_SCOPE_PINNED;
    give_local_sample_copies_new_ids(*copy);
    project.diagram_instances[copy->id] = copy;
    return copy;
}

DiagramInstancePtr create_empty_view_diagram_instance(Project& project, const QString& source_instance_id)
{
    auto found = project.diagram_instances.find(source_instance_id);
    if (found == project.diagram_instances.end()) throw MissingKeyError(quoted_text(source_instance_id));
    const DiagramInstancePtr source = found->second;
    const DiagramInstancePtr clone = duplicate_diagram_instance(project, source_instance_id);
    QStringList names;
    for (const auto& [id, instance] : project.diagram_instances)
        if (instance->id != clone->id) names.append(instance->name);
    clone->name = next_empty_view_diagram_name(source->name, names);
    reset_diagram_instance_to_empty_sample_context(*clone);
    return clone;
}

bool convert_diagram_instance_to_view(Project& project, DiagramInstance& instance, const ConvertToViewOptions& options)
{
    Record config = instance.config.is_object() ? instance.config : Record::object();
    if (config_marks_view(config)) return false;
    const SampleFilterConfig effective_filter = get_effective_sample_filter_config(project, &instance);
    const std::optional<QString> preset_id = is_set(record_find(config, USE_LOCAL_SAMPLE_FILTER_KEY))
                                                 ? preset_id_entry(config)
                                                 : project.active_sample_filter_preset_id;
    const Record choice = legend_choice(instance);
    const LegendSchemePtr effective = get_effective_legend_scheme(project, &choice);
    const QString legend_name = (instance.name.isEmpty() ? QStringLiteral("View") : instance.name) + QStringLiteral(" legend");
    LegendScheme local = clone_legend_scheme(*effective, QStringLiteral("local-legend-") + instance.id, legend_name);
    local.source_scheme_id = effective->id;
    const QStringList effective_ids = effective_dataset_ids_for_diagram(project, instance);
    const std::vector<SamplePtr> samples = context_samples(project, effective_ids, true);
    materialize_legend_scheme_as_manual(local, samples);
    config.erase("sourceViewId");
    config.erase("isIndependentDiagramCopy");
    for (const char* key : {"isViewDiagram", "hasLocalSampleContext", "acceptsAddedSamples"}) config[key] = true;
    config["localLegendScheme"] = legend_scheme_to_config(local);
    Record overrides = Record::object();
    for (const SamplePtr& s : samples)
        if (s->style_override && !s->style_override->is_empty())
            overrides[s->sample_id.toStdString()] = sample_style_override_to_config(*s->style_override);
    config["localSampleStyleOverrides"] = std::move(overrides);
    config[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
    config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] = sample_filter_config_to_dict(effective_filter);
    if (sample_filter_definition(project, preset_id))
        config[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = *preset_id;
    else
        config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
    if (options.sample_table_ui_state) config["sampleTableUiState"] = *options.sample_table_ui_state;
    instance.config = std::move(config);
    instance.dataset_ids = effective_ids;
    instance.dataset_scope_mode = DATASET_SCOPE_PINNED;
    QSet<QString> valid;
    for (const SamplePtr& s : samples) valid.insert(s->sample_id);
    auto restrict = [&](const QStringList& given) {
        QStringList kept;
        QSet<QString> seen;
        for (const QString& id : given) {
            if (!valid.contains(id) || seen.contains(id)) continue;
            seen.insert(id);
            kept.append(id);
        }
        std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
        return kept;
    };
    if (options.selected_sample_ids) instance.selected_sample_ids = restrict(*options.selected_sample_ids);
    if (options.hidden_sample_ids) instance.hidden_sample_ids = restrict(*options.hidden_sample_ids);
    return true;
}

}  // namespace varonite
