#pragma once
// The four components of the QAPF classification of plutonic rocks (Q quartz,
// A alkali feldspar, P plagioclase, F feldspathoid) read from a sample's modal
// mineralogy, why a sample cannot be placed, and counts over a sample list.

#include "core/sample.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace varonite {

struct QapComponents {
    double q = 0.0;
    double a = 0.0;
    double p = 0.0;
    double f = 0.0;
    // Percentages of q + a + p + f in the order Q, A, P, F; zeros for a zero total.
    std::array<double, 4> normalized_percent() const;
    bool operator==(const QapComponents&) const = default;
};

struct QapOmissionSummary {
    int total_omitted = 0;
    int missing_q = 0;
    int missing_a = 0;
    int missing_p = 0;
    int negative_component = 0;
    int nonpositive_total = 0;
    int q_and_f_positive = 0;
    bool operator==(const QapOmissionSummary&) const = default;
};

// No value when Q, A or P is missing, a component is negative, Q and F are both
// positive (quartz and feldspathoid exclude each other) or the total is zero.
std::optional<QapComponents> qap_components(const Sample& sample);
// Empty when placeable; otherwise "missing_q", "missing_a", "missing_p" (in that
// order, any of them) or exactly one of "negative_component", "q_and_f_positive",
// "nonpositive_total".
QStringList qap_omission_reasons(const Sample& sample);
QString qap_omission_reason_label(const QString& reason);
std::optional<QString> qap_omission_warning(const Sample& sample);
QapOmissionSummary summarize_qap_omissions(const std::vector<const Sample*>& samples);
QapOmissionSummary summarize_qap_omissions(const std::vector<SamplePtr>& samples);

}  // namespace varonite
