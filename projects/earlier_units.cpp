#include "projects/earlier_units.h"

#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/header_recognition.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
    // Most kept texts are words: told apart by their first character without a copy.
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (first == text.cend()) return std::nullopt;
    const char16_t lead = first->unicode();
    if (!((lead >= u'0' && lead <= u'9') || lead == u'-' || lead == u'.')) return std::nullopt;
    const std::string bytes = text.trimmed().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool same(double a, double b) { return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)); }

// The figures a sample's chemistry holds, or held before a value was converted: a
// source figure that is none of them converts nothing, and its header need not be read
// (a sample may keep a hundred thousand text columns, and reading a header costs a
// header recognition). Wide chemistry is looked up in order.
class HeldFigures {
public:
    explicit HeldFigures(const Sample& sample)
    {
        for (const auto& [variable, value] : sample.chemistry)
            if (!std::isnan(value)) _sorted.push_back(value);
        if (_sorted.size() > kScanned) std::sort(_sorted.begin(), _sorted.end());
    }
    void add(double figure)
    {
        _added.push_back(figure);
        if (_added.size() <= kScanned || _sorted.size() <= kScanned) return;
        _sorted.insert(_sorted.end(), _added.begin(), _added.end());
        _added.clear();
        std::sort(_sorted.begin(), _sorted.end());
    }
    bool holds(double figure) const
    {
        const auto matches = [figure](double value) { return same(figure, value); };
        if (std::any_of(_added.begin(), _added.end(), matches)) return true;
        if (_sorted.size() <= kScanned) return std::any_of(_sorted.begin(), _sorted.end(), matches);
        // same() accepts a value within a relative 1e-12 of the figure: every such value
        // lies within twice that of it.
        const double reach = 2e-12 * std::abs(figure);
        for (auto at = std::lower_bound(_sorted.begin(), _sorted.end(), figure - reach);
             at != _sorted.end() && *at <= figure + reach; ++at)
            if (matches(*at)) return true;
        return false;
    }

private:
    static constexpr std::size_t kScanned = 32;
    std::vector<double> _sorted;
    std::vector<double> _added;
};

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
            // Which variables a header reading stands beside matters only where the
            // source's name gives a unit to a variable the sample holds; elsewhere a
            // header whose figure can convert nothing is passed over unread.
            bool sources_counted = false;
            if (!unit_name.isEmpty())
                for (const auto& [variable, value] : sample->chemistry)
                    if (!std::isnan(value) && name_unit_for(variable, name_units)) {
                        sources_counted = true;
                        break;
                    }
            std::optional<HeldFigures> held;
            std::optional<QSet<QString>> limit_sources;  // the headers of wide censored values
            const auto gave_a_limit = [&](const QString& header) {
                const auto& censored_values = sample->censored_values;
                if (censored_values.size() <= 16)
                    return std::any_of(censored_values.begin(), censored_values.end(),
                                       [&](const auto& entry) { return entry.second.source_column == header; });
                if (!limit_sources) {
                    limit_sources.emplace();
                    for (const auto& [variable, censored] : censored_values) limit_sources->insert(censored.source_column);
                }
                return limit_sources->contains(header);
            };
            const auto may_convert = [&](const QString& header, const QString& text) {
                if (gave_a_limit(header)) return true;
                const std::optional<double> figure = plain_number(text);
                if (!figure) return false;
                if (!held) held.emplace(*sample);
                return held->holds(*figure);
            };
            for (const auto& [header, text] : sample->extra_values) {
                if (!sources_counted && !may_convert(header, text)) continue;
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
                const double converted = reading->unit.apply(value->second);
                if (held) held->add(converted);
                sample->chemistry.insert_or_assign(reading->variable, converted);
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
