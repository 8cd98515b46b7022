#pragma once
// Diagnostic switches read from the environment.

namespace varonite {

// On when the trimmed, lower-cased value is "1", "true", "yes" or "on".
bool env_switch_value_on(const char* name);
// VARONITE_PERF_DEBUG, read once per process.
bool perf_debug_enabled();
// VARONITE_LAYOUT_DEBUG and VARONITE_REFRESH_DEBUG, read once per process.
bool layout_debug_enabled();
bool refresh_debug_enabled();

}  // namespace varonite
