// A reading judged by the analyses it makes (analysis_judgment.h).

#include "data_io/builder/analysis_judgment.h"

#include "data_io/builder/row_rules.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
#include "data_io/vocabulary/qualifiers.h"

#include "core/number_text.h"
#include "core/text_utils.h"

#include <algorithm>
#include <cmath>

namespace varonite::detail {

bool OxideSums::frames_a_rock(const QString& variable) { return variable == u"SiO2" || variable == u"Al2O3"; }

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
    const auto rows = static_cast<int>(_sums.size());
    return rows >= kRowsLooked || (rows >= kRowsToSettle && _whole == rows);
}

OxideFigures OxideSums::figures() const
{
    const auto rows = static_cast<int>(_sums.size());
    if (rows == 0) return OxideFigures::undecided;
    const auto most = [&](int count) { return count * 5 >= rows * 4; };
    if (most(_near_one)) return OxideFigures::fractions;
    if (most(_few)) return OxideFigures::few_percent;
    if (most(_whole)) return OxideFigures::analyses;
    return OxideFigures::other;
}

double OxideSums::median() const
{
    if (_sums.empty()) return 0.0;
    std::vector<double> sums = _sums;
    const auto middle = sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2);
    std::nth_element(sums.begin(), middle, sums.end());
    return *middle;
}

OxideSums sum_major_oxides(const std::vector<OxideColumn>& columns, std::size_t first_row, std::size_t rows,
                           const ReadNumber& number)
{
    // Iron once: the first iron column in the reading's order.
    std::vector<std::int64_t> summed;
    std::vector<char> frames;
    bool iron = false;
    for (const OxideColumn& column : columns) {
        if (column.position < 0) continue;
        if (column.variable.startsWith(u"Fe")) {
            if (iron) continue;
            iron = true;
        }
        summed.push_back(column.position);
        frames.push_back(OxideSums::frames_a_rock(column.variable) ? 1 : 0);
    }
    OxideSums sums;
    if (summed.size() < static_cast<std::size_t>(OxideSums::kMinOxidesPerRow)
        || std::count(frames.begin(), frames.end(), 1) < 2)
        return sums;
    for (std::size_t row = first_row; row < rows && !sums.done(); ++row) {
        double sum = 0.0;
        int given = 0;
        int framed = 0;
        for (std::size_t k = 0; k < summed.size(); ++k) {
            const double value = number(row, summed[k]);
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
            framed += frames[k];
        }
        sums.add_row(sum, given, framed);
    }
    return sums;
}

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
        if (!(ferrous > 0.0) || !(ferric > 0.0)) continue;
        ++both;
        // To the rounding of the figures written (a hundredth of a per cent of either).
        if (std::abs(ferrous - kFeOPerFe2O3 * ferric) <= 0.006 + 0.002 * ferrous) ++same;
    }
    return both >= 3 && same * 5 >= both * 4;
}

QString iron_given_twice_words(const QString& feo, const QString& fe2o3)
{
    return QStringLiteral("Columns %1 and %2 give one total of iron twice (FeO is 0.8998 × Fe2O3 in the rows that give "
                          "both): they were read as FeOT and Fe2O3T, not as ferrous and ferric iron.")
        .arg(quoted_text(feo), quoted_text(fe2o3));
}

QString judged_unit_of(const QString& variable, const QString& variable_unit, bool water_table)
{
    if (water_table && variable == u"SiO2") return QStringLiteral("mg/L");
    return variable_unit;
}

bool summed_as_rock_oxide(const QString& variable, bool water_table) { return !(water_table && variable == u"SiO2"); }

bool heads_uncertainties(const QString& header)
{
    QString key;
    for (const QChar c : header)
        if (c.isLetterOrNumber() || c == QChar(0x03c3)) key.append(c.toLower());
    if (key.isEmpty() || key == u"n") return false;
    for (const char16_t* word : no_value_words())
        if (key == QStringView(word)) return word != std::u16string_view(u"n");
    return false;
}

QString first_headers_listed(const QStringList& headers)
{
    constexpr qsizetype kNamed = 3;
    QStringList quoted;
    for (const QString& header : headers.mid(0, kNamed)) quoted.append(quoted_text(header));
    QString text = quoted.join(QStringLiteral(", "));
    if (headers.size() > kNamed) text += QStringLiteral(", \u2026");
    return text;
}

QString oxide_fractions_words(const QStringList& headers, const QStringList& kept_as)
{
    QStringList quoted;
    QStringList renamed;
    for (const QString& header : headers) quoted.append(quoted_text(header));
    for (const QString& name : kept_as) renamed.append(quoted_text(name));
    return QStringLiteral("The major oxides %1 add up to about 1 in each row: they are fractions, not wt.%, and are "
                          "kept under their own headers as %2 instead of being read as the variables.")
        .arg(quoted.join(QStringLiteral(", ")), renamed.join(QStringLiteral(", ")));
}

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

std::optional<SpectrumChannels> spectrum_channels(const QStringList& bare_symbol_headers)
{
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
    if (out.unreported.isEmpty()) return std::nullopt;
    return out;
}

QString channel_name(const QString& header) { return header + QStringLiteral(" (counts)"); }

QString spectrum_channels_words(const SpectrumChannels& spectrum)
{
    constexpr qsizetype kNamed = 6;
    return QStringLiteral("The columns %1 are a spectrum's channels, not concentrations: the table gives figures under "
                          "bare symbols, with no unit, for %2, elements no laboratory reports. They were kept under "
                          "their own names as counts, not read as the elements.")
        .arg(quoted_first(spectrum.channels, kNamed), quoted_first(spectrum.unreported, kNamed));
}

TextsOfAColumn texts_of_a_column(std::size_t first_row, std::size_t rows,
                                 const std::function<std::optional<QString>(std::size_t)>& cell,
                                 const std::function<bool(const QString&)>& figure)
{
    TextsOfAColumn out;
    for (std::size_t row = first_row; row < rows; ++row) {
        const std::optional<QString> text = cell(row);
        if (!text) continue;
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
        if (oxide == table.end()) return std::nullopt;
        const auto weight = std::find_if(element_weights().begin(), element_weights().end(),
                                         [&](const ElementWeight& w) { return column.variable == QStringView(w.symbol); });
        const double cations = oxide->cations * weight->weight;
        factors.push_back((cations + oxide->oxygens * kOxygenWeight) / cations);
        out.oxides.append(QString::fromUtf16(oxide->oxide));
        if (column.variable == u"Si") {
            silicon = true;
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
        if (given < kFewestFigures) continue;
        sums.push_back(sum);
        as_elements.push_back(oxides);
        silica.push_back(si);
    }
    if (sums.empty()) return std::nullopt;
    const auto near_hundred = std::count_if(sums.begin(), sums.end(), [](double s) { return s >= kLowest && s <= kHighest; });
    if (static_cast<std::size_t>(near_hundred) * 5 < sums.size() * 4) return std::nullopt;
    const auto median_of = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    if (!aluminium && median_of(silica) < kLeastSilicaOfAFrame) return std::nullopt;
    out.median = median_of(sums);
    out.as_elements = median_of(as_elements);
    if (out.as_elements <= kMostOfAnAnalysis) return std::nullopt;
    return out;
}

bool texts_give_no_amount(const QString& header, const TextsOfAColumn& texts, bool figures_beside)
{
    if (!texts.texts_alone()) return false;
    if (figures_beside) return true;
    const QString word = header.trimmed();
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

}  // namespace varonite::detail
