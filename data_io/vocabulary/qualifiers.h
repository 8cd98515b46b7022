#pragma once
// The words a header may write around a variable's name: the methods it was measured
// by and the states of a measurement (the value is still the variable's), and the
// words that say a column holds something other than the value (an uncertainty, a
// limit, a count, a flag: the header names no variable). Each phrase is lower-case
// words parted by spaces, as a header's words are compared. Read by
// recognition/header_qualifiers.

#include <vector>

namespace varonite {

// How a measurement was made ("EPMA", "LA-ICP-MS", "XRF"): another method's column is a
// further column of the variable.
const std::vector<const char*>& method_phrases();
// In which state a measurement is given ("measured", "PEC-corrected", "mean"): two such
// columns are one variable given twice.
const std::vector<const char*>& state_phrases();
// Of those, the methods that analyse a solid (a probe's beam, an ion probe, a laser, an
// X-ray tube or a neutron flux on a powder): no water's ion is measured so, and a
// fluorine headed with one ("F_SIMS", "F EPMA") is the element, not a water's fluoride.
const std::vector<const char*>& solid_method_phrases();
// The gas modes of an instrument's reaction cell, written after an isotope without
// brackets as well as in them ("Zn64 He Conc. [ppm]", "La139 No Gas"): how the isotope
// was measured, not what (beside a mass, "He" is the cell's helium, no element).
const std::vector<const char*>& gas_mode_phrases();
// Which part of an element of a water or a soil a laboratory measured, written after
// the element ("Fe_diss", "Zn_tot", "Cu, TR (ug/L)"): still the element, another column
// of it beside the first.
const std::vector<const char*>& fraction_phrases();
// Words beside a variable that say its column holds something other than its value:
// an uncertainty, a limit, the number of spots, a flag or a remark ("SiO2_err", "SiO2
// 2SE", "SiO2 [1σ]", "Ba_RSD%", "SiO2_LOD").
const std::vector<const char16_t*>& no_value_words();
// The words after an element or an oxide that say its column holds a mineral's formula
// recalculated from its oxides: its cations, anions and oxygens per 100 g or per formula
// unit ("Si_cation", "SiO2_oxygen", "Fe3_cation_apfu"), and the crystal's sites an atom
// stands on ("Ti_M2", "Fe2_M1M3", "Al_T1"). No concentration of the sample either; kept
// out of the words above, as a column headed "M1" or "T2" alone is a sample's as often.
const std::vector<const char16_t*>& formula_words();
const std::vector<const char16_t*>& site_words();
// Of those, the words of an uncertainty ("2SE", "SD", "Uncertainty", "err").
const std::vector<const char16_t*>& uncertainty_words();
// The words of a group's title over a block of an instrument's columns, one column an
// element, that say the block holds no value of those elements, besides the words
// above: a setting of each element's measurement (a probe's "Beam curr (nA)", "Peak
// Time (s)"), an element's share of the atoms ("Atomic%"), never a mass of it.
const std::vector<const char16_t*>& group_no_value_words();

}  // namespace varonite
