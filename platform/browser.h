#pragma once
// Opening a web page in the user's browser: the one outward action of the update check.

class QUrl;

namespace varonite {

// Hands an https address to the system browser; anything else is refused (false).
// Returns whether the platform accepted the request.
bool open_in_browser(const QUrl& url);

}  // namespace varonite
