#pragma once
// The diagram style clipboard: copies one diagram's visual style (its common
// DiagramStyle and the family's own style record) and pastes it onto another
// diagram of the same or another type, leaving out what belongs to the data or to
// one diagram type only.

#include "core/diagram/diagram_style.h"
#include "core/style_fields.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace varonite {

// An in-memory copy of a diagram's style. It owns private copies of both halves, so
// it can be pasted any number of times and later edits of the source never reach it.
struct DiagramStyleSnapshot {
    QString source_diagram_type;
    DiagramStyle common_style;
    AnyStyle specific_style{};
    QString specific_style_class_name{};  // empty when there is no specific style
};

// Common style fields a paste never changes.
const QSet<QString>& common_excluded_fields();
// Common style fields pasted only when both diagrams are of one of the field's types
// (the label offsets that only one diagram type draws).
const QHash<QString, QSet<QString>>& type_scoped_common_fields();
// Specific style fields a paste never changes, by the exact class name of the copied record.
const QHash<QString, QSet<QString>>& specific_excluded_fields_by_class();

DiagramStyleSnapshot copy_diagram_style(const QString& diagram_type, const DiagramStyle& common_style,
                                        const AnyStyle& specific_style = {});

// Pastes the common half into `target_common_style` (always) and returns the specific
// style the target is to use: a new record of the target's kind with the snapshot's
// values, or `target_specific_style` itself when the two kinds differ or either is
// missing.
AnyStyle paste_diagram_style(const DiagramStyleSnapshot& snapshot, const QString& target_diagram_type,
                             DiagramStyle& target_common_style, const AnyStyle& target_specific_style = {});

void _copy_common_style_fields(const DiagramStyleSnapshot& snapshot, const QString& target_diagram_type,
                               DiagramStyle& target_style);
AnyStyle _compatible_specific_style(const DiagramStyleSnapshot& snapshot, const AnyStyle& target_style);

}  // namespace varonite
