#pragma once
// The total-iron rule over four values read on demand, for every floor that needs it
// (the calculations, and the filters of the model): total iron as FeO is FeOT when
// given; otherwise Fe2O3T as FeO; otherwise FeO + Fe2O3 as FeO, either counting 0 when
// only the other is given. A stated total always wins, so a total is never added to a
// part of itself.

#include <QString>

#include <optional>

namespace varonite {

// Multiplying Fe2O3 by this gives its FeO equivalent; the one factor everywhere.
inline constexpr double FE2O3_TO_FEO = 0.8998;

// Where a sample's total iron comes from.
enum class TotalIronSource { FEOT, FE2O3T, FEO_AND_FE2O3, FEO, FE2O3 };

struct TotalIron {
    double value = 0.0;
    TotalIronSource source = TotalIronSource::FEO;
};

inline const QString& ferrous_iron_key()
{
    static const QString key = QStringLiteral("FeO");
    return key;
}
inline const QString& ferric_iron_key()
{
    static const QString key = QStringLiteral("Fe2O3");
    return key;
}
inline const QString& total_iron_feo_key()
{
    static const QString key = QStringLiteral("FeOT");
    return key;
}
inline const QString& total_iron_fe2o3_key()
{
    static const QString key = QStringLiteral("Fe2O3T");
    return key;
}

// The rule over values read on demand: `read(key)` gives the sample's finite value
// under one of the four keys above, or none. Each key is read at most once, and
// only as far as the rule needs it; `key` is always the object one of the four
// functions above returns, so a reader may tell the keys apart by address.
template <typename Read>
std::optional<TotalIron> total_iron_by(Read&& read)
{
    if (const std::optional<double> feot = read(total_iron_feo_key())) return TotalIron{*feot, TotalIronSource::FEOT};
    if (const std::optional<double> fe2o3t = read(total_iron_fe2o3_key()))
        return TotalIron{*fe2o3t * FE2O3_TO_FEO, TotalIronSource::FE2O3T};
    const std::optional<double> feo = read(ferrous_iron_key());
    const std::optional<double> fe2o3 = read(ferric_iron_key());
    if (feo && fe2o3) return TotalIron{*feo + FE2O3_TO_FEO * *fe2o3, TotalIronSource::FEO_AND_FE2O3};
    if (feo) return TotalIron{*feo, TotalIronSource::FEO};
    if (fe2o3) return TotalIron{FE2O3_TO_FEO * *fe2o3, TotalIronSource::FE2O3};
    return std::nullopt;
}

}  // namespace varonite
