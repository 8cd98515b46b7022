#pragma once
// The plain key-value record every persisted model record converts to and from.
// It keeps insertion order and keeps integers, floats, booleans and null apart.

#include <nlohmann/json.hpp>

#include <QString>

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& s)
    {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
}  // namespace nlohmann

namespace varonite {

using Record = nlohmann::ordered_json;

// Text of a record holding a string (no conversion of other kinds).
inline QString record_string(const Record& r) { return QString::fromStdString(r.get_ref<const std::string&>()); }

// Key lookup that does not insert: null pointer when the key is absent or `r` is no object.
inline const Record* record_find(const Record& r, const char* key)
{
    if (!r.is_object()) return nullptr;
    auto it = r.find(key);
    return it == r.end() ? nullptr : &*it;
}
inline const Record* record_find(const Record& r, const QString& key)
{
    return record_find(r, key.toStdString().c_str());
}

}  // namespace varonite
