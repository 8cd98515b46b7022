#pragma once
// Major-oxide values of one sample, with total iron as FeO ("FeO(t)").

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
// Sample::value with a position guess: the chemistry entry at `hint` is tried before
// the search and the position found becomes the next guess. Keys are unique, so the
// answer is Sample::value's; for reading one key from many samples.
std::optional<double> chemistry_value_at_hint(const Sample& sample, const QString& key, std::size_t& hint);
// Position guesses for the four iron values, one each.
struct IronHints {
    std::size_t feot = 0;
    std::size_t fe2o3t = 0;
    std::size_t feo = 0;
    std::size_t fe2o3 = 0;
};
// "FeO(t)" as major_oxide_value gives it, each stored value found with its own
// position guess.
std::optional<double> total_iron_as_feo_at_hint(const Sample& sample, IronHints& hints);
// major_oxide_value of each sample, NaN where it gives none; the same numbers, found
// faster when the samples keep their chemistry in one order (as one table gives it).
std::vector<double> major_oxide_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable);
// major_oxide_values of each variable, read in one sweep over the samples.
std::vector<std::vector<double>> major_oxide_columns(std::span<const std::shared_ptr<Sample>> samples,
                                                     std::span<const QString> variables);

}  // namespace varonite
