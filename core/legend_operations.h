#pragma once
// Legend scheme operations on a project: legend modes and the effective scheme,
// category detection, creating, activating and deleting schemes, manual assignments,
// category-wide overrides and category deletion.

#include "core/legend_scheme.h"
#include "core/record.h"
#include "core/sample.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

class Project;
struct DiagramInstance;

// --- legend modes and the effective scheme ---------------------------------------
QString normalize_legend_mode(const Record* value);
QString normalize_legend_mode(const std::optional<QString>& value);
QString diagram_legend_mode(const Record* config);
QString diagram_legend_mode(const DiagramInstance& config);
std::optional<QString> diagram_specific_legend_scheme_id(const Record* config);
std::optional<QString> diagram_specific_legend_scheme_id(const DiagramInstance& config);
// Completes the project's model defaults first; never fails on a missing id.
LegendSchemePtr get_effective_legend_scheme(Project& project, const Record* config = nullptr);
LegendSchemePtr get_effective_legend_scheme(Project& project, const DiagramInstance& config);
bool legend_scheme_change_affects_diagram(const Project& project, const Record* config,
                                          const std::optional<QString>& changed_scheme_id,
                                          const std::optional<QString>& change_type = QStringLiteral("classification"));
bool legend_scheme_change_affects_diagram(const Project& project, const DiagramInstance& config,
                                          const std::optional<QString>& changed_scheme_id,
                                          const std::optional<QString>& change_type = QStringLiteral("classification"));

// --- category detection ------------------------------------------------------------
// Raises MissingKeyError "Unknown legend scheme: <id>".
LegendScheme& update_legend_scheme_categories(Project& project, const QString& scheme_id);
// The default scheme (and any legacy groups scheme) is re-synchronised from the group
// styles instead; the project's default scheme is then returned.
// The project's own groups legend (the default or the legacy groups scheme), which an
// update brings in line with the project rather than with its own entries.
bool is_compatibility_scheme(const LegendScheme& scheme);
LegendScheme& update_legend_scheme_categories_for_scheme(Project& project, LegendScheme& scheme,
                                                         const std::vector<SamplePtr>* samples = nullptr);
// The categories `scheme` finds over `samples` (every sample of the project when null),
// in order of first appearance, with their counts and supergroups; a sample id listed
// twice counts once. Worked out once per scheme and list of samples, compared by the
// samples' identity, and kept by the project until the samples (see
// Project::invalidate_legend_caches), the list or the scheme's classification change.
std::shared_ptr<const LegendSchemeSummary> legend_summary_for_scheme(Project& project, const LegendScheme& scheme,
                                                                     const std::vector<SamplePtr>* samples = nullptr);
GroupStyleMap apply_default_category_styles(const QStringList& categories, const GroupStyleMap* existing = nullptr);
LegendSchemeSummary _legend_scheme_summary_for_samples(const std::vector<SamplePtr>& samples,
                                                       const QString& primary_column,
                                                       const std::optional<QString>& supergroup_column = std::nullopt);
std::pair<std::vector<std::pair<std::optional<QString>, CategoryCounts>>, int> legend_scheme_preview(
    Project& project, const QString& primary_column, const std::optional<QString>& supergroup_column = std::nullopt);
QString legend_column_warning(Project& project, const std::optional<QString>& column);
bool legend_column_is_categorical(Project& project, const QString& column);
QStringList legend_candidate_columns(Project& project);

// --- creating, activating and deleting schemes -----------------------------------------
LegendSchemePtr create_legend_scheme_from_column(Project& project, const QString& primary_column,
                                                 const Record* options = nullptr);
struct ManualLegendOptions {
    const OrderedMap<QString, QString>* assignments = nullptr;
    std::optional<QString> scheme_id;
};
LegendSchemePtr create_manual_legend_scheme(Project& project, const std::optional<QString>& name,
                                            const ManualLegendOptions& options = {});
LegendSchemePtr create_unclassified_legend_scheme(Project& project,
                                                  const std::optional<QString>& name = QString::fromUtf16(u"Sin clasificaci\u00f3n"),
                                                  const std::optional<QString>& scheme_id = std::nullopt);
// Raises InvalidValueError "Legend scheme name cannot be empty.".
LegendSchemePtr create_legend_scheme_from_current_legend(Project& project, const QString& name,
                                                         const std::optional<QString>& replace_scheme_id = std::nullopt);
LegendSchemePtr create_legend_scheme_from_groups(Project& project);
LegendSchemePtr get_active_legend_scheme(Project& project);
QSet<QString> set_active_legend_scheme(Project& project, const QString& scheme_id);
// Raises InvalidValueError for the default scheme. Saved legends that the scheme stands
// for are dropped with it, so that it does not come back at the next completion.
QSet<QString> delete_legend_scheme(Project& project, const QString& scheme_id);

// --- manual assignments and category-wide overrides ------------------------------------------
LegendScheme& materialize_legend_scheme_as_manual(LegendScheme& legend_scheme, const std::vector<SamplePtr>& samples);
// Samples the scheme does not assign keep their group.
QSet<QString> apply_legend_scheme_group_assignments(Project& project, const LegendScheme& scheme);
QSet<QString> clear_legend_category_override_attributes(
    const std::vector<SamplePtr>& samples, const LegendScheme& legend_scheme, const QString& category,
    const QStringList& attributes, OrderedMap<QString, SampleStyleOverride>* sample_overrides = nullptr);

// --- deleting a category ----------------------------------------------------------------
// Raises MissingKeyError for an unknown scheme id and InvalidValueError for a category
// of a column-classified scheme (it would come back at once from the column values).
QSet<QString> delete_legend_scheme_category(Project& project, const QString& scheme_id, const QString& category);
QSet<QString> delete_legend_scheme_category_for_scheme(Project& project, LegendScheme& scheme,
                                                       const QString& category, bool mutate_samples,
                                                       const std::vector<SamplePtr>* samples = nullptr);

}  // namespace varonite
