#pragma once
// The columns an instrument's export writes for each element, side by side: its
// concentration, and beside it the uncertainty, the limit, the calibration applied and
// the compound it was reported as ("Mg Concentration", "Mg Error1s", "Mg User Factor
// Slope", "Mg Compound Level"). Each member is the words after the element's symbol,
// lower-case and parted by single spaces, as recognition/instrument_families compares
// them. Only the concentration is the element's value; the others stand beside it.

#include <vector>

namespace varonite {

enum class FamilyMember {
    concentration,  // the element's value
    uncertainty,    // its uncertainty, as the instrument counts it
    limit,          // its limit of detection
    calibration,    // the factors of a calibration the user applied to it
    compound,       // the compound the instrument reports the element as, its level and error
};

struct FamilyWords {
    const char* words;
    FamilyMember member;
};

// Every member of a family, by its words.
const std::vector<FamilyWords>& instrument_family_words();
// The headers of a column that gives the unit of every concentration of its row ("Units").
const std::vector<const char*>& units_column_headers();

// An optical emission spectrometer heads each row or column with the element and the
// emission line it was measured on: its wavelength in nanometres, written with its
// decimals, perhaps "nm", then perhaps the plasma's view ("Ca 315.887-R*", "Mg 279.553
// nm", "Al308.215{Axial}"; a "*" after it is the laboratory's own mark). The line names
// the element; a second line of one element is a second reading of it. A wavelength lies
// within these bounds, which no mass number or year reaches with decimals.
inline constexpr double EMISSION_LINE_SHORTEST_NM = 120.0;
inline constexpr double EMISSION_LINE_LONGEST_NM = 1000.0;
// The views written after a line, lower-case: the axial and the radial view, in full and
// as the exports shorten them.
const std::vector<const char*>& emission_line_views();

// A high-resolution (sector-field) ICP-MS measures each isotope at one of its mass
// resolutions, low, medium or high, and writes the mode beside the isotope: after its mass
// in brackets or as a word ("Na23(MR)", "Fe56 MR", "Li7_LR"), or between the element and
// its mass ("NaMR23"). The mode says how the element was measured, not what: the column is
// the element's. The marks as the instruments' exports write them, in capitals.
const std::vector<const char*>& mass_resolution_marks();

// An ion chromatograph writes each ion with its charge after it, in brackets ("Br(-)",
// "SO4(2-)", "Na(+)"). A monatomic ion whose element has only this one ion in a water
// is the element, as its bare symbol is: the halides, the alkali and alkaline-earth
// metals, and aluminium, zinc and cadmium, of one oxidation state. A water laboratory
// writes the charge bare as well ("Br-", "Sr2+", "Al3+"). An element of several ions
// ("Fe(2+)", "Fe3+", "As3+") is one species of it, no concentration of the element.
struct MonatomicIon {
    const char* symbol;
    const char* charge;  // as written inside the brackets
};
const std::vector<MonatomicIon>& monatomic_ions();

}  // namespace varonite
