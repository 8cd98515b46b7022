#pragma once
// Dialogs for the filter of one sample-table column: the single-value number and text
// dialogs, the shared number input, one condition row and the dialog that edits one to
// three conditions joined by "and" or "or".

#include "core/table_filters.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace varonite {

// (label, operator key) in display order.
using FilterOperatorOptions = std::vector<std::pair<QString, QString>>;

// The options the main window offers: 11 for numbers, 8 for texts.
const FilterOperatorOptions& number_filter_operator_options();
const FilterOperatorOptions& text_filter_operator_options();

inline const QString FILTER_KIND_NUMERIC = QStringLiteral("numeric");
inline const QString FILTER_KIND_TEXT = QStringLiteral("text");

class NumericTableFilterValueDialog : public QDialog {
    Q_OBJECT
public:
    NumericTableFilterValueDialog(const QString& column, const QString& operator_label, const QString& operator_,
                                  const std::optional<TableNumberFilter>& existing = std::nullopt,
                                  QWidget* parent = nullptr);

    // Range ±1e18, 12 decimals, adaptive steps, keyboard tracking off; 0 without a value.
    static QDoubleSpinBox* _number_input(std::optional<double> initial);

    // The numbers as entered (the second only under "between"); never reordered here.
    std::pair<double, std::optional<double>> values() const;

    QDoubleSpinBox* first_value = nullptr;
    QDoubleSpinBox* second_value = nullptr;
};

class TextTableFilterValueDialog : public QDialog {
    Q_OBJECT
public:
    TextTableFilterValueDialog(const QString& column, const QString& operator_label,
                               const std::optional<TableTextFilter>& existing = std::nullopt,
                               QWidget* parent = nullptr);

    // The trimmed text; OK is enabled only while it is not empty.
    QString value() const;

    QLineEdit* text_value = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

namespace detail {

// One condition line: operator, the value editors it needs, and a remove button.
class FilterConditionRow : public QWidget {
    Q_OBJECT
public:
    // `value` holds a double in a numeric row and a text in a text row (invalid for none).
    FilterConditionRow(const QString& filter_kind, const FilterOperatorOptions& operator_options,
                       const QString& operator_, const QVariant& value = {},
                       std::optional<double> second_value = std::nullopt, QWidget* parent = nullptr,
                       const QStringList& text_choices = {});

    QString operator_() const;
    void update_editor_visibility();
    bool is_valid() const;

    QString filter_kind;
    QComboBox* operator_combo = nullptr;
    QComboBox* text_input = nullptr;
    QDoubleSpinBox* first_number = nullptr;
    QLabel* and_label = nullptr;
    QDoubleSpinBox* second_number = nullptr;
    QPushButton* remove_button = nullptr;
};

}  // namespace detail

using TableFilterCondition = std::variant<TableNumberFilter, TableTextFilter>;

class TableFilterConditionsDialog : public QDialog {
    Q_OBJECT
public:
    TableFilterConditionsDialog(const QString& column, const QString& filter_kind,
                                const FilterOperatorOptions& operator_options, const QString& initial_operator,
                                const std::vector<TableFilterCondition>& existing_conditions = {},
                                const QString& logic = FILTER_LOGIC_AND, QWidget* parent = nullptr,
                                const QStringList& text_choices = {});

    QString logic() const;
    // One normalised condition per row, in row order; raises InvalidValueError only for
    // a row that OK would not accept.
    std::vector<TableFilterCondition> conditions() const;
    std::vector<TableNumberFilter> number_conditions() const;
    std::vector<TableTextFilter> text_conditions() const;

    void _add_row(const QString& operator_, const QVariant& value = {},
                  std::optional<double> second_value = std::nullopt);
    void _remove_row(detail::FilterConditionRow* row);
    void _update_state();

    QString column;
    QString filter_kind;
    FilterOperatorOptions operator_options;
    QString initial_operator;
    QStringList text_choices;
    std::vector<detail::FilterConditionRow*> rows;
    QComboBox* logic_combo = nullptr;
    QVBoxLayout* rows_layout = nullptr;
    QPushButton* add_button = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

}  // namespace varonite
