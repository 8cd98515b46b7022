#include "data_io/review/field_counts.h"

#include "data_io/readers/workbook_grid.h"

#include <algorithm>

namespace varonite::detail {

void FieldCounts::add(const WorkbookCell& cell)
{
    const bool is_populated = !_is_blank(_observable_value(&cell));
    if (is_populated) ++populated;
    if (cell.formula()) {
        ++formulas;
        if (!cell.has_cached_formula_result()) ++uncached;
    }
    if (is_populated && cell.uses_percentage_number_format()) ++percentage;
}

FieldCounts counts_by_lookup(const SheetGrid& sheet, const LayoutOrientation& orientation, std::int64_t field_position,
                             const PositionList& records)
{
    FieldCounts counts;
    for (std::int64_t record : records)
        if (const WorkbookCell* cell = _oriented_cell(sheet, orientation, field_position, record)) counts.add(*cell);
    return counts;
}

std::optional<std::vector<FieldCounts>> counts_in_one_pass(const SheetGrid& sheet, const LayoutCandidate& candidate)
{
    const PositionList& fields = candidate.field_positions;
    const PositionList& records = candidate.record_positions;
    if (fields.empty() || records.empty()) return std::vector<FieldCounts>(fields.size());
    const std::int64_t max_field = *std::max_element(fields.begin(), fields.end());
    const std::int64_t max_record = *std::max_element(records.begin(), records.end());
    const std::int64_t min_position = std::min(*std::min_element(fields.begin(), fields.end()),
                                               *std::min_element(records.begin(), records.end()));
    const double rectangle = static_cast<double>(fields.size()) * static_cast<double>(records.size());
    if (min_position < 0 || max_field > MAX_WORKSHEET_ROWS || max_record > MAX_WORKSHEET_ROWS
        || rectangle > 64.0 * 1024 * 1024)
        return std::nullopt;
    std::vector<std::int32_t> field_index(static_cast<std::size_t>(max_field) + 1, -1);
    // A repeated field or record position is looked up (and counted) once per entry.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::int32_t& slot = field_index[static_cast<std::size_t>(fields[i])];
        if (slot >= 0) return std::nullopt;
        slot = static_cast<std::int32_t>(i);
    }
    std::vector<std::int32_t> record_index(static_cast<std::size_t>(max_record) + 1, -1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::int32_t& slot = record_index[static_cast<std::size_t>(records[i])];
        if (slot >= 0) return std::nullopt;
        slot = static_cast<std::int32_t>(i);
    }
    std::vector<bool> seen(fields.size() * records.size(), false);
    std::vector<FieldCounts> counts(fields.size());
    const bool by_rows = candidate.orientation == u"samples_by_rows";
    for (const WorkbookCell& cell : sheet.cells()) {
        const std::int64_t field = by_rows ? cell.column() : cell.row();
        const std::int64_t record = by_rows ? cell.row() : cell.column();
        if (field < 0 || record < 0 || field > max_field || record > max_record) continue;
        const std::int32_t f = field_index[static_cast<std::size_t>(field)];
        const std::int32_t r = record_index[static_cast<std::size_t>(record)];
        if (f < 0 || r < 0) continue;
        const std::size_t slot = static_cast<std::size_t>(f) * records.size() + static_cast<std::size_t>(r);
        if (seen[slot]) return std::nullopt;
        seen[slot] = true;
        counts[static_cast<std::size_t>(f)].add(cell);
    }
    return counts;
}

}  // namespace varonite::detail
