#pragma once
// The bases a concentration may be given on: the species its amount is written as
// ("mg/L as CaCO3" for an alkalinity, "NO3-N" or "as N" for a nitrate), and how a value
// on it becomes one of the ion the import reads. A header, a row of units, a sheet's or
// a file's name writes a basis after "as" or "como", or as the element after the ion
// ("SO4-S", "PO4_P"); recognition/field_normalization reads it there, and
// recognition/column_units converts by these tables.

#include <vector>

namespace varonite {

// Standard atomic weights (CIAAW 2021, abridged to the digits the Commission gives) of
// the elements a basis names and of those its ions are made of.
inline constexpr double kHydrogenWeight = 1.008;
inline constexpr double kNitrogenWeight = 14.007;
inline constexpr double kOxygenWeight = 15.999;
inline constexpr double kPhosphorusWeight = 30.973761998;
inline constexpr double kSulphurWeight = 32.06;

// The standard atomic weight of every element found in nature that has one (CIAAW 2021,
// abridged; none for technetium and promethium, which have no stable isotope), by which
// a molar amount of an element no variable reads becomes its mass ("Fe (µmol/L)").
struct ElementWeight {
    const char16_t* symbol;
    double weight;
};
const std::vector<ElementWeight>& element_weights();

// A variable given as another species: how many of the variable's ions one of the
// species stands for, and the species' molar mass (g/mol). Alkalinity as CaCO3 is two
// bicarbonates to one carbonate of calcium; sulphate as S, nitrate, nitrite and
// ammonium as N, phosphate as P are one ion to one atom; a hardness as CaCO3 is one
// calcium or one magnesium to a carbonate. A mass on the basis is the ion's by the ratio
// of the two molar masses (HCO3 = 1.2193 × CaCO3, SO4 = 2.9963 × S, NO3 = 4.4266 × N,
// NO2 = 3.2845 × N, NH4 = 1.2879 × N, PO4 = 3.0661 × P); a molar amount by the count
// alone; an equivalent is one of any species.
struct KnownBasis {
    const char16_t* variable;
    const char16_t* species;
    double ions_per_species;
    double species_mass;  // 0: the water table's mass of `species` (CaCO3)
};
const std::vector<KnownBasis>& known_bases();

// The species a name may give as a basis, as chemists write them, tried before any
// other formula: a formula the import has no ratio for is still read as a basis, and
// its column kept apart.
const std::vector<const char16_t*>& basis_species();

// The ions written before the element they are given as ("NO3-N", "Sulfate-S",
// "PO4_P"): the nitrogen, sulphur and phosphorus species, by formula and by name.
const std::vector<const char16_t*>& ions_given_as_an_element();

// A species given as an element that stands for an ion the import reads (ammonia as N
// is ammonium as N: "Ammonia as N", "N-NH3"; a French total alkalinity, "TAC en HCO3-",
// is the bicarbonate), and names that say the element themselves ("Nitrogeno amoniacal"
// is ammonium as N): the name, the ion and the element or species it is given as.
struct NamedBasis {
    const char16_t* name;
    const char16_t* ion;
    const char16_t* basis;
};
const std::vector<NamedBasis>& species_as_their_ion();

// A basis written out in words after "as", as an agency's long names write it ("as
// calcium carbonate", "as nitrogen"): the words and the species they name.
// The words a laboratory writes before the species its amount is given as, besides "as"
// and "como": German "als" ("Nitrat als N"), French "en" ("Nitrates en N", "en HCO3-").
// Read only before a species an amount is given as ("CaCO3", "N"): "Teneur en Ca" is a
// content, no basis.
const std::vector<const char16_t*>& basis_words();

struct SpelledBasis {
    const char16_t* words;
    const char16_t* species;
};
const std::vector<SpelledBasis>& spelled_bases();

// A water's species that no variable takes, by kind: the report names the columns that
// head them, once a kind, with why, and reads none of them as a variable (an iron of
// one valence is no total iron; a phosphate's other ions and a total of phosphorus's
// forms are no PO4; an orthophosphate that does not say its basis is P or PO4).
// A total of nitrogen's forms is no ion of it either; a gas dissolved in the water and
// the species no diagram of a water plots (cyanide, sulfide, hydroxide) have no variable.
enum class UnreadSpeciesKind {
    OneValence,
    OtherPhosphate,
    PhosphorusTotal,
    BasisUnsaid,
    NitrogenTotal,
    DissolvedGas,
    OtherSpecies
};
struct UnreadSpecies {
    const char16_t* name;  // as a header writes it before its unit
    UnreadSpeciesKind kind;
};
const std::vector<UnreadSpecies>& unread_water_species();
// The same by their names in words, compared by the header's words without its unit,
// its brackets and its accents, in lower case, one space between them ("Nitrogeno total",
// "OXIGENIO_DISSOLVIDO", "Hydrogen Sulfide (mg/L)").
const std::vector<UnreadSpecies>& unread_water_species_in_words();
const std::vector<NamedBasis>& names_with_their_basis();

// The nutrient ions of a water, which the water diagrams do not read: molar mass
// (g/mol) and charge, for a value given in meq/L or mmol/L.
struct NutrientIon {
    const char16_t* species;
    double mass;
    int charge;
};
const std::vector<NutrientIon>& nutrient_ions();

// The oxide a rock's major element stands for where a table heads its oxides with
// their elements' symbols (an energy-dispersive spectrometer's oxide mode writes "Si"
// over its SiO2 wt.%): the variable or formula it is stored under, and the cations and
// oxygens of one formula unit, by which an element's wt.% is its oxide's. Iron is all
// of it as FeO, the instrument telling no ferric from ferrous.
struct SymbolOxide {
    const char16_t* symbol;
    const char16_t* oxide;
    int cations;
    int oxygens;
};
const std::vector<SymbolOxide>& oxides_of_symbols();

}  // namespace varonite
