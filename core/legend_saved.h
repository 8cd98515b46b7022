#pragma once
// Saved legends: named snapshots of legend schemes, their key-value record, and copying
// or applying one to the project.

#include "core/legend_scheme.h"
#include "core/record.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace varonite {

class Project;

Record saved_legend_to_config(const SavedLegend& saved);
SavedLegend saved_legend_from_config(const Record& value, const QString& fallback_id = QStringLiteral("saved-legend"));

struct SavedLegendOptions {
    std::optional<QStringList> sample_ids;
    std::optional<QString> replace_saved_legend_id;
    QString source_diagram_id;
    QString source_context_type;
};
// Raises InvalidValueError "Saved legend name cannot be empty.".
std::shared_ptr<SavedLegend> create_saved_legend_from_scheme(Project& project, const LegendScheme& source,
                                                             const QString& name, const SavedLegendOptions& options = {});
std::shared_ptr<SavedLegend> create_saved_legend_from_current_legend(Project& project, const QString& name,
                                                                     LegendScheme* source_scheme = nullptr,
                                                                     const SavedLegendOptions& options = {});
LegendScheme legend_scheme_copy_from_saved_legend(const SavedLegend& saved, const QString& scheme_id,
                                                  const std::optional<QString>& name = std::nullopt,
                                                  const std::optional<QStringList>& destination_sample_ids = std::nullopt);
// Raises MissingKeyError "Unknown saved legend: <id>".
std::pair<LegendSchemePtr, QSet<QString>> apply_saved_legend_to_project(Project& project, const QString& saved_legend_id);

}  // namespace varonite
