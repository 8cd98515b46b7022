#include "geochem/whalen.h"

#include "core/sample.h"
#include "geochem/major_oxides.h"

#include <cmath>

namespace varonite {

using Opt = std::optional<double>;

const std::vector<std::pair<QString, double>>& whalen_molecular_weights()
{
    static const std::vector<std::pair<QString, double>> weights = {
        {QStringLiteral("Na2O"), 61.97894}, {QStringLiteral("K2O"), 94.196}, {QStringLiteral("Al2O3"), 101.96128}};
    return weights;
}

namespace {

Opt sum(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return *first + *second;
}

Opt ratio(Opt numerator, Opt denominator)
{
    if (!numerator || !denominator || *denominator <= 0.0) return std::nullopt;
    return *numerator / *denominator;
}

Opt value_of(const Sample& sample, const QString& variable)
{
    static const QString trace[] = {"Zr", "Nb", "Ce", "Y", "Zn", "Ga"};
    Opt t[6];
    for (int i = 0; i < 6; ++i) t[i] = sample.value(trace[i]);
    const Opt al2o3 = major_oxide_value(sample, QStringLiteral("Al2O3"));
    const Opt feot = major_oxide_value(sample, QStringLiteral("FeO(t)"));
    const Opt mgo = major_oxide_value(sample, QStringLiteral("MgO"));
    const Opt cao = major_oxide_value(sample, QStringLiteral("CaO"));
    const Opt na2o = major_oxide_value(sample, QStringLiteral("Na2O"));
    const Opt k2o = major_oxide_value(sample, QStringLiteral("K2O"));

    for (int i = 0; i < 6; ++i)
        if (variable == trace[i]) return t[i];
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) {
        if (!t[0] || !t[1] || !t[2] || !t[3]) return std::nullopt;
        return 0.0 + *t[0] + *t[1] + *t[2] + *t[3];
    }
    if (variable == QStringLiteral("FeO(t)/MgO")) return ratio(feot, mgo);
    if (variable == QStringLiteral("(Na2O + K2O)/CaO")) return ratio(sum(na2o, k2o), cao);
    if (variable == QStringLiteral("Na2O + K2O")) return sum(na2o, k2o);
    if (variable == QStringLiteral("K2O/MgO")) return ratio(k2o, mgo);
    if (variable == QStringLiteral("10000 Ga/Al")) {
        // No factor of 10000 is applied: the diagram's reference line sits at 2.6.
        const Opt denominator = al2o3 ? Opt(*al2o3 * WHALEN_AL_FACTOR) : std::nullopt;
        return ratio(t[5], denominator);
    }
    if (variable == QStringLiteral("Agpaitic index")) {
        if (!na2o || !k2o || !al2o3) return std::nullopt;
        const auto& w = whalen_molecular_weights();
        const double numerator = *na2o / w[0].second + *k2o / w[1].second;
        const double denominator = *al2o3 / w[2].second;
        return ratio(numerator, denominator);
    }
    return major_oxide_value(sample, variable);
}

}  // namespace

std::optional<double> whalen_variable_value(const Sample& sample, const QString& variable)
{
    const Opt value = value_of(sample, variable);
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
}

QStringList whalen_variable_sources(const QString& variable)
{
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) return {"Zr", "Nb", "Ce", "Y"};
    if (variable == QStringLiteral("FeO(t)/MgO")) return {"FeO", "Fe2O3", "MgO"};
    if (variable == QStringLiteral("(Na2O + K2O)/CaO")) return {"Na2O", "K2O", "CaO"};
    if (variable == QStringLiteral("Na2O + K2O")) return {"Na2O", "K2O"};
    if (variable == QStringLiteral("K2O/MgO")) return {"K2O", "MgO"};
    if (variable == QStringLiteral("10000 Ga/Al")) return {"Ga", "Al2O3"};
    if (variable == QStringLiteral("Agpaitic index")) return {"Na2O", "K2O", "Al2O3"};
    return {variable};
}

}  // namespace varonite
