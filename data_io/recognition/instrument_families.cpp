// The column families of an instrument's export, read from the headers.

#include "data_io/recognition/instrument_families.h"

#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/rows/import_rows.h"
#include "core/text_utils.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace varonite {

using detail::trimmed;

namespace {

// The member of each family's words, lower-case and parted by single spaces.
const QHash<QString, FamilyMember>& members_by_words()
{
    static const QHash<QString, FamilyMember> members = [] {
        QHash<QString, FamilyMember> out;
        for (const FamilyWords& words : instrument_family_words()) out.insert(QString::fromLatin1(words.words), words.member);
        return out;
    }();
    return members;
}

// A header as "<symbol> <member's words> [(<unit>)]", or none.
std::optional<InstrumentFamilyColumn> family_column(const QString& header)
{
    // The symbol, then a space or an underscore: one or two letters, the first a capital.
    if (header.size() < 4 || !header.front().isUpper()) return std::nullopt;
    qsizetype at = 1;
    if (header[at].isLower()) ++at;
    if (at >= header.size() || (header[at] != u' ' && header[at] != u'_')) return std::nullopt;
    const QString symbol = header.left(at);
    if (!is_element_symbol(symbol)) return std::nullopt;
    QString rest = header.mid(at + 1).trimmed();
    std::optional<QString> unit;
    // A header joined with its units row ("Zr Concentration | ppm"): the unit after the bar.
    if (const qsizetype bar = rest.indexOf(u'|'); bar > 0) {
        unit = unit_of_header_text(rest.mid(bar + 1).trimmed());
        if (!unit) return std::nullopt;
        rest = rest.left(bar).trimmed();
    }
    // A unit the header writes in brackets after the words.
    if (!unit && (rest.endsWith(u')') || rest.endsWith(u']'))) {
        const qsizetype open = rest.lastIndexOf(rest.endsWith(u')') ? u'(' : u'[');
        if (open <= 0) return std::nullopt;
        unit = unit_of_header_text(rest.mid(open + 1, rest.size() - open - 2).trimmed());
        if (!unit) return std::nullopt;
        rest = rest.left(open).trimmed();
    }
    rest = rest.toLower();
    rest.replace(u'_', u' ');
    rest = rest.simplified();
    const auto member = members_by_words().constFind(rest);
    if (member == members_by_words().constEnd()) return std::nullopt;
    return InstrumentFamilyColumn{symbol, *member, unit};
}

// An export that heads each element's reading with its bare symbol and each of its other
// members with the symbol and the member's words ("Mg", "Mg Err", "Si", "Si Err"), as a
// handheld XRF's export written one element a line does: the symbol's column is the
// family's concentration. Only where three elements at least are written so, as an
// instrument lists its elements: a probe's table whose halogens alone carry an error
// ("F", "F_err") beside oxides with theirs is no instrument's family.
constexpr qsizetype kBareFamiliesFewest = 3;
// Longer headers are no symbol's member words (a member's unit in brackets included).
constexpr qsizetype kMemberHeaderLongest = 40;

InstrumentFamilies bare_symbol_families(const QStringList& headers)
{
    InstrumentFamilies out;
    std::vector<std::pair<QString, InstrumentFamilyColumn>> members;  // in header order
    QSet<QString> bare;
    std::optional<QString> units_column;
    for (const QString& column : headers) {
        // Most headers are neither a symbol nor a member's: a member begins with its
        // symbol, a capital and perhaps a small letter, then a space or an underscore.
        const QString header = trimmed(column);
        if (header.isEmpty() || header.size() > kMemberHeaderLongest) continue;
        if (!units_column)
            for (const char* name : units_column_headers())
                if (header.front().toLower() == QLatin1Char(name[0])
                    && header.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    units_column = header;
        if (!header.front().isUpper()) continue;
        if (header.size() <= 2) {
            if (is_element_symbol(header)) bare.insert(header);
            continue;
        }
        const qsizetype at = header[1].isLower() ? 2 : 1;
        if (header[at] != u' ' && header[at] != u'_') continue;
        std::optional<InstrumentFamilyColumn> member = family_column(header);
        if (!member || member->member == FamilyMember::concentration) continue;
        members.emplace_back(header, std::move(*member));
    }
    QSet<QString> elements;
    for (const auto& [header, member] : members)
        if (bare.contains(member.symbol)) elements.insert(member.symbol);
    if (elements.size() < kBareFamiliesFewest) return out;
    for (const auto& [header, member] : members) {
        if (!elements.contains(member.symbol) || out.columns.contains(header)) continue;
        if (!out.columns.contains(member.symbol))
            out.columns.insert(member.symbol, InstrumentFamilyColumn{member.symbol, FamilyMember::concentration, std::nullopt});
        out.columns.insert(header, member);
        if (member.member == FamilyMember::uncertainty && !out.uncertainty_of.contains(member.symbol))
            out.uncertainty_of.insert(member.symbol, header);
        if (member.member == FamilyMember::limit && !out.limit_of.contains(member.symbol))
            out.limit_of.insert(member.symbol, header);
    }
    out.units_column = units_column;
    return out;
}

}  // namespace

std::optional<FamilyMember> InstrumentFamilies::member(const QString& header) const
{
    const auto it = columns.constFind(header);
    return it == columns.constEnd() ? std::nullopt : std::optional<FamilyMember>(it->member);
}

InstrumentFamilies instrument_families(const QStringList& headers)
{
    InstrumentFamilies out;
    // Most tables hold no family: a look for a concentration's words settles it.
    const bool any = std::any_of(headers.begin(), headers.end(), [](const QString& h) {
        return contains_any_case(h, QLatin1StringView("conc"));
    });
    if (!any) return bare_symbol_families(headers);
    std::vector<std::pair<QString, InstrumentFamilyColumn>> found;  // in header order
    QSet<QString> seen;
    QHash<QString, QString> concentration_of;  // by symbol
    QSet<QString> with_another;                 // symbols with a member besides their concentration
    std::optional<QString> units_column;
    for (const QString& column : headers) {
        const QString header = trimmed(column);
        if (header.isEmpty()) continue;
        if (!units_column)
            for (const char* name : units_column_headers())
                if (header.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) units_column = header;
        std::optional<InstrumentFamilyColumn> member = family_column(header);
        if (!member || seen.contains(header)) continue;
        seen.insert(header);
        if (member->member == FamilyMember::concentration) {
            // A second concentration of one element is no family's: each is read as written.
            if (concentration_of.contains(member->symbol)) concentration_of.insert(member->symbol, QString());
            else concentration_of.insert(member->symbol, header);
        } else {
            with_another.insert(member->symbol);
        }
        found.emplace_back(header, std::move(*member));
    }
    for (const auto& [header, column] : found) {
        const QString concentration = concentration_of.value(column.symbol);
        if (concentration.isEmpty() || !with_another.contains(column.symbol)) continue;
        out.columns.insert(header, column);
        if (column.member == FamilyMember::uncertainty && !out.uncertainty_of.contains(concentration))
            out.uncertainty_of.insert(concentration, header);
        if (column.member == FamilyMember::limit && !out.limit_of.contains(concentration))
            out.limit_of.insert(concentration, header);
    }
    if (out.columns.isEmpty()) return bare_symbol_families(headers);
    out.units_column = units_column;
    return out;
}

}  // namespace varonite
