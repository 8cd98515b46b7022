/*
 * Owns its value through a unique_ptr in which null stands for empty, so each set object costs one
 * heap allocation. Copies allocate a fresh value and share nothing, while moves only pass the
 * pointer on. Conversions from and to std::optional copy the value each time.
 */
#pragma once
// An optional value kept behind one pointer: what a record holds by the hundred
// thousand and rarely sets (a sample's style override) costs a pointer instead of
// the value's whole size. Reads like std::optional.

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace varonite {

template <typename T>
class BoxedOptional {
public:
    BoxedOptional() noexcept = default;
    BoxedOptional(std::nullopt_t) noexcept {}
    BoxedOptional(const T& value) : _value(std::make_unique<T>(value)) {}
    BoxedOptional(T&& value) : _value(std::make_unique<T>(std::move(value))) {}
    BoxedOptional(const std::optional<T>& value) : _value(value ? std::make_unique<T>(*value) : nullptr) {}
    BoxedOptional(const BoxedOptional& other) : _value(other._value ? std::make_unique<T>(*other._value) : nullptr) {}
    // The source is left empty, unlike a moved-from std::optional, which still counts as holding a
    // value.
    BoxedOptional(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(const BoxedOptional& other)
    {
        // The new copy is complete before the old value is freed, so a copy that throws leaves
        // this object as it was.
        if (this != &other) _value = other._value ? std::make_unique<T>(*other._value) : nullptr;
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(std::nullopt_t) noexcept
    {
        _value.reset();
        return *this;
    }
    BoxedOptional& operator=(const T& value)
    {
        // The new value is built first, so value may refer to the one held here, as in a = *a.
        _value = std::make_unique<T>(value);
        return *this;
    }
    BoxedOptional& operator=(T&& value)
    {
        _value = std::make_unique<T>(std::move(value));
        return *this;
    }
    BoxedOptional& operator=(const std::optional<T>& value)
    {
        _value = value ? std::make_unique<T>(*value) : nullptr;
        return *this;
    }

    bool has_value() const noexcept { return _value != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Needs a value: the pointer is not checked, where value() throws.
    T& operator*() { return *_value; }
    const T& operator*() const { return *_value; }
    T* operator->() { return _value.get(); }
    const T* operator->() const { return _value.get(); }
    T& value()
    {
        if (!_value) throw std::bad_optional_access();
        return *_value;
    }
    const T& value() const
    {
        if (!_value) throw std::bad_optional_access();
        return *_value;
    }
    template <typename U>
    T value_or(U&& fallback) const
    {
        return _value ? *_value : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename... Args>
    T& emplace(Args&&... args)
    {
        // The old value lives until the new one is built, so args may refer to it; earlier
        // references to it dangle afterwards.
        _value = std::make_unique<T>(std::forward<Args>(args)...);
        return *_value;
    }
    void reset() noexcept { _value.reset(); }
    operator std::optional<T>() const { return _value ? std::optional<T>(*_value) : std::nullopt; }

    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b)
    {
        // Two empty objects are equal, and an empty one never equals a set one.
        if (!a._value || !b._value) return !a._value && !b._value;
        return *a._value == *b._value;
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) { return !a._value; }

private:
    std::unique_ptr<T> _value;
};

}  // namespace varonite
