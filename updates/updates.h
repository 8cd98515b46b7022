#pragma once
// The update check: the version type, the strict reader of the update feed, the
// HTTPS fetch, the comparison with the running version and the two update
// preferences. It never downloads or runs anything; the only action it can lead to
// is opening a download page on the trusted host in the web browser.

#include "core/app_version.h"
#include "core/record.h"
#include "core/user_settings.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QSslConfiguration;

namespace varonite {

// Build configuration of the distribution. The feed address is empty unless the
// build defines VARONITE_UPDATE_FEED_URL; without it the program makes no update check.
QString update_feed_url();
inline constexpr char FEED_PRODUCT[] = "varonite-desktop";
inline constexpr char FEED_USER_AGENT[] = "Varonite-Desktop-Update-Check";
// The host of the feed address; "downloads.varonite.org" when the build names no feed.
QString update_download_host();
// The hosts a download page may name: exactly the download host.
QSet<QString> trusted_download_hosts();

inline constexpr int FEED_SCHEMA = 1;
inline constexpr qsizetype MAX_FEED_BYTES = 65536;
inline constexpr double FEED_TIMEOUT_SECONDS = 5.0;
// The whole fetch, however the server paces its bytes.
inline constexpr double FEED_OVERALL_DEADLINE_SECONDS = 30.0;
inline constexpr char CHECK_AT_STARTUP_KEY[] = "updates/check_at_startup";
inline constexpr char SKIPPED_VERSION_KEY[] = "updates/skipped_version";

// A program version: N.N.N with an optional "-" and dot-separated pre-release
// identifiers of ASCII letters and digits.
struct AppVersion {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList prerelease;

    // UpdateCheckError "Invalid version: " and the untrimmed value's quoted form.
    static AppVersion parse(const QString& value);
    // Any decoded value: only texts can be valid.
    static AppVersion parse_value(const Record& value);

    QString text() const;

    // Equality compares the fields as stored ("rc.01" differs from "rc.1"); the
    // ordering compares ordering keys, where those two are neither less nor greater.
    friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

// Ordering of two versions by their keys: negative, zero or positive.
int compare_versions(const AppVersion& a, const AppVersion& b);
inline bool operator<(const AppVersion& a, const AppVersion& b) { return compare_versions(a, b) < 0; }
inline bool operator<=(const AppVersion& a, const AppVersion& b) { return compare_versions(a, b) <= 0; }
inline bool operator>(const AppVersion& a, const AppVersion& b) { return compare_versions(a, b) > 0; }
inline bool operator>=(const AppVersion& a, const AppVersion& b) { return compare_versions(a, b) >= 0; }

struct ReleaseInfo {
    AppVersion version;
    // The address exactly as the feed gave it...
    QString download_page;
    // ...and the one strict parse of it that was checked; this is what gets opened.
    QUrl download_url;

    friend bool operator==(const ReleaseInfo& a, const ReleaseInfo& b)
    {
        return a.version == b.version && a.download_page == b.download_page;
    }
};

struct UpdateFeed {
    std::optional<ReleaseInfo> latest;
    std::optional<AppVersion> minimum_supported_version;
};

enum class UpdateStatus { UP_TO_DATE, AVAILABLE, REQUIRED };
QString to_text(UpdateStatus status);

struct UpdateDecision {
    UpdateStatus status = UpdateStatus::UP_TO_DATE;
    AppVersion current;
    std::optional<ReleaseInfo> release;
};

// Validates a decoded feed document; UpdateCheckError with the fixed messages.
UpdateFeed parse_feed(const Record& payload);

// The download-page rule: https, a trusted host exactly, no user name, no port
// (0 aside); the address comes back unchanged with its checked parse.
ReleaseInfo trusted_download_page(const Record& value, const AppVersion& version);

struct FeedFetchOptions {
    QString url = update_feed_url();
    // Bounds each wait: connecting, the handshake, each read.
    double timeout_seconds = FEED_TIMEOUT_SECONDS;
    // Bounds the fetch as a whole.
    double overall_deadline_seconds = FEED_OVERALL_DEADLINE_SECONDS;
    // The TLS client context; trusted_tls_context() when absent.
    const QSslConfiguration* tls_configuration = nullptr;
};

// One HTTPS GET of the feed, synchronous: it runs its own network manager and event
// loop in the calling thread (the notifier's worker). Reads at most 65537 bytes.
// UpdateCheckError for unreachable/too large/not JSON/unusable feeds; an address
// that is not an https URL is an InvalidValueError.
UpdateFeed fetch_feed(const QString& url);
UpdateFeed fetch_feed(const FeedFetchOptions& options);

// UpdateCheckError when current_version is not a valid version.
UpdateDecision evaluate_update(const UpdateFeed& feed, const QString& current_version = QString::fromLatin1(APP_VERSION));

// Machine-local update preferences (the store keeps texts: "true"/"false").
class UpdateSettings {
public:
    explicit UpdateSettings(SettingsBackendPtr backend = nullptr);

    bool check_at_startup() const;
    void set_check_at_startup(bool enabled);
    QString skipped_version() const;
    void skip_version(const AppVersion& version);

    SettingsBackendPtr backend;
};

// A manual check always reports; an automatic one respects "skip this version"
// unless the update is required.
bool should_notify(const UpdateDecision& decision, const UpdateSettings& settings, bool manual);

}  // namespace varonite
