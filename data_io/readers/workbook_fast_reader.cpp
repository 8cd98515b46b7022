// The fast worksheet reader: each worksheet part streamed into cells as their
// elements close, and the workbook read sheet by sheet on that road.

#include "data_io/readers/workbook_fast_reader.h"

#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/readers/workbook_shared_parts.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid_detail.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_rules.h"
#include "platform/memory_allocator.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varonite {

using detail::bounded_column;
using detail::bounded_row;
using detail::general_format;
using detail::normal_path_text;
using detail::number_or_date;
using detail::split_letters_digits;

// ---------------------------------------------------------------------------------
// Fast worksheet parser

namespace {

// The extent a worksheet declares. It places no cell, and the other readers do not
// read it, so a declaration no reader could hold (letters or digits that name no
// place) adds nothing rather than refusing the workbook.
std::pair<std::int64_t, std::int64_t> declared_extent(const QString& reference)
{
    try {
        return _dimension_extent(reference);
    } catch (const InvalidValueError&) {
        return {1, 1};
    }
}

// Thrown at the cut of an inline string longer than a cell holds, when the parser is
// to be one that passes over the rest by its raw bytes.
struct TextNeedsPassingOver {};

// Streams one worksheet part: cells are built as their elements close, so memory
// follows the cells kept, not the size of the part.
class FastSheetHandler final : public XmlStreamHandler {
public:
    std::int64_t part_bytes = 0;
    // At the cut of an inline string at what a cell holds: the parser is asked to pass
    // over the rest of the element holding it, or the part is handed back to be read
    // by a parser that passes over raw bytes (TextNeedsPassingOver).
    bool hand_back_at_cut = false;

    FastSheetHandler(const FastSheetArguments& args, CellBudget& budget);

    // Results
    QString calculated_dimension = QStringLiteral("A1");
    bool have_dimension = false;
    std::vector<QString> merge_refs;
    std::vector<WorkbookCell> cells;
    std::vector<std::int64_t> hidden_rows;
    struct ColSpec {
        std::optional<QString> min, max;
    };
    std::vector<ColSpec> hidden_cols;
    bool have_pane = false;
    std::optional<QString> freeze_panes;
    bool have_auto_filter = false;
    std::optional<QString> auto_filter_reference;
    std::int64_t observed_max_row = 1;
    std::int64_t observed_max_column = 1;
    std::int64_t dimension_max_row = 1;
    std::int64_t dimension_max_column = 1;
    std::int64_t stored_cells = 0;
    CellDoubts doubts;

    void start_element(std::string_view ns, std::string_view local, const char** attrs) override;

    void end_element(std::string_view, std::string_view) override;

    void character_data(std::string_view data) override;

    // Where the reading stands, for messages: "cell B2", "row 7" or nothing.
    QString place() const;

private:
    enum class Kind : unsigned char { Other, Root, MergeCells, SheetData, Row, Cell, Formula, Value, InlineT, Cols,
                                      SheetViews, SheetView, Phonetic };

    Kind start_row(const char** attrs);

    static std::int64_t integer_of(const char* text);

    Kind start_cell(const char** attrs);

    Kind start_cell_body(const char* s, const char* t);

    // Writes the A1 form of a position (column letters, then the row) and returns its
    // length; 0 when it does not fit.
    static std::size_t canonical_coordinate(char* buffer, std::size_t size, std::int64_t row, std::int64_t column);

    static bool is_canonical(const char* r, std::size_t r_length, std::int64_t row, std::int64_t column);

    void reserve_cells(std::int64_t count);

    // Stops the read at the first cell past the limit: the worksheet alone holds more
    // cells than allowed, or the workbook's shared budget is spent.
    [[noreturn]] void refuse_cells() const;

    struct TypeText {
        std::string first;
        QString second;
        const QString* interned = nullptr;
        bool plain_number = false;  // read as a number straight from the bytes
    };

    const TypeText& intern_type(std::string_view type);

    void finish_cell();

    WorkbookScalar duration_of(WorkbookScalar value, bool* out_of_range) const;

    static const QString& formula_type();

    const FastSheetArguments& _args;
    CellBudget* _budget;
    std::vector<bool> _format_is_date;
    std::vector<bool> _format_is_duration;
    std::vector<Kind> _stack;
    std::deque<TypeText> _types;  // stable addresses
    TypeText _unlisted_type;      // the current cell's type when the list is full
    std::vector<const QString*> _interned_formats;
    const QString* _interned_type = nullptr;
    std::int64_t _row = 0;
    std::int64_t _cell_row = 0;  // the current cell's row: its reference's, else its row element's
    std::int64_t _column = 0;
    std::int64_t _style = 0;
    bool _style_doubtful = false;
    std::string _style_text;  // the "s" of a doubtful style
    const QString* _type = nullptr;
    std::string _coordinate_utf8;
    bool _in_cell = false;
    int _phonetic_depth = 0;  // open <rPh> elements of the current cell
    bool _cell_in_row = false;  // a cell is being read: messages name it
    bool _row_open = false;     // a row is being read: messages name it
    bool _coordinate_canonical = false;
    bool _plain_number_type = false;
    bool _shared_string_type = false;
    const std::string* _type_utf8 = nullptr;  // the current cell's "t" as written
    bool _check_literal = false;
    // One cell per shared-string entry used so far, whose text the cells using it share.
    std::vector<WorkbookCell> _shared_string_cells;
    // Short value texts met so far ("n.d.", "<0.01", a group name), each made once: a
    // column that repeats one down a million rows then holds one copy of it.
    std::unordered_map<std::string, QString> _value_texts;
    QString value_text(std::string_view bytes);
    // What a number cell's short text that is no plain number reads as ("n.d.", "abc",
    // "1,5"), by its text and whether the cell shows a date: read once, however many
    // cells hold it. Every type read as a number reads such a text alike.
    struct ReadNumberText {
        WorkbookScalar value;
        bool out_of_range = false;
        bool doubtful = false;  // in a cell of type "n", a value its type cannot hold
    };
    std::unordered_map<std::string, ReadNumberText> _number_texts;
    bool _cell_has_f = false;
    bool _cell_has_v = false;
    bool _formula_has_text = false;
    bool _value_has_text = false;
    bool _text_seen = false;
    bool _inline_seen = false;  // the cell holds a <t>
    bool _text_closed = false;
    bool _inline_closed = false;
    std::string _text;
    std::string _formula_text;
    std::string _value_text;
    std::string _inline;
    // An inline string is read up to what a cell holds; the rest of the element
    // holding it is passed over, at that element's depth.
    std::int64_t _inline_characters = 0;
    bool _inline_cut = false;
    std::size_t _passed_over_depth = 0;
};

FastSheetHandler::FastSheetHandler(const FastSheetArguments& args, CellBudget& budget) : _args(args), _budget(&budget)
{
    const auto& formats = *args.number_formats;
    _format_is_date.reserve(formats.size());
    for (const QString& f : formats) {
        _format_is_date.push_back(_number_format_is_date(f));
        _format_is_duration.push_back(number_format_is_duration(f));
        _interned_formats.push_back(WorkbookCell::intern_text(f));
    }
}

void FastSheetHandler::start_element(std::string_view ns, std::string_view local, const char** attrs)
{
    const bool main = is_main_ns(ns);
    const int depth = static_cast<int>(_stack.size());  // depth of the new element's parent
    const Kind parent = _stack.empty() ? Kind::Other : _stack.back();
    Kind kind = Kind::Other;
    if (depth == 0) {
        kind = Kind::Root;
        refuse_foreign_root(ns, _args.sheet_path, true);
    } else if (main && parent == Kind::Cell && local == "v" && !_cell_has_v) {
        // The hot elements first: values and cells, then everything else.
        _cell_has_v = true;
        _text.clear();
        kind = Kind::Value;
    } else if (main && parent == Kind::Row && local == "c") {
        kind = start_cell(attrs);
    } else if (main) {
        if (depth == 1 && local == "dimension" && !have_dimension) {
            have_dimension = true;
            const char* ref = find_plain_attribute(attrs, "ref");
            calculated_dimension = ref != nullptr ? QString::fromUtf8(ref) : QStringLiteral("A1");
            // The declared dimension usually comes before the cells; knowing it
            // early lets an oversized sheet be refused without building them.
            std::tie(dimension_max_row, dimension_max_column) = declared_extent(calculated_dimension);
            // Room for the declared cells, but never more than the part's bytes can
            // hold (a stored cell takes at least 16 bytes of XML).
            // A declared range larger than the limit is no refusal by itself: only
            // stored cells count, so one stray cell far from the data reads.
            const std::int64_t declared = dimension_max_row * dimension_max_column;
            reserve_cells(declared);
        } else if (local == "mergeCells") {
            kind = Kind::MergeCells;
        } else if (parent == Kind::MergeCells && local == "mergeCell") {
            const char* ref = find_plain_attribute(attrs, "ref");
            if (ref != nullptr && *ref != '\0') merge_refs.push_back(QString::fromUtf8(ref));
        } else if (local == "sheetData") {
            kind = Kind::SheetData;
            // Without a declared range, room for what the part's bytes can hold.
            if (!have_dimension) reserve_cells(part_bytes / 16);
        } else if (parent == Kind::SheetData && local == "row") {
            kind = start_row(attrs);
        } else if (parent == Kind::Row && local == "c") {
            kind = start_cell(attrs);
        } else if (parent == Kind::Cell && local == "f" && !_cell_has_f) {
            _cell_has_f = true;
            _text.clear();
            kind = Kind::Formula;
        } else if (parent == Kind::Cell && local == "v" && !_cell_has_v) {
            _cell_has_v = true;
            _text.clear();
            kind = Kind::Value;
        } else if (_in_cell && _phonetic_depth == 0 && local == "t") {
            kind = Kind::InlineT;
            _inline_seen = true;
        } else if (_in_cell && local == "rPh") {
            // A phonetic reading (as Japanese spreadsheets add) is no part of the text.
            kind = Kind::Phonetic;
            ++_phonetic_depth;
        } else if (local == "cols") {
            kind = Kind::Cols;
        } else if (parent == Kind::Cols && local == "col") {
            const char* hidden = find_plain_attribute(attrs, "hidden");
            if (hidden != nullptr) {
                const std::string_view h(hidden);
                if (h == "1" || h == "true" || h == "True") {
                    ColSpec spec;
                    if (const char* mn = find_plain_attribute(attrs, "min")) spec.min = QString::fromUtf8(mn);
                    if (const char* mx = find_plain_attribute(attrs, "max")) spec.max = QString::fromUtf8(mx);
                    hidden_cols.push_back(std::move(spec));
                }
            }
        } else if (local == "sheetViews") {
            kind = Kind::SheetViews;
        } else if (parent == Kind::SheetViews && local == "sheetView") {
            kind = Kind::SheetView;
        } else if (parent == Kind::SheetView && local == "pane" && !have_pane) {
            have_pane = true;
            const char* state = find_plain_attribute(attrs, "state");
            const char* top_left = find_plain_attribute(attrs, "topLeftCell");
            if (state != nullptr && top_left != nullptr
                && (std::string_view(state) == "frozen" || std::string_view(state) == "frozenSplit"))
                freeze_panes = QString::fromUtf8(top_left);
        } else if (depth == 1 && local == "autoFilter" && !have_auto_filter) {
            have_auto_filter = true;
            if (const char* ref = find_plain_attribute(attrs, "ref")) auto_filter_reference = QString::fromUtf8(ref);
        }
    }
    // Text before the first child only: a child element ends the collection.
    if (!_stack.empty() && (parent == Kind::Formula || parent == Kind::Value)) _text_closed = true;
    if (!_stack.empty() && parent == Kind::InlineT) _inline_closed = true;
    if (kind == Kind::Formula || kind == Kind::Value) _text_closed = false;
    if (kind == Kind::InlineT) _inline_closed = false;
    _stack.push_back(kind);
}

void FastSheetHandler::end_element(std::string_view, std::string_view)
{
    if (_passed_over_depth != 0) {
        // A parser that took the request passed over the elements inside: this is the
        // end of the element passed over.
        if (skip_to_end_of_depth == 0) _stack.resize(_passed_over_depth);
        skip_to_end_of_depth = 0;
        _passed_over_depth = 0;
    }
    const Kind kind = _stack.back();
    _stack.pop_back();
    switch (kind) {
    case Kind::Formula:
        // Swapped, not copied: the collected text is cleared before it is used again.
        _formula_text.swap(_text);
        _formula_has_text = _text_seen;
        _text_seen = false;
        break;
    case Kind::Value:
        _value_text.swap(_text);
        _value_has_text = _text_seen;
        _text_seen = false;
        break;
    case Kind::Cell:
        finish_cell();
        // A fault past the cell's end is no fault of the cell.
        _cell_in_row = false;
        break;
    case Kind::Row:
        _row_open = false;
        break;
    case Kind::Phonetic:
        --_phonetic_depth;
        break;
    default:
        break;
    }
}

void FastSheetHandler::character_data(std::string_view data)
{
    if (_stack.empty()) return;
    const Kind kind = _stack.back();
    if ((kind == Kind::Formula || kind == Kind::Value) && !_text_closed) {
        _text.append(data);
        _text_seen = true;
    } else if (kind == Kind::InlineT && !_inline_closed && !_inline_cut) {
        const std::size_t fitting = cell_text_bytes_fitting(data, _inline_characters);
        _inline.append(data.substr(0, fitting));
        if (fitting == data.size()) return;
        _inline_cut = true;
        if (hand_back_at_cut) throw TextNeedsPassingOver{};
        // Runs past the cut (millions, in a hostile part) are passed over unread.
        for (std::size_t i = _stack.size(); i-- > 0;) {
            if (_stack[i] != Kind::Cell) continue;
            _passed_over_depth = i + 2;
            skip_to_end_of_depth = _passed_over_depth;
            break;
        }
    }
}

QString FastSheetHandler::place() const
{
    if (_cell_in_row) return QStringLiteral("cell ") + QString::fromStdString(_coordinate_utf8);
    if (_row > 0 && _row_open) return QStringLiteral("row %1").arg(_row);
    return {};
}

FastSheetHandler::Kind FastSheetHandler::start_row(const char** attrs)
{
    // A row without "r" is the one after the previous row element, as the format
    // allows; a stated number must name a worksheet row.
    const char* r = find_plain_attribute(attrs, "r");
    // A fault is named by this row, not by the cell read last.
    _cell_in_row = false;
    _row_open = true;
    const std::int64_t previous = _row;
    // A number that does not read is named by the row the element stands at, the one
    // after the previous row, as every reader names it.
    _row = previous + 1;
    std::int64_t number = _row;
    if (r != nullptr && *r != '\0') number = integer_of(r);
    _row = number;
    check_row_number(number);
    _column = 0;
    const char* hidden = find_plain_attribute(attrs, "hidden");
    if (hidden != nullptr) {
        const std::string_view h(hidden);
        if (h == "1" || h == "true" || h == "True") hidden_rows.push_back(_row);
    }
    return Kind::Row;
}

std::int64_t FastSheetHandler::integer_of(const char* text)
{
    const std::string_view view(text);
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (ec == std::errc() && ptr == view.data() + view.size() && !view.empty()) return value;
    return parse_workbook_integer(QString::fromUtf8(text));
}

FastSheetHandler::Kind FastSheetHandler::start_cell(const char** attrs)
{
    // One pass over the attributes: cells are the bulk of a worksheet.
    const char* r = nullptr;
    const char* s = nullptr;
    const char* t = nullptr;
    for (const char** a = attrs; *a != nullptr; a += 2) {
        const char* name = a[0];
        if (name[0] == '\0' || name[1] != '\0') continue;
        if (name[0] == 'r') r = a[1];
        else if (name[0] == 's') s = a[1];
        else if (name[0] == 't') t = a[1];
    }
    if (r == nullptr || *r == '\0') {
        // A cell without "r" stands in the column after the previous cell of its row.
        if (_column + 1 > MAX_WORKSHEET_COLUMNS) throw InvalidValueError(cell_past_last_column_message(_row));
        _column = _column + 1;
        char buffer[32];
        _coordinate_utf8.assign(buffer, canonical_coordinate(buffer, sizeof buffer, _row, _column));
        _cell_row = _row;
        _cell_in_row = true;
        _coordinate_canonical = true;
        return start_cell_body(s, t);
    }
    // Column from the letters of the reference, wherever they stand; the same pass
    // measures the reference.
    std::int64_t column = 0;
    bool ascii = true;
    bool any_letter = false;
    const char* p = r;
    for (; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            any_letter = true;
            const int value = (c & 0xDF) - 64;
            column = column * 26 + value;
            if (column > MAX_WORKSHEET_COLUMNS) break;  // bounded below, message from the slow road
        }
    }
    const std::size_t r_length = *p == '\0' ? static_cast<std::size_t>(p - r) : std::strlen(r);
    _coordinate_utf8.assign(r, r_length);
    _cell_in_row = true;
    if (!ascii || !any_letter || column > MAX_WORKSHEET_COLUMNS) {
        QString letters, digits;
        split_letters_digits(QString::fromUtf8(r), letters, digits);
        if (letters.isEmpty()) refuse_reference_without_column(QString::fromUtf8(r));
        column = _column_index(letters);
    }
    if (column > MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(cell_outside_worksheet_message(QString::fromUtf8(r, static_cast<qsizetype>(r_length))));
    _column = column;
    _coordinate_canonical = is_canonical(r, r_length, _row, _column);
    // Placed by its own reference, whatever order or row element the file gives it.
    _cell_row = _coordinate_canonical ? _row : cell_reference_row(std::string_view(r, r_length));
    return start_cell_body(s, t);
}

FastSheetHandler::Kind FastSheetHandler::start_cell_body(const char* s, const char* t)
{
    _style = 0;
    _style_doubtful = false;
    if (s != nullptr && *s != '\0') {
        const std::string_view view(s);
        const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), _style);
        // Anything but a held index is judged, and read as General, when the cell ends.
        if (error != std::errc() || end != view.data() + view.size()
            || (_args.styles != nullptr && !_args.styles->holds(_style))) {
            _style_doubtful = true;
            _style_text.assign(view);
            _style = -1;  // General, whatever the first style is
        }
    }
    const std::string_view type_view = t == nullptr ? std::string_view("n") : std::string_view(t);
    const auto& type = intern_type(type_view);
    _type = &type.second;
    _interned_type = type.interned;
    _plain_number_type = type.plain_number;
    _shared_string_type = type_view == "s";
    _type_utf8 = &type.first;
    // Texts, shared strings and errors hold anything; numbers are judged only when
    // they do not read plainly (finish_cell); every other type is judged here.
    _check_literal = type_view != "s" && type_view != "n" && type_view != "str" && type_view != "inlineStr"
                     && type_view != "e";
    _in_cell = true;
    _cell_has_f = _cell_has_v = false;
    _formula_has_text = _value_has_text = false;
    _inline_seen = false;
    _inline.clear();
    _inline_characters = 0;
    _inline_cut = false;
    return Kind::Cell;
}

std::size_t FastSheetHandler::canonical_coordinate(char* buffer, std::size_t size, std::int64_t row, std::int64_t column)
{
    char letters[8];
    int n = 0;
    for (std::int64_t c = column; c > 0 && n < 8; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    if (static_cast<std::size_t>(n) >= size) return 0;
    std::size_t k = 0;
    while (n > 0) buffer[k++] = letters[--n];
    auto [end, ec] = std::to_chars(buffer + k, buffer + size, row);
    return ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
}

bool FastSheetHandler::is_canonical(const char* r, std::size_t r_length, std::int64_t row, std::int64_t column)
{
    char buffer[32];
    const std::size_t length = canonical_coordinate(buffer, sizeof buffer, row, column);
    return length != 0 && r_length == length && std::memcmp(r, buffer, length) == 0;
}

void FastSheetHandler::reserve_cells(std::int64_t count)
{
    const std::int64_t wanted = std::min(count, _args.max_grid_cells);
    if (wanted > 0 && static_cast<std::size_t>(wanted) > cells.capacity()) {
        cells.reserve(static_cast<std::size_t>(wanted));
        // Millions of cells fill fresh memory; large pages spare most of its faults.
        advise_large_pages(cells.data(), cells.capacity() * sizeof(WorkbookCell));
    }
}

[[noreturn]] void FastSheetHandler::refuse_cells() const
{
    if (stored_cells > _args.max_grid_cells)
        throw WorkbookGridTooLargeError(workbook_too_large_message(
            _args.name, std::max(observed_max_row, dimension_max_row),
            std::max(observed_max_column, dimension_max_column), _args.max_grid_cells));
    throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(_args.name, _budget->limit()));
}

const FastSheetHandler::TypeText& FastSheetHandler::intern_type(std::string_view type)
{
    // Nearly every cell names one of two or three short types: compared in line.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    };
    for (const TypeText& known : _types)
        if (same(known.first, type)) return known;
    QString text = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
    const bool plain_number = type != "inlineStr" && type != "s" && type != "b" && type != "e" && type != "str"
                              && type != "d";
    // A file may name endless distinct types: past a few, each is made for its cell
    // alone, so the search above stays short.
    if (_types.size() >= 64) {
        _unlisted_type = TypeText{std::string(type), text, WorkbookCell::intern_text(text), plain_number};
        return _unlisted_type;
    }
    const QString* interned = WorkbookCell::intern_text(text);
    _types.push_back(TypeText{std::string(type), std::move(text), interned, plain_number});
    return _types.back();
}

void FastSheetHandler::finish_cell()
{
    _in_cell = false;
    if (_cell_row > observed_max_row) observed_max_row = _cell_row;
    if (_column > observed_max_column) observed_max_column = _column;
    ++stored_cells;
    if (stored_cells > _args.max_grid_cells || !_budget->take(1)) refuse_cells();

    if (_style_doubtful) {
        // " 3" and "+3" still name style 3; anything else the part does not hold is General.
        const std::optional<std::int64_t> index = StyleIndexRule::index_of(_style_text);
        if (index && (_args.styles == nullptr || _args.styles->holds(*index))) _style = *index;
        else if (_args.styles != nullptr) _args.styles->judge(doubts, _cell_row, _column, _style_text);
    }
    const auto& formats = *_args.number_formats;
    const bool style_in_range = _style >= 0 && _style < static_cast<std::int64_t>(formats.size());
    const std::int64_t style_id = std::max<std::int64_t>(_style, 0);
    const QString& number_format = style_in_range ? formats[static_cast<std::size_t>(_style)] : general_format();
    bool is_date = style_in_range ? _format_is_date[static_cast<std::size_t>(_style)] : false;

    // Elapsed-time formats show a duration, not a date or a time of day.
    const bool duration = is_date && _format_is_duration[static_cast<std::size_t>(_style)];
    bool out_of_range = false;
    WorkbookScalar value;
    bool done = false;
    // Plain numbers, by far the most common cells, are read straight from the bytes.
    if (_plain_number_type && _cell_has_v && _value_has_text) {
        double number = 0.0;
        const char* first = _value_text.data();
        const char* last = first + _value_text.size();
        auto [ptr, ec] = std::from_chars(first, last, number);
        if (ec == std::errc() && ptr == last) {
            value = number_or_date(number, is_date && !duration, _args.date_1904, &out_of_range);
            done = true;
        }
    }
    // A value its type cannot hold is read as every reader reads it, with a warning.
    // Past the cells the warnings name, a number cell's short text is only counted, by
    // what is kept with its reading below.
    constexpr std::size_t SHORT_TEXT = 32;
    bool doubt_counted_below = false;
    if (!_cell_has_f && (_check_literal || (!done && _plain_number_type && _cell_has_v && _value_has_text))) {
        const std::string_view stored = _cell_has_v && _value_has_text ? std::string_view(_value_text) : std::string_view();
        if (!_check_literal && _value_text.size() <= SHORT_TEXT && !doubts.wants(_cell_row, _column))
            doubt_counted_below = true;
        else
            note_literal_cell_doubt(doubts, _cell_row, _column, *_type_utf8, stored);
    }
    if (_shared_string_type && _cell_has_v && _value_has_text && !_cell_has_f)
        note_cut_shared_string(doubts, _cell_row, _column, _value_text);
    // Shared strings: every use of one entry shares its text instead of a copy each.
    if (!done && !is_date && _shared_string_type && _cell_has_v && _value_has_text && !_cell_has_f
        && _coordinate_canonical && _interned_type != nullptr) {
        std::int64_t index = -1;
        const char* first = _value_text.data();
        const char* last = first + _value_text.size();
        auto [ptr, ec] = std::from_chars(first, last, index);
        const auto& strings = *_args.shared_strings;
        const QString* interned_format =
            style_in_range ? _interned_formats[static_cast<std::size_t>(_style)] : WorkbookCell::intern_text(number_format);
        if (ec == std::errc() && ptr == last && index >= 0 && index < static_cast<std::int64_t>(strings.size())
            && interned_format != nullptr) {
            if (_shared_string_cells.empty()) _shared_string_cells.resize(strings.size());
            WorkbookCell& source = _shared_string_cells[static_cast<std::size_t>(index)];
            if (source.row() == 0)  // not made yet
                source = WorkbookCell::plain_interned(1, 1, strings[static_cast<std::size_t>(index)], _interned_type,
                                                      interned_format, 0, false);
            cells.push_back(WorkbookCell::plain_sharing_value(source, _cell_row, _column, _interned_type, interned_format,
                                                              style_id, false));
            return;
        }
    }
    if (!done) {
        FastCellInput input;
        input.data_type = *_type;
        QString inline_text;
        // An inline string without a text of its own keeps what its <v> holds.
        if (*_type == u"inlineStr" && (_inline_seen || !_cell_has_v || !_value_has_text)) {
            // Read up to what a cell holds, as a shared string is.
            if (_inline_cut || cut_to_cell_text(_inline)) note_cut_cell_text(doubts, _cell_row, _column);
            inline_text = decode_escaped_characters(QString::fromUtf8(_inline.data(), static_cast<qsizetype>(_inline.size())));
            input.inline_text = &inline_text;
        }
        const bool as_date = is_date && !duration;
        constexpr std::size_t KEPT_TEXTS = 1024;
        std::string key;
        const ReadNumberText* read = nullptr;
        if (_plain_number_type && _cell_has_v && _value_has_text && _value_text.size() <= SHORT_TEXT) {
            key.reserve(_value_text.size() + 1);
            key += as_date ? 'd' : 'n';
            key += _value_text;
            if (auto it = _number_texts.find(key); it != _number_texts.end()) {
                read = &it->second;
                value = read->value;
                out_of_range = read->out_of_range;
                done = true;
            }
        }
        if (!done) {
            if (_cell_has_v && _value_has_text) input.value_text = value_text(_value_text);
            value = _fast_cell_scalar(input, *_args.shared_strings, as_date, _args.date_1904, &out_of_range);
            if (!key.empty() && _number_texts.size() < KEPT_TEXTS)
                read = &_number_texts
                            .emplace(std::move(key), ReadNumberText{value, out_of_range,
                                                                    literal_cell_is_doubtful("n", _value_text)})
                            .first->second;
        }
        if (doubt_counted_below) {
            if (read == nullptr) note_literal_cell_doubt(doubts, _cell_row, _column, *_type_utf8, _value_text);
            else if (read->doubtful) doubts.count_unnamed();
        }
    }
    if (duration) value = duration_of(std::move(value), &out_of_range);
    if (out_of_range) is_date = false;

    if (!_cell_has_f && _coordinate_canonical) {
        const QString* interned_format =
            style_in_range ? _interned_formats[static_cast<std::size_t>(_style)] : WorkbookCell::intern_text(number_format);
        // A full pool interns nothing: those cells keep their own copies.
        if (_interned_type != nullptr && interned_format != nullptr)
            cells.push_back(WorkbookCell::plain_interned(_cell_row, _column, std::move(value), _interned_type,
                                                         interned_format, style_id, is_date));
        else
            cells.push_back(WorkbookCell::plain(_cell_row, _column, std::move(value), *_type, number_format, style_id, is_date));
        return;
    }
    WorkbookCellFields f;
    f.row = _cell_row;
    f.column = _column;
    f.coordinate = QString::fromUtf8(_coordinate_utf8.data(), static_cast<qsizetype>(_coordinate_utf8.size()));
    f.number_format = number_format;
    f.style_id = style_id;
    f.is_date = is_date;
    if (_cell_has_f) {
        QString formula = u'=' + (_formula_has_text ? QString::fromUtf8(_formula_text.data(),
                                                                         static_cast<qsizetype>(_formula_text.size()))
                                                    : QString());
        f.raw_value = formula;
        f.formula = std::move(formula);
        f.data_type = formula_type();
        f.cached_value = std::move(value);
    } else {
        f.raw_value = std::move(value);
        f.data_type = *_type;
    }
    cells.emplace_back(std::move(f));
}

QString FastSheetHandler::value_text(std::string_view bytes)
{
    // Past this many distinct texts (a column of sample names) each cell keeps its own.
    constexpr std::size_t SHORT_TEXT = 32;
    constexpr std::size_t KEPT_TEXTS = 1024;
    const auto made = [&] { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); };
    if (bytes.size() > SHORT_TEXT) return made();
    std::string key(bytes);
    if (auto it = _value_texts.find(key); it != _value_texts.end()) return it->second;
    if (_value_texts.size() >= KEPT_TEXTS) return made();
    return _value_texts.emplace(std::move(key), made()).first->second;
}

WorkbookScalar FastSheetHandler::duration_of(WorkbookScalar value, bool* out_of_range) const
{
    double number = 0.0;
    if (const auto* i = std::get_if<std::int64_t>(&value)) number = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&value)) number = *d;
    else return value;
    if (std::optional<WorkbookScalar> span = object_model_serial(number, _args.date_1904, true)) return *span;
    *out_of_range = true;
    return value;
}

const QString& FastSheetHandler::formula_type()
{
    static const QString f = QStringLiteral("f");
    return f;
}

SheetGrid finish_fast_sheet_grid(FastSheetHandler& handler, const FastSheetArguments& args, CellBudget& budget);

}  // namespace

SheetGrid _read_fast_sheet_grid(ZipPackage& archive, const FastSheetArguments& args)
{
    CellBudget own_budget(args.max_grid_cells);
    CellBudget& budget = args.budget != nullptr ? *args.budget : own_budget;
    const std::int64_t part_bytes = archive.member_size(args.sheet_path);
    std::optional<FastSheetHandler> handler;
    if (args.scan_sheet_data) {
        // The budget as it stands, for a second reading when the scanner hands over.
        const CellBudget before = budget;
        handler.emplace(args, budget);
        handler->part_bytes = part_bytes;
        bool scanned = false;
        try {
            scanned = scan_worksheet_member(archive, args.sheet_path, *handler);
        } catch (...) {
            ++detail::sheet_data_roads().scanned;
            rethrow_with_sheet_location(args.name, handler->place());
        }
        if (scanned) {
            ++detail::sheet_data_roads().scanned;
        } else {
            ++detail::sheet_data_roads().handed_over;
            handler.reset();
            budget = before;
        }
    } else {
        ++detail::sheet_data_roads().expat;
    }
    if (!handler) {
        // Inflated straight into the parser: the part is never held whole in memory. A
        // part holding an inline string longer than a cell holds is read again, passing
        // over the rest of such strings by their raw bytes, as the scanner passes over
        // them; where those bytes hold anything unusual, Expat passes over them at its
        // own speed.
        const CellBudget before = budget;
        const auto fresh = [&](bool hand_back) {
            handler.reset();
            budget = before;
            handler.emplace(args, budget);
            handler->part_bytes = part_bytes;
            handler->hand_back_at_cut = hand_back;
        };
        try {
            fresh(true);
            bool read = false;
            try {
                stream_xml_member(archive, args.sheet_path, *handler);
                read = true;
            } catch (const TextNeedsPassingOver&) {
            }
            if (!read) {
                fresh(false);
                read = stream_xml_member_passing_over(archive, args.sheet_path, *handler);
            }
            if (!read) {
                fresh(false);
                stream_xml_member(archive, args.sheet_path, *handler);
            }
        } catch (...) {
            rethrow_with_sheet_location(args.name, handler ? handler->place() : QString());
        }
    }
    try {
        return finish_fast_sheet_grid(*handler, args, budget);
    } catch (...) {
        rethrow_with_sheet_location(args.name, QString());
    }
}

detail::SheetDataRoads& detail::sheet_data_roads()
{
    thread_local SheetDataRoads roads;
    return roads;
}

namespace {

SheetGrid finish_fast_sheet_grid(FastSheetHandler& handler, const FastSheetArguments& args, CellBudget& budget)
{
    const auto [dim_row, dim_col] = declared_extent(handler.calculated_dimension);
    std::vector<MergedCellRange> merged;
    merged.reserve(handler.merge_refs.size());
    QStringList merge_warnings;
    for (const QString& ref : handler.merge_refs) {
        if (!merged_range_in_sheet(ref)) {
            merge_warnings.append(merged_range_left_out(ref));
            continue;
        }
        merged.push_back(_merged_range_from_reference(ref));
    }

    std::int64_t observed_row = handler.observed_max_row;
    std::int64_t observed_col = handler.observed_max_column;
    for (const MergedCellRange& range : merged) {
        observed_row = std::max(observed_row, range.max_row);
        observed_col = std::max(observed_col, range.max_column);
    }
    // The used range is reported as found; only stored cells and expanded merge
    // positions count against the limit, so the work follows what the file holds.
    const std::int64_t max_row = std::max(dim_row, observed_row);
    const std::int64_t max_column = std::max(dim_col, observed_col);

    // Row-major order, a later cell replacing an earlier one at the same position.
    std::vector<WorkbookCell> cells = std::move(handler.cells);
    auto less = [](const WorkbookCell& a, const WorkbookCell& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    };
    bool strictly_sorted = true;
    for (std::size_t i = 1; i < cells.size() && strictly_sorted; ++i) strictly_sorted = less(cells[i - 1], cells[i]);
    if (!strictly_sorted) {
        std::stable_sort(cells.begin(), cells.end(), less);
        std::vector<WorkbookCell> unique;
        unique.reserve(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && !less(cells[i], cells[i + 1])) {  // a later one follows
                if (i == 0 || less(cells[i - 1], cells[i]))
                    handler.doubts.add_repeated_position(cells[i].row(), cells[i].column());
                continue;
            }
            unique.push_back(std::move(cells[i]));
        }
        cells = std::move(unique);
    }

    // Merged ranges: name the covering range on stored cells, then fill empty positions.
    // Every position of every range is paid for before anything is expanded, so
    // overlapping or huge ranges cannot make the work grow past the budget.
    std::int64_t merged_positions = 0;
    for (const MergedCellRange& r : merged) {
        const std::int64_t area = std::max<std::int64_t>(r.max_row - r.min_row + 1, 0)
                                  * std::max<std::int64_t>(r.max_column - r.min_column + 1, 0);
        merged_positions = std::min(merged_positions + area, budget.limit() + 1);
    }
    if (!budget.take(merged_positions))
        throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(args.name, budget.limit()));
    if (!merged.empty()) {
        std::int64_t box_min_row = std::numeric_limits<std::int64_t>::max(), box_max_row = 0;
        std::int64_t box_min_col = std::numeric_limits<std::int64_t>::max(), box_max_col = 0;
        for (const MergedCellRange& r : merged) {
            box_min_row = std::min(box_min_row, r.min_row);
            box_max_row = std::max(box_max_row, r.max_row);
            box_min_col = std::min(box_min_col, r.min_column);
            box_max_col = std::max(box_max_col, r.max_column);
        }
        for (WorkbookCell& cell : cells) {
            if (cell.row() < box_min_row || cell.row() > box_max_row || cell.column() < box_min_col
                || cell.column() > box_max_col)
                continue;
            const MergedCellRange* range = _merged_range_at(merged, cell.row(), cell.column());
            if (range == nullptr) continue;
            WorkbookCellFields f = cell.fields();
            f.merged_range = range->reference;
            f.is_merged_anchor = f.coordinate == range->anchor_coordinate();
            cell = WorkbookCell(std::move(f));
        }
        auto has_cell = [&](std::int64_t row, std::int64_t column) {
            return std::binary_search(cells.begin(), cells.end(), WorkbookCell::plain(row, column, {}, QString(), QString(), 0, false),
                                      less);
        };
        std::vector<WorkbookCell> placeholders;
        std::set<std::pair<std::int64_t, std::int64_t>> placed;
        for (const MergedCellRange& range : merged) {
            for (std::int64_t row = range.min_row; row <= range.max_row; ++row) {
                for (std::int64_t column = range.min_column; column <= range.max_column; ++column) {
                    if (has_cell(row, column) || !placed.emplace(row, column).second) continue;
                    WorkbookCellFields f;
                    f.row = row;
                    f.column = column;
                    f.coordinate = _column_name(column) + QString::number(row);
                    f.data_type = QStringLiteral("n");
                    f.number_format = general_format();
                    f.merged_range = range.reference;
                    placeholders.emplace_back(std::move(f));
                }
            }
        }
        if (!placeholders.empty()) {
            std::sort(placeholders.begin(), placeholders.end(), less);
            std::vector<WorkbookCell> all;
            all.reserve(cells.size() + placeholders.size());
            std::merge(std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()),
                       std::make_move_iterator(placeholders.begin()), std::make_move_iterator(placeholders.end()),
                       std::back_inserter(all), less);
            cells = std::move(all);
        }
    }

    // Hidden columns: ranges clipped to the worksheet and joined before they are
    // expanded, so the work follows the worksheet's width, not the ranges' total length.
    std::vector<std::pair<std::int64_t, std::int64_t>> hidden_spans;
    for (const auto& spec : handler.hidden_cols) {
        const std::int64_t first = spec.min ? parse_workbook_integer(*spec.min) : 1;
        const std::int64_t last = spec.max ? parse_workbook_integer(*spec.max) : first;
        const std::int64_t from = std::max<std::int64_t>(first, 1);
        const std::int64_t to = std::min<std::int64_t>(last, MAX_WORKSHEET_COLUMNS);
        if (from <= to) hidden_spans.emplace_back(from, to);
    }
    std::sort(hidden_spans.begin(), hidden_spans.end());
    std::vector<std::int64_t> hidden_columns;
    for (const auto& [from, to] : hidden_spans) {
        const std::int64_t start = hidden_columns.empty() ? from : std::max(from, hidden_columns.back() + 1);
        for (std::int64_t c = start; c <= to; ++c) hidden_columns.push_back(c);
    }
    std::vector<std::int64_t> hidden_rows = handler.hidden_rows;
    std::sort(hidden_rows.begin(), hidden_rows.end());
    hidden_rows.erase(std::unique(hidden_rows.begin(), hidden_rows.end()), hidden_rows.end());

    SheetGridFields fields;
    fields.name = args.name;
    fields.state = args.state;
    fields.max_row = max_row;
    fields.max_column = max_column;
    fields.calculated_dimension = handler.calculated_dimension;
    fields.cells = std::move(cells);
    fields.merged_ranges = std::move(merged);
    fields.hidden_rows = std::move(hidden_rows);
    fields.hidden_columns = std::move(hidden_columns);
    fields.freeze_panes = handler.freeze_panes;
    fields.auto_filter_reference = handler.auto_filter_reference;
    if (args.styles != nullptr && !args.styles->warning().isEmpty()) fields.warnings.append(args.styles->warning());
    fields.warnings += handler.doubts.warnings() + merge_warnings;
    return SheetGrid(std::move(fields));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Fast workbook reader

namespace {
WorkbookGrid read_fast(const QString& path, std::int64_t max_grid_cells, bool scan_sheet_data);
}

WorkbookGrid read_workbook_grid_fast(const QString& path, std::int64_t max_grid_cells)
{
    return read_fast(path, max_grid_cells, true);
}

WorkbookGrid detail::read_workbook_grid_fast_expat(const QString& path, std::int64_t max_grid_cells)
{
    return read_fast(path, max_grid_cells, false);
}

namespace {

WorkbookGrid read_fast(const QString& path, std::int64_t max_grid_cells, bool scan_sheet_data)
{
    const QString source_format = check_workbook_path(path, max_grid_cells);
    const QString file_name = QFileInfo(path).fileName();
    try {
        ZipPackage archive(path);
        const WorkbookPackageMap map = read_workbook_package_map(archive);
        const XmlElement* workbook = map.workbook.get();

        const std::vector<QString> shared_strings =
            _fast_shared_strings(archive, map.shared_strings_part, max_grid_cells);
        StyleIndexRule styles;
        const std::vector<QString> number_formats = _fast_number_formats(archive, map.styles_part, styles);

        bool date_1904 = false;
        if (const XmlElement* pr = workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
            date_1904 = workbook_uses_1904(pr->attribute(u"date1904"));

        struct SheetRecord {
            QString name, state, part;
            std::int64_t entry_index;  // position among all sheet entries, skipped ones included
        };
        std::vector<SheetRecord> records;
        for (const WorkbookSheetEntry& entry : map.sheets)
            records.push_back(SheetRecord{entry.label(), entry.state.value_or(QStringLiteral("visible")), entry.part,
                                          entry.entry_index});

        {
            QStringList stored;
            for (const SheetRecord& record : records) stored.append(record.name);
            const QStringList names = unique_sheet_names(stored);
            for (std::size_t i = 0; i < records.size(); ++i) records[i].name = names[static_cast<qsizetype>(i)];
        }

        CellBudget budget(max_grid_cells);
        std::vector<SheetGrid> sheets;
        for (const SheetRecord& record : records) {
            sheets.push_back(_read_fast_sheet_grid(archive, FastSheetArguments{.sheet_path = record.part,
                                                                               .name = record.name,
                                                                               .state = record.state,
                                                                               .shared_strings = &shared_strings,
                                                                               .number_formats = &number_formats,
                                                                               .styles = &styles,
                                                                               .date_1904 = date_1904,
                                                                               .max_grid_cells = max_grid_cells,
                                                                               .budget = &budget,
                                                                               .scan_sheet_data = scan_sheet_data}));
        }

        // The active tab counts every sheet entry; skipped entries are taken out so
        // that the index names the same worksheet among those read.
        std::int64_t active_tab = 0;
        const std::vector<const XmlElement*> views = workbook->nested(MAIN_NS_UTF8, u"bookViews", u"workbookView");
        if (!views.empty()) {
            const QString* tab = views.front()->attribute(u"activeTab");
            active_tab = tab != nullptr ? parse_workbook_integer(*tab) : 0;
        }
        std::int64_t active_sheet_index = 0;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].entry_index == active_tab) active_sheet_index = static_cast<std::int64_t>(i);

        QStringList defined_names;
        for (const XmlElement* defined : workbook->nested(MAIN_NS_UTF8, u"definedNames", u"definedName")) {
            const QString* name = defined->attribute(u"name");
            if (name != nullptr && !name->isEmpty()) defined_names.append(*name);
        }
        std::stable_sort(defined_names.begin(), defined_names.end(),
                         [](const QString& a, const QString& b) { return code_point_less(a, b); });

        WorkbookGrid grid;
        grid.source_path = normal_path_text(path);
        grid.source_format = source_format;
        grid.sheets = std::move(sheets);
        grid.active_sheet_index = active_sheet_index;
        grid.date_epoch = date_1904 ? QStringLiteral("1904-01-01") : QStringLiteral("1899-12-30");
        grid.defined_names = std::move(defined_names);
        grid.warnings = map.warnings;
        return grid;
    } catch (...) {
        rethrow_as_workbook_error(file_name);
    }
}

}  // namespace

namespace {

// Plain ASCII numbers take the short road through from_chars.
std::optional<double> fast_number(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && ptr == last) return value;
    return std::nullopt;
}

}  // namespace

WorkbookScalar _fast_cell_scalar(const FastCellInput& cell, const std::vector<QString>& shared_strings, bool is_date,
                                 bool date_1904, bool* date_out_of_range)
{
    const QString& type = cell.data_type;
    if (type == u"inlineStr") {
        if (cell.inline_text != nullptr) return *cell.inline_text;
        // Without a text of its own, what its <v> holds.
        return cell.value_text.value_or(QString());
    }
    if (!cell.value_text) return std::monostate{};
    const QString& text = *cell.value_text;
    if (type == u"s") {
        return shared_string_at(shared_strings, parse_workbook_integer(text));
    }
    if (type == u"b") {
        const QByteArray bytes = text.toUtf8();
        if (std::optional<bool> truth = boolean_cell_value(std::string_view(bytes.constData(), bytes.size())))
            return *truth;
        return text;
    }
    if (type == u"e" || type == u"str") return text;
    if (type == u"d") {
        if (std::optional<WorkbookDateTime> dt = parse_iso_datetime(text)) return *dt;
        return text;
    }
    std::optional<double> number;
    if (text.size() < 64) {
        char buffer[64];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            buffer[i] = static_cast<char>(u);
        }
        if (ascii) number = fast_number(std::string_view(buffer, static_cast<std::size_t>(text.size())));
    }
    if (!number) {
        // Spelled as every reader reads a number cell: no digits grouped by underscores.
        NumberTextOptions options;
        options.allow_underscores = false;
        number = parse_number_text(text, options);
    }
    if (!number) return text;
    return number_or_date(*number, is_date, date_1904, date_out_of_range);
}

}  // namespace varonite
