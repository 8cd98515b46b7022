#pragma once
// The words a header may write that name one thing beside some neighbours and another
// elsewhere: a lone "P" is plagioclase beside another modal mineral and phosphorus with
// a unit of concentration, "TH" is a water's hardness beside its ions and thorium
// beside a rock's oxides, "Y" a northing beside a bare "X". Each such rule is one row of
// one table (the word, what it is where its evidence stands, that evidence, what it is
// otherwise), judged alike on every road: the quick roads read a table's headers
// through it, and the review's fields take the very same verdicts.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varonite {

struct WaterQuantityLetters;

// What a table's headers show, as a rule reads it, worked out from the variables read
// before the rule's own word is judged.
struct TableEvidence {
    bool water = false;          // a water's ions: two anions, or one and three cations
    bool rock = false;           // a rock's oxides, two at least, and no water's ion
    bool rocks_oxides = false;   // two of a rock's oxides at least (for the alkalis: and no water's table)
    bool rocks_variables = false;  // an oxide or a trace element no water gives
    bool alkalinity = false;     // a water's bicarbonate or carbonate is read
    bool anion_block = false;    // an ion chromatograph's anions: nitrate beside chloride and sulfate
    int modal_minerals = 0;      // columns read as modal minerals
    int rare_earths = 0;         // columns read as rare earths
    int element_symbols = 0;     // bare symbols of elements that are no water's ions ("Si", "O"), "P" aside
    bool bare_x = false;         // a bare "X"
    bool own_northing = false;   // a northing of its own ("utm_y", "Northing")
    bool several = false;        // more than one header: a header alone has no neighbours
    int formula_columns = 0;     // columns of a mineral's formula: cations, oxygens, sites ("Si_cation", "Ti_M2")
    int elements_at_masses = 0;  // elements written at the masses they were measured at ("Sc45", "La139")
};

// One header as a rule sees it.
struct HeaderEvidence {
    QString text;                 // trimmed, as written
    QString variable;             // what it names read alone; empty: nothing
    std::optional<QString> unit;  // its unit: its own words', else the units row's
};

// What a rule reads a header as.
enum class ContextReading {
    as_spelled,   // as the header spells: the rule's evidence does not stand
    no_variable,  // a column of its own, a number or a text, never the variable
    text,         // a text column under its own name, said once
    element,      // an element no variable reads, by its symbol and unit
    hardness,     // a water's total hardness: a number under a name of its own
    northing,     // the northing of a projected position
    fluoride,     // a water's fluoride, F-
};

struct ContextRule {
    const char* id;
    const char16_t* word;       // the word, as the table's reader looks for it
    const char16_t* reading;    // what it is where its evidence stands
    const char16_t* evidence;   // that evidence
    const char16_t* otherwise;  // what it is without it
    // Whether a header writes the rule's word.
    bool (*writes)(const HeaderEvidence& header);
    ContextReading (*judge)(const HeaderEvidence& header, const TableEvidence& table);
};

// Every context rule, in the order the table's reading applies them.
const std::vector<ContextRule>& context_rules();
// The rule of that id; nullptr for none.
const ContextRule* context_rule(const char* id);

namespace detail {
// Whether a header names a water's acid-neutralising capacity ("ANC", "ANC (ueq/L)",
// "Acid neutralizing capacity").
bool names_acid_neutralising_capacity(const QString& header);
// Whether a header gives a mineral's formula recalculated from its oxides: an element's
// or an oxide's cations, anions or oxygens ("Si_cation", "SiO2_oxygen", "Fe3_cation_apfu",
// "Total_cation"), or the atoms on one of the crystal's sites ("Ti_M2", "Fe2_M1M3").
enum class FormulaColumn { none, formula, site };
FormulaColumn formula_column(const QString& header);
// Whether a header names an element on a site by the site's letter alone, with its
// number ("Si_T", "Ca_B", "Na_A2"): a site of a mineral's formula where the table gives
// that formula ("Si_cation", "Ti_M2") beside it; elsewhere the letter is a total
// ("FeO_T") or a code as often.
bool site_by_its_letter(const QString& header);
// The quantity of a water a header names with the letters of an element's symbol
// ("CE", "TA", "TH", "T.H (mg/L)"), or none, read by the rules of water letters and of
// hardness.
// `oxides`: two of a rock's oxides at least are read, whatever else the table gives.
const WaterQuantityLetters* water_quantity_of(const QString& header, const std::optional<QString>& unit, bool water,
                                              bool rock, bool oxides = false);
// Whether a unit is one of an amount of a substance (a mass fraction, an amount per
// litre or per kilogram, equivalents), not of a volume or of nothing the import reads.
bool is_unit_of_concentration(const QString& unit);
// Whether a unit is one a water's trace element is given in (µg/L, ppb, ng/L), not its
// major ions or its hardness.
bool is_unit_of_a_trace(const QString& unit);
}  // namespace detail

}  // namespace varonite
