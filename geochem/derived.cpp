#include "geochem/derived.h"

#include "core/sample.h"

#include <cmath>

namespace varonite {

std::optional<double> total_alkalis(const Sample& sample)
{
    const auto na2o = sample.value(QStringLiteral("Na2O"));
    const auto k2o = sample.value(QStringLiteral("K2O"));
    if (!na2o || !k2o) return std::nullopt;
    const double sum = *na2o + *k2o;
    if (!std::isfinite(sum)) return std::nullopt;
    return sum;
}

}  // namespace varonite
