/*
 * Reads oxide values by name, with total iron taking a path of its own. The text is trimmed first;
 * "FeO(t)" goes to the total-iron rule and another name to the stored chemistry. The single-sample
 * and the column functions make this same choice, so a change to one must be made in both. The
 * column functions read through readers that are kept from sample to sample, and mark an absent
 * value with NaN instead of an empty optional.
 */
#include "geochem/major_oxides.h"

#include "core/sample.h"
#include "core/text_utils.h"
#include "geochem/total_iron.h"
#include "platform/thread_parts.h"

#include <cmath>
#include <cstring>
#include <limits>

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
        return total_iron_as_feo(sample);
    }
    return sample.value(name);
}

// Keys are told apart by address, not by text, which saves string comparisons for each sample.
// Pass the objects the key functions return: a copy of a key's text matches none of the first
// three and is read as fe2o3.
std::optional<double> IronReaders::value(const Sample& sample, const QString& key)
{
    ChemistryValueReader& reader = &key == &total_iron_feo_key()     ? feot
                                   : &key == &total_iron_fe2o3_key() ? fe2o3t
                                   : &key == &ferrous_iron_key()     ? feo
                                                                     : fe2o3;
    return reader.value(sample);
}

std::optional<TotalIron> IronReaders::total_iron(const Sample& sample)
{
    return total_iron_by([&](const QString& key) { return value(sample, key); });
}

std::optional<double> total_iron_as_feo_read(const Sample& sample, IronReaders& readers)
{
    const std::optional<TotalIron> iron = readers.total_iron(sample);
    if (!iron) return std::nullopt;
    return iron->value;
}

std::vector<ChemistryValueReader> chemistry_readers(std::span<const QString> names)
{
    std::vector<ChemistryValueReader> readers;
    readers.reserve(names.size());
    for (const QString& name : names) readers.emplace_back(name);
    return readers;
}

namespace {

// Fewer samples than this a stretch: threads would not pay for themselves.
constexpr std::size_t kSamplesPerStretch = 16384;

}  // namespace

std::vector<std::vector<double>> major_oxide_columns(std::span<const std::shared_ptr<Sample>> samples,
                                                     std::span<const QString> variables)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    struct Column {
        bool total_iron = false;
        ChemistryValueReader reader;
        IronReaders iron = {};
    };
    // Prototypes only: names are trimmed and readers built once here, then copied for each
    // stretch.
    std::vector<Column> columns;
    columns.reserve(variables.size());
    for (const QString& variable : variables) {
        const QString name = trim_text(variable);
        columns.push_back({name == QStringLiteral("FeO(t)"), ChemistryValueReader(name)});
    }
    // Full size before the stretches start, so no vector grows or moves while they write.
    // Stretches cover different values of i, so they write different elements and need no lock.
    std::vector<std::vector<double>> values(columns.size(), std::vector<double>(samples.size()));
    // Sample by sample, so that each sample's chemistry is visited once for all columns;
    // a million samples in stretches side by side, each with hints of its own.
    run_in_stretches(samples.size(), stretches_for(samples.size(), kSamplesPerStretch),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         // Reading changes the readers, so stretches must not share them.
                         std::vector<Column> own = columns;
                         for (std::size_t i = begin; i < end; ++i) {
                             const Sample& sample = *samples[i];
                             for (std::size_t c = 0; c < own.size(); ++c) {
                                 Column& column = own[c];
                                 const auto value = column.total_iron ? total_iron_as_feo_read(sample, column.iron)
                                                                      : column.reader.value(sample);
                                 values[c][i] = value ? *value : none;
                             }
                         }
                     });
    return values;
}

std::vector<double> major_oxide_values(std::span<const std::shared_ptr<Sample>> samples, const QString& variable)
{
    // One variable gives exactly one column, so front() exists even when there are no samples; the
    // column is then empty.
    return std::move(major_oxide_columns(samples, std::span<const QString>(&variable, 1)).front());
}

}  // namespace varonite
