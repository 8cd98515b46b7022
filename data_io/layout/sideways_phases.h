#pragma once
// A sideways table's blocks one under the other, judged alike by every road that reads it
// turned: the first block holds the samples' analyses; a later block that gives the same
// elements again under the same samples is another phase's analyses of them (a
// supplement's orthopyroxene spots, then its olivine spots of the same samples, each under
// its own names line or title), read as analyses of their own; one that gives other
// elements of the same records goes on them (a medium-resolution block under the olivine's
// names again); and one whose title or figures say it holds their uncertainties, limits
// or normalised values, or that names other samples, is no value of them.

#include "data_io/layout/table_layout_rules.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace varonite::detail {

inline constexpr std::size_t NO_LINE = std::numeric_limits<std::size_t>::max();

struct SidewaysPhases {
    // Each phase's lines, in order: the first phase holds the table's first run of lines
    // (its header line first); a later one the lines of its blocks.
    struct Phase {
        std::vector<std::size_t> lines;
        QString title;  // its title line's text ("Olivine"), where every phase has one
        // Whether it gives the header line again over names of its own (another run of
        // analyses under its title): a column it names as the header line does ("Unit")
        // is that column of the table still, no record of its own.
        bool own_header = false;
    };
    std::vector<Phase> phases;
    // The blocks that give no values of the samples, as sideways_blocks_after_the_first
    // tells them.
    std::vector<SidewaysBlock> left_out;
    // Where the header line names groups of records over the first column of each (a
    // sample over its spots, blank over the rest) and the line under it names every
    // record (the spots): each record is named by both ("17DSH02 Opx1-1").
    bool named_by_group_and_spot = false;
    // The line that names the samples across: the first run's first line of two cells.
    std::size_t names_line = 0;
    // Whether the table is read otherwise than as its first run turned as it stands.
    bool reads_phases() const { return phases.size() > 1 || named_by_group_and_spot; }
};

// `lines`: a sideways table's lines from its header line on, each its trimmed cells, a
// blank line an empty list (as sideways_blocks_after_the_first takes them).
SidewaysPhases sideways_phases(const std::vector<QStringList>& lines);

// The table turned as the phases read it: a header of fields, each named by the first cell
// of its line, and a record for each phase and column of samples, its cells taken from the
// lines of its phase in that column.
struct TurnedSideways {
    std::vector<std::size_t> header_lines;  // per field, the line whose first cell names it
    struct Record {
        std::size_t phase = 0;
        qsizetype column = 0;
        std::vector<std::size_t> lines;  // per field, the line its cell stands on (NO_LINE: none)
        QString name;                    // the record's name, where the phases make it
    };
    std::vector<Record> records;
    std::size_t name_field = 0;  // the field of the names line, which names the records
};
TurnedSideways turn_sideways_phases(const std::vector<QStringList>& lines, const SidewaysPhases& phases);

// The names of records in columns under a names line that names each group of them over
// its first record only, and a line under it naming every record ("17DSH02" over "Opx1-1",
// "Opx1-2", ...): per record, the group's name and its own ("17DSH02 Opx1-2"), as the quick
// roads name them. None where the lines do not name them so (every record under a name of
// its own, a spot that is a number, or a group's columns of its limits, reference values or
// spread, "DL", "1 RSD", which their own words tell). `groups`, `spots`: per record, its
// cells of the two lines; `figures`: whether it holds a figure.
std::optional<std::vector<QString>> names_by_group_and_spot(const std::vector<QString>& groups,
                                                            const std::vector<QString>& spots,
                                                            const std::vector<char>& figures);

// What a reader tells of the phases it read, each its line of the report; `line_numbers`
// number the lines as a user sees them.
QStringList sideways_phases_warnings(const SidewaysPhases& phases, const std::vector<std::int64_t>& line_numbers, bool rows);

}  // namespace varonite::detail
