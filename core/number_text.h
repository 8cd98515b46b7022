#pragma once
// Locale-free number text. Nothing here depends on the C library's locale, so a
// decimal-comma environment never changes what is written or read.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace varonite {

// Shortest round-trip digits: positional when the decimal exponent is -4..15
// ("100000.0", "0.0001", "-0.0"), otherwise "1e-05", "1.5e+16"; "nan", "inf", "-inf".
std::string repr_double_std(double value);
QString repr_double(double value);

// printf-style "%.<precision>g" without the locale: format_general(1234567.0, 6) == "1.23457e+06".
QString format_general(double value, int precision);
// printf-style "%.<decimals>f" without the locale.
QString format_fixed(double value, int decimals);
// Appends `value` with `decimals` fixed decimals to `out` without a temporary text (the
// tooltips of large renders are built this way); "+" before a positive value on request.
void append_fixed(QString& out, double value, int decimals, bool with_sign = false);

// A whole number in an interface language's digit grouping. Both languages show a
// decimal point, so Spanish cannot group with one: English groups three digits with ","
// ("2,000", "536,870,912"), Spanish with a no-break space from five digits on ("2000",
// "536 870 912"). The text may come grouped in either way or not at all; a text that is
// no whole number comes back as it is.
QString grouped_number_text(QStringView number, QStringView language);
QString grouped_number_text(long long value, QStringView language);

// Nearest integer value, ties to even (2.5 -> 2, 3.5 -> 4).
double round_half_even(double value) noexcept;
// Rounds to `decimals` decimals on the exact binary value, ties to even (2.675 -> 2.67).
double round_to_decimals(double value, int decimals);

struct NumberTextOptions {
    bool allow_surrounding_white_space = true;  // the full Unicode set of trim_text
    bool allow_underscores = true;              // single underscores between digits: "1_000"
    bool allow_non_finite = true;               // "nan", "inf", "infinity" in any case, with a sign
    bool allow_unicode_digits = true;           // decimal digits of other scripts
};

// Parses a decimal number the way a general-purpose float() would: optional sign,
// digits with an optional fraction and exponent. Out-of-range values give ±infinity
// or ±0. No value for anything else.
std::optional<double> parse_number_text(QStringView text, const NumberTextOptions& options = {});

// Parses an integer text: optional sign, decimal digits (same options). No value for
// anything else; `overflow` is set when the digits do not fit in 64 bits.
std::optional<long long> parse_integer_text(QStringView text, bool* overflow = nullptr,
                                            const NumberTextOptions& options = {});

}  // namespace varonite
