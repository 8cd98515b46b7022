#pragma once
// Granite variables of Frost et al. (2001) and Frost and Frost (2008): SiO2,
// Fe-number, MALI, ASI, A/NK, AI and FSSI, their source columns and the molecular
// cation amounts of the alumina variables.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;

inline const QString FROST_IRON_TOTAL = QStringLiteral("total");
inline const QString FROST_IRON_FERROUS = QStringLiteral("ferrous");

// Oxide -> molecular weight: Al2O3, CaO, Na2O, K2O, P2O5.
const std::vector<std::pair<QString, double>>& frost_molecular_weights();

struct FrostOptions {
    QString iron_mode = FROST_IRON_TOTAL;  // any text other than "ferrous" means total iron
    bool missing_p2o5_as_zero = false;
};

std::optional<double> frost_variable_value(const Sample& sample, const QString& variable,
                                           const FrostOptions& options = {});
// frost_variable_value of each sample, NaN where it gives none; the same numbers, found
// faster when the samples keep their chemistry in one order.
std::vector<double> frost_variable_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable,
                                          const FrostOptions& options = {});
QStringList frost_variable_sources(const QString& variable, const QString& iron_mode = FROST_IRON_TOTAL);
// "Al", "Ca", "Na", "K", "P" in this order; needs all five oxides (P2O5 may count as 0).
std::optional<std::vector<std::pair<QString, double>>> frost_cation_proportions(const Sample& sample,
                                                                                bool missing_p2o5_as_zero = false);

}  // namespace varonite
