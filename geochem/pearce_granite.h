#pragma once
// Variables of the granite diagrams of Pearce et al. (1984): five trace elements
// and two sums, accepting only finite, positive values.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

struct Sample;

std::optional<double> pearce_granite_variable_value(const Sample& sample, const QString& variable);
// pearce_granite_variable_value of every sample, NaN where it gives none: each element
// is read as a column, guessing from the sample before where it is stored.
std::vector<double> pearce_granite_variable_values(std::span<const std::shared_ptr<Sample>> samples,
                                                   const QString& variable);
QStringList pearce_granite_variable_sources(const QString& variable);

}  // namespace varonite
