#pragma once
// Variables of the granite diagrams of Pearce et al. (1984): five trace elements
// and two sums, accepting only finite, positive values.

#include <QString>
#include <QStringList>

#include <optional>

namespace varonite {

struct Sample;

std::optional<double> pearce_granite_variable_value(const Sample& sample, const QString& variable);
QStringList pearce_granite_variable_sources(const QString& variable);

}  // namespace varonite
