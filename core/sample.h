#pragma once
// One analysed sample and one imported table of samples.

#include "core/boxed_optional.h"
#include "core/ids.h"
#include "core/import_findings.h"
#include "core/record.h"
#include "core/small_ordered_map.h"
#include "core/symbols.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// A sample's maps hold a few entries each and exist by the hundred thousand: one
// pointer while empty, one block otherwise. Chemistry names are shared by every
// sample that holds them, so a value costs a pointer and a number (see
// small_ordered_map.h).
struct Sample {
    QString name;
    // Measured values by variable name; NaN is the stored missing value.
    SmallOrderedMap<QString, double> chemistry;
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
    SmallOrderedMap<QString, QString> extra_values;
    SmallOrderedMap<QString, CensoredMeasurement> censored_values;
    // Rarely set: kept behind a pointer (reads like std::optional).
    BoxedOptional<SampleStyleOverride> style_override;

    // The stored value under the exact key when it is finite.
    std::optional<double> value(const QString& variable) const;
    // Latitude and longitude present, finite and within [-90, 90] and [-180, 180].
    bool has_valid_coordinates() const;

    // The override's normalised shape and colour (no value without override or value).
    std::optional<QString> marker_shape() const;
    std::optional<QString> marker_color() const;
    // Attach an override when none is attached, then store the given values unchanged.
    void set_marker_style(const std::optional<QString>& marker_shape = std::nullopt,
                          const std::optional<QString>& marker_color = std::nullopt);
    // Never stores a hidden point symbol in an override whose line is off.
    void set_line_symbol_style(std::optional<bool> draw_line = std::nullopt,
                               std::optional<bool> hide_point_symbol = std::nullopt);
    bool has_style_override() const { return style_override && !style_override->is_empty(); }
    void clear_marker_style_override() { style_override.reset(); }

    // Gives back the room the maps keep beyond their entries. A map filled one entry at
    // a time keeps up to a third of its block spare, which a sample held for the life
    // of a project should not carry; make_sample calls it once the sample is built.
    void shrink_to_fit();

    bool operator==(const Sample& other) const;
};

// The stored number of `name` (not a number where the sample holds none) with a guess at
// the entry's position, for a value read from many samples in a row: keys are unique in
// the map, and every name of a chemistry map is the one shared text of its kind, so an
// entry whose name is `key`'s text by address is the entry. Samples of one table hold
// their entries at the same place, or (with empty cells) a few places before or after,
// which are looked at before the map is searched by `key` (or `name`, with no key).
// `hint` is the place found, for the next sample. The look at the hint itself, which
// nearly every read ends at, is made inline in the caller: tens of millions of reads
// neither call nor hand back a value-or-nothing through memory.
double searched_chemistry_number(const Sample& sample, const QString& name, const SharedKey& key, std::size_t& hint);
inline double hinted_chemistry_number(const Sample& sample, const QString& name, const SharedKey& key,
                                      std::size_t& hint)
{
    const auto& chemistry = sample.chemistry;
    if (!key.is_null() && hint < chemistry.size()) {
        const auto entry = chemistry.begin() + static_cast<std::ptrdiff_t>(hint);
        if (&entry->first == &key.text()) return entry->second;
    }
    return searched_chemistry_number(sample, name, key, hint);
}
// Sample::value read so: none where the number is not finite.
inline std::optional<double> hinted_chemistry_value(const Sample& sample, const QString& name, const SharedKey& key,
                                                    std::size_t& hint)
{
    const double number = hinted_chemistry_number(sample, name, key, hint);
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// One variable read from sample after sample through hinted_chemistry_number. Maps
// with the same keys stamp hold the same names in the same order: once a map of a
// stamp is seen without the name, every map of that stamp is answered at once, without
// a search that could only fail (a value most samples of a table lack, read from a
// million of them).
class ChemistryValueReader {
public:
    explicit ChemistryValueReader(const QString& name) : _name(name), _key(name) {}
    // Drawn into its caller: a value-or-nothing handed back through memory is stored in
    // parts and read back whole, which waits on the stores sample after sample.
    [[gnu::always_inline]] std::optional<double> value(const Sample& sample)
    {
        const std::uint32_t stamp = sample.chemistry.keys_stamp();
        if (stamp != 0 && stamp == _lacking_stamp) return std::nullopt;
        const std::optional<double> found = hinted_chemistry_value(sample, _name, _key, _hint);
        if (!found && stamp != 0 && stamp != _looked_stamp) note_lacking(sample, stamp);
        return found;
    }

private:
    // Whether the maps of `stamp` lack the name (rather than hold a number that is
    // not finite), asked once a stamp.
    void note_lacking(const Sample& sample, std::uint32_t stamp);

    QString _name;
    SharedKey _key;
    std::size_t _hint = 0;
    std::uint32_t _lacking_stamp = 0;
    std::uint32_t _looked_stamp = 0;
};

// Samples are shared by identity between datasets, pages and selections.
using SamplePtr = std::shared_ptr<Sample>;

inline SamplePtr make_sample(Sample sample)
{
    sample.shrink_to_fit();
    return std::make_shared<Sample>(std::move(sample));
}

struct Dataset {
    QString name;
    QString id;  // an empty id takes the name (complete_id)
    std::vector<SamplePtr> samples;
    // The import's warnings as English sentences, and the findings behind those it gave
    // as a code and parts (core/import_findings.h), which the window words in its language.
    QStringList warnings;
    std::vector<ImportFinding> findings;
    QString source_path;
    QString source_file_name;
    QString source_sheet_name;
    QStringList imported_columns;
    // The file's own header of a column stored under another name (a variable it was read
    // as, "K" of "K_pct"; a name the review made, "Ca (%)" of "Ca_pct"), by the stored
    // name: the table shows a file's columns as it wrote them. Empty where every stored
    // name is the file's own, and in projects saved before it was kept.
    QMap<QString, QString> column_headers;
    bool active = true;
    Record import_recipe = Record::object();
    // Where the values still follow an earlier version's reading of the source columns
    // that the project could not convert (the file's number of that reading), else 0:
    // the import's reading of today. The project file keeps it, so the dataset is named
    // to be imported again on every opening until it is.
    int source_columns_reading = 0;

    // Completes the id as construction does: an empty id becomes the name.
    void complete_id()
    {
        if (id.isEmpty()) id = name;
    }

    bool operator==(const Dataset& other) const;
};

// Datasets are held by identity: the project keeps the records it is given.
using DatasetPtr = std::shared_ptr<Dataset>;

// The samples of a list of datasets placed one after another, dataset after dataset, for
// reading them in stretches side by side without a list of them all (whose copy would
// count every sample up).
class SamplesOfDatasets {
public:
    explicit SamplesOfDatasets(std::span<const DatasetPtr> datasets) : _datasets(datasets)
    {
        _starts.reserve(datasets.size());
        for (const DatasetPtr& dataset : datasets) {
            _starts.push_back(_size);
            _size += dataset->samples.size();
        }
    }
    std::size_t size() const { return _size; }
    // Calls visit(at, run) for each run of one dataset's samples among the places
    // [begin, end), `at` the place of the run's first sample among all.
    template <class Visit>
    void each_run(std::size_t begin, std::size_t end, Visit&& visit) const
    {
        if (begin >= end) return;
        // The last dataset that starts at or before `begin` holds it (an empty one before
        // it starts there too).
        auto d = static_cast<std::size_t>(std::upper_bound(_starts.begin(), _starts.end(), begin) - _starts.begin()) - 1;
        for (std::size_t at = begin; at < end; ++d) {
            const std::vector<SamplePtr>& own = _datasets[d]->samples;
            const std::size_t from = at - _starts[d];
            const std::size_t taken = std::min(own.size() - from, end - at);
            visit(at, std::span<const SamplePtr>(own).subspan(from, taken));
            at += taken;
        }
    }

private:
    std::span<const DatasetPtr> _datasets;
    std::vector<std::size_t> _starts;  // each dataset's first place
    std::size_t _size = 0;
};

// Every sample of the datasets, dataset after dataset in their order. Copying a
// sample's handle counts the sample up, a wait on its memory apiece: a million of them
// are copied in stretches side by side.
std::vector<SamplePtr> samples_of_datasets(std::span<const DatasetPtr> datasets);
// A dataset built from its fields, with its id completed.
inline DatasetPtr make_dataset(Dataset dataset)
{
    dataset.complete_id();
    return std::make_shared<Dataset>(std::move(dataset));
}

}  // namespace varonite
