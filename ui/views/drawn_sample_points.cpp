/*
 * Gives vector-like access to points that stay in a shared list. `_list` points into whatever
 * `_owner` keeps alive, so the two must change together. Indices are stored as a start and a
 * length while they are consecutive, and one by one after the first gap.
 */
#include "ui/views/drawn_sample_points.h"

#include <algorithm>
#include <utility>

namespace varonite {

DrawnSamplePoints::DrawnSamplePoints(std::shared_ptr<const RenderedDiagram> owner)
    : _list(owner ? &owner->points : nullptr)
{
    // Moved only here, after the initialiser has read `owner`.
    _owner = std::move(owner);
}

DrawnSamplePoints::DrawnSamplePoints(std::vector<RenderPoint> points)
{
    *this = std::move(points);
}

DrawnSamplePoints& DrawnSamplePoints::operator=(std::vector<RenderPoint> points)
{
    auto owned = std::make_shared<const RenderPointList>(points);
    _indices.clear();
    _first = 0;
    _size = owned->size();
    // Taken before the move below empties `owned`.
    _list = owned.get();
    _owner = std::move(owned);
    return *this;
}

// After 5, 6, 7 the state is _first 5 and _size 3. Adding 10 breaks the run, so _indices becomes
// 5, 6, 7, 10 and stays in use until clear() or an assignment.
void DrawnSamplePoints::refer(std::size_t index_in_owner)
{
    if (_indices.empty()) {
        if (_size == 0) _first = index_in_owner;
        if (index_in_owner == _first + _size) {
            ++_size;
            return;
        }
        // The run breaks: from here on every index is kept.
        _indices.reserve(_size + 1);
        for (std::size_t i = 0; i < _size; ++i) _indices.push_back(static_cast<std::uint32_t>(_first + i));
    }
    _indices.push_back(static_cast<std::uint32_t>(index_in_owner));
    ++_size;
}

void DrawnSamplePoints::clear()
{
    _indices.clear();
    _first = 0;
    _size = 0;
    _list = nullptr;
    _owner.reset();
}

std::vector<RenderPoint> DrawnSamplePoints::values() const
{
    std::vector<RenderPoint> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

bool DrawnSamplePoints::operator==(const DrawnSamplePoints& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

}  // namespace varonite
