#include "geochem/pearce_granite.h"

#include "core/sample.h"

#include <cmath>

namespace varonite {

namespace {

std::optional<double> positive_sum(std::optional<double> first, std::optional<double> second)
{
    if (!first || !second) return std::nullopt;
    if (!std::isfinite(*first) || !std::isfinite(*second)) return std::nullopt;
    if (*first <= 0.0 || *second <= 0.0) return std::nullopt;
    const double sum = *first + *second;
    if (!std::isfinite(sum) || !(sum > 0.0)) return std::nullopt;
    return sum;
}

}  // namespace

std::optional<double> pearce_granite_variable_value(const Sample& sample, const QString& variable)
{
    // Only the elements the variable is formed from are looked up.
    static const QString elements[] = {"Rb", "Y", "Nb", "Yb", "Ta"};
    std::optional<double> taken;
    bool matched = false;
    for (int i = 0; i < 5 && !matched; ++i)
        if (variable == elements[i]) {
            taken = sample.value(elements[i]);
            matched = true;
        }
    if (!matched) {
        if (variable == QStringLiteral("Y + Nb"))
            taken = positive_sum(sample.value(elements[1]), sample.value(elements[2]));
        else if (variable == QStringLiteral("Yb + Ta"))
            taken = positive_sum(sample.value(elements[3]), sample.value(elements[4]));
    }
    if (!taken || !std::isfinite(*taken) || !(*taken > 0.0)) return std::nullopt;
    return taken;
}

QStringList pearce_granite_variable_sources(const QString& variable)
{
    if (variable == QStringLiteral("Y + Nb")) return {"Y", "Nb"};
    if (variable == QStringLiteral("Yb + Ta")) return {"Yb", "Ta"};
    return {variable};
}

}  // namespace varonite
