#pragma once
// The units the import knows: every spelling a header, a units row or a file's name
// may write, the unit it gives, and how a value in it converts to its variable's own
// unit. recognition/column_units reads a header's units from these tables,
// recognition/field_normalization a header text's, recognition/file_name_units a
// file name's, builder/row_rules and review/layout_header_search a units row's.

#include <vector>

namespace varonite {

// What a unit measures, and so how a value in it becomes one in its variable's unit
// (ppm for a trace element, wt.% for an oxide through ppm, mg/L for a water's ion).
enum class UnitMeasure {
    none,                   // converts to no variable's unit (vol.%)
    mass_fraction,          // ppm: × multiply ÷ divide
    molar_per_kilogram,     // ppm: × the element's standard atomic weight ÷ divide
    mass_per_litre,         // mg/L: × multiply ÷ divide
    molar_per_litre,        // mg/L of an ion: × its molar mass × multiply ÷ divide
    // mg/L of an ion: × its molar mass ÷ its charge (meq/L); a smaller unit × the mass of
    // one charge ÷ divide (µeq/L: ÷ 1000).
    equivalents_per_litre,
};

// A header or units-row text that names a unit: a regular expression found anywhere
// in the text, compared without case unless `case_sensitive`.
struct UnitTextForm {
    const char16_t* pattern;
    bool case_sensitive = false;
};

struct KnownUnit {
    const char16_t* unit;  // as the import names it
    // The endings of a header's matching key that give it ("Na2O_pct", "La_ppb",
    // "Ca_mg_l"), and the words of a file's name that spell it.
    std::vector<const char16_t*> key_endings;
    // The forms a header text writes it in, in the order they are tried.
    std::vector<UnitTextForm> text_forms;
    UnitMeasure measure = UnitMeasure::none;
    double multiply = 1.0;
    double divide = 1.0;
};

// Every unit, in the order a header text's forms are tried: the first unit whose form
// a text holds is the unit it names ("ppm/ppb" names ppb, "SiO2 wt%" wt.%, never %).
const std::vector<KnownUnit>& known_units();

// Words after a mass fraction that say the mass was weighed dry, as soil and sediment
// laboratories write it ("mg/kg dry weight", "mg/kg DW", "µg/g dw"): the unit is the
// unit all the same, compared without case.
const std::vector<const char16_t*>& dry_mass_words();

// A mass spelled out before a quotient, as an agency's long names write their unit
// ("milligrams per liter", "micrograms per litre"): the word and the unit's symbol.
struct SpelledMass {
    const char16_t* word;
    const char16_t* symbol;
};
const std::vector<SpelledMass>& spelled_masses();

// A unit written alone in a unit text, which no header key ends in: compared by its
// matching key or as written.
struct LoneUnitSpelling {
    const char16_t* spelling;
    bool by_key;
    const char16_t* unit;
};
const std::vector<LoneUnitSpelling>& lone_unit_spellings();

// A molar concentration's symbol in a description's brackets ("[mM]"), and the unit
// per litre it stands for.
struct UnitSymbol {
    const char16_t* symbol;
    const char16_t* unit;
};
const std::vector<UnitSymbol>& description_unit_symbols();

// Words of a file's name that spell a unit and name something else as often: "nm" and
// "um" (lengths), "vol" (a volume of a series), "ppt" (parts per thousand or a slide
// file). A file's name gives no unit through them.
const std::vector<const char16_t*>& file_name_other_words();

// Words of a name that say a unit without one the import reads ("mg" alone: of a litre
// or of a kilogram): they count among the name's units, so that a unit beside them is
// not the name's one unit ("meq_and_mg").
const std::vector<const char16_t*>& file_name_unit_mentions();

// The words of a name that tie its unit to a group of variables ("REE_ppb",
// "mantle_ppb_PGE", "ICP-MS trace (ppb)"), by their matching key, and the group: "REE"
// (the rare earths and Y), "PGE" (the platinum-group elements, no variables of the
// tables), "trace" (the trace elements) or "major" (the oxides).
struct NameGroupWord {
    const char16_t* key;
    const char16_t* group;
};
const std::vector<NameGroupWord>& file_name_group_words();

// The texts a laboratory writes in a row of units under a table's header, lower-cased
// and without white space or brackets ("mg/L", "µS/cm", "wt%", "(meq/L)"): the
// chemistry's units and those of the other columns (conductivity, depth, flow). The
// units of a basis (bases.h) are read there too.
const std::vector<const char16_t*>& units_row_words();

// The texts a workbook's line of units may hold beside the units a header text names
// (field_normalization), compared lower-cased.
const std::vector<const char16_t*>& units_line_other_words();

// The masses a units line writes alone, under a column of the mass of sample analysed
// ("mg" under "mass"), as written: no element, though "mg" spells magnesium's letters.
const std::vector<const char16_t*>& mass_unit_words();

}  // namespace varonite
