/*
 * Adds the two alkali oxides only when both are there, so a missing one is never taken as zero,
 * and a sum that overflows gives no value.
 */
#include "geochem/derived.h"

#include "core/sample.h"

#include <cmath>

namespace varonite {

std::optional<double> total_alkalis(const Sample& sample)
{
    return total_alkalis(sample.value(QStringLiteral("Na2O")), sample.value(QStringLiteral("K2O")));
}

std::optional<double> total_alkalis(std::optional<double> na2o, std::optional<double> k2o)
{
    if (!na2o || !k2o) return std::nullopt;
    const double sum = *na2o + *k2o;
    if (!std::isfinite(sum)) return std::nullopt;
    return sum;
}

}  // namespace varonite
