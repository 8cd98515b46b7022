#pragma once
// Interface texts set by the diagram kit: the English literal in the interface
// language in use (the language manager keeps them in step on later switches).

#include "core/interface_text.h"

namespace varonite {

inline QString ui_text(const QString& english) { return translate_text(english, active_ui_language()); }

}  // namespace varonite
