#pragma once
// Cell texts as numbers: plain decimals (comma or point), and values reported below a
// detection limit ("<0.5") substituted under one of five rules ("half_limit",
// "sqrt2", "missing", "custom_fraction", "legacy_offset").

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <utility>

namespace varonite {

// Rule names ("half_limit", "sqrt2", "missing", "custom_fraction", "legacy_offset").
using CensoredValueHandling = QString;
extern const QString DEFAULT_CENSORED_VALUE_HANDLING;
inline constexpr double DEFAULT_CENSORED_CUSTOM_FRACTION = 0.5;
const QStringList& _censored_value_handlings();

struct ParsedCensoredValue {
    QString raw_text;
    QString qualifier;
    double limit = 0.0;
    CensoredValueHandling handling;
    std::optional<double> effective_value;
    bool operator==(const ParsedCensoredValue&) const = default;
};

struct CensoringOptions {
    CensoredValueHandling handling = DEFAULT_CENSORED_VALUE_HANDLING;
    double custom_fraction = DEFAULT_CENSORED_CUSTOM_FRACTION;
};

// A number (decimal comma or point), a below-detection text ("<0.5") with its
// substituted value and record, or NaN. Raises InvalidValueError for an unknown rule
// or a fraction outside (0, 1], but only for a non-empty text.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_censoring(const QString& value,
                                                                                  const CensoringOptions& options = {});
double parse_number(const QString& value, const CensoringOptions& options = {});
std::pair<double, bool> parse_number_with_detection_status(const QString& value, const CensoringOptions& options = {});
// A plain number only (comma as decimal point); NaN for anything else, below-detection
// texts included. Coordinates are read this way.
double parse_plain_number(const QString& value);
QString _censored_handling_label(const CensoredValueHandling& handling);

namespace detail {

// A decimal of at most 19 digits without exponent ("-12.5", "48,5", ".5", "3."), read
// exactly as from_chars reads it; none for any other text.
std::optional<double> short_decimal(std::string_view text);
// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text; none
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text);
// Raises InvalidValueError for an unknown rule or a fraction outside (0, 1].
void check_censoring_options(const CensoringOptions& options);
// The parsing proper, for callers that checked the options once for a whole table.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_checked_censoring(
    const QString& value, const CensoringOptions& options);

}  // namespace detail

}  // namespace varonite
