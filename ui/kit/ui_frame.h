#pragma once
// Sentences put together from data, in the interface language in use (see
// core/text_frames.h); the language manager keeps them in step on later switches.

#include "core/interface_text.h"
#include "core/text_frames.h"

namespace varonite {

inline QString ui_frame(const QString& english_frame, const QStringList& values)
{
    return translate_frame(english_frame, values, active_ui_language());
}

}  // namespace varonite
