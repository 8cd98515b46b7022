#include "core/project.h"

#include "core/chemistry_key_run.h"
#include "core/env_switch.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "platform/thread_parts.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varonite {

Q_LOGGING_CATEGORY(varonite_performance_log, "varonite.performance")

QString core_performance_message(const QString& label, double seconds,
                                 const std::vector<std::pair<QString, QString>>& details)
{
    QString message = label + QStringLiteral(": ") + format_fixed(seconds * 1000.0, 3) + QStringLiteral(" ms");
    if (!details.empty()) {
        QStringList parts;
        for (const auto& [name, value] : details) parts.append(name + u'=' + value);
        message += u' ' + parts.join(u' ');
    }
    return message;
}

void log_core_performance(const QString& label, double seconds, const std::vector<std::pair<QString, QString>>& details)
{
    if (!perf_debug_enabled()) return;
    qCDebug(varonite_performance_log).noquote() << core_performance_message(label, seconds, details);
}

namespace {

template <typename T>
bool same_pointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    return a == b || (a && b && *a == *b);
}

template <typename K, typename T>
bool same_pointer_maps(const OrderedMap<K, std::shared_ptr<T>>& a, const OrderedMap<K, std::shared_ptr<T>>& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !same_pointee(value, it->second)) return false;
    }
    return true;
}

}  // namespace

bool Project::operator==(const Project& o) const
{
    if (datasets.size() != o.datasets.size()) return false;
    for (size_t i = 0; i < datasets.size(); ++i)
        if (!same_pointee(datasets[i], o.datasets[i])) return false;
    bool same_states = diagram_states.size() == o.diagram_states.size();
    for (size_t i = 0; same_states && i < diagram_states.size(); ++i)
        same_states = same_record_content(diagram_states[i], o.diagram_states[i]);
    return name == o.name && same_entries(group_styles, o.group_styles) && same_states &&
           same_pointer_maps(legend_schemes, o.legend_schemes) && same_pointer_maps(saved_legends, o.saved_legends) &&
           same_pointer_maps(diagram_instances, o.diagram_instances) && same_pointer_maps(views, o.views) &&
           same_entries(styles, o.styles) && active_legend_scheme_id == o.active_legend_scheme_id &&
           hidden_sample_ids == o.hidden_sample_ids && normal_table_layout == o.normal_table_layout &&
           sample_filter_config == o.sample_filter_config && same_entries(sample_filter_presets, o.sample_filter_presets) &&
           active_sample_filter_preset_id == o.active_sample_filter_preset_id &&
           same_entries(custom_derived_variables, o.custom_derived_variables) &&
           same_record_content(ui_state, o.ui_state);
}

// --- construction ---------------------------------------------------------------

Project::Project(ProjectFields fields) : ProjectFields(std::move(fields)) { _complete(); }

std::uint64_t Project::Identity::next() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Project::_complete()
{
    const DatasetIdExpansions expansions = _ensure_unique_dataset_ids(datasets, {});
    _expand_legacy_dataset_references(expansions);
    ensure_group_style(DEFAULT_GROUP_NAME);
    // Hidden ids of samples the project no longer holds are dropped. The few hidden ids
    // are looked up by each sample, rather than a set of every sample's id built (a
    // million insertions when a large project is opened, for none hidden at all).
    if (!hidden_sample_ids.isEmpty()) {
        QSet<QString> kept;
        for (const DatasetPtr& d : datasets)
            for (const SamplePtr& s : d->samples)
                if (hidden_sample_ids.contains(s->sample_id)) kept.insert(s->sample_id);
        if (kept.size() != hidden_sample_ids.size()) hidden_sample_ids = std::move(kept);
    }
    ensure_group_styles_for_samples();
    ensure_project_model_defaults();
    update_legend_schemes();
    _fit_table_layout();
}

void Project::_fit_table_layout() { normal_table_layout = normal_table_layout.merged_with_available(available_table_columns()); }

DatasetIdExpansions Project::_ensure_unique_dataset_ids(const std::vector<DatasetPtr>& list,
                                                        const QSet<QString>& existing_ids)
{
    // Ids that are already unique keep their names and so keep every reference to
    // them pointing where it did; only clashing ids are given a free " [N]" suffix.
    QSet<QString> taken;
    for (const QString& id : existing_ids)
        if (!id.isEmpty()) taken.insert(id);
    std::vector<bool> keeps(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        const QString& id = list[i]->id;
        if (id.isEmpty() || taken.contains(id)) continue;
        taken.insert(id);
        keeps[i] = true;
    }
    DatasetIdExpansions expansions;
    for (size_t i = 0; i < list.size(); ++i) {
        Dataset& dataset = *list[i];
        QString base = dataset.id;
        if (base.isEmpty()) base = dataset.name;
        if (base.isEmpty()) base = QStringLiteral("dataset");
        QString candidate = base;
        if (!keeps[i]) {
            int counter = 2;
            while (taken.contains(candidate)) candidate = base + QStringLiteral(" [%1]").arg(counter++);
            taken.insert(candidate);
        }
        expansions[base].append(candidate);
        if (candidate == dataset.id) continue;
        const QString old_id = dataset.id;
        dataset.id = candidate;
        for (const SamplePtr& s : dataset.samples)
            if (s->dataset_id.isEmpty() || s->dataset_id == old_id) s->dataset_id = candidate;
    }
    return expansions;
}

void Project::_expand_legacy_dataset_references(const DatasetIdExpansions& expansions)
{
    OrderedMap<QString, QStringList> shared;
    for (const auto& [base, ids] : expansions)
        if (ids.size() >= 2) shared[base] = ids;
    if (shared.empty()) return;
    auto expand = [&](const QStringList& values) {
        QStringList result;
        QSet<QString> seen;
        for (const QString& value : values) {
            auto it = shared.find(value);
            const QStringList replacements = it == shared.end() ? QStringList{value} : it->second;
            for (const QString& r : replacements) {
                if (r.isEmpty() || seen.contains(r)) continue;
                seen.insert(r);
                result.append(r);
            }
        }
        return result;
    };
    for (auto& [id, instance] : diagram_instances) instance->dataset_ids = expand(instance->dataset_ids);
    for (auto& [id, view] : views) {
        view->active_dataset_ids = expand(view->active_dataset_ids);
        if (!view->dynamic_recipe.is_object()) continue;
        auto it = view->dynamic_recipe.find("activeDatasetIds");
        if (it == view->dynamic_recipe.end() || !it->is_array()) continue;
        QStringList values;
        for (const Record& v : *it) values.append(to_text(v));
        Record list = Record::array();
        for (const QString& v : expand(values)) list.push_back(v);
        *it = std::move(list);
    }
}

void Project::add_dataset(DatasetPtr dataset)
{
    QSet<QString> existing;
    for (const DatasetPtr& d : datasets) existing.insert(d->id);
    _ensure_unique_dataset_ids({dataset}, existing);
    datasets.push_back(dataset);
    invalidate_legend_caches();
    ensure_group_styles_for_samples(&dataset->samples);
    update_legend_schemes();
    ensure_project_model_defaults();
    _fit_table_layout();
}

void Project::add_datasets(std::vector<DatasetPtr> added)
{
    QSet<QString> existing;
    for (const DatasetPtr& d : datasets) existing.insert(d->id);
    _ensure_unique_dataset_ids(added, existing);
    for (DatasetPtr& d : added) datasets.push_back(std::move(d));
    invalidate_legend_caches();
    ensure_group_styles_for_samples();
    update_legend_schemes();
    ensure_project_model_defaults();
    _fit_table_layout();
}

void Project::replace_datasets(std::vector<DatasetPtr> replacement)
{
    datasets = std::move(replacement);
    const DatasetIdExpansions expansions = _ensure_unique_dataset_ids(datasets, {});
    _expand_legacy_dataset_references(expansions);
    hidden_sample_ids.clear();
    invalidate_legend_caches();
    ensure_group_styles_for_samples();
    update_legend_schemes();
    ensure_project_model_defaults();
    _fit_table_layout();
}

// --- samples and datasets ---------------------------------------------------------

std::vector<SamplePtr> Project::all_samples() const { return samples_of_datasets(datasets); }

std::vector<DatasetPtr> Project::active_datasets() const
{
    std::vector<DatasetPtr> result;
    for (const DatasetPtr& d : datasets)
        if (d->active) result.push_back(d);
    return result;
}

QStringList Project::active_dataset_ids() const
{
    QStringList ids;
    for (const DatasetPtr& d : datasets)
        if (d->active) ids.append(d->id);
    return ids;
}

DatasetPtr Project::active_dataset() const { return datasets.empty() ? nullptr : datasets.back(); }

std::vector<SamplePtr> Project::find_samples_by_ids(const QSet<QString>& sample_ids) const
{
    std::vector<SamplePtr> result;
    if (sample_ids.isEmpty()) return result;
    for (const DatasetPtr& d : datasets)
        for (const SamplePtr& s : d->samples)
            if (sample_ids.contains(s->sample_id)) result.push_back(s);
    return result;
}

int Project::remove_samples(const std::vector<SamplePtr>& samples_to_remove)
{
    std::unordered_set<const Sample*> identities;
    QSet<QString> ids;
    for (const SamplePtr& s : samples_to_remove) {
        if (!s) continue;
        identities.insert(s.get());
        ids.insert(s->sample_id);
    }
    int removed = 0;
    for (const DatasetPtr& d : datasets) {
        std::vector<SamplePtr> kept;
        kept.reserve(d->samples.size());
        for (SamplePtr& s : d->samples) {
            if (identities.count(s.get())) {
                ++removed;
                continue;
            }
            kept.push_back(std::move(s));
        }
        d->samples = std::move(kept);
    }
    if (removed > 0) {
        for (const QString& id : ids) hidden_sample_ids.remove(id);
        invalidate_legend_caches();
    }
    return removed;
}

int Project::remove_samples_by_ids(const QSet<QString>& sample_ids)
{
    return remove_samples(find_samples_by_ids(sample_ids));
}

QSet<QString> Project::existing_hidden_sample_ids() const
{
    // Looked up in the (usually small) hidden set: no set of every sample id is built.
    QSet<QString> result;
    if (hidden_sample_ids.isEmpty()) return result;
    for (const DatasetPtr& d : datasets) {
        for (const SamplePtr& s : d->samples)
            if (hidden_sample_ids.contains(s->sample_id)) result.insert(s->sample_id);
        if (result.size() == hidden_sample_ids.size()) break;
    }
    return result;
}

QStringList Project::all_warnings() const
{
    QStringList result;
    for (const DatasetPtr& d : datasets) result += d->warnings;
    return result;
}

namespace {

// The table's available columns walk every sample's values, and one tab switch asks for
// them several times. The last answer is kept for one project, one legend cache
// generation (every sample edit bumps it) and the same dataset and sample objects. The
// datasets are held weakly, so a dataset that died cannot be mistaken for a new one
// built at its address.
struct TableColumnsCache {
    std::uint64_t project = 0;
    std::int64_t generation = -1;
    struct DatasetKey {
        std::weak_ptr<const Dataset> dataset;
        const Dataset* address = nullptr;
        std::size_t samples = 0;
        QStringList imported_columns;
    };
    std::vector<DatasetKey> datasets;
    std::vector<const Sample*> samples;
    QStringList columns;

    bool matches(std::uint64_t owner, std::int64_t current_generation, const std::vector<DatasetPtr>& current) const
    {
        if (owner != project || current_generation != generation || current.size() != datasets.size()) return false;
        std::size_t next = 0;
        for (std::size_t d = 0; d < current.size(); ++d) {
            const DatasetKey& key = datasets[d];
            const Dataset* dataset = current[d].get();
            if (!dataset || key.address != dataset || key.dataset.expired() || key.samples != dataset->samples.size() ||
                key.imported_columns != dataset->imported_columns)
                return false;
            for (const SamplePtr& sample : dataset->samples)
                if (samples[next++] != sample.get()) return false;
        }
        return true;
    }
};

QStringList scan_table_columns(const std::vector<DatasetPtr>& datasets);

std::mutex table_columns_cache_mutex;
TableColumnsCache& table_columns_cache()
{
    static TableColumnsCache cache;
    return cache;
}

}  // namespace

QStringList Project::available_table_columns() const
{
    {
        const std::lock_guard lock(table_columns_cache_mutex);
        const TableColumnsCache& cache = table_columns_cache();
        if (cache.matches(_identity.value(), _legend_cache_generation, datasets)) return cache.columns;
    }
    TableColumnsCache fresh;
    fresh.project = _identity.value();
    fresh.generation = _legend_cache_generation;
    for (const DatasetPtr& dataset : datasets) {
        if (!dataset) continue;
        fresh.datasets.push_back({dataset, dataset.get(), dataset->samples.size(), dataset->imported_columns});
        for (const SamplePtr& sample : dataset->samples) fresh.samples.push_back(sample.get());
    }
    fresh.columns = scan_table_columns(datasets);
    const QStringList columns = fresh.columns;
    // A null dataset is never cached: the key would not line up with the list.
    if (fresh.datasets.size() == datasets.size()) {
        const std::lock_guard lock(table_columns_cache_mutex);
        table_columns_cache() = std::move(fresh);
    }
    return columns;
}

namespace {

// Fewer samples than this are scanned on the calling thread alone.
constexpr std::size_t kSamplesPerNameScan = 16384;

// The names of one map of a sample, for the passes that gather a table's columns.
// Samples read from one table hold one shared text per name, mostly in the same order:
// `changed` tells whether a map's names are other than the previous map's, text for
// text (by the address of their characters), and keeps this map's as the previous.
class PreviousNames {
public:
    template <class Map>
    bool changed(const Map& map)
    {
        // Maps that carry the stamp of the one before hold its names: read no further.
        std::uint32_t stamp = 0;
        if constexpr (requires { map.keys_stamp(); }) {
            stamp = map.keys_stamp();
            if (stamp != 0 && stamp == _stamp && map.size() == _names.size()) return false;
        }
        _stamp = stamp;
        const bool same = map.size() == _names.size() &&
                          std::equal(map.begin(), map.end(), _names.begin(), [](const auto& entry, const Name& name) {
                              return entry.first.constData() == name.first && entry.first.size() == name.second;
                          });
        if (same) return false;
        _names.clear();
        for (const auto& entry : map) _names.emplace_back(entry.first.constData(), entry.first.size());
        return true;
    }

private:
    using Name = std::pair<const QChar*, qsizetype>;
    std::vector<Name> _names;
    std::uint32_t _stamp = 0;  // of the map `_names` were read from, 0 if none
};

// The chemistry and extra names of `samples`, each the first time it is met, in order.
std::vector<QString> names_in_order(std::span<const SamplePtr> samples)
{
    // Samples read from one table hold one shared text per name, mostly in the same
    // order: a sample whose names are the previous sample's, text for text, adds none of
    // its own. Any other sample's names are known by the address of their characters: a
    // text met before, at any sample, is found in a small table of those addresses
    // instead of by hashing its characters (a sparse table's samples each leave out
    // other names). Texts that are not shared are then told apart by their characters.
    std::vector<QString> names;
    KeyTextSet seen;
    QSet<QString> listed;
    PreviousNames previous_chemistry;
    PreviousNames previous_extra;
    auto add_names = [&](const auto& map, PreviousNames& previous) {
        if (!previous.changed(map)) return;
        for (const auto& [key, value] : map) {
            if (!seen.insert(key) || listed.contains(key)) continue;
            listed.insert(key);
            names.push_back(key);
        }
    };
    for (const SamplePtr& s : samples) {
        add_names(s->chemistry, previous_chemistry);
        add_names(s->extra_values, previous_extra);
    }
    return names;
}

QStringList scan_table_columns(const std::vector<DatasetPtr>& datasets)
{
    // Every name is hashed into `known` once: a name a sample holds keeps the place its
    // first meeting gave it, by which it is then held and placed, so that a project
    // whose samples carry a hundred thousand names of their own pays for one table of
    // them, not two.
    QStringList result;
    QHash<QString, qsizetype> known;
    std::vector<QString> names_known;
    std::vector<char> held_anywhere;
    std::vector<char> placed;
    // `known` holds each name's place plus one, so that the 0 a name new to it is given
    // tells it apart with the one lookup.
    const auto know = [&](const QString& name) -> std::pair<qsizetype, bool> {
        qsizetype& slot = known[name];
        const bool fresh = slot == 0;
        if (fresh) {
            names_known.push_back(name);
            held_anywhere.push_back(0);
            placed.push_back(0);
            slot = static_cast<qsizetype>(names_known.size());
        }
        return {slot - 1, fresh};
    };
    const auto place_known = [&](qsizetype k) {
        if (placed[static_cast<std::size_t>(k)]) return;
        placed[static_cast<std::size_t>(k)] = 1;
        result.append(names_known[static_cast<std::size_t>(k)]);
    };
    const auto place = [&](const QString& name) {
        if (!name.isEmpty()) place_known(know(name).first);
    };
    for (const QString& c : project_metadata_columns()) place(c);
    // Looked for side by side: a project without coordinates is read to its last sample.
    const bool coordinates = std::any_of(datasets.begin(), datasets.end(), [](const DatasetPtr& d) {
        return any_stretch(d->samples.size(), kSamplesPerNameScan, [&](std::size_t begin, std::size_t end) {
            return std::any_of(d->samples.begin() + static_cast<std::ptrdiff_t>(begin),
                               d->samples.begin() + static_cast<std::ptrdiff_t>(end), [](const SamplePtr& s) {
                                   return s->latitude || s->longitude || s->elevation || !s->coordinate_source.isEmpty();
                               });
        });
    });
    if (coordinates)
        for (const QString& c : coordinate_metadata_columns()) place(c);
    // A dataset too small to share out is passed in one pass with what the datasets
    // before it met (a project of many small datasets would otherwise pay for a fresh
    // pass of its own at each: a few microseconds apiece). As in names_in_order, a
    // sample whose names are the previous sample's adds none, and a text met before is
    // known by the address of its characters; what either misses, `known` tells apart.
    KeyTextSet seen;
    PreviousNames previous_chemistry;
    PreviousNames previous_extra;
    // The names each dataset's samples hold, first met in order, gathered before any is
    // placed: a file's header that no sample holds is not listed (below). A name an
    // earlier dataset holds too is placed by that one, and so left out of the later's.
    std::vector<std::vector<qsizetype>> held(datasets.size());
    std::vector<QString> names;
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        const std::vector<SamplePtr>& samples = datasets[i]->samples;
        names.clear();
        const auto hold_names = [&](const auto& map, PreviousNames& previous) {
            if (!previous.changed(map)) return;
            for (const auto& [key, value] : map)
                if (seen.insert(key)) names.push_back(key);
        };
        const std::size_t stretches = stretches_for(samples.size(), kSamplesPerNameScan);
        if (stretches == 1) {
            for (const SamplePtr& s : samples) {
                hold_names(s->chemistry, previous_chemistry);
                hold_names(s->extra_values, previous_extra);
            }
        } else {
            // A stretch of samples at a time, side by side: what each stretch names
            // first, in the order it names it, taken stretch after stretch, is what one
            // pass over the samples would take.
            std::vector<std::vector<QString>> named(stretches);
            run_in_stretches(samples.size(), stretches, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
                named[stretch] = names_in_order(std::span<const SamplePtr>(samples).subspan(begin, end - begin));
            });
            for (std::vector<QString>& stretch : named)
                for (QString& name : stretch) names.push_back(std::move(name));
        }
        // Room for every name met here at once: a table grown name by name would be
        // hashed anew each time it doubles.
        known.reserve(known.size() + static_cast<qsizetype>(names.size()));
        for (const QString& name : names) {
            if (name.isEmpty()) continue;
            const auto [k, fresh] = know(name);
            held_anywhere[static_cast<std::size_t>(k)] = 1;
            if (fresh) held[i].push_back(k);
        }
    }
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        // A header whose values the import read into the program's own fields (the
        // sample's name, its coordinates) is held by no sample: those fields show its
        // values, and an empty copy of it beside them would show them twice. A dataset
        // without samples lists its headers as they are.
        const bool holds_samples = !datasets[i]->samples.empty();
        for (const QString& c : datasets[i]->imported_columns) {
            if (!holds_samples) {
                place(c);
            } else if (const auto it = known.constFind(c); it != known.constEnd()) {
                if (held_anywhere[static_cast<std::size_t>(it.value() - 1)]) place_known(it.value() - 1);
            }
        }
        for (const qsizetype k : held[i]) place_known(k);
    }
    return result;
}

}  // namespace

// --- group styles -----------------------------------------------------------------

namespace {

// The order a new group's style takes comes after the largest one given so far.
int largest_group_order(const GroupStyleMap& styles)
{
    int largest = 0;
    bool any = false;
    for (const auto& [key, style] : styles) {
        largest = any ? std::max(largest, style.order) : style.order;
        any = true;
    }
    return any ? largest : 0;
}

}  // namespace

GroupStyle& Project::ensure_group_style(const std::optional<QString>& group_name)
{
    const QString name = canonical_group_name(group_name);
    auto it = group_styles.find(name);
    if (it != group_styles.end()) return it.value();
    const int order = name == DEFAULT_GROUP_NAME ? 0 : largest_group_order(group_styles) + 1;
    return group_styles.insert({name, deterministic_group_style(name, order)}).first.value();
}

void Project::ensure_group_styles_for_samples(const std::vector<SamplePtr>* samples)
{
    ensure_group_style(DEFAULT_GROUP_NAME);
    std::optional<int> largest;
    // The distinct group texts of [begin, end) in order of first appearance. Most samples
    // share a handful of groups: rows read from one table share one text per group, so
    // a sample whose text is one already seen, by identity, is passed over before any
    // hashing.
    const auto distinct_groups = [](std::span<const SamplePtr> list) {
        constexpr std::size_t kRememberedTexts = 16;
        std::vector<const QString*> remembered;
        std::vector<const QString*> found;
        QSet<QString> seen;
        for (const SamplePtr& s : list) {
            const QString& group = s->group;
            const auto same_text = [&group](const QString* known) {
                return known->constData() == group.constData() && known->size() == group.size();
            };
            if (std::any_of(remembered.begin(), remembered.end(), same_text)) continue;
            if (remembered.size() < kRememberedTexts) remembered.push_back(&group);
            if (seen.contains(group)) continue;
            seen.insert(group);
            found.push_back(&group);
        }
        return found;
    };
    const auto add_style = [&](const QString& group) {
        const QString name = canonical_group_name(group);
        if (group_styles.contains(name)) return;
        // The largest order is counted once for the walk, not once per new group: a
        // table whose every sample is a group of its own would otherwise take a time
        // that grows with the square of its rows.
        if (!largest) largest = largest_group_order(group_styles);
        group_styles.insert({name, deterministic_group_style(name, ++*largest)});
    };
    auto visit = [&](const std::vector<SamplePtr>& list) {
        // A million samples of a handful of groups, a miss of the cache each, are walked
        // in stretches side by side; joined in order, a group's first text in the
        // earliest stretch that holds it is its first of all, so the new groups' styles
        // are made in the same order. Where the first samples already name many groups,
        // the join would hash each of them a second time: the list is walked whole.
        constexpr std::size_t kSamplesPerStretch = 65536;
        constexpr std::size_t kLooked = 4096, kManyGroups = 64;
        const std::span<const SamplePtr> all(list);
        const bool many_groups = distinct_groups(all.first(std::min(all.size(), kLooked))).size() > kManyGroups;
        const std::size_t stretches = many_groups ? 1 : balanced_stretches_for(all.size(), kSamplesPerStretch);
        if (stretches == 1) {
            for (const QString* group : distinct_groups(all)) add_style(*group);
            return;
        }
        std::vector<std::vector<const QString*>> found(stretches);
        run_in_stretches(all.size(), stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            found[k] = distinct_groups(all.subspan(begin, end - begin));
        });
        QSet<QString> seen;
        for (const std::vector<const QString*>& own : found)
            for (const QString* group : own) {
                if (seen.contains(*group)) continue;
                seen.insert(*group);
                add_style(*group);
            }
    };
    const auto walk_now = [this] {
        std::size_t count = 0;
        for (const DatasetPtr& d : datasets) count += d->samples.size();
        return SettledGroupsWalk{_legend_cache_generation, datasets.size(), count, group_styles.size()};
    };
    if (samples) {
        visit(*samples);
    } else if (_sample_groups_settled == 0) {
        for (const DatasetPtr& d : datasets) visit(d->samples);
    } else if (const SettledGroupsWalk now = walk_now(); _settled_groups_walk != now) {
        for (const DatasetPtr& d : datasets) visit(d->samples);
        _settled_groups_walk = walk_now();
    }
    sync_default_legend_scheme();
}

Project::SampleGroupsSettled::SampleGroupsSettled(Project& project) : project_(project)
{
    ++project_._sample_groups_settled;
}

Project::SampleGroupsSettled::~SampleGroupsSettled()
{
    if (--project_._sample_groups_settled == 0) project_._settled_groups_walk.reset();
}

// --- legend caches ------------------------------------------------------------------

void Project::invalidate_legend_caches()
{
    ++_legend_cache_generation;
    _legend_column_cache.clear();
    _legend_scheme_summary_cache.clear();
    _legend_sample_list_cache.clear();
}

bool Project::_lists_project_samples(const SampleList& list) const
{
    if (!list) return false;
    const std::vector<const Sample*>& held = *list;
    std::size_t i = 0;
    for (const DatasetPtr& d : datasets) {
        if (i + d->samples.size() > held.size()) return false;
        for (const SamplePtr& s : d->samples)
            if (s.get() != held[i++]) return false;
    }
    return i == held.size();
}

bool Project::_lists_samples(const SampleList& list, const std::vector<SamplePtr>& samples)
{
    if (!list || list->size() != samples.size()) return false;
    const std::vector<const Sample*>& held = *list;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (samples[i].get() != held[i]) return false;
    return true;
}

Project::SampleList Project::_project_sample_list() const
{
    // One list of the project's samples serves every cache that holds them.
    for (const SampleListSummaryEntry& entry : _legend_sample_list_cache)
        if (_lists_project_samples(entry.samples)) return entry.samples;
    for (const ColumnCacheEntry& entry : _legend_column_cache)
        if (_lists_project_samples(entry.samples)) return entry.samples;
    for (const SchemeCacheEntry& entry : _legend_scheme_summary_cache)
        if (_lists_project_samples(entry.samples)) return entry.samples;
    auto list = std::make_shared<std::vector<const Sample*>>();
    std::size_t count = 0;
    for (const DatasetPtr& d : datasets) count += d->samples.size();
    list->reserve(count);
    for (const DatasetPtr& d : datasets)
        for (const SamplePtr& s : d->samples) list->push_back(s.get());
    return list;
}

Project::SampleList Project::_sample_list_of(const std::vector<SamplePtr>& samples) const
{
    for (const SampleListSummaryEntry& entry : _legend_sample_list_cache)
        if (_lists_samples(entry.samples, samples)) return entry.samples;
    auto list = std::make_shared<std::vector<const Sample*>>();
    list->reserve(samples.size());
    for (const SamplePtr& s : samples) list->push_back(s.get());
    return list;
}

std::shared_ptr<const LegendSchemeSummary> Project::legend_summary_over(const LegendSummaryInputs& inputs,
                                                                        const std::vector<SamplePtr>* samples,
                                                                        const LegendSummaryWork& work_out)
{
    const auto holds_the_samples = [&](const SampleList& list) {
        return samples ? _lists_samples(list, *samples) : _lists_project_samples(list);
    };
    for (auto it = _legend_sample_list_cache.begin(); it != _legend_sample_list_cache.end(); ++it) {
        if (it->generation != _legend_cache_generation || !(it->inputs == inputs) || !holds_the_samples(it->samples))
            continue;
        std::shared_ptr<const LegendSchemeSummary> found = it->summary;
        std::rotate(_legend_sample_list_cache.begin(), it, std::next(it));
        return found;
    }
    std::shared_ptr<const LegendSchemeSummary> summary;
    SampleList list;
    if (samples) {
        summary = std::make_shared<const LegendSchemeSummary>(work_out(*samples));
        list = _sample_list_of(*samples);
    } else {
        summary = std::make_shared<const LegendSchemeSummary>(work_out(all_samples()));
        list = _project_sample_list();
    }
    constexpr std::size_t kKept = 6;
    if (_legend_sample_list_cache.size() >= kKept) _legend_sample_list_cache.pop_back();
    _legend_sample_list_cache.insert(_legend_sample_list_cache.begin(),
                                     {_legend_cache_generation, inputs, std::move(list), summary});
    return summary;
}

namespace {

bool value_is_numeric(QString value)
{
    value.replace(u',', u'.');
    NumberTextOptions options;
    options.allow_unicode_digits = false;
    return parse_number_text(value, options).has_value();
}

QString category_of_value(const QString& value, bool groups_column)
{
    if (!value.isEmpty()) return canonical_group_name(value);
    return groups_column ? DEFAULT_GROUP_NAME : UNCLASSIFIED_LEGEND_CATEGORY;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::shared_ptr<const LegendColumnSummary> Project::legend_column_summary(const QString& column)
{
    const QString key = normalize_column_key(column);
    for (const ColumnCacheEntry& entry : _legend_column_cache)
        if (entry.generation == _legend_cache_generation && entry.key == key && _lists_project_samples(entry.samples))
            return entry.summary;
    const auto start = std::chrono::steady_clock::now();
    auto summary = std::make_shared<LegendColumnSummary>();
    summary->column = column;
    const SampleColumnReader reader(column);
    const bool groups_column = key == LEGACY_GROUP_CLASSIFICATION_COLUMN;
    size_t sample_count = 0;
    for (const DatasetPtr& d : datasets) sample_count += d->samples.size();
    summary->sample_values.reserve(sample_count);
    for (const DatasetPtr& d : datasets) {
        for (const SamplePtr& s : d->samples) {
            const QString value = reader.value(*s);
            summary->sample_values[s->sample_id] = value;
            if (!value.isEmpty()) {
                ++summary->non_empty_count;
                if (value_is_numeric(value)) ++summary->numeric_count;
            } else {
                ++summary->empty_values;
            }
            const QString category = category_of_value(value, groups_column);
            auto it = summary->counts.find(category);
            if (it == summary->counts.end()) {
                summary->categories.append(category);
                summary->counts[category] = 1;
            } else {
                ++it.value();
            }
        }
    }
    std::shared_ptr<const LegendColumnSummary> stored = summary;
    _legend_column_cache.push_back({_legend_cache_generation, key, _project_sample_list(), stored});
    log_core_performance(QStringLiteral("legend column category detection"), seconds_since(start),
                         {{QStringLiteral("column"), column},
                          {QStringLiteral("samples"), QString::number(stored->sample_values.size())},
                          {QStringLiteral("categories"), QString::number(stored->categories.size())}});
    return stored;
}

std::shared_ptr<const LegendSchemeSummary> Project::legend_scheme_summary(const QString& primary_column,
                                                                          const std::optional<QString>& supergroup_column)
{
    const QString primary_key = normalize_column_key(primary_column);
    const QString supergroup_key = normalize_column_key(supergroup_column);
    // A supergroup column that is blank after normalising counts as none, in the key
    // and in the computation alike.
    const std::optional<QString> supergroup = supergroup_key.isEmpty() ? std::nullopt : std::optional(supergroup_key);
    for (const SchemeCacheEntry& entry : _legend_scheme_summary_cache)
        if (entry.generation == _legend_cache_generation && entry.primary == primary_key &&
            entry.supergroup == supergroup && _lists_project_samples(entry.samples))
            return entry.summary;
    const auto start = std::chrono::steady_clock::now();
    const auto primary = legend_column_summary(primary_column);
    std::shared_ptr<const LegendColumnSummary> super;
    if (supergroup) super = legend_column_summary(*supergroup_column);
    auto summary = std::make_shared<LegendSchemeSummary>();
    const bool groups_column = primary_key == LEGACY_GROUP_CLASSIFICATION_COLUMN;
    QSet<QString> supergroups_seen;
    OrderedMap<std::optional<QString>, OrderedMap<QString, int>> grouped;
    for (const auto& [sample_id, value] : primary->sample_values) {
        const QString category = category_of_value(value, groups_column);
        std::optional<QString> group;
        if (super) {
            auto it = super->sample_values.find(sample_id);
            const QString text = trim_text(it == super->sample_values.end() ? QString() : it->second);
            group = text.isEmpty() ? UNCLASSIFIED_LEGEND_SUPERGROUP : text;
            if (!supergroups_seen.contains(*group)) {
                supergroups_seen.insert(*group);
                summary->supergroups.append(*group);
            }
        }
        if (summary->category_supergroups.find(category) == summary->category_supergroups.end())
            summary->category_supergroups[category] = group;
        ++grouped[group][category];
    }
    for (const auto& [group, counts] : grouped) {
        CategoryCounts pairs;
        for (const auto& [category, count] : counts) pairs.emplace_back(category, count);
        summary->supergroup_categories.emplace_back(group, std::move(pairs));
    }
    summary->categories = primary->categories;
    summary->category_counts = primary->counts;
    std::shared_ptr<const LegendSchemeSummary> stored = summary;
    _legend_scheme_summary_cache.push_back(
        {_legend_cache_generation, primary_key, supergroup, _project_sample_list(), stored});
    log_core_performance(QStringLiteral("legend scheme summary"), seconds_since(start),
                         {{QStringLiteral("primary"), primary_column},
                          {QStringLiteral("supergroup"), supergroup ? *supergroup_column : QString()},
                          {QStringLiteral("categories"), QString::number(stored->categories.size())},
                          {QStringLiteral("supergroups"), QString::number(stored->supergroups.size())}});
    return stored;
}

}  // namespace varonite
