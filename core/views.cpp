/*
 * Works out which samples a diagram shows, and turns diagrams into saved Views and back.
 * resolve_samples gathers the samples from the project and the id lists in the instance's filters;
 * visible_steps then drops those of hidden legend categories, and the resolving functions below
 * build on these two. A dynamic View is first rebuilt as a diagram instance so that it takes the
 * same path, while a static View is looked up from its stored ids. The editing functions keep id
 * lists, hidden marks, the legend copy and the style overrides in step with each other. Project
 * samples are shared by pointer, whereas samples moved into local datasets are copied under new
 * ids.
 */
#include "core/views.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_classification.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/legend_scheme.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "platform/thread_parts.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace varonite {

namespace {

// Returns a copy, so callers can set keys in it at once whatever was stored; the stored record
// changes when the copy is assigned back.
Record object_or_empty(const Record& value) { return value.is_object() ? value : Record::object(); }

// The value of a list entry: the current key when present (whatever it holds), else
// the older key; null when neither is present.
Record list_entry(const Record& filters, const char* key, const char* older)
{
    // A filters value that is no map counts as one without keys.
    if (!filters.is_object()) return Record();
    // Presence decides, not content: with staticSampleIds stored as null and static_sample_ids as
    // ["a"], the result is null and the older list is not looked at.
    if (const Record* current = record_find(filters, key)) return *current;
    if (const Record* old = record_find(filters, older)) return *old;
    return Record();
}

// Items of a stored id collection in text form. A single text is one item; a number or
// a flag gives nothing; a map gives its keys.
QStringList stored_ids(const Record& value, bool drop_empty)
{
    QStringList ids;
    // This case returns before the check for empty texts below, so drop_empty has no effect on a
    // single text.
    if (value.is_string()) {
        ids.append(record_string(value));
        return ids;
    }
    auto take = [&](const QString& text) {
        if (!drop_empty || !text.isEmpty()) ids.append(text);
    };
    // Items that are not texts go through to_text, so the stored list [12, null, "a"] gives the
    // ids "12", "None" and "a".
    if (value.is_array())
        for (const Record& item : value) take(to_text(item));
    else if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) take(QString::fromStdString(it.key()));
    return ids;
}

// An empty list gives an empty array rather than null. The difference counts for static ids, where
// null means that the diagram has no static list at all.
Record id_list_record(const QStringList& ids)
{
    Record list = Record::array();
    for (const QString& id : ids) list.push_back(id);
    return list;
}

// The callers pass the values of a QSet, whose order is not fixed; sorting makes the same set of
// ids come out as the same stored list.
QStringList sorted_by_code_point(QStringList ids)
{
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return ids;
}

// Duplicates collapse and the order is lost, so the result serves membership tests and not
// listing.
QSet<QString> set_of(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); }

// The copy still bears the original's sample_id and dataset_id; whoever stores it beside the
// original has to assign new ones.
SamplePtr deep_copy_sample(const Sample& sample) { return std::make_shared<Sample>(sample); }

// Copying a Dataset copies only the pointers in its samples list. Without the loop both datasets
// would share their Sample objects, and giving the copy new ids would rename the samples of the
// original too. No pointer in the list may be null.
DatasetPtr deep_copy_dataset(const Dataset& dataset)
{
    auto copy = std::make_shared<Dataset>(dataset);
    for (SamplePtr& sample : copy->samples) sample = deep_copy_sample(*sample);
    return copy;
}

// For the instance "d1" this gives "view-local:d1:" followed by random hex digits, so two copies
// of one sample within the same diagram still get different ids.
QString local_sample_id(const QString& instance_id)
{
    return QStringLiteral("view-local:") + instance_id + u':' + random_uuid_hex();
}

// The ":dataset:" part keeps these ids apart from the ids of local samples of the same instance.
QString local_dataset_id(const QString& instance_id)
{
    return QStringLiteral("view-local:") + instance_id + QStringLiteral(":dataset:") + random_uuid_hex();
}

// When several samples bear the same id, insert replaces the earlier one, so the last in project
// order is found.
QHash<QString, SamplePtr> index_project_samples(const Project& project)
{
    const std::vector<SamplePtr> samples = project.all_samples();
    QHash<QString, SamplePtr> index;
    index.reserve(qsizetype(samples.size()));
    for (const SamplePtr& sample : samples) index.insert(sample->sample_id, sample);
    return index;
}

// Keeps the order and the duplicates of the samples, so an id stands at the same position as its
// sample.
QStringList ids_of(const std::vector<SamplePtr>& samples)
{
    QStringList ids;
    ids.reserve(qsizetype(samples.size()));
    for (const SamplePtr& s : samples) ids.append(s->sample_id);
    return ids;
}

}  // namespace

QStringList ViewResolution::sample_ids() const { return ids_of(samples); }

// --- stored lists and context readers ----------------------------------------------------------

bool _is_local_diagram_context(const DiagramInstance& diagram_instance)
{
    // This answer decides whose state applies: a local diagram uses its own hidden marks without
    // the project's, and the legend copy in its config takes the place of a project scheme.
    return is_view_diagram_instance(&diagram_instance);
}

// No value and an empty list mean different things. No value lets resolve_samples follow the
// datasets, while an empty list fixes the diagram to no project samples but the added ones. Empty
// texts inside a stored list are kept and, when no sample bears such an id, are reported as
// missing.
std::optional<QStringList> _static_sample_ids_for_instance(const DiagramInstance& diagram_instance)
{
    const Record value = list_entry(diagram_instance.filters, "staticSampleIds", "static_sample_ids");
    if (value.is_null()) return std::nullopt;
    return stored_ids(value, false);
}

// An absent list and an empty one give the same result here, as neither adds a sample.
QStringList _added_sample_ids_for_instance(const DiagramInstance& diagram_instance)
{
    return stored_ids(list_entry(diagram_instance.filters, "viewAddedSampleIds", "view_added_sample_ids"), true);
}

// The older key has no "view" prefix here, unlike that of the added ids.
QStringList _excluded_sample_ids_for_instance(const DiagramInstance& diagram_instance)
{
    return stored_ids(list_entry(diagram_instance.filters, "viewExcludedSampleIds", "excluded_sample_ids"), true);
}

// The order of spellings is the reverse of the id lists: the key with underscores is the current
// one and the camel-case key the older. No value means that no recipe is stored, which callers can
// tell from a recipe without rules.
std::optional<SampleFilterConfig> _view_recipe_filter_config(const DiagramInstance& diagram_instance)
{
    const Record value = list_entry(diagram_instance.filters, "sample_filter_config", "sampleFilterConfig");
    if (!value.is_object()) return std::nullopt;
    return sample_filter_config_from_dict(value);
}

namespace {

// The hidden marks that apply to a diagram, whether or not their samples exist.
QSet<QString> marked_hidden_ids(const Project& project, const DiagramInstance& diagram_instance)
{
    // With "a" marked on the instance and "b" in the project, an ordinary diagram hides both,
    // while a local one hides only "a".
    QSet<QString> ids = set_of(diagram_instance.hidden_sample_ids);
    if (!_is_local_diagram_context(diagram_instance)) ids.unite(project.hidden_sample_ids);
    return ids;
}

}  // namespace

QSet<QString> hidden_sample_ids_for_diagram(const Project& project, const DiagramInstance& diagram_instance)
{
    const QSet<QString> marked = marked_hidden_ids(project, diagram_instance);
    // Without marks there is nothing to check, which spares the walk over every project sample
    // below.
    if (marked.isEmpty()) return {};
    QSet<QString> existing;
    // Existence is tested against the whole project and the instance's local datasets, not against
    // what the diagram lists. A mark on a sample of a dataset outside the diagram's scope is
    // therefore still returned.
    for (const SamplePtr& sample : project.all_samples()) existing.insert(sample->sample_id);
    for (const DatasetPtr& dataset : diagram_instance.local_datasets)
        for (const SamplePtr& sample : dataset->samples) existing.insert(sample->sample_id);
    QSet<QString> result;
    for (const QString& id : marked)
        if (existing.contains(id)) result.insert(id);
    return result;
}

// Builds the small record that get_effective_legend_scheme is asked with. The scheme id key is
// present in either case, as null when the instance names no scheme.
Record _legend_config_for_instance(const DiagramInstance& diagram_instance)
{
    Record config = Record::object();
    config["legend_mode"] = normalize_legend_mode(std::optional<QString>(diagram_instance.legend_mode));
    if (diagram_instance.specific_legend_scheme_id)
        config["specific_legend_scheme_id"] = *diagram_instance.specific_legend_scheme_id;
    else
        config["specific_legend_scheme_id"] = nullptr;
    return config;
}

// The quotes make T and Z literal letters in the Qt format, and the Z holds because the time is
// taken in UTC. The text is exact to the second, so two changes within one second get the same
// stamp.
QString utc_timestamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Keeps the first occurrence of each id and drops empty ones: the base [a, b] with the extras [b,
// "", c] gives [a, b, c]. With an empty base it serves to clean a single list.
QStringList _append_unique_ids(const QStringList& base_ids, const QStringList& extra_ids)
{
    QStringList result;
    QSet<QString> seen;
    result.reserve(base_ids.size() + extra_ids.size());
    seen.reserve(base_ids.size() + extra_ids.size());
    for (const QStringList* list : {&base_ids, &extra_ids})
        for (const QString& id : *list) {
            if (id.isEmpty() || seen.contains(id)) continue;
            seen.insert(id);
            result.append(id);
        }
    return result;
}

// The new samples follow in project order, not in the order of sample_ids. An id that no project
// sample bears is passed over without a warning.
std::vector<SamplePtr> _append_samples_by_id(const std::vector<SamplePtr>& samples, const Project& project,
                                             const QStringList& sample_ids)
{
    if (sample_ids.isEmpty()) return samples;
    QSet<QString> wanted = set_of(sample_ids);
    // Ids already listed are taken out first, so that a sample the datasets brought in is not
    // shown twice.
    for (const SamplePtr& s : samples) wanted.remove(s->sample_id);
    if (wanted.isEmpty()) return samples;
    std::vector<SamplePtr> result = samples;
    for (const SamplePtr& sample : project.all_samples())
        if (wanted.contains(sample->sample_id)) result.push_back(sample);
    return result;
}

// --- resolution ------------------------------------------------------------------------------------

namespace {

// The outcome of the resolving steps, still open for the legend step of visible_steps to take
// samples out.
struct ResolvedSteps {
    std::vector<SamplePtr> samples;
    // Filled only when the caller asks for it: the samples as they stood before hidden marks and
    // the effective filter were applied.
    std::vector<SamplePtr> legend_context;
    QStringList warnings;
};

// Appends `from` to `to`. Each pointer copied counts a reference in its own sample's
// block, a miss of the cache: a million of them are copied side by side.
void append_samples(std::vector<SamplePtr>& to, const std::vector<SamplePtr>& from)
{
    constexpr std::size_t kSamplesPerStretch = 65536;
    // Below two full stretches, that is under 131072 samples, a plain insert on the calling thread
    // does the work.
    if (from.size() < 2 * kSamplesPerStretch) {
        to.insert(to.end(), from.begin(), from.end());
        return;
    }
    const std::size_t at = to.size();
    // The vector grows to its final size before the stretches start, so each one writes its own
    // slots and nothing is moved while they run. For the same reason `from` has to be another
    // vector than `to`.
    to.resize(at + from.size());
    run_in_stretches(from.size(), balanced_stretches_for(from.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         // The target is shifted by the samples already there: with 10 present, a
                         // stretch that begins at 65536 writes from slot 65546 on.
                         std::copy(from.begin() + static_cast<std::ptrdiff_t>(begin),
                                   from.begin() + static_cast<std::ptrdiff_t>(end),
                                   to.begin() + static_cast<std::ptrdiff_t>(at + begin));
                     });
}

// Steps that need no legend: static or dynamic samples, added ids, local datasets,
// excluded ids, and (when asked) hidden samples and the effective sample filter.
ResolvedSteps resolve_samples(const Project& project, const DiagramInstance& instance, bool respect_hidden,
                              bool keep_legend_context = false)
{
    ResolvedSteps out;
    // A stored static list takes the place of the datasets, their active flags and the recipe
    // filter, which are read only in the other branch. The order of the list is kept.
    if (const std::optional<QStringList> static_ids = _static_sample_ids_for_instance(instance)) {
        const QHash<QString, SamplePtr> index = index_project_samples(project);
        QStringList missing;
        for (const QString& id : *static_ids) {
            auto it = index.find(id);
            if (it == index.end())
                missing.append(id);
            else
                out.samples.push_back(*it);
        }
        if (!missing.isEmpty())
            out.warnings.append(QStringLiteral("Missing static sample ids omitted: ") +
                                missing.join(QStringLiteral(", ")) + u'.');
    } else {
        const QStringList scope = effective_dataset_ids_for_diagram(project, instance);
        const QSet<QString> scope_set = set_of(scope);
        QSet<QString> existing;
        std::size_t in_scope = 0;
        // Counting first lets the list be reserved once; otherwise it could be moved again with
        // every dataset appended.
        for (const DatasetPtr& dataset : project.datasets)
            if (dataset->active && scope_set.contains(dataset->id)) in_scope += dataset->samples.size();
        out.samples.reserve(in_scope);
        for (const DatasetPtr& dataset : project.datasets) {
            // Inactive datasets are recorded as existing too, so a dataset in scope that is
            // switched off is left out without a warning. Only ids that no dataset bears are
            // reported below.
            existing.insert(dataset->id);
            if (dataset->active && scope_set.contains(dataset->id)) append_samples(out.samples, dataset->samples);
        }
        QStringList missing;
        for (const QString& id : scope)
            if (!existing.contains(id)) missing.append(id);
        if (!missing.isEmpty())
            out.warnings.append(QStringLiteral("Missing dataset ids omitted: ") + missing.join(QStringLiteral(", ")) +
                                u'.');
        // A recipe without an active rule keeps every sample: no second list of them.
        if (const auto recipe = _view_recipe_filter_config(instance); recipe && recipe->has_active_filter())
            out.samples = filter_samples(out.samples, *recipe).first;
    }
    // Added ids come after the recipe, so a sample added by hand shows even where the recipe would
    // have dropped it.
    const QStringList added = _added_sample_ids_for_instance(instance);
    if (!added.isEmpty()) out.samples = _append_samples_by_id(out.samples, project, added);
    for (const DatasetPtr& dataset : instance.local_datasets)
        out.samples.insert(out.samples.end(), dataset->samples.begin(), dataset->samples.end());
    // Exclusion comes after the datasets, the added ids and the local samples and so wins over all
    // three. An id that is to show again has to leave this list, as
    // add_samples_to_local_diagram_instance sees to.
    const QStringList excluded = _excluded_sample_ids_for_instance(instance);
    if (!excluded.isEmpty()) {
        const QSet<QString> drop = set_of(excluded);
        std::erase_if(out.samples, [&](const SamplePtr& s) { return drop.contains(s->sample_id); });
    }
    // The copy has to be taken here: excluded samples no longer count for the legend, while hidden
    // or filtered ones still do.
    if (keep_legend_context) out.legend_context = out.samples;
    if (respect_hidden) {
        // A mark whose sample exists nowhere hides nothing, so the marks need no check here.
        const QSet<QString> hidden = marked_hidden_ids(project, instance);
        if (!hidden.isEmpty())
            std::erase_if(out.samples, [&](const SamplePtr& s) { return hidden.contains(s->sample_id); });
        // Unlike the recipe above, this filter also applies to static, added and local samples.
        const SampleFilterConfig filter = get_effective_sample_filter_config(project, &instance);
        if (filter.has_active_filter())
            out.samples = filter_samples(out.samples, filter).first;
    }
    return out;
}

// True when some category of the scheme is hidden from the legend (and so its samples
// from the diagram); a category the scheme does not know is always visible.
bool hides_a_category(const LegendScheme& scheme)
{
    // Either place can hide a category: a false entry in the visibility map or a style that is not
    // visible in the legend. True here only says that the samples need checking, as
    // category_is_visible has the last word on each category.
    for (const auto& [name, visible] : scheme.visibility_by_category)
        if (!visible) return true;
    for (const auto& [name, style] : scheme.category_styles)
        if (!style.visible_in_legend) return true;
    return false;
}

// Whether a stored legend copy may hide a category once brought up to date: one that
// hides none now hides none then (a category it did not know is shown), so its entry
// per sample need not be read to find out. The project's own groups legend is brought
// up to date from the project instead, and so may.
bool stored_legend_may_hide(const Record& stored, const QString& local_id)
{
    LegendScheme shown = legend_scheme_from_config_without_entries(stored, local_id);
    // visible_steps fills in a missing id in the same way, so both look at the scheme under the
    // same id.
    if (shown.id.isEmpty()) shown.id = local_id;
    return is_compatibility_scheme(shown) || hides_a_category(shown);
}

ViewResolution make_resolution(std::vector<SamplePtr> samples, QStringList warnings)
{
    ViewResolution r;
    r.samples = std::move(samples);
    r.warnings = std::move(warnings);
    return r;
}

// The project is not const because the categories of a shared scheme are brought up to date in it,
// so merely asking for the visible samples can change the project's legend schemes.
ResolvedSteps visible_steps(Project& project, const DiagramInstance& diagram_instance, ResolveFlags flags)
{
    // The pointer leads into the config of diagram_instance, which has to stay unchanged while it
    // is used here.
    const Record* stored = flags.respect_legend_visibility && _is_local_diagram_context(diagram_instance)
                               ? record_find(diagram_instance.config, "localLegendScheme")
                               : nullptr;
    // A copy that is no map or holds nothing counts as none, and the project's scheme is used
    // instead. diagram_instance_for_opened_view stores such an empty map when the View has no
    // legend copy.
    if (stored && (!stored->is_object() || stored->empty())) stored = nullptr;
    const QString local_id = QStringLiteral("local-legend-") + diagram_instance.id;
    // Only a stored copy that may hide a category reads the samples before the hidden
    // ones and the filter are taken out; for any other the list is not kept twice.
    const bool stored_may_hide = stored && stored_legend_may_hide(*stored, local_id);
    ResolvedSteps steps = resolve_samples(project, diagram_instance, flags.respect_hidden_samples, stored_may_hide);
    if (flags.respect_legend_visibility) {
        // One of these two holds the scheme that the plain pointer refers to, so both have to live
        // until the samples have been sorted out.
        LegendScheme local;
        LegendSchemePtr shared;
        const LegendScheme* scheme = nullptr;
        if (stored) {
            if (!stored_may_hide) return steps;
            local = legend_scheme_from_config(*stored, local_id);
            if (local.id.isEmpty()) local.id = local_id;
            // The categories are drawn from the samples before hiding and filtering, so they do
            // not depend on what is hidden at the moment. Only this temporary scheme is updated;
            // the stored copy in the config stays as it was.
            update_legend_scheme_categories_for_scheme(project, local, &steps.legend_context);
            scheme = &local;
        } else {
            const Record legend_config = _legend_config_for_instance(diagram_instance);
            shared = get_effective_legend_scheme(project, &legend_config);
            // A fallback shows by the id: when the scheme returned is not the one the instance
            // names, the global legend took its place. An instance in this mode that names no
            // scheme gets the warning too.
            if (diagram_instance.legend_mode == LEGEND_MODE_SPECIFIC &&
                std::optional<QString>(shared->id) != diagram_instance.specific_legend_scheme_id)
                steps.warnings.append(QStringLiteral("Saved legend scheme was not found; global legend was used."));
            // When the update returns nothing, the scheme found before stays in use.
            if (LegendSchemePtr refreshed = project.update_legend_scheme_categories(shared->id)) shared = refreshed;
            scheme = shared.get();
        }
        // Only a hidden category drops samples: with none hidden, no sample needs its
        // category worked out here.
        if (!hides_a_category(*scheme)) return steps;
        // A column-classified scheme without assignments reads its column through one
        // cached reader; visibility is decided once per category.
        std::optional<LegendStyleMap> reader;
        // The pointer handed to the reader owns nothing; the scheme is kept alive by `local` or
        // `shared` above, and the reader ends with this function.
        if (scheme->classification_mode == LEGEND_CLASSIFICATION_COLUMN && scheme->sample_group_assignments.empty())
            reader.emplace(std::shared_ptr<const LegendScheme>(std::shared_ptr<void>(), scheme));
        // Remembers the answer for each category: a million samples in five categories ask
        // category_is_visible five times.
        QHash<QString, bool> visible;
        std::erase_if(steps.samples, [&](const SamplePtr& s) {
            const QString category =
                reader ? reader->category_for_sample(*s) : get_legend_category_for_sample(*s, *scheme);
            auto it = visible.find(category);
            if (it == visible.end()) it = visible.insert(category, scheme->category_is_visible(category));
            return !*it;
        });
    }
    return steps;
}

}  // namespace

// The flags choose which steps run. create_view_from_diagram_instance turns the legend step off
// for one of its two calls, to get the samples of hidden categories as well.
ViewResolution _resolve_visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance,
                                                    ResolveFlags flags)
{
    ResolvedSteps steps = visible_steps(project, diagram_instance, flags);
    return make_resolution(std::move(steps.samples), std::move(steps.warnings));
}

// For callers that need only the samples: the warnings are dropped.
std::vector<SamplePtr> visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance)
{
    return visible_steps(project, diagram_instance, {true, true}).samples;
}

// Hidden marks, the effective filter and the legend are left aside, so a table lists hidden
// samples too. As no legend is brought up to date, a const project is enough.
std::vector<SamplePtr> table_samples_for_diagram(const Project& project, const DiagramInstance& diagram_instance)
{
    return resolve_samples(project, diagram_instance, false).samples;
}

ViewResolution resolve_visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance)
{
    return _resolve_visible_samples_for_diagram(project, diagram_instance, {true, true});
}

QStringList get_visible_sample_ids_for_diagram(Project& project, const DiagramInstance& diagram_instance)
{
    return resolve_visible_samples_for_diagram(project, diagram_instance).sample_ids();
}

ViewResolution resolve_table_samples_for_diagram(const Project& project, const DiagramInstance& diagram_instance)
{
    ResolvedSteps steps = resolve_samples(project, diagram_instance, false);
    return make_resolution(std::move(steps.samples), std::move(steps.warnings));
}

// Ids of hidden samples are included. Membership tests depend on that: a sample hidden in a
// diagram still belongs to it and must not be added a second time.
QSet<QString> resolve_all_sample_ids_for_diagram(const Project& project, const DiagramInstance& diagram_instance)
{
    return set_of(resolve_table_samples_for_diagram(project, diagram_instance).sample_ids());
}

// --- saving a View ------------------------------------------------------------------------------------

Record _filters_snapshot(const Project& project, const DiagramInstance& diagram_instance)
{
    // Works on a copy. A filter already stored under this key is kept; otherwise the filter in
    // effect now is written in, so that the View keeps it when the project's filter changes later.
    Record snapshot = object_or_empty(diagram_instance.filters);
    if (!snapshot.contains("sample_filter_config"))
        snapshot["sample_filter_config"] =
            sample_filter_config_to_dict(get_effective_sample_filter_config(project, &diagram_instance));
    return snapshot;
}

// Reads the instance as it stands and returns a finished View with the legend, overrides and ids
// of this moment. The View is handed back and not entered into project.views here, which is left
// to the caller.
CreatedView create_view_from_diagram_instance(Project& project, const DiagramInstance& diagram_instance,
                                              const CreateViewOptions& options)
{
    // Case and surrounding spaces do not matter, so " Static " gives a static View; any other
    // text, an empty one included, gives a dynamic one.
    const QString type = casefold(trim_text(options.view_type)) == QLatin1String("static") ? VIEW_TYPE_STATIC
                                                                                           : VIEW_TYPE_DYNAMIC;
    const ViewResolution visible =
        _resolve_visible_samples_for_diagram(project, diagram_instance, {options.respect_hidden_samples, true});
    // Resolved a second time without the legend step: the View's legend is built from these
    // samples, so those in categories hidden now still take part in it.
    const ViewResolution all_categories =
        _resolve_visible_samples_for_diagram(project, diagram_instance, {options.respect_hidden_samples, false});
    const Record legend_config = _legend_config_for_instance(diagram_instance);
    const LegendSchemePtr effective = get_effective_legend_scheme(project, &legend_config);
    const QString now = utc_timestamp();
    const Record snapshot = _filters_snapshot(project, diagram_instance);
    const QStringList dataset_ids = effective_dataset_ids_for_diagram(project, diagram_instance);
    const QSet<QString> dataset_set = set_of(dataset_ids);
    QStringList sheet_ids;
    // A dataset without a sheet name adds nothing, so this list can be shorter than dataset_ids
    // and its positions do not match.
    for (const DatasetPtr& dataset : project.datasets)
        if (dataset_set.contains(dataset->id) && !dataset->source_sheet_name.isEmpty())
            sheet_ids.append(dataset->source_sheet_name);
    const QString legend_mode = normalize_legend_mode(std::optional<QString>(diagram_instance.legend_mode));

    // The name is the one asked for, else the diagram's, else a fixed text. It is settled here
    // because the legend's name is made from it below.
    QString name = trim_text(options.name);
    if (name.isEmpty()) name = diagram_instance.name;
    if (name.isEmpty()) name = QStringLiteral("Saved view");

    // A static View keeps this map empty, as its list of ids says everything.
    Record recipe = Record::object();
    if (type == VIEW_TYPE_DYNAMIC) {
        recipe["kind"] = "diagram_instance_visible_samples";
        recipe["diagramType"] = diagram_instance.diagram_type;
        recipe["activeDatasetIds"] = id_list_record(dataset_ids);
        recipe["filters"] = snapshot;
        recipe["respectHiddenSamples"] = options.respect_hidden_samples;
        recipe["legend_mode"] = legend_mode;
        recipe["effective_legend_scheme_id"] = effective->id;
    }

    // The View gets its own legend under a new id, so later edits of the project's scheme do not
    // reach it. source_scheme_id keeps the link that catalogue_assignments follows when samples
    // are added later.
    LegendScheme legend = clone_legend_scheme(*effective, prefixed_random_id(QStringLiteral("view-legend-")),
                                              name + QStringLiteral(" legend"));
    legend.source_scheme_id = effective->id;
    materialize_legend_scheme_as_manual(legend, all_categories.samples);

    Record config = object_or_empty(diagram_instance.config);
    std::optional<QString> preset_id;
    // A diagram with its own filter takes the preset id from its config; any other takes the
    // project's active one.
    if (_is_local_diagram_context(diagram_instance) || is_set(record_find(config, USE_LOCAL_SAMPLE_FILTER_KEY))) {
        if (const Record* stored = record_find(config, LOCAL_SAMPLE_FILTER_PRESET_ID_KEY); stored && !stored->is_null())
            preset_id = to_text(*stored);
    } else {
        preset_id = project.active_sample_filter_preset_id;
    }
    config["isViewDiagram"] = true;
    config["sourceViewId"] = "";
    config["localLegendScheme"] = legend_scheme_to_config(legend);
    // The id is kept only while its definition exists. Otherwise the key is erased, since the
    // copied config may still carry an id from before.
    if (preset_id && !preset_id->isEmpty() && sample_filter_definition(project, preset_id))
        config[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = *preset_id;
    else
        config.erase(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString());
    // Starts from an empty map, so overrides that came along with the copied config are replaced.
    // Only visible samples with a style of their own get an entry.
    Record overrides = Record::object();
    for (const SamplePtr& sample : visible.samples)
        if (sample->style_override && !sample->style_override->is_empty())
            overrides[sample->sample_id.toStdString()] = sample_style_override_to_config(*sample->style_override);
    config["localSampleStyleOverrides"] = std::move(overrides);

    View view;
    view.id = prefixed_random_id(QStringLiteral("view-"));
    view.name = name;
    view.view_type = type;
    view.source_diagram_instance_id = diagram_instance.id;
    view.diagram_type = diagram_instance.diagram_type;
    view.diagram_name = diagram_instance.name;
    view.legend_mode = legend_mode;
    view.effective_legend_scheme_id = effective->id;
    view.filters = snapshot;
    view.style_id = diagram_instance.style_id;
    view.diagram_config = std::move(config);
    view.active_dataset_ids = dataset_ids;
    view.active_sheet_ids = sheet_ids;
    // For an ordinary diagram this includes the project's own hidden marks, so the View keeps them
    // when the project's set changes. When hidden samples were not respected, the View gets no
    // marks.
    if (options.respect_hidden_samples) view.hidden_sample_ids = hidden_sample_ids_for_diagram(project, diagram_instance).values();
    const QStringList visible_ids = visible.sample_ids();
    view.visible_sample_ids_at_save = visible_ids;
    // Both kinds record the ids visible at saving, but only a static View is resolved from its
    // list; a dynamic one is worked out anew.
    if (type == VIEW_TYPE_STATIC) view.static_sample_ids = visible_ids;
    view.dynamic_recipe = std::move(recipe);
    view.created_at = now;
    view.updated_at = now;
    view.notes = trim_text(options.notes);

    CreatedView created;
    created.view = make_view(std::move(view));
    // Picks out the visible ids that come from local datasets. The View stores their ids but not
    // the samples, and the caller learns here which ones these are.
    QSet<QString> local_ids;
    for (const DatasetPtr& dataset : diagram_instance.local_datasets)
        for (const SamplePtr& sample : dataset->samples) local_ids.insert(sample->sample_id);
    for (const QString& id : visible_ids)
        if (local_ids.contains(id)) created.local_sample_ids.append(id);
    return created;
}

// --- opening Views ----------------------------------------------------------------------------------------

ViewResolution _resolve_static_view(const Project& project, const View& view)
{
    // One pass over the project's samples against the wanted ids: a small View of a large
    // project then costs no index of every sample.
    QStringList wanted;
    // Maps each id to its slot in `wanted`: static ids [b, a] with added ids [a, c] give b slot 0,
    // a slot 1 and c slot 2. The result thus follows the stored order although the project is
    // walked in its own.
    QHash<QString, qsizetype> position;
    position.reserve(view.static_sample_ids.size() + view.added_sample_ids.size());
    for (const QStringList* list : {&view.static_sample_ids, &view.added_sample_ids})
        for (const QString& id : *list) {
            if (id.isEmpty() || position.contains(id)) continue;
            position.insert(id, wanted.size());
            wanted.append(id);
        }
    // One empty slot per wanted id; a slot still empty after the walk marks an id that no project
    // sample bears.
    std::vector<SamplePtr> found(size_t(wanted.size()));
    if (!wanted.isEmpty())
        for (const SamplePtr& sample : project.all_samples()) {
            const auto it = position.constFind(sample->sample_id);
            // The last sample bearing an id wins, as a lookup table by id would keep it.
            if (it != position.cend()) found[size_t(*it)] = sample;
        }
    std::vector<SamplePtr> samples;
    samples.reserve(found.size());
    QStringList missing;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (found[size_t(i)])
            samples.push_back(std::move(found[size_t(i)]));
        else
            missing.append(wanted[i]);
    }
    QStringList warnings;
    if (!missing.isEmpty())
        warnings.append(QStringLiteral("Missing static sample ids omitted: ") + missing.join(QStringLiteral(", ")) + u'.');
    return make_resolution(std::move(samples), std::move(warnings));
}

namespace {

// The diagram a View stands for; its configuration copied only `with_config`.
DiagramInstance instance_from_view(const View& view, bool with_config)
{
    Record filters = object_or_empty(view.filters);
    // The added ids travel in the filters because resolve_samples reads them from there. A list
    // already in the filters is replaced, but stays when the View itself has no added ids.
    if (!view.added_sample_ids.isEmpty()) filters["viewAddedSampleIds"] = id_list_record(view.added_sample_ids);
    DiagramInstance instance;
    instance.id = QStringLiteral("view-open-") + view.id;
    instance.name = view.name;
    instance.diagram_type = view.diagram_type.value_or(QString());
    instance.legend_mode = normalize_legend_mode(std::optional<QString>(view.legend_mode));
    // A View without a scheme id leaves the specific id unset, while legend_scheme_id below falls
    // back to the default scheme.
    if (!view.effective_legend_scheme_id.isEmpty()) instance.specific_legend_scheme_id = view.effective_legend_scheme_id;
    instance.legend_scheme_id =
        view.effective_legend_scheme_id.isEmpty() ? DEFAULT_LEGEND_SCHEME_ID : view.effective_legend_scheme_id;
    instance.style_id = view.style_id;
    if (with_config) instance.config = view.diagram_config;  // Record copies are deep
    instance.dataset_ids = view.active_dataset_ids;
    instance.filters = std::move(filters);
    instance.hidden_sample_ids = view.hidden_sample_ids;
    return instance;
}

}  // namespace

ViewResolution resolve_view_sample_ids(Project& project, const View& view)
{
    // A static View is its list of ids: hidden marks, filters and legend visibility are not
    // applied to it.
    if (view.view_type == VIEW_TYPE_STATIC) return _resolve_static_view(project, view);
    DiagramInstance instance = instance_from_view(view, false);
    // The View's stored legend copy is copied without its entry per sample where the
    // resolution would not read them.
    const std::string legend_key = "localLegendScheme";
    const Record* stored = record_find(view.diagram_config, legend_key.c_str());
    // The id has to be built exactly as visible_steps builds it. Both ask stored_legend_may_hide,
    // and if the answers differed, the resolution would read entries that were left out here.
    const bool without_entries = stored && stored->is_object() && !stored->empty() &&
                                 !stored_legend_may_hide(*stored, QStringLiteral("local-legend-") + instance.id);
    if (!without_entries) {
        instance.config = view.diagram_config;
    } else {
        instance.config = Record::object();
        // The keys come from an existing map and cannot repeat, so they are appended directly
        // instead of being searched for one by one.
        auto& members = instance.config.get_ref<Record::object_t&>();
        for (auto it = view.diagram_config.begin(); it != view.diagram_config.end(); ++it)
            members.emplace_back(it.key(), it.key() == legend_key ? legend_config_without_entries(it.value()) : it.value());
    }
    return resolve_visible_samples_for_diagram(project, instance);
}

DiagramInstance diagram_instance_from_view(const View& view) { return instance_from_view(view, true); }

// Makes an instance that can be edited independently of the View. An id that is not given or is
// empty is replaced by a fresh one, so a View can be opened more than once.
DiagramInstancePtr diagram_instance_for_opened_view(const View& view, const std::optional<QString>& instance_id)
{
    DiagramInstance instance = diagram_instance_from_view(view);
    instance.id = instance_id && !instance_id->isEmpty() ? *instance_id : prefixed_random_id(QStringLiteral("diagram-"));
    if (!view.name.isEmpty())
        instance.name = view.name;
    else if (!view.diagram_name.isEmpty())
        instance.name = QStringLiteral("View - ") + view.diagram_name;
    else if (view.diagram_type && !view.diagram_type->isEmpty())
        instance.name = QStringLiteral("View - ") + *view.diagram_type;
    else
        instance.name = QStringLiteral("View - Diagram");
    Record config = object_or_empty(instance.config);
    config["isViewDiagram"] = true;
    config["sourceViewId"] = view.id;
    // Marks the filter as the diagram's own; create_view_from_diagram_instance reads this flag to
    // decide where the preset id comes from.
    config[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
    // A local filter stored with the View is kept. Without one the recipe of the filters is taken
    // over, and without a recipe a filter with default settings.
    const Record* local_filter = record_find(config, LOCAL_SAMPLE_FILTER_CONFIG_KEY);
    if (!local_filter || !local_filter->is_object())
        config[LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()] =
            sample_filter_config_to_dict(_view_recipe_filter_config(instance).value_or(SampleFilterConfig{}));
    if (!config.contains("localLegendScheme")) config["localLegendScheme"] = Record::object();
    instance.config = std::move(config);
    if (view.view_type == VIEW_TYPE_STATIC) {
        // Without this list the instance of a static View would follow its datasets in
        // resolve_samples and show samples that were never saved.
        Record filters = instance.filters;
        filters["staticSampleIds"] = id_list_record(view.static_sample_ids);
        instance.filters = std::move(filters);
    }
    return make_diagram_instance(std::move(instance));
}

void create_dataset_from_view(Project&, const QString&, const QString&)
{
    throw NotImplementedError(
        QStringLiteral("Create Dataset From View is reserved for a future dataset-copy workflow."));
}

// --- adding samples to local diagram instances ------------------------------------------------------------

bool diagram_instance_accepts_added_samples(const DiagramInstance& diagram_instance)
{
    // Only a true boolean decides here: a stored text "false" is passed over, and the answer then
    // depends on whether the diagram is local.
    if (const Record* accepts = record_find(diagram_instance.config, "acceptsAddedSamples");
        accepts && accepts->is_boolean())
        return accepts->get<bool>();
    return _is_local_diagram_context(diagram_instance);
}

DiagramInstancePtr _resolve_diagram_instance(const Project& project, const DiagramInstanceRef& instance_id,
                                             const std::vector<DiagramInstancePtr>& additional_instances)
{
    // An instance handed over directly is used as it is; the search by id and its errors apply
    // only to plain ids.
    if (instance_id.instance) return instance_id.instance;
    const QString& wanted = instance_id.id;
    std::vector<DiagramInstancePtr> candidates;
    auto consider = [&](const DiagramInstancePtr& instance) {
        if (!instance || instance->id != wanted) return;
        // The same object may be listed both in the project and among the additional instances and
        // then counts once. Two different objects with the same id are an error, as a choice
        // between them could change the wrong diagram.
        if (std::find(candidates.begin(), candidates.end(), instance) == candidates.end()) candidates.push_back(instance);
    };
    for (const auto& [id, instance] : project.diagram_instances) consider(instance);
    for (const DiagramInstancePtr& instance : additional_instances) consider(instance);
    if (candidates.empty()) throw MissingKeyError(QStringLiteral("Diagram instance does not exist: ") + wanted);
    if (candidates.size() > 1) throw InvalidValueError(QStringLiteral("Diagram instance id is ambiguous: ") + wanted);
    return candidates.front();
}

namespace {

using Origin = std::pair<QString, QString>;

// Reads where a local copy was taken from. A sample without these values gives two null texts.
Origin origin_of(const Sample& sample)
{
    return {sample.extra_values.contains(QStringLiteral("varonite_source_instance_id"))
                ? sample.extra_values.at(QStringLiteral("varonite_source_instance_id"))
                : QString(),
            sample.extra_values.contains(QStringLiteral("varonite_source_local_sample_id"))
                ? sample.extra_values.at(QStringLiteral("varonite_source_local_sample_id"))
                : QString()};
}

// The zero character keeps the two parts apart: without it the pairs ("ab", "c") and ("a", "bc")
// would give the same key.
QString origin_key(const Origin& origin) { return origin.first + QChar(0) + origin.second; }

// Catalogue assignments of a local scheme: those of its source scheme when that is manual.
OrderedMap<QString, QString> catalogue_assignments(const Project& project, const LegendScheme& local)
{
    // A scheme without a source, with a source the project no longer has or with one that is not
    // manual gives an empty map, so samples added under a manual local legend get an empty group.
    const QString source = local.source_scheme_id.value_or(QString());
    auto it = project.legend_schemes.find(source);
    if (it == project.legend_schemes.end() || !it->second || !it->second->is_manual()) return {};
    return it->second->sample_group_assignments;
}

}  // namespace

AddSamplesResult add_samples_to_local_diagram_instance(Project& project, const DiagramInstanceRef& source_instance_id,
                                                       const DiagramInstanceRef& destination_instance_id,
                                                       const QStringList& sample_ids,
                                                       const std::vector<DiagramInstancePtr>& additional_instances)
{
    // Both instances are found and checked before anything changes, so each error thrown up to
    // here leaves them as they were.
    const DiagramInstancePtr source = _resolve_diagram_instance(project, source_instance_id, additional_instances);
    const DiagramInstancePtr destination =
        _resolve_diagram_instance(project, destination_instance_id, additional_instances);
    if (source->id == destination->id)
        throw InvalidValueError(QStringLiteral("Source and destination diagram instances must differ"));
    if (!diagram_instance_accepts_added_samples(*destination))
        throw InvalidValueError(QStringLiteral("Destination diagram instance does not accept added samples"));

    AddSamplesResult result;
    const QStringList requested = _append_unique_ids({}, sample_ids);
    result.requested_sample_ids = requested;
    const QSet<QString> requested_set = set_of(requested);
    QHash<QString, SamplePtr> source_samples;
    // The table listing is used so that samples hidden in the source can be transferred as well.
    for (const SamplePtr& s : resolve_table_samples_for_diagram(project, *source).samples)
        if (requested_set.contains(s->sample_id)) source_samples.insert(s->sample_id, s);
    // When the source lists none of the requested ids, the destination is left untouched.
    if (source_samples.isEmpty()) {
        result.not_found_sample_ids = requested;
        return result;
    }

    const std::vector<SamplePtr> project_samples = project.all_samples();
    QSet<QString> project_ids;
    for (const SamplePtr& s : project_samples) project_ids.insert(s->sample_id);
    const QSet<QString> destination_ids = resolve_all_sample_ids_for_diagram(project, *destination);

    QStringList project_additions;
    QSet<QString> addition_set;
    // Project samples are not copied: their ids are noted, in project order, and the destination
    // refers to the same samples.
    for (const SamplePtr& s : project_samples)
        if (source_samples.contains(s->sample_id) && !destination_ids.contains(s->sample_id) &&
            !addition_set.contains(s->sample_id)) {
            project_additions.append(s->sample_id);
            addition_set.insert(s->sample_id);
        }
    if (!project_additions.isEmpty()) {
        Record filters = object_or_empty(destination->filters);
        const std::optional<QStringList> fixed = _static_sample_ids_for_instance(*destination);
        // A static destination takes the ids into its fixed list, any other into its list of added
        // ids. The current ids may come from an older key, but they are written under the key that
        // is read first.
        const QString target = fixed ? STATIC_SAMPLE_FILTER_KEY : ADDED_SAMPLE_FILTER_KEY;
        const QStringList current = fixed ? *fixed : _added_sample_ids_for_instance(*destination);
        filters[target.toStdString()] = id_list_record(_append_unique_ids(current, project_additions));
        const QStringList excluded = _excluded_sample_ids_for_instance(*destination);
        // resolve_samples applies the exclusions last, so an id left in that list would stay
        // invisible although it was just added. The list is rewritten only when it holds one of
        // the new ids.
        if (std::any_of(excluded.begin(), excluded.end(), [&](const QString& id) { return addition_set.contains(id); })) {
            QSet<QString> kept = set_of(excluded);
            kept.subtract(addition_set);
            filters["viewExcludedSampleIds"] = id_list_record(sorted_by_code_point(kept.values()));
        }
        destination->filters = std::move(filters);
    }

    // An id the source does not list is reported as not found only: whether the
    // destination happens to show a project sample of that id says nothing about a
    // transfer that never took place.
    QStringList already_present;
    for (const QString& id : requested)
        if (source_samples.contains(id) && project_ids.contains(id) && destination_ids.contains(id))
            already_present.append(id);

    QSet<QString> local_source_ids;
    for (const DatasetPtr& dataset : source->local_datasets)
        for (const SamplePtr& s : dataset->samples) local_source_ids.insert(s->sample_id);
    // Local copies get new ids, so comparing ids would not reveal an earlier transfer. The source
    // instance and sample id noted in each copy do.
    QSet<QString> existing_origins;
    for (const DatasetPtr& dataset : destination->local_datasets)
        for (const SamplePtr& s : dataset->samples) existing_origins.insert(origin_key(origin_of(*s)));

    for (const DatasetPtr& dataset : source->local_datasets) {
        std::vector<SamplePtr> copies;
        for (const SamplePtr& s : dataset->samples) {
            if (!source_samples.contains(s->sample_id)) continue;
            const QString key = origin_key({source->id, s->sample_id});
            if (existing_origins.contains(key)) {
                already_present.append(s->sample_id);
                continue;
            }
            SamplePtr copy = deep_copy_sample(*s);
            copy->sample_id = local_sample_id(destination->id);
            // Replaces an origin that the sample may already carry: a copy of a copy names the
            // instance it was last taken from.
            copy->extra_values.insert_or_assign(QStringLiteral("varonite_source_instance_id"), source->id);
            copy->extra_values.insert_or_assign(QStringLiteral("varonite_source_local_sample_id"), s->sample_id);
            result.copied_local_sample_ids.append(copy->sample_id);
            result.local_id_map.emplace_back(s->sample_id, copy->sample_id);
            existing_origins.insert(key);
            copies.push_back(std::move(copy));
        }
        // A source dataset with no sample to transfer leaves no empty dataset behind.
        if (copies.empty()) continue;
        // Takes over the description of the source dataset. The sample pointers copied along with
        // it are replaced below, so the source's own samples do not end up in the destination.
        auto new_dataset = std::make_shared<Dataset>(*dataset);
        new_dataset->id = local_dataset_id(destination->id);
        for (SamplePtr& copy : copies) copy->dataset_id = new_dataset->id;
        new_dataset->samples = std::move(copies);
        destination->local_datasets.push_back(std::move(new_dataset));
    }

    // An id can be both present and transferred, for instance when a project sample and a local
    // one share it; it is then reported as transferred only.
    QSet<QString> transferred = addition_set;
    for (const auto& [from, to] : result.local_id_map) transferred.insert(from);
    result.added_project_sample_ids = project_additions;
    QStringList present;
    for (const QString& id : already_present)
        if (!transferred.contains(id)) present.append(id);
    result.already_present_sample_ids = _append_unique_ids({}, present);
    for (const QString& id : requested) {
        if (!source_samples.contains(id))
            result.not_found_sample_ids.append(id);
        else if (!project_ids.contains(id) && !local_source_ids.contains(id))
            result.incompatible_sample_ids.append(id);
    }
    // Comes after the filters and datasets are stored, because the legend update resolves the
    // destination anew and has to find the new samples in it.
    if (result.added_count() > 0) {
        _extend_instance_local_legend(project, *destination, result.added_project_sample_ids, result.local_id_map);
        destination->updated_at = utc_timestamp();
    }
    return result;
}

void _extend_instance_local_legend(Project& project, DiagramInstance& destination, const QStringList& added_project_ids,
                                   const std::vector<std::pair<QString, QString>>& local_id_map)
{
    Record config = object_or_empty(destination.config);
    const Record* stored = record_find(config, "localLegendScheme");
    // Without a legend copy there is nothing to extend, and the style overrides are not taken over
    // either.
    if (!stored || !stored->is_object() || stored->empty()) return;
    LegendScheme scheme = legend_scheme_from_config(*stored, QStringLiteral("local-legend-") + destination.id);
    const QHash<QString, SamplePtr> project_index = index_project_samples(project);
    QHash<QString, SamplePtr> local_index;
    for (const DatasetPtr& dataset : destination.local_datasets)
        for (const SamplePtr& s : dataset->samples) local_index.insert(s->sample_id, s);
    const OrderedMap<QString, QString> catalogue = catalogue_assignments(project, scheme);
    auto catalogue_group = [&](const QString& id) {
        auto it = catalogue.find(id);
        return it == catalogue.end() ? QString() : it->second;
    };
    OrderedMap<QString, QString> assignments = scheme.sample_group_assignments;
    // An assignment already stored is kept. A new one comes from the source scheme when the legend
    // is manual, and otherwise from the sample's own group.
    for (const QString& id : added_project_ids) {
        const SamplePtr sample = project_index.value(id);
        if (!sample || assignments.contains(id)) continue;
        assignments.insert_or_assign(id, scheme.is_manual() ? catalogue_group(id) : sample->group);
    }
    // A copy is known to the source scheme only by its old id, so the group is looked up under
    // `from` and stored under `to`.
    for (const auto& [from, to] : local_id_map) {
        const SamplePtr copy = local_index.value(to);
        if (!copy || assignments.contains(to)) continue;
        assignments.insert_or_assign(to, scheme.is_manual() ? catalogue_group(from) : copy->group);
    }
    scheme.sample_group_assignments = std::move(assignments);
    // The table listing includes hidden samples, so their categories count in the update as well.
    const std::vector<SamplePtr> listed = resolve_table_samples_for_diagram(project, destination).samples;
    update_legend_scheme_categories_for_scheme(project, scheme, &listed);
    config["localLegendScheme"] = legend_scheme_to_config(scheme);

    const Record* stored_overrides = record_find(config, "localSampleStyleOverrides");
    Record overrides = stored_overrides && stored_overrides->is_object() ? *stored_overrides : Record::object();
    for (const QString& id : added_project_ids) {
        const SamplePtr sample = project_index.value(id);
        if (!sample || !sample->style_override || sample->style_override->is_empty()) continue;
        // A style already set for the sample in this diagram wins over the one the sample brings
        // along.
        if (!overrides.contains(id.toStdString()))
            overrides[id.toStdString()] = sample_style_override_to_config(*sample->style_override);
    }
    config["localSampleStyleOverrides"] = std::move(overrides);
    // Everything is worked out on a copy and stored in one step, so an error on the way leaves the
    // config unchanged.
    destination.config = std::move(config);
}

// --- adding samples to saved Views ----------------------------------------------------------------------------

QStringList add_samples_to_view_diagram(Project& project, const QString& view_instance_id, const QStringList& sample_ids)
{
    auto found = project.views.find(view_instance_id);
    if (found == project.views.end() || !found->second)
        throw MissingKeyError(QStringLiteral("View diagram does not exist: ") + view_instance_id);
    View& view = *found->second;
    QSet<QString> requested;
    for (const QString& id : sample_ids)
        if (!id.isEmpty()) requested.insert(id);
    if (requested.isEmpty()) return {};
    // Ids that no project sample bears drop out here without an error. The returned list therefore
    // names only real additions, in project order.
    QStringList candidates;
    QSet<QString> taken;
    for (const SamplePtr& s : project.all_samples())
        if (requested.contains(s->sample_id) && !taken.contains(s->sample_id)) {
            taken.insert(s->sample_id);
            candidates.append(s->sample_id);
        }
    if (candidates.isEmpty()) return {};
    const QSet<QString> current = set_of(resolve_view_sample_ids(project, view).sample_ids());
    QStringList additions;
    for (const QString& id : candidates)
        if (!current.contains(id)) additions.append(id);
    if (additions.isEmpty()) return {};

    // Build the whole changed View first; a failure on the way leaves the stored one as it was.
    View changed = view;
    if (changed.view_type == VIEW_TYPE_STATIC)
        changed.static_sample_ids = _append_unique_ids(changed.static_sample_ids, additions);
    else
        changed.added_sample_ids = _append_unique_ids(changed.added_sample_ids, additions);
    changed.visible_sample_ids_at_save = _append_unique_ids(changed.visible_sample_ids_at_save, additions);
    changed.updated_at = utc_timestamp();
    // Has to follow the id lists above, since it resolves the changed View to update the legend's
    // categories.
    _extend_view_local_legend(project, changed, additions);
    // Assigns into the existing View object, so whoever holds a pointer to it sees the change.
    view = std::move(changed);
    return additions;
}

void _extend_view_local_legend(Project& project, View& view, const QStringList& sample_ids)
{
    Record config = object_or_empty(view.diagram_config);
    const Record* stored = record_find(config, "localLegendScheme");
    if (!stored || !stored->is_object() || stored->empty()) return;
    LegendScheme scheme = legend_scheme_from_config(*stored, QStringLiteral("view-legend-") + view.id);
    const QHash<QString, SamplePtr> index = index_project_samples(project);
    const OrderedMap<QString, QString> catalogue = catalogue_assignments(project, scheme);
    OrderedMap<QString, QString> assignments = scheme.sample_group_assignments;
    for (const QString& id : sample_ids) {
        const SamplePtr sample = index.value(id);
        if (!sample || assignments.contains(id)) continue;
        QString group;
        // A manual legend takes the group from its source scheme, and an id unknown there is
        // stored with an empty group.
        if (scheme.is_manual()) {
            auto it = catalogue.find(id);
            if (it != catalogue.end()) group = it->second;
        } else {
            group = sample->group;
        }
        assignments.insert_or_assign(id, group);
    }
    scheme.sample_group_assignments = std::move(assignments);
    // The View passed in already holds the new ids, so they take part in the resolution; its
    // stored legend is still the old one at this point.
    const std::vector<SamplePtr> resolved = resolve_view_sample_ids(project, view).samples;
    update_legend_scheme_categories_for_scheme(project, scheme, &resolved);
    config["localLegendScheme"] = legend_scheme_to_config(scheme);
    const Record* stored_overrides = record_find(config, "localSampleStyleOverrides");
    Record overrides = stored_overrides && stored_overrides->is_object() ? *stored_overrides : Record::object();
    for (const QString& id : sample_ids) {
        const SamplePtr sample = index.value(id);
        if (!sample || !sample->style_override || sample->style_override->is_empty()) continue;
        // Here the sample's own style replaces a stored one, unlike in
        // _extend_instance_local_legend, where the stored one stays.
        overrides[id.toStdString()] = sample_style_override_to_config(*sample->style_override);
    }
    config["localSampleStyleOverrides"] = std::move(overrides);
    view.diagram_config = std::move(config);
}

// --- hidden samples -------------------------------------------------------------------------------------------

namespace {

// A null instance counts as not local and so leads to the project-wide marks.
bool is_local(const DiagramInstance* instance) { return instance && _is_local_diagram_context(*instance); }

QSet<QString> project_sample_ids(const Project& project)
{
    QSet<QString> ids;
    for (const SamplePtr& s : project.all_samples()) ids.insert(s->sample_id);
    return ids;
}

}  // namespace

QSet<QString> replace_hidden_sample_ids_for_context(Project& project, DiagramInstance* diagram_instance,
                                                    const QSet<QString>& sample_ids)
{
    if (is_local(diagram_instance)) {
        // The ids of hidden samples have to be among these; otherwise samples hidden already would
        // be dropped from the marks each time the set is replaced.
        const QSet<QString> existing = resolve_all_sample_ids_for_diagram(project, *diagram_instance);
        QSet<QString> cleaned = sample_ids;
        cleaned.intersect(existing);
        diagram_instance->hidden_sample_ids = sorted_by_code_point(cleaned.values());
        return cleaned;
    }
    // For every other context the project's set is replaced, and the hidden list of a diagram
    // passed in is not touched. Ids without a project sample are dropped.
    QSet<QString> cleaned = sample_ids;
    cleaned.intersect(project_sample_ids(project));
    project.hidden_sample_ids = cleaned;
    return cleaned;
}

QSet<QString> set_samples_hidden_for_context(Project& project, DiagramInstance* diagram_instance,
                                             const QSet<QString>& sample_ids, bool hidden)
{
    const bool local = is_local(diagram_instance);
    const QSet<QString> previous = local ? hidden_sample_ids_for_diagram(project, *diagram_instance)
                                         : project.existing_hidden_sample_ids();
    const QSet<QString> existing =
        local ? resolve_all_sample_ids_for_diagram(project, *diagram_instance) : project_sample_ids(project);
    QSet<QString> targets = sample_ids;
    targets.intersect(existing);
    // With {a, b} hidden before, hiding {b, c} gives {a, b, c} and reports {c}; showing {b} gives
    // {a} and reports {b}.
    QSet<QString> updated = previous;
    if (hidden)
        updated.unite(targets);
    else
        updated.subtract(targets);
    const QSet<QString> stored = replace_hidden_sample_ids_for_context(project, diagram_instance, updated);
    // The result joins both directions, ids that were hidden before and are not now and the
    // reverse, compared with what was really stored.
    QSet<QString> changed = previous;
    changed.subtract(stored);
    QSet<QString> added = stored;
    added.subtract(previous);
    return changed.unite(added);
}

// --- removing and purging ----------------------------------------------------------------------------------------

namespace {

// Empty ids are dropped, so a list of nothing but empty texts counts as no request.
QSet<QString> removal_set(const QStringList& sample_ids)
{
    QSet<QString> ids;
    for (const QString& id : sample_ids)
        if (!id.isEmpty()) ids.insert(id);
    return ids;
}

QStringList without(const QStringList& ids, const QSet<QString>& removed)
{
    QStringList kept;
    for (const QString& id : ids)
        if (!removed.contains(id)) kept.append(id);
    return kept;
}

void drop_map_keys(Record& config, const char* key, const QSet<QString>& removed)
{
    // The key is tested first because reading a missing key with [] would create it. A missing
    // entry or one that is no map stays as it is.
    Record* map = config.is_object() && config.contains(key) ? &config[key] : nullptr;
    if (!map || !map->is_object()) return;
    Record kept = Record::object();
    for (auto it = map->begin(); it != map->end(); ++it)
        if (!removed.contains(QString::fromStdString(it.key()))) kept[it.key()] = it.value();
    *map = std::move(kept);
}

}  // namespace

QSet<QString> remove_samples_from_local_diagram_instance(DiagramInstance& diagram_instance,
                                                         const QStringList& sample_ids)
{
    const QSet<QString> removal = removal_set(sample_ids);
    if (removal.isEmpty()) return {};
    Record config = object_or_empty(diagram_instance.config);
    // One of the three marks is enough. The test comes before any change, so a refused call leaves
    // the instance as it was.
    if (!is_set(record_find(config, "isViewDiagram")) && !is_set(record_find(config, "sourceViewId")) &&
        !is_set(record_find(config, "isIndependentDiagramCopy")))
        throw InvalidValueError(QStringLiteral("Local sample removal requires a View or independent diagram instance"));

    // Collected before the loop below deletes the samples; afterwards local ids could no longer be
    // told from project ids.
    QSet<QString> local_ids;
    for (const DatasetPtr& dataset : diagram_instance.local_datasets)
        for (const SamplePtr& s : dataset->samples) local_ids.insert(s->sample_id);
    // Local samples are really deleted, inside the shared Dataset objects, so other holders of
    // these datasets see them go.
    for (const DatasetPtr& dataset : diagram_instance.local_datasets) {
        std::vector<SamplePtr> kept;
        for (const SamplePtr& s : dataset->samples)
            if (!removal.contains(s->sample_id)) kept.push_back(s);
        dataset->samples = std::move(kept);
    }
    // What remains are ids that are not local. Their samples stay in the project, and only this
    // diagram stops listing them.
    QSet<QString> referenced = removal;
    referenced.subtract(local_ids);

    Record filters = object_or_empty(diagram_instance.filters);
    // A static list simply loses the ids: [a, b, c] without b gives [a, c]. Otherwise the datasets
    // would bring the samples back at the next resolution, so the ids have to be excluded instead.
    if (const std::optional<QStringList> fixed = _static_sample_ids_for_instance(diagram_instance)) {
        filters["staticSampleIds"] = id_list_record(without(*fixed, referenced));
    } else {
        QSet<QString> excluded = set_of(_excluded_sample_ids_for_instance(diagram_instance));
        excluded.unite(referenced);
        filters["viewExcludedSampleIds"] = id_list_record(sorted_by_code_point(excluded.values()));
    }
    const QStringList added = _added_sample_ids_for_instance(diagram_instance);
    if (!added.isEmpty()) filters["viewAddedSampleIds"] = id_list_record(without(added, removal));
    diagram_instance.filters = std::move(filters);
    diagram_instance.selected_sample_ids = without(diagram_instance.selected_sample_ids, removal);
    diagram_instance.hidden_sample_ids = without(diagram_instance.hidden_sample_ids, removal);

    drop_map_keys(config, "localSampleStyleOverrides", removal);
    if (config.contains("localLegendScheme") && config["localLegendScheme"].is_object()) {
        Record& legend = config["localLegendScheme"];
        // The assignments may be stored under either key. They are read in full before the result
        // is written under the current one, as adding a key can move what the pointer refers to.
        const Record* assignments = legend.contains("sample_group_assignments")
                                        ? &legend["sample_group_assignments"]
                                        : record_find(legend, "sampleGroupAssignments");
        if (assignments && assignments->is_object()) {
            Record kept = Record::object();
            for (auto it = assignments->begin(); it != assignments->end(); ++it)
                if (!removal.contains(QString::fromStdString(it.key()))) kept[it.key()] = it.value();
            legend["sample_group_assignments"] = std::move(kept);
        }
    }
    diagram_instance.config = std::move(config);
    // Returns every id asked for except empty ones, whether or not the diagram held it.
    return removal;
}

QSet<QString> remove_samples_from_view(Project& project, const QString& view_instance_id, const QStringList& sample_ids)
{
    // The id is looked up among the diagram instances, that is the opened diagrams, and not in
    // project.views as add_samples_to_view_diagram does.
    auto it = project.diagram_instances.find(view_instance_id);
    if (it == project.diagram_instances.end() || !it->second) throw MissingKeyError(view_instance_id);
    return remove_samples_from_local_diagram_instance(*it->second, sample_ids);
}

void purge_sample_ids_from_diagram_instance(DiagramInstance& diagram_instance, const QStringList& sample_ids)
{
    const QSet<QString> removal = removal_set(sample_ids);
    Record filters = object_or_empty(diagram_instance.filters);
    // Unlike a removal, a purge also clears the ids from the exclusions instead of adding them
    // there, and it asks for no View mark, so it works on ordinary diagrams too.
    for (const char* key : {"staticSampleIds", "viewAddedSampleIds", "viewExcludedSampleIds"}) {
        if (!filters.contains(key) || !filters[key].is_array()) continue;
        Record kept = Record::array();
        for (const Record& item : filters[key]) {
            // The ids kept are written back as texts, so a stored number 12 becomes "12".
            const QString id = to_text(item);
            if (!removal.contains(id)) kept.push_back(id);
        }
        filters[key] = std::move(kept);
    }
    diagram_instance.filters = std::move(filters);
    diagram_instance.selected_sample_ids = without(diagram_instance.selected_sample_ids, removal);
    diagram_instance.hidden_sample_ids = without(diagram_instance.hidden_sample_ids, removal);
    Record config = object_or_empty(diagram_instance.config);
    drop_map_keys(config, "localSampleStyleOverrides", removal);
    diagram_instance.config = std::move(config);
}

// --- local datasets ----------------------------------------------------------------------------------------------

std::pair<int, int> append_local_datasets_to_diagram_instance(DiagramInstance& diagram_instance,
                                                              const std::vector<DatasetPtr>& datasets)
{
    // The reference below needs a map to work on. A config replaced here has no View mark and is
    // refused by the check that follows.
    if (!diagram_instance.config.is_object()) diagram_instance.config = Record::object();
    Record& config = diagram_instance.config;
    if (!is_set(record_find(config, "isViewDiagram")))
        throw InvalidValueError(QStringLiteral("Local Excel import requires a View diagram instance"));
    std::vector<DatasetPtr> copies;
    // The copies are renamed below, so the caller's datasets and samples keep their own ids.
    for (const DatasetPtr& dataset : datasets) copies.push_back(deep_copy_dataset(*dataset));
    int sample_count = 0;
    for (const DatasetPtr& dataset : copies) {
        // Every import gets fresh ids, so importing the same datasets twice gives separate samples
        // instead of a clash.
        dataset->id = local_dataset_id(diagram_instance.id);
        for (const SamplePtr& sample : dataset->samples) {
            sample->sample_id = local_sample_id(diagram_instance.id);
            sample->dataset_id = dataset->id;
            ++sample_count;
        }
    }
    // The legend is built before anything is stored, so that a failure to read it
    // leaves the instance as it was.
    std::optional<Record> legend_form;
    if (const Record* stored = record_find(config, "localLegendScheme"); stored && stored->is_object() && !stored->empty()) {
        LegendScheme legend = legend_scheme_from_config(*stored, QStringLiteral("local-legend-") + diagram_instance.id);
        OrderedMap<QString, QString> assignments = legend.sample_group_assignments;
        // A manual legend gets an empty group for each new sample, as nobody has assigned one yet;
        // other legends take the sample's own group.
        for (const DatasetPtr& dataset : copies)
            for (const SamplePtr& sample : dataset->samples)
                if (!assignments.contains(sample->sample_id))
                    assignments.insert_or_assign(sample->sample_id, legend.is_manual() ? QString() : sample->group);
        legend.sample_group_assignments = std::move(assignments);
        legend_form = legend_scheme_to_config(legend);
    }
    diagram_instance.local_datasets.insert(diagram_instance.local_datasets.end(), copies.begin(), copies.end());
    if (legend_form) config["localLegendScheme"] = std::move(*legend_form);
    // The first number counts the datasets added, the second their samples.
    return {int(copies.size()), sample_count};
}

std::pair<int, int> import_excel_into_view(Project& project, const QString& view_instance_id,
                                           const std::vector<DatasetPtr>& parsed_datasets)
{
    auto it = project.diagram_instances.find(view_instance_id);
    if (it == project.diagram_instances.end() || !it->second) throw MissingKeyError(view_instance_id);
    return append_local_datasets_to_diagram_instance(*it->second, parsed_datasets);
}

}  // namespace varonite
