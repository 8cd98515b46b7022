#pragma once
// The taskbar identity under which the desktop groups the program's windows.

#include <QString>

namespace varonite {

// Asks the desktop to group this process's windows under the given id. Desktops
// without such a facility have nothing to set: the call does nothing and reports
// false. Never fails.
bool set_taskbar_identity(const QString& app_id);

}  // namespace varonite
