#include "geochem/major_oxides.h"

#include "core/sample.h"
#include "core/text_utils.h"
#include "geochem/afm.h"

namespace varonite {

const std::vector<QString>& major_oxide_variables()
{
    static const std::vector<QString> names = {
        QStringLiteral("SiO2"), QStringLiteral("TiO2"), QStringLiteral("Al2O3"), QStringLiteral("FeO(t)"),
        QStringLiteral("MnO"),  QStringLiteral("MgO"),  QStringLiteral("CaO"),   QStringLiteral("Na2O"),
        QStringLiteral("K2O"),  QStringLiteral("P2O5"),
    };
    return names;
}

std::optional<double> major_oxide_value(const Sample& sample, const QString& variable)
{
    const QString name = trim_text(variable);
    if (name == QStringLiteral("FeO(t)")) {
        if (const auto feo = sample.value(QStringLiteral("FeO"))) return feo;
        const auto fe2o3 = sample.value(QStringLiteral("Fe2O3"));
        if (!fe2o3) return std::nullopt;
        return *fe2o3 * FE2O3_TO_FEO;
    }
    return sample.value(name);
}

}  // namespace varonite
