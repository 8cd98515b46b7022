#pragma once
// Total iron as FeO, by one rule for every calculation that needs it (AFM's F,
// "FeO(t)" and the Fe-number in its total mode). A sample can hold four iron values:
// "FeO" (ferrous iron), "Fe2O3" (ferric iron), "FeOT" (all iron as FeO) and "Fe2O3T"
// (all iron as Fe2O3). Per sample, total iron is FeOT when given; otherwise Fe2O3T
// as FeO; otherwise FeO + Fe2O3 as FeO, either counting 0 when only the other is
// given. A stated total always wins, so a total is never added to a part of itself.

#include "core/total_iron_rule.h"

#include <QString>

#include <optional>

namespace varonite {

struct Sample;

// The rule over a sample's stored values (Sample::value: absent and non-finite
// values count as not given).
std::optional<TotalIron> total_iron(const Sample& sample);
std::optional<double> total_iron_as_feo(const Sample& sample);

// How AFM names where F came from: "FeOT", "Fe2O3T", "FeO + Fe2O3", "FeO" or
// "Fe2O3 fallback".
QString total_iron_source_name(TotalIronSource source);

}  // namespace varonite
