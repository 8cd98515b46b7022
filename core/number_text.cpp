#include "core/number_text.h"

#include "core/language.h"
#include "core/text_utils.h"

#include <QChar>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstring>
#include <limits>

namespace varonite {

QString grouped_number_text(QStringView number, QStringView language)
{
    // An optional minus, then digits in groups: with separators, every group after the
    // first holds three digits ("536,870,912", "536 870 912"); without, any run of digits.
    const bool negative = !number.isEmpty() && (number[0] == u'-' || number[0] == QChar(0x2212));
    const QStringView body = negative ? number.sliced(1) : number;
    QString digits;
    digits.reserve(body.size());
    qsizetype group = 0;
    bool separated = false;
    for (const QChar c : body) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
            ++group;
            continue;
        }
        const bool separator = c == u',' || c == QChar(0x00A0) || c == QChar(0x202F);
        if (!separator || group == 0 || group > 3 || (separated && group != 3)) return number.toString();
        separated = true;
        group = 0;
    }
    if (digits.isEmpty() || (separated && group != 3)) return number.toString();
    const bool english = normalize_language_code(language) == QLatin1String("en");
    // Spanish leaves four digits together; English groups from four on.
    if (english ? digits.size() > 3 : digits.size() > 4) {
        const QChar mark = english ? QChar(u',') : QChar(0x00A0);
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, mark);
    }
    return negative ? QString(number[0]) + digits : digits;
}

QString grouped_number_text(long long value, QStringView language)
{
    return grouped_number_text(QString::number(value), language);
}

std::string repr_double_std(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci: [-]d[.ddd]e[+-]XX
    const bool negative = sci[0] == '-';
    const std::string body = negative ? sci.substr(1) : sci;
    const auto epos = body.find('e');
    std::string mantissa = body.substr(0, epos);
    const int exponent = std::stoi(body.substr(epos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ebuf[16];
        const int a = exponent < 0 ? -exponent : exponent;
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', a);
        out += ebuf;
    }
    return negative ? "-" + out : out;
}

QString repr_double(double value) { return QString::fromStdString(repr_double_std(value)); }

QString format_general(double value, int precision)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString format_fixed(double value, int decimals)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    std::string buf(static_cast<size_t>(decimals) + 400, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

void append_fixed(QString& out, double value, int decimals, bool with_sign)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        out += QString::number(value, 'f', decimals);
        return;
    }
    if (with_sign && buffer[0] != '-') out += u'+';
    out += QLatin1StringView(buffer, result.ptr - buffer);
}

double round_half_even(double value) noexcept
{
    if (!std::isfinite(value)) return value;
    const double floor_value = std::floor(value);
    const double diff = value - floor_value;
    if (diff < 0.5) return floor_value;
    if (diff > 0.5) return floor_value + 1.0;
    return std::fmod(floor_value, 2.0) == 0.0 ? floor_value : floor_value + 1.0;
}

double round_to_decimals(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    if (decimals < 0) {
        const double scale = std::pow(10.0, -decimals);
        return round_half_even(value / scale) * scale;
    }
    std::string buf(static_cast<size_t>(decimals) + 400, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    double out = 0.0;
    std::from_chars(buf.data(), res.ptr, out);
    if (out == 0.0 && std::signbit(value)) out = -0.0;
    return out;
}

namespace {

// Normalises `text` into plain ASCII number syntax, or returns false.
bool normalise_number_chars(QStringView text, const NumberTextOptions& options, std::string& out)
{
    QString work = options.allow_surrounding_white_space ? trim_text(text) : text.toString();
    if (work.isEmpty()) return false;
    out.clear();
    out.reserve(static_cast<size_t>(work.size()));
    char prev = 0;
    for (qsizetype i = 0; i < work.size(); ++i) {
        QChar ch = work[i];
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < work.size() && work[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, work[i + 1]);
            ++i;
        }
        char a = 0;
        if (c < 0x80) {
            a = static_cast<char>(c);
        } else if (options.allow_unicode_digits && QChar::category(c) == QChar::Number_DecimalDigit) {
            a = static_cast<char>('0' + QChar::digitValue(c));
        } else {
            return false;
        }
        if (a == '_') {
            if (!options.allow_underscores) return false;
            // Only between two digits.
            const bool next_is_digit = [&] {
                if (i + 1 >= work.size()) return false;
                const char32_t n = work[i + 1].unicode();
                if (n < 0x80) return n >= '0' && n <= '9';
                return options.allow_unicode_digits && QChar::category(n) == QChar::Number_DecimalDigit;
            }();
            if (!(prev >= '0' && prev <= '9') || !next_is_digit) return false;
            prev = a;
            continue;
        }
        out += a;
        prev = a;
    }
    return true;
}

// The sign and the unsigned body of a number text in plain ASCII syntax.
struct SignedNumberChars {
    bool negative = false;
    std::string body;
};

std::optional<SignedNumberChars> split_number_text(QStringView text, const NumberTextOptions& options)
{
    std::string s;
    if (!normalise_number_chars(text, options, s)) return std::nullopt;
    SignedNumberChars out;
    size_t start = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        out.negative = s[0] == '-';
        start = 1;
    }
    if (start == s.size()) return std::nullopt;
    out.body = s.substr(start);
    return out;
}

}  // namespace

std::optional<double> parse_number_text(QStringView text, const NumberTextOptions& options)
{
    auto split = split_number_text(text, options);
    if (!split) return std::nullopt;
    const bool negative = split->negative;
    const std::string& rest = split->body;
    std::string lower;
    for (char c : rest) lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    if (lower == "nan" || lower == "inf" || lower == "infinity") {
        if (!options.allow_non_finite) return std::nullopt;
        const double v = lower == "nan" ? std::numeric_limits<double>::quiet_NaN()
                                        : std::numeric_limits<double>::infinity();
        return negative ? -v : v;
    }
    // Strict grammar: digits [. digits] | . digits, then optional exponent.
    size_t i = 0;
    size_t int_digits = 0, frac_digits = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') { ++i; ++int_digits; }
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') { ++i; ++frac_digits; }
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') { ++i; ++exp_digits; }
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != rest.size()) return std::nullopt;
    double value = 0.0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on range errors: let the C-locale strtod
        // decide between overflow (infinity) and underflow (zero).
        static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        value = strtod_l(rest.c_str(), nullptr, c_locale);
    } else if (res.ec != std::errc() || res.ptr != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<long long> parse_integer_text(QStringView text, bool* overflow, const NumberTextOptions& options)
{
    if (overflow) *overflow = false;
    auto split = split_number_text(text, options);
    if (!split) return std::nullopt;
    for (char c : split->body)
        if (c < '0' || c > '9') return std::nullopt;
    std::string digits = split->negative ? "-" + split->body : split->body;
    long long value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        if (overflow) *overflow = true;
        return std::nullopt;
    }
    if (res.ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace varonite
