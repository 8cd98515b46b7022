#pragma once
// A header that gives one table's columns again side by side, each copy under a title of
// its own (a probe's four routines, each its own standard and matrix correction, "(1)
// Al-spinel primary std (XPP ...)" over Al2O3 ... Total, then "(2) ..." over the same):
// each copy is an analysis of each row's sample by its routine, never a numbered copy of
// the first. Judged alike by every road, on the table's keys as its reader numbered them.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace varonite::detail {

struct SideBySideGroups {
    QStringList names;                     // the first copy's keys: the names every copy's columns take
    std::vector<std::vector<int>> groups;  // per copy, the positions of its columns, in the names' order
    std::vector<int> shared;               // the positions outside every copy (the names, a note's column)
    std::size_t title_row = std::numeric_limits<std::size_t>::max();  // the row of the copies' titles, if any
    QStringList titles;                    // per copy: its title
};

// The copies of `keys` side by side: three names at least, two of them chemistry
// variables, given again in their order ("Al2O3 (2)" ... "Total (2)") after the first,
// each copy's columns after the one before. `cell(row, position)` gives the table's cells;
// of its first rows, one that holds no figure in the copies and a text over each of them
// gives their titles. None where the header gives no such copies, or their titles none,
// or a title says its copy holds no analyses ("2 sigma", "Detection limits"): such copies
// are a table of their own beside the analyses.
std::optional<SideBySideGroups> side_by_side_groups(const QStringList& keys, std::size_t rows,
                                                   const std::function<QString(std::size_t, int)>& cell);

// What the report says of them.
QString side_by_side_groups_warning(const SideBySideGroups& groups);

}  // namespace varonite::detail
