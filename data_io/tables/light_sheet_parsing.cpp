// The light readers' reading of a worksheet's part: the element rules every light
// reader shares, and the workbook's parts they read first.

#include "data_io/tables/light_sheet_parsing.h"
#include "data_io/tables/light_sheet_parsing_detail.h"

#include "data_io/recognition/header_recognition.h"
#include "data_io/readers/workbook_shared_parts.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_rules.h"

#include "data_io/rows/quick_sheet_table.h"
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

using detail::sheets_of;

QString workbook_target_path(const QString& target)
{
    // Resolved like every relationship of the workbook part, "." and ".." included.
    return _relationship_target(QStringLiteral("xl/workbook.xml"), target);
}

std::int64_t xlsx_column_index(const QString& cell_ref)
{
    std::int64_t index = 0;
    for (QChar c : cell_ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') continue;
        index = index * 26 + (u - 64);
        if (index > MAX_WORKSHEET_COLUMNS) throw InvalidValueError(cell_outside_worksheet_message(cell_ref));
    }
    return std::max<std::int64_t>(index - 1, 0);
}

std::vector<QString> read_shared_strings(ZipPackage& archive)
{
    // Only a part the workbook's relationships name holds its shared strings; a
    // stray sharedStrings member is never read.
    const WorkbookPackageMap map = read_workbook_package_map(archive);
    return _fast_shared_strings(archive, map.shared_strings_part, DEFAULT_MAX_GRID_CELLS);
}

namespace detail {

// The sheets to read, named as every reader names them.
std::vector<std::pair<QString, QString>> sheets_of(const WorkbookPackageMap& map)
{
    // The same date system rule as the grid readers: a damaged value is refused here too.
    if (const XmlElement* pr = map.workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
        workbook_uses_1904(pr->attribute(u"date1904"));
    std::vector<std::pair<QString, QString>> sheets;
    QStringList stored;
    for (const WorkbookSheetEntry& entry : map.sheets) {
        sheets.emplace_back(entry.label(), entry.part);
        stored.append(entry.label());
    }
    const QStringList names = unique_sheet_names(stored);
    for (std::size_t i = 0; i < sheets.size(); ++i) sheets[i].first = names[static_cast<qsizetype>(i)];
    return sheets;
}

// A short run of ASCII digits as a number; none for anything else, which the general
// integer reading then judges (and words its refusal).
std::optional<std::int64_t> plain_digits(std::string_view text)
{
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

namespace {

// A number the grid readers read straight from its bytes, needing no further judgement.
bool plain_number_bytes(const std::string& text)
{
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// The column of a cell reference, as xlsx_column_index reads it; ASCII references are
// read from their bytes, anything else through the text (where case mapping can turn
// a non-ASCII letter into A-Z).
// A reference without column letters is refused, as every reader refuses it.
std::int64_t column_of_reference(const char* ref)
{
    std::int64_t index = 0;
    for (const char* p = ref; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const QString text = QString::fromUtf8(ref);
            if (std::none_of(text.begin(), text.end(), [](QChar u) { return u.isLetter(); }))
                refuse_reference_without_column(text);
            return xlsx_column_index(text);
        }
        const unsigned char upper = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
        if (upper < 'A' || upper > 'Z') continue;
        index = index * 26 + (upper - 64);
        if (index > MAX_WORKSHEET_COLUMNS) return xlsx_column_index(QString::fromUtf8(ref));
    }
    if (index == 0) refuse_reference_without_column(QString::fromUtf8(ref));
    return index - 1;
}

}  // namespace

QString LightSheetHandler::place() const
{
    if (_open_cells > 0) {
        if (_cell_has_ref) return QStringLiteral("cell ") + QString::fromUtf8(_cell_ref);
        return QStringLiteral("cell ") + _column_name(_column + 1) + QString::number(_row);
    }
    if (_row > 0 && _in_row) return QStringLiteral("row %1").arg(_row);
    return {};
}

void LightSheetHandler::start_element(std::string_view ns, std::string_view local, const char** attrs)
{
    const Kind parent = _stack.empty() ? Kind::Other : _stack.back();
    Kind kind = Kind::Other;
    if (_stack.empty()) refuse_foreign_root(ns, part, true);
    if (is_main_ns(ns)) {
        if (local == "sheetData") {
            kind = Kind::SheetData;
        } else if (parent == Kind::SheetData && local == "row") {
            kind = Kind::Row;
            start_row(find_plain_attribute(attrs, "r"));
        } else if (parent == Kind::Row && local == "c") {
            kind = Kind::Cell;
            // Counted first, so that a fault of the cell's own reference names the cell.
            ++_open_cells;
            start_cell(find_plain_attribute(attrs, "r"), find_plain_attribute(attrs, "t"));
            if (styles != nullptr) note_style(find_plain_attribute(attrs, "s"));
            if (date_styles != nullptr) {
                _style_index = 0;
                const char* s = find_plain_attribute(attrs, "s");
                const std::optional<std::int64_t> index = s != nullptr ? StyleIndexRule::index_of(s) : std::nullopt;
                if (index && (styles == nullptr || styles->holds(*index))) _style_index = *index;
            }
        } else if (parent == Kind::Cell && local == "f") {
            _has_f = true;
        } else if (parent == Kind::Cell && local == "v" && !_has_v) {
            _has_v = true;
            kind = Kind::Value;
        } else if (_open_cells > 0 && _phonetic_depth == 0 && local == "t") {
            kind = Kind::T;
            _inline_seen = true;
        } else if (local == "mergeCells") {
            kind = Kind::MergeCells;
        } else if (parent == Kind::MergeCells && local == "mergeCell") {
            const char* ref = find_plain_attribute(attrs, "ref");
            if (ref != nullptr && *ref != '\0') {
                const QString text = QString::fromUtf8(ref);
                if (!merged_range_in_sheet(text)) merge_warnings.append(merged_range_left_out(text));
            }
        } else if (_open_cells > 0 && local == "rPh") {
            // A phonetic reading (as Japanese spreadsheets add) is no part of the text.
            kind = Kind::Phonetic;
            ++_phonetic_depth;
        }
    }
    if (parent == Kind::Value || parent == Kind::T) _closed = true;
    if (kind == Kind::Value || kind == Kind::T) _closed = false;
    _stack.push_back(kind);
}

void LightSheetHandler::end_element(std::string_view, std::string_view)
{
    if (_passed_over_depth != 0) {
        // A parser that took the request passed over the elements inside; one that did
        // not goes on, and the text past the cut is dropped as it comes.
        if (skip_to_end_of_depth == 0) _stack.resize(_passed_over_depth);
        skip_to_end_of_depth = 0;
        _passed_over_depth = 0;
    }
    const Kind kind = _stack.back();
    _stack.pop_back();
    if (kind == Kind::Cell) {
        if (_style_doubtful) styles->judge(doubts, _cell_row, _column + 1, _style_text);
        if (_inline_cut) note_cut_cell_text(doubts, _cell_row, _column + 1);
        // A value its type cannot hold is warned about as every reader warns.
        if (!_has_f && (_check_literal || (_number_type && _v_has_text && !plain_number_bytes(_v)))) {
            note_literal_cell_doubt(doubts, _cell_row, _column + 1,
                                    _check_literal ? std::string_view(_type_text) : std::string_view("n"),
                                    _v_has_text ? std::string_view(_v) : std::string_view());
        }
        if (_type == CellType::Shared && _v_has_text && !_has_f) note_cut_shared_string(doubts, _cell_row, _column + 1, _v);
        if (gather) {
            // Every stored cell is held until all are placed: each costs one cell of
            // the budget while it is held.
            if (static_cast<std::int64_t>(_gathered.size()) >= DEFAULT_MAX_GRID_CELLS) {
                _too_large = true;
                throw WorkbookGridTooLargeError(QString());
            }
            if (_budget != nullptr && !_budget->take(1)) {
                budget_exhausted = true;
                throw WorkbookGridTooLargeError(QString());
            }
            _gathered.push_back(
                GatheredCell{_cell_row, _column, _type, _has_f, _v_has_text, _inline_seen, _number_type, _v, _inline,
                             _style_index});
        } else {
            _row_widest = std::max(_row_widest, _column);
            cell_finished();
        }
        --_open_cells;
    }
    if (kind == Kind::Phonetic) --_phonetic_depth;
    if (kind == Kind::Row && _row_has_cell && !gather) finish_row();
    if (kind == Kind::Row) _in_row = false;  // a fault past the row's end is no fault of the row
}

void LightSheetHandler::replay()
{
    std::stable_sort(_gathered.begin(), _gathered.end(), [](const GatheredCell& a, const GatheredCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    gather = false;
    // The rows placed cost what the rows of a part in order cost.
    if (_budget != nullptr) *_budget = _budget_at_start;
    _open_cells = 0;
    _cell_has_ref = false;
    for (std::size_t i = 0; i < _gathered.size(); ++i) {
        GatheredCell& cell = _gathered[i];
        const bool same_as_next =
            i + 1 < _gathered.size() && _gathered[i + 1].row == cell.row && _gathered[i + 1].column == cell.column;
        if (same_as_next) {
            if (i == 0 || _gathered[i - 1].row != cell.row || _gathered[i - 1].column != cell.column)
                doubts.add_repeated_position(cell.row, cell.column + 1);
            continue;
        }
        if (i == 0 || _gathered[i - 1].row != cell.row) {
            _row = cell.row;
            _row_has_cell = false;
            _row_widest = -1;
            row_started();
        }
        _column = cell.column;
        _type = cell.type;
        _has_f = cell.has_f;
        _v_has_text = cell.v_has_text;
        _inline_seen = cell.inline_seen;
        _number_type = cell.number_type;
        _v = std::move(cell.v);
        _inline = std::move(cell.inline_text);
        _style_index = cell.style;
        _row_has_cell = true;
        _row_widest = std::max(_row_widest, _column);
        ++_open_cells;  // a fault is named at the cell
        cell_finished();
        --_open_cells;
        if (i + 1 == _gathered.size() || _gathered[i + 1].row != cell.row) finish_row();
    }
    std::vector<GatheredCell>().swap(_gathered);
}

void LightSheetHandler::character_data(std::string_view data)
{
    if (_stack.empty() || _closed) return;
    if (_stack.back() == Kind::Value) {
        _v.append(data);
        _v_has_text = true;
    } else if (_stack.back() == Kind::T && !_inline_cut) {
        if (_type != CellType::Inline) {
            _inline.append(data);
            return;
        }
        const std::size_t fitting = cell_text_bytes_fitting(data, _inline_characters);
        _inline.append(data.substr(0, fitting));
        if (fitting == data.size()) return;
        _inline_cut = true;
        if (past_the_cut == PastTheCut::hand_back) throw TextNeedsPassingOver{};
        if (past_the_cut == PastTheCut::drop) return;
        // The rest of the cell's string (its other runs) is passed over unread.
        for (std::size_t i = _stack.size(); i-- > 0;) {
            if (_stack[i] != Kind::Cell) continue;
            _passed_over_depth = i + 2;
            skip_to_end_of_depth = _passed_over_depth;
            break;
        }
    }
}

std::int64_t LightSheetHandler::shared_index(const std::vector<QString>& shared) const
{
    const std::optional<std::int64_t> digits = plain_digits(_v);
    const std::int64_t index =
        digits ? *digits : parse_workbook_integer(QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size())));
    shared_string_at(shared, index);  // refuses an entry the table lacks
    return index;
}

QString LightSheetHandler::cell_text(const std::vector<QString>& shared) const
{
    // An inline string without a text of its own keeps what its <v> holds.
    if (_type == CellType::Inline && (_inline_seen || !_v_has_text))
        return decode_escaped_characters(QString::fromUtf8(_inline.data(), static_cast<qsizetype>(_inline.size())));
    if (!_v_has_text) return {};
    if (_type == CellType::Shared) return shared[static_cast<std::size_t>(shared_index(shared))];
    if (std::optional<QString> date = date_text()) return *date;
    if (std::optional<QString> shown = percentage_text()) return *shown;
    return QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size()));
}

QString LightSheetHandler::percentage_cells_warning() const
{
    std::int64_t cells = 0;
    QStringList columns;
    for (std::size_t c = 0; c < percentage_cells.size(); ++c) {
        if (percentage_cells[c] == 0) continue;
        cells += percentage_cells[c];
        if (columns.size() < 20) columns.append(_column_name(static_cast<std::int64_t>(c) + 1));
    }
    if (cells == 0) return {};
    return QStringLiteral("Column(s) %1: ").arg(columns.join(QStringLiteral(", "))) + percentage_cells_words(cells);
}

QString LightSheetHandler::percentage_over_whole_warning() const
{
    return percentage_over_whole == 0 ? QString() : percentage_over_whole_words(percentage_over_whole);
}

std::optional<QString> LightSheetHandler::percentage_text() const
{
    if (date_styles == nullptr || _type != CellType::Other || !_number_type || !_v_has_text) return std::nullopt;
    if (_style_index <= 0 || _style_index >= static_cast<std::int64_t>(date_styles->size())
        || (*date_styles)[static_cast<std::size_t>(_style_index)] != kShownAsPercentage)
        return std::nullopt;
    const std::string_view stored(_v.data(), _v.size());
    const bool over_whole = shows_more_than_whole(stored);
    std::optional<QString> shown = over_whole ? std::nullopt : shown_percentage(stored);
    // A cell's text may be asked for more than once (as a header's second line, then as
    // a record's): it is counted once.
    if ((shown || over_whole) && _column >= 0 && (_cell_row != _percentage_row || _column != _percentage_column)) {
        _percentage_row = _cell_row;
        _percentage_column = _column;
        if (over_whole) {
            ++percentage_over_whole;
        } else {
            const auto column = static_cast<std::size_t>(_column);
            if (percentage_cells.size() <= column) percentage_cells.resize(column + 1, 0);
            ++percentage_cells[column];
        }
    }
    return shown;
}

std::optional<QString> LightSheetHandler::date_text() const
{
    if (date_styles == nullptr || _type != CellType::Other || !_number_type || !_v_has_text) return std::nullopt;
    if (_style_index <= 0 || _style_index >= static_cast<std::int64_t>(date_styles->size())) return std::nullopt;
    const char shown = (*date_styles)[static_cast<std::size_t>(_style_index)];
    if (shown != kShownAsDate && shown != kShownAsTimeOfDay) return std::nullopt;
    double serial = 0.0;
    const auto [ptr, ec] = std::from_chars(_v.data(), _v.data() + _v.size(), serial);
    if (ec != std::errc() || ptr != _v.data() + _v.size()) return std::nullopt;
    if (shown == kShownAsTimeOfDay)
        if (std::optional<QString> time = time_of_day_text(serial)) return time;
    return imported_date_text(serial, date_1904);
}

void LightSheetHandler::start_row(const char* r)
{
    _row_has_cell = false;
    _in_row = true;
    _row_widest = -1;
    _previous_column = -1;
    // A row without "r" follows the previous one; a stated number must name a
    // worksheet row, as the grid readers demand.
    const std::int64_t previous = _row;
    // A number that does not read is named by the row the element stands at, the one
    // after the previous row, as every reader names it.
    _row = previous + 1;
    std::int64_t number = _row;
    if (r != nullptr && *r != '\0') {
        const std::optional<std::int64_t> digits = plain_digits(r);
        number = digits ? *digits : parse_workbook_integer(QString::fromUtf8(r));
    }
    _row = number;
    check_row_number(number);
    if (number <= previous && !gather) throw CellsNeedPlacing{};
    if (!gather) row_started();
}

void LightSheetHandler::start_cell(const char* r, const char* t)
{
    // A cell without "r" stands in the column after the previous cell of its row.
    _cell_has_ref = r != nullptr && *r != '\0';
    if (_cell_has_ref) _cell_ref.assign(r);
    _column = _cell_has_ref ? column_of_reference(r) : _previous_column + 1;
    if (_column >= MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(cell_past_last_column_message(_row));
    _cell_row = _cell_has_ref ? cell_reference_row(_cell_ref) : _row;
    if ((_cell_row != _row || _column <= _previous_column) && !gather) throw CellsNeedPlacing{};
    _previous_column = _column;
    _type = CellType::Other;
    const std::string_view type = t == nullptr ? std::string_view("n") : std::string_view(t);
    if (type == "s") _type = CellType::Shared;
    else if (type == "inlineStr") _type = CellType::Inline;
    // Texts, shared strings and errors hold anything; numbers are judged only when
    // they do not read plainly (end of the cell); every other type is judged then.
    _number_type = type == "n";
    _check_literal = !_number_type && type != "s" && type != "str" && type != "inlineStr" && type != "e";
    if (_check_literal) _type_text.assign(type);
    _has_f = _has_v = _v_has_text = _inline_seen = false;
    _inline_characters = 0;
    _inline_cut = false;
    _v.clear();
    _inline.clear();
    _row_has_cell = true;
}

void LightSheetHandler::finish_row()
{
    const std::int64_t width = _row_widest + 1;
    widest = std::max(widest, width);
    ++rows_built;
    row_finished(width);
    // The cells a text matrix of the sheet holds count, not rows times the widest
    // row: one long row far from the data costs its own width only.
    _built_cells += width;
    if (_built_cells > DEFAULT_MAX_GRID_CELLS) _too_large = true;
    if (_too_large) throw WorkbookGridTooLargeError(QString());  // reworded by the caller
    if (_budget != nullptr && !_budget->take(width)) {
        budget_exhausted = true;
        throw WorkbookGridTooLargeError(QString());
    }
}

}  // namespace detail

std::vector<std::pair<QString, QString>> workbook_sheets(ZipPackage& archive)
{
    return sheets_of(read_workbook_package_map(archive));
}

}  // namespace varonite
