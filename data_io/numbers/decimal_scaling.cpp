#include "data_io/numbers/decimal_scaling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The shortest decimal that reads back as a finite `value` other than zero: its digits
// as a whole number and the power of ten they are scaled by.
bool shortest_decimal(double value, std::uint64_t& digits, int& exponent)
{
    // Most figures have a few decimals: the first power of ten that makes one a whole
    // number below 10^15 (where no two decimals of as many digits share a double), and
    // gives it back when divided again, finds its digits without writing them out.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = std::abs(value);
    if (magnitude >= 1e-6 && magnitude < 1e15)
        for (int d = 0; d < 16; ++d) {
            const double whole = magnitude * kPowers[d];
            if (whole >= 1e15) break;
            if (whole == std::floor(whole) && whole / kPowers[d] == magnitude) {
                digits = static_cast<std::uint64_t>(whole);
                exponent = -d;
                return true;
            }
        }
    char text[40];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, std::abs(value),
                                                       std::chars_format::scientific);
    if (written.ec != std::errc{}) return false;
    char* const mark = std::find(text, written.ptr, 'e');
    if (mark == written.ptr) return false;
    digits = 0;
    int count = 0;
    for (const char* c = text; c != mark; ++c)
        if (*c >= '0' && *c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
            ++count;
        }
    const char* exponent_text = mark + 1;
    if (*exponent_text == '+') ++exponent_text;
    int power = 0;
    if (std::from_chars(exponent_text, written.ptr, power).ec != std::errc{}) return false;
    exponent = power - (count - 1);
    return count <= 17;
}

// `value` × `multiply` ÷ 10^`down` as the product of the two decimals as written (the
// figure and a molar mass: 1250 µmol/L × 40.078 ÷ 1000 is 50.0975 mg/L, not the
// double beside it that two roundings give), rounded once.
double exact_product(double value, double multiply, int down)
{
    std::uint64_t a = 0;
    int ea = 0;
    // A column's values share their factor: its digits are found once a run.
    thread_local double last_factor = 0.0;
    thread_local std::uint64_t b = 0;
    thread_local int eb = 0;
    thread_local bool factor_known = false;
    if (multiply != last_factor || !factor_known) {
        last_factor = multiply;
        factor_known = shortest_decimal(multiply, b, eb);
    }
    if (!factor_known || !shortest_decimal(value, a, ea)) return value * multiply / std::pow(10.0, down);
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const int exponent = ea + eb - down;
    const bool negative = (value < 0.0) != (multiply < 0.0);
    // Digits below 2^53 and a power of ten up to 10^22 are exact doubles: one division or
    // multiplication rounds their quotient or product once, as reading its text would.
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (product < (static_cast<unsigned __int128>(1) << 53) && exponent >= -22 && exponent <= 0) {
        const double quotient = static_cast<double>(static_cast<std::uint64_t>(product)) / kExact[-exponent];
        return negative ? -quotient : quotient;
    }
    // At most 34 digits: the part above 10^19 and the 19 digits below it.
    constexpr std::uint64_t kTen19 = 10000000000000000000ULL;
    char text[64];
    char* at = text;
    if (negative) *at++ = '-';
    const std::uint64_t high = static_cast<std::uint64_t>(product / kTen19);
    const std::uint64_t low = static_cast<std::uint64_t>(product % kTen19);
    if (high == 0) {
        at = std::to_chars(at, text + sizeof text, low).ptr;
    } else {
        at = std::to_chars(at, text + sizeof text, high).ptr;
        char digits[20];
        const char* end = std::to_chars(digits, digits + sizeof digits, low).ptr;
        const std::ptrdiff_t count = end - digits;
        at = std::fill_n(at, 19 - count, '0');
        at = std::copy(static_cast<const char*>(digits), end, at);
    }
    *at++ = 'e';
    at = std::to_chars(at, text + sizeof text, exponent).ptr;
    double out = 0.0;
    const std::from_chars_result read = std::from_chars(text, at, out);
    if (read.ec != std::errc{} || read.ptr != at) return value * multiply / std::pow(10.0, down);
    return out;
}

}  // namespace

double scaled_value(double value, double multiply, double divide)
{
    if (multiply == divide) return value;
    const int up = power_of_ten(multiply);
    const int down = power_of_ten(divide);
    if (value == 0.0 || !std::isfinite(value) || !std::isfinite(multiply) || multiply == 0.0)
        return value * multiply / divide;
    if (up < 0 && down >= 0) return exact_product(value, multiply, down);
    if (up < 0 || down < 0) return value * multiply / divide;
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
