/*
 * Turns a project's table layout into the columns and horizontal headers of a table model, and
 * gives the symbol delegate a fixed cell size. The columns are gathered once, during construction,
 * from a copy of the layout.
 */
#include "ui/geochem_table.h"

#include "core/project.h"
#include "core/symbols.h"

namespace varonite {

const QStringList& marker_shape_options()
{
    return marker_shapes();
}

GeochemTableModel::GeochemTableModel(Project* project, std::vector<std::shared_ptr<Dataset>> datasets,
                                     bool hide_dataset_column, QObject* parent)
    : QAbstractTableModel(parent), _project(project), _datasets(std::move(datasets)),
      _hide_dataset_column(hide_dataset_column)
{
    const TableLayout layout = project ? project->normal_table_layout : TableLayout::default_layout();
    // The order comes from `column_order`, and `visible_columns` only filters it: with A, Dataset,
    // B all visible and the dataset column hidden, A and B remain.
    for (const QString& column : layout.column_order) {
        if (!layout.visible_columns.contains(column)) continue;
        if (hide_dataset_column && column == QStringLiteral("Dataset")) continue;
        _columns << column;
    }
}

int GeochemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 0;
}

int GeochemTableModel::columnCount(const QModelIndex& parent) const
{
    // A flat table has no columns below a cell, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant GeochemTableModel::data(const QModelIndex&, int) const
{
    return {};
}

QVariant GeochemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check guards at(), which must not get an index outside the list; other requests go
    // to the base class.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < _columns.size())
        return _columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

SampleSymbolDelegate::SampleSymbolDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SampleSymbolDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(56, 24);
}

}  // namespace varonite
