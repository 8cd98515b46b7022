// A reading judged by the analyses it makes (analysis_judgment.h).

#include "data_io/builder/analysis_judgment.h"

#include "data_io/builder/row_rules.h"
#include "data_io/recognition/column_units.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
#include "data_io/vocabulary/qualifiers.h"

#include "core/number_text.h"
#include "core/text_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>

namespace varonite::detail {

// The two oxides that sum_major_oxides counts as a row's frame. add_row wants two framed figures
// before it takes a sum, so a table of minor oxides is never judged as a rock's analysis.
bool OxideSums::frames_a_rock(const QString& variable) { return variable == u"SiO2" || variable == u"Al2O3"; }

// Each sum taken is stored, even one that falls in none of the three bands: a row adding up to 50
// raises no counter but still counts among the rows, and so weighs against every verdict in
// figures(). The test is written as !(sum > 0.0) so that NaN is turned away along with zero and
// negative sums.
void OxideSums::add_row(double sum, int oxides, int frames)
{
    if (oxides < kMinOxidesPerRow || frames < 2 || done() || !(sum > 0.0)) return;
    _sums.push_back(sum);
    if (sum >= 0.85 && sum <= 1.15) ++_near_one;
    // A few per cent: more than any fraction's 1.15, less than the least oxides a
    // rock's analysis gives beside silica and alumina.
    else if (sum > 1.15 && sum < 20.0) ++_few;
    else if (sum >= 80.0 && sum <= 120.0) ++_whole;
}

bool OxideSums::done() const
{
    // Two ways to stop: the cap on rows, or an early end once enough rows have been seen and every
    // one of them was a whole analysis. A single row outside that band rules out the early end,
    // and the reading then goes on to the cap or the table's last row.
    const auto rows = static_cast<int>(_sums.size());
    return rows >= kRowsLooked || (rows >= kRowsToSettle && _whole == rows);
}

OxideFigures OxideSums::figures() const
{
    const auto rows = static_cast<int>(_sums.size());
    // Without this return an empty table would pass the first test below, as 0 >= 0, and be called
    // fractions.
    if (rows == 0) return OxideFigures::undecided;
    // Four fifths of the rows, in whole numbers: of 10 rows 8 are enough (40 >= 40) and 7 are not
    // (35 < 40). The bands do not overlap, so no more than one can reach this share and the order
    // of the tests does not decide the result.
    const auto most = [&](int count) { return count * 5 >= rows * 4; };
    if (most(_near_one)) return OxideFigures::fractions;
    if (most(_few)) return OxideFigures::few_percent;
    if (most(_whole)) return OxideFigures::analyses;
    return OxideFigures::other;
}

double OxideSums::median() const
{
    if (_sums.empty()) return 0.0;
    // nth_element reorders its range, so it works on a copy and the stored sums stay as they are.
    // With an even number of rows the upper of the two middle sums is returned: 96, 98, 99 and 101
    // give 99.
    std::vector<double> sums = _sums;
    const auto middle = sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2);
    std::nth_element(sums.begin(), middle, sums.end());
    return *middle;
}

// Settles first which columns are summed and then reads the rows, handing each row's sum to
// add_row together with its count of figures and of framed figures. The result may hold no rows at
// all, which figures() reports as undecided.
OxideSums sum_major_oxides(const std::vector<OxideColumn>& columns, std::size_t first_row, std::size_t rows,
                           const ReadNumber& number)
{
    // Iron once: the first iron column in the reading's order.
    std::vector<std::int64_t> summed;
    std::vector<char> frames;
    bool iron = false;
    for (const OxideColumn& column : columns) {
        // A negative position stands for no column. It is passed over before the iron test, so an
        // iron variable without a column does not use up the one place kept for iron.
        if (column.position < 0) continue;
        if (column.variable.startsWith(u"Fe")) {
            if (iron) continue;
            iron = true;
        }
        summed.push_back(column.position);
        frames.push_back(OxideSums::frames_a_rock(column.variable) ? 1 : 0);
    }
    OxideSums sums;
    // Where the columns themselves are too few, or lack the frame, add_row would refuse every row;
    // returning here saves reading the cells.
    if (summed.size() < static_cast<std::size_t>(OxideSums::kMinOxidesPerRow)
        || std::count(frames.begin(), frames.end(), 1) < 2)
        return sums;
    for (std::size_t row = first_row; row < rows && !sums.done(); ++row) {
        double sum = 0.0;
        int given = 0;
        int framed = 0;
        for (std::size_t k = 0; k < summed.size(); ++k) {
            const double value = number(row, summed[k]);
            // A missing figure is left out of the count as well as the sum, so a row without its
            // alumina fails the frame test in add_row instead of passing with a low sum. A written
            // zero does count as given.
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
            framed += frames[k];
        }
        sums.add_row(sum, given, framed);
    }
    return sums;
}

// Gives a verdict on one reading of the oxide columns. The callback for the other reading is
// called only when the sums come to a few per cent; fractions are settled without it, and for
// whole analyses, mixed sums or too few rows the verdict keeps its initial value with just the
// median filled in.
OxideJudgment judge_major_oxides(const std::vector<OxideColumn>& columns, std::size_t first_row, std::size_t rows,
                                 const ReadNumber& number, const std::function<std::vector<OxideColumn>()>& other)
{
    OxideJudgment judgment;
    const OxideSums sums = sum_major_oxides(columns, first_row, rows, number);
    const OxideFigures figures = sums.figures();
    judgment.median = sums.median();
    if (figures == OxideFigures::fractions) {
        judgment.verdict = OxideJudgment::Verdict::fractions;
        return judgment;
    }
    if (figures != OxideFigures::few_percent) return judgment;
    // No amounts: another reading of the same cells is taken where it gives analyses.
    const OxideSums others = sum_major_oxides(other(), first_row, rows, number);
    // Filled in for both verdicts below. It is 0.0 when the other reading has no columns or no row
    // that counts, and the verdict is then kept_named, since undecided figures are not analyses.
    judgment.other_median = others.median();
    judgment.verdict = others.figures() == OxideFigures::analyses ? OxideJudgment::Verdict::give_way
                                                                  : OxideJudgment::Verdict::kept_named;
    return judgment;
}

bool iron_given_twice(std::int64_t feo, std::int64_t fe2o3, std::size_t first_row, std::size_t rows,
                      const ReadNumber& number)
{
    // FeO per Fe2O3 of one iron: 2 × 71.844 / 159.687.
    constexpr double kFeOPerFe2O3 = 0.8998;
    // The first rows tell: a compilation that recomputed its iron did so throughout.
    constexpr std::size_t kRowsLooked = 2000;
    int both = 0;
    int same = 0;
    for (std::size_t row = first_row; row < rows && row - first_row < kRowsLooked; ++row) {
        const double ferrous = number(row, feo);
        const double ferric = number(row, fe2o3);
        // Both figures must be above zero. Two zeros would agree with the ratio without telling
        // anything, and a NaN fails the comparison and is skipped the same way.
        if (!(ferrous > 0.0) || !(ferric > 0.0)) continue;
        ++both;
        // To the rounding of the figures written (a hundredth of a per cent of either).
        if (std::abs(ferrous - kFeOPerFe2O3 * ferric) <= 0.006 + 0.002 * ferrous) ++same;
    }
    // At least three rows must give both forms, and four fifths of those must agree, so one or two
    // chance matches do not merge ferrous and ferric iron.
    return both >= 3 && same * 5 >= both * 4;
}

QString iron_given_twice_words(const QString& feo, const QString& fe2o3)
{
    // The factor is written out in this text; it has to be kept equal to kFeOPerFe2O3 in
    // iron_given_twice.
    return QStringLiteral("Columns %1 and %2 give one total of iron twice (FeO is 0.8998 × Fe2O3 in the rows that give "
                          "both): they were read as FeOT and Fe2O3T, not as ferrous and ferric iron.")
        .arg(quoted_text(feo), quoted_text(fe2o3));
}

// In a water table SiO2 is dissolved silica and is judged in mg/L whatever unit the variable has
// elsewhere. summed_as_rock_oxide tests the same condition, so the silica given mg/L here is also
// the one kept out of the rock sums; the two must change together.
QString judged_unit_of(const QString& variable, const QString& variable_unit, bool water_table)
{
    if (water_table && variable == u"SiO2") return QStringLiteral("mg/L");
    return variable_unit;
}

bool summed_as_rock_oxide(const QString& variable, bool water_table) { return !(water_table && variable == u"SiO2"); }

bool heads_uncertainties(const QString& header)
{
    QString key;
    // The comparison is made on letters and digits in lower case, so spaces, brackets and signs in
    // the header do not matter: "(2 SD)" is looked up as "2sd".
    for (const QChar c : header)
        if (c.isLetterOrNumber() || c == QChar(0x03c3)) key.append(c.toLower());
    // A header that comes down to "n" is refused before the word list is asked, as is one with no
    // letters or digits at all.
    if (key.isEmpty() || key == u"n") return false;
    for (const char16_t* word : no_value_words())
        if (key == QStringView(word)) return word != std::u16string_view(u"n");
    return false;
}

QString first_headers_listed(const QStringList& headers)
{
    constexpr qsizetype kNamed = 3;
    return quoted_first(headers, kNamed);
}

QString oxide_fractions_words(const QStringList& headers, const QStringList& kept_as)
{
    QStringList quoted;
    QStringList renamed;
    for (const QString& header : headers) quoted.append(quoted_text(header));
    for (const QString& name : kept_as) renamed.append(quoted_text(name));
    // Both lists go in through one call of arg, which fills the places in a single pass. With
    // chained calls, a header that itself contains "%2" would be taken for a place to fill.
    return QStringLiteral("The major oxides %1 add up to about 1 in each row: they are fractions, not wt.%, and are "
                          "kept under their own headers as %2 instead of being read as the variables.")
        .arg(quoted.join(QStringLiteral(", ")), renamed.join(QStringLiteral(", ")));
}

// The mark, when there is one, is the text the refused columns stand after, and it takes place %2.
// The later places are therefore numbered differently in the two wordings, and the arguments must
// keep the order of their own wording.
QString oxides_give_way_words(const QStringList& headers, double median, const std::optional<QString>& mark,
                              const QStringList& other, double other_median)
{
    if (mark)
        return QStringLiteral("The columns %1 after %2 add up to %3 wt.% in the median row, which no analysis does: "
                              "they are no amounts of the oxides but a figure of each beside them, and are kept under "
                              "their own headers; the oxides were read from %4, which add up to %5 wt.%.")
            .arg(first_headers_listed(headers), quoted_text(*mark), format_fixed(median, 1), first_headers_listed(other),
                 format_fixed(other_median, 1));
    return QStringLiteral("The columns %1 add up to %2 wt.% in the median row, which no analysis does: they are no "
                          "amounts of the oxides but a figure of each beside them, and are kept under their own "
                          "headers; the oxides were read from %3, which add up to %4 wt.%.")
        .arg(first_headers_listed(headers), format_fixed(median, 1), first_headers_listed(other),
             format_fixed(other_median, 1));
}

// The wording for the verdict kept_named: the sums are just as odd as in oxides_give_way_words,
// but nothing better was found, so the text says "may be" and names no other columns.
QString oxides_kept_named_words(const QStringList& headers, double median, const std::optional<QString>& mark)
{
    if (mark)
        return QStringLiteral("The columns %1 after %2 add up to %3 wt.% in the median row, which no analysis does: "
                              "they may be a figure of each oxide rather than its amount. No other column gives the "
                              "oxides, and they were read as written.")
            .arg(first_headers_listed(headers), quoted_text(*mark), format_fixed(median, 1));
    return QStringLiteral("The columns %1 add up to %2 wt.% in the median row, which no analysis does: they may be a "
                          "figure of each oxide rather than its amount. No other column gives the oxides, and they "
                          "were read as written.")
        .arg(first_headers_listed(headers), format_fixed(median, 1));
}

// Takes a table for a spectrum when it has at least ten bare symbol headers and one or more of
// them is among SPECTRUM_ONLY_SYMBOLS. All the headers are then returned as channels, with the
// telling ones listed apart for the message. The match is exact, including upper and lower case.
std::optional<SpectrumChannels> spectrum_channels(const QStringList& bare_symbol_headers)
{
    // Built once, on the first call, and shared by later ones.
    static const QSet<QString> unreported = [] {
        QSet<QString> out;
        for (const char* symbol : SPECTRUM_ONLY_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    constexpr qsizetype kFewestChannels = 10;
    if (bare_symbol_headers.size() < kFewestChannels) return std::nullopt;
    SpectrumChannels out;
    out.channels = bare_symbol_headers;
    for (const QString& header : bare_symbol_headers)
        if (unreported.contains(header)) out.unreported.append(header);
    // However many channels there are, bare symbols alone prove nothing, since an ordinary table
    // of elements may also leave out its units.
    if (out.unreported.isEmpty()) return std::nullopt;
    return out;
}

// The suffix keeps the name from being equal to the bare symbol: "Fe" becomes "Fe (counts)".
QString channel_name(const QString& header) { return header + QStringLiteral(" (counts)"); }

QString spectrum_channels_words(const SpectrumChannels& spectrum)
{
    constexpr qsizetype kNamed = 6;
    return QStringLiteral("The columns %1 are a spectrum's channels, not concentrations: the table gives figures under "
                          "bare symbols, with no unit, for %2, elements no laboratory reports. They were kept under "
                          "their own names as counts, not read as the elements.")
        .arg(quoted_first(spectrum.channels, kNamed), quoted_first(spectrum.unreported, kNamed));
}

// Counts what a column holds when it has no figures. Units and limits with a unit are not counted,
// missing-value words count as written, and anything else counts as written and as a text: a unit,
// a missing-value word and "green" give written 2, texts 1 and first_text "green".
TextsOfAColumn texts_of_a_column(std::size_t first_row, std::size_t rows,
                                 const std::function<std::optional<QString>(std::size_t)>& cell,
                                 const std::function<bool(const QString&)>& figure)
{
    TextsOfAColumn out;
    for (std::size_t row = first_row; row < rows; ++row) {
        const std::optional<QString> text = cell(row);
        if (!text) continue;
        // An empty string is treated like a figure, unlike a cell that gives no value, which is
        // skipped. The scan ends here, so when figure is set the counts cover only the rows before
        // it.
        if (text->isEmpty() || figure(*text)) {
            out.figure = true;
            return out;
        }
        if (reads_as_unit(*text) || reads_as_limit_with_unit(*text)) continue;
        ++out.written;
        if (reads_as_missing_value(*text)) continue;
        ++out.texts;
        if (out.first_text.isEmpty()) out.first_text = *text;
    }
    return out;
}

namespace {

// An element's wt.% times this is its oxide's, by oxides_of_symbols; none for a symbol
// that heads no rock's major oxide.
std::optional<double> oxide_factor_of(const QString& symbol)
{
    const auto& table = oxides_of_symbols();
    const auto oxide =
        std::find_if(table.begin(), table.end(), [&](const SymbolOxide& o) { return symbol == QStringView(o.symbol); });
    if (oxide == table.end()) return std::nullopt;
    const auto weight = std::find_if(element_weights().begin(), element_weights().end(),
                                     [&](const ElementWeight& w) { return symbol == QStringView(w.symbol); });
    if (weight == element_weights().end()) return std::nullopt;
    // The weight of the cations in one formula unit. Silica has one silicon of 28.086 and two
    // oxygens, so its factor is (28.086 + 31.998) / 28.086, about 2.139; alumina has two
    // aluminiums and three oxygens, about 1.889.
    const double cations = oxide->cations * weight->weight;
    return (cations + oxide->oxygens * kOxygenWeight) / cations;
}

}  // namespace

// Recognises oxide percentages written under element symbols. The figures as they stand must add
// up to about 100 in four fifths of the rows, and the same figures taken as elements must stand
// for far more oxide than an analysis can hold. Any test that fails returns nothing, and the
// columns are then not claimed as oxides.
std::optional<OxidesUnderSymbols> oxides_under_symbols(const std::vector<OxideColumn>& columns,
                                                       std::size_t first_row, std::size_t rows,
                                                       const ReadNumber& number, const QStringList& others)
{
    constexpr std::size_t kFewestColumns = 4;
    constexpr int kFewestFigures = 3;
    constexpr std::size_t kRowsLooked = 2000;
    // Hydrous minerals leave their water unmeasured (a serpentine's oxides add up to
    // about 86); a table in ppm adds up to thousands.
    constexpr double kLowest = 85.0, kHighest = 105.0, kMostOfAnAnalysis = 120.0;
    if (columns.size() < kFewestColumns) return std::nullopt;
    // An oxide already read under its own name means the table does write oxides as such, and a
    // dissolved anion speaks for a water analysis; in either case bare symbols are not taken for
    // oxides.
    for (const QString& variable : others)
        if (is_major_oxide(variable) || variable == u"SO4" || variable == u"HCO3" || variable == u"CO3"
            || variable == u"NO3" || variable == u"Cl" || variable == u"F-")
            return std::nullopt;
    OxidesUnderSymbols out;
    std::vector<double> factors;  // an element's wt.% to its oxide's
    // A silicate's frame: alumina beside the silica, or silica that is a good part of the
    // analysis (an olivine's 40 wt.%). A water laboratory's bare cations with its
    // dissolved silica add up to about 100 mg/L as often (Ca 46, Mg 15, Na 25, K 4, Si 8).
    constexpr double kLeastSilicaOfAFrame = 25.0;
    bool silicon = false;
    bool aluminium = false;
    std::size_t silicon_at = 0;
    const auto& table = oxides_of_symbols();
    for (const OxideColumn& column : columns) {
        const auto oxide = std::find_if(table.begin(), table.end(),
                                        [&](const SymbolOxide& o) { return column.variable == QStringView(o.symbol); });
        const std::optional<double> factor = oxide_factor_of(column.variable);
        // One symbol without an oxide factor refuses the whole set, where elements_of_their_oxides
        // merely leaves such a column out. The factors and the oxide names therefore stay in step
        // with the columns.
        if (oxide == table.end() || !factor) return std::nullopt;
        factors.push_back(*factor);
        out.oxides.append(QString::fromUtf16(oxide->oxide));
        if (column.variable == u"Si") {
            silicon = true;
            // As one oxide is added per column, the last index of the list is also this column's
            // index, which the row loop compares with k.
            silicon_at = out.oxides.size() - 1;
        }
        aluminium = aluminium || column.variable == u"Al";
    }
    if (!silicon) return std::nullopt;
    std::vector<double> sums, as_elements, silica;
    for (std::size_t row = first_row; row < rows && sums.size() < kRowsLooked; ++row) {
        double sum = 0.0, oxides = 0.0;
        int given = 0;
        double si = 0.0;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k].position < 0) continue;
            const double value = number(row, columns[k].position);
            if (std::isnan(value)) continue;
            sum += value;
            oxides += value * factors[k];
            if (k == silicon_at) si = value;
            ++given;
        }
        // Rows with fewer than three figures are left out of all three lists, so they neither help
        // nor harm the share of rows near 100, nor do they count towards the cap on rows.
        if (given < kFewestFigures) continue;
        sums.push_back(sum);
        as_elements.push_back(oxides);
        silica.push_back(si);
    }
    if (sums.empty()) return std::nullopt;
    const auto near_hundred = std::count_if(sums.begin(), sums.end(), [](double s) { return s >= kLowest && s <= kHighest; });
    // Four fifths of the rows must lie between kLowest and kHighest. This is tested before any
    // median, as a median alone could be near 100 while many rows are not.
    if (static_cast<std::size_t>(near_hundred) * 5 < sums.size() * 4) return std::nullopt;
    // Reorders the list it is given, after which the three lists no longer match row by row. That
    // does no harm here because from this point on just their medians are used.
    const auto median_of = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    // With aluminium among the columns the silica is not looked at. Without it the median figure
    // under Si must reach 25: an olivine's 40 passes, a water's 8 does not.
    if (!aluminium && median_of(silica) < kLeastSilicaOfAFrame) return std::nullopt;
    out.median = median_of(sums);
    out.as_elements = median_of(as_elements);
    // If the figures could also be elements, with oxides of 120 or less, the case stays open and
    // nothing is claimed. For real oxides the sum goes well beyond: Si 40 and Mg 50 alone would
    // stand for 40 × 2.139 + 50 × 1.658, about 168.
    if (out.as_elements <= kMostOfAnAnalysis) return std::nullopt;
    return out;
}

// Says whether a column of texts can be dismissed as giving no amount of what its header names.
// Figures for it elsewhere are enough; failing that, the first text must open with the header's
// own word, set off by something other than a letter or digit. Under "CL", "Clear" and "CL2" are
// therefore not accepted.
bool texts_give_no_amount(const QString& header, const TextsOfAColumn& texts, bool figures_beside)
{
    if (!texts.texts_alone()) return false;
    if (figures_beside) return true;
    const QString word = header.trimmed();
    // An empty header is refused explicitly, because every text starts with an empty word.
    if (word.isEmpty() || !texts.first_text.startsWith(word, Qt::CaseInsensitive)) return false;
    // The word's own text, then a mark or a space before its qualifier ("CL-green", "CL blue").
    return texts.first_text.size() > word.size() && !texts.first_text[word.size()].isLetterOrNumber();
}

QString oxides_under_symbols_words(const QStringList& headers, const OxidesUnderSymbols& oxides)
{
    QStringList quoted;
    for (const QString& header : headers) quoted.append(quoted_text(header));
    return QStringLiteral("Columns %1 give no unit and the oxygen is not measured; their figures add up to about 100 in "
                          "each analysis (a median of %2), as oxides' wt.% do, and as the elements' wt.% they would "
                          "stand for oxides adding up to %3: they were read as the oxides %4, in wt.%.")
        .arg(quoted.join(QStringLiteral(", ")), format_fixed(oxides.median, 1), format_fixed(oxides.as_elements, 1),
             oxides.oxides.join(QStringLiteral(", ")));
}

// The counterpart of oxides_under_symbols: here the figures are real element percentages, and it
// is their oxides that must add up to about 100. Si 30 and Al 8 contribute 64.2 and 15.1. The loss
// on ignition is added where a column gives it.
std::optional<ElementsOfTheirOxides> elements_of_their_oxides(const std::vector<OxideColumn>& columns,
                                                              std::int64_t loi, std::size_t first_row,
                                                              std::size_t rows, const ReadNumber& number,
                                                              const QStringList& others)
{
    constexpr qsizetype kFewestColumns = 4;
    constexpr int kFewestFigures = 3;
    constexpr std::size_t kRowsLooked = 2000;
    // A rock's or a sediment's analysis misses no more than its minor elements and its
    // halogens; a table in ppm adds up to thousands, one of oxides under their symbols
    // to over 120 as elements.
    constexpr double kLowest = 95.0, kHighest = 103.0;
    for (const QString& variable : others)
        if (is_major_oxide(variable) || variable == u"SO4" || variable == u"HCO3" || variable == u"CO3"
            || variable == u"NO3" || variable == u"Cl" || variable == u"F-")
            return std::nullopt;
    ElementsOfTheirOxides out;
    std::vector<std::pair<std::int64_t, double>> terms;
    for (const OxideColumn& column : columns) {
        const std::optional<double> factor = oxide_factor_of(column.variable);
        // Trace elements and other symbols without a rock oxide are passed over, as are variables
        // without a column. The elements returned are therefore the ones that were summed, and may
        // be fewer than the columns given.
        if (!factor || column.position < 0) continue;
        terms.emplace_back(column.position, *factor);
        out.elements.append(column.variable);
    }
    if (out.elements.size() < kFewestColumns || !out.elements.contains(QStringLiteral("Si"))) return std::nullopt;
    std::vector<double> sums;
    std::size_t near_hundred = 0;
    for (std::size_t row = first_row; row < rows && sums.size() < kRowsLooked; ++row) {
        double sum = 0.0;
        int given = 0;
        for (const auto& [position, factor] : terms) {
            const double value = number(row, position);
            if (std::isnan(value)) continue;
            sum += value * factor;
            ++given;
        }
        if (given < kFewestFigures) continue;
        // A negative position means that there is no such column, and a row without the figure is
        // summed without it. The loss is not counted in given, so it cannot help a row reach its
        // three elements.
        if (loi >= 0)
            if (const double lost = number(row, loi); !std::isnan(lost)) sum += lost;
        sums.push_back(sum);
        if (sum >= kLowest && sum <= kHighest) ++near_hundred;
    }
    if (sums.empty() || near_hundred * 5 < sums.size() * 4) return std::nullopt;
    std::nth_element(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2), sums.end());
    out.median = sums[sums.size() / 2];
    return out;
}

QString elements_of_their_oxides_words(const QStringList& headers, const QString& loi,
                                       const ElementsOfTheirOxides& elements)
{
    const QString quoted = quoted_first(headers, headers.size());
    const QString median = format_fixed(elements.median, 1);
    if (loi.isEmpty())
        return QStringLiteral("Columns %1 give no unit and the oxygen is not measured; as the elements' wt.% they "
                              "stand for oxides that add up to about 100 in each analysis (a median of %2): they "
                              "were read in wt.%.")
            .arg(quoted, median);
    return QStringLiteral("Columns %1 give no unit and the oxygen is not measured; as the elements' wt.% they stand "
                          "for oxides that add up with %2 to about 100 in each analysis (a median of %3): they were "
                          "read in wt.%.")
        .arg(quoted, quoted_text(loi), median);
}

// Finds the unit of columns that give none by trying every combination of wt.% and ppm against the
// written total. The combination that adds up in most analyses is taken, and each column's unit is
// then accepted only if the opposite unit explains the rows clearly worse.
std::vector<TotalTermUnit> units_by_the_total(const std::vector<OxideColumn>& oxides,
                                              const std::vector<OxideColumn>& open, std::int64_t total,
                                              std::size_t first_row, std::size_t rows, const ReadNumber& number)
{
    // Every early return below hands back this list, so a column is undecided unless the evidence
    // at the end says otherwise. It has one entry per open column, in the caller's order.
    std::vector<TotalTermUnit> out(open.size(), TotalTermUnit::undecided);
    // Six open columns are 64 readings of each analysis; a probe gives three or four.
    constexpr std::size_t kMostOpen = 6;
    constexpr std::size_t kRowsLooked = 2000;
    constexpr std::size_t kFewestRows = 3;
    constexpr int kFewestOxides = 4;
    // The total and its terms as a probe writes them, to four decimals: a total that adds
    // up to 0.006 adds each term as it stands.
    constexpr double kAddsUp = 0.006;
    constexpr double kPpm = 1e-4;
    if (open.empty() || open.size() > kMostOpen || total < 0) return out;
    const bool silica = std::any_of(oxides.begin(), oxides.end(), [](const OxideColumn& c) { return c.variable == u"SiO2"; });
    if (!silica) return out;
    // With two open columns there are four readings: 0 is both in wt.%, 1 the first in ppm, 2 the
    // second in ppm and 3 both.
    const std::size_t readings = std::size_t{1} << open.size();
    // Per reading (bit k set: open column k in ppm), the analyses it adds up in.
    std::vector<std::vector<bool>> adds_up(readings);
    std::size_t counted = 0;
    for (std::size_t row = first_row; row < rows && counted < kRowsLooked; ++row) {
        const double sum_given = number(row, total);
        if (std::isnan(sum_given)) continue;
        double sum = 0.0;
        int given = 0;
        bool has_silica = false;
        for (const OxideColumn& column : oxides) {
            const double value = number(row, column.position);
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
            has_silica = has_silica || column.variable == u"SiO2";
        }
        if (given < kFewestOxides || !has_silica) continue;
        std::vector<double> terms;
        // Missing figures are kept as NaN so that the index of a term still matches its bit; they
        // are skipped when the reading is summed.
        for (const OxideColumn& column : open) terms.push_back(number(row, column.position));
        ++counted;
        for (std::size_t reading = 0; reading < readings; ++reading) {
            double with = sum;
            // Oxides of 98.500 with Cl 200 and a total of 98.520: in ppm the chlorine adds 0.020
            // and the reading fits exactly, in wt.% it adds 200 and does not.
            for (std::size_t k = 0; k < open.size(); ++k)
                if (!std::isnan(terms[k])) with += ((reading >> k) & 1U) ? terms[k] * kPpm : terms[k];
            adds_up[reading].push_back(std::abs(with - sum_given) <= kAddsUp);
        }
    }
    if (counted < kFewestRows) return out;
    std::size_t best = 0, best_count = 0;
    for (std::size_t reading = 0; reading < readings; ++reading) {
        const auto count = static_cast<std::size_t>(std::count(adds_up[reading].begin(), adds_up[reading].end(), true));
        // The strict comparison leaves a tie with the lower reading. A column of zeros always
        // ties, but that choice does not become a verdict, because the comparison of single bits
        // below finds no row in its favour.
        if (count > best_count) {
            best = reading;
            best_count = count;
        }
    }
    if (best_count * 5 < counted * 4) return out;
    for (std::size_t k = 0; k < open.size(); ++k) {
        // The best reading with just this column's unit turned over. Rows in which both add up,
        // for instance where the term is below the tolerance either way, say nothing about the
        // unit and are not counted for either side.
        const std::size_t other = best ^ (std::size_t{1} << k);
        std::size_t only_best = 0, only_other = 0;
        for (std::size_t row = 0; row < counted; ++row) {
            if (adds_up[best][row] && !adds_up[other][row]) ++only_best;
            if (adds_up[other][row] && !adds_up[best][row]) ++only_other;
        }
        // At least three rows must speak for the unit alone, and at most a quarter as many against
        // it: 8 against 2 is accepted, 8 against 3 is not. One column can stay undecided while
        // another is settled.
        if (only_best >= kFewestRows && only_other * 4 <= only_best)
            out[k] = ((best >> k) & 1U) ? TotalTermUnit::ppm : TotalTermUnit::wt_percent;
    }
    return out;
}

// Wraps a reader of figures so that rows giving a statistic, as record_gives_a_statistic finds
// them, read as missing throughout. The summing functions above need no test of their own, since
// they already skip NaN.
ReadNumber outside_statistics(ReadNumber figures, std::size_t rows, std::size_t cells,
                              std::function<std::optional<QString>(std::size_t row, std::size_t c)> cell)
{
    // One entry per row: -1 not yet asked, 0 an ordinary row, 1 a statistic. It is held by a
    // shared pointer because a ReadNumber may be copied; the copies then share one memory, and a
    // row's cells are examined once however many columns are read. Rows beyond its size are read
    // without the test.
    auto statistic = std::make_shared<std::vector<signed char>>(rows, -1);
    return [figures = std::move(figures), cell = std::move(cell), statistic, cells](std::size_t row,
                                                                                   std::int64_t position) {
        if (row < statistic->size()) {
            signed char& known = (*statistic)[row];
            if (known < 0)
                known = record_gives_a_statistic(cells, [&](std::size_t c) { return cell(row, c); }) ? 1 : 0;
            if (known == 1) return std::numeric_limits<double>::quiet_NaN();
        }
        return figures(row, position);
    };
}

// Sorts a table's columns into known terms of the total and terms of open unit, has
// units_by_the_total judge the open ones, and puts the verdicts back at the columns' own places.
// An empty entry means that the total settled nothing for that column.
std::vector<std::optional<QString>> units_read_by_the_total(const std::vector<TotalColumn>& columns,
                                                           std::int64_t total, std::size_t first_row,
                                                           std::size_t rows, const ReadNumber& number)
{
    std::vector<std::optional<QString>> out(columns.size());
    std::vector<OxideColumn> oxides, open_columns;
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const TotalColumn& column = columns[k];
        if (column.position < 0) continue;
        // A term that may be in either unit is left open when it gives none, even if it is an
        // oxide such as P2O5 or SO3. The second branch takes terms in per cent or without a unit;
        // a term known to be in another unit, such as ppm, goes into neither list.
        if (!column.unit && total_term_of_either_unit(column.name)) {
            open_columns.push_back({column.position, column.name});
            // Grows together with open_columns, so that verdict k belongs to columns[open[k]].
            open.push_back(k);
        } else if (adds_up_in_a_total(column.name, column.oxide)
                   && (!column.unit || canonical_unit(*column.unit) == u"%"
                       || canonical_unit(*column.unit) == kWtPercent)) {
            oxides.push_back({column.position, column.name});
        }
    }
    if (open.empty() || total < 0) return out;
    const std::vector<TotalTermUnit> units = units_by_the_total(oxides, open_columns, total, first_row, rows, number);
    for (std::size_t k = 0; k < open.size(); ++k) {
        const TotalColumn& column = columns[open[k]];
        if (units[k] == TotalTermUnit::undecided) continue;
        const bool ppm = units[k] == TotalTermUnit::ppm;
        // For a column not marked as an element, an oxide's verdict is passed on only when it is
        // ppm, and another term's only when it is wt.%. P2O5 found to be in wt.% thus leaves its
        // entry empty.
        if (!column.element && ppm != is_oxide(column.name)) continue;
        out[open[k]] = ppm ? kPpm : kWtPercent;
    }
    return out;
}

// Looks for columns that are the sum of two or three others. The results hold places in the two
// lists given, not column positions in the table.
std::vector<WrittenSum> written_sums(const std::vector<std::int64_t>& sums, const std::vector<std::int64_t>& terms,
                                     std::size_t first_row, std::size_t rows, const ReadNumber& number)
{
    std::vector<WrittenSum> out;
    // A wide table's hundreds of columns are no sums of a few: only a small table's are
    // looked through, over its first rows.
    constexpr std::size_t kMostSums = 8, kRowsLooked = 400, kFewestRows = 3;
    if (sums.empty() || terms.size() < 2 || sums.size() > kMostSums || sums.size() + terms.size() > kMostColumnsOfWrittenSums)
        return out;
    // The figures are read once into memory by column, since the search below goes over the same
    // rows again for every pair and, where needed, every triple.
    std::vector<std::vector<double>> sum_figures(sums.size()), term_figures(terms.size());
    for (std::size_t row = first_row; row < rows && row - first_row < kRowsLooked; ++row) {
        for (std::size_t k = 0; k < sums.size(); ++k) sum_figures[k].push_back(number(row, sums[k]));
        for (std::size_t k = 0; k < terms.size(); ++k) term_figures[k].push_back(number(row, terms[k]));
    }
    const std::size_t looked = sum_figures.front().size();
    const auto fits = [&](std::size_t s, const std::vector<std::size_t>& set) {
        std::size_t given = 0, adds_up = 0;
        std::vector<std::size_t> above_zero(set.size(), 0);
        for (std::size_t row = 0; row < looked; ++row) {
            const double written = sum_figures[s][row];
            // A written sum of zero is skipped because terms that are all zero would match it
            // without proving anything. Rows lacking one of the terms are passed over as well, and
            // neither kind counts against the set.
            if (std::isnan(written) || written == 0.0) continue;
            double sum = 0.0;
            bool all = true;
            for (const std::size_t t : set) {
                const double term = term_figures[t][row];
                if (std::isnan(term)) all = false;
                else sum += term;
            }
            if (!all) continue;
            ++given;
            // The tolerance is half a per cent of the sum but at least 0.001: a sum of 200 may be
            // off by 1, while for 0.1 half a per cent would be 0.0005 and the floor of 0.001
            // applies.
            if (std::abs(written - sum) > std::max(0.005 * std::abs(written), 1e-3)) continue;
            ++adds_up;
            for (std::size_t k = 0; k < set.size(); ++k)
                if (term_figures[set[k]][row] > 0.0) ++above_zero[k];
        }
        if (adds_up < kFewestRows || adds_up * 5 < given * 4) return false;
        // Each term must be above zero in at least half of the rows that add up. Otherwise a
        // column of zeros could join a true set, or pair with a column that merely repeats the
        // sum.
        return std::all_of(above_zero.begin(), above_zero.end(), [&](std::size_t n) { return 2 * n >= adds_up; });
    };
    for (std::size_t s = 0; s < sums.size(); ++s) {
        std::vector<std::vector<std::size_t>> found;
        for (std::size_t a = 0; a < terms.size(); ++a)
            for (std::size_t b = a + 1; b < terms.size(); ++b)
                if (fits(s, {a, b})) found.push_back({a, b});
        // Triples are tried only when no pair fits, so a pair is not found again with a small
        // third term added.
        if (found.empty())
            for (std::size_t a = 0; a < terms.size(); ++a)
                for (std::size_t b = a + 1; b < terms.size(); ++b)
                    for (std::size_t c = b + 1; c < terms.size(); ++c)
                        if (fits(s, {a, b, c})) found.push_back({a, b, c});
        // Two or more fitting sets leave it open which terms the sum is made of, and nothing is
        // reported for it.
        if (found.size() == 1) out.push_back({s, found.front()});
    }
    return out;
}

QString written_sum_words(const QStringList& headers, const QString& sum, const QString& unit)
{
    const QString quoted = quoted_first(headers, headers.size());
    return QStringLiteral("Columns %1 give no unit; %2 gives their sum in each analysis: they were read in its unit, %3.")
        .arg(quoted, quoted_text(sum), unit);
}

// Accepts "Total", "Totals", "Oxide total" and "Total oxides (wt.%)", but not "Total Fe" or "Total
// alkalis", because the expression has to cover the whole trimmed header. The length is tested
// before trimming, so surrounding spaces count towards the limit of 32.
bool heads_a_total(const QString& header)
{
    // Most headers are no total: the expression is asked only of those that may be.
    if (header.size() < 4 || header.size() > 32) return false;
    // Two cheap tests come before the expression: a search for the letter o, then one for "otal"
    // in any case.
    if (std::none_of(header.begin(), header.end(), [](QChar c) { return c == u'o' || c == u'O'; })
        || !header.contains(u"otal", Qt::CaseInsensitive))
        return false;
    static const QRegularExpression total(
        QStringLiteral(R"(^(?:oxides?\s+)?totals?(?:\s+oxides?)?\s*(?:[(\[]?\s*(?:wt\.?\s*%|%)\s*[)\]]?)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return total.match(header.trimmed()).hasMatch();
}

// The terms whose unit units_read_by_the_total leaves to the total when the table gives none.
// There are seven names here, while units_by_the_total takes up to six open columns: a table
// leaving all seven open gets no verdict.
bool total_term_of_either_unit(const QString& variable)
{
    return variable == u"Cl" || variable == u"F" || variable == u"Br" || variable == u"S" || variable == u"SO2"
           || variable == u"SO3" || variable == u"P2O5";
}

bool adds_up_in_a_total(const QString& variable, bool oxide)
{
    // Water and carbon dioxide are refused first, even when marked as oxides, and the prefix also
    // covers forms such as "H2O+" and "H2O-". LOI, by contrast, is taken as a term although it is
    // no oxide.
    if (variable.startsWith(u"H2O") || variable.startsWith(u"CO2")) return false;
    return oxide || variable == u"LOI" || is_oxide(variable);
}

QString units_by_the_total_words(const QStringList& headers, const QString& total, bool ppm)
{
    const QString quoted = quoted_first(headers, headers.size());
    // The factor of 10,000 in this wording is the one units_by_the_total applies as 1e-4. Every
    // header passed in is named, so the columns of one call must share one unit.
    if (ppm)
        return QStringLiteral("Columns %1 give no unit; the analyses' %2 adds them up with the oxides as ppm, divided "
                              "by 10,000: they were read in ppm.")
            .arg(quoted, quoted_text(total));
    return QStringLiteral("Columns %1 give no unit; the analyses' %2 adds them up with the oxides as wt.%: they were "
                          "read in wt.%.")
        .arg(quoted, quoted_text(total));
}

}  // namespace varonite::detail
