#include "platform/app_identity.h"

namespace varonite {

bool set_taskbar_identity(const QString& app_id)
{
    // The desktops this build runs on group windows by the application name that
    // configure_varonite_application already sets; there is no separate id to give.
    (void)app_id;
    return false;
}

}  // namespace varonite
