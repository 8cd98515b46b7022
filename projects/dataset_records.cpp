// Dataset and sample records of the project document.

#include "projects/project_sections.h"

#include "core/errors.h"
#include "core/json_io.h"
#include "core/text_utils.h"
#include "projects/project_file_detail.h"
#include "projects/project_values.h"
#include "platform/thread_parts.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varonite {

namespace {

// Appends a key known to be new (the writers build each record key by key).
inline Record text_record(const QString& text) { return Record(text.toStdString()); }

const Record& null_record()
{
    static const Record null_value;
    return null_value;
}

Record string_list(const QStringList& texts)
{
    Record list = Record::array();
    list.get_ref<Record::array_t&>().reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}

// Variable names repeat from sample to sample: converting each distinct key once per
// position keeps both the writer and the reader from allocating per value (and lets
// the read samples share their key texts).
class KeyTexts {
public:
    KeyTexts() = default;
    // Knows the keys the other knows (its slots point into its own table of them).
    KeyTexts(const KeyTexts& other) : _keys(other._keys), _known(other._known)
    {
        _shared.reserve(other._shared.size());
        for (const SharedSlot& slot : other._shared)
            _shared.push_back({slot.utf8, slot.known ? &_known.find(slot.utf8)->second : nullptr, slot.own});
    }
    KeyTexts& operator=(const KeyTexts&) = delete;

    const std::string& utf8(std::size_t position, const QString& key)
    {
        if (position >= _keys.size()) _keys.resize(position + 1);
        auto& slot = _keys[position];
        if (slot.first != key || (slot.second.empty() && !key.isEmpty())) slot = {key, key.toStdString()};
        return slot.second;
    }
    const QString& text(std::size_t position, const std::string& key)
    {
        if (position >= _keys.size()) _keys.resize(position + 1);
        auto& slot = _keys[position];
        if (slot.second != key || (slot.first.isEmpty() && !key.empty())) slot = {QString::fromStdString(key), key};
        return slot.first;
    }

    // The same as a key the chemistry maps share, made once per distinct key: samples
    // with empty cells left out shift their keys from one position to another, and
    // each key is found again instead of being made anew.
    const SharedKey& shared(std::size_t position, std::string_view key) { return paid(position, key).key; }

    // Stores `value` under the key at `position` in `chemistry`, as chemistry[key] does:
    // a repeated key keeps its first place and takes the last value. The entry's
    // reference to the key is one of a batch taken ahead, so that parts of a file read
    // side by side do not all bump the key's one counter for every sample.
    void store(SmallOrderedMap<QString, double>& chemistry, std::size_t position, std::string_view key, double value)
    {
        PaidKey& held = paid(position, key);
        // A copy of the samples' shared names, met in their order, takes the number in
        // place; any other name gives it names of its own from there on.
        if (chemistry.is_sharing()) {
            if (chemistry.names_at(position, held.key)) {
                (chemistry.begin() + static_cast<std::ptrdiff_t>(position))->second = value;
                return;
            }
            chemistry.keep_first(position);
        }
        if (held.credit == 0) {
            held.key.take_references(kReferencesAhead);
            held.credit = kReferencesAhead;
        }
        auto [entry, added] = chemistry.try_emplace_paid(held.key, value);
        if (added) --held.credit;
        else entry->second = value;
    }

private:
    static constexpr std::size_t KNOWN_LIMIT = 65536;
    static constexpr std::uint32_t kReferencesAhead = 4096;
    // A key and the references taken for entries still to be made, given back when
    // it goes (a copy starts with none).
    struct PaidKey {
        SharedKey key;
        std::uint32_t credit = 0;
        PaidKey() = default;
        explicit PaidKey(SharedKey shared) : key(std::move(shared)) {}
        PaidKey(const PaidKey& other) : key(other.key) {}
        PaidKey(PaidKey&& other) noexcept : key(std::move(other.key)), credit(std::exchange(other.credit, 0)) {}
        PaidKey& operator=(PaidKey other) noexcept
        {
            std::swap(key, other.key);
            std::swap(credit, other.credit);
            return *this;
        }
        ~PaidKey()
        {
            if (credit != 0) key.give_back_references(credit);
        }
        bool is_null() const { return key.is_null(); }
    };
    // Names are a few letters: compared byte by byte, without a call.
    static bool same_text(const std::string& held, std::string_view key)
    {
        if (held.size() != key.size()) return false;
        const char* a = held.data();
        const char* b = key.data();
        for (std::size_t i = 0; i < key.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    PaidKey& paid(std::size_t position, std::string_view key)
    {
        if (position >= _shared.size()) _shared.resize(position + 1);
        SharedSlot& slot = _shared[position];
        if ((slot.known || !slot.own.is_null()) && same_text(slot.utf8, key)) return slot.key();
        slot.utf8 = key;
        slot.known = nullptr;
        auto known = _known.find(slot.utf8);
        if (known == _known.end()) {
            if (_known.size() >= KNOWN_LIMIT) {
                // A file of ever new keys: each position keeps its own, as it comes.
                slot.own = PaidKey(SharedKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
                return slot.own;
            }
            known = _known.emplace(slot.utf8, PaidKey(SharedKey(QString::fromStdString(slot.utf8)))).first;
        }
        slot.own = PaidKey();
        slot.known = &known->second;
        return *slot.known;
    }
    struct SharedSlot {
        std::string utf8;
        PaidKey* known = nullptr;  // an entry of `_known`, which stays put
        PaidKey own;               // else the slot's own key
        PaidKey& key() { return known ? *known : own; }
    };
    std::vector<std::pair<QString, std::string>> _keys;
    std::vector<SharedSlot> _shared;
    std::unordered_map<std::string, PaidKey> _known;
};

Record sample_record(const Sample& sample, KeyTexts& keys)
{
    Record record = new_object(18);
    put(record, "sample_id", text_record(sample.sample_id));
    put(record, "name", text_record(sample.name));
    put(record, "dataset_id", text_record(sample.dataset_id));
    put(record, "unit", text_record(sample.unit));
    put(record, "group", text_record(sample.group));
    put(record, "lithology", text_record(sample.lithology));
    put(record, "reference", text_record(sample.reference));

    Record chemistry = Record::object();
    auto& entries = chemistry.get_ref<Record::object_t&>();
    entries.reserve(sample.chemistry.size());
    std::size_t position = 0;
    for (const auto& [variable, value] : sample.chemistry) {
        // A value that is not finite stays listed as null (a missing value).
        entries.emplace_back(keys.utf8(position++, variable), std::isfinite(value) ? Record(value) : Record(nullptr));
    }
    put(record, "chemistry", std::move(chemistry));

    if (!sample.extra_values.empty()) {
        Record extra = new_object(sample.extra_values.size());
        for (const auto& [key, value] : sample.extra_values)
            extra.get_ref<Record::object_t&>().emplace_back(key.toStdString(), text_record(value));
        put(record, "extra_values", std::move(extra));
    }
    if (!sample.censored_values.empty()) {
        Record censored = new_object(sample.censored_values.size());
        for (const auto& [variable, entry] : sample.censored_values) {
            // A reading whose limit is not finite cannot be stored; leaving it out keeps
            // the chemistry value and keeps the project saveable.
            if (!std::isfinite(entry.limit)) continue;
            Record item = new_object(6);
            put(item, "raw_text", text_record(entry.raw_text));
            put(item, "qualifier", text_record(entry.qualifier));
            put(item, "limit", Record(entry.limit));
            put(item, "handling", text_record(entry.handling));
            put(item, "effective_value", entry.effective_value && std::isfinite(*entry.effective_value)
                                             ? Record(*entry.effective_value)
                                             : Record(nullptr));
            put(item, "source_column", text_record(entry.source_column));
            censored.get_ref<Record::object_t&>().emplace_back(variable.toStdString(), std::move(item));
        }
        if (!censored.empty()) put(record, "censored_values", std::move(censored));
    }
    if (sample.latitude && std::isfinite(*sample.latitude)) put(record, "latitude", *sample.latitude);
    if (sample.longitude && std::isfinite(*sample.longitude)) put(record, "longitude", *sample.longitude);
    if (sample.elevation && std::isfinite(*sample.elevation)) put(record, "elevation", *sample.elevation);
    if (!sample.coordinate_source.isEmpty()) put(record, "coordinate_source", text_record(sample.coordinate_source));

    if (const auto color = sample.marker_color()) put(record, "marker_color", text_record(*color));
    if (const auto shape = sample.marker_shape()) put(record, "marker_shape", text_record(*shape));
    if (sample.style_override) {
        if (sample.style_override->draw_line) put(record, "draw_line", *sample.style_override->draw_line);
        if (sample.style_override->hide_point_symbol)
            put(record, "hide_point_symbol", *sample.style_override->hide_point_symbol);
    }
    return record;
}

// Writes sample records as dump_json writes sample_record's, member by member in the
// same order, without the records: a project's samples hold millions of values.
class SampleTextWriter {
public:
    SampleTextWriter(JsonTextWriter& out, int level) : _out(out), _level(level) {}

    void write(const Sample& sample);

private:
    // Opens a member of the sample record: separator, indent, quoted key.
    void key(std::string_view name);
    // Opens a member of an object nested `depth` levels inside the sample record.
    void nested_key(const QString& name, bool& first, int depth);
    // Closes an object opened `depth` levels inside the sample record.
    void close(char bracket, int depth);
    void text_member(std::string_view name, const QString& text);
    void number_member(std::string_view name, const std::optional<double>& value);

    // Separator, indent and quoted key of a chemistry member, made once per column
    // position: the samples of a dataset mostly share their variables in order.
    std::string_view chemistry_key(std::size_t position, const QString& variable);

    void write_censored(const Sample& sample);
    void entry_key(std::string_view name, bool first);
    void entry_text(std::string_view name, const QString& text, bool first);

    JsonTextWriter& _out;
    const int _level;  // nesting of the sample records
    bool _first = true;
    std::vector<std::pair<QString, QByteArray>> _chemistry_keys;
};

void SampleTextWriter::write(const Sample& sample)
{
    _first = true;
    _out += '{';
    text_member("sample_id", sample.sample_id);
    text_member("name", sample.name);
    text_member("dataset_id", sample.dataset_id);
    text_member("unit", sample.unit);
    text_member("group", sample.group);
    text_member("lithology", sample.lithology);
    text_member("reference", sample.reference);

    key("chemistry");
    if (sample.chemistry.empty()) {
        _out += "{}";
    } else {
        _out += '{';
        std::size_t position = 0;
        for (const auto& [variable, value] : sample.chemistry) {
            _out += chemistry_key(position++, variable);
            // A value that is not finite stays listed as null (a missing value).
            if (std::isfinite(value)) _out.number(value);
            else _out.null();
        }
        close('}', 1);
    }

    if (!sample.extra_values.empty()) {
        key("extra_values");
        _out += '{';
        bool first = true;
        for (const auto& [name, value] : sample.extra_values) {
            nested_key(name, first, 2);
            _out.string(value);
        }
        close('}', 1);
    }
    write_censored(sample);
    number_member("latitude", sample.latitude);
    number_member("longitude", sample.longitude);
    number_member("elevation", sample.elevation);
    if (!sample.coordinate_source.isEmpty()) text_member("coordinate_source", sample.coordinate_source);

    if (const auto color = sample.marker_color()) text_member("marker_color", *color);
    if (const auto shape = sample.marker_shape()) text_member("marker_shape", *shape);
    if (sample.style_override) {
        if (sample.style_override->draw_line) {
            key("draw_line");
            _out.boolean(*sample.style_override->draw_line);
        }
        if (sample.style_override->hide_point_symbol) {
            key("hide_point_symbol");
            _out.boolean(*sample.style_override->hide_point_symbol);
        }
    }
    close('}', 0);
}

void SampleTextWriter::key(std::string_view name)
{
    _out += _first ? std::string_view("\n") : std::string_view(",\n");
    _first = false;
    _out.indent(_level + 1);
    _out += '"';
    _out += name;
    _out += "\": ";
}

void SampleTextWriter::nested_key(const QString& name, bool& first, int depth)
{
    _out += first ? std::string_view("\n") : std::string_view(",\n");
    first = false;
    _out.indent(_level + depth);
    _out.string(name);
    _out += ": ";
}

void SampleTextWriter::close(char bracket, int depth)
{
    _out += '\n';
    _out.indent(_level + depth);
    _out += bracket;
}

void SampleTextWriter::text_member(std::string_view name, const QString& text)
{
    key(name);
    _out.string(text);
}

void SampleTextWriter::number_member(std::string_view name, const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value)) return;
    key(name);
    _out.number(*value);
}

std::string_view SampleTextWriter::chemistry_key(std::size_t position, const QString& variable)
{
    if (position >= _chemistry_keys.size()) _chemistry_keys.resize(position + 1);
    auto& [name, text] = _chemistry_keys[position];
    if (text.isEmpty() || name != variable) {
        JsonTextWriter line;
        line += '\n';
        line.indent(_level + 2);
        line.string(variable);
        line += ": ";
        name = variable;
        text = line.take();
        // The writer starts with a few kilobytes of room; a key keeps only its text, or
        // a project of many distinct keys would hold kilobytes for each.
        text.squeeze();
    }
    // The first member has no comma before it.
    const std::string_view whole(text.constData(), static_cast<std::size_t>(text.size()));
    if (position == 0) return whole;
    _out += ',';
    return whole;
}

void SampleTextWriter::write_censored(const Sample& sample)
{
    bool any = false;
    for (const auto& entry : sample.censored_values)
        if (std::isfinite(entry.second.limit)) {
            any = true;
            break;
        }
    // A reading whose limit is not finite cannot be stored; leaving it out keeps the
    // chemistry value and keeps the project saveable.
    if (!any) return;
    key("censored_values");
    _out += '{';
    bool first = true;
    for (const auto& [variable, entry] : sample.censored_values) {
        if (!std::isfinite(entry.limit)) continue;
        nested_key(variable, first, 2);
        _out += "{\n";
        entry_text("raw_text", entry.raw_text, true);
        entry_text("qualifier", entry.qualifier, false);
        entry_key("limit", false);
        _out.number(entry.limit);
        entry_text("handling", entry.handling, false);
        entry_key("effective_value", false);
        if (entry.effective_value && std::isfinite(*entry.effective_value)) _out.number(*entry.effective_value);
        else _out.null();
        entry_text("source_column", entry.source_column, false);
        close('}', 2);
    }
    close('}', 1);
}

void SampleTextWriter::entry_key(std::string_view name, bool first)
{
    if (!first) _out += ",\n";
    _out.indent(_level + 3);
    _out += '"';
    _out += name;
    _out += "\": ";
}

void SampleTextWriter::entry_text(std::string_view name, const QString& text, bool first)
{
    entry_key(name, first);
    _out.string(text);
}

QString dataset_path(long long index) { return QStringLiteral("project.datasets[%1]").arg(index); }

// The text under `key`, or `fallback` when the key is absent; any other kind fails.
QString text_or(const Record& record, const char* key, const QString& fallback, const QString& prefix,
                const char* suffix)
{
    const Record* value = record_find(record, key);
    if (!value) return fallback;
    if (!value->is_string()) fail_value(prefix + QLatin1String(suffix), " must be text.");
    return record_string(*value);
}

std::optional<double> optional_float_at(const Record& record, const char* key, const QString& prefix,
                                        const char* suffix)
{
    const Record* value = record_find(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return optional_float(*value, prefix + QLatin1String(suffix));
}

// Members a sample record holds in almost every file, which the streaming reader
// stores straight into the sample when they have the expected kind (bit per member).
enum StreamedMember : std::uint16_t {
    kSampleId = 1 << 0,
    kName = 1 << 1,
    kDatasetId = 1 << 2,
    kUnit = 1 << 3,
    kGroup = 1 << 4,
    kLithology = 1 << 5,
    kReference = 1 << 6,
    kCoordinateSource = 1 << 7,
    kLatitude = 1 << 8,
    kLongitude = 1 << 9,
    kElevation = 1 << 10,
};

void read_sample_fields(const Record& value, const QString& prefix, Sample& sample, const QString& dataset_id,
                        const QString& source_path, const QString& source_name, const QString& source_sheet,
                        std::uint16_t streamed = 0);

QString sample_path(long long dataset_index, long long sample_index)
{
    return dataset_path(dataset_index) + QStringLiteral(".samples[%1]").arg(sample_index);
}

Sample read_sample(const Record& value, const QString& dataset_id, const QString& source_path,
                   const QString& source_name, const QString& source_sheet, long long dataset_index,
                   long long sample_index, KeyTexts& keys)
{
    const QString prefix = sample_path(dataset_index, sample_index);
    require_mapping(value, prefix);

    Sample sample;
    if (const Record* chemistry = record_find(value, "chemistry")) {
        require_mapping(*chemistry, prefix + QStringLiteral(".chemistry"));
        sample.chemistry.reserve(chemistry->size());
        std::size_t position = 0;
        for (auto it = chemistry->begin(); it != chemistry->end(); ++it) {
            const SharedKey& variable = keys.shared(position++, it.key());
            const Record& number = it.value();
            double stored = std::numeric_limits<double>::quiet_NaN();
            if (number.is_number()) stored = number.get<double>();
            else if (!number.is_null())
                fail_value(prefix + QStringLiteral(".chemistry") + path_key(variable.text()), " must be numeric or null.");
            // NaN is the stored missing value; an infinity (a number beyond the range
            // of numbers, such as 1e999) is no measurement, and a save could only write
            // it as missing: the file is refused rather than read otherwise than it says.
            if (std::isinf(stored))
                fail_value(prefix + QStringLiteral(".chemistry") + path_key(variable.text()), " must be finite or null.");
            sample.chemistry[variable] = stored;
        }
    } else {
        refuse_damaged_key(value, "chemistry", prefix + QStringLiteral(".chemistry"));
    }
    read_sample_fields(value, prefix, sample, dataset_id, source_path, source_name, source_sheet);
    return sample;
}

// Everything of a sample record but its chemistry.
void read_sample_fields(const Record& value, const QString& prefix, Sample& sample, const QString& dataset_id,
                        const QString& source_path, const QString& source_name, const QString& source_sheet,
                        std::uint16_t streamed)
{
    auto optional_text_at = [&](const char* key) -> std::optional<QString> {
        const Record* found = record_find(value, key);
        if (!found) return std::nullopt;
        return optional_string(*found, prefix + u'.' + QLatin1String(key));
    };
    auto optional_bool_at = [&](const char* key) -> std::optional<bool> {
        const Record* found = record_find(value, key);
        if (!found) return std::nullopt;
        return optional_bool(*found, prefix + u'.' + QLatin1String(key));
    };
    const auto marker_color = optional_text_at("marker_color");
    const auto marker_shape = optional_text_at("marker_shape");
    const auto draw_line = optional_bool_at("draw_line");
    const auto hide_point_symbol = optional_bool_at("hide_point_symbol");

    if (const Record* extra = record_find(value, "extra_values")) {
        const QString extra_path = prefix + QStringLiteral(".extra_values");
        require_mapping(*extra, extra_path);
        for (auto it = extra->begin(); it != extra->end(); ++it) {
            sample.extra_values[QString::fromStdString(it.key())] =
                require_entry_string(it.value(), extra_path, it.key());
        }
    }

    if (const Record* censored = record_find(value, "censored_values")) {
        require_mapping(*censored, prefix + QStringLiteral(".censored_values"));
        for (auto it = censored->begin(); it != censored->end(); ++it) {
            const QString variable = QString::fromStdString(it.key());
            const QString entry_prefix = prefix + QStringLiteral(".censored_values") + path_key(variable);
            const Record& entry = require_mapping(it.value(), entry_prefix);
            CensoredMeasurement reading;
            reading.raw_text = text_or(entry, "raw_text", QString(), entry_prefix, ".raw_text");
            reading.qualifier = text_or(entry, "qualifier", QStringLiteral("<"), entry_prefix, ".qualifier");
            const Record* limit = record_find(entry, "limit");
            reading.limit = require_float(limit ? *limit : null_record(), entry_prefix + QStringLiteral(".limit"));
            reading.handling = text_or(entry, "handling", QStringLiteral("legacy_offset"), entry_prefix, ".handling");
            reading.effective_value = optional_float_at(entry, "effective_value", entry_prefix, ".effective_value");
            reading.source_column = text_or(entry, "source_column", QString(), entry_prefix, ".source_column");
            sample.censored_values[variable] = std::move(reading);
        }
    }

    if (marker_color || marker_shape || draw_line || hide_point_symbol) {
        SampleStyleOverride override_;
        override_.marker_shape = marker_shape;
        override_.marker_color = marker_color;
        override_.draw_line = draw_line;
        override_.hide_point_symbol = (draw_line && !*draw_line) ? std::optional<bool>(false) : hide_point_symbol;
        sample.style_override = override_;
    }

    // A member the streaming reader stored is already in the sample and was valid; the
    // others are read and checked here, in the same order either way.
    if (!(streamed & kSampleId)) {
        const Record* sample_id = record_find(value, "sample_id");
        sample.sample_id = require_string(sample_id ? *sample_id : null_record(), prefix + QStringLiteral(".sample_id"));
    }
    if (!(streamed & kName)) {
        const Record* name = record_find(value, "name");
        sample.name = require_string(name ? *name : null_record(), prefix + QStringLiteral(".name"));
    }
    auto text_at = [&](std::uint16_t bit, QString& field, const char* key, const QString& fallback, const char* suffix) {
        if (!(streamed & bit)) field = text_or(value, key, fallback, prefix, suffix);
    };
    auto float_at = [&](std::uint16_t bit, std::optional<double>& field, const char* key, const char* suffix) {
        if (!(streamed & bit)) field = optional_float_at(value, key, prefix, suffix);
    };
    text_at(kDatasetId, sample.dataset_id, "dataset_id", dataset_id, ".dataset_id");
    text_at(kUnit, sample.unit, "unit", QString(), ".unit");
    text_at(kGroup, sample.group, "group", QString(), ".group");
    text_at(kLithology, sample.lithology, "lithology", QString(), ".lithology");
    text_at(kReference, sample.reference, "reference", QString(), ".reference");
    float_at(kLatitude, sample.latitude, "latitude", ".latitude");
    float_at(kLongitude, sample.longitude, "longitude", ".longitude");
    float_at(kElevation, sample.elevation, "elevation", ".elevation");
    text_at(kCoordinateSource, sample.coordinate_source, "coordinate_source", QString(), ".coordinate_source");

    sample.source_sheet_name = source_sheet;
    sample.source_file_path = source_path;
    sample.source_file_name = !source_name.isEmpty() ? source_name : last_path_component(source_path);
}

// A sample read straight from the text: its chemistry and its usual members, and the
// rest of its record.
struct PreparedSample {
    SamplePtr sample;
    Record fields;
    std::uint16_t streamed = 0;  // StreamedMember bits stored in the sample
    bool infinite = false;       // a chemistry value beyond the range of numbers was read
    bool chemistry = false;      // the record holds its chemistry
};

// Texts that repeat from sample to sample (dataset id, unit, group ...): each distinct
// text becomes one QString that the samples share, instead of one allocation each.
// A fixed table, one text per slot of its hash, so a file of distinct texts costs no
// more than the texts themselves and no search: a text whose slot holds another is
// not shared (letting go of the other, in a sample read long ago, costs more than
// sharing saves).
class SharedTexts {
public:
    SharedTexts() = default;
    SharedTexts(const SharedTexts& other) : _slots(other._slots) {}
    SharedTexts& operator=(const SharedTexts&) = delete;

    // Where this table's texts stand beside `earlier`, a table filled from the text before:
    // each text of this one that `earlier` holds too, by the address of its characters,
    // and that one's text; a text `earlier` lacks is taken into it.
    void map_onto(SharedTexts& earlier, QHash<const void*, QString>& replacing) const
    {
        if (_slots.empty()) return;
        if (earlier._slots.empty()) earlier._slots.resize(SLOTS);
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            const Slot& own = _slots[i];
            Slot& before = earlier._slots[i];
            if (own.text.isNull()) continue;
            if (before.text.isNull()) {
                before = own;
            } else if (before.utf8 == own.utf8 && before.text.data_ptr().data() != own.text.data_ptr().data()) {
                replacing.insert(own.text.data_ptr().data(), before.text);
            }
        }
    }

    QString text(const std::string& utf8)
    {
        if (utf8.empty()) return QString();
        // Samples mostly come in runs of one text (a dataset, a group).
        if (_last && _last->utf8 == utf8) return _last->text;
        if (_slots.empty()) _slots.resize(SLOTS);
        Slot& slot = _slots[slot_of(utf8)];
        if (slot.text.isNull()) {
            slot.text = QString::fromStdString(utf8);
            slot.utf8 = utf8;
        } else if (slot.utf8 != utf8) {
            return QString::fromStdString(utf8);
        }
        _last = &slot;
        return slot.text;
    }

private:
    static constexpr std::size_t SLOTS = 4096;
    struct Slot {
        std::string utf8;
        QString text;
    };
    static std::size_t slot_of(const std::string& utf8)
    {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char c : utf8) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return (hash ^ (hash >> 15)) & (SLOTS - 1);
    }
    std::vector<Slot> _slots;
    const Slot* _last = nullptr;
};

// A blank sample to copy: a default-made Sample draws a random id, which every read
// sample replaces with its own.
const Sample& blank_sample()
{
    static const Sample blank = [] {
        Sample sample;
        sample.sample_id.clear();
        return sample;
    }();
    return blank;
}

// Reads the samples of every dataset while the document is parsed: chemistry and the
// usual members go straight into the sample (they are most of a project, and as
// records they would cost several times their text), the other members become a
// small record that the dataset reader checks as it checks any sample. Anything
// unusual in an array (a sample that is no object, a chemistry that is no mapping of
// numbers or nulls, a repeated chemistry or usual member) leaves the whole array to
// the ordinary reader, so that messages and their order stay those of the records.
class SampleArrayReader final : public JsonArrayReader {
public:
    explicit SampleArrayReader(std::function<void()> after_each_batch) : _after_each_batch(std::move(after_each_batch))
    {
    }

    const std::vector<std::string_view>& route() const override
    {
        static const std::vector<std::string_view> keys = {"project", "datasets", "[]", "samples"};
        return keys;
    }

    Record read_array(JsonCursor& cursor, int depth) override
    {
        // A million samples are read in parts of the text side by side, each part with
        // texts of its own that start as those the first sample left.
        Parts parts(*this);
        const std::size_t used =
            cursor.read_array_in_parts(depth, parts, std::min<std::size_t>(processor_count(), kMostThreads) * kPartsPerThread,
                                       detail::sample_read_part_bytes());
        _arrays.push_back(parts.joined(used));
        return Record::binary({}, static_cast<std::uint64_t>(_arrays.size() - 1));
    }

    // The samples read for the array the placeholder stands for.
    std::vector<PreparedSample>* samples_for(const Record& placeholder)
    {
        if (!placeholder.is_binary() || !placeholder.get_binary().has_subtype()) return nullptr;
        const auto index = static_cast<std::size_t>(placeholder.get_binary().subtype());
        return index < _arrays.size() ? &_arrays[index] : nullptr;
    }

private:
    // A thread takes the next part as it comes free: several parts a thread keep the
    // threads busy to the end, whatever share of the text the array turns out to be.
    static constexpr std::size_t kMostThreads = 8;
    static constexpr std::size_t kPartsPerThread = 8;
    static constexpr std::size_t kPoolChunk = std::size_t(2) << 20;

    // What the reader of one part of the text keeps from sample to sample: the texts
    // met so far, the room of the text being read and the maps' sizes.
    struct Texts {
        KeyTexts keys;
        KeyTexts extra_keys;
        // Kept texts repeat from sample to sample (a rock name, a site); numbers kept as
        // text mostly do not, and past its limit the table stops remembering.
        SharedTexts extra_texts;
        SharedTexts by_member[11];  // by StreamedMember bit
        std::string text;           // the text being read, its room reused
        // How the chemistry before was written: the next, mostly written alike, is
        // read by its bytes.
        JsonCursor::ObjectLayout chemistry_layout;
        std::size_t chemistry_hint = 0;
        // The names two samples in a row held alike, which the samples after them share
        // while they hold the same.
        PrepaidChemistryCopies chemistry_names;
        std::size_t extra_hint = 0;
        std::size_t read_since_batch = 0;
    };

    struct State {
        SampleArrayReader* reader;
        std::vector<PreparedSample>* samples;
        Texts* texts;
        // Where the sample being read and its chemistry are made: the reading thread's
        // pool once the array is read in parts (none: the heap).
        detail::BlockPool* pool = nullptr;
        PreparedSample* current = nullptr;
        bool chemistry_seen = false;
        bool extra_seen = false;
        std::size_t position = 0;
    };

    // The parts of one array: the first reads with the reader's own texts (kept from
    // one array to the next), the others with copies of them.
    class Parts final : public JsonArrayParts {
    public:
        explicit Parts(SampleArrayReader& reader) : _reader(reader)
        {
            _samples.emplace_back();
            _states.push_back(State{&reader, nullptr, &reader._texts});
        }
        void element(JsonCursor& cursor, int depth, std::size_t part) override
        {
            State& state = _states[part];
            state.samples = &_samples[part];
            if (_pooled) state.pool = &pool_of_this_thread();
            read_element(cursor, depth, &state);
        }
        void begin_parts(std::size_t count) override
        {
            _samples.resize(count);
            _own_texts.reserve(count - 1);
            for (std::size_t k = 1; k < count; ++k) {
                _own_texts.push_back(std::make_unique<Texts>(_reader._texts));
                _states.push_back(State{&_reader, nullptr, _own_texts.back().get()});
            }
            _pooled = true;
        }
        // The samples of the first `used` parts in order. A text another part met
        // before the first did (a group that first appears there) is shared with the
        // samples of the parts before it, as one reading from the start shares it.
        std::vector<PreparedSample> joined(std::size_t used)
        {
            std::size_t total = 0;
            for (std::size_t k = 0; k < used; ++k) total += _samples[k].size();
            std::vector<PreparedSample> all = std::move(_samples[0]);
            all.reserve(total);
            std::vector<std::size_t> part_begin{0};
            for (std::size_t k = 1; k < used; ++k) {
                part_begin.push_back(all.size());
                std::move(_samples[k].begin(), _samples[k].end(), std::back_inserter(all));
            }
            part_begin.push_back(all.size());
            std::vector<QHash<const void*, QString>> replacing(used);
            for (std::size_t k = 1; k < used; ++k) {
                const Texts& own = *_own_texts[k - 1];
                own.extra_texts.map_onto(_reader._texts.extra_texts, replacing[k]);
                for (std::size_t bit = 0; bit < std::size(own.by_member); ++bit)
                    own.by_member[bit].map_onto(_reader._texts.by_member[bit], replacing[k]);
            }
            run_parts_on_threads(used, [&](std::size_t k) {
                if (replacing[k].isEmpty()) return;
                // Mostly a few texts (a dataset, its groups): those are looked for in a
                // short list, faster than in the hash, and a sample's empty texts not at all.
                constexpr qsizetype kShortList = 32;
                std::vector<std::pair<const void*, QString>> few;
                if (replacing[k].size() <= kShortList)
                    for (auto it = replacing[k].cbegin(); it != replacing[k].cend(); ++it) few.emplace_back(it.key(), it.value());
                const auto shared = [&](QString& text) {
                    const void* characters = text.data_ptr().data();
                    if (!characters) return;
                    if (!few.empty()) {
                        for (const auto& [own, earlier] : few)
                            if (own == characters) {
                                text = earlier;
                                return;
                            }
                        return;
                    }
                    if (const auto found = replacing[k].constFind(characters); found != replacing[k].cend()) text = *found;
                };
                for (std::size_t i = part_begin[k]; i < part_begin[k + 1]; ++i) {
                    Sample& sample = *all[i].sample;
                    for (QString* text : {&sample.dataset_id, &sample.unit, &sample.group, &sample.lithology,
                                          &sample.reference, &sample.coordinate_source})
                        shared(*text);
                    for (auto& entry : sample.extra_values) shared(entry.second);
                }
            });
            return all;
        }

    private:
        SampleArrayReader& _reader;
        std::vector<std::vector<PreparedSample>> _samples;
        std::vector<State> _states;
        std::vector<std::unique_ptr<Texts>> _own_texts;

        // A million samples with their chemistry take about a gigabyte: taken from the
        // heap, each thread would fault its fresh pages in one small page at a time as
        // it writes them; a pool's chunks come faulted in at once. A pool hands out to
        // one thread, so each thread reading the parts has its own (one a part would
        // leave a partly used chunk a part); small chunks keep that room small.
        detail::BlockPool& pool_of_this_thread()
        {
            struct Taken {
                std::uint64_t reading = 0;
                detail::BlockPool* pool = nullptr;
            };
            thread_local Taken taken;
            if (taken.reading != _reading) {
                const std::lock_guard<std::mutex> guard(_pools_lock);
                _pools.push_back(std::make_unique<detail::BlockPool>(kPoolChunk, kPoolChunk));
                taken = {_reading, _pools.back().get()};
            }
            return *taken.pool;
        }
        static std::uint64_t next_reading()
        {
            static std::atomic<std::uint64_t> readings{0};
            return ++readings;
        }
        // Which reading of an array this is: a thread's pool is that of this reading only.
        const std::uint64_t _reading = next_reading();
        bool _pooled = false;  // from the parts on; an array read whole stays on the heap
        std::mutex _pools_lock;
        // A sample's blocks hold their chunk: the pools may go before the samples.
        std::vector<std::unique_ptr<detail::BlockPool>> _pools;
    };

    static void read_element(JsonCursor& cursor, int depth, void* context)
    {
        auto& state = *static_cast<State*>(context);
        if (cursor.peek() != '{') JsonCursor::give_up();
        state.samples->push_back(
            {state.pool ? std::allocate_shared<Sample>(detail::PoolAllocator<Sample>(*state.pool), blank_sample())
                        : std::make_shared<Sample>(blank_sample()),
             Record()});
        state.current = &state.samples->back();
        state.chemistry_seen = false;
        state.extra_seen = false;
        cursor.read_object(depth + 1, &read_member, context);
        SampleArrayReader& reader = *state.reader;
        if (reader._after_each_batch && ++state.texts->read_since_batch == SAMPLE_READ_BATCH) {
            state.texts->read_since_batch = 0;
            reader._after_each_batch();
        }
    }

    // The usual members: which bit, which text field or number field.
    struct Usual {
        std::string_view key;
        std::uint16_t bit = 0;
        QString Sample::*text = nullptr;
        std::optional<double> Sample::*number = nullptr;
        bool shared = false;  // a text that repeats between samples
    };
    static Usual usual_member(const std::string& key)
    {
        static const Usual usual[] = {
            {"sample_id", kSampleId, &Sample::sample_id, nullptr, false},
            {"name", kName, &Sample::name, nullptr, false},
            {"dataset_id", kDatasetId, &Sample::dataset_id, nullptr, true},
            {"unit", kUnit, &Sample::unit, nullptr, true},
            {"group", kGroup, &Sample::group, nullptr, true},
            {"lithology", kLithology, &Sample::lithology, nullptr, true},
            {"reference", kReference, &Sample::reference, nullptr, true},
            {"coordinate_source", kCoordinateSource, &Sample::coordinate_source, nullptr, true},
            {"latitude", kLatitude, nullptr, &Sample::latitude, false},
            {"longitude", kLongitude, nullptr, &Sample::longitude, false},
            {"elevation", kElevation, nullptr, &Sample::elevation, false},
        };
        for (const Usual& member : usual)
            if (member.key == key) return member;
        return {};
    }

    static void read_member(JsonCursor& cursor, std::string&& key, int depth, void* context)
    {
        auto& state = *static_cast<State*>(context);
        PreparedSample& current = *state.current;
        if (key == "chemistry") {
            // A repeated chemistry would have its last mapping only.
            if (state.chemistry_seen || cursor.peek() != '{') JsonCursor::give_up();
            state.chemistry_seen = true;
            current.chemistry = true;
            state.position = 0;
            SmallOrderedMap<QString, double>& chemistry = current.sample->chemistry;
            Texts& texts = *state.texts;
            if (!texts.chemistry_names.map().empty())
                chemistry = texts.chemistry_names.copy(state.pool);
            else
                chemistry.reserve(texts.chemistry_hint);
            cursor.read_number_object(depth + 1, &read_chemistry_number, &read_chemistry, context,
                                      &texts.chemistry_layout);
            if (chemistry.is_sharing()) {
                // Fewer names than the shared ones: the first are its own.
                if (state.position < chemistry.size()) chemistry.keep_first(state.position);
            } else if (const std::size_t read = state.samples->size();
                       !chemistry.empty() && read >= 2 && chemistry.same_names((*state.samples)[read - 2].sample->chemistry)) {
                texts.chemistry_names.adopt(chemistry);
                chemistry = texts.chemistry_names.copy(state.pool);
            }
            texts.chemistry_hint = chemistry.size();
            return;
        }
        if (key == "extra_values") {
            // The columns kept as text: a map of texts in almost every file, stored
            // straight into the sample; a repeated one would have its last mapping only.
            if (state.extra_seen || cursor.peek() != '{') JsonCursor::give_up();
            state.extra_seen = true;
            state.position = 0;
            current.sample->extra_values.reserve(state.texts->extra_hint);
            cursor.read_object(depth + 1, &read_extra_value, context);
            state.texts->extra_hint = current.sample->extra_values.size();
            return;
        }
        const Usual usual = usual_member(key);
        // A repeated usual member would take its last value, possibly from the record.
        const auto repeated_usual = [&] {
            if ((current.streamed & usual.bit) != 0) return true;
            if (current.fields.is_object())
                for (const auto& member : current.fields.get_ref<Record::object_t&>())
                    if (member.first == key) return true;
            return false;
        };
        if (usual.text && cursor.peek() == '"') {
            if (repeated_usual()) JsonCursor::give_up();
            std::string& utf8 = state.texts->text;
            cursor.read_string(utf8);
            (*current.sample).*usual.text = usual.shared ? state.texts->by_member[std::countr_zero(usual.bit)].text(utf8)
                                                         : QString::fromStdString(utf8);
            current.streamed |= usual.bit;
            return;
        }
        Record value = cursor.read_value(depth);
        // The record of the other members is made for the few samples that have any.
        const auto other_members = [&current]() -> Record::object_t& {
            if (!current.fields.is_object()) current.fields = Record::object();
            return current.fields.get_ref<Record::object_t&>();
        };
        if (usual.bit != 0) {
            if (repeated_usual()) JsonCursor::give_up();
            Sample& sample = *current.sample;
            if (usual.number && (value.is_null() || (value.is_number() && std::isfinite(value.get<double>())))) {
                sample.*usual.number = value.is_null() ? std::nullopt : std::optional<double>(value.get<double>());
                current.streamed |= usual.bit;
                return;
            }
            // Of another kind: the dataset reader reports it.
            other_members().emplace_back(std::move(key), std::move(value));
            return;
        }
        // A repeated key keeps its first position and takes the last value.
        auto& members = other_members();
        for (auto& member : members)
            if (member.first == key) {
                member.second = std::move(value);
                return;
            }
        members.emplace_back(std::move(key), std::move(value));
    }

    // A member whose value read_number took: a plain number, or null (NaN).
    static void read_chemistry_number(std::string_view key, double value, void* context)
    {
        auto& state = *static_cast<State*>(context);
        if (std::isinf(value)) state.current->infinite = true;
        // A repeated variable keeps its first position and takes the last value.
        state.texts->keys.store(state.current->sample->chemistry, state.position++, key, value);
    }

    static void read_chemistry(JsonCursor& cursor, std::string&& key, int depth, void* context)
    {
        auto& state = *static_cast<State*>(context);
        double stored = std::numeric_limits<double>::quiet_NaN();
        if (!cursor.read_number(stored)) {
            const Record number = cursor.read_value(depth);
            if (number.is_number()) stored = number.get<double>();
            else if (!number.is_null()) JsonCursor::give_up();
        }
        // A number beyond the range of numbers (1e999, Infinity) is refused once the
        // sample is taken, as the record reader refuses it.
        if (std::isinf(stored)) state.current->infinite = true;
        // A repeated variable keeps its first position and takes the last value.
        state.texts->keys.store(state.current->sample->chemistry, state.position++, key, stored);
    }

    static void read_extra_value(JsonCursor& cursor, std::string&& key, int depth, void* context)
    {
        auto& state = *static_cast<State*>(context);
        // Anything but a text gets the record reader's message.
        std::string& text = state.texts->text;
        if (!cursor.read_string(text)) {
            cursor.read_value(depth);
            JsonCursor::give_up();
        }
        // A repeated column keeps its first position and takes the last text.
        state.current->sample->extra_values[state.texts->extra_keys.text(state.position++, key)] =
            state.texts->extra_texts.text(text);
    }

    std::vector<std::vector<PreparedSample>> _arrays;
    Texts _texts;
    std::function<void()> _after_each_batch;
};

}  // namespace

namespace detail {

namespace {
std::atomic<std::ptrdiff_t> g_sample_read_part_bytes{std::ptrdiff_t(8) << 20};
}  // namespace

std::ptrdiff_t sample_read_part_bytes() { return g_sample_read_part_bytes.load(std::memory_order_relaxed); }
void set_sample_read_part_bytes(std::ptrdiff_t bytes) { g_sample_read_part_bytes.store(bytes, std::memory_order_relaxed); }

}  // namespace detail

std::unique_ptr<JsonArrayReader> make_sample_array_reader(std::function<void()> after_each_batch)
{
    return std::make_unique<SampleArrayReader>(std::move(after_each_batch));
}

QString last_path_component(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1] == u'/' || path[end - 1] == u'\\')) --end;
    qsizetype start = end;
    while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') --start;
    QString component = path.mid(start, end - start);
    // A bare drive ("C:") is no file name.
    if (start == 0 && component.size() == 2 && component[1] == u':' && component[0].isLetter()) return QString();
    return component;
}

Record sample_to_dict(const Sample& sample)
{
    KeyTexts keys;
    return sample_record(sample, keys);
}

namespace {

Record dataset_record(const Dataset& dataset, bool with_samples)
{
    Record record = new_object(9);
    const QString source_path = dataset.source_path;
    put(record, "id", text_record(dataset.id));
    put(record, "name", text_record(dataset.name));
    put(record, "source_file_name", text_record(!dataset.source_file_name.isEmpty() ? dataset.source_file_name
                                                                                   : last_path_component(source_path)));
    put(record, "source_file_path", text_record(source_path));
    put(record, "source_sheet_name", text_record(dataset.source_sheet_name));
    put(record, "imported_columns", string_list(dataset.imported_columns));
    if (!dataset.column_headers.isEmpty()) {
        Record headers = new_object(static_cast<std::size_t>(dataset.column_headers.size()));
        for (auto it = dataset.column_headers.cbegin(); it != dataset.column_headers.cend(); ++it)
            headers.get_ref<Record::object_t&>().emplace_back(it.key().toStdString(), text_record(it.value()));
        put(record, "column_headers", std::move(headers));
    }
    put(record, "active", dataset.active);
    Record samples = Record::array();
    samples.get_ref<Record::array_t&>().reserve(dataset.samples.size());
    if (with_samples) {
        KeyTexts keys;
        for (const SamplePtr& sample : dataset.samples)
            if (sample) samples.push_back(sample_record(*sample, keys));
    }
    put(record, "samples", std::move(samples));
    if (dataset.import_recipe.is_object() && !dataset.import_recipe.empty())
        put(record, "import_recipe", sanitize_json_object(dataset.import_recipe));
    if (dataset.source_columns_reading > 0) put(record, "source_columns_reading", dataset.source_columns_reading);
    return record;
}

}  // namespace

Record dataset_to_dict(const Dataset& dataset) { return dataset_record(dataset, true); }

Record dataset_to_dict_without_samples(const Dataset& dataset) { return dataset_record(dataset, false); }

namespace {

// Samples are written a block at a time; a block's text is about half a megabyte.
constexpr std::size_t kSamplesPerTextBlock = 256;

// The samples' records into `text`, each after its separator and indent.
void write_sample_records(JsonTextWriter& text, std::span<const Sample* const> samples, bool first_of_all, int level)
{
    SampleTextWriter writer(text, level + 1);
    for (const Sample* sample : samples) {
        if (!first_of_all) text += std::string_view(",\n");
        first_of_all = false;
        text.indent(level + 1);
        writer.write(*sample);
    }
}

}  // namespace

void write_samples_json(JsonTextWriter& out, const Dataset& dataset, int level)
{
    std::vector<const Sample*> samples;
    samples.reserve(dataset.samples.size());
    for (const SamplePtr& sample : dataset.samples)
        if (sample) samples.push_back(sample.get());
    if (samples.empty()) {
        out += "[]";
        return;
    }
    out += std::string_view("[\n");
    const std::size_t blocks = (samples.size() + kSamplesPerTextBlock - 1) / kSamplesPerTextBlock;
    const std::size_t writers = std::min<std::size_t>(stretches_for(blocks, 1), blocks - 1);
    if (writers == 0) {
        write_sample_records(out, samples, true, level);
    } else {
        // Blocks are written side by side on a few threads and go into `out` in order on
        // this one; only a few blocks beyond the one `out` waits for are written ahead,
        // so the text in memory stays a few megabytes whatever the project's size, and
        // the room of a block gone into `out` is handed to the next block written.
        const std::size_t ahead = writers + 2;
        struct Slot {
            std::size_t block = static_cast<std::size_t>(-1);  // the block it holds, once written
            std::vector<QByteArray> pieces;
            std::exception_ptr error;
        };
        std::vector<Slot> slots(ahead);
        std::mutex lock;
        std::condition_variable changed;
        std::size_t claimed = 0;  // blocks handed to a writer
        std::size_t taken = 0;    // blocks gone into `out`
        bool stop = false;
        std::exception_ptr failure;
        std::vector<QByteArray> spare;  // rooms of blocks gone into `out`
        const auto write_block = [&](std::size_t block) {
            Slot written;
            written.block = block;
            try {
                const std::size_t first = block * kSamplesPerTextBlock;
                const std::size_t count = std::min(kSamplesPerTextBlock, samples.size() - first);
                QByteArray room;
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    if (!spare.empty()) {
                        room = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                JsonTextWriter text(std::move(room));
                write_sample_records(text, std::span<const Sample* const>(samples).subspan(first, count), block == 0, level);
                written.pieces = text.take_pieces();
            } catch (...) {
                written.error = std::current_exception();
            }
            return written;
        };
        const auto write_blocks = [&] {
            for (;;) {
                std::size_t block;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return stop || claimed >= blocks || claimed < taken + ahead; });
                    if (stop || claimed >= blocks) return;
                    block = claimed++;
                }
                Slot written = write_block(block);
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    slots[block % ahead] = std::move(written);
                }
                changed.notify_all();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(writers);
        for (std::size_t w = 0; w < writers; ++w) {
            try {
                threads.emplace_back(write_blocks);
            } catch (const std::system_error&) {
                break;  // fewer threads: this one writes what no thread has taken
            }
        }
        try {
            for (std::size_t block = 0; block < blocks; ++block) {
                Slot next;
                bool own = false;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return slots[block % ahead].block == block || claimed <= block; });
                    if (slots[block % ahead].block == block) {
                        next = std::exchange(slots[block % ahead], Slot{});
                    } else {
                        claimed = block + 1;
                        own = true;
                    }
                    taken = block + 1;
                }
                changed.notify_all();
                if (own) next = write_block(block);
                if (next.error) std::rethrow_exception(next.error);
                for (QByteArray& piece : next.pieces) {
                    out.append_text(piece);
                    // Its whole room, for the next block.
                    piece.resize(piece.capacity());
                    const std::lock_guard<std::mutex> guard(lock);
                    spare.push_back(std::move(piece));
                }
            }
        } catch (...) {
            // The writers stop at their next block.
            failure = std::current_exception();
            const std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads) thread.join();
        if (failure) std::rethrow_exception(failure);
    }
    out += '\n';
    out.indent(level);
    out += ']';
}

Sample sample_from_dict(const Record& value, const QString& dataset_id, const QString& source_path,
                        const QString& source_name, const QString& source_sheet, long long dataset_index,
                        long long sample_index)
{
    KeyTexts keys;
    return read_sample(value, dataset_id, source_path, source_name, source_sheet, dataset_index, sample_index, keys);
}

namespace {

// `release`, when given, is the same record as `value` held by a caller that has no
// further use for it: each sample record is dropped once read, so that the memory of
// the records is reused for the samples instead of both existing in full at once.
// How a sample read straight from the text is named in a message: its name, else its
// id, else its place in the dataset.
QString prepared_sample_in_words(const PreparedSample& entry, long long position)
{
    for (const auto& [bit, text] : {std::pair{kName, &entry.sample->name}, std::pair{kSampleId, &entry.sample->sample_id}})
        if ((entry.streamed & bit) && !text->trimmed().isEmpty()) return quoted_text(*text);
    return record_name_in_words(&entry.fields, position, "sample_id");
}

// Fewer samples than this a stretch: a thread would not pay for itself.
constexpr std::size_t kDatasetTextsPerStretch = 16384;

Dataset read_dataset_records(const Record& value, long long index, Record* release, JsonArrayReader* prepared,
                             const std::function<void()>& between_batches)
{
    const auto batch_done = [&between_batches](std::size_t position) {
        if (between_batches && (position + 1) % SAMPLE_READ_BATCH == 0) between_batches();
    };
    const QString prefix = dataset_path(index);
    require_mapping(value, prefix);
    Dataset dataset;
    dataset.name = text_or(value, "name", QStringLiteral("Dataset"), prefix, ".name");
    dataset.id = text_or(value, "id", dataset.name, prefix, ".id");
    dataset.source_path = text_or(value, "source_file_path", QString(), prefix, ".source_file_path");
    dataset.source_file_name = text_or(value, "source_file_name", QString(), prefix, ".source_file_name");
    dataset.source_sheet_name = text_or(value, "source_sheet_name", QString(), prefix, ".source_sheet_name");

    if (const Record* columns = record_find(value, "imported_columns")) {
        require_list(*columns, prefix + QStringLiteral(".imported_columns"));
        for (const Record& column : *columns)
            dataset.imported_columns.append(require_string(column, prefix + QStringLiteral(".imported_columns[]")));
    }

    // Written only where a stored name is not the file's own: a project without it shows
    // its columns under their stored names, as before. Only how a header is shown, so an
    // entry of another kind is passed over rather than refusing the project.
    if (const Record* headers = record_find(value, "column_headers"); headers && headers->is_object())
        for (const auto& [name, header] : headers->get_ref<const Record::object_t&>())
            if (header.is_string())
                dataset.column_headers.insert(QString::fromStdString(name),
                                              record_string(header));

    const Record* recipe = record_find(value, "import_recipe");
    if (!recipe) recipe = record_find(value, "importRecipe");
    if (recipe) dataset.import_recipe = sanitize_json_object(require_mapping(*recipe, prefix + QStringLiteral(".import_recipe")));

    const Record* samples = record_find(value, "samples");
    if (!samples) refuse_damaged_key(value, "samples", prefix + QStringLiteral(".samples"));
    std::vector<PreparedSample>* read_samples =
        samples && prepared ? static_cast<SampleArrayReader*>(prepared)->samples_for(*samples) : nullptr;
    if (read_samples) {
        dataset.samples.reserve(read_samples->size());
        const QString source_file_name = !dataset.source_file_name.isEmpty() ? dataset.source_file_name
                                                                             : last_path_component(dataset.source_path);
        constexpr std::uint16_t required = kSampleId | kName;
        // Everything came streamed and valid: only the dataset's own values remain.
        const auto streamed_whole = [](const PreparedSample& entry) {
            return entry.fields.empty() && (entry.streamed & required) == required;
        };
        const auto give_dataset_texts = [](const PreparedSample& entry, const QString& id, const QString& sheet,
                                           const QString& path, const QString& file) {
            Sample& sample = *entry.sample;
            if (!(entry.streamed & kDatasetId)) sample.dataset_id = id;
            sample.source_sheet_name = sheet;
            sample.source_file_path = path;
            sample.source_file_name = file;
        };
        // A million such samples, far apart in memory, take the dataset's texts side by
        // side, each stretch its own copies so that the threads do not all count on one
        // shared text. The others are read in order below, where the first fault is the
        // one reported (a sample with a value beyond the range of numbers among them).
        {
            const std::vector<PreparedSample>& entries = *read_samples;
            run_in_stretches(entries.size(), balanced_stretches_for(entries.size(), kDatasetTextsPerStretch),
                             [&](std::size_t, std::size_t begin, std::size_t end) {
                                 const auto own = [](const QString& text) { return QString(text.constData(), text.size()); };
                                 const QString id = own(dataset.id), sheet = own(dataset.source_sheet_name),
                                               path = own(dataset.source_path), file = own(source_file_name);
                                 for (std::size_t position = begin; position < end; ++position)
                                     if (const PreparedSample& entry = entries[position];
                                         !entry.infinite && streamed_whole(entry))
                                         give_dataset_texts(entry, id, sheet, path, file);
                             });
        }
        for (std::size_t position = 0; position < read_samples->size(); ++position) {
            PreparedSample& entry = (*read_samples)[position];
            Sample& sample = *entry.sample;
            if (entry.infinite) {
                // The first such value in the order of the chemistry, where the record
                // reader meets it (a repeated variable holds its last value).
                for (const auto& [variable, number] : sample.chemistry) {
                    if (!std::isinf(number)) continue;
                    ProjectValueError error(sample_path(index, static_cast<long long>(position)) +
                                                QStringLiteral(".chemistry") + path_key(variable),
                                            " must be finite or null.", ValueProblem::NotFinite);
                    error.sample = prepared_sample_in_words(entry, static_cast<long long>(position));
                    throw error;
                }
            }
            if (streamed_whole(entry)) {
                if (entry.infinite)
                    give_dataset_texts(entry, dataset.id, dataset.source_sheet_name, dataset.source_path,
                                       source_file_name);
            } else {
                if (entry.fields.is_null()) entry.fields = Record::object();
                try {
                    if (!entry.chemistry)
                        refuse_damaged_key(entry.fields, "chemistry",
                                           sample_path(index, static_cast<long long>(position)) +
                                               QStringLiteral(".chemistry"));
                    read_sample_fields(entry.fields, sample_path(index, static_cast<long long>(position)), sample,
                                       dataset.id, dataset.source_path, dataset.source_file_name,
                                       dataset.source_sheet_name, entry.streamed);
                } catch (ProjectValueError& error) {
                    if (error.sample.isEmpty()) error.sample = prepared_sample_in_words(entry, static_cast<long long>(position));
                    throw;
                }
            }
            entry.fields = Record();
            dataset.samples.push_back(std::move(entry.sample));
            batch_done(position);
        }
        read_samples->clear();
    } else if (samples) {
        require_list(*samples, prefix + QStringLiteral(".samples"));
        dataset.samples.reserve(samples->size());
        KeyTexts keys;
        Record* released = nullptr;
        if (release) {
            auto it = release->find("samples");
            if (it != release->end() && &*it == samples) released = &*it;
        }
        const std::size_t count = samples->size();
        for (std::size_t position = 0; position < count; ++position) {
            try {
                dataset.samples.push_back(make_sample(read_sample((*samples)[position], dataset.id, dataset.source_path,
                                                                  dataset.source_file_name, dataset.source_sheet_name,
                                                                  index, static_cast<long long>(position), keys)));
            } catch (ProjectValueError& error) {
                if (error.sample.isEmpty())
                    error.sample = record_name_in_words(&(*samples)[position], static_cast<long long>(position), "sample_id");
                throw;
            }
            if (released) (*released)[position] = nullptr;
            batch_done(position);
        }
    }

    if (const Record* active = record_find(value, "active"))
        dataset.active = require_bool(*active, prefix + QStringLiteral(".active"));
    // Written only where the values follow an earlier reading the project could not
    // convert: a hint, so a value of another kind is passed over.
    if (const Record* reading = record_find(value, "source_columns_reading");
        reading && reading->is_number_integer() && reading->get<long long>() > 0)
        dataset.source_columns_reading = static_cast<int>(std::min<long long>(reading->get<long long>(), 1 << 20));
    dataset.complete_id();
    return dataset;
}

Dataset read_dataset(const Record& value, long long index, Record* release, JsonArrayReader* prepared,
                     const std::function<void()>& between_batches)
{
    try {
        return read_dataset_records(value, index, release, prepared, between_batches);
    } catch (ProjectValueError& error) {
        if (error.dataset.isEmpty()) error.dataset = record_name_in_words(&value, index);
        throw;
    }
}

}  // namespace

Dataset dataset_from_dict(const Record& value, long long index) { return read_dataset(value, index, nullptr, nullptr, {}); }

Dataset dataset_from_released_dict(Record& value, long long index, JsonArrayReader* samples,
                                   const std::function<void()>& between_batches)
{
    return read_dataset(value, index, &value, samples, between_batches);
}

}  // namespace varonite
