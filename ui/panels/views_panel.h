#pragma once
// The panel of the project's saved Views: the Views with their type, diagram and
// current sample count, and the samples the selected View resolves to now.

#include "core/sample.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace varonite {

class Project;
struct View;
struct ViewResolution;

// Read-only rows of samples in six fixed columns; fields are read live on every request.
class ViewSampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column keys: the untranslated headers and the cell selectors.
    static const QStringList columns;

    ViewSampleTableModel();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row in one reset.
    void set_samples(std::vector<SamplePtr> samples);
    SamplePtr sample_at_row(int row) const;

    std::vector<SamplePtr> samples;
};

class ViewsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ViewsPanel(Project* project, QWidget* parent = nullptr);

    void set_project(Project* project);
    void refresh();
    std::optional<QString> current_view_id() const;

    Project* project = nullptr;
    bool _syncing = false;
    // How a View becomes its samples; resolve_view_sample_ids unless a test replaces it.
    std::function<ViewResolution(Project&, const View&)> _resolve;
    QPushButton* save_button = nullptr;
    QPushButton* open_button = nullptr;
    QPushButton* delete_button = nullptr;
    QTreeWidget* views_tree = nullptr;
    QLabel* warning_label = nullptr;
    QTableView* sample_table = nullptr;
    ViewSampleTableModel* sample_model = nullptr;

Q_SIGNALS:
    void save_view_requested();
    void open_view_requested(const QString& view_id);
    void delete_view_requested(const QString& view_id);
    void sample_selected(const QString& sample_id);

private:
    void _open_selected();
    void _delete_selected();
    void _selection_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void _sample_selection_changed();
};

}  // namespace varonite
