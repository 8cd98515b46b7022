#include "geochem/water_chemistry.h"

#include "core/errors.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace varonite {

const QStringList& water_ion_keys()
{
    static const QStringList keys = {"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "F"};
    return keys;
}

const std::array<WaterIonColumn, 9>& water_ion_columns()
{
    static const std::array<WaterIonColumn, 9> columns = {{
        {QStringLiteral("Na"), "sodium_column", &WaterIonInputs::sodium_column},
        {QStringLiteral("K"), "potassium_column", &WaterIonInputs::potassium_column},
        {QStringLiteral("Ca"), "calcium_column", &WaterIonInputs::calcium_column},
        {QStringLiteral("Mg"), "magnesium_column", &WaterIonInputs::magnesium_column},
        {QStringLiteral("Cl"), "chloride_column", &WaterIonInputs::chloride_column},
        {QStringLiteral("SO4"), "sulfate_column", &WaterIonInputs::sulfate_column},
        {QStringLiteral("HCO3"), "bicarbonate_column", &WaterIonInputs::bicarbonate_column},
        {QStringLiteral("CO3"), "carbonate_column", &WaterIonInputs::carbonate_column},
        {QStringLiteral("F"), "fluoride_column", &WaterIonInputs::fluoride_column},
    }};
    return columns;
}

std::vector<std::pair<QString, QString>> water_ion_column_map(const WaterIonInputs& inputs)
{
    std::vector<std::pair<QString, QString>> map;
    map.reserve(water_ion_columns().size());
    for (const WaterIonColumn& column : water_ion_columns()) map.emplace_back(column.species, inputs.*column.member);
    return map;
}

double mg_l_to_meq_l(double value, const QString& species)
{
    const auto charge = ION_CHARGE.find(species);
    const auto mass = MOLAR_MASS.find(species);
    if (charge == ION_CHARGE.end() || mass == MOLAR_MASS.end())
        throw MissingKeyError(QStringLiteral("Unknown ion species: ") + species);
    return value * static_cast<double>(charge->second) / mass->second;
}

double alkalinity_as_caco3_to_meq_l(double value)
{
    static const double caco3 = MOLAR_MASS.at(QStringLiteral("CaCO3"));
    return value * 2.0 / caco3;
}

double StiffAnalysis::maximum_component() const
{
    return std::max({na_k, calcium, magnesium, chloride, bicarbonate_carbonate, sulfate});
}

namespace {

QString omitted(const Sample& sample, QStringView diagram, const QString& reason)
{
    return QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from ") + diagram.toString() + QStringLiteral(": ") +
           reason;
}

QString missing(const Sample& sample, QStringView diagram, const QString& label, const QString& column)
{
    return omitted(sample, diagram, QStringLiteral("missing ") + label + QStringLiteral(" (") + column + QStringLiteral(")."));
}

QString negative(const Sample& sample, QStringView diagram, const QString& key, const QString& column)
{
    return omitted(sample, diagram, QStringLiteral("negative ") + key + QStringLiteral(" (") + column + QStringLiteral(")."));
}

}  // namespace

namespace {

// The species keys as texts made once: warnings name them on every omitted sample.
struct Species {
    QString key;
    double charge;
    double mass;
};

const Species& species(const char* key)
{
    static const auto table = [] {
        std::vector<std::pair<QByteArray, Species>> t;
        for (const QString& k : water_ion_keys())
            t.push_back({k.toLatin1(), Species{k, static_cast<double>(ION_CHARGE.at(k)), MOLAR_MASS.at(k)}});
        return t;
    }();
    for (const auto& [name, s] : table)
        if (name == key) return s;
    throw MissingKeyError(QStringLiteral("Unknown ion species: ") + QString::fromLatin1(key));
}

// value × charge ÷ mass, in that order, as mg_l_to_meq_l computes it.
double to_meq(double value, const Species& s) { return value * s.charge / s.mass; }

// Whether a sample's bicarbonate is one the import converted from alkalinity given as
// CaCO3: the import keeps the figure as its file wrote it under the file's header, beside
// the value it read, and that figure is the value's CaCO3 (2 HCO3 for each CaCO3).
// Read as alkalinity as CaCO3 it would be converted a second time.
bool bicarbonate_read_from_caco3(const Sample& sample, double bicarbonate)
{
    if (sample.extra_values.empty() || !(bicarbonate > 0.0)) return false;
    static const double per_caco3 = 2.0 * MOLAR_MASS.at(QStringLiteral("HCO3")) / MOLAR_MASS.at(QStringLiteral("CaCO3"));
    for (const auto& [header, text] : sample.extra_values) {
        bool ok = false;
        const double figure = QStringView(text).trimmed().toDouble(&ok);
        if (ok && std::abs(figure * per_caco3 - bicarbonate) <= 1e-9 * bicarbonate) return true;
    }
    return false;
}

// The header under which the import kept a figure it converted from meq/L or mmol/L
// into this ion's value in mg/L, or from µeq/L (a water's acid-neutralising capacity
// read as its alkalinity); empty when the sample shows none.
QString header_converted_from_meq(const Sample& sample, double value, const Species& ion)
{
    if (sample.extra_values.empty() || !(value > 0.0)) return {};
    const double per_meq = ion.mass / ion.charge;
    const auto near = [value](double converted) { return std::abs(converted - value) <= 1e-9 * value; };
    for (const auto& [header, text] : sample.extra_values) {
        bool ok = false;
        const double figure = QStringView(text).trimmed().toDouble(&ok);
        if (ok && figure != value
            && (near(figure * per_meq) || near(figure * ion.mass) || near(figure * per_meq / 1000.0)))
            return header;
    }
    return {};
}

}  // namespace

namespace detail {

namespace {

// The engine itself. `value_of(slot, column)` reads a column as Sample::value does,
// giving NaN where that gives none (a plain number keeps the hot loop free of
// optional copies); the slots number the required ions 0-5 and the optional ones 6-8.
// `warning`, when given, receives the reason a sample is left out; without it the
// reason is not spelled (a caller that only sorts samples saves a text per sample).
template <class Lookup>
std::optional<WaterIonSums> read_ion_sums(const Sample& sample, const WaterIonInputs& config, QStringView diagram,
                                          QString* warning, Lookup&& value_of)
{
    static const Species& na_s = species("Na");
    static const Species& k_s = species("K");
    static const Species& ca_s = species("Ca");
    static const Species& mg_s = species("Mg");
    static const Species& cl_s = species("Cl");
    static const Species& so4_s = species("SO4");
    static const Species& hco3_s = species("HCO3");
    static const Species& co3_s = species("CO3");
    static const Species& f_s = species("F");
    static const QString alkalinity_label = QStringLiteral("alkalinity");

    const bool alkalinity = config.carbonate_mode == STIFF_ALKALINITY_AS_CACO3;

    struct Required {
        const Species& species;
        const QString& column;
    };
    const Required required[] = {
        {na_s, config.sodium_column},   {ca_s, config.calcium_column},  {mg_s, config.magnesium_column},
        {cl_s, config.chloride_column}, {so4_s, config.sulfate_column}, {hco3_s, config.bicarbonate_column},
    };
    double na = 0, ca = 0, mg = 0, cl = 0, so4 = 0, hco3 = 0;
    double* const required_values[] = {&na, &ca, &mg, &cl, &so4, &hco3};
    // Sodium and potassium given as one figure stand for the sodium a sample lacks.
    bool combined_sodium = config.sodium_column == SODIUM_PLUS_POTASSIUM;
    for (std::size_t i = 0; i < std::size(required); ++i) {
        const QString& key = required[i].species.key;
        const QString* column = &required[i].column;
        double value = value_of(i, *column);
        if (i == 0 && !std::isfinite(value) && !combined_sodium) {
            if (const double both = value_of(9, SODIUM_PLUS_POTASSIUM); std::isfinite(both)) {
                value = both;
                column = &SODIUM_PLUS_POTASSIUM;
                combined_sodium = true;
            }
        }
        if (!std::isfinite(value)) {
            const QString& label = (alkalinity && &required[i].species == &hco3_s) ? alkalinity_label : key;
            if (warning) *warning = missing(sample, diagram, label, *column);
            return std::nullopt;
        }
        if (value < 0.0) {
            if (warning) *warning = negative(sample, diagram, key, *column);
            return std::nullopt;
        }
        *required_values[i] = value;
    }

    struct Optional {
        const Species& species;
        const QString& column;
        bool read;
    };
    const Optional optional_ions[] = {
        {k_s, config.potassium_column, true},
        {co3_s, config.carbonate_column, !alkalinity},
        {f_s, config.fluoride_column, config.include_fluoride},
    };
    double k = 0, co3 = 0, f = 0;
    double* const optional_values[] = {&k, &co3, &f};
    for (std::size_t i = 0; i < std::size(optional_ions); ++i) {
        if (!optional_ions[i].read) continue;
        // Potassium is in the figure already.
        if (i == 0 && combined_sodium) continue;
        const QString& key = optional_ions[i].species.key;
        const double value = value_of(std::size(required) + i, optional_ions[i].column);
        if (!std::isfinite(value)) {
            if (config.optional_missing_as_zero) continue;
            if (warning) *warning = missing(sample, diagram, key, optional_ions[i].column);
            return std::nullopt;
        }
        if (value < 0.0) {
            if (warning) *warning = negative(sample, diagram, key, optional_ions[i].column);
            return std::nullopt;
        }
        *optional_values[i] = value;
    }

    // Bicarbonate the import converted from alkalinity as CaCO3 is the ion already: it
    // is read as the ion, never converted from CaCO3 again.
    const bool as_caco3 = alkalinity && !bicarbonate_read_from_caco3(sample, hco3);
    double bicarbonate_carbonate = 0.0;
    if (config.input_unit == STIFF_UNIT_MEQ_L) {
        // The import stores every ion in mg/L, converting a column its file gave in meq/L:
        // read as meq/L such a sample would be placed far from where its water lies.
        const Species* const required_species[] = {&na_s, &ca_s, &mg_s, &cl_s, &so4_s, &hco3_s};
        for (std::size_t i = 0; i < std::size(required_species); ++i) {
            const QString header = header_converted_from_meq(sample, *required_values[i], *required_species[i]);
            if (header.isEmpty()) continue;
            if (warning)
                *warning = omitted(sample, diagram,
                                   QStringLiteral("its ions are in mg/L, the import having converted them from the unit "
                                                  "its file gave (") + header
                                       + QStringLiteral("): read them with the input units mg/L."));
            return std::nullopt;
        }
        bicarbonate_carbonate = alkalinity ? hco3 : hco3 + co3;
    } else if (config.input_unit == STIFF_UNIT_MG_L) {
        const double hco3_read = hco3;
        na = to_meq(na, na_s);
        k = to_meq(k, k_s);
        ca = to_meq(ca, ca_s);
        mg = to_meq(mg, mg_s);
        cl = to_meq(cl, cl_s);
        so4 = to_meq(so4, so4_s);
        hco3 = to_meq(hco3, hco3_s);
        co3 = to_meq(co3, co3_s);
        f = to_meq(f, f_s);
        bicarbonate_carbonate = as_caco3 ? alkalinity_as_caco3_to_meq_l(hco3_read) : alkalinity ? hco3 : hco3 + co3;
    } else {
        if (warning)
            *warning = omitted(sample, diagram,
                               QStringLiteral("unsupported unit '") + config.input_unit + QStringLiteral("'."));
        return std::nullopt;
    }

    const double na_k = na + k;
    const double chloride = config.include_fluoride ? cl + f : cl + 0.0;
    const double cation_total = (na_k + ca) + mg;
    const double anion_total = (chloride + bicarbonate_carbonate) + so4;
    const double total_charge = cation_total + anion_total;
    if (!std::isfinite(total_charge) || total_charge <= 0.0) {
        if (warning) *warning = omitted(sample, diagram, QStringLiteral("non-positive ionic total."));
        return std::nullopt;
    }
    const double error = (100.0 * (cation_total - anion_total)) / total_charge;
    return WaterIonSums{
        .na_k = na_k,
        .calcium = ca,
        .magnesium = mg,
        .chloride = chloride,
        .bicarbonate_carbonate = bicarbonate_carbonate,
        .sulfate = so4,
        .cation_total = cation_total,
        .anion_total = anion_total,
        .charge_balance_error_percent = error,
    };
}

}  // namespace

std::optional<WaterIonSums> water_ion_sums(const Sample& sample, const WaterIonInputs& settings, QString& warning,
                                           QStringView diagram)
{
    const auto& chemistry = sample.chemistry;
    return read_ion_sums(sample, settings, diagram, &warning, [&chemistry](std::size_t, const QString& column) {
        const auto found = chemistry.find(column);
        return found == chemistry.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    });
}

std::optional<WaterIonSums> WaterIonReader::read(const Sample& sample, QString& warning) { return read(sample, &warning); }

std::optional<WaterIonSums> WaterIonReader::read(const Sample& sample, QString* warning)
{
    const auto& chemistry = sample.chemistry;
    return read_ion_sums(sample, _settings, _diagram, warning, [&](std::size_t slot, const QString& column) {
        std::size_t& position = _positions[slot];
        // Keys are unique, so the entry at the remembered position is the one a search would find.
        if (position < chemistry.size()) {
            const auto& entry = chemistry.begin()[position];
            if (entry.first == column) return entry.second;
        }
        const auto found = chemistry.find(column);
        if (found == chemistry.end()) return std::numeric_limits<double>::quiet_NaN();
        position = static_cast<std::size_t>(found - chemistry.begin());
        return found->second;
    });
}

}  // namespace detail

namespace {

StiffAnalysisResult stiff_result(const Sample& sample, const std::optional<detail::WaterIonSums>& sums, QString& warning)
{
    if (!sums) return {std::nullopt, std::move(warning)};
    return {StiffAnalysis{
                .sample_id = sample.sample_id,
                .sample_name = sample.name,
                .na_k = sums->na_k,
                .calcium = sums->calcium,
                .magnesium = sums->magnesium,
                .chloride = sums->chloride,
                .bicarbonate_carbonate = sums->bicarbonate_carbonate,
                .sulfate = sums->sulfate,
                .cation_total = sums->cation_total,
                .anion_total = sums->anion_total,
                .charge_balance_error_percent = sums->charge_balance_error_percent,
            },
            std::nullopt};
}

}  // namespace

StiffAnalysisResult stiff_analysis(const Sample& sample, const StiffConfig& config)
{
    QString warning;
    const std::optional<detail::WaterIonSums> sums =
        detail::water_ion_sums(sample, config, warning);
    return stiff_result(sample, sums, warning);
}

std::size_t samples_taking_combined_sodium(const std::vector<SamplePtr>& samples, const WaterIonInputs& inputs)
{
    if (inputs.sodium_column == SODIUM_PLUS_POTASSIUM) return samples.size();
    std::size_t taking = 0;
    for (const SamplePtr& sample : samples) {
        if (!sample) continue;
        const std::optional<double> sodium = sample->value(inputs.sodium_column);
        if (sodium && std::isfinite(*sodium)) continue;
        const std::optional<double> both = sample->value(SODIUM_PLUS_POTASSIUM);
        if (both && std::isfinite(*both)) ++taking;
    }
    return taking;
}

QString combined_sodium_note(std::size_t samples)
{
    if (samples == 0) return {};
    return QStringLiteral("%1 sample(s) give sodium and potassium as one figure (Na + K): it is read as their sodium, "
                          "with K at 0.")
        .arg(samples);
}

StiffAnalyzer::StiffAnalyzer(const StiffConfig& config) : _reader(config) {}

StiffAnalysisResult StiffAnalyzer::operator()(const Sample& sample)
{
    QString warning;
    const std::optional<detail::WaterIonSums> sums = _reader.read(sample, warning);
    return stiff_result(sample, sums, warning);
}

std::optional<StiffAnalysis> StiffAnalyzer::analysis(const Sample& sample)
{
    QString unspelled;
    return stiff_result(sample, _reader.read(sample, nullptr), unspelled).first;
}

std::array<StiffRow, 3> stiff_row_values(const StiffAnalysis& a, const QString& variant, bool include_fluoride)
{
    const StiffRow first{QStringLiteral("Na + K"), a.na_k, include_fluoride ? QStringLiteral("Cl + F") : QStringLiteral("Cl"),
                         a.chloride};
    const StiffRow calcium{QStringLiteral("Ca"), a.calcium, QStringLiteral("HCO3 + CO3"), a.bicarbonate_carbonate};
    const StiffRow magnesium{QStringLiteral("Mg"), a.magnesium, QStringLiteral("SO4"), a.sulfate};
    if (variant == STIFF_USGS_ALTERNATIVE) return {first, magnesium, calcium};
    return {first, calcium, magnesium};
}

double nice_stiff_scale(double maximum)
{
    if (!std::isfinite(maximum) || maximum <= 0.0) return 1.0;
    int exponent = 0;
    double normalized = maximum;
    while (normalized >= 10.0) {
        normalized /= 10.0;
        ++exponent;
    }
    while (normalized < 1.0) {
        normalized *= 10.0;
        --exponent;
    }
    const double step = normalized <= 1.0 ? 1.0 : normalized <= 2.0 ? 2.0 : normalized <= 5.0 ? 5.0 : 10.0;
    return step * std::pow(10.0, exponent);
}

}  // namespace varonite
