#include "data_io/recognition/field_normalization.h"

#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
#include "data_io/vocabulary/units.h"

#include "core/text_answers.h"

#include <algorithm>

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

namespace {

// A quotient written in words ("mg per L", "meq per litre") as its slash: none where the
// text writes no "per" between two words.
QString with_per_as_slash(const QString& text)
{
    if (text.size() < 7) return text;
    // Looked for without a pattern: most texts hold no "per".
    bool per = false;
    const QChar* data = text.constData();
    for (qsizetype i = 0; i + 4 < text.size() && !per; ++i)
        per = data[i] == u' ' && (data[i + 1] == u'p' || data[i + 1] == u'P') && (data[i + 2] == u'e' || data[i + 2] == u'E')
              && (data[i + 3] == u'r' || data[i + 3] == u'R') && data[i + 4] == u' ';
    if (!per) return text;
    static const QRegularExpression per_litre(
        QString::fromUtf16(u"(?<=[A-Za-z\u00b5\u03bc])\\s+per\\s+(?:litre|liter|l)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression per_mass(
        QString::fromUtf16(u"(?<=[A-Za-z\u00b5\u03bc])\\s+per\\s+(kg|g)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(per_litre, QStringLiteral("/L"));
    out.replace(per_mass, QStringLiteral("/\\1"));
    // A mass spelled out ("milligrams per liter") is its symbol; after a name and a comma,
    // as an agency's long names end ("Calcium, water, filtered, milligrams per liter"),
    // it is the name's unit, as in brackets.
    static const QRegularExpression spelled = [] {
        QStringList words;
        for (const SpelledMass& mass : spelled_masses()) words.append(QString::fromUtf16(mass.word));
        return QRegularExpression(QStringLiteral("(,\\s*)?\\b(%1)(?=/)").arg(words.join(u'|')),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    if (out.size() == text.size()) return out;
    const QRegularExpressionMatch match = spelled.match(out);
    if (!match.hasMatch()) return out;
    QString symbol;
    for (const SpelledMass& mass : spelled_masses())
        if (match.captured(2).compare(QStringView(mass.word), Qt::CaseInsensitive) == 0) {
            symbol = QString::fromUtf16(mass.symbol);
            break;
        }
    const qsizetype unit_end = [&] {
        qsizetype end = match.capturedEnd(2);
        while (end < out.size() && !out[end].isSpace() && out[end] != u',' && out[end] != u')') ++end;
        return end;
    }();
    const QString unit = symbol + out.mid(match.capturedEnd(2), unit_end - match.capturedEnd(2));
    if (!match.captured(1).isEmpty() && unit_end == out.size())
        return out.left(match.capturedStart()) + QStringLiteral(" (") + unit + u')';
    return out.left(match.capturedStart(2)) + unit + out.mid(unit_end);
}

}  // namespace

QString with_units_as_quotients(const QString& written)
{
    const QString text = with_per_as_slash(written);
    // Most headers hold no exponent at all and cost one scan.
    bool exponent = false;
    const QChar* data = text.constData();
    for (qsizetype i = 0; i + 1 < text.size() && !exponent; ++i) {
        const char16_t c = data[i].unicode();
        const char16_t next = data[i + 1].unicode();
        exponent = ((c == u'-' || c == 0x2212) && (next == u'1' || next == u'3'))
                   || (c == 0x207b && (next == 0x00b9 || next == 0x00b3));
    }
    if (!exponent) return text;
    static const QRegularExpression per(
        QString::fromUtf16(u"(?<![A-Za-z])((?:[pnum\u00b5\u03bc]?(?:mol|eq|g)))[ \u00b7.*]*(kg|g|l|L|t)"
                           u"\\s*(?:\\^?\\{?(?:-|\u2212)1\\}?|\u207b\u00b9)(?![0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    // A mass per cubic metre or decimetre ("g m-3", "mg dm⁻³").
    static const QRegularExpression per_volume(
        QString::fromUtf16(u"(?<![A-Za-z])((?:[mu\u00b5\u03bc]?g))[ \u00b7.*]*(d?m)"
                           u"\\s*(?:\\^?\\{?(?:-|\u2212)3\\}?|\u207b\u00b3)(?![0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(per, QStringLiteral("\\1/\\2"));
    out.replace(per_volume, QStringLiteral("\\1/\\23"));
    return out;
}

namespace {

// A species named before the element it is given as, as its ion: ammonia as N is
// ammonium as N ("Ammonia as N", "N-NH3"); any other name as it is.
// Whether `text` starts with the words of `name`, an underscore standing for a space
// ("NITROGENIO_AMONIACAL"), the name a word of its own.
bool starts_with_name(const QString& text, const QString& name)
{
    if (text.size() < name.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar a = text[i] == u'_' ? QChar(u' ') : text[i];
        const QChar b = name[i] == u'_' ? QChar(u' ') : name[i];
        if (a.toLower() != b.toLower()) return false;
    }
    return text.size() == name.size() || !text[name.size()].isLetterOrNumber();
}

// A species named before the element it is given as, as its ion: ammonia as N is
// ammonium as N ("Ammonia as N", "N-NH3"), a name that says its element is its ion
// given as that element too ("NITROGENIO_AMONIACAL (mg/L N)"); any other name as it is.
QString species_given_as(const QString& rest, const QString& basis)
{
    for (const std::vector<NamedBasis>* table : {&species_as_their_ion(), &names_with_their_basis()})
        for (const NamedBasis& known : *table) {
            const QString name = QString::fromUtf16(known.name);
            if (basis != QString::fromUtf16(known.basis) || !starts_with_name(rest, name)) continue;
            return QString::fromUtf16(known.ion) + rest.mid(name.size());
        }
    return rest;
}

// The words before a basis in a laboratory's language ("Nitrat als N", "en HCO3-") as
// "as", where a species an amount is given as follows them.
QString with_basis_words_as_as(const QString& text)
{
    static const QRegularExpression words = [] {
        QStringList before, species;
        for (const char16_t* word : basis_words()) before.append(QString::fromUtf16(word));
        for (const char16_t* name : basis_species()) species.append(QString::fromUtf16(name));
        return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])(?:%1)\\s+(?=(?:%2)(?![A-Za-z0-9]))")
                                      .arg(before.join(u'|'), species.join(u'|')),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    // Looked for without a pattern first: most texts hold neither word, and a text of
    // one word none (a header of a million columns asks a million times).
    static const QStringList spaced_words = [] {
        QStringList spaced;
        for (const char16_t* word : basis_words()) spaced.append(u' ' + QString::fromUtf16(word) + u' ');
        return spaced;
    }();
    if (!text.contains(u' ')) return text;
    const bool any = std::any_of(spaced_words.begin(), spaced_words.end(),
                                 [&](const QString& spaced) { return text.contains(spaced, Qt::CaseInsensitive); });
    if (!any) return text;
    QString out = text;
    out.replace(words, QStringLiteral("as "));
    return out;
}

}  // namespace

std::pair<QString, QString> split_basis(const QString& written)
{
    const QString text = with_basis_words_as_as(written);
    // Most texts name no basis: "as" or "como" as a word, or a hyphen before a single
    // N, S or P, is looked for without a pattern first.
    bool words = false;
    for (qsizetype i = 0; i + 2 < text.size() && !words; ++i) {
        if (i > 0 && text[i - 1].isLetterOrNumber()) continue;
        const char16_t a = text[i].toLower().unicode();
        if (a == u'a') words = text[i + 1].toLower() == u's' && text[i + 2].isSpace();
        else if (a == u'c' && i + 4 < text.size())
            words = QStringView(text).mid(i, 4).compare(QLatin1StringView("como"), Qt::CaseInsensitive) == 0
                    && text[i + 4].isSpace();
    }
    // A basis written out in words ("as calcium carbonate") is read as its formula.
    if (words) {
        static const QRegularExpression spelled = [] {
            QStringList names;
            for (const SpelledBasis& basis : spelled_bases()) names.append(QString::fromUtf16(basis.words).replace(u' ', QStringLiteral("\\s+")));
            return QRegularExpression(QStringLiteral("\\b(as|como)\\s+(%1)\\b").arg(names.join(u'|')),
                                      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        }();
        if (const QRegularExpressionMatch match = spelled.match(text); match.hasMatch()) {
            const QString words_written = match.captured(2).simplified().toLower();
            for (const SpelledBasis& basis : spelled_bases())
                if (words_written == QStringView(basis.words))
                    return split_basis(text.left(match.capturedStart()) + match.captured(1) + u' '
                                       + QString::fromUtf16(basis.species) + text.mid(match.capturedEnd()));
        }
    }
    bool element = false;
    for (qsizetype i = 1; i < text.size() && !element; ++i) {
        // An ASCII letter is raised by hand: a header of a million columns asks of each.
        const char16_t u = text[i].unicode();
        const QChar c = u >= 0x80 ? text[i].toUpper() : QChar(u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u);
        if ((c == u'N' || c == u'S' || c == u'P') && (text[i - 1] == u'-' || text[i - 1] == u'_'))
            element = i + 1 == text.size() || !text[i + 1].isLetterOrNumber();
    }
    // The element first ("N-NO3", "P_PO4", "S-SO4"): N, S or P alone, a hyphen or an
    // underscore, then a letter.
    bool element_first = false;
    for (qsizetype i = 0; i + 2 < text.size() && !element_first; ++i) {
        const char16_t c = text[i].unicode();
        element_first = (c == u'N' || c == u'S' || c == u'P') && (i == 0 || !text[i - 1].isLetterOrNumber())
                        && (text[i + 1] == u'-' || text[i + 1] == u'_') && text[i + 2].isLetter();
    }
    // A mass of a species per volume, the species between them ("mg NO3/L", "mg
    // CaCO3/L", "µg F/L"): a slash after a formula; or the species after the unit ("mg/l
    // CaCO3", "mg/L de N").
    bool between = false;
    for (qsizetype i = 2; i + 1 < text.size() && !between; ++i)
        between = text[i] == u'/' && text[i - 1].isLetterOrNumber() && text.lastIndexOf(u'g', i) >= 0
                  && text.lastIndexOf(u' ', i) > text.lastIndexOf(u'g', i);
    bool after_unit = false;
    for (qsizetype i = 1; i + 2 < text.size() && !after_unit; ++i)
        after_unit = text[i] == u'/' && text[i - 1].isLetter() && text.indexOf(u' ', i) > i
                     && text.indexOf(u' ', i) + 1 < text.size();
    // The ion with its element glued after it ("NO3N", "PO4P"): a digit, then N, S or P;
    // or a name that says the element itself ("Nitrogeno amoniacal", "Ammonia nitrogen").
    bool glued = false;
    for (qsizetype i = 1; i < text.size() && !glued; ++i) {
        const char16_t c = text[i].unicode();
        glued = (c == u'N' || c == u'S' || c == u'P') && text[i - 1].isDigit();
    }
    const char16_t lead = text.isEmpty() ? u'\0' : text.front().toLower().unicode();
    const bool named = text.size() >= 8 && text.size() <= 60 && (lead == u'n' || lead == u'a' || lead == u'f');
    if (!words && !element && !between && !element_first && !after_unit && !glued && !named) return {written, {}};
    // A basis is a species as chemists write it: any formula ("CaCO3", "S", "N"), so that
    // one the import has no ratio for is still read as a basis, and its column kept apart.
    static const QString bases = [] {
        QStringList names;
        for (const char16_t* species : basis_species()) names.append(QString::fromUtf16(species));
        return names.join(u'|');
    }();
    static const QRegularExpression as_basis(
        QStringLiteral("\\b(?:[Aa][Ss]|[Cc][Oo][Mm][Oo])\\s+(?:([^\\s()\\[\\]]*/[^\\s()\\[\\]]*)\\s+)?"
                       "((?:%1)(?![A-Za-z0-9])|[A-Z][a-z]?(?:[0-9]+|[A-Z][a-z]?)*(?![A-Za-z0-9]))")
            .arg(QString(bases).replace(QLatin1String("CaCO3"), QLatin1String("[Cc][Aa][Cc][Oo]3"))),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression ion_element = [] {
        QStringList ions;
        for (const char16_t* ion : ions_given_as_an_element()) ions.append(QString::fromUtf16(ion));
        return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])(%1)\\s*[-_]\\s*(N|S|P)(?![A-Za-z0-9])").arg(ions.join(u'|')),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    // An ion given as its element after "as" ("mg/l as SO4-S", "as NO3-N"): the element
    // is the basis, as it is of "NO3-N" alone.
    static const QRegularExpression as_ion_element = [] {
        QStringList ions;
        for (const char16_t* ion : ions_given_as_an_element()) ions.append(QString::fromUtf16(ion));
        return QRegularExpression(
            QStringLiteral("\\b(?:as|como)\\s+(?:([^\\s()\\[\\]]*/[^\\s()\\[\\]]*)\\s+)?(?:%1)\\s*[-_]\\s*(N|S|P)"
                           "(?![A-Za-z0-9])")
                .arg(ions.join(u'|')),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    if (const QRegularExpressionMatch match = as_ion_element.match(text); match.hasMatch()) {
        const QString rest = text.left(match.capturedStart()) + match.captured(1) + text.mid(match.capturedEnd());
        return {rest.trimmed(), match.captured(2).toUpper()};
    }
    if (const QRegularExpressionMatch match = as_basis.match(text); match.hasMatch()) {
        QString rest = text.left(match.capturedStart()) + match.captured(1) + text.mid(match.capturedEnd());
        QString basis = match.captured(2);
        // An oxide of iron after "as" names the form a total of iron is written in ("Total
        // Fe as Fe2O3"), the variable itself: no species of another's amount.
        if (basis.compare(QLatin1String("FeO"), Qt::CaseInsensitive) == 0
            || basis.compare(QLatin1String("Fe2O3"), Qt::CaseInsensitive) == 0)
            return {written, {}};
        // The formula as chemists write it, whatever the case it was typed in.
        for (const QString& known : bases.split(u'|'))
            if (basis.compare(known, Qt::CaseInsensitive) == 0) basis = known;
        return {species_given_as(rest.trimmed(), basis), basis};
    }
    // The species may follow the mass after a hyphen ("mg-S/L"), and be an ion given as
    // its element ("mg SO4-S/L"): the element is the basis.
    static const QRegularExpression species_between = [] {
        QStringList ions;
        for (const char16_t* ion : ions_given_as_an_element()) ions.append(QString::fromUtf16(ion));
        return QRegularExpression(
            QString::fromUtf16(u"(?<![A-Za-z])((?:[mun\u00b5\u03bc]?g))(?:\\s+|\\s*-\\s*)(?:(?:%1)\\s*[-_]\\s*)?"
                               u"([A-Z][a-z]?(?:[0-9]+|[A-Z][a-z]?)*)\\s*/\\s*(l|L|kg)\\b")
                .arg(ions.join(u'|')),
            QRegularExpression::UseUnicodePropertiesOption);
    }();
    if (const QRegularExpressionMatch match = species_between.match(text); match.hasMatch()) {
        const QString rest = text.left(match.capturedStart()) + match.captured(1) + u'/' + match.captured(3)
                             + text.mid(match.capturedEnd());
        return {rest.trimmed(), match.captured(2)};
    }
    if (const QRegularExpressionMatch match = ion_element.match(text); match.hasMatch()) {
        QString rest = text.left(match.capturedEnd(1)) + text.mid(match.capturedEnd());
        return {species_given_as(rest.trimmed(), match.captured(2).toUpper()), match.captured(2).toUpper()};
    }
    static const QRegularExpression element_ion = [] {
        QStringList ions;
        for (const char16_t* ion : ions_given_as_an_element()) ions.append(QString::fromUtf16(ion));
        return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])(N|S|P)\\s*[-_]\\s*(%1)(?![A-Za-z0-9])").arg(ions.join(u'|')),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    if (element_first)
        if (const QRegularExpressionMatch match = element_ion.match(text);
            match.hasMatch() && match.captured(1) == match.captured(1).toUpper()) {
            const QString basis = match.captured(1);
            const QString rest = text.left(match.capturedStart()) + match.captured(2) + text.mid(match.capturedEnd());
            return {species_given_as(rest.trimmed(), basis), basis};
        }
    static const QRegularExpression ion_glued(
        QStringLiteral("(?<![A-Za-z0-9])(NO3|NO2|NH4)(N)(?![A-Za-z0-9])|(?<![A-Za-z0-9])(SO4)(S)(?![A-Za-z0-9])|"
                       "(?<![A-Za-z0-9])(PO4)(P)(?![A-Za-z0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (glued)
        if (const QRegularExpressionMatch match = ion_glued.match(text); match.hasMatch()) {
            int group = 1;
            while (group <= 5 && match.captured(group).isEmpty()) group += 2;
            const QString rest = text.left(match.capturedStart()) + match.captured(group) + text.mid(match.capturedEnd());
            return {rest.trimmed(), match.captured(group + 1)};
        }
    // The species after the unit: "mg/l CaCO3" names its basis as "mg/l as CaCO3" does; a
    // Portuguese or Spanish "mg/L de N" too.
    static const QRegularExpression unit_species(
        QStringLiteral("((?:[mun\\x{00b5}\\x{03bc}]?g|m?mol|m?eq)\\s*/\\s*(?:l|L|kg))\\s+(?:(?:de|of)\\s+)?(%1)(?![A-Za-z0-9])")
            .arg(QString(bases).replace(QLatin1String("CaCO3"), QLatin1String("[Cc][Aa][Cc][Oo]3"))),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression unit_de_species(
        QStringLiteral("((?:[mun\\x{00b5}\\x{03bc}]?g|m?mol|m?eq)\\s*/\\s*(?:l|L|kg))\\s+(?:de|of)\\s+([A-Z][a-z]?(?:[0-9]+)?)(?![A-Za-z0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The species after a bracketed unit, ending the header ("Alkalinity (mg/L) HCO3"):
    // as "mg/L as HCO3".
    static const QRegularExpression bracketed_unit_species(
        QStringLiteral("((?:[mun\\x{00b5}\\x{03bc}]?g|m?mol|m?eq)\\s*/\\s*(?:l|L|kg)\\s*[)\\]])\\s+(%1)\\s*$")
            .arg(QString(bases).replace(QLatin1String("CaCO3"), QLatin1String("[Cc][Aa][Cc][Oo]3"))),
        QRegularExpression::UseUnicodePropertiesOption);
    if (after_unit)
        for (const QRegularExpression* pattern : {&unit_species, &unit_de_species, &bracketed_unit_species})
            if (const QRegularExpressionMatch match = pattern->match(text); match.hasMatch()) {
                QString basis = match.captured(2);
                for (const QString& known : bases.split(u'|'))
                    if (basis.compare(known, Qt::CaseInsensitive) == 0) basis = known;
                const QString rest = text.left(match.capturedStart()) + match.captured(1) + text.mid(match.capturedEnd());
                return {species_given_as(rest.trimmed(), basis), basis};
            }
    // A name that says the element its ion is given as ("Nitrogeno amoniacal", "Ammonia
    // nitrogen"): the ion, as that element.
    if (named)
        for (const NamedBasis& known : names_with_their_basis()) {
            const QString name = QString::fromUtf16(known.name);
            if (!starts_with_name(text, name)) continue;
            return {QString::fromUtf16(known.ion) + text.mid(name.size()), QString::fromUtf16(known.basis)};
        }
    return {written, {}};
}

namespace {

std::optional<std::pair<QString, QString>> unit_then_bare_species(const QString& text)
{
    const qsizetype space = text.lastIndexOf(u' ');
    if (space <= 0 || space + 1 >= text.size() || !text[space + 1].isUpper()) return std::nullopt;
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    const QString species = text.mid(space + 1);
    const auto& known = basis_species();
    if (!elements.contains(species)
        && std::none_of(known.begin(), known.end(), [&](const char16_t* s) { return species == QStringView(s); }))
        return std::nullopt;
    const QString unit = text.left(space).trimmed();
    if (unit.isEmpty() || !split_basis(unit).second.isEmpty()) return std::nullopt;
    return std::pair{unit, species};
}

// The text without a species' charge signs written after it, apart or not ("mg/l Cl -",
// "mg/l Ca++", "mg/l NO3-"); the text as it is where it ends in none.
QString without_trailing_charge(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'-' || text[end - 1] == u'+' || text[end - 1] == u'=')) --end;
    if (end == text.size() || text.size() - end > 3) return text;
    while (end > 0 && text[end - 1] == u' ') --end;
    return text.left(end);
}

}  // namespace

// A unit followed by the species its figures are of ("mg/L S" under sulphate, "mg/L Cl"
// under chloride, a units row that writes every unit with its species): the unit and
// that species. The species is a natural element's symbol ("S", "Cl") or a species an
// amount is given as ("SO4", "CaCO3"): a method's code ("ICP60") or a normalisation's
// mark ("CN") after a unit is neither.
std::optional<std::pair<QString, QString>> unit_then_species(const QString& text)
{
    if (auto plain = unit_then_bare_species(text)) return plain;
    // The species' charge is no part of it: "mg/l Cl -" gives chloride as "mg/l Cl" does.
    const QString uncharged = without_trailing_charge(text);
    if (uncharged.size() == text.size()) return std::nullopt;
    return unit_then_bare_species(uncharged);
}

std::optional<QString> species_first_unit(const QString& text)
{
    // "SO4 mg/L": a species, one space, a unit in small letters of an amount per
    // something; written again unit first, as the species after a unit is read.
    const qsizetype space = text.indexOf(u' ');
    if (space <= 0 || space + 1 >= text.size() || text.count(u' ') != 1) return std::nullopt;
    const QString unit = text.mid(space + 1);
    if (!unit.front().isLower() && unit.front() != u'\u00b5') return std::nullopt;
    if (!unit.contains(u'/')) return std::nullopt;
    const QString written = unit + u' ' + text.left(space);
    if (!unit_then_species(written)) return std::nullopt;
    return written;
}

namespace {

std::optional<QString> unit_read_of_header_text(const QString& text)
{
    const auto [rest, basis] = split_basis(text);
    const QString quotients = with_units_as_quotients(rest);
    std::optional<QString> unit;
    for (const UnitPattern& entry : detail::UNIT_PATTERNS())
        if (entry.pattern.match(quotients).hasMatch()) {
            unit = entry.unit;
            break;
        }
    if (basis.isEmpty()) {
        // A units row's unit with the species after it ("mg/L S").
        if (const auto given = unit_then_species(text.trimmed()); unit && given)
            if (const std::optional<QString> plain = unit_of_header_text(given->first); plain == unit)
                return *unit + QStringLiteral(" as ") + given->second;
        return unit;
    }
    return unit ? *unit + QStringLiteral(" as ") + basis : QStringLiteral("as ") + basis;
}

}  // namespace

std::optional<QString> unit_of_header_text(const QString& text)
{
    thread_local TextAnswers<std::optional<QString>> answers;
    return answers(text, unit_read_of_header_text);
}

namespace {

// A unit text as its unit and its basis ("mg/L as S": "mg/L" and "S"; "as N": none and "N").
std::pair<QString, QString> unit_and_basis(const QString& unit)
{
    const qsizetype at = unit.indexOf(QLatin1String("as "));
    if (at < 0 || (at > 0 && unit[at - 1] != u' ')) return {unit, {}};
    return {unit.left(at).trimmed(), unit.mid(at + 3).trimmed()};
}

QString joined_unit(const QString& unit, const QString& basis)
{
    if (basis.isEmpty()) return unit;
    return unit.isEmpty() ? QStringLiteral("as ") + basis : unit + QStringLiteral(" as ") + basis;
}

}  // namespace

std::pair<std::optional<QString>, std::optional<QString>> detect_unit(const QStringList& header_parts)
{
    // The parts of a header may give the unit and the basis apart ("NO3-N" above "mg/L"):
    // one of each at most, together one unit.
    QString unit, basis;
    std::optional<QString> source;
    for (const QString& part : header_parts) {
        const std::optional<QString> found = unit_of_header_text(part);
        if (!found) continue;
        const auto [its_unit, its_basis] = unit_and_basis(*found);
        if ((!its_unit.isEmpty() && !unit.isEmpty() && its_unit != unit)
            || (!its_basis.isEmpty() && !basis.isEmpty() && its_basis != basis))
            return {std::nullopt, std::nullopt};
        if (!source || (unit.isEmpty() && !its_unit.isEmpty())) source = part;
        if (!its_unit.isEmpty()) unit = its_unit;
        if (!its_basis.isEmpty()) basis = its_basis;
    }
    if (!source) return {std::nullopt, std::nullopt};
    return {joined_unit(unit, basis), source};
}

std::set<QString> merged_units(const std::set<QString>& units_found)
{
    std::set<QString> units, bases;
    for (const QString& found : units_found) {
        const auto [unit, basis] = unit_and_basis(found);
        if (!unit.isEmpty()) units.insert(unit);
        if (!basis.isEmpty()) bases.insert(basis);
    }
    // One unit and one basis are one unit; two of either conflict.
    if (units.size() <= 1 && bases.size() <= 1) {
        if (units.empty() && bases.empty()) return {};
        return {joined_unit(units.empty() ? QString() : *units.begin(), bases.empty() ? QString() : *bases.begin())};
    }
    std::set<QString> out = units;
    for (const QString& basis : bases) out.insert(QStringLiteral("as ") + basis);
    return out;
}

std::set<QString> _units_in_parts(const QStringList& header_parts)
{
    std::set<QString> found;
    for (const QString& part : header_parts)
        if (std::optional<QString> unit = unit_of_header_text(part)) found.insert(*unit);
    return merged_units(found);
}

}  // namespace varonite
