#pragma once
// Column layout of the sample table and the fixed column sets.

#include "core/record.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace varonite {

const QStringList& project_metadata_columns();
const QStringList& coordinate_metadata_columns();
const QStringList& diagram_context_base_columns();
const QStringList& default_normal_columns();
const QStringList& major_element_columns();
const QStringList& trace_element_columns();
const QStringList& derived_variable_columns();

struct TableLayout {
    QStringList column_order;
    QSet<QString> visible_columns;
    QSet<QString> locked_columns;

    // The twelve default columns, all visible, none locked.
    static TableLayout default_layout();
    TableLayout copy() const { return *this; }
    // The layout fitted to the available columns (this layout is not changed).
    TableLayout merged_with_available(const QStringList& available_columns) const;
    QStringList visible_order(const QStringList& available_columns) const;
    // The visible columns in their order, for a layout already merged with the
    // available columns (merging it again would give the same list).
    QStringList visible_in_order() const;
    void set_visible(const QString& column, bool visible);
    void move(const QString& column, int delta);
    Record to_dict() const;
    // Anything but a key-value record gives the default layout; a list key holding a
    // number, a flag or null raises WrongTypeError.
    static TableLayout from_dict(const Record& data);

    bool operator==(const TableLayout&) const = default;
};

// "Project metadata", "Major elements", "Trace elements", "Derived variables" or
// "Custom imported columns".
QString column_category(const QString& column);

}  // namespace varonite
