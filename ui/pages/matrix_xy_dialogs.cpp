// The two panel dialogs of the matrix pages: which panels are drawn and in which order
// (the Whalen page), and each panel's axis ranges and grid counts with a live preview.

#include "core/errors.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/matrix_xy_graphics_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

// =====================================================================================
// Panel selection

namespace {

// The number shown is the panel's place in the catalogue, so it stays with the panel when the user
// moves the entry to another row.
QString panel_entry_text(int position, const MatrixPanel& panel)
{
    return QString::number(position) + QStringLiteral(". ") + panel.y_variable + QStringLiteral(" vs ") +
           panel.x_variable;
}

// The ids of the catalogue positions (from 1) that exist, in the given order.
QStringList ids_at(const std::vector<MatrixPanel>& panels, std::initializer_list<int> positions)
{
    QStringList ids;
    // Positions count from 1 and the vector from 0, hence the minus one. A position past the end
    // is skipped: on a nine-panel catalogue {3, 4, 5, 6, 12} yields four ids.
    for (int position : positions)
        if (position >= 1 && position <= static_cast<int>(panels.size())) ids << panels[position - 1].id;
    return ids;
}

// The ids of the catalogue positions first to last, both included and counted from 1. A last
// beyond the catalogue is cut to its size; first must be at least 1, because it is not tested
// before the index is formed.
QStringList ids_from(const std::vector<MatrixPanel>& panels, int first, int last)
{
    QStringList ids;
    for (int position = first; position <= last && position <= static_cast<int>(panels.size()); ++position)
        ids << panels[position - 1].id;
    return ids;
}

}  // namespace

MatrixPanelSelectionDialog::MatrixPanelSelectionDialog(const QString& diagram_type, const MatrixXYConfig& config,
                                                       QWidget* parent)
    : QDialog(parent), panels(matrix_panels(diagram_type))
{
    setWindowTitle(QStringLiteral("Paneles visibles"));
    resize(620, 570);
    // The hash stores addresses of elements of panels, so that vector must not be resized or
    // reassigned while the dialog lives.
    for (const MatrixPanel& panel : panels) panel_by_id.insert(panel.id, &panel);
    // The stored selection keeps its order but loses ids the catalogue does not know and repeats.
    // Stored B, X, A, B with X unknown becomes B, A.
    QStringList selected;
    for (const QString& id : config.selected_panel_ids)
        if (panel_by_id.contains(id) && !selected.contains(id)) selected << id;
    // With nothing usable stored, the dialog opens on the leading catalogue panels, which is also
    // what the last preset selects.
    if (selected.isEmpty()) selected = ids_from(panels, 1, MAX_MATRIX_PANELS);
    // The list shows the selected panels first, in their matrix order, then the rest in catalogue
    // order. With a catalogue A, B, C, D and a selection C, A, the rows read C, A, B, D.
    QStringList ordered = selected;
    for (const MatrixPanel& panel : panels)
        if (!selected.contains(panel.id)) ordered << panel.id;

    // The guard stays up until the status label and the button box exist, since _selection_changed
    // writes to both.
    _syncing = true;
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(QStringLiteral("Marque entre 1 y ") + QString::number(MAX_MATRIX_PANELS) +
                                   QStringLiteral(" paneles. El orden de esta lista determina su posición en la matriz."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    list_widget = new QListWidget();
    for (const QString& id : ordered) {
        const MatrixPanel* panel = panel_by_id.value(id);
        // The distance of the panel's address from the start of the vector gives its catalogue
        // index; one is added for display. This works because the hash points into that same
        // vector.
        const int position = static_cast<int>(panel - panels.data()) + 1;
        auto* item = new QListWidgetItem(panel_entry_text(position, *panel));
        // The id travels with the item, so reading the selection or applying a preset never has to
        // parse the visible text.
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(selected.contains(id) ? Qt::Checked : Qt::Unchecked);
        list_widget->addItem(item);
    }
    connect(list_widget, &QListWidget::itemChanged, this, [this] { _selection_changed(); });
    layout->addWidget(list_widget, 1);

    auto* order_row = new QHBoxLayout();
    auto* up = new QPushButton(QStringLiteral("Subir"));
    auto* down = new QPushButton(QStringLiteral("Bajar"));
    connect(up, &QPushButton::clicked, this, [this] { _move_current(-1); });
    connect(down, &QPushButton::clicked, this, [this] { _move_current(1); });
    order_row->addWidget(up);
    order_row->addWidget(down);
    order_row->addStretch(1);
    layout->addLayout(order_row);

    // Defined over the twelve-panel catalogue; on a shorter one a preset takes the
    // positions that exist.
    const std::vector<std::pair<QString, QStringList>> presets = {
        {QString::fromUtf8("Paneles 1\u20136"), ids_from(panels, 1, 6)},
        {QString::fromUtf8("Paneles 7\u201312"), ids_from(panels, 7, static_cast<int>(panels.size()))},
        {QStringLiteral("Mayores"), ids_at(panels, {3, 4, 5, 6, 12})},
        {QStringLiteral("Trazas"), ids_from(panels, 7, 11)},
        {QStringLiteral("Predeterminado"), ids_from(panels, 1, MAX_MATRIX_PANELS)},
    };
    auto* preset_row = new QHBoxLayout();
    for (const auto& [label, ids] : presets) {
        auto* button = new QPushButton(label);
        // The button's handler runs long after the local presets table is gone, so the lambda
        // holds its own copy of the ids.
        const QStringList preset = ids;
        connect(button, &QPushButton::clicked, this, [this, preset] { _apply_preset(preset); });
        preset_row->addWidget(button);
        preset_buttons.push_back(button);
    }
    layout->addLayout(preset_row);
    status_label = new QLabel();
    layout->addWidget(status_label);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    _syncing = false;
    // The first count is made by hand: it fills the status label and sets the OK button to match
    // the opening selection.
    _selection_changed();
}

// Reads the checked ids from the top row down, so the row order becomes the order of the panels in
// the matrix. The number of ids is not limited here; _selection_changed does that through the OK
// button.
QStringList MatrixPanelSelectionDialog::selected_panel_ids() const
{
    QStringList ids;
    for (int row = 0; row < list_widget->count(); ++row) {
        const QListWidgetItem* item = list_widget->item(row);
        if (item->checkState() == Qt::Checked) ids << item->data(Qt::UserRole).toString();
    }
    return ids;
}

void MatrixPanelSelectionDialog::_selection_changed()
{
    if (_syncing) return;
    const int count = static_cast<int>(selected_panel_ids().size());
    // Both ends count as valid: one panel is enough and exactly MAX_MATRIX_PANELS is allowed.
    // Outside that the text turns red and OK is disabled, while the user may go on ticking.
    const bool valid = count >= 1 && count <= MAX_MATRIX_PANELS;
    status_label->setText(QString::number(count) + QStringLiteral(" de ") + QString::number(panels.size()) +
                          QStringLiteral(" paneles seleccionados (máximo ") + QString::number(MAX_MATRIX_PANELS) +
                          QStringLiteral(")."));
    status_label->setStyleSheet(valid ? QString() : QStringLiteral("color: #b91c1c;"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

void MatrixPanelSelectionDialog::_move_current(int offset)
{
    const int row = list_widget->currentRow();
    const int target = row + offset;
    // The current row is -1 when no entry is current. The other two tests stop the first entry
    // from moving up and the last from moving down.
    if (row < 0 || target < 0 || target >= list_widget->count()) return;
    // Moving an entry is no change of its data: the count stays, nothing is recounted.
    const bool was_syncing = _syncing;
    _syncing = true;
    // takeItem hands the item over to the caller, and insertItem gives it back to the list with
    // its id and check state. The target needs no correction for the gap: moving row 1 down takes
    // it out, the old row 2 becomes row 1, and inserting at 2 lands just after it.
    QListWidgetItem* item = list_widget->takeItem(row);
    list_widget->insertItem(target, item);
    // Keeps the moved entry current, so repeated clicks carry the same panel further.
    list_widget->setCurrentRow(target);
    _syncing = was_syncing;
}

// Rebuilds the list from its existing items: the preset's panels come first and checked, in the
// preset's order, then all others unchecked in catalogue order. Any order the user had arranged is
// replaced.
void MatrixPanelSelectionDialog::_apply_preset(const QStringList& panel_ids)
{
    _syncing = true;
    QHash<QString, QListWidgetItem*> filed;
    // Rows are taken from the bottom because each removal shifts the rows below it; going upwards,
    // the indexes still to visit stay right.
    for (int row = list_widget->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = list_widget->takeItem(row);
        filed.insert(item->data(Qt::UserRole).toString(), item);
    }
    QStringList order = panel_ids;
    for (const MatrixPanel& panel : panels)
        if (!panel_ids.contains(panel.id)) order << panel.id;
    for (const QString& id : order) {
        // Taking the item out of the hash means an id can place its item only once; a second
        // request gets null and is skipped.
        QListWidgetItem* item = filed.take(id);
        if (!item) continue;
        item->setCheckState(panel_ids.contains(id) ? Qt::Checked : Qt::Unchecked);
        list_widget->addItem(item);
    }
    // Items still in the hash belong to no widget at this point, so they are put back in the list,
    // which owns and frees them.
    for (QListWidgetItem* item : filed) list_widget->addItem(item);
    _syncing = false;
    // The guard silenced the check changes, so one recount covers the whole preset.
    _selection_changed();
}

// =====================================================================================
// Panel settings

namespace {

// The enumerators are the table's column indexes, and COLUMN_COUNT follows from them as 9. The
// header labels and the widget casts depend on this order, so a new column has to be added in all
// three places.
enum Column { PANEL = 0, AUTO_X, X_MIN, X_MAX, AUTO_Y, Y_MIN, Y_MAX, X_GRID, Y_GRID, COLUMN_COUNT };

}  // namespace

MatrixPanelSettingsDialog::MatrixPanelSettingsDialog(const QString& diagram_type_, const MatrixXYConfig& config,
                                                     QWidget* parent, LiveApply live_apply)
    : QDialog(parent),
      diagram_type(diagram_type_),
      panels(matrix_panels(diagram_type_)),
      original_config(config),
      working_config(config),
      _live_apply(std::move(live_apply))
{
    setWindowTitle(QStringLiteral("Configuración de paneles"));
    resize(820, 380);
    // Fills in an entry for the panels the stored configuration lacks; _build_rows looks each one
    // up with at(), which throws when an id is missing.
    panel_configs = complete_matrix_panel_configs(diagram_type, &config);
    working_config.panel_configs = panel_configs;

    auto* layout = new QVBoxLayout(this);
    table = new QTableWidget(static_cast<int>(panels.size()), COLUMN_COUNT);
    table->setHorizontalHeaderLabels({QStringLiteral("Panel"), QStringLiteral("Auto X"), QStringLiteral("X min"),
                                      QStringLiteral("X max"), QStringLiteral("Auto Y"), QStringLiteral("Y min"),
                                      QStringLiteral("Y max"), QStringLiteral("X grid"), QStringLiteral("Y grid")});
    layout->addWidget(table, 1);
    feedback_label = new QLabel();
    feedback_label->setWordWrap(true);
    layout->addWidget(feedback_label);
    auto* row = new QHBoxLayout();
    reset_button = new QPushButton(QStringLiteral("Restablecer rangos predeterminados"));
    apply_x_range_button = new QPushButton(QStringLiteral("Apply X range to all panels"));
    apply_grid_button = new QPushButton(QStringLiteral("Apply grid to all panels"));
    row->addWidget(reset_button);
    row->addWidget(apply_x_range_button);
    row->addWidget(apply_grid_button);
    row->addStretch(1);
    layout->addLayout(row);
    button_box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(button_box);
    connect(reset_button, &QPushButton::clicked, this, [this] { _reset_all_to_auto(); });
    connect(apply_x_range_button, &QPushButton::clicked, this, [this] { _apply_x_range_to_all(); });
    connect(apply_grid_button, &QPushButton::clicked, this, [this] { _apply_grid_to_all(); });
    connect(button_box, &QDialogButtonBox::accepted, this, [this] { _accept_if_valid(); });
    // This goes through the dialog's own reject, which restores the figure. Qt sends the Escape
    // key there too.
    connect(button_box, &QDialogButtonBox::rejected, this, [this] { reject(); });
    _build_rows();
    // The opening state is read back from the widgets and not taken from the stored values,
    // because the spin boxes round. A stored 0.12346 shows as 0.1235, and _accept_if_valid reads
    // 0.1235 again, so an untouched row compares equal. It has to run after _build_rows.
    for (std::size_t i = 0; i < panels.size(); ++i)
        _opening_rows.insert_or_assign(panels[i].id, _config_from_row(static_cast<int>(i), panels[i]));
}

// The range and the decimals are set before the value, because setValue clamps and rounds to the
// limits in force. With Qt's defaults of 0 to 99.99 and two decimals, 250.1234 would end as 99.99.
// The box has no parent yet; the table takes ownership when it becomes a cell widget.
QDoubleSpinBox* MatrixPanelSettingsDialog::_range_spin(double value)
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(-1000000.0, 1000000.0);
    spin->setDecimals(4);
    spin->setSingleStep(0.5);
    spin->setValue(value);
    return spin;
}

QSpinBox* MatrixPanelSettingsDialog::_grid_spin(int value)
{
    auto* spin = new QSpinBox();
    // A stored count outside 1 to 20 is pulled to the nearer end, so 0 shows as 1.
    spin->setRange(1, 20);
    spin->setValue(value);
    return spin;
}

// Row i of the table belongs to panels[i]. The other methods rely on this to pair rows with
// panels, so the rows must not be sorted or moved.
void MatrixPanelSettingsDialog::_build_rows()
{
    _syncing = true;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const int row = static_cast<int>(i);
        const MatrixPanel& panel = panels[i];
        const MatrixPanelConfig& pc = panel_configs.at(panel.id);
        auto* name = new QTableWidgetItem(panel.y_variable);
        name->setData(Qt::UserRole, panel.id);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, PANEL, name);
        auto* auto_x = new QCheckBox();
        auto_x->setChecked(pc.x_auto_range);
        auto* auto_y = new QCheckBox();
        auto_y->setChecked(pc.y_auto_range);
        QDoubleSpinBox* x_min = _range_spin(pc.x_min);
        QDoubleSpinBox* x_max = _range_spin(pc.x_max);
        QDoubleSpinBox* y_min = _range_spin(pc.y_min);
        QDoubleSpinBox* y_max = _range_spin(pc.y_max);
        QSpinBox* x_grid = _grid_spin(pc.x_grid_count);
        QSpinBox* y_grid = _grid_spin(pc.y_grid_count);
        table->setCellWidget(row, AUTO_X, auto_x);
        table->setCellWidget(row, X_MIN, x_min);
        table->setCellWidget(row, X_MAX, x_max);
        table->setCellWidget(row, AUTO_Y, auto_y);
        table->setCellWidget(row, Y_MIN, y_min);
        table->setCellWidget(row, Y_MAX, y_max);
        table->setCellWidget(row, X_GRID, x_grid);
        table->setCellWidget(row, Y_GRID, y_grid);
        // One handler serves all eight widgets of the row. It holds the row number by value, since
        // the loop variable is gone when a signal arrives.
        const auto changed = [this, row] { _row_changed(row); };
        connect(auto_x, &QCheckBox::toggled, this, changed);
        connect(auto_y, &QCheckBox::toggled, this, changed);
        for (QDoubleSpinBox* spin : {x_min, x_max, y_min, y_max}) connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
        connect(x_grid, &QSpinBox::valueChanged, this, changed);
        connect(y_grid, &QSpinBox::valueChanged, this, changed);
        _set_row_enabled(row);
    }
    table->resizeColumnsToContents();
    _syncing = false;
}

// Reads all the widgets of a row, including range boxes disabled by an automatic axis, so the
// manual limits are kept while automatic is on. The casts are unchecked: each column has to hold
// the widget type that _build_rows placed there.
MatrixPanelConfig MatrixPanelSettingsDialog::_config_from_row(int row, const MatrixPanel& panel) const
{
    const auto check = [&](int column) { return static_cast<QCheckBox*>(table->cellWidget(row, column))->isChecked(); };
    const auto value = [&](int column) { return static_cast<QDoubleSpinBox*>(table->cellWidget(row, column))->value(); };
    const auto count = [&](int column) { return static_cast<QSpinBox*>(table->cellWidget(row, column))->value(); };
    return MatrixPanelConfig{.panel_id = panel.id,
                             .x_auto_range = check(AUTO_X),
                             .x_min = value(X_MIN),
                             .x_max = value(X_MAX),
                             .y_auto_range = check(AUTO_Y),
                             .y_min = value(Y_MIN),
                             .y_max = value(Y_MAX),
                             .x_grid_count = count(X_GRID),
                             .y_grid_count = count(Y_GRID)};
}

void MatrixPanelSettingsDialog::_set_row_enabled(int row)
{
    const bool auto_x = static_cast<QCheckBox*>(table->cellWidget(row, AUTO_X))->isChecked();
    const bool auto_y = static_cast<QCheckBox*>(table->cellWidget(row, AUTO_Y))->isChecked();
    // The limits are only disabled, not cleared; switching automatic off brings back the numbers
    // that were there.
    table->cellWidget(row, X_MIN)->setEnabled(!auto_x);
    table->cellWidget(row, X_MAX)->setEnabled(!auto_x);
    table->cellWidget(row, Y_MIN)->setEnabled(!auto_y);
    table->cellWidget(row, Y_MAX)->setEnabled(!auto_y);
}

// Tests only axes with a manual range and reports the first problem, X before Y. Equal limits are
// refused. On a logarithmic axis a positive minimum is enough, as the maximum is already known to
// be larger: 0 to 10 fails there but passes on a linear axis. The message always goes to the
// label, and to a warning box as well when asked.
bool MatrixPanelSettingsDialog::_row_config_is_valid(const MatrixPanel& panel, const MatrixPanelConfig& pc,
                                                     bool show_dialog)
{
    QString suffix;
    if (!pc.x_auto_range && pc.x_min >= pc.x_max) suffix = QStringLiteral(": X min must be smaller than X max.");
    else if (!pc.x_auto_range && panel.x_scale == AxisScale::LOG10 && pc.x_min <= 0.0)
        suffix = QStringLiteral(": X min must be positive on a logarithmic axis.");
    else if (!pc.y_auto_range && pc.y_min >= pc.y_max) suffix = QStringLiteral(": Y min must be smaller than Y max.");
    else if (!pc.y_auto_range && panel.y_scale == AxisScale::LOG10 && pc.y_min <= 0.0)
        suffix = QStringLiteral(": Y min must be positive on a logarithmic axis.");
    if (suffix.isEmpty()) {
        _clear_feedback();
        return true;
    }
    const QString message = panel.y_variable + suffix;
    feedback_label->setText(message);
    if (show_dialog) show_titled_warning(this, QStringLiteral("Varonite"), message);
    return false;
}

void MatrixPanelSettingsDialog::_row_changed(int row)
{
    if (_syncing) return;
    const MatrixPanel& panel = panels[static_cast<std::size_t>(row)];
    const MatrixPanelConfig pc = _config_from_row(row, panel);
    // A row that does not pass leaves panel_configs and the figure on the last valid values. With
    // X from 0 to 10, entering 20 as the minimum changes nothing in the figure until the maximum
    // exceeds 20.
    if (!_row_config_is_valid(panel, pc)) {
        // The boxes are switched even for a refused row: turning automatic off may uncover a bad
        // range, and the user needs the fields enabled to correct it.
        _set_row_enabled(row);
        return;
    }
    panel_configs.insert_or_assign(panel.id, pc);
    // The working configuration has to be rebuilt before the live call, which compares and sends
    // that copy.
    _refresh_working_config();
    _set_row_enabled(row);
    _apply_working_config_once();
}

void MatrixPanelSettingsDialog::_reset_all_to_auto()
{
    // Each setter below emits a change signal. Without the guard _row_changed would run on
    // half-written rows and redraw the figure several times per panel.
    _syncing = true;
    // The defaults come from a fresh configuration, not from the one the dialog was opened with;
    // going back to that one is what Cancel does.
    const MatrixXYConfig defaults;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const int row = static_cast<int>(i);
        const MatrixPanelConfig pc = default_matrix_panel_config(panels[i], &defaults);
        static_cast<QCheckBox*>(table->cellWidget(row, AUTO_X))->setChecked(pc.x_auto_range);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, X_MIN))->setValue(pc.x_min);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, X_MAX))->setValue(pc.x_max);
        static_cast<QCheckBox*>(table->cellWidget(row, AUTO_Y))->setChecked(pc.y_auto_range);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, Y_MIN))->setValue(pc.y_min);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, Y_MAX))->setValue(pc.y_max);
        static_cast<QSpinBox*>(table->cellWidget(row, X_GRID))->setValue(pc.x_grid_count);
        static_cast<QSpinBox*>(table->cellWidget(row, Y_GRID))->setValue(pc.y_grid_count);
        panel_configs.insert_or_assign(panels[i].id, pc);
        _set_row_enabled(row);
    }
    _syncing = false;
    _refresh_working_config();
    _clear_feedback();
    _apply_working_config_once();
}

void MatrixPanelSettingsDialog::_apply_x_range_to_all()
{
    // The current row is the model for the others; when none is current the index is -1 and the
    // first row is used.
    const int source = std::max(0, table->currentRow());
    if (panels.empty()) return;
    const bool auto_x = static_cast<QCheckBox*>(table->cellWidget(source, AUTO_X))->isChecked();
    const double x_min = static_cast<QDoubleSpinBox*>(table->cellWidget(source, X_MIN))->value();
    const double x_max = static_cast<QDoubleSpinBox*>(table->cellWidget(source, X_MAX))->value();
    _syncing = true;
    // The model row is written along with the rest, which changes nothing there because its values
    // were read beforehand.
    for (int row = 0; row < static_cast<int>(panels.size()); ++row) {
        static_cast<QCheckBox*>(table->cellWidget(row, AUTO_X))->setChecked(auto_x);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, X_MIN))->setValue(x_min);
        static_cast<QDoubleSpinBox*>(table->cellWidget(row, X_MAX))->setValue(x_max);
        _set_row_enabled(row);
    }
    _syncing = false;
    // The common range is tested again for each panel, since the panels may differ in scale:
    // limits that suit a linear axis can be refused on a logarithmic one.
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const MatrixPanelConfig pc = _config_from_row(static_cast<int>(i), panels[i]);
        if (!_row_config_is_valid(panels[i], pc)) return;
        panel_configs.insert_or_assign(panels[i].id, pc);
    }
    _refresh_working_config();
    _apply_working_config_once();
}

void MatrixPanelSettingsDialog::_apply_grid_to_all()
{
    const int source = std::max(0, table->currentRow());
    if (panels.empty()) return;
    const int x_grid = static_cast<QSpinBox*>(table->cellWidget(source, X_GRID))->value();
    const int y_grid = static_cast<QSpinBox*>(table->cellWidget(source, Y_GRID))->value();
    _syncing = true;
    // Only the two count columns are written; each panel keeps its own ranges and automatic flags.
    for (int row = 0; row < static_cast<int>(panels.size()); ++row) {
        static_cast<QSpinBox*>(table->cellWidget(row, X_GRID))->setValue(x_grid);
        static_cast<QSpinBox*>(table->cellWidget(row, Y_GRID))->setValue(y_grid);
    }
    _syncing = false;
    for (std::size_t i = 0; i < panels.size(); ++i)
        panel_configs.insert_or_assign(panels[i].id, _config_from_row(static_cast<int>(i), panels[i]));
    _refresh_working_config();
    _clear_feedback();
    _apply_working_config_once();
}

// Reads every row from the widgets again, because _row_changed does not store a refused row and
// the screen may therefore differ from panel_configs. The first bad row raises the warning box and
// leaves the dialog open.
void MatrixPanelSettingsDialog::_accept_if_valid()
{
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const MatrixPanelConfig pc = _config_from_row(static_cast<int>(i), panels[i]);
        if (!_row_config_is_valid(panels[i], pc, true)) return;
        panel_configs.insert_or_assign(panels[i].id, pc);
    }
    _refresh_working_config();
    _accepted = true;
    QDialog::accept();
}

// Changes are drawn while the dialog is open, so leaving without OK has to send the original
// configuration back to the figure. Without a live callback there is nothing to undo.
void MatrixPanelSettingsDialog::reject()
{
    if (!_accepted && _live_apply) _live_apply(MatrixXYConfig(original_config));
    QDialog::reject();
}

MatrixPanelConfigMap MatrixPanelSettingsDialog::_effective_panel_configs() const
{
    // A row the user left as it opened keeps what was stored for its panel (or no
    // entry at all), so OK without a change leaves the figure as it was: the spin
    // boxes hold four decimals, and a Harker or Fenner panel without an entry takes
    // the shared X range.
    MatrixPanelConfigMap result = original_config.panel_configs;
    for (const MatrixPanel& panel : panels) {
        const auto current = panel_configs.find(panel.id);
        const auto opening = _opening_rows.find(panel.id);
        if (current == panel_configs.end()) continue;
        // The comparison is with the opening values, not with a record of edits: a maximum changed
        // from 10 to 12 and back to 10 counts as untouched, and the stored entry stays.
        if (opening != _opening_rows.end() && opening->second == current->second) continue;
        result.insert_or_assign(panel.id, current->second);
    }
    return result;
}

// Only the panel settings are replaced; everything else comes from the base given by the caller,
// so other changes made to it in the meantime survive.
MatrixXYConfig MatrixPanelSettingsDialog::result_config(const MatrixXYConfig& base) const
{
    MatrixXYConfig result = base;
    result.panel_configs = _effective_panel_configs();
    return result;
}

void MatrixPanelSettingsDialog::_refresh_working_config()
{
    MatrixXYConfig refreshed = working_config;
    refreshed.panel_configs = _effective_panel_configs();
    working_config = std::move(refreshed);
}

void MatrixPanelSettingsDialog::_apply_working_config_once()
{
    if (!_live_apply) return;
    // Skips the call when the configuration equals the one last sent, so a repeated action does
    // not redraw the same figure. Nothing has been sent at first, so the first call goes through.
    if (_last_applied_config && *_last_applied_config == working_config) return;
    // Recorded before the callback runs, so a nested call with the same configuration would stop
    // at the test above.
    _last_applied_config = working_config;
    _live_apply(MatrixXYConfig(working_config));
}

void MatrixPanelSettingsDialog::_clear_feedback()
{
    if (!feedback_label->text().isEmpty()) feedback_label->clear();
}

}  // namespace varonite
