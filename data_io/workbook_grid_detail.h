#pragma once
// Helpers the workbook grid's readers share between their source files: the general
// number format, a path's normal text, a cell number read as a date or a number, and
// row and column numbers checked against the worksheet's bounds.

#include "data_io/workbook_grid.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace varonite::detail {

// The units of packed times of day and of durations.
inline constexpr std::int64_t MICROS_PER_SECOND = 1000000;
inline constexpr std::int64_t MICROS_PER_DAY = 86400LL * MICROS_PER_SECOND;

const QString& general_format();
QString normal_path_text(const QString& path);
// A date when the format says so and the serial is in range (else `*date_out_of_range`
// is set and the number is kept), otherwise the number.
WorkbookScalar number_or_date(double number, bool is_date, bool date_1904, bool* date_out_of_range);
// The letters and the digits of a cell reference, each in order.
void split_letters_digits(QStringView text, QString& letters, QString& digits);
// Raise InvalidValueError past the last worksheet row or column.
std::int64_t bounded_row(std::int64_t row);
std::int64_t bounded_column(std::int64_t column);

}  // namespace varonite::detail
