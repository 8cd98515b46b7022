#include "geochem/frost.h"

#include "core/sample.h"
#include "geochem/afm.h"

#include <cmath>

namespace varonite {

using Opt = std::optional<double>;

const std::vector<std::pair<QString, double>>& frost_molecular_weights()
{
    static const std::vector<std::pair<QString, double>> weights = {
        {QStringLiteral("Al2O3"), 101.96128}, {QStringLiteral("CaO"), 56.0774}, {QStringLiteral("Na2O"), 61.97894},
        {QStringLiteral("K2O"), 94.196},      {QStringLiteral("P2O5"), 141.94452},
    };
    return weights;
}

namespace {

double weight_of(const QString& oxide)
{
    for (const auto& [name, weight] : frost_molecular_weights())
        if (name == oxide) return weight;
    return std::nan("");
}

Opt finite(Opt value)
{
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

Opt sum(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return finite(*first + *second);
}

Opt difference(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return finite(*first - *second);
}

Opt ratio(Opt numerator, Opt denominator)
{
    if (!numerator || !denominator || *denominator == 0.0) return std::nullopt;
    return finite(*numerator / *denominator);
}

Opt cation(const Sample& sample, const QString& oxide, double atoms, bool missing_as_zero = false)
{
    Opt value = sample.value(oxide);
    if (!value && missing_as_zero) value = 0.0;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return atoms * *value / weight_of(oxide);
}

Opt ferrous_iron(const Sample& sample) { return finite(sample.value(QStringLiteral("FeO"))); }

Opt total_iron_as_feo(const Sample& sample)
{
    const Opt feo = sample.value(QStringLiteral("FeO"));
    const Opt fe2o3 = sample.value(QStringLiteral("Fe2O3"));
    if (!feo && !fe2o3) return std::nullopt;
    return feo.value_or(0.0) + FE2O3_TO_FEO * fe2o3.value_or(0.0);
}

}  // namespace

std::optional<double> frost_variable_value(const Sample& sample, const QString& variable, const FrostOptions& options)
{
    if (variable == QStringLiteral("SiO2")) return finite(sample.value(QStringLiteral("SiO2")));
    if (variable == QStringLiteral("Fe-number")) {
        const Opt iron = options.iron_mode == FROST_IRON_FERROUS ? ferrous_iron(sample) : total_iron_as_feo(sample);
        return ratio(iron, sum(iron, sample.value(QStringLiteral("MgO"))));
    }
    if (variable == QStringLiteral("MALI"))
        return difference(sum(sample.value(QStringLiteral("Na2O")), sample.value(QStringLiteral("K2O"))),
                          sample.value(QStringLiteral("CaO")));
    if (variable == QStringLiteral("FSSI")) {
        // Formed from the normative minerals the sample holds; the alumina oxides play
        // no part in it.
        const Opt q = sample.value(QStringLiteral("Q"));
        const Opt lc = sample.value(QStringLiteral("Lc"));
        const Opt ne = sample.value(QStringLiteral("Ne"));
        const Opt kp = sample.value(QStringLiteral("Kp"));
        for (const Opt& v : {q, lc, ne, kp})
            if (!v || !std::isfinite(*v) || *v < 0.0) return std::nullopt;
        const double s = *ne + *kp;
        const double t = 2.0 * s;
        const double u = *lc + t;
        const double v = *q - u;
        return finite(v / 100.0);
    }
    const bool alumina = variable == QStringLiteral("ASI") || variable == QStringLiteral("A/NK") ||
                         variable == QStringLiteral("AI");
    if (!alumina) return finite(sample.value(variable));

    const Opt al = cation(sample, QStringLiteral("Al2O3"), 2.0);
    const Opt na = cation(sample, QStringLiteral("Na2O"), 2.0);
    const Opt k = cation(sample, QStringLiteral("K2O"), 2.0);
    if (!al || !na || !k) return std::nullopt;
    if (variable == QStringLiteral("ASI")) {
        const Opt ca = cation(sample, QStringLiteral("CaO"), 1.0);
        const Opt p = cation(sample, QStringLiteral("P2O5"), 2.0, options.missing_p2o5_as_zero);
        if (!ca || !p) return std::nullopt;
        const double t = 1.67 * *p;
        const double u = *ca - t;
        const double v = 2.0 * u;
        const double w = v + *na;
        const double d = w + *k;
        return ratio(al, d);
    }
    if (variable == QStringLiteral("A/NK")) return ratio(al, *na + *k);
    return finite(*al - (*na + *k));
}

QStringList frost_variable_sources(const QString& variable, const QString& iron_mode)
{
    if (variable == QStringLiteral("Fe-number")) {
        if (iron_mode == FROST_IRON_FERROUS) return {QStringLiteral("FeO"), QStringLiteral("MgO")};
        return {QStringLiteral("FeO"), QStringLiteral("Fe2O3"), QStringLiteral("MgO")};
    }
    if (variable == QStringLiteral("MALI")) return {"Na2O", "K2O", "CaO"};
    if (variable == QStringLiteral("ASI")) return {"Al2O3", "CaO", "Na2O", "K2O", "P2O5"};
    if (variable == QStringLiteral("A/NK") || variable == QStringLiteral("AI")) return {"Al2O3", "Na2O", "K2O"};
    if (variable == QStringLiteral("FSSI")) return {"Q", "Lc", "Ne", "Kp"};
    return {variable};
}

std::optional<std::vector<std::pair<QString, double>>> frost_cation_proportions(const Sample& sample,
                                                                                bool missing_p2o5_as_zero)
{
    const Opt al2o3 = sample.value(QStringLiteral("Al2O3"));
    const Opt cao = sample.value(QStringLiteral("CaO"));
    const Opt na2o = sample.value(QStringLiteral("Na2O"));
    const Opt k2o = sample.value(QStringLiteral("K2O"));
    Opt p2o5 = sample.value(QStringLiteral("P2O5"));
    if (!p2o5 && missing_p2o5_as_zero) p2o5 = 0.0;
    for (const Opt& v : {al2o3, cao, na2o, k2o, p2o5})
        if (!v || !std::isfinite(*v)) return std::nullopt;
    const auto& w = frost_molecular_weights();
    return std::vector<std::pair<QString, double>>{
        {QStringLiteral("Al"), 2.0 * *al2o3 / w[0].second}, {QStringLiteral("Ca"), *cao / w[1].second},
        {QStringLiteral("Na"), 2.0 * *na2o / w[2].second},  {QStringLiteral("K"), 2.0 * *k2o / w[3].second},
        {QStringLiteral("P"), 2.0 * *p2o5 / w[4].second},
    };
}

}  // namespace varonite
