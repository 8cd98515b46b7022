/*
 * Turns a Record into a number, a whole number, a text or a truth value by switching on its stored
 * type. to_text and record_repr work as a pair: lists and records go to record_repr, which sends
 * null, booleans and numbers back to to_text. The numeric conversions throw when a value does not
 * fit, with separate error types for a wrong kind, unreadable content and overflow.
 */
#include "core/value_conversions.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"

#include <cmath>
#include <limits>

namespace varonite {

QString record_kind_name(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::null: return QStringLiteral("null");
    case Record::value_t::boolean: return QStringLiteral("true or false");
    case Record::value_t::number_integer:
    case Record::value_t::number_unsigned: return QStringLiteral("a whole number");
    case Record::value_t::number_float: return QStringLiteral("a number");
    case Record::value_t::string: return QStringLiteral("a text");
    case Record::value_t::array: return QStringLiteral("a list");
    case Record::value_t::object: return QStringLiteral("a record");
    default: return QStringLiteral("a value");
    }
}

// Completes the messages thrown below, as in "A number is needed here, not a list". Whole and
// fractional numbers share one wording, unlike in record_kind_name.
QString kind_in_words(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::null: return QStringLiteral("an empty value (null)");
    case Record::value_t::boolean: return QStringLiteral("true or false");
    case Record::value_t::string: return QStringLiteral("a text");
    case Record::value_t::array: return QStringLiteral("a list");
    case Record::value_t::object: return QStringLiteral("a group of named values");
    default: return QStringLiteral("a number");
    }
}

// Texts are quoted at every depth, so a list holding the text Sr, the number 2 and null gives
// ['Sr', 2, None].
QString record_repr(const Record& value)
{
    if (value.is_string()) return quoted_text(record_string(value));
    if (value.is_array()) {
        QStringList parts;
        for (const auto& item : value) parts.append(record_repr(item));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts.append(quoted_text(QString::fromStdString(it.key())) + QStringLiteral(": ") + record_repr(it.value()));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    // Null, booleans and numbers take their wording from to_text, so they read the same alone or
    // inside a list.
    return to_text(value);
}

double to_number(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    // A double holds whole numbers exactly only up to 2^53; beyond that the result is rounded, so
    // 9007199254740993 becomes 9007199254740992.
    case Record::value_t::number_integer: return static_cast<double>(value.get<long long>());
    case Record::value_t::number_unsigned: return static_cast<double>(value.get<unsigned long long>());
    case Record::value_t::number_float: return value.get<double>();
    case Record::value_t::string: {
        const QString text = record_string(value);
        if (auto parsed = parse_number_text(text)) return *parsed;
        throw InvalidValueError(quoted_text(text) + QStringLiteral(" cannot be read as a number"));
    }
    // Null lands here too: it is refused as a wrong type and not read as 0.
    default:
        throw WrongTypeError(QStringLiteral("A number is needed here, not ") + kind_in_words(value));
    }
}

long long to_integer(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Record::value_t::number_integer: return value.get<long long>();
    case Record::value_t::number_unsigned: {
        const auto u = value.get<unsigned long long>();
        // Checked before the cast, which would otherwise turn a value above the signed maximum
        // into a negative one.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            throw OverflowError(QStringLiteral("Integer value too large: ") + QString::number(u));
        return static_cast<long long>(u);
    }
    case Record::value_t::number_float: {
        const double d = value.get<double>();
        // NaN and the infinities are refused before the cast below, whose result is undefined for
        // them.
        if (std::isnan(d)) throw InvalidValueError(
            QStringLiteral("A whole number is needed here, but the value is not a number (NaN)"));
        if (std::isinf(d)) throw OverflowError(QStringLiteral("A whole number is needed here, but the value is infinite"));
        // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        const double t = std::trunc(d);
        // The upper bound is 2^63, one more than the largest long long, which no double holds
        // exactly; hence >= above. The lower bound, -2^63, does fit, hence < below.
        if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
            throw OverflowError(QStringLiteral("Integer value too large: ") + repr_double(d));
        return static_cast<long long>(t);
    }
    case Record::value_t::string: {
        const QString text = record_string(value);
        bool overflow = false;
        if (auto parsed = parse_integer_text(text, &overflow)) return *parsed;
        // The flag tells a whole number that is too large from a text that is no whole number at
        // all, and each gets its own error type.
        if (overflow) throw OverflowError(QStringLiteral("Integer value too large: ") + quoted_text(text));
        throw InvalidValueError(quoted_text(text) + QStringLiteral(" is no whole number"));
    }
    default:
        throw WrongTypeError(QStringLiteral("A whole number is needed here, not ") + kind_in_words(value));
    }
}

QString to_text(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::null: return none_text();
    case Record::value_t::boolean: return bool_text(value.get<bool>());
    case Record::value_t::number_integer: return QString::number(value.get<long long>());
    case Record::value_t::number_unsigned: return QString::number(value.get<unsigned long long>());
    case Record::value_t::number_float: return repr_double(value.get<double>());
    // A text standing alone is returned unquoted; quotes appear only when it is inside a list or a
    // record.
    case Record::value_t::string: return record_string(value);
    default: return record_repr(value);
    }
}

bool truth_value(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::null: return false;
    case Record::value_t::boolean: return value.get<bool>();
    case Record::value_t::number_integer: return value.get<long long>() != 0;
    case Record::value_t::number_unsigned: return value.get<unsigned long long>() != 0;
    // NaN compares unequal to 0.0 and so counts as true.
    case Record::value_t::number_float: return value.get<double>() != 0.0;
    // Only emptiness counts, not content: the texts "0" and "False" are both true.
    case Record::value_t::string: return !value.get_ref<const std::string&>().empty();
    case Record::value_t::array:
    case Record::value_t::object: return !value.empty();
    default: return true;
    }
}

}  // namespace varonite
