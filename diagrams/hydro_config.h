#pragma once
// The Piper and Stiff settings as stored in a page's diagram state: their field tables
// (so a page stores them as "piper_config" and "stiff_config" entries) and the lenient
// readers that rebuild them when a project is opened or a page restored.

#include "core/record.h"
#include "core/style_fields.h"
#include "geochem/piper_analysis.h"
#include "geochem/water_chemistry.h"

namespace varonite {

const StyleFamily& style_family(const StiffConfig*);
const StyleFamily& style_family(const PiperConfig*);

// Every field of the "stiff_config" entry converted and held to its allowed values:
// 1 to 4 columns, 1 to 12 panels, at most 12 distinct selected ids, opacities 0 to 1,
// scale_max at least 1e-9, the warning limit at least 0 (not-a-number gives 0). An
// infinite scale or limit and a not-a-number scale keep their defaults, so the page can always save what it read. An entry that is not
// a mapping gives every default. A panel count or number that cannot be converted at
// all fails the reader (the caller skips that diagram's state).
StiffConfig stiff_config_from_state(const Record& state);

// The "piper_config" entry through the generic reader: unusable values keep their
// defaults; a unit or carbonate mode outside its two values becomes the default; the
// warning limit is read as the Stiff reader reads it (at least 0, not-a-number 0,
// infinite the default), but a value without a number conversion keeps the default.
PiperConfig piper_config_from_state(const Record& state);

}  // namespace varonite
