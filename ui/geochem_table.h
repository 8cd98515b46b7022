#pragma once
// The editable table model of samples and the delegate that paints a sample's
// marker in the "Symbol" column.

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

namespace varonite {

class Project;
struct Dataset;

// MARKER_SHAPES: the 25 marker shape names in their order.
const QStringList& marker_shape_options();

class GeochemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GeochemTableModel(Project* project = nullptr, std::vector<std::shared_ptr<Dataset>> datasets = {},
                      bool hide_dataset_column = false, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QStringList& columns() const { return _columns; }
    bool hides_dataset_column() const { return _hide_dataset_column; }
    const std::vector<std::shared_ptr<Dataset>>& datasets() const { return _datasets; }
    // Binds the model to another project (an opened one); the rows are read again.
    void set_project(Project* project)
    {
        beginResetModel();
        _project = project;
        endResetModel();
    }

Q_SIGNALS:
    void samples_changed();
    void legend_assignments_changed();
    void hidden_samples_changed(const QSet<QString>& sample_ids, bool hidden);

private:
    // Rows, editing, sorting and the legend and style context are filled by the
    // sample table model work.
    Project* _project;
    std::vector<std::shared_ptr<Dataset>> _datasets;
    bool _hide_dataset_column;
    QStringList _columns;
};

class SampleSymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SampleSymbolDelegate(QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Painting of the marker is filled by the sample table model work.
};

}  // namespace varonite
