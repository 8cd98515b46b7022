// Tables stacked under the first one on a sheet of samples in rows, and a block beside
// a table.

#include "data_io/review/workbook_layout_detail.h"

#include "data_io/numbers/missing_values.h"

#include "data_io/builder/row_rules.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/rows/import_rows.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/layout/two_column_analysis.h"
#include "platform/memory_allocator.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace varonite {

using detail::ContentCell;
using detail::LineContent;
using detail::ROWS;
using detail::RecognitionCache;
using detail::has_alias_key;
using detail::is_numeric;
using detail::kSideBlockRowsJudged;
using detail::recognize;
using detail::side_block_of;
using detail::stacked_table_starts;

namespace {

// The rows at which a table stacked under another starts: below a row that holds a
// number, a row of texts only, at least two of them (and a third of all) names the
// detector knows, with a number on one of the next three rows with content (a units
// row may come first). Straight under the records, with no row without content
// between, the names count only where the record above holds a number (an export
// pasted under another), and a row that repeats the first one is its header given again
// among the records, unless a blank row parts it from them (a title or a group row may
// stand between) or a units row of its own lies under it: a name in a column of names
// is a record's value. Missing-value
// marks ("n.d.") name nothing here. A title or a note is one text; a statistics row
// holds numbers; neither starts a table.
// Whether a row gives again, cell for cell, the texts of the sheet's first row (its
// header written again between the records).
bool repeats_first_row(const SheetGrid& sheet, const LineContent& first, const LineContent& row)
{
    if (row.axis == first.axis || row.populated != first.populated) return false;
    for (std::int64_t column : row.fields) {
        const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(row.axis, column)));
        if (text.isEmpty()) continue;
        if (!casefold_equal(text, _header_text(_resolved_header_value(sheet, sheet.cell(first.axis, column))))) return false;
    }
    return true;
}

// Whether the records above row `i` (from the table's first row `from` on) hold a number
// in `column`, read at the nearest of them that holds a number and fills it: a name over
// a column of figures is a header's, a name where the records hold names ("Ca" in a
// column of cations) a record's value. A row between that fills other columns only (a
// formula's stray 0 at the sheet's edge), or a title or group row of texts, says nothing
// of this column.
bool column_holds_number_above(const SheetGrid& sheet, const std::vector<LineContent>& rows, std::size_t i,
                               std::size_t from, std::int64_t column)
{
    for (std::size_t above = i; above > from;) {
        const LineContent& line = rows[--above];
        if (line.numeric == 0 || !std::binary_search(line.fields.begin(), line.fields.end(), column)) continue;
        return is_numeric(_observable_value(sheet.cell(line.axis, column)));
    }
    return false;
}

// The units a row of units gives its columns ("mol/L" under each ion), by column, read
// as the builder reads a units row; none where the row holds anything else.
std::map<std::int64_t, QString> units_of_row(const SheetGrid& sheet, const LineContent& row)
{
    std::map<std::int64_t, QString> units;
    if (row.numeric > 0) return units;
    for (std::int64_t column : row.fields) {
        const QString text = _header_text(_observable_value(sheet.cell(row.axis, column)));
        if (text.isEmpty() || detail::reads_as_no_unit(text)) continue;
        if (!detail::reads_as_unit(text)) return {};
        units.emplace(column, casefold(text));
    }
    return units;
}

// Whether the first row given again at `rows[i]` heads a block of its own: right under
// it a row of units the first row's own units row does not give (a second block in
// mol/L under the header of a first in mg/L). Read under the first header, its figures
// would take the first table's units and its units row would be a sample.
bool repeated_header_gives_units_of_its_own(const SheetGrid& sheet, const std::vector<LineContent>& rows, std::size_t i)
{
    if (i + 1 >= rows.size() || rows[i + 1].axis != rows[i].axis + 1) return false;
    const std::map<std::int64_t, QString> units = units_of_row(sheet, rows[i + 1]);
    if (units.empty()) return false;
    std::map<std::int64_t, QString> first_units;
    if (rows.size() > 1 && rows[1].axis == rows[0].axis + 1) first_units = units_of_row(sheet, rows[1]);
    return units != first_units;
}

}  // namespace

namespace detail {

bool repeats_first_row_below_records(const SheetGrid& sheet, const std::vector<LineContent>& rows, std::int64_t axis)
{
    if (rows.empty() || axis <= rows.front().axis) return false;
    const auto row = std::lower_bound(rows.begin(), rows.end(), axis,
                                      [](const LineContent& l, std::int64_t a) { return l.axis < a; });
    if (row == rows.end() || row->axis != axis) return false;
    return std::any_of(rows.begin() + 1, row, [](const LineContent& l) { return l.numeric > 0; })
           && repeats_first_row(sheet, rows.front(), *row);
}

std::vector<std::int64_t> stacked_table_starts(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                               RecognitionCache& recognition_cache)
{
    std::vector<std::int64_t> starts;
    bool numbers_above = false;
    std::int64_t last_numbers = 0;  // the last row above that holds a number
    std::size_t table_from = 0;     // the first row of the table above
    // Whether a blank row stands between the last row that holds a number and this one:
    // the first table's header given again there, under the next table's title or group
    // row, is that table's header, as it is right after the blank row.
    bool gap_since_numbers = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LineContent& row = rows[i];
        const bool after_gap = i > 0 && row.axis > rows[i - 1].axis + 1;
        gap_since_numbers = gap_since_numbers || after_gap;
        // A table above holds a header and a record at least: a first row of numbers
        // (years over the columns they group) over a header starts no second table.
        if (numbers_above && i >= 2 && row.numeric == 0 && row.populated >= 2
            && (gap_since_numbers || !repeats_first_row(sheet, rows.front(), row)
                || repeated_header_gives_units_of_its_own(sheet, rows, i))) {
            std::size_t first_figures = 0;  // the first row with a number below, if near
            for (std::size_t next = i + 1; next < rows.size() && next <= i + 3 && first_figures == 0; ++next)
                if (rows[next].numeric > 0) first_figures = next;
            std::int64_t known = 0;
            std::int64_t over_numbers = 0;
            // The same judged at the nearest row above that holds a number and fills
            // each column (column_holds_number_above).
            std::int64_t known_by_column = 0;
            std::int64_t over_numbers_by_column = 0;
            if (first_figures != 0) {
                for (std::int64_t column : row.fields) {
                    const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(row.axis, column)));
                    if (text.isEmpty() || reads_as_missing_value(text) || !has_alias_key(text)) continue;
                    auto it = recognition_cache.by_text.constFind(text);
                    if (it == recognition_cache.by_text.constEnd())
                        it = recognition_cache.by_text.insert(text, recognize(text));
                    if (!it->any) continue;
                    const bool over_number = is_numeric(_observable_value(sheet.cell(last_numbers, column)));
                    if (after_gap || over_number || it->sample) ++known;
                    if (over_number) ++over_numbers;
                    const bool over_column_numbers = column_holds_number_above(sheet, rows, i, table_from, column);
                    if (after_gap || over_column_numbers || it->sample) ++known_by_column;
                    if (over_column_numbers) ++over_numbers_by_column;
                }
            }
            bool starts_here = known >= 2 && 3 * known >= row.populated && (after_gap || over_numbers >= 1);
            // Judged so, a header of its own names the columns of its records' figures:
            // the first record under it holds them under its names, two thirds at least.
            // A header of this table given again (each campaign's block under the same
            // header) is no other table's.
            const auto repeats_a_header_above = [&] {
                for (std::size_t j = table_from; j < i; ++j)
                    if (rows[j].numeric == 0 && repeats_first_row(sheet, rows[j], row)) return true;
                return false;
            };
            if (!starts_here && known_by_column >= 2 && 3 * known_by_column >= row.populated
                && over_numbers_by_column >= 1 && !repeats_a_header_above()) {
                const LineContent& figures = rows[first_figures];
                std::int64_t numbers = 0;
                std::int64_t named = 0;
                for (std::int64_t column : figures.fields) {
                    if (!is_numeric(_observable_value(sheet.cell(figures.axis, column)))) continue;
                    ++numbers;
                    if (std::binary_search(row.fields.begin(), row.fields.end(), column)) ++named;
                }
                starts_here = numbers > 0 && 3 * named >= 2 * numbers;
            }
            if (starts_here) {
                starts.push_back(row.axis);
                numbers_above = false;
                table_from = i;
                continue;
            }
        }
        if (row.numeric > 0) {
            numbers_above = true;
            last_numbers = row.axis;
            gap_since_numbers = false;
        }
    }
    return starts;
}

std::optional<detail::SideBlock> side_block_of(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                               const std::vector<LayoutCandidate>& in_rows, const ContentBounds& bounds)
{
    const auto best = std::max_element(in_rows.begin(), in_rows.end(), [](const LayoutCandidate& a, const LayoutCandidate& b) {
        return a.score < b.score;
    });
    if (best == in_rows.end() || best->recognized_field_count == 0) return std::nullopt;
    if (bounds.max_row - best->header_start >= static_cast<std::int64_t>(kSideBlockRowsJudged)) return std::nullopt;
    // Most tables fill every column of their first lines: only a column left empty
    // there can part a block from the table, and the cells are read only then.
    const std::int64_t last_line = best->header_start + static_cast<std::int64_t>(detail::SIDE_BLOCK_LINES);
    std::vector<char> used(static_cast<std::size_t>(bounds.max_column) + 1, 0);
    for (const ContentCell& c : cells)
        if (c.row >= best->header_start && c.row <= last_line && c.column >= 1 && c.column <= bounds.max_column)
            used[static_cast<std::size_t>(c.column)] = 1;
    bool gap = false;
    for (std::int64_t column = 3; column < bounds.max_column && !gap; ++column) gap = !used[static_cast<std::size_t>(column)];
    if (!gap) return std::nullopt;
    std::vector<QStringList> lines;
    for (std::int64_t row = best->header_start;
         row <= bounds.max_row && lines.size() <= detail::SIDE_BLOCK_LINES; ++row) {
        QStringList line;
        bool any = false;
        // Columns count from 0 in a block, as the cells of a CSV line do.
        for (std::int64_t column = 1; column <= bounds.max_column; ++column) {
            const QString text = _header_text(_observable_value(_oriented_cell(sheet, ROWS, column, row)));
            any = any || !text.isEmpty();
            line.append(text);
        }
        if (any) lines.push_back(std::move(line));
    }
    return detail::side_block(lines);
}

}  // namespace detail

}  // namespace varonite
