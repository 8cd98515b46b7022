#pragma once
// Major-ion water chemistry: one water sample's ions read from its chemistry columns,
// converted to milliequivalents per litre, combined into the Stiff and Piper groups,
// with cation and anion totals and the charge-balance error. Only potassium, carbonate
// and fluoride may count as zero when absent; a missing required ion leaves the sample
// out with a warning that says which one.

#include "core/ordered_map.h"
#include "core/water_ions.h"
#include "core/sample.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

inline const QString STIFF_CONVENTIONAL = QStringLiteral("conventional");
inline const QString STIFF_USGS_ALTERNATIVE = QStringLiteral("usgs_alternative");
inline const QString STIFF_UNIT_MG_L = QStringLiteral("mg/L");
inline const QString STIFF_UNIT_MEQ_L = QStringLiteral("meq/L");
inline const QString STIFF_CARBONATE_SPECIES = QStringLiteral("species");
inline const QString STIFF_ALKALINITY_AS_CACO3 = QStringLiteral("alkalinity_as_caco3");
inline constexpr int MAX_STIFF_PANELS = 12;

// The nine species keys in their fixed order: "Na", "K", "Ca", "Mg", "Cl", "SO4",
// "HCO3", "CO3", "F". They also key the pages' column selectors.
const QStringList& water_ion_keys();

// Molar masses in g/mol of the nine species and of "CaCO3", and the ionic charge
// magnitudes of the nine species: molar_mass_table() and ion_charge_table() of
// core/water_ions.h, which the import shares.
#define MOLAR_MASS (::varonite::molar_mass_table())
#define ION_CHARGE (::varonite::ion_charge_table())

// How a water sample's ions are read: the unit, the carbonate mode, the column that
// holds each of the nine species and the two switches. The Stiff and Piper
// configurations both carry these fields, and the table's context columns read them.
struct WaterIonInputs {
    QString input_unit = STIFF_UNIT_MG_L;
    QString carbonate_mode = STIFF_CARBONATE_SPECIES;
    QString sodium_column = QStringLiteral("Na");
    QString potassium_column = QStringLiteral("K");
    QString calcium_column = QStringLiteral("Ca");
    QString magnesium_column = QStringLiteral("Mg");
    QString chloride_column = QStringLiteral("Cl");
    QString sulfate_column = QStringLiteral("SO4");
    QString bicarbonate_column = QStringLiteral("HCO3");
    QString carbonate_column = QStringLiteral("CO3");
    QString fluoride_column = QStringLiteral("F-");
    bool include_fluoride = false;
    bool optional_missing_as_zero = true;

    bool operator==(const WaterIonInputs&) const = default;
};

// The variable of sodium and potassium given as one figure ("Na + K", "KNa" of a brine
// database or an older water analysis), read as sodium: a sample whose sodium column
// gives no value and that holds this figure takes it as its sodium, with potassium at 0,
// so that its Na + K is that figure.
inline const QString SODIUM_PLUS_POTASSIUM = QStringLiteral("Na+K");

// One ion column of WaterIonInputs: the species it holds (a key of water_ion_keys()),
// the key the configurations are stored under and the member that names the column.
struct WaterIonColumn {
    QString species;
    const char* field;
    QString WaterIonInputs::*member;
};
// The nine in the order of water_ion_keys().
const std::array<WaterIonColumn, 9>& water_ion_columns();
// (species, configured column) for the nine species, in that order.
std::vector<std::pair<QString, QString>> water_ion_column_map(const WaterIonInputs& inputs);

// The stored order of the fields is the configuration table's, not this layout's.
struct StiffConfig : WaterIonInputs {
    QString variant = STIFF_CONVENTIONAL;
    int panel_columns = 3;
    int max_panels = 9;
    QStringList selected_sample_ids;
    bool auto_scale = true;
    double scale_max = 10.0;
    bool preserve_layout_scale_when_hiding = true;
    double charge_balance_warning_percent = 10.0;
    OrderedMap<QString, QString> sample_fill_colors;
    OrderedMap<QString, double> sample_fill_opacities;

    bool operator==(const StiffConfig&) const = default;
};

// One resolved sample, in meq/L (the error in percent).
struct StiffAnalysis {
    QString sample_id;
    QString sample_name;
    double na_k = 0.0;
    double calcium = 0.0;
    double magnesium = 0.0;
    double chloride = 0.0;
    double bicarbonate_carbonate = 0.0;
    double sulfate = 0.0;
    double cation_total = 0.0;
    double anion_total = 0.0;
    double charge_balance_error_percent = 0.0;

    // The largest of the six plotted terms; the totals take no part.
    double maximum_component() const;

    bool operator==(const StiffAnalysis&) const = default;
};

// Either the analysis or the warning that leaves the sample out, never both.
using StiffAnalysisResult = std::pair<std::optional<StiffAnalysis>, std::optional<QString>>;

// value × charge ÷ molar mass; MissingKeyError for a key outside the nine species.
double mg_l_to_meq_l(double value, const QString& species);
// Total alkalinity in mg/L as CaCO3 to meq/L (two equivalents per mole).
double alkalinity_as_caco3_to_meq_l(double value);

StiffAnalysisResult stiff_analysis(const Sample& sample, const StiffConfig& config);

// How many of the samples take sodium and potassium given as one figure for their
// sodium (SODIUM_PLUS_POTASSIUM): the pages say so, as that figure is their Na + K.
std::size_t samples_taking_combined_sodium(const std::vector<SamplePtr>& samples, const WaterIonInputs& inputs);
// The page's words for them, or nothing where no sample does.
QString combined_sodium_note(std::size_t samples);

namespace detail {

// One sample's ion groups and totals in meq/L (the error in percent).
struct WaterIonSums {
    double na_k = 0.0;
    double calcium = 0.0;
    double magnesium = 0.0;
    double chloride = 0.0;
    double bicarbonate_carbonate = 0.0;
    double sulfate = 0.0;
    double cation_total = 0.0;
    double anion_total = 0.0;
    double charge_balance_error_percent = 0.0;
};

// What stiff_analysis computes, without the sample's id and name: the sums, or
// none with `warning` set to the reason the sample is left out.
// `diagram` names the diagram a warning says the sample was omitted from.
std::optional<WaterIonSums> water_ion_sums(const Sample& sample, const WaterIonInputs& settings, QString& warning,
                                           QStringView diagram = u"Stiff");

// water_ion_sums for many samples under one set of settings, which must outlive the
// reader (a Stiff or Piper configuration is read in place). Samples of one table
// keep their columns in one order, so each ion's column is looked for first where the
// previous sample held it; the values read are the same as Sample::value's.
class WaterIonReader {
public:
    explicit WaterIonReader(const WaterIonInputs& settings, QStringView diagram = u"Stiff")
        : _settings(settings), _diagram(diagram)
    {
    }
    std::optional<WaterIonSums> read(const Sample& sample, QString& warning);
    // The same, with the reason for leaving a sample out spelled only when `warning` is given.
    std::optional<WaterIonSums> read(const Sample& sample, QString* warning);

private:
    const WaterIonInputs& _settings;
    QStringView _diagram;  // a literal: outlives the reader
    std::array<std::size_t, 10> _positions{};
};

}  // namespace detail

// stiff_analysis for many samples under one configuration, which must outlive it.
class StiffAnalyzer {
public:
    explicit StiffAnalyzer(const StiffConfig& config);
    StiffAnalysisResult operator()(const Sample& sample);
    // The analysis alone: none exactly where operator() gives a warning, whose text is
    // not spelled here.
    std::optional<StiffAnalysis> analysis(const Sample& sample);

private:
    detail::WaterIonReader _reader;
};

// One row of a Stiff polygon: cation label and value, anion label and value.
struct StiffRow {
    QString cation_label;
    double cation_value = 0.0;
    QString anion_label;
    double anion_value = 0.0;
    bool operator==(const StiffRow&) const = default;
};

// The three rows of the polygon, top to bottom; "usgs_alternative" puts Mg/SO4
// second, every other variant Ca/HCO3 + CO3.
std::array<StiffRow, 3> stiff_row_values(const StiffAnalysis& analysis, const QString& variant,
                                         bool include_fluoride = false);

// Rounds a maximum up to 1, 2 or 5 times a power of ten; 1.0 for anything not
// finite or not positive.
double nice_stiff_scale(double maximum);

}  // namespace varonite
