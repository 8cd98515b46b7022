#pragma once
// Column layout of the sample table and the fixed column sets.

#include "core/record.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace varonite {

struct TableLayoutMerge;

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

    // What the merge that made this layout knew: the columns it was merged with, the
    // lists it made and their visible columns in order. Merging a layout again with
    // the same columns gives the same layout, and a table of a million columns is
    // merged on every refresh of the window's tables: while these lists are still
    // those the merge made, that merge is not done again. Not part of the value.
    std::shared_ptr<const TableLayoutMerge> _merge_memo;

    // The twelve default columns, all visible, none locked.
    static TableLayout default_layout();
    TableLayout copy() const { return *this; }
    // The layout fitted to the available columns (this layout is not changed).
    TableLayout merged_with_available(const QStringList& available_columns) const;
    QStringList visible_order(const QStringList& available_columns) const;
    // The visible columns in their order, for a layout already merged with the
    // available columns (merging it again would give the same list).
    QStringList visible_in_order() const;
    // True when merging this layout with these columns would give this layout again,
    // as known without merging it (this layout came from such a merge and its lists
    // are still those the merge made).
    bool is_merged_with(const QStringList& available_columns) const;
    void set_visible(const QString& column, bool visible);
    void move(const QString& column, int delta);
    Record to_dict() const;
    // Anything but a key-value record gives the default layout; a list key holding a
    // number, a flag or null raises WrongTypeError.
    static TableLayout from_dict(const Record& data);

    bool operator==(const TableLayout& other) const;
};

// "Project metadata", "Major elements", "Trace elements", "Derived variables" or
// "Custom imported columns".
QString column_category(const QString& column);

}  // namespace varonite
