#pragma once
// Diagram tabs of a project: dataset scope, View status, copy names, reset to an empty
// sample context, duplication and conversion into a View diagram.

#include "core/project_records.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varonite {

class Project;

QString normalize_dataset_scope_mode(const Record& value);
QString normalize_dataset_scope_mode(const QString& value);
bool diagram_instance_is_view(const DiagramInstance& instance);
QStringList effective_dataset_ids_for_diagram(const Project& project, const DiagramInstance& instance);
QString next_duplicate_diagram_name(const QString& source_name, const QStringList& existing_names);
QString next_empty_view_diagram_name(const QString& source_name, const QStringList& existing_names);
void reset_diagram_instance_to_empty_sample_context(DiagramInstance& instance);

// Gives the copy's local datasets and samples new "view-local:" ids built from the
// copy's id (copying datasets it shares with another instance first) and re-keys its
// selection, hidden ids, per-sample styles and manual legend groups to match.
void give_local_sample_copies_new_ids(DiagramInstance& copy);

// Raises MissingKeyError naming the id when the project holds no such instance.
DiagramInstancePtr duplicate_diagram_instance(Project& project, const QString& source_instance_id);
DiagramInstancePtr create_empty_view_diagram_instance(Project& project, const QString& source_instance_id);

struct ConvertToViewOptions {
    std::optional<QStringList> selected_sample_ids;
    std::optional<QStringList> hidden_sample_ids;
    std::optional<Record> sample_table_ui_state;
};
// False (nothing changed) when the instance already is a View diagram.
bool convert_diagram_instance_to_view(Project& project, DiagramInstance& instance,
                                      const ConvertToViewOptions& options = {});

}  // namespace varonite
