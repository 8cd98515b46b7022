#include "data_io/vocabulary/qualifiers.h"

namespace varonite {

const std::vector<const char*>& method_phrases()
{
    static const std::vector<const char*> phrases{
        "epma",      "emp",       "empa",      "microprobe",  "micro probe", "electron microprobe", "electron probe",
        "probe",     "la icp ms", "la icpms",  "laicpms",     "la icp",      "mc icp ms",           "mc icpms",
        "icp ms",    "icpms",     "icp oes",   "icpoes",      "icp aes",     "icpaes",              "icp",
        "xrf",       "wdxrf",     "edxrf",     "wd xrf",      "ed xrf",      "inaa",                "naa",
        "aas",       "ic",        "ise",       "sims",        "tims",        "eds",                 "wds",
        "sem eds",   "pixe",      "titration", "gravimetric", "gravimetry",  "colorimetric",        "ftir",
        // A microprobe's wavelength- or energy-dispersive spectrometer, a fire assay, an
        // aqua-regia digestion, cold-vapour or graphite-furnace absorption.
        "wdx",       "edx",       "fire assay", "fa",         "aqua regia",  "ar",                  "cvaas",
        "gfaas",
        // An agency's titration to the inflection point of its curve.
        "inflection point titration"};
    return phrases;
}

const std::vector<const char*>& solid_method_phrases()
{
    static const std::vector<const char*> phrases{
        "epma",     "emp",      "empa",   "microprobe", "micro probe", "electron microprobe", "electron probe",
        "probe",    "la icp ms", "la icpms", "laicpms",  "la icp",      "sims",                "xrf",
        "wdxrf",    "edxrf",    "wd xrf", "ed xrf",     "inaa",        "pixe",                "eds",
        "wds",      "sem eds",  "wdx",    "edx"};
    return phrases;
}

const std::vector<const char*>& gas_mode_phrases()
{
    static const std::vector<const char*> phrases{"no gas", "nogas", "he", "h2", "o2", "nh3"};
    return phrases;
}

const std::vector<const char*>& state_phrases()
{
    static const std::vector<const char*> phrases{
        "measured", "meas", "analysed",      "analyzed",  "raw",   "uncorrected", "uncorr",
        "corrected", "corr", "pec corrected", "pec corr", "peccorrected", "peccorr", "pec",
        "mean",     "avg",  "average",       "dissolved", "diss",  "filtered",
        // The dissolved part in a laboratory's language ("Potasio disuelto", "Calcium
        // dissous"): the water's ion as its English "dissolved" is.
        "disuelto", "disuelta", "dissous", "dissoute", "dissolvido", "dissolvida",
        // The filtered water, as an agency writes it after an ion's name ("Sulfate, water,
        // filtered"): the medium only beside its fraction, as "Water" alone is a name of
        // H2O. Its unfiltered water's total is another measurement, kept apart.
        "water filtered",
        // Where an agency's alkalinity was titrated: in the field, in its laboratory.
        "field", "laboratory"};
    return phrases;
}

const std::vector<const char*>& fraction_phrases()
{
    // In the languages of the agencies' downloads too ("Eisen, gesamt", "Hierro
    // disuelto", "Cálcio Total", "Calcium dissous", "Ferro disciolto", "IJzer opgelost",
    // "Kalium löst"), Latin-1 as the header's words are compared.
    static const std::vector<const char*> phrases{
        "dissolved", "diss", "filtered", "unfiltered", "total", "tot", "total recoverable", "tr", "recoverable",
        "extractable", "gesamt", "disuelto", "disuelta", "filtrado", "filtrada", "dissolvido", "dissolvida", "dissous",
        "dissoute", "filtr\xe9", "totale", "gel\xf6st", "gelost", "filtriert", "disciolto", "disciolta", "filtrato",
        "opgelost", "totaal", "gefiltreerd", "l\xf6st", "filtrerad", "totalt", "l\xf8st", "filtrert", "filtreret"};
    return phrases;
}

const std::vector<const char16_t*>& uncertainty_words()
{
    static const std::vector<const char16_t*> words{
        u"err", u"error", u"errors", u"sd", u"sdev", u"stdev", u"stddev", u"std", u"sigma", u"1sigma", u"2sigma",
        u"1s", u"2s", u"3s", u"1sd", u"2sd", u"se", u"1se", u"2se", u"sem", u"\u03c3", u"1\u03c3", u"2\u03c3", u"unc",
        u"uncert", u"uncertainty", u"rsd", u"1rsd", u"2rsd", u"cv", u"ci", u"dev"};
    return words;
}

const std::vector<const char16_t*>& formula_words()
{
    static const std::vector<const char16_t*> words{u"cation", u"cations", u"anion", u"anions", u"oxygen",
                                                    u"oxygens", u"apfu",   u"pfu"};
    return words;
}

const std::vector<const char16_t*>& site_words()
{
    // Two-letter sites with their number only: a lone "A", "B", "C" or "T" after a
    // symbol is a total ("FeO_T") or a code as often.
    static const std::vector<const char16_t*> words{u"m1", u"m2", u"m3", u"m4", u"m1m2", u"m1m3", u"m2m3", u"t1", u"t2"};
    return words;
}

const std::vector<const char16_t*>& no_value_words()
{
    static const std::vector<const char16_t*> words = [] {
        std::vector<const char16_t*> out = uncertainty_words();
        out.insert(out.end(), {
        // Limits.
        u"dl", u"lod", u"loq", u"lld", u"mdl", u"det", u"detection", u"lim", u"limit", u"detlim", u"dlim",
        // Counts, flags and remarks, ranges.
        u"n", u"npts", u"flag", u"flags", u"qualifier", u"qualifiers", u"qual", u"remark", u"remarks", u"comment",
        u"comments", u"note", u"notes", u"min", u"max", u"range",
        // An instrument's counts and its internal standard: no concentration.
        u"cps", u"counts", u"istd", u"intensity", u"intensities"});
        return out;
    }();
    return words;
}

const std::vector<const char16_t*>& group_no_value_words()
{
    static const std::vector<const char16_t*> words{u"beam", u"curr", u"current", u"time", u"atomic"};
    return words;
}

}  // namespace varonite
