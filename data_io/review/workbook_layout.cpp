// Table layout detection: the readings of one worksheet as a table, best first.

#include "data_io/review/workbook_layout_detail.h"

#include "data_io/layout/sideways_phases.h"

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

#include <set>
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

using detail::COLUMNS;
using detail::ContentCell;
using detail::LineList;
using detail::ROWS;
using detail::RecognitionCache;
using detail::clamp01;
using detail::content_cells;
using detail::holds_two_column_analysis;
using detail::lines_of;
using detail::orientation_candidates;
using detail::put_sideways_reading_first;
using detail::row_list_under_sideways_table;
using detail::side_block_of;
using detail::stacked_table_starts;

namespace {

// How many fields of a reading in rows tell whether its header names variables across:
// a header that names its variables names some of them among its first columns.
constexpr std::size_t kAcrossFieldsJudged = 256;

// The names a reading's fields take for their variables, each field by the last of its
// header's parts that names one, and whether two fields take one: the sample-type line
// ("A", "A", "G") under the sample names of a turned sheet names no variable of its
// columns.
struct FieldNames {
    qsizetype distinct = 0;
    bool shared = false;
};

FieldNames field_names(const LayoutCandidate& reading)
{
    QSet<QString> names;
    bool shared = false;
    // Judged on the first fields, as whether a header names variables across is.
    const std::size_t judged = std::min(reading.header_parts.size(), kAcrossFieldsJudged);
    for (std::size_t f = 0; f < judged; ++f) {
        const QStringList& parts = reading.header_parts[f];
        for (qsizetype k = parts.size() - 1; k >= 0; --k) {
            if (!names_a_column(parts[k])) continue;
            const QString key = recognition_key(parts[k]);
            shared = shared || names.contains(key);
            names.insert(key);
            break;
        }
    }
    return {names.size(), shared};
}

// A best reading in rows whose fields would import as one variable (a turned sheet's
// sample-type line read as its header) gives way to a turned reading that names as many
// variables and none twice.
void put_a_turned_reading_first_over_fields_of_one_name(std::vector<LayoutCandidate>& candidates)
{
    // A header that takes a record ("NA" under every ion) is another rule's to judge.
    if (candidates.empty() || candidates.front().orientation != ROWS || candidates.front().takes_records) return;
    const FieldNames rows = field_names(candidates.front());
    if (!rows.shared) return;
    const std::int64_t named = rows.distinct;
    const auto turned = std::find_if(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == COLUMNS && !c.takes_records && c.recognized_field_count >= named && !field_names(c).shared;
    });
    if (turned != candidates.end()) std::rotate(candidates.begin(), turned, turned + 1);
}

// How much less sure than a transposed reading a reading in rows under a top header
// may be and still come first.
constexpr double kAlikeConfidence = 0.1;

// Where readings of both orientations are held alike (within a tenth in confidence, as
// the review shows it; a score past full confidence says no more), records in rows
// under a header on the first line come first: that is how a table of analyses is
// written, and a sheet of thousands of rows under one header row read sideways would
// make each row a field (the field-count term alone can tip two columns of numbers
// sideways). A transposed reading still comes first where the reading in rows is held
// clearly less sure. Where no reading knows any header ("Station, Cation, Anion" over
// ion names), the first line is the header, as the CSV import reads such a table.
void put_rows_under_a_top_header_first(std::vector<LayoutCandidate>& candidates, std::int64_t first_row)
{
    if (candidates.empty() || candidates.front().orientation == ROWS) return;
    const double best = candidates.front().confidence;
    const bool none_known = candidates.front().recognized_field_count == 0;
    auto top = std::find_if(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == ROWS && c.header_start == first_row
               && (c.recognized_field_count > 0 || (none_known && c.header_depth == 1));
    });
    if (top == candidates.end() || top->confidence < best - kAlikeConfidence) return;
    std::rotate(candidates.begin(), top, top + 1);
}

// Where a line of the best reading in rows' header names variables across (two
// chemistry columns or more, as every road judges a header line), the lines under it
// are records, and the readings in rows under that header come before every turned
// reading, whatever they score: a turned reading of such a sheet makes a field of every record and a
// header of its first column, where the detector may know many names ("B12", "K5",
// "C3" read as elements), so it outscores the header row more the taller the sheet
// grows. The quick roads never turn such a table; the other readings stay on offer
// after them, in their order and keeping their scores. Each header line is judged alone: a line of
// a turned table names one variable at most, however deep a block takes its lines.
bool header_names_variables_across(const SheetGrid& sheet, const LayoutCandidate& rows)
{
    const std::size_t judged = std::min(rows.field_positions.size(), kAcrossFieldsJudged);
    for (std::int64_t line = rows.header_start; line <= rows.header_end(); ++line) {
        QStringList across;
        for (std::size_t i = 0; i < judged; ++i) {
            const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(line, rows.field_positions[i])));
            if (!text.isEmpty()) across.append(text);
        }
        if (detail::names_variables_across(across)) return true;
    }
    return false;
}

void put_rows_first_under_a_header_that_names_variables(const SheetGrid& sheet,
                                                        std::vector<LayoutCandidate>& candidates)
{
    if (std::none_of(candidates.begin(), candidates.end(), [](const LayoutCandidate& c) { return c.orientation != ROWS; }))
        return;
    const auto rows = std::find_if(candidates.begin(), candidates.end(),
                                   [](const LayoutCandidate& c) { return c.orientation == ROWS; });
    if (rows == candidates.end() || !header_names_variables_across(sheet, *rows)) return;
    const std::int64_t start = rows->header_start;
    std::stable_partition(candidates.begin(), candidates.end(), [start](const LayoutCandidate& c) {
        return c.orientation == ROWS && c.header_start == start;
    });
}

// A reading whose header lines hold records of a header above (a well whose results
// are "NA" under "Na") is never the first proposal, however it scores: the records it
// takes for the header would be lost. The best reading that takes none comes first; the
// others keep their places and scores, so the confidence shows how close they came.
void put_a_reading_without_records_in_the_header_first(std::vector<LayoutCandidate>& candidates)
{
    if (candidates.empty() || !candidates.front().takes_records) return;
    auto clean = std::find_if(candidates.begin(), candidates.end(), [](const LayoutCandidate& c) { return !c.takes_records; });
    if (clean == candidates.end()) return;
    std::rotate(candidates.begin(), clean, clean + 1);
}

// An instrument's export says under each isotope what its column holds, in a unit
// ("Conc. [ ppb ]"): that line is the header's, never a record, and its unit is the
// values'. Where the best reading in rows takes it for its first record, the reading of
// the same header one line deeper comes first (their scores differ by a record).
void put_a_header_that_says_what_each_column_holds_first(const SheetGrid& sheet,
                                                         std::vector<LayoutCandidate>& candidates)
{
    if (candidates.empty()) return;
    const LayoutCandidate& best = candidates.front();
    if (best.orientation != ROWS || static_cast<std::size_t>(best.field_count()) > kAcrossFieldsJudged) return;
    QStringList upper;
    QStringList lower;
    for (const std::int64_t column : best.field_positions) {
        upper.append(_header_text(_resolved_header_value(sheet, sheet.cell(best.header_end(), column))));
        lower.append(_header_text(_resolved_header_value(sheet, sheet.cell(best.header_end() + 1, column))));
    }
    if (!detail::grouped_two_line_header(upper, lower)) return;
    const auto deeper = std::find_if(candidates.begin() + 1, candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == ROWS && c.header_start == best.header_start && c.header_depth == best.header_depth + 1
               && !c.takes_records;
    });
    if (deeper != candidates.end()) std::rotate(candidates.begin(), deeper, deeper + 1);
}

LayoutAnalysis empty_analysis(const SheetGrid& sheet, const QString& diagnostic)
{
    LayoutAnalysis analysis;
    analysis.sheet_name = sheet.name();
    analysis.diagnostics = QStringList{diagnostic};
    return analysis;
}

}  // namespace

LayoutAnalysis detect_layout_candidates(const SheetGrid& sheet, const LayoutLimits& limits)
{
    if (limits.max_header_depth < 1 || limits.max_header_depth > MAX_HEADER_DEPTH)
        throw InvalidValueError(QStringLiteral("max_header_depth must be between 1 and %1.").arg(MAX_HEADER_DEPTH));
    if (limits.header_scan_limit < 1 || limits.preview_record_limit < 1)
        throw InvalidValueError(QStringLiteral("Scan and preview limits must be positive."));

    const std::vector<ContentCell> cells = content_cells(sheet);
    if (cells.empty()) return empty_analysis(sheet, QStringLiteral("Worksheet contains no observable values."));
    ContentBounds bounds{cells.front().row, cells.front().row, cells.front().column, cells.front().column};
    for (const ContentCell& c : cells) {
        bounds.min_row = std::min(bounds.min_row, c.row);
        bounds.max_row = std::max(bounds.max_row, c.row);
        bounds.min_column = std::min(bounds.min_column, c.column);
        bounds.max_column = std::max(bounds.max_column, c.column);
    }

    RecognitionCache recognition_cache;
    // A table stacked under the first is read apart: the readings in rows see the
    // first table's rows only, and each later table is read on its own rows.
    const LineList row_lines = lines_of(cells, true);
    const std::vector<std::int64_t> stack_starts = stacked_table_starts(sheet, row_lines.lines, recognition_cache);
    // A title block of rows of one cell at most that reaches past the header search (a
    // laboratory report's front matter) is passed over, as every road passes it over:
    // the readings in rows start at the first wider row.
    std::int64_t rows_top = bounds.min_row;
    {
        std::size_t titles = 0;
        while (titles < row_lines.lines.size() && titles <= detail::TITLE_LINES_PASSED_OVER
               && row_lines.lines[titles].populated <= 1)
            ++titles;
        if (titles < row_lines.lines.size() && titles <= detail::TITLE_LINES_PASSED_OVER
            && titles >= static_cast<std::size_t>(limits.header_scan_limit))
            rows_top = row_lines.lines[titles].axis;
    }
    const auto cells_of_rows = [&](std::int64_t first, std::int64_t end, std::int64_t& last_row) {
        std::vector<ContentCell> block;
        last_row = first;
        for (const ContentCell& c : cells)
            if (c.row >= first && c.row < end) {
                block.push_back(c);
                last_row = std::max(last_row, c.row);
            }
        return block;
    };
    const auto better = [](const LayoutCandidate& a, const LayoutCandidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.recognized_field_count != b.recognized_field_count)
            return a.recognized_field_count > b.recognized_field_count;
        if (a.record_count() != b.record_count()) return a.record_count() > b.record_count();
        return a.header_depth < b.header_depth;
    };

    std::vector<LayoutCandidate> candidates;
    std::optional<detail::SideBlock> block;
    if (stack_starts.empty()) {
        candidates = orientation_candidates(sheet, cells, {ROWS, rows_top, bounds.max_row, limits}, recognition_cache,
                                            &row_lines);
        // A block beside the table (ratios, constants after an empty column) adds no
        // field and no record: the readings in rows are made again without its cells.
        block = side_block_of(sheet, cells, candidates, bounds);
        if (block) {
            std::vector<ContentCell> table_cells;
            for (const ContentCell& c : cells)
                if (c.column < block->first_column + 1) table_cells.push_back(c);
            std::int64_t last_row = bounds.min_row;
            for (const ContentCell& c : table_cells) last_row = std::max(last_row, c.row);
            candidates = orientation_candidates(sheet, table_cells, {ROWS, rows_top, last_row, limits},
                                                recognition_cache);
        }
    } else {
        // The rows right above the next table's header that hold no number, past the
        // blank rows under the first table's records (the next table's title, its group
        // row), are that table's, never records of the first.
        std::int64_t first_end = stack_starts.front();
        {
            auto at = std::lower_bound(row_lines.lines.begin(), row_lines.lines.end(), first_end,
                                       [](const detail::LineContent& l, std::int64_t a) { return l.axis < a; });
            while (at != row_lines.lines.begin()) {
                const auto above = std::prev(at);
                if (above->numeric > 0 || above->axis + 1 != at->axis) {
                    // A blank row parts the lines above the header from the first table.
                    if (above->axis + 1 != at->axis) first_end = at->axis;
                    break;
                }
                at = above;
            }
        }
        std::int64_t last_row = 0;
        const std::vector<ContentCell> first_table = cells_of_rows(bounds.min_row, first_end, last_row);
        candidates = orientation_candidates(sheet, first_table, {ROWS, rows_top, last_row, limits}, recognition_cache);
    }
    // A sheet of more lines than a sideways table holds, under a header that names its
    // variables, is read in rows only, as the quick roads read it: turned, it would make
    // a field of each of its records (a list of a million samples, one variable).
    const auto best_in_rows = std::min_element(candidates.begin(), candidates.end(), better);
    const bool rows_only = row_lines.lines.size() > detail::SIDEWAYS_MAX_LINES && best_in_rows != candidates.end()
                           && header_names_variables_across(sheet, *best_in_rows);
    std::vector<LayoutCandidate> by_columns;
    QStringList sideways_notes;
    std::vector<std::set<std::int64_t>> phase_rows;  // the rows of each later phase of a sideways table
    std::vector<std::set<std::int64_t>> phase_columns_left_out;  // per phase, the header's columns it gives again
    std::vector<LayoutCandidate> phase_tables;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::int64_t>> headers_given_again;
    if (!rows_only) {
        // Read sideways, a list in rows under the table (its first column repeating the
        // samples' names) is left out: its rows would be read as fields of the samples.
        std::optional<std::int64_t> sideways_end = row_list_under_sideways_table(sheet, row_lines.lines);
        // An export read sideways may hold further tables under its first, after blank
        // rows (their uncertainties, limits, normalised values): no fields of its samples.
        if (row_lines.lines.size() <= detail::SIDEWAYS_MAX_LINES) {
            std::vector<QStringList> lines;
            std::vector<std::int64_t> row_of_line;
            for (std::size_t i = 0; i < row_lines.lines.size(); ++i) {
                const auto& line = row_lines.lines[i];
                if (i > 0 && line.axis > row_lines.lines[i - 1].axis + 1) {
                    lines.emplace_back();
                    row_of_line.push_back(line.axis);
                }
                QStringList texts;
                for (std::int64_t column = bounds.min_column;
                     column <= bounds.max_column && column - bounds.min_column < 4096; ++column)
                    texts.append(_header_text(_observable_value(sheet.cell(line.axis, column))));
                lines.push_back(std::move(texts));
                row_of_line.push_back(line.axis);
            }
            const detail::SidewaysPhases phases = detail::sideways_phases(lines);
            const std::vector<detail::SidewaysBlock>& blocks = phases.left_out;
            const std::size_t next = phases.phases.size() > 1 ? phases.phases[1].lines.front()
                                     : blocks.empty()         ? lines.size()
                                                              : blocks.front().first_line;
            if (next < lines.size()) {
                const std::int64_t start = row_of_line[next];
                sideways_end = sideways_end ? std::min(*sideways_end, start) : start;
            }
            for (const detail::SidewaysBlock& block : blocks)
                sideways_notes.append(detail::sideways_block_warning(block, row_of_line[block.first_line],
                                                                     row_of_line[block.last_line], true));
            // A later phase's analyses of the same columns are a table of their own, read on
            // its own rows under the names of its samples (its own names line, or the
            // header line's), as the quick roads read each phase's columns.
            if (phases.phases.size() > 1) {
                sideways_notes += detail::sideways_phases_warnings(phases, row_of_line, true);
                const detail::TurnedSideways turned = detail::turn_sideways_phases(lines, phases);
                for (std::size_t p = 1; p < phases.phases.size(); ++p) {
                    // A run under its own header names some columns as the header line
                    // does ("Unit"): those are the first table's, no column of its own.
                    std::set<std::int64_t> columns_of_the_header;
                    if (phases.phases[p].own_header && !phases.phases[p].lines.empty()) {
                        const QStringList& own = lines[phases.phases[p].lines.front()];
                        const QStringList& names = lines[phases.names_line];
                        for (qsizetype c = 1; c < std::min(own.size(), names.size()); ++c)
                            if (!trim_text(own[c]).isEmpty() && casefold(trim_text(own[c])) == casefold(trim_text(names[c])))
                                columns_of_the_header.insert(bounds.min_column + c);
                    }
                    phase_columns_left_out.push_back(std::move(columns_of_the_header));
                    std::set<std::int64_t> rows;
                    for (const detail::TurnedSideways::Record& record : turned.records) {
                        if (record.phase != p) continue;
                        for (const std::size_t line : record.lines)
                            if (line != detail::NO_LINE) rows.insert(row_of_line[line]);
                        break;
                    }
                    if (!rows.empty()) phase_rows.push_back(std::move(rows));
                    else phase_columns_left_out.pop_back();
                }
            }
        }
        std::vector<ContentCell> sideways_cells;
        if (sideways_end) {
            std::int64_t last_row = 0;
            sideways_cells = cells_of_rows(bounds.min_row, *sideways_end, last_row);
        }
        by_columns = orientation_candidates(sheet, sideways_cells.empty() ? cells : sideways_cells,
                                            {COLUMNS, bounds.min_column, bounds.max_column, limits}, recognition_cache);
        for (std::size_t p = 0; p < phase_rows.size(); ++p) {
            const std::set<std::int64_t>& rows = phase_rows[p];
            std::vector<ContentCell> phase_cells;
            for (const ContentCell& c : cells)
                if (rows.count(c.row) && !phase_columns_left_out[p].count(c.column)) phase_cells.push_back(c);
            std::vector<LayoutCandidate> readings = orientation_candidates(
                sheet, phase_cells, {COLUMNS, bounds.min_column, bounds.max_column, limits}, recognition_cache);
            std::stable_sort(readings.begin(), readings.end(), better);
            // A later block of the table is read under the table's own header columns
            // where they name fields of it: the block shares them (a run's elements down
            // the same column, beside the same units column).
            if (const auto table = std::min_element(by_columns.begin(), by_columns.end(), better); table != by_columns.end()) {
                const auto same = std::find_if(readings.begin(), readings.end(), [&](const LayoutCandidate& c) {
                    return c.header_start == table->header_start && c.header_depth == table->header_depth
                           && c.recognized_field_count > 0;
                });
                if (same != readings.end() && same != readings.begin()) std::rotate(readings.begin(), same, same + 1);
            }
            if (!readings.empty() && readings.front().recognized_field_count > 0)
                phase_tables.push_back(std::move(readings.front()));
        }
        // Blocks of samples side by side, each beside the header column given again: the
        // columns that give it again are no samples.
        if (!by_columns.empty()) {
            const LineList column_lines = lines_of(sideways_cells.empty() ? cells : sideways_cells, false);
            for (LayoutCandidate& c : by_columns) {
                const std::vector<std::int64_t> again = detail::header_columns_given_again(sheet, c, column_lines.lines);
                if (again.empty()) continue;
                std::vector<std::int64_t> records;
                records.reserve(c.record_positions.size());
                std::set_difference(c.record_positions.begin(), c.record_positions.end(), again.begin(), again.end(),
                                    std::back_inserter(records));
                c.record_positions = PositionList(std::move(records));
                headers_given_again[{c.header_start, c.header_depth}] = again;
            }
        }
    }
    // A table of one result per row names its analytes down a column, yet each row is
    // a result, not a variable: it is never read turned.
    QHash<std::int64_t, bool> long_table_at;
    const bool long_table = std::any_of(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        if (c.orientation != ROWS || c.field_count() > 256) return false;
        const std::int64_t header = c.header_end();
        auto known = long_table_at.constFind(header);
        if (known == long_table_at.constEnd())
            known = long_table_at.insert(header, detail::long_table_under(sheet, row_lines.lines, header).has_value());
        return *known;
    });
    const detail::OneAnalysis one_analysis = holds_two_column_analysis(sheet, row_lines.lines, bounds);
    const bool two_column_analysis = one_analysis != detail::OneAnalysis::None;
    if (long_table && !two_column_analysis) by_columns.clear();
    for (LayoutCandidate& c : by_columns) candidates.push_back(std::move(c));

    std::stable_sort(candidates.begin(), candidates.end(), better);
    std::vector<LayoutCandidate> stacked;
    for (std::size_t i = 0; i < stack_starts.size(); ++i) {
        const std::int64_t end = i + 1 < stack_starts.size() ? stack_starts[i + 1] : bounds.max_row + 1;
        std::int64_t last_row = 0;
        const std::vector<ContentCell> table = cells_of_rows(stack_starts[i], end, last_row);
        std::vector<LayoutCandidate> readings =
            orientation_candidates(sheet, table, {ROWS, stack_starts[i], last_row, limits}, recognition_cache);
        std::stable_sort(readings.begin(), readings.end(), better);
        put_a_reading_without_records_in_the_header_first(readings);
        if (!readings.empty() && readings.front().recognized_field_count > 0)
            stacked.push_back(std::move(readings.front()));
    }
    if (candidates.empty())
        return empty_analysis(sheet, QStringLiteral("No candidate contains both fields and data records."));
    put_rows_first_under_a_header_that_names_variables(sheet, candidates);
    put_rows_under_a_top_header_first(candidates, rows_top);
    put_a_turned_reading_first_over_fields_of_one_name(candidates);
    put_a_reading_without_records_in_the_header_first(candidates);
    put_a_header_that_says_what_each_column_holds_first(sheet, candidates);
    if (two_column_analysis)
        put_sideways_reading_first(bounds, candidates, one_analysis == detail::OneAnalysis::WithUnits);

    const LayoutCandidate& best = candidates.front();
    const LayoutCandidate* runner_up = candidates.size() > 1 ? &candidates[1] : nullptr;
    const double score_gap = runner_up ? best.score - runner_up->score : best.score;
    const double relative_gap = clamp01(score_gap / std::max(std::abs(best.score), 1.0));
    LayoutAnalysis analysis;
    analysis.sheet_name = sheet.name();
    analysis.confidence = round_to_decimals(clamp01(0.7 * best.confidence + 0.3 * relative_gap), 3);
    analysis.ambiguous = best.recognized_field_count == 0 || analysis.confidence < 0.55
                         || (runner_up && runner_up->orientation != best.orientation && score_gap < 6.0);
    if (analysis.ambiguous)
        analysis.diagnostics.append(QStringLiteral("Layout inference is ambiguous and requires explicit confirmation."));
    if (best.recognized_field_count == 0)
        analysis.diagnostics.append(QStringLiteral("No known scientific or metadata headers were recognized."));
    if (block)
        analysis.diagnostics.append(detail::side_block_warning(_column_name(block->first_column + 1),
                                                               _column_name(block->last_column + 1), block->first_text));
    if (best.orientation == COLUMNS) {
        analysis.diagnostics += sideways_notes;
        for (LayoutCandidate& table : phase_tables) stacked.push_back(std::move(table));
        if (const auto again = headers_given_again.find({best.header_start, best.header_depth});
            again != headers_given_again.end())
            for (const std::int64_t column : again->second)
                analysis.diagnostics.append(
                    QStringLiteral("Column %1 gives the header column again and was not read as a sample.")
                        .arg(_column_name(column)));
    }
    analysis.candidates = std::move(candidates);
    analysis.stacked_tables = std::move(stacked);
    return analysis;
}

}  // namespace varonite
