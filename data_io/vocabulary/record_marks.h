#pragma once
// The labels of rows that are no analysis, by what their label says: the detection
// limits a laboratory writes under its header ("Detection Limit", "LOD"), the methods
// ("Analysis Method"), an instrument's settings ("On-peak count time", "Primary
// standards"), and the reference values and their deviations an export writes under
// the statistics of a reference material's spots ("Working values (GeoReM)", "Percent
// deviation"). A label is compared by its matching key: its letters and digits,
// lower-cased ("Detection Limit" and "detection-limit" read alike). Read by
// builder/row_rules, for every road.

#include <utility>
#include <vector>

namespace varonite {

// Keys a detection limit's label is, or begins with ("Detection Limit (ppm)").
const std::vector<const char16_t*>& detection_limit_labels();
// Keys a label of the methods' row is.
const std::vector<const char16_t*>& method_labels();
// Keys an instrument setting's label holds ("On-peak count time" holds "counttime").
const std::vector<const char16_t*>& instrument_setting_marks();
// Keys a label of a calculation's row or column beside the analyses is ("Constant",
// "Factor", "Molar mass", "# Cations"); a formula of names ("Spec1*Constant") is one too.
const std::vector<const char16_t*>& calculation_labels();
// Keys of the columns of a model's coefficients (a regression's table: each term's
// estimate, its standard error, its t and p values), by what each gives: 0 the
// estimate, 1 its error, 2 the t statistic, 3 the p value.
const std::vector<std::pair<const char16_t*, int>>& model_statistic_labels();
// The standard error's abbreviation in such a table, as written ("SE", "s.e."): never
// selenium's "Se", which a case-blind key would take for it.
const std::vector<const char16_t*>& model_error_abbreviations();
// Words (lower-cased) of the label of an analysis's uncertainties besides those of a
// header's (vocabulary/qualifiers, uncertainty_words): "Deviation_BHVO-2".
const std::vector<const char16_t*>& uncertainty_label_words();
// Words (lower-cased) of the label of a session of runs, written alone above them ("Mon
// night mid", "Tuesday am", "Session 2"): the days of the week and the parts of a day.
const std::vector<const char16_t*>& session_words();
// Words (lower-cased) of a label of reference values or their deviations. Read only
// on the rows right under a block's statistics, where they sum the spots up.
// The labels of a row that gives a reference material's published, preferred or
// certified values beside the laboratory's own analysis of it ("Published", "Preferred",
// "GeoReM", "Certified value"), as a key of letters: wherever it stands, no analysis.
// ("Preferred values" under a standard's runs is one of its summary statistics.)
const std::vector<const char16_t*>& reference_row_labels();
// The words that join a publication's two authors before its year ("Smith and Jones
// (2015)", "Li y Wang, 2019"; more authors are "et al."), lower-cased: a row so labelled
// beside the laboratory's analyses gives the published one.
const std::vector<const char16_t*>& citation_joins();
// Keys of a heading of the notes under a table, written alone in the sample column
// ("References", "Notes", "Abbreviations"): the lines under it are notes.
const std::vector<const char16_t*>& notes_headings();
// Keys a laboratory writes in a column of the rows' kinds for the runs beside its
// samples: its blanks ("BLANK", "Method blank", "Trip blank"), spikes ("Matrix spike",
// "MSD") and check standards ("LCS", "CCV"), by what each is: true a blank, whose
// figures are none of a sample's. A duplicate of a sample is a sample sampled again.
const std::vector<std::pair<const char16_t*, bool>>& quality_control_codes();
// Keys of a duplicate's kind ("DUPLICATE", "Lab dup", "Field duplicate"). In a column
// that also names the laboratory's blanks or checks it is one of the laboratory's checks,
// a bottle of a sample run again; in a column of how the waters were taken ("REG",
// "ISCO", "DUP", naming no blank) it is a water sampled again, an analysis.
const std::vector<const char16_t*>& quality_control_duplicate_codes();
// Words (lower-cased) of the header of such a column ("SampleType", "QC type", "Sample
// category"), which a method's column ("Method1" of "MS", "FTIR") is not.
const std::vector<const char16_t*>& kinds_column_words();
const std::vector<const char16_t*>& reference_value_words();
// Words (lower-cased) a header of where a sample was taken begins with ("Top (cm)",
// "Depth (mbsf)", "Bot"): a 0 in it is a place (a section's top), never a table's code
// for a value not measured, and a record giving a place alone measured nothing.
const std::vector<const char16_t*>& place_column_words();

}  // namespace varonite
