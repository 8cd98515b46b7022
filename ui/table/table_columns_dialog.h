#pragma once
// The modal dialog that shows, hides and orders the sample table's columns, grouped by
// column category. It edits a copy of a layout; the caller takes `layout_state` over
// only when the dialog is accepted.

#include "core/table_layout.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace varonite {

class TableColumnsDialog : public QDialog {
    Q_OBJECT
public:
    // `shown_name`: a column's name as the table's header shows it (by default the
    // interface text of the label).
    using ShownName = std::function<QString(const QString&)>;
    TableColumnsDialog(const TableLayout& layout, const QStringList& available_columns,
                       const TableLayout& restore_layout, const QString& title, QWidget* parent = nullptr,
                       ShownName shown_name = {});

    void _rebuild_tree();
    void _item_changed(QTreeWidgetItem* item, int column_index);
    std::optional<QString> _selected_column() const;
    void _move_selected(int delta);
    void _restore_defaults();

    TableLayout layout_state;
    QStringList available_columns;
    TableLayout restore_layout;
    QTreeWidget* tree = nullptr;

private:
    bool _syncing = false;
    ShownName _shown_name;
    // The available columns as a set: the tree asks of each column of the layout
    // whether it is offered, and a table may have a million.
    QSet<QString> _offered;
};

}  // namespace varonite
