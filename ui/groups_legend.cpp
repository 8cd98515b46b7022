/*
 * Serves the column layout of the legend table: one shared list of names sets both the column
 * count and the horizontal header texts, while the model reports zero rows and empty cells.
 */
#include "ui/groups_legend.h"

namespace varonite {

GroupsLegendTableModel::GroupsLegendTableModel(Project* project, QObject* parent)
    : QAbstractTableModel(parent), _project(project)
{
}

const QStringList& GroupsLegendTableModel::columns()
{
    static const QStringList names = {"Group",     "Symbol",            "Color",          "Legend label", "Supergroup",
                                      "Draw line", "Hide point symbol", "Show in legend", "Order"};
    return names;
}

int GroupsLegendTableModel::rowCount(const QModelIndex&) const
{
    return 0;
}

int GroupsLegendTableModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children; the root gets 9
    // columns.
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant GroupsLegendTableModel::data(const QModelIndex&, int) const
{
    return {};
}

QVariant GroupsLegendTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0 gives "Group" and 8 gives "Order"; section 9, vertical headers and other roles go
    // to the base class.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < columns().size())
        return columns().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

GroupsLegendTableView::GroupsLegendTableView(QWidget* parent) : QTableView(parent) {}

}  // namespace varonite
