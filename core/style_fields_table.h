#pragma once
// The typed builder of a style family's field table (see core/style_fields.h for how
// a family registers). Include it only from the .cpp that defines a family.

#include "core/style_fields.h"
#include "core/value_conversions.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace varonite {

template <typename T>
class StyleFieldTable final : public StyleFamily {
public:
    using Getter = std::function<Record(const T&)>;
    using Setter = std::function<void(T&, const Record&)>;

    // A table registers itself unless asked not to (a family that exists only in a test).
    explicit StyleFieldTable(QString class_name, bool register_family = true) : StyleFamily(std::move(class_name))
    {
        if (register_family) register_style_family(*this);
    }

    // Modifiers of the field just added.
    class FieldRef {
    public:
        FieldRef(StyleFieldTable* table, std::size_t index) : _table(table), _index(index) {}
        FieldRef& older_keys(QStringList keys)
        {
            info().older_keys = std::move(keys);
            return *this;
        }
        FieldRef& clamp(double minimum, double maximum)
        {
            info().range = StyleFieldRange{minimum, maximum};
            return *this;
        }
        FieldRef& phase(int read_phase)
        {
            info().read_phase = read_phase;
            return *this;
        }
        FieldRef& reader(std::function<Record(const Record&)> rule)
        {
            info().reader = std::move(rule);
            return *this;
        }
        FieldRef& no_default()
        {
            info().default_value.reset();
            return *this;
        }

    private:
        StyleFieldInfo& info() { return _table->_fields[_index]; }
        StyleFieldTable* _table;
        std::size_t _index;
    };

    FieldRef number(const char* name, double T::*member)
    {
        return add(name, StyleFieldKind::Number, [member](const T& r) { return Record(r.*member); },
                   [member](T& r, const Record& v) { r.*member = to_number(v); });
    }

    template <typename I>
        requires std::is_integral_v<I> && (!std::is_same_v<I, bool>)
    FieldRef integer(const char* name, I T::*member)
    {
        return add(name, StyleFieldKind::Integer, [member](const T& r) { return Record(static_cast<long long>(r.*member)); },
                   [member](T& r, const Record& v) { r.*member = static_cast<I>(to_integer(v)); });
    }

    FieldRef boolean(const char* name, bool T::*member)
    {
        return add(name, StyleFieldKind::Boolean, [member](const T& r) { return Record(r.*member); },
                   [member](T& r, const Record& v) { r.*member = truth_value(v); });
    }

    FieldRef text(const char* name, QString T::*member)
    {
        return add(name, StyleFieldKind::Text, [member](const T& r) { return Record(r.*member); },
                   [member](T& r, const Record& v) { r.*member = to_text(v); });
    }

    // An enumeration stored as its member text. A text naming no member sets the
    // field's default member.
    template <typename E>
    FieldRef choice(const char* name, E T::*member, std::initializer_list<std::pair<E, const char*>> members)
    {
        auto list = std::make_shared<std::vector<std::pair<E, QString>>>();
        QStringList texts;
        for (const auto& [value, text] : members) {
            list->emplace_back(value, QString::fromUtf8(text));
            texts.append(QString::fromUtf8(text));
        }
        const E fallback = T{}.*member;
        FieldRef ref = add(
            name, StyleFieldKind::Choice,
            [member, list](const T& r) {
                for (const auto& [value, text] : *list)
                    if (value == r.*member) return Record(text);
                return Record(nullptr);
            },
            [member, list, fallback](T& r, const Record& v) {
                r.*member = fallback;
                if (!v.is_string()) return;
                const QString text = record_string(v);
                for (const auto& [value, member_text] : *list)
                    if (member_text == text) r.*member = value;
            });
        _fields.back().choices = texts;
        return ref;
    }

    // A field with its own accessors: `get` gives the stored form, `set` takes the
    // value that the reading rule of `kind` (or a custom reader) produces.
    FieldRef value(const char* name, StyleFieldKind kind, Getter get, Setter set)
    {
        return add(name, kind, std::move(get), std::move(set));
    }

    // A record of its own kind held by shared pointer (R has to_dict() and a static
    // from_dict()). Its stored form is R's record; a deep copy copies the pointee, a
    // changed copy keeps sharing it.
    template <typename R>
    FieldRef shared_record(const char* name, std::shared_ptr<R> T::*member)
    {
        _deep_copy_steps.push_back([member](T& r) {
            if (r.*member) r.*member = std::make_shared<R>(*(r.*member));
        });
        return add(
            name, StyleFieldKind::Value, [member](const T& r) { return r.*member ? (r.*member)->to_dict() : Record(nullptr); },
            [member](T& r, const Record& v) {
                r.*member = v.is_object() ? std::make_shared<R>(R::from_dict(v)) : nullptr;
            });
    }

    // Construction checks of the record kind, run on every copy with replaced fields.
    void finish_with(std::function<void(T&)> check) { _finish = std::move(check); }

    // StyleFamily
    std::type_index type() const override { return std::type_index(typeid(T)); }
    Record get(const void* record, int index) const override
    {
        return _getters.at(static_cast<std::size_t>(index))(*static_cast<const T*>(record));
    }
    void set(void* record, int index, const Record& value) const override
    {
        _setters.at(static_cast<std::size_t>(index))(*static_cast<T*>(record), value);
    }
    std::shared_ptr<void> clone(const void* record) const override
    {
        return std::make_shared<T>(*static_cast<const T*>(record));
    }
    std::shared_ptr<void> deep_clone(const void* record) const override
    {
        auto copy = std::make_shared<T>(*static_cast<const T*>(record));
        for (const auto& step : _deep_copy_steps) step(*copy);
        return copy;
    }
    std::shared_ptr<void> make_default() const override { return std::make_shared<T>(); }
    bool equal(const void* a, const void* b) const override
    {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    }
    void finish(void* record) const override
    {
        if (_finish) _finish(*static_cast<T*>(record));
    }

    // Typed conveniences for the family's own to_dict / from_dict.
    Record to_dict(const T& record) const { return style_record_to_dict(*this, &record); }
    T from_dict(const Record& data) const
    {
        T record{};
        style_record_from_dict(*this, &record, data);
        return record;
    }

private:
    FieldRef add(const char* name, StyleFieldKind kind, Getter get, Setter set)
    {
        StyleFieldInfo info;
        info.name = QString::fromUtf8(name);
        info.kind = kind;
        info.default_value = get(T{});
        _fields.push_back(std::move(info));
        _getters.push_back(std::move(get));
        _setters.push_back(std::move(set));
        return FieldRef(this, _fields.size() - 1);
    }

    std::vector<Getter> _getters;
    std::vector<Setter> _setters;
    std::function<void(T&)> _finish;
    std::vector<std::function<void(T&)>> _deep_copy_steps;
};

}  // namespace varonite
