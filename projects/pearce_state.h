#pragma once
// Rebuilds the Pearce page's style from a stored diagram state: older key names, the
// label merge over the default labels, and the page Diagram's own common style.

#include "diagrams/pearce_rendering.h"

namespace varonite {

struct Diagram;

// Lenient: a missing or wrong-kind "pearce_style" entry gives the defaults, unusable
// fields keep theirs, and every label the renderer needs is present afterwards. The
// result shares `diagram`'s DiagramStyle. Fails only for a state that is not a mapping
// and for a number too large to hold.
PearceStyle pearce_style_from_state(const Record& state, const Diagram& diagram);

}  // namespace varonite
