// The rows of a table that summarise, qualify or caption its analyses: sums and a
// group's statistics, uncertainties and deviations, reference values under a block's
// statistics, a group's title. The table of kinds (kinds/record_kinds) gives each its
// kind and its words.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/record_marks.h"
#include "data_io/vocabulary/statistics_marks.h"
#include "data_io/recognition/field_normalization.h"

#include <algorithm>
#include <cmath>

namespace varonite {

namespace detail {

bool DatasetBuilder::summarises_rows_above(std::size_t row) const
{
    // The rows of its block: up from it to a blank row, a row left out or the head.
    std::vector<std::size_t> block;
    for (std::size_t r = row; r > _data_from;) {
        --r;
        if (row_is_blank(r) || holds_no_analysis(r)
            || std::binary_search(_left_out_rows.begin(), _left_out_rows.end(), r))
            break;
        block.push_back(r);
    }
    if (block.size() < 2) return false;
    int compared = 0;
    int matched = 0;
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        const QString raw = trim_text(_table.cell(row, chemistry.index, chemistry.column));
        const double value = parse_number(raw);
        if (!std::isfinite(value)) continue;
        std::vector<double> values;
        for (const std::size_t r : block) {
            const double v = cell_number(r, chemistry.index);
            if (std::isfinite(v)) values.push_back(v);
        }
        if (values.size() < 2) continue;
        ++compared;
        // Within the rounding the row writes its figure with.
        const qsizetype point = raw.indexOf(u'.');
        int decimals = 0;
        if (point >= 0)
            for (qsizetype k = point + 1; k < raw.size() && raw[k].isDigit(); ++k) ++decimals;
        const double rounding = 0.5 * std::pow(10.0, -decimals) + 1e-9;
        const auto near = [&](double statistic) {
            return std::abs(value - statistic) <= std::max(rounding, 0.005 * std::abs(statistic));
        };
        std::sort(values.begin(), values.end());
        const double count = static_cast<double>(values.size());
        double sum = 0.0;
        for (const double v : values) sum += v;
        const double mean = sum / count;
        double squares = 0.0;
        for (const double v : values) squares += (v - mean) * (v - mean);
        const std::size_t half = values.size() / 2;
        const double median = values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
        if (near(mean) || near(median) || near(values.front()) || near(values.back())
            || near(std::sqrt(squares / (count - 1.0))) || near(std::sqrt(squares / count)))
            ++matched;
    }
    return compared >= 2 && matched * 5 >= compared * 4;
}

bool DatasetBuilder::names_a_formula(std::size_t row, int first) const
{
    const QString text = trim_text(_table.cell(row, first, _table.keys()[first]));
    return text.contains(u'*') || text.contains(u'\u00d7');
}

namespace {

// Half the last place a figure is written to ("0.0036" to 0.00005): what its rounding
// may have moved it by.
double rounding_of(const QString& written)
{
    const QString text = written.trimmed();
    if (text.contains(u'e') || text.contains(u'E')) return 0.0;
    const qsizetype point = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    int decimals = 0;
    if (point >= 0)
        for (qsizetype k = point + 1; k < text.size() && text[k].isDigit(); ++k) ++decimals;
    return 0.5 * std::pow(10.0, -decimals);
}

}  // namespace

bool DatasetBuilder::combines_other_rows(std::size_t row) const
{
    // A row's figures, column by column, with the rounding each is written to.
    struct Figures {
        std::vector<double> values;
        std::vector<double> roundings;
        bool complete = true;
    };
    const auto figures_of = [&](std::size_t r, const std::vector<int>& positions) {
        Figures out;
        for (const int position : positions) {
            const double value = cell_number(r, position);
            if (!std::isfinite(value)) {
                out.complete = false;
                return out;
            }
            out.values.push_back(value);
            out.roundings.push_back(rounding_of(_table.cell(r, position, _table.keys()[position])));
        }
        return out;
    };
    std::vector<int> positions;
    for (const int position : _chemistry_positions)
        if (std::isfinite(cell_number(row, position))) positions.push_back(position);
    if (positions.size() < 2) return false;
    const Figures own = figures_of(row, positions);
    // The figure `value` is `predicted` within both roundings and half a per cent.
    const auto near = [](double value, double predicted, double rounding) {
        return std::abs(value - predicted) <= rounding + 0.005 * std::abs(predicted) + 1e-12;
    };
    // Its figures a multiple of another row's, or of the sum of the rows above it: one
    // factor for every column, taken from the largest figure.
    const auto multiple_of = [&](const Figures& other, bool copy_allowed) {
        std::size_t largest = 0;
        for (std::size_t k = 1; k < other.values.size(); ++k)
            if (std::abs(other.values[k]) > std::abs(other.values[largest])) largest = k;
        if (other.values[largest] == 0.0) return false;
        const double factor = own.values[largest] / other.values[largest];
        // A row that gives another's figures again is an analysis written twice.
        if (!copy_allowed && std::abs(factor - 1.0) < 1e-3) return false;
        for (std::size_t k = 0; k < own.values.size(); ++k)
            if (!near(own.values[k], factor * other.values[k],
                      own.roundings[k] + std::abs(factor) * other.roundings[k]))
                return false;
        return true;
    };
    // The rows around it a calculation reads: those above it in its block and a few under it.
    constexpr std::size_t kRowsAbove = 32;
    constexpr std::size_t kRowsBelow = 8;
    std::vector<Figures> near_rows;
    Figures block;
    block.values.assign(positions.size(), 0.0);
    block.roundings.assign(positions.size(), 0.0);
    std::size_t block_rows = 0;
    bool block_open = true;
    for (std::size_t r = row, looked = 0; r > _data_from && looked < kRowsAbove; ++looked) {
        --r;
        if (row_is_blank(r)) {
            block_open = false;
            continue;
        }
        Figures other = figures_of(r, positions);
        // A row no analysis ends the block (a calculation may still read it: "Constant").
        if (holds_no_analysis(r)) block_open = false;
        if (!other.complete) continue;
        if (block_open) {
            for (std::size_t k = 0; k < positions.size(); ++k) {
                block.values[k] += other.values[k];
                block.roundings[k] += other.roundings[k];
            }
            ++block_rows;
        }
        near_rows.push_back(std::move(other));
    }
    if (block_rows >= 2 && multiple_of(block, true)) return true;
    for (std::size_t r = row + 1, looked = 0; r < _tables_from && looked < kRowsBelow; ++r, ++looked) {
        if (row_is_blank(r)) continue;
        Figures other = figures_of(r, positions);
        if (other.complete) near_rows.push_back(std::move(other));
    }
    for (const Figures& other : near_rows)
        if (multiple_of(other, false)) return true;
    // Or the product of two rows' figures, column by column ("Spec1*Constant").
    for (std::size_t a = 0; a < near_rows.size(); ++a)
        for (std::size_t b = a + 1; b < near_rows.size(); ++b) {
            const Figures& x = near_rows[a];
            const Figures& y = near_rows[b];
            bool product = true;
            for (std::size_t k = 0; k < own.values.size() && product; ++k)
                product = near(own.values[k], x.values[k] * y.values[k],
                               own.roundings[k] + std::abs(y.values[k]) * x.roundings[k]
                                   + std::abs(x.values[k]) * y.roundings[k]);
            if (product) return true;
        }
    return false;
}

void DatasetBuilder::find_uncertainty_rows(const std::vector<std::size_t>& statistics)
{
    // A turned table has as many rows as its file has columns: a long table has none of these.
    constexpr std::size_t kMostRows = 4096;
    if (_table.size() > kMostRows) return;
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    // The analysis right above, if any (`analysis_row` holds it where `analysis` is set).
    bool analysis = false;
    std::size_t analysis_row = 0;
    QString analysis_name;
    // Where the names were made (a turned table's repeated "2SE"), or where the row's
    // cell of the names is empty (a turned block's "1 RSD" under its material's name, which
    // heads the measured column alone), its first text.
    const auto name_of = [&](std::size_t row) {
        return _identifier_index < 0 || _generated_names || cell_is_empty(row, _identifier_index)
                   ? first_text_of(row)
                   : trim_text(_table.cell(row, _identifier_index, _identifier_column));
    };
    QHash<QString, int> times;
    for (std::size_t row = _data_from; row < _tables_from; ++row)
        if (!row_is_blank(row)) ++times[casefold(name_of(row))];
    for (std::size_t row = _data_from; row < _tables_from; ++row) {
        // A row of statistics ("Mean", "Std. dev.") is told of as such.
        if (row_is_blank(row) || holds_no_analysis(row) || std::binary_search(statistics.begin(), statistics.end(), row)) {
            analysis = false;
            continue;
        }
        const QString name = name_of(row);
        if (analysis && !name.isEmpty() && names_uncertainties_of(name, analysis_name)) {
            // A name that says so is an uncertainty whatever its figures (a trace element
            // near its limit spreads as wide as its mean), and so is one a turned table
            // gives every run ("1σ StDev" after each).
            if (says_an_uncertainty(name) || times.value(casefold(name)) >= 2 || follows_its_mean(name, analysis_name)) {
                found.emplace_back(row, NoAnalysis::uncertainties);
                continue;
            }
            // Else its figures under half the analysis's in nearly every column both fill:
            // an analysis named "SD-1" beside "B-1" gives figures of their size.
            int compared = 0;
            int below = 0;
            for (const int position : _chemistry_positions) {
                const double value = cell_number(row, position);
                const double measured = cell_number(analysis_row, position);
                if (!std::isfinite(value) || !std::isfinite(measured)) continue;
                ++compared;
                if (std::abs(value) <= 0.5 * std::abs(measured)) ++below;
            }
            if (figures_of_an_uncertainty(compared, below)) {
                found.emplace_back(row, NoAnalysis::uncertainties);
                continue;
            }
        }
        analysis = true;
        analysis_row = row;
        analysis_name = name;
    }
    if (found.size() < 2) return;
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    _no_analysis = std::move(merged);
}

void DatasetBuilder::find_replicate_means(const std::vector<std::size_t>& statistics)
{
    // Replicates and their means stand in a turned table's columns, a few dozen of them.
    constexpr std::size_t kMostRows = 4096;
    if (_table.size() > kMostRows || _identifier_index < 0 || _generated_names || _chemistry_positions.empty()) return;
    const auto name_of = [&](std::size_t row) {
        return cell_is_empty(row, _identifier_index) ? QString()
                                                     : trim_text(_table.cell(row, _identifier_index, _identifier_column));
    };
    const auto text_of = [&](std::size_t row, int position) {
        return trim_text(_table.cell(row, position, _table.keys()[position]));
    };
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    for (std::size_t row = _data_from + REPLICATES_FEWEST; row < _tables_from; ++row) {
        if (row_is_blank(row) || holds_no_analysis(row) || std::binary_search(statistics.begin(), statistics.end(), row))
            continue;
        const QString name = name_of(row);
        if (name.isEmpty()) continue;
        // The replicates right above it, two at least: analyses with names of their own.
        // A blank row may part them from their mean, and each replicate's deviation ("1σ")
        // may stand under it (a grand mean of a sample's grain means).
        std::vector<std::size_t> above;
        QStringList names;
        for (std::size_t r = row; r > _data_from && above.size() < REPLICATES_MOST;) {
            --r;
            if (row_is_blank(r) && above.empty()) continue;
            const bool statistic = std::binary_search(statistics.begin(), statistics.end(), r);
            if ((statistic || holds_no_analysis(r)) && r > _data_from && !row_is_blank(r - 1)
                && !name_of(r - 1).isEmpty() && reads_as_deviation(statistic ? statistics_label(r) : first_text_of(r)))
                continue;
            if (row_is_blank(r) || holds_no_analysis(r) || name_of(r).isEmpty() || statistic) break;
            if (std::any_of(found.begin(), found.end(), [&](const auto& entry) { return entry.first == r; })) break;
            above.push_back(r);
            names.append(name_of(r));
        }
        if (above.size() < REPLICATES_FEWEST || !names_a_mean_of(name, names.mid(0, REPLICATES_FEWEST))) continue;
        // A grand mean of means ("17DSH02 grand avg") may weigh each by its runs: its
        // figures lie within the means', not on their mean.
        const bool of_means = names_a_mean_of_means(name);
        // Its figures the means of the last two, three, ... rows above, column by column.
        for (std::size_t count = REPLICATES_FEWEST; count <= above.size(); ++count) {
            if (!names_a_mean_of(name, names.mid(0, static_cast<qsizetype>(count)))) break;
            int compared = 0;
            int agree = 0;
            bool contradicted = false;
            for (const int position : _chemistry_positions) {
                const double mean = cell_number(row, position);
                if (!std::isfinite(mean)) continue;
                double sum = 0.0;
                double rounding = rounding_of(text_of(row, position));
                double lowest = std::numeric_limits<double>::infinity();
                double highest = -std::numeric_limits<double>::infinity();
                int given = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    const double value = cell_number(above[i], position);
                    if (!std::isfinite(value)) continue;
                    sum += value;
                    lowest = std::min(lowest, value);
                    highest = std::max(highest, value);
                    rounding += rounding_of(text_of(above[i], position));
                    ++given;
                }
                if (given == 0) continue;
                const double expected = sum / given;
                const bool within = of_means ? mean >= lowest - rounding && mean <= highest + rounding
                                             : std::abs(mean - expected) <= rounding + 0.005 * std::abs(expected);
                if (given < 2) {
                    contradicted = contradicted || !within;
                    continue;
                }
                ++compared;
                if (within) ++agree;
            }
            if (!contradicted && compared >= 3 && agree * 10 >= compared * 9) {
                found.emplace_back(row, NoAnalysis::replicate_means);
                break;
            }
        }
    }
    if (found.empty()) return;
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    _no_analysis = std::move(merged);
}

bool DatasetBuilder::sums_a_run_of_rows(std::size_t row, bool down) const
{
    // Its figures: those of the chemistry columns it fills, none negative (a code).
    std::vector<int> positions;
    std::vector<double> own;
    std::vector<double> tolerance;
    int nonzero = 0;
    for (const int position : _chemistry_positions) {
        const double value = cell_number(row, position);
        if (!std::isfinite(value)) continue;
        if (value < 0.0) return false;
        positions.push_back(position);
        own.push_back(value);
        tolerance.push_back(rounding_of(_table.cell(row, position, _table.keys()[position])) + 1e-9 * std::abs(value)
                            + 1e-12);
        if (value != 0.0) ++nonzero;
    }
    if (nonzero < 3) return false;
    std::vector<double> sums(positions.size(), 0.0);
    int summed = 0;
    for (std::size_t r = row;;) {
        if (down) {
            if (r + 1 >= _tables_from) return false;
            ++r;
        } else {
            if (r <= _data_from) return false;
            --r;
        }
        if (row_is_blank(r)) return false;
        // A row of zeros adds nothing: a copy of one row beside zeros is no sum.
        bool figure = false;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const double value = cell_number(r, positions[k]);
            if (!std::isfinite(value) || value < 0.0) continue;
            figure = figure || value != 0.0;
            sums[k] += value;
            // Past its figure: no longer run of these rows sums to it.
            if (sums[k] > own[k] + tolerance[k]) return false;
        }
        if (!figure) continue;
        if (++summed < 2) continue;
        bool equal = true;
        for (std::size_t k = 0; k < positions.size() && equal; ++k) equal = std::abs(sums[k] - own[k]) <= tolerance[k];
        if (equal) return true;
    }
}

void DatasetBuilder::find_sums_and_group_statistics(const std::vector<std::size_t>& statistics)
{
    if (_chemistry_positions.empty()) return;
    const bool names = !_generated_names && _identifier_index >= 0;
    // Each chemistry column's range and median over the named rows, made when first asked.
    struct Range {
        double low = 0.0;
        double high = 0.0;
        double median = 0.0;
        bool known = false;
    };
    std::vector<Range> ranges(_chemistry_positions.size());
    constexpr std::size_t kRowsLooked = 65536;
    const auto range_of = [&](std::size_t k) -> const Range& {
        Range& range = ranges[k];
        if (range.known) return range;
        range.known = true;
        std::vector<double> values;
        for (std::size_t r = _data_from; r < _tables_from && values.size() < kRowsLooked; ++r) {
            if (cell_is_empty(r, _identifier_index) || holds_no_analysis(r)) continue;
            const double value = cell_number(r, _chemistry_positions[k]);
            if (std::isfinite(value) && !is_missing_code(value)) values.push_back(value);
        }
        if (values.empty()) return range;
        std::sort(values.begin(), values.end());
        range.low = values.front();
        range.high = values.back();
        range.median = values[values.size() / 2];
        return range;
    };
    static const QSet<QString> means = [] {
        QSet<QString> out;
        for (const char16_t* mark : mean_marks()) out.insert(QString::fromUtf16(mark));
        return out;
    }();
    static const QSet<QString> totals = [] {
        QSet<QString> out;
        for (const char16_t* mark : sum_marks()) out.insert(QString::fromUtf16(mark));
        return out;
    }();
    // Whether the row is labelled a group's mean or sum (`marked`), and its figures are
    // those.
    const auto group_statistic = [&](std::size_t row, bool* marked) {
        bool mean = false;
        bool total = false;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row, position)) continue;
            const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
            if (!std::isnan(parse_number(text)) || text.startsWith(u'#')) continue;
            static const QRegularExpression between(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
            const QStringList words = text.split(between, Qt::SkipEmptyParts);
            if (words.size() < 2 || words.size() > 3) continue;
            for (const QString& word : words) {
                const QString key = casefold(word);
                mean = mean || means.contains(key);
                total = total || totals.contains(key);
            }
        }
        *marked = mean || total;
        if (!mean && !total) return false;
        int compared = 0;
        int within = 0;
        int above_median = 0;
        for (std::size_t k = 0; k < _chemistry_positions.size(); ++k) {
            const double value = cell_number(row, _chemistry_positions[k]);
            if (!std::isfinite(value) || is_missing_code(value)) continue;
            const Range& range = range_of(k);
            if (range.high <= range.low) continue;
            ++compared;
            if (value >= range.low && value <= range.high) ++within;
            if (value > range.median) ++above_median;
        }
        if (compared < 3) return false;
        return (mean && within == compared) || (total && above_median * 4 >= compared * 3);
    };
    // Whether a first row without a name gives figures as limits are written, one or two
    // significant digits ("0.05", "0.1"), each below every analysis of its column.
    const auto gives_limits = [&](std::size_t row) {
        int compared = 0;
        for (std::size_t k = 0; k < _chemistry_positions.size(); ++k) {
            const int position = _chemistry_positions[k];
            if (cell_is_empty(row, position)) continue;
            const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
            const double value = parse_number(text);
            if (!std::isfinite(value) || value <= 0.0) return false;
            QString digits;
            for (const QChar c : text) {
                if (c == u'e' || c == u'E') break;
                if (c.isDigit()) digits.append(c);
            }
            while (digits.startsWith(u'0')) digits.remove(0, 1);
            while (digits.endsWith(u'0')) digits.chop(1);
            if (digits.size() > 2) return false;
            const Range& range = range_of(k);
            if (range.high <= 0.0 || value >= range.low) return false;
            ++compared;
        }
        return compared >= 3;
    };
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    std::vector<std::size_t> labelled;  // labelled so, without the statistic's figures
    std::size_t first_filled = _tables_from;
    for (std::size_t r = _data_from; r < _tables_from; ++r)
        if (!row_is_blank(r)) {
            first_filled = r;
            break;
        }
    // The rows judged below, found side by side: of a million analyses, the few rows
    // without a name of their own (or, where none has one, the blocks' ends).
    const std::size_t span = _tables_from - first_filled;
    const std::size_t stretches = stretches_for(span, 8192);
    std::vector<std::vector<std::size_t>> judged(stretches);
    run_in_stretches(span, stretches, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t row = first_filled + begin; row < first_filled + end; ++row) {
            if (row_is_blank(row) || holds_no_analysis(row)) continue;
            if (names && !cell_is_empty(row, _identifier_index)) continue;
            if (std::binary_search(statistics.begin(), statistics.end(), row)) continue;
            // Where no row has a name of its own, only the first row and a block's last
            // are looked at: a million unnamed analyses are no million sums.
            const bool block_end = row + 1 >= _tables_from || row_is_blank(row + 1);
            if (!names && row != first_filled && !block_end) continue;
            judged[part].push_back(row);
        }
    });
    // Part by part, in order: a joined view of the parts is past the ranges clang 14 builds.
    for (const std::vector<std::size_t>& part : judged)
        for (const std::size_t row : part) {
        if (sums_a_run_of_rows(row, true) || sums_a_run_of_rows(row, false)) {
            found.emplace_back(row, NoAnalysis::sums);
            continue;
        }
        if (!names) continue;
        if (row == first_filled && gives_limits(row)) {
            found.emplace_back(row, NoAnalysis::limits);
            continue;
        }
        bool marked = false;
        if (group_statistic(row, &marked)) found.emplace_back(row, NoAnalysis::group_statistics);
        else if (marked) labelled.push_back(row);
    }
    // A row so labelled in a run of them, one of which gives its statistic's figures, is
    // of that run ("Rain Total" between "CH Total" and "Wells Total": a small group's total
    // need not stand above most analyses).
    for (bool grew = true; grew && !labelled.empty();) {
        grew = false;
        for (auto at = labelled.begin(); at != labelled.end();) {
            const std::size_t row = *at;
            const bool beside = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
                return entry.second == NoAnalysis::group_statistics && (entry.first + 1 == row || row + 1 == entry.first);
            });
            if (!beside) {
                ++at;
                continue;
            }
            found.insert(std::upper_bound(found.begin(), found.end(), std::make_pair(row, NoAnalysis::group_statistics)),
                         {row, NoAnalysis::group_statistics});
            at = labelled.erase(at);
            grew = true;
        }
    }
    if (found.empty()) return;
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    _no_analysis = std::move(merged);
}

void DatasetBuilder::find_deviation_rows(std::vector<std::size_t>& statistics)
{
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    std::vector<std::size_t> kept;
    std::size_t last_filled = _tables_from;
    while (last_filled > _data_from && row_is_blank(last_filled - 1)) --last_filled;
    for (std::size_t i = 0; i < statistics.size(); ++i) {
        const std::size_t row = statistics[i];
        const bool above_is_statistic = i > 0 && statistics[i - 1] + 1 == row;
        // A spread under a statistic ("Average", then "SD") is the statistics' own run.
        if (row <= _data_from || above_is_statistic || row_is_blank(row - 1) || holds_no_analysis(row - 1)
            || !reads_as_deviation(statistics_label(row))) {
            kept.push_back(row);
            continue;
        }
        const std::size_t above = row - 1;
        int compared = 0;
        int below = 0;
        for (const int position : _chemistry_positions) {
            const double value = cell_number(row, position);
            const double measured = cell_number(above, position);
            if (!std::isfinite(value) || !std::isfinite(measured)) continue;
            ++compared;
            if (std::abs(value) <= 0.5 * std::abs(measured)) ++below;
        }
        // The row above is the block's mean where it names no sample of its own, its
        // label standing where the deviation's does, outside the sample column
        // ("Primary" over "stdev" in a comment column).
        const auto label_at = [&](std::size_t r) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(r, position)
                    && std::isnan(parse_number(trim_text(_table.cell(r, position, _table.keys()[position])))))
                    return position;
            return -1;
        };
        const bool named = !_generated_names && _identifier_index >= 0 && !cell_is_empty(above, _identifier_index);
        // Three columns in four: a minor oxide near its limit spreads as wide as its mean.
        // Under an analysis (a named sample, a standard's mean of its runs), a label in
        // words no sample's code is ("1σ", "StDev") decides alone: a pure standard's trace
        // oxides spread wider than their means (Cr2O3 of an Al2O3 standard), and the same
        // row is left out whichever way the reader passed the blank rows around it.
        const auto under_an_analysis = [&] {
            if (named) return true;
            const int at = label_at(above);
            return at >= 0 && counts_its_runs(trim_text(_table.cell(above, at, _table.keys()[at])));
        };
        const bool said = says_an_uncertainty(statistics_label(row)) && under_an_analysis();
        if (compared < 1 || (!said && (compared < 2 || below * 4 < compared * 3))) {
            kept.push_back(row);
            continue;
        }
        // Under the last named analysis, a lone spread is the table's statistic, said so.
        if (named && row + 1 >= last_filled) {
            kept.push_back(row);
            continue;
        }
        const int label = label_at(row);
        // A mean that counts its runs ("Mean (n=6)") is the laboratory's analysis of the
        // material; only its deviation is none.
        if (!named && label >= 0 && label_at(above) == label && (found.empty() || found.back().first != above)
            && !counts_its_runs(trim_text(_table.cell(above, label, _table.keys()[label]))))
            found.emplace_back(above, NoAnalysis::deviations);
        found.emplace_back(row, NoAnalysis::deviations);
    }
    // A row of figures alone, without a label or a name, right under a rock's analysis
    // whose figures it adds up to a tenth of at most: that analysis's deviations, as a
    // probe's settings give each standard's mean and its spread under it. Small tables
    // only: such blocks are a sheet of settings or a summary, never a long export.
    constexpr std::size_t kMostRows = 4096;
    const bool names = !_generated_names && _identifier_index >= 0;
    if (!_water_table && _table.size() <= kMostRows) {
        // Three of a rock's major oxides at least among the columns summed.
        int majors = 0;
        for (const ChemistryColumn& column : _chemistry_columns)
            if (column.index >= 0 && is_major_oxide(column.canonical)) ++majors;
        const auto figures_sum = [&](std::size_t r, int* compared) {
            double sum = 0.0;
            for (const int position : _chemistry_positions) {
                const double value = cell_number(r, position);
                if (!std::isfinite(value) || value < 0.0) continue;
                sum += value;
                ++*compared;
            }
            return sum;
        };
        const auto holds_text = [&](std::size_t r) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(r, position)
                    && std::isnan(parse_number(trim_text(_table.cell(r, position, _table.keys()[position])))))
                    return true;
            return false;
        };
        std::vector<std::pair<std::size_t, NoAnalysis>> spreads;
        for (std::size_t row = _data_from + 1; majors >= 3 && row < _tables_from; ++row) {
            if (row_is_blank(row) || row_is_blank(row - 1) || holds_no_analysis(row) || holds_no_analysis(row - 1)) continue;
            if (std::binary_search(found.begin(), found.end(), std::make_pair(row, NoAnalysis::deviations))) continue;
            if (names && !cell_is_empty(row, _identifier_index)) continue;
            if (holds_text(row)) continue;
            int compared = 0;
            int compared_above = 0;
            const double sum = figures_sum(row, &compared);
            const double above = figures_sum(row - 1, &compared_above);
            if (compared < 3 || compared_above < 3 || above < 50.0 || sum > 0.1 * above) continue;
            spreads.emplace_back(row, NoAnalysis::deviations);
        }
        // A row of figures alone under a session's runs, its major oxides between 50 and
        // 200: the runs' recoveries in per cent of the standard's preferred values
        // (104.5 of Na2O, 98.8 of SiO2), which add up to far over 100 as no analysis does.
        // Only the sheet's error values may stand beside them (a total's "#DIV/0!"); a
        // blank row may stand between them and the runs.
        std::vector<int> major_positions;
        for (const ChemistryColumn& column : _chemistry_columns)
            if (column.index >= 0 && is_major_oxide(column.canonical)) major_positions.push_back(column.index);
        const auto holds_text_but_errors = [&](std::size_t r) {
            for (const int position : _imported_positions) {
                if (cell_is_empty(r, position)) continue;
                const QString text = trim_text(_table.cell(r, position, _table.keys()[position]));
                if (std::isnan(parse_number(text)) && !text.startsWith(u'#')) return true;
            }
            return false;
        };
        // Three of them at least, and three in four: a minor oxide near its limit
        // recovers as wide as 261 % (MnO of a labradorite).
        const auto majors_near_a_hundred = [&](std::size_t r) {
            int near = 0;
            int given = 0;
            for (const int position : major_positions) {
                const double value = cell_number(r, position);
                if (!std::isfinite(value)) continue;
                if (value < 0.0) return false;
                ++given;
                if (value >= 50.0 && value <= 200.0) ++near;
            }
            return near >= 3 && near * 4 >= given * 3;
        };
        for (std::size_t row = _data_from + 1; majors >= 3 && row < _tables_from; ++row) {
            if (row_is_blank(row) || holds_no_analysis(row)) continue;
            if (names && !cell_is_empty(row, _identifier_index)) continue;
            if (!majors_near_a_hundred(row) || holds_text_but_errors(row)) continue;
            std::size_t above = row - 1;
            while (above > _data_from && row_is_blank(above)) --above;
            if (row_is_blank(above) || holds_no_analysis(above) || majors_near_a_hundred(above)) continue;
            int compared_above = 0;
            if (figures_sum(above, &compared_above) < 50.0 || compared_above < 3) continue;
            if (std::any_of(spreads.begin(), spreads.end(), [&](const auto& entry) { return entry.first == row; }))
                continue;
            spreads.emplace_back(row, NoAnalysis::recoveries);
        }
        std::sort(spreads.begin(), spreads.end());
        if (!spreads.empty()) {
            std::vector<std::pair<std::size_t, NoAnalysis>> all;
            std::merge(found.begin(), found.end(), spreads.begin(), spreads.end(), std::back_inserter(all));
            found = std::move(all);
        }
    }
    if (found.empty()) return;
    statistics = std::move(kept);
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    _no_analysis = std::move(merged);
}

QString DatasetBuilder::first_text_of(std::size_t row) const
{
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
        if (std::isnan(parse_number(text))) return text;
    }
    return {};
}

std::vector<std::size_t> DatasetBuilder::rows_marked_as_references() const
{
    // The first rows show whether a column may mark references at all: a million rows'
    // labels are read through only for a column that holds such a mark early.
    constexpr std::size_t kRowsLooked = 256;
    constexpr qsizetype kMostKinds = 6;
    const std::size_t end = _tables_from;
    const QStringList& keys = _table.keys();
    const auto text_at = [&](std::size_t row, int position) {
        return cell_is_empty(row, position) ? QString() : trim_text(_table.cell(row, position, keys[position]));
    };
    for (const int position : _label_positions) {
        bool marked = false;
        for (std::size_t row = _data_from; row < end && row < _data_from + kRowsLooked && !marked; ++row) {
            const QString text = text_at(row, position);
            marked = !text.isEmpty() && reads_as_reference_row_label(text);
        }
        if (!marked) continue;
        QHash<QString, int> kinds;
        std::vector<std::size_t> rows;  // those a reference's mark names
        bool figures = false;
        for (std::size_t row = _data_from; row < end && !figures && kinds.size() <= kMostKinds; ++row) {
            const QString text = text_at(row, position);
            if (text.isEmpty()) continue;
            figures = !std::isnan(parse_number(text));
            ++kinds[casefold(text)];
            if (reads_as_reference_row_label(text)) rows.push_back(row);
        }
        if (figures || kinds.size() > kMostKinds) continue;
        const bool each_given_again =
            std::all_of(kinds.constBegin(), kinds.constEnd(), [](int times) { return times >= 2; });
        // One kind at least is a reference's mark (the rows found), and one is not.
        const bool others = std::any_of(kinds.keyBegin(), kinds.keyEnd(),
                                        [](const QString& kind) { return !reads_as_reference_row_label(kind); });
        if (!each_given_again || rows.empty() || !others) continue;
        return rows;
    }
    return {};
}

void DatasetBuilder::find_reference_rows(const std::vector<std::size_t>& statistics)
{
    const std::size_t end = _tables_from;
    std::vector<std::pair<std::size_t, NoAnalysis>> found;
    // A row right under reference values whose figures are the deviation of an analysis
    // just above from them, (A - R) / R or that in per cent, whatever its label ("RD"): the
    // deviations a table gives beside its reference values, no sample. Its figures are
    // told from the two rows they come from, never from the label alone, which a sample
    // may bear.
    const auto deviation_of = [&](std::size_t analysis, std::size_t reference, std::size_t row) {
        int compared = 0;
        int agree = 0;
        for (const int position : _chemistry_positions) {
            const double a = cell_number(analysis, position);
            const double r = cell_number(reference, position);
            const double d = cell_number(row, position);
            if (!std::isfinite(a) || !std::isfinite(r) || !std::isfinite(d) || r <= 0.0 || a < 0.0) continue;
            ++compared;
            const double deviation = (a - r) / r;
            // Within the rounding of figures written to a few digits: a fifth of a per cent.
            const double tolerance = std::max(0.005 * std::abs(deviation), 0.002);
            if (std::abs(d - deviation) <= tolerance || std::abs(d - 100.0 * deviation) <= 100.0 * tolerance) ++agree;
        }
        return compared >= 3 && agree * 4 >= compared * 3;
    };
    std::vector<std::size_t> deviations;
    const auto deviations_under = [&](std::size_t reference) {
        const std::size_t row = reference + 1;
        if (row >= end || row_is_blank(row) || holds_no_analysis(row)) return;
        std::size_t above = reference;
        for (int looked = 0; looked < 4 && above > _data_from;) {
            --above;
            if (row_is_blank(above)) break;
            ++looked;
            if (deviation_of(above, reference, row)) {
                deviations.push_back(row);
                return;
            }
        }
    };
    for (const auto& [reference, kind] : _no_analysis)
        if (kind == NoAnalysis::references) deviations_under(reference);
    for (std::size_t s = 0; s < statistics.size(); ++s) {
        // From the last row of each run of statistics.
        if (s + 1 < statistics.size() && statistics[s + 1] == statistics[s] + 1) continue;
        std::vector<std::size_t> run;
        std::size_t last_labelled = 0;
        bool labelled = false;
        // Up to a blank row, or the statistics of the next block (whose spots came
        // right under this block's rows, no blank row between).
        // A block's caption, a session's label or the header given again starts the next
        // block: its runs are no reference values of this one.
        const auto starts_a_block = [&](std::size_t r) {
            const auto at = std::lower_bound(_no_analysis.begin(), _no_analysis.end(), r,
                                             [](const auto& entry, std::size_t row) { return entry.first < row; });
            if (at != _no_analysis.end() && at->first == r
                && (at->second == NoAnalysis::group_title || at->second == NoAnalysis::session_label))
                return true;
            return repeats_header(r);
        };
        for (std::size_t r = statistics[s] + 1; r < end && !row_is_blank(r); ++r) {
            if (std::binary_search(statistics.begin(), statistics.end(), r) || starts_a_block(r)) break;
            run.push_back(r);
            if (reads_as_reference_label(first_text_of(r))) {
                labelled = true;
                last_labelled = run.size();
            }
        }
        if (!labelled) continue;
        // The unnamed rows of figures right under the last labelled one (its deviations).
        std::size_t taken = last_labelled;
        while (taken < run.size() && first_text_of(run[taken]).isEmpty()) ++taken;
        for (std::size_t k = 0; k < taken; ++k)
            if (!holds_no_analysis(run[k])) found.emplace_back(run[k], NoAnalysis::references);
    }
    for (const std::size_t row : rows_marked_as_references())
        if (!holds_no_analysis(row)) found.emplace_back(row, NoAnalysis::reference_marks);
    for (std::size_t k = 0, n = found.size(); k < n; ++k) deviations_under(found[k].first);
    for (const std::size_t row : deviations)
        if (std::none_of(found.begin(), found.end(), [&](const auto& entry) { return entry.first == row; }))
            found.emplace_back(row, NoAnalysis::references);
    if (found.empty()) return;
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::size_t, NoAnalysis>> merged;
    std::merge(_no_analysis.begin(), _no_analysis.end(), found.begin(), found.end(), std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    merged.erase(std::unique(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 merged.end());
    _no_analysis = std::move(merged);
}

QString DatasetBuilder::name_of_analysis_near(std::size_t row, bool above) const
{
    constexpr int kRowsLooked = 8;
    int looked = 0;
    for (std::size_t r = row; looked < kRowsLooked;) {
        if (above) {
            if (r <= _data_from) break;
            --r;
        } else {
            if (r + 1 >= _tables_from) break;
            ++r;
        }
        if (row_is_blank(r)) continue;
        ++looked;
        if (_identifier_index < 0 || cell_is_empty(r, _identifier_index)) continue;
        // An analysis: a figure besides its name (a note beside a label is none).
        bool figure = false;
        for (const int position : _imported_positions)
            if (position != _identifier_index && !cell_is_empty(r, position) && std::isfinite(cell_number(r, position))) {
                figure = true;
                break;
            }
        if (figure) return trim_text(_table.cell(r, _identifier_index, _identifier_column));
    }
    return {};
}

int DatasetBuilder::times_in_column(int position, const QString& text) const
{
    constexpr std::size_t kRowsLooked = 65536;
    auto counted = _texts_of_column.find(position);
    if (counted == _texts_of_column.end()) {
        QHash<QString, int> counts;
        for (std::size_t r = _data_from; r < _tables_from && r < _data_from + kRowsLooked; ++r)
            if (!cell_is_empty(r, position)) ++counts[casefold(trim_text(_table.cell(r, position, _table.keys()[position])))];
        counted = _texts_of_column.insert(position, std::move(counts));
    }
    return counted->value(casefold(text));
}

bool DatasetBuilder::reads_as_group_title(std::size_t row) const
{
    // One text, and nothing else: beside the sample column, in a row without a name,
    // flags that their columns repeat ("yes" under "Ignore") may stand beside it.
    int filled = -1;
    std::vector<int> filled_positions;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        filled_positions.push_back(position);
        if (filled_positions.size() > 4) return false;
    }
    if (filled_positions.empty()) return false;
    if (filled_positions.size() == 1) {
        filled = filled_positions.front();
    } else {
        if (_generated_names || _identifier_index < 0 || !cell_is_empty(row, _identifier_index)) return false;
        for (const int position : filled_positions) {
            const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
            if (!std::isnan(parse_number(text))) return false;
            if (times_in_column(position, text) > 1) continue;
            if (filled >= 0) return false;
            filled = position;
        }
        if (filled < 0) return false;
    }
    const QString text = trim_text(_table.cell(row, filled, _table.keys()[filled]));
    if (!std::isnan(parse_number(text))) return false;
    // Above records: the next filled row holds a number.
    std::size_t next = row + 1;
    while (next < _tables_from && row_is_blank(next)) ++next;
    if (next >= _tables_from) return false;
    bool number = false;
    for (const int position : _imported_positions)
        if (!cell_is_empty(next, position) && std::isfinite(cell_number(next, position))) {
            number = true;
            break;
        }
    if (!number) return false;
    // Rows without names of their own take none from it.
    if (_generated_names || _identifier_index < 0) return true;
    // A caption beside the sample column, in a row without a name: a text its column
    // gives in no other row (a flag such as "yes" that the column repeats is none).
    if (filled != _identifier_index) {
        // A caption may be a sentence ("Group-1 basalts from Keping ... -290 Ma"): over
        // the records, beside their names, it is told as their group's, not as a note.
        if (reads_as_statistics(text)) return false;
        return times_in_column(filled, text) == 1;
    }
    // A title is of another kind than the names of the analyses beside it: "Basalts"
    // over "B-1", never "S-4" (a sample without values) among "S-3" and "S-5".
    const QString shape = name_shape(text);
    const QString below = name_of_analysis_near(row, false);
    const QString above = name_of_analysis_near(row, true);
    if (below.isEmpty()) return false;
    return shape != name_shape(below) && (above.isEmpty() || shape != name_shape(above));
}

}  // namespace detail

}  // namespace varonite
