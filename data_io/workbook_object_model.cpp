/*
 * Turns a workbook package into a WorkbookGrid of cells with their values, formats, merges, links
 * and comments. read_workbook_grid first takes the stored formula results in a streaming pass,
 * then opens the package again for relationships, shared strings and styles, and runs one
 * SheetReader for each worksheet entry that is not a chart. A SheetReader gathers its parts into
 * maps keyed by position and then builds the cells in row-major order. One CellBudget is shared by
 * the sheets, and ranges are charged to it before they are expanded. A failure is rethrown with
 * the sheet and place, then with the file name.
 */
#include "data_io/workbook_object_model.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/package_reader.h"
#include "data_io/workbook_rules.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <unordered_map>

namespace varonite {

namespace {

constexpr std::int64_t MICROS_PER_SECOND = 1000000;
// 86,400,000,000, which does not fit in 32 bits; the LL suffix and the 64-bit type keep the
// product whole.
constexpr std::int64_t MICROS_PER_DAY = 86400LL * MICROS_PER_SECOND;

const QString& general()
{
    static const QString g = QStringLiteral("General");
    return g;
}

// Boolean attributes of the object model: set unless absent, empty, "false", "f" or "0".
bool om_flag(const QString* value)
{
    return value != nullptr && !value->isEmpty() && *value != u"false" && *value != u"f" && *value != u"0";
}

// Starts from the shared table of built-in formats and overwrites or adds the ids below, once, on
// first use. An id found neither here nor among the workbook's own formats ends up as "General" in
// read_styles.
const std::unordered_map<int, QString>& om_builtin_formats()
{
    static const std::unordered_map<int, QString> formats = [] {
        std::unordered_map<int, QString> f = builtin_number_formats();
        f[5] = QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
        f[6] = QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
        f[7] = QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
        f[8] = QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
        f[11] = QStringLiteral("0.00E+00");
        f[12] = QStringLiteral("# ?/?");
        f[13] = QStringLiteral("# ?" "?/?" "?");  // split so no trigraph is seen
        f[37] = QStringLiteral("#,##0_);(#,##0)");
        f[38] = QStringLiteral("#,##0_);[Red](#,##0)");
        f[39] = QStringLiteral("#,##0.00_);(#,##0.00)");
        f[40] = QStringLiteral("#,##0.00_);[Red](#,##0.00)");
        f[41] = QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
        f[42] = QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
        f[43] = QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
        f[44] = QStringLiteral("_(\"$\"* #,##0.00_)_(\"$\"* \\(#,##0.00\\)_(\"$\"* \"-\"??_)_(@_)");
        f[48] = QStringLiteral("##0.0E+0");
        return f;
    }();
    return formats;
}

// Joins the item's direct "t" text with the "t" of each "r" run, in document order, so runs "ab"
// and "cd" give "abcd". Text under other children, such as phonetic runs, is left out. Escapes are
// decoded after joining, on the whole text.
QString om_shared_text(const XmlElement& item, bool remove_escape)
{
    QString text;
    if (const XmlElement* t = item.first_child(MAIN_NS_UTF8, u"t")) text += t->text;
    for (const XmlElement* run : item.children_named(MAIN_NS_UTF8, u"r"))
        if (const XmlElement* t = run->first_child(MAIN_NS_UTF8, u"t")) text += t->text;
    // The format's character escapes ("_x000D_", "_x005F_") are decoded alike in
    // shared and inline strings.
    (void)remove_escape;
    return decode_escaped_characters(text);
}

QString part_folder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part sit in a "_rels" folder beside it: "xl/worksheets/sheet1.xml" gives
// "xl/worksheets/_rels/sheet1.xml.rels", and a part at the root such as "a.xml" gives
// "_rels/a.xml.rels". With no slash, lastIndexOf returns -1, so the name starts at 0 and is the
// whole path.
QString rels_part_of(const QString& part)
{
    const QString folder = part_folder(part);
    const QString name = part.mid(part.lastIndexOf(u'/') + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target;  // resolved part path, or the raw target of an external link
};

// Maps relationship ids to type and target. A part without a relationships member is normal and
// gives an empty map; a repeated id keeps the last entry. The map has no order, so callers must
// not rely on the order in which they meet its entries.
std::unordered_map<QString, Relationship> read_relationships(ZipPackage& archive, const QString& source_part)
{
    std::unordered_map<QString, Relationship> out;
    const QString rels = rels_part_of(source_part);
    if (!archive.has_member(rels)) return out;
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(rels), rels);
    for (const XmlElement* rel : root->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
        const QString target = rel->attribute_or(u"Target", QString());
        const bool external = rel->attribute_or(u"TargetMode", QString()) == u"External";
        // Internal targets are resolved against the source part, so they can be handed straight to
        // the archive. An external target is no part path and must stay as written.
        out[rel->attribute_or(u"Id", QString())] =
            Relationship{rel->attribute_or(u"Type", QString()), external ? target : _relationship_target(source_part, target)};
    }
    return out;
}

// Styles: the number format, the "has a style" test and the shared index of each
// format record.
struct StyleTable {
    // The three vectors run in parallel, one element for each "xf" record, and a cell's "s"
    // attribute is the position in all of them.
    std::vector<QString> formats;
    std::vector<bool> styled;
    std::vector<std::int64_t> index;

    // One check serves all three vectors because read_styles fills them to the same length. With
    // an empty table it is false for each style number, and the cell keeps "General", unstyled.
    bool valid(std::int64_t s) const { return s >= 0 && s < static_cast<std::int64_t>(formats.size()); }
};

// Writes an element as text so that two records can be compared by string. Attributes are sorted,
// so their order in the file makes no difference; children keep their order and are written
// recursively. Element text is not part of the signature.
QString element_signature(const XmlElement& e)
{
    QString s = e.name + u'{';
    std::vector<std::pair<QString, QString>> attrs;
    for (const XmlAttribute& a : e.attributes) attrs.emplace_back(a.ns + u':' + a.name, a.value);
    std::sort(attrs.begin(), attrs.end());
    for (const auto& [k, v] : attrs) s += k + u'=' + v + u';';
    for (const auto& child : e.children) s += element_signature(*child);
    return s + u'}';
}

// True when each attribute present has a value that changes nothing. An attribute missing from the
// table yields an empty list from value(), which contains nothing, so an unknown attribute makes
// the alignment count as a style.
bool alignment_is_default(const XmlElement& alignment)
{
    static const QHash<QString, QStringList> defaults{
        {QStringLiteral("horizontal"), {QStringLiteral("general")}},
        {QStringLiteral("vertical"), {QStringLiteral("bottom")}},
        {QStringLiteral("textRotation"), {QStringLiteral("0")}},
        {QStringLiteral("wrapText"), {QStringLiteral("false"), QStringLiteral("0")}},
        {QStringLiteral("indent"), {QStringLiteral("0")}},
        {QStringLiteral("relativeIndent"), {QStringLiteral("0")}},
        {QStringLiteral("justifyLastLine"), {QStringLiteral("false"), QStringLiteral("0")}},
        {QStringLiteral("shrinkToFit"), {QStringLiteral("false"), QStringLiteral("0")}},
        {QStringLiteral("readingOrder"), {QStringLiteral("0")}},
    };
    for (const XmlAttribute& a : alignment.attributes)
        if (!defaults.value(a.name).contains(a.value)) return false;
    return true;
}

// The two defaults point opposite ways: cells are locked unless told otherwise and not hidden
// unless told so. Hence locked="1" and hidden="0" are defaults, while locked="0" or an unknown
// attribute is a style.
bool protection_is_default(const XmlElement& protection)
{
    for (const XmlAttribute& a : protection.attributes) {
        if (a.name == u"locked" && om_flag(&a.value)) continue;
        if (a.name == u"hidden" && !om_flag(&a.value)) continue;
        return false;
    }
    return true;
}

// Builds the table in two passes: the first collects format, styled flag and signature of each
// record, the second fills the shared index once the last record of each signature is known. A
// missing part or a missing "cellXfs" gives an empty table, not an error.
StyleTable read_styles(ZipPackage& archive, const QString& styles_part)
{
    StyleTable table;
    if (styles_part.isEmpty() || !archive.has_member(styles_part)) return table;
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(styles_part), styles_part);
    std::unordered_map<std::int64_t, QString> custom;
    for (const XmlElement* fmt : root->nested(MAIN_NS_UTF8, u"numFmts", u"numFmt")) {
        const QString* id = fmt->attribute(u"numFmtId");
        if (id != nullptr) custom[parse_workbook_integer(*id)] = fmt->attribute_or(u"formatCode", general());
    }
    const XmlElement* xfs = root->first_child(MAIN_NS_UTF8, u"cellXfs");
    if (xfs == nullptr) return table;
    std::unordered_map<QString, std::int64_t> last_of_signature;
    std::vector<QString> signatures;
    for (const XmlElement* xf : xfs->children_named(MAIN_NS_UTF8, u"xf")) {
        const QString* id_text = xf->attribute(u"numFmtId");
        const std::int64_t id = (id_text == nullptr || id_text->isEmpty()) ? 0 : parse_workbook_integer(*id_text);
        QString code = general();
        // The workbook's own format wins over a built-in one with the same id. The range test on
        // id is needed beside the lookup because the cast to int can drop high bits: 4294967310 is
        // 2^32 + 14 and would otherwise be taken for 14.
        if (auto c = custom.find(id); c != custom.end()) code = c->second;
        else if (auto b = om_builtin_formats().find(static_cast<int>(id)); id >= 0 && id < 1000 && b != om_builtin_formats().end())
            code = b->second;
        table.formats.push_back(code);
        // A record counts as styled as soon as one thing differs from the plain one. This decides
        // later whether build_cell keeps a cell that has no value, comment, link or merge.
        bool styled = id != 0 || om_flag(xf->attribute(u"quotePrefix")) || om_flag(xf->attribute(u"pivotButton"));
        for (const char16_t* key : {u"fontId", u"fillId", u"borderId", u"xfId"}) {
            const QString* v = xf->attribute(QStringView(key));
            if (v != nullptr && !v->isEmpty() && *v != u"0") styled = true;
        }
        if (const XmlElement* a = xf->first_child(MAIN_NS_UTF8, u"alignment"); a != nullptr && !alignment_is_default(*a))
            styled = true;
        if (const XmlElement* p = xf->first_child(MAIN_NS_UTF8, u"protection"); p != nullptr && !protection_is_default(*p))
            styled = true;
        table.styled.push_back(styled);
        const QString signature = element_signature(*xf);
        // Overwrites on purpose: identical records share the position of the last of them. Records
        // A, B, A give the indexes 2, 1, 2, which is why the index can only be filled after the
        // loop.
        last_of_signature[signature] = static_cast<std::int64_t>(signatures.size());
        signatures.push_back(signature);
    }
    for (const QString& s : signatures) table.index.push_back(last_of_signature[s]);
    return table;
}

}  // namespace

bool object_model_is_date_format(const QString& format_code) { return number_format_is_date(format_code); }

bool object_model_is_duration_format(const QString& format_code) { return number_format_is_duration(format_code); }

// Prints a duration as "[D day(s), ]H:MM:SS[.ffffff]". 129,600,000,000 microseconds give "1 day,
// 12:00:00", and a quarter of a day gives "6:00:00" with no day part and no leading zero on the
// hours.
QString duration_text(std::int64_t microseconds)
{
    // Whole days (floor) and a non-negative remainder, as a time span prints itself.
    std::int64_t days = microseconds / MICROS_PER_DAY;
    std::int64_t rest = microseconds % MICROS_PER_DAY;
    // Division in C++ truncates toward zero, so a negative input leaves a negative remainder.
    // Moving one day across makes it a floor: -1 microsecond becomes -1 day and 86,399,999,999
    // microseconds, printed as "-1 day, 23:59:59.999999".
    if (rest < 0) {
        rest += MICROS_PER_DAY;
        --days;
    }
    const std::int64_t seconds = rest / MICROS_PER_SECOND;
    const std::int64_t micros = rest % MICROS_PER_SECOND;
    QString text = QString::number(seconds / 3600) + u':' + QString::number(seconds / 60 % 60).rightJustified(2, u'0')
                   + u':' + QString::number(seconds % 60).rightJustified(2, u'0');
    if (micros != 0) text += u'.' + QString::number(micros).rightJustified(6, u'0');
    if (days != 0)
        text = QString::number(days) + (days == 1 || days == -1 ? QStringLiteral(" day, ") : QStringLiteral(" days, "))
               + text;
    return text;
}

// Converts a serial day number to a duration text, a time of day or a date with time. It returns
// nothing when the serial cannot be converted, and the callers choose the fallback: value_of
// reports "#VALUE!", while _cached_formula_scalar keeps the number.
std::optional<WorkbookScalar> object_model_serial(double serial, bool date_1904, bool duration)
{
    // Must come before the casts to 64-bit integers below, which are undefined for NaN, infinity
    // or values too large. At the limit of 4.0e6 days the microseconds are about 3.5e17, well
    // inside the range.
    if (!std::isfinite(serial) || std::fabs(serial) > 4.0e6) return std::nullopt;
    if (duration) {
        // Whole seconds are split off first and only the fraction is rounded, to milliseconds. A
        // serial of 1.5 gives 129,600 whole seconds and no fraction. A negative serial leaves a
        // negative fraction, which adds up correctly.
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
    // The date is tested as well as the serial because rounding can carry a value just under 1
    // into the next day; that one stays a date with time. With the epoch date, 0.5 becomes the
    // time 12:00.
    if (serial >= 0.0 && serial < 1.0 && parts->date == epoch) return WorkbookScalar(WorkbookTime{parts->microsecond_of_day});
    return WorkbookScalar(WorkbookDateTime{parts->date, parts->microsecond_of_day, std::nullopt});
}

// Moves the relative references of a formula by rows and columns; a part marked with "$" stays.
// "A1+$B$2" moved by one row and two columns becomes "C2+$B$2". A reference that leaves the
// worksheet is replaced by "#REF!".
QString shift_formula_references(const QString& formula, std::int64_t rows, std::int64_t columns)
{
    if (rows == 0 && columns == 0) return formula;
    // The guards on both sides keep longer names out. "LOG10(" is no match because of the bracket
    // that follows, and the digits cannot be cut short to "LOG1" since a digit may not follow
    // either.
    static const QRegularExpression reference(
        QStringLiteral("(?<![A-Za-z0-9_.])(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]+)(?![A-Za-z0-9_(])"));
    QString out;
    qsizetype pos = 0;
    bool quoted = false;
    // Only the parts outside string literals are rewritten.
    for (qsizetype i = 0; i <= formula.size(); ++i) {
        const bool at_end = i == formula.size();
        if (!at_end && formula[i] != u'"') continue;
        const QString piece = formula.mid(pos, i - pos + (at_end ? 0 : 1));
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
                // Shifts happen only after the bounds test, with both offsets limited too, so the
                // sums cannot overflow. The result is tested again below because a valid reference
                // may be moved off the sheet: "A1" moved by -1 row has row 0.
                if (in_sheet && m.captured(1).isEmpty()) column += columns;
                if (in_sheet && m.captured(3).isEmpty()) row += rows;
                if (!in_sheet || column < 1 || row < 1 || row > MAX_WORKSHEET_ROWS || column > MAX_WORKSHEET_COLUMNS) {
                    rewritten += QStringLiteral("#REF!");
                } else {
                    // The column letters are made again from the number, while the "$" signs are
                    // put back exactly as captured.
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
    // The 9.2e18 bound lies just under the largest 64-bit integer, because casting a double beyond
    // that range is undefined. So 3.0 is stored as the integer 3, while 2.5 and 1e19 stay doubles.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return WorkbookScalar(static_cast<std::int64_t>(value));
    return WorkbookScalar(value);
}

}  // namespace

// Turns the stored text of a formula result into a value according to the cell's "t" attribute.
// Types other than "b", "e", "str" and "inlineStr", and a missing type, are read as numbers; text
// that is no number is returned unchanged, so nothing is thrown for it here.
WorkbookScalar _cached_formula_scalar(const QString& text, const std::optional<QString>& type, bool is_date,
                                      bool date_1904)
{
    const QString t = type.value_or(QString());
    if (t == u"b") return text == u"1";
    if (t == u"e" || t == u"str" || t == u"inlineStr") return text;
    NumberTextOptions options;
    options.allow_underscores = false;
    options.allow_unicode_digits = false;
    const std::optional<double> number = parse_number_text(text, options);
    if (!number) return text;
    if (is_date) {
        // A date format on a number outside the date range is not an error for a stored result:
        // the plain number is returned.
        if (std::optional<WorkbookScalar> date = object_model_serial(*number, date_1904)) return *date;
        return integral_or_real(*number);
    }
    return integral_or_real(*number);
}

namespace {

// Streams one worksheet for the stored results of its formula cells: a big part is
// never held as a tree, and only formula cells with a value are kept.
class CachedValuesHandler final : public XmlStreamHandler {
public:
    // Result text and type by cell reference, with the reference as written in "r". build_cell
    // looks entries up by the coordinate it makes itself, such as "B12".
    std::map<QString, std::pair<QString, std::optional<QString>>> cells;

    void start_element(std::string_view ns, std::string_view local, const char** attributes) override
    {
        // Counted before the namespace test, since end_element counts down for elements of each
        // namespace. Skipping foreign elements here would put the depths out of step and spoil the
        // child tests below.
        ++_depth;
        if (ns != MAIN_NS_UTF8) return;
        if (local == "c") {
            _cell_depth = _depth;
            const char* r = find_plain_attribute(attributes, "r");
            const char* t = find_plain_attribute(attributes, "t");
            _r = r != nullptr ? QString::fromUtf8(r) : QString();
            _t = t != nullptr ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt;
            _has_f = false;
            _has_v = false;
            _v.clear();
        } else if (_cell_depth > 0 && _depth == _cell_depth + 1) {
            if (local == "f") _has_f = true;
            if (local == "v" && !_has_v) {
                _has_v = true;
                _in_v = true;
            }
        }
    }
    void end_element(std::string_view ns, std::string_view local) override
    {
        if (_in_v && _depth == _cell_depth + 1) _in_v = false;
        if (_depth == _cell_depth && ns == MAIN_NS_UTF8 && local == "c") {
            // The decision waits for the end of the cell, when both "f" and "v" have been seen,
            // whichever came first. The bytes are decoded only now, so a UTF-8 character split
            // between two character_data calls comes out whole.
            if (_has_f && !_v.empty() && !_r.isEmpty())
                cells[_r] = {QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size())), _t};
            _cell_depth = 0;
        }
        --_depth;
    }
    void character_data(std::string_view data) override
    {
        // A parser may hand over one text in several pieces, so the data is appended and not
        // assigned.
        if (_in_v && _depth == _cell_depth + 1) _v.append(data);
    }

private:
    std::size_t _depth = 0;
    std::size_t _cell_depth = 0;
    bool _has_f = false, _has_v = false, _in_v = false;
    QString _r;
    std::optional<QString> _t;
    std::string _v;
};

}  // namespace

// Gives, for each sheet name, the stored formula results by cell reference. It opens the package
// on its own and shares nothing with the SheetReader pass except the returned map. Entries without
// a name or without a known target are passed over.
CachedFormulaValues _read_cached_formula_values(const QString& path)
{
    ZipPackage archive(path);
    const QString workbook_part = QStringLiteral("xl/workbook.xml");
    const QString rels_part = QStringLiteral("xl/_rels/workbook.xml.rels");
    const std::unique_ptr<XmlElement> workbook = parse_xml_part(archive.read(workbook_part), workbook_part);
    const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(rels_part), rels_part);
    std::unordered_map<QString, QString> targets;
    for (const XmlElement* rel : rels->children_named(PACKAGE_REL_NS_UTF8, u"Relationship"))
        targets[rel->attribute_or(u"Id", QString())] = rel->attribute_or(u"Target", QString());
    CachedFormulaValues result;
    // A part named by several entries is read once.
    std::map<QString, std::map<QString, std::pair<QString, std::optional<QString>>>> by_part;
    for (const XmlElement* sheet : workbook->nested(MAIN_NS_UTF8, u"sheets", u"sheet")) {
        const QString name = sheet->attribute_or(u"name", QString());
        const QString* id = sheet->attribute(u"id", detail::REL_NS);
        const QString target = id != nullptr && targets.count(*id) ? targets[*id] : QString();
        if (name.isEmpty() || target.isEmpty()) continue;
        // Resolved like every relationship of the workbook part, "." and ".." included.
        const QString part = _relationship_target(workbook_part, target);
        auto it = by_part.find(part);
        if (it == by_part.end()) {
            CachedValuesHandler handler;
            stream_xml_member(archive, part, handler);
            it = by_part.emplace(part, std::move(handler.cells)).first;
        }
        result[name] = it->second;
    }
    return result;
}

namespace {

// One usable "sheet" entry of the workbook part. Chart sheets are kept in the list although they
// are not read, because they take part in making names unique and in counting up to the active
// tab.
struct SheetEntry {
    QString name;        // as the object model holds it (renamed when repeated)
    QString stored_name; // as written in the workbook part
    QString state;
    QString part;
    bool chart = false;
};

struct RawCell {
    // Points into the tree held by the reader's _root and owns nothing.
    const XmlElement* element = nullptr;
    std::int64_t row = 0;
    std::int64_t column = 0;
};

// Takes a single reference and gives {row, column}: letters and digits are collected apart and the
// rest, such as "$", is dropped, so "$B$12" gives {12, 2}. A range must be split at the colon
// first, or "B12:C14" would read as column "BC", row 1214.
std::pair<std::int64_t, std::int64_t> position_of(const QString& coordinate)
{
    QString letters, digits;
    for (QChar c : coordinate) {
        if (c.isLetter()) letters.append(c);
        else if (c.isDigit()) digits.append(c);
    }
    const std::int64_t row = parse_workbook_integer(digits);
    const std::int64_t column = _column_index(letters);
    if (row < 1 || row > MAX_WORKSHEET_ROWS || column > MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(QStringLiteral("Cell reference ") + quoted_text(coordinate)
                                + QStringLiteral(" lies outside the worksheet"));
    return {row, column};
}

struct CellValue {
    WorkbookScalar value;
    // "n", "s", "b", "d", "e" or "f" for a formula; a type not handled in value_of is passed
    // through as written.
    QString type;
};

// Reads one worksheet. It keeps references to the archive, entry, shared strings, styles, stored
// results and budget, so these must outlive it. The members gather up during read(), which is
// therefore meant for one call per object: a second would count the stored cells again and charge
// the budget twice.
class SheetReader {
public:
    SheetReader(ZipPackage& archive, const SheetEntry& entry, const std::vector<QString>& shared,
                const StyleTable& styles, bool date_1904, std::int64_t limit,
                const std::map<QString, std::pair<QString, std::optional<QString>>>& cached, CellBudget& budget)
        : _archive(archive), _entry(entry), _shared(shared), _styles(styles), _date_1904(date_1904), _limit(limit),
          _cached(cached), _budget(budget)
    {
    }

    SheetGrid read()
    {
        _root = parse_xml_part(_archive.read(_entry.part), _entry.part);
        const auto rels = read_relationships(_archive, _entry.part);
        // The order matters. Hyperlinks ask merged_at which positions are covered, so merges must
        // be complete before them, and build_cell needs all four collections.
        collect_cells();
        collect_merges();
        collect_comments(rels);
        collect_hyperlinks(rels);

        // Starting at 1 gives an empty sheet the dimension "A1:A1". The extent covers cells,
        // merges, links and comments alike, and includes stored cells that build_cell later drops
        // as empty.
        std::int64_t max_row = 1, max_column = 1;
        auto extend = [&](std::int64_t r, std::int64_t c) {
            max_row = std::max(max_row, r);
            max_column = std::max(max_column, c);
        };
        for (const auto& [key, cell] : _cells) extend(cell.row, cell.column);
        for (const MergedCellRange& m : _merged) extend(m.max_row, m.max_column);
        for (const auto& [key, link] : _links) extend(key.first, key.second);
        for (const auto& [key, text] : _comments) extend(key.first, key.second);

        SheetGridFields fields;
        fields.name = _entry.name;
        fields.state = _entry.state;
        fields.max_row = max_row;
        fields.max_column = max_column;
        fields.calculated_dimension = QStringLiteral("A1:") + _column_name(max_column) + QString::number(max_row);
        // Only positions that hold something are visited: stored cells, merged
        // positions, links and comments, in row-major order.
        std::vector<std::uint64_t> positions;
        positions.reserve(_cells.size() + _merged_at.size() + _links.size() + _comments.size());
        for (const auto& [key, cell] : _cells) positions.push_back(packed(key));
        for (const auto& [key, index] : _merged_at) positions.push_back(key);
        for (const auto& [key, link] : _links) positions.push_back(packed(key));
        for (const auto& [key, text] : _comments) positions.push_back(packed(key));
        // std::unique removes only neighbours that are equal, so the sort has to come first. It
        // also brings the positions into row-major order, because the row sits in the high half of
        // the key.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        fields.cells.reserve(positions.size());
        // Undoes packed(): the high 32 bits are the row and the low 32 bits the column.
        for (std::uint64_t p : positions)
            build_cell(static_cast<std::int64_t>(p >> 32), static_cast<std::int64_t>(p & 0xffffffffu), fields.cells);
        fields.merged_ranges = _merged;
        fields.hidden_rows.assign(_hidden_rows.begin(), _hidden_rows.end());
        fields.hidden_columns = hidden_columns();
        if (const XmlElement* views = first_nested(u"sheetViews"))
            if (const XmlElement* view = views->first_child(MAIN_NS_UTF8, u"sheetView"))
                if (const XmlElement* pane = view->first_child(MAIN_NS_UTF8, u"pane"))
                    if (const QString* top_left = pane->attribute(u"topLeftCell"); top_left != nullptr && !top_left->isEmpty())
                        fields.freeze_panes = *top_left;
        if (const XmlElement* filter = _root->first_child(MAIN_NS_UTF8, u"autoFilter"))
            if (const QString* ref = filter->attribute(u"ref"); ref != nullptr && !ref->isEmpty())
                fields.auto_filter_reference = *ref;
        return SheetGrid(std::move(fields));
    }

    // A sheet has few distinct formats and many cells: each format is judged once.
    struct FormatKind {
        bool date = false;
        bool duration = false;
    };
    // Looks a format up in the cache and judges it on first sight. The returned reference points
    // into the hash, which a later insert may rearrange, so read the flag from it at once, as the
    // two helpers below do.
    const FormatKind& format_kind(const QString& format) const
    {
        auto it = _format_kinds.constFind(format);
        if (it == _format_kinds.constEnd())
            it = _format_kinds.insert(format, FormatKind{object_model_is_date_format(format),
                                                         object_model_is_duration_format(format)});
        return *it;
    }
    bool date_format(const QString& format) const { return format_kind(format).date; }
    bool duration_format(const QString& format) const { return format_kind(format).duration; }

    // The stored cells the part held (merged and linked positions apart).
    std::int64_t stored_cells() const { return _stored_cells; }

    // The cell or row being read, for messages; made only when a message needs it.
    QString place() const
    {
        // Row 0 means that nothing has been reached yet and gives an empty text; column 0 means
        // that only the row is known.
        if (_place_row < 1) return {};
        if (_place_column < 1) return QStringLiteral("row %1").arg(_place_row);
        return QStringLiteral("cell ") + _column_name(_place_column) + QString::number(_place_row);
    }

private:
    using Key = std::pair<std::int64_t, std::int64_t>;

    // Rows and columns lie within the worksheet here, far below 2^32.
    static std::uint64_t packed(const Key& key)
    {
        // Row 2, column 3 becomes 2 * 2^32 + 3 = 8589934595. Comparing two such numbers compares
        // the rows first and then the columns, the same order as Key itself.
        return (static_cast<std::uint64_t>(key.first) << 32) | static_cast<std::uint64_t>(key.second);
    }

    // Charges the budget shared by the sheets and throws when it refuses. Call it before storing
    // or expanding what is paid for.
    void take_cells(std::int64_t count)
    {
        if (!_budget.take(count))
            throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(_entry.name, _budget.limit()));
    }

    static std::int64_t area(const Key& start, const Key& end)
    {
        // A1:C2 gives 2 * 3 = 6. A side that runs backwards counts as 0, so a reversed range costs
        // nothing, which fits the loops over such a range that do not run at all.
        return std::max<std::int64_t>(end.first - start.first + 1, 0) * std::max<std::int64_t>(end.second - start.second + 1, 0);
    }

    const MergedCellRange* merged_at(std::int64_t row, std::int64_t column) const
    {
        // The map holds positions in _merged, and the returned pointer leads into that vector. It
        // stays valid because _merged is not changed after collect_merges.
        auto it = _merged_at.find(packed({row, column}));
        return it == _merged_at.end() ? nullptr : &_merged[it->second];
    }

    const XmlElement* first_nested(QStringView name) const
    {
        std::vector<const XmlElement*> found;
        _root->descendants_named(MAIN_NS_UTF8, name, found);
        return found.empty() ? nullptr : found.front();
    }

    // Collects the rows and cells of the sheet. A row without a number follows the one before it,
    // so a row 5 followed by an unnumbered one makes 6; cells without a reference follow the cell
    // before them in the same way. A written cell reference counts by itself, row included.
    void collect_cells()
    {
        std::int64_t previous_row = 0;
        for (const XmlElement* row : _root->nested(MAIN_NS_UTF8, u"sheetData", u"row")) {
            const QString* r = row->attribute(u"r");
            // Set to the expected row before the number is parsed, so that a failure in parsing
            // still names a place; the real number replaces it just after.
            _place_row = previous_row + 1;
            _place_column = 0;
            const std::int64_t number = (r != nullptr && !r->isEmpty()) ? parse_workbook_integer(*r) : previous_row + 1;
            _place_row = number;
            if (number < 1 || number > MAX_WORKSHEET_ROWS)
                throw InvalidValueError(QStringLiteral("Row number %1 lies outside the worksheet").arg(number));
            previous_row = number;
            if (om_flag(row->attribute(u"hidden"))) _hidden_rows.insert(number);
            std::int64_t previous_column = 0;
            for (const XmlElement* c : row->children_named(MAIN_NS_UTF8, u"c")) {
                const QString* ref = c->attribute(u"r");
                Key key;
                if (ref != nullptr && !ref->isEmpty()) key = position_of(*ref);
                else key = {number, previous_column + 1};
                if (key.second > MAX_WORKSHEET_COLUMNS)
                    throw InvalidValueError(QStringLiteral("Cell beyond the last worksheet column"));
                previous_column = key.second;
                // Stored cells count, not the used range's area: a stray cell far from
                // the data costs one cell.
                _extent_row = std::max(_extent_row, key.first);
                _extent_column = std::max(_extent_column, key.second);
                // Reaching the limit is allowed and passing it is not: with a limit of 100 the
                // 101st cell throws. The per-sheet limit is tested before the shared budget, so
                // its message, which gives the extent, comes first.
                if (++_stored_cells > _limit)
                    throw WorkbookGridTooLargeError(
                        workbook_too_large_message(_entry.name, _extent_row, _extent_column, _limit));
                take_cells(1);
                // A reference that appears twice keeps the last element, though both were counted
                // and paid for.
                _cells[key] = RawCell{c, key.first, key.second};
                if (const XmlElement* f = c->first_child(MAIN_NS_UTF8, u"f")) note_shared_formula(*f, key);
            }
        }
    }

    void note_shared_formula(const XmlElement& f, const Key& key)
    {
        if (f.attribute_or(u"t", QString()) != u"shared") return;
        const QString si = f.attribute_or(u"si", QString());
        // Remembers the first non-empty text for each shared index, with the cell it belongs to.
        // The other cells of the group usually carry no text and are worked out from this one in
        // value_of.
        if (f.has_text && !f.text.isEmpty() && !_shared_formulas.contains(si)) _shared_formulas.insert(si, {f.text, key});
    }

    // Reads the merged ranges in two steps: check, charge and store them all, then enter each
    // covered position in the map. References are put in upper case without "$", and a range of
    // one cell is written as that cell alone.
    void collect_merges()
    {
        for (const XmlElement* m : _root->nested(MAIN_NS_UTF8, u"mergeCells", u"mergeCell")) {
            const QString ref = m->attribute_or(u"ref", QString());
            if (ref.isEmpty()) continue;
            QString clean = ref.toUpper();
            clean.remove(u'$');
            const QStringList parts = clean.split(u':');
            const Key start = position_of(parts.first());
            const Key end = position_of(parts.last());
            if (end.first < start.first || end.second < start.second)
                throw InvalidValueError(QStringLiteral("Merged range ") + quoted_text(ref)
                                        + QStringLiteral(" ends before it starts"));
            MergedCellRange range;
            range.reference = start == end ? parts.first() : parts.first() + u':' + parts.last();
            range.min_row = start.first;
            range.min_column = start.second;
            range.max_row = end.first;
            range.max_column = end.second;
            // Paid for before it is expanded below.
            take_cells(area(start, end));
            _merged.push_back(range);
        }
        // Each covered position names the first range that holds it.
        for (std::size_t i = 0; i < _merged.size(); ++i) {
            const MergedCellRange& m = _merged[i];
            for (std::int64_t r = m.min_row; r <= m.max_row; ++r)
                for (std::int64_t c = m.min_column; c <= m.max_column; ++c)
                    _merged_at.emplace(packed({r, c}), static_cast<std::uint32_t>(i));
        }
    }

    void collect_comments(const std::unordered_map<QString, Relationship>& rels)
    {
        // Comments live in parts of their own, reached through the worksheet's relationships. A
        // relationship whose part is absent is skipped, and a comment without a "text" element is
        // still recorded, with an empty string.
        for (const auto& [id, rel] : rels) {
            if (!rel.type.endsWith(QStringLiteral("/comments"))) continue;
            if (!_archive.has_member(rel.target)) continue;
            const std::unique_ptr<XmlElement> root = parse_xml_part(_archive.read(rel.target), rel.target);
            for (const XmlElement* comment : root->nested(MAIN_NS_UTF8, u"commentList", u"comment")) {
                const QString ref = comment->attribute_or(u"ref", QString());
                if (ref.isEmpty()) continue;
                const XmlElement* text = comment->first_child(MAIN_NS_UTF8, u"text");
                _comments[position_of(ref)] = text != nullptr ? om_shared_text(*text, false) : QString();
            }
        }
    }

    // Records a link at each position it covers. The relationship's target goes before the
    // "location" attribute; a link with neither, or without a reference, is dropped. Where several
    // links cover one position, the last one stays.
    void collect_hyperlinks(const std::unordered_map<QString, Relationship>& rels)
    {
        std::vector<const XmlElement*> links;
        _root->descendants_named(MAIN_NS_UTF8, u"hyperlink", links);
        for (const XmlElement* link : links) {
            QString target;
            if (const QString* id = link->attribute(u"id", detail::REL_NS))
                if (auto it = rels.find(*id); it != rels.end()) target = it->second.target;
            const QString location = link->attribute_or(u"location", QString());
            const QString chosen = !target.isEmpty() ? target : location;
            if (chosen.isEmpty()) continue;
            const QString ref = link->attribute_or(u"ref", QString()).remove(u'$');
            if (ref.isEmpty()) continue;
            const QStringList parts = ref.split(u':');
            const Key start = position_of(parts.first());
            const Key end = position_of(parts.last());
            const bool is_range = parts.size() > 1;
            // A range is paid for before it is expanded: one link over the whole
            // worksheet is refused instead of making billions of entries.
            take_cells(area(start, end));
            for (std::int64_t r = start.first; r <= end.first; ++r) {
                for (std::int64_t c = start.second; c <= end.second; ++c) {
                    const MergedCellRange* m = merged_at(r, c);
                    const bool covered = m != nullptr && !(m->min_row == r && m->min_column == c);
                    if (covered && is_range) continue;  // a range skips covered positions
                    // With A1:C3 merged, a link on B2 alone is moved to the anchor A1. A link on
                    // the range B2:D2 skips B2 and C2 and is recorded at D2 only. So _links never
                    // holds a covered position that is not an anchor.
                    const Key key = covered ? Key{m->min_row, m->min_column} : Key{r, c};
                    _links[key] = chosen;
                }
            }
        }
    }

    std::vector<std::int64_t> hidden_columns() const
    {
        // Two entries with the same "min" leave only the later one. The map sorts by text, where
        // "AA" comes before "B", but the set of numbers below restores the column order.
        std::map<QString, const XmlElement*> entries;  // keyed by the letters of "min"
        for (const XmlElement* col : _root->nested(MAIN_NS_UTF8, u"cols", u"col")) {
            const std::int64_t min = parse_workbook_integer(col->attribute_or(u"min", QStringLiteral("1")));
            if (min < 1) continue;
            entries[_column_name(std::min(min, MAX_WORKSHEET_COLUMNS))] = col;
        }
        std::set<std::int64_t> hidden;
        for (const auto& [letters, col] : entries) {
            if (!om_flag(col->attribute(u"hidden"))) continue;
            const QString* min_text = col->attribute(u"min");
            const QString* max_text = col->attribute(u"max");
            std::int64_t first = min_text != nullptr ? parse_workbook_integer(*min_text) : 0;
            if (first == 0) first = _column_index(letters);
            std::int64_t last = max_text != nullptr ? parse_workbook_integer(*max_text) : 0;
            // A missing or zero "max" means a single column, so a hidden entry with only min="2"
            // hides column 2, and one with max="4" as well hides 2, 3 and 4.
            if (last == 0) last = first;
            // Clamped to the worksheet, so a hostile range cannot make millions of entries.
            for (std::int64_t c = std::max<std::int64_t>(first, 1); c <= std::min(last, MAX_WORKSHEET_COLUMNS); ++c)
                hidden.insert(c);
        }
        return {hidden.begin(), hidden.end()};
    }

    // Gives the value and type code of a stored cell. A formula is looked for first and wins over
    // any stored value, which reaches the cell separately as cached_value. The format has to be
    // known beforehand, since it decides whether a number is a date.
    CellValue value_of(const XmlElement& c, const Key& key, const QString& format) const
    {
        const QString type = c.attribute_or(u"t", QStringLiteral("n"));
        if (const XmlElement* f = c.first_child(MAIN_NS_UTF8, u"f")) {
            QString text = f->text;
            if (f->attribute_or(u"t", QString()) == u"shared") {
                const QString si = f->attribute_or(u"si", QString());
                if (auto it = _shared_formulas.constFind(si); it != _shared_formulas.constEnd()) {
                    const Key origin = it->second;
                    // The cell that holds the shared text uses it as it is, and later cells move
                    // it by their distance. If B2 holds "A1*2", then B4 lies two rows down and
                    // gets "A3*2".
                    if (origin == key) text = it->first;
                    else if (origin < key) text = shift_formula_references(it->first, key.first - origin.first, key.second - origin.second);
                    else text = QString();
                }
            }
            return {QStringLiteral("=") + text, QStringLiteral("f")};
        }
        const XmlElement* v = c.first_child(MAIN_NS_UTF8, u"v");
        const bool has_v = v != nullptr && !v->text.isEmpty();
        if (type == u"inlineStr") {
            // Inline text is reported as "s", so that a consumer sees the same type as for a
            // shared string.
            if (const XmlElement* is = c.first_child(MAIN_NS_UTF8, u"is")) return {om_shared_text(*is, false), QStringLiteral("s")};
            if (!has_v) return {std::monostate{}, type};
            return {v->text, type};
        }
        if (!has_v) return {std::monostate{}, type};
        const QString& text = v->text;
        if (type == u"n") {
            NumberTextOptions options;
            options.allow_underscores = false;
            const std::optional<double> number = parse_number_text(text, options);
            if (!number) throw InvalidValueError(QStringLiteral("could not convert string to float: ") + quoted_text(text));
            if (date_format(format)) {
                const bool duration = duration_format(format);
                if (std::optional<WorkbookScalar> date = object_model_serial(*number, _date_1904, duration))
                    return {*date, QStringLiteral("d")};
                return {QStringLiteral("#VALUE!"), QStringLiteral("e")};
            }
            // The spelling decides the kind of number: "3" becomes an integer, while "3.0" and
            // "3e0" stay doubles. Digits that do not fit an integer fall back to the double
            // already parsed.
            const bool real = text.contains(u'.') || text.contains(u'e') || text.contains(u'E');
            if (real) return {*number, QStringLiteral("n")};
            const std::optional<long long> whole = parse_integer_text(text);
            return {whole ? WorkbookScalar(static_cast<std::int64_t>(*whole)) : WorkbookScalar(*number), QStringLiteral("n")};
        }
        if (type == u"s") {
            return {shared_string_at(_shared, parse_workbook_integer(text)), QStringLiteral("s")};
        }
        if (type == u"b") return {parse_workbook_integer(text) != 0, QStringLiteral("b")};
        if (type == u"str") return {text, QStringLiteral("s")};
        if (type == u"d") return {iso_value(text), QStringLiteral("d")};
        return {text, type};
    }

    // Tries a date or date with time, then a time of day, then a duration in hours, minutes and
    // seconds, and throws if none fits. A text of exactly ten characters is a date alone, as in
    // "2024-01-31".
    static WorkbookScalar iso_value(const QString& text)
    {
        if (std::optional<WorkbookDateTime> dt = parse_iso_datetime(text)) {
            if (text.size() == 10) return WorkbookScalar(dt->date);
            return WorkbookScalar(*dt);
        }
        static const QRegularExpression time(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
        if (const QRegularExpressionMatch m = time.match(text); m.hasMatch()) {
            // Missing seconds read as 0, and the fraction is filled with zeros on the right to six
            // digits. "01:02:03.5" gives 3723 seconds and 500000, so 3,723,500,000 microseconds. A
            // value of a full day or more, such as "24:00", falls through to the forms below.
            const std::int64_t micros = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60
                                         + m.captured(3).toLongLong()) * MICROS_PER_SECOND
                                        + m.captured(4).leftJustified(6, u'0').toLongLong();
            if (micros < MICROS_PER_DAY) return WorkbookScalar(WorkbookTime{micros});
        }
        static const QRegularExpression span(QStringLiteral("^PT(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:\\.(\\d{1,3}))?S)?$"));
        // Each part of the pattern is optional, so "PT" alone would match; the length test shuts
        // it out. "PT1H30M" gives 5400 seconds and the text "1:30:00".
        if (const QRegularExpressionMatch m = span.match(text); m.hasMatch() && text.size() > 2) {
            // Checked all the way: the digits come from the file and may not fit.
            std::int64_t micros = 0;
            bool ok = true;
            auto add_scaled = [&](const QString& digits, std::int64_t scale) {
                bool parsed = true;
                const std::int64_t value = digits.isEmpty() ? 0 : digits.toLongLong(&parsed);
                std::int64_t scaled = 0;
                // Once ok is false the && stops the later steps, so a failed part cannot be hidden
                // by a good one after it. The result is tested once, after all four parts.
                ok = ok && parsed && !__builtin_mul_overflow(value, scale, &scaled)
                     && !__builtin_add_overflow(micros, scaled, &micros);
            };
            add_scaled(m.captured(1), 3600 * MICROS_PER_SECOND);
            add_scaled(m.captured(2), 60 * MICROS_PER_SECOND);
            add_scaled(m.captured(3), MICROS_PER_SECOND);
            add_scaled(m.captured(4).leftJustified(3, u'0'), 1000);
            if (!ok) throw InvalidValueError(QStringLiteral("ISO duration ") + quoted_text(text) + QStringLiteral(" is too long"));
            return WorkbookScalar(duration_text(micros));
        }
        throw InvalidValueError(QStringLiteral("Invalid ISO date or time ") + quoted_text(text));
    }

    void build_cell(std::int64_t row, std::int64_t column, std::vector<WorkbookCell>& out) const
    {
        const Key key{row, column};
        // Set before anything here can throw, so that place() names this cell. The fields are
        // mutable because this method is const.
        _place_row = row;
        _place_column = column;
        const MergedCellRange* merged = merged_at(row, column);
        // A covered position lies in a merged range without being its top left cell. It still gets
        // a cell that names the range, but its stored value, style and comment are left out.
        const bool covered = merged != nullptr && !(merged->min_row == row && merged->min_column == column);
        auto raw = _cells.find(key);
        WorkbookCellFields f;
        f.row = row;
        f.column = column;
        f.coordinate = _column_name(column) + QString::number(row);
        f.data_type = QStringLiteral("n");
        f.number_format = general();
        bool styled = false;
        if (!covered && raw != _cells.end()) {
            const QString* s = raw->second.element->attribute(u"s");
            std::int64_t style = (s == nullptr || s->isEmpty()) ? 0 : parse_workbook_integer(*s);
            if (_styles.valid(style)) {
                f.number_format = _styles.formats[static_cast<std::size_t>(style)];
                f.style_id = _styles.index[static_cast<std::size_t>(style)];
                styled = _styles.styled[static_cast<std::size_t>(style)];
            }
            CellValue value = value_of(*raw->second.element, key, f.number_format);
            f.raw_value = std::move(value.value);
            f.data_type = std::move(value.type);
        }
        if (!covered)
            if (auto c = _comments.find(key); c != _comments.end()) f.comment = c->second;
        if (auto l = _links.find(key); l != _links.end()) f.hyperlink = l->second;
        // Leaves out positions that say nothing. An empty cell stays if it has a style that
        // differs from the plain one, or belongs to a merge, or has a comment or link.
        if (is_none(f.raw_value) && !styled && merged == nullptr && !f.comment && !f.hyperlink) return;
        // The test for an empty value is needed because value_of passes an unknown written type
        // through with no value; std::get would throw on a scalar that holds no string.
        if (f.data_type == u"f" && !is_none(f.raw_value)) f.formula = std::get<QString>(f.raw_value);
        // For numbers and formulas the format decides, even where the cell is empty. This has to
        // be settled before the stored result is converted below, which uses the flag.
        f.is_date = f.data_type == u"d"
                    || ((f.data_type == u"n" || f.data_type == u"f") && date_format(f.number_format));
        if (f.formula) {
            if (auto c = _cached.find(f.coordinate); c != _cached.end())
                f.cached_value = _cached_formula_scalar(c->second.first, c->second.second, f.is_date, _date_1904);
        }
        if (merged != nullptr) {
            f.merged_range = merged->reference;
            f.is_merged_anchor = f.coordinate == merged->anchor_coordinate();
        }
        out.emplace_back(std::move(f));
    }

    ZipPackage& _archive;
    // Held by reference, like the other inputs; read_workbook_grid keeps the entry list unchanged
    // while its readers run.
    const SheetEntry& _entry;
    const std::vector<QString>& _shared;
    const StyleTable& _styles;
    bool _date_1904;
    std::int64_t _limit;
    std::int64_t _stored_cells = 0;
    mutable QHash<QString, FormatKind> _format_kinds;
    std::int64_t _extent_row = 1;
    std::int64_t _extent_column = 1;
    const std::map<QString, std::pair<QString, std::optional<QString>>>& _cached;
    CellBudget& _budget;
    mutable std::int64_t _place_row = 0;
    mutable std::int64_t _place_column = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> _merged_at;
    // Owns the tree into which the element pointers of _cells lead, so it must stay in place until
    // the last cell is built.
    std::unique_ptr<XmlElement> _root;
    std::map<Key, RawCell> _cells;
    QHash<QString, std::pair<QString, Key>> _shared_formulas;
    std::vector<MergedCellRange> _merged;
    std::map<Key, QString> _comments;
    std::map<Key, QString> _links;
    std::set<std::int64_t> _hidden_rows;
};

// Finds the workbook part by its content type, not by a fixed name, and returns the first
// "Override" that fits. Both plain and macro-enabled workbooks and templates are accepted. The
// part name is resolved from the package root, hence the empty source.
QString find_workbook_part(ZipPackage& archive)
{
    const QString types_part = QStringLiteral("[Content_Types].xml");
    const std::unique_ptr<XmlElement> types = parse_xml_part(archive.read(types_part), types_part);
    for (const auto& child : types->children) {
        if (child->name != u"Override") continue;
        const QString type = child->attribute_or(u"ContentType", QString());
        if (type.endsWith(QStringLiteral(".main+xml"))
            && (type.contains(QStringLiteral("spreadsheetml.sheet")) || type.contains(QStringLiteral("spreadsheetml.template"))
                || type.contains(QStringLiteral("ms-excel.sheet")) || type.contains(QStringLiteral("ms-excel.template"))))
            return _relationship_target(QString(), child->attribute_or(u"PartName", QString()));
    }
    throw InvalidValueError(QStringLiteral("The package holds no workbook part"));
}

}  // namespace

WorkbookGrid read_workbook_grid(const QString& path, std::int64_t max_grid_cells)
{
    // Outside the try block, so an error from this check leaves as it is thrown, without passing
    // through rethrow_as_workbook_error.
    const QString source_format = check_workbook_path(path, max_grid_cells);
    const QString file_name = QFileInfo(path).fileName();
    try {
        const CachedFormulaValues cached = _read_cached_formula_values(path);
        ZipPackage archive(path);
        const QString workbook_part = find_workbook_part(archive);
        const std::unique_ptr<XmlElement> workbook = parse_xml_part(archive.read(workbook_part), workbook_part);
        const auto rels = read_relationships(archive, workbook_part);

        std::vector<QString> shared;
        QString styles_part;
        for (const auto& [id, rel] : rels) {
            if (rel.type.endsWith(QStringLiteral("/sharedStrings")) && archive.has_member(rel.target)) {
                const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(rel.target), rel.target);
                for (const XmlElement* si : root->children_named(MAIN_NS_UTF8, u"si")) shared.push_back(om_shared_text(*si, true));
            } else if (rel.type.endsWith(QStringLiteral("/styles"))) {
                styles_part = rel.target;
            }
        }
        const StyleTable styles = read_styles(archive, styles_part);
        bool date_1904 = false;
        if (const XmlElement* pr = workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
            date_1904 = workbook_uses_1904(pr->attribute(u"date1904"));

        std::vector<SheetEntry> entries;
        static const QRegularExpression forbidden(QStringLiteral("[\\\\*?:/\\[\\]]"));
        // Keeps the entries whose relationship leads to an existing part and skips the rest
        // quietly. An unknown state or a forbidden character in a kept name stops the whole read
        // instead.
        for (const XmlElement* sheet : workbook->nested(MAIN_NS_UTF8, u"sheets", u"sheet")) {
            const QString* id = sheet->attribute(u"id", detail::REL_NS);
            if (id == nullptr) continue;
            auto it = rels.find(*id);
            if (it == rels.end() || !archive.has_member(it->second.target)) continue;
            SheetEntry entry;
            entry.stored_name = sheet->attribute_or(u"name", QString());
            entry.state = sheet->attribute_or(u"state", QStringLiteral("visible"));
            if (entry.state != u"visible" && entry.state != u"hidden" && entry.state != u"veryHidden")
                throw InvalidValueError(QStringLiteral("Sheet state must be one of visible, hidden or veryHidden, not ")
                                        + quoted_text(entry.state));
            if (forbidden.match(entry.stored_name).hasMatch())
                throw InvalidValueError(QStringLiteral("Invalid character found in sheet title ")
                                        + quoted_text(entry.stored_name));
            entry.part = it->second.target;
            entry.chart = it->second.type.endsWith(QStringLiteral("/chartsheet"));
            entries.push_back(std::move(entry));
        }

        {
            QStringList stored;
            for (const SheetEntry& entry : entries) stored.append(entry.stored_name);
            const QStringList names = unique_sheet_names(stored);
            // Relies on unique_sheet_names returning one name for each stored name, in the same
            // order.
            for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = names[static_cast<qsizetype>(i)];
        }

        std::int64_t active_tab = 0;
        const std::vector<const XmlElement*> views = workbook->nested(MAIN_NS_UTF8, u"bookViews", u"workbookView");
        if (!views.empty()) active_tab = parse_workbook_integer(views.front()->attribute_or(u"activeTab", QStringLiteral("0")));

        // Made once, outside the loop, so that the limit holds for the sheets together. Each
        // reader also gets the same number as its own limit on stored cells.
        CellBudget budget(max_grid_cells);
        std::vector<SheetGrid> sheets;
        std::int64_t active_sheet_index = 0;
        // A named map and not a temporary, because the reader keeps a reference to it for as long
        // as it runs.
        const std::map<QString, std::pair<QString, std::optional<QString>>> no_cached;
        // Stored cells of each part already read: a later entry naming the same part
        // takes as many again, so when fewer are left it is refused before the part is
        // parsed a second time (the answer the read would reach, without its cost).
        QHash<QString, std::int64_t> cells_of_part;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SheetEntry& entry = entries[i];
            if (entry.chart) continue;
            if (auto known = cells_of_part.constFind(entry.part); known != cells_of_part.constEnd() && *known > budget.left())
                throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(entry.name, budget.limit()));
            // The active tab counts entries, charts included, but the result counts only the
            // sheets read. With a sheet, a chart and a sheet, tab 2 is reached when one grid is
            // stored, so the index is 1. A tab that names a chart or lies past the end leaves 0.
            if (static_cast<std::int64_t>(i) == active_tab) active_sheet_index = static_cast<std::int64_t>(sheets.size());
            // Stored results are keyed by the name as written; a renamed repeat finds none.
            auto c = cached.find(entry.name);
            // Declared outside the inner try so that the handler can still ask it for the place
            // where it stopped.
            SheetReader reader(archive, entry, shared, styles, date_1904, max_grid_cells,
                               c != cached.end() ? c->second : no_cached, budget);
            try {
                sheets.push_back(reader.read());
            } catch (...) {
                // Must not return: otherwise the loop would go on with this sheet left out of the
                // result.
                rethrow_with_sheet_location(entry.name, reader.place());
            }
            cells_of_part.insert(entry.part, reader.stored_cells());
        }

        QStringList defined_names;
        for (const XmlElement* defined : workbook->nested(MAIN_NS_UTF8, u"definedNames", u"definedName")) {
            // Names that belong to one sheet are left out, as are the print and filter names Excel
            // keeps for itself. A repeated name is listed once.
            if (defined->attribute(u"localSheetId") != nullptr) continue;
            const QString name = defined->attribute_or(u"name", QString());
            if (name == u"_xlnm.Print_Titles" || name == u"_xlnm.Print_Area" || name == u"_xlnm._FilterDatabase") continue;
            if (!defined_names.contains(name)) defined_names.append(name);
        }
        // Uses code_point_less because QString's own comparison goes by UTF-16 units, which places
        // characters above U+FFFF before those from U+E000 to U+FFFF.
        std::stable_sort(defined_names.begin(), defined_names.end(),
                         [](const QString& a, const QString& b) { return code_point_less(a, b); });

        WorkbookGrid grid;
        grid.source_path = path;
        grid.source_format = source_format;
        grid.sheets = std::move(sheets);
        grid.active_sheet_index = active_sheet_index;
        grid.date_epoch = date_1904 ? QStringLiteral("1904-01-01T00:00:00") : QStringLiteral("1899-12-30T00:00:00");
        grid.defined_names = std::move(defined_names);
        return grid;
    } catch (...) {
        // The last stop for errors from the whole read, including those that already carry a sheet
        // and cell. It must throw, as this branch has no value to return.
        rethrow_as_workbook_error(file_name);
    }
}

}  // namespace varonite
