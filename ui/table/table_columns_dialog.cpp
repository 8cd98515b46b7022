/*
 * Builds a tree of the offered columns grouped by category, and turns ticks, moves and a restore
 * into edits of layout_state, the single source the tree is drawn from. A tick goes through
 * _item_changed straight into the layout and leaves the tree alone. A move or a restore changes
 * the layout first and then has _rebuild_tree create every item again, so item pointers do not
 * outlive those actions. Each column item carries its label under Qt::UserRole, which is what ties
 * a row of the tree back to the layout.
 */
#include "ui/table/table_columns_dialog.h"
#include "ui/kit/ui_text.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

// The layout is merged with the available columns before anything is drawn, and _offered holds
// those same columns for quick lookup. An empty shown_name is allowed: _rebuild_tree then falls
// back to ui_text of the label.
TableColumnsDialog::TableColumnsDialog(const TableLayout& layout, const QStringList& available,
                                       const TableLayout& restore, const QString& title, QWidget* parent,
                                       ShownName shown_name)
    : QDialog(parent),
      layout_state(layout.merged_with_available(available)),
      available_columns(available),
      restore_layout(restore),
      _shown_name(std::move(shown_name)),
      _offered(available.begin(), available.end())
{
    setWindowTitle(ui_text(QStringLiteral("Table Columns...")));
    resize(440, 560);
    auto* main = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setWordWrap(true);
    main->addWidget(label);
    tree = new QTreeWidget(this);
    tree->setHeaderLabels({ui_text(QStringLiteral("Visible / Column")), ui_text(QStringLiteral("Type"))});
    // The column's name takes the room left once its category is shown whole.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(tree, &QTreeWidget::itemChanged, this, &TableColumnsDialog::_item_changed);
    main->addWidget(tree, 1);
    auto* row = new QHBoxLayout();
    auto* up = new QPushButton(ui_text(QStringLiteral("Move up")), this);
    auto* down = new QPushButton(ui_text(QStringLiteral("Move down")), this);
    auto* restore_button = new QPushButton(ui_text(QStringLiteral("Restore defaults")), this);
    connect(up, &QPushButton::clicked, this, [this] { _move_selected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { _move_selected(1); });
    connect(restore_button, &QPushButton::clicked, this, &TableColumnsDialog::_restore_defaults);
    row->addWidget(up);
    row->addWidget(down);
    row->addStretch(1);
    row->addWidget(restore_button);
    main->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);
    _rebuild_tree();
    // Wide enough for the names and their categories whole, in either language, within
    // the screen; a name longer than that is cut, its category never.
    tree->header()->resizeSections(QHeaderView::ResizeToContents);
    // Measured after the first _rebuild_tree, since the sections need items to take their width
    // from. With names 500, chrome 60 and a dialog 440 wide, wanted is max(440, 560) = 560; on a
    // screen 600 wide it is cut to 600 * 9 / 10 = 540.
    const int names = tree->header()->sectionSize(0) + tree->header()->sectionSize(1);
    const int chrome = width() - tree->viewport()->width() + tree->verticalScrollBar()->sizeHint().width();
    int wanted = std::max(width(), names + chrome);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    resize(wanted, height());
}

// Draws the tree anew from layout_state without changing it: a label that is not offered gets no
// item but keeps its place in the layout. Groups appear in the order their first column comes up.
// With the order A, B, C, where A and C share a category, the tree shows A and C under the first
// group and B under the second.
void TableColumnsDialog::_rebuild_tree()
{
    // While this is set _item_changed returns at once, so a change signalled during the filling is
    // not written back into the layout being read.
    _syncing = true;
    tree->clear();
    QHash<QString, QTreeWidgetItem*> groups;
    for (const QString& label : layout_state.column_order) {
        if (!_offered.contains(label)) continue;
        const QString category = ui_text(column_category(label));
        QTreeWidgetItem* group = groups.value(category);
        if (!group) {
            group = new QTreeWidgetItem({category, QString()});
            // A group gets no check box and no Qt::UserRole data; that missing label is how
            // _item_changed and _selected_column tell it from a column.
            group->setFlags(group->flags() & ~Qt::ItemIsUserCheckable);
            tree->addTopLevelItem(group);
            group->setExpanded(true);
            groups.insert(category, group);
        }
        // Shown as the table's header shows it: the system's own column names and the
        // names the import made in the interface language, the user's as they were
        // imported. The label itself stays in the item's data, for the layout.
        auto* item = new QTreeWidgetItem({_shown_name ? _shown_name(label) : ui_text(label), category});
        Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // A locked column is disabled, so the user cannot toggle it, while its box still shows the
        // state held in visible_columns.
        const bool locked = layout_state.locked_columns.contains(label);
        if (locked) {
            flags &= ~Qt::ItemIsEnabled;
            item->setToolTip(0, ui_text(QStringLiteral("Required by active diagram")));
        }
        item->setFlags(flags);
        item->setData(0, Qt::UserRole, label);
        item->setCheckState(0, layout_state.visible_columns.contains(label) ? Qt::Checked : Qt::Unchecked);
        group->addChild(item);
    }
    tree->expandAll();
    _syncing = false;
}

void TableColumnsDialog::_item_changed(QTreeWidgetItem* item, int column_index)
{
    // The check box sits in column 0, so changes reported for the category column are of no
    // interest here.
    if (_syncing || column_index != 0 || !item) return;
    const QVariant label = item->data(0, Qt::UserRole);
    if (!label.isValid()) return;
    layout_state.set_visible(label.toString(), item->checkState(0) == Qt::Checked);
}

// None when nothing is current or when the current item is a group, so the move buttons do nothing
// in both cases.
std::optional<QString> TableColumnsDialog::_selected_column() const
{
    const QTreeWidgetItem* item = tree->currentItem();
    if (!item) return std::nullopt;
    const QVariant label = item->data(0, Qt::UserRole);
    if (!label.isValid()) return std::nullopt;
    return label.toString();
}

// A delta of -1 moves the column up and 1 moves it down. The label is a copy, so it stays valid
// when the rebuild deletes the item it was read from.
void TableColumnsDialog::_move_selected(int delta)
{
    const std::optional<QString> label = _selected_column();
    if (!label) return;
    layout_state.move(*label, delta);
    _rebuild_tree();
}

// Replaces order and visibility together, dropping the edits made so far. restore_layout itself is
// left untouched, so this can be repeated, and the merge is the same one the constructor applies
// to the incoming layout.
void TableColumnsDialog::_restore_defaults()
{
    layout_state = restore_layout.merged_with_available(available_columns);
    _rebuild_tree();
}

}  // namespace varonite
