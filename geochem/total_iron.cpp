#include "geochem/total_iron.h"

#include "core/sample.h"

namespace varonite {

std::optional<TotalIron> total_iron(const Sample& sample)
{
    return total_iron_by([&sample](const QString& key) { return sample.value(key); });
}

std::optional<double> total_iron_as_feo(const Sample& sample)
{
    const std::optional<TotalIron> iron = total_iron(sample);
    if (!iron) return std::nullopt;
    return iron->value;
}

QString total_iron_source_name(TotalIronSource source)
{
    switch (source) {
    case TotalIronSource::FEOT: return QStringLiteral("FeOT");
    case TotalIronSource::FE2O3T: return QStringLiteral("Fe2O3T");
    case TotalIronSource::FEO_AND_FE2O3: return QStringLiteral("FeO + Fe2O3");
    case TotalIronSource::FEO: return QStringLiteral("FeO");
    case TotalIronSource::FE2O3: return QStringLiteral("Fe2O3 fallback");
    }
    return QStringLiteral("FeO");
}

}  // namespace varonite
