#pragma once
// A reading of a table is judged by the analyses it makes, as a geologist judges a
// table, in one place and one order for every road: the dataset builder (the CSV and
// workbook quick roads) and the review's proposal call these same judgments on the
// cells of their reading.
//
//  1. The major oxides, by what each row's add up to (iron counted once): about 1 are
//     fractions, a few per cent are no amounts at all (an uncertainty of each oxide, a
//     supplement's "S.D." block), about 100 are analyses. A reading whose oxides are
//     fractions or a few per cent gives way to another reading of the same cells that
//     gives analyses (the phase columns beside them); where no other reading does, the
//     few per cent are read as written and named, once for the table.
//  2. Iron given twice in one row, as FeO and as Fe2O3 with FeO = 0.8998 × Fe2O3 (a
//     compilation's recomputation of one total): both columns are totals, never a
//     ferrous part beside a ferric one.
//  3. A water's alkalinity, by how its ions balance: a figure whose basis no place
//     names is read on the basis that balances the water's charges, where that basis
//     balances them clearly better.
//  4. Each value by the bounds of its variable in its unit (numbers/value_net): an
//     oxide over 100 wt.%, a row's major oxides over 120 wt.%, kept as written and named
//     where the file writes them so. A water's dissolved silica in mg/L is no rock's
//     oxide in wt.%: no bound of a wt.% judges it.
//  5. Bare symbols of a rock's major elements, the oxygen not measured, by what each
//     row's figures add up to: about 100, where as the elements' wt.% they would be
//     oxides over 120 wt.%, are the oxides headed with their elements' symbols.
//  6. A modal mineral's column by whether any row gives a figure: texts alone give no
//     amount of it.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varonite::detail {

// One major oxide's column of a reading: its place in the table and the variable it gives.
struct OxideColumn {
    std::int64_t position = -1;
    QString variable;
};

// What the rows of a reading's major oxides add up to.
enum class OxideFigures {
    undecided,    // too few rows give a rock's frame (silica and alumina) and enough oxides
    analyses,     // about 100 wt.%
    fractions,    // about 1
    few_percent,  // a few per cent: no amounts of the oxides
    other,        // none of these kinds in most rows
};

// The sums of a reading's rows. A row counts where it gives at least kMinOxidesPerRow
// major oxides, silica and alumina among them (minor oxides in wt.%, "TiO2, MnO, P2O5,
// K2O", may add up to about 1 or to a few per cent too). Four rows in five of one kind
// settle it. A handful of rows settle the common case, so the look stops at
// kRowsLooked, and at kRowsToSettle where each of the first rows adds up to about 100.
class OxideSums {
public:
    static constexpr int kMinOxidesPerRow = 4;
    static constexpr int kRowsLooked = 256;
    static constexpr int kRowsToSettle = 16;
    // Whether a variable is one of the two oxides a row's sum must give: SiO2, Al2O3.
    static bool frames_a_rock(const QString& variable);
    // `frames`: how many of SiO2 and Al2O3 the row's sum holds.
    void add_row(double sum, int oxides, int frames);
    bool done() const;
    OxideFigures figures() const;
    // The median of the rows' sums (0 where no row counted).
    double median() const;

private:
    std::vector<double> _sums;
    int _near_one = 0;
    int _few = 0;
    int _whole = 0;
};

// The number a reading reads at (row, position), NaN where it reads none.
using ReadNumber = std::function<double(std::size_t row, std::int64_t position)>;
// `figures`, but none on a row of summary statistics (a probe's "Minimum" below its spots,
// whose total is no sum of its row): what the analyses' totals and sums tell of the units
// is told by analyses. `cell(row, c)` gives a row's text at its c-th of `cells` cells, none
// for a blank or a number (record_gives_a_statistic); each of `rows` rows is judged once.
ReadNumber outside_statistics(ReadNumber figures, std::size_t rows, std::size_t cells,
                              std::function<std::optional<QString>(std::size_t row, std::size_t c)> cell);

// The sums of `columns` (iron counted once: the first iron column given) over the rows
// from `first_row` to `rows`.
OxideSums sum_major_oxides(const std::vector<OxideColumn>& columns, std::size_t first_row, std::size_t rows,
                           const ReadNumber& number);

// What the judgment of a reading's major oxides decides.
struct OxideJudgment {
    enum class Verdict {
        stands,       // analyses, or nothing the oxides' sums settle
        fractions,    // kept apart as fractions; another reading gives the variables if any
        give_way,     // a few per cent: kept apart, another reading gives the variables
        kept_named,   // a few per cent, and no other reading gives analyses: read as written, named
    };
    Verdict verdict = Verdict::stands;
    double median = 0.0;        // of the reading judged
    double other_median = 0.0;  // of the other reading, where one was judged
};

// Judges the major oxides `columns` of a reading; `other` gives the major oxides
// another reading of the same cells would take in their place (its phase columns),
// asked only where the reading gives no analyses.
OxideJudgment judge_major_oxides(const std::vector<OxideColumn>& columns, std::size_t first_row, std::size_t rows,
                                 const ReadNumber& number,
                                 const std::function<std::vector<OxideColumn>()>& other);

// Whether a header says its column holds no amount of a variable beside it ("S.D.",
// "2σ", "Error"): the label of a block of uncertainties that follows it.
bool heads_uncertainties(const QString& header);

// The words of each verdict, the same on every road. `headers` are the oxides'
// headers as the sheet shows them; `kept_as` the names they are kept under.
QString oxide_fractions_words(const QStringList& headers, const QStringList& kept_as);
// `mark`: the header of the column right before them that labels them (an "S.D."),
// if any; `other`: the headers that give the variables instead.
QString oxides_give_way_words(const QStringList& headers, double median, const std::optional<QString>& mark,
                              const QStringList& other, double other_median);
QString oxides_kept_named_words(const QStringList& headers, double median, const std::optional<QString>& mark);

// Columns headed with nothing but an element's symbol and no unit, ten or more, among
// them elements no laboratory reports a concentration of (Tc, At, Fr …): a spectrum's
// channels, counts and not concentrations. `channels` are every such column, in order;
// none where the headers are no spectrum's.
struct SpectrumChannels {
    QStringList channels;
    QStringList unreported;
};
std::optional<SpectrumChannels> spectrum_channels(const QStringList& bare_symbol_headers);
// The name a channel is kept under ("Zr (counts)"), and what the import says of them.
QString channel_name(const QString& header);
QString spectrum_channels_words(const SpectrumChannels& spectrum);

// Columns headed with nothing but a rock's major elements' symbols and no unit, four or
// more with silicon among them and the oxygen not measured, whose figures add up to
// about 100 in four analyses in five: oxides headed with their elements' symbols (an
// energy-dispersive spectrometer's oxide mode). Read as the elements' wt.%, the oxides
// they stand for would add up to over 120 wt.% in the median analysis, which none does
// (an olivine's Si 40 and Mg 50 are 86 of SiO2 and 83 of MgO). `columns` give each
// column's symbol as its variable; `others` the variables the table's other columns
// give: beside a major oxide the symbols hold something else of the elements, and
// beside a water's anions they are its ions. None where the figures are no such oxides.
struct OxidesUnderSymbols {
    QStringList oxides;        // each column's oxide: a variable, or a formula no variable reads
    double median = 0.0;       // of the figures' sums
    double as_elements = 0.0;  // of the sums of the oxides the figures would give as elements' wt.%
};
std::optional<OxidesUnderSymbols> oxides_under_symbols(const std::vector<OxideColumn>& columns,
                                                       std::size_t first_row, std::size_t rows,
                                                       const ReadNumber& number, const QStringList& others);
QString oxides_under_symbols_words(const QStringList& headers, const OxidesUnderSymbols& oxides);

// Columns headed with nothing but a rock's major elements' symbols and no unit, four or
// more with silicon among them and the oxygen not measured, whose figures read as the
// elements' wt.% give oxides that, with the loss on ignition beside them (`loi`, -1
// where the table gives none), add up to about 100 (95 to 103) in four analyses in five:
// the elements' wt.% (a sediment's Ca 34.5 beside its LOI 43 is a limestone's 48 wt.%
// CaO). Columns of other symbols are left to their own reading. `others` as for
// oxides_under_symbols. None where the figures are no such elements.
struct ElementsOfTheirOxides {
    QStringList elements;  // the columns' symbols that make the sum, in order
    double median = 0.0;   // of the oxides' sums with the loss on ignition
};
std::optional<ElementsOfTheirOxides> elements_of_their_oxides(const std::vector<OxideColumn>& columns,
                                                              std::int64_t loi, std::size_t first_row,
                                                              std::size_t rows, const ReadNumber& number,
                                                              const QStringList& others);
QString elements_of_their_oxides_words(const QStringList& headers, const QString& loi,
                                       const ElementsOfTheirOxides& elements);

// A probe's or a laboratory's total of each analysis (a column headed "Total", "Totals",
// "Total (wt%)") that adds up the oxides (`oxides`, in wt.% as written) with columns that
// give no unit of their own (`open`: chlorine, fluorine, sulphur, P2O5, SO2 …), each in
// wt.% or in ppm: the reading of each open column under which the total adds up, to
// 0.006, in four analyses in five (three at least, each giving silica and three other
// oxides), where reading that one column in the other unit adds up in a quarter as many
// of the analyses that tell the two apart (three at least) or fewer. A glass's 0.0077
// of chlorine that its total adds as 0.0077 is wt.%; a P2O5 of 1849 that it adds as
// 0.1849 is ppm. Each open column's verdict: in ppm, in wt.%, or none (undecided).
enum class TotalTermUnit { undecided, wt_percent, ppm };
std::vector<TotalTermUnit> units_by_the_total(const std::vector<OxideColumn>& oxides,
                                              const std::vector<OxideColumn>& open, std::int64_t total,
                                              std::size_t first_row, std::size_t rows, const ReadNumber& number);
// A column a total's reading looks at: the variable it gives (or an element's symbol, an
// oxide's formula, that no variable reads), the unit a stronger place gives it
// (canonical; none where none does).
struct TotalColumn {
    std::int64_t position = -1;
    QString name;
    std::optional<QString> unit;
    bool element = false;  // no variable's: kept as written where nothing gives its unit
    bool oxide = false;    // an oxide no variable reads
};
// Each column's unit by the total (kPpm, kWtPercent), where that is not the unit it is
// read in without it (an oxide's wt.%, a rock's halogen's or sulphur's ppm, an element
// no variable reads as written); none otherwise. The columns with a unit, and the oxides
// in wt.%, are the total's terms as written; the open ones are judged by
// units_by_the_total.
std::vector<std::optional<QString>> units_read_by_the_total(const std::vector<TotalColumn>& columns,
                                                           std::int64_t total, std::size_t first_row,
                                                           std::size_t rows, const ReadNumber& number);
// A column that writes its unit and whose figures are, in four rows in five (three at
// least), the sum of the same two or three columns that write none, each of them more
// than 0 in half of those rows: the column and its terms. A sum's terms are in its unit
// ("DIN(uM)" beside "NO3+NO2" and "NH4": the nitrate's and the ammonium's µM). Of two
// sets of terms that fit one sum, neither is taken; two terms are looked for before three.
// `sums` and `terms` are positions.
struct WrittenSum {
    std::size_t sum = 0;             // an index into `sums`
    std::vector<std::size_t> terms;  // indices into `terms`
};
// Only a small table's columns are looked through: no more than this many, its sample's
// column among them.
constexpr std::size_t kMostColumnsOfWrittenSums = 33;
std::vector<WrittenSum> written_sums(const std::vector<std::int64_t>& sums, const std::vector<std::int64_t>& terms,
                                     std::size_t first_row, std::size_t rows, const ReadNumber& number);
QString written_sum_words(const QStringList& headers, const QString& sum, const QString& unit);

// Whether a header heads a total of the analysis: "Total", "Totals", "TOTAL", "Total
// (wt%)", "Total wt.%", "Oxide total".
bool heads_a_total(const QString& header);
// Whether a variable or an element may be a term a probe's total adds in either unit:
// the halogens, sulphur and its oxides, P2O5.
bool total_term_of_either_unit(const QString& variable);
// Whether a column of `variable` (an oxide no variable reads: `oxide`) in wt.% is one of
// the terms a total of the analysis adds as written: the oxides and the loss on ignition,
// not the water and carbon dioxide that a probe's total leaves out and a laboratory's
// adds.
bool adds_up_in_a_total(const QString& variable, bool oxide);
QString units_by_the_total_words(const QStringList& headers, const QString& total, bool ppm);

// What a column holds, read cell by cell until its first figure: a column that holds no
// figure in any row (a below-detection value counts as one), only texts in at least half
// of its written cells that mark no missing value and are no unit or limit of a units
// row (a "Plag" of Y and N beside a melt's oxides), gives no amount of its variable.
// `cell` gives a row's text, none for an empty cell, an empty text for a number;
// `figure` whether a text reads as one.
struct TextsOfAColumn {
    bool figure = false;
    std::size_t texts = 0;
    std::size_t written = 0;
    QString first_text;
    bool texts_alone() const { return !figure && texts > 0 && 2 * texts >= written; }
};
TextsOfAColumn texts_of_a_column(std::size_t first_row, std::size_t rows,
                                 const std::function<std::optional<QString>(std::size_t)>& cell,
                                 const std::function<bool(const QString&)>& figure);
// Whether a variable's column of texts alone gives no amount of it, whatever a figure
// that failed would say: its texts begin with its own header's word ("CL-green" under
// "CL", a cathodoluminescence colour, no chlorine), or another column of the variable
// gives its figures ("Cl_pct" beside it). A column under the variable's formula whose
// cells all failed ("err" under FeO), alone of its variable, is still the variable's.
bool texts_give_no_amount(const QString& header, const TextsOfAColumn& texts, bool figures_beside);

// Whether a reading's FeO and Fe2O3 columns give one total of iron twice: in four rows
// in five of those that give both (three at least), FeO is 0.8998 × Fe2O3 to a
// rounding (a compilation's recomputation). Both are then totals, FeOT and Fe2O3T,
// never a ferrous part beside a ferric one that a calculation would add.
bool iron_given_twice(std::int64_t feo, std::int64_t fe2o3, std::size_t first_row, std::size_t rows,
                      const ReadNumber& number);
QString iron_given_twice_words(const QString& feo, const QString& fe2o3);

// The unit a variable's values are judged in by the bounds of value_net: its own unit,
// but a water's dissolved silica in mg/L, no rock's oxide in wt.%.
QString judged_unit_of(const QString& variable, const QString& variable_unit, bool water_table);
// Whether a table's variable is one of the rock's major oxides a row's sum adds up: not
// a water's dissolved silica.
bool summed_as_rock_oxide(const QString& variable, bool water_table);

// The headers listed as the words list them: the first three, then "…".
QString first_headers_listed(const QStringList& headers);

}  // namespace varonite::detail
