/*
 * Keeps sample points as a list of indices into a shared point list, together with the owner that
 * keeps that list alive. Values given as a vector are moved under a new shared owner, and their
 * indices then run 0, 1, 2 for three points.
 */
#include "ui/drawn_sample_points.h"

#include <algorithm>
#include <utility>

namespace varonite {

DrawnSamplePoints::DrawnSamplePoints(std::shared_ptr<const RenderedDiagram> owner)
    : _list(owner ? &owner->points : nullptr)
{
    // The member list has already taken the address of the points, since `owner` is null after
    // this move.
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
    _indices.reserve(owned->size());
    for (std::size_t i = 0; i < owned->size(); ++i) _indices.push_back(static_cast<std::uint32_t>(i));
    _list = owned.get();
    _owner = std::move(owned);
    return *this;
}

void DrawnSamplePoints::clear()
{
    // The pointer into the list goes before the owner whose release may free it.
    _indices.clear();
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
    // Points are compared by value, so lists with different owners can be equal, but {A, B}
    // differs from {B, A}.
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

}  // namespace varonite
