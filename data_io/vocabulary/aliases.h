#pragma once
// The names a header may give each column the import knows: the sample column, the
// chemistry variables, the text fields and the coordinates, each under its canonical
// name, both in matching order. A header matches an alias through its matching key
// (recognition/matching_key.h), so case, spaces and marks need no entries of their own.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace varonite {

// Canonical name -> accepted header aliases, both in matching order.
using AliasTable = std::vector<std::pair<QString, QStringList>>;

extern const QStringList SAMPLE_COLUMN_ALIASES;
// The first of them, in English and Spanish: the names a typist's slip is looked for in.
extern const QStringList SAMPLE_COLUMN_ENGLISH_SPANISH_ALIASES;
// The headers of a column that names each analysis rather than its sample: a probe's
// spot or point, an analysis's number or label, the comment a probe export writes for
// each spot. Compared by their letters and digits, lower-cased.
extern const QStringList ANALYSIS_NAME_HEADERS;
// The headers of a soil survey's or a section's column that names the profile each
// horizon or slice was taken from ("Profile"): the samples' names where no header names
// the sample and none names each analysis (a probe's "Profile" beside its "Comment" is a
// flag). Compared by their letters and digits, lower-cased.
extern const QStringList PROFILE_NAME_HEADERS;
extern const AliasTable CHEMISTRY_ALIASES;
// The oxides and volatiles a laboratory reports beside the variables of the tables,
// which no diagram reads ("Cr2O3", "NiO", "LOI", "H2O+"): each under the formula
// chemists write, with the other names a header gives it (a zero typed for its O, the
// loss on ignition in other languages). A header naming one in any case, with its unit
// or a method, is stored under the formula, in wt.% (recognition/column_units,
// element_header).
extern const AliasTable OTHER_OXIDES;
extern const AliasTable TEXT_ALIASES;
extern const AliasTable COORDINATE_ALIASES;
extern const QStringList REQUIRED_CHEMISTRY;

// The modal and normative minerals among the chemistry variables: read in no unit,
// given no unit form ("P_ppm" is phosphorus, not plagioclase) and no phase (a phase
// after one would read a mineral's amount as a composition).
extern const QStringList MODAL_MINERALS;

// The quantities of a water its laboratory heads with the letters of an element's
// symbol, never the element: beside a water's ions, written in capitals, its
// conductivity ("CE", Spanish "conductividad eléctrica"), its total alkalinity ("TA")
// and its total hardness ("TH"); the hardness also with its letters apart in any table
// ("T.H", "T H", "T_H", "T.H.", with a unit or not) and on a basis of calcium
// carbonate ("TH as CaCO3"), which no element is given on.
struct WaterQuantityLetters {
    const char16_t* key;      // the matching key the letters make
    const char16_t* element;  // the element they spell
    bool hardness;            // read apart and on its basis too
};
inline constexpr WaterQuantityLetters WATER_QUANTITY_LETTERS[] = {
    {u"ce", u"Ce", false},
    {u"ta", u"Ta", false},
    {u"th", u"Th", true},
};

// The elements of the tables, by their symbols.
inline constexpr const char* ELEMENT_SYMBOLS[] = {"La", "Sm", "Ba", "Ta", "Gd", "Tb", "Ce", "Pr", "Nd", "Eu", "Dy",
                                                  "Ho", "Er", "Tm", "Lu", "Rb", "Cs", "U",  "Pb", "Sr", "Zr", "Hf",
                                                  "Y",  "K",  "Na", "Ca", "Mg", "Cl", "Ti", "Nb", "Th", "Yb"};

// The ions of a water that are elements of a rock too: in a table that is no water's
// they are the rock's or the mineral's element, in ppm like its trace elements ("Na_ppm",
// "Ca_pct", "Cl (ppm)"), and a water's ion, in mg/L, in a water's.
inline constexpr const char* IONS_THAT_ARE_ELEMENTS[] = {"Na", "K", "Ca", "Mg", "Cl"};

// The elements an ore mineral's spot is made of, weighed without oxygen: the anions of
// sulphides, arsenides, antimonides, selenides and tellurides, the metals they bind, and
// the native metals and their alloys (electrum, a platinum-group nugget). A probe's
// analysis of such a grain adds up to about 100 wt.% of these elements alone.
inline constexpr const char* ORE_MINERAL_ANIONS[] = {"S", "As", "Sb", "Se", "Te", "Bi"};
// The native metals count an iron meteorite's kamacite and taenite, and awaruite.
inline constexpr const char* NATIVE_METALS[] = {"Au", "Ag", "Pt", "Pd", "Os", "Ir", "Ru", "Rh", "Hg", "Cu", "Fe", "Ni"};
inline constexpr const char* ORE_MINERAL_ELEMENTS[] = {
    "S",  "As", "Sb", "Se", "Te", "Bi", "Fe", "Cu", "Ni", "Co", "Zn", "Pb", "Ag", "Au", "Pt", "Pd", "Rh", "Ru",
    "Ir", "Os", "Hg", "Cd", "Mo", "Sn", "In", "Tl", "Ge", "Ga", "Mn", "W",  "V",  "Cr", "Re"};

// The elements found in nature, by their symbols in atomic order (hydrogen to
// uranium): a laboratory reports no element after it, and the symbols after it ("No",
// "Md", "Es") spell words and codes more often than elements.
inline constexpr const char* NATURAL_ELEMENT_SYMBOLS[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr",
    "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La",
    "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os",
    "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U"};

// Elements no laboratory reports a concentration of (no stable isotope, or none that
// lasts): a table whose bare symbols give figures for them is a spectrum's channels, as
// a handheld XRF's deconvolution exports them, not concentrations.
inline constexpr const char* SPECTRUM_ONLY_SYMBOLS[] = {"Tc", "Pm", "Po", "At", "Fr", "Ac", "Pa"};

// The elements by their names as laboratories write them out in English, with their
// symbols, and the names of the metals a water's laboratory reports in the other
// languages of its files (German "Eisen, gesamt", Spanish "Hierro (mg/L)", Italian and
// Portuguese "Ferro"): a header that gives the name with its unit or the part measured
// ("Aluminum (µg/g dry)", "Barium_Total") is the element's. A name alone is no such
// header.
struct WrittenElementName {
    const char* name;
    const char* symbol;
};
inline constexpr WrittenElementName ELEMENT_NAMES[] = {
    {"Hydrogen", "H"}, {"Helium", "He"}, {"Lithium", "Li"}, {"Beryllium", "Be"}, {"Boron", "B"}, {"Carbon", "C"},
    {"Nitrogen", "N"}, {"Oxygen", "O"}, {"Fluorine", "F"}, {"Neon", "Ne"}, {"Sodium", "Na"}, {"Magnesium", "Mg"},
    {"Aluminum", "Al"}, {"Aluminium", "Al"}, {"Silicon", "Si"}, {"Phosphorus", "P"}, {"Sulfur", "S"},
    {"Sulphur", "S"}, {"Chlorine", "Cl"}, {"Argon", "Ar"}, {"Potassium", "K"}, {"Calcium", "Ca"}, {"Scandium", "Sc"},
    {"Titanium", "Ti"}, {"Vanadium", "V"}, {"Chromium", "Cr"}, {"Manganese", "Mn"}, {"Iron", "Fe"}, {"Cobalt", "Co"},
    {"Nickel", "Ni"}, {"Copper", "Cu"}, {"Zinc", "Zn"}, {"Gallium", "Ga"}, {"Germanium", "Ge"}, {"Arsenic", "As"},
    {"Selenium", "Se"}, {"Bromine", "Br"}, {"Krypton", "Kr"}, {"Rubidium", "Rb"}, {"Strontium", "Sr"},
    {"Yttrium", "Y"}, {"Zirconium", "Zr"}, {"Niobium", "Nb"}, {"Molybdenum", "Mo"}, {"Ruthenium", "Ru"},
    {"Rhodium", "Rh"}, {"Palladium", "Pd"}, {"Silver", "Ag"}, {"Cadmium", "Cd"}, {"Indium", "In"}, {"Tin", "Sn"},
    {"Antimony", "Sb"}, {"Tellurium", "Te"}, {"Iodine", "I"}, {"Xenon", "Xe"}, {"Cesium", "Cs"}, {"Caesium", "Cs"},
    {"Barium", "Ba"}, {"Lanthanum", "La"}, {"Cerium", "Ce"}, {"Praseodymium", "Pr"}, {"Neodymium", "Nd"},
    {"Samarium", "Sm"}, {"Europium", "Eu"}, {"Gadolinium", "Gd"}, {"Terbium", "Tb"}, {"Dysprosium", "Dy"},
    {"Holmium", "Ho"}, {"Erbium", "Er"}, {"Thulium", "Tm"}, {"Ytterbium", "Yb"}, {"Lutetium", "Lu"},
    {"Hafnium", "Hf"}, {"Tantalum", "Ta"}, {"Tungsten", "W"}, {"Rhenium", "Re"}, {"Osmium", "Os"}, {"Iridium", "Ir"},
    {"Platinum", "Pt"}, {"Gold", "Au"}, {"Mercury", "Hg"}, {"Thallium", "Tl"}, {"Lead", "Pb"}, {"Bismuth", "Bi"},
    {"Radium", "Ra"}, {"Thorium", "Th"}, {"Uranium", "U"},
    // German, Spanish, French ("Fer total"), and the Italian and Portuguese iron.
    {"Eisen", "Fe"}, {"Mangan", "Mn"}, {"Kupfer", "Cu"}, {"Zink", "Zn"},
    {"Hierro", "Fe"}, {"Manganeso", "Mn"}, {"Cobre", "Cu"}, {"Aluminio", "Al"}, {"Ferro", "Fe"},
    {"Fer", "Fe"}, {"Cuivre", "Cu"},
    // The other metals and metalloids a water's laboratory reports, in Spanish and in
    // Portuguese, written without their accents (the names are compared so): "Arsénico"
    // and "Arsênio" are "Arsenico" and "Arsenio".
    {"Boro", "B"}, {"Arsenico", "As"}, {"Arsenio", "As"}, {"Cadmio", "Cd"}, {"Cromo", "Cr"},
    {"Mercurio", "Hg"}, {"Niquel", "Ni"}, {"Plata", "Ag"}, {"Prata", "Ag"}, {"Selenio", "Se"},
    {"Vanadio", "V"}, {"Zinco", "Zn"}, {"Cobalto", "Co"}, {"Molibdeno", "Mo"}, {"Molibdenio", "Mo"},
    {"Antimonio", "Sb"}, {"Berilio", "Be"}, {"Litio", "Li"}, {"Estano", "Sn"}, {"Estanho", "Sn"},
    {"Talio", "Tl"}, {"Bismuto", "Bi"}, {"Manganes", "Mn"},
    // The elements a water's laboratory reports, in the other languages its agencies
    // publish in (the national water-quality downloads' parameter lists: Spanish,
    // Portuguese, French, German, Italian, Dutch, Swedish, Norwegian, Danish), compared
    // without accents; the major cations among them, which a name with the part
    // measured after it gives ("Cálcio Total", "Kalium gelöst"). A water's total
    // phosphorus ("Fósforo Total") is no element's amount the import reads: its names
    // stay the species no variable takes (vocabulary/bases).
    {"Calcio", "Ca"}, {"Kalzium", "Ca"}, {"Kalcium", "Ca"}, {"Kalsium", "Ca"}, {"Magnesio", "Mg"},
    {"Sodio", "Na"}, {"Natrium", "Na"}, {"Potasio", "K"}, {"Potassio", "K"}, {"Kalium", "K"},
    {"IJzer", "Fe"}, {"Jarn", "Fe"}, {"Jern", "Fe"}, {"Mangaan", "Mn"}, {"Alluminio", "Al"}, {"Rame", "Cu"},
    {"Koper", "Cu"}, {"Koppar", "Cu"}, {"Kobber", "Cu"}, {"Blei", "Pb"}, {"Plomo", "Pb"}, {"Chumbo", "Pb"},
    {"Piombo", "Pb"}, {"Plomb", "Pb"}, {"Lood", "Pb"}, {"Bly", "Pb"}, {"Nichel", "Ni"}, {"Nikkel", "Ni"},
    {"Chrom", "Cr"}, {"Chrome", "Cr"}, {"Chroom", "Cr"}, {"Krom", "Cr"}, {"Quecksilber", "Hg"},
    {"Mercure", "Hg"}, {"Kwik", "Hg"}, {"Kvicksilver", "Hg"}, {"Kvikks\xf8lv", "Hg"}, {"Kviks\xf8lv", "Hg"},
    {"Arsen", "As"}, {"Arseen", "As"}, {"Selen", "Se"}, {"Seleen", "Se"}, {"Bario", "Ba"}, {"Bor", "B"},
    {"Bore", "B"}, {"Boor", "B"}, {"Estroncio", "Sr"}, {"Stronzio", "Sr"}, {"Litium", "Li"},
    {"Silicium", "Si"}, {"Silicio", "Si"}, {"Kisel", "Si"}, {"Silisium", "Si"}, {"Silber", "Ag"}, {"Argent", "Ag"}, {"Argento", "Ag"}, {"Zilver", "Ag"}, {"S\xf8lv", "Ag"},
    {"Kobalt", "Co"}, {"Molybdan", "Mo"}, {"Molybdene", "Mo"}, {"Molybdeen", "Mo"}, {"Molybden", "Mo"},
    {"Antimon", "Sb"}, {"Antimoine", "Sb"}, {"Antimoon", "Sb"}, {"Tallio", "Tl"}, {"Berillio", "Be"},
    {"Zinn", "Sn"}, {"Etain", "Sn"}, {"Stagno", "Sn"}, {"Tenn", "Sn"}, {"Uran", "U"}, {"Titan", "Ti"},
    {"Titane", "Ti"}, {"Cromio", "Cr"},
    // Bromide and iodide by their ion's names, as a water's laboratory reports them
    // ("Bromide (mg/L)", "Brometo Total"): the element's amount, as no variable reads
    // either ion.
    {"Bromide", "Br"}, {"Bromuro", "Br"}, {"Brometo", "Br"}, {"Bromure", "Br"}, {"Bromid", "Br"},
    {"Iodide", "I"}, {"Yoduro", "I"}, {"Ioduro", "I"}, {"Iodeto", "I"}, {"Iodure", "I"}, {"Iodid", "I"}};

}  // namespace varonite
