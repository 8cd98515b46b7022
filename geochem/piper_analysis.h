#pragma once
// A water sample placed on the Piper diagram: the cation and anion groups as shares
// of their side's total in meq/L, resolved by the water chemistry engine so that the
// Piper and Stiff diagrams and the table columns agree on every sample.

#include "geochem/water_chemistry.h"

#include <array>
#include <optional>
#include <utility>

namespace varonite {

// The ion inputs are the Stiff configuration's; the stored order of the fields is the
// configuration table's.
struct PiperConfig : WaterIonInputs {
    // Read by the renderer only.
    bool show_projection_lines = false;
    bool show_dominance_guides = true;
    bool show_grid = true;
    bool show_charge_balance_in_tooltip = true;
    double charge_balance_warning_percent = 10.0;

    bool operator==(const PiperConfig&) const = default;
};

struct PiperAnalysis {
    QString sample_id;
    QString sample_name;
    double calcium_percent = 0.0;
    double magnesium_percent = 0.0;
    double sodium_potassium_percent = 0.0;
    double bicarbonate_carbonate_percent = 0.0;
    double sulfate_percent = 0.0;
    double chloride_percent = 0.0;
    double cation_total_meq_l = 0.0;
    double anion_total_meq_l = 0.0;
    double charge_balance_error_percent = 0.0;

    // In the order of the triangle corners.
    std::array<double, 3> cation_percentages() const
    {
        return {calcium_percent, magnesium_percent, sodium_potassium_percent};
    }
    std::array<double, 3> anion_percentages() const
    {
        return {bicarbonate_carbonate_percent, sulfate_percent, chloride_percent};
    }

    bool operator==(const PiperAnalysis&) const = default;
};

using PiperAnalysisResult = std::pair<std::optional<PiperAnalysis>, std::optional<QString>>;

// Either the analysis or the warning that leaves the sample out, never both.
PiperAnalysisResult piper_analysis(const Sample& sample, const PiperConfig& config);

// piper_analysis for many samples under one configuration, which must outlive it:
// the engine settings are taken once and the ion columns are found faster.
class PiperAnalyzer {
public:
    explicit PiperAnalyzer(const PiperConfig& config);
    PiperAnalysisResult operator()(const Sample& sample);

private:
    detail::WaterIonReader _reader;
};

namespace detail {
// The engine settings the analysis runs under: the shared fields copied, the rest at
// their defaults.
StiffConfig piper_stiff_config(const PiperConfig& config);
}  // namespace detail

}  // namespace varonite
