#pragma once
// The words of a table of one result per line (a laboratory system's, an agency's or a
// water-quality portal's narrow download), by the role each names: what was measured
// (the parameter), its result, the result's unit, the sample, or where there is no
// sample column the site and the date (and time, and depth) of its visit, which together
// are the sample; the fraction measured (dissolved, total), the detection condition
// ("Not Detected") with its limit and the limit's unit, and the result's qualifier or
// sign ("<", "J", "U"). A header's words only confirm and name a role the column's
// cells show (layout/long_table_layout); a header is compared by its matching key
// (letters and digits, lower-cased), the single words of `*_words` among a header's
// words. Beside them, the texts a qualifier's cells write and the words of a
// fraction's cells.

#include <vector>

namespace varonite {

struct LongTableVocabulary {
    std::vector<const char16_t*> analyte;
    // A bare "Description" names the parameter only where nothing else does.
    std::vector<const char16_t*> analyte_last;
    std::vector<const char16_t*> result;
    std::vector<const char16_t*> unit;
    // An agency's sampling activity or laboratory slip is one analysis each.
    std::vector<const char16_t*> activity;
    std::vector<const char16_t*> sample;
    // A site visited again and again: with a date, the visit is the sample.
    std::vector<const char16_t*> site;
    std::vector<const char16_t*> date;
    std::vector<const char16_t*> time;
    std::vector<const char16_t*> depth;
    std::vector<const char16_t*> fraction;
    std::vector<const char16_t*> detection_condition;
    std::vector<const char16_t*> detection_limit;
    std::vector<const char16_t*> detection_limit_unit;
    // A column of the result's qualifier or sign ("<", ">", "J", "U").
    std::vector<const char16_t*> qualifier;
    // Single words that name a role wherever they stand among a header's words
    // ("SITE_ID", "Código Ponto", "DATE_COL", "Hora Coleta").
    std::vector<const char16_t*> site_words;
    std::vector<const char16_t*> date_words;
    std::vector<const char16_t*> time_words;
    std::vector<const char16_t*> depth_words;
    // The words of a detection condition that say the result lies below the limit.
    std::vector<const char16_t*> not_detected_words;
    // What a qualifier's cell writes, each code alone or among others ("S;ND"): below the
    // figure (the figure is a limit), above it, equal to it, estimated, and flags that
    // leave the figure as it is.
    std::vector<const char16_t*> below_codes;
    std::vector<const char16_t*> above_codes;
    std::vector<const char16_t*> equal_codes;
    std::vector<const char16_t*> estimated_codes;
    std::vector<const char16_t*> flag_codes;
    // What a fraction's cells write, lower-cased, without accents.
    std::vector<const char16_t*> fraction_words;
};

const LongTableVocabulary& long_table_vocabulary();

}  // namespace varonite
