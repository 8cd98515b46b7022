/*
 * Resolves which legend scheme a diagram is drawn with, and creates, refreshes, edits and deletes
 * the schemes kept in project.legend_schemes. A diagram's mode and specific id are first brought
 * to one common form, then looked up with fallbacks that may also repair the project's active
 * scheme id. A new scheme is filled as a plain value, stored under its id, and then usually passed
 * to the category update, which counts categories through a summary cached by the project and
 * merges them into the scheme's order, styles and visibility. Compatibility schemes leave that
 * path: the project's default scheme is synchronised instead. Code that changes sample groups must
 * invalidate the legend caches and then ensure the group styles, in that order.
 */
#include "core/legend_operations.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/legend_classification.h"
#include "core/legend_config.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace varonite {

// --- legend modes and the effective scheme ------------------------------------------

namespace {

// A null pointer and a value that truth_value counts as false both give the empty text, so callers
// have one case for "not set". A value of another type is turned into text rather than refused.
QString record_text_or_empty(const Record* value)
{
    if (!value || !truth_value(*value)) return QString();
    return value->is_string() ? record_string(*value) : to_text(*value);
}

// The newer key wins as soon as it is present, even with an empty value: {"legend_mode": "",
// "legendMode": "specific"} gives the empty text, and so the global mode. The result points into
// the config and must not outlive it.
const Record* key_or_older(const Record* config, const char* key, const char* older)
{
    if (!config || !config->is_object()) return nullptr;
    if (const Record* v = record_find(*config, key)) return v;
    return record_find(*config, older);
}

// The common form of what a record or a DiagramInstance says about its legend, so that both go
// through the same rules below. The id is kept even in global mode; readers must test the mode
// before using it.
struct LegendChoice {
    QString mode;
    std::optional<QString> specific_id;
};

LegendChoice choice_of(const Record* config)
{
    return {diagram_legend_mode(config), diagram_specific_legend_scheme_id(config)};
}

LegendChoice choice_of(const DiagramInstance& instance)
{
    return {diagram_legend_mode(instance), diagram_specific_legend_scheme_id(instance)};
}

// Tries the specific scheme, the active one, the default one, the first in the map, and at last
// builds one from the groups. A specific id that is no longer in the map falls through without an
// error: a diagram asking for "x" after "x" was deleted is drawn with the active scheme. The
// project is not const because the fallbacks write to it.
LegendSchemePtr effective_scheme(Project& project, const LegendChoice& choice)
{
    project.ensure_project_model_defaults();
    const auto& schemes = project.legend_schemes;
    if (choice.mode == LEGEND_MODE_SPECIFIC && choice.specific_id && schemes.find(*choice.specific_id) != schemes.end())
        return project.get_legend_scheme(*choice.specific_id);
    if (schemes.find(project.active_legend_scheme_id) != schemes.end())
        return project.get_legend_scheme(project.active_legend_scheme_id);
    // From here on the active id names no scheme. The replacement is written back to the project,
    // so that later calls and other readers of the active id agree on the same scheme.
    if (schemes.find(DEFAULT_LEGEND_SCHEME_ID) != schemes.end()) {
        project.active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
        return project.get_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    }
    if (!schemes.empty()) {
        project.active_legend_scheme_id = schemes.begin()->first;
        return project.get_legend_scheme(project.active_legend_scheme_id);
    }
    return create_legend_scheme_from_groups(project);
}

// Tells whether a diagram has to be redrawn after a scheme changed. Unlike effective_scheme it
// works on a const project: it compares ids only and repairs nothing.
bool change_affects(const Project& project, const LegendChoice& choice, const std::optional<QString>& changed,
                    const std::optional<QString>& change_type)
{
    // Without an id it is unknown which scheme changed, so the diagram counts as affected; a
    // needless redraw is preferred to a stale legend.
    if (!changed || changed->isEmpty()) return true;
    const QString type = change_type ? casefold(trim_text(*change_type)) : QString();
    // Here another scheme became the global one, so the changed id is not compared: each diagram
    // in global mode is affected and each one in specific mode is not. The type is matched without
    // regard to case or surrounding blanks.
    if (type == QLatin1String("global_scheme")) return choice.mode == LEGEND_MODE_GLOBAL;
    if (choice.mode == LEGEND_MODE_SPECIFIC) return choice.specific_id && *choice.specific_id == *changed;
    return project.active_legend_scheme_id == *changed;
}

}  // namespace

// Whatever is not the specific mode after trimming and case folding becomes the global mode,
// including a missing or misspelt value. Callers can therefore compare the result with the two
// constants directly.
QString normalize_legend_mode(const std::optional<QString>& value)
{
    const QString text = value ? casefold(trim_text(*value)) : QString();
    return text == LEGEND_MODE_SPECIFIC ? LEGEND_MODE_SPECIFIC : LEGEND_MODE_GLOBAL;
}

QString normalize_legend_mode(const Record* value) { return normalize_legend_mode(record_text_or_empty(value)); }

QString diagram_legend_mode(const Record* config)
{
    return normalize_legend_mode(record_text_or_empty(key_or_older(config, "legend_mode", "legendMode")));
}

QString diagram_legend_mode(const DiagramInstance& config) { return normalize_legend_mode(config.legend_mode); }

// An id that is missing or blank comes back as nullopt, so a present id is never empty and is
// already trimmed for the lookup in the project's map.
std::optional<QString> diagram_specific_legend_scheme_id(const Record* config)
{
    const QString id =
        trim_text(record_text_or_empty(key_or_older(config, "specific_legend_scheme_id", "specificLegendSchemeId")));
    if (id.isEmpty()) return std::nullopt;
    return id;
}

std::optional<QString> diagram_specific_legend_scheme_id(const DiagramInstance& config)
{
    if (!config.specific_legend_scheme_id) return std::nullopt;
    const QString id = trim_text(*config.specific_legend_scheme_id);
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// May write the project's active scheme id while resolving, see effective_scheme; a null config is
// read as global mode.
LegendSchemePtr get_effective_legend_scheme(Project& project, const Record* config)
{
    return effective_scheme(project, choice_of(config));
}

LegendSchemePtr get_effective_legend_scheme(Project& project, const DiagramInstance& config)
{
    return effective_scheme(project, choice_of(config));
}

bool legend_scheme_change_affects_diagram(const Project& project, const Record* config,
                                          const std::optional<QString>& changed, const std::optional<QString>& type)
{
    return change_affects(project, choice_of(config), changed, type);
}

bool legend_scheme_change_affects_diagram(const Project& project, const DiagramInstance& config,
                                          const std::optional<QString>& changed, const std::optional<QString>& type)
{
    return change_affects(project, choice_of(config), changed, type);
}

// --- category detection ---------------------------------------------------------------

LegendScheme& update_legend_scheme_categories(Project& project, const QString& scheme_id)
{
    auto it = project.legend_schemes.find(scheme_id);
    if (it == project.legend_schemes.end())
        throw MissingKeyError(QStringLiteral("Unknown legend scheme: ") + scheme_id);
    // A pointer of its own keeps the scheme in place while the update runs, even if the project's
    // map changes meanwhile. For a compatibility scheme the returned reference is the project's
    // default scheme, which need not be the one asked for.
    const LegendSchemePtr scheme = it->second;
    return update_legend_scheme_categories_for_scheme(project, *scheme);
}

namespace {

// Counts the categories of assigned texts in order of first appearance. Samples of one
// category mostly follow one another: a text equal to the one before is counted
// without working out its category again.
class CategoryTally {
public:
    void add(const QString& assigned)
    {
        // The test for a negative _last is needed for the first text: _last_text starts out empty,
        // so an empty first text would look like a repeat and be counted at place -1.
        if (_last < 0 || assigned != _last_text) {
            _last = index_of(assigned.isEmpty() ? DEFAULT_GROUP_NAME : canonical_group_name(assigned));
            _last_text = assigned;
        }
        count(_last);
    }
    // The place of a category (added, uncounted, at its first appearance).
    int index_of(const QString& category)
    {
        // Places are handed out in order of first appearance and never change, so callers may keep
        // one and count with it later. Two texts with the same canonical name share a place.
        auto found = _index.find(category);
        if (found == _index.end()) {
            found = _index.insert(category, static_cast<int>(_counts.size()));
            _categories.append(category);
            _counts.push_back(0);
        }
        return found.value();
    }
    // The index must come from index_of of this same tally; it is used as a position in _counts as
    // it stands.
    void count(int index) { ++_counts[static_cast<std::size_t>(index)]; }

    // Texts carry no supergroup, so all categories go into one group keyed nullopt, and the
    // supergroup lists stay empty. For example, two samples in one category followed by one with
    // an empty text give two categories with counts 2 and 1, the second being the default group.
    LegendSchemeSummary summary() const
    {
        LegendSchemeSummary summary;
        summary.categories = _categories;
        CategoryCounts pairs;
        for (qsizetype i = 0; i < _categories.size(); ++i) {
            summary.category_counts[_categories[i]] = _counts[static_cast<std::size_t>(i)];
            pairs.emplace_back(_categories[i], _counts[static_cast<std::size_t>(i)]);
        }
        summary.supergroup_categories.emplace_back(std::nullopt, std::move(pairs));
        return summary;
    }

private:
    // The three containers grow together in index_of: the category at place i has its count at
    // _counts[i], and _index maps its name back to i.
    QStringList _categories;
    std::vector<int> _counts;
    QHash<QString, int> _index;
    int _last = -1;
    QString _last_text;
};

// A manual scheme's categories over `samples`, a sample id seen before skipped: each
// entry is counted once, and so is each id without an entry. Each sample's entry is
// the one the assignments keep for this list of samples (found once for the list, then
// read in the samples' order, each text's category worked out once).
LegendSchemeSummary manual_summary(const std::vector<SamplePtr>& samples, const SampleAssignments& assignments)
{
    CategoryTally tally;
    const std::shared_ptr<const SampleEntryPlaces> found = assignments.places_of(samples);
    // For each distinct text, its place in the tally, or -1 while it has not been worked out. A
    // text shared by many samples thus goes through canonical_group_name once.
    std::vector<int> tallied(found->texts.size(), -1);
    // Indexed by an entry's place in the assignments, not by a sample's place in the list, so a
    // sample listed twice meets the same mark and is counted once.
    std::vector<bool> entry_seen(assignments.size(), false);
    QSet<QString> without_entry;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::uint32_t at = found->places[k];
        if (at == SampleEntryPlaces::NO_ENTRY) {
            // Without an entry there is no place to mark, so repeats are recognised by the id
            // itself. With samples s1, s1, s2 where only s1 has an entry, and that one empty, the
            // entry counts 1 and s2 counts 1: the default group ends at 2.
            const QString& id = samples[k]->sample_id;
            if (without_entry.contains(id)) continue;
            without_entry.insert(id);
            tally.add(QString());
            continue;
        }
        if (entry_seen[at]) continue;
        entry_seen[at] = true;
        // The loop mixes this path with tally.add; both use the places given by index_of, so an
        // empty entry and a missing one end in the same count.
        int& index = tallied[found->text_of[k]];
        if (index < 0) {
            const QString& assigned = found->texts[found->text_of[k]];
            index = tally.index_of(assigned.isEmpty() ? DEFAULT_GROUP_NAME : canonical_group_name(assigned));
        }
        tally.count(index);
    }
    return tally.summary();
}

}  // namespace

// Either mark is enough: the legacy flag or the default id. Such a scheme follows the samples' own
// groups, which is why updating and deleting treat it apart.
bool is_compatibility_scheme(const LegendScheme& scheme)
{
    return scheme.is_legacy_groups_scheme || scheme.id == DEFAULT_LEGEND_SCHEME_ID;
}

std::shared_ptr<const LegendSchemeSummary> legend_summary_for_scheme(Project& project, const LegendScheme& scheme,
                                                                     const std::vector<SamplePtr>* samples)
{
    // Worked out once per scheme and list of samples and kept by the project: a manual
    // scheme's by its assignments' stamp, a column scheme's by its columns, until the
    // samples or those change.
    Project::LegendSummaryInputs inputs;
    // The inputs are the key of the cached summary: whatever the counting below depends on must be
    // in them, or two different schemes would be given the same summary.
    inputs.classification_mode = scheme.classification_mode;
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_MANUAL ||
        scheme.classification_mode == LEGEND_CLASSIFICATION_NONE) {
        // An unclassified scheme puts every sample in the default category, as a
        // manual one without assignments does.
        inputs.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
        // One object for the whole run, so its stamp is the same at each call and unclassified
        // schemes can share a cached summary. A fresh local object would not offer that.
        static const SampleAssignments kNoAssignments;
        const SampleAssignments& assignments =
            scheme.classification_mode == LEGEND_CLASSIFICATION_MANUAL ? scheme.sample_group_assignments : kNoAssignments;
        inputs.assignments_stamp = assignments.stamp();
        // The callback refers to the scheme's assignments without copying them, so it is meant to
        // be run during this call and not kept.
        return project.legend_summary_over(inputs, samples, [&assignments](const std::vector<SamplePtr>& listed) {
            return manual_summary(listed, assignments);
        });
    }
    // Without a list the project's own summary over the two columns is used; only an explicit list
    // of samples needs counting through the callback below.
    if (!samples) return project.legend_scheme_summary(scheme.classification_column, scheme.supergroup_column);
    inputs.primary_column = scheme.classification_column;
    inputs.supergroup_column = scheme.supergroup_column;
    return project.legend_summary_over(inputs, samples, [&scheme](const std::vector<SamplePtr>& listed) {
        return _legend_scheme_summary_for_samples(listed, scheme.classification_column, scheme.supergroup_column);
    });
}

// Brings a scheme's lists, styles and visibility in line with the categories found in `samples`,
// or in the project when that is null. The scheme is changed in place, and what the user set
// (order, styles, visibility) is merged with what is detected rather than replaced by it.
LegendScheme& update_legend_scheme_categories_for_scheme(Project& project, LegendScheme& scheme,
                                                         const std::vector<SamplePtr>* samples)
{
    // The argument itself is left as it is here: the project's default scheme is synchronised and
    // returned. Callers that need the refreshed scheme must use the returned reference.
    if (is_compatibility_scheme(scheme)) return *project.sync_default_legend_scheme();
    const auto start = std::chrono::steady_clock::now();
    // An unclassified scheme becomes a manual one for good at its first update. Each sample gets
    // an entry with an empty text, which counts as the default group, so the picture stays the
    // same while assignments can now be edited.
    if (scheme.classification_mode == LEGEND_CLASSIFICATION_NONE) {
        // The project's samples are fetched only when no list was given, and are held in a named
        // local so that the loop below can refer to either list without copying.
        const std::vector<SamplePtr> all = samples ? std::vector<SamplePtr>() : project.all_samples();
        scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
        scheme.classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
        scheme.supergroup_column.reset();
        scheme.sample_group_assignments.clear();
        for (const SamplePtr& s : samples ? *samples : all) scheme.sample_group_assignments[s->sample_id] = QString();
    }
    const std::shared_ptr<const LegendSchemeSummary> summary = legend_summary_for_scheme(project, scheme, samples);
    const QStringList detected = summary->categories;
    // Taken as copies because the summary is shared and const, while the next block may clear and
    // refill both.
    QStringList supergroups = summary->supergroups;
    OrderedMap<QString, std::optional<QString>> category_supergroups = summary->category_supergroups;
    // With no supergroup column the summary knows no useful supergroups, so they are gathered from
    // the styles of the detected categories. Going through `detected` makes their order follow the
    // categories and leaves out styles of categories not shown now.
    if (!scheme.supergroup_column || scheme.supergroup_column->isEmpty()) {
        category_supergroups.clear();
        supergroups.clear();
        for (const QString& category : detected) {
            auto it = scheme.category_styles.find(category);
            if (it == scheme.category_styles.end() || !it->second.supergroup || it->second.supergroup->isEmpty()) continue;
            category_supergroups[category] = it->second.supergroup;
            if (!supergroups.contains(*it->second.supergroup)) supergroups.append(*it->second.supergroup);
        }
    }
    // The user's order is kept for categories still present, and new ones follow in the order they
    // were detected. A stored order of C, A, X with detected A, B, C becomes C, A, B.
    const QSet<QString> detected_set(detected.begin(), detected.end());
    QStringList order;
    for (const QString& c : scheme.category_order)
        if (detected_set.contains(c)) order.append(c);
    // Holds only what the stored order contributed, which is enough since the detected list names
    // each category once.
    const QSet<QString> kept(order.begin(), order.end());
    for (const QString& c : detected)
        if (!kept.contains(c)) order.append(c);
    scheme.categories = detected;
    scheme.detected_categories = detected;
    scheme.category_order = order;
    // The same merge for supergroups: the stored order first, without those that have gone, then
    // the new ones.
    const QSet<QString> supergroup_set(supergroups.begin(), supergroups.end());
    QStringList supergroup_order;
    for (const QString& g : scheme.supergroup_order)
        if (supergroup_set.contains(g)) supergroup_order.append(g);
    for (const QString& g : supergroups)
        if (!supergroup_order.contains(g)) supergroup_order.append(g);
    scheme.supergroups = supergroups;
    scheme.supergroup_order = supergroup_order;
    // Categories the universe does not show now leave the category lists only: their
    // styles and visibility stay, so a narrower update loses nothing.
    scheme.category_styles = apply_default_category_styles(order, &scheme.category_styles);
    // The scheme's stored visibility takes precedence over the flag in a style: a category hidden
    // earlier has its style hidden again here. A category without a stored entry keeps the flag
    // its style came with.
    const OrderedMap<QString, bool> old_visibility = scheme.visibility_by_category;
    for (auto it = scheme.category_styles.begin(); it != scheme.category_styles.end(); ++it) {
        GroupStyle& style = it.value();
        auto sg = category_supergroups.find(it->first);
        // A category absent from the map, such as one not detected now, keeps the supergroup in
        // its style. Without a supergroup column the map was filled from these same styles, so
        // nothing changes.
        if (sg != category_supergroups.end()) style.supergroup = sg->second;
        auto v = old_visibility.find(it->first);
        if (v != old_visibility.end()) style.visible_in_legend = v->second;
    }
    // Rebuilt so that shown categories come first in legend order, followed by the entries of
    // those not shown now. With order B, A and old entries A = false, Z = true, B takes the flag
    // of its style, A stays false and Z stays true.
    OrderedMap<QString, bool> visibility;
    for (const QString& c : order) {
        auto it = scheme.category_styles.find(c);
        if (it != scheme.category_styles.end()) visibility[c] = it->second.visible_in_legend;
    }
    for (const auto& [c, visible] : old_visibility)
        if (visibility.find(c) == visibility.end()) visibility[c] = visible;
    scheme.visibility_by_category = std::move(visibility);
    log_core_performance(QStringLiteral("update legend scheme categories"),
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         {{QStringLiteral("scheme"), scheme.id},
                          {QStringLiteral("categories"), QString::number(scheme.category_order.size())}});
    return scheme;
}

// Returns the existing styles, untouched, plus a deterministic one for each category that lacks
// it. Styles of categories outside the list are kept, which the update relies on to bring them
// back later.
GroupStyleMap apply_default_category_styles(const QStringList& categories, const GroupStyleMap* existing)
{
    GroupStyleMap result;
    if (existing) result = *existing;
    // New styles are numbered after the largest order in use, and from 1 at the least since the
    // search starts at 0. With existing orders 1 and 4, new categories A, default group, B get 5,
    // 0 and 6: the default group takes no number from the sequence.
    int largest = 0;
    for (const auto& [c, style] : result) largest = std::max(largest, style.order);
    int next = largest + 1;
    for (const QString& raw : categories) {
        const QString category = canonical_group_name(raw);
        // Also skips a second spelling in the list that gives the same canonical name, as the
        // first one has just been added.
        if (result.find(category) != result.end()) continue;
        if (category == DEFAULT_GROUP_NAME) {
            result[category] = deterministic_group_style(category, 0);
        } else {
            result[category] = deterministic_group_style(category, next);
            ++next;
        }
    }
    return result;
}

// Counts each sample id once, by the first sample that carries it, and collects categories and
// supergroups in order of first appearance.
LegendSchemeSummary _legend_scheme_summary_for_samples(const std::vector<SamplePtr>& samples,
                                                       const QString& primary_column,
                                                       const std::optional<QString>& supergroup_column)
{
    LegendSchemeSummary summary;
    const SampleColumnReader primary(primary_column);
    // An empty value means the default group in the groups column, but the unclassified category
    // in any other column. The key is compared rather than the name passed in, so other spellings
    // the reader maps to that key count too.
    const bool groups = primary.key() == LEGACY_GROUP_CLASSIFICATION_COLUMN;
    const bool has_super = supergroup_column && !supergroup_column->isEmpty();
    const SampleColumnReader super(has_super ? supergroup_column : std::nullopt);
    QSet<QString> visited;
    QSet<QString> supergroups_seen;
    // Counts per pair of supergroup and category. Without a supergroup column `group` stays
    // nullopt, and all categories land under that one key.
    OrderedMap<std::optional<QString>, OrderedMap<QString, int>> grouped;
    for (const SamplePtr& s : samples) {
        if (visited.contains(s->sample_id)) continue;
        visited.insert(s->sample_id);
        const QString value = primary.value(*s);
        const QString category =
            !value.isEmpty() ? canonical_group_name(value) : (groups ? DEFAULT_GROUP_NAME : UNCLASSIFIED_LEGEND_CATEGORY);
        auto c = summary.category_counts.find(category);
        if (c == summary.category_counts.end()) {
            summary.categories.append(category);
            summary.category_counts[category] = 1;
        } else {
            ++c.value();
        }
        std::optional<QString> group;
        if (has_super) {
            const QString text = trim_text(super.value(*s));
            group = text.isEmpty() ? UNCLASSIFIED_LEGEND_SUPERGROUP : text;
            if (!supergroups_seen.contains(*group)) {
                supergroups_seen.insert(*group);
                summary.supergroups.append(*group);
            }
        }
        // The first supergroup met stays the category's own, while the counts keep each pair
        // apart. Samples (A, G1), (A, G2), (A, G1) give A a count of 3 and the supergroup G1, with
        // A counted 2 under G1 and 1 under G2.
        if (summary.category_supergroups.find(category) == summary.category_supergroups.end())
            summary.category_supergroups[category] = group;
        ++grouped[group][category];
    }
    for (const auto& [group, counts] : grouped) {
        CategoryCounts pairs;
        for (const auto& [category, count] : counts) pairs.emplace_back(category, count);
        summary.supergroup_categories.emplace_back(group, std::move(pairs));
    }
    return summary;
}

// Gives the categories per supergroup and the number of empty values in the primary column, both
// from the project's summaries. No scheme is created or stored, so it can be called while the user
// is still choosing columns.
std::pair<std::vector<std::pair<std::optional<QString>, CategoryCounts>>, int> legend_scheme_preview(
    Project& project, const QString& primary_column, const std::optional<QString>& supergroup_column)
{
    const auto summary = project.legend_scheme_summary(primary_column, supergroup_column);
    const auto column = project.legend_column_summary(primary_column);
    return {summary->supergroup_categories, column->empty_values};
}

// Decides in a fixed order: a column listed as continuous is refused whatever it holds, a single
// non-numeric value makes a column categorical, and a purely numeric one is judged by how many
// categories it has.
bool legend_column_is_categorical(Project& project, const QString& column)
{
    const QString key = normalize_column_key(column);
    if (continuous_legend_columns().contains(key)) return false;
    const auto summary = project.legend_column_summary(column);
    // With no values there is nothing to judge by, so an empty column passes only if its key is a
    // known sample column alias.
    if (summary->non_empty_count == 0) return is_sample_column_alias_key(key);
    if (summary->numeric_count != summary->non_empty_count) return true;
    // Up to 6 categories pass in a small table, and up to half the values in a larger one. With 10
    // numeric values the limit is max(6, 5) = 6, so 7 categories are refused; with 40 values it is
    // 20.
    return summary->categories.size() <= std::max(6, summary->non_empty_count / 2);
}

// Returns the first warning that applies, from the most to the least serious, and an empty text
// when there is none. It only informs: creating a scheme from the column does not consult it.
QString legend_column_warning(Project& project, const std::optional<QString>& column)
{
    if (!column || column->isEmpty()) return QStringLiteral("Choose a classification column.");
    if (!legend_column_is_categorical(project, *column))
        return QStringLiteral("Column '") + *column + QStringLiteral("' appears to be numeric or continuous.");
    const auto summary = project.legend_column_summary(*column);
    if (summary->categories.size() > 50)
        return QStringLiteral("Column '") + *column + QStringLiteral("' has ") + QString::number(summary->categories.size()) +
               QStringLiteral(" categories; the legend may be too large.");
    // Names the category the empty values will really be counted under, so this choice must match
    // the one in _legend_scheme_summary_for_samples.
    if (summary->empty_values > 0) {
        const QString category =
            is_legacy_group_column(*column) ? DEFAULT_GROUP_NAME : UNCLASSIFIED_LEGEND_CATEGORY;
        return QString::number(summary->empty_values) + QStringLiteral(" samples have empty values and will be shown as ") +
               category + u'.';
    }
    return QString();
}

QStringList legend_candidate_columns(Project& project)
{
    // These names are offered ahead of the table's own columns, in this order. They are the names
    // of columns, matched against the project's data, so they must not be translated.
    QStringList candidates = {QStringLiteral("groups"),
                              QStringLiteral("Unidad"),
                              QString::fromUtf16(u"Litolog\u00eda"),
                              QStringLiteral("Edad"),
                              QString::fromUtf16(u"Posici\u00f3n tect\u00f3nica"),
                              QStringLiteral("Localidad"),
                              QString::fromUtf16(u"C\u00f3digo de muestra"),
                              QStringLiteral("Autor"),
                              QString::fromUtf16(u"Campa\u00f1a")};
    candidates += project.available_table_columns();
    QStringList result;
    for (const QString& c : candidates) {
        // A fixed name may also be among the table's columns; the first appearance decides its
        // place in the list.
        if (result.contains(c)) continue;
        if (legend_column_is_categorical(project, c)) result.append(c);
    }
    return result;
}

// --- creating, activating and deleting schemes -------------------------------------------

namespace {

// A key that is absent and one with a false-like value both give the empty text, which callers
// take as "use the default".
QString option_text(const Record* options, const char* key)
{
    if (!options || !options->is_object()) return QString();
    const Record* v = record_find(*options, key);
    if (!v || !truth_value(*v)) return QString();
    return v->is_string() ? record_string(*v) : to_text(*v);
}

bool option_flag(const Record* options, const char* key)
{
    if (!options || !options->is_object()) return false;
    const Record* v = record_find(*options, key);
    return v && truth_value(*v);
}

// Unlike option_text this keeps false-like values: a present 0 is turned into text instead of
// being dropped. The caller checks beforehand that the key exists, so that an absent key does not
// overwrite a field.
QString option_any_text(const Record* options, const char* key)
{
    if (!options || !options->is_object()) return QString();
    const Record* v = record_find(*options, key);
    if (!v) return QString();
    return v->is_string() ? record_string(*v) : to_text(*v);
}

// A scheme already stored under the same id is replaced in the map. Pointers taken to the earlier
// one do not follow, so callers should go on with the pointer returned here. The id is read from
// the new object because `scheme` has been moved from.
LegendSchemePtr store_scheme(Project& project, LegendScheme scheme)
{
    LegendSchemePtr ptr = make_legend_scheme(std::move(scheme));
    project.legend_schemes[ptr->id] = ptr;
    return ptr;
}

}  // namespace

LegendSchemePtr create_legend_scheme_from_column(Project& project, const QString& primary_column, const Record* options)
{
    // A copy of its own lets null options be treated as an empty object, and keeps the options
    // steady while the project is being changed.
    const Record copied = options ? *options : Record::object();
    QString name = option_text(&copied, "name");
    if (name.isEmpty()) name = primary_column;
    if (name.isEmpty()) name = QStringLiteral("Legend scheme");
    name = trim_text(name);
    QString id = option_text(&copied, "id");
    // Derived from the name and column, so asking again for the same pair without an id replaces
    // the earlier scheme rather than adding a second one.
    if (id.isEmpty()) id = stable_project_id(QStringLiteral("legend-scheme"), {name, primary_column});
    LegendScheme scheme;
    scheme.id = id;
    scheme.name = name;
    scheme.classification_column = primary_column;
    scheme.classification_mode = LEGEND_CLASSIFICATION_COLUMN;
    QString supergroup = option_text(&copied, "supergroup_column");
    // The older spelling is consulted also when the newer key is present but empty, which is more
    // lenient than key_or_older.
    if (supergroup.isEmpty()) supergroup = option_text(&copied, "superGroupColumn");
    if (!supergroup.isEmpty()) scheme.supergroup_column = supergroup;
    scheme.is_default = option_flag(&copied, "is_default");
    scheme.is_legacy_groups_scheme = option_flag(&copied, "is_legacy_groups_scheme");
    // Without the key, the value that LegendScheme starts with stands.
    if (copied.is_object() && record_find(copied, "created_at")) scheme.created_at = option_any_text(&copied, "created_at");
    if (copied.is_object() && record_find(copied, "updated_at")) scheme.updated_at = option_any_text(&copied, "updated_at");
    LegendSchemePtr stored = store_scheme(project, std::move(scheme));
    // Until this runs the stored scheme has no categories, order or styles. It must come after
    // storing, since the scheme is looked up by its id.
    update_legend_scheme_categories(project, stored->id);
    return stored;
}

LegendSchemePtr create_manual_legend_scheme(Project& project, const std::optional<QString>& name,
                                            const ManualLegendOptions& options)
{
    // A missing name is replaced before trimming and a name of blanks only after it, so the scheme
    // never ends up nameless.
    QString clean = trim_text(name && !name->isEmpty() ? *name : QStringLiteral("Manual legend"));
    if (clean.isEmpty()) clean = QStringLiteral("Manual legend");
    const QString id = options.scheme_id && !options.scheme_id->isEmpty()
                           ? *options.scheme_id
                           : stable_project_id(QStringLiteral("legend-scheme"), {clean, QStringLiteral("manual")});
    LegendScheme scheme;
    scheme.id = id;
    scheme.name = clean;
    scheme.classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
    scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    // Goes by the project's samples and not by the given assignments: each sample gets an entry,
    // empty when none was given, and assignments for ids the project does not have are left out.
    for (const SamplePtr& s : project.all_samples()) {
        QString assigned;
        if (options.assignments) {
            auto it = options.assignments->find(s->sample_id);
            if (it != options.assignments->end()) assigned = it->second;
        }
        scheme.sample_group_assignments[s->sample_id] = assigned;
    }
    LegendSchemePtr stored = store_scheme(project, std::move(scheme));
    // Works on the stored object, so the pointer returned below already shows the detected
    // categories and their styles.
    update_legend_scheme_categories_for_scheme(project, *stored);
    return stored;
}

// The result is in manual mode with an empty entry per sample, which puts all of them in the
// default group and lets them be assigned one by one later.
LegendSchemePtr create_unclassified_legend_scheme(Project& project, const std::optional<QString>& name,
                                                  const std::optional<QString>& scheme_id)
{
    return create_manual_legend_scheme(project, name, {.assignments = nullptr, .scheme_id = scheme_id});
}

// Freezes what the active legend shows now into a manual scheme of its own: the categories are
// written per sample, so later changes to a column or group do not move samples in the copy.
LegendSchemePtr create_legend_scheme_from_current_legend(Project& project, const QString& name,
                                                         const std::optional<QString>& replace_scheme_id)
{
    const QString clean = trim_text(name);
    // Checked before the active scheme is touched, so a refused name leaves the project as it was.
    if (clean.isEmpty()) throw InvalidValueError(QStringLiteral("Legend scheme name cannot be empty."));
    LegendSchemePtr source = project.get_active_legend_scheme();
    // Refreshed before copying, so that the categories, order and styles taken over below fit the
    // present samples.
    source = project.update_legend_scheme_categories(source->id);
    QString id = replace_scheme_id && !replace_scheme_id->isEmpty()
                     ? *replace_scheme_id
                     : stable_project_id(QStringLiteral("legend-scheme"), {clean, QStringLiteral("manual-groups")});
    // The default id belongs to the compatibility scheme and must not be overwritten, even when it
    // was named as the one to replace; the copy then gets a derived id with a suffix of its own.
    if (id == DEFAULT_LEGEND_SCHEME_ID)
        id = stable_project_id(QStringLiteral("legend-scheme"), {clean, QStringLiteral("manual-groups-copy")});
    const QStringList order = source->category_order.isEmpty() ? source->categories : source->category_order;
    LegendScheme scheme;
    scheme.id = id;
    scheme.name = clean;
    scheme.classification_column = source->classification_column;
    // The mode is manual whatever the source used, while the column is still the source's: it
    // records where the categories came from, and the last step below depends on it.
    scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    scheme.supergroup_column = source->supergroup_column;
    scheme.categories = source->categories;
    scheme.supergroups = source->supergroups;
    scheme.detected_categories = source->detected_categories;
    scheme.category_order = order;
    scheme.supergroup_order = source->supergroup_order;
    for (const QString& category : order) {
        // Only styles of categories in the legend order are taken over; those the source keeps for
        // categories not shown now stay behind.
        auto it = source->category_styles.find(category);
        if (it == source->category_styles.end()) continue;
        scheme.category_styles[category] = normalized_group_style(it->second);
    }
    for (const auto& [category, style] : scheme.category_styles) {
        // An explicit entry in the source decides, and the style's flag stands in where there is
        // none, so each copied style gets a visibility entry.
        auto v = source->visibility_by_category.find(category);
        scheme.visibility_by_category[category] = v != source->visibility_by_category.end() ? v->second
                                                                                            : style.visible_in_legend;
    }
    // Each sample keeps the category it is drawn with under the source: its manual
    // assignment, its group under the groups legend, else its category from the column.
    const bool manual = source->classification_mode == LEGEND_CLASSIFICATION_MANUAL;
    // Tested after `manual`, so a compatibility scheme in manual mode is read from its assignments
    // and not from the samples' groups.
    const bool groups = is_compatibility_scheme(*source);
    // Made once for the whole loop instead of once per sample; only the column case asks it for
    // categories.
    const LegendStyleMap source_map(source);
    for (const SamplePtr& s : project.all_samples()) {
        QString assigned;
        if (manual) {
            auto it = source->sample_group_assignments.find(s->sample_id);
            if (it != source->sample_group_assignments.end()) assigned = it->second;
        } else if (groups) {
            assigned = s->group;
        } else {
            assigned = source_map.category_for_sample(*s);
        }
        scheme.sample_group_assignments[s->sample_id] = assigned;
    }
    LegendSchemePtr stored = store_scheme(project, std::move(scheme));
    // Recounts only a scheme that carries the groups column. One copied from another column keeps
    // the lists taken over from the source, which were refreshed above.
    if (stored->classification_column == LEGACY_GROUP_CLASSIFICATION_COLUMN)
        update_legend_scheme_categories(project, stored->id);
    return stored;
}

// The group styles are completed before the default scheme is synchronised. The scheme returned is
// the project's own, so repeated calls do not add further schemes.
LegendSchemePtr create_legend_scheme_from_groups(Project& project)
{
    project.ensure_group_styles_for_samples();
    return project.sync_default_legend_scheme();
}

// An active id without a scheme is replaced in the project, by the default one if it exists and
// else by the first in the map, so the lookup at the end has a scheme to find.
LegendSchemePtr get_active_legend_scheme(Project& project)
{
    auto& schemes = project.legend_schemes;
    if (schemes.find(project.active_legend_scheme_id) == schemes.end()) {
        if (schemes.find(DEFAULT_LEGEND_SCHEME_ID) != schemes.end())
            project.active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
        else if (!schemes.empty())
            project.active_legend_scheme_id = schemes.begin()->first;
        else
            project.sync_default_legend_scheme();
    }
    return project.get_legend_scheme(project.active_legend_scheme_id);
}

// An unknown id raises before anything is changed. The returned set is empty in each case: samples
// and diagrams are not modified by the switch, and redrawing is left to the caller.
QSet<QString> set_active_legend_scheme(Project& project, const QString& scheme_id)
{
    if (project.legend_schemes.find(scheme_id) == project.legend_schemes.end())
        throw MissingKeyError(QStringLiteral("Unknown legend scheme: ") + scheme_id);
    project.active_legend_scheme_id = scheme_id;
    return {};
}

namespace {
// Takes a scheme for the same legend as a saved one when name (in any letter case), column,
// entries and styles all agree. The cheap tests come first, as the styles are compared by writing
// both schemes out as records.
bool saved_legend_matches(const SavedLegend& saved, const LegendScheme& scheme)
{
    if (casefold(scheme.name) != casefold(saved.name)) return false;
    if (scheme.classification_column != saved.legend_scheme.classification_column) return false;
    if (!same_entries(scheme.sample_group_assignments, saved.legend_scheme.sample_group_assignments)) return false;
    Record a = legend_scheme_to_config(scheme)["category_styles"];
    Record b = legend_scheme_to_config(saved.legend_scheme)["category_styles"];
    return a == b;
}
}  // namespace

// Returns the ids of the diagrams that used the deleted scheme and were put back to the global
// legend. An unknown id is no error and gives an empty set; the default scheme is refused, since
// the fallbacks rely on it.
QSet<QString> delete_legend_scheme(Project& project, const QString& scheme_id)
{
    if (scheme_id == DEFAULT_LEGEND_SCHEME_ID)
        throw InvalidValueError(QStringLiteral("The compatibility Groups legend cannot be deleted"));
    auto it = project.legend_schemes.find(scheme_id);
    if (it == project.legend_schemes.end()) return {};
    // Keeps the scheme alive after it leaves the map: the comparison with the saved legends below
    // still reads it.
    const LegendSchemePtr deleted = it->second;
    project.legend_schemes.erase(it);
    // A scheme that stands for a saved legend of an older project would be made again
    // by the next completion; the saved legend goes with it.
    std::vector<QString> dropped;
    // The ids are collected first and erased afterwards, because erasing inside this loop would
    // disturb the map it is going through.
    for (const auto& [id, saved] : project.saved_legends) {
        // Works out the id that a scheme made from this saved legend would have. The parts and
        // their order must stay equal to those used when such a scheme is made, or the link is
        // lost.
        const QString migrated_id =
            stable_project_id(QStringLiteral("legend-scheme"), {QStringLiteral("migrated-saved-legend"), saved->id});
        if (migrated_id == scheme_id || saved_legend_matches(*saved, *deleted)) dropped.push_back(id);
    }
    for (const QString& id : dropped) project.saved_legends.erase(id);
    // Done before the diagrams are gone through, as they copy the active id: if the deleted scheme
    // was the active one, they must receive the default id and not the deleted one.
    if (project.active_legend_scheme_id == scheme_id) project.active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
    QSet<QString> restored;
    for (auto& [id, instance] : project.diagram_instances) {
        if (instance->legend_mode != LEGEND_MODE_SPECIFIC) continue;
        if (!instance->specific_legend_scheme_id || *instance->specific_legend_scheme_id != scheme_id) continue;
        instance->legend_mode = LEGEND_MODE_GLOBAL;
        instance->specific_legend_scheme_id.reset();
        instance->legend_scheme_id = project.active_legend_scheme_id;
        restored.insert(instance->id);
    }
    return restored;
}

// --- manual assignments and category-wide overrides -------------------------------------------

LegendScheme& materialize_legend_scheme_as_manual(LegendScheme& scheme, const std::vector<SamplePtr>& samples)
{
    // All samples are resolved before the scheme is changed: the lookups read its mode and
    // columns, which are overwritten further down. Resolving while writing would classify later
    // samples by a half-converted scheme.
    struct Resolved {
        QString sample_id;
        QString category;
        std::optional<QString> supergroup;
    };
    std::vector<Resolved> resolved;
    QSet<QString> taken;
    const SampleColumnReader reader(scheme.classification_column);
    for (const SamplePtr& s : samples) {
        if (taken.contains(s->sample_id)) continue;
        taken.insert(s->sample_id);
        resolved.push_back({s->sample_id, get_legend_category_for_sample(*s, scheme),
                            get_legend_supergroup_for_sample(*s, scheme)});
    }
    // The supergroup column is dropped below, so its values move into the category styles, where
    // the category update looks for them afterwards. If samples of one category have different
    // supergroups, the last one resolved stays.
    for (const Resolved& r : resolved)
        if (GroupStyle* style = scheme.style_for_category(r.category)) style->supergroup = r.supergroup;
    scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    scheme.classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
    scheme.supergroup_column.reset();
    // Replaces the earlier assignments as a whole: an entry for a sample outside the given list is
    // not carried over.
    OrderedMap<QString, QString> assignments;
    for (const Resolved& r : resolved) assignments[r.sample_id] = r.category;
    scheme.sample_group_assignments = std::move(assignments);
    // Clears the marks of a default or legacy scheme, since the result no longer follows the
    // samples' groups. The id is left alone, so a scheme with the default id still counts as a
    // compatibility scheme.
    scheme.is_default = false;
    scheme.is_legacy_groups_scheme = false;
    return scheme;
}

// Writes a scheme's assignments into the samples' own groups and returns the ids of those that
// changed. An entry with an empty text clears the group, whereas a sample without an entry is
// passed over.
QSet<QString> apply_legend_scheme_group_assignments(Project& project, const LegendScheme& scheme)
{
    QSet<QString> changed;
    if (scheme.sample_group_assignments.empty()) return changed;
    for (const SamplePtr& s : project.all_samples()) {
        auto it = scheme.sample_group_assignments.find(s->sample_id);
        if (it == scheme.sample_group_assignments.end()) continue;  // unassigned samples keep their group
        if (s->group == it->second) continue;
        s->group = it->second;
        changed.insert(s->sample_id);
    }
    // When no group differed, the caches and styles still hold and the costly rebuild is spared.
    if (!changed.isEmpty()) {
        project.invalidate_legend_caches();
        project.ensure_group_styles_for_samples();
    }
    return changed;
}

// Works on `sample_overrides` when it is given, leaving the samples' own overrides alone, and
// otherwise on those of the samples. Returns the ids where an attribute was really cleared.
QSet<QString> clear_legend_category_override_attributes(const std::vector<SamplePtr>& samples,
                                                        const LegendScheme& scheme, const QString& category,
                                                        const QStringList& attributes,
                                                        OrderedMap<QString, SampleStyleOverride>* sample_overrides)
{
    // Brought to canonical form once, because the categories it is compared with below are in that
    // form; a raw spelling could match nothing.
    const QString target = canonical_group_name(category);
    QSet<QString> changed;
    for (const SamplePtr& s : samples) {
        // The override is looked up before the sample is classified: most samples have
        // none, and classifying is the costly part.
        SampleStyleOverride* o = nullptr;
        if (sample_overrides) {
            auto it = sample_overrides->find(s->sample_id);
            if (it != sample_overrides->end()) o = &it.value();
        } else if (s->style_override) {
            o = &*s->style_override;
        }
        if (!o) continue;
        if (get_legend_category_for_sample(*s, scheme) != target) continue;
        // Must stay the last test, as it already changes the override; a sample of another
        // category would otherwise lose its attributes.
        if (!clear_sample_style_override_attributes(*o, attributes)) continue;
        changed.insert(s->sample_id);
        // An override with nothing left in it is removed, so that having one still means something
        // is overridden. After this `o` no longer points at a live object and must not be used.
        if (o->is_empty()) {
            if (sample_overrides)
                sample_overrides->erase(s->sample_id);
            else
                s->style_override.reset();
        }
    }
    return changed;
}

// --- deleting a category ---------------------------------------------------------------------

QSet<QString> delete_legend_scheme_category(Project& project, const QString& scheme_id, const QString& category)
{
    auto it = project.legend_schemes.find(scheme_id);
    if (it == project.legend_schemes.end())
        throw MissingKeyError(QStringLiteral("Unknown legend scheme: ") + scheme_id);
    const LegendSchemePtr scheme = it->second;
    // The samples' own groups are cleared only for a compatibility scheme, whose categories are
    // those groups. Deleting from a manual legend leaves them as they are.
    return delete_legend_scheme_category_for_scheme(project, *scheme, category, is_compatibility_scheme(*scheme));
}

// Moves the samples of a category to the default group and removes the category's traces from the
// scheme. Returns the ids of samples whose group or entry was emptied; `samples` is the list the
// categories are recounted over, null meaning the whole project.
QSet<QString> delete_legend_scheme_category_for_scheme(Project& project, LegendScheme& scheme,
                                                       const QString& category, bool mutate_samples,
                                                       const std::vector<SamplePtr>* samples)
{
    const QString name = canonical_group_name(category);
    // The default group is where samples of deleted categories go, so it cannot be deleted itself;
    // the request is ignored without an error.
    if (name == DEFAULT_GROUP_NAME) return {};
    const bool compatibility = is_compatibility_scheme(scheme);
    // A category read from a table column would be detected again at once, with its
    // style lost: such a deletion is refused instead.
    if (!compatibility && scheme.classification_mode != LEGEND_CLASSIFICATION_MANUAL)
        throw InvalidValueError(QStringLiteral("Category ") + quoted_text(name) + QStringLiteral(" comes from the column ") +
                                quoted_text(scheme.classification_column) + QStringLiteral(" and cannot be deleted."));
    QSet<QString> changed;
    if (mutate_samples) {
        for (const SamplePtr& s : project.all_samples()) {
            if (canonical_group_name(s->group) != name) continue;
            s->group = QString();
            changed.insert(s->sample_id);
        }
    }
    // Entries are emptied rather than removed, so each sample stays listed in the assignments and
    // is counted in the default group. An id already added for its group is not doubled, as
    // `changed` is a set.
    if (!scheme.sample_group_assignments.empty()) {
        scheme.sample_group_assignments.edit_each([&](const QString& sample_id, QString& assigned) {
            if (canonical_group_name(assigned) != name) return;
            assigned = QString();
            changed.insert(sample_id);
        });
    }
    // Must be done by hand and before the update below: the update keeps the styles and visibility
    // of categories it does not find, so the deleted one would linger and return with its old
    // look.
    scheme.category_styles.erase(name);
    scheme.visibility_by_category.erase(name);
    scheme.categories.removeAll(name);
    scheme.detected_categories.removeAll(name);
    scheme.category_order.removeAll(name);
    // The groups legend takes its styles from the project too, so the style goes there as well,
    // before the styles are completed for the groups still in use. The category update is not
    // needed on this path.
    if (compatibility) {
        project.group_styles.erase(name);
        project.invalidate_legend_caches();
        project.ensure_group_styles_for_samples();
        return changed;
    }
    if (!changed.isEmpty()) {
        project.invalidate_legend_caches();
        project.ensure_group_styles_for_samples();
    }
    // Runs even when no sample changed, since a category can exist only as a style or list entry,
    // and the order and supergroups have to be rebuilt without it.
    update_legend_scheme_categories_for_scheme(project, scheme, samples);
    return changed;
}

}  // namespace varonite
