/*
 * Turns the raw strings and serial numbers of a workbook into sheet names, dates, truth values,
 * percentages and warning texts. Dates go through serial_date_time: serial_to_date wraps its
 * result as a date or a date with time, number_or_date and imported_date_text build on that, and
 * early_date_serial goes the other way. The number-format tests share
 * first_section_without_literals, so they judge the same stripped text. A damaged position throws
 * InvalidValueError, while doubtful values, StyleIndexRule::judge's among them, gather in a
 * CellDoubts and come out through warnings(). The free functions keep no state between calls
 * beyond their fixed regular expressions.
 */
#include "data_io/readers/workbook_rules.h"

#include "core/text_utils.h"

#include <QHash>

namespace varonite {

QStringList unique_sheet_names(const QStringList& stored_names)
{
    QStringList out;
    QHash<QString, int> used;  // case-folded name -> highest number appended
    for (const QString& stored : stored_names) {
        // Two unnamed sheets therefore come out as "Sheet" and "Sheet1", by the same numbering as
        // other repeated names.
        QString name = stored.isEmpty() ? QStringLiteral("Sheet") : stored;
        const QString folded = casefold(name);
        if (used.contains(folded)) {
            const int next = used.value(folded) + 1;
            used[folded] = next;
            name += QString::number(next);
            // The numbered name counts as met too: after "Data" and "data" (now "data1"), a stored
            // "data1" becomes "data11".
            used.insert(casefold(name), 0);
        } else {
            used.insert(folded, 0);
        }
        out.append(name);
    }
    return out;
}

}  // namespace varonite

#include "core/errors.h"
#include "core/number_text.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace varonite {

std::optional<bool> workbook_truth_value(QStringView text)
{
    // Nothing is trimmed here, so " 1" is no truth value; boolean_cell_value trims its text before
    // asking.
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

bool workbook_uses_1904(const QString* date1904)
{
    // A null pointer stands for an absent attribute; an attribute that is present but empty is no
    // truth value and throws below.
    if (date1904 == nullptr) return false;
    if (std::optional<bool> value = workbook_truth_value(*date1904)) return *value;
    throw InvalidValueError(QStringLiteral("the workbook's date system (date1904) is ") + quoted_text(*date1904)
                            + QStringLiteral(", which is neither true nor false; the file is damaged"));
}

namespace {

// The steps depend on their order: the section is cut while the quotes still stand, since they
// tell a literal ";" from a separator, and quotes go before brackets, so that a bracket inside a
// literal opens no group. "[Red]0.00;0" ends as "0.00".
QString first_section_without_literals(const QString& code)
{
    QString section = code;
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] == u'"') quoted = !quoted;
        if (section[i] == u';' && !quoted) {
            section.truncate(i);
            break;
        }
    }
    static const QRegularExpression quotes(QStringLiteral("\"[^\"]*\""));
    section.remove(quotes);
    // The lookahead spares the elapsed-time groups, which number_format_is_duration still has to
    // find. The others must go, or the "d" of "[Red]" would make a plain number format look like a
    // date.
    static const QRegularExpression brackets(QStringLiteral("\\[(?!(?:h|hh|m|mm|s|ss)\\])[^\\]]*\\]"),
                                             QRegularExpression::CaseInsensitiveOption);
    section.remove(brackets);
    return section;
}

}  // namespace

bool number_format_is_date(const QString& format_code)
{
    const QString section = first_section_without_literals(format_code);
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (!QStringView(u"dmhysDMHYS").contains(section[i])) continue;
        // "_" and a backslash make the next character spacing or a literal, so "0_d" is no date
        // format while "0d" is one.
        if (i > 0 && (section[i - 1] == u'_' || section[i - 1] == u'\\')) continue;
        return true;
    }
    return false;
}

bool number_format_is_duration(const QString& format_code)
{
    static const QRegularExpression elapsed(QStringLiteral("\\[(?:h|hh|m|mm|s|ss)\\]"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The kept group also satisfies number_format_is_date: in "[h]:mm" the "h" follows a bracket,
    // not an escape.
    return elapsed.match(first_section_without_literals(format_code)).hasMatch();
}

bool number_format_is_time_of_day(const QString& format_code)
{
    if (!number_format_is_date(format_code) || number_format_is_duration(format_code)) return false;
    const QString section = first_section_without_literals(format_code).toLower();
    // An "m" decides nothing, since it can mean months or minutes: "mm:ss" passes by its "s", and
    // "mm" alone does not.
    return (section.contains(u'h') || section.contains(u's')) && !section.contains(u'y') && !section.contains(u'd');
}

std::optional<QString> time_of_day_text(double serial)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // as well.
    if (!(serial >= 0.0 && serial < 1.0)) return std::nullopt;
    // The choice of the 1900 system has no effect on the time: day 0 is not moved by the leap-day
    // shift, so it stays 1899-12-30, the date compared with below.
    const std::optional<SerialDateTime> parts = serial_date_time(serial, false);
    // A fraction that rounds up to the next midnight is no time of the day it starts.
    if (!parts || parts->date != QDate(1899, 12, 30)) return std::nullopt;
    return scalar_text(WorkbookScalar(WorkbookTime{parts->microsecond_of_day}));
}

std::optional<double> fraction_of_day(QStringView text)
{
    // The length is settled before any character is indexed: 8 for "hh:mm:ss", 15 with a point and
    // six decimals.
    if ((text.size() != 8 && text.size() != 15) || text[2] != u':' || text[5] != u':') return std::nullopt;
    if (text.size() == 15 && text[8] != u'.') return std::nullopt;
    std::int64_t parts[4] = {0, 0, 0, 0};
    constexpr int starts[4] = {0, 3, 6, 9};
    constexpr int widths[4] = {2, 2, 2, 6};
    for (int p = 0; p < (text.size() == 15 ? 4 : 3); ++p)
        for (int i = 0; i < widths[p]; ++i) {
            const QChar c = text[starts[p] + i];
            // Only ASCII digits pass, so the subtraction below gives 0 to 9.
            if (c < u'0' || c > u'9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    // 24:00:00 is refused, which keeps the result below 1.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    // "08:40:00" gives (8 * 60 + 40) * 60 = 31,200 seconds, or 31,200,000,000 microseconds, which
    // is about 0.36111 of a day.
    const std::int64_t micro = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000000 + parts[3];
    return static_cast<double>(micro) / 86400e6;
}

// Serial 1.5 in the 1900 system splits into day 1 and 43,200,000,000 microseconds; the day moves
// to 2, and 1899-12-30 plus 2 is 1900-01-01, at noon. unit_microseconds must be above 0 and divide
// a day evenly, as 1 and 1000 do, or the units would not add up to a whole day.
std::optional<SerialDateTime> serial_date_time(double serial, bool date_1904, std::int64_t unit_microseconds)
{
    if (!std::isfinite(serial)) return std::nullopt;
    // Far outside the years 1-9999 either way; keeps the arithmetic below in range.
    if (std::fabs(serial) > 4.0e6) return std::nullopt;
    constexpr std::int64_t MICROS_PER_DAY = 86400LL * 1000000;
    const std::int64_t units_per_day = MICROS_PER_DAY / unit_microseconds;
    // floor, not truncation, keeps the time of day from going negative: -0.25 is day -1 with 0.75
    // of a day, so 18:00 on 1899-12-29.
    const double whole = std::floor(serial);
    auto days = static_cast<std::int64_t>(whole);
    auto units = static_cast<std::int64_t>(round_half_even((serial - whole) * static_cast<double>(units_per_day)));
    // Rounding can fill the whole day; without the carry the time of day would read 24:00.
    if (units >= units_per_day) {
        days += 1;
        units -= units_per_day;
    }
    // The rounded value decides the phantom leap day, not the raw one.
    if (!date_1904 && days >= 1 && days < 60) days += 1;
    // Serials 59 and 60 both land on 1900-02-28 in the 1900 system, and 61 on 1900-03-01, from
    // where the plain day count holds. The 1904 system counts from 0 on 1904-01-01 and needs no
    // shift.
    const QDate date = (date_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return std::nullopt;
    return SerialDateTime{date, units * unit_microseconds};
}

QString decode_escaped_characters(const QString& text)
{
    // Texts without an escape are returned as they are, without being rebuilt character by
    // character.
    if (!text.contains(QStringLiteral("_x"))) return text;
    auto hex = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // An escape is seven characters long, so the seventh must exist before it is looked at; a
        // shorter tail is copied as plain text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool valid = true;
            for (qsizetype k = 2; k < 6 && valid; ++k) {
                const int digit = hex(text[i + k]);
                valid = digit >= 0;
                code = code * 16 + digit;
            }
            // A surrogate half on its own would leave the text as malformed UTF-16.
            if (valid && !(code >= 0xD800 && code <= 0xDFFF)) {
                out.append(QChar(static_cast<char16_t>(code)));
                // Stepping past the closing underscore keeps it from opening another escape. That
                // is why "_x005F_x000D_" yields "_" and then the plain "x000D_".
                i += 7;
                continue;
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

}  // namespace varonite

#include "data_io/readers/workbook_grid.h"

#include <algorithm>
#include <tuple>

namespace varonite {

void check_row_number(std::int64_t row)
{
    // The last row itself is accepted; 0 and negative numbers are refused.
    if (row < 1 || row > MAX_WORKSHEET_ROWS)
        throw InvalidValueError(QStringLiteral("Row number %1 lies outside the worksheet (rows 1 to %2); the file is "
                                               "damaged, so open it in a spreadsheet program and save it again")
                                    .arg(row)
                                    .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
}

// Works in two passes: a quick one over the bytes, and one over decoded text only when a byte is
// not ASCII. "B12" gives 12. Column letters are not checked here.
std::int64_t cell_reference_row(std::string_view reference)
{
    // The digits of the reference, wherever they stand, as the full reader reads them.
    std::int64_t row = 0;
    bool digits = false;
    bool ascii = true;
    for (const char c : reference) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c < '0' || c > '9') continue;
        digits = true;
        // Once the row is past the limit no further digit is added, so a long run of digits cannot
        // overflow, and the number stays too large and is refused below.
        if (row <= MAX_WORKSHEET_ROWS) row = row * 10 + (c - '0');
    }
    // Every cell passes here: the text is made only when the bytes are not ASCII or a
    // message needs it.
    if (ascii && digits && row >= 1 && row <= MAX_WORKSHEET_ROWS) return row;
    const QString text = QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size()));
    if (!ascii) {
        // The first pass stopped at the first byte that is not ASCII, so the count starts again
        // over the whole text. QChar::isDigit also accepts the decimal digits of other scripts.
        row = 0;
        digits = false;
        for (const QChar c : text) {
            if (!c.isDigit()) continue;
            digits = true;
            if (row <= MAX_WORKSHEET_ROWS) row = row * 10 + c.digitValue();
        }
    }
    // "A" has no digits and names no row; "A0" has one, but its row 0 lies outside the worksheet,
    // so it gets the other message.
    if (!digits) throw InvalidValueError(cell_names_no_row_message(text));
    if (row < 1 || row > MAX_WORKSHEET_ROWS) throw InvalidValueError(cell_outside_worksheet_message(text));
    return row;
}

QString cell_outside_worksheet_message(const QString& reference)
{
    return QStringLiteral("Cell reference ") + quoted_text(reference)
           + QStringLiteral(" lies outside the worksheet (columns A to XFD, rows 1 to %1); the file is damaged, so open "
                            "it in a spreadsheet program and save it again")
                 .arg(grouped_digits(MAX_WORKSHEET_ROWS));
}

QString cell_past_last_column_message(std::int64_t row)
{
    return QStringLiteral("A cell of row %1 stands past column XFD, the last of a worksheet; the file is damaged, so "
                          "open it in a spreadsheet program and save it again")
        .arg(row);
}

QString cell_names_no_row_message(const QString& reference)
{
    return QStringLiteral("Cell reference ") + quoted_text(reference)
           + QStringLiteral(" names no row; the file is damaged, so open it in a spreadsheet program and save it again");
}

// This always throws and does not look for letters itself: call it only once the reference is
// known to have no column.
void refuse_reference_without_column(const QString& reference)
{
    const bool digits = std::any_of(reference.begin(), reference.end(), [](QChar c) { return c.isDigit(); });
    if (!digits) throw InvalidValueError(cell_names_no_row_message(reference));
    throw InvalidValueError(QStringLiteral("Cell reference %1 names no column; the file is damaged, so open it in a "
                                           "spreadsheet program and save it again")
                                .arg(quoted_text(reference)));
}

// "$A$1:c5" is judged as "A1:C5", and a single cell counts as a range of one corner. Whole columns
// such as "A:C" are refused for want of a row. The order of the corners is not compared.
bool merged_range_in_sheet(const QString& reference)
{
    QString text = reference.toUpper();
    text.remove(u'$');
    const QStringList corners = text.split(u':');
    if (corners.size() > 2) return false;
    for (const QString& corner : corners) {
        qsizetype i = 0;
        std::int64_t column = 0;
        std::int64_t row = 0;
        // At most three letters and eight digits are taken, which keeps both numbers small;
        // anything left over fails the length test below. "XFD" gives (24 * 26 + 6) * 26 + 4 =
        // 16,384.
        for (; i < corner.size() && corner[i] >= u'A' && corner[i] <= u'Z' && i < 3; ++i)
            column = column * 26 + (corner[i].unicode() - u'A' + 1);
        const qsizetype letters = i;
        for (; i < corner.size() && corner[i] >= u'0' && corner[i] <= u'9' && i - letters < 8; ++i)
            row = row * 10 + (corner[i].unicode() - u'0');
        if (letters == 0 || i == letters || i != corner.size()) return false;
        if (column > MAX_WORKSHEET_COLUMNS || row < 1 || row > MAX_WORKSHEET_ROWS) return false;
    }
    return true;
}

QString merged_range_left_out(const QString& reference)
{
    return QStringLiteral("the merged range ") + quoted_text(reference)
           + QStringLiteral(" reaches outside the worksheet; it is left out, and its cells keep what they hold");
}

void CellDoubts::add_value_doubt(std::int64_t row, std::int64_t column, QString text)
{
    // The running count serves as the order number. std::sort is not stable, so without it two
    // doubts of one cell could change places.
    add(Doubt{row, column, 0, _count, std::move(text)});
}

void CellDoubts::add_repeated_position(std::int64_t row, std::int64_t column)
{
    // Rank 1 sorts this after the cell's value doubts, whichever was added first.
    add(Doubt{row, column, 1, _count, QStringLiteral("the cell is given more than once; the last one is kept")});
}

// Counts the doubt before any trimming, so _count also covers doubts that are dropped later.
void CellDoubts::add(Doubt doubt)
{
    ++_count;
    _doubts.push_back(std::move(doubt));
    // A file full of doubtful cells keeps only the first few by position.
    if (_doubts.size() >= 8 * MAX_NAMED_DOUBTS) keep_first();
}

// Once the list is full, the place of the last kept doubt becomes the bound that wants() checks. A
// doubt behind that place could not be named any more, since later trims only keep it or move it
// forward.
void CellDoubts::keep_first()
{
    // Rows and columns are compared as numbers, so B2 comes before A10, which a comparison of the
    // texts would not give.
    auto before = [](const Doubt& a, const Doubt& b) {
        return std::tie(a.row, a.column, a.rank, a.order) < std::tie(b.row, b.column, b.rank, b.order);
    };
    std::sort(_doubts.begin(), _doubts.end(), before);
    if (_doubts.size() >= MAX_NAMED_DOUBTS) {
        _doubts.resize(MAX_NAMED_DOUBTS);
        _full = true;
        _last_row = _doubts.back().row;
        _last_column = _doubts.back().column;
    }
}

QStringList CellDoubts::warnings() const
{
    // Sorts and trims a copy, so the collected doubts stay as they are and more can be added
    // afterwards.
    CellDoubts sorted = *this;
    sorted.keep_first();
    QStringList out;
    for (const Doubt& doubt : sorted._doubts)
        out.append(QStringLiteral("cell ") + _column_name(doubt.column) + QString::number(doubt.row) + QStringLiteral(": ")
                   + doubt.text);
    // Covers doubts that were trimmed away as well as those only counted through count_unnamed: 25
    // in total with 20 named leave 5.
    const std::int64_t unnamed = _count - static_cast<std::int64_t>(sorted._doubts.size());
    if (unnamed > 0)
        out.append(QStringLiteral("%1 more doubtful cells are read the same ways; the first %2 are named above")
                       .arg(grouped_digits(unnamed))
                       .arg(sorted._doubts.size()));
    return out;
}

// ---------------------------------------------------------------------------------
// Cell values every reader reads alike

std::optional<bool> boolean_cell_value(std::string_view text)
{
    // The two usual values are matched on the raw bytes, before a QString is made.
    if (text == "1") return true;
    if (text == "0") return false;
    const QString words = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (std::optional<bool> truth = workbook_truth_value(trim_text(words))) return truth;
    NumberTextOptions options;
    // With underscores off, "1_0" is not taken as the number 10 and stays text.
    options.allow_underscores = false;
    options.allow_non_finite = false;
    if (const std::optional<long long> whole = parse_integer_text(words, nullptr, options)) return *whole != 0;
    return std::nullopt;
}


// A stored text as a warning shows it: quoted, and cut short when long.
QString shown_cell_text(std::string_view value)
{
    constexpr qsizetype SHOWN = 40;
    // A UTF-8 character takes at most four bytes, so 160 bytes are enough for the 40 characters
    // shown, and a huge value is not decoded whole.
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(std::min<std::size_t>(value.size(), 4 * SHOWN)));
    if (text.size() > SHOWN || value.size() > 4 * SHOWN) text = text.left(SHOWN) + QStringLiteral("...");
    return quoted_text(text);
}


// Shifts the decimal point in the text instead of multiplying by 100, which could bring in new
// binary digits. "0.501" becomes the digits "0501" with the point after 1; two places on it reads
// "050.1", and without the leading zero "50.1".
std::optional<QString> shown_percentage(std::string_view stored)
{
    std::string_view text = stored;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    // A sheet shows a number to 15 significant digits, whatever digits its file keeps of
    // the double ("0.07000000000000001" shows as 7 %): the figure is taken as shown.
    char shown[32];
    double number = 0.0;
    // A text that from_chars does not take whole, such as "+0.5", keeps its own digits and is read
    // by the loop below; "nan" parses but is not finite, and the loop then refuses its letters.
    if (const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        error == std::errc() && end == text.data() + text.size() && std::isfinite(number)) {
        // Written without the locale: a decimal comma of the user's settings is no
        // digit the figure below is read from.
        const std::to_chars_result written =
            std::to_chars(shown, shown + sizeof shown, number, std::chars_format::general, 15);
        // From here `text` views the local buffer instead of the caller's bytes, so nothing
        // returned may point into it.
        if (written.ec == std::errc()) text = std::string_view(shown, static_cast<std::size_t>(written.ptr - shown));
    }
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The digits without their point, where the point stood, and the exponent.
    std::string digits;
    std::int64_t point = -1;
    std::size_t at = 0;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        const char c = text[at];
        if (c == '.') {
            // A second decimal point makes the text no number.
            if (point >= 0) return std::nullopt;
            point = static_cast<std::int64_t>(digits.size());
        } else if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            return std::nullopt;
        }
    }
    // Catches a lone sign or a lone point, which got through the loop without a digit.
    if (digits.empty()) return std::nullopt;
    // A number without a point has it after its last digit.
    if (point < 0) point = static_cast<std::int64_t>(digits.size());
    std::int64_t exponent = 0;
    if (at < text.size()) {
        std::string_view rest = text.substr(at + 1);
        // std::from_chars takes a minus sign but no plus, so the plus of "1E+20" is removed first.
        if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        // The bound on the exponent also limits how many zeros are written out below.
        if (error != std::errc() || end != rest.data() + rest.size() || exponent < -400 || exponent > 400)
            return std::nullopt;
    }
    // The exponent and the factor of a hundred are both mere shifts of the point.
    point += exponent + 2;
    // Written out with its point where it now falls.
    std::string out;
    // The point can fall before the digits, behind them or among them. 1e-07 has the digit "1" and
    // its point at 1 - 7 + 2 = -4, giving "0.00001"; "12" has its point at 4 and is filled up to
    // "1200".
    if (point <= 0) out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (point >= static_cast<std::int64_t>(digits.size()))
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    else out = digits.substr(0, static_cast<std::size_t>(point)) + '.' + digits.substr(static_cast<std::size_t>(point));
    // Trailing zeros are dropped only behind a decimal point; those of "1200" carry its value.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // One zero is kept before a point or as the only digit: "000.05" becomes "0.05", and "000"
    // becomes "0".
    std::size_t lead = 0;
    while (lead + 1 < out.size() && out[lead] == '0' && out[lead + 1] != '.') ++lead;
    out.erase(0, lead);
    // Zero never carries a minus sign, so "-0" shows as "0".
    if (negative && out != "0") out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool shows_more_than_whole(std::string_view stored)
{
    while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    // The sign is ignored, so -1.5 counts as well, while exactly 1 (100 %) does not. A text that
    // is not wholly a number gives false.
    double number = 0.0;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), number);
    return error == std::errc() && end == stored.data() + stored.size() && std::isfinite(number) && std::abs(number) > 1.0;
}

QString percentage_over_whole_words(std::int64_t cells)
{
    return QStringLiteral("%1 populated cell(s) shown as percentages show more than 100 %, which no part of an "
                          "analysis is: they are read as the numbers they store (4.55 shown as 455% is read as 4.55).")
        .arg(cells);
}

QString percentage_cells_words(std::int64_t cells)
{
    return QStringLiteral("%1 populated cell(s) use an Excel percentage number format: they are read as the "
                          "percentages they show (0.501 shown as 50.1% is read as 50.1).")
        .arg(cells);
}

StyleIndexRule StyleIndexRule::unreadable(const QString& part, const QString& reason)
{
    // Zero formats held together with the damaged flag leave index 0 as the only one that holds()
    // accepts. judge() then stays silent, so the reason is told by this one warning and not again
    // for each cell.
    StyleIndexRule rule(part, 0);
    rule._damaged = true;
    rule._warning = QStringLiteral("the styles part ") + quoted_text(part) + QStringLiteral(" cannot be read (") + reason
                    + QStringLiteral("); every cell is read as General, without its style, so dates show as numbers. To "
                                     "keep the formats, open the file in a spreadsheet program and save it again");
    return rule;
}


std::optional<std::int64_t> StyleIndexRule::index_of(std::string_view text)
{
    std::int64_t index = 0;
    // Plain digits are read without making a QString; only other spellings reach the general rule.
    // "-1" is read here as -1, and holds() refuses it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error == std::errc() && end == text.data() + text.size()) return index;
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_non_finite = false;
    if (const std::optional<long long> value =
            parse_integer_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), nullptr, options))
        return *value;
    return std::nullopt;
}


void StyleIndexRule::judge(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view text) const
{
    if (_damaged) return;
    if (text.empty()) return;  // no style named
    if (const std::optional<std::int64_t> index = index_of(text); index && holds(*index)) return;
    // The warning is worded only when it could still be named, but the cell is counted either way,
    // so the closing line of warnings() stays right.
    if (!doubts.wants(row, column)) {
        doubts.count_unnamed();
        return;
    }
    const QString said = QStringLiteral("the style index ") + shown_cell_text(text);
    doubts.add_value_doubt(row, column,
                           _part.isEmpty()
                               ? said + QStringLiteral(" names no style, since the workbook holds no styles part; the "
                                                       "cell is read as General, without a style")
                               : said + QStringLiteral(" names no style the styles part ") + quoted_text(_part)
                                     + QStringLiteral(" holds; the cell is read as General, without a style"));
}


bool _number_format_is_date(const std::optional<QString>& number_format)
{
    // A cell without a format is no date. A given one is judged by number_format_is_date alone,
    // for which a single letter such as "d" is enough.
    return number_format && number_format_is_date(*number_format);
}

std::optional<WorkbookScalar> serial_to_date(double serial, bool date_1904)
{
    const std::optional<SerialDateTime> parts = serial_date_time(serial, date_1904);
    if (!parts) return std::nullopt;
    // Exact midnight gives a plain date: in the 1900 system serial 2 is 1900-01-02, and 2.5 is the
    // same day with 12:00 as its time.
    if (parts->microsecond_of_day == 0) return WorkbookScalar(parts->date);
    return WorkbookScalar(WorkbookDateTime{parts->date, parts->microsecond_of_day, std::nullopt});
}

namespace {

// A whole number when the value is finite and integral and fits 64 bits.
WorkbookScalar number_scalar(double value)
{
    // The bound lies just under 2^63, about 9.223e18, past which the cast to 64 bits would be
    // undefined. 3.0 becomes the whole number 3; 3.5, NaN and infinities stay doubles.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return WorkbookScalar(static_cast<std::int64_t>(value));
    return WorkbookScalar(value);
}


}  // namespace

QString imported_date_text(const WorkbookScalar& date)
{
    // The plain form joins date and time with a blank; imported rows use the ISO "T".
    QString text = scalar_text(date);
    if (std::holds_alternative<WorkbookDateTime>(date)) {
        const qsizetype blank = text.indexOf(u' ');
        if (blank >= 0) text[blank] = u'T';
    }
    return text;
}

std::optional<QString> imported_date_text(double serial, bool date_1904)
{
    // The negated comparison also turns NaN away. The bound applies to the serial and not to the
    // calendar date: 367 is 1901-01-01 in the 1900 system but 1905-01-02 in the 1904 one.
    if (!(serial >= FIRST_IMPORTED_DATE_SERIAL)) return std::nullopt;
    const std::optional<WorkbookScalar> date = serial_to_date(serial, date_1904);
    if (!date) return std::nullopt;
    return imported_date_text(*date);
}

// Undoes serial_date_time for small serials. In the 1900 system 1900-01-01 01:12 is day 1 plus
// 4,320 of 86,400 seconds, so 1.05 comes back.
std::optional<double> early_date_serial(const WorkbookScalar& date, bool date_1904)
{
    QDate day;
    std::int64_t microseconds = 0;
    if (const QDate* d = std::get_if<QDate>(&date)) {
        day = *d;
    } else if (const WorkbookDateTime* dt = std::get_if<WorkbookDateTime>(&date)) {
        // A date with a UTC offset is not turned back, since a serial number holds no offset.
        if (dt->utc_offset_seconds) return std::nullopt;
        day = dt->date;
        microseconds = dt->microsecond_of_day;
    } else {
        return std::nullopt;
    }
    if (!day.isValid()) return std::nullopt;
    // The day count back from the date system's start; in the 1900 system the days
    // before 1 March 1900 were read one day later (see serial_date_time).
    std::int64_t days = 0;
    if (date_1904) {
        days = QDate(1904, 1, 1).daysTo(day);
    } else {
        // Day zero itself is no such day: a fraction of a day stays on it.
        days = day == QDate(1899, 12, 30) ? 0
               : day < QDate(1900, 3, 1) ? QDate(1899, 12, 31).daysTo(day)
                                          : QDate(1899, 12, 30).daysTo(day);
    }
    const double serial = static_cast<double>(days) + static_cast<double>(microseconds) / 86400e6;
    // A negative result means the date lies before the start of the date system.
    if (!(serial < FIRST_IMPORTED_DATE_SERIAL) || serial < 0.0) return std::nullopt;
    char buffer[32];
    // Writing ten digits and reading them back removes the noise left by rounding to microseconds,
    // so that the number stored in the cell returns and not a near neighbour.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, serial, std::chars_format::general, 10);
    // Starts as the unrounded serial, which stays in place should reading back fail.
    double rounded = serial;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

namespace detail {

WorkbookScalar number_or_date(double number, bool is_date, bool date_1904, bool* date_out_of_range)
{
    if (is_date) {
        if (std::optional<WorkbookScalar> date = serial_to_date(number, date_1904)) return *date;
        // The flag is only ever set here, never cleared, so the caller must start it as false. A
        // null pointer is accepted when the caller does not need to know.
        if (date_out_of_range != nullptr) *date_out_of_range = true;
    }
    return number_scalar(number);
}

}  // namespace detail

}  // namespace varonite
