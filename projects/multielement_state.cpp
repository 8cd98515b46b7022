/*
 * Delegates the whole reading of the stored style to the shared style_from_state template.
 */
#include "projects/multielement_state.h"

#include "core/diagram/diagram.h"
#include "projects/diagram_state.h"

namespace varonite {

MultielementStyle multielement_style_from_state(const Record& state, const Diagram& diagram)
{
    // The address comes from a reference, so it is never null.
    return style_from_state<MultielementStyle>(state, u"multielement_style", &diagram);
}

}  // namespace varonite
