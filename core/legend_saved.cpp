/*
 * Converts saved legends to and from Record form and carries legend schemes between the project's
 * working schemes and its saved_legends map. Saving clones a scheme into a snapshot with its own
 * id and, where samples are assigned by hand or by group, its own sample-to-category map. Applying
 * goes the other way: the snapshot is cloned into a project scheme, its assignments are fitted to
 * the project's samples, its categories are updated and it is made active.
 */
#include "core/legend_saved.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

namespace varonite {

namespace {

// Null pointers and values that truth_value rejects become an empty string; other non-string
// values are converted to text.
QString text_or_empty(const Record* value)
{
    if (!value || !truth_value(*value)) return QString();
    return value->is_string() ? record_string(*value) : to_text(*value);
}

// Presence decides, not content: if key exists with an empty value, the spelling in other is not
// consulted.
const Record* first_of(const Record& data, const char* key, const char* other)
{
    if (const Record* v = record_find(data, key)) return v;
    return record_find(data, other);
}

}  // namespace

Record saved_legend_to_config(const SavedLegend& saved)
{
    Record r = Record::object();
    r["id"] = saved.id;
    r["name"] = saved.name;
    // The scheme is written under both spellings. The reader takes legend_scheme first, so the two
    // entries must stay equal.
    r["legend_scheme"] = legend_scheme_to_config(saved.legend_scheme);
    r["legendScheme"] = legend_scheme_to_config(saved.legend_scheme);
    r["sourceDiagramId"] = saved.source_diagram_id;
    r["sourceContextType"] = saved.source_context_type;
    r["createdAt"] = saved.created_at;
    r["updatedAt"] = saved.updated_at;
    return r;
}

SavedLegend saved_legend_from_config(const Record& value, const QString& fallback_id)
{
    // Input that is not an object is read as an empty one, so it yields a legend built from
    // fallbacks.
    const Record data = value.is_object() ? value : Record::object();
    const Record* raw = first_of(data, "legend_scheme", "legendScheme");
    const LegendScheme scheme =
        legend_scheme_from_config(raw ? *raw : Record::object(), fallback_id + QStringLiteral("-scheme"));
    SavedLegend saved;
    const Record* name = record_find(data, "name");
    // A name key that is present but empty gives "Saved legend" even when the scheme has a name;
    // the scheme's name is used only when the key is absent.
    if (name)
        saved.name = truth_value(*name) ? text_or_empty(name) : QStringLiteral("Saved legend");
    else
        saved.name = scheme.name.isEmpty() ? QStringLiteral("Saved legend") : scheme.name;
    const Record* id = record_find(data, "id");
    saved.id = (id && truth_value(*id)) ? text_or_empty(id) : fallback_id;
    // Runs after saved.name is settled, because a nameless scheme takes that name.
    saved.legend_scheme = clone_legend_scheme(scheme, scheme.id, scheme.name.isEmpty() ? saved.name : scheme.name);
    saved.source_diagram_id = text_or_empty(first_of(data, "sourceDiagramId", "source_diagram_id"));
    saved.source_context_type = text_or_empty(first_of(data, "sourceContextType", "source_context_type"));
    saved.created_at = text_or_empty(record_find(data, "createdAt"));
    saved.updated_at = text_or_empty(record_find(data, "updatedAt"));
    return saved;
}

std::shared_ptr<SavedLegend> create_saved_legend_from_scheme(Project& project, const LegendScheme& source,
                                                             const QString& name, const SavedLegendOptions& options)
{
    const QString clean = trim_text(name);
    if (clean.isEmpty()) throw InvalidValueError(QStringLiteral("Saved legend name cannot be empty."));
    // An empty replacement id counts as none, and the id is then derived from the trimmed name.
    const QString saved_id = options.replace_saved_legend_id && !options.replace_saved_legend_id->isEmpty()
                                 ? *options.replace_saved_legend_id
                                 : stable_project_id(QStringLiteral("saved-legend"), {clean});
    LegendScheme snapshot = clone_legend_scheme(source, saved_id + QStringLiteral("-scheme"), clean);
    const bool groups_column = source.classification_column == LEGACY_GROUP_CLASSIFICATION_COLUMN;
    if (options.sample_ids) {
        const QSet<QString> wanted(options.sample_ids->begin(), options.sample_ids->end());
        OrderedMap<QString, QString> assignments;
        // Explicit assignments take precedence over the samples' groups. A source with neither
        // assignments nor the groups column keeps its cloned snapshot, and sample_ids has no
        // effect on it.
        if (!source.sample_group_assignments.empty()) {
            for (const auto& [id, category] : source.sample_group_assignments)
                if (wanted.contains(id)) assignments[id] = category;
            snapshot.sample_group_assignments = std::move(assignments);
        } else if (groups_column) {
            for (const SamplePtr& s : project.all_samples())
                if (wanted.contains(s->sample_id)) assignments[s->sample_id] = s->group;
            snapshot.sample_group_assignments = std::move(assignments);
        }
    } else if (snapshot.sample_group_assignments.empty() && groups_column) {
        // Copies the present groups into the snapshot, so later regrouping of samples does not
        // alter these assignments.
        for (const SamplePtr& s : project.all_samples()) snapshot.sample_group_assignments[s->sample_id] = s->group;
    }
    auto saved = std::make_shared<SavedLegend>();
    saved->id = saved_id;
    saved->name = clean;
    saved->legend_scheme = std::move(snapshot);
    saved->source_diagram_id = options.source_diagram_id;
    saved->source_context_type = options.source_context_type;
    // An entry already stored under this id is replaced. The caller receives the same object that
    // the project holds, not a copy.
    project.saved_legends[saved_id] = saved;
    return saved;
}

std::shared_ptr<SavedLegend> create_saved_legend_from_current_legend(Project& project, const QString& name,
                                                                     LegendScheme* source_scheme,
                                                                     const SavedLegendOptions& options)
{
    // Declared outside the branch so that it still holds the active scheme while the raw source
    // pointer is in use.
    LegendSchemePtr active;
    LegendScheme* source = source_scheme;
    if (!source) {
        active = project.get_active_legend_scheme();
        source = active.get();
    }
    // Updates the source scheme itself before the snapshot is taken. Continue with the returned
    // reference: for a groups legend it is the project's default scheme, which may not be *source.
    LegendScheme& updated = update_legend_scheme_categories_for_scheme(project, *source);
    return create_saved_legend_from_scheme(project, updated, name, options);
}

LegendScheme legend_scheme_copy_from_saved_legend(const SavedLegend& saved, const QString& scheme_id,
                                                  const std::optional<QString>& name,
                                                  const std::optional<QStringList>& destination_sample_ids)
{
    LegendScheme scheme =
        clone_legend_scheme(saved.legend_scheme, scheme_id, name && !name->isEmpty() ? *name : saved.name);
    // The result has exactly the destination ids: saved {A: x, B: y} with destination B, C gives
    // {B: y, C: ""}. Without saved assignments the map stays empty instead of gaining blank
    // entries.
    if (destination_sample_ids && !saved.legend_scheme.sample_group_assignments.empty()) {
        OrderedMap<QString, QString> assignments;
        for (const QString& id : *destination_sample_ids) {
            auto it = saved.legend_scheme.sample_group_assignments.find(id);
            assignments[id] = it == saved.legend_scheme.sample_group_assignments.end() ? QString() : it->second;
        }
        scheme.sample_group_assignments = std::move(assignments);
    }
    return scheme;
}

std::pair<LegendSchemePtr, QSet<QString>> apply_saved_legend_to_project(Project& project, const QString& saved_legend_id)
{
    auto it = project.saved_legends.find(saved_legend_id);
    if (it == project.saved_legends.end())
        throw MissingKeyError(QStringLiteral("Unknown saved legend: ") + saved_legend_id);
    const std::shared_ptr<SavedLegend> saved = it->second;
    // Built from the saved legend's id rather than its name, so renaming the legend does not
    // change the inputs.
    const QString scheme_id =
        stable_project_id(QStringLiteral("legend-scheme"), {QStringLiteral("applied-saved-legend"), saved->id});
    QStringList ids;
    for (const SamplePtr& s : project.all_samples()) ids.append(s->sample_id);
    LegendSchemePtr scheme = make_legend_scheme(legend_scheme_copy_from_saved_legend(*saved, scheme_id, saved->name, ids));
    // The scheme must be registered before the next two calls, which find it by id; the update
    // throws MissingKeyError for an unknown one. Updating precedes activation so that the scheme
    // becomes active with its categories already detected.
    project.legend_schemes[scheme_id] = scheme;
    update_legend_scheme_categories(project, scheme_id);
    QSet<QString> changed = set_active_legend_scheme(project, scheme_id);
    return {scheme, changed};
}

}  // namespace varonite
