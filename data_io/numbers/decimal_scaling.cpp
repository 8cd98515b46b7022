#include "data_io/numbers/decimal_scaling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace varonite::detail {

namespace {

// k where `factor` is 10^k for 0 <= k <= 15, else -1.
int power_of_ten(double factor)
{
    double power = 1.0;
    for (int k = 0; k <= 15; ++k, power *= 10.0)
        if (factor == power) return k;
    return -1;
}

}  // namespace

double scaled_value(double value, double multiply, double divide)
{
    if (multiply == divide) return value;
    const int up = power_of_ten(multiply);
    const int down = power_of_ten(divide);
    if (up < 0 || down < 0 || value == 0.0 || !std::isfinite(value)) return value * multiply / divide;
    // The shortest digits that read back as `value`, "d.ddde±xx", with the exponent moved.
    char text[64];
    const std::to_chars_result digits = std::to_chars(text, text + 32, value, std::chars_format::scientific);
    char* const mark = std::find(text, digits.ptr, 'e');
    if (digits.ec != std::errc{} || mark == digits.ptr) return value * multiply / divide;
    const char* exponent_text = mark + 1;
    if (*exponent_text == '+') ++exponent_text;
    int exponent = 0;
    if (std::from_chars(exponent_text, digits.ptr, exponent).ec != std::errc{}) return value * multiply / divide;
    const std::to_chars_result shifted = std::to_chars(mark + 1, text + sizeof text, exponent + up - down);
    double out = 0.0;
    const std::from_chars_result read = std::from_chars(text, shifted.ptr, out, std::chars_format::scientific);
    if (read.ec != std::errc{} || read.ptr != shifted.ptr) return value * multiply / divide;
    return out;
}

}  // namespace varonite::detail
