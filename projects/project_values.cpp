#include "projects/project_values.h"

#include "core/errors.h"
#include "core/text_utils.h"

#include <cmath>

namespace varonite {

void fail_value(QStringView label, const char* phrase)
{
    throw ProjectFileError(label.toString() + QLatin1String(phrase));
}

const Record& require_mapping(const Record& value, QStringView label)
{
    if (!value.is_object()) fail_value(label, " must be a JSON object.");
    return value;
}

const Record& require_list(const Record& value, QStringView label)
{
    if (!value.is_array()) fail_value(label, " must be a JSON array.");
    return value;
}

QString require_string(const Record& value, QStringView label)
{
    if (!value.is_string()) fail_value(label, " must be text.");
    return record_string(value);
}

std::optional<QString> optional_string(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    return require_string(value, label);
}

bool require_bool(const Record& value, QStringView label)
{
    if (!value.is_boolean()) fail_value(label, " must be true or false.");
    return value.get<bool>();
}

std::optional<bool> optional_bool(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    return require_bool(value, label);
}

std::optional<double> optional_float(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    // is_number() excludes booleans in this Record type.
    if (!value.is_number()) fail_value(label, " must be numeric or null.");
    const double number = value.get<double>();
    if (!std::isfinite(number)) fail_value(label, " must be finite or null.");
    return number;
}

double require_float(const Record& value, QStringView label)
{
    const auto number = optional_float(value, label);
    if (!number) fail_value(label, " must be numeric.");
    return *number;
}

const Record& require_int(const Record& value, QStringView label)
{
    if (!value.is_number_integer()) fail_value(label, " must be an integer.");
    return value;
}

QString path_key(QStringView key)
{
    return u'[' + quoted_text(key) + u']';
}

Record sanitize_json_value(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::number_float:
        return std::isfinite(value.get<double>()) ? value : Record(nullptr);
    case Record::value_t::array: {
        Record result = Record::array();
        result.get_ref<Record::array_t&>().reserve(value.size());
        for (const Record& element : value) result.push_back(sanitize_json_value(element));
        return result;
    }
    case Record::value_t::object: return sanitize_json_object(value);
    case Record::value_t::binary:
    case Record::value_t::discarded: return Record(nullptr);
    default: return value;
    }
}

Record sanitize_json_object(const Record& value)
{
    Record result = Record::object();
    if (!value.is_object()) return result;
    auto& target = result.get_ref<Record::object_t&>();
    target.reserve(value.size());
    // Keys of a Record object are already unique texts, so the entries map one to one.
    for (auto it = value.begin(); it != value.end(); ++it) target.emplace_back(it.key(), sanitize_json_value(it.value()));
    return result;
}

void sanitize_json_in_place(Record& value)
{
    switch (value.type()) {
    case Record::value_t::number_float:
        if (!std::isfinite(value.get<double>())) value = nullptr;
        break;
    case Record::value_t::array:
    case Record::value_t::object:
        for (auto& element : value) sanitize_json_in_place(element);
        break;
    case Record::value_t::binary:
    case Record::value_t::discarded: value = nullptr; break;
    default: break;
    }
}

Record new_object(std::size_t capacity)
{
    Record object = Record::object();
    object.get_ref<Record::object_t&>().reserve(capacity);
    return object;
}

const Record* first_present(const Record& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const Record* found = record_find(record, key)) return found;
    return nullptr;
}

}  // namespace varonite
