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
// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text; none
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text);
// Raises InvalidValueError for an unknown rule or a fraction outside (0, 1].
void check_censoring_options(const CensoringOptions& options);
// The parsing proper, for callers that checked the options once for a whole table.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_checked_censoring(
    const QString& value, const CensoringOptions& options);

}  // namespace varonite::detail
