#pragma once
// Which worksheet of a workbook repeats another's analyses: a sheet every analysis of which
// is one of another sheet's (the same figures under the keys both give, three at least),
// given over again on several of its rows (a join that pairs each analysis with each row of
// a third table, "Sheet1" beside "S2 - Glass"). Such a sheet holds no analysis of its own:
// imported, it would draw each analysis of the other sheet once more, several times over.
// Every road decides it here from the figures it read of each sheet: the quick roads from
// their datasets, the review from the records of each sheet's proposal.
//
// A sheet that gives another's analyses once each (a clean copy without the deviations) or
// shares only some of its rows repeats nothing and is read as it stands.

#include "core/import_findings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varonite::detail {

// One table of a worksheet as a road read it: each analysis's figures by key.
struct SheetFigures {
    QString sheet;
    std::vector<std::vector<std::pair<QString, double>>> analyses;
};

// A table that repeats the analyses of another (`of`, its place in the list given).
struct SheetCopy {
    std::size_t of = 0;
    std::int64_t rows = 0;      // the copy's analyses
    std::int64_t distinct = 0;  // the other sheet's analyses among them, each counted once
};

// For each table, the earlier-or-later table of another sheet whose analyses it repeats (the
// first such in the list), or none.
std::vector<std::optional<SheetCopy>> tables_repeating_others(const std::vector<SheetFigures>& tables);

// What the report says of a copy: its sheet, the sheet it repeats. The quick roads import it
// no more; the review proposes it left out, and the user may include it.
ImportFinding sheet_copy_finding(const QString& sheet, const QString& of, const SheetCopy& copy, bool in_the_review);

}  // namespace varonite::detail
