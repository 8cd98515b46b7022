/*
 * Tells whether an element symbol and a mass number together match an entry of NATURAL_ISOTOPES,
 * ignoring letter case.
 */
#include "data_io/vocabulary/isotopes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace varonite {

bool is_natural_isotope(const char16_t* symbol, int length, int mass)
{
    if (length < 1 || length > 2 || mass <= 0) return false;
    for (const NaturalIsotopes& element : NATURAL_ISOTOPES) {
        const char* s = element.symbol;
        const int n = s[1] == '\0' ? 1 : 2;
        if (n != length) continue;
        bool same = true;
        // The test against 128 comes before the narrowing cast; without it U+0143 would be cut to
        // 0x43 and pass for "C".
        for (int i = 0; i < n && same; ++i)
            same = symbol[i] < 128 && std::tolower(static_cast<unsigned char>(symbol[i])) == std::tolower(static_cast<unsigned char>(s[i]));
        if (!same) continue;
        return std::find(std::begin(element.masses), std::end(element.masses), mass) != std::end(element.masses);
    }
    return false;
}

}  // namespace varonite
