// The codes a table writes for a value not measured: a negative figure written in several
// chemistry columns (-1, -999), a water's 0 where the table shows it writes 0 for its
// gaps, and an instrument's exact 0 among its full digits (a reading at or below the blank).

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/builder/row_rules.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/numbers/decimal_sign.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/vocabulary/aliases.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varonite {

namespace detail {

void DatasetBuilder::find_zero_code(std::size_t rows)
{
    // A 0 is a figure unless the table shows otherwise (a type II diamond's nitrogen, an
    // olivine's potassium, a water's carbonate below pH 8.3). A water's table shows it
    // in rows of evidence (kinds/record_kinds: a 0 under an ion seldom 0 beside figures
    // of other columns), and only where it has no other mark for a gap in its ions.
    // A table that writes a negative code for its gaps (-1, -999) writes a 0 it measured.
    if (!_water_table || !_missing_codes.empty()) return;
    const std::size_t all_rows = _table.size();
    std::vector<char> blank(rows, 0);
    std::size_t records = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        blank[row] = row_is_blank(row) ? 1 : 0;
        records += blank[row] ? 0 : 1;
    }
    if (records == 0) return;
    // What a cell holds as the evidence asks it: nothing, a 0, a figure above or below
    // it, no figure, or a reading past any figure. A plain decimal ("0.0", "14665.0") is
    // told from its characters (`told`, which leaves any other text unread); any other
    // text is read as cell_number reads it.
    enum class Held : char { nothing, zero, above, below, no_figure, unbounded, unread };
    const auto of = [](CellTable::PlainSign sign) {
        switch (sign) {
        case CellTable::PlainSign::empty: return Held::nothing;
        case CellTable::PlainSign::zero: return Held::zero;
        case CellTable::PlainSign::above: return Held::above;
        case CellTable::PlainSign::below: return Held::below;
        case CellTable::PlainSign::unread: break;
        }
        return Held::unread;
    };
    const auto told = [&](std::size_t row, int position) {
        if (const Held cell = of(_table.plain_sign(row, position)); cell != Held::unread) return cell;
        std::optional<int> sign;
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position)) {
            if (bytes->empty()) return Held::nothing;
            sign = plain_decimal_sign(*bytes);
        } else {
            const QString text = _table.cell(row, position, _table.keys()[position]);
            if (text.isEmpty()) return Held::nothing;
            sign = plain_decimal_sign(text);
        }
        if (!sign) return Held::unread;
        return *sign == 0 ? Held::zero : *sign > 0 ? Held::above : Held::below;
    };
    const auto held = [&](std::size_t row, int position) {
        if (const Held cell = told(row, position); cell != Held::unread) return cell;
        const double value = cell_number(row, position);
        if (std::isnan(value)) return Held::no_figure;
        if (!std::isfinite(value)) return Held::unbounded;
        return value == 0.0 ? Held::zero : value > 0.0 ? Held::above : Held::below;
    };
    // Each column's evidence over the rows looked at, gathered in one pass the first time
    // it is asked: its gaps written otherwise (a blank cell, "NA", "n/a", counted in the
    // rows that hold anything), its 0s and its other figures. Where only its gaps are
    // asked, the pass stops as soon as they show: nothing else of such a column is asked.
    struct Look {
        bool gaps_otherwise = false;
        bool whole = false;  // every row looked at was read
        std::size_t zeros = 0, figures = 0;
        std::vector<char> zero;  // by row looked at: the cell holds 0
    };
    const auto fill = [&](Look& out, int position, bool whole, std::vector<CellTable::PlainSign>& signs) {
        out = Look();
        out.zero.assign(rows, 0);
        _table.plain_signs(position, rows, signs);
        std::size_t gaps = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            const Held cell = signs[row] == CellTable::PlainSign::unread ? held(row, position) : of(signs[row]);
            if (cell == Held::zero) {
                out.zero[row] = 1;
                ++out.zeros;
            } else if (cell == Held::above || cell == Held::below) {
                ++out.figures;
            }
            if (blank[row] || out.gaps_otherwise) continue;
            if (cell == Held::nothing
                || (cell == Held::no_figure
                    && marks_no_value(trim_text(_table.cell(row, position, _table.keys()[position]))))) {
                ++gaps;
                out.gaps_otherwise = gaps * ZERO_CODE_CELLS_PER_GAP > records;
                if (out.gaps_otherwise && !whole) {
                    out.zero.clear();
                    return;
                }
            }
        }
        out.whole = true;
    };
    const auto answers = [](const Look& seen, bool whole) { return seen.whole || (seen.gaps_otherwise && !whole); };
    QHash<int, Look> looks;
    std::vector<CellTable::PlainSign> signs;
    const auto look = [&](int position, bool whole) -> const Look& {
        Look& out = looks[position];
        if (!answers(out, whole)) fill(out, position, whole, signs);
        return out;
    };
    // The columns about to be asked, gathered side by side, each on a thread of its own.
    const auto gather = [&](const std::vector<int>& positions, bool whole) {
        std::vector<std::pair<int, Look*>> asked;
        for (const int position : positions) {
            if (position < 0 || position >= _table.keys().size() || looks.contains(position)) continue;
            asked.emplace_back(position, nullptr);
            looks.insert(position, Look());
        }
        // Filled once every column has its place: the table no longer grows meanwhile.
        for (auto& [position, out] : asked) out = &looks[position];
        const std::size_t parts = std::min<std::size_t>({processor_count(), kMostBuilderThreads, asked.size()});
        if (parts < 2) return;
        run_parts_on_threads(parts, [&](std::size_t part) {
            std::vector<CellTable::PlainSign> own_signs;
            for (std::size_t k = part; k < asked.size(); k += parts) fill(*asked[k].second, asked[k].first, whole, own_signs);
        });
    };
    // A column that writes a gap otherwise writes a measured 0 when it gives 0.
    const auto writes_gaps_otherwise = [&](int position) { return look(position, false).gaps_otherwise; };
    // A figure besides in the row: of its chemistry, or of what else it measured (a
    // temperature, a conductivity beside ions all 0). Asked only where the column's own
    // cell holds 0, which is no figure above 0: the answer is the row's, kept once known.
    // Its plain decimals are looked at first, its texts (a name, a date) read only where
    // none of them is above 0.
    std::vector<char> besides(all_rows, 0);  // 0 not known yet, 1 yes, 2 no
    const auto measures_besides = [&](std::size_t row) {
        if (besides[row] != 0) return besides[row] == 1;
        bool unread = false;
        for (const int position : _imported_positions) {
            if (position == _identifier_index) continue;
            const Held cell = told(row, position);
            if (cell == Held::above) {
                besides[row] = 1;
                return true;
            }
            unread = unread || cell == Held::unread;
        }
        besides[row] = 2;
        if (!unread) return false;
        for (const int position : _imported_positions)
            if (position != _identifier_index && told(row, position) == Held::unread && held(row, position) == Held::above) {
                besides[row] = 1;
                return true;
            }
        return false;
    };
    // A variable given in two columns (mg/L and meq/L): a 0 in both is a figure of each.
    QHash<int, QList<int>> twins;
    const auto pair = [&](int a, int b) {
        if (a < 0 || b < 0 || a == b) return;
        twins[a].append(b);
        twins[b].append(a);
    };
    for (const ChemistryColumn& column : _chemistry_columns)
        for (const ChemistrySource& source : column.alternatives) pair(column.index, source.index);
    for (const ColumnKeptApart& column : _column_map.kept_apart)
        if (!column.variable_header.isEmpty())
            pair(static_cast<int>(_table.keys().indexOf(column.header)),
                 static_cast<int>(_table.keys().indexOf(column.variable_header)));
    QHash<int, bool> twice_given;
    const auto zeros_given_twice = [&](int position) {
        const auto twin = twins.constFind(position);
        if (twin == twins.constEnd()) return false;
        if (const auto known = twice_given.constFind(position); known != twice_given.constEnd()) return *known;
        const Look& own = look(position, true);
        std::size_t twice = 0;
        for (std::size_t row = 0; row < own.zero.size(); ++row) {
            if (!own.zero[row]) continue;
            for (const int other : *twin)
                if (held(row, other) == Held::zero) {
                    ++twice;
                    break;
                }
        }
        const bool answer = own.zeros > 0 && 2 * twice >= own.zeros;
        twice_given.insert(position, answer);
        return answer;
    };
    // A table with a mark of its own for a gap in a water's major ions (a blank cell,
    // "NA", "n/a" under its nitrate) writes a measured 0 when it gives 0.
    std::vector<int> major_ions;
    for (const ChemistryColumn& column : _chemistry_columns)
        if (is_a_water_major_ion(column.canonical)) major_ions.push_back(column.index);
    gather(major_ions, false);
    for (const ChemistryColumn& column : _chemistry_columns)
        if (column.index >= 0 && is_a_water_major_ion(column.canonical) && writes_gaps_otherwise(column.index)) return;
    // The rows of evidence, over the whole table (the code reaches them wherever they
    // stand); counted in the rows looked at.
    std::vector<char> evidence(all_rows, 0);
    std::size_t evidence_rows = 0;
    QStringList showing;
    for (const ChemistryColumn& column : _chemistry_columns) {
        if (column.index < 0 || !seldom_zero_in_a_water(column.canonical)) continue;
        // A column of 0 alone, or nearly (a template's, an ion never measured), shows
        // nothing: the column must measure the ion in a tenth of its rows at least.
        const Look& seen = look(column.index, true);
        if (seen.zeros == 0 || seen.figures * 10 < seen.zeros + seen.figures || zeros_given_twice(column.index)) continue;
        bool shown = false;
        for (std::size_t row = 0; row < all_rows; ++row) {
            if (evidence[row]) continue;
            const bool zero = row < seen.zero.size() ? seen.zero[row] != 0 : held(row, column.index) == Held::zero;
            if (!zero || !measures_besides(row)) continue;
            evidence[row] = 1;
            shown = true;
            if (row < rows) ++evidence_rows;
        }
        if (shown) showing.append(column.canonical);
    }
    if (evidence_rows < ZERO_CODE_FEWEST_ROWS) return;
    const bool everywhere = evidence_rows * ZERO_CODE_RECORDS_PER_ROW_EVERYWHERE >= records;
    _zero_code_at.assign(static_cast<std::size_t>(_table.keys().size()), 0);
    const auto code = [&](int position) {
        if (position < 0 || static_cast<std::size_t>(position) >= _zero_code_at.size()) return;
        if (_zero_code_at[static_cast<std::size_t>(position)] != 0) return;
        if (writes_gaps_otherwise(position) || zeros_given_twice(position)) return;
        _zero_code_at[static_cast<std::size_t>(position)] = everywhere ? 1 : 2;
        ++_zero_code_columns_read;
    };
    std::vector<int> species = _chemistry_positions;
    for (const auto& [header, position] : _other_columns)
        if (names_a_species(header)) species.push_back(position);
    gather(species, false);
    for (const int position : species) code(position);
    if (_zero_code_columns_read == 0) return;
    _zero_evidence_rows = std::move(evidence);
    _zero_code_everywhere = everywhere;
    _zero_code_columns = showing;
}

namespace {

// The significant digits a figure is written with, up to its exponent: "0.004170" has
// four, "12.50" four. Of a cell's bytes or of its text (whose digits may be other
// scripts').
bool is_a_digit(char c) { return c >= '0' && c <= '9'; }
bool is_a_digit(QChar c) { return c.isDigit(); }

template <class Text>
int significant_digits_of(const Text& text)
{
    int digits = 0;
    bool started = false;
    for (const auto ch : text) {
        if (ch == u'e' || ch == u'E') break;
        if (!is_a_digit(ch)) continue;
        if (ch != u'0') started = true;
        if (started) ++digits;
    }
    return digits;
}

}  // namespace

void DatasetBuilder::find_zeros_below_the_blank(std::size_t rows)
{
    const QStringList& keys = _table.keys();
    _zero_below_the_blank.assign(static_cast<std::size_t>(keys.size()), 0);
    const auto digits_at = [&](std::size_t row, int position) {
        // Most cells are told from their bytes in place; a text of other digits than
        // ASCII's is read as text.
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position);
            bytes && std::all_of(bytes->begin(), bytes->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return significant_digits_of(*bytes);
        return significant_digits_of(trim_text(_table.cell(row, position, keys[position])));
    };
    // Whether a cell holds an exact 0, told from its bytes where they tell: a digit
    // other than 0 before anything else makes a figure ("0.85", "-12"), zeros with a
    // decimal mark and a sign alone make a 0 ("0", "0,000", "-0"); the rest (an
    // exponent, a unit, a text) is read as the import reads the cell.
    const auto holds_zero = [&](std::size_t row, int position) {
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position)) {
            bool zero = false;
            for (const char c : *bytes) {
                if (c == '0') zero = true;
                else if (c >= '1' && c <= '9') return false;
                else if (c != '.' && c != ',' && c != '-' && c != '+') return cell_number(row, position) == 0.0;
            }
            return zero;
        }
        return !cell_is_empty(row, position) && cell_number(row, position) == 0.0;
    };
    for (const int position : _chemistry_positions) {
        if (position < 0 || position >= keys.size()) continue;
        // Most columns hold no exact 0 and are done at once.
        bool any_zero = false;
        for (std::size_t row = 0; row < rows && !any_zero; ++row) any_zero = holds_zero(row, position);
        if (!any_zero) continue;
        // The figures and the zeros: a column of too few figures beside its zeros is
        // done without reading its digits.
        std::size_t figures = 0, zeros = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            if (cell_is_empty(row, position)) continue;
            const double value = cell_number(row, position);
            if (!std::isfinite(value)) continue;
            if (value == 0.0) ++zeros;
            else ++figures;
        }
        if (zeros == 0 || figures < 10 || zeros * 2 >= figures) continue;
        // An instrument's figures, not a computation's: nine in ten written to seven to
        // twelve significant digits (a float's full seventeen are a program's
        // arithmetic, whose 0 is a true 0). Read until more than a tenth fall short.
        std::size_t short_figures = 0;
        for (std::size_t row = 0; row < rows && short_figures * 10 <= figures; ++row) {
            if (cell_is_empty(row, position)) continue;
            const double value = cell_number(row, position);
            if (!std::isfinite(value) || value == 0.0) continue;
            const int digits = digits_at(row, position);
            if (digits < 7 || digits > 12) ++short_figures;
        }
        if (short_figures * 10 > figures) continue;
        _zero_below_the_blank[static_cast<std::size_t>(position)] = 1;
        ++_zero_below_the_blank_columns;
    }
}

void DatasetBuilder::find_missing_codes()
{
    // The codes a database or a program writes for a value not measured: no
    // concentration is negative, and a code stands in many of the table's columns.
    static constexpr std::array<double, 6> kCodes{-1.0, -9.0, -99.0, -999.0, -9999.0, -99999.0};
    constexpr std::size_t kRowsLooked = 8192;
    const std::size_t rows = std::min(_table.size(), kRowsLooked);
    // Each column looked through on a thread of its own.
    std::vector<std::array<bool, kCodes.size()>> seen(_chemistry_positions.size());
    const std::size_t parts = std::min<std::size_t>({processor_count(), kMostBuilderThreads, seen.size()});
    run_parts_on_threads(parts, [&](std::size_t part) {
        for (std::size_t c = part; c < seen.size(); c += parts) {
            const int position = _chemistry_positions[c];
            for (std::size_t row = 0; row < rows; ++row) {
                // Nearly every cell is told from its first byte in place.
                if (_table.plainly_does_not_start_with(row, position, '-')) continue;
                if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position)) {
                    if (bytes->empty() || bytes->front() != '-') continue;
                } else if (!_table.cell(row, position, _table.keys()[position]).startsWith(u'-')) {
                    continue;
                }
                const double value = cell_number(row, position);
                for (std::size_t k = 0; k < kCodes.size(); ++k)
                    if (value == kCodes[k]) seen[c][k] = true;
            }
        }
    });
    std::array<int, kCodes.size()> columns{};
    for (const auto& column : seen)
        for (std::size_t k = 0; k < kCodes.size(); ++k) columns[k] += column[k] ? 1 : 0;
    for (std::size_t k = 0; k < kCodes.size(); ++k)
        if (columns[k] >= 2) _missing_codes.push_back(kCodes[k]);
    find_zero_code(rows);
    if (_missing_codes.empty() && !zero_is_a_code()) find_zeros_below_the_blank(rows);
    if (!reads_codes()) return;
    _other_reads_codes.assign(_other_columns.size(), 0);
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        _other_reads_codes[k] = std::binary_search(_chemistry_positions.begin(), _chemistry_positions.end(),
                                                   _other_columns[k].second)
                                        || (static_cast<std::size_t>(_other_columns[k].second) < _zero_code_at.size()
                                            && _zero_code_at[static_cast<std::size_t>(_other_columns[k].second)] != 0)
                                    ? 1
                                    : 0;
}

// The cells read as a code for no value, over the chemistry columns and the others, and
// how many columns held them.
std::pair<std::int64_t, int> DatasetBuilder::codes_read(const std::vector<std::unique_ptr<RowWork>>& works) const
{
    std::int64_t cells = 0;
    int columns = 0;
    const auto add = [&](auto cells_of) {
        std::int64_t column_cells = 0;
        for (const std::unique_ptr<RowWork>& work : works) column_cells += cells_of(*work);
        cells += column_cells;
        columns += column_cells > 0 ? 1 : 0;
    };
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c)
        add([c](const RowWork& work) { return work.missing_codes[c]; });
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        add([k](const RowWork& work) { return work.other_missing_codes[k]; });
    return {cells, columns};
}

void DatasetBuilder::warn_missing_codes(const std::vector<std::unique_ptr<RowWork>>& works)
{
    if (_missing_codes.empty() && _zero_below_the_blank_columns > 0) {
        const auto [cells, columns] = codes_read(works);
        if (cells > 0)
            warn(QStringLiteral("%1 chemistry column(s) give their figures to seven to twelve significant digits, as an "
                                "instrument reads them, with a few cells of 0 among them: %2 cell(s) of 0, readings at "
                                "or below the blank, were read as missing values.")
                     .arg(QString::number(columns), grouped_digits(cells)));
        return;
    }
    // The 0 a table writes for what it did not measure: said once for the table.
    if (zero_is_a_code() && _missing_codes.empty()) {
        const auto [cells, columns] = codes_read(works);
        if (cells == 0) return;
        QStringList named;
        for (const QString& column : _zero_code_columns) named.append(quoted_text(column));
        warn(QStringLiteral("The table writes 0 for a value it did not measure (0 stands under %1, which no water "
                            "lacks, beside figures of other columns): %2 cell(s) of 0 in %3 chemistry column(s) were "
                            "read as missing values.")
                 .arg(named.join(QStringLiteral(", ")), grouped_digits(cells), QString::number(columns)));
        return;
    }
    if (_missing_codes.empty()) return;

    QStringList codes;
    if (zero_is_a_code()) codes.append(QStringLiteral("0"));
    for (const double code : _missing_codes) codes.append(QString::number(code));
    const QString written = codes.join(QStringLiteral(", "));
    const auto say = [&](const QString& column, std::int64_t cells) {
        if (cells == 0) return;
        warn(QStringLiteral("Column %1: %2 cell(s) hold %3, the table's code for no value (written in several of its "
                            "chemistry columns, where no concentration is negative): they were read as missing values.")
                 .arg(quoted_text(shown_header(column)), grouped_digits(cells), written));
    };
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        std::int64_t cells = 0;
        for (const std::unique_ptr<RowWork>& work : works) cells += work->missing_codes[c];
        say(_chemistry_columns[c].column, cells);
    }
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        std::int64_t cells = 0;
        for (const std::unique_ptr<RowWork>& work : works) cells += work->other_missing_codes[k];
        say(_other_columns[k].first, cells);
    }
}

}  // namespace detail

}  // namespace varonite
