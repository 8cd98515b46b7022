#include "geochem/pearce_granite.h"

#include "core/sample.h"
#include "platform/thread_parts.h"

#include <cmath>
#include <limits>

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

// Only the elements the variable is formed from are looked up.
const QString& element(int i)
{
    static const QString elements[] = {"Rb", "Y", "Nb", "Yb", "Ta"};
    return elements[i];
}

// Fewer samples than this a stretch: threads would not pay for themselves.
constexpr std::size_t kSamplesPerStretch = 8192;

std::optional<double> usable(std::optional<double> taken)
{
    if (!taken || !std::isfinite(*taken) || !(*taken > 0.0)) return std::nullopt;
    return taken;
}

}  // namespace

std::optional<double> pearce_granite_variable_value(const Sample& sample, const QString& variable)
{
    for (int i = 0; i < 5; ++i)
        if (variable == element(i)) return usable(sample.value(element(i)));
    if (variable == QStringLiteral("Y + Nb")) return usable(positive_sum(sample.value(element(1)), sample.value(element(2))));
    if (variable == QStringLiteral("Yb + Ta")) return usable(positive_sum(sample.value(element(3)), sample.value(element(4))));
    return std::nullopt;
}

std::vector<double> pearce_granite_variable_values(std::span<const std::shared_ptr<Sample>> samples,
                                                   const QString& variable)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    values.reserve(samples.size());
    // The element, or the two elements of a sum, that the variable reads.
    int first = -1, second = -1;
    for (int i = 0; i < 5; ++i)
        if (variable == element(i)) first = i;
    if (variable == QStringLiteral("Y + Nb")) first = 1, second = 2;
    if (variable == QStringLiteral("Yb + Ta")) first = 3, second = 4;
    if (first < 0) {
        values.assign(samples.size(), none);
        return values;
    }
    // A million samples are read in stretches side by side, each with readers of its
    // own (a reader keeps where it found the last value).
    values.resize(samples.size());
    run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         ChemistryValueReader read_first(element(first));
                         ChemistryValueReader read_second(element(second < 0 ? first : second));
                         for (std::size_t i = begin; i < end; ++i) {
                             const Sample& sample = *samples[i];
                             const std::optional<double> taken =
                                 second < 0 ? usable(read_first.value(sample))
                                            : usable(positive_sum(read_first.value(sample), read_second.value(sample)));
                             values[i] = taken.value_or(none);
                         }
                     });
    return values;
}

QStringList pearce_granite_variable_sources(const QString& variable)
{
    if (variable == QStringLiteral("Y + Nb")) return {"Y", "Nb"};
    if (variable == QStringLiteral("Yb + Ta")) return {"Yb", "Ta"};
    return {variable};
}

}  // namespace varonite
