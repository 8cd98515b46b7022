#include "data_io/vocabulary/units.h"

namespace varonite {

const std::vector<KnownUnit>& known_units()
{
    using M = UnitMeasure;
    // "u" stands for the micro sign as keyboards write it, and the Greek mu for it too.
    static const std::vector<KnownUnit> units{
        // "Mass%" is how an electron probe's software heads the measured oxides; "Gew.-%"
        // a German laboratory's, "% massique" a French one's.
        {u"wt.%",
         {u"wtpercent", u"wtpct", u"wt", u"weightpercent", u"weightpct", u"masspercent", u"masspct"},
         {{uR"((?:\bwt\.?\s*%|%\s*wt\.?\b|\bweight\s*%|\bmass\s*%|%\s*(?:peso|masa|massique)\b|\bgew\.?\s*-?\s*%))"}},
         M::mass_fraction, 10000.0, 1.0},
        {u"vol.%", {u"volpercent", u"volpct", u"vol"}, {{uR"((?:\bvol\.?\s*%|%\s*vol\.?\b|\bvolume\s*%))"}}},
        // mval/l (German laboratories), me/l (as Spanish and Italian tables abridge it),
        // mequiv/L (as US laboratories spell it out) and epm (equivalents per million of
        // a dilute water) are meq/L.
        {u"meq/L",
         {u"meql", u"meq", u"mvall", u"mval", u"epm", u"mequivl", u"mequiv"},
         {{uR"((?:\bm(?:eq|equiv|val|e)\s*/\s*l\b|\bmval\b|\bepm\b))"}},
         M::equivalents_per_litre, 1.0, 1.0},
        // mmol(eq)/l, the millimoles of charge a German or Dutch laboratory writes, is meq/L.
        {u"meq/L", {u"mmoleql"}, {{uR"((?:\bmmol\s*\(\s*eq\s*\)\s*/\s*l\b))"}}, M::equivalents_per_litre, 1.0, 1.0},
        // A molar concentration's symbol ("mM", "uM", "nM") is one alone in its cell or in
        // the brackets after a name ("Ca (mM)", "Sr [uM]"), written in its own case: "MM"
        // and "um" are no molar units.
        // A cubic decimetre is a litre ("mmol/dm3").
        {u"mmol/L",
         {u"mmoll", u"mmol"},
         {{u"(?:\\bmmol\\s*/\\s*(?:l\\b|dm(?:3|\u00b3)))"}, {uR"((?:^|[(\[])\s*mM\s*(?:$|[)\]]))", true}},
         M::molar_per_litre, 1.0, 1.0},
        // "mcg" is the micro sign as US laboratories write it.
        {u"\u00b5g/L", {u"ugl", u"\u03bcgl", u"mcgl"}, {{u"(?:\\b(?:u|\u00b5|\u03bc|mc)g\\s*/\\s*l\\b)"}}, M::mass_per_litre,
         1.0, 1000.0},
        // "uM" is no key ending: "Sum" would read as sulphur in µmol/L. Alone in its cell
        // a molar concentration's symbol is one ("µM", "nM"), never "um" or "nm".
        {u"\u00b5mol/L",
         {u"umoll", u"\u03bcmoll", u"umol", u"\u03bcmol", u"\u03bcm"},
         {{u"(?:\\b(?:u|\u00b5|\u03bc)mol\\s*/\\s*(?:l\\b|dm(?:3|\u00b3)))"},
          {u"(?:(?:^|[(\\[])\\s*(?:u|\u00b5|\u03bc)M\\s*(?:$|[)\\]]))", true}},
         M::molar_per_litre, 1.0, 1000.0},
        {u"\u00b5eq/L", {u"ueql", u"\u03bceql", u"ueq", u"\u03bceq"}, {{u"(?:\\b(?:u|\u00b5|\u03bc)eq\\s*/\\s*l\\b)"}},
         M::equivalents_per_litre, 1.0, 1000.0},
        // Case matters only for the cell of one symbol: "NM" is no nanomolar.
        {u"nmol/L", {u"nmoll", u"nmol", u"nm"}, {{uR"((?:\b[nN]mol\s*/\s*[lL]\b|(?:^|[(\[])\s*nM\s*(?:$|[)\]])))", true}},
         M::molar_per_litre, 1.0, 1000000.0},
        // Molar amounts per kilogram, as sea water's trace elements are given.
        {u"mmol/kg", {u"mmolkg"}, {{uR"(\bmmol\s*/\s*kg\b)"}}, M::molar_per_kilogram, 1.0, 1.0},
        {u"\u00b5mol/kg", {u"umolkg", u"\u03bcmolkg"}, {{u"(?:\\b(?:u|\u00b5|\u03bc)mol\\s*/\\s*kg\\b)"}},
         M::molar_per_kilogram, 1.0, 1000.0},
        {u"nmol/kg", {u"nmolkg"}, {{uR"(\bnmol\s*/\s*kg\b)"}}, M::molar_per_kilogram, 1.0, 1000000.0},
        {u"pmol/kg", {u"pmolkg"}, {{uR"(\bpmol\s*/\s*kg\b)"}}, M::molar_per_kilogram, 1.0, 1000000000.0},
        // "pM" is no key ending: "La_PM" is normalised to the primitive mantle as often.
        {u"pmol/L", {u"pmoll", u"pmol"}, {{uR"((?:\b[pP]mol\s*/\s*[lL]\b|^\s*pM\s*$))", true}}, M::molar_per_litre, 1.0,
         1000000000.0},
        {u"mg/kg", {u"mgkg"}, {{uR"(\bmg\s*/\s*kg\b)"}}, M::mass_fraction, 1.0, 1.0},
        {u"\u00b5g/g", {u"ugg", u"\u03bcgg", u"mcgg"}, {{u"(?:\\b(?:u|\u00b5|\u03bc|mc)g\\s*/\\s*g\\b)"}}, M::mass_fraction,
         1.0, 1.0},
        {u"ng/g", {u"ngg"}, {{uR"(\bng\s*/\s*g\b)"}}, M::mass_fraction, 1.0, 1000.0},
        // g/m3 and mg/dm3 are mg/L; g/L is a thousand of them. "gl" ends no key: after an
        // oxide it is a glass ("SiO2_Gl").
        {u"mg/L",
         {u"mgl"},
         {{u"(?:\\bmg\\s*/\\s*l\\b|\\bg\\s*/\\s*m(?:3|\u00b3)|\\bmg\\s*/\\s*dm(?:3|\u00b3))"}},
         M::mass_per_litre, 1.0, 1.0},
        {u"g/L", {}, {{uR"(\bg\s*/\s*l\b)"}}, M::mass_per_litre, 1000.0, 1.0},
        {u"mol/L", {u"moll"}, {{uR"(\bmol\s*/\s*l\b)"}}, M::molar_per_litre, 1000.0, 1.0},
        {u"ppb", {u"ppb", u"partsperbillion"}, {{uR"(\bppb\b)"}}, M::mass_fraction, 1.0, 1000.0},
        // ppm by weight and grams per tonne are ppm. "gt" ends no key: a garnet's.
        {u"ppm", {u"ppm", u"ppmw", u"partspermillion"}, {{uR"((?:\bppmw?\b|\bg\s*/\s*t\b))"}}, M::mass_fraction, 1.0, 1.0},
        {u"ppt", {u"ppt"}, {{uR"(\bppt\b)"}}, M::mass_fraction, 1.0, 1000000.0},
        // A percent sign without an ASCII letter right beside it.
        {u"%", {u"percent", u"pct"}, {{uR"((?<![A-Za-z])%(?![A-Za-z]))", true}}, M::mass_fraction, 10000.0, 1.0},
        {u"\u00b5g/kg", {u"ugkg", u"\u03bcgkg", u"mcgkg"}, {{u"(?:\\b(?:u|\u00b5|\u03bc|mc)g\\s*/\\s*kg\\b)"}},
         M::mass_fraction, 1.0, 1000.0},
        {u"ng/L", {u"ngl"}, {{uR"(\bng\s*/\s*l\b)"}}, M::mass_per_litre, 1.0, 1000000.0},
    };
    return units;
}

const std::vector<const char16_t*>& dry_mass_words()
{
    // So are the marks of a mass fraction by mass ("ppm (m/m)", "ppm (w/w)", "by mass").
    static const std::vector<const char16_t*> words{u"dry weight", u"dry wt.", u"dry wt", u"dry mass", u"dry",
                                                    u"d.w.",       u"dw",      u"d.wt.",  u"(m/m)",    u"(w/w)",
                                                    u"m/m",        u"w/w",     u"by mass"};
    return words;
}

const std::vector<SpelledMass>& spelled_masses()
{
    // Longest first: "milligrams" before "milligram".
    static const std::vector<SpelledMass> masses{{u"milligrams", u"mg"}, {u"milligram", u"mg"},
                                                 {u"micrograms", u"\u00b5g"}, {u"microgram", u"\u00b5g"},
                                                 {u"nanograms", u"ng"},  {u"nanogram", u"ng"}};
    return masses;
}

const std::vector<LoneUnitSpelling>& lone_unit_spellings()
{
    // Alone, "uM" is a unit: no variable's name comes before it; so is "pM", written so.
    static const std::vector<LoneUnitSpelling> spellings{
        {u"um", true, u"\u00b5mol/L"},
        {u"pM", false, u"pmol/L"},
    };
    return spellings;
}

const std::vector<UnitSymbol>& description_unit_symbols()
{
    static const std::vector<UnitSymbol> symbols{
        {u"M", u"mol/L"},           {u"mM", u"mmol/L"},         {u"\u00b5M", u"\u00b5mol/L"},
        {u"\u03bcM", u"\u00b5mol/L"}, {u"uM", u"\u00b5mol/L"},      {u"nM", u"nmol/L"},
    };
    return symbols;
}

const std::vector<const char16_t*>& file_name_other_words()
{
    static const std::vector<const char16_t*> words{u"nm", u"um", u"\u03bcm", u"vol", u"ppt"};
    return words;
}

const std::vector<const char16_t*>& file_name_unit_mentions()
{
    static const std::vector<const char16_t*> words{u"mg", u"ug", u"\u00b5g", u"\u03bcg", u"ng", u"pg"};
    return words;
}

const std::vector<NameGroupWord>& file_name_group_words()
{
    static const std::vector<NameGroupWord> words{
        {u"ree", u"REE"},     {u"rees", u"REE"},      {u"pge", u"PGE"},       {u"pges", u"PGE"},
        {u"hse", u"PGE"},     {u"trace", u"trace"},   {u"traces", u"trace"},  {u"major", u"major"},
        {u"majors", u"major"}, {u"oxides", u"major"},
    };
    return words;
}

const std::vector<const char16_t*>& units_row_words()
{
    static const std::vector<const char16_t*> words{
        // Concentrations and amounts.
        u"mg/l", u"mg/kg", u"mg/g", u"g/l", u"g/t", u"g/kg", u"\u00b5g/l", u"\u03bcg/l", u"ug/l", u"\u00b5g/g",
        u"\u03bcg/g", u"ug/g", u"\u00b5g/kg", u"ug/kg", u"ng/l", u"ng/g", u"meq/l", u"me/l", u"mmol/l", u"\u00b5mol/l",
        u"umol/l", u"nmol/l", u"pmol/l", u"mol/l", u"mmol/kg", u"\u00b5mol/kg", u"\u03bcmol/kg", u"umol/kg",
        u"nmol/kg", u"pmol/kg", u"mol/kg", u"ppm", u"ppb", u"ppt", u"%", u"wt%", u"wt.%", u"wt", u"pct",
        u"mval/l", u"mmol(eq)/l", u"epm", u"g/m3", u"mg/dm3", u"ppmw", u"weight%",
        u"mol%", u"at%", u"vol%", u"\u2030", u"permil",
        // Conductivity, lengths and heights, angles, flows, temperature, turbidity,
        // potentials, pH, counts.
        u"\u00b5s/cm", u"\u03bcs/cm", u"us/cm", u"ms/cm", u"s/m", u"ms/m", u"m", u"cm", u"mm", u"km", u"ft",
        u"masl", u"m.a.s.l.", u"mbgl", u"m.b.g.l.", u"\u00b0", u"deg", u"l/s", u"m3/d", u"m\u00b3/d",
        u"\u00b5mhos/cm", u"umhos/cm", u"umho/cm", u"\u00b0c", u"\u00bac", u"degc", u"ntu", u"mv", u"su", u"s.u.",
        u"phunits", u"units", u"cps", u"cpm"};
    return words;
}

const std::vector<const char16_t*>& units_line_other_words()
{
    static const std::vector<const char16_t*> words{u"-",      u"us/cm", u"\u00b5s/cm", u"ms/cm", u"\u00b0c",
                                                    u"ntu",    u"mv",    u"wt",         u"su"};
    return words;
}

const std::vector<const char16_t*>& mass_unit_words()
{
    static const std::vector<const char16_t*> words{u"mg", u"g", u"kg", u"\u00b5g", u"\u03bcg", u"ug", u"ng"};
    return words;
}

}  // namespace varonite
