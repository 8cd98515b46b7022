#pragma once
// Helpers of the geochemistry importer shared between its source files.

#include "data_io/geochem_import.h"

#include <QString>

#include <optional>
#include <string_view>
#include <utility>

namespace varonite::detail {

// Trimming that hands back the same (shared) text when there is nothing to trim.
QString trimmed(const QString& text);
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

}  // namespace varonite::detail
