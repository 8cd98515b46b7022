// The workbook's cells, held compactly (interned texts, packed dates), and the sheet
// and workbook grids that look them up by position.

#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_grid_detail.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

namespace varonite {

using detail::MICROS_PER_DAY;

// ---------------------------------------------------------------------------------
// WorkbookCell

namespace {

// Many cells share a handful of data types and number formats; a bounded pool keeps
// one copy of each for the whole program, numbered so that a cell holds two bytes.
constexpr std::size_t INTERNED_TEXT_LIMIT = 4096;

// Both `numbers` and `count` change only under the mutex. A slot of `texts` is written once,
// before its number is handed out, and stays as it is from then on, so a cell can read its text by
// number without taking the lock.
struct InternPool {
    std::mutex mutex;
    // Finds the slot of a text already held. The empty text is not in here, because intern_text
    // answers for it before looking.
    std::unordered_map<QString, std::uint16_t> numbers;
    // Never moved or shrunk: cells and callers keep pointers into it. Slot 0 is the
    // empty text.
    QString* texts = new QString[INTERNED_TEXT_LIMIT + 1];
    // The next free slot, starting at 1 because slot 0 is taken by the empty text.
    std::size_t count = 1;
};

InternPool& intern_pool()
{
    static InternPool* pool = new InternPool;  // lives to the end, as the cells pointing into it may
    return *pool;
}

bool fits_32_bits(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// Millions of cells are stored one after another: their size is their memory.
static_assert(sizeof(WorkbookCell) <= 24, "WorkbookCell grew");

// A cell's two-byte number is an index from this address, which stays the same for the whole run.
const QString* WorkbookCell::interned_texts() { return intern_pool().texts; }

// Turns a pointer into the pool back into its slot number. Null and any pointer from elsewhere
// give IN_EXTRA, which tells the caller to keep a copy of the text in the cell's Extra. The
// addresses are compared as integers because C++ leaves the ordering of pointers into different
// arrays unspecified.
std::uint16_t WorkbookCell::interned_number(const QString* text)
{
    const QString* first = intern_pool().texts;
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    const auto end = reinterpret_cast<std::uintptr_t>(first + INTERNED_TEXT_LIMIT + 1);
    if (text == nullptr || at < begin || at >= end) return IN_EXTRA;
    // The difference counts whole QStrings, so texts + 3 gives 3. The highest slot is 4096, which
    // fits 16 bits.
    return static_cast<std::uint16_t>(text - first);
}

// Returns the pool's one copy of the text, adding it when it is new. The result is null only for a
// new text once the pool is full; texts already held are still found then.
const QString* WorkbookCell::intern_text(const QString& text)
{
    InternPool& pool = intern_pool();
    if (text.isEmpty()) return pool.texts;
    const std::lock_guard<std::mutex> lock(pool.mutex);
    auto it = pool.numbers.find(text);
    if (it != pool.numbers.end()) return pool.texts + it->second;
    // With 4096 texts in slots 1 to 4096, count stands at 4097 and the next new text is turned
    // away.
    if (pool.count > INTERNED_TEXT_LIMIT) return nullptr;
    const auto number = static_cast<std::uint16_t>(pool.count++);
    pool.texts[number] = text;
    pool.numbers.emplace(text, number);
    return pool.texts + number;
}

namespace {
// A date with time of day packs into 64 bits as microseconds since the start of the
// Julian day count, for days up to this bound (far beyond the year 9999).
constexpr std::int64_t PACKED_DAY_LIMIT = std::numeric_limits<std::int64_t>::max() / MICROS_PER_DAY;
}  // namespace

// Adds this cell as a holder of its Text or Extra; the other kinds keep their value in the cell
// itself and need no count. It must follow any plain copy of `_value` and `_kind` from another
// cell, or two cells would release a record counted once.
void WorkbookCell::retain() const noexcept
{
    if (_kind == Kind::text) _value.text->ref.ref();
    else if (_kind == Kind::extra) _value.extra->ref.ref();
}

// Drops this cell's hold on its Text or Extra and deletes the record when no holder is left. The
// cell ends with no value, so a second call does nothing. Position, style, texts and flags are
// left alone.
void WorkbookCell::release() noexcept
{
    if (_kind == Kind::text) {
        if (!_value.text->ref.deref()) delete _value.text;
    } else if (_kind == Kind::extra) {
        if (!_value.extra->ref.deref()) delete _value.extra;
    }
    _kind = Kind::none;
    _value.whole = 0;
}

WorkbookCell::WorkbookCell(const WorkbookCell& other) noexcept
    : _row(other._row), _column(other._column), _value(other._value), _data_type(other._data_type),
      _number_format(other._number_format), _style_id(other._style_id), _kind(other._kind), _is_date(other._is_date),
      _is_merged_anchor(other._is_merged_anchor), _wide(other._wide)
{
    // The member list copied only the pointer, so the two cells now share one record and it needs
    // one more count.
    retain();
}

WorkbookCell::WorkbookCell(WorkbookCell&& other) noexcept
    : _row(other._row), _column(other._column), _value(other._value), _data_type(other._data_type),
      _number_format(other._number_format), _style_id(other._style_id), _kind(other._kind), _is_date(other._is_date),
      _is_merged_anchor(other._is_merged_anchor), _wide(other._wide)
{
    // The record changes hands without its count being touched, so the source must forget it;
    // otherwise its destructor would release what this cell now holds.
    other._kind = Kind::none;
    other._value.whole = 0;
    // These three can refer to the Extra just given away: `_wide` says the position is there, and
    // a text number may be IN_EXTRA. Resetting them keeps the emptied source from looking into a
    // record it no longer has.
    other._wide = false;
    other._data_type = 0;
    other._number_format = 0;
}

WorkbookCell& WorkbookCell::operator=(const WorkbookCell& other) noexcept
{
    // A copy then a move: the shared text or side record is taken before this cell
    // lets go of its own, and the field list is written once, in the move.
    if (this != &other) *this = WorkbookCell(other);
    return *this;
}

WorkbookCell& WorkbookCell::operator=(WorkbookCell&& other) noexcept
{
    // On self-assignment, release() would throw away the very value about to be taken.
    if (this != &other) {
        release();
        _row = other._row;
        _column = other._column;
        _value = other._value;
        _data_type = other._data_type;
        _number_format = other._number_format;
        _style_id = other._style_id;
        _kind = other._kind;
        _is_date = other._is_date;
        _is_merged_anchor = other._is_merged_anchor;
        _wide = other._wide;
        other._kind = Kind::none;
        other._value.whole = 0;
        other._wide = false;
        other._data_type = 0;
        other._number_format = 0;
    }
    return *this;
}

WorkbookCell::~WorkbookCell() { release(); }

// Rebuilds the full scalar from the packed form that set_value chose. The two must agree on what
// `_value` holds for each kind.
WorkbookScalar WorkbookCell::raw_value() const
{
    switch (_kind) {
    case Kind::none: return {};
    case Kind::text: return _value.text->text;
    case Kind::whole: return _value.whole;
    case Kind::real: return _value.real;
    case Kind::boolean: return _value.whole != 0;
    case Kind::date: return QDate::fromJulianDay(_value.whole);
    case Kind::date_time:
        // Undoes day * MICROS_PER_DAY + micro: day 2451545 with 5 microseconds gives back 2451545
        // from the division and 5 from the remainder. The packed number is never negative, so both
        // come out exact. There is no offset to restore, because set_value sends a date-time with
        // an offset to the Extra.
        return WorkbookDateTime{QDate::fromJulianDay(_value.whole / MICROS_PER_DAY),
                                _value.whole % MICROS_PER_DAY, std::nullopt};
    case Kind::time: return WorkbookTime{_value.whole};
    case Kind::extra: return _value.extra->raw_value;
    }
    return {};
}

// Gives the cell a side record, moving its present value into it, or returns the one it has. An
// existing record is returned without asking whether other cells hold it, so a write through it
// shows in all of them. The callers here use it on a cell still being built.
WorkbookCell::Extra& WorkbookCell::extra()
{
    if (_kind == Kind::extra) return *_value.extra;
    auto* made = new Extra;
    made->ref.ref();
    // Read before release(), which may delete the Text this value comes from.
    made->raw_value = raw_value();
    release();
    _value.extra = made;
    _kind = Kind::extra;
    return *made;
}

void WorkbookCell::set_value(WorkbookScalar value)
{
    // A cell with an Extra stays that way, since its formula, position or texts may live there;
    // only the value in it is replaced.
    if (_kind == Kind::extra) {
        _value.extra->raw_value = std::move(value);
        return;
    }
    // Leaves the kind at none, which is also the result for an empty scalar, as it matches no
    // branch below.
    release();
    if (auto* text = std::get_if<QString>(&value)) {
        auto* made = new Text;
        made->ref.ref();
        made->text = std::move(*text);
        _value.text = made;
        _kind = Kind::text;
    } else if (auto* whole = std::get_if<std::int64_t>(&value)) {
        _value.whole = *whole;
        _kind = Kind::whole;
    } else if (auto* real = std::get_if<double>(&value)) {
        _value.real = *real;
        _kind = Kind::real;
    } else if (auto* boolean = std::get_if<bool>(&value)) {
        _value.whole = *boolean ? 1 : 0;
        _kind = Kind::boolean;
    } else if (auto* date = std::get_if<QDate>(&value)) {
        // A null QDate survives the trip: its Julian day lies outside Qt's valid range, and
        // fromJulianDay makes a null date of it again.
        _value.whole = date->toJulianDay();
        _kind = Kind::date;
    } else if (auto* time = std::get_if<WorkbookTime>(&value)) {
        _value.whole = time->microsecond_of_day;
        _kind = Kind::time;
    } else if (auto* date_time = std::get_if<WorkbookDateTime>(&value)) {
        const std::int64_t day = date_time->date.toJulianDay();
        const std::int64_t micro = date_time->microsecond_of_day;
        // Packs only what raw_value can take apart again. An offset has no room in the 64 bits. A
        // negative day would break the division: day -1 with 5 microseconds would come back as day
        // 0 with a negative time. With day below PACKED_DAY_LIMIT and micro below one day, the sum
        // cannot overflow.
        if (!date_time->utc_offset_seconds && date_time->date.isValid() && day >= 0 && day < PACKED_DAY_LIMIT
            && micro >= 0 && micro < MICROS_PER_DAY) {
            _value.whole = day * MICROS_PER_DAY + micro;
            _kind = Kind::date_time;
        } else {
            // The cell has no value at this point, so extra() makes a record with an empty one,
            // which is then filled with the date-time unchanged.
            extra().raw_value = std::move(value);
        }
    }
}

void WorkbookCell::set_position(std::int64_t row, std::int64_t column, std::int64_t style_id)
{
    // The compact fields take 32-bit rows and columns and styles 0 to 65535.
    if (fits_32_bits(row) && fits_32_bits(column) && style_id >= 0 && style_id <= 0xffff) {
        _row = static_cast<std::int32_t>(row);
        _column = static_cast<std::int32_t>(column);
        _style_id = static_cast<std::uint16_t>(style_id);
        _wide = false;
        return;
    }
    // One number that does not fit sends all three to the Extra: row 5, column 2, style 70000 is
    // stored there whole. The compact fields keep their old contents, and `_wide` tells which set
    // counts.
    Extra& e = extra();
    e.row = row;
    e.column = column;
    e.style_id = style_id;
    _wide = true;
}

// Stores both texts as pool numbers. When the pool is full, intern_text returns null,
// interned_number turns that into IN_EXTRA, and the cell keeps its own copy. Making the Extra for
// that preserves the value already set.
void WorkbookCell::set_texts(const QString& data_type, const QString& number_format)
{
    _data_type = interned_number(intern_text(data_type));
    if (_data_type == IN_EXTRA) extra().data_type = data_type;
    _number_format = interned_number(intern_text(number_format));
    if (_number_format == IN_EXTRA) extra().number_format = number_format;
}

WorkbookCell::WorkbookCell(WorkbookCellFields f) : _is_date(f.is_date), _is_merged_anchor(f.is_merged_anchor)
{
    set_value(std::move(f.raw_value));
    // Canonical means the coordinate is just the column letters followed by the row number, so
    // coordinate() can rebuild it and nothing need be stored.
    bool canonical = false;
    if (f.row >= 1 && f.column >= 1 && !f.coordinate.isEmpty()) {
        const QString letters = _column_name(f.column);
        const QString digits = QString::number(f.row);
        // Equal length, the right start and the right end together prove equality without joining
        // the two parts: "AB12" has 2 + 2 characters, starts with "AB" and ends with "12". A form
        // such as "$A$1" or "a1" fails and is kept as written.
        canonical = f.coordinate.size() == letters.size() + digits.size() && f.coordinate.startsWith(letters)
                    && f.coordinate.endsWith(digits);
    }
    const bool needs_extra = !canonical || f.formula || !is_none(f.cached_value) || f.merged_range || f.comment
                             || f.hyperlink;
    if (needs_extra) {
        Extra& extra = this->extra();
        // An empty coordinate is stored too, so that coordinate() returns it empty instead of
        // building one from the position. When the coordinate is canonical this field stays unset.
        if (!canonical) extra.coordinate = std::move(f.coordinate);
        extra.formula = std::move(f.formula);
        extra.cached_value = std::move(f.cached_value);
        extra.merged_range = std::move(f.merged_range);
        extra.comment = std::move(f.comment);
        extra.hyperlink = std::move(f.hyperlink);
    }
    set_position(f.row, f.column, f.style_id);
    set_texts(f.data_type, f.number_format);
}

// Builds a cell that has a value, position, style and texts but no formula, comment or other
// extras. Its coordinate is the canonical one for the position, since none is stored.
WorkbookCell WorkbookCell::plain(std::int64_t row, std::int64_t column, WorkbookScalar raw_value,
                                 const QString& data_type, const QString& number_format, std::int64_t style_id,
                                 bool is_date)
{
    WorkbookCell cell;
    cell.set_value(std::move(raw_value));
    cell._is_date = is_date;
    cell.set_position(row, column, style_id);
    cell.set_texts(data_type, number_format);
    return cell;
}

// Like plain(), but for texts the caller has already interned, which saves a locked pool lookup
// for each cell.
WorkbookCell WorkbookCell::plain_interned(std::int64_t row, std::int64_t column, WorkbookScalar raw_value,
                                          const QString* data_type, const QString* number_format,
                                          std::int64_t style_id, bool is_date)
{
    WorkbookCell cell;
    cell.set_value(std::move(raw_value));
    cell._is_date = is_date;
    cell.set_position(row, column, style_id);
    // Null reads as the empty text; a pointer from outside the pool keeps its own copy.
    cell._data_type = data_type != nullptr ? interned_number(data_type) : 0;
    // IN_EXTRA cannot come from a null pointer here, since null was given number 0 above, so the
    // pointer can be read.
    if (cell._data_type == IN_EXTRA) cell.extra().data_type = *data_type;
    cell._number_format = number_format != nullptr ? interned_number(number_format) : 0;
    if (cell._number_format == IN_EXTRA) cell.extra().number_format = *number_format;
    return cell;
}

// Makes a cell at another position that shares the source's Text instead of copying it, so one
// string can serve many cells. Simple values are copied as they are.
WorkbookCell WorkbookCell::plain_sharing_value(const WorkbookCell& source, std::int64_t row, std::int64_t column,
                                               const QString* data_type, const QString* number_format,
                                               std::int64_t style_id, bool is_date)
{
    // A source with an Extra carries more than a value: its value alone is taken.
    if (source._kind == Kind::extra)
        return plain_interned(row, column, source.raw_value(), data_type, number_format, style_id, is_date);
    WorkbookCell cell;
    cell._value = source._value;
    cell._kind = source._kind;
    // Must come before set_position and the texts below: either may call extra(), which releases
    // the old value, and without a count of its own this cell would give up the source's.
    cell.retain();
    cell._is_date = is_date;
    cell.set_position(row, column, style_id);
    cell._data_type = data_type != nullptr ? interned_number(data_type) : 0;
    if (cell._data_type == IN_EXTRA) cell.extra().data_type = *data_type;
    cell._number_format = number_format != nullptr ? interned_number(number_format) : 0;
    if (cell._number_format == IN_EXTRA) cell.extra().number_format = *number_format;
    return cell;
}

namespace {
// The accessors return references, so a cell without an Extra needs an empty object that outlives
// the call.
const std::optional<QString>& no_text()
{
    static const std::optional<QString> none;
    return none;
}
const WorkbookScalar& no_value()
{
    static const WorkbookScalar none;
    return none;
}
}  // namespace

// A coordinate kept as written wins over the one built from the position. Otherwise row 12, column
// 28 gives "AB12", and a row or column below 1 gives an empty text.
QString WorkbookCell::coordinate() const
{
    const Extra* e = extra_or_null();
    if (e && e->coordinate) return *e->coordinate;
    if (row() < 1 || column() < 1) return {};
    return _column_name(column()) + QString::number(row());
}

// The reference points into the cell's Extra when it has one, so it must not be used after the
// cell is assigned to or destroyed.
const std::optional<QString>& WorkbookCell::formula() const
{
    const Extra* e = extra_or_null();
    return e ? e->formula : no_text();
}
const WorkbookScalar& WorkbookCell::cached_value() const
{
    const Extra* e = extra_or_null();
    return e ? e->cached_value : no_value();
}
const std::optional<QString>& WorkbookCell::merged_range() const
{
    const Extra* e = extra_or_null();
    return e ? e->merged_range : no_text();
}
const std::optional<QString>& WorkbookCell::comment() const
{
    const Extra* e = extra_or_null();
    return e ? e->comment : no_text();
}
const std::optional<QString>& WorkbookCell::hyperlink() const
{
    const Extra* e = extra_or_null();
    return e ? e->hyperlink : no_text();
}

bool WorkbookCell::uses_percentage_number_format() const { return number_format_uses_percentage(number_format()); }

// Unpacks the cell into a full record, with the coordinate spelled out. To change a finished cell,
// take its fields, edit them and build a new WorkbookCell, which packs them again and leaves cells
// sharing the old record untouched.
WorkbookCellFields WorkbookCell::fields() const
{
    return WorkbookCellFields{.row = row(),
                              .column = column(),
                              .coordinate = coordinate(),
                              .raw_value = raw_value(),
                              .data_type = data_type(),
                              .formula = formula(),
                              .cached_value = cached_value(),
                              .number_format = number_format(),
                              .style_id = style_id(),
                              .is_date = _is_date,
                              .merged_range = merged_range(),
                              .is_merged_anchor = _is_merged_anchor,
                              .comment = comment(),
                              .hyperlink = hyperlink()};
}

// Compares what the accessors report, not how it is stored, so a cell with an Extra equals one
// without when they read the same.
bool WorkbookCell::operator==(const WorkbookCell& o) const
{
    return row() == o.row() && column() == o.column() && coordinate() == o.coordinate() && raw_value() == o.raw_value()
           && data_type() == o.data_type() && formula() == o.formula() && cached_value() == o.cached_value()
           && number_format() == o.number_format() && style_id() == o.style_id() && _is_date == o._is_date
           && merged_range() == o.merged_range() && _is_merged_anchor == o._is_merged_anchor
           && comment() == o.comment() && hyperlink() == o.hyperlink();
}

// ---------------------------------------------------------------------------------
// SheetGrid

namespace {
// The row fills the upper 32 bits and the column the lower, so comparing keys orders cells by row,
// then column: row 2, column 3 gives 2 * 2^32 + 3. The column is cut to 32 unsigned bits first, so
// that a negative one cannot spill into the row's half.
std::uint64_t position_key(std::int64_t row, std::int64_t column)
{
    // Rows and columns are bounded far below 2^32 by the readers; hand-built records
    // with other values still map to distinct keys within that range.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32)
           | static_cast<std::uint32_t>(column);
}
const SheetGrid::CellList& empty_cell_list()
{
    static const SheetGrid::CellList empty;
    return empty;
}
}  // namespace

// Chooses how cell() will search. Cells already in strict row-major order are searched directly
// and need no index; any other order gets a sorted list of position keys and cell numbers.
SheetGrid::SheetGrid(SheetGridFields fields)
{
    auto data = std::make_shared<Data>();
    data->fields = std::move(fields);
    const auto& cells = data->fields.cells;
    auto in_range = [](const WorkbookCell& c) {
        return c.row() >= 0 && c.column() >= 0 && c.row() <= 0xffffffffLL && c.column() <= 0xffffffffLL;
    };
    bool row_major = cells.size() < 0xffffffffULL;
    for (std::size_t i = 0; i < cells.size() && row_major; ++i) {
        // Checked before the keys are compared, because a position outside 32 bits loses its upper
        // part in the key.
        row_major = in_range(cells[i]);
        // Strictly less, so two cells at one position also lead to the index, which knows which of
        // them came later.
        if (row_major && i > 0)
            row_major = position_key(cells[i - 1].row(), cells[i - 1].column()) < position_key(cells[i].row(), cells[i].column());
    }
    data->row_major = row_major;
    if (!row_major) {
        auto& index = data->position_index;
        index.reserve(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            index.emplace_back(position_key(cells[i].row(), cells[i].column()), static_cast<std::uint32_t>(i));
        // Sorting by position and then by cell order keeps the later cell last at each key.
        std::sort(index.begin(), index.end());
    }
    _data = std::move(data);
}

// Fills both maps on the first request for a row or column, and only once even when several
// threads ask together. The lists follow the order of `cells`, and cells repeated at one position
// are all listed, whereas cell() returns a single one.
void SheetGrid::Data::build_lists() const
{
    std::call_once(lists_once, [this] {
        for (const WorkbookCell& c : fields.cells) {
            rows[c.row()].push_back(&c);
            columns[c.column()].push_back(&c);
        }
    });
}

// Returns null when no cell stands there. The pointer leads into this grid's shared Data and is
// good only while some SheetGrid holds that Data.
const WorkbookCell* SheetGrid::cell(std::int64_t row, std::int64_t column) const
{
    // position_key would cut a larger number short: row 4294967296 would pass for row 0.
    if (row < 0 || column < 0 || row > 0xffffffffLL || column > 0xffffffffLL) return nullptr;
    const std::uint64_t key = position_key(row, column);
    if (_data->row_major) {
        const auto& cells = _data->fields.cells;
        auto it = std::lower_bound(cells.begin(), cells.end(), key, [](const WorkbookCell& c, std::uint64_t k) {
            return position_key(c.row(), c.column()) < k;
        });
        // lower_bound stops at the first cell not before the key, which may be a later position.
        if (it == cells.end() || position_key(it->row(), it->column()) != key) return nullptr;
        return &*it;
    }
    const auto& index = _data->position_index;
    // Searching with the largest cell number lands just past every entry of this key, so one step
    // back is the last cell given for the position. With cells 4 and 9 at the same place, the
    // answer is 9.
    auto it = std::upper_bound(index.begin(), index.end(), std::make_pair(key, std::numeric_limits<std::uint32_t>::max()));
    if (it == index.begin()) return nullptr;
    --it;
    // The step back may have reached a smaller key, when the position holds nothing.
    if (it->first != key) return nullptr;
    return &_data->fields.cells[it->second];
}

// Finds the first cell at or after column 0 of the row and asks whether it comes before the next
// row starts: for row 7, whether its key lies from 7 * 2^32 up to but not including 8 * 2^32. This
// needs one binary search and does not build the row lists.
bool SheetGrid::holds_cells_in_row(std::int64_t row) const
{
    if (row < 0 || row > 0xffffffffLL) return false;
    const std::uint64_t first = position_key(row, 0);
    const std::uint64_t past = position_key(row + 1, 0);
    if (_data->row_major) {
        const auto& cells = _data->fields.cells;
        auto it = std::lower_bound(cells.begin(), cells.end(), first, [](const WorkbookCell& c, std::uint64_t k) {
            return position_key(c.row(), c.column()) < k;
        });
        return it != cells.end() && position_key(it->row(), it->column()) < past;
    }
    const auto& index = _data->position_index;
    // Cell number 0 is the lowest, so no entry for column 0 of the row is passed by.
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(first, std::uint32_t{0}));
    return it != index.end() && it->first < past;
}

// Collects letters and digits wherever they stand and ignores other characters, so "$B$7" finds
// the same cell as "B7": row 7, column 2. Null when either part is missing.
const WorkbookCell* SheetGrid::cell_by_coordinate(const QString& coordinate) const
{
    QString letters;
    QString digits;
    for (QChar c : coordinate) {
        if (c.isLetter())
            letters.append(c);
        else if (c.isDigit())
            digits.append(c);
    }
    if (letters.isEmpty() || digits.isEmpty()) return nullptr;
    const std::int64_t column = _column_index(letters);
    const std::int64_t row = parse_workbook_integer(digits);
    return cell(row, column);
}

const MergedCellRange* SheetGrid::merged_range_at(std::int64_t row, std::int64_t column) const
{
    return _merged_range_at(_data->fields.merged_ranges, row, column);
}

const SheetGrid::CellList& SheetGrid::row_cells(std::int64_t row) const
{
    _data->build_lists();
    // find, not operator[], which would add an entry for an unknown row and change a map that
    // other threads may be reading.
    auto it = _data->rows.find(row);
    return it == _data->rows.end() ? empty_cell_list() : it->second;
}

// The first call here or to row_cells pays for building both maps; later calls only look up.
const SheetGrid::CellList& SheetGrid::column_cells(std::int64_t column) const
{
    _data->build_lists();
    auto it = _data->columns.find(column);
    return it == _data->columns.end() ? empty_cell_list() : it->second;
}

bool SheetGrid::operator==(const SheetGrid& other) const
{
    // Grids holding the same Data need no comparison. Otherwise the fields decide, with the cells
    // in their stored order; the index and the lists are left out because they are derived from
    // the cells.
    if (_data == other._data) return true;
    const SheetGridFields& a = _data->fields;
    const SheetGridFields& b = other._data->fields;
    return a.name == b.name && a.state == b.state && a.max_row == b.max_row && a.max_column == b.max_column
           && a.calculated_dimension == b.calculated_dimension && a.cells == b.cells
           && a.merged_ranges == b.merged_ranges && a.hidden_rows == b.hidden_rows
           && a.hidden_columns == b.hidden_columns && a.freeze_panes == b.freeze_panes
           && a.auto_filter_reference == b.auto_filter_reference && a.warnings == b.warnings;
}

const SheetGrid* WorkbookGrid::active_sheet() const
{
    // Also covers a workbook without sheets, where even index 0 names nothing.
    if (active_sheet_index < 0 || active_sheet_index >= static_cast<std::int64_t>(sheets.size())) return nullptr;
    return &sheets[static_cast<std::size_t>(active_sheet_index)];
}

// Returns the first sheet with exactly this name, case included, or null.
const SheetGrid* WorkbookGrid::sheet(const QString& name) const
{
    for (const SheetGrid& s : sheets)
        if (s.name() == name) return &s;
    return nullptr;
}

}  // namespace varonite
