/*
 * Turns the ion sums of one water sample into percentages of its cation and anion totals, or into
 * the sentence that says why the sample is left out. The one-off call and the reusable analyzer
 * differ only in how they get the sums from the water chemistry engine; both then pass them on,
 * with the engine's warning, to one shared function. A separate helper maps the Piper settings to
 * the engine's own configuration type.
 */
#include "geochem/piper_analysis.h"

namespace varonite {

namespace detail {

StiffConfig piper_stiff_config(const PiperConfig& config)
{
    StiffConfig stiff;
    // Assigns only the base part that both configurations share, so what StiffConfig adds keeps
    // its default.
    static_cast<WaterIonInputs&>(stiff) = config;
    // PiperConfig declares this field itself, outside the shared base, so the assignment above
    // does not carry it over.
    stiff.charge_balance_warning_percent = config.charge_balance_warning_percent;
    return stiff;
}

}  // namespace detail

namespace {

// May move the text out of warning, so a caller must not read it afterwards.
PiperAnalysisResult piper_shares(const Sample& sample, const std::optional<detail::WaterIonSums>& ions, QString& warning)
{
    if (!ions) {
        // The engine's own explanation wins; the general sentence below serves only when it left
        // none.
        if (!warning.isEmpty()) return {std::nullopt, std::move(warning)};
        return {std::nullopt, QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from Piper.")};
    }
    // The engine refuses a non-positive combined total; one side can still be zero.
    if (ions->cation_total <= 0.0 || ions->anion_total <= 0.0)
        return {std::nullopt,
                QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from Piper: non-positive ionic total.")};
    // Each side is scaled by its own total: calcium of 2 in a cation total of 8 gives 25 percent,
    // whatever the anions sum to.
    const double cation_scale = 100.0 / ions->cation_total;
    const double anion_scale = 100.0 / ions->anion_total;
    return {PiperAnalysis{
                .sample_id = sample.sample_id,
                .sample_name = sample.name,
                .calcium_percent = ions->calcium * cation_scale,
                .magnesium_percent = ions->magnesium * cation_scale,
                .sodium_potassium_percent = ions->na_k * cation_scale,
                .bicarbonate_carbonate_percent = ions->bicarbonate_carbonate * anion_scale,
                .sulfate_percent = ions->sulfate * anion_scale,
                .chloride_percent = ions->chloride * anion_scale,
                .cation_total_meq_l = ions->cation_total,
                .anion_total_meq_l = ions->anion_total,
                .charge_balance_error_percent = ions->charge_balance_error_percent,
            },
            std::nullopt};
}

}  // namespace

PiperAnalysisResult piper_analysis(const Sample& sample, const PiperConfig& config)
{
    QString warning;
    const std::optional<detail::WaterIonSums> ions = detail::water_ion_sums(sample, config, warning, u"Piper");
    return piper_shares(sample, ions, warning);
}

PiperAnalyzer::PiperAnalyzer(const PiperConfig& config) : _reader(config, u"Piper") {}

PiperAnalysisResult PiperAnalyzer::operator()(const Sample& sample)
{
    QString warning;
    const std::optional<detail::WaterIonSums> ions = _reader.read(sample, warning);
    return piper_shares(sample, ions, warning);
}

}  // namespace varonite
