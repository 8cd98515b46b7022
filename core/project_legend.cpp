// Legend lookups and style maps of the project.

#include "core/errors.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_instances.h"

namespace varonite {

// Falls back instead of failing: the requested scheme, then the active one, then the default one,
// then the first in the map. An unknown id therefore yields some other scheme, so a caller that
// needs the real id must read it from the result.
LegendSchemePtr Project::get_legend_scheme(const std::optional<QString>& scheme_id)
{
    // An empty map receives the default scheme here, which keeps the final begin() valid to
    // dereference.
    if (legend_schemes.empty()) sync_default_legend_scheme();
    if (scheme_id && !scheme_id->isEmpty()) {
        auto it = legend_schemes.find(*scheme_id);
        if (it != legend_schemes.end()) return it->second;
    }
    if (auto it = legend_schemes.find(active_legend_scheme_id); it != legend_schemes.end()) return it->second;
    if (auto it = legend_schemes.find(DEFAULT_LEGEND_SCHEME_ID); it != legend_schemes.end()) return it->second;
    return legend_schemes.begin()->second;
}

LegendSchemePtr Project::get_active_legend_scheme() { return varonite::get_active_legend_scheme(*this); }

void Project::set_active_legend_scheme(const QString& scheme_id) { varonite::set_active_legend_scheme(*this, scheme_id); }

LegendStyleMap Project::legend_style_map(const std::optional<QString>& scheme_id)
{
    const LegendSchemePtr scheme = get_legend_scheme(scheme_id);
    // Takes the id of the scheme that was found, since the lookup may have fallen back from
    // scheme_id.
    update_legend_scheme_categories(scheme->id);
    return LegendStyleMap(scheme);
}

LegendStyleMap Project::active_legend_style_map() { return legend_style_map(active_legend_scheme_id); }

LegendStyleMap Project::effective_legend_style_map(const Record* diagram_config)
{
    return legend_style_map(get_effective_legend_scheme(*this, diagram_config)->id);
}

LegendStyleMap Project::effective_legend_style_map(const DiagramInstance& diagram_config)
{
    return legend_style_map(get_effective_legend_scheme(*this, diagram_config)->id);
}

LegendSchemePtr Project::legend_scheme_for_diagram(const std::optional<QString>& diagram_instance_id)
{
    DiagramInstancePtr instance;
    if (diagram_instance_id && !diagram_instance_id->isEmpty()) {
        auto it = diagram_instances.find(*diagram_instance_id);
        if (it != diagram_instances.end()) instance = it->second;
    }
    if (!instance) return get_active_legend_scheme();
    // The record carries just the mode and the specific scheme id, so nothing in instance->config
    // takes part in this choice.
    Record config = Record::object();
    config["legend_mode"] = instance->legend_mode;
    config["specific_legend_scheme_id"] =
        instance->specific_legend_scheme_id ? Record(*instance->specific_legend_scheme_id) : Record(nullptr);
    return get_effective_legend_scheme(*this, &config);
}

ResolvedMarkerStyle Project::get_sample_style(const Sample& sample)
{
    // The default scheme mirrors group_styles, so the style is read from there directly, once the
    // sample's group is sure to have an entry. Another active scheme goes through a style map, and
    // building that map refreshes the scheme's categories on each call.
    if (active_legend_scheme_id == DEFAULT_LEGEND_SCHEME_ID) {
        ensure_group_style(sample.group);
        return resolve_sample_style(sample, group_styles);
    }
    const LegendStyleMap map = active_legend_style_map();
    return resolve_sample_style(sample, &map);
}

void Project::update_legend_schemes()
{
    // The ids are copied first so that no iteration over legend_schemes is open while the updates
    // run. The default scheme is left to the sync, which rebuilds it from group_styles.
    QStringList ids;
    for (const auto& [id, scheme] : legend_schemes) ids.append(id);
    for (const QString& id : ids)
        if (id != DEFAULT_LEGEND_SCHEME_ID) update_legend_scheme_categories(id);
    sync_default_legend_scheme();
}

LegendSchemePtr Project::update_legend_scheme_categories(const QString& scheme_id)
{
    LegendScheme& updated = varonite::update_legend_scheme_categories(*this, scheme_id);
    // The helper returns a reference, so the owning shared pointer is found by comparing
    // addresses.
    for (const auto& [id, scheme] : legend_schemes)
        if (scheme.get() == &updated) return scheme;
    return get_legend_scheme(scheme_id);
}

// Without a set every sample is considered, while an empty set clears nothing. The result counts
// the samples that had an override to clear.
int Project::clear_sample_style_overrides(const std::optional<QSet<QString>>& sample_ids)
{
    int count = 0;
    for (const DatasetPtr& d : datasets) {
        for (const SamplePtr& s : d->samples) {
            if (sample_ids && !sample_ids->contains(s->sample_id)) continue;
            if (!s->has_style_override()) continue;
            s->clear_marker_style_override();
            ++count;
        }
    }
    return count;
}

std::vector<DatasetPtr> Project::datasets_for_diagram(const std::optional<QString>& diagram_instance_id) const
{
    DiagramInstancePtr instance;
    if (diagram_instance_id && !diagram_instance_id->isEmpty()) {
        auto it = diagram_instances.find(*diagram_instance_id);
        if (it != diagram_instances.end()) instance = it->second;
    }
    if (!instance) return active_datasets();
    const QStringList ids = effective_dataset_ids_for_diagram(*this, *instance);
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<DatasetPtr> result;
    // The result follows the order of datasets, not that of ids, and an inactive dataset is left
    // out even when its id is listed.
    for (const DatasetPtr& d : datasets)
        if (d->active && wanted.contains(d->id)) result.push_back(d);
    return result;
}

}  // namespace varonite
