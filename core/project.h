#pragma once
// The one open project in memory: its datasets, diagram tabs, Views, styles, legend
// schemes and filters. Building a Project completes and repairs it.

#include "core/custom_ratios.h"
#include "core/legend_classification.h"
#include "core/legend_scheme.h"
#include "core/ordered_map.h"
#include "core/project_records.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/sample_filters.h"
#include "core/symbols.h"
#include "core/table_layout.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


namespace varonite {

using SavedLegendPtr = std::shared_ptr<SavedLegend>;

// Timing line of the project component (debug level, "varonite.performance"), written
// only while VARONITE_PERF_DEBUG is on: "<label>: <ms with 3 decimals> ms name=value ...".
void log_core_performance(const QString& label, double seconds,
                          const std::vector<std::pair<QString, QString>>& details = {});
// The text log_core_performance writes (also when the switch is off).
QString core_performance_message(const QString& label, double seconds,
                                 const std::vector<std::pair<QString, QString>>& details = {});

// The fields of a project, every one with its default; Project is built from them.
struct ProjectFields {
    QString name = QStringLiteral("Untitled Varonite Project");
    std::vector<DatasetPtr> datasets;
    GroupStyleMap group_styles;
    std::vector<Record> diagram_states;
    OrderedMap<QString, LegendSchemePtr> legend_schemes;
    OrderedMap<QString, SavedLegendPtr> saved_legends;
    OrderedMap<QString, DiagramInstancePtr> diagram_instances;
    OrderedMap<QString, ViewPtr> views;
    OrderedMap<QString, ProjectStyle> styles;
    QString active_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
    QSet<QString> hidden_sample_ids;
    TableLayout normal_table_layout = TableLayout::default_layout();
    SampleFilterConfig sample_filter_config;
    SampleFilterPresetMap sample_filter_presets;
    std::optional<QString> active_sample_filter_preset_id;
    OrderedMap<QString, CustomTraceElementRatio> custom_derived_variables;
    Record ui_state = Record::object();
};

// Map from a base dataset id to the ids its datasets received, in list order.
using DatasetIdExpansions = OrderedMap<QString, QStringList>;

class Project : public ProjectFields {
public:
    // Sets every field, then completes and repairs the project.
    explicit Project(ProjectFields fields = {});

    // Equal public fields (records compared by value); the legend caches take no part.
    bool operator==(const Project& other) const;

    // --- datasets and samples -------------------------------------------------
    void add_dataset(DatasetPtr dataset);
    void add_datasets(std::vector<DatasetPtr> datasets);
    void replace_datasets(std::vector<DatasetPtr> datasets);
    static DatasetIdExpansions _ensure_unique_dataset_ids(const std::vector<DatasetPtr>& datasets,
                                                          const QSet<QString>& existing_ids);
    void _expand_legacy_dataset_references(const DatasetIdExpansions& expansions);

    std::vector<SamplePtr> all_samples() const;
    std::vector<DatasetPtr> active_datasets() const;
    QStringList active_dataset_ids() const;
    DatasetPtr active_dataset() const;

    std::vector<SamplePtr> find_samples_by_ids(const QSet<QString>& sample_ids) const;
    int remove_samples(const std::vector<SamplePtr>& samples_to_remove);
    int remove_samples_by_ids(const QSet<QString>& sample_ids);
    QSet<QString> existing_hidden_sample_ids() const;
    std::vector<DatasetPtr> datasets_for_diagram(const std::optional<QString>& diagram_instance_id = std::nullopt) const;
    QStringList all_warnings() const;
    QStringList available_table_columns() const;

    // --- group styles -----------------------------------------------------------
    // The returned reference stays valid until the next style is added.
    GroupStyle& ensure_group_style(const std::optional<QString>& group_name);
    void ensure_group_styles_for_samples(const std::vector<SamplePtr>* samples = nullptr);
    // Held by a step that changes no sample (a page added or shown): within it the walk
    // over every sample's group runs once, however many of the step's parts ask for it.
    // It runs again if the samples' edit generation, their number or the number of
    // group styles has moved since.
    class SampleGroupsSettled {
    public:
        explicit SampleGroupsSettled(Project& project);
        ~SampleGroupsSettled();
        SampleGroupsSettled(const SampleGroupsSettled&) = delete;
        SampleGroupsSettled& operator=(const SampleGroupsSettled&) = delete;

    private:
        Project& project_;
    };

    // --- model repair -----------------------------------------------------------
    void ensure_project_model_defaults();
    void ensure_sample_filter_presets();
    std::optional<QString> _migrate_filter_config_to_definition(const SampleFilterConfig& config,
                                                                const QString& suggested_name);
    ProjectStyle& ensure_project_style();
    void ensure_default_diagram_instances();
    void ensure_hydro_diagram_filter_isolation();
    LegendSchemePtr sync_default_legend_scheme();
    OrderedMap<QString, QString> migrate_saved_legends_to_schemes();
    std::pair<OrderedMap<QString, QString>, OrderedMap<QString, QString>> repair_duplicate_legend_scheme_names();
    static Record _legend_scheme_equivalence_payload(const LegendScheme& scheme);
    void _replace_legend_scheme_reference(const QString& old_id, const QString& new_id);
    static void _replace_local_legend_source_reference(Record& config, const QString& old_id, const QString& new_id);

    // --- legend lookups ---------------------------------------------------------
    LegendSchemePtr get_legend_scheme(const std::optional<QString>& scheme_id = std::nullopt);
    LegendSchemePtr get_active_legend_scheme();
    void set_active_legend_scheme(const QString& scheme_id);
    LegendStyleMap legend_style_map(const std::optional<QString>& scheme_id = std::nullopt);
    LegendStyleMap active_legend_style_map();
    LegendStyleMap effective_legend_style_map(const Record* diagram_config = nullptr);
    LegendStyleMap effective_legend_style_map(const DiagramInstance& diagram_config);
    LegendSchemePtr legend_scheme_for_diagram(const std::optional<QString>& diagram_instance_id = std::nullopt);
    // Builds a whole style map for one sample under a non-default scheme: never call it
    // in a loop over samples; fetch one style map per refresh instead.
    ResolvedMarkerStyle get_sample_style(const Sample& sample);
    void update_legend_schemes();
    LegendSchemePtr update_legend_scheme_categories(const QString& scheme_id);
    int clear_sample_style_overrides(const std::optional<QSet<QString>>& sample_ids = std::nullopt);

    // --- legend summaries and their caches --------------------------------------
    // The caches below are kept until this is called (every change of the samples'
    // values, ids or membership calls it) or until the samples they were worked out
    // over are no longer the ones asked about, compared by identity.
    void invalidate_legend_caches();
    std::shared_ptr<const LegendColumnSummary> legend_column_summary(const QString& column);
    std::shared_ptr<const LegendSchemeSummary> legend_scheme_summary(
        const QString& primary_column, const std::optional<QString>& supergroup_column = std::nullopt);
    std::int64_t legend_cache_generation() const { return _legend_cache_generation; }

    // What a scheme's summary over a list of samples is worked out from, besides the
    // list: its classification, its columns as written, and for a manual scheme the
    // stamp of its per-sample assignments.
    struct LegendSummaryInputs {
        QString classification_mode;
        QString primary_column;
        std::optional<QString> supergroup_column;
        std::uint64_t assignments_stamp = SampleAssignments::EMPTY_STAMP;
        bool operator==(const LegendSummaryInputs&) const = default;
    };
    // The summary kept for these inputs over `samples` (every sample of the project,
    // in dataset order, when null); otherwise work_out's over them, then kept.
    using LegendSummaryWork = std::function<LegendSchemeSummary(const std::vector<SamplePtr>& samples)>;
    std::shared_ptr<const LegendSchemeSummary> legend_summary_over(const LegendSummaryInputs& inputs,
                                                                   const std::vector<SamplePtr>* samples,
                                                                   const LegendSummaryWork& work_out);

private:
    void _fit_table_layout();
    void _complete();

    // The samples a cached summary was worked out over, by identity; entries that were
    // worked out over the same samples share one list.
    using SampleList = std::shared_ptr<const std::vector<const Sample*>>;
    bool _lists_project_samples(const SampleList& list) const;
    static bool _lists_samples(const SampleList& list, const std::vector<SamplePtr>& samples);
    // The list of the project's samples, shared with a cached entry's when it holds them.
    SampleList _project_sample_list() const;
    SampleList _sample_list_of(const std::vector<SamplePtr>& samples) const;
    struct ColumnCacheEntry {
        std::int64_t generation;
        QString key;
        SampleList samples;
        std::shared_ptr<const LegendColumnSummary> summary;
    };
    struct SchemeCacheEntry {
        std::int64_t generation;
        QString primary;
        std::optional<QString> supergroup;
        SampleList samples;
        std::shared_ptr<const LegendSchemeSummary> summary;
    };
    struct SampleListSummaryEntry {
        std::int64_t generation;
        LegendSummaryInputs inputs;
        SampleList samples;
        std::shared_ptr<const LegendSchemeSummary> summary;
    };

    std::int64_t _legend_cache_generation = 0;
    // Tells this project from every other for the caches kept beside it (the table's
    // columns): a moved project keeps its own, so that what was worked out while it
    // was read still holds once it is moved into the window; a copy gets a new one.
    class Identity {
    public:
        Identity() : _value(next()) {}
        Identity(const Identity&) : _value(next()) {}
        Identity(Identity&& other) noexcept : _value(std::exchange(other._value, next())) {}
        Identity& operator=(const Identity&)
        {
            _value = next();
            return *this;
        }
        Identity& operator=(Identity&& other) noexcept
        {
            if (this != &other) _value = std::exchange(other._value, next());
            return *this;
        }
        std::uint64_t value() const { return _value; }

    private:
        static std::uint64_t next() noexcept;
        std::uint64_t _value;
    };
    Identity _identity;
    // What the last walk over every sample's group saw, while a SampleGroupsSettled is held.
    struct SettledGroupsWalk {
        std::int64_t generation;
        std::size_t datasets;
        std::size_t samples;
        std::size_t styles;
        bool operator==(const SettledGroupsWalk&) const = default;
    };
    int _sample_groups_settled = 0;
    std::optional<SettledGroupsWalk> _settled_groups_walk;
    std::vector<ColumnCacheEntry> _legend_column_cache;
    std::vector<SchemeCacheEntry> _legend_scheme_summary_cache;
    // Most recently used first; a few lists' worth (a View, a diagram's own legend, the
    // project's).
    std::vector<SampleListSummaryEntry> _legend_sample_list_cache;
};

}  // namespace varonite
