#include "data_io/vocabulary/aliases.h"

#include <initializer_list>

namespace varonite {

namespace {
QStringList L(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items) out.append(QString::fromUtf16(item));
    return out;
}
}  // namespace

const QStringList SAMPLE_COLUMN_ENGLISH_SPANISH_ALIASES =
    L({u"muestra", u"sample", u"sample_id", u"sampleid", u"codigo", u"codigo_muestra", u"codigo muestra",
       u"sample name", u"name", u"sample no", u"sample number", u"sampno", u"sample nr"});

const QStringList SAMPLE_COLUMN_ALIASES =
    SAMPLE_COLUMN_ENGLISH_SPANISH_ALIASES
    + L({// The sample's column in the field's other languages.
         u"codigo de muestra", u"id muestra", u"n muestra", u"no muestra", u"numero de muestra", u"amostra",
         u"codigo da amostra", u"echantillon", u"n echantillon", u"campione", u"probenname", u"probennummer",
         u"proben nr", u"probenbezeichnung", u"\u6837\u54c1", u"\u6837\u54c1\u53f7", u"\u6837\u54c1\u7f16\u53f7",
         u"\u8a66\u6599", u"\u8a66\u6599\u540d", u"\u8a66\u6599\u756a\u53f7"});

const QStringList ANALYSIS_NAME_HEADERS = L({u"spot", u"spots", u"spotname", u"spotid", u"spotno", u"spotnumber",
                                             u"point", u"points", u"pointname", u"pointid", u"pointno", u"analysis",
                                             u"analysisname", u"analysisid", u"analysisno", u"analysisnumber",
                                             u"analysislabel", u"label", u"spotlabel", u"comment", u"labid",
                                             u"labno", u"labnumber", u"punto", u"analisis"});

const QStringList PROFILE_NAME_HEADERS = L({u"profile", u"profileid", u"profilename", u"soilprofile"});

namespace {
QStringList trace(const char16_t* symbol, const char16_t* upper, const char16_t* english, const char16_t* spanish,
                  std::initializer_list<const char16_t*> more = {})
{
    const QString s = QString::fromUtf16(symbol);
    QStringList out{s};
    if (upper != nullptr) out.append(QString::fromUtf16(upper));
    out << s + QStringLiteral(" ppm") << s + QStringLiteral("(ppm)") << QString::fromUtf16(english)
        << QString::fromUtf16(spanish);
    // Further written-out names: Portuguese, German or Italian where they differ, other
    // spellings.
    for (const char16_t* name : more) out.append(QString::fromUtf16(name));
    return out;
}
}  // namespace

const AliasTable CHEMISTRY_ALIASES{
    {QStringLiteral("Q"), L({u"Q", u"Qtz", u"Quartz", u"Quartz modal %", u"Quartz vol%", u"Cuarzo", u"Cuarzo modal %", u"Q modal",
                 u"Normative Q", u"Q norm"})},
    {QStringLiteral("A"), L({u"A", u"Alkali F", u"Alkali feldspar", u"Alkali feldspar modal %", u"K-feldspar", u"K feldspar",
                 u"Feldespato alcalino", u"A modal"})},
    {QStringLiteral("P"), L({u"P", u"Plag", u"Plagioclase", u"Plagioclase modal %", u"Plagioclasa", u"P modal"})},
    {QStringLiteral("F"), L({u"Foid", u"Foids", u"Feldspathoid", u"Feldspathoids", u"Feldspathoid modal %", u"Feldespatoide",
                 u"Feldespatoides", u"F modal"})},
    {QStringLiteral("Fsp"), L({u"Fsp", u"Feldspar", u"Feldspars", u"Total feldspar", u"Feldspar grains", u"Feldespato",
                   u"Feldespatos"})},
    {QStringLiteral("R"), L({u"R", u"RF", u"Rock fragments", u"Rock fragment", u"Lithics", u"Lithic fragments",
                 u"Fragmentos de roca", u"Fragmentos liticos"})},
    {QStringLiteral("Matrix"), L({u"Matrix", u"Matrix %", u"Matrix (%)", u"Matriz", u"Matriz %", u"Matriz (%)"})},
    {QStringLiteral("Lc"), L({u"Lc", u"LC", u"Leucite", u"Leucita", u"Normative Lc", u"Lc norm"})},
    {QStringLiteral("Ne"), L({u"Ne", u"NE", u"Nepheline", u"Nefelina", u"Normative Ne", u"Ne norm"})},
    {QStringLiteral("Kp"), L({u"Kp", u"KP", u"Kaliophilite", u"Kaliophilita", u"Normative Kp", u"Kp norm"})},
    {QStringLiteral("La"), trace(u"La", u"LA", u"Lanthanum", u"Lantano", {u"Lant\u00e2nio"})},
    {QStringLiteral("Sm"), trace(u"Sm", u"SM", u"Samarium", u"Samario")},
    {QStringLiteral("Ba"), trace(u"Ba", u"BA", u"Barium", u"Bario")},
    {QStringLiteral("Ta"), trace(u"Ta", u"TA", u"Tantalum", u"Tantalio", {u"T\u00e2ntalo"})},
    {QStringLiteral("Gd"), trace(u"Gd", u"GD", u"Gadolinium", u"Gadolinio")},
    {QStringLiteral("Tb"), trace(u"Tb", u"TB", u"Terbium", u"Terbio")},
    {QStringLiteral("Ce"), trace(u"Ce", u"CE", u"Cerium", u"Cerio")},
    {QStringLiteral("Pr"), trace(u"Pr", u"PR", u"Praseodymium", u"Praseodimio")},
    {QStringLiteral("Nd"), trace(u"Nd", u"ND", u"Neodymium", u"Neodimio")},
    {QStringLiteral("Eu"), trace(u"Eu", u"EU", u"Europium", u"Europio")},
    {QStringLiteral("Dy"), trace(u"Dy", u"DY", u"Dysprosium", u"Disprosio")},
    {QStringLiteral("Ho"), trace(u"Ho", u"HO", u"Holmium", u"Holmio")},
    {QStringLiteral("Er"), trace(u"Er", u"ER", u"Erbium", u"Erbio")},
    {QStringLiteral("Tm"), trace(u"Tm", u"TM", u"Thulium", u"Tulio")},
    {QStringLiteral("Lu"), trace(u"Lu", u"LU", u"Lutetium", u"Lutecio")},
    {QStringLiteral("Rb"), trace(u"Rb", u"RB", u"Rubidium", u"Rubidio")},
    {QStringLiteral("Cs"), trace(u"Cs", u"CS", u"Cesium", u"Cesio", {u"Caesium"})},
    {QStringLiteral("U"), trace(u"U", nullptr, u"Uranium", u"Uranio", {u"Ur\u00e2nio"})},
    {QStringLiteral("Pb"), trace(u"Pb", u"PB", u"Lead", u"Plomo", {u"Chumbo"})},
    {QStringLiteral("Sr"), trace(u"Sr", u"SR", u"Strontium", u"Estroncio")},
    {QStringLiteral("Zr"), trace(u"Zr", u"ZR", u"Zirconium", u"Circonio", {u"Zirc\u00f4nio", u"Zirconio"})},
    {QStringLiteral("Hf"), trace(u"Hf", u"HF", u"Hafnium", u"Hafnio")},
    {QStringLiteral("Y"), trace(u"Y", nullptr, u"Yttrium", u"Itrio")},
    // A water's ions are also named in the languages its laboratories and agencies
    // write, from the parameter lists of their downloads: German (Natrium, Kalium,
    // Kalzium, Chlorid, Sulfat, Hydrogencarbonat, Nitrat), French (Chlorures, Sulfates,
    // Bicarbonates), Italian (Potassio, Cloruri, Solfati, Bicarbonati, Nitrati),
    // Portuguese (Cloreto total, Sulfato total, Fluoreto total, a monitoring agency's
    // name of all the ion, which a water holds dissolved; Alcalinidade), Dutch (Chloride, Sulfaat,
    // Waterstofcarbonaat, Nitraat), Swedish, Norwegian and Danish (Klorid, Sulfat,
    // Vätekarbonat, Hydrogenkarbonat, Nitrat, Kalsium), beside Spanish. The elements no
    // variable reads are named in ELEMENT_NAMES.
    {QStringLiteral("K"), trace(u"K", nullptr, u"Potassium", u"Potasio", {u"Pot\u00e1ssio", u"Kalium", u"Potassio"})},
    {QStringLiteral("Na"), L({u"Na", u"Na+", u"Na (mg/L)", u"Na mg/L", u"Sodium", u"Sodium dissolved", u"Sodio", u"Sodio disuelto",
                  u"S\u00f3dio", u"Natrium"})},
    // Sodium and potassium given as one figure, as brine and produced-water databases and
    // older water analyses give them (by difference, as sodium): one variable, never
    // either ion.
    {QStringLiteral("Na+K"), L({u"Na+K", u"Na + K", u"K+Na", u"K + Na", u"KNa", u"NaK", u"Na+K (mg/L)", u"Na + K (mg/L)",
                    u"Na+K mg/L", u"Sodium plus potassium", u"Sodium + potassium", u"Sodium and potassium",
                    u"Potassium plus sodium", u"Sodio mas potasio", u"Sodio + potasio"})},
    {QStringLiteral("Ca"), L({u"Ca", u"Ca2+", u"Ca (mg/L)", u"Ca mg/L", u"Calcium", u"Calcium dissolved", u"Calcio",
                  u"Calcio disuelto", u"C\u00e1lcio", u"Kalzium", u"Kalcium", u"Kalsium"})},
    {QStringLiteral("Mg"), L({u"Mg", u"Mg2+", u"Mg (mg/L)", u"Mg mg/L", u"Magnesium", u"Magnesium dissolved", u"Magnesio",
                  u"Magnesio disuelto", u"Magn\u00e9sio"})},
    // Chlorinity is the chloride a titration finds, as pore-water tables give it.
    {QStringLiteral("Cl"), L({u"Cl", u"Cl-", u"Cl (mg/L)", u"Cl mg/L", u"Chloride", u"Chloride dissolved", u"Cloruro",
                  u"Cloruro disuelto", u"Chlorides", u"Cloruros", u"Cloreto", u"Cloretos", u"Chlorinity", u"Chlorid",
                  u"Chlorure", u"Chlorures", u"Cloruri", u"Cloreto total", u"Klorid", u"Cloruro total"})},
    {QStringLiteral("SO4"), L({u"SO4", u"SO4--", u"SO4 2-", u"SO4 (mg/L)", u"SO4 mg/L", u"Sulfate", u"Sulfate dissolved",
                   u"Sulfato", u"Sulfato disuelto", u"Sulfates", u"Sulphate", u"Sulphates", u"Sulfatos", u"Sulfat",
                   u"Solfato", u"Solfati", u"Sulfaat", u"Sulfato total",
                   // Sulfate is dissolved whole: an agency's total is the ion's.
                   u"Sulfate total", u"Sulphate total"})},
    // "HC03" is bicarbonate typed with a zero. The short forms of alkalinity ("Alk",
    // "Alk_tot") are what a rock's table writes for its total alkalis: they are read
    // as alkalinity only where the table is no rock's (detect_columns). The total
    // alkalinity to the methyl-orange end point ("MALK") is the bicarbonate's; the
    // phenolphthalein alkalinity ("PALK") is the carbonate's and hydroxide's part of it,
    // no ion of its own. A field kit's alkalinity titrated with its strong acid
    // ("AlkalinityS", "Alkalinity (strong acid)") is the total alkalinity; the one
    // titrated with its weak acid ("AlkalinityW") stops at another end point and is no
    // ion (recognition/header_recognition, weak_acid_alkalinity).
    {QStringLiteral("HCO3"), L({u"HCO3", u"HCO3-", u"HCO3 (mg/L)", u"HCO3 mg/L", u"Bicarbonate", u"Bicarbonato", u"Alkalinity",
                    u"Alkalinity as CaCO3", u"Alkalinity (mg/L as CaCO3)", u"Alcalinidad", u"Alcalinidad como CaCO3",
                    u"Bicarbonates", u"Bicarbonatos", u"Hydrogen carbonate", u"Hydrogencarbonate",
                    u"Hydrog\u00e9nocarbonates", u"Hydrog\u00e9nocarbonate", u"Hydrogenocarbonates",
                    u"Hidrogenocarbonato", u"Total Alkalinity", u"Alcalinidad total", u"HC03", u"HC03-", u"Alk",
                    u"Alk_tot", u"Alk total", u"Tot_Alk", u"MALK", u"M-Alk", u"M alkalinity", u"M-alkalinity",
                    u"Methyl orange alkalinity", u"Hydrogencarbonat", u"Bicarbonati", u"Alcalinidade",
                    u"Alcalinidade total", u"Alcalinit\u00e9", u"Alcalinit\u00e9 totale", u"Alkalinity (strong acid)", u"AlkalinityS", u"Strong acid alkalinity",
                    u"Alkalinit\u00e4t", u"Alcalinit\u00e0", u"Alkaliniteit", u"Alkalinitet", u"Bicarbonaat",
                    u"Waterstofcarbonaat", u"V\u00e4tekarbonat", u"Hydrogenkarbonat", u"Bikarbonat",
                    // A lake survey's or a river laboratory's acid-neutralising capacity
                    // (Gran titration, µeq/L) is the water's alkalinity where no other
                    // is given (recognition/context_rules, "anc").
                    u"ANC", u"Acid neutralizing capacity", u"Acid neutralising capacity",
                    u"Acid-neutralizing capacity", u"Acid-neutralising capacity",
                    u"S\u00e4ureneutralisationskapazit\u00e4t"})},
    // "C03" likewise, where the table is no rock's.
    {QStringLiteral("CO3"), L({u"CO3", u"CO3--", u"CO3 2-", u"CO3 (mg/L)", u"CO3 mg/L", u"Carbonate", u"Carbonato",
                   u"Carbonates", u"Carbonatos", u"C03", u"C03--", u"Carbonat", u"Carbonaat", u"Karbonat"})},
    {QStringLiteral("F-"), L({u"F-", u"Fluoride", u"Fluoride dissolved", u"Fluoruro", u"Fluoruro disuelto", u"F (mg/L)",
                  u"Fluorides", u"Fluoruros", u"Fluoreto", u"Fluoretos", u"Fluorure", u"Fluorures", u"Fluorid",
                  u"Fluoreto total", u"Fluoruro total"})},
    // Bromide is weighed as bromine: the ion's figure is the element's.
    {QStringLiteral("Br"), L({u"Br", u"Br-", u"Bromide", u"Bromides", u"Bromide dissolved", u"Bromuro", u"Bromuros",
                  u"Bromuro disuelto", u"Brometo", u"Brometos", u"Bromure", u"Bromures", u"Bromid", u"Bromuri",
                  u"Brometo total", u"Bromuro total"})},
    // The nutrients of a water, given as the ion or as its nitrogen or phosphorus
    // ("NO3-N", "PO4 as P"), read as the ion.
    {QStringLiteral("NO3"), L({u"NO3", u"NO3-", u"Nitrate", u"Nitrates", u"Nitrato", u"Nitratos", u"Nitrat", u"Nitrati",
                   u"Nitraat"})},
    {QStringLiteral("NO2"), L({u"NO2", u"NO2-", u"Nitrite", u"Nitrites", u"Nitrito", u"Nitritos", u"Nitrit", u"Nitriet",
                   u"Nitriti"})},
    {QStringLiteral("NH4"), L({u"NH4", u"NH4+", u"Ammonium", u"Amonio", u"Am\u00f4nio", u"Ammonio"})},
    {QStringLiteral("PO4"), L({u"PO4", u"PO4 3-", u"PO4---", u"Phosphate", u"Phosphates", u"Fosfato", u"Fosfatos",
                   u"Phosphat", u"Fosfaat", u"Fosfat", u"Fosfati"})},
    {QStringLiteral("Ti"), trace(u"Ti", nullptr, u"Titanium", u"Titanio", {u"Tit\u00e2nio"})},
    {QStringLiteral("Nb"), trace(u"Nb", u"NB", u"Niobium", u"Niobio")},
    {QStringLiteral("Th"), trace(u"Th", u"TH", u"Thorium", u"Torio")},
    {QStringLiteral("Yb"), trace(u"Yb", u"YB", u"Ytterbium", u"Iterbio")},
    // An oxide typed with a zero for its O ("Al203", "Si02", as a probe's operator may
    // type it) is the oxide.
    {QStringLiteral("MgO"), L({u"MgO", u"MGO", u"MgO wt%", u"MgO(wt%)", u"MgO %", u"mgo", u"Mg0"})},
    {QStringLiteral("Al2O3"), L({u"Al2O3", u"AL2O3", u"Al2O3 wt%", u"Al2O3 %", u"al2o3", u"Al203"})},
    {QStringLiteral("TiO2"), L({u"TiO2", u"TIO2", u"TiO2 wt%", u"TiO2 %", u"tio2", u"Ti02"})},
    // Ferrous iron, all iron as FeO, ferric iron and all iron as Fe2O3 are four
    // variables: a file that gives FeO beside FeOT gives two quantities, not one twice.
    {QStringLiteral("FeO"), L({u"FeO", u"FEO", u"FeO wt%", u"FeO %", u"Fe0"})},
    // Laboratories and compilations mark a total before the oxide ("TFeO", "T-Fe2O3",
    // "Total FeO", "\u03a3FeO") or after it ("FeO-T", "FeO*", "FeO(t)", "Fe2O3tot",
    // "Fe2O3_total"); every such form is the total, never the ferrous or ferric part.
    {QStringLiteral("FeOT"), L({u"FeOT", u"FeO*", u"FeO total", u"FeO(total)", u"FeO(total%)", u"FeO_tot", u"FeOt",
                    u"FeOtot", u"FeO(t)", u"FeOT wt%", u"FeOT(wt%)", u"FeOT_calc", u"TFeO", u"Total FeO",
                    u"\u03a3FeO", u"FeOT %", u"Fe0T"})},
    {QStringLiteral("Fe2O3"), L({u"Fe2O3", u"FE2O3", u"Fe\u2082O\u2083", u"Fe2O3 wt%", u"Fe2O3 %", u"Fe203"})},
    {QStringLiteral("Fe2O3T"), L({u"Fe2O3T", u"Fe2O3*", u"Fe2O3 total", u"Fe2O3(t)", u"Fe2O3T wt%", u"Fe2O3T(wt%)",
                      u"Fe2O3tot", u"Fe2O3_tot", u"TFe2O3", u"Total Fe2O3", u"\u03a3Fe2O3", u"Fe2O3T %",
                      u"Fe\u2082O\u2083T", u"Fe2O3T_calc", u"Fe203T"})},
    {QStringLiteral("Na2O + K2O"), L({u"Na2O + K2O", u"Na2O+K2O", u"Total alkalis", u"Alkalis total", u"Na2O + K2O wt%",
                          u"Na2O+K2O(wt%)", u"Na2O + K2O %"})},
    // Silica by its name, as a water's laboratory writes it in English, Spanish and
    // Portuguese, is the oxide.
    {QStringLiteral("SiO2"), L({u"SiO2", u"SiO\u2082", u"SIO2", u"SiO2 wt%", u"SiO2(wt%)", u"SiO2 %", u"sio2", u"Si02",
                    u"Silica", u"Silice", u"S\u00edlice", u"S\u00edlica"})},
    {QStringLiteral("Na2O"), L({u"Na2O", u"Na\u2082O", u"NA2O", u"Na2O wt%", u"Na2O(wt%)", u"Na2O %", u"na2o", u"Na20"})},
    {QStringLiteral("K2O"), L({u"K2O", u"K\u2082O", u"K2O wt%", u"K2O(wt%)", u"K2O %", u"k2o", u"K20"})},
    {QStringLiteral("MnO"), L({u"MnO", u"MNO", u"MnO wt%", u"MnO %", u"mno", u"Mn0"})},
    {QStringLiteral("CaO"), L({u"CaO", u"CAO", u"CaO wt%", u"CaO %", u"cao", u"Ca0"})},
    {QStringLiteral("P2O5"), L({u"P2O5", u"P2O5 wt%", u"P2O5 %", u"p2o5", u"P205"})},
    // Numbers derived from an analysis, under names of their own: never the element
    // their name begins with.
    {QStringLiteral("Mg#"), L({u"Mg#"})},
    {QStringLiteral("Fe#"), L({u"Fe#"})},
};

const AliasTable OTHER_OXIDES{
    {QStringLiteral("Cr2O3"), L({u"Cr2O3", u"Cr203"})},
    {QStringLiteral("NiO"), L({u"NiO", u"Ni0"})},
    {QStringLiteral("CoO"), L({u"CoO", u"Co0"})},
    {QStringLiteral("CuO"), L({u"CuO", u"Cu0"})},
    {QStringLiteral("ZnO"), L({u"ZnO", u"Zn0"})},
    {QStringLiteral("PbO"), L({u"PbO", u"Pb0"})},
    {QStringLiteral("V2O3"), L({u"V2O3", u"V203"})},
    {QStringLiteral("V2O5"), L({u"V2O5", u"V205"})},
    {QStringLiteral("BaO"), L({u"BaO", u"Ba0"})},
    {QStringLiteral("SrO"), L({u"SrO", u"Sr0"})},
    {QStringLiteral("Li2O"), L({u"Li2O", u"Li20"})},
    {QStringLiteral("Rb2O"), L({u"Rb2O", u"Rb20"})},
    {QStringLiteral("Cs2O"), L({u"Cs2O", u"Cs20"})},
    {QStringLiteral("ZrO2"), L({u"ZrO2", u"Zr02"})},
    {QStringLiteral("HfO2"), L({u"HfO2", u"Hf02"})},
    {QStringLiteral("Nb2O5"), L({u"Nb2O5", u"Nb205"})},
    {QStringLiteral("Ta2O5"), L({u"Ta2O5", u"Ta205"})},
    {QStringLiteral("Y2O3"), L({u"Y2O3", u"Y203"})},
    {QStringLiteral("La2O3"), L({u"La2O3", u"La203"})},
    {QStringLiteral("Ce2O3"), L({u"Ce2O3", u"Ce203"})},
    {QStringLiteral("CeO2"), L({u"CeO2", u"Ce02"})},
    {QStringLiteral("Nd2O3"), L({u"Nd2O3", u"Nd203"})},
    {QStringLiteral("ThO2"), L({u"ThO2", u"Th02"})},
    {QStringLiteral("UO2"), L({u"UO2", u"U02"})},
    {QStringLiteral("SnO2"), L({u"SnO2", u"Sn02"})},
    {QStringLiteral("WO3"), L({u"WO3", u"W03"})},
    {QStringLiteral("MoO3"), L({u"MoO3", u"Mo03"})},
    {QStringLiteral("Sc2O3"), L({u"Sc2O3", u"Sc203"})},
    {QStringLiteral("B2O3"), L({u"B2O3", u"B203"})},
    {QStringLiteral("As2O3"), L({u"As2O3", u"As203"})},
    {QStringLiteral("Sb2O3"), L({u"Sb2O3", u"Sb203"})},
    {QStringLiteral("Ga2O3"), L({u"Ga2O3", u"Ga203"})},
    {QStringLiteral("SO3"), L({u"SO3", u"S03"})},
    {QStringLiteral("SO2"), L({u"SO2", u"S02"})},
    {QStringLiteral("CO2"), L({u"CO2", u"C02"})},
    // Water bound in the minerals and water lost below 110 °C ("H2O+", "H2OP"; "H2O-",
    // "H2OM"), before all water: the signs are read before the letters.
    {QStringLiteral("H2O+"), L({u"H2O+", u"H2OP", u"H2O plus"})},
    {QStringLiteral("H2O-"), L({u"H2O-", u"H2OM", u"H2O minus"})},
    {QStringLiteral("H2O"), L({u"H2O", u"H20"})},
    // The loss on ignition, in English, French (perte au feu), Spanish and Portuguese
    // (pérdida por calcinación, perda ao fogo).
    {QStringLiteral("LOI"), L({u"LOI", u"L.O.I.", u"Loss on ignition", u"Loss on ign", u"PAF", u"Perte au feu", u"PPC",
                   u"P.P.C.", u"PXC", u"Perdida por calcinacion", u"P.F.", u"Perda ao fogo"})},
};

const AliasTable TEXT_ALIASES{
    {QStringLiteral("Unit"), L({u"Unit", u"unidad", u"Unidad"})},
    {QStringLiteral("Lithology"), L({u"Lithology", u"litologia", u"litolog\u00eda", u"Litologia", u"Litolog\u00eda"})},
    {QStringLiteral("Group"), L({u"Group", u"grupo", u"Grupo"})},
    {QStringLiteral("Reference"), L({u"Reference", u"referencia", u"Referencia"})},
};

const AliasTable COORDINATE_ALIASES{
    {QStringLiteral("latitude"), L({u"latitude", u"lat", u"latitud", u"Latitude", u"Latitud", u"LAT"})},
    {QStringLiteral("longitude"), L({u"longitude", u"lon", u"long", u"lng", u"longitud", u"Longitude", u"Longitud", u"LON"})},
    {QStringLiteral("elevation"), L({u"elevation", u"elev", u"altitude", u"altura", u"altitud", u"Elevation", u"Elev"})},
};

const QStringList REQUIRED_CHEMISTRY = L({u"SiO2", u"Na2O", u"K2O"});

const QStringList MODAL_MINERALS = L({u"Q", u"A", u"P", u"F", u"Fsp", u"R", u"Matrix", u"Lc", u"Ne", u"Kp"});

}  // namespace varonite
