#pragma once
// The table of the categories of the active legend scheme, and its view.

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QTableView>

namespace varonite {

class Project;

class GroupsLegendTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GroupsLegendTableModel(Project* project, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "Group", "Symbol", "Color", "Legend label", "Supergroup", "Draw line",
    // "Hide point symbol", "Show in legend", "Order".
    static const QStringList& columns();
    // Binds the model to another project (an opened one); the rows are read again.
    void set_project(Project* project)
    {
        beginResetModel();
        _project = project;
        endResetModel();
    }

Q_SIGNALS:
    void group_styles_changed(const QString& category, const QSet<QString>& changed_attributes);

private:
    // Rows and editing are filled by the legends and styling work.
    Project* _project;
};

class GroupsLegendTableView : public QTableView {
    Q_OBJECT
public:
    explicit GroupsLegendTableView(QWidget* parent = nullptr);

Q_SIGNALS:
    void selection_clear_requested();
    void category_context_menu_requested(int row, const QPoint& global_position);

    // Mouse and key handling are filled by the legends and styling work.
};

}  // namespace varonite
