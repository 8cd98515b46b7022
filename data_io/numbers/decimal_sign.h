#pragma once
// The sign of a plain decimal told from its characters, for rules that ask only whether
// a cell holds 0, a figure above or below it, or something else, of many cells.

#include <cstddef>
#include <optional>

namespace varonite::detail {

// The sign of a plain decimal (ASCII digits with at most one "." or "," among or around
// them, a minus before them: "0.0", "-12", "1,037", ".5"), told without reading its
// value: 0 for a zero, 1 above it, -1 below. Every reading of such a text is that finite
// figure, whichever its decimal mark. None for any other text (an exponent, a "+", white
// space, a unit, more than 24 characters), which only a reading tells.
template <class Chars>
std::optional<int> plain_decimal_sign(const Chars& text)
{
    const auto n = static_cast<std::size_t>(text.size());
    if (n == 0 || n > 24) return std::nullopt;
    const bool negative = text[0] == u'-';
    bool digit = false, above_zero = false, mark = false;
    for (std::size_t i = negative ? 1 : 0; i < n; ++i) {
        const auto c = text[static_cast<decltype(text.size())>(i)];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            above_zero = above_zero || c != u'0';
        } else if ((c == u'.' || c == u',') && !mark) {
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    if (!above_zero) return 0;
    return negative ? -1 : 1;
}

}  // namespace varonite::detail
