#pragma once
// The QFR page's stored configuration: its field table (so the state writer and the
// clipboard see the six text fields) and the lenient reader of the "qfr_config" entry.

#include "core/record.h"
#include "geochem/qfr.h"

namespace varonite {

class StyleFamily;

const StyleFamily& style_family(const QfrConfig*);

// Reads only the "qfr_config" entry; a missing entry or one that is not a mapping
// gives every default. Texts are taken as stored: an unknown scheme or mode is kept
// and handled by the classification, so stored data never fails this reader.
QfrConfig qfr_config_from_state(const Record& state);

}  // namespace varonite
