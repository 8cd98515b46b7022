/*
 * Builds two dialogs that limit samples by ranges per variable: one edits the rules of a single
 * scope, the other a catalog of read-only presets, the user's own filters and an optional copy
 * local to a view. Both work on copies, so Cancel leaves the caller's data alone and the caller
 * fetches the result after accept. In the first, _rules is the state and the table is redrawn from
 * it. In the second, selecting an entry sets _selected_id, _sync_editor loads that filter, and
 * rule changes return through _store_rules. In both, a table row number is an index into the
 * rules.
 */
#include "ui/dialogs/sample_filter_dialog.h"

#include "core/ids.h"
#include "core/number_text.h"
#include "core/table_layout.h"
#include "core/text_utils.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

const QStringList MAJOR_OXIDE_FILTER_VARIABLES = {
    QStringLiteral("SiO2"), QStringLiteral("TiO2"), QStringLiteral("Al2O3"), QStringLiteral("FeO"),
    QStringLiteral("Fe2O3"), QStringLiteral("FeO(t)"), QStringLiteral("MnO"), QStringLiteral("MgO"), QStringLiteral("CaO"),
    QStringLiteral("Na2O"), QStringLiteral("K2O"), QStringLiteral("P2O5")};

// The names from trace_element_columns come first, in their order, and the extra ones follow; a
// name in both is kept at its first place. The lambda runs once, at program start, and the list is
// constant afterwards.
const QStringList TRACE_ELEMENT_FILTER_VARIABLES = [] {
    QStringList result;
    QStringList all = trace_element_columns();
    for (const char* extra : {"Sc", "V", "Cr", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Mo", "Ag", "Cd",
                              "Sn", "Sb", "W", "Tl", "Bi"})
        all.append(QString::fromLatin1(extra));
    for (const QString& name : all)
        if (!result.contains(name)) result.append(name);
    return result;
}();

namespace {

const QString kTitleFilters = QStringLiteral("Filtros");
const QString kBoundsWarning = QStringLiteral("El mínimo debe ser menor que el máximo.");
const QString kDialogTitle = QStringLiteral("Configurar filtros de muestras");
const QString kLocalViewName = QStringLiteral("Copia local de esta vista");
const QString kLocalViewDescription = QStringLiteral("Configuración independiente guardada dentro de la vista.");

// Texts ordered by their full case folding, compared code point by code point.
void sort_by_casefold(QStringList& texts)
{
    // Folds each text once and sorts the pairs, instead of folding again in each comparison. The
    // sort is stable, so texts that differ in case alone keep the order in which the caller passed
    // them.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(texts.size()));
    for (const QString& text : texts) keyed.emplace_back(casefold(text), text);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });
    texts.clear();
    for (const auto& entry : keyed) texts.append(entry.second);
}

// Shared by both dialogs. Selection is one whole row, so currentRow names a single rule, and cell
// editing is off because the cells are text copies: a change typed there would not reach the
// rules. A double click loads the rule into the fields instead.
QTableWidget* make_rules_table(QWidget* parent)
{
    auto* table = new QTableWidget(0, 4, parent);
    table->setHorizontalHeaderLabels({QStringLiteral("Variable"), ui_text(QStringLiteral("Mínimo")),
                                      ui_text(QStringLiteral("Máximo")), ui_text(QStringLiteral("Estado"))});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The cells follow the order of the headers in make_rules_table; the refresh loops read indexes 0
// to 3, so a new column has to be added in each of these places.
QStringList rule_cells(const SampleRangeFilter& rule)
{
    return {rule.variable, sample_filter_bound_text(rule.minimum), sample_filter_bound_text(rule.maximum),
            rule.enabled ? QStringLiteral("Activo") : QStringLiteral("Inactivo")};
}

// Gives the row of the first rule on the variable, or -1 for none, which callers take as the sign
// to append a new rule.
int first_rule_on(const std::vector<SampleRangeFilter>& rules, const QString& variable)
{
    for (size_t i = 0; i < rules.size(); ++i)
        if (rules[i].variable == variable) return int(i);
    return -1;
}

QString combo_variable(const QComboBox* combo)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : QString();
}

}  // namespace

// The shown text is group name plus variable, such as "Elementos traza — Sc", while the item data
// is the bare variable. Rules store and look up the data, so neither translation nor grouping
// touches them.
void fill_sample_filter_variable_combo(QComboBox* combo, const QStringList& additional_variables)
{
    const QString major = ui_text(QStringLiteral("Óxidos mayores")) + QStringLiteral(" — ");
    const QString trace = ui_text(QStringLiteral("Elementos traza")) + QStringLiteral(" — ");
    const QString other = ui_text(QStringLiteral("Otros datos químicos")) + QStringLiteral(" — ");
    // The group names follow later language switches; the variables stay as written.
    mark_interface_items(combo);
    for (const QString& variable : MAJOR_OXIDE_FILTER_VARIABLES) combo->addItem(major + variable, variable);
    for (const QString& variable : TRACE_ELEMENT_FILTER_VARIABLES) combo->addItem(trace + variable, variable);
    QStringList extra;
    QSet<QString> seen;
    for (const QString& variable : additional_variables) {
        // Columns already offered in the two fixed groups are passed over, so that an additional
        // variable does not appear a second time under another group.
        if (MAJOR_OXIDE_FILTER_VARIABLES.contains(variable) || TRACE_ELEMENT_FILTER_VARIABLES.contains(variable))
            continue;
        if (seen.contains(variable)) continue;
        seen.insert(variable);
        extra.append(variable);
    }
    // Just the extra columns are sorted; the fixed groups keep the order of their lists.
    sort_by_casefold(extra);
    for (const QString& variable : extra) combo->addItem(other + variable, variable);
    combo->setCurrentIndex(0);
}

QString sample_filter_bound_text(double value) { return format_general(value, 6); }

// --- SampleFilterDialog ---------------------------------------------------------------------

SampleFilterDialog::SampleFilterDialog(const SampleFilterConfig& config, QWidget* parent,
                                       const SampleFilterDialogOptions& options)
    : QDialog(parent)
{
    setWindowTitle(kDialogTitle);
    resize(650, 440);
    // A copy: edits stay in _rules until the caller reads filter_config, so Cancel needs no undo.
    _rules = config.defined_filters();
    // Remembered from the start so that deleted_filter_variables can tell which variables lost
    // their rules.
    for (const SampleRangeFilter& rule : _rules) _initial_variables.insert(rule.variable);

    auto* explanation = new QLabel(
        QStringLiteral("Solo se grafican las muestras que cumplen todos los rangos activos (AND). Una muestra sin "
                       "valor válido para una variable filtrada se omite. Agregar, activar, desactivar o quitar una "
                       "regla afecta sólo al alcance actual. Las configuraciones guardadas no se modifican."),
        this);
    explanation->setWordWrap(true);

    variable_combo = new QComboBox(this);
    fill_sample_filter_variable_combo(variable_combo, options.additional_variables);
    minimum_spin = _range_spin();
    maximum_spin = _range_spin();
    minimum_spin->setValue(0.0);
    maximum_spin->setValue(100.0);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Variable"), variable_combo);
    form->addRow(QStringLiteral("Mínimo inclusivo"), minimum_spin);
    form->addRow(QStringLiteral("Máximo inclusivo"), maximum_spin);

    add_button = new QPushButton(QStringLiteral("Agregar filtro"), this);
    remove_button = new QPushButton(QStringLiteral("Quitar del alcance"), this);
    toggle_button = new QPushButton(QStringLiteral("Desactivar seleccionado"), this);
    clear_button = new QPushButton(QStringLiteral("Quitar todos del alcance"), this);
    connect(add_button, &QPushButton::clicked, this, [this] { _add_or_update_rule(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { _remove_selected_rule(); });
    connect(toggle_button, &QPushButton::clicked, this, [this] { _toggle_selected_rule(); });
    connect(clear_button, &QPushButton::clicked, this, [this] { _clear_rules(); });
    auto* button_row = new QHBoxLayout();
    button_row->addWidget(add_button);
    button_row->addWidget(remove_button);
    button_row->addWidget(toggle_button);
    button_row->addWidget(clear_button);
    button_row->addStretch(1);

    table = make_rules_table(this);
    connect(table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { _load_rule_for_editing(row, column); });
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { _update_toggle_button(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addLayout(button_row);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
    // Fills the table from _rules and sets the toggle button, so it comes once those widgets
    // exist.
    _refresh_table();
}

QDoubleSpinBox* SampleFilterDialog::_range_spin()
{
    auto* spin = new DecimalSpinBox();
    // Set before any value is: a QDoubleSpinBox starts with a range of 0 to 99.99, which would
    // raise negative bounds to 0 and cut the default maximum of 100 down.
    spin->setRange(-1000000000.0, 1000000000.0);
    spin->setDecimals(6);
    spin->setSingleStep(0.5);
    return spin;
}

SampleFilterConfig SampleFilterDialog::filter_config() const { return SampleFilterConfig::from_range_filters(_rules); }

// Compares by variable, not by rule: a variable is reported when no rule on it is left. Starting
// with SiO2 and MgO, changing the MgO rule to CaO reports MgO, while a rule that was merely
// switched off still counts as present.
QStringList SampleFilterDialog::deleted_filter_variables() const
{
    QSet<QString> present;
    for (const SampleRangeFilter& rule : _rules) present.insert(rule.variable);
    QStringList deleted;
    for (const QString& variable : _initial_variables)
        if (!present.contains(variable)) deleted.append(variable);
    // Set order is arbitrary: fix it before the stable sort so equal folds stay put.
    std::sort(deleted.begin(), deleted.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    sort_by_casefold(deleted);
    return deleted;
}

void SampleFilterDialog::_add_or_update_rule()
{
    const QString variable = combo_variable(variable_combo);
    const double minimum = minimum_spin->value();
    const double maximum = maximum_spin->value();
    // Equal bounds are refused too, so a range of a single value such as 5 to 5 cannot be entered.
    if (minimum >= maximum) {
        show_titled_warning(this, kTitleFilters, kBoundsWarning);
        return;
    }
    // A rule loaded by double click is replaced in its own row, even if its variable was changed.
    // Otherwise a rule on the same variable is replaced, so adding SiO2 from 45 to 52 when row 0
    // already holds SiO2 updates row 0, and a new variable gives -1 and is appended.
    const int target = _editing_row >= 0 ? _editing_row : first_rule_on(_rules, variable);
    // The fields have no control for the state, so a replaced rule keeps its own and a new one
    // starts active.
    const bool enabled = target >= 0 ? _rules[size_t(target)].enabled : true;
    const SampleRangeFilter rule{variable, minimum, maximum, enabled};
    if (target >= 0)
        _rules[size_t(target)] = rule;
    else
        _rules.push_back(rule);
    // Ends the edit, so that the next press adds or matches by variable again.
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar filtro"));
    _refresh_table();
}

void SampleFilterDialog::_toggle_selected_rule()
{
    const int row = table->currentRow();
    if (row < 0 || row >= int(_rules.size())) return;
    SampleRangeFilter rule = _rules[size_t(row)];
    rule.enabled = !rule.enabled;
    _rules[size_t(row)] = rule;
    _refresh_table();
    // Selected again after the refill so that a second press acts on the same rule. _editing_row
    // can stay, since switching a rule moves no rows.
    table->selectRow(row);
}

void SampleFilterDialog::_remove_selected_rule()
{
    const int row = table->currentRow();
    if (row < 0 || row >= int(_rules.size())) return;
    _rules.erase(_rules.begin() + row);
    // An edit in progress is dropped because the rows below the erased one move up and the kept
    // number could point at another rule.
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar filtro"));
    _refresh_table();
}

void SampleFilterDialog::_clear_rules()
{
    _rules.clear();
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar filtro"));
    _refresh_table();
}

// Copies the rule into the fields; _rules is not touched until the add button, now labelled as an
// update, is pressed.
void SampleFilterDialog::_load_rule_for_editing(int row, int column)
{
    (void)column;
    if (row < 0 || row >= int(_rules.size())) return;
    const SampleRangeFilter& rule = _rules[size_t(row)];
    const int index = variable_combo->findData(rule.variable);
    if (index >= 0) variable_combo->setCurrentIndex(index);
    // Taken from the rule, not from the cells, whose text is a formatted form of the number.
    minimum_spin->setValue(rule.minimum);
    maximum_spin->setValue(rule.maximum);
    _editing_row = row;
    add_button->setText(QStringLiteral("Actualizar filtro"));
}

void SampleFilterDialog::_refresh_table()
{
    // The rows have to exist before setItem can fill them. The table owns the items and deletes
    // one when it is replaced, so refilling leaks nothing.
    table->setRowCount(int(_rules.size()));
    for (int row = 0; row < int(_rules.size()); ++row) {
        const QStringList cells = rule_cells(_rules[size_t(row)]);
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
    // Called directly because a refill can change the state of the selected rule without changing
    // the selection.
    _update_toggle_button();
}

void SampleFilterDialog::_update_toggle_button()
{
    // currentRow is -1 with nothing current, so the bounds test also guards the access to _rules
    // below.
    const int row = table->currentRow();
    const bool has_selection = row >= 0 && row < int(_rules.size());
    toggle_button->setEnabled(has_selection);
    toggle_button->setText(has_selection && !_rules[size_t(row)].enabled ? ui_text(QStringLiteral("Activar seleccionado"))
                                                                          : QStringLiteral("Desactivar seleccionado"));
}

// --- SampleFilterCatalogDialog ----------------------------------------------------------------

SampleFilterCatalogDialog::SampleFilterCatalogDialog(const SampleFilterPresetMap& user_filters, QWidget* parent,
                                                     const SampleFilterCatalogOptions& options)
    : QDialog(parent),
      _builtins(builtin_sample_filters()),
      _user_filters(user_filters),
      _samples(options.samples),
      _local_view_config(options.local_view_config)
{
    for (const auto& entry : user_filters) _initial_user_ids.insert(entry.first);

    setWindowTitle(kDialogTitle);
    resize(920, 560);

    auto* explanation = new QLabel(
        ui_text(QStringLiteral("Seleccione un filtro para revisar o editar sus criterios. Los filtros prediseñados "
                               "son de solo lectura; puede duplicarlos y añadir condiciones. Las condiciones de rango "
                               "se combinan mediante AND.")),
        this);
    explanation->setWordWrap(true);

    filter_list = new QListWidget(this);
    filter_list->setMinimumWidth(260);
    connect(filter_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem* previous) { _selection_changed(current, previous); });

    new_button = new QPushButton(QStringLiteral("Nuevo"), this);
    duplicate_button = new QPushButton(QStringLiteral("Duplicar"), this);
    rename_button = new QPushButton(QStringLiteral("Renombrar"), this);
    delete_button = new QPushButton(QStringLiteral("Eliminar"), this);
    connect(new_button, &QPushButton::clicked, this, [this] { _new_filter(); });
    connect(duplicate_button, &QPushButton::clicked, this, [this] { _duplicate_filter(); });
    connect(rename_button, &QPushButton::clicked, this, [this] { _rename_filter(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { _delete_filter(); });
    auto* left_buttons = new QHBoxLayout();
    left_buttons->addWidget(new_button);
    left_buttons->addWidget(duplicate_button);
    left_buttons->addWidget(rename_button);
    left_buttons->addWidget(delete_button);
    auto* left = new QVBoxLayout();
    left->addWidget(filter_list, 1);
    left->addLayout(left_buttons);

    name_edit = new QLineEdit(this);
    description_edit = new QLineEdit(this);
    // editingFinished comes on Enter or loss of focus, so the name is checked once when complete
    // rather than at each key.
    connect(name_edit, &QLineEdit::editingFinished, this, [this] { _metadata_edited(); });
    connect(description_edit, &QLineEdit::editingFinished, this, [this] { _metadata_edited(); });
    citation_label = new QLabel(this);
    citation_label->setWordWrap(true);
    base_criterion_label = new QLabel(this);
    base_criterion_label->setWordWrap(true);
    auto* metadata = new QFormLayout();
    metadata->addRow(QStringLiteral("Nombre"), name_edit);
    metadata->addRow(QStringLiteral("Descripción"), description_edit);
    metadata->addRow(QStringLiteral("Criterio base"), base_criterion_label);
    metadata->addRow(QStringLiteral("Fuente"), citation_label);

    variable_combo = new QComboBox(this);
    fill_sample_filter_variable_combo(variable_combo, options.additional_variables);
    minimum_spin = SampleFilterDialog::_range_spin();
    maximum_spin = SampleFilterDialog::_range_spin();
    maximum_spin->setValue(100.0);
    auto* rule_form = new QFormLayout();
    rule_form->addRow(QStringLiteral("Variable"), variable_combo);
    rule_form->addRow(QStringLiteral("Mínimo inclusivo"), minimum_spin);
    rule_form->addRow(QStringLiteral("Máximo inclusivo"), maximum_spin);

    add_button = new QPushButton(QStringLiteral("Agregar condición"), this);
    toggle_button = new QPushButton(QStringLiteral("Desactivar seleccionada"), this);
    remove_button = new QPushButton(QStringLiteral("Eliminar condición"), this);
    connect(add_button, &QPushButton::clicked, this, [this] { _add_or_update_rule(); });
    connect(toggle_button, &QPushButton::clicked, this, [this] { _toggle_rule(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { _remove_rule(); });
    auto* action_row = new QHBoxLayout();
    action_row->addWidget(add_button);
    action_row->addWidget(toggle_button);
    action_row->addWidget(remove_button);
    action_row->addStretch(1);

    rules_table = make_rules_table(this);
    connect(rules_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { _load_rule(row, column); });
    connect(rules_table, &QTableWidget::itemSelectionChanged, this, [this] { _sync_rule_actions(); });

    preview_label = new QLabel(this);

    auto* right = new QVBoxLayout();
    right->addLayout(metadata);
    right->addLayout(rule_form);
    right->addLayout(action_row);
    right->addWidget(rules_table, 1);
    right->addWidget(preview_label);

    auto* body = new QHBoxLayout();
    body->addLayout(left, 1);
    body->addLayout(right, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { _accept_changes(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // Has to be last: selecting a row runs _selection_changed and through it _sync_editor, which
    // uses the fields, buttons and labels created above. A local copy takes precedence over the
    // current filter id for the first selection.
    if (_local_view_config)
        _rebuild_list(LOCAL_VIEW_FILTER_ID);
    else
        _rebuild_list(options.current_filter_id);
}

SampleFilterPresetMap SampleFilterCatalogDialog::user_filters() const { return _user_filters; }

// Reports ids that were there at opening and are gone now; a filter both created and deleted in
// this dialog does not appear. The set has no fixed order, hence the sort.
QStringList SampleFilterCatalogDialog::deleted_filter_ids() const
{
    QStringList ids;
    for (const QString& id : _initial_user_ids)
        if (_user_filters.find(id) == _user_filters.end()) ids.append(id);
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return ids;
}

std::optional<SampleFilterConfig> SampleFilterCatalogDialog::local_view_config() const { return _local_view_config; }

// Finds a filter by id: the local copy first, then the built-in filters, then the user's. The
// local copy is stored as a bare config, so a preset with fixed name and description is put
// together around it. No match gives nullopt, which leaves the editor empty.
std::optional<SampleFilterPreset> SampleFilterCatalogDialog::_definition(const std::optional<QString>& filter_id) const
{
    if (filter_id && *filter_id == LOCAL_VIEW_FILTER_ID && _local_view_config)
        return SampleFilterPreset{LOCAL_VIEW_FILTER_ID, kLocalViewName, *_local_view_config, kLocalViewDescription,
                                  QString(), false};
    const QString key = filter_id.value_or(QString());
    if (auto it = _builtins.find(key); it != _builtins.end()) return it->second;
    if (auto it = _user_filters.find(key); it != _user_filters.end()) return it->second;
    return std::nullopt;
}

void SampleFilterCatalogDialog::_rebuild_list(const std::optional<QString>& select_id)
{
    {
        // Signals are held back while the list is emptied and filled, or _selection_changed would
        // run for passing states. The block ends with this scope, because setCurrentRow below must
        // emit the signal that loads the editor.
        const QSignalBlocker blocker(filter_list);
        filter_list->clear();
        if (_local_view_config) _add_list_item(ui_text(QStringLiteral("Esta vista — copia local")), LOCAL_VIEW_FILTER_ID);
        _add_heading(ui_text(QStringLiteral("Prediseñados")));
        for (const auto& entry : _builtins) _add_list_item(ui_text(entry.second.name), entry.second.id);
        _add_heading(ui_text(QStringLiteral("Mis filtros")));
        std::vector<std::pair<QString, const SampleFilterPreset*>> users;
        // The pointers refer into _user_filters, which does not change while the list is built.
        for (const auto& entry : _user_filters) users.emplace_back(casefold(entry.second.name), &entry.second);
        std::stable_sort(users.begin(), users.end(),
                         [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });
        for (const auto& user : users) _add_list_item(user.second->name, user.second->id);
    }
    // Without an id the first built-in filter is chosen, so _builtins must hold at least one
    // entry.
    const QString target = select_id && !select_id->isEmpty() ? *select_id : _builtins.begin()->first;
    for (int row = 0; row < filter_list->count(); ++row) {
        // Headings carry no id; the isValid test keeps them from matching.
        if (filter_list->item(row)->data(Qt::UserRole).toString() == target &&
            filter_list->item(row)->data(Qt::UserRole).isValid()) {
            filter_list->setCurrentRow(row);
            return;
        }
    }
    // Reached when the id is not listed. The flag test passes over headings: without a local copy
    // row 0 is a heading, so row 1 is chosen.
    for (int row = 0; row < filter_list->count(); ++row) {
        if (filter_list->item(row)->flags() & Qt::ItemIsSelectable) {
            filter_list->setCurrentRow(row);
            return;
        }
    }
}

void SampleFilterCatalogDialog::_add_heading(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    // Leaving out ItemIsSelectable makes it a heading and lets _rebuild_list tell it from a
    // filter.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    filter_list->addItem(item);
}

void SampleFilterCatalogDialog::_add_list_item(const QString& text, const QString& filter_id)
{
    auto* item = new QListWidgetItem(text);
    // The id, not the text, identifies the entry, since built-in names are translated and user
    // names can change.
    item->setData(Qt::UserRole, filter_id);
    filter_list->addItem(item);
}

void SampleFilterCatalogDialog::_selection_changed(QListWidgetItem* current, QListWidgetItem* previous)
{
    (void)previous;
    if (!current)
        _selected_id.reset();
    else
        _selected_id = current->data(Qt::UserRole).toString();
    // The row number belonged to the rules of the filter shown before.
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar condición"));
    _sync_editor();
}

std::optional<SampleFilterConfig> SampleFilterCatalogDialog::_current_config() const
{
    const std::optional<SampleFilterPreset> definition = _definition(_selected_id);
    if (!definition) return std::nullopt;
    return definition->config.normalized();
}

// Built-in filters are in neither place checked here, which makes them read-only. The rule methods
// ask this again even though the buttons are disabled, because a double click on the table can
// still reach _load_rule.
bool SampleFilterCatalogDialog::_is_editable() const
{
    if (!_selected_id) return false;
    if (*_selected_id == LOCAL_VIEW_FILTER_ID) return _local_view_config.has_value();
    return _user_filters.find(*_selected_id) != _user_filters.end();
}

void SampleFilterCatalogDialog::_sync_editor()
{
    const std::optional<SampleFilterPreset> definition = _definition(_selected_id);
    const bool editable = _is_editable();
    // setText does not emit editingFinished, so loading a filter is not taken for an edit of it.
    name_edit->setText(definition ? definition->name : QString());
    description_edit->setText(definition ? definition->description : QString());
    citation_label->setText(definition && !definition->citation.isEmpty() ? definition->citation
                                                                           : QStringLiteral("—"));
    const QString predicate = definition ? definition->config.scientific_predicate_id : QString();
    base_criterion_label->setText(!predicate.isEmpty() ? ui_text(scientific_filter_label(predicate))
                                                       : QStringLiteral("Rangos definidos por el usuario"));
    // The local copy can have its conditions edited, but its name and description are fixed texts
    // and it cannot be renamed, deleted or duplicated.
    const bool local = _selected_id && *_selected_id == LOCAL_VIEW_FILTER_ID;
    name_edit->setEnabled(editable && !local);
    description_edit->setEnabled(editable && !local);
    variable_combo->setEnabled(editable);
    minimum_spin->setEnabled(editable);
    maximum_spin->setEnabled(editable);
    add_button->setEnabled(editable);
    const bool user = _selected_id && _user_filters.find(*_selected_id) != _user_filters.end();
    rename_button->setEnabled(user);
    delete_button->setEnabled(user);
    duplicate_button->setEnabled(definition.has_value() && !local);
    _refresh_rules();
}

// Puts the config into the selected entry and keeps its id, name, description and citation. With a
// built-in filter or nothing selected it does nothing.
void SampleFilterCatalogDialog::_replace_current_config(const SampleFilterConfig& config)
{
    if (_selected_id && *_selected_id == LOCAL_VIEW_FILTER_ID) {
        // Only a View-local copy that exists is replaced; without one the entry is not listed.
        if (_local_view_config) _local_view_config = config.normalized();
        return;
    }
    auto it = _user_filters.find(_selected_id.value_or(QString()));
    if (it == _user_filters.end()) return;
    const SampleFilterPreset& old = it->second;
    // Built as a separate object first, because old refers to the very map entry that the
    // assignment overwrites.
    SampleFilterPreset updated{old.id, old.name, config.normalized(), old.description, old.citation, false};
    _user_filters.insert_or_assign(old.id, updated);
}

void SampleFilterCatalogDialog::_metadata_edited()
{
    auto it = _user_filters.find(_selected_id.value_or(QString()));
    if (it == _user_filters.end()) return;
    // A copy, since the map entry is overwritten below while the id is still needed.
    const SampleFilterPreset stored = it->second;
    const QString name = trim_text(name_edit->text());
    if (name.isEmpty()) {
        name_edit->setText(stored.name);
        return;
    }
    // The filter's own entry is left out, so an unchanged name passes. The comparison ignores
    // case: Granito and granito clash.
    for (const auto& entry : _user_filters) {
        if (entry.second.id != stored.id && casefold_equal(entry.second.name, name)) {
            show_titled_warning(this, kTitleFilters, ui_text(QStringLiteral("Ya existe un filtro con ese nombre.")));
            name_edit->setText(stored.name);
            return;
        }
    }
    SampleFilterPreset updated{stored.id, name, stored.config, trim_text(description_edit->text()), stored.citation,
                               false};
    _user_filters.insert_or_assign(it->first, updated);
    // The name decides the place in the sorted list, so the list is rebuilt. Selecting the entry
    // again also ends an edit of a condition in progress, through _selection_changed.
    _rebuild_list(stored.id);
}

// The id is random and independent of the name, so a later rename does not disturb what refers to
// the id.
void SampleFilterCatalogDialog::_new_filter()
{
    const QString name = _unique_name(QStringLiteral("Nuevo filtro"));
    const QString id = prefixed_random_id(QStringLiteral("filter-"));
    _user_filters.insert_or_assign(id, SampleFilterPreset{id, name, SampleFilterConfig{}, QString(), QString(), false});
    _rebuild_list(id);
}

// Works on built-in filters too, which is how their criteria become editable. The whole config is
// copied, so a base criterion goes along. Duplicating X twice gives X (copia) and X (copia) (2).
void SampleFilterCatalogDialog::_duplicate_filter()
{
    const std::optional<SampleFilterPreset> source = _definition(_selected_id);
    if (!source) return;
    const QString id = prefixed_random_id(QStringLiteral("filter-"));
    const QString name = _unique_name(source->name + QStringLiteral(" (copia)"));
    _user_filters.insert_or_assign(
        id, SampleFilterPreset{id, name, source->config, source->description, source->citation, false});
    _rebuild_list(id);
}

void SampleFilterCatalogDialog::_rename_filter()
{
    auto it = _user_filters.find(_selected_id.value_or(QString()));
    if (it == _user_filters.end()) return;
    const std::optional<QString> entered =
        ask_kit_text({this, QStringLiteral("Renombrar filtro"), QStringLiteral("Nombre"), it->second.name});
    if (!entered) return;
    // Goes through the name field and _metadata_edited so that the same checks for empty and
    // duplicate names apply.
    name_edit->setText(trim_text(*entered));
    _metadata_edited();
}

void SampleFilterCatalogDialog::_delete_filter()
{
    auto it = _user_filters.find(_selected_id.value_or(QString()));
    if (it == _user_filters.end()) return;
    const QString text = ui_frame(QStringLiteral("Delete \"%1\"? The global diagrams that use it will show No filter; "
                                                 "the Views keep their copy."),
                                  {it->second.name});
    if (!ask_kit_question(this, ui_text(QStringLiteral("Eliminar filtro")), text)) return;
    _user_filters.erase(it->first);
    _rebuild_list();
}

// Looks at the user's filters alone, ignoring case. If Nuevo filtro and Nuevo filtro (2) are
// taken, the loop tries 2, then 3, and returns Nuevo filtro (3). It ends because the set of used
// names is finite.
QString SampleFilterCatalogDialog::_unique_name(const QString& base) const
{
    QSet<QString> used;
    for (const auto& entry : _user_filters) used.insert(casefold(entry.second.name));
    if (!used.contains(casefold(base))) return base;
    for (long long n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")");
        if (!used.contains(casefold(candidate))) return candidate;
    }
}

// Returns a fresh copy read from the normalized config, so a caller that changes it must pass it
// to _store_rules. Refresh and row actions both read through here, which keeps row numbers and
// indexes in step.
std::vector<SampleRangeFilter> SampleFilterCatalogDialog::_rules() const
{
    const std::optional<SampleFilterConfig> config = _current_config();
    if (!config) return {};
    return config->defined_filters();
}

void SampleFilterCatalogDialog::_store_rules(const std::vector<SampleRangeFilter>& rules)
{
    // The new config is built from the rules, so the base criterion of the old one is handed over;
    // without that, a filter with a base criterion would lose it at the first edit of a condition.
    const SampleFilterConfig previous = _current_config().value_or(SampleFilterConfig{});
    _replace_current_config(SampleFilterConfig::from_range_filters(rules, true, previous.scientific_predicate_id));
}

void SampleFilterCatalogDialog::_add_or_update_rule()
{
    if (!_is_editable()) return;
    const double minimum = minimum_spin->value();
    const double maximum = maximum_spin->value();
    if (minimum >= maximum) {
        show_titled_warning(this, kTitleFilters, kBoundsWarning);
        return;
    }
    std::vector<SampleRangeFilter> rules = _rules();
    const QString variable = combo_variable(variable_combo);
    // A stale row (the rules changed under the editor) falls back to the variable match.
    const int existing = first_rule_on(rules, variable);
    int target = _editing_row >= 0 && _editing_row < int(rules.size()) ? _editing_row : existing;
    const bool enabled = target >= 0 ? rules[size_t(target)].enabled : true;
    const SampleRangeFilter rule{variable, minimum, maximum, enabled};
    if (target >= 0)
        rules[size_t(target)] = rule;
    else
        rules.push_back(rule);
    _store_rules(rules);
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar condición"));
    _refresh_rules();
}

void SampleFilterCatalogDialog::_toggle_rule()
{
    const int row = rules_table->currentRow();
    std::vector<SampleRangeFilter> rules = _rules();
    if (!_is_editable() || row < 0 || row >= int(rules.size())) return;
    rules[size_t(row)].enabled = !rules[size_t(row)].enabled;
    _store_rules(rules);
    _refresh_rules();
    rules_table->selectRow(row);
}

void SampleFilterCatalogDialog::_remove_rule()
{
    const int row = rules_table->currentRow();
    std::vector<SampleRangeFilter> rules = _rules();
    if (!_is_editable() || row < 0 || row >= int(rules.size())) return;
    rules.erase(rules.begin() + row);
    _store_rules(rules);
    _editing_row = -1;
    add_button->setText(QStringLiteral("Agregar condición"));
    _refresh_rules();
}

void SampleFilterCatalogDialog::_load_rule(int row, int column)
{
    (void)column;
    const std::vector<SampleRangeFilter> rules = _rules();
    // A double click on a read-only filter stops here, since the table stays enabled for viewing.
    if (!_is_editable() || row < 0 || row >= int(rules.size())) return;
    const SampleRangeFilter& rule = rules[size_t(row)];
    const int index = variable_combo->findData(rule.variable);
    if (index >= 0) variable_combo->setCurrentIndex(index);
    minimum_spin->setValue(rule.minimum);
    maximum_spin->setValue(rule.maximum);
    _editing_row = row;
    add_button->setText(QStringLiteral("Actualizar condición"));
}

void SampleFilterCatalogDialog::_refresh_rules()
{
    // Read back from storage, not passed in, so the table shows the rules as normalized.
    const std::vector<SampleRangeFilter> rules = _rules();
    rules_table->setRowCount(int(rules.size()));
    for (int row = 0; row < int(rules.size()); ++row) {
        const QStringList cells = rule_cells(rules[size_t(row)]);
        for (int column = 0; column < 4; ++column) rules_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    rules_table->resizeColumnsToContents();
    const std::optional<SampleFilterConfig> config = _current_config();
    if (!config) {
        preview_label->clear();
    } else {
        // Counted anew at each refresh, so the preview follows the rules as they change. It covers
        // just the samples handed over at construction.
        const SampleFilterSummary summary = sample_filter_summary(_samples, *config);
        preview_label->setText(ui_frame(QStringLiteral("Preview: %1/%2 samples match the filter"),
                                        {QString::number(summary.remaining_samples),
                                         QString::number(summary.total_samples)}));
    }
    _sync_rule_actions();
}

void SampleFilterCatalogDialog::_sync_rule_actions()
{
    const int row = rules_table->currentRow();
    const std::vector<SampleRangeFilter> rules = _rules();
    const bool selected = _is_editable() && row >= 0 && row < int(rules.size());
    toggle_button->setEnabled(selected);
    remove_button->setEnabled(selected);
    // selected is tested first, as row is known to be a valid index only then.
    toggle_button->setText(selected && !rules[size_t(row)].enabled ? ui_text(QStringLiteral("Activar seleccionada"))
                                                                    : QStringLiteral("Desactivar seleccionada"));
}

void SampleFilterCatalogDialog::_accept_changes()
{
    // Stores name and description text that has not been committed yet before the filters are
    // checked.
    _metadata_edited();
    bool without_criteria = false;
    // One filter without criteria is enough for the question, so the loop stops at the first. The
    // local copy is not part of this check.
    for (const auto& entry : _user_filters) {
        if (!entry.second.config.has_active_filter()) {
            without_criteria = true;
            break;
        }
    }
    if (without_criteria &&
        !ask_kit_question(this, ui_text(QStringLiteral("Filtros sin criterios")),
                          ui_text(QStringLiteral("Some of your filters have no criteria and will act as No "
                                                 "filter. Save anyway?"))))
        return;
    accept();
}

}  // namespace varonite
