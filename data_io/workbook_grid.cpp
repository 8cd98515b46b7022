/*
 * Turns the raw parts of an .xlsx or .xlsm package into typed cell values, addresses and number
 * formats. A path is admitted by its suffix, the workbook part is found through the package's
 * relationships or content types, and relationship targets are resolved to member names. The
 * shared strings and the style formats are loaded as tables, and a cell's text is then read
 * against the strings and a date flag into a scalar. Bad input is mostly reported as
 * InvalidValueError, to which the rethrow helpers add the sheet and the file. The indexes of
 * shortened shared strings are handed over outside the return value, and each load of the strings
 * replaces them.
 */
#include "data_io/workbook_grid.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/package_reader.h"
#include "data_io/workbook_grid_detail.h"
#include "data_io/workbook_package.h"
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

using detail::bounded_column;
using detail::bounded_row;
using detail::general_format;
using detail::number_or_date;
using detail::split_letters_digits;

namespace detail {
// These are built during static initialisation, whose order between source files is not fixed, so
// the static initialiser of another file must not read them.
const QString MAIN_NS = QString::fromUtf8(MAIN_NS_UTF8.data(), static_cast<qsizetype>(MAIN_NS_UTF8.size()));
const QString REL_NS = QString::fromUtf8(REL_NS_UTF8.data(), static_cast<qsizetype>(REL_NS_UTF8.size()));
const QString PACKAGE_REL_NS =
    QString::fromUtf8(PACKAGE_REL_NS_UTF8.data(), static_cast<qsizetype>(PACKAGE_REL_NS_UTF8.size()));
}  // namespace detail

// Entries are lower-case and keep their point, because check_workbook_path lower-cases a suffix
// such as ".XLSX" before it looks here.
const QStringList& supported_workbook_suffixes()
{
    static const QStringList suffixes{QStringLiteral(".xlsx"), QStringLiteral(".xlsm")};
    return suffixes;
}

// Keyed by numFmtId. An id without an entry, such as 5, is no error: _fast_number_formats gives it
// "General".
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

namespace detail {

// A function-local static is built on first use, so the reference is good even when it is asked
// for during static initialisation.
const QString& general_format()
{
    static const QString general = QStringLiteral("General");
    return general;
}

}  // namespace detail

namespace {

// Pads but does not cut: 7 gives "07", 123 stays "123".
QString two_digits(std::int64_t v) { return QString::number(v).rightJustified(2, u'0'); }

// Splits the microseconds since midnight: 3723500000 is 3723 seconds and 500000 microseconds,
// which gives "01:02:03.500000".
QString time_text(std::int64_t microsecond_of_day)
{
    const std::int64_t seconds = microsecond_of_day / 1000000;
    const std::int64_t micros = microsecond_of_day % 1000000;
    QString out = two_digits(seconds / 3600) + u':' + two_digits(seconds / 60 % 60) + u':' + two_digits(seconds % 60);
    // A whole second carries no fraction. Otherwise six digits are written, as 5000 microseconds
    // must read ".005000" and not ".5000".
    if (micros != 0) out += u'.' + QString::number(micros).rightJustified(6, u'0');
    return out;
}

// The year is padded to four digits, so that the texts of years below 1000 keep the same width and
// still sort by date.
QString date_text(const QDate& date)
{
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + two_digits(date.month()) + u'-'
           + two_digits(date.day());
}

}  // namespace

// std::visit picks the overload by the alternative held, and an alternative that no overload
// accepts does not compile. An empty cell gives an empty text, the same as a cell holding an empty
// string.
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
            // The time is written even at midnight, as "00:00:00", which tells this value from a
            // plain date. The UTC offset is not written.
            return date_text(dt.date) + u' ' + time_text(dt.microsecond_of_day);
        }
        QString operator()(const WorkbookTime& t) const { return time_text(t.microsecond_of_day); }
    };
    return std::visit(Visitor{}, value);
}

QString grouped_digits(std::int64_t value)
{
    // The sign is set aside first, or it would count as a digit: "-100" would become "-,100".
    QString digits = QString::number(value < 0 ? -value : value);
    // Commas go in from the right, so an insertion does not shift the places still to come:
    // 1234567 becomes "1234,567" and then "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}

// The strict reader for row numbers, indexes and ids of a workbook. It has no fallback value: text
// that is no whole number, or one too large, throws with the text quoted.
std::int64_t parse_workbook_integer(QStringView text)
{
    bool overflow = false;
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_non_finite = false;
    const std::optional<long long> value = parse_integer_text(text, &overflow, options);
    // Asked before the missing value, so that a number too large is reported as such and not as
    // "no whole number".
    if (overflow)
        throw InvalidValueError(QStringLiteral("Integer value too large: ") + quoted_text(text.toString()));
    if (!value)
        throw InvalidValueError(quoted_text(text.toString()) + QStringLiteral(" is no whole number"));
    return *value;
}

// Call it only from inside a catch block: the bare throw below raises the exception in hand again
// so that it can be sorted by type, and with none in hand it ends the program. Types not caught
// here pass on unchanged.
[[noreturn]] void rethrow_as_workbook_error(const QString& file_name)
{
    const QString lead = QStringLiteral("Could not read workbook ") + quoted_text(file_name) + QStringLiteral(": ");
    try {
        throw;
    } catch (const WorkbookGridError&) {
        // Already a finished message for the user; going through the next handler would put the
        // lead before it a second time.
        throw;
    } catch (const VaroniteError& error) {
        // The first error stays nested in the new one, so its type and message can still be
        // reached.
        std::throw_with_nested(WorkbookGridError(lead + error.message()));
    } catch (const std::bad_alloc&) {
        throw WorkbookGridError(lead + QStringLiteral("not enough memory to read it. Close other programs, or save "
                                                      "the data you need in a smaller workbook, and try again."));
    } catch (const std::length_error&) {
        // Standard containers and strings throw length_error when asked to grow past their largest
        // size, hence the wording about too much data.
        throw WorkbookGridError(lead + QStringLiteral("it holds more data than can be read."));
    }
}

// Like rethrow_as_workbook_error, this needs an exception in hand. It yields InvalidValueError
// rather than WorkbookGridError, so that function can still add the file's name further out.
[[noreturn]] void rethrow_with_sheet_location(const QString& sheet_name, const QString& place)
{
    // With the place "B7" the lead names the sheet and then ", B7: "; an empty place leaves the
    // sheet alone.
    const QString where = QStringLiteral("worksheet ") + quoted_text(sheet_name)
                          + (place.isEmpty() ? QString() : QStringLiteral(", ") + place) + QStringLiteral(": ");
    try {
        throw;
    } catch (const WorkbookGridError&) {
        throw;
    } catch (const PackageMemberError& error) {
        // A damaged member is no fault of the cell the parser had reached.
        std::throw_with_nested(InvalidValueError(QStringLiteral("worksheet ") + quoted_text(sheet_name)
                                                 + QStringLiteral(": ") + error.message()));
    } catch (const VaroniteError& error) {
        std::throw_with_nested(InvalidValueError(where + error.message()));
    }
}

// Indexes count from zero. The reference points into the vector and lasts only as long as that is
// neither changed nor destroyed.
const QString& shared_string_at(const std::vector<QString>& strings, std::int64_t index)
{
    // Compared while still signed: a negative index cast to size_t first would turn into a huge
    // positive one.
    if (index < 0 || index >= static_cast<std::int64_t>(strings.size()))
        throw InvalidValueError(missing_shared_string_message(index, static_cast<std::int64_t>(strings.size()),
                                                              shared_strings_part_missing_here()));
    return strings[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------
// Column letters

QString _column_name(std::int64_t column)
{
    // Column numbers start at 1. Zero would run through the loop below without a step and give an
    // empty name.
    if (column < 1) throw InvalidValueError(QStringLiteral("Excel column indexes are one-based."));
    QString letters;
    std::uint64_t number = static_cast<std::uint64_t>(column);
    while (number != 0) {
        // The letters are digits from 1 to 26 with no zero, hence the subtraction before each
        // division. For 28, 27 % 26 = 1 gives "B" and 27 / 26 = 1 is left, which gives "A": "AB".
        // For 26, 25 gives "Z" and nothing is left.
        const std::uint64_t remainder = (number - 1) % 26;
        number = (number - 1) / 26;
        letters.prepend(QChar(static_cast<char16_t>(u'A' + remainder)));
    }
    return letters;
}

// The inverse of _column_name, taking lower case and surrounding blanks too. A "$" is refused, so
// callers remove it beforehand.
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
        // "A" is code 65, so subtracting 64 gives 1 to 26. "AB" runs 0 * 26 + 1 = 1, then 1 * 26 +
        // 2 = 28. The check above leaves room for this step, since signed overflow is undefined.
        value = value * 26 + (c.unicode() - 64);
    }
    return value;
}

// The top left cell: column 2 and row 3 give "B3".
QString MergedCellRange::anchor_coordinate() const { return _column_name(min_column) + QString::number(min_row); }

// True for a percent sign that formats the number, as in 0.0%. One that is only shown as text,
// quoted or after a backslash, does not count, so 0"%" and 0\% give false.
bool number_format_uses_percentage(const std::optional<QString>& number_format)
{
    if (!number_format || number_format->isEmpty()) return false;
    bool quoted = false;
    bool escaped = false;
    for (QChar c : *number_format) {
        // Looked at before anything else, because the character after a backslash is plain text:
        // an escaped quotation mark must not open a quoted stretch.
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
// Cell values and dates

bool _number_format_is_date(const std::optional<QString>& number_format)
{
    // A missing format is no date format; the left side of && also guards the dereference.
    return number_format && number_format_is_date(*number_format);
}

// Gives nothing for a serial that serial_date_time cannot place, and leaves it to the caller what
// to do then.
std::optional<WorkbookScalar> serial_to_date(double serial, bool date_1904)
{
    const std::optional<SerialDateTime> parts = serial_date_time(serial, date_1904);
    if (!parts) return std::nullopt;
    // A serial without a fraction of a day becomes a plain date: 45000 has no time of day, while
    // 45000.5 is noon and becomes a date with a time.
    if (parts->microsecond_of_day == 0) return WorkbookScalar(parts->date);
    return WorkbookScalar(WorkbookDateTime{parts->date, parts->microsecond_of_day, std::nullopt});
}

// Takes YYYY-MM-DD, alone or followed by hours and minutes, with seconds, a fraction and an offset
// if given. The whole text has to fit: anything left over gives nothing rather than a half-read
// date.
std::optional<WorkbookDateTime> parse_iso_datetime(QStringView text)
{
    // Checks the length before it reads, so callers may ask past the end. Only ASCII digits count,
    // and out is left alone on failure.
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
    // The order matters: the length is tested before text[4] and text[7] are read.
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != u'-' || !digits(5, 2, month) || text[7] != u'-'
        || !digits(8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate refuses days the calendar lacks, such as 30 February.
    if (!date.isValid() || year < 1) return std::nullopt;
    // An empty offset means that the text named none, which differs from the 0 that "Z" gives.
    WorkbookDateTime result{date, 0, std::nullopt};
    if (text.size() == 10) return result;
    // One separator character, then hours and minutes at least.
    qsizetype pos = 11;
    // The character at index 10 is stepped over unread, so "T" and a blank both serve as
    // separator.
    int hour = 0, minute = 0, second = 0;
    if (!digits(pos, 2, hour)) return std::nullopt;
    pos += 2;
    if (pos < text.size() && text[pos] == u':') ++pos;
    else return std::nullopt;
    if (!digits(pos, 2, minute)) return std::nullopt;
    pos += 2;
    std::int64_t micros = 0;
    // Seconds may be missing: after "08:30" an offset or the end may follow directly.
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        if (!digits(pos, 2, second)) return std::nullopt;
        pos += 2;
        if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
            ++pos;
            qsizetype count = 0;
            std::int64_t fraction = 0;
            while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                // Digits past the sixth are read but dropped, not rounded: ".1234567" gives
                // 123456. This also keeps a long fraction from overflowing.
                if (count < 6) fraction = fraction * 10 + (text[pos].unicode() - u'0');
                ++count;
                ++pos;
            }
            if (count == 0) return std::nullopt;
            // Scales a short fraction up to microseconds: ".5" has one digit, so 5 is multiplied
            // by ten five times and gives 500000.
            for (qsizetype i = count; i < 6; ++i) fraction *= 10;
            micros = fraction;
        }
    }
    // Two digits can spell up to 99, so the ranges are tested here. "24:00" and a leap second's 60
    // are refused as well.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // 60LL lifts the sum to 64 bits; a day has 86400000000 microseconds, far past 32 bits. 08:30
    // gives 510 minutes, 30600 seconds and so 30600000000.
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
        // The colon is optional, and so are the minutes: "+0530", "+05:30" and "+05" are all read.
        if (pos < text.size() && text[pos] == u':') ++pos;
        if (pos < text.size()) {
            if (!digits(pos, 2, om)) return std::nullopt;
            pos += 2;
        }
        if (pos != text.size() || oh > 23 || om > 59) return std::nullopt;
        // The sign covers hours and minutes alike: "+05:30" gives 19800 and "-03" gives -10800.
        // The time of day stays as written and is not moved to UTC.
        result.utc_offset_seconds = sign * (oh * 3600 + om * 60);
        return result;
    }
    return std::nullopt;
}

namespace {

// A whole number when the value is finite and integral and fits 64 bits.
WorkbookScalar number_scalar(double value)
{
    // The bound lies just under 2^63, about 9.223e18, because casting a double outside the
    // integer's range is undefined. So 3.0 becomes the integer 3, while 2.5 and 1e19 stay doubles.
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
    // The whole text must be used up: from_chars reads "12abc" as 12 and stops, which would lose
    // the rest. A failure here is not final, as the caller then tries parse_number_text.
    if (ec == std::errc() && ptr == last) return value;
    return std::nullopt;
}

}  // namespace

namespace detail {

// A date format on a number that is no possible date does not lose the value: the plain number
// comes back and the flag is raised. The flag is only ever set, never cleared, so the caller has
// to start it at false; it may be null.
WorkbookScalar number_or_date(double number, bool is_date, bool date_1904, bool* date_out_of_range)
{
    if (is_date) {
        if (std::optional<WorkbookScalar> date = serial_to_date(number, date_1904)) return *date;
        if (date_out_of_range != nullptr) *date_out_of_range = true;
    }
    return number_scalar(number);
}

}  // namespace detail

// Chooses the reading by the cell's type attribute; a type not named here is read as a number, and
// only there do the date arguments matter. Text that does not fit its type is kept as text, except
// for a shared string index, which throws when it is no number or out of range.
WorkbookScalar _fast_cell_scalar(const FastCellInput& cell, const std::vector<QString>& shared_strings, bool is_date,
                                 bool date_1904, bool* date_out_of_range)
{
    const QString& type = cell.data_type;
    // Stands before the test for a missing value because an inline text does not live in <v>. Such
    // a cell without any text gives an empty string, not an empty cell.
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
        // The bytes need a name of their own: the string_view below points into them and does not
        // keep them alive.
        const QByteArray bytes = text.toUtf8();
        if (std::optional<bool> truth = boolean_cell_value(std::string_view(bytes.constData(), bytes.size())))
            return *truth;
        return text;
    }
    // Error codes and formula texts stay text, so a formula's "12" does not become a number.
    if (type == u"e" || type == u"str") return text;
    if (type == u"d") {
        if (std::optional<WorkbookDateTime> dt = parse_iso_datetime(text)) return *dt;
        return text;
    }
    std::optional<double> number;
    // Short texts are copied to a buffer on the stack, which spares a heap allocation for each
    // number cell. 64 characters or more go straight to the general parser.
    if (text.size() < 64) {
        char buffer[64];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            // Narrowing to char would cut such a character down to a different one, so the short
            // road is left.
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
        // With underscores allowed, a label such as "1_000" could turn into a number; here it
        // stays text.
        options.allow_underscores = false;
        number = parse_number_text(text, options);
    }
    if (!number) return text;
    return number_or_date(*number, is_date, date_1904, date_out_of_range);
}

// ---------------------------------------------------------------------------------
// Shared reader pieces

QString workbook_too_large_message(const QString& sheet_name, std::int64_t max_row, std::int64_t max_column,
                                   std::int64_t max_grid_cells)
{
    // For one sheet's used range. The product is worked out here, so rows times columns must fit
    // 64 bits.
    return QStringLiteral("Worksheet ") + quoted_text(sheet_name) + QStringLiteral(" reports a used range of ")
           + grouped_digits(max_row) + QStringLiteral(" rows x ") + grouped_digits(max_column)
           + QStringLiteral(" columns (") + grouped_digits(max_row * max_column)
           + QStringLiteral(" cells), exceeding the safe analysis limit of ") + grouped_digits(max_grid_cells)
           + u'.';
}

QString workbook_cells_exhausted_message(const QString& sheet_name, std::int64_t limit)
{
    // For the sum over all sheets: the sheet named is where the count ran out, not necessarily the
    // largest one.
    return QStringLiteral("The workbook holds more than ") + grouped_digits(limit)
           + QStringLiteral(" cells in all (the limit was reached in worksheet ") + quoted_text(sheet_name)
           + QStringLiteral("), exceeding the safe analysis limit of ") + grouped_digits(limit)
           + QStringLiteral(". Save the data you need in a smaller workbook and import that.");
}

namespace {

// Gives the last suffix with its point: "a.b.xlsx" gives ".xlsx". A name that only starts with a
// point, as ".xlsx", or ends in one has none.
QString path_suffix(const QString& path)
{
    const QString file_name = QFileInfo(path).fileName();
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot <= 0 || dot == file_name.size() - 1) return {};
    return file_name.mid(dot);
}

}  // namespace

namespace detail {

QString normal_path_text(const QString& path)
{
    // The platform's normal form of the path as given: repeated separators and "."
    // segments go, nothing is made absolute.
    const bool absolute = path.startsWith(u'/');
    // ".." is kept, since dropping it with the folder before it could name another file where that
    // folder is a link: "a//./b/../c" becomes "a/b/../c".
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (part != u".") parts.append(part);
    QString out = parts.join(u'/');
    if (absolute) out.prepend(u'/');
    // "./" leaves no segment, and an empty text would name nothing; "/" has its slash back by now
    // and is not affected.
    if (out.isEmpty()) out = QStringLiteral(".");
    return out;
}

}  // namespace detail

// Judges the name and the limit only and does not open the file. Returns the format without its
// point, "xlsx" or "xlsm", in lower case.
QString check_workbook_path(const QString& path, std::int64_t max_grid_cells)
{
    const QString suffix = path_suffix(path);
    if (!supported_workbook_suffixes().contains(suffix.toLower()))
        throw WorkbookGridError(QStringLiteral("Unsupported workbook format ") + quoted_text(suffix)
                                + QStringLiteral("; expected .xlsx or .xlsm."));
    if (max_grid_cells <= 0) throw InvalidValueError(QStringLiteral("max_grid_cells must be positive."));
    return suffix.toLower().mid(1);
}

// Resolves a target against the folder of the part that names it: from "xl/workbook.xml",
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../a.xml" gives "a.xml". The
// result has the form of a member name, without a leading slash for a target from the root.
QString _relationship_target(const QString& source_path, const QString& target)
{
    // A target from the package root has its dot segments removed as any absolute
    // path's are: ".." at the root stays at the root ("/xl/../xl/a.xml" is xl/a.xml).
    if (target.startsWith(u'/')) {
        QStringList parts;
        for (const QString& part : target.split(u'/', Qt::SkipEmptyParts)) {
            if (part == u".") continue;
            if (part == u"..") {
                if (!parts.isEmpty()) parts.removeLast();
                continue;
            }
            parts.append(part);
        }
        return parts.join(u'/');
    }
    const qsizetype slash = source_path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : source_path.left(slash);
    const QString joined = folder.isEmpty() ? target : folder + u'/' + target;
    const bool absolute = joined.startsWith(u'/');
    QStringList parts;
    for (const QString& part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".") continue;
        if (part == u"..") {
            // A ".." with no folder left to remove is kept in a relative path: "../../a.xml" from
            // "xl/workbook.xml" gives "../a.xml". refuse_sheet_outside_package recognises such a
            // target by exactly this lead.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash the index is -1, so mid(0)
// takes the whole name and the folder stays empty.
QString relationships_part_of(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Tries three sources in turn: the package's relationships, its content types, and the usual name.
// Only the first is binding: a part it names but the package lacks is an error, while a missing
// part in the content types just leads on to the next candidate.
QString workbook_part_of(ZipPackage& archive)
{
    const QString package_rels = QStringLiteral("_rels/.rels");
    if (archive.has_member(package_rels)) {
        const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(package_rels), package_rels);
        for (const XmlElement* rel : rels->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
            // Only the end of the type is compared, because the strict and the transitional form
            // of the format put different addresses before it.
            if (!rel->attribute_or(u"Type", QString()).endsWith(QStringLiteral("/officeDocument"))) continue;
            // An external target lies outside the package, so it cannot be a member of it.
            if (rel->attribute_or(u"TargetMode", QString()) == u"External") continue;
            const QString part = _relationship_target(QString(), rel->attribute_or(u"Target", QString()));
            if (archive.has_member(part)) return part;
            throw InvalidValueError(QStringLiteral("The package names its workbook part ") + quoted_text(part)
                                    + QStringLiteral(", which it does not hold; the file is no complete workbook"));
        }
    }
    const QString types_part = QStringLiteral("[Content_Types].xml");
    if (archive.has_member(types_part)) {
        const std::unique_ptr<XmlElement> types = parse_xml_part(archive.read(types_part), types_part);
        for (const auto& child : types->children) {
            if (child->name != u"Override") continue;
            const QString type = child->attribute_or(u"ContentType", QString());
            // The ending marks the main part of other office documents too, a text document's for
            // one, so the spreadsheet's own type names are asked for next.
            if (!type.endsWith(QStringLiteral(".main+xml"))) continue;
            if (!type.contains(QStringLiteral("spreadsheetml.sheet")) && !type.contains(QStringLiteral("spreadsheetml.template"))
                && !type.contains(QStringLiteral("ms-excel.sheet")) && !type.contains(QStringLiteral("ms-excel.template")))
                continue;
            // Part names are written from the package root with a leading slash, which the
            // resolver takes off to give the member's name.
            const QString part = _relationship_target(QString(), child->attribute_or(u"PartName", QString()));
            if (archive.has_member(part)) return part;
        }
    }
    // The usual place, when the workbook part stands there with its relationships.
    const QString usual = QStringLiteral("xl/workbook.xml");
    // Without its relationships the workbook part could not lead to its sheets, so the name alone
    // is not enough.
    if (archive.has_member(usual) && archive.has_member(relationships_part_of(usual))) return usual;
    // Raises the missing item's refusal: a package without content types is no complete workbook.
    if (!archive.has_member(types_part)) archive.read(types_part);
    throw InvalidValueError(QStringLiteral("The package holds no workbook part"));
}

// A root in another namespace would match none of the element lookups and look like an empty
// sheet, so it is refused with advice instead.
void refuse_foreign_root(std::string_view ns, const QString& part, bool worksheet)
{
    if (is_main_ns(ns)) return;
    const QString name = quoted_text(QString::fromUtf8(ns.data(), static_cast<qsizetype>(ns.size())));
    throw InvalidValueError((worksheet ? QStringLiteral("the worksheet part ") : QStringLiteral("the workbook part "))
                            + quoted_text(part) + QStringLiteral(" is written in the namespace ") + name
                            + QStringLiteral(", so it holds no spreadsheet data this program reads; open the file in a "
                                             "spreadsheet program and save it again as .xlsx"));
}

void refuse_foreign_root(const QString& ns, const QString& part, bool worksheet)
{
    // Kept in a variable so that the view passed on stays valid during the call.
    const QByteArray bytes = ns.toUtf8();
    refuse_foreign_root(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), part, worksheet);
}

void refuse_sheet_outside_package(const QString& sheet_name, const QString& part)
{
    // Tests for ".." as a whole segment, so a member whose name merely begins with two points is
    // not refused.
    if (part == u".." || part.startsWith(QStringLiteral("../")))
        throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(sheet_name)
                                + QStringLiteral(" points outside the workbook package (") + quoted_text(part)
                                + QStringLiteral("); the file is no complete workbook"));
}

// Names both the sheet and the part, which a failed read of the member alone could not do, since
// it knows no sheet.
void refuse_missing_sheet_part(const ZipPackage& archive, const QString& sheet_name, const QString& part)
{
    if (!archive.has_member(part))
        throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(sheet_name) + QStringLiteral(" names the part ")
                                + quoted_text(part)
                                + QStringLiteral(", which the workbook package does not hold; the file is no complete "
                                                 "workbook"));
}

namespace detail {

// Appends to both outputs without clearing them, so pass empty strings. The order of the
// characters is lost, "A1B2" gives "AB" and "12", and other characters are dropped.
void split_letters_digits(QStringView text, QString& letters, QString& digits)
{
    for (QChar c : text) {
        if (c.isLetter())
            letters.append(c);
        else if (c.isDigit())
            digits.append(c);
    }
}

// Returns its argument so that it can wrap a parse in place. Only the upper edge is tested.
std::int64_t bounded_row(std::int64_t row)
{
    if (row > MAX_WORKSHEET_ROWS)
        throw InvalidValueError(QStringLiteral("Row number %1 lies beyond the last worksheet row %2")
                                    .arg(row)
                                    .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
    return row;
}

// The counterpart for columns, applied to the number and not to the letters.
std::int64_t bounded_column(std::int64_t column)
{
    if (column > MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(QStringLiteral("Column number %1 lies beyond the last worksheet column %2")
                                    .arg(column)
                                    .arg(grouped_digits(MAX_WORKSHEET_COLUMNS)));
    return column;
}

}  // namespace detail

std::pair<std::int64_t, std::int64_t> _dimension_extent(const QString& reference)
{
    QString text = reference.isEmpty() ? QStringLiteral("A1") : reference;
    const qsizetype colon = text.lastIndexOf(u':');
    // Only the last corner matters for the extent: "A1:C10" leaves "C10" and gives row 10 and
    // column 3. A single cell stands for itself, and an empty reference counts as "A1".
    if (colon >= 0) text = text.mid(colon + 1);
    text.remove(u'$');
    QString letters, digits;
    split_letters_digits(text, letters, digits);
    // A missing half counts as 1: "A:F" gives row 1 and column 6.
    std::int64_t row = digits.isEmpty() ? 1 : parse_workbook_integer(digits);
    if (row < 1) row = 1;
    const std::int64_t column = letters.isEmpty() ? 1 : _column_index(letters);
    // A declared extent is a hint no cell stands on: one past the worksheet's edge
    // reaches only to that edge.
    return {std::min(row, MAX_WORKSHEET_ROWS), std::min(column, MAX_WORKSHEET_COLUMNS)};
}

// Unlike _dimension_extent, a corner past the worksheet's edge throws here and is not drawn in.
// "B2:D5" gives rows 2 to 5 and columns 2 to 4; the corners are taken in the order written, not
// sorted.
MergedCellRange _merged_range_from_reference(const QString& reference)
{
    QString text = reference;
    text.remove(u'$');
    const QStringList parts = text.split(u':');
    // A reference to one cell splits into a single part, which is then both first and last, so the
    // range covers that one cell.
    QString start_letters, start_digits, end_letters, end_digits;
    split_letters_digits(parts.first(), start_letters, start_digits);
    split_letters_digits(parts.last(), end_letters, end_digits);
    MergedCellRange range;
    // Keeps the text as the file has it, "$" signs included.
    range.reference = reference;
    range.min_row = bounded_row(parse_workbook_integer(start_digits));
    range.min_column = bounded_column(_column_index(start_letters));
    range.max_row = bounded_row(parse_workbook_integer(end_digits));
    range.max_column = bounded_column(_column_index(end_letters));
    return range;
}

// A linear search in which the first range that holds the cell wins. The pointer leads into the
// vector and must not outlive a change to it; null means that the cell is not merged.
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
    // Indexes of the strings cut at MAX_CELL_TEXT_CHARACTERS, ascending.
    std::vector<std::int64_t> cut;

    void start_element(std::string_view ns, std::string_view local, const char**) override
    {
        // Counted before the namespace test, because end_element lowers the depth for every
        // element, foreign ones too.
        ++_depth;
        if (ns != MAIN_NS_UTF8) return;
        // The root is depth 1 and its items depth 2, so an "si" deeper down starts no new item.
        if (_depth == 2 && local == "si") {
            _in_item = true;
            _item.clear();
            _item_characters = 0;
            _item_cut = false;
        } else if (_in_item && !_in_phonetic && !_in_t && local == "rPh") {
            // A phonetic reading (as Japanese spreadsheets add) is no part of the text.
            _in_phonetic = true;
            _phonetic_depth = _depth;
        } else if (_in_item && !_in_phonetic && local == "t") {
            // Taken at whatever depth inside the item, so the texts of several formatted runs join
            // up: runs "CO" and "2" give "CO2".
            _in_t = true;
            _t_has_child = false;
            _t_depth = _depth;
        } else if (_in_t) {
            _t_has_child = true;
        }
    }
    void end_element(std::string_view ns, std::string_view local) override
    {
        // An element is closed by its depth, not its name, so a nested element cannot close it
        // early.
        if (_in_t && _depth == _t_depth) _in_t = false;
        if (_in_phonetic && _depth == _phonetic_depth) _in_phonetic = false;
        if (_depth == 2 && _in_item && ns == MAIN_NS_UTF8 && local == "si") {
            // Tested before the push, so exactly _max_strings strings are still accepted.
            if (static_cast<std::int64_t>(strings.size()) >= _max_strings)
                throw InvalidValueError(too_many_shared_strings_message(_part, _max_strings));
            _bytes += static_cast<std::int64_t>(_item.size());
            // Before the push the size is the index this string is about to get.
            if (_item_cut) cut.push_back(static_cast<std::int64_t>(strings.size()));
            // Decoded only once the item is whole: character data may arrive in pieces, and an
            // escape split between two of them could not be recognised alone.
            strings.push_back(decode_escaped_characters(QString::fromUtf8(_item.data(), static_cast<qsizetype>(_item.size()))));
            _in_item = false;
        }
        // Comes last, since the tests above need the depth of the element that is closing.
        --_depth;
    }
    void character_data(std::string_view data) override
    {
        if (!_in_t || _t_has_child || _item_cut) return;
        // A cell holds at most MAX_CELL_TEXT_CHARACTERS: what a string holds past that
        // is passed over as it streams by, never gathered.
        std::size_t take = 0;
        for (; take < data.size(); ++take) {
            // A UTF-8 byte of the form 10xxxxxx continues a character and is not counted, so "µ"
            // is two bytes but one character. As the cut can fall only before a first byte, no
            // character is split.
            if ((static_cast<unsigned char>(data[take]) & 0xC0) == 0x80) continue;
            // Reached only when one more character follows, so a text of exactly the limit is not
            // marked as cut.
            if (_item_characters == MAX_CELL_TEXT_CHARACTERS) {
                _item_cut = true;
                break;
            }
            ++_item_characters;
        }
        // Checked before the append, so the text held does not pass the limit first; it counts the
        // finished strings and the current one together.
        if (_bytes + static_cast<std::int64_t>(_item.size() + take) > MAX_SHARED_STRING_BYTES)
            throw InvalidValueError(too_much_shared_text_message(_part));
        _item.append(data.substr(0, take));
        if (_item_cut) {
            // The rest of the item (its other runs) is passed over unread; its end is
            // the next event.
            skip_to_end_of_depth = 2;
            // The ends of the elements passed over are not reported, so the state they would have
            // restored is set by hand. Without this the item's end would not be seen at depth 2
            // and the string would be lost, shifting every later index.
            _depth = 2;
            _in_t = false;
            _in_phonetic = false;
        }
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
    bool _in_phonetic = false;
    int _phonetic_depth = 0;
    // UTF-8 bytes of the current item, while _item_characters counts its characters; the two
    // limits need different measures.
    std::string _item;
    std::int64_t _item_characters = 0;
    bool _item_cut = false;
};

}  // namespace

QString too_many_shared_strings_message(const QString& part, std::int64_t max_strings)
{
    // arg() applies to the literal alone, so a "%1" in the part's name stays as it is.
    return part + QStringLiteral(" holds more than %1 shared strings, more than the workbook may have cells")
                      .arg(grouped_digits(max_strings));
}

QString too_much_shared_text_message(const QString& part)
{
    return part + QStringLiteral(" holds more than %1 bytes of shared text").arg(grouped_digits(MAX_SHARED_STRING_BYTES));
}

// The position in the result is the index that cells of type "s" refer to. A workbook without this
// part gives an empty table, which is no error as long as no cell refers to it.
std::vector<QString> _fast_shared_strings(ZipPackage& archive, const QString& part, std::int64_t max_strings)
{
    // Cleared before the early return, or a workbook without shared strings would keep the indexes
    // of the one read before.
    set_shared_strings_cut_here({});
    if (part.isEmpty() || !archive.has_member(part)) return {};
    auto handler = std::make_unique<SharedStringsHandler>(part, max_strings);
    if (!stream_xml_member_passing_over(archive, part, *handler)) {
        // The first attempt may have gathered strings before it gave up, so the part is read again
        // from the start into a new handler; reusing the old one would double those strings.
        handler = std::make_unique<SharedStringsHandler>(part, max_strings);
        stream_xml_member(archive, part, *handler);
    }
    set_shared_strings_cut_here(std::move(handler->cut));
    return std::move(handler->strings);
}

// The result is indexed by a cell's style number, that is by the order of the xf entries in
// cellXfs, and holds at least one format.
std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part)
{
    if (part.isEmpty() || !archive.has_member(part)) return {general_format()};
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(part), part);
    std::unordered_map<std::int64_t, QString> custom;
    for (const XmlElement* fmt : root->nested(MAIN_NS_UTF8, u"numFmts", u"numFmt")) {
        const QString* id = fmt->attribute(u"numFmtId");
        if (id == nullptr) continue;
        // A format without a code counts as "General", and of two with the same id the later one
        // stands.
        custom[parse_workbook_integer(*id)] = fmt->attribute_or(u"formatCode", general_format());
    }
    const XmlElement* cell_xfs = root->first_child(MAIN_NS_UTF8, u"cellXfs");
    if (cell_xfs == nullptr) return {general_format()};
    std::vector<QString> formats;
    for (const XmlElement* xf : cell_xfs->children_named(MAIN_NS_UTF8, u"xf")) {
        const QString* id_text = xf->attribute(u"numFmtId");
        // An xf without an id takes id 0, which is "General" unless the file defines that id
        // itself.
        const std::int64_t id = (id_text == nullptr || id_text->isEmpty()) ? 0 : parse_workbook_integer(*id_text);
        // The file's own formats go before the built-in ones. In the next branch the range test
        // guards the cast to int: without it an id of 4294967305 could be cut down to 9 and read
        // as "0%".
        if (auto it = custom.find(id); it != custom.end()) {
            formats.push_back(it->second);
        } else if (auto b = builtin_number_formats().find(static_cast<int>(id));
                   id >= 0 && id <= 1000 && b != builtin_number_formats().end()) {
            formats.push_back(b->second);
        } else {
            // Every xf adds exactly one entry, even for an unknown id; skipping one would give all
            // later styles the wrong format.
            formats.push_back(general_format());
        }
    }
    if (formats.empty()) formats.push_back(general_format());
    return formats;
}

// The lenient form: a styles part that cannot be read does not stop the import. The rule takes the
// reason instead, and the cells are read as "General", so their dates come out as numbers.
std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part, StyleIndexRule& rule)
{
    const bool present = !part.isEmpty() && archive.has_member(part);
    try {
        std::vector<QString> formats = _fast_number_formats(archive, part);
        // The count lets the rule tell which style numbers exist; an empty part name says that the
        // workbook has no styles part.
        rule = StyleIndexRule(present ? part : QString(), static_cast<std::int64_t>(formats.size()));
        return formats;
    } catch (const VaroniteError& error) {
        rule = StyleIndexRule::unreadable(part, error.message());
        return {general_format()};
    }
}

}  // namespace varonite
