/*
 * Keeps the selected and hidden samples of the active page in step with the table and the diagram
 * page, both reached through a host interface. A View diagram instance carries its own selection,
 * hidden ids and filter copy, while other pages share the host's selection store and the project's
 * hidden ids. A selection event writes the new ids, reads them back, because a View drops ids it
 * does not list, and then pushes the result to the page and, unless the table sent it, to the
 * table. Hiding samples or changing them raises a generation counter, and a page whose stamp lies
 * below it is stale until it is refreshed. Memos spare the costly lists of ids, dataset copies and
 * summary lines, and each is checked against its inputs before it is reused.
 */
#include "app/sample_context_controller.h"

#include "core/interface_text.h"
#include "core/legend_config.h"
#include "core/legend_scheme.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "ui/views/resizable_diagram_view.h"

#include <algorithm>

namespace varonite {

namespace {

// Modifiers reach this code as a plain int, so both flags are tested as bits: 0x06000000 means
// Ctrl and Shift together.
constexpr int CONTROL_MODIFIER = 0x04000000;  // Qt::ControlModifier
constexpr int SHIFT_MODIFIER = 0x02000000;    // Qt::ShiftModifier

// Null entries are skipped and repeated ids collapse, so the set can be smaller than the list.
QSet<QString> ids_of(const std::vector<SamplePtr>& samples)
{
    QSet<QString> ids;
    ids.reserve(static_cast<qsizetype>(samples.size()));
    for (const SamplePtr& sample : samples)
        if (sample) ids.insert(sample->sample_id);
    return ids;
}

// A QSet iterates in no fixed order; sorting gives equal sets the same stored list.
QStringList sorted_list(const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

// Entries hold a separator flag, a text and an optional filter id. The "no filter" entry and the
// separators both lack an id, so the flag is what tells them apart. Without user presets the list
// ends after the built-in ones, with no trailing separator.
std::vector<SampleFilterComboEntry> sample_filter_combo_entries(const Project& project, QStringView language)
{
    std::vector<SampleFilterComboEntry> entries;
    entries.push_back({false, translate_text(QStringLiteral("Sin filtro"), language), std::nullopt});
    entries.push_back({true, QString(), std::nullopt});
    for (const auto& [id, preset] : builtin_sample_filters())
        entries.push_back({false, translate_text(preset.name, language), id});
    // Pairs the case-folded name with a pointer to its preset, so each name is folded once and not
    // at each comparison of the sort.
    std::vector<std::pair<QString, const SampleFilterPreset*>> user;
    for (const auto& [id, preset] : project.sample_filter_presets)
        if (!preset.built_in) user.emplace_back(preset.name.toCaseFolded(), &preset);
    if (user.empty()) return entries;
    // Stable, so equal folded names keep the catalogue's order.
    std::stable_sort(user.begin(), user.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.push_back({true, QString(), std::nullopt});
    // A user's preset name is shown as it stands, without the translation that built-in names get.
    for (const auto& entry : user) entries.push_back({false, entry.second->name, entry.second->id});
    return entries;
}

// Turns row numbers into inclusive first/last pairs: 7, 3, 4, 4, 5 gives (3,5) and (7,7). A single
// row has equal ends and an empty list gives no runs. The list is taken by value, so sorting
// leaves the caller's order alone.
std::vector<std::pair<int, int>> consecutive_row_runs(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Repeats have to go first: a second 4 is not 4 + 1, so it would open a new run overlapping
    // the last one.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}

// The samples count through their ids alone, so a local dataset's sample with a matching id is
// kept too.
std::vector<DatasetPtr> filtered_datasets_for_samples(const Project& project, const std::vector<SamplePtr>& samples,
                                                      const std::vector<DatasetPtr>& local_datasets)
{
    return filtered_datasets_for_ids(project, ids_of(samples), local_datasets);
}

// Builds new Dataset objects that list the original sample pointers, in their original order.
// Project datasets come before the local ones, and a dataset without a wanted sample is left out.
// The result can thus be shorter than the sources but keeps their order, which
// filtered_copies_for_view relies on when it pairs copies with sources.
std::vector<DatasetPtr> filtered_datasets_for_ids(const Project& project, const QSet<QString>& wanted,
                                                  const std::vector<DatasetPtr>& local_datasets)
{
    std::vector<DatasetPtr> copies;
    const auto add = [&wanted, &copies](const DatasetPtr& source) {
        if (!source) return;
        std::vector<SamplePtr> kept;
        for (const SamplePtr& sample : source->samples)
            if (sample && wanted.contains(sample->sample_id)) kept.push_back(sample);
        if (kept.empty()) return;
        auto copy = std::make_shared<Dataset>();
        copy->name = source->name;
        copy->id = source->id;
        copy->source_path = source->source_path;
        copy->source_file_name = source->source_file_name;
        copy->source_sheet_name = source->source_sheet_name;
        copy->active = source->active;
        copy->warnings = source->warnings;
        copy->findings = source->findings;
        copy->imported_columns = source->imported_columns;
        copy->column_headers = source->column_headers;
        copy->samples = std::move(kept);
        copies.push_back(std::move(copy));
    };
    for (const DatasetPtr& dataset : project.datasets) add(dataset);
    for (const DatasetPtr& dataset : local_datasets) add(dataset);
    return copies;
}

// Maps sample ids, the keys of the stored object, to their styles. A null instance, one that is
// not a View, or a configuration without such an object gives an empty map.
OrderedMap<QString, SampleStyleOverride> local_sample_style_overrides(const DiagramInstance* instance)
{
    OrderedMap<QString, SampleStyleOverride> overrides;
    if (!instance || !is_view_diagram_instance(instance) || !instance->config.is_object()) return overrides;
    const auto found = instance->config.find("localSampleStyleOverrides");
    if (found == instance->config.end() || !found->is_object()) return overrides;
    for (auto it = found->begin(); it != found->end(); ++it) {
        const QString id = QString::fromStdString(it.key());
        if (id.isEmpty()) continue;
        overrides.insert_or_assign(id, sample_style_override_from_config(it.value()));
    }
    return overrides;
}

// Takes the instance's own scheme id if its mode asks for one and an id is set, else the project's
// active id. A specific id that finds no scheme gives null and does not fall back to the active
// one. Null also stands for a scheme that is not manual or is the default one.
LegendSchemePtr shared_table_legend_scheme(Project& project, const DiagramInstance* instance)
{
    const QString id = instance && instance->legend_mode == LEGEND_MODE_SPECIFIC && instance->specific_legend_scheme_id
                           ? *instance->specific_legend_scheme_id
                           : project.active_legend_scheme_id;
    const LegendSchemePtr scheme = project.get_legend_scheme(id);
    if (!scheme || !scheme->is_manual() || scheme->id == DEFAULT_LEGEND_SCHEME_ID) return nullptr;
    return scheme;
}

// Both names pass through canonical_group_name, so spellings with the same canonical form match. A
// style source that offers no category per sample gives an empty set.
QSet<QString> sample_ids_in_legend_category(const std::vector<SamplePtr>& samples, const GroupStyleSource& styles,
                                            const QString& category)
{
    QSet<QString> ids;
    if (!styles.offers_category_for_sample()) return ids;
    const QString wanted = canonical_group_name(category);
    for (const SamplePtr& sample : samples)
        if (sample && canonical_group_name(styles.category_for_sample(*sample)) == wanted) ids.insert(sample->sample_id);
    return ids;
}

SampleContextController::SampleContextController(std::shared_ptr<Project> project, SampleContextHost& host,
                                                 QObject* parent)
    : QObject(parent), project_(std::move(project)), host_(host)
{
}

// The memos, the shared selection and the style target all describe the previous project, so they
// are dropped with it. Page stamps and the hidden generation stay as they are, and nothing is
// pushed to the table or a page here.
void SampleContextController::set_project(std::shared_ptr<Project> project)
{
    project_ = std::move(project);
    valid_ids_memo_ = {};
    filtered_copies_memo_ = {};
    filter_summary_memo_.clear();
    host_.shared_selection_store().clear();
    style_target_ = ContextStyleTarget::NONE;
}

// ---- which context ---------------------------------------------------------------------

std::shared_ptr<DiagramInstance> SampleContextController::active_view_instance() const
{
    // A null result stands for the shared context: there is no page, or its instance is missing or
    // not a View. Callers then use the shared selection and the project's hidden ids.
    QObject* page = host_.active_page();
    if (!page) return nullptr;
    DiagramInstancePtr instance = host_.instance_for_page(page);
    return is_view_diagram_instance(instance.get()) ? instance : nullptr;
}

// Answers at two levels. While a ValidIdsScope is open, the first answer for an instance is reused
// without listing its samples again. Otherwise the samples are listed anew, and the id set is
// rebuilt only if that list differs from the remembered one.
QSet<QString> SampleContextController::valid_ids_for_instance(const DiagramInstance& instance) const
{
    if (valid_ids_scope_depth_ > 0) {
        const auto it = valid_ids_cache_.constFind(&instance);
        if (it != valid_ids_cache_.constEnd()) return it.value();
    }
    std::vector<SamplePtr> samples = table_samples_for_diagram(*project_, instance);
    // Equal sample pointers do not show that an id was assigned anew on the same object, so the
    // address of each id's text is compared as well.
    std::vector<const void*> id_texts;
    id_texts.reserve(samples.size());
    for (const SamplePtr& sample : samples) id_texts.push_back(sample ? sample->sample_id.constData() : nullptr);
    // A single memo, not tied to an instance: two Views that list the same samples share it, while
    // moving between Views with different samples rebuilds it.
    ValidIdsMemo& memo = valid_ids_memo_;
    if (memo.samples != samples || memo.id_texts != id_texts) {
        // The ids must be gathered before the next line moves the samples away.
        memo.ids = ids_of(samples);
        memo.samples = std::move(samples);
        memo.id_texts = std::move(id_texts);
    }
    if (valid_ids_scope_depth_ > 0) valid_ids_cache_.insert(&instance, memo.ids);
    return memo.ids;
}

// For a page without a View only the legend scheme is filled in; the other fields keep their
// defaults. A View also supplies its id, its filtered datasets and its hidden ids.
SampleTableContext SampleContextController::table_context_for_active_page()
{
    SampleTableContext context;
    QObject* page = host_.active_page();
    const DiagramInstancePtr instance = page ? host_.instance_for_page(page) : nullptr;
    if (!instance || !is_view_diagram_instance(instance.get())) {
        // The instance may be null here or may be one that is not a View;
        // shared_table_legend_scheme accepts both.
        context.legend_scheme = shared_table_legend_scheme(*project_, instance.get());
        return context;
    }
    context.instance_id = instance->id;
    context.datasets = filtered_copies_for_view(instance);
    context.legend_scheme = host_.local_legend_scheme(instance);
    // Local overrides are read only if the View has a local scheme; otherwise they stay empty even
    // when the configuration holds some.
    if (context.legend_scheme) context.overrides = local_sample_style_overrides(instance.get());
    context.hidden_ids = QSet<QString>(instance->hidden_sample_ids.begin(), instance->hidden_sample_ids.end());
    return context;
}

namespace {

// Every field a filtered copy repeats from its dataset (all but the samples and the
// import recipe).
bool same_copied_fields(const Dataset& copy, const Dataset& source)
{
    return copy.name == source.name && copy.id == source.id && copy.warnings == source.warnings && copy.findings == source.findings &&
           copy.source_path == source.source_path && copy.source_file_name == source.source_file_name &&
           copy.source_sheet_name == source.source_sheet_name && copy.imported_columns == source.imported_columns &&
           copy.active == source.active;
}

// Null datasets are skipped, but a null sample is appended as a null pointer and so still counts
// in the comparison. The raw addresses serve only to tell whether a list is unchanged.
void append_samples(std::vector<const Sample*>& out, const std::vector<DatasetPtr>& datasets)
{
    for (const DatasetPtr& dataset : datasets)
        if (dataset)
            for (const SamplePtr& sample : dataset->samples) out.push_back(sample.get());
}

}  // namespace

// Hands back the same Dataset objects as the last call as long as the View, its ids, the source
// datasets and their contents pass the checks below. The instance must not be null, as it is
// dereferenced at once.
std::vector<DatasetPtr> SampleContextController::filtered_copies_for_view(const DiagramInstancePtr& instance)
{
    // The View's ids are usually known already (a tab change resolves them once).
    const QSet<QString> wanted = valid_ids_for_instance(*instance);
    std::vector<DatasetPtr> sources = project_->datasets;
    sources.insert(sources.end(), instance->local_datasets.begin(), instance->local_datasets.end());
    FilteredCopiesMemo& memo = filtered_copies_memo_;
    // The memo holds the View weakly, so it does not keep a closed one alive, and an expired
    // pointer never equals the instance. Comparing the sources compares pointers only; a dataset
    // edited in place gets past this test, hence the closer checks inside.
    if (memo.instance.lock() == instance && memo.sources == sources && memo.wanted == wanted) {
        std::vector<const Sample*> source_samples;
        source_samples.reserve(memo.source_samples.size());
        append_samples(source_samples, sources);
        std::vector<const Sample*> copy_samples;
        copy_samples.reserve(memo.copy_samples.size());
        append_samples(copy_samples, memo.copies);
        // Each copy still repeats the fields of the dataset of the same id it came from.
        bool same = source_samples == memo.source_samples && copy_samples == memo.copy_samples;
        // Copies follow the order of the sources with some left out, so one forward walk pairs
        // them. With sources A, B, C and copies A, C, the second copy starts at B, skips it and
        // meets C. Running out of sources means a copy no longer has its dataset, and the copies
        // are rebuilt.
        for (std::size_t c = 0, s = 0; same && c < memo.copies.size(); ++c) {
            while (s < sources.size() && (!sources[s] || sources[s]->id != memo.copies[c]->id)) ++s;
            same = s < sources.size() && same_copied_fields(*memo.copies[c], *sources[s]);
            ++s;
        }
        if (same) return memo.copies;
    }
    // append_samples only adds to a list, so the memo has to be emptied before its lists are
    // filled again.
    memo = {};
    std::vector<DatasetPtr> copies = filtered_datasets_for_ids(*project_, wanted, instance->local_datasets);
    memo.instance = instance;
    memo.wanted = wanted;
    // Reads the sources before the next line moves them into the memo.
    append_samples(memo.source_samples, sources);
    memo.sources = std::move(sources);
    // Remembers which samples the copies held, so a later change to a copy's list through the
    // returned pointers is noticed and the copies are rebuilt.
    append_samples(memo.copy_samples, copies);
    memo.copies = copies;
    return copies;
}

QSet<QString> SampleContextController::current_context_sample_ids() const
{
    if (const DiagramInstancePtr instance = active_view_instance()) return valid_ids_for_instance(*instance);
    return ids_of(project_->all_samples());
}

// ---- selection ---------------------------------------------------------------------------

QSet<QString> SampleContextController::selection_for_instance(const DiagramInstance* instance) const
{
    // The shared store is returned unfiltered. For a View, ids it does not list now are masked but
    // left in its stored list, so they count again once the View lists them.
    if (!instance || !is_view_diagram_instance(instance)) return host_.shared_selection_store();
    const QSet<QString> valid = valid_ids_for_instance(*instance);
    QSet<QString> ids;
    for (const QString& id : instance->selected_sample_ids)
        if (valid.contains(id)) ids.insert(id);
    return ids;
}

QSet<QString> SampleContextController::current_selection() const
{
    return selection_for_instance(active_view_instance().get());
}

// A View stores only the ids it lists, in sorted order, so current_selection may afterwards hold
// fewer ids than were passed in. The shared store takes the set as it is, and a caller that needs
// a check there makes it beforehand.
void SampleContextController::set_current_selection(const QSet<QString>& ids)
{
    if (const DiagramInstancePtr instance = active_view_instance()) {
        const QSet<QString> valid = valid_ids_for_instance(*instance);
        QSet<QString> kept;
        for (const QString& id : ids)
            if (valid.contains(id)) kept.insert(id);
        instance->selected_sample_ids = sorted_list(kept);
        return;
    }
    host_.shared_selection_store() = ids;
}

QSet<QString> SampleContextController::selection_for_page(QObject* page) const
{
    if (!page) return host_.shared_selection_store();
    return selection_for_instance(host_.instance_for_page(page).get());
}

// Reading a selection merely masks ids that are not valid; this removes them from storage. The
// shared store is cut to the project's ids and each View to its own.
void SampleContextController::prune_selections_to_existing()
{
    // An empty selection has nothing to prune: the project's ids are gathered only for
    // one that holds some.
    QSet<QString>& shared = host_.shared_selection_store();
    if (!shared.isEmpty()) shared.intersect(ids_of(project_->all_samples()));
    for (const auto& [id, instance] : project_->diagram_instances) {
        if (!instance || !is_view_diagram_instance(instance.get()) || instance->selected_sample_ids.isEmpty()) continue;
        // A View owns local copies that are not among the project's samples: pruning to
        // the project would drop them from its selection at every refresh.
        const QSet<QString> own = resolve_all_sample_ids_for_diagram(*project_, *instance);
        // Appending from the stored list keeps its order, so pruning does not reshuffle a sorted
        // selection.
        QStringList kept;
        for (const QString& sample_id : instance->selected_sample_ids)
            if (own.contains(sample_id)) kept.append(sample_id);
        instance->selected_sample_ids = kept;
    }
}

// Combines what the table on screen shows as selected with ids selected on other sheets. Say the
// sheet shows a and b, and the selection is a plus c from another sheet. A plain click on b
// removes a and b, then adds b, which leaves b and c. A Ctrl click that deselects a leaves c.
QSet<QString> SampleContextController::merged_table_selection(const QSet<QString>& selected_ids,
                                                              const QSet<QString>& deselected_ids,
                                                              int modifiers) const
{
    const QSet<QString> visible_selection = host_.selected_table_sample_ids();
    // In the unified table the selected rows are the whole selection.
    if (!host_.table_split_mode()) return visible_selection;
    const bool ctrl = (modifiers & CONTROL_MODIFIER) != 0;
    const bool shift = (modifiers & SHIFT_MODIFIER) != 0;
    QSet<QString> result = current_selection();
    if (ctrl) {
        result.unite(visible_selection).unite(selected_ids);
        // With Ctrl and Shift together the change only adds: rows reported as deselected stay in
        // the selection.
        if (!shift) result.subtract(deselected_ids);
        return result;
    }
    // One sheet on screen: its rows become exactly what is selected now, the selection
    // on the other sheets stays.
    result.subtract(host_.visible_table_sample_ids());
    result.unite(visible_selection);
    return result;
}

// Takes over a selection made in the table. The rows are not set again from here, as the change
// came from them; only the page is updated.
void SampleContextController::selection_from_table(const QSet<QString>& selected_ids,
                                                   const QSet<QString>& deselected_ids, int modifiers)
{
    // One event asks for the View's valid ids several times: to store the selection, to read it
    // back and to push it to the page. The open scope lets the later calls reuse the first answer.
    // Scopes are counted, so the methods called below can open their own.
    const ValidIdsScope scope(*this);
    set_current_selection(merged_table_selection(selected_ids, deselected_ids, modifiers));
    // Read back because a View may have dropped ids; the tests below must go by what was really
    // stored.
    const QSet<QString> selection = current_selection();
    if (!selection.isEmpty()) {
        host_.clear_active_annotation_selection();
        host_.clear_group_legend_selection();
        // An empty selection resets the style target only if it pointed at samples, so a target of
        // another kind survives it.
        style_target_ = ContextStyleTarget::SAMPLE_SELECTION;
    } else if (style_target_ == ContextStyleTarget::SAMPLE_SELECTION) {
        style_target_ = ContextStyleTarget::NONE;
    }
    apply_selection_to_active_page();
    if (!selection.isEmpty()) host_.sync_style_controls_from_selection();
}

// A plain click makes the sample the whole selection; a toggle flips it and leaves the rest. The
// table is then scrolled to the selection, which the rubber band does not do.
void SampleContextController::sample_clicked(const QString& sample_id, bool toggle)
{
    const ValidIdsScope scope(*this);
    host_.clear_active_annotation_selection();
    host_.clear_group_legend_selection();
    QSet<QString> selection = current_selection();
    if (toggle) {
        // remove() answers false if the id was not in the set, and that is the case in which it
        // has to be added.
        if (!selection.remove(sample_id)) selection.insert(sample_id);
    } else {
        selection = {sample_id};
    }
    set_current_selection(selection);
    // On a View that does not list the sample this comes back empty, and the style target below
    // then becomes NONE.
    selection = current_selection();
    host_.activate_table_for_sample_ids(selection);
    sync_table_selection(true);
    apply_selection_to_active_page();
    style_target_ = selection.isEmpty() ? ContextStyleTarget::NONE : ContextStyleTarget::SAMPLE_SELECTION;
    host_.sync_style_controls_from_selection();
}

void SampleContextController::rubber_band_selected(const QSet<QString>& sample_ids, int modifiers)
{
    const ValidIdsScope scope(*this);
    QSet<QString> rectangle = sample_ids;
    // The shared store does not filter what is written to it, so outside a View this cut is what
    // keeps unknown ids out of the selection.
    rectangle.intersect(current_context_sample_ids());
    const QSet<QString> combined = combine_rubber_band_selection(current_selection(), rectangle, modifiers);
    host_.clear_active_annotation_selection();
    host_.clear_group_legend_selection();
    set_current_selection(combined);
    const QSet<QString> selection = current_selection();
    host_.activate_table_for_sample_ids(selection);
    sync_table_selection(false);
    apply_selection_to_active_page();
    style_target_ = selection.isEmpty() ? ContextStyleTarget::NONE : ContextStyleTarget::SAMPLE_SELECTION;
    if (!selection.isEmpty()) host_.sync_style_controls_from_selection();
}

void SampleContextController::clear_selection()
{
    const ValidIdsScope scope(*this);
    // Both sides are asked, since the table can have rows selected while the stored selection is
    // empty; those rows still need clearing.
    if (current_selection().isEmpty() && !host_.table_has_selection()) return;
    set_current_selection({});
    apply_selection_to_active_page();
    sync_table_selection(false);
    if (style_target_ == ContextStyleTarget::SAMPLE_SELECTION) style_target_ = ContextStyleTarget::NONE;
}

// An empty set returns false before anything is touched, so the present selection and any
// annotation selection stay.
bool SampleContextController::select_legend_category_samples(const QSet<QString>& sample_ids)
{
    if (sample_ids.isEmpty()) return false;
    const ValidIdsScope scope(*this);
    host_.clear_active_annotation_selection();
    host_.clear_group_legend_selection();
    set_current_selection(sample_ids);
    host_.activate_table_for_sample_ids(current_selection());
    sync_table_selection(true);
    apply_selection_to_active_page();
    style_target_ = ContextStyleTarget::SAMPLE_SELECTION;
    host_.sync_style_controls_from_selection();
    return true;
}

// Copies the stored selection to the table, not the other way round, and returns the list the host
// answers with.
QList<int> SampleContextController::sync_table_selection(bool scroll_to_selection)
{
    const ValidIdsScope scope(*this);
    return host_.select_table_rows(current_selection(), scroll_to_selection);
}

void SampleContextController::apply_selection_to_active_page()
{
    const ValidIdsScope scope(*this);
    QObject* page = host_.active_page();
    if (!page) return;
    host_.set_page_selection(page, selection_for_page(page));
}

// ---- hidden samples --------------------------------------------------------------------------

QSet<QString> SampleContextController::current_hidden_ids() const
{
    // A View's hidden ids are given as stored, without a check against the samples it lists.
    if (const DiagramInstancePtr instance = active_view_instance())
        return QSet<QString>(instance->hidden_sample_ids.begin(), instance->hidden_sample_ids.end());
    return project_->existing_hidden_sample_ids();
}

// Works on the active View or, with a null instance, on the project. The refresh depends on the
// ids that really changed: hiding samples that are hidden already returns an empty set and makes
// no page stale.
QSet<QString> SampleContextController::set_samples_hidden(const QSet<QString>& ids, bool hidden, const QString& origin)
{
    const DiagramInstancePtr instance = active_view_instance();
    const QSet<QString> changed = set_samples_hidden_for_context(*project_, instance.get(), ids, hidden);
    if (!changed.isEmpty()) refresh_after_hidden_change(changed, origin);
    return changed;
}

void SampleContextController::set_selected_samples_hidden(bool hidden)
{
    const ValidIdsScope scope(*this);
    QSet<QString> ids = current_selection();
    // Rows can be selected in the table without a stored selection; they then serve as the target.
    if (ids.isEmpty()) ids = host_.selected_table_sample_ids();
    if (ids.isEmpty()) return;
    set_samples_hidden(ids, hidden, QStringLiteral("selected_samples_hidden"));
}

void SampleContextController::clear_hidden_samples()
{
    // Taken before the list is emptied, because these ids are the ones reported as changed.
    const QSet<QString> previous = current_hidden_ids();
    if (previous.isEmpty()) return;
    replace_hidden_sample_ids_for_context(*project_, active_view_instance().get(), {});
    refresh_after_hidden_change(previous, QStringLiteral("clear_hidden_samples"));
}

// Hides each sample of the context outside the selection. With a, b, c, d listed, b selected and a
// hidden before, the new hidden set is a, c, d and the reported change is c, d.
void SampleContextController::plot_only_selected_samples()
{
    const ValidIdsScope scope(*this);
    QSet<QString> ids = current_selection();
    if (ids.isEmpty()) ids = host_.selected_table_sample_ids();
    const DiagramInstancePtr instance = active_view_instance();
    // In a local context the samples its table lists, so a sample hidden before that
    // is not plotted any more can still be shown again.
    const QSet<QString> existing =
        instance ? valid_ids_for_instance(*instance) : ids_of(project_->all_samples());
    // Ids taken from the table rows have not been checked against the context yet; if none is
    // left, nothing is hidden, where otherwise the whole context would be.
    ids.intersect(existing);
    if (ids.isEmpty()) return;
    const QSet<QString> previous = current_hidden_ids();
    const QSet<QString> next = QSet<QString>(existing).subtract(ids);
    // Set before the refresh below, because refresh_page reads the selection when it hands the
    // samples to the page.
    set_current_selection(ids);
    if (next != previous) {
        replace_hidden_sample_ids_for_context(*project_, instance.get(), next);
        // The ids in exactly one of the two sets: those shown again together with those newly
        // hidden.
        const QSet<QString> changed = (QSet<QString>(previous).subtract(next)).unite(QSet<QString>(next).subtract(previous));
        refresh_after_hidden_change(changed, QStringLiteral("plot_only_selected_samples"));
    }
    sync_table_selection(false);
}

void SampleContextController::refresh_after_hidden_change(const QSet<QString>& changed, const QString& origin)
{
    // Raised first, so that the active page already counts as stale when it is tested below. Other
    // pages are not redrawn here; they keep their lower stamp and remain stale.
    ++hidden_generation_;
    host_.table_hidden_state_changed(changed, active_view_instance() != nullptr, origin);
    host_.hidden_count_changed(static_cast<int>(current_hidden_ids().size()));
    refresh_active_page_if_stale();
}

// Gives each page a number on first use. Stamps are kept under that number and not under the
// address, which a later page could receive once this one is destroyed.
quint64 SampleContextController::page_serial(QObject* page) const
{
    const auto it = page_serials_.constFind(page);
    if (it != page_serials_.constEnd()) return it.value();
    const quint64 serial = next_page_serial_++;
    page_serials_.insert(page, serial);
    auto* self = const_cast<SampleContextController*>(this);
    // Connected once per page, as later calls return early. Passing the controller as context ends
    // the connection when the controller goes. The lambda uses the page pointer only as a key,
    // since by then the object is being destroyed.
    connect(page, &QObject::destroyed, self, [self, page, serial] {
        self->page_serials_.remove(page);
        self->page_generations_.remove(serial);
    });
    return serial;
}

// Gives -1 for a page never stamped, which is below any real generation. The lookup does not
// register the page, unlike page_serial.
int SampleContextController::page_generation(QObject* page) const
{
    const auto serial = page_serials_.constFind(page);
    if (serial == page_serials_.constEnd()) return -1;
    return page_generations_.value(serial.value(), -1);
}

void SampleContextController::stamp_page(QObject* page)
{
    if (page) page_generations_.insert(page_serial(page), hidden_generation_);
}

bool SampleContextController::page_is_stale(QObject* page) const
{
    // A page stamped at 3 becomes stale when the generation reaches 4, and current again once
    // stamped at 4.
    return page_generation(page) < hidden_generation_;
}

// Pruning comes first, so the refreshed page does not receive a selection with samples that are
// gone. Sharing the counter with hidden changes makes the other pages stale as well.
void SampleContextController::samples_changed()
{
    prune_selections_to_existing();
    ++hidden_generation_;
    refresh_active_page_if_stale();
}

bool SampleContextController::refresh_active_page_if_stale()
{
    // At generation 0 nothing has changed yet; without this test a page never stamped, at -1,
    // would be redrawn for no reason.
    if (hidden_generation_ <= 0) return false;
    QObject* page = host_.active_page();
    if (!page || !page_is_stale(page)) return false;
    return refresh_page(page);
}

// A page with an instance, View or not, gets the samples visible for that diagram; one without
// gets the project's samples minus the hidden ones.
bool SampleContextController::refresh_page(QObject* page)
{
    if (!page) return false;
    const DiagramInstancePtr instance = host_.instance_for_page(page);
    std::vector<SamplePtr> samples;
    if (instance) {
        samples = samples_for_instance(*instance);
    } else {
        const QSet<QString> hidden = project_->existing_hidden_sample_ids();
        for (const SamplePtr& sample : project_->all_samples())
            if (!hidden.contains(sample->sample_id)) samples.push_back(sample);
    }
    // The stamp follows only if the host took the samples. A page that refuses them stays stale
    // and is tried again at the next refresh.
    if (!host_.set_page_samples(page, std::move(samples), selection_for_page(page))) return false;
    stamp_page(page);
    return true;
}

// ---- samples of a page and the filter summary ---------------------------------------------------

void ensure_instance_sample_filter_scope(const Project& project, DiagramInstance* instance)
{
    // Gives a View its own copy of the project's active filter the first time it is needed. A copy
    // already stored is left alone, so a later change of the project's filter does not reach that
    // View.
    if (!instance || !is_view_diagram_instance(instance)) return;
    // Written in place: a View's configuration also holds its legend copy, which can
    // list every sample, and this runs at every tab change.
    if (!instance->config.is_object()) instance->config = Record::object();
    Record& config = instance->config;
    const std::string config_key = LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString();
    const auto stored = config.find(config_key);
    if (stored == config.end() || !stored->is_object()) {
        // Both values are made before either is written.
        const std::optional<QString>& global_id = project.active_sample_filter_preset_id;
        Record copy = sample_filter_config_to_dict(sample_filter_config_for_id(project, global_id));
        std::optional<std::string> copy_id;
        // The preset id is noted only if it still leads to a definition; otherwise the copied
        // filter is stored without one.
        if (global_id && sample_filter_definition(project, *global_id)) copy_id = global_id->trimmed().toStdString();
        config[config_key] = std::move(copy);
        if (copy_id) config[LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()] = std::move(*copy_id);
    }
    // Set on each call, also when the View already had its copy.
    config[USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()] = true;
}

// The instance is not const because the first call can write the filter copy into its
// configuration.
std::vector<SamplePtr> SampleContextController::samples_for_instance(DiagramInstance& instance) const
{
    ensure_instance_sample_filter_scope(*project_, &instance);
    return visible_samples_for_diagram(*project_, instance);
}

// Returns the filter's summary line for the samples that are not hidden. The memo is tested by
// walking the samples in place, and a list of them is built only if no stored line fits.
QString SampleContextController::filter_summary_text(DiagramInstance* instance) const
{
    ensure_instance_sample_filter_scope(*project_, instance);
    // A View counts the list its table shows; any other page the project's samples,
    // read where they are: a page switch at a million samples would otherwise copy
    // them, and release the copy, only to find the memo's answer.
    const bool local = instance && is_view_diagram_instance(instance);
    std::vector<SamplePtr> listed;
    QSet<QString> hidden;
    if (local) {
        listed = table_samples_for_diagram(*project_, *instance);
        hidden = QSet<QString>(instance->hidden_sample_ids.begin(), instance->hidden_sample_ids.end());
    } else {
        hidden = project_->existing_hidden_sample_ids();
    }
    // Null samples are left out of the count, as are hidden ones.
    const auto counted = [&hidden](const SamplePtr& sample) {
        return sample && (hidden.isEmpty() || !hidden.contains(sample->sample_id));
    };
    // Calls `step` with each counted sample in order until it answers false.
    const auto each_counted = [&](auto&& step) {
        const auto visit = [&](const std::vector<SamplePtr>& samples) {
            for (const SamplePtr& sample : samples)
                if (counted(sample) && !step(sample)) return false;
            return true;
        };
        if (local) return visit(listed);
        for (const DatasetPtr& dataset : project_->datasets)
            if (!visit(dataset->samples)) return false;
        return true;
    };
    // Compares the counted samples with a remembered list by pointer and order. A longer present
    // list fails inside the walk, a shorter one at the final test: two samples against three
    // remembered ends with next at 2.
    const auto counts_the_same = [&](const std::vector<SamplePtr>& kept) {
        std::size_t next = 0;
        return each_counted([&](const SamplePtr& sample) { return next < kept.size() && kept[next++] == sample; }) &&
               next == kept.size();
    };
    // Read after the scope step at the top, which may just have written the View's local filter.
    const SampleFilterConfig config = get_effective_sample_filter_config(*project_, instance);
    const std::int64_t generation = project_->legend_cache_generation();
    // The cheap comparisons come first and the walk over the samples last. Equal pointers do not
    // prove equal sample values, so the project's generation has to match too.
    for (const FilterSummaryMemo& memo : filter_summary_memo_)
        if (memo.config && *memo.config == config && memo.project == project_.get() && memo.generation == generation &&
            counts_the_same(memo.samples))
            return memo.text;
    std::vector<SamplePtr> samples;
    if (local && hidden.isEmpty()) {
        samples = std::move(listed);
        // The walk skips nulls, so a null kept here would make counts_the_same fail at each later
        // call and the line would never be reused.
        std::erase(samples, nullptr);
    } else if (hidden.isEmpty()) {
        samples = samples_of_datasets(project_->datasets);
        std::erase(samples, nullptr);
    } else {
        // An upper bound that still includes the hidden samples, so the list does not grow again
        // while it is filled.
        std::size_t at_most = listed.size();
        if (!local)
            for (const DatasetPtr& dataset : project_->datasets) at_most += dataset->samples.size();
        samples.reserve(at_most);
        each_counted([&samples](const SamplePtr& sample) {
            samples.push_back(sample);
            return true;
        });
    }
    const QString text = sample_filter_summary_line(sample_filter_summary(samples, config), config);
    // Room for two lines, newest first. A hit does not move its entry, so the line dropped is the
    // one computed earlier, not the one used least recently.
    constexpr std::size_t kept_lines = 2;
    if (filter_summary_memo_.size() >= kept_lines) filter_summary_memo_.pop_back();
    // The samples are moved into the memo here, so the summary above has to be computed before
    // this.
    filter_summary_memo_.insert(filter_summary_memo_.begin(),
                                FilterSummaryMemo{std::make_shared<const SampleFilterConfig>(config),
                                                  std::move(samples), project_.get(), generation, text});
    return text;
}

}  // namespace varonite
