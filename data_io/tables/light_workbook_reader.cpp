// The light workbook reader of the quick import: worksheets as cell texts, straight
// from the package, without converting anything. It shares the package limits of the
// grid reader (member and package caps, no DOCTYPE) and bounds each worksheet to the
// same cell limit, so a hostile workbook cannot exhaust memory here either.

#include "data_io/tables/light_workbook_reader.h"
#include "data_io/tables/light_sheet_parsing_detail.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/readers/workbook_shared_parts.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_rules.h"

#include "data_io/numbers/censored_values.h"
#include "data_io/rows/quick_sheet_table.h"
#include "data_io/layout/sideways_phases.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/layout/two_column_analysis.h"
#include "data_io/rows/unheaded_columns.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace varonite {

namespace {
// Which cells of a sheet's text matrix are number cells (1), row by row.
using NumberMatrix = std::vector<std::vector<char>>;
}  // namespace

using detail::CellsNeedPlacing;
using detail::LightSheetHandler;
using detail::TextNeedsPassingOver;
using detail::sheets_of;

namespace {

// What the grid readers judge the workbook's style indexes by, for the same warnings.
StyleIndexRule workbook_style_rule(ZipPackage& archive, const WorkbookPackageMap& map,
                                   std::vector<char>* date_styles = nullptr)
{
    StyleIndexRule rule;
    const std::vector<QString> formats = _fast_number_formats(archive, map.styles_part, rule);
    // Which cell formats show a date, as the grid readers judge them (a duration is no
    // date), and which a percentage.
    if (date_styles != nullptr)
        for (const QString& format : formats)
            date_styles->push_back(number_format_is_time_of_day(format) ? LightSheetHandler::kShownAsTimeOfDay
                                   : _number_format_is_date(format) && !number_format_is_duration(format)
                                       ? LightSheetHandler::kShownAsDate
                                   : number_format_uses_percentage(format) ? LightSheetHandler::kShownAsPercentage
                                                                           : char{0});
    return rule;
}

bool workbook_counts_from_1904(const WorkbookPackageMap& map)
{
    const XmlElement* pr = map.workbook->first_child(MAIN_NS_UTF8, u"workbookPr");
    return pr != nullptr && workbook_uses_1904(pr->attribute(u"date1904"));
}

}  // namespace

namespace {

// Rows above a worksheet's header that hold no more than one text (a title, a caption,
// a blank row of formatted cells) are no header: where a row of two texts or more
// follows among the first rows with cells, that row is the header, as the Excel review
// finds it under a title block, however long (to detail::TITLE_LINES_PASSED_OVER rows).
// Where none does, the first row is the header.
constexpr std::size_t kTitleRows = detail::TITLE_LINES_PASSED_OVER;

template <class Texts>
bool holds_at_most_one_text(const Texts& texts)
{
    return detail::reads_as_title_line(QStringList(texts.begin(), texts.end()));
}

std::size_t header_row_index(const std::vector<QStringList>& matrix)
{
    for (std::size_t i = 0; i < matrix.size() && i < kTitleRows; ++i)
        if (!holds_at_most_one_text(matrix[i])) return i;
    return 0;
}

// A row of one text right above the header that gives a unit names the unit of the
// block under it (detail::unit_of_a_row_of_one_text), as the review and the text
// readers read it.
template <class Names>
void take_the_unit_of_a_row_above(const std::map<std::int64_t, QString>& above, Names& names)
{
    if (detail::normalised_by_the_title_above({above.begin(), above.end()})) {
        for (auto& [column, cell] : names)
            if (const std::optional<QString> named = detail::named_as_normalised(cell)) cell = *named;
        return;
    }
    const auto unit = detail::unit_of_a_row_of_one_text({above.begin(), above.end()});
    if (!unit) return;
    for (auto& [column, cell] : names) {
        if (column < unit->column) continue;
        if (const std::optional<QString> named = detail::named_in_the_unit_above(cell, *unit)) cell = *named;
    }
}

// The rows skipped above the header, by their worksheet numbers.
QString title_rows_warning(std::int64_t first, std::int64_t last, std::int64_t header)
{
    if (first == last)
        return QStringLiteral("Row %1 holds no more than a title and was skipped; the header was read from row %2.")
            .arg(first)
            .arg(header);
    return QStringLiteral("Rows %1 to %2 hold no more than a title and were skipped; the header was read from row %3.")
        .arg(first)
        .arg(last)
        .arg(header);
}

// A table stacked under the first: after rows without cells, below rows that held a
// number, a row of two texts or more and no number, at least two of them (and a third
// of all) names the column detector knows. Its rows are never read under the first
// table's header; the Excel review reads them as a table of their own.
bool reads_as_number(const QString& text)
{
    bool ok = false;
    trim_text(text).toDouble(&ok);
    return ok;
}

// The filled texts of a row, trimmed, in column order.
template <class Texts>
QStringList filled_texts(const Texts& texts)
{
    QStringList out;
    for (const QString& text : texts) {
        const QString trimmed = trim_text(text);
        if (!trimmed.isEmpty()) out.append(trimmed);
    }
    return out;
}

// Whether two rows give the same texts in the same order, whatever their letters' case:
// a header given again in capitals is the same header, as the builder reads it.
bool same_texts(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (!casefold_equal(a[k], b[k])) return false;
    return true;
}

bool starts_stacked_table(const std::vector<QString>& texts)
{
    QStringList filled;
    for (const QString& text : texts) {
        const QString trimmed = trim_text(text);
        if (trimmed.isEmpty()) continue;
        if (reads_as_number(trimmed)) return false;
        filled.append(trimmed);
    }
    if (filled.size() < 2) return false;
    const ColumnMap map = detect_columns(filled);
    const qsizetype known = (map.sample ? 1 : 0) + static_cast<qsizetype>(map.chemistry.size() + map.text.size()
                                                                          + map.coordinates.size());
    return known >= 2 && 3 * known >= filled.size();
}

// A header of two lines (a group title merged over its columns, "Major elements" over
// "SiO2", "TiO2"): the row under the header holds no number and names more chemistry
// columns than the header row does, two at least. Each column is then named by its text
// in the lower row, or in the upper one where the lower has none (the samples' header
// stands beside the group title). None when the lower row is no part of the header.
// An instrument's export names its variables over groups of columns instead
// (grouped_two_line_header): each column is named by its group's variable and what the
// lower row says of it.
struct TwoLineHeader {
    std::map<std::int64_t, QString> names;
    bool grouped = false;
};

template <class Upper, class Lower>
std::optional<TwoLineHeader> two_line_header(const Upper& upper, const Lower& lower)
{
    {
        std::int64_t width = 0;
        for (const auto& [column, text] : upper) width = std::max(width, column + 1);
        for (const auto& [column, text] : lower) width = std::max(width, column + 1);
        if (width <= 4096) {
            QStringList upper_line(static_cast<qsizetype>(width));
            QStringList lower_line(static_cast<qsizetype>(width));
            for (const auto& [column, text] : upper)
                if (column >= 0) upper_line[static_cast<qsizetype>(column)] = text;
            for (const auto& [column, text] : lower)
                if (column >= 0) lower_line[static_cast<qsizetype>(column)] = text;
            if (const std::optional<QStringList> grouped = detail::grouped_two_line_header(upper_line, lower_line)) {
                TwoLineHeader out{{}, true};
                for (qsizetype k = 0; k < grouped->size(); ++k)
                    if (!(*grouped)[k].isEmpty()) out.names[k] = (*grouped)[k];
                return out;
            }
        }
    }
    QStringList upper_texts;
    QStringList lower_texts;
    for (const auto& [column, text] : upper) {
        const QString trimmed = trim_text(text);
        if (!trimmed.isEmpty()) upper_texts.append(trimmed);
    }
    for (const auto& [column, text] : lower) {
        const QString trimmed = trim_text(text);
        if (trimmed.isEmpty()) continue;
        if (reads_as_number(trimmed)) return std::nullopt;
        // A sample's name first in the row, under a name of the upper row ("W1" under
        // "Station", before ion names under "Cation"), makes the row a record: the
        // upper row alone is the header.
        if (lower_texts.isEmpty()) {
            const auto above = upper.find(column);
            if (above != upper.end() && !trim_text(above->second).isEmpty() && !names_a_column(trimmed)
                && std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); }))
                return std::nullopt;
        }
        lower_texts.append(trimmed);
    }
    if (lower_texts.size() < 2) return std::nullopt;
    const std::size_t below = detect_columns(lower_texts).chemistry.size();
    if (below < 2 || below <= detect_columns(upper_texts).chemistry.size()) return std::nullopt;
    TwoLineHeader combined;
    for (const auto& [column, text] : upper) combined.names[column] = text;
    for (const auto& [column, text] : lower)
        if (!trim_text(text).isEmpty()) combined.names[column] = text;
    // A row of groups over the names ("Molar concentration (mol/l)" and "concentration
    // g/l" over the same ions): each group's unit is the unit of the variables under it,
    // from its column to the next group's, whose names give none of their own, as the
    // review reads such a row.
    // A group that says its block holds no value of its variables (a probe's "Beam curr
    // (nA)" over each element's column) keeps the block's names apart, before any unit.
    std::vector<std::pair<std::int64_t, QString>> groups;
    for (const auto& [column, text] : upper)
        if (const QString group = trim_text(text); !group.isEmpty()) groups.emplace_back(column, group);
    if (groups.size() < 2) return combined;
    for (const detail::NameUnderGroup& taken : detail::names_under_a_row_of_groups(groups, {lower.begin(), lower.end()}, false))
        combined.names[taken.column] = taken.name;
    return combined;
}

QString two_line_header_warning(std::int64_t upper, std::int64_t lower, bool grouped)
{
    if (lower > upper + 1)
        return QStringLiteral("Rows %1 to %2 are the header: a column is named by its text in row %2, or in the rows "
                              "above where row %2 has none.")
            .arg(upper)
            .arg(lower);
    if (grouped)
        return QStringLiteral("Rows %1 and %2 are the header: row %1 names the variables over groups of columns, and "
                              "row %2 what each column of a group holds.")
            .arg(upper)
            .arg(lower);
    return QStringLiteral("Rows %1 and %2 are the header: a column is named by its text in row %2, or in row %1 "
                          "where row %2 has none.")
        .arg(upper)
        .arg(lower);
}

// The warning for a sheet whose first row is a record: no row was taken for the
// header, and the columns are named by their place.
QString headerless_sheet_warning(std::int64_t row, qsizetype width)
{
    return QStringLiteral("Row %1 names no columns and holds values like the rows below it: the sheet has no header "
                          "row, so no record was taken for one. Its columns were named 'Column 1' to 'Column %2'.")
        .arg(row)
        .arg(width);
}

QString sideways_sheet_warning()
{
    return QStringLiteral("The sheet holds one sample per column (its first column names the elements): it was read "
                          "turned, one sample per row.");
}

// The names of the columns of a sheet without a header row: their places.
QStringList place_names(qsizetype width)
{
    QStringList names;
    for (qsizetype k = 0; k < width; ++k) names.append(QStringLiteral("Column %1").arg(k + 1));
    return names;
}

QStringList trimmed_texts(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& cell : cells) out.append(trim_text(cell));
    return out;
}


// Whether the rows of `matrix` from `header` on lie sideways (elements down the first
// column, samples across): the names across the header row, and the first cells below.
bool matrix_lies_sideways(const std::vector<QStringList>& matrix, std::size_t header)
{
    if (header + 3 >= matrix.size() || matrix.size() - header > detail::SIDEWAYS_MAX_LINES) return false;
    // One analysis down two columns is read as one sample where the sheet's datasets
    // are built, as the CSV reader and the review read it: it is not turned here.
    if (std::all_of(matrix.begin() + static_cast<std::ptrdiff_t>(header), matrix.end(), [](const QStringList& row) {
            for (qsizetype c = 2; c < row.size(); ++c)
                if (!trim_text(row[c]).isEmpty()) return false;
            return true;
        })) {
        std::vector<std::pair<QString, QString>> lines;
        for (std::size_t r = header; r < matrix.size(); ++r) {
            const QString first = matrix[r].isEmpty() ? QString() : trim_text(matrix[r][0]);
            const QString second = matrix[r].size() < 2 ? QString() : trim_text(matrix[r][1]);
            if (!first.isEmpty() || !second.isEmpty()) lines.emplace_back(first, second);
        }
        if (two_column_analysis(lines)) return false;
    }
    QStringList across;
    for (const QString& text : matrix[header])
        if (!trim_text(text).isEmpty()) across.append(trim_text(text));
    QStringList down;
    for (std::size_t r = header + 1; r < matrix.size(); ++r)
        if (!matrix[r].isEmpty() && !trim_text(matrix[r].front()).isEmpty()) down.append(trim_text(matrix[r].front()));
    return detail::lies_sideways(across, down)
           && detail::sideways_columns_hold_figures({matrix.begin() + static_cast<std::ptrdiff_t>(header) + 1, matrix.end()});
}

QString stacked_table_warning(std::int64_t first, std::int64_t last)
{
    return QStringLiteral("Rows %1 to %2 hold another table under its own header: it was read as a dataset of its "
                          "own.")
        .arg(first)
        .arg(last);
}

// Every row with cells as a list of cell texts, the widest cell deciding its length.
class MatrixHandler final : public LightSheetHandler {
public:
    MatrixHandler(const std::vector<QString>& shared_strings, FormulaCountMap* counts, CellBudget* budget = nullptr)
        : LightSheetHandler(budget), _shared(shared_strings), _counts(counts)
    {
    }

    TextMatrix matrix;
    // Worksheet row number of each matrix row: its "r", or the one after the previous
    // row element when it has none.
    std::vector<std::int64_t> row_numbers;
    // Which cells of the matrix are number cells (1), row by row; kept only when asked.
    NumberMatrix numbers;
    bool keeps_numbers = false;

private:
    void row_started() override { _row_cells.clear(); }

    void cell_finished() override
    {
        // Only rows below the first count (the header row holds no data).
        if (_counts != nullptr && _has_f && !_v_has_text && _row > 1) ++(*_counts)[_column];
        _row_cells.push_back({_column, cell_text(_shared), keeps_numbers && holds_number() && !date_text()});
    }

    void row_finished(std::int64_t width) override
    {
        QStringList row;
        row.reserve(static_cast<qsizetype>(width));
        for (std::int64_t k = 0; k < width; ++k) row.append(QString());
        // In the order the cells came: a later cell of the same position replaces an
        // earlier one, its text and whether it is a number.
        for (RowCell& cell : _row_cells) row[static_cast<qsizetype>(cell.column)] = std::move(cell.text);
        matrix.push_back(std::move(row));
        row_numbers.push_back(_row);
        if (keeps_numbers) {
            std::vector<char> flags(static_cast<std::size_t>(width), 0);
            for (const RowCell& cell : _row_cells) flags[static_cast<std::size_t>(cell.column)] = cell.number ? 1 : 0;
            numbers.push_back(std::move(flags));
        }
    }

    // A row's cells as they come, the room kept from row to row: a node of a map for
    // each cell cost an allocation apiece.
    struct RowCell {
        std::int64_t column;
        QString text;
        bool number;
    };
    const std::vector<QString>& _shared;
    FormulaCountMap* _counts;
    std::vector<RowCell> _row_cells;
};

// The quick import's table: the header row kept as texts, and each later row as one
// cell reference per named header column, so no text is made for a number.
class QuickTableHandler final : public LightSheetHandler {
public:
    QuickTableHandler(QuickSheetTable& table, CellBudget& budget, CellBudget& padding)
        : LightSheetHandler(&budget), _table(table), _padding(padding)
    {
    }

    // Tells, among the sheet's warnings, which columns held values no header names.
    void warn_unheaded() const { _unheaded.warn(_table.warnings); }

    // Whether a block may stand beside the table: the header skips a column, or a
    // column without a header holds values.
    bool may_hold_side_block() const
    {
        if (!_unheaded.empty()) return true;
        for (std::size_t k = 1; k < _key_columns.size(); ++k)
            if (_key_columns[k] > _key_columns[k - 1] + 1) return true;
        return false;
    }

    // At the end of the sheet: rows held back as titles with no header below them are
    // the table, its first row the header, as on a sheet without a title.
    void finish_rows()
    {
        if (_held) {
            // A first row of values with nothing under it is the header, as it always was.
            PendingRow held = std::move(*_held);
            _held.reset();
            _header_cells = std::move(held.cells);
            take_header_of_row(held.row, held.width);
            return;
        }
        if (_have_header || _pending.empty()) return;
        take_pending_as_table();
    }

    // Tells which rows of a stacked table were left out.
    void warn_stacked() const
    {
        if (_stack_first == 0) return;
        _table.warnings.append(stacked_table_warning(_stack_first, _stack_last));
        _table.stacked_from = _stack_first;
    }

private:
    void row_started() override
    {
        if (_have_header) std::fill(_slots.begin(), _slots.end(), QuickSheetTable::Cell{});
        else _header_cells.clear();
        // A row after a gap below numbers may start another table: its texts are kept.
        _gap_row = _have_header && _stack_first == 0 && _numbers_seen && _row > _last_row + 1;
        _gap_texts.clear();
    }

    void cell_finished() override
    {
        if (!_have_header) {
            _header_cells[_column] = cell_text(*_table.shared_strings);
            return;
        }
        if (_stack_first != 0) return;
        // The row under the header may be the header's second line.
        if (_table.rows == 0 && (!_header_completed || _third_line_open))
            _below_header[_column] = cell_text(*_table.shared_strings);
        if (_gap_row) _gap_texts.push_back(cell_text(*_table.shared_strings));
        if (!_numbers_seen && _type == CellType::Other && !_v.empty()) _numbers_seen = reads_as_number(QString::fromUtf8(_v));
        if (!takes(_column)) {
            if (!_unheaded.covers(_column) && !trim_text(cell_text(*_table.shared_strings)).isEmpty())
                _unheaded.add(_column);
            return;
        }
        QuickSheetTable::Cell cell;
        if (_type == CellType::Inline) {
            QString text = cell_text(*_table.shared_strings);
            if (!takes(_column)) return;
            cell = {static_cast<std::uint32_t>(_table.inline_strings.size()), QuickSheetTable::kInline};
            _table.inline_strings.push_back(std::move(text));
        } else if (_v_has_text && _type == CellType::Shared) {
            cell = {static_cast<std::uint32_t>(shared_index(*_table.shared_strings)), QuickSheetTable::kShared};
        } else if (std::optional<QString> shown = date_text() ? date_text() : percentage_text()) {
            cell = {static_cast<std::uint32_t>(_table.inline_strings.size()), QuickSheetTable::kInline};
            _table.inline_strings.push_back(std::move(*shown));
        } else if (_v_has_text) {
            if (!takes(_column)) return;
            if (_table.bytes.size() + _v.size() >= QuickSheetTable::kInline)
                throw InvalidValueError(QStringLiteral("the worksheet holds more cell text than can be read"));
            cell = {static_cast<std::uint32_t>(_table.bytes.size()),
                    static_cast<std::uint32_t>(_v.size()) | (holds_number() ? QuickSheetTable::kNumber : 0u)};
            _table.bytes.append(_v);
        }
        // A later cell of the same position replaces an earlier one, as in the text matrix.
        if (takes(_column)) {
            const auto key = static_cast<std::size_t>(_key_of_column[static_cast<std::size_t>(_column)]);
            _slots[key] = cell;
            if (_has_f && !_v_has_text) {
                if (_uncached.size() <= key) _uncached.resize(key + 1, 0);
                ++_uncached[key];
            }
        }
    }

public:
    // The formulas without a stored result each key's data rows held, for the table.
    void count_uncached_formulas() const
    {
        for (std::size_t k = 0; k < _uncached.size(); ++k)
            if (_uncached[k] > 0) _table.uncached_formula_counts.emplace_back(_table.keys[static_cast<qsizetype>(k)], _uncached[k]);
    }

private:

    void row_finished(std::int64_t width) override
    {
        if (_have_header) {
            if (_stack_first != 0) {
                _stack_last = _row;
                return;
            }
            if (!_header_completed) {
                _header_completed = true;
                if (std::optional<TwoLineHeader> combined = two_line_header(_header_texts, _below_header)) {
                    _third_line_open = !combined->grouped;
                    retake_two_line_header(std::move(*combined), width);
                    _below_header.clear();
                    return;
                }
                _below_header.clear();
            }
            // A title's row, a row of group words and the names under them (a sheet's
            // name and "Anions" over "aluminum", "calcium" over "Al, Diss (mg/L)",
            // "Ca (mg/L)"): the third line names the columns once more.
            if (_third_line_open) {
                _third_line_open = false;
                std::map<std::int64_t, QString> below = std::move(_below_header);
                _below_header.clear();
                if (std::optional<TwoLineHeader> combined = two_line_header(_header_cells, below);
                    combined && !combined->grouped) {
                    retake_two_line_header(std::move(*combined), width);
                    return;
                }
            }
            // The same header given again after a gap is no other table: its rows are
            // read under it, and the row itself is told as a repeated header.
            if (_gap_row && starts_stacked_table(_gap_texts) && !same_texts(filled_texts(_gap_texts), header_texts())) {
                _stack_first = _stack_last = _row;
                return;
            }
            push_row(width, _row);
            _last_row = _row;
            return;
        }
        std::vector<QString> texts;
        for (const auto& [column, text] : _header_cells) texts.push_back(text);
        if (_held) {
            take_held_record_or_header(width);
            return;
        }
        if (_pending.size() < kTitleRows) {
            if (holds_at_most_one_text(texts)) {
                _pending.push_back({_row, width, std::move(_header_cells)});
                _header_cells.clear();
                return;
            }
            // The first row may be a record of a sheet without a header row: the row
            // under it tells.
            if (_pending.empty() && detail::may_be_record_without_header(texts_by_place(_header_cells, width))) {
                _held = PendingRow{_row, width, std::move(_header_cells)};
                _header_cells.clear();
                return;
            }
            if (!_pending.empty()) {
                _table.warnings.append(title_rows_warning(_pending.front().row, _pending.back().row, _row));
                if (_pending.back().row + 1 == _row) take_the_unit_of_a_row_above(_pending.back().cells, _header_cells);
            }
            _pending.clear();
            take_header(width);
            return;
        }
        // As many rows of one text as a title block may hold, and no header below:
        // the first of them is the header.
        PendingRow current{_row, width, std::move(_header_cells)};
        _header_cells.clear();
        take_pending_as_table();
        push_text_row(current);
    }

    // A row held back before the header: its texts by column.
    struct PendingRow {
        std::int64_t row = 0;
        std::int64_t width = 0;
        std::map<std::int64_t, QString> cells;
    };

    static QStringList texts_by_place(const std::map<std::int64_t, QString>& cells, std::int64_t width)
    {
        QStringList out;
        for (std::int64_t k = 0; k < width; ++k) {
            auto it = cells.find(k);
            out.append(it == cells.end() ? QString() : trim_text(it->second));
        }
        return out;
    }

    // Takes the header row as read at `row`, whatever row is being read now.
    // Reads the header again from both of its lines: the columns and the warnings of
    // the first reading are given up.
    void retake_two_line_header(TwoLineHeader combined, std::int64_t width)
    {
        _table.keys.clear();
        _table.warnings = _warnings_before_header;
        _table.warnings.append(two_line_header_warning(_header_row, _row, combined.grouped));
        _key_columns.clear();
        _unheaded = detail::UnheadedColumns();
        _uncached.clear();
        _header_cells = std::move(combined.names);
        take_header(std::max(width, _header_width));
        _last_row = _row;
    }

    void take_header_of_row(std::int64_t row, std::int64_t width)
    {
        const std::int64_t now = _row;
        _row = row;
        take_header(width);
        _row = now;
    }

    // The row under a held first row of values: both are records of a sheet without a
    // header row (its columns named by their place), or the held row is the header
    // after all and this row is read under it.
    void take_held_record_or_header(std::int64_t width)
    {
        PendingRow held = std::move(*_held);
        _held.reset();
        PendingRow current{_row, width, std::move(_header_cells)};
        _header_cells.clear();
        if (detail::reads_as_headerless(texts_by_place(held.cells, held.width),
                                        texts_by_place(current.cells, current.width))) {
            _table.warnings.append(headerless_sheet_warning(held.row, held.width));
            const QStringList names = place_names(held.width);
            for (qsizetype k = 0; k < names.size(); ++k) _header_cells[k] = names[k];
            _header_completed = true;
            take_header_of_row(held.row, held.width);
            push_text_row(held);
            push_text_row(current);
            _last_row = _row;
            return;
        }
        _header_cells = std::move(held.cells);
        take_header_of_row(held.row, held.width);
        _header_completed = true;
        if (std::optional<TwoLineHeader> combined = two_line_header(_header_texts, current.cells)) {
            retake_two_line_header(std::move(*combined), width);
            return;
        }
        push_text_row(current);
        _last_row = _row;
    }

    // The first held-back row is the header, the others its first data rows.
    void take_pending_as_table()
    {
        std::vector<PendingRow> pending = std::move(_pending);
        _pending.clear();
        _header_cells = std::move(pending.front().cells);
        take_header(pending.front().width);
        for (std::size_t i = 1; i < pending.size(); ++i) push_text_row(pending[i]);
    }

    // A data row read before its header was known: its texts as inline strings.
    void push_text_row(const PendingRow& pending)
    {
        std::fill(_slots.begin(), _slots.end(), QuickSheetTable::Cell{});
        for (const auto& [column, text] : pending.cells) {
            if (!takes(column)) {
                if (!_unheaded.covers(column) && !trim_text(text).isEmpty()) _unheaded.add(column);
                continue;
            }
            _slots[static_cast<std::size_t>(_key_of_column[static_cast<std::size_t>(column)])] = {
                static_cast<std::uint32_t>(_table.inline_strings.size()), QuickSheetTable::kInline};
            _table.inline_strings.push_back(text);
        }
        push_row(pending.width, pending.row);
    }

    void push_row(std::int64_t width, std::int64_t row)
    {
        // The header's columns a row does not reach are held as empty cells: a
        // wide header over short rows multiplies them, so they have a budget.
        const auto reached = std::lower_bound(_key_columns.begin(), _key_columns.end(), width);
        if (!_padding.take(_key_columns.end() - reached))
            throw InvalidValueError(QStringLiteral("the rows below its header of %1 columns would hold more than %2 "
                                                   "empty cells; save the data in a smaller workbook and import that")
                                        .arg(grouped_digits(static_cast<std::int64_t>(_key_columns.size())))
                                        .arg(grouped_digits(_padding.limit())));
        _table.cells.insert(_table.cells.end(), _slots.begin(), _slots.end());
        _table.row_numbers.push_back(row);
        ++_table.rows;
        // Each text cell shows its column what it can of the decimal mark as its row is
        // taken; a number cell shows nothing.
        for (std::size_t k = 0; k < _slots.size(); ++k) show_mark_of(_slots[k], _table.marks[k]);
    }

    void show_mark_of(const QuickSheetTable::Cell& cell, DecimalMarkEvidence& evidence)
    {
        if (cell.size & QuickSheetTable::kShared) {
            // A shared text is judged once, however many cells repeat it.
            if (_shared_marks.size() <= cell.offset) _shared_marks.resize(_table.shared_strings->size(), 0);
            std::uint8_t& known = _shared_marks[cell.offset];
            if (known == 0) {
                DecimalMarkEvidence own;
                show_decimal_mark(own, (*_table.shared_strings)[cell.offset]);
                known = static_cast<std::uint8_t>(0x10 | own.point | own.comma << 1 | own.open_point << 2 | own.open_comma << 3);
            }
            evidence.point |= (known & 1) != 0;
            evidence.comma |= (known & 2) != 0;
            evidence.open_point |= (known & 4) != 0;
            evidence.open_comma |= (known & 8) != 0;
        } else if (cell.size & QuickSheetTable::kInline) {
            show_decimal_mark(evidence, _table.inline_strings[cell.offset]);
        } else if (!QuickSheetTable::is_number(cell) && cell.size != 0) {
            show_decimal_mark(evidence, *_table.value_bytes(cell));
        }
    }

    void take_header(std::int64_t width)
    {
        _have_header = true;
        _last_row = _row;
        if (!_header_completed) {
            _header_texts = _header_cells;
            _header_width = width;
            _header_row = _row;
            _warnings_before_header = _table.warnings;
        }
        QStringList trimmed;
        trimmed.reserve(static_cast<qsizetype>(width));
        for (std::int64_t k = 0; k < width; ++k) {
            auto it = _header_cells.find(k);
            trimmed.append(it == _header_cells.end() ? QString() : trim_text(it->second));
        }
        const QStringList header = unique_header_names(trimmed, _table.warnings);
        _key_of_column.assign(static_cast<std::size_t>(width), -1);
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (header[k].isEmpty()) continue;
            _key_of_column[static_cast<std::size_t>(k)] = static_cast<int>(_table.keys.size());
            _key_columns.push_back(k);
            _table.keys.append(header[k]);
        }
        _slots.assign(_table.width(), QuickSheetTable::Cell{});
        _table.marks.assign(_table.width(), DecimalMarkEvidence{});
        _header_cells.clear();
    }

    QStringList header_texts() const
    {
        std::vector<QString> texts;
        for (const auto& [column, text] : _header_texts) texts.push_back(text);
        return filled_texts(texts);
    }

    // Whether the column is a named header column (a key of the rows).
    bool takes(std::int64_t column) const
    {
        return column < static_cast<std::int64_t>(_key_of_column.size())
               && _key_of_column[static_cast<std::size_t>(column)] >= 0;
    }

    QuickSheetTable& _table;
    CellBudget& _padding;
    bool _have_header = false;
    std::vector<std::int64_t> _key_columns;          // header column of each key, ascending
    std::map<std::int64_t, QString> _header_cells;  // the header row, by column
    std::vector<int> _key_of_column;                 // header column -> key, -1 for an unnamed one
    std::vector<QuickSheetTable::Cell> _slots;       // the data row being read, one per key
    std::vector<PendingRow> _pending;                // rows of one text at most above the header
    std::optional<PendingRow> _held;                 // a first row of values, header or record
    std::int64_t _last_row = 0;                      // the header's or last data row's number
    bool _numbers_seen = false;                      // a data row held a number
    bool _gap_row = false;                           // the row follows a gap below numbers
    std::vector<QString> _gap_texts;                 // that row's cell texts
    std::int64_t _stack_first = 0;                   // rows of a stacked table, none read
    std::int64_t _stack_last = 0;
    detail::UnheadedColumns _unheaded;
    std::vector<std::int64_t> _uncached;             // per key
    // Per shared string, what it shows of the decimal mark once judged (bits: point,
    // comma, open point, open comma; 0x10 once judged).
    std::vector<std::uint8_t> _shared_marks;
    // The header row as read, until the row under it shows whether it is a second line.
    bool _header_completed = false;
    std::map<std::int64_t, QString> _header_texts;
    std::int64_t _header_width = 0;
    std::int64_t _header_row = 0;
    QStringList _warnings_before_header;
    std::map<std::int64_t, QString> _below_header;
    // A header of two lines just read, whose next row may be its third line.
    bool _third_line_open = false;
};

QString sheet_name_for(const QString& sheet_path) { return QFileInfo(sheet_path).completeBaseName(); }

// Inside a catch block of one worksheet's read: the size refusals worded with the
// sheet's name, any other error given the sheet and the place in it.
[[noreturn]] void rethrow_sheet_error(const LightSheetHandler& handler, const QString& sheet_name,
                                      const CellBudget& budget)
{
    try {
        throw;
    } catch (const WorkbookGridTooLargeError&) {
        if (handler.budget_exhausted)
            throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(sheet_name, budget.limit()));
        throw WorkbookGridTooLargeError(
            workbook_too_large_message(sheet_name, handler.rows_built, handler.widest, DEFAULT_MAX_GRID_CELLS));
    } catch (...) {
        rethrow_with_sheet_location(sheet_name, handler.place());
    }
}

}  // namespace

// Reads one part into a handler made by `make`: in one pass when the part stores its
// rows and cells in worksheet order, else again with every cell gathered and placed
// by its reference. `restart` undoes what the first pass took (budgets, counts).
// `placing` starts with the second pass (the part is known to need it).
template <class Handler, class Make, class Restart, class Fail>
std::unique_ptr<Handler> read_placed(ZipPackage& archive, const QString& part, Make make, Restart restart, Fail fail,
                                     bool placing = false)
{
    // A part holding an inline string longer than a cell holds is read again, passing
    // over the rest of such strings by their raw bytes; where those bytes hold anything
    // unusual, Expat passes over them at its own speed.
    const auto stream = [&](std::unique_ptr<Handler>& handler, bool gather) {
        const auto fresh = [&](typename Handler::PastTheCut past_the_cut) {
            handler = make();
            handler->gather = gather;
            handler->past_the_cut = past_the_cut;
        };
        fresh(Handler::PastTheCut::hand_back);
        try {
            stream_xml_member(archive, part, *handler);
            return;
        } catch (const TextNeedsPassingOver&) {
        }
        restart();
        fresh(Handler::PastTheCut::pass_over);
        if (stream_xml_member_passing_over(archive, part, *handler)) return;
        restart();
        fresh(Handler::PastTheCut::pass_over);
        stream_xml_member(archive, part, *handler);
    };
    std::unique_ptr<Handler> handler;
    if (!placing) {
        try {
            stream(handler, false);
            return handler;
        } catch (const CellsNeedPlacing&) {
        } catch (...) {
            fail(*handler);
        }
        restart();
    }
    try {
        stream(handler, true);
        handler->replay();
    } catch (...) {
        fail(*handler);
    }
    return handler;
}

TextMatrix read_xlsx_sheet_matrix(ZipPackage& archive, const QString& sheet_path,
                                  const std::vector<QString>& shared_strings, FormulaCountMap* uncached_formula_columns)
{
    const FormulaCountMap counts_before = uncached_formula_columns != nullptr ? *uncached_formula_columns : FormulaCountMap{};
    const std::unique_ptr<MatrixHandler> handler = read_placed<MatrixHandler>(
        archive, sheet_path, [&] {
            auto made = std::make_unique<MatrixHandler>(shared_strings, uncached_formula_columns);
            made->part = sheet_path;
            return made;
        },
        [&] {
            if (uncached_formula_columns != nullptr) *uncached_formula_columns = counts_before;
        },
        [&](const MatrixHandler& failed) {
            try {
                throw;
            } catch (const WorkbookGridTooLargeError&) {
                throw WorkbookGridTooLargeError(workbook_too_large_message(sheet_name_for(sheet_path), failed.rows_built,
                                                                           failed.widest, DEFAULT_MAX_GRID_CELLS));
            }
        });
    return std::move(handler->matrix);
}

namespace {

// The rows of a matrix under its header row `first`; `row_numbers` (the worksheet row
// of each matrix row), when given, words the warning about rows skipped above it. With
// `numbers` (the matrix's number cells), `number_cells` is filled as ReadTable's is.
HeaderKeyedRows rows_under_header(const TextMatrix& matrix, std::size_t first, QStringList* warnings,
                                  const std::vector<std::int64_t>* row_numbers, std::size_t header_lines = 1,
                                  bool grouped = false, const NumberMatrix* numbers = nullptr,
                                  std::vector<char>* number_cells = nullptr, std::int64_t* stacked_from = nullptr)
{
    HeaderKeyedRows rows;
    if (matrix.empty()) return rows;
    QStringList trimmed;
    for (const QString& h : matrix[first]) trimmed.append(trim_text(h));
    QStringList local_warnings;
    // Values under a blank header cell are a column all the same, named by its place.
    std::vector<std::int64_t> unheaded_named;
    for (qsizetype k = 0; k < trimmed.size(); ++k) {
        if (!trimmed[k].isEmpty()) continue;
        for (std::size_t r = first + 1; r < matrix.size(); ++r)
            if (k < matrix[r].size() && !trim_text(matrix[r][k]).isEmpty()) {
                unheaded_named.push_back(k);
                break;
            }
    }
    const auto number = [&](std::size_t i) {
        return row_numbers != nullptr && i < row_numbers->size() ? (*row_numbers)[i] : static_cast<std::int64_t>(i + 1);
    };
    // A header of two or three lines starts that many rows above `first`.
    const std::size_t top = first + 1 - header_lines;
    if (top > 0) local_warnings.append(title_rows_warning(number(0), number(top - 1), number(top)));
    if (header_lines > 1) local_warnings.append(two_line_header_warning(number(top), number(first), grouped));
    detail::name_unheaded_columns(trimmed, unheaded_named, local_warnings);
    const QStringList header = unique_header_names(trimmed, local_warnings);
    if (warnings != nullptr) warnings->append(local_warnings);
    rows.reserve(matrix.size() - 1 - first);
    detail::UnheadedColumns unheaded;
    // Where another table starts under this one (worksheet rows tell the gaps).
    std::size_t end = matrix.size();
    if (row_numbers != nullptr && row_numbers->size() == matrix.size()) {
        bool numbers_seen = false;
        for (std::size_t r = first + 1; r < matrix.size() && end == matrix.size(); ++r) {
            const bool gap = (*row_numbers)[r] > (*row_numbers)[r - 1] + 1;
            if (gap && numbers_seen && starts_stacked_table(std::vector<QString>(matrix[r].begin(), matrix[r].end()))
                && !same_texts(filled_texts(matrix[r]), filled_texts(matrix[first])))
                end = r;
            if (!numbers_seen)
                numbers_seen = std::any_of(matrix[r].begin(), matrix[r].end(), [](const QString& t) { return reads_as_number(t); });
        }
    }
    const bool any_number = numbers != nullptr && number_cells != nullptr
                            && std::any_of(numbers->begin(), numbers->end(), [](const std::vector<char>& flags) {
                                   return std::find(flags.begin(), flags.end(), 1) != flags.end();
                               });
    for (std::size_t r = first + 1; r < end; ++r) {
        const QStringList& cells = matrix[r];
        HeaderKeyedRow row;
        row.reserve(static_cast<std::size_t>(header.size()));
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (header[k].isEmpty()) {
                if (k < cells.size() && !unheaded.covers(k) && !trim_text(cells[k]).isEmpty()) unheaded.add(k);
                continue;
            }
            row.insert_or_assign(header[k], k < cells.size() ? cells[k] : QString());
            if (any_number) {
                const bool number = r < numbers->size() && static_cast<std::size_t>(k) < (*numbers)[r].size()
                                    && (*numbers)[r][static_cast<std::size_t>(k)] != 0;
                number_cells->push_back(number ? 1 : 0);
            }
        }
        for (qsizetype k = header.size(); k < cells.size(); ++k)
            if (!unheaded.covers(k) && !trim_text(cells[k]).isEmpty()) unheaded.add(k);
        rows.push_back(std::move(row));
    }
    if (warnings != nullptr) {
        unheaded.warn(*warnings);
        if (end < matrix.size()) warnings->append(stacked_table_warning((*row_numbers)[end], row_numbers->back()));
    }
    if (stacked_from != nullptr && end < matrix.size() && row_numbers != nullptr) {
        *stacked_from = (*row_numbers)[end];
    }
    return rows;
}

}  // namespace

HeaderKeyedRows rows_from_matrix(const TextMatrix& matrix, QStringList* warnings)
{
    return rows_under_header(matrix, header_row_index(matrix), warnings, nullptr);
}

HeaderKeyedRows read_xlsx_sheet_rows(ZipPackage& archive, const QString& sheet_path,
                                     const std::vector<QString>& shared_strings, QStringList* warnings)
{
    return rows_from_matrix(read_xlsx_sheet_matrix(archive, sheet_path, shared_strings), warnings);
}

namespace {

// The matrix reader words its size error with the part name; the sheet name is known here.
TextMatrix sheet_matrix(ZipPackage& archive, const QString& sheet_name, const QString& sheet_path,
                        const std::vector<QString>& shared_strings, FormulaCountMap* counts, CellBudget& budget,
                        std::vector<std::int64_t>* row_numbers = nullptr, QStringList* warnings = nullptr,
                        const StyleIndexRule* styles = nullptr, const std::vector<char>* date_styles = nullptr,
                        bool date_1904 = false, NumberMatrix* numbers = nullptr)
{
    const CellBudget before = budget;
    const FormulaCountMap counts_before = counts != nullptr ? *counts : FormulaCountMap{};
    const std::unique_ptr<MatrixHandler> handler = read_placed<MatrixHandler>(
        archive, sheet_path, [&] {
            auto made = std::make_unique<MatrixHandler>(shared_strings, counts, &budget);
            made->part = sheet_path;
            made->styles = styles;
            made->date_styles = date_styles;
            made->date_1904 = date_1904;
            made->keeps_numbers = numbers != nullptr;
            return made;
        },
        [&] {
            budget = before;
            if (counts != nullptr) *counts = counts_before;
        },
        [&](const MatrixHandler& failed) { rethrow_sheet_error(failed, sheet_name, budget); });
    if (row_numbers != nullptr) *row_numbers = std::move(handler->row_numbers);
    if (warnings != nullptr) warnings->append(handler->warnings());
    if (numbers != nullptr) *numbers = std::move(handler->numbers);
    return std::move(handler->matrix);
}

}  // namespace

namespace {
std::vector<ReadTable> read_xlsx_tables_unwrapped(const QString& path);
std::vector<ExcelSheetSummary> summaries_of(const QString& path);
}  // namespace

std::vector<ReadTable> read_xlsx_tables(const QString& path)
{
    try {
        return read_xlsx_tables_unwrapped(path);
    } catch (...) {
        rethrow_as_workbook_error(QFileInfo(path).fileName());
    }
}

namespace {

// A block beside the table (ratios, constants, formulas after an empty column) is cut
// off the rows from the header down, and the rows that held only the block are no rows.
void cut_side_block(TextMatrix& matrix, NumberMatrix& numbers, std::size_t header, std::vector<std::int64_t>& row_numbers,
                    QStringList& warnings)
{
    if (header >= matrix.size() || matrix.size() - header > detail::SIDEWAYS_MAX_LINES) return;
    std::vector<QStringList> lines;
    for (std::size_t r = header; r < matrix.size() && lines.size() <= detail::SIDE_BLOCK_LINES; ++r) {
        QStringList line = trimmed_texts(matrix[r]);
        if (std::any_of(line.begin(), line.end(), [](const QString& t) { return !t.isEmpty(); })) lines.push_back(std::move(line));
    }
    const std::optional<detail::SideBlock> block = detail::side_block(lines);
    if (!block) return;
    const bool numbered = row_numbers.size() == matrix.size();
    const bool flagged = numbers.size() == matrix.size();
    std::size_t kept = header + 1;
    for (std::size_t r = header + 1; r < matrix.size(); ++r) {
        QStringList& row = matrix[r];
        const bool had_block = row.size() > block->first_column;
        if (had_block) row.resize(block->first_column);
        if (had_block && std::all_of(row.begin(), row.end(), [](const QString& t) { return trim_text(t).isEmpty(); }))
            continue;
        if (kept != r) {
            matrix[kept] = std::move(row);
            if (numbered) row_numbers[kept] = row_numbers[r];
            if (flagged) numbers[kept] = std::move(numbers[r]);
        }
        ++kept;
    }
    matrix.resize(kept);
    if (numbered) row_numbers.resize(kept);
    if (flagged) numbers.resize(kept);
    if (matrix[header].size() > block->first_column) matrix[header].resize(block->first_column);
    warnings.append(detail::side_block_warning(_column_name(block->first_column + 1), _column_name(block->last_column + 1),
                                               block->first_text));
}

// A sideways table's units column that stands after the samples is moved beside the
// names, with its cells' kinds.
void move_a_last_units_column_beside_the_names(TextMatrix& matrix, NumberMatrix& numbers, std::size_t header,
                                               std::size_t end, qsizetype width)
{
    if (!detail::move_last_units_column_beside_the_names(matrix, header, end)) return;
    for (std::size_t r = header; r < end && r < numbers.size(); ++r) {
        std::vector<char>& kinds = numbers[r];
        if (kinds.size() < static_cast<std::size_t>(width)) kinds.resize(static_cast<std::size_t>(width), 0);
        std::rotate(kinds.begin() + 1, kinds.begin() + (width - 1), kinds.begin() + width);
    }
}

// The table of a sheet's text matrix, as the rows road reads it: a sideways table
// turned, a sheet without a header row named by place, a header of two lines joined,
// and the rows under the header.
void table_of_matrix(TextMatrix matrix, std::vector<std::int64_t> row_numbers, FormulaCountMap uncached, ReadTable& table,
                     NumberMatrix numbers = {})
{
    std::size_t header = header_row_index(matrix);
    std::size_t header_lines = 1;
    bool grouped_lines = false;
    if (matrix_lies_sideways(matrix, header)) {
        // Turned, one sample per row; the title rows above it are told as on any sheet.
        if (header > 0) table.warnings.append(title_rows_warning(row_numbers.front(), row_numbers[header - 1], row_numbers[header]));
        table.warnings.append(sideways_sheet_warning());
        // An export may hold further tables under the first, after blank rows: their
        // uncertainties, limits and normalised values are no values of its samples.
        std::size_t end = matrix.size();
        std::vector<QStringList> lines;
        std::vector<std::size_t> of_line;  // the matrix row of each line; blank lines take the next row's
        std::optional<detail::SidewaysPhases> phases;
        if (row_numbers.size() == matrix.size()) {
            for (std::size_t r = header; r < matrix.size(); ++r) {
                if (r > header && row_numbers[r] > row_numbers[r - 1] + 1) {
                    lines.emplace_back();
                    of_line.push_back(r);
                }
                lines.push_back(trimmed_texts(matrix[r]));
                of_line.push_back(r);
            }
            phases = detail::sideways_phases(lines);
            const std::vector<detail::SidewaysBlock>& blocks = phases->left_out;
            const std::size_t next = phases->phases.size() > 1 ? phases->phases[1].lines.front()
                                     : blocks.empty()          ? lines.size()
                                                               : blocks.front().first_line;
            if (next < lines.size()) end = of_line[next];
            for (const detail::SidewaysBlock& block : blocks)
                table.warnings.append(detail::sideways_block_warning(block, row_numbers[of_line[block.first_line]],
                                                                     row_numbers[of_line[block.last_line]], true));
        }
        if (phases && phases->reads_phases() && !detail::last_column_gives_units(lines)) {
            // Each phase's column an analysis of its own, named as the phases name it.
            std::vector<std::int64_t> line_rows;
            for (const std::size_t r : of_line) line_rows.push_back(row_numbers[r]);
            table.warnings += detail::sideways_phases_warnings(*phases, line_rows, true);
            const detail::TurnedSideways turned_phases = detail::turn_sideways_phases(lines, *phases);
            TextMatrix turned;
            NumberMatrix turned_numbers;
            QStringList head;
            for (const std::size_t line : turned_phases.header_lines) {
                const QStringList& row = matrix[of_line[line]];
                head.append(row.isEmpty() ? QString() : row.front());
            }
            turned.push_back(head);
            if (!numbers.empty()) turned_numbers.emplace_back(static_cast<std::size_t>(head.size()), 0);
            for (const detail::TurnedSideways::Record& record : turned_phases.records) {
                QStringList cells;
                std::vector<char> kinds;
                for (std::size_t f = 0; f < record.lines.size(); ++f) {
                    QString cell;
                    char kind = 0;
                    if (const std::size_t line = record.lines[f]; line != detail::NO_LINE) {
                        const std::size_t r = of_line[line];
                        if (record.column < matrix[r].size()) cell = matrix[r][record.column];
                        if (r < numbers.size() && static_cast<std::size_t>(record.column) < numbers[r].size())
                            kind = numbers[r][static_cast<std::size_t>(record.column)];
                    }
                    if (f == turned_phases.name_field && !record.name.isEmpty()) {
                        cell = record.name;
                        kind = 0;
                    }
                    cells.append(cell);
                    kinds.push_back(kind);
                }
                turned.push_back(std::move(cells));
                if (!numbers.empty()) turned_numbers.push_back(std::move(kinds));
            }
            matrix = std::move(turned);
            if (!numbers.empty()) numbers = std::move(turned_numbers);
        } else {
            qsizetype width = 0;
            for (std::size_t r = header; r < end; ++r) width = std::max(width, matrix[r].size());
            move_a_last_units_column_beside_the_names(matrix, numbers, header, end, width);
            TextMatrix turned(static_cast<std::size_t>(width));
            for (std::size_t r = header; r < end; ++r)
                for (qsizetype c = 0; c < width; ++c)
                    turned[static_cast<std::size_t>(c)].append(c < matrix[r].size() ? matrix[r][c] : QString());
            matrix = std::move(turned);
            if (!numbers.empty()) {
                NumberMatrix turned_numbers(static_cast<std::size_t>(width));
                for (std::size_t r = header; r < numbers.size(); ++r)
                    for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c)
                        turned_numbers[c].push_back(c < numbers[r].size() ? numbers[r][c] : 0);
                numbers = std::move(turned_numbers);
            }
        }
        uncached.clear();
        header = 0;
        row_numbers.clear();
        for (std::size_t r = 0; r < matrix.size(); ++r) row_numbers.push_back(static_cast<std::int64_t>(r + 1));
    } else if (header == 0 && matrix.size() > 1
               && detail::reads_as_headerless(trimmed_texts(matrix[0]), trimmed_texts(matrix[1]))) {
        // No row names the columns: they are named by their place, and every row is read.
        const qsizetype width = matrix[0].size();
        table.warnings.append(headerless_sheet_warning(row_numbers.empty() ? 1 : row_numbers.front(), width));
        matrix.insert(matrix.begin(), place_names(width));
        if (!numbers.empty()) numbers.insert(numbers.begin(), std::vector<char>());
        row_numbers.insert(row_numbers.begin(), row_numbers.empty() ? 0 : row_numbers.front() - 1);
    }
    if (header + 1 < matrix.size()) {
        const auto by_column = [](const QStringList& row) {
            std::map<std::int64_t, QString> cells;
            for (qsizetype k = 0; k < row.size(); ++k) cells[k] = row[k];
            return cells;
        };
        // The header's names taken into the row under it, which becomes the header.
        const auto take_line_below = [&](const TwoLineHeader& combined) {
            QStringList& lower = matrix[header + 1];
            for (const auto& [column, text] : combined.names) {
                while (lower.size() <= column) lower.append(QString());
                lower[static_cast<qsizetype>(column)] = text;
            }
            ++header;
            ++header_lines;
        };
        if (std::optional<TwoLineHeader> combined =
                two_line_header(by_column(matrix[header]), by_column(matrix[header + 1]))) {
            grouped_lines = combined->grouped;
            take_line_below(*combined);
            // A third line names the columns once more, as the streamed read takes it.
            if (!grouped_lines && header + 1 < matrix.size()
                && (row_numbers.size() != matrix.size() || row_numbers[header] + 1 == row_numbers[header + 1]))
                if (std::optional<TwoLineHeader> third =
                        two_line_header(by_column(matrix[header]), by_column(matrix[header + 1]));
                    third && !third->grouped)
                    take_line_below(*third);
        } else if (header > 0
                   && (row_numbers.size() != matrix.size() || row_numbers[header - 1] + 1 == row_numbers[header])) {
            std::map<std::int64_t, QString> above = by_column(matrix[header - 1]);
            std::map<std::int64_t, QString> names = by_column(matrix[header]);
            take_the_unit_of_a_row_above(above, names);
            for (const auto& [column, text] : names) matrix[header][static_cast<qsizetype>(column)] = text;
        }
    }
    cut_side_block(matrix, numbers, header, row_numbers, table.warnings);
    for (const auto& [column, count] : uncached) {
        if (matrix.empty()) break;
        const QStringList& names = matrix[header];
        const QString text = column < names.size() ? trim_text(names[static_cast<qsizetype>(column)]) : QString();
        if (!text.isEmpty()) table.uncached_formula_counts.emplace_back(text, count);
    }
    table.rows = rows_under_header(matrix, header, &table.warnings, &row_numbers, header_lines, grouped_lines,
                                   numbers.size() == matrix.size() ? &numbers : nullptr, &table.number_cells,
                                   &table.stacked_from);
    if (row_numbers.size() > header + 1)
        table.row_numbers.assign(row_numbers.begin() + static_cast<std::ptrdiff_t>(header) + 1,
                                 row_numbers.begin() + static_cast<std::ptrdiff_t>(header + 1 + table.rows.size()));
}

std::vector<ReadTable> read_xlsx_tables_unwrapped(const QString& path)
{
    ZipPackage archive(path);
    const WorkbookPackageMap map = read_workbook_package_map(archive);
    const std::vector<QString> shared = _fast_shared_strings(archive, map.shared_strings_part, DEFAULT_MAX_GRID_CELLS);
    std::vector<char> date_styles;
    const StyleIndexRule styles = workbook_style_rule(archive, map, &date_styles);
    const bool date_1904 = workbook_counts_from_1904(map);
    std::vector<ReadTable> tables;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    for (const auto& [name, part] : sheets_of(map)) {
        ReadTable table;
        table.sheet_name = name;
        // The doubtful cells come first, as in every reader's warnings.
        std::vector<std::int64_t> row_numbers;
        FormulaCountMap uncached;
        NumberMatrix numbers;
        TextMatrix matrix =
            sheet_matrix(archive, name, part, shared, &uncached, budget, &row_numbers, &table.warnings, &styles,
                         &date_styles, date_1904, &numbers);
        table_of_matrix(std::move(matrix), std::move(row_numbers), uncached, table, std::move(numbers));
        tables.push_back(std::move(table));
    }
    // The sheets left out are told with the first table read.
    if (!tables.empty()) tables.front().warnings = map.warnings + tables.front().warnings;
    return tables;
}

}  // namespace

std::optional<ReadTable> read_xlsx_sheet_table_from_row(const QString& path, const QString& sheet_name,
                                                       std::int64_t first_row)
{
    try {
        ZipPackage archive(path);
        const WorkbookPackageMap map = read_workbook_package_map(archive);
        const std::vector<QString> shared = _fast_shared_strings(archive, map.shared_strings_part, DEFAULT_MAX_GRID_CELLS);
        std::vector<char> date_styles;
        const StyleIndexRule styles = workbook_style_rule(archive, map, &date_styles);
        const bool date_1904 = workbook_counts_from_1904(map);
        CellBudget budget(DEFAULT_MAX_GRID_CELLS);
        for (const auto& [name, part] : sheets_of(map)) {
            if (name != sheet_name) continue;
            ReadTable table;
            table.sheet_name = name;
            std::vector<std::int64_t> row_numbers;
            FormulaCountMap uncached;
            NumberMatrix numbers;
            TextMatrix matrix = sheet_matrix(archive, name, part, shared, &uncached, budget, &row_numbers,
                                             &table.warnings, &styles, &date_styles, date_1904, &numbers);
            if (row_numbers.size() != matrix.size()) return std::nullopt;
            const auto from = std::lower_bound(row_numbers.begin(), row_numbers.end(), first_row);
            const auto dropped = from - row_numbers.begin();
            if (from == row_numbers.end()) return std::nullopt;
            matrix.erase(matrix.begin(), matrix.begin() + dropped);
            row_numbers.erase(row_numbers.begin(), from);
            if (numbers.size() == static_cast<std::size_t>(dropped) + matrix.size())
                numbers.erase(numbers.begin(), numbers.begin() + dropped);
            else
                numbers.clear();
            table_of_matrix(std::move(matrix), std::move(row_numbers), {}, table, std::move(numbers));
            return table;
        }
    } catch (...) {
        rethrow_as_workbook_error(QFileInfo(path).fileName());
    }
    return std::nullopt;
}

std::vector<std::pair<QString, HeaderKeyedRows>> read_xlsx_sheets(const QString& path)
{
    std::vector<std::pair<QString, HeaderKeyedRows>> out;
    for (ReadTable& table : read_xlsx_tables(path)) out.emplace_back(table.sheet_name, std::move(table.rows));
    return out;
}

std::vector<ExcelSheetSummary> inspect_excel_workbook(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = (dot <= 0 || dot == name.size() - 1) ? QString() : name.mid(dot);
    if (suffix.toLower() != u".xlsx" && suffix.toLower() != u".xlsm")
        throw InvalidValueError(QStringLiteral("Unsupported Excel workbook format: ") + suffix);
    try {
        return summaries_of(path);
    } catch (...) {
        rethrow_as_workbook_error(name);
    }
}

namespace {

std::vector<ExcelSheetSummary> summaries_of(const QString& path)
{
    ZipPackage archive(path);
    const WorkbookPackageMap map = read_workbook_package_map(archive);
    const std::vector<QString> shared = _fast_shared_strings(archive, map.shared_strings_part, DEFAULT_MAX_GRID_CELLS);
    std::vector<ExcelSheetSummary> summaries;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    for (const auto& [sheet_name, part] : sheets_of(map)) {
        FormulaCountMap counts;
        std::vector<std::int64_t> row_numbers;
        const TextMatrix matrix = sheet_matrix(archive, sheet_name, part, shared, &counts, budget, &row_numbers);
        ExcelSheetSummary summary;
        summary.name = sheet_name;
        const std::size_t header = header_row_index(matrix);
        if (row_numbers.size() > header) row_numbers.erase(row_numbers.begin(), row_numbers.begin() + static_cast<std::ptrdiff_t>(header));
        summary.row_numbers = std::move(row_numbers);
        if (!matrix.empty())
            for (const QString& h : matrix[header]) summary.columns.append(trim_text(h));
        for (const auto& [column, count] : counts) {
            if (column < summary.columns.size() && !summary.columns[static_cast<qsizetype>(column)].isEmpty())
                summary.uncached_formula_counts.emplace_back(summary.columns[static_cast<qsizetype>(column)], count);
        }
        summary.row_count = std::max<std::int64_t>(static_cast<std::int64_t>(matrix.size() - header) - 1, 0);
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

}  // namespace

// ---------------------------------------------------------------------------------
// The quick import's flat tables

namespace {

// One worksheet into `table`: through the cell scanner when the part allows it, else
// (or when the scanner hands the part over) through Expat from the start.
// Whether a quick table lies sideways (elements down its first column, samples across).
bool quick_table_lies_sideways(const QuickSheetTable& table)
{
    if (table.keys.size() < 2 || table.rows < 3 || table.rows > detail::SIDEWAYS_MAX_LINES) return false;
    // One analysis down two columns is read as one sample where the sheet's datasets
    // are built, as the CSV reader and the review read it: it is not turned here.
    if (table.keys.size() == 2) {
        std::vector<std::pair<QString, QString>> lines{{trim_text(table.keys[0]), trim_text(table.keys[1])}};
        for (std::size_t r = 0; r < table.rows; ++r)
            lines.emplace_back(trim_text(table.text(table.at(r, 0))), trim_text(table.text(table.at(r, 1))));
        if (two_column_analysis(lines)) return false;
    }
    QStringList down;
    for (std::size_t r = 0; r < table.rows; ++r) {
        const QString name = trim_text(table.text(table.at(r, 0)));
        if (!name.isEmpty()) down.append(name);
    }
    if (!detail::lies_sideways(table.keys, down)) return false;
    std::vector<QStringList> lines(table.rows);
    for (std::size_t r = 0; r < table.rows; ++r)
        for (std::size_t c = 0; c < table.width(); ++c) lines[r].append(table.text(table.at(r, c)));
    return detail::sideways_columns_hold_figures(lines);
}

// The quick table of header-keyed rows read from a sheet's text matrix: every cell an
// inline string, as the rows road holds it.
void quick_table_of_rows(const ReadTable& read, QuickSheetTable& table)
{
    table.keys.clear();
    table.cells.clear();
    table.inline_strings.clear();
    table.bytes.clear();
    table.marks.clear();
    table.rows = 0;
    if (!read.rows.empty())
        for (const auto& [key, value] : read.rows.front()) table.keys.append(key);
    const std::size_t width = table.width();
    for (std::size_t r = 0; r < read.rows.size(); ++r) {
        const HeaderKeyedRow& row = read.rows[r];
        for (std::size_t k = 0; k < width; ++k) {
            auto it = row.find(table.keys[static_cast<qsizetype>(k)]);
            const QString text = it == row.end() ? QString() : it->second.value_or(QString());
            // A number cell stays one: its bytes are the number.
            const std::size_t at = r * width + k;
            if (at < read.number_cells.size() && read.number_cells[at] != 0) {
                const QByteArray bytes = text.toUtf8();
                table.cells.push_back({static_cast<std::uint32_t>(table.bytes.size()),
                                       static_cast<std::uint32_t>(bytes.size()) | QuickSheetTable::kNumber});
                table.bytes.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
                continue;
            }
            table.cells.push_back({static_cast<std::uint32_t>(table.inline_strings.size()), QuickSheetTable::kInline});
            table.inline_strings.push_back(text);
        }
        ++table.rows;
    }
    table.row_numbers = read.row_numbers;
    table.uncached_formula_counts = read.uncached_formula_counts;
    table.warnings = read.warnings;
}

void read_quick_sheet(ZipPackage& archive, const QString& sheet_name, const QString& part,
                      const StyleIndexRule& styles, const std::vector<char>& date_styles, bool date_1904,
                      CellBudget& budget, CellBudget& padding, QuickSheetTable& table)
{
    const CellBudget before = budget;
    const CellBudget padding_before = padding;
    const auto fresh = [&] {
        std::shared_ptr<const std::vector<QString>> shared = std::move(table.shared_strings);
        table = QuickSheetTable{};
        table.sheet_name = sheet_name;
        table.shared_strings = std::move(shared);
    };
    const auto restart = [&] {
        budget = before;
        padding = padding_before;
        fresh();
    };
    // The doubtful cells come first, as in every reader's warnings.
    const auto finish = [&](QuickTableHandler& handler) {
        handler.finish_rows();
        handler.warn_unheaded();
        handler.warn_stacked();
        handler.count_uncached_formulas();
        table.warnings = handler.warnings() + table.warnings;
        // A sideways table is small: it is read again as texts and turned as the rows
        // road turns it, so both roads give one table.
        if (quick_table_lies_sideways(table) || (handler.may_hold_side_block() && table.rows <= detail::SIDEWAYS_MAX_LINES)) {
            CellBudget spare(DEFAULT_MAX_GRID_CELLS);
            std::vector<std::int64_t> row_numbers;
            FormulaCountMap uncached;
            ReadTable read;
            read.warnings = handler.warnings();
            NumberMatrix numbers;
            TextMatrix matrix = sheet_matrix(archive, sheet_name, part, *table.shared_strings, &uncached, spare,
                                             &row_numbers, nullptr, &styles, &date_styles, date_1904, &numbers);
            table_of_matrix(std::move(matrix), std::move(row_numbers), std::move(uncached), read, std::move(numbers));
            quick_table_of_rows(read, table);
        }
    };
    fresh();
    bool placing = false;
    {
        QuickTableHandler handler(table, budget, padding);
        handler.part = part;
        handler.styles = &styles;
        handler.date_styles = &date_styles;
        handler.date_1904 = date_1904;
        // The scanner passes over the rest of an inline string past the cut by its raw
        // bytes, as Expat's road does below.
        handler.past_the_cut = LightSheetHandler::PastTheCut::pass_over;
        bool scanned = false;
        try {
            scanned = scan_worksheet_member(archive, part, handler);
        } catch (const CellsNeedPlacing&) {
            placing = true;
        } catch (...) {
            rethrow_sheet_error(handler, sheet_name, budget);
        }
        if (scanned) {
            finish(handler);
            return;
        }
    }
    restart();
    // A part the scanner found out of order is gathered at once.
    const std::unique_ptr<QuickTableHandler> handler = read_placed<QuickTableHandler>(
        archive, part,
        [&] {
            auto made = std::make_unique<QuickTableHandler>(table, budget, padding);
            made->part = part;
            made->styles = &styles;
            made->date_styles = &date_styles;
            made->date_1904 = date_1904;
            return made;
        },
        restart,
        [&](const QuickTableHandler& failed) { rethrow_sheet_error(failed, sheet_name, budget); }, placing);
    finish(*handler);
}

std::vector<QuickSheetTable> read_quick_sheet_tables_unwrapped(const QString& path, std::int64_t padding_cells)
{
    ZipPackage archive(path);
    const WorkbookPackageMap map = read_workbook_package_map(archive);
    const auto shared = std::make_shared<const std::vector<QString>>(
        _fast_shared_strings(archive, map.shared_strings_part, DEFAULT_MAX_GRID_CELLS));
    std::vector<char> date_styles;
    const StyleIndexRule styles = workbook_style_rule(archive, map, &date_styles);
    const bool date_1904 = workbook_counts_from_1904(map);
    std::vector<QuickSheetTable> tables;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    CellBudget padding(padding_cells);
    for (const auto& [name, part] : sheets_of(map)) {
        QuickSheetTable table;
        table.shared_strings = shared;
        read_quick_sheet(archive, name, part, styles, date_styles, date_1904, budget, padding, table);
        tables.push_back(std::move(table));
    }
    // The sheets left out are told with the first table read.
    if (!tables.empty()) tables.front().warnings = map.warnings + tables.front().warnings;
    return tables;
}

}  // namespace

std::vector<QuickSheetTable> read_quick_sheet_tables(const QString& path, std::int64_t padding_cells)
{
    try {
        return read_quick_sheet_tables_unwrapped(path, padding_cells);
    } catch (...) {
        rethrow_as_workbook_error(QFileInfo(path).fileName());
    }
}

HeaderKeyedRows quick_table_rows(const QuickSheetTable& table)
{
    HeaderKeyedRows rows;
    rows.reserve(table.rows);
    for (std::size_t r = 0; r < table.rows; ++r) {
        HeaderKeyedRow row;
        row.reserve(table.width());
        for (std::size_t k = 0; k < table.width(); ++k)
            row.insert_or_assign(table.keys[static_cast<qsizetype>(k)], table.text(table.at(r, k)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace varonite
