#pragma once
// The table of a table's row and column kinds: which lines are analyses and what the
// others are. Each row of `record_kinds()` is one rule: the evidence it reads (a label,
// the header above, the figures beside, the sums), the kind it gives, what the line is
// where that evidence does not stand, and the words the report says of it. The builder
// finds the rows each rule names and asks this table once for their kind and their words;
// the evidence functions below are the rules' own, shared by every road.

#include "core/text_utils.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varonite::detail {

// What a line of a table is.
enum class RecordKind : std::uint8_t {
    analysis,     // a sample's analysis
    uncertainty,  // an analysis's uncertainty or deviation ("1σ StDev", "2SE")
    statistic,    // a summary of rows: a mean, a sum, a group's total
    reference,    // a reference material's published or preferred values
    limit,        // the columns' detection limits, methods, an instrument's settings
    code,         // a line of the table's code for no value, or of nothing measured
    caption,      // a title or a label over the records (a group, a session)
    model,        // a calculation or a model's output beside the analyses
    control       // a laboratory's blank or check run beside the samples
};

// The rules that tell a row is no analysis, in the order the report names them.
enum class RecordRule : std::uint8_t {
    limits,
    methods,
    settings,
    calculations,
    references,
    reference_marks,
    citations,
    controls,
    zeros,
    unheaded,
    figure_note,
    uncertainties,
    deviations,
    sums,
    group_statistics,
    recoveries,
    session_label,
    group_title,
    replicate_means,
    count
};

struct RecordKindRow {
    RecordRule rule;
    RecordKind kind;
    // What the rule reads, and what the line is where it does not stand.
    const char* evidence;
    const char* otherwise;
    // The report's words: of one row ("%1" its number, "%2" its label), and of several
    // ("%1" how many, "%2" the first's number, "%3" its label).
    const char16_t* one;
    const char16_t* many;
    // Whether the words of several rows name each of them ("%2" the rows' numbers, the
    // first ones where they are many) rather than the first alone: a rule whose label
    // decides against the figures beside it says which rows it took.
    bool names_each_row = false;
};
// The most rows a rule that names each of them lists; past them the count tells.
inline constexpr std::size_t ROWS_NAMED_MOST = 20;

// Every rule, one row each, in the order of `RecordRule`.
const std::vector<RecordKindRow>& record_kinds();
const RecordKindRow& record_kind(RecordRule rule);

// Whether a name labels the uncertainties of the analysis named `above`: its words
// besides those of `above` (or the initials of its words: "Uncertainty_crs" after
// "Carbonate-Rich Shale") are uncertainty words, with a number at most.
bool names_uncertainties_of(const QString& name, const QString& above);
// Whether such a name says it is an uncertainty on its own: a word no sample's code is
// ("1σ", "StDev", "2SE", "Uncertainty", "RSD", "±"), not an abbreviation a code may be
// ("SD", "SE", "Std" of "SD-1", "Std-3"). Such a line is one by its name, whatever its
// figures: a trace element near its limit spreads as wide as its mean.
bool says_an_uncertainty(const QString& name);
// Whether such a name follows the mean it is the deviation of: `above` is that name
// with a mean's word for the uncertainty's ("ref_1_std" under "ref_1_avg"). An
// abbreviation ("Std") is then no code of a standard: the pair is the mean and its
// deviation, whatever the figures (a figure near 0 spreads as wide as its mean).
bool follows_its_mean(const QString& name, const QString& above);
// Whether a line's figures are an uncertainty's by their size alone: under half the
// analysis's in nine columns in ten of those both fill (two at least).
bool figures_of_an_uncertainty(int compared, int below);

// Whether a name marks a mean of the replicates above it ("ref_1_avg_1" under "ref_1_fa1"
// and "ref_1_fa2"): one of its words is a mean's ("avg", "mean"), and its other words
// besides its numbers, one at least, stand in each of `replicates`' names (a lone "AVE"
// is the table's statistic). Their figures tell the rest.
bool names_a_mean_of(const QString& name, const QStringList& replicates);
// Whether such a name says it is a mean of means ("17DSH02 grand avg", "overall mean"),
// which may weigh each mean by its runs: its figures lie within theirs.
bool names_a_mean_of_means(const QString& name);
// The fewest and the most replicate rows a mean of them is looked for over.
inline constexpr std::size_t REPLICATES_FEWEST = 2;
inline constexpr std::size_t REPLICATES_MOST = 6;

// Whether a label counts the runs a mean is made of ("BHVO-2 (n=6)", "Mean (n = 6)"): a
// standard's measured mean, the laboratory's analysis of it, never its deviation.
bool counts_its_runs(const QString& label);

// The zeros rule of a water's table. Its sodium, potassium, calcium, magnesium and
// chloride are seldom 0: a 0 under one of them beside figures of other columns shows
// the table writes 0 for what it did not measure. Sulphate (a reduced water's), carbonate
// (below pH 8.3), nitrate, nitrite and fluoride are often 0, and show nothing.
bool seldom_zero_in_a_water(const QString& variable);
// Whether a variable is one of a water's major ions, whose columns tell how the table
// writes a gap: where one of them writes it otherwise (a blank cell, "NA"), a 0 is a 0.
bool is_a_water_major_ion(const QString& variable);
// Rows of evidence a code of 0 needs, and how many records a row of evidence must stand
// for at most for the code to reach every row (else only the rows of evidence).
inline constexpr std::size_t ZERO_CODE_FEWEST_ROWS = 2;
inline constexpr std::size_t ZERO_CODE_RECORDS_PER_ROW_EVERYWHERE = 10;
// The share of a column's cells (one in a hundred) beyond which it writes a gap
// otherwise (a blank cell, "NA"): its 0 is then a measured 0.
inline constexpr std::size_t ZERO_CODE_CELLS_PER_GAP = 100;

// Whether a header is a species' formula that no variable reads, written with a figure
// ("H2S", "SiO4", "NH3", "PO42-"): elements' symbols as they are spelled and their
// counts, a charge at most after them. Where a water's table writes 0 for what it did
// not measure, such a column's 0 is no value either; a count's column ("PVC", "PE")
// holds no figure in its name.
bool names_a_species(const QString& header);

}  // namespace varonite::detail
