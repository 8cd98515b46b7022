#pragma once
// The row warnings of a table being built: rows are built in blocks on several
// threads, and of each kind of row warning (a missing name, an empty identifier
// replaced, a duplicate identifier, an invalid value of one column) only the first
// ROW_WARNINGS_NAMED_PER_KIND rows are named; one line then counts the rest of that
// kind and gives its last row ("… and 1,200 more rows with invalid SiO2 values, up to
// row 2201."). No value is lost: only the messages are left out.

#include "core/import_findings.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace varonite {

inline constexpr std::int64_t ROW_WARNINGS_NAMED_PER_KIND = 1000;

// The findings as a report lists them, in the language. The cells of one dataset that
// hold the same text and give no number ("Row 12: invalid SiO2 value '-' for sample X.")
// are named in one line, in the place of the first of them, when more than
// ROW_WARNINGS_LISTED_APART of them would be named a line each or some were only
// counted: "'-' in 3,733 cells of 5 columns: SiO2, TiO2, …; read as no value (rows 2 to
// 1239)." The line that counts a column's rows past those named then counts only those
// no such line holds. Rows whose major oxides add up to more than any analysis, kept as
// written, are one line the same way. So is each kind of finding of one column each (a
// column converted from its unit, one kept apart beside the column read, a variable
// several columns give, values below detection, a share of censored values) of which a
// sheet gives more than ROW_WARNINGS_LISTED_APART: "37 elements are given by more than
// one column; … : Zn = 'Zn_ppm_ICP60', …", counted, its columns named. Every other finding
// is a line of its own, in its order. A column's cells that give no number, each text in
// no more than ROW_WARNINGS_LISTED_APART of them, are one line when they are more: "234
// cells of column Ca hold texts that give no number, such as '10.30  10.50', …; read as
// no value (rows 9265 to 10223)." Last, a line more than ROW_WARNINGS_LISTED_APART sheets
// each say word for word is said once, where the first says it, naming the sheets. The
// findings themselves are kept whole.
inline constexpr qsizetype ROW_WARNINGS_LISTED_APART = 3;
QStringList report_lines(const std::vector<ImportFinding>& findings, QStringView language);

namespace detail {

// A row warning as a block of rows gives it, with its kind: the first warnings of each
// kind in row order are named, the rest counted. Its finding holds the sentence the
// dataset's warnings take (`said`); one of code `Sentence` is that sentence alone.
struct RowWarning {
    std::size_t row;
    std::size_t kind;
    ImportFinding finding;
    // The sort of cell the warning tells, where its finding's code does not say it (a
    // sentence worded where it was found): see ImportFinding::TextCells.
    FindingCode sort = FindingCode::InvalidValue;
};

// The kind of a row warning that is named whatever the count: one already counted.
constexpr std::size_t kNamedWarning = std::numeric_limits<std::size_t>::max();

// Rows are built in blocks on several threads, and only the first warnings of a kind in
// row order are named: a block still writes out its warnings of a kind until the blocks
// before it, once all done, hold enough of them. The texts of a million doubtful rows
// are then never made.
class RowWarningBudget {
public:
    RowWarningBudget(std::size_t blocks, std::size_t kinds)
        : _done(blocks, 0), _kinds_of_block(blocks), _written(kinds, 0), _full_from(kinds)
    {
        for (std::atomic<std::size_t>& block : _full_from)
            block.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    }

    bool writes(std::size_t block, std::size_t kind) const
    {
        return block < _full_from[kind].load(std::memory_order_relaxed);
    }

    // `warnings`: what the block wrote out.
    void block_done(std::size_t block, const std::vector<RowWarning>& warnings)
    {
        std::vector<std::size_t> kinds;
        for (const RowWarning& warning : warnings)
            if (warning.kind != kNamedWarning) kinds.push_back(warning.kind);
        const std::lock_guard lock(_mutex);
        _kinds_of_block[block] = std::move(kinds);
        _done[block] = 1;
        for (; _done_before < _done.size() && _done[_done_before]; ++_done_before) {
            for (const std::size_t kind : _kinds_of_block[_done_before])
                if (++_written[kind] == ROW_WARNINGS_NAMED_PER_KIND)
                    _full_from[kind].store(_done_before + 1, std::memory_order_relaxed);
            std::vector<std::size_t>().swap(_kinds_of_block[_done_before]);
        }
    }

private:
    std::mutex _mutex;
    std::vector<char> _done;
    std::vector<std::vector<std::size_t>> _kinds_of_block;  // until the blocks before are done
    std::size_t _done_before = 0;                           // every block below it is done
    std::vector<std::int64_t> _written;                     // by kind, over those blocks
    std::vector<std::atomic<std::size_t>> _full_from;       // by kind: the first block that need not write
};

// The cells of a kind of row warning not written out, by their sort and, for those that
// give no number, by their text (an empty text for the others): a column's cells hold few
// texts, and past kMostTextsCounted more are counted as others.
using UnwrittenCells = std::vector<ImportFinding::TextCells>;
inline constexpr std::size_t kMostTextsCounted = 32;
inline void count_unwritten_cell(UnwrittenCells& cells, const QString* text, std::int64_t row, std::int64_t count = 1,
                                 std::int64_t first_row = -1, FindingCode sort = FindingCode::InvalidValue)
{
    const QString& key = text != nullptr ? *text : QString();
    if (first_row < 0) first_row = row;
    auto it = std::find_if(cells.begin(), cells.end(),
                           [&](const ImportFinding::TextCells& c) { return c.sort == sort && c.text == key; });
    if (it == cells.end() && !key.isEmpty() && cells.size() >= kMostTextsCounted) {
        count_unwritten_cell(cells, nullptr, row, count, first_row, sort);
        return;
    }
    if (it == cells.end()) {
        cells.push_back({key, sort, count, first_row, row});
        return;
    }
    it->count += count;
    it->first_row = std::min(it->first_row, first_row);
    it->last_row = std::max(it->last_row, row);
}

// The row warnings of each kind counted in row order: the first are named, the rest
// counted with the last row among them, and by their text where they are cells that give
// no number.
class RowWarningTally {
public:
    explicit RowWarningTally(std::size_t kinds)
        : _named(kinds, 0), _more(kinds, 0), _last_row(kinds, 0), _cells(kinds)
    {
    }

    // Whether the warning is named; one that is not is counted.
    bool names(const RowWarning& warning)
    {
        const std::size_t kind = warning.kind;
        if (kind == kNamedWarning) return true;
        if (_named[kind] < ROW_WARNINGS_NAMED_PER_KIND) {
            ++_named[kind];
            return true;
        }
        count(kind, 1, warning.row);
        const FindingCode code = warning.finding.code;
        const bool unread = code == FindingCode::InvalidValue;
        const bool impossible = code == FindingCode::ImpossibleKept || code == FindingCode::ImpossibleRefused;
        count_unwritten_cell(_cells[kind], unread ? &warning.finding.text : nullptr,
                             static_cast<std::int64_t>(warning.row), 1, -1, impossible ? code : warning.sort);
        return false;
    }

    void count(std::size_t kind, std::int64_t rows, std::size_t last_row)
    {
        _more[kind] += rows;
        _last_row[kind] = std::max(_last_row[kind], last_row);
    }
    void count_cells(std::size_t kind, const UnwrittenCells& cells)
    {
        for (const ImportFinding::TextCells& c : cells)
            count_unwritten_cell(_cells[kind], c.text.isEmpty() ? nullptr : &c.text, c.last_row, c.count, c.first_row,
                                 c.sort);
    }

    std::size_t kinds() const { return _more.size(); }
    std::int64_t more(std::size_t kind) const { return _more[kind]; }
    std::size_t last_row(std::size_t kind) const { return _last_row[kind]; }
    // The cells counted of the kind, by text, rows from 0; the texts in the order met.
    const UnwrittenCells& cells(std::size_t kind) const { return _cells[kind]; }

private:
    std::vector<std::int64_t> _named;
    std::vector<std::int64_t> _more;
    std::vector<std::size_t> _last_row;
    std::vector<UnwrittenCells> _cells;
};


}  // namespace detail

}  // namespace varonite
