#pragma once
// Nb/Yb and Th/Yb of the Pearce diagram, the reasons a sample cannot be plotted,
// its warning sentence and counts over a set of samples.

#include "core/sample.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varonite {

struct PearceRatios {
    double nb_yb = 0.0;
    double th_yb = 0.0;
    bool operator==(const PearceRatios&) const = default;
};

struct PearceOmissionSummary {
    int total_omitted = 0;
    int missing_nb = 0;
    int missing_th = 0;
    int missing_yb = 0;
    int nonpositive = 0;
    bool operator==(const PearceOmissionSummary&) const = default;
};

std::optional<PearceRatios> pearce_ratios(const Sample& sample);
// pearce_ratios of samples read one after another, each value where the sample before
// held it (ChemistryValueReader), as a render reads a million samples.
class PearceRatioReader {
public:
    PearceRatioReader();
    std::optional<PearceRatios> ratios(const Sample& sample);

private:
    ChemistryValueReader _nb, _th, _yb;
};
// "missing_nb", "missing_th", "missing_yb", then "nonpositive".
QStringList pearce_omission_reasons(const Sample& sample);
std::optional<QString> pearce_omission_warning(const Sample& sample);
PearceOmissionSummary summarize_pearce_omissions(const std::vector<const Sample*>& samples);
PearceOmissionSummary summarize_pearce_omissions(const std::vector<SamplePtr>& samples);

}  // namespace varonite
