// Values reported below a detection limit ("<0.5"): the rules that substitute them,
// their labels, and the number readers that apply them.

#include "data_io/numbers/censored_values.h"

#include "data_io/rows/import_rows.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <unicode/uchar.h>

namespace varonite {

namespace detail {

std::optional<double> short_decimal(std::string_view text, char* open)
{
    // Powers of ten that a double holds exactly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    const char* const first_digit = at;
    // The whole digits, then the separator and the decimals, each run in a loop of its
    // own; a mantissa of more than 19 digits is refused below, whatever it wrapped to.
    std::uint64_t mantissa = 0;
    while (at != end && static_cast<unsigned>(*at - '0') <= 9u) mantissa = mantissa * 10 + static_cast<unsigned>(*at++ - '0');
    const std::ptrdiff_t lead = at - first_digit;
    char mark = 0;
    std::ptrdiff_t decimals = 0;
    if (at != end) {
        mark = *at;
        if (mark != '.' && mark != ',') return std::nullopt;
        const char* const fraction = ++at;
        while (at != end && static_cast<unsigned>(*at - '0') <= 9u)
            mantissa = mantissa * 10 + static_cast<unsigned>(*at++ - '0');
        if (at != end) return std::nullopt;
        decimals = at - fraction;
    }
    const std::ptrdiff_t digits = lead + decimals;
    if (digits == 0 || digits > 19 || mantissa > (std::uint64_t(1) << 53)) return std::nullopt;
    if (open != nullptr) {
        // One to three digits without a leading zero, the separator, three digits.
        *open = decimals == 3 && lead >= 1 && lead <= 3 && *first_digit != '0' ? mark : 0;
    }
    // Both operands are exact, so the one rounding of the division is the correctly
    // rounded value of the decimal, as from_chars gives it.
    const double magnitude = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -magnitude : magnitude;
}

std::optional<double> short_decimal(std::string_view text, const char* readable_end, char* open)
{
    double value = 0.0;
    char mark = 0;
    if (!text.empty() && text.size() <= 8 && readable_end - text.data() >= 8
        && short_decimal_in_word(text.data(), text.size(), value, mark)) {
        if (open != nullptr) *open = mark;
        return value;
    }
    return short_decimal(text, open);
}

// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text. None
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text)
{
    if (const std::optional<double> value = short_decimal(text)) return value;
    const std::size_t n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    // The text is read in place unless a decimal comma has to become a point.
    bool comma = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+') continue;
        if (c != ',') return std::nullopt;
        comma = true;
    }
    if (text[0] == '+') return std::nullopt;  // the general road handles signs and grammar
    char buffer[48];
    const char* first = text.data();
    if (comma) {
        std::replace_copy(text.begin(), text.end(), buffer, ',', '.');
        first = buffer;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(first, first + n, value, std::chars_format::general);
    if (ec != std::errc() || ptr != first + n) return std::nullopt;
    // from_chars accepts "1." and ".5" as the general grammar does; "." alone fails above.
    return value;
}

}  // namespace detail

using detail::check_censoring_options;
using detail::fast_plain_number_ascii;
using detail::parse_number_with_checked_censoring;
using detail::trimmed;

// ---------------------------------------------------------------------------------
// Below-detection values

const QString DEFAULT_CENSORED_VALUE_HANDLING = QStringLiteral("half_limit");

const QStringList& _censored_value_handlings()
{
    static const QStringList names{QStringLiteral("half_limit"), QStringLiteral("sqrt2"), QStringLiteral("missing"),
                                   QStringLiteral("custom_fraction"), QStringLiteral("legacy_offset")};
    return names;
}

QString _censored_handling_label(const CensoredValueHandling& handling)
{
    if (handling == u"half_limit") return QStringLiteral("half the detection limit (L/2)");
    if (handling == u"sqrt2") return QString::fromUtf16(u"the detection limit divided by \u221a2 (L/\u221a2)");
    if (handling == u"missing") return QStringLiteral("missing values");
    if (handling == u"custom_fraction") return QStringLiteral("a custom fraction of the detection limit");
    if (handling == u"legacy_offset") return QString::fromUtf16(u"the legacy L \u2212 0.01 rule");
    return handling;
}

namespace detail {

void check_censoring_options(const CensoringOptions& options)
{
    if (!_censored_value_handlings().contains(options.handling))
        throw InvalidValueError(QStringLiteral("Unknown censored-value handling ") + quoted_text(options.handling)
                                + u'.');
    if (!(options.custom_fraction > 0.0 && options.custom_fraction <= 1.0))
        throw InvalidValueError(QStringLiteral("Censored-value custom fraction must be within (0, 1]."));
}

}  // namespace detail

namespace {

// Matches "<" limit in full: digits with at most one "." or "," followed by digits,
// or a separator and digits; any script's decimal digits. Gives the limit as ASCII
// decimal text ("0.5").
std::optional<std::string> below_detection_limit(const QString& text)
{
    CodePointReader reader(text);
    if (!reader.has_next() || reader.next() != U'<') return std::nullopt;
    std::u32string rest;
    while (reader.has_next()) rest.push_back(reader.next());
    std::size_t i = 0;
    while (i < rest.size() && is_white_space(rest[i])) ++i;
    std::string limit;
    auto digit = [](char32_t c) -> int { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(static_cast<UChar32>(c)) : -1; };
    std::size_t integer_digits = 0;
    while (i < rest.size() && digit(rest[i]) >= 0) {
        limit.push_back(static_cast<char>('0' + digit(rest[i])));
        ++i;
        ++integer_digits;
    }
    if (i < rest.size() && (rest[i] == U'.' || rest[i] == U',')) {
        ++i;
        std::size_t fraction_digits = 0;
        std::string fraction;
        while (i < rest.size() && digit(rest[i]) >= 0) {
            fraction.push_back(static_cast<char>('0' + digit(rest[i])));
            ++i;
            ++fraction_digits;
        }
        if (fraction_digits == 0) return std::nullopt;
        if (integer_digits == 0) limit = "0";
        limit += "." + fraction;
    } else if (integer_digits == 0) {
        return std::nullopt;
    }
    if (i != rest.size()) return std::nullopt;
    return limit;
}

double decimal_to_double(const std::string& text)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range leaves the value untouched; a limit too large for a double is infinite.
    if (ec == std::errc::result_out_of_range) {
        const auto digit = text.find_first_not_of("0.");
        return digit == std::string::npos ? 0.0 : (text.find('.') < digit ? 0.0 : HUGE_VAL);
    }
    return value;
}

// limit - 0.01 in exact decimal arithmetic, rounded to 28 significant digits with
// ties to even, as decimal text; none when the difference is not above zero.
std::optional<std::string> subtract_offset(const std::string& limit)
{
    std::string integer = limit;
    std::string fraction;
    if (const auto dot = limit.find('.'); dot != std::string::npos) {
        integer = limit.substr(0, dot);
        fraction = limit.substr(dot + 1);
    }
    if (fraction.size() < 2) fraction.append(2 - fraction.size(), '0');
    std::string digits = integer + fraction;  // the limit scaled by 10^scale
    const std::size_t scale = fraction.size();
    // Subtract 10^(scale - 2): one unit at position (scale - 2) from the right.
    std::string offset(digits.size(), '0');
    offset[digits.size() - 1 - (scale - 2)] = '1';
    // Compare digits >= offset (same length).
    if (digits <= offset) return std::nullopt;
    int borrow = 0;
    for (std::size_t k = digits.size(); k-- > 0;) {
        int d = (digits[k] - '0') - (offset[k] - '0') - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += 10;
        digits[k] = static_cast<char>('0' + d);
    }
    // Significant digits and rounding to 28 of them.
    std::size_t first = digits.find_first_not_of('0');
    std::string significant = digits.substr(first);
    std::ptrdiff_t exponent_shift = 0;  // digits dropped on the right
    if (significant.size() > 28) {
        const std::string dropped = significant.substr(28);
        significant.resize(28);
        exponent_shift = static_cast<std::ptrdiff_t>(dropped.size());
        const bool above_half = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos;
        const bool round_up = above_half || (tie && (significant.back() - '0') % 2 == 1);
        if (round_up) {
            std::size_t k = significant.size();
            while (k-- > 0) {
                if (significant[k] == '9') {
                    significant[k] = '0';
                } else {
                    ++significant[k];
                    break;
                }
            }
            if (significant.front() == '0') significant.insert(significant.begin(), '1');
        }
    }
    // value = significant * 10^(exponent_shift - scale)
    return significant + "e" + std::to_string(exponent_shift - static_cast<std::ptrdiff_t>(scale));
}

}  // namespace

namespace detail {

// The parsing proper, for callers that checked the options once for a whole table.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_checked_censoring(
    const QString& value, const CensoringOptions& options)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString text = trimmed(value);
    if (text.isEmpty()) return {nan, std::nullopt};
    if (std::optional<std::string> limit_text = below_detection_limit(text);
        limit_text && std::isfinite(decimal_to_double(*limit_text))) {
        const double limit = decimal_to_double(*limit_text);
        double substituted = nan;
        if (options.handling == u"half_limit") {
            substituted = limit * 0.5;
        } else if (options.handling == u"sqrt2") {
            substituted = limit / std::sqrt(2.0);
        } else if (options.handling == u"custom_fraction") {
            substituted = limit * options.custom_fraction;
        } else if (options.handling == u"legacy_offset") {
            if (std::optional<std::string> difference = subtract_offset(*limit_text))
                substituted = decimal_to_double(*difference);
        }
        ParsedCensoredValue record{text, QStringLiteral("<"), limit, options.handling,
                                   std::isnan(substituted) ? std::nullopt : std::optional<double>(substituted)};
        return {substituted, std::move(record)};
    }
    return {parse_plain_number(text), std::nullopt};
}

}  // namespace detail

std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_censoring(const QString& value,
                                                                                  const CensoringOptions& options)
{
    // Most cells are a short plain decimal ("14665.0", "-0.5"), read as the general road
    // reads it without trimming or copying its text: it has no white space and no "<".
    if (const std::optional<double> plain = detail::short_decimal(value, nullptr)) {
        check_censoring_options(options);
        return {*plain, std::nullopt};
    }
    if (trimmed(value).isEmpty()) return {std::numeric_limits<double>::quiet_NaN(), std::nullopt};
    check_censoring_options(options);
    return parse_number_with_checked_censoring(value, options);
}

namespace {

// The dashes and minus signs that stand for a minus before a number: the minus sign,
// hyphens, figure, en and em dashes, and their small and full-width forms.
bool is_minus_dash(char32_t c)
{
    switch (c) {
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015':
    case U'\u2212': case U'\uFE58': case U'\uFE63': case U'\uFF0D':
        return true;
    default:
        return false;
    }
}

// The spaces that group digits: the plain, no-break, figure, thin and narrow no-break spaces.
bool is_group_space(char32_t c)
{
    return c == U' ' || c == U'\u00A0' || c == U'\u2007' || c == U'\u2009' || c == U'\u202F';
}

// The trimmed text in ASCII: digits of any script as ASCII digits, a dash for a minus
// as "-", a grouping space as " "; none when anything else beyond ASCII is in it.
std::optional<std::string> ascii_number_form(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    CodePointReader reader(text);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (is_minus_dash(c)) {
            out.push_back('-');
        } else if (is_group_space(c)) {
            out.push_back(' ');
        } else if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
            out.push_back(static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c))));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits grouped by `separator` in threes after a lead of one to three digits that
// starts with no zero ("1,234,567"); the digits without the separators, or none.
std::optional<std::string> ungrouped(std::string_view text, char separator)
{
    std::string digits;
    std::size_t start = 0;
    for (std::size_t group = 0;; ++group) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (!all_digits(part)) return std::nullopt;
        if (group == 0 ? (part.empty() || part.size() > 3 || part.front() == '0') : part.size() != 3)
            return std::nullopt;
        digits.append(part);
        if (end == text.size()) return group == 0 ? std::nullopt : std::optional<std::string>(digits);
        start = end + 1;
    }
}

// A number text as written, read under the column's decimal mark.
struct WrittenNumber {
    enum class Kind : std::uint8_t { invalid, number, ambiguous } kind = Kind::invalid;
    std::string decimal;  // ASCII decimal text, read by the standard conversion
    std::string grouped;  // when ambiguous: the reading with the separator grouping thousands
    DecimalMarkEvidence shows;
    bool formed = false;  // digits grouped, or a separator read by the mark
};

void show_mark(DecimalMarkEvidence& evidence, char separator)
{
    (separator == '.' ? evidence.point : evidence.comma) = true;
}

// `limit`: the digits of a detection limit, without sign or exponent, and without a
// separator at the end ("<5." is no limit).
WrittenNumber read_written(std::string_view text, DecimalMark mark, bool limit)
{
    WrittenNumber out;
    std::string sign;
    if (!limit && !text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-') sign = "-";
        text.remove_prefix(1);
    }
    std::string exponent;
    if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        std::string exponent_sign;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            exponent_sign = digits.front();
            digits.remove_prefix(1);
        }
        if (limit || digits.empty() || !all_digits(digits)) return out;
        exponent = "e" + exponent_sign + std::string(digits);
        text = text.substr(0, e);
    }
    if (text.empty()) return out;
    std::size_t points = 0, commas = 0, spaces = 0;
    for (const char c : text) {
        if (c == '.') ++points;
        else if (c == ',') ++commas;
        else if (c == ' ') ++spaces;
        else if (c < '0' || c > '9') return out;
    }
    const auto number = [&](std::string digits) {
        out.kind = WrittenNumber::Kind::number;
        out.decimal = sign + std::move(digits) + exponent;
        return out;
    };
    // A decimal part after grouped digits, with the mark it shows.
    const auto grouped_with_fraction = [&](char group) -> WrittenNumber {
        const std::size_t last = text.find_last_of(".,");
        const bool has_fraction = last != std::string_view::npos && text[last] != group;
        const std::string_view whole = has_fraction ? text.substr(0, last) : text;
        const std::string_view fraction = has_fraction ? text.substr(last + 1) : std::string_view();
        if (!exponent.empty() || (has_fraction && (fraction.empty() || !all_digits(fraction)))) return out;
        std::optional<std::string> digits = ungrouped(whole, group);
        if (!digits) return out;
        if (has_fraction) show_mark(out.shows, text[last]);
        else if (group != ' ') show_mark(out.shows, group == ',' ? '.' : ',');
        out.formed = true;
        return number(*digits + (has_fraction ? "." + std::string(fraction) : std::string()));
    };
    if (spaces > 0) {
        if (points + commas > 1) return out;
        return grouped_with_fraction(' ');
    }
    if (points > 0 && commas > 0) {
        // The last kind of separator marks the decimals and comes once; the other groups.
        const char decimal = text[text.find_last_of(".,")];
        if ((decimal == '.' ? points : commas) != 1) return out;
        return grouped_with_fraction(decimal == '.' ? ',' : '.');
    }
    if (points + commas == 0) return all_digits(text) ? number(std::string(text)) : out;
    const char separator = points > 0 ? '.' : ',';
    if (points + commas > 1) return grouped_with_fraction(separator);
    const std::size_t at = text.find(separator);
    const std::string_view whole = text.substr(0, at);
    const std::string_view fraction = text.substr(at + 1);
    if (limit && fraction.empty()) return out;
    if (whole.empty() && fraction.empty()) return out;
    const std::string as_decimal = std::string(whole) + "." + std::string(fraction);
    const bool may_group = exponent.empty() && fraction.size() == 3 && !whole.empty() && whole.size() <= 3
                           && whole.front() != '0';
    if (!may_group) {
        show_mark(out.shows, separator);
        return number(as_decimal);
    }
    const DecimalMark own = separator == '.' ? DecimalMark::point : DecimalMark::comma;
    const DecimalMark other = separator == '.' ? DecimalMark::comma : DecimalMark::point;
    out.formed = true;
    if (mark == own || (mark == DecimalMark::unknown && separator == '.')) return number(as_decimal);
    if (mark == other) return number(std::string(whole) + std::string(fraction));
    out.kind = WrittenNumber::Kind::ambiguous;
    out.decimal = sign + as_decimal;
    out.grouped = sign + std::string(whole) + std::string(fraction);
    return out;
}

double standard_number(const std::string& decimal)
{
    const std::optional<double> number = parse_number_text(QString::fromLatin1(decimal.data(), static_cast<qsizetype>(decimal.size())));
    return number && std::isfinite(*number) ? *number : std::numeric_limits<double>::quiet_NaN();
}

// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") without the general road's copies.
std::optional<double> fast_plain_number(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    char buffer[48];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) return std::nullopt;
        buffer[i] = static_cast<char>(u);
    }
    return fast_plain_number_ascii(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

namespace detail {

std::optional<double> short_decimal(const QString& text, char* open)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 24) return std::nullopt;
    char buffer[24];
    // A text of anything but digits, separators and a minus (a name, a unit) is none, told
    // at its first such character.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if ((u < u'0' || u > u'9') && u != u'.' && u != u',' && u != u'-') return std::nullopt;
        buffer[i] = static_cast<char>(u);
    }
    return short_decimal(std::string_view(buffer, static_cast<std::size_t>(n)), open);
}

}  // namespace detail

double parse_plain_number(const QString& value)
{
    // Every reading that is no finite number ("nan", "inf", "-inf", "1e999") is one
    // unusable value: not-a-number, which the dataset builder reports as invalid.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::optional<double> fast = fast_plain_number(value)) return std::isfinite(*fast) ? *fast : nan;
    // The general road reads no letter but an exponent's "e" into a finite figure (its
    // words are "nan" and "inf"): a text with any other ASCII letter (a name, a unit) is
    // none, told without copying it.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) && u != u'e' && u != u'E') return nan;
    }
    QString text = trim_text(value);
    text.replace(u',', u'.');
    // A minus pasted from a word processor or a PDF is a dash or the minus sign.
    if (!text.isEmpty() && is_minus_dash(text.front().unicode())) text[0] = u'-';
    const std::optional<double> number = parse_number_text(text);
    return number && std::isfinite(*number) ? *number : nan;
}

double parse_number(const QString& value, const CensoringOptions& options)
{
    return parse_number_with_censoring(value, options).first;
}

std::pair<double, bool> parse_number_with_detection_status(const QString& value, const CensoringOptions& options)
{
    auto [number, record] = parse_number_with_censoring(value, options);
    return {number, record.has_value()};
}

// ---------------------------------------------------------------------------------
// Numbers as a column writes them

namespace {

// What one ASCII text shows of the decimal mark, as read_written reads it.
void add_ascii_evidence(DecimalMarkEvidence& evidence, std::string_view ascii_text)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!ascii_text.empty() && space(ascii_text.front())) ascii_text.remove_prefix(1);
    while (!ascii_text.empty() && space(ascii_text.back())) ascii_text.remove_suffix(1);
    if (ascii_text.empty()) return;
    // Plain digits show no mark: most cells stop here.
    if (ascii_text.find_first_of(".,") == std::string_view::npos) return;
    if (ascii_text.front() == '<') {
        ascii_text.remove_prefix(1);
        while (!ascii_text.empty() && ascii_text.front() == ' ') ascii_text.remove_prefix(1);
    } else if (ascii_text.front() == '-' || ascii_text.front() == '+') {
        ascii_text.remove_prefix(1);
    }
    // What read_written shows, found without a copy: a column is read through once.
    std::size_t points = 0, commas = 0, spaces = 0, digits = 0;
    std::size_t last = std::string_view::npos;  // the last separator
    std::size_t end = ascii_text.size();
    for (std::size_t i = 0; i < ascii_text.size(); ++i) {
        const char c = ascii_text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' || c == ',') {
            (c == '.' ? points : commas)++;
            last = i;
        } else if (c == ' ') {
            ++spaces;
        } else if ((c == 'e' || c == 'E') && i > 0) {
            end = i;
            break;
        } else {
            return;  // no number
        }
    }
    if (digits == 0 || points + commas == 0) return;
    const bool exponent = end != ascii_text.size();
    const char mark = ascii_text[last];
    if (spaces > 0 || points + commas > 1) {
        // Grouped digits, with a decimal part or not: only a text that reads as such a
        // number shows its mark. "5.0." and "1.2,3" are no numbers, and say nothing of
        // how the column's "1.037" is written.
        const WrittenNumber written = read_written(ascii_text, DecimalMark::unknown, false);
        if (written.kind == WrittenNumber::Kind::number) evidence |= written.shows;
        return;
    }
    const std::size_t whole = last;
    const std::size_t fraction = end - last - 1;
    const bool may_group = !exponent && fraction == 3 && whole >= 1 && whole <= 3 && ascii_text[0] != '0';
    if (!may_group) show_mark(evidence, mark);
    else (mark == '.' ? evidence.open_point : evidence.open_comma) = true;
}

}  // namespace

namespace detail {

void show_decimal_mark_of_text(DecimalMarkEvidence& evidence, std::string_view bytes)
{
    // A text that starts with a letter shows nothing ("S-1", "n.d."), as do the words
    // of a note; anything beyond ASCII is read as a text.
    if (!bytes.empty()) {
        const unsigned char first = static_cast<unsigned char>(bytes.front());
        if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') return;
    }
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            show_decimal_mark(evidence, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
            return;
        }
    add_ascii_evidence(evidence, bytes);
}

}  // namespace detail

void show_decimal_mark(DecimalMarkEvidence& evidence, const QString& text)
{
    if (text.isEmpty()) return;
    // A short text in ASCII is read as its bytes, without a copy made for it.
    constexpr qsizetype kShort = 32;
    if (text.size() <= kShort) {
        char buffer[kShort];
        qsizetype n = 0;
        for (; n < text.size() && text[n].unicode() < 0x80; ++n) buffer[n] = static_cast<char>(text[n].unicode());
        if (n == text.size()) {
            show_decimal_mark(evidence, std::string_view(buffer, static_cast<std::size_t>(n)));
            return;
        }
    }
    if (const std::optional<std::string> ascii = ascii_number_form(trimmed(text)))
        add_ascii_evidence(evidence, std::string_view(*ascii));
}

DecimalMark column_decimal_mark(const DecimalMarkEvidence& column, const DecimalMarkEvidence& file)
{
    const DecimalMark own = column.mark();
    if (own != DecimalMark::unknown) return own;
    const DecimalMark shown = file.mark();
    return shown == DecimalMark::both ? DecimalMark::unknown : shown;
}

bool reading_depends_on_decimal_mark(std::string_view text)
{
    if (text.size() < 5 || text.size() > 24) return false;
    std::size_t i = 0;
    if (text[0] == '<') {
        ++i;
        while (i < text.size() && text[i] == ' ') ++i;
    } else if (text[0] == '-' || text[0] == '+') {
        ++i;
    }
    const std::size_t lead = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t lead_digits = i - lead;
    if (lead_digits == 0 || lead_digits > 3 || text[lead] == '0') return false;
    if (i >= text.size() || (text[i] != '.' && text[i] != ',')) return false;
    ++i;
    return text.size() - i == 3 && all_digits(text.substr(i));
}

bool reading_depends_on_decimal_mark(const QString& text)
{
    if (text.size() < 5 || text.size() > 24) return false;
    const std::optional<std::string> ascii = ascii_number_form(trimmed(text));
    return ascii && reading_depends_on_decimal_mark(std::string_view(*ascii));
}

ColumnNumberReading read_column_number(const QString& value, const CensoringOptions& options, DecimalMark mark)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString text = trimmed(value);
    if (text.isEmpty()) return {nan, std::nullopt, std::nullopt};
    const std::optional<std::string> ascii = ascii_number_form(text);
    if (!ascii) return {parse_plain_number(text), std::nullopt, std::nullopt};
    std::string_view rest(*ascii);
    const bool limit = rest.front() == '<';
    if (limit) {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    const WrittenNumber written = read_written(rest, mark, limit);
    if (written.kind == WrittenNumber::Kind::ambiguous) {
        const QString prefix = limit ? QStringLiteral("<") : QString();
        return {nan, std::nullopt,
                std::pair{prefix + QString::fromLatin1(written.decimal), prefix + QString::fromLatin1(written.grouped)},
                true};
    }
    if (limit) {
        // A limit as written: the ungrouped decimal digits under the rule in force; a
        // limit too large for a double is no limit.
        if (written.kind != WrittenNumber::Kind::number) return {nan, std::nullopt, std::nullopt};
        const std::string limit_text =
            written.decimal.front() == '.' ? "0" + written.decimal : written.decimal;
        if (!std::isfinite(decimal_to_double(limit_text))) return {nan, std::nullopt, std::nullopt};
        auto [number, record] = detail::parse_number_with_checked_censoring(
            QStringLiteral("<") + QString::fromLatin1(limit_text), options);
        if (record) record->raw_text = text;
        return {number, std::move(record), std::nullopt, written.formed};
    }
    // A sign written as a dash (not the ASCII minus) is a choice too.
    const bool dash = text.front().unicode() >= 0x80 && !ascii->empty() && ascii->front() == '-';
    if (written.kind == WrittenNumber::Kind::number)
        return {standard_number(written.decimal), std::nullopt, std::nullopt, written.formed || dash};
    // Words and forms the standard conversion reads ("1_000"), or nothing.
    return {parse_plain_number(text), std::nullopt, std::nullopt};
}

}  // namespace varonite
