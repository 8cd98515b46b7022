#include "ui/drawn_sample_points.h"

#include <algorithm>
#include <utility>

namespace varonite {

DrawnSamplePoints::DrawnSamplePoints(std::vector<RenderPoint> points)
{
    *this = std::move(points);
}

DrawnSamplePoints& DrawnSamplePoints::operator=(std::vector<RenderPoint> points)
{
    auto owned = std::make_shared<const std::vector<RenderPoint>>(std::move(points));
    _owner.reset();
    _points.clear();
    _points.reserve(owned->size());
    for (const RenderPoint& point : *owned) _points.push_back(&point);
    _owned = std::move(owned);
    return *this;
}

void DrawnSamplePoints::clear()
{
    _points.clear();
    _owner.reset();
    _owned.reset();
}

std::vector<RenderPoint> DrawnSamplePoints::values() const
{
    std::vector<RenderPoint> out;
    out.reserve(_points.size());
    for (const RenderPoint* point : _points) out.push_back(*point);
    return out;
}

bool DrawnSamplePoints::operator==(const DrawnSamplePoints& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

}  // namespace varonite
