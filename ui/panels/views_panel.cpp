#include "ui/panels/views_panel.h"
#include "core/flag_guard.h"

#include "core/errors.h"
#include "core/interface_text.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/views.h"
#include "ui/pages/diagram_registry.h"
#include "ui/table/table_column_widths.h"
#include "ui/kit/ui_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace varonite {

namespace {

const QString kPrompt = QStringLiteral("Select a saved view to resolve its current samples.");

// A View's kind as the save dialog names it, in the interface language; an unknown
// stored kind is shown as written.
QString view_type_name(const QString& view_type)
{
    if (view_type == VIEW_TYPE_STATIC) return ui_text(QStringLiteral("Static"));
    if (view_type == VIEW_TYPE_DYNAMIC) return ui_text(QStringLiteral("Dynamic"));
    return view_type;
}

// A diagram type by the name its menu entry shows.
QString diagram_type_name(const QString& diagram_type)
{
    for (const DiagramRegistryEntry& entry : diagram_registry_entries())
        if (entry.diagram_type == diagram_type) return ui_text(entry.display_name);
    return diagram_type;
}

QString error_text(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const VaroniteError*>(&error)) return known->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

// --- ViewSampleTableModel ----------------------------------------------------------------------

const QStringList ViewSampleTableModel::columns = {QStringLiteral("Dataset"),   QStringLiteral("Sample"),
                                                   QStringLiteral("Group"),     QStringLiteral("Unit"),
                                                   QStringLiteral("Lithology"), QStringLiteral("Reference")};

ViewSampleTableModel::ViewSampleTableModel() : QAbstractTableModel(nullptr) {}

int ViewSampleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(samples.size());
}

int ViewSampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns.size());
}

QVariant ViewSampleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() < 0 || index.row() >= int(samples.size()) || index.column() < 0 ||
        index.column() >= int(columns.size()))
        return {};
    const Sample& sample = *samples[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return sample.source_sheet_name.isEmpty() ? sample.dataset_id : sample.source_sheet_name;
    case 1:
        return sample.name;
    case 2:
        return sample.group;
    case 3:
        return sample.unit;
    case 4:
        return sample.lithology;
    case 5:
        return sample.reference;
    default:
        return QString();
    }
}

QVariant ViewSampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= int(columns.size())) return {};
    return translate_text(columns[section], active_ui_language());
}

Qt::ItemFlags ViewSampleTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ViewSampleTableModel::set_samples(std::vector<SamplePtr> new_samples)
{
    beginResetModel();
    samples = std::move(new_samples);
    endResetModel();
}

SamplePtr ViewSampleTableModel::sample_at_row(int row) const
{
    if (row < 0 || row >= int(samples.size())) return nullptr;
    return samples[size_t(row)];
}

// --- ViewsPanel ------------------------------------------------------------------------------

ViewsPanel::ViewsPanel(Project* project_, QWidget* parent)
    : QWidget(parent), project(project_), _resolve(&resolve_view_sample_ids)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout();
    save_button = new QPushButton(QStringLiteral("Guardar vista"), this);
    open_button = new QPushButton(QStringLiteral("Abrir vista"), this);
    delete_button = new QPushButton(QStringLiteral("Eliminar vista"), this);
    buttons->addWidget(save_button);
    buttons->addWidget(open_button);
    buttons->addWidget(delete_button);
    layout->addLayout(buttons);

    views_tree = new QTreeWidget(this);
    views_tree->setColumnCount(4);
    views_tree->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Diagram"), QStringLiteral("Samples")});
    views_tree->setRootIsDecorated(false);
    views_tree->header()->setTextElideMode(Qt::ElideRight);

    warning_label = new QLabel(ui_text(kPrompt), this);
    warning_label->setWordWrap(true);
    // The prompt sits beside the buttons: the Views and their samples take the height.
    buttons->addWidget(warning_label, 1);

    sample_table = new QTableView(this);
    sample_model = new ViewSampleTableModel();
    sample_model->setParent(this);
    sample_table->setModel(sample_model);
    sample_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    sample_table->setSelectionMode(QAbstractItemView::SingleSelection);
    sample_table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    sample_table->horizontalHeader()->setStretchLastSection(true);
    use_compact_rows(sample_table);

    // The saved Views beside the samples of the one picked, so both lists show their rows
    // on a short panel.
    auto* lists = new QSplitter(Qt::Horizontal, this);
    lists->setChildrenCollapsible(false);
    lists->addWidget(views_tree);
    lists->addWidget(sample_table);
    lists->setStretchFactor(0, 2);
    lists->setStretchFactor(1, 3);
    layout->addWidget(lists, 1);
    keep_columns_fitted_to_texts(views_tree, views_tree->header());
    keep_columns_fitted_to_texts(sample_table, sample_table->horizontalHeader());

    connect(save_button, &QPushButton::clicked, this, [this] { Q_EMIT save_view_requested(); });
    connect(open_button, &QPushButton::clicked, this, &ViewsPanel::_open_selected);
    connect(delete_button, &QPushButton::clicked, this, &ViewsPanel::_delete_selected);
    connect(views_tree, &QTreeWidget::currentItemChanged, this, &ViewsPanel::_selection_changed);
    connect(sample_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { _sample_selection_changed(); });
    refresh();
}

void ViewsPanel::set_project(Project* new_project)
{
    project = new_project;
    refresh();
}

void ViewsPanel::refresh()
{
    std::optional<QString> first_error;
    {
        const FlagGuard guard(_syncing);
        const std::optional<QString> remembered = current_view_id();
        views_tree->clear();
        std::vector<ViewPtr> views;
        if (project)
            for (const auto& entry : project->views)
                if (entry.second) views.push_back(entry.second);
        std::stable_sort(views.begin(), views.end(), [](const ViewPtr& a, const ViewPtr& b) {
            const QString& ta = a->updated_at.isEmpty() ? a->created_at : a->updated_at;
            const QString& tb = b->updated_at.isEmpty() ? b->created_at : b->updated_at;
            if (const auto order = compare_code_points(ta, tb); order != 0) return order < 0;
            return compare_code_points(a->name, b->name) < 0;
        });
        QList<QTreeWidgetItem*> items;
        QTreeWidgetItem* current = nullptr;
        for (const ViewPtr& view : views) {
            QString count;
            try {
                count = QString::number(_resolve(*project, *view).samples.size());
            } catch (const std::exception& error) {
                // One View that cannot be resolved must not hide the others.
                if (!first_error) first_error = error_text(error);
            }
            auto* item = new QTreeWidgetItem(QStringList{view->name, view_type_name(view->view_type),
                                                         diagram_type_name(view->diagram_type.value_or(QString())),
                                                         count});
            item->setData(0, Qt::UserRole, view->id);
            items.append(item);
            if (remembered && view->id == *remembered) current = item;
        }
        views_tree->addTopLevelItems(items);
        if (current) views_tree->setCurrentItem(current);
        views_tree->resizeColumnToContents(0);
    }
    _selection_changed(views_tree->currentItem(), nullptr);
    if (first_error && !views_tree->currentItem()) warning_label->setText(*first_error);
}

std::optional<QString> ViewsPanel::current_view_id() const
{
    const QTreeWidgetItem* item = views_tree->currentItem();
    if (!item) return std::nullopt;
    const QString id = item->data(0, Qt::UserRole).toString();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

void ViewsPanel::_open_selected()
{
    if (const auto id = current_view_id()) Q_EMIT open_view_requested(*id);
}

void ViewsPanel::_delete_selected()
{
    if (const auto id = current_view_id()) Q_EMIT delete_view_requested(*id);
}

void ViewsPanel::_selection_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    (void)current;
    (void)previous;
    if (_syncing) return;
    const std::optional<QString> id = current_view_id();
    ViewPtr view;
    if (id && project) {
        auto it = project->views.find(*id);
        if (it != project->views.end()) view = it->second;
    }
    if (!view) {
        sample_model->set_samples({});
        warning_label->setText(ui_text(kPrompt));
        return;
    }
    try {
        ViewResolution resolution = _resolve(*project, *view);
        QString text = ui_text(QString::number(resolution.samples.size()) + QStringLiteral(" resolved sample(s)."));
        for (const QString& warning : resolution.warnings) text += QStringLiteral(" ") + ui_text(warning);
        sample_model->set_samples(std::move(resolution.samples));
        warning_label->setText(text);
    } catch (const std::exception& error) {
        // The panel stays usable: the failure is shown where the count would be.
        sample_model->set_samples({});
        warning_label->setText(error_text(error));
    }
}

void ViewsPanel::_sample_selection_changed()
{
    const QModelIndexList rows = sample_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    if (const SamplePtr sample = sample_model->sample_at_row(rows.first().row()))
        Q_EMIT sample_selected(sample->sample_id);
}

}  // namespace varonite
