/*
 * Keeps the filter conditions of table columns, converts them to and from records, and picks the
 * rows that meet them. The setters throw on an invalid condition, while normalized and the readers
 * of stored data drop it. Both keep a column to either number or text conditions, with its first
 * condition in one map, further ones in a second and the joining logic in a third. For filtering,
 * a normalised copy is compiled once, with operators parsed and thresholds worked out, and each
 * row is then tested against it. Conditions within a column follow its logic, and a row must pass
 * every column that takes part.
 */
#include "core/table_filters.h"

#include "core/compensated_sum.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QHash>
#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace varonite {

const QStringList& value_operators()
{
    static const QStringList names{FILTER_EQUAL, FILTER_NOT_EQUAL, FILTER_GREATER_THAN, FILTER_LESS_THAN};
    return names;
}

const QStringList& dynamic_operators()
{
    static const QStringList names{FILTER_TOP_10, FILTER_BOTTOM_10, FILTER_ABOVE_AVERAGE, FILTER_BELOW_AVERAGE};
    return names;
}

const QStringList& empty_operators()
{
    static const QStringList names{FILTER_IS_EMPTY, FILTER_IS_NOT_EMPTY};
    return names;
}

const QStringList& table_number_filter_operators()
{
    // FILTER_BETWEEN stands outside value_operators because it needs two values, so normalized
    // checks it on its own.
    static const QStringList names = value_operators() + QStringList{FILTER_BETWEEN} + dynamic_operators() +
                                     empty_operators();
    return names;
}

const QStringList& table_text_filter_operators()
{
    // The two empty operators are in this list and in the number list, so the operator alone does
    // not tell the kind of a condition.
    static const QStringList names{FILTER_TEXT_EQUAL,    FILTER_TEXT_NOT_EQUAL,     FILTER_TEXT_STARTS_WITH,
                                   FILTER_TEXT_ENDS_WITH, FILTER_TEXT_CONTAINS,     FILTER_TEXT_NOT_CONTAINS,
                                   FILTER_IS_EMPTY,       FILTER_IS_NOT_EMPTY};
    return names;
}

const QStringList& filter_logics()
{
    static const QStringList names{FILTER_LOGIC_AND, FILTER_LOGIC_OR};
    return names;
}

namespace {

enum class NumberKind { None, Integer, Unsigned, Floating };

NumberKind number_kind(const QVariant& value)
{
    // A bool and a text such as "12" both end up as None, so neither is ever compared as a number.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: return NumberKind::Integer;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: return NumberKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float: return NumberKind::Floating;
    default: return NumberKind::None;
    }
}

// The match is exact, without trimming or case folding, and any other text counts as
// FILTER_LOGIC_AND.
QString normalized_logic(const QString& logic) { return filter_logics().contains(logic) ? logic : FILTER_LOGIC_AND; }

}  // namespace

std::optional<double> finite_number_or_none(const QVariant& value)
{
    const NumberKind kind = number_kind(value);
    if (kind == NumberKind::None) return std::nullopt;
    // Unsigned values have a path of their own because one above the signed 64-bit range would not
    // survive toLongLong. Integers beyond 2^53 may be rounded in the double, so very large
    // neighbours can compare equal.
    const double number = kind == NumberKind::Unsigned ? static_cast<double>(value.toULongLong())
                          : kind == NumberKind::Integer ? static_cast<double>(value.toLongLong())
                                                        : value.toDouble();
    // NaN and infinity read as no number. They therefore fail every numeric comparison and stay
    // out of averages and top-ten limits.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<double> finite_number_or_none(const Record& value)
{
    if (!value.is_number()) return std::nullopt;  // bools are their own kind in a Record
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// --- conditions ------------------------------------------------------------------------------

TableNumberFilter TableNumberFilter::normalized() const
{
    // Works on copies and leaves the condition itself unchanged. A blank column or an operator
    // outside the number list throws; try_normalized turns that into a dropped condition.
    const QString col = trim_text(column);
    const QString op = trim_text(operator_);
    if (col.isEmpty() || !table_number_filter_operators().contains(op))
        throw InvalidValueError(QStringLiteral("Invalid table number filter"));
    std::optional<double> first = finite_number_or_none(value);
    std::optional<double> second = finite_number_or_none(second_value);
    if (value_operators().contains(op) && !first)
        throw InvalidValueError(op + QStringLiteral(" requires one finite value"));
    if (op == FILTER_BETWEEN) {
        if (!first || !second) throw InvalidValueError(QStringLiteral("between requires two finite values"));
        // number_matches expects the lower limit first, so between 8 and 3 is kept as 3 and 8. In
        // the wrong order no number could match.
        if (*second < *first) std::swap(first, second);
    }
    // These operators take no value from the condition. Clearing both keeps unused numbers out of
    // the stored form and out of comparisons between configurations.
    if (dynamic_operators().contains(op) || empty_operators().contains(op)) {
        first.reset();
        second.reset();
    }
    return TableNumberFilter{col, op, first, second};
}

TableTextFilter TableTextFilter::normalized() const
{
    const QString col = trim_text(column);
    const QString op = trim_text(operator_);
    const QString text = trim_text(value.value_or(QString()));
    if (col.isEmpty() || !table_text_filter_operators().contains(op))
        throw InvalidValueError(QStringLiteral("Invalid table text filter"));
    // An empty test drops any value it was given. The other operators need text left after
    // trimming, since every text contains and starts with the empty one. The value keeps its case
    // here; folding waits until the condition is matched.
    const bool empty_test = empty_operators().contains(op);
    if (!empty_test && text.isEmpty()) throw InvalidValueError(QStringLiteral("Text filter requires a value"));
    return TableTextFilter{col, op, empty_test ? std::nullopt : std::optional<QString>(text)};
}

// --- configuration --------------------------------------------------------------------------------

namespace {

template <typename Filter>
std::optional<Filter> try_normalized(const Filter& filter)
{
    // Only the two errors that mark bad conditions become "no value"; any other exception passes
    // through.
    try {
        return filter.normalized();
    } catch (const InvalidValueError&) {
        return std::nullopt;
    } catch (const WrongTypeError&) {
        return std::nullopt;
    }
}

// Further conditions of the columns in `first`: at most two stored ones are looked at.
template <typename Filter, typename FirstMap>
OrderedMap<QString, std::vector<Filter>> normalized_additional(const OrderedMap<QString, std::vector<Filter>>& stored,
                                                               const FirstMap& first)
{
    OrderedMap<QString, std::vector<Filter>> result;
    for (const auto& [key, conditions] : stored) {
        // Further conditions never stand alone: when the first condition of a column was dropped,
        // these go with it.
        if (!first.contains(key)) continue;
        std::vector<Filter> kept;
        // The limit counts stored conditions, not valid ones. With three stored here and the first
        // of them invalid, the third is still not looked at.
        const size_t looked_at = std::min<size_t>(conditions.size(), MAX_COLUMN_FILTER_CONDITIONS - 1);
        for (size_t i = 0; i < looked_at; ++i) {
            auto clean = try_normalized(conditions[i]);
            // number_conditions and text_conditions look up by key, so a condition naming another
            // column would be applied to the wrong one.
            if (clean && clean->column == key) kept.push_back(*clean);
        }
        // An empty list is left out, so that a column whose further conditions were all dropped
        // equals one that never had any.
        if (!kept.empty()) result.insert_or_assign(key, std::move(kept));
    }
    return result;
}

template <typename Map>
void erase_key(Map& map, const QString& key)
{
    map.erase(key);
}

}  // namespace

TableFilterConfig TableFilterConfig::normalized() const
{
    TableFilterConfig result;
    // Rules are filed under their own trimmed column, not under the stored key. Two entries that
    // trim to the same column leave only the later one.
    for (const auto& [key, rule] : rules)
        if (auto clean = try_normalized(rule)) result.rules.insert_or_assign(clean->column, *clean);
    // Has to follow the loop above, because result.rules decides which columns may keep further
    // conditions.
    result.additional_rules = normalized_additional(additional_rules, result.rules);
    for (const QString& name : valid_numeric_columns) {
        const QString trimmed = trim_text(name);
        if (!trimmed.isEmpty()) result.valid_numeric_columns.insert(trimmed);
    }
    // Text conditions win over number conditions on the same column. This loop runs after the
    // number rules and the valid-numeric marks are filled in, because it takes them out again.
    for (const auto& [key, rule] : text_rules) {
        auto clean = try_normalized(rule);
        if (!clean) continue;
        result.text_rules.insert_or_assign(clean->column, *clean);
        erase_key(result.rules, clean->column);
        erase_key(result.additional_rules, clean->column);
        result.valid_numeric_columns.remove(clean->column);
    }
    result.additional_text_rules = normalized_additional(additional_text_rules, result.text_rules);
    // A logic without conditions has nothing to join, so it is dropped. A valid-numeric mark alone
    // does not keep it.
    for (const auto& [key, logic] : column_logics)
        if (result.rules.contains(key) || result.text_rules.contains(key))
            result.column_logics.insert_or_assign(key, normalized_logic(logic));
    return result;
}

// Replaces whatever conditions the column had, of either kind and further ones included, and sets
// its logic back to FILTER_LOGIC_AND. set_text_rule does the same and also takes away the
// valid-numeric mark.
void TableFilterConfig::set_rule(const TableNumberFilter& rule) { set_number_conditions({rule}, FILTER_LOGIC_AND); }

void TableFilterConfig::set_text_rule(const TableTextFilter& rule) { set_text_conditions({rule}, FILTER_LOGIC_AND); }

namespace {

// Invalid conditions throw here, before the setters touch a map, so a rejected call leaves the
// configuration as it was.
template <typename Filter>
std::vector<Filter> checked_conditions(const std::vector<Filter>& conditions, const QString& count_message,
                                       const QString& column_message)
{
    std::vector<Filter> clean;
    clean.reserve(conditions.size());
    // Normalising comes before the column comparison, so conditions on "A" and " A " count as one
    // column.
    for (const Filter& condition : conditions) clean.push_back(condition.normalized());
    // This test also guards the call of front below, which needs at least one condition.
    if (clean.empty() || clean.size() > size_t(MAX_COLUMN_FILTER_CONDITIONS)) throw InvalidValueError(count_message);
    for (const Filter& condition : clean)
        if (condition.column != clean.front().column) throw InvalidValueError(column_message);
    return clean;
}

}  // namespace

void TableFilterConfig::set_number_conditions(const std::vector<TableNumberFilter>& conditions, const QString& logic)
{
    std::vector<TableNumberFilter> clean =
        checked_conditions(conditions, QStringLiteral("A numeric column requires one to three conditions"),
                           QStringLiteral("All numeric conditions must target the same column"));
    const QString column = clean.front().column;
    // A column holds one kind of condition at a time, so its text conditions go. The valid-numeric
    // mark stays, as it can be combined with number conditions.
    erase_key(text_rules, column);
    erase_key(additional_text_rules, column);
    rules.insert_or_assign(column, clean.front());
    // With a single condition, the earlier further ones must be erased, or number_conditions would
    // append them to the new one.
    if (clean.size() > 1)
        additional_rules.insert_or_assign(column, std::vector<TableNumberFilter>(clean.begin() + 1, clean.end()));
    else
        erase_key(additional_rules, column);
    column_logics.insert_or_assign(column, normalized_logic(logic));
}

void TableFilterConfig::set_text_conditions(const std::vector<TableTextFilter>& conditions, const QString& logic)
{
    std::vector<TableTextFilter> clean =
        checked_conditions(conditions, QStringLiteral("A text column requires one to three conditions"),
                           QStringLiteral("All text conditions must target the same column"));
    const QString column = clean.front().column;
    erase_key(rules, column);
    erase_key(additional_rules, column);
    // normalized would drop the mark beside a text condition anyway; removing it here keeps the
    // live configuration in line with its normalised form.
    valid_numeric_columns.remove(column);
    text_rules.insert_or_assign(column, clean.front());
    if (clean.size() > 1)
        additional_text_rules.insert_or_assign(column, std::vector<TableTextFilter>(clean.begin() + 1, clean.end()));
    else
        erase_key(additional_text_rules, column);
    column_logics.insert_or_assign(column, normalized_logic(logic));
}

std::vector<TableNumberFilter> TableFilterConfig::number_conditions(const QString& column) const
{
    auto first = rules.find(column);
    // Without a first condition the answer is empty, even if further ones are stored for the
    // column.
    if (first == rules.end()) return {};
    std::vector<TableNumberFilter> result{first->second};
    if (auto more = additional_rules.find(column); more != additional_rules.end())
        result.insert(result.end(), more->second.begin(), more->second.end());
    return result;
}

std::vector<TableTextFilter> TableFilterConfig::text_conditions(const QString& column) const
{
    auto first = text_rules.find(column);
    if (first == text_rules.end()) return {};
    std::vector<TableTextFilter> result{first->second};
    if (auto more = additional_text_rules.find(column); more != additional_text_rules.end())
        result.insert(result.end(), more->second.begin(), more->second.end());
    return result;
}

QString TableFilterConfig::logic_for_column(const QString& column) const
{
    auto it = column_logics.find(column);
    // A column without a stored logic uses FILTER_LOGIC_AND, and so does one whose stored text is
    // unknown.
    return it == column_logics.end() ? FILTER_LOGIC_AND : normalized_logic(it->second);
}

bool TableFilterConfig::remove_rule(const QString& column)
{
    // `column` must be the trimmed name under which the maps hold it; unlike
    // set_valid_numeric_only, this method does not trim. The result tells whether a number rule
    // was there before the erasing.
    const bool had = rules.contains(column);
    erase_key(rules, column);
    erase_key(additional_rules, column);
    // Both kinds of condition share one logic entry per column, so it stays while a text rule
    // still uses it.
    if (!text_rules.contains(column)) erase_key(column_logics, column);
    return had;
}

bool TableFilterConfig::remove_text_rule(const QString& column)
{
    const bool had = text_rules.contains(column);
    erase_key(text_rules, column);
    erase_key(additional_text_rules, column);
    // The same rule from the other side: a remaining number rule keeps the logic.
    if (!rules.contains(column)) erase_key(column_logics, column);
    return had;
}

bool TableFilterConfig::set_valid_numeric_only(const QString& column, bool enabled)
{
    // The result tells whether the set changed, so marking a marked column or unmarking an
    // unmarked one gives false. A mark set beside text conditions is accepted here, but normalized
    // drops it.
    const QString name = trim_text(column);
    if (name.isEmpty()) return false;
    if (enabled) {
        if (valid_numeric_columns.contains(name)) return false;
        valid_numeric_columns.insert(name);
        return true;
    }
    return valid_numeric_columns.remove(name);
}

bool TableFilterConfig::remove_column(const QString& column)
{
    // What was present has to be read before the erasing below. A leftover logic alone does not
    // count as something removed.
    const bool had_number = rules.contains(column);
    const bool had_text = text_rules.contains(column);
    const bool had_mark = valid_numeric_columns.remove(column);
    erase_key(rules, column);
    erase_key(additional_rules, column);
    erase_key(text_rules, column);
    erase_key(additional_text_rules, column);
    erase_key(column_logics, column);
    return had_number || had_text || had_mark;
}

bool TableFilterConfig::clear()
{
    // Tells the caller whether anything changed. Entries that has_filters does not look at, such
    // as a lone logic, stay in place when it gives false.
    if (!has_filters()) return false;
    *this = TableFilterConfig{};
    return true;
}

bool TableFilterConfig::has_filters() const
{
    // The further conditions need no look, because they have no effect without a first one.
    return !rules.empty() || !valid_numeric_columns.isEmpty() || !text_rules.empty();
}

bool TableFilterConfig::column_has_filter(const QString& column) const
{
    return rules.contains(column) || valid_numeric_columns.contains(column) || text_rules.contains(column);
}

namespace {

// Map equality whatever the order of the entries.
template <typename V>
bool same_entries(const OrderedMap<QString, V>& a, const OrderedMap<QString, V>& b)
{
    // Keys are unique, so with equal sizes it is enough to find every entry of `a` in `b`; no
    // second pass the other way is needed.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !(it->second == value)) return false;
    }
    return true;
}

}  // namespace

bool TableFilterConfig::operator==(const TableFilterConfig& other) const
{
    // The logic counts as well: two configurations with the same single condition differ when one
    // says FILTER_LOGIC_OR, although both let the same rows through.
    return same_entries(rules, other.rules) && valid_numeric_columns == other.valid_numeric_columns &&
           same_entries(text_rules, other.text_rules) && same_entries(additional_rules, other.additional_rules) &&
           same_entries(additional_text_rules, other.additional_text_rules) &&
           same_entries(column_logics, other.column_logics);
}

// --- stored form ----------------------------------------------------------------------------------

Record TableNumberFilter::to_dict() const
{
    // An invalid condition throws here rather than being stored. TableFilterConfig::to_dict calls
    // this only on conditions that have already been normalised.
    const TableNumberFilter clean = normalized();
    Record out = Record::object();
    out["column"] = clean.column;
    out["operator"] = clean.operator_;
    // An absent value leaves its key out instead of writing null.
    if (clean.value) out["value"] = *clean.value;
    if (clean.second_value) out["second_value"] = *clean.second_value;
    return out;
}

Record TableTextFilter::to_dict() const
{
    const TableTextFilter clean = normalized();
    Record out = Record::object();
    out["column"] = clean.column;
    out["operator"] = clean.operator_;
    if (clean.value) out["value"] = *clean.value;
    return out;
}

namespace {

QString text_of_key(const Record& data, const char* key, const QString& missing = QString())
{
    // A stored value of another kind goes through to_text; `missing` is used only when the key is
    // absent.
    const Record* value = record_find(data, key);
    return value ? to_text(*value) : missing;
}

QStringList sorted_code_point(QStringList names)
{
    // Sorting makes the stored form independent of the order in which columns were added. Code
    // point order differs from QString's own, which compares UTF-16 units, once characters beyond
    // U+FFFF occur.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return names;
}

}  // namespace

std::optional<TableNumberFilter> TableNumberFilter::from_dict(const Record& data)
{
    if (!data.is_object()) return std::nullopt;
    TableNumberFilter filter{text_of_key(data, "column"), text_of_key(data, "operator"), std::nullopt, std::nullopt};
    if (const Record* v = record_find(data, "value")) filter.value = finite_number_or_none(*v);
    if (const Record* v = record_find(data, "second_value")) filter.second_value = finite_number_or_none(*v);
    // A stored value that is not a finite number reads as no value; a value operator
    // then fails its normalisation and the condition is dropped.
    return try_normalized(filter);
}

std::optional<TableTextFilter> TableTextFilter::from_dict(const Record& data)
{
    if (!data.is_object()) return std::nullopt;
    std::optional<QString> value;
    // A null value reads as no value, but a number or a bool rejects the whole condition. The
    // number filter is different: there an unusable value only counts as missing.
    if (const Record* v = record_find(data, "value"); v && !v->is_null()) {
        if (!v->is_string()) return std::nullopt;
        value = record_string(*v);
    }
    TableTextFilter filter{text_of_key(data, "column"), text_of_key(data, "operator"), value};
    return try_normalized(filter);
}

Record TableFilterConfig::to_dict() const
{
    // Stores a normalised copy, so invalid conditions disappear from the output without an error.
    const TableFilterConfig clean = normalized();
    Record out = Record::object();
    Record number_groups = Record::array();
    QStringList number_columns;
    for (const auto& [column, rule] : clean.rules) number_columns.append(column);
    for (const QString& column : sorted_code_point(number_columns)) {
        Record group = Record::object();
        group["column"] = column;
        group["logic"] = clean.logic_for_column(column);
        Record conditions = Record::array();
        for (const TableNumberFilter& c : clean.number_conditions(column)) conditions.push_back(c.to_dict());
        group["conditions"] = std::move(conditions);
        number_groups.push_back(std::move(group));
    }
    out["number_groups"] = std::move(number_groups);
    Record valid = Record::array();
    // A QSet has no fixed order, so without sorting the same configuration could be written
    // differently from one run to the next.
    for (const QString& column : sorted_code_point(QStringList(clean.valid_numeric_columns.begin(),
                                                               clean.valid_numeric_columns.end())))
        valid.push_back(column);
    out["valid_numeric_columns"] = std::move(valid);
    // text_groups is written only when there are text conditions, while number_groups and
    // valid_numeric_columns are written even when empty. An empty number_groups still counts as
    // the grouped form on reading, so a "rules" list beside it would be ignored.
    if (!clean.text_rules.empty()) {
        Record text_groups = Record::array();
        QStringList text_columns;
        for (const auto& [column, rule] : clean.text_rules) text_columns.append(column);
        for (const QString& column : sorted_code_point(text_columns)) {
            Record group = Record::object();
            group["column"] = column;
            group["logic"] = clean.logic_for_column(column);
            Record conditions = Record::array();
            for (const TableTextFilter& c : clean.text_conditions(column)) conditions.push_back(c.to_dict());
            group["conditions"] = std::move(conditions);
            text_groups.push_back(std::move(group));
        }
        out["text_groups"] = std::move(text_groups);
    }
    return out;
}

namespace {

// The conditions of one stored group. A list is walked; a text or a map yields nothing;
// a number, a bool or null cannot be walked and is an error of the whole record.
template <typename Filter>
std::vector<Filter> stored_group_conditions(const Record& group)
{
    std::vector<Filter> result;
    const Record* conditions = record_find(group, "conditions");
    // A group without conditions gives an empty list, which the setters refuse, so the group is
    // dropped later on.
    if (!conditions) return result;
    if (conditions->is_array()) {
        for (const Record& item : *conditions)
            if (auto filter = Filter::from_dict(item)) result.push_back(*filter);
        return result;
    }
    if (conditions->is_string() || conditions->is_object()) return result;
    throw WrongTypeError(QStringLiteral("filter conditions must be a list, not ") + record_kind_name(*conditions));
}

template <typename Filter, typename SetGroup, typename SetOne>
void read_stored_conditions(const Record& data, const char* groups_key, const char* flat_key, SetGroup set_group,
                            SetOne set_one)
{
    const Record* groups = record_find(data, groups_key);
    // The grouped form takes precedence: once its key holds a list, the flat list is not read,
    // even if no group in it is usable.
    if (groups && groups->is_array()) {
        for (const Record& group : *groups) {
            if (!group.is_object()) continue;
            // This call stands outside the try block, so conditions that cannot be walked end the
            // whole read, while an error from the setter costs just this group.
            std::vector<Filter> conditions = stored_group_conditions<Filter>(group);
            const QString logic = text_of_key(group, "logic", FILTER_LOGIC_AND);
            // A group is taken or dropped as a whole. One with four valid conditions exceeds the
            // limit and is lost, whereas normalized cuts a long list short.
            try {
                set_group(conditions, logic);
            } catch (const InvalidValueError&) {
            } catch (const WrongTypeError&) {
            }
        }
        return;
    }
    const Record* flat = record_find(data, flat_key);
    if (!flat || !flat->is_array()) return;
    // The flat form has one condition per entry, and each replaces the conditions its column had,
    // so the last entry for a column stays.
    for (const Record& item : *flat)
        if (auto filter = Filter::from_dict(item)) set_one(*filter);
}

}  // namespace

TableFilterConfig TableFilterConfig::from_dict(const Record& data)
{
    TableFilterConfig config;
    // Anything but an object gives a configuration without filters.
    if (!data.is_object()) return config;
    read_stored_conditions<TableNumberFilter>(
        data, "number_groups", "rules",
        [&](const std::vector<TableNumberFilter>& c, const QString& logic) { config.set_number_conditions(c, logic); },
        [&](const TableNumberFilter& rule) { config.set_rule(rule); });
    QSet<QString> valid;
    if (const Record* columns = record_find(data, "valid_numeric_columns"); columns && columns->is_array())
        for (const Record& item : *columns) {
            if (!item.is_string()) continue;
            const QString name = trim_text(record_string(item));
            if (!name.isEmpty()) valid.insert(name);
        }
    // Number groups, marks and text groups are read in this order on purpose of precedence: a text
    // group then removes the number conditions and the mark of its column.
    config.valid_numeric_columns = valid;
    read_stored_conditions<TableTextFilter>(
        data, "text_groups", "text_rules",
        [&](const std::vector<TableTextFilter>& c, const QString& logic) { config.set_text_conditions(c, logic); },
        [&](const TableTextFilter& rule) { config.set_text_rule(rule); });
    return config.normalized();
}

// --- cells ------------------------------------------------------------------------------------------

bool table_value_is_empty(const QVariant& value)
{
    if (!value.isValid()) return true;
    // A bool is never empty, not even false.
    if (value.typeId() == QMetaType::Bool) return false;
    // Among numbers, only NaN and infinity are empty; zero is a value.
    if (number_kind(value) != NumberKind::None) return !finite_number_or_none(value).has_value();
    if (value.typeId() == QMetaType::QString) return is_blank(value.toString());
    return false;
}

QString table_value_text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return bool_text(value.toBool());
    default: break;
    }
    switch (number_kind(value)) {
    case NumberKind::Integer: return QString::number(value.toLongLong());
    case NumberKind::Unsigned: return QString::number(value.toULongLong());
    // Text conditions on a floating cell are compared with this text, so its format decides what
    // "equals" or "ends with" can match.
    case NumberKind::Floating: return repr_double(value.toDouble());
    case NumberKind::None: break;
    }
    if (!value.isValid()) return none_text();
    // A type that QVariant cannot turn into text gives an empty text, which text_matches treats as
    // no match.
    return value.toString();
}

bool condition_group_matches(const std::vector<bool>& results, const QString& logic)
{
    // No results means no restriction. As in group_passes, any logic other than FILTER_LOGIC_OR
    // requires all of them.
    if (results.empty()) return true;
    if (logic == FILTER_LOGIC_OR) return std::find(results.begin(), results.end(), true) != results.end();
    return std::find(results.begin(), results.end(), false) == results.end();
}

std::optional<double> dynamic_threshold_of_values(const QString& op, std::vector<double> values)
{
    // Without values there is no limit, and the caller's condition then matches nothing. The test
    // also protects the division and the subtraction of one below.
    if (values.empty()) return std::nullopt;
    if (op == FILTER_ABOVE_AVERAGE || op == FILTER_BELOW_AVERAGE) {
        // The compensated sum keeps rounding errors of a long column from shifting the average,
        // which the strict comparisons in number_matches depend on.
        CompensatedSum sum;
        for (double v : values) sum.add(v);
        return sum.value() / static_cast<double>(values.size());
    }
    // The limit is the tenth value, or the last one when there are fewer. With 12 values the
    // position is 9; with 4 it is 3, so all four pass.
    const size_t position = std::min<size_t>(9, values.size() - 1);
    if (op == FILTER_TOP_10) {
        // nth_element reorders its input, which is why the values are taken as a copy. For 1 to 12
        // in descending order, position 9 holds 3, and the ten numbers from 3 up pass.
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(position), values.end(), std::greater<>());
        return values[position];
    }
    if (op == FILTER_BOTTOM_10) {
        // The same in ascending order: for 1 to 12 the limit is 10, and the numbers up to 10 pass.
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(position), values.end());
        return values[position];
    }
    return std::nullopt;
}

namespace {

// Full case folding; a text of ASCII letters only folds to its lower case, without the
// general Unicode path.
QString fold(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return casefold(text);
    QString out = text;
    // Upper and lower case letters lie 32 apart in ASCII: 'A' is 65 and 'a' is 97.
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}

// Operators in parsed form, so that the row loop compares small integers instead of texts.
enum class Op {
    Equal,
    NotEqual,
    GreaterThan,
    LessThan,
    Between,
    Top10,
    Bottom10,
    AboveAverage,
    BelowAverage,
    IsEmpty,
    IsNotEmpty,
    TextEqual,
    TextNotEqual,
    TextStartsWith,
    TextEndsWith,
    TextContains,
    TextNotContains,
    Unknown
};

Op parse_op(const QString& text)
{
    static const QHash<QString, Op> ops{
        {FILTER_EQUAL, Op::Equal},
        {FILTER_NOT_EQUAL, Op::NotEqual},
        {FILTER_GREATER_THAN, Op::GreaterThan},
        {FILTER_LESS_THAN, Op::LessThan},
        {FILTER_BETWEEN, Op::Between},
        {FILTER_TOP_10, Op::Top10},
        {FILTER_BOTTOM_10, Op::Bottom10},
        {FILTER_ABOVE_AVERAGE, Op::AboveAverage},
        {FILTER_BELOW_AVERAGE, Op::BelowAverage},
        {FILTER_IS_EMPTY, Op::IsEmpty},
        {FILTER_IS_NOT_EMPTY, Op::IsNotEmpty},
        {FILTER_TEXT_EQUAL, Op::TextEqual},
        {FILTER_TEXT_NOT_EQUAL, Op::TextNotEqual},
        {FILTER_TEXT_STARTS_WITH, Op::TextStartsWith},
        {FILTER_TEXT_ENDS_WITH, Op::TextEndsWith},
        {FILTER_TEXT_CONTAINS, Op::TextContains},
        {FILTER_TEXT_NOT_CONTAINS, Op::TextNotContains},
    };
    // A text outside the table becomes Unknown, which matches no cell in either kind of condition.
    return ops.value(text, Op::Unknown);
}

bool number_matches(const QVariant& cell, Op op, std::optional<double> value, std::optional<double> second,
                    std::optional<double> threshold)
{
    // The empty tests come first, because an empty cell has no number and would be turned away
    // below.
    if (op == Op::IsEmpty) return table_value_is_empty(cell);
    if (op == Op::IsNotEmpty) return !table_value_is_empty(cell);
    const std::optional<double> number = finite_number_or_none(cell);
    // A cell without a finite number fails every comparison, "not equal" included.
    if (!number) return false;
    const double n = *number;
    switch (op) {
    case Op::Equal: return value && n == *value;
    case Op::NotEqual: return !value || n != *value;
    case Op::GreaterThan: return value && n > *value;
    case Op::LessThan: return value && n < *value;
    // Both limits belong to the range, so 3 and 8 themselves pass between 3 and 8.
    case Op::Between: return value && second && *value <= n && n <= *second;
    // Top and bottom include the limit, so more than ten rows pass when several share the tenth
    // value. The average tests are strict: a cell equal to the average is neither above nor below.
    case Op::Top10: return threshold && n >= *threshold;
    case Op::AboveAverage: return threshold && n > *threshold;
    case Op::Bottom10: return threshold && n <= *threshold;
    case Op::BelowAverage: return threshold && n < *threshold;
    default: return false;
    }
}

// `expected` is the folded, trimmed value of the condition.
bool text_matches(const QVariant& cell, Op op, const QString& expected)
{
    if (op == Op::IsEmpty) return table_value_is_empty(cell);
    if (op == Op::IsNotEmpty) return !table_value_is_empty(cell);
    // Empty cells fail the negative operators too: a blank cell does not match "not contains".
    if (table_value_is_empty(cell)) return false;
    const QString trimmed = trim_text(table_value_text(cell));
    // Catches cells that are not empty by type but have only blank text.
    if (trimmed.isEmpty()) return false;
    // Folding both sides makes the comparison ignore case, so " Alpha " starts with "AL". Accents
    // still count here, unlike in the sort key of accent_free_key.
    const QString candidate = fold(trimmed);
    switch (op) {
    case Op::TextEqual: return candidate == expected;
    case Op::TextNotEqual: return candidate != expected;
    case Op::TextStartsWith: return candidate.startsWith(expected);
    case Op::TextEndsWith: return candidate.endsWith(expected);
    case Op::TextContains: return candidate.contains(expected);
    case Op::TextNotContains: return !candidate.contains(expected);
    default: return false;
    }
}

// The same trimming and folding as for a cell; if the two differed, equal texts could fail to
// match.
QString folded_expected(const std::optional<QString>& value) { return fold(trim_text(value.value_or(QString()))); }

}  // namespace

bool number_cell_matches(const QVariant& cell, const TableNumberFilter& rule, std::optional<double> threshold)
{
    // The rule is used as given, without normalising, so the limits of a between must already be
    // in order. A dynamic operator needs its threshold from the caller and matches nothing without
    // one.
    return number_matches(cell, parse_op(rule.operator_), rule.value, rule.second_value, threshold);
}

bool text_cell_matches(const QVariant& cell, const TableTextFilter& rule)
{
    return text_matches(cell, parse_op(rule.operator_), folded_expected(rule.value));
}

// --- rows ------------------------------------------------------------------------------------------

namespace {

// One number condition made ready for the row loop. The threshold is filled in only for dynamic
// operators.
struct CompiledNumber {
    Op op;
    std::optional<double> value;
    std::optional<double> second;
    std::optional<double> threshold;
};

// `expected` holds the trimmed and folded text, so this work is done once and not for each row.
struct CompiledText {
    Op op;
    QString expected;
};

struct NumberColumn {
    QString column;
    bool any_logic;  // "or"
    std::vector<CompiledNumber> conditions;
};

struct TextColumn {
    QString column;
    bool any_logic;
    std::vector<CompiledText> conditions;
};

template <typename Conditions, typename Test>
bool group_passes(const Conditions& conditions, bool any_logic, Test test)
{
    // Every condition of a column is evaluated, also when the outcome is settled.
    bool all = true;
    // Starting from all = true and any = false makes the first result decide both.
    bool any = false;
    for (const auto& c : conditions) {
        const bool ok = test(c);
        all = all && ok;
        any = any || ok;
    }
    return conditions.empty() || (any_logic ? any : all);
}

}  // namespace

std::vector<qsizetype> filter_table_row_indices(const TableRowSource& rows, const TableFilterConfig& config,
                                                const FilterRowIndexOptions& options)
{
    const TableFilterConfig clean = config.normalized();
    auto takes_part = [&](const QString& column) {
        // A null available_columns lets every column take part. A filter on a column that is not
        // available is left out, rather than turning away every row.
        return !options.available_columns || options.available_columns->contains(column);
    };
    QStringList valid_columns;
    for (const QString& column : clean.valid_numeric_columns)
        if (takes_part(column)) valid_columns.append(column);
    // Conditions stay empty at this point; they are added below, once the reference rows for the
    // thresholds are known.
    std::vector<NumberColumn> number_columns;
    for (const auto& [column, rule] : clean.rules)
        if (takes_part(column))
            number_columns.push_back({column, clean.logic_for_column(column) == FILTER_LOGIC_OR, {}});
    std::vector<TextColumn> text_columns;
    for (const auto& [column, rule] : clean.text_rules) {
        if (!takes_part(column)) continue;
        TextColumn compiled{column, clean.logic_for_column(column) == FILTER_LOGIC_OR, {}};
        for (const TableTextFilter& c : clean.text_conditions(column))
            compiled.conditions.push_back({parse_op(c.operator_), folded_expected(c.value)});
        text_columns.push_back(std::move(compiled));
    }

    std::vector<qsizetype> result;
    // With no filter taking part, all row indices are returned without reading a cell.
    if (valid_columns.isEmpty() && number_columns.empty() && text_columns.empty()) {
        result.resize(size_t(rows.count));
        for (qsizetype i = 0; i < rows.count; ++i) result[size_t(i)] = i;
        return result;
    }

    // Dynamic limits come from the reference rows when given, so a part of a table can be measured
    // against the whole.
    const TableRowSource& reference = options.reference_rows ? *options.reference_rows : rows;
    for (NumberColumn& column : number_columns) {
        for (const TableNumberFilter& c : clean.number_conditions(column.column)) {
            CompiledNumber compiled{parse_op(c.operator_), c.value, c.second_value, std::nullopt};
            // The threshold is taken over all reference rows, whether or not other columns would
            // filter them out. Top ten therefore means of the reference, not of the rows that
            // remain.
            if (dynamic_operators().contains(c.operator_)) {
                std::vector<double> values;
                values.reserve(size_t(reference.count));
                for (qsizetype i = 0; i < reference.count; ++i)
                    if (auto v = finite_number_or_none(reference.cell(i, column.column))) values.push_back(*v);
                compiled.threshold = dynamic_threshold_of_values(c.operator_, std::move(values));
            }
            column.conditions.push_back(compiled);
        }
    }

    // Cells are read only until a column turns the row away. Rows are visited in order, so the
    // resulting indices are ascending.
    for (qsizetype row = 0; row < rows.count; ++row) {
        bool passes = true;
        for (const QString& column : valid_columns)
            if (!finite_number_or_none(rows.cell(row, column))) {
                passes = false;
                break;
            }
        if (!passes) continue;
        for (const NumberColumn& column : number_columns) {
            // The cell is read once and shared by all conditions of the column.
            const QVariant cell = rows.cell(row, column.column);
            if (!group_passes(column.conditions, column.any_logic, [&](const CompiledNumber& c) {
                    return number_matches(cell, c.op, c.value, c.second, c.threshold);
                })) {
                passes = false;
                break;
            }
        }
        if (!passes) continue;
        for (const TextColumn& column : text_columns) {
            const QVariant cell = rows.cell(row, column.column);
            if (!group_passes(column.conditions, column.any_logic,
                              [&](const CompiledText& c) { return text_matches(cell, c.op, c.expected); })) {
                passes = false;
                break;
            }
        }
        if (passes) result.push_back(row);
    }
    return result;
}

namespace {

// The folded text decomposed by NFKD, without characters of a non-zero combining class.
QString accent_free_key(const QString& folded)
{
    bool ascii = true;
    for (QChar c : folded)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // NFKD leaves ASCII unchanged, so such a text is its own key.
    if (ascii) return folded;
    // Decomposing splits an accented letter into its base and a mark: "é" becomes "e" and U+0301,
    // and the mark, with a non-zero combining class, is left out below.
    const QString decomposed = folded.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    // Reading whole code points matters for marks beyond U+FFFF, whose class cannot be seen from
    // one half of a surrogate pair.
    CodePointReader reader(decomposed);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        if (QChar::combiningClass(c) != 0) continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

}  // namespace

QStringList distinct_text_filter_values_of(const TableRowSource& rows, const QString& column, long long limit)
{
    // A negative limit becomes zero and gives an empty list; a large one is cut to
    // MAX_TEXT_FILTER_CHOICES.
    limit = std::clamp<long long>(limit, 0, MAX_TEXT_FILTER_CHOICES);
    if (limit == 0) return {};
    struct Entry {
        QString accent_free;
        QString folded;
        QString text;
    };
    std::vector<Entry> entries;
    QSet<QString> seen;
    for (qsizetype row = 0; row < rows.count; ++row) {
        const QVariant cell = rows.cell(row, column);
        if (table_value_is_empty(cell)) continue;
        QString text = trim_text(table_value_text(cell));
        QString folded = fold(text);
        // Values that differ only in case or outer white space count once, and the spelling of the
        // first row met is the one returned: "Alpha" before "ALPHA" gives "Alpha".
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        // Initialisers in braces are evaluated from left to right, so accent_free_key reads
        // `folded` before it is moved from. Putting the fields in another order could hand it an
        // empty text.
        entries.push_back({accent_free_key(folded), std::move(folded), std::move(text)});
    }
    // Sorting without accents first puts "résumé" next to "resume", and the folded text settles
    // the tie. As folded texts are unique here, no two entries compare equal and the order is
    // fully determined.
    auto less = [](const Entry& a, const Entry& b) {
        const auto first = compare_code_points(a.accent_free, b.accent_free);
        if (first != 0) return first < 0;
        return compare_code_points(a.folded, b.folded) < 0;
    };
    const size_t keep = std::min<size_t>(entries.size(), size_t(limit));
    // The cut comes after all rows were read, so the limit keeps the first values in sorted order,
    // not the first ones met. Only that leading part is put in order.
    std::partial_sort(entries.begin(), entries.begin() + std::ptrdiff_t(keep), entries.end(), less);
    QStringList result;
    result.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i) result.append(entries[i].text);
    return result;
}

}  // namespace varonite
