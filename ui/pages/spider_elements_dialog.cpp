// The dialog that chooses and orders the spider diagram's elements.
#include "ui/pages/multielement_graphics_view.h"

#include "ui/kit/ui_text.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace varonite {

// Creates the widgets, wires them, lays them out and only then fills the list. _populate has to
// come last because it ends in _update_validity, which uses both validation_label and the Ok
// button of buttons. Ok and Cancel only close the dialog; the caller reads the outcome through
// config().
SpiderElementsDialog::SpiderElementsDialog(const SpiderConfig& config, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ui_text(QStringLiteral("Configure Spider elements")));
    setMinimumWidth(340);
    element_list = new QListWidget();
    element_list->setAlternatingRowColors(true);
    validation_label = new QLabel(ui_text(QStringLiteral("Select at least two elements.")));
    validation_label->setStyleSheet(QStringLiteral("color: #b91c1c"));
    move_up_button = new QPushButton(ui_text(QStringLiteral("Move up")));
    move_down_button = new QPushButton(ui_text(QStringLiteral("Move down")));
    select_all_button = new QPushButton(ui_text(QStringLiteral("Select all")));
    reset_default_button = new QPushButton(ui_text(QStringLiteral("Reset default order")));
    connect(move_up_button, &QPushButton::clicked, this, [this] { _move_current(-1); });
    connect(move_down_button, &QPushButton::clicked, this, [this] { _move_current(1); });
    connect(select_all_button, &QPushButton::clicked, this, &SpiderElementsDialog::_select_all);
    connect(reset_default_button, &QPushButton::clicked, this, &SpiderElementsDialog::_reset_default);
    auto* controls = new QHBoxLayout();
    for (QPushButton* button : {move_up_button, move_down_button, select_all_button, reset_default_button})
        controls->addWidget(button);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(element_list, &QListWidget::itemChanged, this, [this] { _update_validity(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(element_list);
    layout->addLayout(controls);
    layout->addWidget(validation_label);
    layout->addWidget(buttons);
    _populate(config.element_order(), config.visible_elements());
}

// Replaces all rows with the given order, ticking the names found in visible. The list's signals
// are blocked while rows change, so validity is worked out once, after the last row is in place.
void SpiderElementsDialog::_populate(const QStringList& order, const QSet<QString>& visible)
{
    {
        const QSignalBlocker block(element_list);
        element_list->clear();
        for (const QString& name : order) {
            auto* item = new QListWidgetItem(name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setCheckState(visible.contains(name) ? Qt::Checked : Qt::Unchecked);
            element_list->addItem(item);
        }
    }
    if (element_list->count() > 0) element_list->setCurrentRow(0);
    _update_validity();
}

// Moves the current row by delta; its tick travels with the item, so validity does not change. The
// target row counts positions after the removal: with A, B, C and A current, a delta of 1 takes A
// out, leaving B, C, and inserts it at 1, giving B, A, C. Having no current row (-1) or being at
// either end makes this a no-op.
void SpiderElementsDialog::_move_current(int delta)
{
    const int row = element_list->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= element_list->count()) return;
    const QSignalBlocker block(element_list);
    QListWidgetItem* item = element_list->takeItem(row);
    element_list->insertItem(target, item);
    element_list->setCurrentRow(target);
}

void SpiderElementsDialog::_select_all()
{
    // Signals stay on here, so a row whose tick changes runs _update_validity through itemChanged.
    for (int row = 0; row < element_list->count(); ++row) element_list->item(row)->setCheckState(Qt::Checked);
}

// Drops both the edited order and the ticks: every default element comes back ticked.
void SpiderElementsDialog::_reset_default()
{
    const QStringList& order = SPIDER_DEFAULT_ELEMENT_ORDER;
    _populate(order, QSet<QString>(order.begin(), order.end()));
}

QStringList SpiderElementsDialog::_visible() const
{
    QStringList visible;
    for (int row = 0; row < element_list->count(); ++row) {
        const QListWidgetItem* item = element_list->item(row);
        if (item->checkState() == Qt::Checked) visible << item->text();
    }
    return visible;
}

// Keeps Ok and the red message opposite: one is enabled exactly when the other is hidden.
void SpiderElementsDialog::_update_validity()
{
    const bool valid = SpiderConfig::has_minimum_visible(_visible());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
    validation_label->setVisible(!valid);
}

// The order takes in unticked rows as well, so a hidden element keeps its place for when it is
// shown again.
SpiderConfig SpiderElementsDialog::config() const
{
    QStringList order;
    for (int row = 0; row < element_list->count(); ++row) order << element_list->item(row)->text();
    return SpiderConfig(order, _visible());
}

}  // namespace varonite
