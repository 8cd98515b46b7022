#include "platform/browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace varonite {

bool open_in_browser(const QUrl& url)
{
    // Only web pages over TLS: never a local file, a script scheme or an executable.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace varonite
