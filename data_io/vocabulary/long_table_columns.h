#pragma once
// The headers of a table of one result per line (a laboratory system's, an agency's or a
// water-quality portal's narrow download), by what each column gives: what was
// measured, its result, the result's unit, the sample, or where there is no sample
// column the site and the date (and time) of its visit, which together are the sample;
// the fraction measured (dissolved, total), the detection condition ("Not Detected")
// with its limit and the limit's unit, and the result's qualifier ("J", "U"). A header is
// compared by its matching key (letters and digits, lower-cased). Read by
// recognition/header_recognition, for every road.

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
    std::vector<const char16_t*> fraction;
    std::vector<const char16_t*> detection_condition;
    std::vector<const char16_t*> detection_limit;
    std::vector<const char16_t*> detection_limit_unit;
    std::vector<const char16_t*> qualifier;
    // The words of a detection condition that say the result lies below the limit.
    std::vector<const char16_t*> not_detected_words;
};

const LongTableVocabulary& long_table_vocabulary();

}  // namespace varonite
