#pragma once
// Numbers in the texts the tests build and read, with a point for the decimal mark
// whatever the machine's locale: strtod, atof and stream parsing follow LC_NUMERIC, and
// under a decimal-comma locale (es_ES) would read "8.06" as 8.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace varonite::testing_support {

// The number a whole text writes ("8.06", "-1e-3"), or none when any of it is no number.
inline std::optional<double> number_of(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// The shortest text that reads back as `value`, with a point.
inline std::string text_of(double value)
{
    char buffer[32];
    const auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, stop) : std::string();
}

}  // namespace varonite::testing_support
