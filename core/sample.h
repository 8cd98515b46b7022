#pragma once
// One analysed sample and one imported table of samples.

#include "core/ids.h"
#include "core/ordered_map.h"
#include "core/record.h"
#include "core/symbols.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace varonite {

// The reading of one below-detection cell (immutable).
struct CensoredMeasurement {
    QString raw_text;
    QString qualifier;
    double limit = 0.0;
    QString handling;
    std::optional<double> effective_value;
    QString source_column;

    bool operator==(const CensoredMeasurement&) const = default;
};

struct Sample {
    QString name;
    // Measured values by variable name; NaN is the stored missing value.
    OrderedMap<QString, double> chemistry;
    QString sample_id = next_sample_id();
    QString dataset_id;
    QString source_sheet_name;
    QString source_file_path;
    QString source_file_name;
    QString unit;
    QString lithology;
    QString group;
    QString reference;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> elevation;
    QString coordinate_source;
    OrderedMap<QString, QString> extra_values;
    OrderedMap<QString, CensoredMeasurement> censored_values;
    std::optional<SampleStyleOverride> style_override;

    // The stored value under the exact key when it is finite.
    std::optional<double> value(const QString& variable) const;

    bool operator==(const Sample& other) const;
};

// Samples are shared by identity between datasets, pages and selections.
using SamplePtr = std::shared_ptr<Sample>;

struct Dataset {
    QString name;
    QString id;  // an empty id takes the name (complete_id)
    std::vector<SamplePtr> samples;
    QStringList warnings;
    QString source_path;
    QString source_file_name;
    QString source_sheet_name;
    QStringList imported_columns;
    bool active = true;
    Record import_recipe = Record::object();

    // Completes the id as construction does: an empty id becomes the name.
    void complete_id()
    {
        if (id.isEmpty()) id = name;
    }

    bool operator==(const Dataset& other) const;
};

}  // namespace varonite
