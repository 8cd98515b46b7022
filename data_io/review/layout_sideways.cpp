// A sheet that lies sideways: a table of samples in columns above a list of rows, and
// one analysis written down two columns.

#include "data_io/review/workbook_layout_detail.h"

#include "data_io/numbers/missing_values.h"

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
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace varonite {

using detail::COLUMNS;
using detail::LineContent;
using detail::holds_two_column_analysis;
using detail::put_sideways_reading_first;
using detail::row_list_under_sideways_table;

namespace detail {

std::optional<std::int64_t> row_list_under_sideways_table(const SheetGrid& sheet, const std::vector<LineContent>& rows)
{
    // Rows looked through, and names of one row read.
    constexpr std::size_t kRowsLooked = 4096;
    const auto text_at = [&](std::int64_t row, std::int64_t column) {
        return casefold(_header_text(_observable_value(sheet.cell(row, column))));
    };
    struct NameRow {
        std::int64_t first_column = 0;
        QSet<QString> names;
    };
    std::vector<NameRow> name_rows;  // rows above that lay names across
    bool numbers_above = false;
    const std::size_t count = std::min(rows.size(), kRowsLooked);
    for (std::size_t i = 0; i < count; ++i) {
        const LineContent& row = rows[i];
        if (i > 0 && row.axis > rows[i - 1].axis + 1 && numbers_above && !name_rows.empty()) {
            std::size_t end = i + 1;
            while (end < count && rows[end].axis == rows[end - 1].axis + 1) ++end;
            std::vector<std::pair<std::int64_t, QString>> firsts;  // each block row's first cell
            for (std::size_t b = i; b < end; ++b)
                if (!rows[b].fields.empty())
                    firsts.emplace_back(rows[b].fields.front(), text_at(rows[b].axis, rows[b].fields.front()));
            for (const NameRow& names : name_rows) {
                const auto given = std::count_if(firsts.begin(), firsts.end(), [&](const auto& first) {
                    return first.first == names.first_column && names.names.contains(first.second);
                });
                if (given >= 2) return row.axis;
            }
        }
        // A row of a label and names above the values, three cells at least: names may
        // be numbers ("15415"), but a row of a label and values holds no text beside its
        // label.
        if (!numbers_above && row.populated >= 3 && row.numeric < row.populated - 1 && !row.fields.empty()) {
            NameRow names{row.fields.front(), {}};
            for (std::size_t f = 1; f < row.fields.size() && f <= kRowsLooked; ++f) {
                const QString key = text_at(row.axis, row.fields[f]);
                if (!key.isEmpty()) names.names.insert(key);
            }
            if (names.names.size() >= 2) name_rows.push_back(std::move(names));
        }
        if (row.numeric > 0) numbers_above = true;
    }
    return std::nullopt;
}

OneAnalysis holds_two_column_analysis(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                      const ContentBounds& bounds)
{
    constexpr std::size_t kMostLines = 4096;
    const std::int64_t width = bounds.max_column - bounds.min_column + 1;
    if (width < 2 || width > 3 || rows.size() > kMostLines) return OneAnalysis::None;
    const auto text_at = [&](std::int64_t row, std::int64_t column) {
        return _header_text(_observable_value(sheet.cell(row, column)));
    };
    std::vector<std::array<QString, 3>> lines;
    lines.reserve(rows.size());
    for (const LineContent& row : rows)
        lines.push_back({text_at(row.axis, bounds.min_column), text_at(row.axis, bounds.min_column + 1),
                         width == 3 ? text_at(row.axis, bounds.max_column) : QString()});
    if (width == 3) return two_column_analysis(lines) ? OneAnalysis::WithUnits : OneAnalysis::None;
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(lines.size());
    for (const auto& line : lines) pairs.emplace_back(line[0], line[1]);
    return two_column_analysis(pairs) ? OneAnalysis::TwoColumns : OneAnalysis::None;
}

std::vector<std::int64_t> header_columns_given_again(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                     const std::vector<LineContent>& columns)
{
    std::vector<std::int64_t> out;
    if (candidate.orientation != COLUMNS || candidate.record_positions.empty()) return out;
    // A sheet of samples in columns is a few hundred columns wide at most: a wider one
    // is judged no further.
    constexpr std::size_t kMostColumns = 4096;
    if (candidate.record_positions.size() > kMostColumns || candidate.field_count() > 4096) return out;
    const std::int64_t header = candidate.header_end();
    QStringList header_texts;
    header_texts.reserve(static_cast<qsizetype>(candidate.field_count()));
    for (const std::int64_t row : candidate.field_positions)
        header_texts.append(_header_text(_resolved_header_value(sheet, sheet.cell(row, header))));
    for (const std::int64_t column : candidate.record_positions) {
        const auto line = std::lower_bound(columns.begin(), columns.end(), column,
                                           [](const LineContent& l, std::int64_t a) { return l.axis < a; });
        if (line == columns.end() || line->axis != column || line->numeric > 0 || line->populated < 3) continue;
        std::int64_t same = 0;
        bool other = false;
        for (std::size_t i = 0; i < candidate.field_positions.size() && !other; ++i) {
            const QString text =
                _header_text(_resolved_header_value(sheet, sheet.cell(candidate.field_positions[i], column)));
            if (text.isEmpty()) continue;
            if (casefold_equal(text, header_texts[static_cast<qsizetype>(i)])) ++same;
            else other = true;
        }
        if (!other && same >= 3) out.push_back(column);
    }
    return out;
}

void put_sideways_reading_first(const ContentBounds& bounds, std::vector<LayoutCandidate>& candidates, bool units)
{
    const auto sideways = std::find_if(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == COLUMNS && c.header_start == bounds.min_column && c.header_depth == 1;
    });
    if (sideways == candidates.end()) return;
    if (units) {
        // The column of units is no record: the values' column alone is.
        sideways->record_positions = PositionList({bounds.min_column + 1});
        sideways->units_position = bounds.max_column;
    }
    std::rotate(candidates.begin(), sideways, sideways + 1);
}

}  // namespace detail

}  // namespace varonite
