#include "data_io/workbook_grid.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/package_reader.h"
#include "data_io/workbook_object_model.h"
#include "data_io/workbook_rules.h"
#include "platform/memory_allocator.h"

#include <QChar>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <tuple>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <mutex>

namespace varonite {

namespace detail {
const QString MAIN_NS = QString::fromUtf8(MAIN_NS_UTF8.data(), static_cast<qsizetype>(MAIN_NS_UTF8.size()));
const QString REL_NS = QString::fromUtf8(REL_NS_UTF8.data(), static_cast<qsizetype>(REL_NS_UTF8.size()));
const QString PACKAGE_REL_NS =
    QString::fromUtf8(PACKAGE_REL_NS_UTF8.data(), static_cast<qsizetype>(PACKAGE_REL_NS_UTF8.size()));
}  // namespace detail

const QStringList& supported_workbook_suffixes()
{
    static const QStringList suffixes{QStringLiteral(".xlsx"), QStringLiteral(".xlsm")};
    return suffixes;
}

const std::unordered_map<int, QString>& builtin_number_formats()
{
    static const std::unordered_map<int, QString> formats{
        {0, QStringLiteral("General")},     {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},    {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},      {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},   {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},     {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")}, {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},    {22, QStringLiteral("m/d/yy h:mm")},
        {45, QStringLiteral("mm:ss")},      {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},     {49, QStringLiteral("@")},
    };
    return formats;
}

namespace {

const QString& general_format()
{
    static const QString general = QStringLiteral("General");
    return general;
}

QString two_digits(std::int64_t v) { return QString::number(v).rightJustified(2, u'0'); }

QString time_text(std::int64_t microsecond_of_day)
{
    const std::int64_t seconds = microsecond_of_day / 1000000;
    const std::int64_t micros = microsecond_of_day % 1000000;
    QString out = two_digits(seconds / 3600) + u':' + two_digits(seconds / 60 % 60) + u':' + two_digits(seconds % 60);
    if (micros != 0) out += u'.' + QString::number(micros).rightJustified(6, u'0');
    return out;
}

QString date_text(const QDate& date)
{
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + two_digits(date.month()) + u'-'
           + two_digits(date.day());
}

bool is_letter(QChar c) { return c.isLetter(); }

}  // namespace

QString scalar_text(const WorkbookScalar& value)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& text) const { return text; }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const { return repr_double(v); }
        QString operator()(bool v) const { return bool_text(v); }
        QString operator()(const QDate& d) const { return date_text(d); }
        QString operator()(const WorkbookDateTime& dt) const
        {
            return date_text(dt.date) + u' ' + time_text(dt.microsecond_of_day);
        }
        QString operator()(const WorkbookTime& t) const { return time_text(t.microsecond_of_day); }
    };
    return std::visit(Visitor{}, value);
}

QString grouped_digits(std::int64_t value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}

std::int64_t parse_workbook_integer(QStringView text)
{
    bool overflow = false;
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_non_finite = false;
    const std::optional<long long> value = parse_integer_text(text, &overflow, options);
    if (overflow)
        throw InvalidValueError(QStringLiteral("Integer value too large: ") + quoted_text(text.toString()));
    if (!value)
        throw InvalidValueError(QStringLiteral("invalid literal for int() with base 10: ")
                                + quoted_text(text.toString()));
    return *value;
}

[[noreturn]] void rethrow_as_workbook_error(const QString& file_name)
{
    const QString lead = QStringLiteral("Could not read workbook ") + quoted_text(file_name) + QStringLiteral(": ");
    try {
        throw;
    } catch (const WorkbookGridError&) {
        throw;
    } catch (const VaroniteError& error) {
        std::throw_with_nested(WorkbookGridError(lead + error.message()));
    } catch (const std::bad_alloc&) {
        throw WorkbookGridError(lead + QStringLiteral("not enough memory to read it. Close other programs, or save "
                                                      "the data you need in a smaller workbook, and try again."));
    } catch (const std::length_error&) {
        throw WorkbookGridError(lead + QStringLiteral("it holds more data than can be read."));
    }
}

[[noreturn]] void rethrow_with_sheet_location(const QString& sheet_name, const QString& place)
{
    const QString where = QStringLiteral("worksheet ") + quoted_text(sheet_name)
                          + (place.isEmpty() ? QString() : QStringLiteral(", ") + place) + QStringLiteral(": ");
    try {
        throw;
    } catch (const WorkbookGridError&) {
        throw;
    } catch (const VaroniteError& error) {
        std::throw_with_nested(InvalidValueError(where + error.message()));
    }
}

const QString& shared_string_at(const std::vector<QString>& strings, std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(strings.size()))
        throw InvalidValueError(QStringLiteral("shared string %1 is named, but the workbook's table of shared strings "
                                               "holds %2; the file is damaged")
                                    .arg(index)
                                    .arg(strings.size()));
    return strings[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------
// Column letters


QString _column_name(std::int64_t column)
{
    if (column < 1) throw InvalidValueError(QStringLiteral("Excel column indexes are one-based."));
    QString letters;
    std::uint64_t number = static_cast<std::uint64_t>(column);
    while (number != 0) {
        const std::uint64_t remainder = (number - 1) % 26;
        number = (number - 1) / 26;
        letters.prepend(QChar(static_cast<char16_t>(u'A' + remainder)));
    }
    return letters;
}

std::int64_t _column_index(const QString& name)
{
    const QString cleaned = trim_text(name).toUpper();
    auto invalid = [&]() {
        return InvalidValueError(QStringLiteral("Invalid Excel column name ") + quoted_text(name) + u'.');
    };
    if (cleaned.isEmpty()) throw invalid();
    std::int64_t value = 0;
    for (QChar c : cleaned) {
        if (c < u'A' || c > u'Z') throw invalid();
        // Names of more than 13 letters cannot be counted in 64 bits; no workbook has them.
        if (value > (std::numeric_limits<std::int64_t>::max() - 26) / 26)
            throw InvalidValueError(QStringLiteral("Excel column name ") + quoted_text(name)
                                    + QStringLiteral(" is too long."));
        value = value * 26 + (c.unicode() - 64);
    }
    return value;
}

QString MergedCellRange::anchor_coordinate() const { return _column_name(min_column) + QString::number(min_row); }

bool number_format_uses_percentage(const std::optional<QString>& number_format)
{
    if (!number_format || number_format->isEmpty()) return false;
    bool quoted = false;
    bool escaped = false;
    for (QChar c : *number_format) {
        if (escaped) {
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'%' && !quoted) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------
// WorkbookCell

namespace {

// Many cells share a handful of data types and number formats; a bounded pool keeps
// one copy of each for the whole program, numbered so that a cell holds two bytes.
constexpr std::size_t INTERNED_TEXT_LIMIT = 4096;

struct InternPool {
    std::mutex mutex;
    std::unordered_map<QString, std::uint16_t> numbers;
    // Never moved or shrunk: cells and callers keep pointers into it. Slot 0 is the
    // empty text.
    QString* texts = new QString[INTERNED_TEXT_LIMIT + 1];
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

const QString* WorkbookCell::interned_texts() { return intern_pool().texts; }

std::uint16_t WorkbookCell::interned_number(const QString* text)
{
    const QString* first = intern_pool().texts;
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    const auto end = reinterpret_cast<std::uintptr_t>(first + INTERNED_TEXT_LIMIT + 1);
    if (text == nullptr || at < begin || at >= end) return IN_EXTRA;
    return static_cast<std::uint16_t>(text - first);
}

const QString* WorkbookCell::intern_text(const QString& text)
{
    InternPool& pool = intern_pool();
    if (text.isEmpty()) return pool.texts;
    const std::lock_guard<std::mutex> lock(pool.mutex);
    auto it = pool.numbers.find(text);
    if (it != pool.numbers.end()) return pool.texts + it->second;
    if (pool.count > INTERNED_TEXT_LIMIT) return nullptr;
    const auto number = static_cast<std::uint16_t>(pool.count++);
    pool.texts[number] = text;
    pool.numbers.emplace(text, number);
    return pool.texts + number;
}

namespace {
// A date with time of day packs into 64 bits as microseconds since the start of the
// Julian day count, for days up to this bound (far beyond the year 9999).
constexpr std::int64_t MICROSECONDS_PER_DAY = 86400000000LL;
constexpr std::int64_t PACKED_DAY_LIMIT = std::numeric_limits<std::int64_t>::max() / MICROSECONDS_PER_DAY;
}  // namespace

void WorkbookCell::retain() const noexcept
{
    if (_kind == Kind::text) _value.text->ref.ref();
    else if (_kind == Kind::extra) _value.extra->ref.ref();
}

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
    retain();
}

WorkbookCell::WorkbookCell(WorkbookCell&& other) noexcept
    : _row(other._row), _column(other._column), _value(other._value), _data_type(other._data_type),
      _number_format(other._number_format), _style_id(other._style_id), _kind(other._kind), _is_date(other._is_date),
      _is_merged_anchor(other._is_merged_anchor), _wide(other._wide)
{
    other._kind = Kind::none;
    other._value.whole = 0;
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
        return WorkbookDateTime{QDate::fromJulianDay(_value.whole / MICROSECONDS_PER_DAY),
                                _value.whole % MICROSECONDS_PER_DAY, std::nullopt};
    case Kind::time: return WorkbookTime{_value.whole};
    case Kind::extra: return _value.extra->raw_value;
    }
    return {};
}

WorkbookCell::Extra& WorkbookCell::extra()
{
    if (_kind == Kind::extra) return *_value.extra;
    auto* made = new Extra;
    made->ref.ref();
    made->raw_value = raw_value();
    release();
    _value.extra = made;
    _kind = Kind::extra;
    return *made;
}

void WorkbookCell::set_value(WorkbookScalar value)
{
    if (_kind == Kind::extra) {
        _value.extra->raw_value = std::move(value);
        return;
    }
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
        _value.whole = date->toJulianDay();
        _kind = Kind::date;
    } else if (auto* time = std::get_if<WorkbookTime>(&value)) {
        _value.whole = time->microsecond_of_day;
        _kind = Kind::time;
    } else if (auto* date_time = std::get_if<WorkbookDateTime>(&value)) {
        const std::int64_t day = date_time->date.toJulianDay();
        const std::int64_t micro = date_time->microsecond_of_day;
        if (!date_time->utc_offset_seconds && date_time->date.isValid() && day >= 0 && day < PACKED_DAY_LIMIT
            && micro >= 0 && micro < MICROSECONDS_PER_DAY) {
            _value.whole = day * MICROSECONDS_PER_DAY + micro;
            _kind = Kind::date_time;
        } else {
            extra().raw_value = std::move(value);
        }
    }
}

void WorkbookCell::set_position(std::int64_t row, std::int64_t column, std::int64_t style_id)
{
    if (fits_32_bits(row) && fits_32_bits(column) && style_id >= 0 && style_id <= 0xffff) {
        _row = static_cast<std::int32_t>(row);
        _column = static_cast<std::int32_t>(column);
        _style_id = static_cast<std::uint16_t>(style_id);
        _wide = false;
        return;
    }
    Extra& e = extra();
    e.row = row;
    e.column = column;
    e.style_id = style_id;
    _wide = true;
}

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
    bool canonical = false;
    if (f.row >= 1 && f.column >= 1 && !f.coordinate.isEmpty()) {
        const QString letters = _column_name(f.column);
        const QString digits = QString::number(f.row);
        canonical = f.coordinate.size() == letters.size() + digits.size() && f.coordinate.startsWith(letters)
                    && f.coordinate.endsWith(digits);
    }
    const bool needs_extra = !canonical || f.formula || !is_none(f.cached_value) || f.merged_range || f.comment
                             || f.hyperlink;
    if (needs_extra) {
        Extra& extra = this->extra();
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
    if (cell._data_type == IN_EXTRA) cell.extra().data_type = *data_type;
    cell._number_format = number_format != nullptr ? interned_number(number_format) : 0;
    if (cell._number_format == IN_EXTRA) cell.extra().number_format = *number_format;
    return cell;
}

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

QString WorkbookCell::coordinate() const
{
    const Extra* e = extra_or_null();
    if (e && e->coordinate) return *e->coordinate;
    if (row() < 1 || column() < 1) return {};
    return _column_name(column()) + QString::number(row());
}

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
        row_major = in_range(cells[i]);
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

void SheetGrid::Data::build_lists() const
{
    std::call_once(lists_once, [this] {
        for (const WorkbookCell& c : fields.cells) {
            rows[c.row()].push_back(&c);
            columns[c.column()].push_back(&c);
        }
    });
}

const WorkbookCell* SheetGrid::cell(std::int64_t row, std::int64_t column) const
{
    if (row < 0 || column < 0 || row > 0xffffffffLL || column > 0xffffffffLL) return nullptr;
    const std::uint64_t key = position_key(row, column);
    if (_data->row_major) {
        const auto& cells = _data->fields.cells;
        auto it = std::lower_bound(cells.begin(), cells.end(), key, [](const WorkbookCell& c, std::uint64_t k) {
            return position_key(c.row(), c.column()) < k;
        });
        if (it == cells.end() || position_key(it->row(), it->column()) != key) return nullptr;
        return &*it;
    }
    const auto& index = _data->position_index;
    auto it = std::upper_bound(index.begin(), index.end(), std::make_pair(key, std::numeric_limits<std::uint32_t>::max()));
    if (it == index.begin()) return nullptr;
    --it;
    if (it->first != key) return nullptr;
    return &_data->fields.cells[it->second];
}

const WorkbookCell* SheetGrid::cell_by_coordinate(const QString& coordinate) const
{
    QString letters;
    QString digits;
    for (QChar c : coordinate) {
        if (is_letter(c))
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
    auto it = _data->rows.find(row);
    return it == _data->rows.end() ? empty_cell_list() : it->second;
}

const SheetGrid::CellList& SheetGrid::column_cells(std::int64_t column) const
{
    _data->build_lists();
    auto it = _data->columns.find(column);
    return it == _data->columns.end() ? empty_cell_list() : it->second;
}

bool SheetGrid::operator==(const SheetGrid& other) const
{
    if (_data == other._data) return true;
    const SheetGridFields& a = _data->fields;
    const SheetGridFields& b = other._data->fields;
    return a.name == b.name && a.state == b.state && a.max_row == b.max_row && a.max_column == b.max_column
           && a.calculated_dimension == b.calculated_dimension && a.cells == b.cells
           && a.merged_ranges == b.merged_ranges && a.hidden_rows == b.hidden_rows
           && a.hidden_columns == b.hidden_columns && a.freeze_panes == b.freeze_panes
           && a.auto_filter_reference == b.auto_filter_reference;
}

const SheetGrid* WorkbookGrid::active_sheet() const
{
    if (active_sheet_index < 0 || active_sheet_index >= static_cast<std::int64_t>(sheets.size())) return nullptr;
    return &sheets[static_cast<std::size_t>(active_sheet_index)];
}

const SheetGrid* WorkbookGrid::sheet(const QString& name) const
{
    for (const SheetGrid& s : sheets)
        if (s.name() == name) return &s;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Cell values and dates

bool _number_format_is_date(const std::optional<QString>& number_format)
{
    return number_format && number_format_is_date(*number_format);
}

std::optional<WorkbookScalar> serial_to_date(double serial, bool date_1904)
{
    const std::optional<SerialDateTime> parts = serial_date_time(serial, date_1904);
    if (!parts) return std::nullopt;
    if (parts->microsecond_of_day == 0) return WorkbookScalar(parts->date);
    return WorkbookScalar(WorkbookDateTime{parts->date, parts->microsecond_of_day, std::nullopt});
}

std::optional<WorkbookDateTime> parse_iso_datetime(QStringView text)
{
    auto digits = [&](qsizetype pos, qsizetype count, int& out) -> bool {
        if (pos + count > text.size()) return false;
        int v = 0;
        for (qsizetype i = pos; i < pos + count; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        out = v;
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != u'-' || !digits(5, 2, month) || text[7] != u'-'
        || !digits(8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1) return std::nullopt;
    WorkbookDateTime result{date, 0, std::nullopt};
    if (text.size() == 10) return result;
    // One separator character, then hours and minutes at least.
    qsizetype pos = 11;
    int hour = 0, minute = 0, second = 0;
    if (!digits(pos, 2, hour)) return std::nullopt;
    pos += 2;
    if (pos < text.size() && text[pos] == u':') ++pos;
    else return std::nullopt;
    if (!digits(pos, 2, minute)) return std::nullopt;
    pos += 2;
    std::int64_t micros = 0;
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        if (!digits(pos, 2, second)) return std::nullopt;
        pos += 2;
        if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
            ++pos;
            qsizetype count = 0;
            std::int64_t fraction = 0;
            while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                if (count < 6) fraction = fraction * 10 + (text[pos].unicode() - u'0');
                ++count;
                ++pos;
            }
            if (count == 0) return std::nullopt;
            for (qsizetype i = count; i < 6; ++i) fraction *= 10;
            micros = fraction;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    result.microsecond_of_day = ((hour * 60LL + minute) * 60 + second) * 1000000 + micros;
    if (pos == text.size()) return result;
    if (text[pos] == u'Z' && pos + 1 == text.size()) {
        result.utc_offset_seconds = 0;
        return result;
    }
    if (text[pos] == u'+' || text[pos] == u'-') {
        const int sign = text[pos] == u'-' ? -1 : 1;
        int oh = 0, om = 0;
        ++pos;
        if (!digits(pos, 2, oh)) return std::nullopt;
        pos += 2;
        if (pos < text.size() && text[pos] == u':') ++pos;
        if (pos < text.size()) {
            if (!digits(pos, 2, om)) return std::nullopt;
            pos += 2;
        }
        if (pos != text.size() || oh > 23 || om > 59) return std::nullopt;
        result.utc_offset_seconds = sign * (oh * 3600 + om * 60);
        return result;
    }
    return std::nullopt;
}

namespace {

// A whole number when the value is finite and integral and fits 64 bits.
WorkbookScalar number_scalar(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return WorkbookScalar(static_cast<std::int64_t>(value));
    return WorkbookScalar(value);
}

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

WorkbookScalar number_or_date(double number, bool is_date, bool date_1904, bool* date_out_of_range)
{
    if (is_date) {
        if (std::optional<WorkbookScalar> date = serial_to_date(number, date_1904)) return *date;
        if (date_out_of_range != nullptr) *date_out_of_range = true;
    }
    return number_scalar(number);
}

}  // namespace

WorkbookScalar _fast_cell_scalar(const FastCellInput& cell, const std::vector<QString>& shared_strings, bool is_date,
                                 bool date_1904, bool* date_out_of_range)
{
    const QString& type = cell.data_type;
    if (type == u"inlineStr") return cell.inline_text != nullptr ? *cell.inline_text : QString();
    if (!cell.value_text) return std::monostate{};
    const QString& text = *cell.value_text;
    if (type == u"s") {
        return shared_string_at(shared_strings, parse_workbook_integer(text));
    }
    if (type == u"b") return text == u"1";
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
    if (!number) number = parse_number_text(text);
    if (!number) return text;
    return number_or_date(*number, is_date, date_1904, date_out_of_range);
}

// ---------------------------------------------------------------------------------
// Shared reader pieces

QString workbook_too_large_message(const QString& sheet_name, std::int64_t max_row, std::int64_t max_column,
                                   std::int64_t max_grid_cells)
{
    return QStringLiteral("Worksheet ") + quoted_text(sheet_name) + QStringLiteral(" reports a used range of ")
           + grouped_digits(max_row) + QStringLiteral(" rows x ") + grouped_digits(max_column)
           + QStringLiteral(" columns (") + grouped_digits(max_row * max_column)
           + QStringLiteral(" cells), exceeding the safe analysis limit of ") + grouped_digits(max_grid_cells)
           + u'.';
}

QString workbook_cells_exhausted_message(const QString& sheet_name, std::int64_t limit)
{
    return QStringLiteral("The workbook holds more than ") + grouped_digits(limit)
           + QStringLiteral(" cells in all (the limit was reached in worksheet ") + quoted_text(sheet_name)
           + QStringLiteral("), exceeding the safe analysis limit of ") + grouped_digits(limit)
           + QStringLiteral(". Save the data you need in a smaller workbook and import that.");
}

namespace {

QString path_suffix(const QString& path)
{
    const QString file_name = QFileInfo(path).fileName();
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot <= 0 || dot == file_name.size() - 1) return {};
    return file_name.mid(dot);
}

QString normal_path_text(const QString& path)
{
    // The platform's normal form of the path as given: repeated separators and "."
    // segments go, nothing is made absolute.
    const bool absolute = path.startsWith(u'/');
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (part != u".") parts.append(part);
    QString out = parts.join(u'/');
    if (absolute) out.prepend(u'/');
    if (out.isEmpty()) out = QStringLiteral(".");
    return out;
}

}  // namespace

QString check_workbook_path(const QString& path, std::int64_t max_grid_cells)
{
    const QString suffix = path_suffix(path);
    if (!supported_workbook_suffixes().contains(suffix.toLower()))
        throw WorkbookGridError(QStringLiteral("Unsupported workbook format ") + quoted_text(suffix)
                                + QStringLiteral("; expected .xlsx or .xlsm."));
    if (max_grid_cells <= 0) throw InvalidValueError(QStringLiteral("max_grid_cells must be positive."));
    return suffix.toLower().mid(1);
}

QString _relationship_target(const QString& source_path, const QString& target)
{
    if (target.startsWith(u'/')) {
        qsizetype i = 0;
        while (i < target.size() && target[i] == u'/') ++i;
        return target.mid(i);
    }
    const qsizetype slash = source_path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : source_path.left(slash);
    const QString joined = folder.isEmpty() ? target : folder + u'/' + target;
    const bool absolute = joined.startsWith(u'/');
    QStringList parts;
    for (const QString& part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty() && parts.last() != u"..") {
                parts.removeLast();
                continue;
            }
            if (absolute) continue;
        }
        parts.append(part);
    }
    QString out = parts.join(u'/');
    if (absolute) out.prepend(u'/');
    return out.isEmpty() ? QStringLiteral(".") : out;
}

void refuse_sheet_outside_package(const QString& sheet_name, const QString& part)
{
    if (part == u".." || part.startsWith(QStringLiteral("../")))
        throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(sheet_name)
                                + QStringLiteral(" points outside the workbook package (") + quoted_text(part)
                                + QStringLiteral("); the file is no complete workbook"));
}

namespace {

void split_letters_digits(QStringView text, QString& letters, QString& digits)
{
    for (QChar c : text) {
        if (c.isLetter())
            letters.append(c);
        else if (c.isDigit())
            digits.append(c);
    }
}

std::int64_t bounded_row(std::int64_t row)
{
    if (row > MAX_WORKSHEET_ROWS)
        throw InvalidValueError(QStringLiteral("Row number %1 lies beyond the last worksheet row %2")
                                    .arg(row)
                                    .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
    return row;
}

std::int64_t bounded_column(std::int64_t column)
{
    if (column > MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(QStringLiteral("Column number %1 lies beyond the last worksheet column %2")
                                    .arg(column)
                                    .arg(grouped_digits(MAX_WORKSHEET_COLUMNS)));
    return column;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> _dimension_extent(const QString& reference)
{
    QString text = reference.isEmpty() ? QStringLiteral("A1") : reference;
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) text = text.mid(colon + 1);
    text.remove(u'$');
    QString letters, digits;
    split_letters_digits(text, letters, digits);
    std::int64_t row = digits.isEmpty() ? 1 : parse_workbook_integer(digits);
    if (row < 1) row = 1;
    const std::int64_t column = letters.isEmpty() ? 1 : _column_index(letters);
    return {bounded_row(row), bounded_column(column)};
}

MergedCellRange _merged_range_from_reference(const QString& reference)
{
    QString text = reference;
    text.remove(u'$');
    const QStringList parts = text.split(u':');
    QString start_letters, start_digits, end_letters, end_digits;
    split_letters_digits(parts.first(), start_letters, start_digits);
    split_letters_digits(parts.last(), end_letters, end_digits);
    MergedCellRange range;
    range.reference = reference;
    range.min_row = bounded_row(parse_workbook_integer(start_digits));
    range.min_column = bounded_column(_column_index(start_letters));
    range.max_row = bounded_row(parse_workbook_integer(end_digits));
    range.max_column = bounded_column(_column_index(end_letters));
    return range;
}

const MergedCellRange* _merged_range_at(const std::vector<MergedCellRange>& ranges, std::int64_t row,
                                        std::int64_t column)
{
    for (const MergedCellRange& range : ranges)
        if (range.contains(row, column)) return &range;
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Fast reader: shared strings and number formats

namespace {

// Shared strings are streamed: a large table of texts never becomes a tree.
class SharedStringsHandler final : public XmlStreamHandler {
public:
    SharedStringsHandler(const QString& part, std::int64_t max_strings) : _part(part), _max_strings(max_strings) {}

    std::vector<QString> strings;

    void start_element(std::string_view ns, std::string_view local, const char**) override
    {
        ++_depth;
        if (ns != MAIN_NS_UTF8) return;
        if (_depth == 2 && local == "si") {
            _in_item = true;
            _item.clear();
        } else if (_in_item && local == "t") {
            _in_t = true;
            _t_has_child = false;
            _t_depth = _depth;
        } else if (_in_t) {
            _t_has_child = true;
        }
    }
    void end_element(std::string_view ns, std::string_view local) override
    {
        if (_in_t && _depth == _t_depth) _in_t = false;
        if (_depth == 2 && _in_item && ns == MAIN_NS_UTF8 && local == "si") {
            if (static_cast<std::int64_t>(strings.size()) >= _max_strings)
                throw InvalidValueError(too_many_shared_strings_message(_part, _max_strings));
            _bytes += static_cast<std::int64_t>(_item.size());
            strings.push_back(decode_escaped_characters(QString::fromUtf8(_item.data(), static_cast<qsizetype>(_item.size()))));
            _in_item = false;
        }
        --_depth;
    }
    void character_data(std::string_view data) override
    {
        if (!_in_t || _t_has_child) return;
        if (_bytes + static_cast<std::int64_t>(_item.size() + data.size()) > MAX_SHARED_STRING_BYTES)
            throw InvalidValueError(too_much_shared_text_message(_part));
        _item.append(data);
    }

private:
    QString _part;
    std::int64_t _max_strings;
    std::int64_t _bytes = 0;  // of the strings taken so far
    int _depth = 0;
    bool _in_item = false;
    bool _in_t = false;
    bool _t_has_child = false;
    int _t_depth = 0;
    std::string _item;
};

}  // namespace

QString _shared_strings_part(const XmlElement& workbook_rels, const QString& workbook_part)
{
    for (const XmlElement* rel : workbook_rels.children_named(PACKAGE_REL_NS_UTF8, u"Relationship"))
        if (rel->attribute_or(u"Type", QString()).endsWith(QStringLiteral("/sharedStrings")))
            return _relationship_target(workbook_part, rel->attribute_or(u"Target", QString()));
    return {};
}

QString too_many_shared_strings_message(const QString& part, std::int64_t max_strings)
{
    return part + QStringLiteral(" holds more than %1 shared strings, more than the workbook may have cells")
                      .arg(grouped_digits(max_strings));
}

QString too_much_shared_text_message(const QString& part)
{
    return part + QStringLiteral(" holds more than %1 bytes of shared text").arg(grouped_digits(MAX_SHARED_STRING_BYTES));
}

std::vector<QString> _fast_shared_strings(ZipPackage& archive, const QString& part, std::int64_t max_strings)
{
    if (part.isEmpty() || !archive.has_member(part)) return {};
    SharedStringsHandler handler(part, max_strings);
    stream_xml_member(archive, part, handler);
    return std::move(handler.strings);
}

std::vector<QString> _fast_number_formats(ZipPackage& archive)
{
    const QString part = QStringLiteral("xl/styles.xml");
    if (!archive.has_member(part)) return {general_format()};
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(part), part);
    std::unordered_map<std::int64_t, QString> custom;
    for (const XmlElement* fmt : root->nested(MAIN_NS_UTF8, u"numFmts", u"numFmt")) {
        const QString* id = fmt->attribute(u"numFmtId");
        if (id == nullptr) continue;
        custom[parse_workbook_integer(*id)] = fmt->attribute_or(u"formatCode", general_format());
    }
    const XmlElement* cell_xfs = root->first_child(MAIN_NS_UTF8, u"cellXfs");
    if (cell_xfs == nullptr) return {general_format()};
    std::vector<QString> formats;
    for (const XmlElement* xf : cell_xfs->children_named(MAIN_NS_UTF8, u"xf")) {
        const QString* id_text = xf->attribute(u"numFmtId");
        const std::int64_t id = (id_text == nullptr || id_text->isEmpty()) ? 0 : parse_workbook_integer(*id_text);
        if (auto it = custom.find(id); it != custom.end()) {
            formats.push_back(it->second);
        } else if (auto b = builtin_number_formats().find(static_cast<int>(id));
                   id >= 0 && id <= 1000 && b != builtin_number_formats().end()) {
            formats.push_back(b->second);
        } else {
            formats.push_back(general_format());
        }
    }
    if (formats.empty()) formats.push_back(general_format());
    return formats;
}

// ---------------------------------------------------------------------------------
// Fast worksheet parser

namespace {

// Streams one worksheet part: cells are built as their elements close, so memory
// follows the cells kept, not the size of the part.
class FastSheetHandler final : public XmlStreamHandler {
public:
    std::int64_t part_bytes = 0;

    FastSheetHandler(const FastSheetArguments& args, CellBudget& budget) : _args(args), _budget(&budget)
    {
        const auto& formats = *args.number_formats;
        _format_is_date.reserve(formats.size());
        for (const QString& f : formats) {
            _format_is_date.push_back(_number_format_is_date(f));
            _format_is_duration.push_back(number_format_is_duration(f));
            _interned_formats.push_back(WorkbookCell::intern_text(f));
        }
    }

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

    void start_element(std::string_view ns, std::string_view local, const char** attrs) override
    {
        const bool main = is_main_ns(ns);
        const int depth = static_cast<int>(_stack.size());  // depth of the new element's parent
        const Kind parent = _stack.empty() ? Kind::Other : _stack.back();
        Kind kind = Kind::Other;
        if (depth == 0) {
            kind = Kind::Root;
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
                std::tie(dimension_max_row, dimension_max_column) = _dimension_extent(calculated_dimension);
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
            } else if (_in_cell && local == "t") {
                kind = Kind::InlineT;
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

    void end_element(std::string_view, std::string_view) override
    {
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
            break;
        default:
            break;
        }
    }

    void character_data(std::string_view data) override
    {
        if (_stack.empty()) return;
        const Kind kind = _stack.back();
        if ((kind == Kind::Formula || kind == Kind::Value) && !_text_closed) {
            _text.append(data);
            _text_seen = true;
        } else if (kind == Kind::InlineT && !_inline_closed) {
            _inline.append(data);
        }
    }

    // Where the reading stands, for messages: "cell B2", "row 7" or nothing.
    QString place() const
    {
        if (_cell_in_row) return QStringLiteral("cell ") + QString::fromStdString(_coordinate_utf8);
        if (_row > 0) return QStringLiteral("row %1").arg(_row);
        return {};
    }

private:
    enum class Kind : unsigned char { Other, Root, MergeCells, SheetData, Row, Cell, Formula, Value, InlineT, Cols,
                                      SheetViews, SheetView };

    Kind start_row(const char** attrs)
    {
        // A row without "r" is the one after the previous row element, as the format
        // allows; a stated number must name a worksheet row.
        const char* r = find_plain_attribute(attrs, "r");
        std::int64_t number = _row + 1;
        if (r != nullptr && *r != '\0') number = integer_of(r);
        if (number < 1)
            throw InvalidValueError(QStringLiteral("row number %1 lies outside the worksheet (rows 1 to %2)")
                                        .arg(number)
                                        .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
        _row = bounded_row(number);
        _column = 0;
        _cell_in_row = false;
        const char* hidden = find_plain_attribute(attrs, "hidden");
        if (hidden != nullptr) {
            const std::string_view h(hidden);
            if (h == "1" || h == "true" || h == "True") hidden_rows.push_back(_row);
        }
        return Kind::Row;
    }

    static std::int64_t integer_of(const char* text)
    {
        const std::string_view view(text);
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
        if (ec == std::errc() && ptr == view.data() + view.size() && !view.empty()) return value;
        return parse_workbook_integer(QString::fromUtf8(text));
    }

    Kind start_cell(const char** attrs)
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
            _column = bounded_column(_column + 1);
            char buffer[32];
            _coordinate_utf8.assign(buffer, canonical_coordinate(buffer, sizeof buffer, _row, _column));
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
            column = _column_index(letters);
        }
        _column = bounded_column(column);
        _coordinate_canonical = is_canonical(r, r_length, _row, _column);
        return start_cell_body(s, t);
    }

    Kind start_cell_body(const char* s, const char* t)
    {
        _style = (s == nullptr || *s == '\0') ? 0 : integer_of(s);
        const std::string_view type_view = t == nullptr ? std::string_view("n") : std::string_view(t);
        const auto& type = intern_type(type_view);
        _type = &type.second;
        _interned_type = type.interned;
        _plain_number_type = type.plain_number;
        _shared_string_type = type_view == "s";
        _in_cell = true;
        _cell_has_f = _cell_has_v = false;
        _formula_has_text = _value_has_text = false;
        _inline.clear();
        return Kind::Cell;
    }

    // Writes the A1 form of a position (column letters, then the row) and returns its
    // length; 0 when it does not fit.
    static std::size_t canonical_coordinate(char* buffer, std::size_t size, std::int64_t row, std::int64_t column)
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

    static bool is_canonical(const char* r, std::size_t r_length, std::int64_t row, std::int64_t column)
    {
        char buffer[32];
        const std::size_t length = canonical_coordinate(buffer, sizeof buffer, row, column);
        return length != 0 && r_length == length && std::memcmp(r, buffer, length) == 0;
    }

    void reserve_cells(std::int64_t count)
    {
        const std::int64_t wanted = std::min(count, _args.max_grid_cells);
        if (wanted > 0 && static_cast<std::size_t>(wanted) > cells.capacity()) {
            cells.reserve(static_cast<std::size_t>(wanted));
            // Millions of cells fill fresh memory; large pages spare most of its faults.
            advise_large_pages(cells.data(), cells.capacity() * sizeof(WorkbookCell));
        }
    }

    // Stops the read at the first cell past the limit: the worksheet alone holds more
    // cells than allowed, or the workbook's shared budget is spent.
    [[noreturn]] void refuse_cells() const
    {
        if (stored_cells > _args.max_grid_cells)
            throw WorkbookGridTooLargeError(workbook_too_large_message(
                _args.name, std::max(observed_max_row, dimension_max_row),
                std::max(observed_max_column, dimension_max_column), _args.max_grid_cells));
        throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(_args.name, _budget->limit()));
    }

    struct TypeText {
        std::string first;
        QString second;
        const QString* interned = nullptr;
        bool plain_number = false;  // read as a number straight from the bytes
    };

    const TypeText& intern_type(std::string_view type)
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

    void finish_cell()
    {
        _in_cell = false;
        if (_row > observed_max_row) observed_max_row = _row;
        if (_column > observed_max_column) observed_max_column = _column;
        ++stored_cells;
        if (stored_cells > _args.max_grid_cells || !_budget->take(1)) refuse_cells();

        const auto& formats = *_args.number_formats;
        const bool style_in_range = _style >= 0 && _style < static_cast<std::int64_t>(formats.size());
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
                cells.push_back(WorkbookCell::plain_sharing_value(source, _row, _column, _interned_type, interned_format,
                                                                  _style, false));
                return;
            }
        }
        if (!done) {
            FastCellInput input;
            input.data_type = *_type;
            QString inline_text;
            if (*_type == u"inlineStr") {
                inline_text = decode_escaped_characters(QString::fromUtf8(_inline.data(), static_cast<qsizetype>(_inline.size())));
                input.inline_text = &inline_text;
            }
            if (_cell_has_v && _value_has_text)
                input.value_text = QString::fromUtf8(_value_text.data(), static_cast<qsizetype>(_value_text.size()));
            value = _fast_cell_scalar(input, *_args.shared_strings, is_date && !duration, _args.date_1904, &out_of_range);
        }
        if (duration) value = duration_of(std::move(value), &out_of_range);
        if (out_of_range) is_date = false;

        if (!_cell_has_f && _coordinate_canonical) {
            const QString* interned_format =
                style_in_range ? _interned_formats[static_cast<std::size_t>(_style)] : WorkbookCell::intern_text(number_format);
            // A full pool interns nothing: those cells keep their own copies.
            if (_interned_type != nullptr && interned_format != nullptr)
                cells.push_back(WorkbookCell::plain_interned(_row, _column, std::move(value), _interned_type,
                                                             interned_format, _style, is_date));
            else
                cells.push_back(WorkbookCell::plain(_row, _column, std::move(value), *_type, number_format, _style, is_date));
            return;
        }
        WorkbookCellFields f;
        f.row = _row;
        f.column = _column;
        f.coordinate = QString::fromUtf8(_coordinate_utf8.data(), static_cast<qsizetype>(_coordinate_utf8.size()));
        f.number_format = number_format;
        f.style_id = _style;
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

    WorkbookScalar duration_of(WorkbookScalar value, bool* out_of_range) const
    {
        double number = 0.0;
        if (const auto* i = std::get_if<std::int64_t>(&value)) number = static_cast<double>(*i);
        else if (const auto* d = std::get_if<double>(&value)) number = *d;
        else return value;
        if (std::optional<WorkbookScalar> span = object_model_serial(number, _args.date_1904, true)) return *span;
        *out_of_range = true;
        return value;
    }

    static const QString& formula_type()
    {
        static const QString f = QStringLiteral("f");
        return f;
    }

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
    std::int64_t _column = 0;
    std::int64_t _style = 0;
    const QString* _type = nullptr;
    std::string _coordinate_utf8;
    bool _in_cell = false;
    bool _cell_in_row = false;  // a cell of the current row has begun: messages name it
    bool _coordinate_canonical = false;
    bool _plain_number_type = false;
    bool _shared_string_type = false;
    // One cell per shared-string entry used so far, whose text the cells using it share.
    std::vector<WorkbookCell> _shared_string_cells;
    bool _cell_has_f = false;
    bool _cell_has_v = false;
    bool _formula_has_text = false;
    bool _value_has_text = false;
    bool _text_seen = false;
    bool _text_closed = false;
    bool _inline_closed = false;
    std::string _text;
    std::string _formula_text;
    std::string _value_text;
    std::string _inline;
};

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
        handler.emplace(args, budget);
        // Inflated straight into the parser: the part is never held whole in memory.
        handler->part_bytes = part_bytes;
        try {
            stream_xml_member(archive, args.sheet_path, *handler);
        } catch (...) {
            rethrow_with_sheet_location(args.name, handler->place());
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
    const auto [dim_row, dim_col] = _dimension_extent(handler.calculated_dimension);
    std::vector<MergedCellRange> merged;
    merged.reserve(handler.merge_refs.size());
    for (const QString& ref : handler.merge_refs) merged.push_back(_merged_range_from_reference(ref));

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
            if (i + 1 < cells.size() && !less(cells[i], cells[i + 1])) continue;  // a later one follows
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
        const QString workbook_part = QStringLiteral("xl/workbook.xml");
        const QString rels_part = QStringLiteral("xl/_rels/workbook.xml.rels");
        const std::unique_ptr<XmlElement> workbook = parse_xml_part(archive.read(workbook_part), workbook_part);
        const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(rels_part), rels_part);

        // Chart sheets hold no cells: like the full reader, the grid leaves them out
        // (they still count as sheet entries for the active tab).
        std::unordered_map<QString, QString> targets_by_id;
        for (const XmlElement* rel : rels->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
            if (rel->attribute_or(u"Type", QString()).endsWith(QStringLiteral("/chartsheet"))) continue;
            targets_by_id[rel->attribute_or(u"Id", QString())] =
                _relationship_target(workbook_part, rel->attribute_or(u"Target", QString()));
        }

        const std::vector<QString> shared_strings =
            _fast_shared_strings(archive, _shared_strings_part(*rels, workbook_part), max_grid_cells);
        const std::vector<QString> number_formats = _fast_number_formats(archive);

        bool date_1904 = false;
        if (const XmlElement* pr = workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
            date_1904 = workbook_uses_1904(pr->attribute(u"date1904"));

        struct SheetRecord {
            QString name, state, part;
            std::int64_t entry_index;  // position among all sheet entries, skipped ones included
        };
        std::vector<SheetRecord> records;
        std::int64_t entry_index = 0;
        for (const XmlElement* sheet : workbook->nested(MAIN_NS_UTF8, u"sheets", u"sheet")) {
            const std::int64_t this_entry = entry_index++;
            const QString* rel_id = sheet->attribute(u"id", detail::REL_NS);
            const QString id = rel_id != nullptr ? *rel_id : QString();
            auto it = targets_by_id.find(id);
            const QString part = it != targets_by_id.end() ? it->second : QString();
            if (part.isEmpty()) continue;
            const QString* name = sheet->attribute(u"name");
            refuse_sheet_outside_package(name != nullptr ? *name : id, part);
            records.push_back(SheetRecord{name != nullptr ? *name : id,
                                          sheet->attribute_or(u"state", QStringLiteral("visible")), part,
                                          this_entry});
        }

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
        return grid;
    } catch (...) {
        rethrow_as_workbook_error(file_name);
    }
}

}  // namespace

}  // namespace varonite
