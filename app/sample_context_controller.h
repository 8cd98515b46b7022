// The active sample context without any widget: which samples, selection and hidden
// samples the active diagram page works with, and how a gesture on a page or in the
// table changes them. The window implements the small host interface below; tests use
// a fake host with a real Project.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "core/ordered_map.h"
#include "core/symbols.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varonite {

class Project;
struct Dataset;
struct DiagramInstance;
struct LegendScheme;
struct Sample;
struct SampleFilterConfig;
struct SampleFilterSummary;

// What the controller needs of the window. Pages are named by their QObject so that the
// controller can follow their lifetime; it never touches their widget side.
class SampleContextHost {
public:
    virtual ~SampleContextHost() = default;
    // Where the selection shared by every page outside a View lives.
    virtual QSet<QString>& shared_selection_store() { return shared_selection_storage_; }
    // The current tab's diagram page, or null when the tab holds none.
    virtual QObject* active_page() const = 0;
    virtual std::shared_ptr<DiagramInstance> instance_for_page(QObject* page) const = 0;
    // Highlights the ids on the page without any signal coming back.
    virtual void set_page_selection(QObject* page, const QSet<QString>& sample_ids) = 0;
    // Gives the page fresh samples with its selection; false when the page takes none.
    // The list is handed over: a page keeps it as it is, and a copy would touch every
    // sample's count twice.
    virtual bool set_page_samples(QObject* page, std::vector<std::shared_ptr<Sample>> samples,
                                  const QSet<QString>& selection) = 0;

    // The visible sample table.
    virtual bool table_split_mode() const = 0;
    virtual QSet<QString> visible_table_sample_ids() const = 0;
    virtual QSet<QString> selected_table_sample_ids() const = 0;
    virtual bool table_has_selection() const = 0;
    // Selects the rows of the ids in one call, signals blocked; the rows selected.
    virtual QList<int> select_table_rows(const QSet<QString>& sample_ids, bool scroll_to_selection) = 0;
    // Shows in split mode the sheet that holds the first selected sample.
    virtual void activate_table_for_sample_ids(const QSet<QString>& sample_ids) { (void)sample_ids; }
    // The hidden state of the context changed: repaint the rows (project context) or
    // rebuild the table (local context).
    virtual void table_hidden_state_changed(const QSet<QString>& changed_ids, bool local_context, const QString& origin)
    {
        (void)changed_ids;
        (void)local_context;
        (void)origin;
    }
    virtual void hidden_count_changed(int hidden_count) { (void)hidden_count; }

    // The other kinds of selection that a sample gesture drops.
    virtual void clear_active_annotation_selection() {}
    virtual void clear_group_legend_selection() {}
    // The style bar shows the selected samples' style.
    virtual void sync_style_controls_from_selection() {}
    // The legend copy a local context colours its table with, made on first use.
    virtual std::shared_ptr<LegendScheme> local_legend_scheme(const std::shared_ptr<DiagramInstance>& instance)
    {
        (void)instance;
        return nullptr;
    }

private:
    QSet<QString> shared_selection_storage_;
};

// One entry of a sample filter combo box: a separator, or a text with its filter id
// (none for "Sin filtro").
struct SampleFilterComboEntry {
    bool separator = false;
    QString text;
    std::optional<QString> filter_id;
};
// "Sin filtro", a separator, the built-in filters (translated), then, when there are
// any, a separator and the user filters sorted by case-folded name.
std::vector<SampleFilterComboEntry> sample_filter_combo_entries(const Project& project, QStringView language);

// Sorted, distinct rows grouped into runs of consecutive rows (first, last), so a table
// takes a whole selection in one call.
std::vector<std::pair<int, int>> consecutive_row_runs(QList<int> rows);

// Copies of the datasets (the project's, then `local_datasets`) that hold any of the
// samples, each listing only those samples in its own order. The sample objects are
// shared, so an edit made in a table reaches the project; the import recipe stays behind.
std::vector<std::shared_ptr<Dataset>> filtered_datasets_for_samples(
    const Project& project, const std::vector<std::shared_ptr<Sample>>& samples,
    const std::vector<std::shared_ptr<Dataset>>& local_datasets);
// The same for samples known by their ids.
std::vector<std::shared_ptr<Dataset>> filtered_datasets_for_ids(
    const Project& project, const QSet<QString>& wanted, const std::vector<std::shared_ptr<Dataset>>& local_datasets);

// The per-sample overrides a local context keeps in its configuration; empty for any
// other instance.
OrderedMap<QString, SampleStyleOverride> local_sample_style_overrides(const DiagramInstance* instance);

// The legend a shared page's table is coloured with: the diagram's own scheme in
// "specific" mode, else the project's active one, and only when it classifies sample by
// sample and is not the default scheme (the table then keeps the project's styles).
std::shared_ptr<LegendScheme> shared_table_legend_scheme(Project& project, const DiagramInstance* instance);

// The ids of the samples that `styles` puts in `category`; names compare in their
// canonical form, so an empty category is "Samples" and blanks around a name do not count.
QSet<QString> sample_ids_in_legend_category(const std::vector<std::shared_ptr<Sample>>& samples,
                                            const GroupStyleSource& styles, const QString& category);

// A View always plots a rule copy of its own: one that has none yet takes the global
// filter as it stands now (and its definition's id), so later changes of the global
// filter never reach it. Nothing happens to any other instance.
void ensure_instance_sample_filter_scope(const Project& project, DiagramInstance* instance);

// Everything the sample table takes from the active context.
struct SampleTableContext {
    // The local context's instance; none for the shared context.
    std::optional<QString> instance_id;
    // A local context's filtered dataset copies; the shared context uses the project's list.
    std::vector<std::shared_ptr<Dataset>> datasets;
    std::shared_ptr<LegendScheme> legend_scheme;
    // A local context's overrides; none for the shared context and whenever there is no
    // scheme (overrides never reach a table without one).
    std::optional<OrderedMap<QString, SampleStyleOverride>> overrides;
    // A local context's hidden ids; none lets the table use the project's.
    std::optional<QSet<QString>> hidden_ids;
};

enum class ContextStyleTarget { NONE, SAMPLE_SELECTION, OTHER };

class SampleContextController : public QObject {
public:
    SampleContextController(std::shared_ptr<Project> project, SampleContextHost& host, QObject* parent = nullptr);

    void set_project(std::shared_ptr<Project> project);
    const std::shared_ptr<Project>& project() const { return project_; }

    // ---- which context ----------------------------------------------------------------
    // The current page's instance when it keeps a local context (a View or an independent copy).
    std::shared_ptr<DiagramInstance> active_view_instance() const;
    // What the table shows for the current page's context.
    SampleTableContext table_context_for_active_page();
    // Ids of the samples of the current context's datasets.
    QSet<QString> current_context_sample_ids() const;
    // The samples that the instance's own table lists; their ids are its valid selection ids.
    QSet<QString> valid_ids_for_instance(const DiagramInstance& instance) const;

    // ---- selection ----------------------------------------------------------------------
    QSet<QString> shared_selection() const { return host_.shared_selection_store(); }
    void set_shared_selection(QSet<QString> ids) { host_.shared_selection_store() = std::move(ids); }
    QSet<QString> selection_for_instance(const DiagramInstance* instance) const;
    QSet<QString> current_selection() const;
    void set_current_selection(const QSet<QString>& ids);
    QSet<QString> selection_for_page(QObject* page) const;
    // A change of the table's row selection turned into the context's new selection.
    // `modifiers` is the keyboard state held when the change arrived.
    // After samples changed: the shared selection keeps only the project's samples, each
    // View context's selection only the samples it owns or references (local copies too).
    void prune_selections_to_existing();
    QSet<QString> merged_table_selection(const QSet<QString>& selected_ids, const QSet<QString>& deselected_ids,
                                         int modifiers) const;

    ContextStyleTarget style_target() const { return style_target_; }
    void set_style_target(ContextStyleTarget target) { style_target_ = target; }

    // Gestures.
    void selection_from_table(const QSet<QString>& selected_ids, const QSet<QString>& deselected_ids, int modifiers);
    void sample_clicked(const QString& sample_id, bool toggle);
    void rubber_band_selected(const QSet<QString>& sample_ids, int modifiers);
    void clear_selection();
    // Selects a legend category's samples: the legend row and annotation selections go,
    // the table scrolls to the rows and the style bar shows the samples. False for none.
    bool select_legend_category_samples(const QSet<QString>& sample_ids);
    QList<int> sync_table_selection(bool scroll_to_selection);
    void apply_selection_to_active_page();

    // ---- hidden samples -------------------------------------------------------------------
    QSet<QString> current_hidden_ids() const;
    QSet<QString> set_samples_hidden(const QSet<QString>& ids, bool hidden, const QString& origin);
    void set_selected_samples_hidden(bool hidden);
    void clear_hidden_samples();
    void plot_only_selected_samples();

    int hidden_generation() const { return hidden_generation_; }
    // The generation with which the page last received its samples; -1 for none.
    int page_generation(QObject* page) const;
    void stamp_page(QObject* page);
    bool page_is_stale(QObject* page) const;
    // Redraws the active page when it missed a hidden change; true when it did.
    bool refresh_active_page_if_stale();
    bool refresh_page(QObject* page);
    // After samples left or joined the project: every page becomes stale and only the
    // active one is redrawn now; the others catch up when they are shown.
    void samples_changed();

    // ---- samples of a page and the filter summary ---------------------------------------
    std::vector<std::shared_ptr<Sample>> samples_for_instance(DiagramInstance& instance) const;
    // The one line the filter panel shows for the instance's samples (or the project's).
    QString filter_summary_text(DiagramInstance* instance) const;

    // While one operation runs, the samples a View lists cannot change: their ids are
    // resolved once per operation instead of at every read and write. Scopes nest; the
    // ids are dropped when the outermost one ends.
    class ValidIdsScope;

private:
    void refresh_after_hidden_change(const QSet<QString>& changed, const QString& origin);
    quint64 page_serial(QObject* page) const;

    mutable int valid_ids_scope_depth_ = 0;
    mutable QHash<const DiagramInstance*, QSet<QString>> valid_ids_cache_;
    // The ids of the last View resolved, kept with the very sample objects (and id
    // texts) they came from: a later operation whose resolution yields the same objects
    // reuses the set instead of hashing every id again. The samples are held, so no
    // other object can take their place.
    struct ValidIdsMemo {
        std::vector<std::shared_ptr<Sample>> samples;
        std::vector<const void*> id_texts;
        QSet<QString> ids;
    };
    mutable ValidIdsMemo valid_ids_memo_;
    // The filtered dataset copies last handed to the table for a View, with what they
    // were made from. Going back to that View with nothing changed hands over the very
    // same copies, so the table keeps its row lookups instead of building them again.
    struct FilteredCopiesMemo {
        std::weak_ptr<DiagramInstance> instance;
        QSet<QString> wanted;
        std::vector<std::shared_ptr<Dataset>> sources;
        std::vector<const Sample*> source_samples;
        std::vector<std::shared_ptr<Dataset>> copies;
        std::vector<const Sample*> copy_samples;
    };
    FilteredCopiesMemo filtered_copies_memo_;
    // The filter lines last worked out (two, so going back and forth between a page and
    // a View finds both) and what each depends on: the rules, the samples counted (hidden
    // ones left out) and the project's edit generation, which every value edit moves on.
    struct FilterSummaryMemo {
        std::shared_ptr<const SampleFilterConfig> config;
        std::vector<std::shared_ptr<Sample>> samples;
        const Project* project = nullptr;
        std::int64_t generation = -1;
        QString text;
    };
    mutable std::vector<FilterSummaryMemo> filter_summary_memo_;
    std::vector<std::shared_ptr<Dataset>> filtered_copies_for_view(const std::shared_ptr<DiagramInstance>& instance);

    std::shared_ptr<Project> project_;
    SampleContextHost& host_;
    ContextStyleTarget style_target_ = ContextStyleTarget::NONE;
    int hidden_generation_ = 0;
    // Stamps are keyed by a serial number given to each page on first sight and dropped
    // when the page is destroyed, so a new page at a reused address starts stale.
    mutable QHash<QObject*, quint64> page_serials_;
    mutable quint64 next_page_serial_ = 1;
    QHash<quint64, int> page_generations_;
};

class SampleContextController::ValidIdsScope {
public:
    explicit ValidIdsScope(const SampleContextController& controller) : controller_(controller)
    {
        ++controller_.valid_ids_scope_depth_;
    }
    ~ValidIdsScope()
    {
        if (--controller_.valid_ids_scope_depth_ == 0) controller_.valid_ids_cache_.clear();
    }
    ValidIdsScope(const ValidIdsScope&) = delete;
    ValidIdsScope& operator=(const ValidIdsScope&) = delete;

private:
    const SampleContextController& controller_;
};

}  // namespace varonite
