#pragma once
// Rebuilds a multi-element page's style from a stored diagram state.

#include "diagrams/multielement_rendering.h"

namespace varonite {

// Lenient: a missing or wrong-kind "multielement_style" entry gives the defaults and
// unusable fields keep theirs; no range is checked here (the page and view handle a
// manual range that cannot be drawn). The result shares `diagram`'s DiagramStyle.
// Fails only for a state that is not a mapping.
MultielementStyle multielement_style_from_state(const Record& state, const Diagram& diagram);

}  // namespace varonite
