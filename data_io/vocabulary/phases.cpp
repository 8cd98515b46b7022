/*
 * Supplies the fixed word lists that tell which phase a header's variable belongs to and whether
 * its figures are ratios to a reference. Each list is a function-local static, built once on the
 * first call and handed out by const reference, so callers share one copy and own nothing. The
 * entries are pointers to narrow literals, to be compared by their text, as == would compare
 * addresses.
 */
#include "data_io/vocabulary/phases.h"

namespace varonite {

const std::vector<PhaseWords>& known_phases()
{
    // The order of the groups matters, as a repeated word takes its last kind: "pm" added to
    // Mineral would still read as Normalised. No word stands in two groups now.
    static const std::vector<PhaseWords> phases{
        {PhaseKind::Rock,
         {"liq", "liquid", "melt", "glass", "gl", "wr", "wholerock", "bulk", "bulkrock", "rock", "matrixglass", "mi"}},
        {PhaseKind::Mineral,
         {"amp",        "hbl",          "hb",           "cpx",         "opx",       "px",       "ol",
          "olv",        "plag",         "plg",          "pl",          "kspar",     "ksp",      "kfs",
          "afs",        "san",          "fsp",          "sp",          "spl",       "gt",       "grt",
          "bt",         "bio",          "mica",         "ms",          "mt",        "mag",      "ilm",
          "ox",         "ap",           "zrn",          "chl",         "ep",        "ttn",      "mel",
          "qtz",        "cal",          "carb",         "dol",         "rt",        "ne",       "lc",
          "amph",       "amphibole",    "hornblende",   "hbd",         "clinopyroxene", "orthopyroxene", "pyroxene",
          "aug",        "olivine",      "plagioclase",  "garnet",      "gnt",       "biotite",  "phl",
          "phlog",      "musc",         "magnetite",    "mgt",         "ilmenite",  "apatite",  "spinel",
          "chr",        "sanidine",     "zircon",       "titanite"}},
        // A composition recalculated free of volatiles is a normalised copy too; so is a
        // trace element divided by the chondrites' or the primitive mantle's ("La [CN]",
        // "La_PM").
        {PhaseKind::Normalised,
         {"norm", "normalized", "normalised", "normalizado", "normalizada", "normalisiert", "anhydrous", "anhyd", "cn",
          "chn", "pm", "pmn", "nmorb", "morbn"}},
    };
    return phases;
}

const std::vector<const char*>& normalisation_references()
{
    // "c1" is matched with its digit: cut down to letters it would be "c", which is not listed.
    static const std::vector<const char*> references{
        "chondrite", "chondrites", "chondritic", "ci", "c1", "cichondrite", "c1chondrite", "primitivemantle", "pm",
        "pmn", "nmorb", "morb", "emorb", "pyrolite", "bulksilicateearth", "bse", "paas", "nasc", "ucc", "mucc"};
    return references;
}

const std::vector<const char*>& normalisation_words()
{
    // "normalized to" is listed as one word because its space is dropped. The words without "to"
    // also stand in the Normalised group of known_phases.
    static const std::vector<const char*> words{"normalized", "normalised", "normalizedto", "normalisedto", "norm",
                                                 "normalizado", "normalizada", "normalisiert"};
    return words;
}

}  // namespace varonite
