#pragma once
// The phases a header may name after a variable ("SiO2_Liq", "Na2O Amp", "MgO
// (glass)"), by their matching key, and how each takes part in the sample. Read by
// recognition/recognition_key and recognition/phases.

#include <vector>

namespace varonite {

// How a phase named after a variable takes part in the sample: a liquid, a glass, a
// melt and a whole rock give the rock's composition; a mineral gives a crystal's beside
// it; a normalised copy (or one recalculated free of volatiles) repeats the rock's.
enum class PhaseKind { Rock, Mineral, Normalised };

struct PhaseWords {
    PhaseKind kind;
    std::vector<const char*> words;
};

// In the order they are read: a word given twice takes its last kind.
const std::vector<PhaseWords>& known_phases();

// The references a trace element's figures are divided by, as a units row or a title
// names them after a slash or beside "normalised" ("/CI", "chondrite-normalized",
// "normalized to primitive mantle", "N-MORB normalised"), by their letters, lower case:
// such figures are ratios, not amounts.
const std::vector<const char*>& normalisation_references();
// The words that say a figure is divided by a reference, by their letters, lower case.
const std::vector<const char*>& normalisation_words();
// The marks after a rare earth's symbol that say its figure is divided by a reference
// (the chondrites' as often as not): "LaN", "Ce_N", "Yb (N)". Only after a rare earth,
// in capitals: after an ion "_N" says its basis ("NO3_N"), and "Y_N" is a yes or no.
inline constexpr const char* RARE_EARTHS_NORMALISED[] = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
                                                         "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"};
inline constexpr const char* NORMALISED_MARKS[] = {"N", "_N", " N", "(N)", "_(N)", " (N)", "[N]", " [N]"};

}  // namespace varonite
