/*
 * Hands out fixed word lists as references to function-local statics, each built on its first call
 * and then shared by its callers. The marks of deviations, means, sums and recoveries repeat
 * entries of the full list, so a new mark of such a kind belongs in both places. The entries are
 * pointers to UTF-16 literals, so a lookup has to compare characters rather than pointers.
 */
#include "data_io/vocabulary/statistics_marks.h"

namespace varonite {

const std::vector<const char16_t*>& statistics_marks()
{
    // An entry is a finished key: "Std. dev." is found as "stddev", and an entry with a blank, a
    // point or a capital in it would match no key.
    static const std::vector<const char16_t*> marks{
        // English.
        u"minimum", u"maximum", u"min", u"max", u"average", u"ave", u"avg", u"mean", u"median", u"sigma", u"1sigma",
        u"2sigma", u"3sigma", u"1\u03c3", u"2\u03c3", u"3\u03c3", u"\u03c3", u"1sd", u"2sd", u"std", u"sd", u"stdev",
        u"stddev", u"stdeviation", u"standarddeviation", u"stderr", u"standarderror", u"rsd", u"rsdpercent",
        u"relstd", u"variance", u"total", u"totals", u"sum", u"count",
        // A catchment's year of fluxes under its months.
        u"annual", u"annualtotal", u"annualmean", u"annualflux", u"annualfluxes", u"yearly", u"yeartotal",
        // A standard's recoveries and precision under its runs: the runs' mean over its
        // preferred value, in per cent or as a fraction, and its preferred values.
        // "rec" is a recovery's short label, "overal" a spelling the sheets give.
        u"recovery", u"recoveries", u"rec", u"avpref", u"averagepreferred", u"meanpreferred", u"overallrecovery",
        u"overalrecovery", u"overallprecision", u"overalprecision", u"overallaccuracy", u"precision", u"accuracy",
        u"stddevaverage", u"sdaverage", u"stdevaverage", u"overallstddev", u"overallstdev", u"preferredvalues",
        u"preferredvalue",
        // Spanish and Portuguese.
        u"promedio", u"media", u"mediana", u"minimo", u"maximo", u"desviacion", u"desviacionestandar", u"desvest",
        u"desvio", u"desviopadrao", u"suma", u"soma",
        // French, German and Italian.
        u"moyenne", u"ecarttype", u"somme", u"mittelwert", u"standardabweichung", u"summe", u"massimo",
        u"deviazionestandard"};
    return marks;
}

const std::vector<const char16_t*>& deviation_marks()
{
    // "variance" and joined keys such as "sdaverage" or "overallstddev" stand in the full list
    // alone: a statistic, but no deviation by this list.
    static const std::vector<const char16_t*> marks{
        u"sigma", u"1sigma", u"2sigma", u"3sigma", u"1\u03c3", u"2\u03c3", u"3\u03c3", u"\u03c3", u"1sd", u"2sd",
        u"std", u"sd", u"stdev", u"stddev", u"stdeviation", u"standarddeviation", u"stderr", u"standarderror", u"rsd",
        u"rsdpercent", u"relstd", u"desviacion", u"desviacionestandar", u"desvest", u"desvio", u"desviopadrao",
        u"ecarttype", u"standardabweichung", u"deviazionestandard"};
    return marks;
}

const std::vector<const char16_t*>& mean_marks()
{
    // Medians count as means here, while "annualmean" is left to the full list.
    static const std::vector<const char16_t*> marks{u"average", u"ave",    u"avg",     u"mean",      u"median",
                                                    u"promedio", u"media", u"mediana", u"moyenne", u"mittelwert"};
    return marks;
}

const std::vector<const char16_t*>& mean_qualifiers()
{
    // These are no marks themselves: "overall" alone is not in the full list.
    static const std::vector<const char16_t*> words{u"grand", u"overall", u"global"};
    return words;
}

const std::vector<const char16_t*>& sum_marks()
{
    static const std::vector<const char16_t*> marks{u"total", u"totals", u"sum", u"suma", u"soma", u"somme", u"summe", u"annual",
                                                    u"annualtotal", u"annualflux", u"annualfluxes", u"yeartotal"};
    return marks;
}

const std::vector<const char16_t*>& recovery_marks()
{
    // Precision, accuracy and preferred values are statistics too, but not recoveries, so they are
    // left out here.
    static const std::vector<const char16_t*> marks{u"recovery",        u"recoveries",     u"rec",
                                                    u"avpref",          u"averagepreferred", u"meanpreferred",
                                                    u"overallrecovery", u"overalrecovery"};
    return marks;
}

}  // namespace varonite
