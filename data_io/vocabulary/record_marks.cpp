/*
 * Supplies the label and header vocabularies that separate sample analyses from the other rows and
 * columns of a laboratory's table. Each list is built on its first call and shared by const
 * reference for the rest of the program. The lists are not matched alike: some hold whole keys,
 * some the beginning or an inner part of a key, some single words, and one holds text as written.
 * An entry is therefore only right for its own list's way of matching, and a short one can take in
 * far more where a part is enough.
 */
#include "data_io/vocabulary/record_marks.h"

namespace varonite {

const std::vector<const char16_t*>& detection_limit_labels()
{
    // Entries carry no accents or spaces: "Límite de detección" has to become "limitededeteccion"
    // to match. As a label may go on after the key, "Detection Limit (ppm)", or
    // "detectionlimitppm", matches through "detectionlimit".
    static const std::vector<const char16_t*> labels{
        // English.
        u"detectionlimit", u"detectionlimits", u"limitofdetection", u"limitsofdetection", u"lod", u"loq", u"dl",
        u"mdl", u"lld", u"lowerlimitofdetection", u"methoddetectionlimit", u"reportinglimit", u"quantitationlimit",
        u"quantificationlimit", u"limitofquantification", u"limitofquantitation",
        // Spanish and Portuguese.
        u"limitededeteccion", u"limitedeteccion", u"limitedequantificacao", u"limitededeteccao",
        u"limitedecuantificacion", u"limitesdedeteccion", u"limitesdedeteccao",
        // French, German and Italian.
        u"limitededetection", u"limitesdedetection", u"limitedequantification", u"seuildedetection",
        u"nachweisgrenze", u"bestimmungsgrenze", u"limitedirilevabilita", u"limitedirilevamento",
        u"limitediquantificazione"};
    return labels;
}

// The whole key must match, not its beginning: "Method 1" gives "method1", which is no entry.
const std::vector<const char16_t*>& method_labels()
{
    static const std::vector<const char16_t*> labels{u"analysismethod", u"analyticalmethod", u"method", u"methods",
                                                     u"analysistechnique", u"technique", u"metodo", u"metodoanalitico",
                                                     u"methode", u"methodeanalytique", u"analysenmethode",
                                                     u"tecnica"};
    return labels;
}

const std::vector<const char16_t*>& instrument_setting_marks()
{
    // Matched anywhere inside a key, so the entries are long compounds; a short one would turn up
    // by chance in sample names. "Primary standards" needs no plural entry, as it holds
    // "primarystandard".
    static const std::vector<const char16_t*> marks{
        u"counttime", u"countingtime", u"onpeak", u"offpeak", u"dwelltime", u"peaktime", u"backgroundtime",
        u"beamcurrent", u"beamsize", u"beamdiameter", u"spotsize", u"acceleratingvoltage", u"primarystandard",
        u"calibrationstandard", u"peakposition", u"backgroundposition"};
    return marks;
}

// Whole keys, since "oxygen" or "factor" as a mere beginning would take in unrelated labels. "#
// Cations" loses its sign and space and matches "cations".
const std::vector<const char16_t*>& calculation_labels()
{
    static const std::vector<const char16_t*> labels{
        u"constant", u"constants", u"factor", u"factors", u"conversionfactor", u"multiplier", u"constante",
        // A mineral formula's sheet writes under its oxides' header what it divides them
        // by: each oxide's molar mass, and its cations and oxygens per formula unit.
        u"molarmass", u"molarmasses", u"molecularweight", u"molecularweights", u"molwt", u"formulaweight",
        u"formulaweights", u"molarweight", u"masamolar", u"massamolar", u"pesomolecular", u"cations",
        u"numberofcations", u"oxygen", u"oxygens", u"numberofoxygens", u"oxygentocationratio",
        u"cationtooxygenratio"};
    return labels;
}

const std::vector<std::pair<const char16_t*, int>>& model_statistic_labels()
{
    // The odd keys are what is left of a statistics program's headings once the signs go:
    // "Pr(>|t|)" gives "prt" and "P>|z|" gives "pz", both 3. A z statistic shares the t
    // statistic's 2. "se" is left to model_error_abbreviations.
    static const std::vector<std::pair<const char16_t*, int>> labels{
        {u"value", 0},      {u"estimate", 0},    {u"estimates", 0},     {u"coefficient", 0}, {u"coefficients", 0},
        {u"coef", 0},       {u"beta", 0},        {u"stderror", 1},      {u"standarderror", 1}, {u"pt", 3},
        {u"stderr", 1},     {u"error", 1},       {u"tvalue", 2},        {u"t", 2},           {u"tstat", 2},
        {u"tstatistic", 2}, {u"zvalue", 2},      {u"pvalue", 3},        {u"prt", 3},         {u"prz", 3},
        {u"p", 3},          {u"pz", 3},          {u"sig", 3},         {u"significance", 3}};
    return labels;
}

// Compare without changing case: lower-casing selenium's "Se" first would give "se", which is
// listed.
const std::vector<const char16_t*>& model_error_abbreviations()
{
    static const std::vector<const char16_t*> labels{u"SE", u"se", u"S.E.", u"s.e.", u"S.E", u"s.e"};
    return labels;
}

// "deviation", "deviations" and "desviacion" stand in reference_value_words too, so the word alone
// does not settle what a row holds; its place under a block's statistics does.
const std::vector<const char16_t*>& uncertainty_label_words()
{
    static const std::vector<const char16_t*> words{u"deviation", u"deviations", u"uncertainties", u"precision",
                                                    u"incertidumbre", u"incerteza", u"desviacion"};
    return words;
}

const std::vector<const char16_t*>& session_words()
{
    // A label may hold words that are not listed, as "mid" in "Mon night mid", so a match cannot
    // require every word to be here.
    static const std::vector<const char16_t*> words{
        u"mon", u"tue", u"tues", u"wed", u"thu", u"thur", u"thurs", u"fri", u"sat", u"sun", u"monday", u"tuesday",
        u"wednesday", u"thursday", u"friday", u"saturday", u"sunday", u"night", u"morning", u"afternoon", u"evening",
        u"overnight", u"session", u"lunes", u"martes", u"miercoles", u"jueves", u"viernes", u"sabado", u"domingo",
        u"noche", u"manana", u"tarde", u"sesion"};
    return words;
}

// Compared with a header's whole first word: by letters alone, "to" would also begin "total".
const std::vector<const char16_t*>& place_column_words()
{
    static const std::vector<const char16_t*> words{
        u"depth",  u"top",      u"bottom", u"bot",    u"base",     u"from",        u"to",
        u"interval", u"distance", u"height", u"elevation", u"elev", u"altitude", u"section",
        u"core",   u"profundidad", u"prof", u"desde", u"hasta", u"tiefe", u"profondeur"};
    return words;
}

// Whole keys again: "preferred" and "georempreferredvalues" are listed but "preferredvalues" is
// not, because that label is a summary statistic under a standard's runs. Matching by beginnings
// would let it in through "preferred".
const std::vector<const char16_t*>& reference_row_labels()
{
    static const std::vector<const char16_t*> labels{
        u"published", u"publishedvalue", u"publishedvalues", u"preferred",
        u"certified", u"certifiedvalue", u"certifiedvalues", u"recommended", u"recommendedvalue",
        u"recommendedvalues", u"accepted", u"acceptedvalue", u"acceptedvalues", u"referencevalue",
        u"referencevalues", u"georem", u"georempreferred", u"georempreferredvalues", u"literature",
        u"literaturevalue", u"literaturevalues", u"compiledvalues", u"valorcertificado", u"valoresdereferencia",
        u"valorreferencia", u"valordereferencia"};
    return labels;
}

// Compared as words, not as matching keys: "&" has no letter or digit, so its key would be empty.
// The single letters "y" and "e" mean a join only between two names.
const std::vector<const char16_t*>& citation_joins()
{
    static const std::vector<const char16_t*> words{u"and", u"&", u"y", u"e", u"et", u"und"};
    return words;
}

// "reference" and "note" are ordinary words in other labels, so they count as headings only when
// they are the whole text of the cell.
const std::vector<const char16_t*>& notes_headings()
{
    static const std::vector<const char16_t*> headings{
        u"references", u"reference", u"referencescited", u"notes", u"note", u"footnotes", u"abbreviations",
        u"sources", u"datasources", u"legend", u"referencias", u"notas", u"fuentes", u"bibliografia"};
    return headings;
}

const std::vector<std::pair<const char16_t*, bool>>& quality_control_codes()
{
    // The flag follows what was run, not the family of the code: "ccb" and "icb" are blanks (true)
    // beside the checks "ccv" and "icv" (false). Duplicates of a spike or a control sample
    // ("matrixspikeduplicate", "lcsd") belong here, as what they repeat is no sample.
    static const std::vector<std::pair<const char16_t*, bool>> codes{
        {u"blank", true}, {u"fieldblank", true}, {u"methodblank", true},
        {u"tripblank", true}, {u"equipmentblank", true}, {u"rinsateblank", true}, {u"calibrationblank", true},
        {u"calblank", true}, {u"reagentblank", true}, {u"labblank", true}, {u"laboratoryblank", true},
        {u"procedureblank", true}, {u"proceduralblank", true}, {u"bottleblank", true}, {u"filterblank", true},
        {u"blanco", true}, {u"spike", false}, {u"matrixspike", false}, {u"matrixspikeduplicate", false},
        {u"lcs", false}, {u"lcsd", false}, {u"laboratorycontrolsample", false},
        {u"labcontrolsample", false}, {u"ccv", false}, {u"icv", false}, {u"ccb", true}, {u"icb", true},
        {u"checkstandard", false}, {u"checkstd", false}, {u"qcstandard", false}, {u"qccheck", false}};
    return codes;
}

// Kept apart from quality_control_codes and without a flag, because the same "dup" is a check or
// an analysis depending on the other kinds named in its column.
const std::vector<const char16_t*>& quality_control_duplicate_codes()
{
    static const std::vector<const char16_t*> codes{
        u"duplicate",  u"dup",          u"labduplicate",       u"labdup",   u"laboratoryduplicate",
        u"qcduplicate", u"fieldduplicate", u"fielddup",         u"duplicado", u"duplicadodelaboratorio",
        u"duplicadodecampo"};
    return codes;
}

// Compared word by word: "SampleType" has to be split into "sample" and "type", as "sampletype" is
// no entry. "QA/QC" matches whether split or run together.
const std::vector<const char16_t*>& kinds_column_words()
{
    static const std::vector<const char16_t*> words{u"type",  u"kind",     u"qc",    u"qa",   u"qaqc",
                                                    u"category", u"class", u"purpose", u"tipo", u"clase"};
    return words;
}

// "Working values (GeoReM)" matches on three words. Words as common as "value" or "means" are
// usable only because the list is read right under a block's statistics; elsewhere they would drop
// ordinary rows.
const std::vector<const char16_t*>& reference_value_words()
{
    static const std::vector<const char16_t*> words{
        u"values", u"value", u"deviation", u"deviations", u"working", u"georem", u"preferred", u"recommended",
        u"certified", u"accepted", u"reference", u"published", u"literature", u"averages", u"means", u"valores",
        u"desviacion", u"referencia"};
    return words;
}

}  // namespace varonite
