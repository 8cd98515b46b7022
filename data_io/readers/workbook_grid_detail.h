#pragma once
// Helpers the workbook grid's readers share between their source files: the general
// number format, a path's normal text, a cell number read as a date or a number, and
// row and column numbers checked against the worksheet's bounds.

#include "data_io/readers/workbook_grid.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace varonite::detail {

// The units of packed times of day and of durations.
inline constexpr std::int64_t MICROS_PER_SECOND = 1000000;
inline constexpr std::int64_t MICROS_PER_DAY = 86400LL * MICROS_PER_SECOND;

const QString& general_format();
QString normal_path_text(const QString& path);
// The letters and the digits of a cell reference, each in order.
void split_letters_digits(QStringView text, QString& letters, QString& digits);
// Raise InvalidValueError past the last worksheet row or column.
std::int64_t bounded_row(std::int64_t row);
std::int64_t bounded_column(std::int64_t column);

}  // namespace varonite::detail
