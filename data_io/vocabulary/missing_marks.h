#pragma once
// The marks of a value not measured ("NA", "n.d.", "-", "<LOD"), by their letters and
// digits, lower-cased: a mark is written with any of the signs ". / _ - ( )" and
// spaces between them ("n.d.", "N/A", "(n_d)"), alone or after "<" ("<LOD"), and a
// text of no letters or digits at all ("-", "--") is one too. Read by
// numbers/missing_values, on every road's header search and in records.

#include <vector>

namespace varonite {

const std::vector<const char16_t*>& missing_marks();

// Texts that spell a mark but are written as the element they also are: "Nd" and "Na"
// are neodymium and sodium, never a missing value.
const std::vector<const char16_t*>& element_spellings_of_marks();

}  // namespace varonite
