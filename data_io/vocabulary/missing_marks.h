#pragma once
// The marks of a value not measured ("NA", "n.d.", "-", "<LOD"), by their letters and
// digits, lower-cased: a mark is written with any of the signs ". / _ - ( )" and
// spaces between them ("n.d.", "N/A", "(n_d)"), alone or after "<" ("<LOD"), and a
// text of no letters or digits at all ("-", "--") is one too. Read by
// numbers/missing_values, on every road's header search and in records.
//
// Each mark says what became of the value: below a limit the laboratory names without
// its figure ("<MDL", "ND"), not measured ("NA", "UNK"), or not sampled ("NSS"). Beside
// the marks, the flags a laboratory writes after a figure ("45.2 J", "0.5 U") and the
// signs before one ("*0.76", ">1000"), each with what it says of the figure.

#include <cstdint>
#include <vector>

namespace varonite {

// What a laboratory's code says of a cell's value.
enum class LaboratoryCodeMeaning : std::uint8_t {
    below_limit,    // below a limit: its figure where the cell gives one
    not_measured,   // not analysed, not measured, unknown, not reported
    not_sampled,    // no sample taken, or none sufficient
    over_range,     // above the range the method reads: the figure is a floor
    estimated,      // a figure the laboratory flags as estimated
    marked,         // a figure with a footnote's or a method's mark
};

struct MissingMark {
    const char16_t* key;  // letters and digits, lower-cased
    LaboratoryCodeMeaning meaning;
    // Whether the mark is one only after "<" ("<PQL", "<RL"): alone, "RL" heads a
    // column of reporting limits.
    bool after_sign_only = false;
};

const std::vector<MissingMark>& missing_marks();

// Texts that spell a mark but are written as the element they also are: "Nd" and "Na"
// are neodymium and sodium, never a missing value.
const std::vector<const char16_t*>& element_spellings_of_marks();

// The qualifier flags written after a figure, as written (upper case; a flag is matched
// in any case only where a space stands before it): "J" estimated, "U" not detected at
// the figure given.
struct ResultFlag {
    const char16_t* flag;
    LaboratoryCodeMeaning meaning;
    // Whether the flag may follow the figure without a space ("0.5J"); "E" may not,
    // as "2.5E" is an exponent cut short.
    bool joined;
};
const std::vector<ResultFlag>& result_flags();

// The signs written before a figure: ">" and "≥" over the range; a footnote's or a
// method's mark ("*0.76", "#12", "~5").
struct FigureSign {
    char16_t sign;
    LaboratoryCodeMeaning meaning;
};
const std::vector<FigureSign>& figure_signs();

}  // namespace varonite
