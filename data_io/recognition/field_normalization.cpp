#include "data_io/recognition/field_normalization.h"

namespace varonite {

const std::vector<UnitPattern>& detail::UNIT_PATTERNS()
{
    static const std::vector<UnitPattern> patterns = [] {
        const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
        const auto caseless = unicode | QRegularExpression::CaseInsensitiveOption;
        auto make = [](const char16_t* unit, const char16_t* pattern, QRegularExpression::PatternOptions options) {
            return UnitPattern{QString::fromUtf16(unit), QRegularExpression(QString::fromUtf16(pattern), options)};
        };
        return std::vector<UnitPattern>{
            make(u"wt.%", uR"((?:\bwt\.?\s*%|%\s*wt\.?\b|\bweight\s*%|%\s*(?:peso|masa)\b))", caseless),
            make(u"vol.%", uR"((?:\bvol\.?\s*%|%\s*vol\.?\b|\bvolume\s*%))", caseless),
            make(u"meq/L", uR"(\bmeq\s*/\s*l\b)", caseless),
            make(u"mmol/L", uR"(\bmmol\s*/\s*l\b)", caseless),
            make(u"\u00b5g/L", u"(?:\\b(?:u|\u00b5|\u03bc)g\\s*/\\s*l\\b)", caseless),
            make(u"\u00b5mol/L", u"(?:\\b(?:u|\u00b5|\u03bc)mol\\s*/\\s*l\\b)", caseless),
            // A molar concentration alone in its cell ("µM", "nM"), never "um" or "nm".
            make(u"\u00b5mol/L", u"(?:^\\s*(?:u|\u00b5|\u03bc)M\\s*$)", unicode),
            make(u"\u00b5eq/L", u"(?:\\b(?:u|\u00b5|\u03bc)eq\\s*/\\s*l\\b)", caseless),
            // Case matters only for the cell of one symbol: "NM" is no nanomolar.
            make(u"nmol/L", uR"((?:\b[nN]mol\s*/\s*[lL]\b|^\s*nM\s*$))", unicode),
            // Molar amounts per kilogram (sea water's trace elements) and the pico form per litre.
            make(u"mmol/kg", uR"(\bmmol\s*/\s*kg\b)", caseless),
            make(u"\u00b5mol/kg", u"(?:\\b(?:u|\u00b5|\u03bc)mol\\s*/\\s*kg\\b)", caseless),
            make(u"nmol/kg", uR"(\bnmol\s*/\s*kg\b)", caseless),
            make(u"pmol/kg", uR"(\bpmol\s*/\s*kg\b)", caseless),
            make(u"pmol/L", uR"((?:\b[pP]mol\s*/\s*[lL]\b|^\s*pM\s*$))", unicode),
            make(u"mg/kg", uR"(\bmg\s*/\s*kg\b)", caseless),
            make(u"\u00b5g/g", u"(?:\\b(?:u|\u00b5|\u03bc)g\\s*/\\s*g\\b)", caseless),
            make(u"ng/g", uR"(\bng\s*/\s*g\b)", caseless),
            make(u"mg/L", uR"(\bmg\s*/\s*l\b)", caseless),
            make(u"mol/L", uR"(\bmol\s*/\s*l\b)", caseless),
            make(u"ppb", uR"(\bppb\b)", caseless),
            make(u"ppm", uR"(\bppm\b)", caseless),
            make(u"ppt", uR"(\bppt\b)", caseless),
            make(u"%", uR"((?<![A-Za-z])%(?![A-Za-z]))", unicode),
        };
    }();
    return patterns;
}

QString with_units_as_quotients(const QString& text)
{
    // Most headers hold no exponent at all and cost one scan.
    bool exponent = false;
    const QChar* data = text.constData();
    for (qsizetype i = 0; i + 1 < text.size() && !exponent; ++i) {
        const char16_t c = data[i].unicode();
        const char16_t next = data[i + 1].unicode();
        exponent = ((c == u'-' || c == 0x2212) && next == u'1') || (c == 0x207b && next == 0x00b9);
    }
    if (!exponent) return text;
    static const QRegularExpression per(
        QString::fromUtf16(u"(?<![A-Za-z])((?:[pnum\u00b5\u03bc]?(?:mol|eq|g)))[ \u00b7.*]*(kg|g|l|L)"
                           u"\\s*(?:\\^?\\{?(?:-|\u2212)1\\}?|\u207b\u00b9)(?![0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(per, QStringLiteral("\\1/\\2"));
    return out;
}

std::optional<QString> unit_of_header_text(const QString& text)
{
    const QString quotients = with_units_as_quotients(text);
    for (const UnitPattern& entry : detail::UNIT_PATTERNS())
        if (entry.pattern.match(quotients).hasMatch()) return entry.unit;
    return std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>> detect_unit(const QStringList& header_parts)
{
    std::optional<QString> unit;
    std::optional<QString> source;
    for (const QString& part : header_parts) {
        const std::optional<QString> found = unit_of_header_text(part);
        if (!found) continue;
        if (!unit) {
            unit = found;
            source = part;
        } else if (*unit != *found) {
            return {std::nullopt, std::nullopt};
        }
    }
    return {unit, source};
}

std::set<QString> _units_in_parts(const QStringList& header_parts)
{
    std::set<QString> units;
    for (const QString& part : header_parts)
        if (std::optional<QString> found = unit_of_header_text(part)) units.insert(*found);
    return units;
}

}  // namespace varonite
