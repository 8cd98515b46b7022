/*
 * Only picks the style type and its state key; the style_from_state template does the reading.
 */
#include "projects/pearce_state.h"

#include "core/diagram/diagram.h"
#include "projects/diagram_state.h"

namespace varonite {

PearceStyle pearce_style_from_state(const Record& state, const Diagram& diagram)
{
    return style_from_state<PearceStyle>(state, u"pearce_style", &diagram);
}

}  // namespace varonite
