/*
 * Builds a named sample from literal pairs, assigning them unchecked in the order written, so
 * tests can vary order and values.
 */
#pragma once

#include "core/sample.h"

#include <initializer_list>
#include <utility>

namespace varonite::testing {

inline Sample make_sample(std::initializer_list<std::pair<const char*, double>> chemistry, const char* name = "S")
{
    Sample s;
    s.name = QString::fromUtf8(name);
    for (const auto& [k, v] : chemistry) s.chemistry[QString::fromUtf8(k)] = v;
    return s;
}

}  // namespace varonite::testing
