#pragma once
// Column filters of the sample table: one to three number or text conditions per
// column, combined by "and" or "or", valid-numeric-only columns, their stored form,
// and the row filtering that applies them with thresholds taken from reference rows.
//
// Rows are of any kind: every cell is read through a resolver the caller supplies,
// which gives a QVariant (invalid for no value, a text, an integer, a double or a
// bool). The filters never look inside a row.

#include "core/ordered_map.h"
#include "core/record.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace varonite {

// --- operators and limits -------------------------------------------------------------
inline const QString FILTER_EQUAL = QStringLiteral("equal");
inline const QString FILTER_NOT_EQUAL = QStringLiteral("not_equal");
inline const QString FILTER_GREATER_THAN = QStringLiteral("greater_than");
inline const QString FILTER_LESS_THAN = QStringLiteral("less_than");
inline const QString FILTER_BETWEEN = QStringLiteral("between");
inline const QString FILTER_TOP_10 = QStringLiteral("top_10");
inline const QString FILTER_BOTTOM_10 = QStringLiteral("bottom_10");
inline const QString FILTER_ABOVE_AVERAGE = QStringLiteral("above_average");
inline const QString FILTER_BELOW_AVERAGE = QStringLiteral("below_average");
inline const QString FILTER_IS_EMPTY = QStringLiteral("is_empty");
inline const QString FILTER_IS_NOT_EMPTY = QStringLiteral("is_not_empty");
inline const QString FILTER_TEXT_EQUAL = QStringLiteral("text_equal");
inline const QString FILTER_TEXT_NOT_EQUAL = QStringLiteral("text_not_equal");
inline const QString FILTER_TEXT_STARTS_WITH = QStringLiteral("text_starts_with");
inline const QString FILTER_TEXT_ENDS_WITH = QStringLiteral("text_ends_with");
inline const QString FILTER_TEXT_CONTAINS = QStringLiteral("text_contains");
inline const QString FILTER_TEXT_NOT_CONTAINS = QStringLiteral("text_not_contains");

inline const QString FILTER_LOGIC_AND = QStringLiteral("and");
inline const QString FILTER_LOGIC_OR = QStringLiteral("or");

inline constexpr int MAX_COLUMN_FILTER_CONDITIONS = 3;
inline constexpr int MAX_TEXT_FILTER_CHOICES = 1000;

const QStringList& value_operators();    // equal, not_equal, greater_than, less_than
const QStringList& dynamic_operators();  // top_10, bottom_10, above_average, below_average
const QStringList& empty_operators();    // is_empty, is_not_empty
const QStringList& table_number_filter_operators();  // the 11 number operators
const QStringList& table_text_filter_operators();    // the 6 text operators and the 2 empty tests
const QStringList& filter_logics();                  // and, or

// The one test of what counts as a number: an integer or a floating-point value other
// than a bool, finite only. A text never is a number, even when it reads as one.
std::optional<double> finite_number_or_none(const QVariant& value);
std::optional<double> finite_number_or_none(const Record& value);
inline std::optional<double> finite_number_or_none(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// --- condition records ------------------------------------------------------------------
struct TableNumberFilter {
    QString column;
    QString operator_;
    std::optional<double> value;
    std::optional<double> second_value;

    // A clean copy; raises InvalidValueError with the condition's message.
    TableNumberFilter normalized() const;
    // Writes the normalised condition; raises as normalized() does.
    Record to_dict() const;
    // No value for anything that is not a usable condition.
    static std::optional<TableNumberFilter> from_dict(const Record& data);

    bool operator==(const TableNumberFilter&) const = default;
};

struct TableTextFilter {
    QString column;
    QString operator_;
    std::optional<QString> value;

    TableTextFilter normalized() const;
    Record to_dict() const;
    static std::optional<TableTextFilter> from_dict(const Record& data);

    bool operator==(const TableTextFilter&) const = default;
};

// --- the configuration of one table ------------------------------------------------------------
// Edited in place by the table's header menu; every reader works from normalized().
struct TableFilterConfig {
    OrderedMap<QString, TableNumberFilter> rules;
    QSet<QString> valid_numeric_columns;
    OrderedMap<QString, TableTextFilter> text_rules;
    OrderedMap<QString, std::vector<TableNumberFilter>> additional_rules;
    OrderedMap<QString, std::vector<TableTextFilter>> additional_text_rules;
    OrderedMap<QString, QString> column_logics;

    // Drops invalid conditions silently; never raises.
    TableFilterConfig normalized() const;
    TableFilterConfig copy() const { return normalized(); }

    // These four raise InvalidValueError and then leave the configuration unchanged.
    void set_rule(const TableNumberFilter& rule);
    void set_text_rule(const TableTextFilter& rule);
    void set_number_conditions(const std::vector<TableNumberFilter>& conditions,
                               const QString& logic = FILTER_LOGIC_AND);
    void set_text_conditions(const std::vector<TableTextFilter>& conditions, const QString& logic = FILTER_LOGIC_AND);

    // Column names are looked up exactly (no trimming).
    std::vector<TableNumberFilter> number_conditions(const QString& column) const;
    std::vector<TableTextFilter> text_conditions(const QString& column) const;
    QString logic_for_column(const QString& column) const;

    // Each returns true exactly when it changed the configuration.
    bool remove_rule(const QString& column);
    bool remove_text_rule(const QString& column);
    bool set_valid_numeric_only(const QString& column, bool enabled);
    bool remove_column(const QString& column);
    bool clear();

    bool has_filters() const;
    bool column_has_filter(const QString& column) const;

    // Stored form: "number_groups", "valid_numeric_columns" and, when any, "text_groups".
    Record to_dict() const;
    // Lenient: skips what it cannot use and returns a normalised configuration. Raises
    // WrongTypeError only for a group whose "conditions" is a number, a bool or null.
    static TableFilterConfig from_dict(const Record& data);

    bool operator==(const TableFilterConfig& other) const;
};

// --- cells ------------------------------------------------------------------------------
// No value, NaN or an infinite number, or a text that is blank after trimming.
bool table_value_is_empty(const QVariant& value);
// Texts unchanged, integers in digits, doubles in shortest round-trip form ("12.0",
// "1e-05"), bools as "True"/"False".
QString table_value_text(const QVariant& value);

// Cell-level tests of normalised conditions; rows come in through the resolvers below.
bool number_cell_matches(const QVariant& cell, const TableNumberFilter& rule, std::optional<double> threshold);
bool text_cell_matches(const QVariant& cell, const TableTextFilter& rule);
// The threshold of a dynamic operator over the numeric reference values; no value for
// any other operator or without values.
std::optional<double> dynamic_threshold_of_values(const QString& operator_, std::vector<double> values);
bool condition_group_matches(const std::vector<bool>& results, const QString& logic);

// --- rows through an index-based resolver --------------------------------------------------------
using RowCellResolver = std::function<QVariant(qsizetype row, const QString& column)>;

struct TableRowSource {
    qsizetype count = 0;
    RowCellResolver cell;
};

struct FilterRowIndexOptions {
    // Reference rows for the dynamic thresholds; the filtered rows when absent.
    const TableRowSource* reference_rows = nullptr;
    // Only filters on these columns take part when given.
    const QSet<QString>* available_columns = nullptr;
};

// Indices of the rows that pass, in input order.
std::vector<qsizetype> filter_table_row_indices(const TableRowSource& rows, const TableFilterConfig& config,
                                                const FilterRowIndexOptions& options = {});

// The distinct trimmed texts of a column (case and surrounding blanks merged, the first
// form met kept), sorted with accented letters beside their base letters; at most
// `limit` (clamped to 0..MAX_TEXT_FILTER_CHOICES).
QStringList distinct_text_filter_values_of(const TableRowSource& rows, const QString& column,
                                           long long limit = MAX_TEXT_FILTER_CHOICES);

// --- rows of any kind -----------------------------------------------------------------------------
template <typename Row>
using ValueResolver = std::function<QVariant(const Row& row, const QString& column)>;

template <typename Row>
struct FilterRowsOptions {
    const std::vector<Row>* reference_rows = nullptr;
    std::optional<QSet<QString>> available_columns;
};

template <typename Row>
std::vector<Row> filter_table_rows(const std::vector<Row>& rows, const TableFilterConfig& config,
                                   const ValueResolver<Row>& resolver, const FilterRowsOptions<Row>& options = {})
{
    const TableRowSource source{static_cast<qsizetype>(rows.size()),
                                [&](qsizetype i, const QString& c) { return resolver(rows[size_t(i)], c); }};
    std::optional<TableRowSource> reference;
    if (options.reference_rows) {
        const std::vector<Row>& ref = *options.reference_rows;
        reference = TableRowSource{static_cast<qsizetype>(ref.size()),
                                   [&](qsizetype i, const QString& c) { return resolver(ref[size_t(i)], c); }};
    }
    FilterRowIndexOptions index_options;
    index_options.reference_rows = reference ? &*reference : nullptr;
    index_options.available_columns = options.available_columns ? &*options.available_columns : nullptr;
    std::vector<Row> result;
    for (qsizetype i : filter_table_row_indices(source, config, index_options)) result.push_back(rows[size_t(i)]);
    return result;
}

template <typename Row>
std::optional<double> dynamic_threshold(const TableNumberFilter& rule, const std::vector<Row>& rows,
                                        const ValueResolver<Row>& resolver)
{
    std::vector<double> values;
    for (const Row& row : rows)
        if (auto v = finite_number_or_none(resolver(row, rule.column))) values.push_back(*v);
    return dynamic_threshold_of_values(rule.operator_, std::move(values));
}

template <typename Row>
bool number_filter_matches(const Row& row, const TableNumberFilter& rule, const ValueResolver<Row>& resolver,
                           std::optional<double> threshold)
{
    return number_cell_matches(resolver(row, rule.column), rule, threshold);
}

template <typename Row>
bool text_filter_matches(const Row& row, const TableTextFilter& rule, const ValueResolver<Row>& resolver)
{
    return text_cell_matches(resolver(row, rule.column), rule);
}

template <typename Row>
QStringList distinct_text_filter_values(const std::vector<Row>& rows, const QString& column,
                                        const ValueResolver<Row>& resolver, long long limit = MAX_TEXT_FILTER_CHOICES)
{
    const TableRowSource source{static_cast<qsizetype>(rows.size()),
                                [&](qsizetype i, const QString& c) { return resolver(rows[size_t(i)], c); }};
    return distinct_text_filter_values_of(source, column, limit);
}

}  // namespace varonite
