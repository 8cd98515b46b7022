#pragma once
// The sample markers a view draws and picks, read where the render record keeps them.
// A view used to hold a copy of every sample point of its record (two hundred bytes a
// point, for every open page); this holds a pointer to each instead and keeps the
// record alive while it does. It reads like a vector of points.

#include "diagrams/render_primitives.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace varonite {

class DrawnSamplePoints {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RenderPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const RenderPoint*;
        using reference = const RenderPoint&;

        const_iterator() = default;
        explicit const_iterator(std::vector<const RenderPoint*>::const_iterator at) : _at(at) {}
        reference operator*() const { return **_at; }
        pointer operator->() const { return *_at; }
        reference operator[](difference_type n) const { return *_at[n]; }
        const_iterator& operator++()
        {
            ++_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++_at;
            return before;
        }
        const_iterator& operator--()
        {
            --_at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --_at;
            return before;
        }
        const_iterator& operator+=(difference_type n)
        {
            _at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            _at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a._at - b._at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a._at == b._at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a._at <=> b._at; }

    private:
        std::vector<const RenderPoint*>::const_iterator _at{};
    };

    DrawnSamplePoints() = default;
    // Points of the record `owner` are referred to, and `owner` kept alive, from here on.
    explicit DrawnSamplePoints(std::shared_ptr<const RenderedDiagram> owner) : _owner(std::move(owner)) {}
    // Points built elsewhere (a test, a view without a record): held here.
    DrawnSamplePoints(std::vector<RenderPoint> points);
    DrawnSamplePoints& operator=(std::vector<RenderPoint> points);

    // Adds a point of the owner record (not a copy: it must live in that record).
    void refer(const RenderPoint& point_of_owner) { _points.push_back(&point_of_owner); }
    void reserve(std::size_t count) { _points.reserve(count); }
    void clear();

    std::size_t size() const { return _points.size(); }
    bool empty() const { return _points.empty(); }
    const RenderPoint& operator[](std::size_t index) const { return *_points[index]; }
    const RenderPoint& front() const { return *_points.front(); }
    const RenderPoint& back() const { return *_points.back(); }
    const_iterator begin() const { return const_iterator(_points.cbegin()); }
    const_iterator end() const { return const_iterator(_points.cend()); }

    // The points as values (tests, exports of the drawn markers).
    std::vector<RenderPoint> values() const;
    // Equal points in the same order.
    bool operator==(const DrawnSamplePoints& other) const;

private:
    std::shared_ptr<const RenderedDiagram> _owner;
    // Only for points given as values; _points then points into it. Both owners are
    // shared, so a copy of this points at the same living points.
    std::shared_ptr<const std::vector<RenderPoint>> _owned;
    std::vector<const RenderPoint*> _points;
};

}  // namespace varonite
