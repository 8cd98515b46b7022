#pragma once
// The labels of the summary statistics an instrument's export or a paper's table
// writes under its analyses ("Minimum", "Average", "Mean", "Std. dev.", "2σ", "RSD"),
// by their matching key: a text is compared by its letters and digits, lower-cased,
// so "Std. dev.", "Std dev" and "STD-DEV" read alike, and so do "%RSD" and "RSD (%)".
// Read by builder/row_rules, for every road.

#include <vector>

namespace varonite {

const std::vector<const char16_t*>& statistics_marks();
// Those of the marks that label a spread rather than a value of the analyses: a row so
// labelled under another gives that row's deviation ("stdev" under a block's mean).
const std::vector<const char16_t*>& deviation_marks();
// The marks of a mean and of a sum, as a word of a group's label ("HM avg", "Wells
// Total"): a row so labelled without a sample's name is that group's statistic where its
// figures are (a mean within the analyses' range, a sum above most of them).
const std::vector<const char16_t*>& mean_marks();
// Words that qualify a mean of means ("17DSH02 grand avg", "overall mean"): no part of
// the name of the replicates it is the mean of.
const std::vector<const char16_t*>& mean_qualifiers();
const std::vector<const char16_t*>& sum_marks();
// The marks of a standard's recoveries under its runs ("Recovery", "rec", "av/Pref"): a
// row so labelled ends its session's block over a blank row the reader passed over too.
const std::vector<const char16_t*>& recovery_marks();

}  // namespace varonite
