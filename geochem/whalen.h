#pragma once
// Variables of the A-type granite diagrams of Whalen et al. (1987). Every value
// given is finite and strictly positive (the diagrams have logarithmic axes).

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;

// Oxide -> molecular weight: Na2O, K2O, Al2O3.
const std::vector<std::pair<QString, double>>& whalen_molecular_weights();
inline constexpr double WHALEN_AL_FACTOR = 0.52913;

std::optional<double> whalen_variable_value(const Sample& sample, const QString& variable);
// whalen_variable_value of each sample, NaN where it gives none: the same numbers, with
// the variable's formula chosen once and each stored value found by position guess.
std::vector<double> whalen_variable_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable);
QStringList whalen_variable_sources(const QString& variable);

}  // namespace varonite
