#pragma once
// The sample markers a view draws and picks, read where the render record keeps them.
// A view used to hold a copy of every sample point of its record (two hundred bytes a
// point, for every open page); this holds the index of each instead and keeps the
// record alive while it does. It reads like a vector of points.

#include "diagrams/render_primitives.h"
#include "diagrams/value_index_iterator.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace varonite {

class DrawnSamplePoints {
public:
    using const_iterator = ValueIndexIterator<DrawnSamplePoints, RenderPoint>;

    DrawnSamplePoints() = default;
    // Points of the record `owner` are referred to, and `owner` kept alive, from here on.
    explicit DrawnSamplePoints(std::shared_ptr<const RenderedDiagram> owner);
    // Points built elsewhere (a test, a view without a record): held here.
    DrawnSamplePoints(std::vector<RenderPoint> points);
    DrawnSamplePoints& operator=(std::vector<RenderPoint> points);

    // Adds the owner record's point at `index_in_owner` (an index into its `points`).
    void refer(std::size_t index_in_owner);
    void reserve(std::size_t) {}
    void clear();

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const RenderPoint operator[](std::size_t index) const { return (*_list)[owner_index(index)]; }
    const RenderPoint front() const { return (*this)[0]; }
    const RenderPoint back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Field reads that build no RenderPoint.
    const Point& position(std::size_t index) const { return _list->position(owner_index(index)); }
    const RenderPoint& look(std::size_t index) const { return _list->look(owner_index(index)); }
    const QString& sample_id(std::size_t index) const { return _list->sample_id(owner_index(index)); }

    // The points as values (tests, exports of the drawn markers).
    std::vector<RenderPoint> values() const;
    // Equal points in the same order.
    bool operator==(const DrawnSamplePoints& other) const;

private:
    // Keeps the list alive: the owner record, or a list held here alone.
    std::shared_ptr<const void> _owner;
    std::size_t owner_index(std::size_t index) const { return _indices.empty() ? _first + index : _indices[index]; }

    const RenderPointList* _list = nullptr;
    // The points referred to: while they follow one another in the owner (the usual
    // case: the sample markers, then the legend's), the run from _first; otherwise
    // each index.
    std::size_t _first = 0;
    std::size_t _size = 0;
    std::vector<std::uint32_t> _indices;
};

}  // namespace varonite
