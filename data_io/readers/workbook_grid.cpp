#include "data_io/readers/workbook_grid.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid_detail.h"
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
using detail::split_letters_digits;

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

namespace detail {

const QString& general_format()
{
    static const QString general = QStringLiteral("General");
    return general;
}

}  // namespace detail

namespace {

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
        throw InvalidValueError(quoted_text(text.toString()) + QStringLiteral(" is no whole number"));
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
    } catch (const PackageMemberError& error) {
        // A damaged member is no fault of the cell the parser had reached.
        std::throw_with_nested(InvalidValueError(QStringLiteral("worksheet ") + quoted_text(sheet_name)
                                                 + QStringLiteral(": ") + error.message()));
    } catch (const VaroniteError& error) {
        std::throw_with_nested(InvalidValueError(where + error.message()));
    }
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
        return InvalidValueError(QStringLiteral("Invalid Excel column name %1.").arg(quoted_text(name)));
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
// Cell values and dates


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

}  // namespace

namespace detail {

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

}  // namespace detail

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

QString relationships_part_of(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString workbook_part_of(ZipPackage& archive)
{
    const QString package_rels = QStringLiteral("_rels/.rels");
    if (archive.has_member(package_rels)) {
        const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(package_rels), package_rels);
        for (const XmlElement* rel : rels->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
            if (!rel->attribute_or(u"Type", QString()).endsWith(QStringLiteral("/officeDocument"))) continue;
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
            if (!type.endsWith(QStringLiteral(".main+xml"))) continue;
            if (!type.contains(QStringLiteral("spreadsheetml.sheet")) && !type.contains(QStringLiteral("spreadsheetml.template"))
                && !type.contains(QStringLiteral("ms-excel.sheet")) && !type.contains(QStringLiteral("ms-excel.template")))
                continue;
            const QString part = _relationship_target(QString(), child->attribute_or(u"PartName", QString()));
            if (archive.has_member(part)) return part;
        }
    }
    // The usual place, when the workbook part stands there with its relationships.
    const QString usual = QStringLiteral("xl/workbook.xml");
    if (archive.has_member(usual) && archive.has_member(relationships_part_of(usual))) return usual;
    // Raises the missing item's refusal: a package without content types is no complete workbook.
    if (!archive.has_member(types_part)) archive.read(types_part);
    throw InvalidValueError(QStringLiteral("The package holds no workbook part"));
}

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
    const QByteArray bytes = ns.toUtf8();
    refuse_foreign_root(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), part, worksheet);
}

void refuse_sheet_outside_package(const QString& sheet_name, const QString& part)
{
    if (part == u".." || part.startsWith(QStringLiteral("../")))
        throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(sheet_name)
                                + QStringLiteral(" points outside the workbook package (") + quoted_text(part)
                                + QStringLiteral("); the file is no complete workbook"));
}

void refuse_missing_sheet_part(const ZipPackage& archive, const QString& sheet_name, const QString& part)
{
    if (!archive.has_member(part))
        throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(sheet_name) + QStringLiteral(" names the part ")
                                + quoted_text(part)
                                + QStringLiteral(", which the workbook package does not hold; the file is no complete "
                                                 "workbook"));
}

namespace detail {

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

}  // namespace detail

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
    // A declared extent is a hint no cell stands on: one past the worksheet's edge
    // reaches only to that edge.
    return {std::min(row, MAX_WORKSHEET_ROWS), std::min(column, MAX_WORKSHEET_COLUMNS)};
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

}  // namespace varonite
