#include "projects/earlier_units.h"

#include "core/errors.h"
#include "core/record.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/vocabulary/units.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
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
    // A short figure in ASCII is read from the stack: a project holds one per value.
    if (text.size() <= 32) {
        char buffer[32];
        qsizetype n = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 0x80) break;
            buffer[n++] = static_cast<char>(c.unicode());
        }
        if (n == text.size()) {
            const char* from = buffer;
            const char* to = buffer + n;
            while (from != to && (*from == ' ' || *from == '\t')) ++from;
            while (to != from && (to[-1] == ' ' || to[-1] == '\t')) --to;
            double value = 0.0;
            const auto [end, error] = std::from_chars(from, to, value);
            if (error != std::errc() || end != to || from == to || !std::isfinite(value)) return std::nullopt;
            return value;
        }
    }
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

namespace {

// A figure the project kept of a source cell, as the import reads it: a number, or a
// value below detection with its record; none for an empty cell or a text that is no
// number (the import then takes the variable's next column).
struct Figure {
    double value = std::numeric_limits<double>::quiet_NaN();
    std::optional<ParsedCensoredValue> censored;
};

std::optional<Figure> figure_of(const QString& text, const CensoredMeasurement* kept)
{
    const QString written = text.trimmed();
    if (written.isEmpty()) return std::nullopt;
    if (const std::optional<double> number = plain_number(written)) return Figure{*number, std::nullopt};
    CensoringOptions options;
    // The rule the dataset was read with, as its record of the cell shows it.
    if (kept && !kept->handling.isEmpty()) {
        options.handling = kept->handling;
        if (kept->handling == u"custom_fraction" && kept->effective_value && kept->limit > 0.0)
            options.custom_fraction = *kept->effective_value / kept->limit;
    }
    try {
        auto [number, record] = parse_number_with_censoring(written, options);
        if (record) return Figure{number, std::move(record)};
        if (std::isfinite(number)) return Figure{number, std::nullopt};
    } catch (const VaroniteError&) {
    }
    return std::nullopt;
}

bool same_or_both_missing(double a, double b) { return (std::isnan(a) && std::isnan(b)) || same(a, b); }

CensoredMeasurement converted_record(const ParsedCensoredValue& parsed, const ColumnUnit* unit, const QString& header)
{
    const auto convert = [&](double value) { return unit ? unit->apply(value) : value; };
    CensoredMeasurement out;
    out.raw_text = parsed.raw_text;
    out.qualifier = parsed.qualifier;
    out.limit = convert(parsed.limit);
    out.handling = parsed.handling;
    if (parsed.effective_value) out.effective_value = convert(*parsed.effective_value);
    out.source_column = header;
    return out;
}

// Whether a unit counts amounts in moles or equivalents: a trace element given so is no
// mass of it, whatever its figure.
bool counts_moles(const QString& unit)
{
    const QString plain = detail::unit_and_basis(unit).first;
    for (const KnownUnit& known : known_units())
        if (plain == known.unit)
            return known.measure == UnitMeasure::molar_per_litre || known.measure == UnitMeasure::molar_per_kilogram
                   || known.measure == UnitMeasure::equivalents_per_litre;
    return false;
}

// Whether the report of a dataset's import names a unit its headers do not hold: a
// units row, or a file's or sheet's name. A bare column's figures may then have been
// converted by it, which the project cannot show.
bool units_beside_the_headers(const Dataset& dataset)
{
    // The review's recipe names a unit for a field from the sheet's line of units.
    if (const Record* fields = dataset.import_recipe.is_object() ? record_find(dataset.import_recipe, "fields") : nullptr;
        fields && fields->is_array())
        for (const Record& field : *fields)
            if (const Record* unit = field.is_object() ? record_find(field, "unit") : nullptr;
                unit && unit->is_string() && !record_string(*unit).isEmpty())
                return true;
    return holds_finding(dataset, FindingCode::UnitsRow) || holds_finding(dataset, FindingCode::NameGivesUnit);
}

struct SourceReading {
    QString variable;
    QStringList headers;  // the variable's columns, in the order a sample takes them
};

}  // namespace

void read_source_columns_of_an_earlier_version(const std::vector<DatasetPtr>& datasets, ProjectReadNotes& found)
{
    for (const DatasetPtr& dataset : datasets) {
        if (!dataset || dataset->samples.empty()) continue;
        QStringList headers;
        for (const QString& column : dataset->imported_columns)
            if (const QString header = column.trimmed(); !header.isEmpty() && !headers.contains(header)) headers.append(header);
        if (headers.isEmpty()) continue;
        // The header as the import reads it now, its lone total of iron as the table's iron.
        ColumnMap now = detect_columns(headers);
        read_lone_iron_total_as_iron(now);
        std::vector<SourceReading> readings;
        QSet<QString> read_now;
        // Named references, not a structured binding, for the lambda below (clang 14).
        for (const auto& entry : now.chemistry) {
            const QString& variable = entry.first;
            SourceReading reading{variable, {entry.second}};
            if (const auto more = now.chemistry_alternatives.find(variable); more != now.chemistry_alternatives.end())
                reading.headers += more->second;
            for (const QString& header : reading.headers) read_now.insert(header);
            // A column headed with the variable's own name gives nothing to read again.
            const bool bare = std::all_of(reading.headers.begin(), reading.headers.end(), [&](const QString& header) {
                return header == variable && now.units.find(header) == now.units.end();
            });
            if (!bare) readings.push_back(std::move(reading));
        }
        // The columns no variable is read from now that an earlier version read as the one
        // their letters spell: a water's quantities, and a trace element counted in moles.
        struct NoLonger {
            QString header;
            QString variable;
            bool kept_apart;
        };
        std::vector<NoLonger> no_longer;
        for (const QString& header : headers) {
            if (read_now.contains(header)) continue;
            const bool quantity = now.not_variables.contains(header);
            const bool moles = std::any_of(now.kept_apart.begin(), now.kept_apart.end(), [&](const ColumnKeptApart& kept) {
                return kept.header == header && counts_moles(kept.unit.unit);
            });
            if (!quantity && !moles) continue;
            const QString spelled = chemistry_of_key().value(recognition_key(header));
            if (!spelled.isEmpty()) no_longer.push_back({header, spelled, !quantity});
        }
        if (readings.empty() && no_longer.empty()) continue;
        const bool other_units = units_beside_the_headers(*dataset);
        // What each header spells, for the numbered names of a second spelling: the
        // headers of each variable in their order.
        QHash<QString, QString> spelled_by;
        QHash<QString, QStringList> spelling_alike;
        for (const QString& header : headers) {
            const QString spelled = chemistry_of_key().value(recognition_key(header));
            spelled_by.insert(header, spelled);
            if (!spelled.isEmpty()) spelling_alike[spelled].append(header);
        }
        QStringList involved;
        for (const SourceReading& reading : readings)
            for (const QString& header : reading.headers)
                if (!involved.contains(header)) involved.append(header);
        for (const NoLonger& column : no_longer)
            if (!involved.contains(column.header)) involved.append(column.header);
        // Each reading's columns by their place among `involved`, with the unit each gives.
        struct Column {
            qsizetype at;
            const ColumnUnit* unit;  // none: the variable's own unit
            bool own_name;           // headed with the variable's own name, no unit
        };
        std::vector<std::vector<Column>> reading_columns;
        for (const SourceReading& reading : readings) {
            std::vector<Column>& columns = reading_columns.emplace_back();
            for (const QString& header : reading.headers) {
                const auto unit = now.units.find(header);
                const ColumnUnit* given = unit == now.units.end() ? nullptr : &unit->second;
                columns.push_back({involved.indexOf(header), given, header == reading.variable && !given});
            }
        }
        std::vector<const QString*> kept_under(static_cast<std::size_t>(involved.size()));
        std::vector<const QString*> kept_text(static_cast<std::size_t>(involved.size()));
        std::vector<QString> numbered_names(static_cast<std::size_t>(involved.size()));
        // Each header is named in the notes once: a project holds it on every sample.
        std::vector<char> named_converted(static_cast<std::size_t>(involved.size()));
        std::vector<char> named_read = named_converted, named_kept = named_converted;
        const auto tell = [](QStringList& names, std::vector<char>& told, qsizetype at, const QString& header) {
            if (told[static_cast<std::size_t>(at)]) return;
            told[static_cast<std::size_t>(at)] = 1;
            name_once(names, header);
        };

        for (const SamplePtr& sample : dataset->samples) {
            if (!sample) continue;
            // The key the project kept each header's figures under: its own, or the numbered
            // name of its variable an earlier version gave a later spelling of it, in the
            // order of the headers that spell it ("FeOT (2)" for "FeO*", "Th (2)" for "TH").
            const auto own_key = [&](const QString& header) {
                return sample->extra_values.contains(header) || sample->chemistry.contains(header);
            };
            for (qsizetype i = 0; i < involved.size(); ++i) {
                const QString& header = involved[i];
                const auto slot = static_cast<std::size_t>(i);
                kept_under[slot] = nullptr;
                kept_text[slot] = nullptr;
                if (const auto text = sample->extra_values.find(header); text != sample->extra_values.end()) {
                    kept_under[slot] = &header;
                    kept_text[slot] = &text->second;
                    continue;
                }
                if (sample->chemistry.contains(header)) {
                    kept_under[slot] = &header;
                    continue;
                }
                const QString variable = spelled_by.value(header);
                if (variable.isEmpty()) continue;
                int n = 2;
                for (const QString& alike : spelling_alike.value(variable)) {
                    if (own_key(alike)) continue;
                    QString numbered = variable + QStringLiteral(" (") + QString::number(n) + u')';
                    const bool kept = sample->extra_values.contains(numbered) || sample->chemistry.contains(numbered);
                    if (alike == header) {
                        if (kept) {
                            numbered_names[slot] = std::move(numbered);
                            kept_under[slot] = &numbered_names[slot];
                            if (const auto text = sample->extra_values.find(numbered_names[slot]);
                                text != sample->extra_values.end())
                                kept_text[slot] = &text->second;
                        }
                        break;
                    }
                    if (kept) ++n;
                }
            }
            const auto record_of = [&](const QString& key) -> const CensoredMeasurement* {
                if (sample->censored_values.empty()) return nullptr;
                const auto it = sample->censored_values.find(key);
                return it == sample->censored_values.end() ? nullptr : &it->second;
            };
            bool doubtful = false;
            const auto doubt = [&](const QString& header) {
                doubtful = true;
                name_once(found.headers_to_import_again, header);
            };
            for (std::size_t r = 0; r < readings.size(); ++r) {
                const QString& variable = readings[r].variable;
                // The figure the import takes: the first of the variable's columns that
                // holds one, as the project kept it.
                std::optional<Figure> figure;
                const Column* from = nullptr;
                bool unknown = false;
                for (const Column& column : reading_columns[r]) {
                    const QString* key = kept_under[static_cast<std::size_t>(column.at)];
                    const QString* text = kept_text[static_cast<std::size_t>(column.at)];
                    if (!text) {
                        // A column headed with the variable's name keeps its figure as the value.
                        unknown = !column.own_name;
                        break;
                    }
                    const CensoredMeasurement* kept = record_of(*key);
                    if (!kept)
                        if (const CensoredMeasurement* own = record_of(variable);
                            own && own->source_column == involved[column.at])
                            kept = own;
                    if ((figure = figure_of(*text, kept))) {
                        from = &column;
                        break;
                    }
                }
                if (unknown || !figure) continue;
                const QString& header = involved[from->at];
                const ColumnUnit* unit = from->unit;
                const bool as_it_stands = !unit || unit->same_as_variable();
                const double expected = as_it_stands || std::isnan(figure->value) ? figure->value : unit->apply(figure->value);
                const auto stored_it = sample->chemistry.find(variable);
                const bool stored = stored_it != sample->chemistry.end() && !std::isnan(stored_it->second);
                if (stored) {
                    const double current = stored_it->second;
                    if (same(current, expected)) continue;
                    // Kept as the figure it was given in: converted as the import converts it.
                    if (!as_it_stands && same(current, figure->value)) {
                        sample->chemistry.insert_or_assign(variable, expected);
                        if (figure->censored) {
                            if (const CensoredMeasurement* own = record_of(variable); own && own->source_column == header)
                                sample->censored_values.insert_or_assign(variable,
                                                                         converted_record(*figure->censored, unit, header));
                        }
                        ++found.values_converted_from_source_units;
                        tell(found.converted_source_headers, named_converted, from->at, header);
                    } else if (!as_it_stands) {
                        doubt(header);
                    }
                    continue;
                }
                // Not read then: read now from the figure, where the header alone says how.
                // A variable the sample holds without a value was read then, as none or as
                // a value cleared since, unless the earlier version kept this column's
                // figure apart as a column of its own (its header, or a numbered name of
                // the variable): it stays as saved, and where a column before this one may
                // have given that none, its sample is named.
                const QString* kept_key = kept_under[static_cast<std::size_t>(from->at)];
                const auto own = kept_key && *kept_key != variable ? sample->chemistry.find(*kept_key)
                                                                   : sample->chemistry.end();
                const bool own_column = own != sample->chemistry.end();
                if (stored_it != sample->chemistry.end() && !own_column) {
                    if (from != &reading_columns[r].front()) doubt(header);
                    continue;
                }
                // A column of its own edited since keeps its value, and this one none.
                if (own_column && !same_or_both_missing(own->second, figure->value)) {
                    doubt(header);
                    continue;
                }
                if (as_it_stands && other_units) {
                    doubt(header);
                    continue;
                }
                sample->chemistry.insert_or_assign(variable, expected);
                if (figure->censored)
                    sample->censored_values.insert_or_assign(variable, converted_record(*figure->censored, unit, header));
                ++found.values_read_from_source_columns;
                tell(found.read_source_headers, named_read, from->at, header);
            }
            for (const NoLonger& column : no_longer) {
                const qsizetype at = involved.indexOf(column.header);
                const QString* name = kept_under[static_cast<std::size_t>(at)];
                if (!name) continue;
                // Read as the variable its letters spell, or under that variable's numbered name.
                const QString key = *name == column.header ? column.variable : *name;
                if (key == column.variable && now.chemistry.find(column.variable) != now.chemistry.end()) continue;
                const auto stored_it = sample->chemistry.find(key);
                if (stored_it == sample->chemistry.end() || std::isnan(stored_it->second)) continue;
                // Looked up again: an earlier column of this loop may have moved a text.
                const auto written = sample->extra_values.find(*name);
                const bool has_text = written != sample->extra_values.end();
                const QString text = has_text ? written->second : QString();
                const std::optional<Figure> figure = has_text ? figure_of(text, record_of(key)) : std::nullopt;
                if (!figure || !same_or_both_missing(stored_it->second, figure->value)) {
                    doubt(column.header);
                    continue;
                }
                const QString stored_name = *name;
                sample->chemistry.erase(key);
                if (const CensoredMeasurement* record = record_of(key);
                    record && (key == stored_name || record->source_column == column.header))
                    sample->censored_values.erase(key);
                if (stored_name != column.header) {
                    if (!sample->extra_values.contains(column.header)) sample->extra_values.insert_or_assign(column.header, text);
                    sample->extra_values.erase(stored_name);
                }
                // A column kept apart for its unit keeps its figures among the chemistry under
                // its header, as the import keeps it; a water's quantity as its text.
                if (column.kept_apart && !sample->chemistry.contains(column.header))
                    sample->chemistry.insert_or_assign(column.header, figure->value);
                ++found.values_kept_under_their_columns;
                tell(found.headers_kept_under_their_names, named_kept, at, column.header);
            }
            if (doubtful) {
                ++found.samples_to_import_again;
                name_once(found.samples_to_import_again_names, sample->name);
            }
        }
    }
}

namespace {

// The sample an earlier version made of a dataset's row of units: its first, named as
// the import names a row without a name (the table's name and the row's number), with
// variables but no value.
bool made_of_a_units_row(const Dataset& dataset, const Sample& sample)
{
    if (sample.chemistry.empty() || !sample.censored_values.empty()) return false;
    if (std::any_of(sample.chemistry.begin(), sample.chemistry.end(),
                    [](const auto& entry) { return std::isfinite(entry.second); }))
        return false;
    const qsizetype underscore = sample.name.lastIndexOf(u'_');
    if (underscore <= 0 || underscore + 1 >= sample.name.size()) return false;
    bool number = false;
    const qlonglong row = sample.name.mid(underscore + 1).toLongLong(&number);
    if (!number || row < 0) return false;
    const QString stem = QFileInfo(dataset.source_file_name.isEmpty() ? dataset.source_path : dataset.source_file_name)
                             .completeBaseName();
    for (const QString& table : {dataset.source_sheet_name, dataset.name, stem, dataset.id})
        if (!table.isEmpty() && generated_sample_name(table, row) == sample.name) return true;
    return false;
}

}  // namespace

void find_units_rows_of_an_earlier_version(const std::vector<DatasetPtr>& datasets,
                                           const std::vector<bool>& named_before, ProjectReadNotes& found)
{
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        Dataset* dataset = datasets[i].get();
        if (!dataset) continue;
        const bool before = i < named_before.size() && named_before[i];
        const SamplePtr* first = nullptr;
        for (const SamplePtr& sample : dataset->samples)
            if (sample) {
                first = &sample;
                break;
            }
        // A dataset of one sample has no row of units above it.
        const bool row = first && dataset->samples.size() > 1 && made_of_a_units_row(*dataset, **first);
        if (!row && !before) {
            dataset->source_columns_reading = 0;
            continue;
        }
        dataset->source_columns_reading = 2;
        ++found.units_rows_to_import_again;
        name_once(found.units_rows_to_import_again_names, dataset->name);
        if (row) {
            ++found.units_row_samples;
            name_once(found.units_row_sample_names, (*first)->name);
        }
    }
}

}  // namespace varonite::detail
