#pragma once
// What the data cells of a reading's fields hold: how many are filled, how many are
// formulas and of those how many have no stored result, how many are shown as
// percentages. Counted by position lookup, or for every field in one pass over a
// worksheet's stored cells.

#include "data_io/review/workbook_layout.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varonite::detail {

// What a field's data cells hold.
struct FieldCounts {
    std::int64_t populated = 0;
    std::int64_t formulas = 0;
    std::int64_t uncached = 0;
    std::int64_t percentage = 0;

    void add(const WorkbookCell& cell);
};

FieldCounts counts_by_lookup(const SheetGrid& sheet, const LayoutOrientation& orientation, std::int64_t field_position,
                             const PositionList& records);

// The counts of every field of a candidate from one pass over the stored cells, which
// is far cheaper than one position lookup per field and record on a large sheet. A
// position stored twice (the lookup sees only the later cell) makes the pass give up:
// none is returned and the caller looks the cells up one by one.
std::optional<std::vector<FieldCounts>> counts_in_one_pass(const SheetGrid& sheet, const LayoutCandidate& candidate);

}  // namespace varonite::detail
