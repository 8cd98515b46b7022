#pragma once
// Major-oxide values of one sample, with total iron as FeO ("FeO(t)").

#include "core/sample.h"
#include "core/total_iron_rule.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

struct Sample;

const std::vector<QString>& major_oxide_variables();
#define MAJOR_OXIDE_VARIABLES (::varonite::major_oxide_variables())

// The trimmed name's value; "FeO(t)" is total iron as FeO by the rule of
// geochem/total_iron.h. A stored "FeO(t)" column is never read.
std::optional<double> major_oxide_value(const Sample& sample, const QString& variable);
// The four stored iron values read sample after sample, each by a reader of its own.
struct IronReaders {
    ChemistryValueReader feot{total_iron_feo_key()};
    ChemistryValueReader fe2o3t{total_iron_fe2o3_key()};
    ChemistryValueReader feo{ferrous_iron_key()};
    ChemistryValueReader fe2o3{ferric_iron_key()};

    // The sample's value under one of the four keys, as total_iron_by asks for it (by
    // the key's own object).
    std::optional<double> value(const Sample& sample, const QString& key);
    // The total-iron rule over the sample's values so read.
    std::optional<TotalIron> total_iron(const Sample& sample);
};
// "FeO(t)" as major_oxide_value gives it, each stored value read by its reader.
std::optional<double> total_iron_as_feo_read(const Sample& sample, IronReaders& readers);
// One reader for each name, in order: a formula's stored values read sample after sample.
std::vector<ChemistryValueReader> chemistry_readers(std::span<const QString> names);
// major_oxide_value of each sample, NaN where it gives none; the same numbers, found
// faster when the samples keep their chemistry in one order (as one table gives it).
std::vector<double> major_oxide_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable);
// major_oxide_values of each variable, read in one sweep over the samples.
std::vector<std::vector<double>> major_oxide_columns(std::span<const std::shared_ptr<Sample>> samples,
                                                     std::span<const QString> variables);

}  // namespace varonite
