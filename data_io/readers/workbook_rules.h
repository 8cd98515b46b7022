#pragma once
// The rules every workbook reader applies alike: the fast grid reader, the
// full-fidelity reader and the light reader of the quick import call these, so one
// file reads the same through each of them.

#include "data_io/readers/workbook_grid.h"

#include <QString>
#include <QStringList>

namespace varonite {

// Worksheet names made unique the way the object model makes them: an empty name
// becomes "Sheet", and a name met before (compared without regard to case) gets a
// number one above the highest appended to it so far ("Data", "data" -> "Data", "data1").
QStringList unique_sheet_names(const QStringList& stored_names);

}  // namespace varonite

#include <QDate>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace varonite {

// The format's truth values: "1" and "true" are true, "0" and "false" false (letter
// case aside); none for anything else.
std::optional<bool> workbook_truth_value(QStringView text);
// The date system of workbookPr's "date1904": the 1900 system when absent; a value
// that is no truth value raises InvalidValueError, since guessing would move every
// date of the workbook by four years.
bool workbook_uses_1904(const QString* date1904);

// Number formats, judged on the first section (before the first ";" outside quotes):
// a date format when, once quoted literals and bracketed groups other than the
// elapsed-time ones ([h], [hh], [m], [mm], [s], [ss]) are removed, a d, m, h, y or s
// (any case) is left that does not follow "_" or a backslash. A duration format
// holds an elapsed-time group; it is a date format as well.
bool number_format_is_date(const QString& format_code);
bool number_format_is_duration(const QString& format_code);
// Whether a date format shows a time of day alone ("h:mm", "hh:mm:ss AM/PM", "mm:ss"):
// hours or seconds, and neither a year nor a day.
bool number_format_is_time_of_day(const QString& format_code);
// The time of day a number shown in such a format holds ("08:40:00" for 0.36111): a
// fraction of a day, from 0 to below 1. None for any other number, a day count that
// the format shows the hours of.
std::optional<QString> time_of_day_text(double serial);
// The fraction of a day such a text holds ("08:40:00", with six decimals of a second
// where they are not all 0); none for any other text.
std::optional<double> fraction_of_day(QStringView text);

// A serial day number split into whole days and a time of day counted in `unit`
// microseconds (1 or 1000), rounded half to even, a full day carried into the days.
// In the 1900 system a value from 1 to below 60 is moved one day later (spreadsheet
// programs count a 29 February 1900 that never was), decided on the rounded value so
// that 59.9999999999999 and 60 give the same day. None when not finite or outside
// the years 1-9999.
struct SerialDateTime {
    QDate date;
    std::int64_t microsecond_of_day = 0;
};
std::optional<SerialDateTime> serial_date_time(double serial, bool date_1904, std::int64_t unit_microseconds = 1);

// Decodes the format's escapes of characters in texts: "_x000D_" is a carriage
// return, "_x005F_" a literal underscore (so "_x005F_x000D_" stays "_x000D_" as
// text). Escapes of surrogate halves are left as written.
QString decode_escaped_characters(const QString& text);

}  // namespace varonite

#include <optional>
#include <string_view>
#include <vector>

namespace varonite {

// Where a stored cell stands, read alike by every reader. Each cell is placed by its
// own reference, whatever order the file stores rows and cells in; only a place
// outside the worksheet is refused (InvalidValueError), since no reader could hold it.
// A row element's number must name a worksheet row.
void check_row_number(std::int64_t row);
// The row a cell reference names: its digits, wherever they stand. A reference that
// names no row, or a row outside the worksheet, is refused.
std::int64_t cell_reference_row(std::string_view reference);
// The refusals of a place outside the worksheet, in the same words from every reader,
// saying what to do.
QString cell_outside_worksheet_message(const QString& reference);
QString cell_names_no_row_message(const QString& reference);
// A reference without column letters ("52") is refused the same way: it names no
// column (or no row either, without digits).
[[noreturn]] void refuse_reference_without_column(const QString& reference);
// A cell without a reference that follows the last column of its row.
QString cell_past_last_column_message(std::int64_t row);

// Whether a merged range's reference names a range inside the worksheet: each corner
// column letters A to XFD followed by a row 1 to 1,048,576 ("$" aside). Every reader
// leaves any other range out, with the warning merged_range_left_out gives: a merge
// only joins cells for display, so no value is lost.
bool merged_range_in_sheet(const QString& reference);
QString merged_range_left_out(const QString& reference);

// The doubtful cells of one worksheet, each named by its place: a value its type
// cannot hold (read as told in the warning) or a position given more than once. Every
// reader words and orders them alike, so one file gives one list of warnings: by
// position, a cell's value doubts in the order the file stores them before the
// repeated position. Only the first MAX_NAMED_DOUBTS are named; the rest are counted.
class CellDoubts {
public:
    static constexpr std::size_t MAX_NAMED_DOUBTS = 20;
    // `text` says what was found and how it was read, without the place.
    void add_value_doubt(std::int64_t row, std::int64_t column, QString text);
    // Whether a doubt at this place could still be named: a file of millions of
    // doubtful cells words only those, and counts the rest (count_unnamed).
    bool wants(std::int64_t row, std::int64_t column) const
    {
        return !_full || row < _last_row || (row == _last_row && column <= _last_column);
    }
    void count_unnamed() { ++_count; }
    void add_repeated_position(std::int64_t row, std::int64_t column);
    bool empty() const { return _count == 0; }
    // "cell C2: <text>" lines by position, and a last line counting the unnamed ones.
    QStringList warnings() const;

private:
    struct Doubt {
        std::int64_t row = 0;
        std::int64_t column = 0;
        int rank = 0;  // value doubts before the repeated position
        std::int64_t order = 0;
        QString text;
    };
    void add(Doubt doubt);
    void keep_first();
    std::vector<Doubt> _doubts;
    std::int64_t _count = 0;
    // Once MAX_NAMED_DOUBTS are kept, the place of the last of them.
    bool _full = false;
    std::int64_t _last_row = 0;
    std::int64_t _last_column = 0;
};

// What a cell's style index ("s") may name, judged alike by every reader. Index 0 is
// the default style, whether the styles part holds it or not; any other index must
// name one of the cell formats the part holds. A cell naming none (or whose "s" is no
// whole number) is read without a style, as General, with a warning naming the cell
// and the styles part. A styles part that cannot be read at all leaves the whole
// workbook unstyled: no cell is judged, and one warning names the part.
class StyleIndexRule {
public:
    StyleIndexRule() = default;
    // `part` empty: the package names no styles part.
    StyleIndexRule(QString part, std::int64_t held) : _part(std::move(part)), _held(held) {}
    static StyleIndexRule unreadable(const QString& part, const QString& reason);

    // Whether a cell of this index keeps its style; any other is read as General (with
    // a warning, unless the whole part is unreadable).
    bool holds(std::int64_t index) const { return index == 0 || (!_damaged && index > 0 && index < _held); }
    // The index `text` gives: a plain run of digits, or what the general integer rule
    // reads (" 3", "+3"); none for anything else.
    static std::optional<std::int64_t> index_of(std::string_view text);
    // Notes the warning of a cell whose "s" is `text`, unless its index is held.
    void judge(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view text) const;
    // For an unreadable styles part, the one warning each worksheet's list opens with.
    const QString& warning() const { return _warning; }

private:
    QString _part;
    std::int64_t _held = 0;
    bool _damaged = false;
    QString _warning;
};

// ---------------------------------------------------------------------------------
// Cell values every reader reads alike

// The value of a true/false cell's text: 1 and 0, any other whole number (true unless
// it is 0), and the words true and false in any letter case; none for anything else,
// which is kept as text.
std::optional<bool> boolean_cell_value(std::string_view text);

// A stored text as a warning shows it: quoted, and cut short when long.
QString shown_cell_text(std::string_view value);

// A number cell formatted as a percentage holds a fraction (0.501) and shows a hundred
// times it (50.1 %): the number it shows, its decimal point moved two places so that no
// digit changes ("1.2E-2" shows "1.2"); none for a text that is no plain number.
std::optional<QString> shown_percentage(std::string_view stored);
// What every road says of such cells: how many, and that the numbers they show were
// read ("3 populated cell(s) use an Excel percentage number format: …").
QString percentage_cells_words(std::int64_t cells);
// Whether a number cell shown as a percentage shows more than 100 % (it stores more than
// 1): no mass fraction of an analysis is, so the percentage is no reading of it, and the
// cell is read as the number it stores.
bool shows_more_than_whole(std::string_view stored);
// What every road says of the cells read so.
QString percentage_over_whole_words(std::int64_t cells);

// True when "yy", "dd", "hh" or "ss" survives in the case-folded code once quoted
// literals and bracketed blocks are removed.
bool _number_format_is_date(const std::optional<QString>& number_format);

// Serial day number to a date (or a date with time) in the given date system; none
// when the date falls outside the years 1-9999 or the number is not finite. In the
// 1900 system serials from 1 to below 60 are read one day later, so that serial 1 is
// 1900-01-01 as spreadsheet programs show it.
std::optional<WorkbookScalar> serial_to_date(double serial, bool date_1904);

// A number shown with a date format is imported as a date only from the first day of
// 1901 on (serial 367): a smaller one (1.05 shown as 1900-01-01 01:12) is an analysis
// value that a format was laid on by a slip, and is imported as the number it holds.
inline constexpr double FIRST_IMPORTED_DATE_SERIAL = 367.0;
// The text a date is imported as, as the Excel review gives it: "2024-05-17", or with
// its time "2024-05-17T06:00:00".
QString imported_date_text(const WorkbookScalar& date);
// A number cell shown with a date format: the date's text, or none when the number is
// imported as it is (below FIRST_IMPORTED_DATE_SERIAL, or no date of the years 1-9999).
std::optional<QString> imported_date_text(double serial, bool date_1904);
// A date read from a cell that stands before FIRST_IMPORTED_DATE_SERIAL: the number the
// cell holds (to ten significant digits, all that the date's microseconds keep); none
// for a later date or another value.
std::optional<double> early_date_serial(const WorkbookScalar& date, bool date_1904);

namespace detail {
// A date when the format says so and the serial is in range (else `*date_out_of_range`
// is set and the number is kept), otherwise the number.
WorkbookScalar number_or_date(double number, bool is_date, bool date_1904, bool* date_out_of_range);
}  // namespace detail

}  // namespace varonite
