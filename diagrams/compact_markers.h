#pragma once
// Sample markers that a renderer keeps in a compact form of its own instead of one
// RenderPoint each in RenderedDiagram::points: with a million markers, one look per
// sample and a position per marker take a fraction of the memory, and tooltips are
// written only when someone asks for them. The writers draw these markers in the
// points layer, before the record's own points.

#include "diagrams/render_primitives.h"

#include <cstddef>
#include <functional>

namespace varonite {

class CompactMarkers {
public:
    virtual ~CompactMarkers() = default;

    virtual std::size_t size() const = 0;
    // Hands every marker in drawing order to `visit` as a full item; its tooltip is
    // filled only when `with_tooltips`. The item is reused between calls.
    virtual void for_each(bool with_tooltips, const std::function<void(const RenderPoint&)>& visit) const = 0;
};

}  // namespace varonite
