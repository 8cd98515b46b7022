#include "app/launcher.h"
#include "core/updates.h"

int main(int argc, char** argv)
{
    // Without a feed address in the build, the window has no update check.
    const QString feed = varonite::update_feed_url();
    return varonite::run_application(argc, argv, feed.isEmpty() ? std::nullopt : std::optional<QString>(feed));
}
