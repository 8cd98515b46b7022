// Values reported below a detection limit ("<0.5"): the rules that substitute them,
// their labels, and the number readers that apply them.

#include "data_io/censored_values.h"

#include "data_io/import_rows.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"

#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <unicode/uchar.h>

namespace varonite {

namespace detail {

std::optional<double> short_decimal(std::string_view text)
{
    // Powers of ten that a double holds exactly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool separator = false;
    for (; at != end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') {
            if (++digits > 19) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (separator) ++decimals;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || mantissa > (std::uint64_t(1) << 53)) return std::nullopt;
    // Both operands are exact, so the one rounding of the division is the correctly
    // rounded value of the decimal, as from_chars gives it.
    const double magnitude = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -magnitude : magnitude;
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
    if (trimmed(value).isEmpty()) return {std::numeric_limits<double>::quiet_NaN(), std::nullopt};
    check_censoring_options(options);
    return parse_number_with_checked_censoring(value, options);
}

namespace {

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

double parse_plain_number(const QString& value)
{
    // Every reading that is no finite number ("nan", "inf", "-inf", "1e999") is one
    // unusable value: not-a-number, which the dataset builder reports as invalid.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::optional<double> fast = fast_plain_number(value)) return std::isfinite(*fast) ? *fast : nan;
    QString text = trim_text(value);
    text.replace(u',', u'.');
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

}  // namespace varonite
