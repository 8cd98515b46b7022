// Values on the object model road: date and duration formats, serial numbers as dates,
// times and durations, formula references shifted, and cached formula results.

#include "data_io/readers/workbook_object_model.h"

#include "core/number_text.h"
#include "data_io/readers/workbook_grid_detail.h"
#include "data_io/readers/workbook_rules.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace varonite {

using detail::MICROS_PER_DAY;
using detail::MICROS_PER_SECOND;

bool object_model_is_date_format(const QString& format_code) { return number_format_is_date(format_code); }

bool object_model_is_duration_format(const QString& format_code) { return number_format_is_duration(format_code); }

QString duration_text(std::int64_t microseconds)
{
    // Whole days (floor) and a non-negative remainder, as a time span prints itself.
    std::int64_t days = microseconds / MICROS_PER_DAY;
    // Division truncates toward zero, so a negative span leaves a negative remainder. Minus one
    // second gives 0 days and -1 s, which the correction turns into -1 day and 86399 s: "-1 day,
    // 23:59:59".
    std::int64_t rest = microseconds % MICROS_PER_DAY;
    if (rest < 0) {
        rest += MICROS_PER_DAY;
        --days;
    }
    const std::int64_t seconds = rest / MICROS_PER_SECOND;
    const std::int64_t micros = rest % MICROS_PER_SECOND;
    // Hours are not padded, minutes and seconds are: 90061.5 seconds print as "1 day,
    // 1:01:01.500000".
    QString text = QString::number(seconds / 3600) + u':' + QString::number(seconds / 60 % 60).rightJustified(2, u'0')
                   + u':' + QString::number(seconds % 60).rightJustified(2, u'0');
    if (micros != 0) text += u'.' + QString::number(micros).rightJustified(6, u'0');
    if (days != 0)
        text = QString::number(days) + (days == 1 || days == -1 ? QStringLiteral(" day, ") : QStringLiteral(" days, "))
               + text;
    return text;
}

std::optional<WorkbookScalar> object_model_serial(double serial, bool date_1904, bool duration)
{
    // The bound also keeps the microsecond count below in 64 bits: 4.0e6 days are about 3.5e17
    // microseconds.
    if (!std::isfinite(serial) || std::fabs(serial) > 4.0e6) return std::nullopt;
    if (duration) {
        // Whole seconds are split off so that only the fraction is rounded, to milliseconds. A
        // fraction that rounds to 1000 ms carries into the seconds through the sum. Truncation
        // gives both parts the same sign, so negative serials add up too: -0.25 is -21600 s, "-1
        // day, 18:00:00".
        const double whole_seconds = std::trunc(serial * 86400.0);
        const double fraction = serial * 86400.0 - whole_seconds;
        const auto micros = static_cast<std::int64_t>(whole_seconds) * MICROS_PER_SECOND
                            + static_cast<std::int64_t>(round_half_even(fraction * 1000.0)) * 1000;
        return WorkbookScalar(duration_text(micros));
    }
    const std::optional<SerialDateTime> parts = serial_date_time(serial, date_1904, 1000);
    if (!parts) return std::nullopt;
    // A fraction of the first day that stays below a full day is a time of day alone.
    const QDate epoch = date_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The date is tested as well as the serial: should rounding carry a serial just under 1 into
    // the next day, the result stays a date with its time.
    if (serial >= 0.0 && serial < 1.0 && parts->date == epoch) return WorkbookScalar(WorkbookTime{parts->microsecond_of_day});
    return WorkbookScalar(WorkbookDateTime{parts->date, parts->microsecond_of_day, std::nullopt});
}

QString shift_formula_references(const QString& formula, std::int64_t rows, std::int64_t columns)
{
    if (rows == 0 && columns == 0) return formula;
    // The lookarounds keep names and function calls out: in LOG10(A1) only A1 matches, as LOG10 is
    // followed by a bracket and the shorter LOG1 by a digit.
    static const QRegularExpression reference(
        QStringLiteral("(?<![A-Za-z0-9_.])(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]+)(?![A-Za-z0-9_(])"));
    QString out;
    qsizetype pos = 0;
    bool quoted = false;
    // Only the parts outside string literals are rewritten.
    for (qsizetype i = 0; i <= formula.size(); ++i) {
        // The loop runs one step past the last character, so the text after the last quote is
        // handled as a piece too.
        const bool at_end = i == formula.size();
        if (!at_end && formula[i] != u'"') continue;
        const QString piece = formula.mid(pos, i - pos + (at_end ? 0 : 1));
        // Each quote ends a piece and flips the state. A doubled quote inside a literal flips it
        // twice, so in "a""B1"&A1 only the final A1 is rewritten.
        if (quoted) {
            out += piece;
        } else {
            QString rewritten;
            qsizetype last = 0;
            auto it = reference.globalMatch(piece);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                rewritten += piece.mid(last, m.capturedStart() - last);
                std::int64_t column = _column_index(m.captured(2));
                // A row number past the worksheet (or past 64 bits, which reads as 0)
                // is no reference that can move; shifting it could overflow.
                std::int64_t row = m.captured(4).toLongLong();
                const bool in_sheet = row >= 1 && row <= MAX_WORKSHEET_ROWS && column <= MAX_WORKSHEET_COLUMNS
                                      && std::abs(rows) <= MAX_WORKSHEET_ROWS && std::abs(columns) <= MAX_WORKSHEET_COLUMNS;
                // An empty capture means no dollar sign, so that half moves. With 2 rows and 1
                // column, A1 becomes B3, A$1 becomes B$1 and $B$3 stays.
                if (in_sheet && m.captured(1).isEmpty()) column += columns;
                if (in_sheet && m.captured(3).isEmpty()) row += rows;
                // A reference moved off the worksheet is replaced whole, dollar signs included: A1
                // shifted by -1 row gives #REF!.
                if (!in_sheet || column < 1 || row < 1 || row > MAX_WORKSHEET_ROWS || column > MAX_WORKSHEET_COLUMNS) {
                    rewritten += QStringLiteral("#REF!");
                } else {
                    rewritten += m.captured(1) + _column_name(column) + m.captured(3) + QString::number(row);
                }
                last = m.capturedEnd();
            }
            rewritten += piece.mid(last);
            out += rewritten;
        }
        quoted = !quoted;
        pos = i + 1;
    }
    return out;
}

namespace {

WorkbookScalar integral_or_real(double value)
{
    // The bound lies just under the 64-bit limit, beyond which the cast would be undefined. So 3.0
    // becomes the integer 3, while 2.5, infinities and NaN stay real.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return WorkbookScalar(static_cast<std::int64_t>(value));
    return WorkbookScalar(value);
}

}  // namespace

WorkbookScalar _cached_formula_scalar(const QString& text, const std::optional<QString>& type, bool is_date,
                                      bool date_1904)
{
    const QString t = type.value_or(QString());
    // Only the exact text "1" is true; anything else in a boolean cell, an empty text included, is
    // false.
    if (t == u"b") return text == u"1";
    if (t == u"e" || t == u"str" || t == u"inlineStr") return text;
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_unicode_digits = false;
    const std::optional<double> number = parse_number_text(text, options);
    // Types not handled above, a missing one included, are tried as numbers; what does not parse
    // is kept as text and not refused.
    if (!number) return text;
    if (is_date) {
        // A number that has no date, such as 5000000, falls through and is returned as a number.
        if (std::optional<WorkbookScalar> date = object_model_serial(*number, date_1904)) return *date;
        return integral_or_real(*number);
    }
    return integral_or_real(*number);
}

}  // namespace varonite
