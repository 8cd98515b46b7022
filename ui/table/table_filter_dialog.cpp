/*
 * Lets the user enter the conditions that filter a table column, either one value at a time or as
 * several rows joined by "and" or "or". The two value dialogs serve a single operator chosen
 * beforehand, while the conditions dialog holds a list of rows, each with its own operator and
 * editors. A row shows the editors its operator needs, and each relevant change in a row runs the
 * dialog's _update_state, which decides whether OK can be pressed. Results are not stored as the
 * user types: the accessors read the widgets when called, so the dialog object must still exist
 * then.
 */
#include "ui/table/table_filter_dialog.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/ui_text.h"

#include "core/text_utils.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

// Pairs of shown label and operator key, built on the first call and shared by reference
// afterwards. The order matters: it is the order of the combo box, and the first entry is what a
// row falls back to for a key it does not find.
const FilterOperatorOptions& number_filter_operator_options()
{
    static const FilterOperatorOptions options = {
        {QStringLiteral("Es igual a"), FILTER_EQUAL},
        {QStringLiteral("No es igual a"), FILTER_NOT_EQUAL},
        {QStringLiteral("Mayor que"), FILTER_GREATER_THAN},
        {QStringLiteral("Menor que"), FILTER_LESS_THAN},
        {QStringLiteral("Entre"), FILTER_BETWEEN},
        {QStringLiteral("10 superiores"), FILTER_TOP_10},
        {QStringLiteral("10 inferiores"), FILTER_BOTTOM_10},
        {QStringLiteral("Superior al promedio"), FILTER_ABOVE_AVERAGE},
        {QStringLiteral("Inferior al promedio"), FILTER_BELOW_AVERAGE},
        {QStringLiteral("Está vacío"), FILTER_IS_EMPTY},
        {QStringLiteral("No está vacío"), FILTER_IS_NOT_EMPTY},
    };
    return options;
}

// The keys for equality differ from the numeric ones although the labels read the same; the two
// operators about empty cells are shared by both lists.
const FilterOperatorOptions& text_filter_operator_options()
{
    static const FilterOperatorOptions options = {
        {QStringLiteral("Es igual a"), FILTER_TEXT_EQUAL},
        {QStringLiteral("No es igual a"), FILTER_TEXT_NOT_EQUAL},
        {QStringLiteral("Comienza por"), FILTER_TEXT_STARTS_WITH},
        {QStringLiteral("Termina con"), FILTER_TEXT_ENDS_WITH},
        {QStringLiteral("Contiene"), FILTER_TEXT_CONTAINS},
        {QStringLiteral("No contiene"), FILTER_TEXT_NOT_CONTAINS},
        {QStringLiteral("Está vacío"), FILTER_IS_EMPTY},
        {QStringLiteral("No está vacío"), FILTER_IS_NOT_EMPTY},
    };
    return options;
}

namespace {

// The label belongs to `parent`. It wraps, so a long column name makes the dialog taller instead
// of wider.
QLabel* description_label(const QString& column, const QString& operator_label, QWidget* parent)
{
    auto* label = new QLabel(column + QStringLiteral(" — ") + operator_label, parent);
    label->setWordWrap(true);
    return label;
}

// True for operators that work without an operand. The row uses it to hide its editors and
// conditions() uses it to leave the value unset, so the two stay in step.
bool takes_no_value(const QString& op) { return dynamic_operators().contains(op) || empty_operators().contains(op); }

}  // namespace

// --- value dialogs --------------------------------------------------------------------------

NumericTableFilterValueDialog::NumericTableFilterValueDialog(const QString& column, const QString& operator_label,
                                                             const QString& operator_,
                                                             const std::optional<TableNumberFilter>& existing,
                                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Filtro numérico: ") + column);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description_label(column, operator_label, this));
    auto* form = new QFormLayout();
    const bool between = operator_ == FILTER_BETWEEN;
    // A missing filter or a filter without a value gives nullopt, and the field then starts at 0.
    first_value = _number_input(existing ? existing->value : std::nullopt);
    form->addRow(between ? ui_text(QStringLiteral("Valor mínimo")) : ui_text(QStringLiteral("Valor")), first_value);
    // The second field is made for FILTER_BETWEEN alone; values() looks at this pointer to decide
    // whether there is an upper value to return.
    if (between) {
        second_value = _number_input(existing ? existing->second_value : std::nullopt);
        form->addRow(QStringLiteral("Valor máximo"), second_value);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Also used by FilterConditionRow, so number fields behave alike in both places. The spin box is
// created without a parent: the caller must put it into a layout of a widget, which then takes it
// over.
QDoubleSpinBox* NumericTableFilterValueDialog::_number_input(std::optional<double> initial)
{
    auto* spin = new DecimalSpinBox();
    // Range and decimals come before setValue, which clamps and rounds to whatever is in force.
    // Under QDoubleSpinBox's defaults, 0 to 99.99 with two decimals, a value of 1234.5 would end
    // up as 99.99.
    spin->setRange(-1e18, 1e18);
    spin->setDecimals(12);
    // The step follows the size of the value: at 1100 one step is 100, so the arrows stay useful
    // for tiny and huge numbers alike.
    spin->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // A non-finite value has no place in a number field; it starts at 0 like no value.
    const double value = initial && std::isfinite(*initial) ? *initial : 0.0;
    spin->setValue(value);
    // valueChanged then waits until the edit is finished instead of firing for each typed digit.
    spin->setKeyboardTracking(false);
    return spin;
}

// The second member is set just when the dialog was built for FILTER_BETWEEN; the two numbers are
// returned as entered, in field order.
std::pair<double, std::optional<double>> NumericTableFilterValueDialog::values() const
{
    if (second_value) return {first_value->value(), second_value->value()};
    return {first_value->value(), std::nullopt};
}

TextTableFilterValueDialog::TextTableFilterValueDialog(const QString& column, const QString& operator_label,
                                                       const std::optional<TableTextFilter>& existing, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Filtro de texto: ") + column);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description_label(column, operator_label, this));
    auto* form = new QFormLayout();
    text_value = new QLineEdit(existing && existing->value ? *existing->value : QString(), this);
    text_value->setPlaceholderText(QStringLiteral("Texto"));
    text_value->setClearButtonEnabled(true);
    form->addRow(QStringLiteral("Texto"), text_value);
    layout->addLayout(form);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A blank text cannot be confirmed. The lambda reaches the button through the member
    // `buttons`, so the button box has to exist before the first call.
    auto update_ok = [this](const QString& text) { buttons->button(QDialogButtonBox::Ok)->setEnabled(!is_blank(text)); };
    // Called once by hand, because the initial text was set before textChanged was connected;
    // otherwise OK would start enabled over an empty field.
    update_ok(text_value->text());
    connect(text_value, &QLineEdit::textChanged, this, update_ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    text_value->setFocus();
}

// The text goes through trim_text here, so the field may still show outer blanks that the filter
// does not get.
QString TextTableFilterValueDialog::value() const { return trim_text(text_value->text()); }

// --- condition row ----------------------------------------------------------------------------

namespace detail {

// Creates the editors of both kinds whatever filter_kind is, and hides those that do not apply.
// The pointers to them are therefore valid in every row, and other code may use them without
// asking for the kind.
FilterConditionRow::FilterConditionRow(const QString& filter_kind_, const FilterOperatorOptions& operator_options,
                                       const QString& operator_key, const QVariant& value,
                                       std::optional<double> second_value, QWidget* parent,
                                       const QStringList& text_choices)
    : QWidget(parent), filter_kind(filter_kind_)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    operator_combo = new QComboBox(this);
    for (const auto& option : operator_options) operator_combo->addItem(option.first, option.second);
    // findData gives -1 for an unknown key; max(0, -1) = 0 then selects the first operator instead
    // of leaving the combo box empty.
    operator_combo->setCurrentIndex(std::max(0, operator_combo->findData(operator_key)));
    layout->addWidget(operator_combo, 2);

    const bool numeric = filter_kind == FILTER_KIND_NUMERIC;
    text_input = new QComboBox(this);
    text_input->setEditable(true);
    // The choices are suggestions: any text may be typed, and pressing Enter does not add it to
    // the list.
    text_input->setInsertPolicy(QComboBox::NoInsert);
    text_input->setMaxVisibleItems(20);
    text_input->addItems(text_choices);
    // Must follow addItems: filling an empty combo box selects its first item, so without this
    // line a new row would start with the first choice as its text.
    text_input->setCurrentText(value.isValid() && !numeric ? value.toString() : QString());
    text_input->lineEdit()->setClearButtonEnabled(true);
    text_input->lineEdit()->setPlaceholderText(QStringLiteral("Texto"));
    layout->addWidget(text_input, 2);

    std::optional<double> first;
    // A value that yields no finite number leaves `first` unset, and the field starts at 0.
    if (numeric && value.isValid()) first = finite_number_or_none(value);
    first_number = NumericTableFilterValueDialog::_number_input(first);
    layout->addWidget(first_number, 1);
    and_label = new QLabel(QStringLiteral("y"), this);
    layout->addWidget(and_label);
    second_number = NumericTableFilterValueDialog::_number_input(numeric ? second_value : std::nullopt);
    layout->addWidget(second_number, 1);
    remove_button = new QPushButton(QStringLiteral("Quitar"), this);
    layout->addWidget(remove_button);

    // Connected once all editors exist, since the slot touches each of them. The index chosen
    // above was set before this connection, hence the direct call that follows.
    connect(operator_combo, &QComboBox::currentIndexChanged, this, [this] { update_editor_visibility(); });
    update_editor_visibility();
}

QString FilterConditionRow::operator_() const { return operator_combo->currentData().toString(); }

// Only visibility changes, so a hidden editor keeps its content and shows it again when the user
// returns to an operator that needs it. For a numeric row, FILTER_BETWEEN shows both number fields
// with the "y" between them, another operator with an operand shows the first field, and one
// without shows neither.
void FilterConditionRow::update_editor_visibility()
{
    const QString op = operator_();
    const bool takes_value = !takes_no_value(op);
    const bool numeric = filter_kind == FILTER_KIND_NUMERIC;
    const bool between = numeric && op == FILTER_BETWEEN;
    text_input->setVisible(filter_kind == FILTER_KIND_TEXT && takes_value);
    first_number->setVisible(numeric && takes_value);
    and_label->setVisible(between);
    second_number->setVisible(between);
}

// Only a text row can be invalid: its operator needs a text and the field is blank. A number field
// holds a number at any time, so a numeric row has nothing to check.
bool FilterConditionRow::is_valid() const
{
    return !(filter_kind == FILTER_KIND_TEXT && !empty_operators().contains(operator_()) &&
             is_blank(text_input->currentText()));
}

}  // namespace detail

// --- conditions dialog ------------------------------------------------------------------------

TableFilterConditionsDialog::TableFilterConditionsDialog(const QString& column_, const QString& filter_kind_,
                                                         const FilterOperatorOptions& operator_options_,
                                                         const QString& initial_operator_,
                                                         const std::vector<TableFilterCondition>& existing_conditions,
                                                         const QString& logic_, QWidget* parent,
                                                         const QStringList& text_choices_)
    : QDialog(parent),
      column(column_),
      filter_kind(filter_kind_),
      operator_options(operator_options_),
      initial_operator(initial_operator_),
      text_choices(text_choices_)
{
    const QString kind_label =
        filter_kind == FILTER_KIND_NUMERIC ? QStringLiteral("numérico") : QStringLiteral("de texto");
    setWindowTitle(QStringLiteral("Filtro ") + kind_label + QStringLiteral(": ") + column);
    auto* layout = new QVBoxLayout(this);
    auto* description = new QLabel(QStringLiteral("Configure hasta ") + QString::number(MAX_COLUMN_FILTER_CONDITIONS) +
                                       QStringLiteral(" condiciones para ") + column + QStringLiteral("."),
                                   this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* logic_row = new QHBoxLayout();
    logic_row->addWidget(new QLabel(QStringLiteral("Incluir filas que cumplan:"), this));
    logic_combo = new QComboBox(this);
    logic_combo->addItem(QStringLiteral("Todas las condiciones (Y)"), FILTER_LOGIC_AND);
    logic_combo->addItem(QStringLiteral("Cualquiera de las condiciones (O)"), FILTER_LOGIC_OR);
    // An unknown logic value falls back to index 0, which is the "all conditions" entry.
    logic_combo->setCurrentIndex(std::max(0, logic_combo->findData(logic_)));
    logic_row->addWidget(logic_combo, 1);
    layout->addLayout(logic_row);

    // The rows get a layout of their own, so that ones added later still appear above the add
    // button.
    rows_layout = new QVBoxLayout();
    layout->addLayout(rows_layout);
    add_button = new QPushButton(QStringLiteral("+ Añadir condición"), this);
    // A row added by the user starts with the operator the dialog was opened for and no value.
    connect(add_button, &QPushButton::clicked, this, [this] { _add_row(initial_operator); });
    layout->addWidget(add_button);
    // The add button and this button box must exist before the first _add_row below, because that
    // ends in _update_state, which uses both.
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // With nothing to edit the dialog still opens with one row; _remove_row refuses to take the
    // last one away, so the list does not become empty afterwards.
    if (existing_conditions.empty()) {
        _add_row(initial_operator);
    } else {
        // Conditions past MAX_COLUMN_FILTER_CONDITIONS get no row and so are absent from what
        // conditions() returns.
        const size_t count = std::min(existing_conditions.size(), size_t(MAX_COLUMN_FILTER_CONDITIONS));
        for (size_t i = 0; i < count; ++i) {
            // An unset value is passed on as an invalid QVariant, which the row takes as "no
            // value": an empty text or a field at 0.
            if (const auto* number = std::get_if<TableNumberFilter>(&existing_conditions[i]))
                _add_row(number->operator_, number->value ? QVariant(*number->value) : QVariant(),
                         number->second_value);
            else if (const auto* text = std::get_if<TableTextFilter>(&existing_conditions[i]))
                _add_row(text->operator_, text->value ? QVariant(*text->value) : QVariant());
        }
    }
    _update_state();
}

QString TableFilterConditionsDialog::logic() const { return logic_combo->currentData().toString(); }

// Built afresh from the widgets on each call, in the order of the rows, with each condition passed
// through normalized(). With FILTER_BETWEEN and the fields at 2 and 5, the condition handed to
// normalized() has value 2 and second_value 5.
std::vector<TableFilterCondition> TableFilterConditionsDialog::conditions() const
{
    std::vector<TableFilterCondition> result;
    for (const detail::FilterConditionRow* row : rows) {
        const QString op = row->operator_();
        if (filter_kind == FILTER_KIND_NUMERIC) {
            TableNumberFilter condition{column, op, std::nullopt, std::nullopt};
            // The hidden field may still hold a number typed under an earlier operator; leaving
            // the value unset keeps it out of the condition.
            if (!takes_no_value(op)) condition.value = row->first_number->value();
            if (op == FILTER_BETWEEN) condition.second_value = row->second_number->value();
            result.emplace_back(condition.normalized());
        } else {
            TableTextFilter condition{column, op, std::nullopt};
            if (!empty_operators().contains(op)) condition.value = trim_text(row->text_input->currentText());
            result.emplace_back(condition.normalized());
        }
    }
    return result;
}

// Picks the numeric alternatives out of conditions(). The temporary list lives until the loop
// ends, and each match is copied out of it before then.
std::vector<TableNumberFilter> TableFilterConditionsDialog::number_conditions() const
{
    std::vector<TableNumberFilter> result;
    for (const TableFilterCondition& condition : conditions())
        if (const auto* number = std::get_if<TableNumberFilter>(&condition)) result.push_back(*number);
    return result;
}

std::vector<TableTextFilter> TableFilterConditionsDialog::text_conditions() const
{
    std::vector<TableTextFilter> result;
    for (const TableFilterCondition& condition : conditions())
        if (const auto* text = std::get_if<TableTextFilter>(&condition)) result.push_back(*text);
    return result;
}

// At the limit the call does nothing. The row enters `rows` before _update_state runs, so the
// buttons are set by the new count and the new row's validity counts at once.
void TableFilterConditionsDialog::_add_row(const QString& operator_, const QVariant& value,
                                           std::optional<double> second_value)
{
    if (int(rows.size()) >= MAX_COLUMN_FILTER_CONDITIONS) return;
    auto* row =
        new detail::FilterConditionRow(filter_kind, operator_options, operator_, value, second_value, this, text_choices);
    connect(row->remove_button, &QPushButton::clicked, this, [this, row] { _remove_row(row); });
    // Operator and text are watched because is_valid depends on them; the number fields are not,
    // as no number makes a row invalid.
    connect(row->operator_combo, &QComboBox::currentIndexChanged, this, [this] { _update_state(); });
    connect(row->text_input, &QComboBox::currentTextChanged, this, [this] { _update_state(); });
    rows.push_back(row);
    rows_layout->addWidget(row);
    _update_state();
}

// Ignores a row that is not in the list, such as one already removed, and keeps at least one row
// in place.
void TableFilterConditionsDialog::_remove_row(detail::FilterConditionRow* row)
{
    auto it = std::find(rows.begin(), rows.end(), row);
    if (rows.size() <= 1 || it == rows.end()) return;
    rows.erase(it);
    rows_layout->removeWidget(row);
    // The row remains a child of the dialog until it is deleted, so it has to be hidden to vanish
    // right away.
    row->hide();
    // The call comes from the clicked signal of a button inside this row, so deleting the row at
    // once would destroy the sender while it is still emitting.
    row->deleteLater();
    _update_state();
}

// Has to run after each change to `rows` or to what is_valid reads. With a single row its remove
// button is disabled; a second row enables both again.
void TableFilterConditionsDialog::_update_state()
{
    add_button->setEnabled(int(rows.size()) < MAX_COLUMN_FILTER_CONDITIONS);
    for (detail::FilterConditionRow* row : rows) row->remove_button->setEnabled(rows.size() > 1);
    // all_of is true for an empty list, so emptiness is tested separately to keep OK disabled in
    // that case.
    const bool valid =
        !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const detail::FilterConditionRow* r) { return r->is_valid(); });
    buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

}  // namespace varonite
