#pragma once
// Subalkaline / alkaline classification by the Irvine and Baragar (1971) line on
// the TAS diagram.

#include <QString>

#include <optional>

namespace varonite {

struct Sample;

enum class AlkalinityClass { SUBALKALINE, ALKALINE, UNCLASSIFIED };
QString to_text(AlkalinityClass value);

struct AlkalinityClassification {
    AlkalinityClass classification = AlkalinityClass::UNCLASSIFIED;
    QString reason;  // "", "missing_sio2", "missing_alkalis" or "outside_line_range"
    std::optional<double> sio2;
    std::optional<double> total_alkalis;
    std::optional<double> boundary_total_alkalis;
    bool operator==(const AlkalinityClassification&) const = default;
};

// Na2O + K2O of the line at `sio2`; no value outside the stored SiO2 range (never
// extrapolated) and for a non-finite SiO2.
std::optional<double> irvine_baragar_boundary_total_alkalis(double sio2);

// A stored "Na2O + K2O" total wins over the sum of the two oxides. A sample exactly
// on the line is subalkaline.
AlkalinityClassification classify_alkalinity_irvine_baragar(const Sample& sample);

}  // namespace varonite
