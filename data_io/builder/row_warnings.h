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
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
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

// Something kept for each kind of row warning, made only once a kind first needs it: a
// table of a million columns has a million kinds, nearly none of which is ever warned
// of, so a list of them all is left unmade until it is used.
template <typename T>
class ByKind {
public:
    explicit ByKind(std::size_t kinds) : _kinds(kinds) {}

    std::size_t kinds() const { return _kinds; }
    // Whether nothing was ever kept.
    bool untouched() const { return _by_kind.empty(); }
    T& operator[](std::size_t kind)
    {
        if (_by_kind.empty()) _by_kind.resize(_kinds);
        return _by_kind[kind];
    }
    // What is kept of the kind; the value of a new one where none was ever kept.
    const T& at(std::size_t kind) const
    {
        static const T none{};
        return _by_kind.empty() ? none : _by_kind[kind];
    }

private:
    std::size_t _kinds;
    std::vector<T> _by_kind;
};

// Rows are built in blocks on several threads, and only the first warnings of a kind in
// row order are named: a block still writes out its warnings of a kind until the blocks
// before it, once all done, hold enough of them. The texts of a million doubtful rows
// are then never made. Until a first kind has enough, every block writes out every
// kind, and nothing is kept by kind but the counts of the kinds written.
class RowWarningBudget {
public:
    RowWarningBudget(std::size_t blocks, std::size_t kinds) : _done(blocks, 0), _kinds_of_block(blocks), _kinds(kinds) {}

    bool writes(std::size_t block, std::size_t kind) const
    {
        const std::atomic<std::size_t>* full_from = _full_from.load(std::memory_order_acquire);
        return full_from == nullptr || block < full_from[kind].load(std::memory_order_relaxed);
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
                if (++_written[kind] == ROW_WARNINGS_NAMED_PER_KIND) full_from(_done_before + 1, kind);
            std::vector<std::size_t>().swap(_kinds_of_block[_done_before]);
        }
    }

private:
    // Under the lock: blocks from `block` on need not write the kind.
    void full_from(std::size_t block, std::size_t kind)
    {
        if (_full_from_kept == nullptr) {
            _full_from_kept = std::make_unique<std::atomic<std::size_t>[]>(_kinds);
            for (std::size_t k = 0; k < _kinds; ++k)
                _full_from_kept[k].store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
            _full_from.store(_full_from_kept.get(), std::memory_order_release);
        }
        _full_from_kept[kind].store(block, std::memory_order_relaxed);
    }

    std::mutex _mutex;
    std::vector<char> _done;
    std::vector<std::vector<std::size_t>> _kinds_of_block;  // until the blocks before are done
    std::size_t _done_before = 0;                           // every block below it is done
    std::size_t _kinds;
    std::unordered_map<std::size_t, std::int64_t> _written;  // by kind, over those blocks
    // By kind: the first block that need not write; none until a kind first has enough.
    std::unique_ptr<std::atomic<std::size_t>[]> _full_from_kept;
    std::atomic<const std::atomic<std::size_t>*> _full_from{nullptr};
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

// The warnings of a kind not written out: how many, the last row of them, and those of
// them that are cells, by their text.
struct UnwrittenWarnings {
    std::int64_t count = 0;
    std::size_t last_row = 0;
    UnwrittenCells cells;
};

// What one thread leaves unwritten, by kind.
class UnwrittenByKind {
public:
    explicit UnwrittenByKind(std::size_t kinds) : _by_kind(kinds) {}

    void count(std::size_t kind, std::size_t row, const QString* unread_text, FindingCode sort)
    {
        UnwrittenWarnings& unwritten = _by_kind[kind];
        ++unwritten.count;
        unwritten.last_row = std::max(unwritten.last_row, row);
        count_unwritten_cell(unwritten.cells, unread_text, static_cast<std::int64_t>(row), 1, -1, sort);
    }
    bool untouched() const { return _by_kind.untouched(); }
    std::size_t kinds() const { return _by_kind.kinds(); }
    const UnwrittenWarnings& at(std::size_t kind) const { return _by_kind.at(kind); }

private:
    ByKind<UnwrittenWarnings> _by_kind;
};

// The row warnings of each kind counted in row order: the first are named, the rest
// counted with the last row among them, and by their text where they are cells that give
// no number.
class RowWarningTally {
public:
    explicit RowWarningTally(std::size_t kinds) : _named(kinds), _counted(kinds) {}

    // Whether the warning is named; one that is not is counted.
    bool names(const RowWarning& warning)
    {
        const std::size_t kind = warning.kind;
        if (kind == kNamedWarning) return true;
        std::uint16_t& named = _named[kind];
        if (named < ROW_WARNINGS_NAMED_PER_KIND) {
            ++named;
            return true;
        }
        count(kind, 1, warning.row);
        const FindingCode code = warning.finding.code;
        const bool unread = code == FindingCode::InvalidValue;
        const bool impossible = code == FindingCode::ImpossibleKept || code == FindingCode::ImpossibleRefused;
        count_unwritten_cell(_counted[kind].cells, unread ? &warning.finding.text : nullptr,
                             static_cast<std::int64_t>(warning.row), 1, -1, impossible ? code : warning.sort);
        return false;
    }

    void count(std::size_t kind, std::int64_t rows, std::size_t last_row)
    {
        UnwrittenWarnings& counted = _counted[kind];
        counted.count += rows;
        counted.last_row = std::max(counted.last_row, last_row);
    }
    void count_cells(std::size_t kind, const UnwrittenCells& cells)
    {
        for (const ImportFinding::TextCells& c : cells)
            count_unwritten_cell(_counted[kind].cells, c.text.isEmpty() ? nullptr : &c.text, c.last_row, c.count,
                                 c.first_row, c.sort);
    }
    // What a thread left unwritten, kind by kind.
    void count_unwritten(const UnwrittenByKind& unwritten)
    {
        if (unwritten.untouched()) return;
        for (std::size_t kind = 0; kind < unwritten.kinds(); ++kind)
            if (const UnwrittenWarnings& u = unwritten.at(kind); u.count > 0) {
                count(kind, u.count, u.last_row);
                count_cells(kind, u.cells);
            }
    }

    // Whether no warning was counted past those named.
    bool none_counted() const { return _counted.untouched(); }
    std::size_t kinds() const { return _counted.kinds(); }
    std::int64_t more(std::size_t kind) const { return _counted.at(kind).count; }
    std::size_t last_row(std::size_t kind) const { return _counted.at(kind).last_row; }
    // The cells counted of the kind, by text, rows from 0; the texts in the order met.
    const UnwrittenCells& cells(std::size_t kind) const { return _counted.at(kind).cells; }

private:
    // How many of each kind were named, never more than ROW_WARNINGS_NAMED_PER_KIND: two
    // bytes a kind, which a table of a million columns makes a million of.
    static_assert(ROW_WARNINGS_NAMED_PER_KIND <= UINT16_MAX);
    ByKind<std::uint16_t> _named;
    ByKind<UnwrittenWarnings> _counted;
};


}  // namespace detail

}  // namespace varonite
