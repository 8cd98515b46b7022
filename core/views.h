#pragma once
// Which samples each diagram plots and lists, saved Views (static and dynamic), and the
// diagram instances with a sample context of their own: adding, hiding, removing and
// importing samples there. Operations edit the records they are given in place and
// never add Views or diagram instances to the project: new ones go back to the caller.

#include "core/project_records.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/sample_filters.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

class Project;

inline const QString VIEW_TYPE_STATIC = QStringLiteral("static");
inline const QString VIEW_TYPE_DYNAMIC = QStringLiteral("dynamic");
inline const QString STATIC_SAMPLE_FILTER_KEY = QStringLiteral("staticSampleIds");
inline const QString ADDED_SAMPLE_FILTER_KEY = QStringLiteral("viewAddedSampleIds");
inline const QString EXCLUDED_SAMPLE_FILTER_KEY = QStringLiteral("viewExcludedSampleIds");
inline const QString CUSTOM_TEMPLATE_VIEW_TYPE = QStringLiteral("CUSTOM_TEMPLATE");

// The samples a diagram shows and warnings about stored references that could not be
// honoured. Their ids are listed only where asked for: a count of a million samples needs
// no list of a million ids.
struct ViewResolution {
    std::vector<SamplePtr> samples;
    QStringList warnings;
    // The samples' ids, in the same order (each sharing its text with its sample).
    QStringList sample_ids() const;
};

// The outcome of adding samples to a local sample context, id by id.
struct AddSamplesResult {
    QStringList requested_sample_ids;
    QStringList added_project_sample_ids;
    QStringList copied_local_sample_ids;
    std::vector<std::pair<QString, QString>> local_id_map;  // (source sample id, copy id)
    QStringList already_present_sample_ids;
    QStringList not_found_sample_ids;
    QStringList incompatible_sample_ids;

    int added_count() const { return int(added_project_sample_ids.size() + copied_local_sample_ids.size()); }
    int already_present_count() const { return int(already_present_sample_ids.size()); }
    int not_added_count() const { return int(not_found_sample_ids.size() + incompatible_sample_ids.size()); }
    bool operator==(const AddSamplesResult&) const = default;
};

// --- stored lists and context readers --------------------------------------------------------
bool _is_local_diagram_context(const DiagramInstance& diagram_instance);
// No value when no static list is stored (a dynamic diagram); an empty list is a static
// diagram without fixed samples.
std::optional<QStringList> _static_sample_ids_for_instance(const DiagramInstance& diagram_instance);
QStringList _added_sample_ids_for_instance(const DiagramInstance& diagram_instance);
QStringList _excluded_sample_ids_for_instance(const DiagramInstance& diagram_instance);
std::optional<SampleFilterConfig> _view_recipe_filter_config(const DiagramInstance& diagram_instance);
// The project's marks and the instance's own for an ordinary diagram, the instance's
// own for a local sample context; only ids of existing samples.
QSet<QString> hidden_sample_ids_for_diagram(const Project& project, const DiagramInstance& diagram_instance);
Record _legend_config_for_instance(const DiagramInstance& diagram_instance);
// Current UTC time, whole seconds: "2026-12-17T02:30:00Z".
QString utc_timestamp();
// Non-empty ids of both lists, each once, in order of first occurrence.
QStringList _append_unique_ids(const QStringList& base_ids, const QStringList& extra_ids);
// `samples` followed by the project samples named by the ids that it lacks, in project order.
std::vector<SamplePtr> _append_samples_by_id(const std::vector<SamplePtr>& samples, const Project& project,
                                             const QStringList& sample_ids);

// --- resolution ------------------------------------------------------------------------------------
struct ResolveFlags {
    bool respect_hidden_samples;     // hidden samples and the effective sample filter
    bool respect_legend_visibility;  // categories switched off in the legend
};
// The plotted form may refresh the categories of the legend scheme it uses.
ViewResolution _resolve_visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance,
                                                    ResolveFlags flags);
ViewResolution resolve_visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance);
QStringList get_visible_sample_ids_for_diagram(Project& project, const DiagramInstance& diagram_instance);
// The listed form: every sample the diagram owns or references; changes nothing.
ViewResolution resolve_table_samples_for_diagram(const Project& project, const DiagramInstance& diagram_instance);
// The samples of those two forms alone, without a list of their ids: a page or a table
// that only draws them spares making and freeing one text reference a sample.
std::vector<SamplePtr> visible_samples_for_diagram(Project& project, const DiagramInstance& diagram_instance);
std::vector<SamplePtr> table_samples_for_diagram(const Project& project, const DiagramInstance& diagram_instance);
QSet<QString> resolve_all_sample_ids_for_diagram(const Project& project, const DiagramInstance& diagram_instance);

// --- saving and opening Views -----------------------------------------------------------------------
struct CreateViewOptions {
    QString name;
    QString view_type;
    QString notes;
    bool respect_hidden_samples = true;
};
struct CreatedView {
    ViewPtr view;
    // Visible samples that are local copies owned by the saved diagram. A View refers to
    // project samples only, so these do not come back when it is opened: the save action
    // warns about them.
    QStringList local_sample_ids;
};
Record _filters_snapshot(const Project& project, const DiagramInstance& diagram_instance);
CreatedView create_view_from_diagram_instance(Project& project, const DiagramInstance& diagram_instance,
                                              const CreateViewOptions& options);

ViewResolution _resolve_static_view(const Project& project, const View& view);
ViewResolution resolve_view_sample_ids(Project& project, const View& view);
DiagramInstance diagram_instance_from_view(const View& view);
DiagramInstancePtr diagram_instance_for_opened_view(const View& view,
                                                    const std::optional<QString>& instance_id = std::nullopt);
// Reserved: always raises NotImplementedError.
[[noreturn]] void create_dataset_from_view(Project& project, const QString& view_id, const QString& dataset_name);

// --- adding samples --------------------------------------------------------------------------------
// A diagram instance named by its id, or the instance object itself.
struct DiagramInstanceRef {
    DiagramInstanceRef(const QString& instance_id) : id(instance_id) {}
    DiagramInstanceRef(const char* instance_id) : id(QString::fromUtf8(instance_id)) {}
    DiagramInstanceRef(DiagramInstancePtr instance_object) : instance(std::move(instance_object)) {}
    QString id;
    DiagramInstancePtr instance;
};

bool diagram_instance_accepts_added_samples(const DiagramInstance& diagram_instance);
// Raises MissingKeyError for no match and InvalidValueError for an ambiguous id.
DiagramInstancePtr _resolve_diagram_instance(const Project& project, const DiagramInstanceRef& instance_id,
                                             const std::vector<DiagramInstancePtr>& additional_instances = {});
AddSamplesResult add_samples_to_local_diagram_instance(
    Project& project, const DiagramInstanceRef& source_instance_id, const DiagramInstanceRef& destination_instance_id,
    const QStringList& sample_ids, const std::vector<DiagramInstancePtr>& additional_instances = {});
void _extend_instance_local_legend(Project& project, DiagramInstance& destination, const QStringList& added_project_ids,
                                   const std::vector<std::pair<QString, QString>>& local_id_map);

// Adds project samples to a saved View; the ids added, in project order. All or
// nothing: the View changes only once its lists, legend and overrides are all built.
QStringList add_samples_to_view_diagram(Project& project, const QString& view_instance_id,
                                        const QStringList& sample_ids);
// Fills `view`'s configuration with legend assignments and style overrides for `sample_ids`.
void _extend_view_local_legend(Project& project, View& view, const QStringList& sample_ids);

// --- hidden samples ------------------------------------------------------------------------------------
// No instance, or an ordinary one, names the project context.
QSet<QString> replace_hidden_sample_ids_for_context(Project& project, DiagramInstance* diagram_instance,
                                                    const QSet<QString>& sample_ids);
// The ids whose hidden flag changed in the context.
QSet<QString> set_samples_hidden_for_context(Project& project, DiagramInstance* diagram_instance,
                                             const QSet<QString>& sample_ids, bool hidden);

// --- removing and purging ----------------------------------------------------------------------------------
QSet<QString> remove_samples_from_local_diagram_instance(DiagramInstance& diagram_instance,
                                                         const QStringList& sample_ids);
QSet<QString> remove_samples_from_view(Project& project, const QString& view_instance_id,
                                       const QStringList& sample_ids);
void purge_sample_ids_from_diagram_instance(DiagramInstance& diagram_instance, const QStringList& sample_ids);

// --- local datasets ----------------------------------------------------------------------------------------
// (datasets appended, samples appended); the given datasets are copied, never changed.
std::pair<int, int> append_local_datasets_to_diagram_instance(DiagramInstance& diagram_instance,
                                                              const std::vector<DatasetPtr>& datasets);
std::pair<int, int> import_excel_into_view(Project& project, const QString& view_instance_id,
                                           const std::vector<DatasetPtr>& parsed_datasets);

}  // namespace varonite
