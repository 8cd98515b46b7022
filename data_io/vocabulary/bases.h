#pragma once
// The bases a concentration may be given on: the species its amount is written as
// ("mg/L as CaCO3" for an alkalinity, "as N" for a nitrate), as a header or a row of
// units writes it, and how a value on it becomes one of its variable. A basis without
// a conversion is read as the value stands; builder/row_rules reads a units row's
// spellings of each basis as units.

#include <optional>
#include <vector>

namespace varonite {

struct KnownBasis {
    const char16_t* species;  // what the amount is written as: "CaCO3"
    // The units of a row of units that give the basis, lower-cased and without white
    // space or brackets, as units_row_words (units.h) are.
    std::vector<const char16_t*> units_row_words;
    // The variable a value on this basis is of, and the factors that make it one of that
    // variable (value × multiply ÷ divide); none where the import reads the value as it
    // stands.
    const char16_t* variable = nullptr;
    std::optional<double> multiply = std::nullopt;
    std::optional<double> divide = std::nullopt;
};

const std::vector<KnownBasis>& known_bases();

}  // namespace varonite
