#include "projects/pearce_state.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/record.h"

namespace varonite {

PearceStyle pearce_style_from_state(const Record& state, const Diagram& diagram)
{
    if (!state.is_object()) throw NotARecordError(QStringLiteral("A diagram state must be a key-value record."));
    // The style's own reader knows the older key names and merges the labels; the
    // generic state reader knows neither.
    const Record* stored = record_find(state, "pearce_style");
    PearceStyle style = PearceStyle::from_dict(stored && stored->is_object() ? *stored : Record::object());
    style.diagram_style = diagram.text_style;
    return style;
}

}  // namespace varonite
