#pragma once
// What a row of a table is besides a sample: a note under the table ("Notes:", a
// sentence), or a summary statistic an instrument writes under its analyses
// ("Average", "Sigma"). The dataset builder leaves such rows out, with a warning; the
// identifier proposal leaves them out of its survey.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varonite::detail {

class CellTable;

// Whether a text reads as a note rather than a sample's name: a heading ("Notes:"), or
// words of a sentence ("All trace elements are listed in ppm.").
bool reads_as_note(const QString& text);
// Whether a text heads the notes under a table ("References", "Notes", "Abbreviations").
bool reads_as_notes_heading(const QString& text);
// Whether a text names a summary statistic ("Minimum", "Average", "Sigma", "Std").
bool reads_as_statistics(const QString& text);
// Whether a record's first text, across its cells in order (`cell(c)` for c below
// `cells`: none for a blank or a number the caller told cheaply; numbers written as texts
// are passed over too), names a summary statistic: a probe's "Minimum" or "Sigma" row
// below its spots, which every road reads so.
bool record_gives_a_statistic(std::size_t cells, const std::function<std::optional<QString>(std::size_t)>& cell);
// Whether such a text names a spread ("stdev", "1σ", "RSD") rather than a value.
bool reads_as_deviation(const QString& text);
// The labels of a spread given under or beside each analysis ("SD", "StDev", "1σ StDev",
// "2SE") met down a column of names, the one judgment of them on every road: no sample's
// name, so that their repeats leave the names between them each a sample's, the labelled
// lines being left out as deviations. Each label is judged once, and only a few are kept.
class RepeatedSpreadLabels {
public:
    // Whether a text met before in the column, as UTF-8, labels a spread.
    bool label(std::string_view utf8);
    // Whether a column of `distinct` texts, counting the labels, still names two samples
    // beside them (a column of one label and a name names none).
    bool names_left(std::size_t distinct) const { return _labels.empty() || distinct >= 3; }

private:
    std::vector<std::string> _labels;
};
// Whether a cell's bytes may name a summary statistic: false settles that they do not,
// without making a text (a million sample names are passed over so); true sends the
// caller to reads_as_statistics.
bool may_read_as_statistics(std::string_view bytes);
bool may_read_as_statistics(QStringView text);
// Whether a text is a unit written under a column's header ("mg/L", "µS/cm", "wt%").
bool reads_as_unit(const QString& text);
// The unit such a text gives a column: the text itself, or for a mass fraction written
// in words the unit its header form names ("%" of "% en peso"); none for any other text.
std::optional<QString> units_row_unit_of(const QString& text);
// Whether a text stands for no unit in a row of units ("-").
bool reads_as_no_unit(const QString& text);
// Whether a units row's cell (or a title) says its column's figures are divided by a
// reference: "chondrite-normalized", "normalized to CI", "/CI", "Sample/Chondrite",
// "PM-normalised". No unit: such figures are ratios, kept apart from the element.
bool reads_as_normalisation(const QString& text);
// Whether a text is a detection limit written with its unit, as a row of limits under
// a units row gives one ("0.05 mg/L", "0.026mg/L", "0,008 mg/L", "<0.08 ppb").
bool reads_as_limit_with_unit(const QString& text);
// Whether a row's label says what the row holds instead of an analysis: the columns'
// detection limits ("Detection Limit", "LOD (ppm)"), their methods ("Analysis Method"),
// an instrument's settings ("On-peak count time", "Primary standards"), or reference
// values and their deviations under a block's statistics ("Working values", "Percent
// deviation from GeoReM"); by the tables of vocabulary/record_marks.
bool reads_as_limit_label(const QString& text);
bool reads_as_method_label(const QString& text);
bool reads_as_setting_label(const QString& text);
// A calculation beside the analyses: "Constant", "Factor", or a formula of names
// ("Spec1*Constant": an operand, a multiplication sign, an operand).
bool reads_as_calculation_label(const QString& text);
bool reads_as_reference_label(const QString& text);
// A row's label that alone says it gives a reference material's published, preferred or
// certified values ("Published", "Preferred values", "GeoReM"), wherever it stands.
bool reads_as_reference_row_label(const QString& text);
// A row's label that names a publication by its authors and year ("Lin et al. (2023)",
// "Smith and Jones (2015)", "Wood (1990)", "Chen et al., 2015b"): an author's name, the
// others' or "et al.", and a year, in brackets where no other author is named, so that a
// volcano's eruption ("Hekla 1991") names a sample still. `may_read_as_citation` tells
// without a text made that a cell's bytes do not.
bool reads_as_citation(const QString& text);
// Whether a name holds such a publication beside other words ("Andujar and Scaillet
// (2012)-MB-111", a compilation's run named after its source).
bool holds_a_citation(const QString& text);
bool may_read_as_citation(std::string_view bytes);
// A label of a session of runs or of their date, written alone above them: a date
// ("2020-02-01", "01/02/2020") or words of a day ("Mon night mid", "Session 2").
bool reads_as_session_label(const QString& text);
// Whether a chemistry cell's text marks a value not measured ("NA", "NM", "-", a pair
// of quotes), not one below detection ("n.d.", "bdl"), which is a result.
bool marks_no_value(const QString& text);
// Whether a column's header names where a sample was taken ("Top (cm)", "Depth (mbsf)").
bool names_a_place(const QString& header);
// The same of an ASCII label's key (its letters and digits, lower-cased), without a
// text made: which of the first three it is, if any.
enum class RecordLabel { none, limits, methods, settings, calculations, references };
RecordLabel label_kind_of_ascii_key(std::string_view key);
// The shape of a sample's name: each run of letters one letter, each run of digits one
// digit, the marks between them as written ("ET-01" and "B-7" read alike as "a-9",
// "Basalts" as "a"). Names of one table's analyses share a shape; a group's title
// above them or a note under them has another.
QString name_shape(const QString& name);

// The rows above the summary statistics under a table, with the notes and blank rows
// among them: the table's size when it ends with no statistics.
std::size_t rows_above_statistics(const CellTable& table);

// Whether a variable is one of a rock's major oxides, whose wt.% add up to about 100
// (one iron oxide counted: FeOT, FeO, Fe2O3T or Fe2O3, the first given).
bool is_major_oxide(const QString& variable);

}  // namespace varonite::detail
