// The parts beside the worksheets as the full-fidelity reader reads them: the
// relationships of a part, the styles with their number formats, and the text of a
// rich string (a comment's).

#include "data_io/readers/workbook_object_model_detail.h"

#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace varonite::detail::object_model {

namespace {

// Boolean attributes of the object model: set unless absent, empty, "false", "f" or "0".
bool om_flag(const QString* value)
{
    // The null test has to come first, because an attribute the element lacks is passed in as a
    // null pointer.
    return value != nullptr && !value->isEmpty() && *value != u"false" && *value != u"f" && *value != u"0";
}

// Starts from the shared table of built-in formats and sets further ids on top, so an id present
// in both takes the text given here.
const std::unordered_map<int, QString>& om_builtin_formats()
{
    // Built once, on the first call, and not changed afterwards, so the references and iterators
    // handed out stay valid.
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

// "xl/workbook.xml" gives "xl"; a part name without a slash gives an empty text.
QString part_folder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels". For "a.xml" the missing slash is found
// at -1, so the name starts at 0 and the result is "_rels/a.xml.rels", without a leading slash.
QString rels_part_of(const QString& part)
{
    const QString folder = part_folder(part);
    const QString name = part.mid(part.lastIndexOf(u'/') + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// Writes an element as one text, so that two format records can be compared by comparing strings.
// Names, attributes and children (recursively, in their order) count; character data does not. An
// xf with numFmtId 14 and fontId 0, both without a namespace, gives "xf{:fontId=0;:numFmtId=14;}".
QString element_signature(const XmlElement& e)
{
    QString s = e.name + u'{';
    std::vector<std::pair<QString, QString>> attrs;
    for (const XmlAttribute& a : e.attributes) attrs.emplace_back(a.ns + u':' + a.name, a.value);
    // Sorted so that records differing only in the order of their attributes get the same
    // signature.
    std::sort(attrs.begin(), attrs.end());
    for (const auto& [k, v] : attrs) s += k + u'=' + v + u';';
    for (const auto& child : e.children) s += element_signature(*child);
    return s + u'}';
}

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
    // An attribute not in the table gets an empty list of defaults, so any value of it makes the
    // alignment count as a style. An element without attributes is default.
    for (const XmlAttribute& a : alignment.attributes)
        if (!defaults.value(a.name).contains(a.value)) return false;
    return true;
}

// The defaults are opposite: locked is on and hidden is off. Any other attribute counts as a
// style.
bool protection_is_default(const XmlElement& protection)
{
    for (const XmlAttribute& a : protection.attributes) {
        if (a.name == u"locked" && om_flag(&a.value)) continue;
        if (a.name == u"hidden" && !om_flag(&a.value)) continue;
        return false;
    }
    return true;
}

// Fills formats, styled and index in step, one entry per xf of cellXfs, so a cell's style number
// indexes all three. A missing part or a missing cellXfs leaves them empty; reading errors pass to
// read_styles.
StyleTable read_styles_or_refuse(ZipPackage& archive, const QString& styles_part)
{
    StyleTable table;
    if (styles_part.isEmpty() || !archive.has_member(styles_part)) return table;
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(styles_part), styles_part);
    std::unordered_map<std::int64_t, QString> custom;
    for (const XmlElement* fmt : root->nested(MAIN_NS_UTF8, u"numFmts", u"numFmt")) {
        const QString* id = fmt->attribute(u"numFmtId");
        // A later record with the same id replaces the earlier one, and a record without a
        // formatCode stands for General.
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
        // The workbook's own formats win over the built-in ones, and an id found in neither stays
        // General. The range test guards the narrowing to int: 4294967310 could wrap to 14 and
        // wrongly match a built-in format.
        if (auto c = custom.find(id); c != custom.end()) code = c->second;
        else if (auto b = om_builtin_formats().find(static_cast<int>(id)); id >= 0 && id < 1000 && b != om_builtin_formats().end())
            code = b->second;
        table.formats.push_back(code);
        // Judged by the id and not by the format text, so an unknown id counts as styled although
        // its code is General.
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
        // Overwrites on purpose: equal records share the position of the last of them.
        last_of_signature[signature] = static_cast<std::int64_t>(signatures.size());
        signatures.push_back(signature);
    }
    // Needs its own pass, since the last position is known only after every record is read.
    // Signatures A, B, A give the indexes 2, 1, 2.
    for (const QString& s : signatures) table.index.push_back(last_of_signature[s]);
    return table;
}

}  // namespace

QString om_shared_text(const XmlElement& item, bool remove_escape)
{
    // Only the item's own t and the t of its direct r children are joined; text under other
    // children, such as phonetic runs, is not taken.
    QString text;
    if (const XmlElement* t = item.first_child(MAIN_NS_UTF8, u"t")) text += t->text;
    for (const XmlElement* run : item.children_named(MAIN_NS_UTF8, u"r"))
        if (const XmlElement* t = run->first_child(MAIN_NS_UTF8, u"t")) text += t->text;
    // The format's character escapes ("_x000D_", "_x005F_") are decoded alike in
    // shared and inline strings.
    (void)remove_escape;
    // Decoding works on the joined text, so an escape split between two runs is still seen whole.
    return decode_escaped_characters(text);
}

std::unordered_map<QString, Relationship> read_relationships(ZipPackage& archive, const QString& source_part)
{
    std::unordered_map<QString, Relationship> out;
    const QString rels = rels_part_of(source_part);
    if (!archive.has_member(rels)) return out;
    // Nothing is caught here, so an error in reading this part reaches the caller, unlike one in
    // the styles part.
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(rels), rels);
    for (const XmlElement* rel : root->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
        const QString target = rel->attribute_or(u"Target", QString());
        // An external target is no path within the package, so it must not be resolved against the
        // source part.
        const bool external = rel->attribute_or(u"TargetMode", QString()) == u"External";
        // An id given twice names what its first relationship names, as for the workbook's.
        out.emplace(rel->attribute_or(u"Id", QString()),
                    Relationship{rel->attribute_or(u"Type", QString()),
                                 external ? target : _relationship_target(source_part, target)});
    }
    return out;
}

// A styles part that cannot be read costs the formats, not the cells they hold.
StyleTable read_styles(ZipPackage& archive, const QString& styles_part)
{
    try {
        StyleTable table = read_styles_or_refuse(archive, styles_part);
        const bool present = !styles_part.isEmpty() && archive.has_member(styles_part);
        // The rule takes the number of formats, so it can be made only once the table is filled.
        // An absent part is passed as an empty name.
        table.rule = StyleIndexRule(present ? styles_part : QString(), static_cast<std::int64_t>(table.formats.size()));
        return table;
    } catch (const VaroniteError& error) {
        // A fresh table drops whatever was gathered before the error. With no formats, valid() is
        // false for every style number, and the rule carries the part's name and the error's
        // message.
        StyleTable table;
        table.rule = StyleIndexRule::unreadable(styles_part, error.message());
        return table;
    }
}

}  // namespace varonite::detail::object_model
