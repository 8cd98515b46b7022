#pragma once
// The rules every workbook reader applies alike: the fast grid reader, the
// full-fidelity reader and the light reader of the quick import call these, so one
// file reads the same through each of them.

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

#include <string_view>

namespace varonite {

// Where a stored cell stands, checked alike by every reader. The rows of a worksheet
// are stored from top to bottom and the cells of a row from left to right, and a
// cell's reference names the row it is stored in. A file that breaks this has two
// answers for one cell (the readers would each pick another), so it is refused with
// InvalidValueError instead. A row element's number must name a worksheet row.
void check_row_number(std::int64_t row);
// `row` follows `previous_row` (0 before the first row).
void check_row_order(std::int64_t row, std::int64_t previous_row);
// The reference `reference` (as written, column `column`) of a cell stored in row
// `stored_row`, after a cell of column `previous_column` of the same row (0 for the
// first): its digits must name that row, and its column must lie right of the one
// before.
void check_cell_reference(std::string_view reference, std::int64_t stored_row, std::int64_t column,
                          std::int64_t previous_column);

}  // namespace varonite
