#include "data_io/recognition/field_normalization.h"

#include "data_io/vocabulary/units.h"

namespace varonite {

const std::vector<UnitPattern>& detail::UNIT_PATTERNS()
{
    static const std::vector<UnitPattern> patterns = [] {
        const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
        const auto caseless = unicode | QRegularExpression::CaseInsensitiveOption;
        std::vector<UnitPattern> out;
        for (const KnownUnit& known : known_units())
            for (const UnitTextForm& form : known.text_forms)
                out.push_back(UnitPattern{QString::fromUtf16(known.unit),
                                          QRegularExpression(QString::fromUtf16(form.pattern),
                                                             form.case_sensitive ? unicode : caseless)});
        return out;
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
