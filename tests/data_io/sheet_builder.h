/*
 * Collects cells in a map keyed by row and column, then turns them into a SheetGrid with no
 * workbook file involved. Each adding call returns the builder, so calls chain, and all of them
 * end in the same cell-writing step. Order matters for merges: they mark the cells present at that
 * moment, and setting a cell afterwards replaces it together with its merge mark.
 */
#pragma once
// Builds small worksheet grids in memory for the layout, schema and recipe tests.
#include "data_io/readers/workbook_grid.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace varonite::testing {

struct CellOptions {
    std::optional<QString> formula;
    WorkbookScalar cached;
    QString number_format = QStringLiteral("General");
};

class SheetBuilder {
public:
    explicit SheetBuilder(QString name = QStringLiteral("Sheet1")) : _name(std::move(name)) {}

    // Replaces whatever the position held. With a formula in the options, `value` is ignored and
    // the formula text becomes the raw value.
    SheetBuilder& set(std::int64_t row, std::int64_t column, WorkbookScalar value, CellOptions options = {})
    {
        WorkbookCellFields f;
        f.row = row;
        f.column = column;
        f.coordinate = _column_name(column) + QString::number(row);
        f.raw_value = options.formula ? WorkbookScalar(*options.formula) : std::move(value);
        // The type follows only from the presence of a formula, so a plain text value is also
        // stored with type "n".
        f.data_type = options.formula ? QStringLiteral("str") : QStringLiteral("n");
        f.formula = options.formula;
        f.cached_value = options.cached;
        f.number_format = options.number_format;
        _cells[{row, column}] = std::move(f);
        return *this;
    }
    // A formula cell; without a cached value it has no stored result.
    SheetBuilder& formula(std::int64_t row, std::int64_t column, const QString& formula, WorkbookScalar cached = {})
    {
        return set(row, column, {}, CellOptions{formula, std::move(cached)});
    }
    // One row of values from `column` on; none leaves the position without a cell.
    SheetBuilder& row(std::int64_t row, std::int64_t column, std::initializer_list<WorkbookScalar> values)
    {
        for (const WorkbookScalar& v : values) {
            // The column still advances past a none: values 1, none, 3 from column 2 fill columns
            // 2 and 4.
            if (!is_none(v)) set(row, column, v);
            ++column;
        }
        return *this;
    }
    // Merges a range; positions without a cell get the reader's empty placeholders.
    SheetBuilder& merge(const QString& reference)
    {
        const MergedCellRange range = _merged_range_from_reference(reference);
        _merged.push_back(range);
        for (std::int64_t r = range.min_row; r <= range.max_row; ++r)
            for (std::int64_t c = range.min_column; c <= range.max_column; ++c) {
                auto it = _cells.find({r, c});
                if (it == _cells.end()) {
                    set(r, c, {});
                    it = _cells.find({r, c});
                }
                it->second.merged_range = reference;
                // Only the top left cell is the anchor: for A1:B2 that is A1, while all four cells
                // carry the reference.
                it->second.is_merged_anchor = r == range.min_row && c == range.min_column;
            }
        return *this;
    }
    SheetGrid build() const
    {
        SheetGridFields fields;
        fields.name = _name;
        fields.state = QStringLiteral("visible");
        // The map iterates by row, then column, so cells come out in reading order whatever order
        // they were set in. Placeholders count towards the extents.
        for (const auto& [pos, f] : _cells) {
            fields.max_row = std::max(fields.max_row, pos.first);
            fields.max_column = std::max(fields.max_column, pos.second);
            fields.cells.emplace_back(f);
        }
        fields.merged_ranges = _merged;
        return SheetGrid(std::move(fields));
    }

private:
    QString _name;
    std::map<std::pair<std::int64_t, std::int64_t>, WorkbookCellFields> _cells;
    std::vector<MergedCellRange> _merged;
};

inline WorkbookScalar text(const char* s) { return WorkbookScalar(QString::fromUtf8(s)); }
inline WorkbookScalar integer(std::int64_t v) { return WorkbookScalar(v); }
inline WorkbookScalar real(double v) { return WorkbookScalar(v); }

}  // namespace varonite::testing
