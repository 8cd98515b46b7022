/*
 * Computes the variables of the Frost diagrams from a sample's stored oxides and normative
 * minerals. A name is first resolved to a formula, and frost_value then works it out through a
 * reader: SampleReader looks up one sample by name, while ColumnReader goes through many and keeps
 * its place between them. Both ways share the same arithmetic, so one sample and a whole column
 * agree. A missing or non-finite value travels through the small helpers as an empty optional,
 * which the column form turns into NaN.
 */
#include "geochem/frost.h"

#include "core/sample.h"
#include "platform/thread_parts.h"
#include "geochem/total_iron.h"
#include "geochem/major_oxides.h"

#include <array>
#include <cmath>
#include <limits>

namespace varonite {

using Opt = std::optional<double>;

// The order matters as well as the names: frost_cation_proportions takes the weights by index,
// from 0 for Al2O3 to 4 for P2O5.
const std::vector<std::pair<QString, double>>& frost_molecular_weights()
{
    static const std::vector<std::pair<QString, double>> weights = {
        {QStringLiteral("Al2O3"), 101.96128}, {QStringLiteral("CaO"), 56.0774}, {QStringLiteral("Na2O"), 61.97894},
        {QStringLiteral("K2O"), 94.196},      {QStringLiteral("P2O5"), 141.94452},
    };
    return weights;
}

namespace {

// Fewer samples than this a stretch: threads would not pay for themselves.
constexpr std::size_t kSamplesPerStretch = 8192;

// An oxide without a weight gives NaN, so a ratio formed with it comes out as no value instead of
// a wrong number.
double weight_of(const QString& oxide)
{
    for (const auto& [name, weight] : frost_molecular_weights())
        if (name == oxide) return weight;
    return std::nan("");
}

Opt finite(Opt value)
{
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

Opt sum(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return finite(*first + *second);
}

Opt difference(Opt first, Opt second)
{
    if (!first || !second) return std::nullopt;
    return finite(*first - *second);
}

// A zero denominator gives no value; a negative one is divided by like any other.
Opt ratio(Opt numerator, Opt denominator)
{
    if (!numerator || !denominator || *denominator == 0.0) return std::nullopt;
    return finite(*numerator / *denominator);
}

// The stored values a variable is formed from, each with its place among a reader's
// position guesses.
enum Stored { SIO2, FEO, FE2O3, MGO, NA2O, K2O, CAO, AL2O3, P2O5, Q, LC, NE, KP, FEOT, FE2O3T, OTHER, STORED_COUNT };

// The names must stand in the order of Stored, from SIO2 to FE2O3T. OTHER has no entry, so it must
// never be passed here. ColumnReader also relies on the names lying side by side in one array.
const QString& stored_name(int slot)
{
    static const QString names[] = {
        QStringLiteral("SiO2"), QStringLiteral("FeO"),  QStringLiteral("Fe2O3"), QStringLiteral("MgO"),
        QStringLiteral("Na2O"), QStringLiteral("K2O"),  QStringLiteral("CaO"),   QStringLiteral("Al2O3"),
        QStringLiteral("P2O5"), QStringLiteral("Q"),    QStringLiteral("Lc"),    QStringLiteral("Ne"),
        QStringLiteral("Kp"),   QStringLiteral("FeOT"), QStringLiteral("Fe2O3T"),
    };
    return names[slot];
}

enum class Formula { SIO2, FE_NUMBER, MALI, FSSI, ASI, A_NK, AI, STORED };

// Names must match exactly, case included. Any other name, such as that of an oxide or a trace
// element, is read as a stored value under that very name.
Formula resolve(const QString& variable)
{
    if (variable == QStringLiteral("SiO2")) return Formula::SIO2;
    if (variable == QStringLiteral("Fe-number")) return Formula::FE_NUMBER;
    if (variable == QStringLiteral("MALI")) return Formula::MALI;
    if (variable == QStringLiteral("FSSI")) return Formula::FSSI;
    if (variable == QStringLiteral("ASI")) return Formula::ASI;
    if (variable == QStringLiteral("A/NK")) return Formula::A_NK;
    if (variable == QStringLiteral("AI")) return Formula::AI;
    return Formula::STORED;
}

// One sample's stored values, looked up by name.
struct SampleReader {
    // Both members are references, so the reader must not outlive the sample or the name it was
    // made from.
    const Sample& sample;
    const QString& other;
    Opt operator()(int slot) const { return sample.value(slot == OTHER ? other : stored_name(slot)); }
};

// Many samples' stored values, each name found first where it stood in the sample
// before: samples of one table keep their chemistry in one order.
struct ColumnReader {
    // Covers the 15 named slots in enum order, after which the variable's own reader lands at
    // index 15, which is OTHER. The slot is then the index into `readers`.
    explicit ColumnReader(const QString& other)
        : readers(chemistry_readers(std::span<const QString>(&stored_name(0), static_cast<std::size_t>(OTHER))))
    {
        readers.emplace_back(other);
    }
    // Must be set before each sample's first read, as the call operator dereferences it.
    const Sample* sample = nullptr;
    std::vector<ChemistryValueReader> readers;  // a slot's, OTHER's last
    Opt operator()(int slot) { return readers[static_cast<std::size_t>(slot)].value(*sample); }
};

// Gives the moles of cation in the oxide's weight: Al2O3 15.0 with two atoms is 2 * 15.0 /
// 101.96128, about 0.294.
template <typename Read>
Opt cation(Read& read, int slot, double atoms, bool missing_as_zero = false)
{
    // Built once and then indexed by slot, which saves a search by name for every value. Slots
    // without a molecular weight hold NaN, so only the five weighted oxides may be asked for.
    static const std::array<double, STORED_COUNT> weights = [] {
        std::array<double, STORED_COUNT> out{};
        for (int i = 0; i < OTHER; ++i) out[static_cast<std::size_t>(i)] = weight_of(stored_name(i));
        return out;
    }();
    Opt value = read(slot);
    // Only an absent value becomes zero; one that is present but not finite is still refused on
    // the next line.
    if (!value && missing_as_zero) value = 0.0;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return atoms * *value / weights[static_cast<std::size_t>(slot)];
}

// Total iron by the one rule (FeOT, else Fe2O3T as FeO, else FeO + Fe2O3 as FeO).
template <typename Read>
Opt total_iron_of(Read& read)
{
    // The rule asks by its keys' own objects, so addresses are enough to find the slot. A key that
    // is none of the first three is taken as Fe2O3, and a new key in the rule would need its own
    // case here.
    const std::optional<TotalIron> iron = total_iron_by([&read](const QString& key) {
        const int slot = &key == &total_iron_feo_key()     ? FEOT
                         : &key == &total_iron_fe2o3_key() ? FE2O3T
                         : &key == &ferrous_iron_key()     ? FEO
                                                           : FE2O3;
        return finite(read(slot));
    });
    if (!iron) return std::nullopt;
    return finite(iron->value);
}

template <typename Read>
Opt frost_value(Formula formula, Read& read, const FrostOptions& options)
{
    switch (formula) {
    case Formula::SIO2:
        return finite(read(SIO2));
    case Formula::FE_NUMBER: {
        // The mode changes only the iron: FeO alone, or the total. Iron 8 with MgO 2 gives 8 / (8
        // + 2) = 0.8, and when both are zero the ratio has no value.
        const Opt iron = options.iron_mode == FROST_IRON_FERROUS ? finite(read(FEO)) : total_iron_of(read);
        return ratio(iron, sum(iron, read(MGO)));
    }
    case Formula::MALI: {
        const Opt na2o = read(NA2O);
        const Opt k2o = read(K2O);
        // Na2O 3.5, K2O 4.0 and CaO 2.0 give 7.5 - 2.0 = 5.5. All three must be present.
        return difference(sum(na2o, k2o), read(CAO));
    }
    case Formula::FSSI: {
        // Formed from the normative minerals the sample holds; the alumina oxides play
        // no part in it.
        // The first mineral missing ends the reading: most samples hold none of them.
        double minerals[4];
        for (int slot : {Q, LC, NE, KP}) {
            const Opt v = read(slot);
            if (!v || !std::isfinite(*v) || *v < 0.0) return std::nullopt;
            // `slot - Q` gives 0 to 3 only while Q, LC, NE and KP follow one another in Stored.
            minerals[slot - Q] = *v;
        }
        const auto [q, lc, ne, kp] = minerals;
        // Works out (Q - (Lc + 2 * (Ne + Kp))) / 100. Q 20 with the others at zero gives 0.2, and
        // Ne 5 with the others at zero gives -0.1. A mineral that is absent must be stored as zero
        // for the sample to get a value.
        const double s = ne + kp;
        const double t = 2.0 * s;
        const double u = lc + t;
        const double v = q - u;
        return finite(v / 100.0);
    }
    case Formula::STORED:
        return finite(read(OTHER));
    case Formula::ASI:
    case Formula::A_NK:
    case Formula::AI:
        break;
    }
    // The last three formulas share these cations, so a sample lacking alumina or either alkali
    // has none of them.
    const Opt al = cation(read, AL2O3, 2.0);
    const Opt na = cation(read, NA2O, 2.0);
    const Opt k = cation(read, K2O, 2.0);
    if (!al || !na || !k) return std::nullopt;
    if (formula == Formula::ASI) {
        const Opt ca = cation(read, CAO, 1.0);
        const Opt p = cation(read, P2O5, 2.0, options.missing_p2o5_as_zero);
        if (!ca || !p) return std::nullopt;
        // The denominator is 2 * (Ca - 1.67 * P) + Na + K. With Al 0.30, Ca 0.03, P 0.006 and Na
        // and K 0.10 each, it is about 0.24 and the result about 1.25.
        const double t = 1.67 * *p;
        const double u = *ca - t;
        const double v = 2.0 * u;
        const double w = v + *na;
        const double d = w + *k;
        return ratio(al, d);
    }
    // With Al 0.30 and Na and K 0.10 each, A/NK is 0.30 / 0.20 = 1.5, and AI below is the
    // difference, 0.10. AI is therefore positive when alumina exceeds the alkalis.
    if (formula == Formula::A_NK) return ratio(al, *na + *k);
    return finite(*al - (*na + *k));
}

}  // namespace

std::optional<double> frost_variable_value(const Sample& sample, const QString& variable, const FrostOptions& options)
{
    SampleReader read{sample, variable};
    return frost_value(resolve(variable), read, options);
}

// The result has one entry for each sample, in the same order, with NaN where the variable has no
// value.
std::vector<double> frost_variable_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable,
                                          const FrostOptions& options)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const Formula formula = resolve(variable);
    // A million samples are read in stretches side by side, each with a reader of its
    // own (a reader keeps where it found the last values).
    std::vector<double> values(samples.size());
    // Each stretch writes only its own range of `values`, which already has its full size, so the
    // threads need no lock.
    run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         ColumnReader read(variable);
                         for (std::size_t i = begin; i < end; ++i) {
                             read.sample = samples[i].get();
                             values[i] = frost_value(formula, read, options).value_or(none);
                         }
                     });
    return values;
}

// Names the oxides or minerals a variable is formed from. A name without a formula is its own
// source, as frost_value reads it, and so is SiO2.
QStringList frost_variable_sources(const QString& variable, const QString& iron_mode)
{
    if (variable == QStringLiteral("Fe-number")) {
        if (iron_mode == FROST_IRON_FERROUS) return {QStringLiteral("FeO"), QStringLiteral("MgO")};
        return {QStringLiteral("FeO"), QStringLiteral("Fe2O3"), QStringLiteral("MgO")};
    }
    if (variable == QStringLiteral("MALI")) return {"Na2O", "K2O", "CaO"};
    if (variable == QStringLiteral("ASI")) return {"Al2O3", "CaO", "Na2O", "K2O", "P2O5"};
    if (variable == QStringLiteral("A/NK") || variable == QStringLiteral("AI")) return {"Al2O3", "Na2O", "K2O"};
    if (variable == QStringLiteral("FSSI")) return {"Q", "Lc", "Ne", "Kp"};
    return {variable};
}

std::optional<std::vector<std::pair<QString, double>>> frost_cation_proportions(const Sample& sample,
                                                                                bool missing_p2o5_as_zero)
{
    const Opt al2o3 = sample.value(QStringLiteral("Al2O3"));
    const Opt cao = sample.value(QStringLiteral("CaO"));
    const Opt na2o = sample.value(QStringLiteral("Na2O"));
    const Opt k2o = sample.value(QStringLiteral("K2O"));
    Opt p2o5 = sample.value(QStringLiteral("P2O5"));
    if (!p2o5 && missing_p2o5_as_zero) p2o5 = 0.0;
    // All five oxides are required, so one missing value leaves the sample without any
    // proportions. P2O5 may be absent only when the caller lets it count as zero.
    for (const Opt& v : {al2o3, cao, na2o, k2o, p2o5})
        if (!v || !std::isfinite(*v)) return std::nullopt;
    const auto& w = frost_molecular_weights();
    // The amounts are moles for the weights given and are not scaled to a sum of one: CaO 5.6
    // gives Ca 5.6 / 56.0774, about 0.1. Oxides with two cations are doubled, while CaO has one.
    return std::vector<std::pair<QString, double>>{
        {QStringLiteral("Al"), 2.0 * *al2o3 / w[0].second}, {QStringLiteral("Ca"), *cao / w[1].second},
        {QStringLiteral("Na"), 2.0 * *na2o / w[2].second},  {QStringLiteral("K"), 2.0 * *k2o / w[3].second},
        {QStringLiteral("P"), 2.0 * *p2o5 / w[4].second},
    };
}

}  // namespace varonite
