#pragma once
// The one table of the diagram types a user can add to a project: the built-in
// pages followed by the official templates, in the order the "Diagramas" menu
// lists them.

#include "core/record.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace varonite {

struct DiagramRegistryEntry {
    QString diagram_type;
    QString display_name;
    QString category;  // the "Diagramas" submenu that lists the type
    // Makes a new, parentless page; empty while the type's page is not built yet.
    std::function<QWidget*()> factory{};
    // The configuration a new diagram instance of the type starts with.
    std::function<Record()> default_config{};
    bool supports_legend = true;
    bool supports_filters = true;
};

// All entries in table order; the entries are shared and never change.
const std::vector<DiagramRegistryEntry>& diagram_registry_entries();
// MissingKeyError for a type that is not in the table (keys are case-sensitive).
const DiagramRegistryEntry& diagram_registry_entry(const QString& diagram_type);
// A new parentless page; MissingKeyError for an unregistered type, NotImplementedError
// for a type whose page is not built yet.
QWidget* create_diagram_widget(const QString& diagram_type);
// A record of its own on every call.
Record get_default_diagram_config(const QString& diagram_type);
// The entry's display name, or the text itself when it is not a registered type.
QString diagram_display_name(const QString& diagram_type);
bool supported_diagram_type(const QString& diagram_type);

}  // namespace varonite
