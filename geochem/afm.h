#pragma once
// The corner values of the AFM ternary diagram (A = Na2O + K2O, F = total iron as FeO,
// M = MgO), why a sample cannot be placed on it, and counts over a set of samples.
// Components are returned raw; callers close them to 100.

#include "core/sample.h"
#include "geochem/major_oxides.h"
#include "geochem/total_iron.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varonite {

struct AfmComponents {
    double a = 0.0;
    double f = 0.0;
    double m = 0.0;
    // Where F came from, as total_iron_source_name gives it ("FeOT", "Fe2O3T",
    // "FeO + Fe2O3", "FeO" or "Fe2O3 fallback").
    QString iron_source;
    bool operator==(const AfmComponents&) const = default;
};

struct AfmOmissionSummary {
    int total_omitted = 0;
    int missing_mgo = 0;
    int missing_iron = 0;
    int missing_alkalis = 0;
    int nonpositive_total = 0;
    int negative_component = 0;
    int valid_afm_samples = 0;
    int plotted_subalkaline_samples = 0;
    int omitted_alkaline_samples = 0;
    int omitted_unclassified_alkalinity_samples = 0;
    int missing_sio2 = 0;
    int missing_alkalinity_alkalis = 0;
    int outside_irvine_baragar_range = 0;
    bool operator==(const AfmOmissionSummary&) const = default;
};

// A stored "Na2O + K2O" wins over the sum of the two oxides.
std::optional<double> afm_total_alkalis(const Sample& sample);

// afm_components and afm_omission_reasons over samples read one after another: each
// value is looked for where the sample before held it (ChemistryValueReader), as a
// render reads a million samples. The same answers as the functions below.
class AfmComponentReader {
public:
    AfmComponentReader();
    std::optional<AfmComponents> components(const Sample& sample);
    QStringList omission_reasons(const Sample& sample);

private:
    std::optional<double> value(const Sample& sample, const QString& key);

    ChemistryValueReader _total_alkalis, _na2o, _k2o, _mgo;
    IronReaders _iron;
};

// No value when a component is missing or negative, or when A + F + M <= 0.
std::optional<AfmComponents> afm_components(const Sample& sample);
// Codes in order: "missing_alkalis", "missing_iron", "missing_mgo"; otherwise at most
// one of "negative_component" and "nonpositive_total". Empty when plottable.
QStringList afm_omission_reasons(const Sample& sample);
std::optional<QString> afm_omission_warning(const Sample& sample);
// The same, for the reasons afm_omission_reasons gave the sample.
std::optional<QString> afm_omission_warning(const Sample& sample, const QStringList& reasons);
QString omission_reason_label(const QString& reason);

AfmOmissionSummary summarize_afm_omissions(const std::vector<const Sample*>& samples);
AfmOmissionSummary summarize_afm_omissions(const std::vector<SamplePtr>& samples);
AfmOmissionSummary summarize_afm_omissions_with_alkalinity_filter(const std::vector<const Sample*>& samples);
AfmOmissionSummary summarize_afm_omissions_with_alkalinity_filter(const std::vector<SamplePtr>& samples);

}  // namespace varonite
