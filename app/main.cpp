#include "app/launcher.h"
#include "platform/memory_allocator.h"
#include "updates/updates.h"

int main(int argc, char** argv)
{
    varonite::tune_memory_allocator();
    // Without a feed address in the build, the window has no update check.
    const QString feed = varonite::update_feed_url();
    return varonite::run_application(argc, argv, feed.isEmpty() ? std::nullopt : std::optional<QString>(feed));
}
