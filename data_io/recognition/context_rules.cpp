// The rules that read a header's word by what stands beside it, one row each.

#include "data_io/recognition/context_rules.h"

#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/recognition/recognition_key.h"
#include "data_io/rows/import_rows.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/units.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace varonite {

using detail::trimmed;

namespace detail {

bool is_unit_of_concentration(const QString& unit)
{
    const QString rest = split_basis(trimmed(unit)).first;
    const QString canonical = canonical_unit(rest.isEmpty() ? trimmed(unit) : rest);
    for (const KnownUnit& known : known_units())
        if (canonical == QStringView(known.unit)) return known.measure != UnitMeasure::none;
    return false;
}

bool is_unit_of_a_trace(const QString& unit)
{
    static const QSet<QString> traces{QStringLiteral("ug/L"), QStringLiteral("µg/L"), QStringLiteral("ng/L"),
                                      QStringLiteral("ppb"),  QStringLiteral("ppt"),  QStringLiteral("ug/kg"),
                                      QStringLiteral("µg/kg"), QStringLiteral("ng/g"), QStringLiteral("ng/kg"),
                                      QStringLiteral("nmol/L"), QStringLiteral("umol/L"), QStringLiteral("µmol/L"),
                                      QStringLiteral("µM"),   QStringLiteral("nM")};
    return traces.contains(canonical_unit(unit));
}

const WaterQuantityLetters* water_quantity_of(const QString& header, const std::optional<QString>& unit, bool water,
                                              bool rock, bool oxides)
{
    if (header.size() < 2 || header.size() > 40) return nullptr;
    // The two letters, apart or together: most headers are told apart by them alone.
    const auto separator = [](QChar c) { return c == u'.' || c == u' ' || c == u'_' || c == u'-'; };
    qsizetype second = 1;
    while (second < header.size() && separator(header[second])) ++second;
    if (second >= header.size()) return nullptr;
    const char16_t first_letter = header.front().toLower().unicode();
    const char16_t second_letter = header[second].toLower().unicode();
    if (!std::any_of(std::begin(WATER_QUANTITY_LETTERS), std::end(WATER_QUANTITY_LETTERS),
                     [&](const WaterQuantityLetters& q) { return q.key[0] == first_letter && q.key[1] == second_letter; }))
        return nullptr;
    const QString key = normalize_column(header);
    const bool capitals = header == header.toUpper();
    for (const WaterQuantityLetters& quantity : WATER_QUANTITY_LETTERS) {
        const QStringView letters(quantity.key);
        if (water && capitals && key == letters) return &quantity;
        if (!quantity.hardness || !key.startsWith(letters)) continue;
        // Then a unit, a basis or nothing more.
        if (header[second].toLower() != letters[1]) continue;
        if (second + 1 < header.size() && header[second + 1].isLetterOrNumber()) continue;
        // Nothing but a unit after the letters: "TH (ppm)" keys as thorium in ppm, which
        // beside a rock's oxides it is ("TH(PPM)" of a compilation that gives its
        // volatiles' chlorine and sulphate too).
        if (const QString key_of = recognition_key(header);
            key_of != letters && !(key_of.startsWith(letters) && !oxides && unit_of_header_text(header)))
            continue;
        const bool apart = second > 1;
        const bool written_in_capitals = header.front().isUpper() && header[second].isUpper();
        // A water's thorium is measured in µg/L or less; its hardness in mg/L (or as
        // CaCO3, or in degrees): a unit of a trace says thorium.
        if (unit && is_unit_of_a_trace(*unit)) continue;
        // Beside a rock's oxides and no water's ion, thorium's letters apart are thorium
        // ("T.H" of a rock's compilation); a hardness is a water's.
        if ((apart && !rock) || (water && written_in_capitals) || split_basis(header).second == u"CaCO3")
            return &quantity;
    }
    return nullptr;
}

bool names_acid_neutralising_capacity(const QString& header)
{
    if (header.size() < 3 || header.size() > 48) return false;
    // Its names begin with "ANC", "Acid" or "Säure": most headers are told at once.
    const QChar lead = header.front().toLower();
    if (lead != u'a' && lead != u's') return false;
    static const QSet<QString> names{QStringLiteral("anc"), QStringLiteral("acidneutralizingcapacity"),
                                     QStringLiteral("acidneutralisingcapacity"),
                                     QStringLiteral("saureneutralisationskapazitat"),
                                     QStringLiteral("s\u00e4ureneutralisationskapazit\u00e4t")};
    // The name, then at most its unit ("ANC (ueq/L)", "ANC_ueq_L").
    QString name = trimmed(header);
    if (const qsizetype open = name.indexOf(u'('); open > 0) name = name.left(open);
    const QString key = normalize_column(name);
    if (names.contains(key)) return true;
    for (const QString& known : names)
        if (key.startsWith(known) && unit_of_header_text(header)) return true;
    return false;
}

FormulaColumn formula_column(const QString& header)
{
    if (header.size() < 4 || header.size() > 40) return FormulaColumn::none;
    const auto separator = [](QChar c) { return c == u'_' || c == u' ' || c == u'-' || c == u'.'; };
    const qsizetype cut = std::find_if(header.begin(), header.end(), separator) - header.begin();
    if (cut == 0 || cut >= header.size() - 1) return FormulaColumn::none;
    static const QSet<QString>& formula = *[] {
        auto* out = new QSet<QString>;
        for (const char16_t* word : formula_words()) out->insert(QString::fromUtf16(word));
        return out;
    }();
    static const QSet<QString>& sites = *[] {
        auto* out = new QSet<QString>;
        for (const char16_t* word : site_words()) out->insert(QString::fromUtf16(word));
        return out;
    }();
    // The words after the first, looked up before the first is: most headers hold none.
    FormulaColumn kind = FormulaColumn::none;
    qsizetype at = cut;
    while (at < header.size() && kind != FormulaColumn::formula) {
        while (at < header.size() && separator(header[at])) ++at;
        qsizetype end = at;
        while (end < header.size() && !separator(header[end])) ++end;
        const QString word = header.mid(at, end - at).toLower();
        // Also run on with the normalisation's name ("Si_cation4Amph").
        if (formula.contains(word) || word.startsWith(u"cation") || word.startsWith(u"anion")
            || word.startsWith(u"oxygen"))
            kind = FormulaColumn::formula;
        else if (sites.contains(word))
            kind = FormulaColumn::site;
        at = end;
    }
    if (kind == FormulaColumn::none) return kind;
    // What stands before the word: an element (with its charge's figure, "Fe3"), an
    // oxide, or the total.
    QString first = header.left(cut);
    while (!first.isEmpty() && first.back().isDigit() && first.size() > 1 && !first.contains(u'O')) first.chop(1);
    const bool owner = first == u"Total" || is_element_symbol(first) || is_oxide(first);
    return owner ? kind : FormulaColumn::none;
}

bool site_by_its_letter(const QString& header)
{
    const qsizetype cut = header.indexOf(u'_');
    if (cut <= 0 || cut > 2) return false;
    const QStringView site = QStringView(header).sliced(cut + 1);
    if (site.isEmpty() || site.size() > 2 || !QStringView(u"ABCT").contains(site.front())) return false;
    if (site.size() == 2 && !site[1].isDigit()) return false;
    return is_element_symbol(header.left(cut));
}

}  // namespace detail

namespace {

const QSet<QString>& rare_earth_symbols()
{
    static const QSet<QString>& out = *new QSet<QString>{
        QStringLiteral("La"), QStringLiteral("Ce"), QStringLiteral("Pr"), QStringLiteral("Nd"), QStringLiteral("Sm"),
        QStringLiteral("Eu"), QStringLiteral("Gd"), QStringLiteral("Tb"), QStringLiteral("Dy"), QStringLiteral("Ho"),
        QStringLiteral("Er"), QStringLiteral("Tm"), QStringLiteral("Yb"), QStringLiteral("Lu")};
    return out;
}

// The letter a modal mineral's column is headed with, alone or before its unit ("P",
// "P (ppm)", "P [wt%]"): the letter, or nothing.
QString modal_letter_of(const HeaderEvidence& header)
{
    const QString& text = header.text;
    if (text.size() == 1) return text;
    if (text.isEmpty() || !text.front().isUpper()) return {};
    if (text[1].isLetterOrNumber() || !header.unit) return {};
    return text.left(1);
}

// Fluorine's symbol, alone or before its unit ("F", "F (ppm)", "f_ppm", "F(WT%)"), not
// the fluoride ion ("F-", "Fluoride").
bool writes_fluorines_symbol(const HeaderEvidence& header)
{
    const QString& text = header.text;
    if (header.variable != u"F-" || text.isEmpty() || (text.front() != u'F' && text.front() != u'f')) return false;
    return text.size() == 1 || (!text[1].isLetterOrNumber() && text[1] != u'-' && text[1] != u'\u207b');
}

// Whether fluorine's header names a method that measures a solid ("F_SIMS", "F EPMA",
// "F_MI SIMS"): no water's fluoride is measured so.
bool measured_in_a_solid(const HeaderEvidence& header)
{
    if (header.text.size() < 3) return false;
    const std::optional<ElementHeader> element = element_header(header.text);
    return element && element->symbol == u"F" && element->solid_method;
}

ContextReading judge_fluorine(const HeaderEvidence& header, const TableEvidence& table)
{
    if (table.water) return ContextReading::as_spelled;
    // Only where its neighbours are seen: a header read alone may stand in a water's table.
    if (table.several && measured_in_a_solid(header)) return ContextReading::element;
    if (!table.rocks_variables) return ContextReading::as_spelled;
    // With its unit it is an amount of the element; the bare letter only beside a rock's
    // oxides (the fluoride in question is counted no water's ion there).
    if (header.text.size() > 1 || (table.several && table.rocks_oxides)) return ContextReading::element;
    return ContextReading::as_spelled;
}

// The letter alone, or its abbreviation of fluoride ("Fl" among an ion chromatograph's
// anions).
bool writes_bare_fluorine(const HeaderEvidence& header) { return header.text == u"F" || header.text == u"Fl"; }

ContextReading judge_bare_fluorine(const HeaderEvidence&, const TableEvidence& table)
{
    return table.several && table.water && (table.alkalinity || table.anion_block) ? ContextReading::fluoride
                                                                                   : ContextReading::as_spelled;
}

// Short forms of alkalinity that name a rock's total alkalis too ("Alk", "Alk_tot"), by
// recognition key, so that their unit and qualified forms go with them.
bool writes_alkalis(const HeaderEvidence& header)
{
    if (header.text.size() > 16 || !header.text.contains(QLatin1String("alk"), Qt::CaseInsensitive)) return false;
    static const QSet<QString> alkalinity{QStringLiteral("alk"), QStringLiteral("alktot"), QStringLiteral("alktotal"),
                                          QStringLiteral("totalk")};
    return alkalinity.contains(recognition_key(header.text));
}

ContextReading judge_alkalis(const HeaderEvidence&, const TableEvidence& table)
{
    return table.rocks_oxides ? ContextReading::no_variable : ContextReading::as_spelled;
}

// Carbonate written with a zero ("C03"), a label of a sample or a core as often.
bool writes_carbonate_with_a_zero(const HeaderEvidence& header)
{
    return header.text.size() <= 16 && header.text.contains(QLatin1String("c03"), Qt::CaseInsensitive)
           && recognition_key(header.text) == u"c03";
}

ContextReading judge_carbonate_with_a_zero(const HeaderEvidence&, const TableEvidence& table)
{
    return table.several && !table.water ? ContextReading::no_variable : ContextReading::as_spelled;
}

bool writes_y(const HeaderEvidence& header) { return header.text.size() <= 16 && normalize_column(header.text) == u"y"; }

ContextReading judge_y(const HeaderEvidence&, const TableEvidence& table)
{
    return table.bare_x && !table.own_northing ? ContextReading::northing : ContextReading::as_spelled;
}

bool writes_water_letters(const HeaderEvidence& header)
{
    if (header.text.size() < 2 || header.text.size() > 40) return false;
    const char16_t first = header.text.front().toLower().unicode();
    return std::any_of(std::begin(WATER_QUANTITY_LETTERS), std::end(WATER_QUANTITY_LETTERS),
                       [&](const WaterQuantityLetters& q) { return q.key[0] == first; });
}

ContextReading judge_water_letters(const HeaderEvidence& header, const TableEvidence& table)
{
    const WaterQuantityLetters* quantity =
        detail::water_quantity_of(header.text, header.unit, table.water, table.rock, table.rocks_oxides);
    if (!quantity) return ContextReading::as_spelled;
    return quantity->hardness ? ContextReading::hardness : ContextReading::no_variable;
}

bool writes_modal_letter(const HeaderEvidence& header)
{
    return !header.variable.isEmpty() && detail::is_modal_mineral(header.variable) && !modal_letter_of(header).isEmpty();
}

ContextReading judge_modal_letter(const HeaderEvidence& header, const TableEvidence& table)
{
    if (!table.several || table.modal_minerals != 1) return ContextReading::as_spelled;
    // Phosphorus where the letter is given in an amount of a substance (a modal mineral's
    // amount is a volume), or among elements' symbols ("Na", "Si", "O" of a probe's
    // element mode), which the elements' columns read.
    if (modal_letter_of(header) == u"P"
        && ((header.unit && detail::is_unit_of_concentration(*header.unit)) || table.element_symbols >= 3))
        return ContextReading::element;
    return header.text.size() == 1 ? ContextReading::text : ContextReading::as_spelled;
}

bool writes_rare_earth_capitals(const HeaderEvidence& header)
{
    return header.text.size() == 2 && header.text == header.text.toUpper() && rare_earth_symbols().contains(header.variable);
}

ContextReading judge_rare_earth_capitals(const HeaderEvidence& header, const TableEvidence& table)
{
    // With a unit it is an amount of the element all the same.
    if (header.unit || !table.several || !table.water || table.rare_earths != 1) return ContextReading::as_spelled;
    return ContextReading::text;
}

// An element's symbol alone in lower case ("ti", "mg"), as a mineral's end-members are
// named beside its formula ("ti", "ed", "tr" of an amphibole).
bool writes_lower_case_symbol(const HeaderEvidence& header)
{
    const QString& text = header.text;
    if (text.isEmpty() || text.size() > 2 || text != text.toLower() || !text.front().isLetter()) return false;
    return is_element_symbol(text.left(1).toUpper() + text.mid(1));
}

bool writes_acid_neutralising_capacity(const HeaderEvidence& header)
{
    return detail::names_acid_neutralising_capacity(header.text);
}

ContextReading judge_acid_neutralising_capacity(const HeaderEvidence&, const TableEvidence& table)
{
    // Another column gives the alkalinity (its bicarbonate, its carbonate, a titration's
    // alkalinity), or the table is no water's: a column of its own. Read alone, the
    // whole table decides.
    if (!table.several) return ContextReading::as_spelled;
    return table.water && !table.alkalinity ? ContextReading::as_spelled : ContextReading::no_variable;
}

// A light element at the mass of one of its isotopes ("Li7", "Be9", "B11"), which alone
// heads the isotope's ratio as often.
bool writes_light_element_mass(const HeaderEvidence& header)
{
    if (header.text.size() > 24 || header.text.isEmpty() || !header.text.front().isLetter()) return false;
    const std::optional<ElementHeader> light = element_header(header.text, true);
    return light && light->at_mass && !element_header(header.text);
}

ContextReading judge_light_element_mass(const HeaderEvidence&, const TableEvidence& table)
{
    return table.several && table.elements_at_masses >= 3 ? ContextReading::element : ContextReading::as_spelled;
}

ContextReading judge_lower_case_symbol(const HeaderEvidence&, const TableEvidence& table)
{
    // Three columns of the formula at least: one is a header's chance word.
    return table.several && table.formula_columns >= 3 ? ContextReading::no_variable : ContextReading::as_spelled;
}

}  // namespace

const std::vector<ContextRule>& context_rules()
{
    static const std::vector<ContextRule>& rules = *new std::vector<ContextRule>{
        {"fluorine", u"F, f, F (ppm), f_ppm, F(WT%), F_SIMS, F EPMA",
         u"the rock's or the mineral's fluorine, an element no variable reads",
         u"a table that is no water's and gives a rock's variables, or a header naming a method that measures a "
         u"solid (SIMS, a microprobe, a laser); a bare letter only beside a rock's oxides",
         u"a water's fluoride, F-", writes_fluorines_symbol, judge_fluorine},
        {"alkalis", u"Alk, Alk_tot, Alk (mg/L)", u"a column of its own (a rock's total alkalis)",
         u"a rock's oxides beside it", u"a water's alkalinity, read as HCO3", writes_alkalis, judge_alkalis},
        {"carbonate-zero", u"C03", u"carbonate, CO3", u"a water's ions beside it",
         u"a column of its own (a sample's or a core's label)", writes_carbonate_with_a_zero,
         judge_carbonate_with_a_zero},
        {"northing", u"Y", u"the northing of a projected position", u"a bare \"X\" beside it, and no northing of its own",
         u"yttrium", writes_y, judge_y},
        {"water-letters", u"CE, TA, TH, T.H, TH (mg/L), TH as CaCO3",
         u"a water's conductivity (CE), total alkalinity (TA) or total hardness (TH): a number kept under its own name",
         u"written in capitals beside a water's ions; the hardness also with its letters apart outside a rock's table, "
         u"and on a basis of CaCO3; never with a unit of a trace (µg/L, ppb)",
         u"cerium, tantalum, thorium", writes_water_letters, judge_water_letters},
        {"modal-letter", u"P, A, Q, F, R; P (ppm), P (wt%)", u"the modal mineral", u"another modal mineral beside it",
         u"a text column; \"P\" is phosphorus where a unit of an amount stands with it (its own or the units row's) "
         u"or three elements' symbols beside it",
         writes_modal_letter, judge_modal_letter},
        {"rare-earth-capitals", u"SM, LA, CE (a rare earth in capitals)", u"a text column (a sampling month, a code)",
         u"a water's ions beside it, no other rare earth, and no unit", u"the rare earth", writes_rare_earth_capitals,
         judge_rare_earth_capitals},
        {"bare-fluorine", u"F, Fl", u"a water's fluoride, F-", u"a water's ions with its alkalinity beside it, or an ion chromatograph's anions (nitrate, chloride and sulfate)",
         u"no column (neither fluoride nor a foid)", writes_bare_fluorine, judge_bare_fluorine},
        {"end-member-symbol", u"ti, mg (an element's symbol alone in lower case)",
         u"a column of its own (a mineral's end-member)",
         u"a mineral's formula beside it: three columns of its cations, oxygens or sites (\"Si_cation\", \"Ti_M2\")",
         u"the element", writes_lower_case_symbol, judge_lower_case_symbol},
        {"light-element-mass", u"Li7, Be9, B11, Li7 (ppm) (a light element at one of its isotopes' masses)",
         u"the element, by its symbol and unit",
         u"three elements or more written at their masses beside it, as a laser's or a mass spectrometer's export "
         u"heads every element (\"Sc45\", \"La139\")",
         u"a column of its own (the isotope's ratio as often)", writes_light_element_mass, judge_light_element_mass},
        {"anc", u"ANC, ANC (ueq/L), Acid neutralizing capacity",
         u"the water's alkalinity, read as HCO3 (in \u00b5eq/L where its header writes no unit)",
         u"a water's ions beside it and no other column of its alkalinity (bicarbonate, carbonate, an alkalinity)",
         u"a column of its own, kept under its name", writes_acid_neutralising_capacity,
         judge_acid_neutralising_capacity},
    };
    return rules;
}

const ContextRule* context_rule(const char* id)
{
    for (const ContextRule& rule : context_rules())
        if (std::strcmp(rule.id, id) == 0) return &rule;
    return nullptr;
}

}  // namespace varonite
