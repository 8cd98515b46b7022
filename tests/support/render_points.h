#pragma once
// A render's points of one kind, read as values; each reads through `->` like the
// pointers the other item lists give.

#include "diagrams/render_primitives.h"

#include <QString>

#include <optional>
#include <vector>

namespace varonite::testing_support {

inline std::vector<std::optional<RenderPoint>> points_of_kind(const RenderPointList& items, const QString& kind)
{
    std::vector<std::optional<RenderPoint>> out;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items.kind(i) == kind) out.emplace_back(items[i]);
    return out;
}

}  // namespace varonite::testing_support
