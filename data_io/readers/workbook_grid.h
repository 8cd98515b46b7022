#pragma once
// The workbook grid: an Office Open XML workbook (".xlsx", ".xlsm") held in memory as
// immutable records of typed cells per worksheet, with formulas and their stored
// results, number formats and date flags, merged ranges, hidden rows and columns,
// frozen panes, the autofilter range, sheet states, defined names and the date system.
// The grid interprets no table: it knows nothing of headers, samples or chemistry.
//
// Two readers build it: read_workbook_grid_fast (workbook_fast_reader.h, the reader
// behind every Excel import) parses the package parts itself; read_workbook_grid
// (workbook_object_model.h) goes through a fuller object model and also fills comments
// and hyperlinks.
//
// Records are immutable. WorkbookCell and SheetGrid keep their data compact (a sheet
// may hold two million cells), so their fields are read through accessors of the
// same names.

#include "core/errors.h"

#include <QDate>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

namespace varonite {

class ZipPackage;
struct XmlElement;
class StyleIndexRule;

// ---------------------------------------------------------------------------------
// Values

// A date with time of day, to the microsecond, without time zone unless the stored
// ISO text carried a UTC offset (kept in seconds).
struct WorkbookDateTime {
    QDate date;
    std::int64_t microsecond_of_day = 0;
    std::optional<int> utc_offset_seconds;
    bool operator==(const WorkbookDateTime&) const = default;
};

// A time of day alone, to the microsecond.
struct WorkbookTime {
    std::int64_t microsecond_of_day = 0;
    bool operator==(const WorkbookTime&) const = default;
};

// The value of a cell: none, text, whole number, real number, boolean, calendar date,
// date with time, or time of day. Booleans are never whole numbers. Whole numbers
// beyond the 64-bit range are held as real numbers.
using WorkbookScalar =
    std::variant<std::monostate, QString, std::int64_t, double, bool, QDate, WorkbookDateTime, WorkbookTime>;

inline bool is_none(const WorkbookScalar& value) { return std::holds_alternative<std::monostate>(value); }
// Plain text form of a value, as headers, previews and messages write it: text
// unchanged, integers in digits, reals in their shortest round-trip form ("2019.0"),
// "True"/"False", dates as 2024-01-02, date-times as "2024-01-02 10:30:00[.ffffff]",
// times as "10:30:00[.ffffff]"; none gives the empty text.
QString scalar_text(const WorkbookScalar& value);

// ---------------------------------------------------------------------------------
// Constants

inline constexpr std::int64_t DEFAULT_MAX_GRID_CELLS = 2000000;
// The largest worksheet SpreadsheetML allows; readers refuse positions beyond it.
inline constexpr std::int64_t MAX_WORKSHEET_ROWS = 1048576;
inline constexpr std::int64_t MAX_WORKSHEET_COLUMNS = 16384;

// The cells one read may build across a whole workbook: every stored cell and every
// position a range expands to count, once per use (two sheet entries naming one part
// count its cells twice). Taking more than the limit leaves the budget exhausted.
class CellBudget {
public:
    explicit CellBudget(std::int64_t limit) : _left(limit), _limit(limit) {}
    // Takes `count` cells; false (and nothing taken) when fewer are left.
    bool take(std::int64_t count)
    {
        if (count < 0 || count > _left) return false;
        _left -= count;
        return true;
    }
    std::int64_t left() const { return _left; }
    std::int64_t limit() const { return _limit; }

private:
    std::int64_t _left;
    std::int64_t _limit;
};

// The refusal when a workbook needs more cells than its budget.
QString workbook_cells_exhausted_message(const QString& sheet_name, std::int64_t limit);

// ".xlsx" and ".xlsm".
const QStringList& supported_workbook_suffixes();
namespace detail {
// The SpreadsheetML namespaces as texts (transitional forms).
extern const QString MAIN_NS;
extern const QString REL_NS;
extern const QString PACKAGE_REL_NS;
}  // namespace detail
// Built-in number-format codes by id (20 entries).
const std::unordered_map<int, QString>& builtin_number_formats();

// ---------------------------------------------------------------------------------
// Records

struct MergedCellRange {
    QString reference;
    std::int64_t min_row = 0;
    std::int64_t min_column = 0;
    std::int64_t max_row = 0;
    std::int64_t max_column = 0;

    // A1 coordinate of the top-left cell; raises InvalidValueError for min_column < 1.
    QString anchor_coordinate() const;
    bool contains(std::int64_t row, std::int64_t column) const
    {
        return min_row <= row && row <= max_row && min_column <= column && column <= max_column;
    }
    bool operator==(const MergedCellRange&) const = default;
};

// What a reader passes to build one cell; designated initializers keep call sites clear.
struct WorkbookCellFields {
    std::int64_t row = 0;
    std::int64_t column = 0;
    QString coordinate;
    WorkbookScalar raw_value;
    QString data_type;
    std::optional<QString> formula;
    WorkbookScalar cached_value;
    QString number_format;
    std::int64_t style_id = 0;
    bool is_date = false;
    std::optional<QString> merged_range;
    bool is_merged_anchor = false;
    std::optional<QString> comment;
    std::optional<QString> hyperlink;
};

class WorkbookCell {
public:
    WorkbookCell() = default;
    explicit WorkbookCell(WorkbookCellFields fields);
    // A literal cell at its canonical A1 coordinate, without merged range, comment or
    // link: the common case, built without any per-cell allocation beyond its value.
    static WorkbookCell plain(std::int64_t row, std::int64_t column, WorkbookScalar raw_value,
                              const QString& data_type, const QString& number_format, std::int64_t style_id,
                              bool is_date);
    // The same with texts already interned (see intern_text), as a reader passes them
    // for millions of cells without looking them up again; a null pointer reads as the
    // empty text, so a caller whose text the pool refused uses plain instead.
    static WorkbookCell plain_interned(std::int64_t row, std::int64_t column, WorkbookScalar raw_value,
                                       const QString* data_type, const QString* number_format, std::int64_t style_id,
                                       bool is_date);
    // A plain cell at a new place holding the value of `source` (a cell made by
    // plain_interned), shared rather than copied: a reader gives every use of one
    // shared string the same text.
    static WorkbookCell plain_sharing_value(const WorkbookCell& source, std::int64_t row, std::int64_t column,
                                            const QString* data_type, const QString* number_format,
                                            std::int64_t style_id, bool is_date);
    // The program-wide copy of a short text that many cells share (data types, number
    // formats); it lives until the program ends. Null once the pool is full, so a file
    // with endless distinct formats cannot grow it without bound.
    static const QString* intern_text(const QString& text);

    std::int64_t row() const { return _wide ? wide_row() : _row; }
    std::int64_t column() const { return _wide ? wide_column() : _column; }
    // The coordinate as the reader took it (the canonical A1 form unless stored otherwise).
    QString coordinate() const;
    // Made from the compact form on each call: bind it to a local, not a reference kept
    // beyond the expression.
    WorkbookScalar raw_value() const;
    const QString& data_type() const { return _data_type == IN_EXTRA ? extra_or_null()->data_type : interned_texts()[_data_type]; }
    const std::optional<QString>& formula() const;
    const WorkbookScalar& cached_value() const;
    const QString& number_format() const
    {
        return _number_format == IN_EXTRA ? extra_or_null()->number_format : interned_texts()[_number_format];
    }
    std::int64_t style_id() const { return _wide ? wide_style_id() : _style_id; }
    bool is_date() const { return _is_date; }
    const std::optional<QString>& merged_range() const;
    bool is_merged_anchor() const { return _is_merged_anchor; }
    const std::optional<QString>& comment() const;
    const std::optional<QString>& hyperlink() const;

    // The stored result of a formula cell (none when the workbook stores none), else
    // the literal value.
    WorkbookScalar effective_value() const { return formula() ? cached_value() : raw_value(); }
    bool has_cached_formula_result() const { return formula().has_value() && !is_none(cached_value()); }
    bool uses_percentage_number_format() const;

    WorkbookCellFields fields() const;
    bool operator==(const WorkbookCell& other) const;

    WorkbookCell(const WorkbookCell& other) noexcept;
    WorkbookCell(WorkbookCell&& other) noexcept;
    WorkbookCell& operator=(const WorkbookCell& other) noexcept;
    WorkbookCell& operator=(WorkbookCell&& other) noexcept;
    ~WorkbookCell();

private:
    // The rarely set fields live apart, shared between copies, so that an ordinary
    // cell stays small: positions beyond 32 bits and style ids beyond 16, texts the
    // pool could not take, values with no compact form, formulas, merged ranges,
    // comments and links. A cell with an Extra keeps its value there too.
    struct Extra : QSharedData {
        WorkbookScalar raw_value;
        std::optional<QString> coordinate;  // set only when it differs from the A1 form
        std::optional<QString> formula;
        WorkbookScalar cached_value;
        std::optional<QString> merged_range;
        std::optional<QString> comment;
        std::optional<QString> hyperlink;
        QString data_type;
        QString number_format;
        std::int64_t row = 0;
        std::int64_t column = 0;
        std::int64_t style_id = 0;
    };
    // A text value, shared between copies of the cell.
    struct Text : QSharedData {
        QString text;
    };
    // What the eight value bytes hold.
    enum class Kind : std::uint8_t { none, text, whole, real, boolean, date, date_time, time, extra };
    // The interned texts by number, the empty text first; IN_EXTRA names the cell's own
    // copy in Extra, for a text the full pool could not take.
    static constexpr std::uint16_t IN_EXTRA = 0xffff;
    static const QString* interned_texts();
    static std::uint16_t interned_number(const QString* text);
    const Extra* extra_or_null() const { return _kind == Kind::extra ? _value.extra : nullptr; }
    std::int64_t wide_row() const { return _value.extra->row; }
    std::int64_t wide_column() const { return _value.extra->column; }
    std::int64_t wide_style_id() const { return _value.extra->style_id; }
    // The cell's Extra, made on first use; the value moves into it.
    Extra& extra();
    void set_value(WorkbookScalar value);
    void set_position(std::int64_t row, std::int64_t column, std::int64_t style_id);
    void set_texts(const QString& data_type, const QString& number_format);
    void retain() const noexcept;
    void release() noexcept;

    // 24 bytes: a sheet may hold millions of cells, and filling fresh memory costs
    // more than reading them. Numbers, booleans, dates and times sit in the value
    // bytes; a text points to its shared copy.
    std::int32_t _row = 0;
    std::int32_t _column = 0;
    union Value {
        std::int64_t whole;
        double real;
        Text* text;
        Extra* extra;
    } _value{0};
    // Numbers of interned texts, or IN_EXTRA for the copy in this cell's Extra.
    std::uint16_t _data_type = 0;
    std::uint16_t _number_format = 0;
    std::uint16_t _style_id = 0;
    Kind _kind = Kind::none;
    bool _is_date : 1 = false;
    bool _is_merged_anchor : 1 = false;
    bool _wide : 1 = false;  // row, column and style id live in Extra
};

struct SheetGridFields {
    QString name;
    QString state;
    std::int64_t max_row = 0;
    std::int64_t max_column = 0;
    QString calculated_dimension;
    std::vector<WorkbookCell> cells;
    std::vector<MergedCellRange> merged_ranges;
    std::vector<std::int64_t> hidden_rows;
    std::vector<std::int64_t> hidden_columns;
    std::optional<QString> freeze_panes;
    std::optional<QString> auto_filter_reference;
    // Doubtful cells the reader met and read as each line tells ("cell C2: ..."), in
    // the same words from every reader.
    QStringList warnings;
};

// One worksheet. Copies share the same immutable data. The position, row and column
// maps are built once on construction, following `cells` exactly (a later cell at a
// position hides an earlier one in `cell`; row and column lists keep both).
class SheetGrid {
public:
    using CellList = std::vector<const WorkbookCell*>;

    explicit SheetGrid(SheetGridFields fields);

    const QString& name() const { return _data->fields.name; }
    const QString& state() const { return _data->fields.state; }
    std::int64_t max_row() const { return _data->fields.max_row; }
    std::int64_t max_column() const { return _data->fields.max_column; }
    const QString& calculated_dimension() const { return _data->fields.calculated_dimension; }
    const std::vector<WorkbookCell>& cells() const { return _data->fields.cells; }
    const std::vector<MergedCellRange>& merged_ranges() const { return _data->fields.merged_ranges; }
    const std::vector<std::int64_t>& hidden_rows() const { return _data->fields.hidden_rows; }
    const std::vector<std::int64_t>& hidden_columns() const { return _data->fields.hidden_columns; }
    const std::optional<QString>& freeze_panes() const { return _data->fields.freeze_panes; }
    const std::optional<QString>& auto_filter_reference() const { return _data->fields.auto_filter_reference; }
    const QStringList& warnings() const { return _data->fields.warnings; }

    // Any state other than "visible" counts as hidden.
    bool is_hidden() const { return state() != QStringLiteral("visible"); }
    const WorkbookCell* cell(std::int64_t row, std::int64_t column) const;
    // Whether any cell stands in the row, its value empty or not: a search, not a list.
    bool holds_cells_in_row(std::int64_t row) const;
    // Letters and digits of the text, other characters dropped; "b$3" finds B3.
    // Raises InvalidValueError for letters outside A-Z and digits that are no integer.
    const WorkbookCell* cell_by_coordinate(const QString& coordinate) const;
    const MergedCellRange* merged_range_at(std::int64_t row, std::int64_t column) const;
    // The stored lists; empty for a row or column without cells.
    const CellList& row_cells(std::int64_t row) const;
    const CellList& column_cells(std::int64_t column) const;

    bool operator==(const SheetGrid& other) const;

private:
    struct Data {
        SheetGridFields fields;
        // Cells in strict row-major order (as the readers build them) are searched
        // directly; any other order gets a sorted position index.
        bool row_major = false;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> position_index;  // sorted by key
        // Row and column lists are built on first use, once, under the flag.
        mutable std::once_flag lists_once;
        mutable std::unordered_map<std::int64_t, CellList> rows;
        mutable std::unordered_map<std::int64_t, CellList> columns;
        void build_lists() const;
    };
    std::shared_ptr<const Data> _data;
};

struct WorkbookGrid {
    QString source_path;
    QString source_format;
    std::vector<SheetGrid> sheets;
    std::int64_t active_sheet_index = 0;
    QString date_epoch;
    QStringList defined_names;
    // One line per sheet entry the reader left out (naming the sheet and why), in the
    // same words from every reader.
    QStringList warnings;

    // The sheet at active_sheet_index when it lies within `sheets`, else nullptr.
    const SheetGrid* active_sheet() const;
    // The first sheet whose name equals `name` exactly.
    const SheetGrid* sheet(const QString& name) const;
    bool operator==(const WorkbookGrid&) const = default;
};

// ---------------------------------------------------------------------------------
// Component functions

// True when a "%" outside double-quoted literals (and not escaped by a backslash)
// occurs in the format code.
bool number_format_uses_percentage(const std::optional<QString>& number_format);
inline bool number_format_uses_percentage(const QString& number_format)
{
    return number_format_uses_percentage(std::optional<QString>(number_format));
}

// Inside a catch block: lets a WorkbookGridError through and turns the program's other
// errors and memory exhaustion into "Could not read workbook '<name>': <cause>".
[[noreturn]] void rethrow_as_workbook_error(const QString& file_name);
// Inside a catch block of one worksheet's read: lets WorkbookGridError through and
// gives the program's other errors the worksheet and, when known, the place in it
// ("worksheet 'Data', cell B2: cause"), so the file-level message names all three.
[[noreturn]] void rethrow_with_sheet_location(const QString& sheet_name, const QString& place);

// Column letters: 1 -> "A", 27 -> "AA", 16384 -> "XFD". Raises InvalidValueError
// "Excel column indexes are one-based." below 1.
QString _column_name(std::int64_t column);
// "A" -> 1, " ab " -> 28. Raises InvalidValueError "Invalid Excel column name 'A1'."
// for an empty name or a character outside A-Z after trimming and upper-casing, and
// for a name too long to be counted in 64 bits.
std::int64_t _column_index(const QString& name);

// Reads an ISO 8601 date or date-time; none when the text is no such value.
std::optional<WorkbookDateTime> parse_iso_datetime(QStringView text);

// Package path named by a relationship target of the part at `source_path`.
QString _relationship_target(const QString& source_path, const QString& target);
// The parts every reader finds alike, by the package's relationships rather than by
// fixed paths. The workbook part is the target of the package's officeDocument
// relationship (_rels/.rels); a package without one is read through the main part of
// its content types, and at last at xl/workbook.xml. A package naming no workbook part
// it holds is refused.
QString workbook_part_of(ZipPackage& archive);
// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relationships_part_of(const QString& part);
// Refuses a part whose root element is no SpreadsheetML element (an unknown
// namespace): what the file holds is then no workbook this program can read, and
// reading on would give an empty workbook without a word.
void refuse_foreign_root(std::string_view ns, const QString& part, bool worksheet);
void refuse_foreign_root(const QString& ns, const QString& part, bool worksheet);
// Every reader refuses a sheet whose part (a resolved relationship target) lies
// outside the package: InvalidValueError naming the sheet and the target.
void refuse_sheet_outside_package(const QString& sheet_name, const QString& part);
// Every reader refuses a worksheet entry whose part the package does not hold, in the
// same words, rather than read the workbook without that sheet.
void refuse_missing_sheet_part(const ZipPackage& archive, const QString& sheet_name, const QString& part);
// Last row and column of a dimension reference ("B3:D10" -> (10, 4)).
std::pair<std::int64_t, std::int64_t> _dimension_extent(const QString& reference);
MergedCellRange _merged_range_from_reference(const QString& reference);
const MergedCellRange* _merged_range_at(const std::vector<MergedCellRange>& ranges, std::int64_t row,
                                        std::int64_t column);

// The failure messages both readers share.
QString workbook_too_large_message(const QString& sheet_name, std::int64_t max_row, std::int64_t max_column,
                                   std::int64_t max_grid_cells);
// Raises the suffix and limit errors; returns the lower-cased suffix without its dot.
QString check_workbook_path(const QString& path, std::int64_t max_grid_cells);
// Decimal digits with "," between groups of three.
QString grouped_digits(std::int64_t value);
// Decimal integer with optional sign and surrounding white space; InvalidValueError otherwise.
std::int64_t parse_workbook_integer(QStringView text);

}  // namespace varonite
