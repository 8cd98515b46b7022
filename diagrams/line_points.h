#pragma once
// The points of one polyline read in place: a run of points, or the y of each point
// beside the place of its x in a short table of slots, as a profile's markers keep
// them (each marker's x is one of its diagram's few element places).

#include "core/point.h"
#include "diagrams/value_index_iterator.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varonite {

class LinePoints {
public:
    LinePoints() = default;
    LinePoints(std::span<const Point> points) : _points(points.data()), _count(points.size()) {}
    LinePoints(const std::vector<Point>& points) : LinePoints(std::span<const Point>(points)) {}
    // `count` points, point i at (slot_x[slots[i]], ys[i]).
    LinePoints(const double* ys, const std::uint16_t* slots, const double* slot_x, std::size_t count)
        : _ys(ys), _slots(slots), _slot_x(slot_x), _count(count)
    {
    }

    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    Point operator[](std::size_t i) const { return _points ? _points[i] : Point{_slot_x[_slots[i]], _ys[i]}; }
    // Calls `visit` with each point in order, asking once how they are kept: the loops
    // that map a million lines' points call this.
    template <class Visit>
    [[gnu::always_inline]] void each(Visit&& visit) const
    {
        if (_points) {
            for (std::size_t i = 0; i < _count; ++i) visit(_points[i]);
        } else {
            for (std::size_t i = 0; i < _count; ++i) visit(Point{_slot_x[_slots[i]], _ys[i]});
        }
    }

    using const_iterator = ValueIndexIterator<LinePoints, Point>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _count}; }

    // Whether both hold the same points, however each keeps them.
    friend bool operator==(const LinePoints& a, const LinePoints& b)
    {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    const Point* _points = nullptr;
    const double* _ys = nullptr;
    const std::uint16_t* _slots = nullptr;
    const double* _slot_x = nullptr;
    std::size_t _count = 0;
};

}  // namespace varonite
