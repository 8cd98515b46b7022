#include "geochem/whalen.h"

#include "core/sample.h"
#include "geochem/afm.h"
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

Opt value_of(const Sample& sample, const QString& variable)
{
    // Only the values the variable is formed from are looked up: the panels ask for
    // every variable of every sample.
    static const QString trace[] = {"Zr", "Nb", "Ce", "Y", "Zn", "Ga"};
    const auto oxide = [&sample](const QString& name) { return major_oxide_value(sample, name); };

    for (const QString& element : trace)
        if (variable == element) return sample.value(element);
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) {
        Opt t[4];
        for (int i = 0; i < 4; ++i) t[i] = sample.value(trace[i]);
        if (!t[0] || !t[1] || !t[2] || !t[3]) return std::nullopt;
        return 0.0 + *t[0] + *t[1] + *t[2] + *t[3];
    }
    if (variable == QStringLiteral("FeO(t)/MgO"))
        return ratio(oxide(QStringLiteral("FeO(t)")), oxide(QStringLiteral("MgO")));
    if (variable == QStringLiteral("(Na2O + K2O)/CaO"))
        return ratio(sum(oxide(QStringLiteral("Na2O")), oxide(QStringLiteral("K2O"))), oxide(QStringLiteral("CaO")));
    if (variable == QStringLiteral("Na2O + K2O")) return sum(oxide(QStringLiteral("Na2O")), oxide(QStringLiteral("K2O")));
    if (variable == QStringLiteral("K2O/MgO")) return ratio(oxide(QStringLiteral("K2O")), oxide(QStringLiteral("MgO")));
    if (variable == QStringLiteral("10000 Ga/Al")) {
        // No factor of 10000 is applied: the diagram's reference line sits at 2.6.
        const Opt al2o3 = oxide(QStringLiteral("Al2O3"));
        const Opt denominator = al2o3 ? Opt(*al2o3 * WHALEN_AL_FACTOR) : std::nullopt;
        return ratio(sample.value(trace[5]), denominator);
    }
    if (variable == QStringLiteral("Agpaitic index")) {
        const Opt na2o = oxide(QStringLiteral("Na2O"));
        const Opt k2o = oxide(QStringLiteral("K2O"));
        const Opt al2o3 = oxide(QStringLiteral("Al2O3"));
        if (!na2o || !k2o || !al2o3) return std::nullopt;
        const auto& w = whalen_molecular_weights();
        const double numerator = *na2o / w[0].second + *k2o / w[1].second;
        const double denominator = *al2o3 / w[2].second;
        return ratio(numerator, denominator);
    }
    return major_oxide_value(sample, variable);
}

}  // namespace

std::optional<double> whalen_variable_value(const Sample& sample, const QString& variable)
{
    const Opt value = value_of(sample, variable);
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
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

namespace {

// One stored value read from many samples.
struct ColumnKey {
    QString key;
    std::size_t hint = 0;
    Opt of(const Sample& sample) { return chemistry_value_at_hint(sample, key, hint); }
};

// "FeO(t)" as major_oxide_value gives it: FeO, else Fe2O3 as FeO.
struct TotalIronColumn {
    ColumnKey feo{QStringLiteral("FeO")};
    ColumnKey fe2o3{QStringLiteral("Fe2O3")};
    Opt of(const Sample& sample)
    {
        if (const Opt value = feo.of(sample)) return value;
        const Opt ferric = fe2o3.of(sample);
        if (!ferric) return std::nullopt;
        return *ferric * FE2O3_TO_FEO;
    }
};

}  // namespace

std::vector<double> whalen_variable_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable)
{
    std::vector<double> values;
    values.reserve(samples.size());
    const auto put = [&values](const Opt& value) {
        values.push_back(value && std::isfinite(*value) && *value > 0.0 ? *value
                                                                        : std::numeric_limits<double>::quiet_NaN());
    };
    const auto each = [&samples](auto&& compute) {
        for (const auto& sample : samples) compute(*sample);
    };
    static const QString trace[] = {"Zr", "Nb", "Ce", "Y", "Zn", "Ga"};
    for (const QString& element : trace) {
        if (variable != element) continue;
        ColumnKey stored{element};
        each([&](const Sample& s) { put(stored.of(s)); });
        return values;
    }
    ColumnKey na2o{QStringLiteral("Na2O")};
    ColumnKey k2o{QStringLiteral("K2O")};
    ColumnKey mgo{QStringLiteral("MgO")};
    ColumnKey cao{QStringLiteral("CaO")};
    ColumnKey al2o3{QStringLiteral("Al2O3")};
    if (variable == QStringLiteral("Zr + Nb + Ce + Y")) {
        ColumnKey t[4] = {{trace[0]}, {trace[1]}, {trace[2]}, {trace[3]}};
        each([&](const Sample& s) {
            const Opt zr = t[0].of(s), nb = t[1].of(s), ce = t[2].of(s), y = t[3].of(s);
            put(zr && nb && ce && y ? Opt(0.0 + *zr + *nb + *ce + *y) : std::nullopt);
        });
    } else if (variable == QStringLiteral("FeO(t)/MgO")) {
        TotalIronColumn feot;
        each([&](const Sample& s) { put(ratio(feot.of(s), mgo.of(s))); });
    } else if (variable == QStringLiteral("(Na2O + K2O)/CaO")) {
        each([&](const Sample& s) { put(ratio(sum(na2o.of(s), k2o.of(s)), cao.of(s))); });
    } else if (variable == QStringLiteral("Na2O + K2O")) {
        each([&](const Sample& s) { put(sum(na2o.of(s), k2o.of(s))); });
    } else if (variable == QStringLiteral("K2O/MgO")) {
        each([&](const Sample& s) { put(ratio(k2o.of(s), mgo.of(s))); });
    } else if (variable == QStringLiteral("10000 Ga/Al")) {
        ColumnKey ga{trace[5]};
        each([&](const Sample& s) {
            const Opt al = al2o3.of(s);
            const Opt denominator = al ? Opt(*al * WHALEN_AL_FACTOR) : std::nullopt;
            put(ratio(ga.of(s), denominator));
        });
    } else if (variable == QStringLiteral("Agpaitic index")) {
        const auto& w = whalen_molecular_weights();
        each([&](const Sample& s) {
            const Opt na = na2o.of(s), k = k2o.of(s), al = al2o3.of(s);
            if (!na || !k || !al) return put(std::nullopt);
            const double numerator = *na / w[0].second + *k / w[1].second;
            const double denominator = *al / w[2].second;
            put(ratio(numerator, denominator));
        });
    } else {
        for (double value : major_oxide_values(samples, variable)) put(Opt(value));
    }
    return values;
}

}  // namespace varonite
