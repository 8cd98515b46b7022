/*
 * Keeps a process-wide list of style families and moves style values between typed records and
 * key-value records through each family's field table. A StyleFamily works on opaque pointers, so
 * the functions here walk its fields by index and leave typed access to its get and set. There are
 * three readers of differing strictness: style_record_from_dict stops at the first bad value,
 * family_style_from_dict skips bad entries, and _dataclass_from_dict builds a fresh record by
 * field kind alone. AnyStyle pairs a shared record with its family and makes changes on a clone.
 * The family list is shared state guarded by one mutex.
 */
#include "core/style_fields.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace varonite {

namespace {

// A function-local static is built on first use, so a family may register during static
// initialisation of another source file without finding the mutex unbuilt.
std::mutex& registry_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold registry_mutex() while they use the returned reference. The list stores bare
// addresses and owns nothing, so a registered family has to outlive every lookup.
std::vector<const StyleFamily*>& registry()
{
    static std::vector<const StyleFamily*> families;
    return families;
}

// max(minimum, min(maximum, value)) with the maximum compared first, so NaN gives the maximum.
double clamp_into(double value, const StyleFieldRange& range)
{
    // With a range of 0.1 to 20, a value of 50 gives 20 and 0.01 gives 0.1. The minimum is applied
    // last, so it wins if the two bounds are ever reversed.
    double m = range.maximum;
    if (value < range.maximum) m = value;
    double result = range.minimum;
    if (m > range.minimum) result = m;
    return result;
}

// The entries of a stored offset map: a key-value record, or a list of [key, offset]
// pairs. Anything else is no map and fails the read.
std::vector<std::pair<Record, Record>> offset_map_entries(const Record& stored)
{
    std::vector<std::pair<Record, Record>> entries;
    if (stored.is_object()) {
        for (auto it = stored.begin(); it != stored.end(); ++it) entries.emplace_back(Record(it.key()), it.value());
        return entries;
    }
    if (stored.is_array()) {
        // An element of the wrong shape fails the whole map here, whereas a well-shaped pair with
        // a useless offset is only dropped later, in read_offset_map.
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const Record& element = stored[i];
            if (!element.is_array() && !element.is_string() && !element.is_object())
                throw WrongTypeError(QStringLiteral("cannot convert offset map element #%1 to a sequence").arg(i));
            // Text is measured in code points rather than bytes, so two accented letters count as
            // 2 even though they take four bytes in UTF-8. For an object the size is its number of
            // keys.
            const std::size_t length = element.is_string() ? static_cast<std::size_t>(code_point_length(record_string(element)))
                                                           : element.size();
            if (length != 2)
                throw InvalidValueError(
                    QStringLiteral("offset map element #%1 has length %2; 2 is required").arg(i).arg(length));
            // A pair of letters or of keys is a pair, but its second half is no
            // offset: the entry is dropped like any other unusable one.
            if (!element.is_array()) continue;
            entries.emplace_back(element[0], element[1]);
        }
        return entries;
    }
    // Empty text counts as a map without entries; other text is an error.
    if (stored.is_string() && stored.get_ref<const std::string&>().empty()) return entries;
    if (stored.is_string())
        throw InvalidValueError(QStringLiteral("offset map must be a key-value record, not the text ") +
                                record_repr(stored));
    throw WrongTypeError(QStringLiteral("offset map must be a key-value record, not ") + record_kind_name(stored));
}

Record read_offset_map(const Record& stored)
{
    Record result = Record::object();
    for (const auto& [key, offset] : offset_map_entries(stored)) {
        if (!offset.is_array() || offset.size() != 2) continue;
        double x = 0.0;
        double y = 0.0;
        // The conversions report a bad half by throwing, and catching inside the loop limits the
        // loss to this one label.
        try {
            x = to_number(offset[0]);
            y = to_number(offset[1]);
        } catch (const InvalidValueError&) {
            continue;
        } catch (const WrongTypeError&) {
            continue;
        }
        // A label offset that is not finite could not be saved again: drop it like
        // any other unusable entry.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        // Both halves are stored as reals, so [3, 4] becomes [3.0, 4.0]. When two keys convert to
        // the same text, the later entry replaces the earlier one.
        result[to_text(key).toStdString()] = Record::array({x, y});
    }
    return result;
}

}  // namespace

QStringList StyleFamily::field_names() const
{
    QStringList names;
    for (const auto& field : _fields) names.append(field.name);
    return names;
}

int StyleFamily::index_of(QStringView name) const
{
    for (std::size_t i = 0; i < _fields.size(); ++i)
        if (_fields[i].name == name) return static_cast<int>(i);
    return -1;
}

// Returns a copy made under the lock, so a caller can loop over it while other threads register
// families; later registrations do not appear in it.
std::vector<const StyleFamily*> registered_style_families()
{
    std::lock_guard lock(registry_mutex());
    return registry();
}

// Sees only families that have already registered. Registration compares addresses, not names, so
// if two families share a class name the earlier one is found.
const StyleFamily* find_style_family(QStringView class_name)
{
    std::lock_guard lock(registry_mutex());
    for (const StyleFamily* family : registry())
        if (family->class_name() == class_name) return family;
    return nullptr;
}

void register_style_family(const StyleFamily& family)
{
    std::lock_guard lock(registry_mutex());
    auto& families = registry();
    // Registering the same object again changes nothing, which keeps the list free of repeats and
    // in first-registration order.
    if (std::find(families.begin(), families.end(), &family) == families.end()) families.push_back(&family);
}

Record read_style_field(const StyleFieldInfo& field, const Record& stored)
{
    // A custom reader replaces everything below, so neither the range nor the choice list is
    // applied to its result.
    if (field.reader) return field.reader(stored);
    switch (field.kind) {
    case StyleFieldKind::Number: {
        const double value = to_number(stored);
        return Record(field.range ? clamp_into(value, *field.range) : value);
    }
    case StyleFieldKind::Integer: {
        const long long value = to_integer(stored);
        if (!field.range) return Record(value);
        // The clamp works in doubles and the cast back drops any fraction: 9 against a maximum of
        // 7.5 becomes 7.
        return Record(static_cast<long long>(clamp_into(static_cast<double>(value), *field.range)));
    }
    case StyleFieldKind::Boolean: return Record(truth_value(stored));
    case StyleFieldKind::Text: return Record(to_text(stored));
    case StyleFieldKind::Choice:
        // The match is exact and case-sensitive. A miss gives the declared default, or a null
        // Record when the field declares none.
        if (stored.is_string() && field.choices.contains(record_string(stored))) return stored;
        return field.default_value ? *field.default_value : Record(nullptr);
    case StyleFieldKind::OffsetMap: return read_offset_map(stored);
    case StyleFieldKind::Value: return stored;
    }
    return stored;
}

Record style_record_to_dict(const StyleFamily& family, const void* record)
{
    Record result = Record::object();
    const auto& fields = family.fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        result[fields[i].name.toStdString()] = family.get(record, static_cast<int>(i));
    return result;
}

// Values go straight into the record, so when a later field throws, the fields read before it stay
// changed. The family's finish is not called here.
void style_record_from_dict(const StyleFamily& family, void* record, const Record& data)
{
    if (!data.is_object())
        throw NotARecordError(family.class_name() + QStringLiteral(" record must be a key-value record, not ") +
                              record_kind_name(data));
    const auto& fields = family.fields();
    std::vector<std::size_t> order(fields.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts positions instead of fields, because family.set needs the table index. The stable sort
    // keeps table order within a phase: phases 1, 0, 0 are read as positions 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return fields[a].read_phase < fields[b].read_phase; });
    for (const std::size_t i : order) {
        const StyleFieldInfo& field = fields[i];
        const Record* stored = record_find(data, field.name);
        for (qsizetype k = 0; !stored && k < field.older_keys.size(); ++k)
            stored = record_find(data, field.older_keys[k]);
        if (!stored) continue;
        // A number that is not finite could not be drawn or saved again: the field
        // keeps its default, as in family_style_from_dict.
        const Record value = read_style_field(field, *stored);
        // The test sees the value after clamping, so an infinity held to finite bounds has already
        // become a bound and is set.
        if (value.is_number_float() && !std::isfinite(value.get<double>())) continue;
        family.set(record, static_cast<int>(i), value);
    }
}

AnyStyle AnyStyle::from_family(const StyleFamily& family, std::shared_ptr<const void> record)
{
    AnyStyle result;
    // The family is stored only along with a record, so a null record yields an ordinary empty
    // handle.
    if (record) {
        result._family = &family;
        result._record = std::move(record);
    }
    return result;
}

QString AnyStyle::class_name() const { return _family ? _family->class_name() : QString(); }

QStringList AnyStyle::field_names() const { return _family ? _family->field_names() : QStringList(); }

bool AnyStyle::has_field(QStringView name) const { return _family && _family->has_field(name); }

Record AnyStyle::field(QStringView name) const
{
    // Both members are tested because moving from a handle empties its record pointer but leaves
    // the plain family pointer in place.
    if (!_family || !_record) return Record(nullptr);
    const int index = _family->index_of(name);
    return index < 0 ? Record(nullptr) : _family->get(_record.get(), index);
}

// Values are set as given, without the clamping or choice matching of read_style_field. Changes
// apply in list order, so a repeated name ends with its last value.
AnyStyle AnyStyle::with_fields(const std::vector<std::pair<QString, Record>>& changes) const
{
    if (!_family || !_record) return *this;
    // A plain clone, not a deep one: the new style goes on sharing parts held by pointer, such as
    // the diagram's text style.
    std::shared_ptr<void> copy = _family->clone(_record.get());
    for (const auto& [name, value] : changes) {
        const int index = _family->index_of(name);
        if (index >= 0) _family->set(copy.get(), index, value);
    }
    // Runs once after all the changes, so the checks judge the final combination and not a
    // half-changed record. If they throw, no new handle is returned.
    _family->finish(copy.get());
    return from_family(*_family, std::move(copy));
}

AnyStyle AnyStyle::deep_copy() const
{
    if (!_family || !_record) return AnyStyle();
    return from_family(*_family, _family->deep_clone(_record.get()));
}

bool AnyStyle::operator==(const AnyStyle& other) const
{
    if (!_record || !other._record) return !_record && !other._record;
    // The family comparison has to come first, since equal receives untyped pointers and can only
    // make sense of records of its own kind.
    return _family == other._family && _family->equal(_record.get(), other._record.get());
}

Record family_style_to_dict(const StyleFamily& family, const void* record)
{
    Record out = Record::object();
    for (int i = 0; i < static_cast<int>(family.fields().size()); ++i) {
        const StyleFieldInfo& field = family.fields()[static_cast<std::size_t>(i)];
        if (field.name == u"diagram_style") continue;
        out[field.name.toStdString()] = family.get(record, i);
    }
    return out;
}

// Fields are taken in table order; read_phase plays no part, and finish is left to the caller.
void family_style_from_dict(const StyleFamily& family, void* record, const Record& data)
{
    if (!data.is_object())
        throw NotARecordError(family.class_name() + QStringLiteral(" must be a key-value record."));
    // Each value is tried on this clone first. If the setter throws, the exception comes before
    // the real record is touched, so that field keeps what it had.
    const std::shared_ptr<void> scratch = family.clone(record);
    for (int i = 0; i < static_cast<int>(family.fields().size()); ++i) {
        const StyleFieldInfo& field = family.fields()[static_cast<std::size_t>(i)];
        if (field.name == u"diagram_style") continue;
        const Record* stored = record_find(data, field.name);
        for (qsizetype k = 0; !stored && k < field.older_keys.size(); ++k)
            stored = record_find(data, field.older_keys[k]);
        if (!stored) continue;
        // One bad entry keeps its field's default instead of failing the whole style;
        // a number that is not finite could not be drawn or saved again.
        try {
            const Record value = read_style_field(field, *stored);
            if (field.kind == StyleFieldKind::Number && !(value.is_number() && std::isfinite(value.get<double>())))
                continue;
            family.set(scratch.get(), i, value);
            family.set(record, i, value);
        } catch (const VaroniteError&) {
        } catch (const std::exception&) {
        }
    }
}

namespace {
// The shared text style travels inside the Diagram, never in a family's record.
const char* const kSharedTextStyleKey = "diagram_style";
}  // namespace

// Looks up each field's own name only, ignoring older keys, ranges and custom readers, except that
// offset maps go through read_style_field.
AnyStyle _dataclass_from_dict(const StyleFamily& family, const Record& value)
{
    std::shared_ptr<void> record = family.make_default();
    if (value.is_object()) {
        const auto& fields = family.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const StyleFieldInfo& field = fields[i];
            if (field.name == QLatin1String(kSharedTextStyleKey)) continue;
            const Record* stored = record_find(value, field.name);
            if (!stored) continue;
            const int index = static_cast<int>(i);
            try {
                switch (field.kind) {
                case StyleFieldKind::Boolean: family.set(record.get(), index, truth_value(*stored)); break;
                case StyleFieldKind::Integer: family.set(record.get(), index, to_integer(*stored)); break;
                case StyleFieldKind::Number: {
                    // A number that is not finite could not be saved again: keep the default.
                    const double number = to_number(*stored);
                    if (std::isfinite(number)) family.set(record.get(), index, number);
                    break;
                }
                case StyleFieldKind::OffsetMap: family.set(record.get(), index, read_style_field(field, *stored)); break;
                // Text, Choice and Value fields pass the stored value on unconverted, leaving it
                // to the family's setter to accept or reject it.
                default: family.set(record.get(), index, *stored); break;
                }
            } catch (const WrongTypeError&) {
            } catch (const NotARecordError&) {
            } catch (const InvalidValueError&) {
            }
        }
        // Stands outside the try block, so an error from the construction checks reaches the
        // caller. Input that is not an object skips this step and yields the untouched defaults.
        family.finish(record.get());
    }
    return AnyStyle::from_family(family, std::move(record));
}

}  // namespace varonite
