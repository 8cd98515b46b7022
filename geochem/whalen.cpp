#include "geochem/whalen.h"

#include "core/sample.h"
#include "platform/thread_parts.h"
#include "geochem/major_oxides.h"

#include <cmath>
#include <limits>

namespace varonite {

using Opt = std::optional<double>;

const std::vector<std::pair<QString, double>>& whalen_molecular_weights()
{
    static const std::vector<std::pair<QString, double>> weights = {
        {QStringLiteral("Na2O"), 61.97894}, {QStringLiteral("K2O"), 94.196}, {QStringLiteral("Al2O3"), 101.96128}};
    return weights;
}

namespace {

Opt sum(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return *first + *second;
}

Opt ratio(Opt numerator, Opt denominator)
{
    if (!numerator || !denominator || *denominator <= 0.0) return std::nullopt;
    return *numerator / *denominator;
}

// The stored values the variables are formed from.
enum Stored { ZR, NB, CE, Y, ZN, GA, NA2O, K2O, MGO, CAO, AL2O3, STORED_COUNT };

const QString& stored_name(int stored)
{
    static const QString names[STORED_COUNT] = {"Zr", "Nb", "Ce", "Y", "Zn", "Ga", "Na2O", "K2O", "MgO", "CaO", "Al2O3"};
    return names[stored];
}

enum class Formula { STORED, SUM_ZR_NB_CE_Y, FEOT_MGO, ALKALIS_CAO, ALKALIS, K2O_MGO, GA_AL, AGPAITIC, OXIDE };

struct Resolved {
    Formula formula = Formula::OXIDE;
    int stored = 0;  // the element of STORED
};

Resolved resolve(const QString& variable)
{
    for (int element = ZR; element <= GA; ++element)
        if (variable == stored_name(element)) return {Formula::STORED, element};
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) return {Formula::SUM_ZR_NB_CE_Y};
    if (variable == QStringLiteral("FeO(t)/MgO")) return {Formula::FEOT_MGO};
    if (variable == QStringLiteral("(Na2O + K2O)/CaO")) return {Formula::ALKALIS_CAO};
    if (variable == QStringLiteral("Na2O + K2O")) return {Formula::ALKALIS};
    if (variable == QStringLiteral("K2O/MgO")) return {Formula::K2O_MGO};
    if (variable == QStringLiteral("10000 Ga/Al")) return {Formula::GA_AL};
    if (variable == QStringLiteral("Agpaitic index")) return {Formula::AGPAITIC};
    return {Formula::OXIDE};
}

// The value of every formula but OXIDE for one sample. `read` gives `stored(i)`, the
// finite stored value of stored_name(i), and `total_iron()`, "FeO(t)" as
// major_oxide_value gives it (the oxides are read by their plain names, which that
// rule reads as stored).
template <typename Reader>
Opt formula_value(const Resolved& resolved, Reader& read)
{
    switch (resolved.formula) {
    case Formula::STORED:
        return read.stored(resolved.stored);
    case Formula::SUM_ZR_NB_CE_Y: {
        const Opt zr = read.stored(ZR), nb = read.stored(NB), ce = read.stored(CE), y = read.stored(Y);
        if (!zr || !nb || !ce || !y) return std::nullopt;
        return 0.0 + *zr + *nb + *ce + *y;
    }
    case Formula::FEOT_MGO:
        return ratio(read.total_iron(), read.stored(MGO));
    case Formula::ALKALIS_CAO:
        return ratio(sum(read.stored(NA2O), read.stored(K2O)), read.stored(CAO));
    case Formula::ALKALIS:
        return sum(read.stored(NA2O), read.stored(K2O));
    case Formula::K2O_MGO:
        return ratio(read.stored(K2O), read.stored(MGO));
    case Formula::GA_AL: {
        // No factor of 10000 is applied: the diagram's reference line sits at 2.6.
        const Opt al2o3 = read.stored(AL2O3);
        const Opt denominator = al2o3 ? Opt(*al2o3 * WHALEN_AL_FACTOR) : std::nullopt;
        return ratio(read.stored(GA), denominator);
    }
    case Formula::AGPAITIC: {
        const Opt na2o = read.stored(NA2O), k2o = read.stored(K2O), al2o3 = read.stored(AL2O3);
        if (!na2o || !k2o || !al2o3) return std::nullopt;
        const auto& w = whalen_molecular_weights();
        const double numerator = *na2o / w[0].second + *k2o / w[1].second;
        const double denominator = *al2o3 / w[2].second;
        return ratio(numerator, denominator);
    }
    case Formula::OXIDE:
        break;
    }
    return std::nullopt;
}

struct SampleReader {
    const Sample& sample;
    Opt stored(int i) { return sample.value(stored_name(i)); }
    Opt total_iron() { return major_oxide_value(sample, QStringLiteral("FeO(t)")); }
};

// Reads many samples in turn; each stored value is found by position guess.
struct ColumnReader {
    const Sample* sample = nullptr;
    std::vector<ChemistryValueReader> readers =
        chemistry_readers(std::span<const QString>(&stored_name(0), static_cast<std::size_t>(STORED_COUNT)));
    IronReaders iron = {};
    Opt stored(int i) { return readers[static_cast<std::size_t>(i)].value(*sample); }
    Opt total_iron() { return total_iron_as_feo_read(*sample, iron); }
};

// Fewer samples than this a stretch: threads would not pay for themselves.
constexpr std::size_t kSamplesPerStretch = 8192;

// Every value given is finite and strictly positive.
Opt positive(const Opt& value)
{
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> whalen_variable_value(const Sample& sample, const QString& variable)
{
    const Resolved resolved = resolve(variable);
    if (resolved.formula == Formula::OXIDE) return positive(major_oxide_value(sample, variable));
    SampleReader read{sample};
    return positive(formula_value(resolved, read));
}

QStringList whalen_variable_sources(const QString& variable)
{
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) return {"Zr", "Nb", "Ce", "Y"};
    if (variable == QStringLiteral("FeO(t)/MgO")) return {"FeO", "Fe2O3", "MgO"};
    if (variable == QStringLiteral("(Na2O + K2O)/CaO")) return {"Na2O", "K2O", "CaO"};
    if (variable == QStringLiteral("Na2O + K2O")) return {"Na2O", "K2O"};
    if (variable == QStringLiteral("K2O/MgO")) return {"K2O", "MgO"};
    if (variable == QStringLiteral("10000 Ga/Al")) return {"Ga", "Al2O3"};
    if (variable == QStringLiteral("Agpaitic index")) return {"Na2O", "K2O", "Al2O3"};
    return {variable};
}

std::vector<double> whalen_variable_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    values.reserve(samples.size());
    const Resolved resolved = resolve(variable);
    if (resolved.formula == Formula::OXIDE) {
        for (double value : major_oxide_values(samples, variable)) values.push_back(positive(value).value_or(none));
        return values;
    }
    // A million samples are read in stretches side by side, each with a reader of its
    // own (a reader keeps where it found the last values).
    values.resize(samples.size());
    run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         ColumnReader read;
                         for (std::size_t i = begin; i < end; ++i) {
                             read.sample = samples[i].get();
                             values[i] = positive(formula_value(resolved, read)).value_or(none);
                         }
                     });
    return values;
}

}  // namespace varonite
