/*
 * Holds the fixed tables that relate a water column's name to the ion it measures and to the
 * species its figures are weighed as, with the atomic weights and atom counts such conversions
 * need. A name leads to an ion and a basis, and that pair leads to a row of known_bases. Names
 * that are ambiguous without a basis, or that measure something else, stand in the unread lists
 * with the kind of reason. Each function builds its table on its first call and returns a
 * reference to the same constant table from then on, so no call order is needed.
 */
#include "data_io/vocabulary/bases.h"

namespace varonite {

// Rows run in atomic order, not by rising weight: Te (127.60) stands before I (126.90), and Co
// before Ni. Elements without a row, such as Tc, Pm and Ra, have no weight here, so a search must
// allow for finding nothing, even though ELEMENT_NAMES knows radium.
const std::vector<ElementWeight>& element_weights()
{
    static const std::vector<ElementWeight> weights{
        {u"H", kHydrogenWeight}, {u"He", 4.0026},  {u"Li", 6.94},    {u"Be", 9.0122},  {u"B", 10.81},
        {u"C", 12.011},          {u"N", kNitrogenWeight}, {u"O", kOxygenWeight}, {u"F", 18.998}, {u"Ne", 20.180},
        {u"Na", 22.990},         {u"Mg", 24.305},  {u"Al", 26.982},  {u"Si", 28.085},  {u"P", kPhosphorusWeight},
        {u"S", kSulphurWeight},  {u"Cl", 35.45},   {u"Ar", 39.95},   {u"K", 39.098},   {u"Ca", 40.078},
        {u"Sc", 44.956},         {u"Ti", 47.867},  {u"V", 50.942},   {u"Cr", 51.996},  {u"Mn", 54.938},
        {u"Fe", 55.845},         {u"Co", 58.933},  {u"Ni", 58.693},  {u"Cu", 63.546},  {u"Zn", 65.38},
        {u"Ga", 69.723},         {u"Ge", 72.630},  {u"As", 74.922},  {u"Se", 78.971},  {u"Br", 79.904},
        {u"Kr", 83.798},         {u"Rb", 85.468},  {u"Sr", 87.62},   {u"Y", 88.906},   {u"Zr", 91.222},
        {u"Nb", 92.906},         {u"Mo", 95.95},   {u"Ru", 101.07},  {u"Rh", 102.91},  {u"Pd", 106.42},
        {u"Ag", 107.87},         {u"Cd", 112.41},  {u"In", 114.82},  {u"Sn", 118.71},  {u"Sb", 121.76},
        {u"Te", 127.60},         {u"I", 126.90},   {u"Xe", 131.29},  {u"Cs", 132.91},  {u"Ba", 137.33},
        {u"La", 138.91},         {u"Ce", 140.12},  {u"Pr", 140.91},  {u"Nd", 144.24},  {u"Sm", 150.36},
        {u"Eu", 151.96},         {u"Gd", 157.25},  {u"Tb", 158.93},  {u"Dy", 162.50},  {u"Ho", 164.93},
        {u"Er", 167.26},         {u"Tm", 168.93},  {u"Yb", 173.05},  {u"Lu", 174.97},  {u"Hf", 178.49},
        {u"Ta", 180.95},         {u"W", 183.84},   {u"Re", 186.21},  {u"Os", 190.23},  {u"Ir", 192.22},
        {u"Pt", 195.08},         {u"Au", 196.97},  {u"Hg", 200.59},  {u"Tl", 204.38},  {u"Pb", 207.2},
        {u"Bi", 208.98},         {u"Th", 232.04},  {u"Pa", 231.04},  {u"U", 238.03},
    };
    return weights;
}

// The first number counts the ions that answer to one unit of the basis. One CaCO3 balances two
// charges and HCO3 carries one, hence 2.0, while CO3, Ca and Mg carry two each, hence 1.0. The
// last number is the weight of the basis where it is a single element, and 0.0 marks the CaCO3
// rows, so it must not be used as a divisor unchecked. By the N row, 10 mg/L of nitrate as N is 10
// x 62.004 / 14.007, about 44.3 mg/L of NO3.
const std::vector<KnownBasis>& known_bases()
{
    static const std::vector<KnownBasis> bases{
        {u"HCO3", u"CaCO3", 2.0, 0.0},
        {u"CO3", u"CaCO3", 1.0, 0.0},
        {u"SO4", u"S", 1.0, kSulphurWeight},
        {u"NO3", u"N", 1.0, kNitrogenWeight},
        {u"NO2", u"N", 1.0, kNitrogenWeight},
        {u"NH4", u"N", 1.0, kNitrogenWeight},
        {u"PO4", u"P", 1.0, kPhosphorusWeight},
        {u"Ca", u"CaCO3", 1.0, 0.0},
        {u"Mg", u"CaCO3", 1.0, 0.0},
    };
    return bases;
}

// The one-letter elements come last because they begin or end longer species: a search by prefix
// that met "N" first would take "NO3" for nitrogen.
const std::vector<const char16_t*>& basis_species()
{
    static const std::vector<const char16_t*> species{u"CaCO3", u"HCO3", u"SO4", u"NO3", u"NO2", u"NH4",
                                                      u"PO4",   u"S",    u"N",   u"P"};
    return species;
}

// Holds formulas and written names alike. HCO3, CO3, Ca and Mg are absent because their basis in
// known_bases is CaCO3, a compound and not an element.
const std::vector<const char16_t*>& ions_given_as_an_element()
{
    static const std::vector<const char16_t*> ions{u"NO3",      u"NO2",       u"NH4",      u"NH3",     u"SO4",
                                                   u"PO4",      u"Nitrate",   u"Nitrite",  u"Ammonium", u"Ammonia",
                                                   u"Amonia",   u"Amoniaco",  u"Sulfate",  u"Sulphate", u"Phosphate"};
    return ions;
}

// Ammonia can stand for NH4 on a nitrogen basis because each holds one N; weighed as itself it
// could not, at about 17.03 against 18.04. The basis has to be looked at before the unread lists,
// which hold several of these names for when they stand alone. "TAC" has two rows, so a search
// must match name and basis together and not stop at the first name.
const std::vector<NamedBasis>& species_as_their_ion()
{
    static const std::vector<NamedBasis> species{
        {u"Ammonia", u"NH4", u"N"}, {u"Amonia", u"NH4", u"N"}, {u"Amoniaco", u"NH4", u"N"}, {u"NH3", u"NH4", u"N"},
        // Orthophosphate is the phosphate ion: read only where its basis is written
        // ("o-PO4 as P"); alone it may be either.
        {u"o-PO4", u"PO4", u"P"}, {u"oPO4", u"PO4", u"P"}, {u"Orthophosphate", u"PO4", u"P"},
        {u"Ortho-phosphate", u"PO4", u"P"},
        // A French laboratory's total alkalinity ("TAC", titre alcalimétrique complet) is
        // the bicarbonate's, read only where its basis is written ("TAC en HCO3-", "TAC en
        // CaCO3"): alone it is given in French degrees as often.
        {u"TAC", u"HCO3", u"HCO3"}, {u"TAC", u"HCO3", u"CaCO3"}};
    return species;
}

// To be matched as whole words: "en" also ends "Eisen" and "nitrogen".
const std::vector<const char16_t*>& basis_words()
{
    static const std::vector<const char16_t*> words{u"als", u"en"};
    return words;
}

// A new name must go before any entry contained in it: with "carbonate" ahead of "bicarbonate",
// "as bicarbonate" would be read as CO3.
const std::vector<SpelledBasis>& spelled_bases()
{
    // Longest first, so that "calcium carbonate" is taken before "carbonate". An ion's
    // own name only: an element's ("as nitrogen", "as phosphorus") heads a laboratory's
    // nutrient columns beside its sonde readings, whose rows alone are no analyses.
    static const std::vector<SpelledBasis> bases{
        {u"calcium carbonate", u"CaCO3"}, {u"orthophosphate", u"PO4"}, {u"bicarbonate", u"HCO3"},
        {u"carbonate", u"CO3"},           {u"phosphate", u"PO4"},      {u"ammonium", u"NH4"},
        {u"sulfate", u"SO4"},             {u"sulphate", u"SO4"},       {u"nitrate", u"NO3"},
        {u"nitrite", u"NO2"}};
    return bases;
}

// Spelled as symbols, with the charge signs kept, since these alone tell Fe2+ from Fe3+. One
// valence is only a part of the element's amount, so it cannot stand for the total.
const std::vector<UnreadSpecies>& unread_water_species()
{
    using enum UnreadSpeciesKind;
    static const std::vector<UnreadSpecies> species{
        {u"Fe2+", OneValence},          {u"Fe++", OneValence},          {u"Fe(II)", OneValence},
        {u"Fe3+", OneValence},          {u"Fe+++", OneValence},         {u"Fe(III)", OneValence},
        {u"Mn2+", OneValence},          {u"Mn4+", OneValence},          {u"H2PO4-", OtherPhosphate},
        {u"H2PO4", OtherPhosphate},     {u"HPO4", OtherPhosphate},      {u"HPO42-", OtherPhosphate},
        {u"HPO4--", OtherPhosphate},    {u"PO42-", OtherPhosphate},     {u"TP", PhosphorusTotal},
        {u"TDP", PhosphorusTotal},      {u"TPP", PhosphorusTotal},      {u"o-PO4", BasisUnsaid},
        {u"oPO4", BasisUnsaid},         {u"Ortho-P", BasisUnsaid},      {u"SRP", BasisUnsaid},
        {u"Orthophosphate", BasisUnsaid}, {u"Ortho-phosphate", BasisUnsaid}};
    return species;
}

// Keys are lower-case, without accents and with spaces between words, so a header needs the same
// folding first: "Fósforo Total" becomes "fosforo total". Both word orders need their own entry.
// The short keys are fit only for comparison with a whole name, as "od" lies inside "sodio" and
// "do" inside "hidroxido".
const std::vector<UnreadSpecies>& unread_water_species_in_words()
{
    using enum UnreadSpeciesKind;
    static const std::vector<UnreadSpecies> species{
        {u"nitrogeno total", NitrogenTotal},       {u"nitrogenio total", NitrogenTotal},
        {u"nitrogen total", NitrogenTotal},        {u"total nitrogen", NitrogenTotal},
        {u"tn", NitrogenTotal},                    {u"tdn", NitrogenTotal},
        {u"fosforo total", PhosphorusTotal},       {u"phosphorus total", PhosphorusTotal},
        {u"total phosphorus", PhosphorusTotal},    {u"total p", PhosphorusTotal},
        {u"p total", PhosphorusTotal},             {u"po4 tot", PhosphorusTotal},
        {u"po4 total", PhosphorusTotal},           {u"fosfato total", PhosphorusTotal},
        {u"ortofosfato", BasisUnsaid},             {u"ortofosfatos", BasisUnsaid},
        {u"orthophosphate", BasisUnsaid},          {u"orthophosphates", BasisUnsaid},
        {u"oxigeno disuelto", DissolvedGas},       {u"oxigenio dissolvido", DissolvedGas},
        {u"dissolved oxygen", DissolvedGas},       {u"do", DissolvedGas},
        {u"od", DissolvedGas},                     {u"o2", DissolvedGas},
        {u"h2s", DissolvedGas},                    {u"hydrogen sulfide", DissolvedGas},
        {u"hydrogen sulphide", DissolvedGas},      {u"nh3", DissolvedGas},
        {u"ammonia", DissolvedGas},                {u"amoniaco", DissolvedGas},
        {u"cianuro", OtherSpecies},                {u"cyanide", OtherSpecies},
        {u"cyanide wad", OtherSpecies},            {u"cn", OtherSpecies},
        {u"sulfuro", OtherSpecies},                {u"sulfide", OtherSpecies},
        {u"sulphide", OtherSpecies},               {u"bisulfide", OtherSpecies},
        {u"hs", OtherSpecies},                     {u"hydroxide", OtherSpecies},
        {u"hidroxido", OtherSpecies},              {u"oh", OtherSpecies}};
    return species;
}

// The wording itself settles the basis here, with no "as" needed. Each pair of ion and basis has
// its row in known_bases, and a new name needs one too if its figures are to be converted.
const std::vector<NamedBasis>& names_with_their_basis()
{
    static const std::vector<NamedBasis> names{
        {u"Nitrogeno amoniacal", u"NH4", u"N"}, {u"Nitrog\u00eano amoniacal", u"NH4", u"N"},
        {u"Nitrogenio amoniacal", u"NH4", u"N"}, {u"Ammonia nitrogen", u"NH4", u"N"},
        {u"Ammoniacal nitrogen", u"NH4", u"N"}, {u"Nitrogen_Ammonia", u"NH4", u"N"},
        {u"Nitrogen ammonia", u"NH4", u"N"},    {u"Nitrogen_Ammonia_Total", u"NH4", u"N"},
        {u"Nitrate nitrogen", u"NO3", u"N"},
        {u"Nitrite nitrogen", u"NO2", u"N"},
        // The nitrogen of each ion in the other languages of the agencies' parameter
        // lists: Portuguese ("Nitrogênio Amoniacal", "Nitrogênio-Nitrato"), French (azote
        // ammoniacal, nitrique, nitreux), Italian (azoto), German (Stickstoff), Dutch
        // (stikstof), Swedish (kväve); and a Portuguese agency's orthophosphate as its
        // phosphorus ("Fósforo-Ortofosfato").
        {u"Nitrog\u00eanio amoniacal", u"NH4", u"N"}, {u"Nitrog\u00eanio-Nitrato", u"NO3", u"N"},
        {u"Nitrogenio-Nitrato", u"NO3", u"N"}, {u"Nitrog\u00eanio-Nitrito", u"NO2", u"N"},
        {u"Nitrogenio-Nitrito", u"NO2", u"N"}, {u"Nitr\u00f3geno de nitratos", u"NO3", u"N"},
        {u"Nitrogeno de nitratos", u"NO3", u"N"}, {u"Azote ammoniacal", u"NH4", u"N"},
        {u"Azote nitrique", u"NO3", u"N"}, {u"Azote nitreux", u"NO2", u"N"}, {u"Azoto ammoniacale", u"NH4", u"N"},
        {u"Azoto nitrico", u"NO3", u"N"}, {u"Azoto nitroso", u"NO2", u"N"}, {u"Ammonium-Stickstoff", u"NH4", u"N"},
        {u"Nitrat-Stickstoff", u"NO3", u"N"}, {u"Nitrit-Stickstoff", u"NO2", u"N"},
        {u"Ammoniumstikstof", u"NH4", u"N"}, {u"Nitraatstikstof", u"NO3", u"N"},
        {u"Ammoniumkv\u00e4ve", u"NH4", u"N"}, {u"Nitratkv\u00e4ve", u"NO3", u"N"},
        {u"F\u00f3sforo-Ortofosfato", u"PO4", u"P"}, {u"Fosforo-Ortofosfato", u"PO4", u"P"},
        // A state database's characteristic names, the nutrient after its element
        // ("Nitrogen, ammonia as N").
        {u"Nitrogen, ammonia", u"NH4", u"N"}, {u"Nitrogen, nitrate", u"NO3", u"N"},
        {u"Nitrogen, nitrite", u"NO2", u"N"},
        // An agency's total alkalinity with its species after it and no "as"
        // ("ALKALINITY TOTAL CACO3").
        {u"Alkalinity total CaCO3", u"HCO3", u"CaCO3"}, {u"Alkalinity CaCO3", u"HCO3", u"CaCO3"}};
    return names;
}

// The weight is summed from the same constants the other tables use, so conversions agree. The
// last number is the size of the charge without its sign: NH4 is a cation and the others are
// anions. For PO4, about 94.97 mg is one millimole and three milliequivalents.
const std::vector<NutrientIon>& nutrient_ions()
{
    static const std::vector<NutrientIon> ions{
        {u"NO3", kNitrogenWeight + 3.0 * kOxygenWeight, 1},
        {u"NO2", kNitrogenWeight + 2.0 * kOxygenWeight, 1},
        {u"NH4", kNitrogenWeight + 4.0 * kHydrogenWeight, 1},
        {u"PO4", kPhosphorusWeight + 4.0 * kOxygenWeight, 3},
    };
    return ions;
}

// The numbers count the element's atoms and the oxygens in one formula. They are needed because
// "FeOT", all iron as FeO, is no formula to parse. For Al the factor is (2 x 26.982 + 3 x 15.999)
// / (2 x 26.982), about 1.889, so 10 wt.% Al makes 18.89 wt.% Al2O3; leaving out the 2 in the
// divisor would double it.
const std::vector<SymbolOxide>& oxides_of_symbols()
{
    static const std::vector<SymbolOxide> oxides{
        {u"Si", u"SiO2", 1, 2}, {u"Ti", u"TiO2", 1, 2}, {u"Al", u"Al2O3", 2, 3}, {u"Cr", u"Cr2O3", 2, 3},
        {u"Fe", u"FeOT", 1, 1}, {u"Mn", u"MnO", 1, 1},  {u"Mg", u"MgO", 1, 1},    {u"Ca", u"CaO", 1, 1},
        {u"Na", u"Na2O", 2, 1}, {u"K", u"K2O", 2, 1},   {u"P", u"P2O5", 2, 5},    {u"Ni", u"NiO", 1, 1},
    };
    return oxides;
}

}  // namespace varonite
