#pragma once
// The raw rows of the interface text table; only interface_text.cpp and its tests read them.

#include <cstddef>

namespace varonite {

struct InterfaceTextPair {
    const char8_t* english;
    const char8_t* spanish;
};

extern const InterfaceTextPair INTERFACE_TEXT_PAIRS[];
extern const std::size_t INTERFACE_TEXT_PAIR_COUNT;

}  // namespace varonite
