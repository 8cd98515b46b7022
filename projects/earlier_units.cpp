#include "projects/earlier_units.h"

#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/header_recognition.h"

#include <QHash>
#include <QSet>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace varonite::detail {

namespace {

// How a source header's figures become its variable's: none for a header that names
// no variable, or gives it in the variable's own unit, or in one that does not convert.
struct HeaderReading {
    QString variable;
    ColumnUnit unit;
};

std::optional<HeaderReading> read_header(const QString& header)
{
    const ColumnMap map = detect_columns(QStringList{header});
    for (const auto& [variable, column] : map.chemistry) {
        if (column != header) continue;
        const auto unit = map.units.find(header);
        if (unit == map.units.end() || !unit->second.converts() || unit->second.same_as_variable()) return std::nullopt;
        return HeaderReading{variable, unit->second};
    }
    return std::nullopt;
}

std::optional<double> plain_number(const QString& text)
{
    const std::string bytes = text.trimmed().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool same(double a, double b) { return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)); }

constexpr qsizetype kNamesTold = 8;

void name_once(QStringList& names, const QString& name)
{
    if (names.size() < kNamesTold && !names.contains(name)) names.append(name);
}

// Whether a dataset's source names a unit of a variable its samples hold under a bare
// header: the earlier version may have read those values as they stand.
QString name_giving_a_unit(const Dataset& dataset)
{
    for (const QString& name : {dataset.source_sheet_name, dataset.source_file_name}) {
        if (name.isEmpty()) continue;
        if (!units_of_file_name_units(name).empty()) return name;
    }
    return {};
}

}  // namespace

void read_units_of_an_earlier_version(const std::vector<DatasetPtr>& datasets, ProjectReadNotes& found)
{
    // A project holds few distinct headers and many samples: each header is read once.
    QHash<QString, std::optional<HeaderReading>> readings;
    const auto reading_of = [&](const QString& header) -> const std::optional<HeaderReading>& {
        auto it = readings.find(header);
        if (it == readings.end()) it = readings.insert(header, read_header(header));
        return *it;
    };
    for (const DatasetPtr& dataset : datasets) {
        if (!dataset) continue;
        const QString unit_name = name_giving_a_unit(*dataset);
        const NameUnits name_units = unit_name.isEmpty() ? NameUnits() : units_of_file_name_units(unit_name);
        for (const SamplePtr& sample : dataset->samples) {
            if (!sample) continue;
            bool bare = false;  // a variable held under its own name, no source figure beside it
            QSet<QString> with_source;
            for (const auto& [header, text] : sample->extra_values) {
                const std::optional<HeaderReading>& reading = reading_of(header);
                if (!reading) continue;
                const auto value = sample->chemistry.find(reading->variable);
                if (value == sample->chemistry.end() || std::isnan(value->second)) continue;
                with_source.insert(reading->variable);
                const auto censored = sample->censored_values.find(reading->variable);
                if (censored != sample->censored_values.end() && censored->second.source_column == header) {
                    // A limit as the file wrote it: the earlier version kept it unconverted.
                    const auto parsed = parse_number_with_censoring(text).second;
                    if (!parsed || !same(parsed->limit, censored->second.limit)) continue;
                    CensoredMeasurement converted = censored->second;
                    converted.limit = reading->unit.apply(converted.limit);
                    if (converted.effective_value) converted.effective_value = reading->unit.apply(*converted.effective_value);
                    sample->censored_values.insert_or_assign(reading->variable, std::move(converted));
                } else {
                    const std::optional<double> figure = plain_number(text);
                    if (!figure || !same(*figure, value->second)) continue;
                }
                sample->chemistry.insert_or_assign(reading->variable, reading->unit.apply(value->second));
                ++found.values_converted_from_source_units;
                name_once(found.converted_source_headers, header);
            }
            if (unit_name.isEmpty()) continue;
            for (const auto& [variable, value] : sample->chemistry)
                if (!std::isnan(value) && !with_source.contains(variable)
                    && name_unit_for(variable, name_units)) {
                    bare = true;
                    break;
                }
            if (!bare) continue;
            ++found.samples_in_units_not_read;
            name_once(found.unit_names_not_read, unit_name);
        }
    }
}

}  // namespace varonite::detail
