/*
 * Lets algorithms and range loops walk a list that builds its elements on demand. An iterator is a
 * borrowed list pointer and an unsigned position: moving it changes the position alone, and
 * reading asks the list again. The list therefore has to outlive its iterators, and nothing here
 * checks bounds.
 */
#pragma once
// A random-access iterator over a list whose elements are made when read: it holds
// the list and a position and gives each element by value from list[position]. The
// value is const, so that a write to a read copy (list[i].x = ...) does not compile.

#include <compare>
#include <cstddef>
#include <iterator>

namespace varonite {

// Ranges code sees random access through iterator_concept; iterator_category stays at input
// because the older forward category calls for a true reference.
template <class List, class Value>
class ValueIndexIterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = const Value;
    // Holds the made element, so that it->member has an object to point into until the full
    // expression ends.
    struct pointer {
        Value value;
        const Value* operator->() const { return &value; }
    };

    ValueIndexIterator() = default;
    ValueIndexIterator(const List* list, std::size_t at) : _list(list), _at(at) {}
    const Value operator*() const { return (*_list)[_at]; }
    pointer operator->() const { return {(*_list)[_at]}; }
    const Value operator[](difference_type n) const { return (*_list)[_at + static_cast<std::size_t>(n)]; }
    std::size_t index() const { return _at; }
    ValueIndexIterator& operator++()
    {
        ++_at;
        return *this;
    }
    ValueIndexIterator operator++(int)
    {
        ValueIndexIterator before = *this;
        ++_at;
        return before;
    }
    ValueIndexIterator& operator--()
    {
        --_at;
        return *this;
    }
    ValueIndexIterator operator--(int)
    {
        ValueIndexIterator before = *this;
        --_at;
        return before;
    }
    ValueIndexIterator& operator+=(difference_type n)
    {
        // A negative n wraps to a large unsigned number and the sum wraps back: 5 + (-2) gives 3.
        _at += static_cast<std::size_t>(n);
        return *this;
    }
    ValueIndexIterator& operator-=(difference_type n)
    {
        _at -= static_cast<std::size_t>(n);
        return *this;
    }
    friend ValueIndexIterator operator+(ValueIndexIterator it, difference_type n) { return it += n; }
    friend ValueIndexIterator operator+(difference_type n, ValueIndexIterator it) { return it += n; }
    friend ValueIndexIterator operator-(ValueIndexIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const ValueIndexIterator& a, const ValueIndexIterator& b)
    {
        // Converting before subtracting lets the distance be negative.
        return static_cast<difference_type>(a._at) - static_cast<difference_type>(b._at);
    }
    // Compares positions without the lists, so both iterators should come from the same list.
    friend bool operator==(const ValueIndexIterator& a, const ValueIndexIterator& b) { return a._at == b._at; }
    friend auto operator<=>(const ValueIndexIterator& a, const ValueIndexIterator& b) { return a._at <=> b._at; }

private:
    const List* _list = nullptr;
    std::size_t _at = 0;
};

}  // namespace varonite
