#pragma once
// Total alkalis of one sample.

#include <QString>

#include <optional>

namespace varonite {

struct Sample;

// The variable name under which total alkalis appear.
inline const QString TOTAL_ALKALIS = QStringLiteral("Na2O + K2O");

// Na2O + K2O when both are present and the sum is finite; zero and negative totals
// are valid results.
std::optional<double> total_alkalis(const Sample& sample);
// The same sum of values already read.
std::optional<double> total_alkalis(std::optional<double> na2o, std::optional<double> k2o);

}  // namespace varonite
