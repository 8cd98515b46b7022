/*
 * Turns environment variables into on/off switches, with one cached function for each diagnostic
 * area.
 */
#include "core/env_switch.h"

#include "core/text_utils.h"

#include <QString>

#include <cstdlib>

namespace varonite {

bool env_switch_value_on(const char* name)
{
    const char* raw = std::getenv(name);
    // Unset means off, as does an empty or unlisted value such as "2"; " ON " is on.
    if (!raw) return false;
    const QString v = trim_text(QString::fromLocal8Bit(raw)).toLower();
    return v == u"1" || v == u"true" || v == u"yes" || v == u"on";
}

bool perf_debug_enabled()
{
    // Cached, so later environment changes have no effect.
    static const bool on = env_switch_value_on("VARONITE_PERF_DEBUG");
    return on;
}

bool layout_debug_enabled()
{
    static const bool on = env_switch_value_on("VARONITE_LAYOUT_DEBUG");
    return on;
}

bool refresh_debug_enabled()
{
    static const bool on = env_switch_value_on("VARONITE_REFRESH_DEBUG");
    return on;
}

}  // namespace varonite
