// Which column of a table gives which variable: the sample, chemistry, text and
// coordinate columns of a header, the units and phases they are read in, and the
// columns set apart.

#include "data_io/recognition/header_recognition.h"

#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/context_rules.h"
#include "data_io/vocabulary/units.h"

#include "data_io/rows/import_rows.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/numbers/missing_values.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_answers.h"
#include "core/text_utils.h"
#include "core/water_ions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace varonite {

using detail::trimmed;
using detail::alias_keys;
using detail::is_modal_mineral;
using detail::chemistry_of_key;
using detail::UnitForm;
using detail::keys_with_units;
using detail::alias_units;
using detail::water_species;
using detail::is_oxide;
using detail::QualifiedForm;
using detail::qualified_form;
using detail::without_method;
using detail::in_plain_form;
using detail::recognised_as_it_stands;
using detail::kFeO;
using detail::kFeOT;
using detail::kFe2O3;
using detail::kFe2O3T;
using detail::read_lone_iron_total_as_iron;

namespace {

std::optional<QString> unit_read_of_unit_form(const QString& header)
{
    // A basis after the variable ("NO3-N", "SO4 [mg/L as S]", "Alkalinity as CaCO3") is
    // part of the unit: the unit the rest gives, of that species.
    if (const auto [rest, basis] = split_basis(trimmed(header)); !basis.isEmpty() && !rest.isEmpty()) {
        const auto owner = chemistry_of_key().constFind(recognition_key(rest));
        if (owner == chemistry_of_key().constEnd() || is_modal_mineral(*owner)) return std::nullopt;
        const std::optional<QString> unit = unit_of_unit_form(rest);
        // A basis the name and its unit both say ("AMMONIA_N (mg N/L)") is said once.
        if (unit && unit->endsWith(QStringLiteral(" as ") + basis)) return unit;
        return unit ? *unit + QStringLiteral(" as ") + basis : QStringLiteral("as ") + basis;
    }
    // A variable named inside a description or with a phase gives its unit as its short
    // form does ("Na mmol/L", "SiO2 (wt%)").
    QString text = in_plain_form(trimmed(header));
    if (may_name_in_other_form(text) && !recognised_as_it_stands(text, normalize_column(text))) {
        if (std::optional<QString> named = named_in_description(text)) text = *std::move(named);
        else if (const std::optional<PhaseForm> form = phase_form(text)) text = form->variable_header;
        else if (const std::optional<QualifiedForm> form = qualified_form(text)) text = form->plain;
    }
    const QString name = without_method(text);
    if (name.isEmpty()) return std::nullopt;
    const QString key = normalize_column(name);
    // An acid-neutralising capacity is given in µeq/L where its header writes no unit.
    if (detail::names_acid_neutralising_capacity(name) && !unit_of_header_text(trimmed(header)))
        return QStringLiteral("\u00b5eq/L");
    const QHash<QString, UnitForm>& units = keys_with_units();
    if (auto it = units.constFind(key); it != units.constEnd()) return it->unit;
    if (auto it = alias_units().constFind(key); it != alias_units().constEnd()) return *it;
    // A unit the key does not keep ("La %", "Ba [ppb]", "Ca [meq/L]"): the unit the
    // header text names, as the review reads it from the same text, so that one header
    // gives one unit on every road. Only a chemistry variable's header is read so.
    if (const auto owner = chemistry_of_key().constFind(recognition_key(trimmed(header)));
        owner != chemistry_of_key().constEnd() && !is_modal_mineral(*owner))
        return unit_of_header_text(trimmed(header));
    return std::nullopt;
}

bool read_as_naming_a_column(const QString& header)
{
    const QString text = trimmed(header);
    if (text.isEmpty() || text == u"F") return false;
    return alias_keys().contains(recognition_key(text));
}

}  // namespace

std::optional<QString> unit_of_unit_form(const QString& header)
{
    thread_local TextAnswers<std::optional<QString>> answers;
    return answers(header, unit_read_of_unit_form);
}

QString detail::spelling_key(const QString& header)
{
    // Two emission lines of one element are two readings, never one header given twice.
    if (const std::optional<EmissionLine> line = emission_line(trimmed(header)))
        return normalize_column(in_plain_form(trimmed(header))) + u'@' + line->wavelength;
    const QString text = in_plain_form(trimmed(header));
    const QString key = normalize_column(text);
    if (!may_name_in_other_form(text) || recognised_as_it_stands(text, key)) return key;
    if (const std::optional<QualifiedForm> form = qualified_form(text)) return normalize_column(form->spelling);
    return key;
}

bool names_a_column(const QString& header)
{
    thread_local TextAnswers<bool> answers;
    return answers(header, read_as_naming_a_column);
}

bool detail::is_numbered_copy(const QString& header)
{
    if (!header.endsWith(u')')) return false;
    const qsizetype open = header.lastIndexOf(QStringLiteral(" ("));
    if (open < 1 || open + 3 >= header.size()) return false;
    for (qsizetype k = open + 2; k + 1 < header.size(); ++k)
        if (!header[k].isDigit()) return false;
    return true;
}

namespace {

// Whether a header's key misspells one of the sample column's names of six letters or
// more by a typist's slip: a letter left out ("sampeid"), two letters swapped ("smaple")
// or one doubled ("sammple"). A shorter name ("name") is too near other words.
bool misspells_a_sample_name(const QString& key)
{
    static const QStringList names = [] {
        QStringList out;
        for (const QString& name : _normalized_alias_names(SAMPLE_COLUMN_ENGLISH_SPANISH_ALIASES))
            if (name.size() >= 6) out.append(name);
        return out;
    }();
    // Each header is asked (a million of them in a table of a million columns): the
    // places a slip may stand are those where the two agree up to it and after it, so
    // only those are looked at, found from how far the two agree from either end.
    const auto common_prefix = [](QStringView a, QStringView b) {
        qsizetype n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
        return n;
    };
    const auto common_suffix = [](QStringView a, QStringView b) {
        qsizetype n = 0;
        while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
        return n;
    };
    for (const QString& name : names) {
        const qsizetype size = name.size();
        if (key.size() < size - 1 || key.size() > size + 1) continue;
        const qsizetype prefix = common_prefix(name, key);
        const qsizetype suffix = common_suffix(name, key);
        if (key.size() + 1 == size) {
            // A letter left out at i: the name's first i agree, and its rest after i.
            for (qsizetype i = std::max<qsizetype>(0, size - 1 - suffix); i <= std::min(prefix, size - 1); ++i)
                if (QStringView(name).left(i) == QStringView(key).left(i) && QStringView(name).mid(i + 1) == QStringView(key).mid(i))
                    return true;
        } else if (key.size() == size + 1) {
            // A letter doubled at i.
            for (qsizetype i = std::max<qsizetype>(1, key.size() - 1 - suffix); i <= std::min(prefix, key.size() - 1); ++i)
                if (key[i] == key[i - 1] && QStringView(key).left(i) == QStringView(name).left(i)
                    && QStringView(key).mid(i + 1) == QStringView(name).mid(i))
                    return true;
        } else if (key != name) {
            // Two letters turned about at i and i + 1.
            for (qsizetype i = std::max<qsizetype>(0, size - 2 - suffix); i <= std::min(prefix, size - 2); ++i)
                if (key[i] == name[i + 1] && key[i + 1] == name[i] && QStringView(key).left(i) == QStringView(name).left(i)
                    && QStringView(key).mid(i + 2) == QStringView(name).mid(i + 2))
                    return true;
        }
    }
    return false;
}

ColumnMap detect_columns_except(const QStringList& columns, const QSet<QString>& excluded, bool sample_headers);
ColumnMap detect_columns_listing(const QStringList& columns, bool sample_headers, const RowUnit& row_unit,
                                 const QSet<QString>& texts_apart = {});

}  // namespace

QString total_hardness_note(const QStringList& headers)
{
    QStringList quoted;
    for (const QString& header : headers) quoted.append(quoted_text(header));
    if (quoted.size() == 1)
        return QStringLiteral("Column %1 gives the water's total hardness, not thorium: it was kept under its own name "
                              "and not read as Th.")
            .arg(quoted.front());
    return QStringLiteral("Columns %1 give the water's total hardness, not thorium: they were kept under their own "
                          "names and not read as Th.")
        .arg(quoted.join(QStringLiteral(", ")));
}

bool units_of_a_water(const QStringList& element_units, const ColumnMap& map)
{
    if (element_units.isEmpty()) return false;
    // A rock's oxide or trace element read beside them makes the table a rock's.
    if (std::any_of(map.chemistry.begin(), map.chemistry.end(),
                    [](const auto& entry) { return !water_species(entry.first); }))
        return false;
    return chemistry_given_per_litre(element_units);
}

bool unit_given_per_litre(const QString& unit)
{
    // A unit with its species ("µg/L as Fe") is of a litre all the same.
    static const QSet<QString> per_litre = [] {
        QSet<QString> out;
        for (const KnownUnit& known : known_units())
            if (known.measure == UnitMeasure::mass_per_litre || known.measure == UnitMeasure::molar_per_litre
                || known.measure == UnitMeasure::equivalents_per_litre)
                out.insert(QString::fromUtf16(known.unit));
        return out;
    }();
    if (trimmed(unit).isEmpty()) return false;
    const QString canonical = canonical_unit(unit);
    const QString plain = split_basis(canonical).first;
    return per_litre.contains(canonical) || (!plain.isEmpty() && per_litre.contains(plain));
}

bool chemistry_given_per_litre(const QStringList& units)
{
    return !units.isEmpty() && std::all_of(units.begin(), units.end(), unit_given_per_litre);
}

bool water_of_ions(const ColumnMap& map)
{
    // A rock's compilation may name a water's ions among its volatiles ("CL(WT%)",
    // "SO4(WT%)"): beside two oxides at least, it is a rock's table still.
    const auto oxides = std::count_if(map.chemistry.begin(), map.chemistry.end(), [](const auto& entry) {
        return !water_species(entry.first) && is_oxide(entry.first);
    });
    return is_water_table(map) && oxides < 2;
}

bool water_of_held_ions(const std::vector<QString>& variables, const std::function<bool(const QString&)>& held)
{
    int oxides = 0;
    for (const QString& variable : variables)
        if (!water_species(variable) && is_oxide(variable) && held(variable) && ++oxides >= 2) return false;
    static const QSet<QString> ions{QStringLiteral("Cl"), QStringLiteral("SO4"), QStringLiteral("HCO3"),
                                    QStringLiteral("CO3"), QStringLiteral("Na"), QStringLiteral("Ca"),
                                    QStringLiteral("Mg"), QStringLiteral("K")};
    ColumnMap map;
    for (const QString& variable : variables)
        if (ions.contains(variable) && held(variable)) map.chemistry.insert_or_assign(variable, variable);
    return is_water_table(map);
}

namespace {

// Whether a header gives its variable in per cent of mass ("Cl_pct", "Na wt%"). The same
// few headers are asked of many times while a table's headers are judged: each answer
// is kept, on each thread.
bool gives_per_cent_of_mass(const QString& variable, const QString& header)
{
    // A bare name ("Cl") gives no unit.
    if (header.isEmpty() || header == variable) return false;
    thread_local QHash<QString, bool> known;
    const QString key = variable + QChar(0x1f) + header;
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    const std::optional<QString> unit = unit_of_column(header, variable, unit_of_unit_form(header));
    const bool per_cent = unit && (*unit == u"%" || *unit == detail::kWtPercent);
    if (known.size() >= 4096) known.clear();
    known.insert(key, per_cent);
    return per_cent;
}

}  // namespace

bool is_water_table(const ColumnMap& map)
{
    // An ion every column gives in per cent of mass is a solid's element ("Cl_pct" of a
    // probe's apatite), never a water's.
    const auto in_per_cent = gives_per_cent_of_mass;
    const auto gives = [&](const char* name) {
        const QString variable = QString::fromLatin1(name);
        const auto it = map.chemistry.find(variable);
        if (it == map.chemistry.end()) return false;
        if (!in_per_cent(variable, it->second)) return true;
        if (const auto more = map.chemistry_alternatives.find(variable); more != map.chemistry_alternatives.end())
            for (const QString& header : more->second)
                if (!in_per_cent(variable, header)) return true;
        return false;
    };
    int anions = 0, cations = 0;
    for (const char* name : {"Cl", "SO4", "HCO3", "CO3"})
        if (gives(name)) ++anions;
    for (const char* name : {"Na", "Ca", "Mg", "K"})
        if (gives(name)) ++cations;
    return anions >= 2 || (anions >= 1 && cations >= 3);
}

namespace {

bool gives_a_rocks_oxides(const ColumnMap& map)
{
    if (is_water_table(map)) return false;
    const auto oxides = std::count_if(map.chemistry.begin(), map.chemistry.end(), [](const auto& entry) {
        return !water_species(entry.first) && is_oxide(entry.first);
    });
    return oxides >= 2;
}

// The mass a header says its element was measured at, after its unit or beside its
// symbol ("Ca_ppm_m43", "Ca43_ppm"): its digits; or the emission line it was measured on
// ("Mg 279.553-R"), after an "L"; or nothing.
QString mass_measured_at(const QString& header)
{
    const QString text = trimmed(header);
    if (std::optional<detail::EmissionLine> line = detail::emission_line(text)) return u'L' + line->wavelength;
    static const QRegularExpression tag(QStringLiteral("(?:^|[\\s_])[mM]([0-9]{1,3})(?=$|[\\s_(\\[])"));
    return tag.match(in_plain_form(text)).captured(1);
}

// Whether a variable is one only a rock or a mineral gives: an oxide, or a trace element
// that is no water's ion (a modal mineral and a number derived from an analysis are
// none).
bool gives_a_rocks_variable(const QString& canonical)
{
    if (water_species(canonical) || is_modal_mineral(canonical) || canonical.contains(u'#')) return false;
    return true;
}

// Whether the recognised variables name a water's ion that is no element of a rock:
// sodium, calcium, magnesium, potassium and chlorine are a rock's too.
// `besides`: a variable whose reading is in question, not counted.
bool names_a_water_ion(const ColumnMap& map, const QString& besides = {})
{
    return std::any_of(map.chemistry.begin(), map.chemistry.end(), [&](const auto& entry) {
        return entry.first != besides && water_species(entry.first)
               && std::none_of(std::begin(IONS_THAT_ARE_ELEMENTS), std::end(IONS_THAT_ARE_ELEMENTS),
                               [&](const char* symbol) { return entry.first == QLatin1String(symbol); });
    });
}

}  // namespace

bool is_rock_table(const ColumnMap& map) { return gives_a_rocks_oxides(map) && !names_a_water_ion(map); }

bool gives_a_solids_elements_in_per_cent(const QStringList& columns, const std::vector<QString>& variables,
                                         const std::function<bool(const QString&)>& in_per_cent,
                                         const std::function<QString(const QString&)>& unit_below)
{
    bool ions = false;
    for (const QString& canonical : variables) {
        if (!water_species(canonical)) continue;
        if (std::none_of(std::begin(IONS_THAT_ARE_ELEMENTS), std::end(IONS_THAT_ARE_ELEMENTS),
                         [&](const char* symbol) { return canonical == QLatin1String(symbol); }))
            return false;
        if (in_per_cent(canonical)) ions = true;
    }
    if (!ions) return false;
    static const QSet<QString> symbols = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        for (const char* ion : IONS_THAT_ARE_ELEMENTS) out.remove(QString::fromLatin1(ion));
        return out;
    }();
    return std::any_of(columns.begin(), columns.end(), [&](const QString& column) {
        if (column.size() > 24) return false;
        const QString text = trimmed(column);
        qsizetype end = 0;
        while (end < text.size() && end < 3 && text[end].isLetter()) ++end;
        if (end == 0 || end > 2 || !symbols.contains(text.left(end))) return false;
        QString unit = text.mid(end);
        // The review joins a header's lines with a bar ("Al | %").
        while (!unit.isEmpty() && (unit.front() == u'_' || unit.front() == u' ' || unit.front() == u'(' || unit.front() == u'['
                                   || unit.front() == u'|'))
            unit.remove(0, 1);
        while (!unit.isEmpty() && (unit.back() == u')' || unit.back() == u']' || unit.back() == u' ')) unit.chop(1);
        if (unit.isEmpty()) unit = trimmed(unit_below(column));
        if (unit.isEmpty() || !is_unit_text(unit)) return false;
        const QString given = canonical_unit(unit);
        return given == u"%" || given == detail::kWtPercent;
    });
}

bool gives_a_rocks_variables(const ColumnMap& map)
{
    return !water_of_ions(map) && std::any_of(map.chemistry.begin(), map.chemistry.end(), [](const auto& entry) {
               return gives_a_rocks_variable(entry.first);
           });
}

ColumnMap detect_columns(const QStringList& columns) { return detect_columns_listing(columns, false, {}); }

ColumnMap detect_columns(const QStringList& columns, const RowUnit& row_unit)
{
    return detect_columns_listing(columns, false, row_unit);
}

ColumnMap detect_columns_and_sample_headers(const QStringList& columns, const RowUnit& row_unit,
                                            const QSet<QString>& texts_apart)
{
    return detect_columns_listing(columns, true, row_unit, texts_apart);
}

ColumnMap detect_named_columns(const QStringList& columns, const QSet<QString>& apart)
{
    return detect_columns_except(columns, apart, true);
}

namespace {

ColumnMap detect_columns_by_neighbours(const QStringList& columns, bool sample_headers, const RowUnit& row_unit,
                                       const QSet<QString>& texts_apart);

// A header as the context rules see it: its text as written, the variable it names
// read alone, and its unit, its own words' or else its units row's.
HeaderEvidence header_evidence(const QStringList& columns, qsizetype at, const QString& variable,
                               const RowUnit& row_unit)
{
    HeaderEvidence header{trimmed(columns[at]), variable, unit_of_header_text(trimmed(columns[at]))};
    if (!header.unit && row_unit) header.unit = row_unit(at);
    return header;
}

// Whether a rule reads the header otherwise than as it spells, and as what.
ContextReading judged(const ContextRule& rule, const HeaderEvidence& header, const TableEvidence& table)
{
    return rule.writes(header) ? rule.judge(header, table) : ContextReading::as_spelled;
}

// The rules by their ids, looked up once: a table of a million headers asks them of each.
struct Rules {
    const ContextRule& fluorine = *context_rule("fluorine");
    const ContextRule& alkalis = *context_rule("alkalis");
    const ContextRule& carbonate_zero = *context_rule("carbonate-zero");
    const ContextRule& northing = *context_rule("northing");
    const ContextRule& modal_letter = *context_rule("modal-letter");
    const ContextRule& rare_earth_capitals = *context_rule("rare-earth-capitals");
    const ContextRule& bare_fluorine = *context_rule("bare-fluorine");
    const ContextRule& end_member_symbol = *context_rule("end-member-symbol");
    const ContextRule& acid_neutralising_capacity = *context_rule("anc");
};

const Rules& rules()
{
    static const Rules& out = *new Rules;
    return out;
}

}  // namespace

bool weak_acid_alkalinity(const QString& header)
{
    if (header.size() < 11 || header.size() > 80 || !header.contains(QLatin1String("alk"), Qt::CaseInsensitive))
        return false;
    QStringList words;
    QString word;
    for (const QChar c : header + u' ') {
        if (c.isLetter()) {
            word.append(c.toLower());
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, QString()));
        }
    }
    if (words.isEmpty()) return false;
    if (words.front() == u"alkalinityw") return true;
    return words.contains(QStringLiteral("weak")) && words.contains(QStringLiteral("acid"))
           && std::any_of(words.begin(), words.end(), [](const QString& w) { return w.startsWith(u"alkalin"); });
}

QString weak_acid_alkalinity_note(const QString& header)
{
    return QStringLiteral("Column %1 gives an alkalinity titrated with a weak acid, which stops short of the total "
                          "alkalinity: it was kept under its own name, not read as HCO3.")
        .arg(quoted_text(header));
}

namespace {

// Says of each such column that it was kept under its own name, on every road (a
// recipe's table says it again, as it says a letter's).
void note_weak_acid_alkalinities(const QStringList& columns, ColumnMap& map)
{
    for (const QString& column : columns) {
        const QString header = trimmed(column);
        if (!weak_acid_alkalinity(header)) continue;
        const QString note = weak_acid_alkalinity_note(header);
        if (map.letter_notes.contains(note)) continue;
        map.letter_notes.append(note);
        map.notes.append(note);
    }
}

// Says once of a mineral's formula columns beside its oxides, by kind (its cations,
// anions and oxygens; its sites), that they were kept under their own names: no
// concentration of the sample, on every road. In a water the same words ("Total
// Cations") are the sums of its charge balance, and are told as those.
void note_formula_columns(const QStringList& columns, ColumnMap& map, bool water)
{
    QStringList formula;
    QStringList sites;
    QStringList charge_sums;
    QStringList sites_by_letter;
    for (const QString& column : columns) {
        if (column.size() > 40) continue;
        const QString header = trimmed(column);
        switch (detail::formula_column(header)) {
        case detail::FormulaColumn::formula: (water ? charge_sums : formula).append(header); break;
        case detail::FormulaColumn::site: sites.append(header); break;
        case detail::FormulaColumn::none:
            if (!water && detail::site_by_its_letter(header)) sites_by_letter.append(header);
            break;
        }
    }
    // Beside a mineral's formula, an element on a site named by its letter ("Si_T") is one
    // of its sites too.
    if (!formula.isEmpty() || !sites.isEmpty()) sites += sites_by_letter;
    const auto first_named = [](const QStringList& headers) {
        QStringList quoted;
        for (const QString& header : headers.mid(0, 3)) quoted.append(quoted_text(header));
        return quoted.join(QStringLiteral(", ")) + (headers.size() > 3 ? QStringLiteral(", \u2026") : QString());
    };
    // Each sentence whole, so that it is said in the window's language.
    QStringList notes;
    if (formula.size() == 1)
        notes.append(QStringLiteral("Column %1 gives a mineral's formula worked out from its oxides (cations, anions or "
                                    "oxygens), not the sample's concentrations: it was kept under its own name.")
                         .arg(first_named(formula)));
    else if (!formula.isEmpty())
        notes.append(QStringLiteral("%1 columns %2 give a mineral's formula worked out from its oxides (cations, anions or "
                                    "oxygens), not the sample's concentrations: they were kept under their own names.")
                         .arg(formula.size())
                         .arg(first_named(formula)));
    if (charge_sums.size() == 1)
        notes.append(QStringLiteral("Column %1 gives a sum of the water's cations or anions (for its charge balance), "
                                    "not a concentration: it was kept under its own name.")
                         .arg(first_named(charge_sums)));
    else if (!charge_sums.isEmpty())
        notes.append(QStringLiteral("%1 columns %2 give sums of the water's cations and anions (for its charge "
                                    "balance), not concentrations: they were kept under their own names.")
                         .arg(charge_sums.size())
                         .arg(first_named(charge_sums)));
    if (sites.size() == 1)
        notes.append(QStringLiteral("Column %1 gives the atoms on a crystal's sites, not the sample's concentrations: it "
                                    "was kept under its own name.")
                         .arg(first_named(sites)));
    else if (!sites.isEmpty())
        notes.append(QStringLiteral("%1 columns %2 give the atoms on a crystal's sites, not the sample's concentrations: "
                                    "they were kept under their own names.")
                         .arg(sites.size())
                         .arg(first_named(sites)));
    for (const QString& note : notes) {
        if (map.letter_notes.contains(note)) continue;
        map.letter_notes.append(note);
        map.notes.append(note);
    }
}

ColumnMap detect_columns_listing(const QStringList& columns, bool sample_headers, const RowUnit& row_unit,
                                 const QSet<QString>& texts_apart)
{
    ColumnMap map = detect_columns_by_neighbours(columns, sample_headers, row_unit, texts_apart);
    note_weak_acid_alkalinities(columns, map);
    note_formula_columns(columns, map, is_water_table(map));
    const auto gives = [&](const char* variable) { return map.chemistry.find(QString::fromLatin1(variable)) != map.chemistry.end(); };
    if (gives("F-") || columns.size() < 2 || !is_water_table(map)) return map;
    TableEvidence table;
    table.several = true;
    table.water = true;
    table.alkalinity = gives("HCO3") || gives("CO3");
    table.anion_block = gives("NO3") && gives("Cl") && gives("SO4");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // A header of two lines as the review joins them, the letter over its unit ("F |
        // mg/L"), is the letter the quick roads read over their units row.
        const detail::HeaderLines lines = detail::header_lines(columns[c]);
        if (lines.rest && !detail::is_unit_of_concentration(*lines.rest)) continue;
        if (lines.name.size() <= 3
            && judged(rules().bare_fluorine, HeaderEvidence{lines.name, {}, lines.rest}, table) == ContextReading::fluoride) {
            map.chemistry.insert_or_assign(QStringLiteral("F-"), trimmed(columns[c]));
            break;
        }
    }
    return map;
}

ColumnMap detect_columns_by_neighbours(const QStringList& columns, bool sample_headers, const RowUnit& row_unit,
                                       const QSet<QString>& texts_apart)
{
    ColumnMap map = detect_columns_except(columns, texts_apart, sample_headers);
    QHash<QString, qsizetype> place;
    const auto place_of = [&](const QString& header) -> qsizetype {
        if (place.isEmpty())
            for (qsizetype c = columns.size() - 1; c >= 0; --c) place.insert(trimmed(columns[c]), c);
        return place.value(header, -1);
    };
    const auto evidence = [&](const QString& header, const QString& variable) {
        const qsizetype at = place_of(header);
        if (at < 0) return HeaderEvidence{header, variable, unit_of_header_text(header)};
        return header_evidence(columns, at, variable, row_unit);
    };
    QSet<QString> fluorine;
    const QString fluoride = QStringLiteral("F-");
    // A rock's variables beside it, or the method its header names, may make it fluorine.
    if (!is_water_table(map)) {
        QStringList headers;
        if (const auto read = map.chemistry.find(fluoride); read != map.chemistry.end()) headers.append(read->second);
        if (auto more = map.chemistry_alternatives.find(fluoride); more != map.chemistry_alternatives.end())
            headers += more->second;
        for (const ColumnKeptApart& kept : map.kept_apart)
            if (kept.variable == fluoride) headers.append(kept.header);
        // The fluoride in question is no water's ion that would make the table a water's
        // ("f" beside a compilation's "sio2" is read as it only by its letter's key).
        TableEvidence table;
        table.rocks_variables = gives_a_rocks_variables(map);
        table.several = columns.size() > 1;
        table.rocks_oxides = gives_a_rocks_oxides(map) && !names_a_water_ion(map, fluoride);
        for (const QString& header : headers)
            if (judged(rules().fluorine, HeaderEvidence{trimmed(header), fluoride, std::nullopt}, table)
                == ContextReading::element)
                fluorine.insert(header);
        if (!fluorine.isEmpty()) map = detect_columns_except(columns, fluorine + texts_apart, sample_headers);
    }
    QSet<QString> named_elsewhere = fluorine;
    if (map.chemistry.find(QStringLiteral("HCO3")) != map.chemistry.end()
        || map.chemistry.find(QStringLiteral("CO3")) != map.chemistry.end()) {
        QSet<QString> alkalis;
        QSet<QString> carbonate;
        for (const QString& column : columns) {
            const HeaderEvidence header{trimmed(column), {}, std::nullopt};
            if (header.text.size() > 16) continue;
            if (rules().alkalis.writes(header)) alkalis.insert(header.text);
            if (rules().carbonate_zero.writes(header)) carbonate.insert(header.text);
        }
        if (!alkalis.isEmpty() || !carbonate.isEmpty()) {
            // Judged by the rest of the table, which these headers would make a water's.
            const ColumnMap rest = detect_columns_except(columns, alkalis + carbonate + texts_apart, false);
            TableEvidence table;
            table.several = columns.size() > 1;
            table.water = is_water_table(rest);
            table.rocks_oxides = gives_a_rocks_oxides(rest);
            for (const QString& header : alkalis)
                if (rules().alkalis.judge({header, {}, std::nullopt}, table) == ContextReading::no_variable)
                    named_elsewhere.insert(header);
            for (const QString& header : carbonate)
                if (rules().carbonate_zero.judge({header, {}, std::nullopt}, table) == ContextReading::no_variable)
                    named_elsewhere.insert(header);
            if (!named_elsewhere.isEmpty()) map = detect_columns_except(columns, named_elsewhere + texts_apart, sample_headers);
        }
    }
    // A water's acid-neutralising capacity is its alkalinity only where no other column
    // gives one (the rule "anc"); said so where it is read.
    {
        QSet<QString> capacities;
        for (const QString& column : columns)
            if (column.size() <= 48 && detail::names_acid_neutralising_capacity(trimmed(column)))
                capacities.insert(trimmed(column));
        if (!capacities.isEmpty()) {
            const ColumnMap rest = detect_columns_except(columns, capacities + named_elsewhere + texts_apart, false);
            TableEvidence table;
            table.several = columns.size() > 1;
            table.water = is_water_table(rest);
            table.alkalinity = rest.chemistry.find(QStringLiteral("HCO3")) != rest.chemistry.end()
                               || rest.chemistry.find(QStringLiteral("CO3")) != rest.chemistry.end();
            bool apart = false;
            for (const QString& header : capacities)
                if (rules().acid_neutralising_capacity.judge({header, {}, std::nullopt}, table)
                    == ContextReading::no_variable) {
                    named_elsewhere.insert(header);
                    apart = true;
                }
            if (apart) map = detect_columns_except(columns, named_elsewhere + texts_apart, sample_headers);
            else if (const auto read = map.chemistry.find(QStringLiteral("HCO3"));
                     read != map.chemistry.end() && capacities.contains(read->second)) {
                const QString note = QStringLiteral("Column %1 gives the water's acid-neutralising capacity, and no "
                                                    "other column gives its alkalinity: it was read as its alkalinity, "
                                                    "HCO3.")
                                         .arg(quoted_text(read->second));
                if (!map.letter_notes.contains(note)) {
                    map.letter_notes.append(note);
                    map.notes.append(note);
                }
            }
        }
    }
    // Built once and never destroyed: an import a user cancelled may still be running
    // on its worker while the program ends.
    static const QSet<QString>& eastings = *new QSet<QString>{
        QStringLiteral("x"),      QStringLiteral("xutm"),    QStringLiteral("utmx"), QStringLiteral("coordx"),
        QStringLiteral("xcoord"), QStringLiteral("easting"), QStringLiteral("este")};
    // The ASCII key of a short header, built on the stack, as one of `names`: no text
    // is made for the million headers that are none.
    const auto ascii_key_in = [](const QString& header, std::initializer_list<std::string_view> names) {
        char key[10];
        int n = 0;
        for (const QChar c : header) {
            const char16_t u = c.unicode();
            if (u >= 0x80) return false;
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) key[n++] = static_cast<char>(u);
            else if (u >= u'A' && u <= u'Z') key[n++] = static_cast<char>(u + 32);
            if (n > 8) return false;
        }
        const std::string_view view(key, static_cast<std::size_t>(n));
        return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return view == name; });
    };
    const auto ascii_easting = [&](const QString& header) {
        return ascii_key_in(header, {"x", "xutm", "utmx", "coordx", "xcoord", "easting", "este"});
    };
    const auto own_northing = [&](const QString& header) {
        return ascii_key_in(header, {"yutm", "utmy", "coordy", "ycoord", "northing", "norte"});
    };
    // Only a short header can be an easting or one of the names read otherwise: a
    // table of a million headers is not keyed a second time.
    const auto short_header = [](const QString& column) { return column.size() <= 16; };
    const auto may_be_easting = [&](const QString& column) {
        if (!short_header(column)) return false;
        return ascii_easting(column) || (!column.isEmpty() && column.front().unicode() >= 0x80
                                         && eastings.contains(normalize_column(column)));
    };
    TableEvidence table;
    table.several = columns.size() > 1;
    bool easting = false;
    for (const QString& column : columns) {
        if (!short_header(column)) continue;
        if (may_be_easting(column)) {
            easting = true;
            table.bare_x = table.bare_x || ascii_key_in(column, {"x"});
        }
        table.own_northing = table.own_northing || own_northing(column);
    }
    table.water = is_water_table(map);
    table.rock = is_rock_table(map);
    table.rocks_oxides = std::count_if(map.chemistry.begin(), map.chemistry.end(), [](const auto& entry) {
                             return !water_species(entry.first) && is_oxide(entry.first);
                         }) >= 2;
    // What the letters of a water's quantity read as in this table; the unit is asked
    // only of a hardness, which a unit of a trace makes thorium's.
    const auto water_letters = [&](qsizetype at) -> const WaterQuantityLetters* {
        const QString header = trimmed(columns[at]);
        const WaterQuantityLetters* quantity =
            detail::water_quantity_of(header, std::nullopt, table.water, table.rock, table.rocks_oxides);
        if (!quantity || !quantity->hardness) return quantity;
        return detail::water_quantity_of(header, header_evidence(columns, at, {}, row_unit).unit, table.water,
                                         table.rock, table.rocks_oxides);
    };
    bool hardness = false;
    for (qsizetype c = 0; c < columns.size() && !hardness; ++c) {
        const QChar lead = columns[c].isEmpty() ? QChar() : columns[c].front();
        hardness = (lead == u'T' || lead == u't') && water_letters(c) != nullptr;
    }
    // A modal mineral's single letter ("P", "A", "Q") is the mineral only beside another
    // modal mineral, and a rare earth's symbol in capitals beside a water's ions and no
    // other rare earth ("SM") a field of the sampling: the rules of the letters.
    QSet<QString> letters_apart;
    QSet<QString> phosphorus;
    QSet<QString> end_members;
    if (table.several) {
        static const QSet<QString> rare_earths{
            QStringLiteral("La"), QStringLiteral("Ce"), QStringLiteral("Pr"), QStringLiteral("Nd"),
            QStringLiteral("Sm"), QStringLiteral("Eu"), QStringLiteral("Gd"), QStringLiteral("Tb"),
            QStringLiteral("Dy"), QStringLiteral("Ho"), QStringLiteral("Er"), QStringLiteral("Tm"),
            QStringLiteral("Yb"), QStringLiteral("Lu")};
        for (const auto& [canonical, header] : map.chemistry) {
            if (is_modal_mineral(canonical)) ++table.modal_minerals;
            if (rare_earths.contains(canonical)) ++table.rare_earths;
        }
        static const QSet<QString> symbols = [] {
            QSet<QString> out;
            for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
            return out;
        }();
        // Counted only for a lone "P": a table of a million headers is not trimmed again.
        // A water's ions written as symbols ("Na", "Ca", "Cl") are no table of elements.
        const auto elements_beside = [&] {
            return static_cast<int>(std::count_if(columns.begin(), columns.end(), [](const QString& column) {
                if (column.size() > 8) return false;
                const QString text = trimmed(column);
                return text.size() <= 2 && text != u"P" && symbols.contains(text)
                       && std::none_of(std::begin(IONS_THAT_ARE_ELEMENTS), std::end(IONS_THAT_ARE_ELEMENTS),
                                       [&](const char* ion) { return text == QLatin1String(ion); });
            }));
        };
        // An element's symbol in lower case beside a mineral's formula is one of its
        // end-members ("ti" of an amphibole), counted only where such a symbol is read.
        for (const auto& [canonical, header] : map.chemistry) {
            const HeaderEvidence evidence_of{trimmed(header), canonical, std::nullopt};
            if (!rules().end_member_symbol.writes(evidence_of)) continue;
            if (table.formula_columns == 0)
                for (const QString& column : columns)
                    if (column.size() <= 40 && detail::formula_column(trimmed(column)) != detail::FormulaColumn::none
                        && ++table.formula_columns >= 3)
                        break;
            if (rules().end_member_symbol.judge(evidence_of, table) == ContextReading::no_variable)
                end_members.insert(evidence_of.text);
        }
        for (const auto& [canonical, header] : map.chemistry) {
            const bool modal = table.modal_minerals == 1 && is_modal_mineral(canonical);
            const bool earth = table.water && table.rare_earths == 1 && rare_earths.contains(canonical);
            if (!modal && !earth) continue;
            const HeaderEvidence evidence_of = evidence(trimmed(header), canonical);
            if (modal && evidence_of.text == u"P" && !evidence_of.unit) table.element_symbols = elements_beside();
            switch (judged(modal ? rules().modal_letter : rules().rare_earth_capitals, evidence_of, table)) {
            case ContextReading::element: phosphorus.insert(evidence_of.text); break;
            case ContextReading::text: letters_apart.insert(evidence_of.text); break;
            default: break;
            }
        }
    }
    if (!easting && !table.water && !hardness && named_elsewhere.isEmpty() && letters_apart.isEmpty()
        && phosphorus.isEmpty() && end_members.isEmpty())
        return map;
    QSet<QString> excluded = named_elsewhere + letters_apart + phosphorus + end_members;
    QStringList hardness_headers;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString& column = columns[c];
        if (const WaterQuantityLetters* quantity = water_letters(c)) {
            const QString header = trimmed(column);
            excluded.insert(header);
            if (quantity->hardness && !hardness_headers.contains(header)) hardness_headers.append(header);
            continue;
        }
        if (!short_header(column)) continue;
        if (judged(rules().northing, HeaderEvidence{trimmed(column), {}, std::nullopt}, table) == ContextReading::northing)
            excluded.insert(trimmed(column));
    }
    if (excluded.isEmpty()) return map;
    map = detect_columns_except(columns, excluded + texts_apart, sample_headers);
    if (!hardness_headers.isEmpty()) map.notes.append(total_hardness_note(hardness_headers));
    map.hardness = hardness_headers;
    for (const QString& header : columns) {
        const QString text = trimmed(header);
        if (!letters_apart.contains(text)) continue;
        if (text.size() == 1)
            map.letter_notes.append(QStringLiteral("Column %1 names no modal mineral beside no other one: it was kept as "
                                                   "text under its own name.")
                                        .arg(quoted_text(text)));
        else
            map.letter_notes.append(QStringLiteral("Column %1 beside a water's ions and no other rare earth names no "
                                                   "element: it was kept as text under its own name.")
                                        .arg(quoted_text(text)));
    }
    for (const QString& header : columns) {
        const QString text = trimmed(header);
        if (!end_members.contains(text)) continue;
        const QString note = QStringLiteral("Column %1 beside a mineral's formula names one of its end-members, no "
                                            "element: it was kept under its own name.")
                                 .arg(quoted_text(text));
        if (!map.letter_notes.contains(note)) map.letter_notes.append(note);
    }
    map.notes += map.letter_notes;
    for (const QString& header : phosphorus + fluorine)
        if (!map.elements.contains(header)) map.elements.append(header);
    // The easting goes with its northing: both stay the text of a projected position.
    // Headers read otherwise for their letters alone (a lone "P", fluorine's symbol)
    // say nothing of a position.
    const bool position_read_apart = !(excluded - phosphorus - fluorine - letters_apart).isEmpty();
    QSet<QString> named;
    for (const QString& column : columns) {
        if (!short_header(column) && !named_elsewhere.contains(trimmed(column))) continue;
        const QString header = trimmed(column);
        if (((excluded.contains(header) && !fluorine.contains(header) && !phosphorus.contains(header))
             || (position_read_apart && may_be_easting(header)))
            && !named.contains(header)) {
            named.insert(header);
            map.not_variables.append(header);
        }
    }
    return map;
}

// Whether a header is written exactly as a name of the tables ("SiO2", "Ta", "Sample").
bool is_canonical_spelling(const QString& header)
{
    static const QSet<QString>& names = *[] {
        auto* out = new QSet<QString>;
        for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
            for (const auto& [canonical, aliases] : *table) out->insert(canonical);
        return out;
    }();
    return names.contains(header);
}

// The headers a reader numbered because they repeat an earlier one ("Ca (2)"): each is
// kept under its numbered name, never read as the variable (nor as another whose alias
// its key spells: "Ca (2)" is no "Ca2+"). A run of them, side by side and in the order
// of the headers they repeat, is a table of its own beside the analyses (their
// uncertainties, their limits), and the report says so.
struct RepeatedHeaders {
    QSet<QString> numbered;
    qsizetype in_a_block = 0;
    QString note;
};

RepeatedHeaders repeated_headers(const QStringList& columns)
{
    RepeatedHeaders out;
    // Most tables repeat no header: a look at each one's last character tells.
    if (std::none_of(columns.begin(), columns.end(), [](const QString& c) { return c.endsWith(u')'); })) return out;
    static const QRegularExpression numbered(QStringLiteral("^(.+) \\(([0-9]+)\\)$"));
    QHash<QString, qsizetype> place;  // of each header, among the headers that are not empty
    QStringList headers;
    for (const QString& column : columns) {
        const QString header = trimmed(column);
        if (header.isEmpty()) continue;
        place.insert(header, headers.size());
        headers.append(header);
    }
    struct Repeat {
        qsizetype at;
        QString header;
        QString first;
    };
    std::vector<Repeat> repeats;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QRegularExpressionMatch match = numbered.match(headers[i]);
        if (!match.hasMatch()) continue;
        const auto first = place.constFind(match.captured(1));
        if (first == place.constEnd() || *first >= i) continue;
        repeats.push_back({i, headers[i], match.captured(1)});
    }
    QStringList block;
    for (std::size_t r = 0; r < repeats.size();) {
        std::size_t end = r + 1;
        while (end < repeats.size() && repeats[end].at == repeats[end - 1].at + 1
               && place.value(repeats[end].first) > place.value(repeats[end - 1].first))
            ++end;
        for (std::size_t k = r; k < end; ++k) {
            out.numbered.insert(repeats[k].header);
            if (end - r < 2) continue;
            ++out.in_a_block;
            if (block.size() < 8) block.append(quoted_text(repeats[k].header));
        }
        r = end;
    }
    if (out.in_a_block > 0)
        out.note = QStringLiteral("Columns %1 repeat the headers before them side by side: they are a table of their "
                                  "own beside the analyses (such as their uncertainties or limits) and were kept under "
                                  "their own names, never read as the variables.")
                       .arg(block.join(QStringLiteral(", "))
                            + (out.in_a_block > block.size() ? QStringLiteral(", \u2026") : QString()));
    return out;
}

ColumnMap detect_columns_except(const QStringList& columns, const QSet<QString>& excluded, bool sample_headers)
{
    // Headers are grouped by the key they are recognised by. Of the headers that share
    // their whole key, the one spelled as the variable is named, else the first, stands
    // for it and the others are set aside;
    // headers that differ only in a bracketed method or a measured mass ("Ca-43",
    // "Ca-44") share the recognition key and are all kept, in header order.
    // Only keys that some alias has are kept, so a table of a million columns keeps a
    // handful.
    struct KeyedHeader {
        QString full_key;
        QString header;
    };
    const QSet<QString>& wanted = alias_keys();
    ColumnMap map;
    OrderedMap<QString, std::vector<KeyedHeader>> normalized;
    // The columns of a phase the samples are not read from keep their own headers.
    const PhaseReading phases = read_phases(columns);
    const RepeatedHeaders repeats = repeated_headers(columns);
    QHash<QString, qsizetype> position;  // of each kept header, in header order
    // A header that misspells the sample column's name, one that names a soil's profile,
    // and whether one names each analysis.
    std::optional<QString> misspelled_sample, profile_header;
    bool analyses_named = false;
    // The keys of the sample column's names, asked for by `sample_headers`.
    static const QSet<QString>& sample_keys = *[] {
        const QStringList keys = _normalized_alias_names(SAMPLE_COLUMN_ALIASES);
        return new QSet<QString>(keys.begin(), keys.end());
    }();
    for (const QString& column : columns) {
        const QString header = trimmed(column);
        // A bare "F" names no column (it is neither fluoride nor foid); letting it take
        // the key "f" would hide a fluoride column headed "F-" in the same table.
        if (header.isEmpty() || header == u"F") continue;
        // A header its neighbours set aside still names what its own key names when it
        // is read alone.
        const bool set_aside = excluded.contains(header)
                               || (!phases.set_aside.isEmpty() && phases.set_aside.contains(header))
                               || repeats.numbered.contains(header);
        if (set_aside && !sample_headers) continue;
        QString key = recognition_key(header);
        if (sample_headers && sample_keys.contains(key)) map.sample_headers.append(header);
        if (header.size() <= 24) {
            // Gathered on the stack: a table of a million short headers makes no text of them.
            QChar gathered[24];
            qsizetype count = 0;
            for (const QChar c : header) {
                if (!c.isLetterOrNumber()) continue;
                const char16_t u = c.unicode();
                gathered[count++] = u >= 0x80 ? c.toLower() : QChar(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u);
            }
            const QString letters = QString::fromRawData(gathered, count);
            // Both lists' names in one table: most headers are neither, and are told so at once.
            static const QSet<QString>& named = *[] {
                auto* out = new QSet<QString>(ANALYSIS_NAME_HEADERS.begin(), ANALYSIS_NAME_HEADERS.end());
                for (const QString& name : PROFILE_NAME_HEADERS) out->insert(name);
                return out;
            }();
            if (named.contains(letters)) {
                if (ANALYSIS_NAME_HEADERS.contains(letters)) analyses_named = true;
                else if (!profile_header && !set_aside && PROFILE_NAME_HEADERS.contains(letters)) profile_header = header;
            }
            if (!misspelled_sample && !set_aside && !wanted.contains(key) && misspells_a_sample_name(key))
                misspelled_sample = header;
        }
        if (set_aside || !wanted.contains(key)) continue;
        // The whole key tells apart headers that a method or a mass alone distinguishes.
        QString full_key = detail::spelling_key(header);
        // Two spellings of one total of iron ("FeOT" and "FeO*", as a compilation merges
        // them) give it alike: the second fills the first, sample by sample.
        const bool iron_total = key == u"feot" || key == u"fe2o3t";
        std::vector<KeyedHeader>& headers = normalized[std::move(key)];
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const KeyedHeader& h) { return h.full_key == full_key; });
        if (same == headers.end()) {
            headers.push_back({std::move(full_key), header});
        } else if (same->header != header && iron_total) {
            KeyedHeader further{full_key + u'#' + QString::number(headers.size()), header};
            // The column written as the variable's own name comes first.
            if (is_canonical_spelling(header) && !is_canonical_spelling(same->header)) headers.insert(same, std::move(further));
            else headers.push_back(std::move(further));
        } else if (same->header != header) {
            // The column written as the variable's own name gives it ("Ta" beside a
            // water laboratory's "TA", "FeOT" beside "FeO*"); otherwise the first does.
            if (is_canonical_spelling(header) && !is_canonical_spelling(same->header)) {
                for (auto& [later, first] : map.set_aside)
                    if (first == same->header) first = header;
                map.set_aside.emplace_back(same->header, header);
                same->header = header;
            } else {
                map.set_aside.emplace_back(header, same->header);
            }
        }
        position.insert(header, position.size());
    }
    OrderedMap<QString, QString> first_header;
    for (const auto& [key, headers] : normalized) first_header.insert_or_assign(key, headers.front().header);
    static const QStringList sample_key_order = _normalized_alias_names(SAMPLE_COLUMN_ALIASES);
    // The keys of every variable's aliases, in the table's order: made once, for a file's
    // header search reads one line after another through here.
    static const std::vector<QStringList> chemistry_keys = [] {
        std::vector<QStringList> keys;
        keys.reserve(CHEMISTRY_ALIASES.size());
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) keys.push_back(_normalized_alias_names(names));
        return keys;
    }();
    // The variables each key is an alias of, in the table's order.
    static const QHash<QString, std::vector<std::size_t>> variables_of_key = [] {
        QHash<QString, std::vector<std::size_t>> out;
        for (std::size_t v = 0; v < chemistry_keys.size(); ++v) {
            for (const QString& key : chemistry_keys[v]) {
                std::vector<std::size_t>& variables = out[key];
                if (variables.empty() || variables.back() != v) variables.push_back(v);
            }
        }
        return out;
    }();
    // Asked of every header line a file's header search reads: the keys' hashes are
    // made once.
    static const std::vector<std::size_t> sample_key_hashes = [] {
        std::vector<std::size_t> out;
        for (const QString& key : sample_key_order) out.push_back(std::hash<QString>{}(key));
        return out;
    }();
    for (std::size_t k = 0; k < sample_key_order.size(); ++k) {
        auto it = first_header.find(sample_key_order[k], sample_key_hashes[k]);
        if (it != first_header.end()) {
            map.sample = it->second;
            break;
        }
    }
    // Where no header names the sample, one that misspells a name of it by a slip
    // ("Sampe-ID", "Smaple") does; nor one that, where no header names each analysis,
    // names the profile a soil survey's horizons were taken from.
    // Both only among a table's headers: a header read alone says nothing of the others.
    if (!map.sample && misspelled_sample && columns.size() > 1) map.sample = *misspelled_sample;
    if (!map.sample && profile_header && !analyses_named && columns.size() > 1) map.sample = *profile_header;
    // The variables some kept key is an alias of, in the table's order: the only ones
    // the headers can give (a header search reads a line one cell at a time through
    // here, so every variable's aliases are not looked through for each).
    std::vector<std::size_t> variables_named;
    for (const auto& [key, headers] : normalized) {
        if (const auto it = variables_of_key.constFind(key); it != variables_of_key.constEnd())
            variables_named.insert(variables_named.end(), it->begin(), it->end());
    }
    std::sort(variables_named.begin(), variables_named.end());
    variables_named.erase(std::unique(variables_named.begin(), variables_named.end()), variables_named.end());
    // Whether the headers are a water's, as water_of_ions judges the map they make: its
    // potassium is an ion.
    // An ion a table gives only in per cent of mass ("Na_pct", "Cl wt%") is a solid's
    // element, as a probe weighs an apatite's chlorine: no water is analysed so.
    const auto given_in_per_cent_alone = [&](std::size_t v) {
        const QString& canonical = CHEMISTRY_ALIASES[v].first;
        if (!water_species(canonical)) return false;
        bool any = false;
        for (const QString& key : chemistry_keys[v]) {
            auto it = normalized.find(key);
            if (it == normalized.end()) continue;
            for (const KeyedHeader& h : it->second) {
                if (!gives_per_cent_of_mass(canonical, h.header)) return false;
                any = true;
            }
        }
        return any;
    };
    // The unit each header gives its variable, worked out once for both questions below.
    struct HeaderUnit {
        std::size_t variable;
        QString header;
        std::optional<QString> unit;
    };
    std::vector<HeaderUnit> header_units;
    const auto unit_given = [&](std::size_t v, const QString& header) -> std::optional<QString> {
        for (const HeaderUnit& known : header_units)
            if (known.variable == v && known.header == header) return known.unit;
        header_units.push_back({v, header, unit_of_column(header, CHEMISTRY_ALIASES[v].first, unit_of_unit_form(header))});
        return header_units.back().unit;
    };
    const bool water = [&] {
        ColumnMap present;
        for (const std::size_t v : variables_named)
            if (!given_in_per_cent_alone(v)) present.chemistry.insert_or_assign(CHEMISTRY_ALIASES[v].first, QString());
        if (water_of_ions(present)) return true;
        // Or by its units: every column of its variables given per litre (asked in turn,
        // and settled by the first that is not).
        bool any = false;
        for (const std::size_t v : variables_named)
            for (const QString& key : chemistry_keys[v])
                if (auto it = normalized.find(key); it != normalized.end())
                    for (const KeyedHeader& h : it->second) {
                        any = true;
                        if (!unit_given_per_litre(unit_given(v, h.header).value_or(QString()))) return false;
                    }
        return any;
    }();
    // Whether they are a rock's or a mineral's: beside its oxides or trace elements, the
    // ions that are elements too are its elements.
    // So are a soil's or a sediment's: its sodium, calcium and magnesium given in per
    // cent of mass beside elements no water's ion is ("K (%)", "Al (%)", "Fe (%)"), and no
    // ion a water alone gives.
    const bool rock = !water && (std::any_of(variables_named.begin(), variables_named.end(), [](std::size_t v) {
        return gives_a_rocks_variable(CHEMISTRY_ALIASES[v].first);
    }) || [&] {
        std::vector<QString> variables;
        for (const std::size_t v : variables_named) variables.push_back(CHEMISTRY_ALIASES[v].first);
        return gives_a_solids_elements_in_per_cent(
            columns, variables,
            [&](const QString& canonical) {
                for (const std::size_t v : variables_named)
                    if (CHEMISTRY_ALIASES[v].first == canonical) return given_in_per_cent_alone(v);
                return false;
            },
            [](const QString&) { return QString(); });
    }());
    // Every header that gives a chemistry variable, in the order of its aliases: the
    // first is the variable's column, the others fill in where it holds no value. Of
    // headers in different units only those of one unit give the variable.
    std::vector<std::pair<qsizetype, ColumnKeptApart>> kept_apart;
    for (const std::size_t v : variables_named) {
        const QString& canonical = CHEMISTRY_ALIASES[v].first;
        QStringList headers;
        QStringList keys_seen;
        for (const QString& key : chemistry_keys[v]) {
            if (keys_seen.contains(key)) continue;
            keys_seen.append(key);
            auto it = normalized.find(key);
            if (it == normalized.end()) continue;
            for (const KeyedHeader& h : it->second)
                if (!headers.contains(h.header)) headers.append(h.header);
        }
        if (headers.isEmpty()) continue;
        // A copy a reader numbered for its repeated header ("Ca (2)") comes after the
        // columns written as the variable is, whatever alias it matched.
        std::stable_partition(headers.begin(), headers.end(),
                              [](const QString& header) { return !detail::is_numbered_copy(header); });
        std::vector<detail::VariableHeader> given;
        bool any_unit = false;
        for (const QString& header : headers) {
            given.push_back({header, unit_given(v, header), position.value(header)});
            any_unit = any_unit || given.back().unit.has_value();
        }
        if (any_unit) {
            const detail::UnitSplit split = detail::split_by_unit(canonical, given, water, rock);
            QStringList read;
            for (std::size_t i : split.read) {
                read.append(headers[static_cast<qsizetype>(i)]);
                if (given[i].unit) {
                    ColumnUnit unit = column_unit(canonical, *given[i].unit, water, rock);
                    if (unit.named_apart()) map.units.insert_or_assign(headers[static_cast<qsizetype>(i)], std::move(unit));
                }
            }
            for (const auto& [i, column] : split.kept_apart) kept_apart.emplace_back(given[i].position, column);
            headers = read;
        }
        if (headers.isEmpty()) continue;
        // Two masses of one element ("Ca_ppm_m43", "Ca_ppm_m44"), or two emission lines
        // ("Mg 279.553-R", "Mg 285.213-R"): the first is read, the others are kept under
        // their own headers, each figure where the file puts it.
        if (headers.size() > 1) {
            // A line beside the element's name written alone (the review names its field
            // so) is a second reading too.
            const QString first_mass = mass_measured_at(headers.front());
            const bool lines = std::any_of(headers.begin() + 1, headers.end(), [](const QString& header) {
                return mass_measured_at(header).startsWith(u'L');
            });
            if (!first_mass.isEmpty() || lines) {
                QStringList read{headers.front()};
                for (qsizetype h = 1; h < headers.size(); ++h) {
                    const QString mass = mass_measured_at(headers[h]);
                    if (mass.isEmpty() || mass == first_mass || (first_mass.isEmpty() && !mass.startsWith(u'L'))) {
                        read.append(headers[h]);
                        continue;
                    }
                    ColumnKeptApart kept{headers[h], canonical, {}, headers.front(), QString()};
                    if (const auto unit = map.units.find(headers[h]); unit != map.units.end()) kept.unit = unit->second;
                    kept.another_mass = true;
                    kept.another_line = mass.startsWith(u'L');
                    kept_apart.emplace_back(position.value(headers[h]), std::move(kept));
                }
                headers = read;
            }
        }
        map.chemistry.insert_or_assign(canonical, headers.front());
        if (headers.size() > 1) map.chemistry_alternatives.insert_or_assign(canonical, headers.mid(1));
    }
    std::stable_sort(kept_apart.begin(), kept_apart.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, column] : kept_apart) map.kept_apart.push_back(std::move(column));
    auto fluoride = map.chemistry.find(QStringLiteral("F-"));
    if (fluoride != map.chemistry.end() && fluoride->second == u"F") {
        map.chemistry.erase(fluoride);
        map.chemistry_alternatives.erase(QStringLiteral("F-"));
    }
    map.text = detect_alias_columns(first_header, TEXT_ALIASES);
    map.coordinates = detect_alias_columns(first_header, COORDINATE_ALIASES);
    if (!phases.note.isEmpty()) {
        map.notes.append(phases.note);
        map.phase_columns = phases.set_aside;
    }
    if (!phases.ratio_note.isEmpty()) map.notes.append(phases.ratio_note);
    if (!repeats.note.isEmpty()) map.notes.append(repeats.note);
    return map;
}

}  // namespace

namespace detail {
HeaderLines header_lines(const QString& header)
{
    const QString text = trimmed(header);
    const qsizetype bar = text.indexOf(QLatin1String(" | "));
    if (bar <= 0) return {text, std::nullopt};
    return {trimmed(text.left(bar)), trimmed(text.mid(bar + 3))};
}


const QString kFeO = QStringLiteral("FeO");
const QString kFeOT = QStringLiteral("FeOT");
const QString kFe2O3 = QStringLiteral("Fe2O3");
const QString kFe2O3T = QStringLiteral("Fe2O3T");

void read_lone_iron_total_as_iron(ColumnMap& map)
{
    int iron_columns = 0;
    for (const QString* name : {&kFeO, &kFeOT, &kFe2O3, &kFe2O3T})
        if (map.chemistry.find(*name) != map.chemistry.end()) ++iron_columns;
    if (iron_columns != 1) return;
    for (const auto& [total, part] : {std::pair{&kFeOT, &kFeO}, std::pair{&kFe2O3T, &kFe2O3}}) {
        if (map.chemistry.find(*total) == map.chemistry.end()) continue;
        OrderedMap<QString, QString> chemistry;
        for (const auto& [name, header] : map.chemistry) chemistry.insert_or_assign(name == *total ? *part : name, header);
        map.chemistry = std::move(chemistry);
        if (auto alternatives = map.chemistry_alternatives.find(*total); alternatives != map.chemistry_alternatives.end()) {
            QStringList headers = alternatives->second;
            map.chemistry_alternatives.erase(alternatives);
            map.chemistry_alternatives.insert_or_assign(*part, std::move(headers));
        }
    }
}

}  // namespace detail

}  // namespace varonite
