/*
 * Fetches a JSON feed over HTTPS, validates it and decides whether the running version needs an
 * update. fetch_feed ends in parse_feed, which takes the download page only through
 * trusted_download_page. evaluate_update then turns the UpdateFeed into an UpdateDecision, and
 * should_notify weighs that against the stored UpdateSettings. The ordering of versions rests on
 * compare_versions, which the header's operators call. Unusable feed content surfaces as
 * UpdateCheckError, while a feed address that is not https, or a download port that is not a
 * number from 0 to 65535, surfaces as InvalidValueError.
 */
#include "updates/updates.h"

#include "core/errors.h"
#include "core/json_io.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "updates/tls_trust.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <cmath>
#include <exception>

namespace varonite {

// ---- build configuration ------------------------------------------------------

QString update_feed_url()
{
#ifdef VARONITE_UPDATE_FEED_URL
    return QStringLiteral(VARONITE_UPDATE_FEED_URL);
#else
    return QString();
#endif
}

// Derived from the feed address, so the feed and the download pages share one host. A feed address
// that does not parse strictly has no host and takes the fallback too. Lower case matters because
// trusted_download_page compares lower-cased hosts.
QString update_download_host()
{
    const QString host = QUrl(update_feed_url(), QUrl::StrictMode).host().toLower();
    return host.isEmpty() ? QStringLiteral("downloads.varonite.org") : host;
}

QSet<QString> trusted_download_hosts() { return {update_download_host()}; }

// ---- versions -------------------------------------------------------------------

namespace {

// Built on first use and shared afterwards. The anchoring makes the whole text match, so "1.2.3x"
// fails. The three numbers refuse leading zeros ("1.02.3" fails), but pre-release identifiers may
// have them ("1.2.3-rc.01" passes).
const QRegularExpression& version_pattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(?:-([A-Za-z0-9]+(?:\\.[A-Za-z0-9]+)*))?")));
    return pattern;
}

// Matches the trimmed source; display is used only in the error message, so the caller can show
// the value as it was given.
AppVersion parse_version_text(const QString& source, const QString& display)
{
    const auto invalid = [&] { return UpdateCheckError(QStringLiteral("Invalid version: ") + display); };
    const QRegularExpressionMatch match = version_pattern().match(trim_text(source));
    if (!match.hasMatch()) throw invalid();
    AppVersion version;
    bool ok_major = false, ok_minor = false, ok_patch = false;
    // Numbers wider than 64 bits are refused rather than wrapped.
    version.major = match.captured(1).toULongLong(&ok_major);
    version.minor = match.captured(2).toULongLong(&ok_minor);
    version.patch = match.captured(3).toULongLong(&ok_patch);
    // The pattern admits only digits here, so a failed conversion means overflow:
    // 18446744073709551616, one above the largest quint64, matches but is refused.
    if (!ok_major || !ok_minor || !ok_patch) throw invalid();
    // "1.2.0-rc.2" gives the list "rc", "2". Without a suffix the list stays empty, which
    // compare_versions reads as a final release.
    if (match.hasCaptured(4)) version.prerelease = match.captured(4).split(QLatin1Char('.'));
    return version;
}

// Digit strings compared by value, without any width limit.
int compare_digit_strings(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0')) a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0')) b = b.mid(1);
    // With leading zeros gone, the longer string is the larger number: "010" against "9" becomes
    // "10" against "9", two digits against one. At equal length, character order is numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Tests a single character, ASCII digits only; QChar::isDigit would also accept digits of other
// scripts.
bool is_digit_run(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Cuts an identifier into alternating stretches of digits and non-digits: "rc10b" gives "rc",
// "10", "b". The views point into the caller's text, which must outlive them. An empty identifier
// gives no runs.
QList<QStringView> runs_of(QStringView identifier)
{
    QList<QStringView> runs;
    qsizetype start = 0;
    // The index runs one past the last character so that the final run is closed too; the size
    // test comes first and keeps identifier[i] in range.
    for (qsizetype i = 1; i <= identifier.size(); ++i) {
        if (i == identifier.size() || is_digit_run(identifier[i]) != is_digit_run(identifier[start])) {
            runs.append(identifier.mid(start, i - start));
            start = i;
        }
    }
    return runs;
}

// Both runs must be non-empty because the first character decides their kind; runs_of yields no
// empty ones.
int compare_run(QStringView a, QStringView b)
{
    const bool da = is_digit_run(a.front()), db = is_digit_run(b.front());
    if (da != db) return da ? -1 : 1;  // digits before letters
    if (da) return compare_digit_strings(a, b);
    const int c = a.compare(b);  // ASCII: by character code
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An all-digit identifier sorts below one with a letter, so "2" comes before "rc". Mixed ones are
// compared run by run, so "rc2" comes before "rc10" (2 against 10), where plain text order would
// reverse them.
int compare_identifier(const QString& a, const QString& b)
{
    const bool numeric_a = std::all_of(a.begin(), a.end(), is_digit_run);
    const bool numeric_b = std::all_of(b.begin(), b.end(), is_digit_run);
    if (numeric_a != numeric_b) return numeric_a ? -1 : 1;
    if (numeric_a) return compare_digit_strings(a, b);
    const QList<QStringView> ra = runs_of(a), rb = runs_of(b);
    for (qsizetype i = 0; i < std::min(ra.size(), rb.size()); ++i)
        if (const int c = compare_run(ra[i], rb[i])) return c;
    // All shared runs are equal here, so the identifier with fewer runs is the lower: "rc" comes
    // before "rc1".
    return ra.size() == rb.size() ? 0 : (ra.size() < rb.size() ? -1 : 1);
}

template <typename T>
int three_way(const T& a, const T& b)
{
    // Uses comparisons rather than a difference, which would wrap for the unsigned version
    // numbers.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

AppVersion AppVersion::parse(const QString& value) { return parse_version_text(value, quoted_text(value)); }

AppVersion AppVersion::parse_value(const Record& value)
{
    if (value.is_string()) return parse(to_text(value));
    // A value that is not a text never fits the grammar.
    throw UpdateCheckError(QStringLiteral("Invalid version: ") + record_repr(value));
}

// Writes a parsed version in a form that parse accepts again. UpdateSettings stores this text and
// should_notify compares it, so changing the format would make stored skips stop matching.
QString AppVersion::text() const
{
    QString out = QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.')
                  + QString::number(patch);
    if (!prerelease.isEmpty()) out += QLatin1Char('-') + prerelease.join(QLatin1Char('.'));
    return out;
}

int compare_versions(const AppVersion& a, const AppVersion& b)
{
    if (const int c = three_way(a.major, b.major)) return c;
    if (const int c = three_way(a.minor, b.minor)) return c;
    if (const int c = three_way(a.patch, b.patch)) return c;
    // At equal numbers a final release ranks above its pre-releases, so 1.2.0-rc.10 comes before
    // 1.2.0. This must be settled before the identifiers are compared, or the empty list would
    // count as the shorter and lower one.
    const int rank_a = a.prerelease.isEmpty() ? 1 : 0, rank_b = b.prerelease.isEmpty() ? 1 : 0;
    if (const int c = three_way(rank_a, rank_b)) return c;
    for (qsizetype i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i)
        if (const int c = compare_identifier(a.prerelease[i], b.prerelease[i])) return c;
    // When the shared identifiers are equal, the longer list is higher: 1.0.0-rc comes before
    // 1.0.0-rc.1.
    return three_way(a.prerelease.size(), b.prerelease.size());
}

QString to_text(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::UP_TO_DATE: return QStringLiteral("up_to_date");
    case UpdateStatus::AVAILABLE: return QStringLiteral("available");
    case UpdateStatus::REQUIRED: return QStringLiteral("required");
    }
    return QString();
}

// ---- the feed -------------------------------------------------------------------

namespace {

struct SplitAddress {
    QString scheme;
    QString user;
    QString host;
    QString port;
    // Tells "host:" with an empty port from "host" without one.
    bool has_port = false;
};

// The generic URL syntax: scheme before the first ":", then after "//" the
// authority up to "/", "?" or "#": user information up to the last "@", the host,
// and an optional ":" port.
SplitAddress split_address(const QString& address)
{
    SplitAddress parts;
    QString rest = address;
    static const QRegularExpression scheme_pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    if (const auto m = scheme_pattern.match(address); m.hasMatch()) {
        parts.scheme = m.captured(1).toLower();
        rest = address.mid(m.capturedLength(0));
    }
    // Without "//" there is no authority, so the host stays empty and trusted_download_page
    // refuses the address.
    if (!rest.startsWith(QLatin1String("//"))) return parts;
    rest = rest.mid(2);
    qsizetype end = rest.size();
    // The earliest of the three stops ends the authority, so an "@" or ":" in the path or query
    // cannot be taken for part of it.
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0) end = std::min(end, at);
    }
    QString authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString user_info = authority.left(at);
        // Keeps only what precedes the first ":"; a password without a user name leaves this
        // empty.
        parts.user = user_info.section(QLatin1Char(':'), 0, 0);
        authority = authority.mid(at + 1);
    }
    QString host_info = authority;
    // A bracketed IPv6 host contains colons itself, so the port is looked for only after the "]":
    // "[::1]:8443" has its bracket at index 4, giving host "::1" and port "8443". With no closing
    // bracket, the rest becomes the host.
    if (host_info.startsWith(QLatin1Char('['))) {
        const qsizetype close = host_info.indexOf(QLatin1Char(']'));
        parts.host = host_info.mid(1, close < 0 ? -1 : close - 1);
        host_info = close < 0 ? QString() : host_info.mid(close + 1);
        if (host_info.startsWith(QLatin1Char(':'))) {
            parts.has_port = true;
            parts.port = host_info.mid(1);
        }
    } else {
        const qsizetype colon = host_info.indexOf(QLatin1Char(':'));
        parts.host = colon < 0 ? host_info : host_info.left(colon);
        if (colon >= 0) {
            parts.has_port = true;
            parts.port = host_info.mid(colon + 1);
        }
    }
    parts.host = parts.host.toLower();
    return parts;
}

// The returned pointer refers into the object and is valid only while that object lives unchanged;
// nullptr means the key is absent.
const Record* find_key(const Record& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool is_null_or_absent(const Record* value) { return !value || value->is_null(); }

}  // namespace

ReleaseInfo trusted_download_page(const Record& value, const AppVersion& version)
{
    // Null or another value that counts as false becomes an empty address, which has no https
    // scheme and is therefore refused as untrusted.
    const QString address = truth_value(value) ? to_text(value) : QString();
    const auto untrusted = [&] { return UpdateCheckError(QStringLiteral("Untrusted download page: ") + quoted_text(address)); };

    const SplitAddress parts = split_address(address);
    std::optional<long long> port;
    if (parts.has_port && !parts.port.isEmpty()) {
        bool ok = false;
        const long long number = parts.port.toLongLong(&ok, 10);
        // toLongLong accepts a sign, as in "+443", so the digits are checked separately.
        const bool digits = std::all_of(parts.port.begin(), parts.port.end(), is_digit_run);
        if (!ok || !digits || number < 0 || number > 65535)
            throw InvalidValueError(QStringLiteral("Port is not a number from 0 to 65535: ") + quoted_text(parts.port));
        port = number;
    }
    // An out-of-range port has already thrown InvalidValueError. A valid one other than 0 is still
    // untrusted, even the default: ":443" is refused, ":70000" is an InvalidValueError, and ":0"
    // or a bare ":" passes this test.
    const QSet<QString> hosts = trusted_download_hosts();
    if (parts.scheme != QLatin1String("https") || !hosts.contains(parts.host) || !parts.user.isEmpty()
        || (port && *port != 0))
        throw untrusted();

    // The address is parsed once more, strictly, by the same parser that opens it;
    // the browser gets this parsed object, so both readings must agree.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || !hosts.contains(url.host().toLower())
        || !url.userInfo().isEmpty() || (url.port() != -1 && url.port() != 0))
        throw untrusted();
    return ReleaseInfo{version, address, url};
}

UpdateFeed parse_feed(const Record& payload)
{
    if (!payload.is_object()) throw UpdateCheckError(QStringLiteral("The update feed is not a JSON object."));
    const Record* schema = find_key(payload, "schema");
    const Record* product = find_key(payload, "product");
    // Compared as numbers (1.0 counts); texts and truth values do not.
    const bool schema_ok = schema && schema->is_number() && !schema->is_boolean()
                           && schema->get<double>() == double(FEED_SCHEMA);
    const bool product_ok = product && product->is_string()
                            && QString::fromStdString(product->get<std::string>()) == QLatin1String(FEED_PRODUCT);
    // Schema and product are settled before other fields are read, so a feed of another format
    // gets this message rather than an error about its contents.
    if (!schema_ok || !product_ok) throw UpdateCheckError(QStringLiteral("Unsupported update feed."));

    const Record* minimum = find_key(payload, "minimum_supported_version");
    const Record* latest = find_key(payload, "latest");
    UpdateFeed feed;
    if (!is_null_or_absent(latest)) {
        if (!latest->is_object()) throw UpdateCheckError(QStringLiteral("The latest release is not a JSON object."));
        const Record* version = find_key(*latest, "version");
        // A missing version is passed on as null, so it fails in parse_value with the usual
        // "Invalid version" error.
        const AppVersion parsed = AppVersion::parse_value(version ? *version : Record(nullptr));
        const Record* page = find_key(*latest, "download_page");
        feed.latest = trusted_download_page(page ? *page : Record(nullptr), parsed);
    }
    // Independent of latest: a feed may give only a minimum, and evaluate_update can then report
    // REQUIRED without a release.
    if (!is_null_or_absent(minimum)) feed.minimum_supported_version = AppVersion::parse_value(*minimum);
    return feed;
}

// ---- the fetch ------------------------------------------------------------------

UpdateFeed fetch_feed(const QString& url)
{
    FeedFetchOptions options;
    options.url = url;
    return fetch_feed(options);
}

UpdateFeed fetch_feed(const FeedFetchOptions& options)
{
    const QUrl url(options.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        throw InvalidValueError(QStringLiteral("The update feed address is not an https URL: ") + quoted_text(options.url));

    const auto unreachable = [](const QString& reason) {
        return UpdateCheckError(QStringLiteral("The update feed could not be reached: ") + reason);
    };

    QSslConfiguration tls;
    try {
        // A context given by the caller replaces the shared one, which is then not built at all.
        tls = options.tls_configuration ? *options.tls_configuration : trusted_tls_context();
    } catch (const VaroniteError& error) {
        throw unreachable(error.message());
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(FEED_USER_AGENT));
    // Redirects may stay on HTTPS only; never to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Rounding up matters for tiny values: 0.0004 seconds becomes 1 ms, whereas truncation would
    // give 0, which switches Qt's transfer timeout off.
    request.setTransferTimeout(int(std::ceil(options.timeout_seconds * 1000.0)));
    request.setSslConfiguration(tls);

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = manager.get(request);
    // Qt buffers no more than the cap either, whatever the server sends.
    reply->setReadBufferSize(MAX_FEED_BYTES + 1);
    QByteArray body;
    bool too_large = false;
    bool past_deadline = false;
    QEventLoop loop;

    const auto take_available = [&] {
        if (too_large || !reply->isReadable()) return;
        // Asks for one byte beyond the cap, so an oversized feed is noticed: a body of 65536 bytes
        // is accepted, and the 65537th marks it too large.
        body += reply->read(MAX_FEED_BYTES + 1 - body.size());
        if (body.size() > MAX_FEED_BYTES) {
            // Set before abort, because abort emits finished at once and the flag later tells this
            // cancellation from a timeout.
            too_large = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take_available);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        past_deadline = true;
        reply->abort();
    });
    deadline.start(int(std::ceil(options.overall_deadline_seconds * 1000.0)));
    // A reply that has already finished will not emit finished again, so entering the loop would
    // wait for the deadline.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    // Collects bytes still buffered when the loop ended; the size cap applies to them as well.
    take_available();

    // The error and its text are copied out before the reply is deleted.
    const QNetworkReply::NetworkError error = reply->error();
    const QString error_text = reply->errorString();
    delete reply;

    if (too_large) throw UpdateCheckError(QStringLiteral("The update feed is too large."));
    if (past_deadline)
        throw unreachable(QStringLiteral("the transfer did not finish within %1 seconds")
                              .arg(QString::number(options.overall_deadline_seconds)));
    // Both abort calls above also end in OperationCanceledError. Their flags are tested first, so
    // what remains here is the transfer timeout.
    if (error == QNetworkReply::OperationCanceledError)
        throw unreachable(QStringLiteral("no data within %1 seconds").arg(QString::number(options.timeout_seconds)));
    if (error != QNetworkReply::NoError) throw unreachable(error_text);

    // Strict UTF-8; a byte-order mark is not JSON.
    if (body.startsWith("\xEF\xBB\xBF")) throw UpdateCheckError(QStringLiteral("The update feed is not valid JSON."));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the decoding, so hasError means something only after
    // this line.
    const QString decoded = decoder.decode(body);
    if (decoder.hasError()) throw UpdateCheckError(QStringLiteral("The update feed is not valid JSON."));
    Record document;
    try {
        document = parse_json(decoded.toUtf8(), JsonReadOptions{.allow_non_finite = false, .max_depth = 64});
    } catch (const VaroniteError&) {
        // The reader's own error stays reachable through std::rethrow_if_nested.
        std::throw_with_nested(UpdateCheckError(QStringLiteral("The update feed is not valid JSON.")));
    }
    return parse_feed(document);
}

// ---- decisions and preferences ----------------------------------------------------

UpdateDecision evaluate_update(const UpdateFeed& feed, const QString& current_version)
{
    // The minimum is tested before the latest release: with 1.4.0 running, minimum 1.5.0 and
    // latest 1.6.0, the result is REQUIRED, not AVAILABLE. The release is copied whatever the
    // status, so it may be set when up to date and absent when required.
    UpdateDecision decision;
    decision.current = AppVersion::parse(current_version);
    decision.release = feed.latest;
    if (feed.minimum_supported_version && decision.current < *feed.minimum_supported_version)
        decision.status = UpdateStatus::REQUIRED;
    else if (feed.latest && feed.latest->version > decision.current)
        decision.status = UpdateStatus::AVAILABLE;
    else
        decision.status = UpdateStatus::UP_TO_DATE;
    return decision;
}

// A null store selects the default backend, so the methods below use the pointer without testing
// it.
UpdateSettings::UpdateSettings(SettingsBackendPtr store) : backend(store ? std::move(store) : default_settings_backend()) {}

bool UpdateSettings::check_at_startup() const
{
    const QString stored = backend->value(QString::fromLatin1(CHECK_AT_STARTUP_KEY), QStringLiteral("true"));
    // Only "false", in any case and with surrounding space, turns the check off; a missing or
    // unknown text leaves it on.
    return casefold(trim_text(stored)) != QLatin1String("false");
}

void UpdateSettings::set_check_at_startup(bool enabled)
{
    backend->setValue(QString::fromLatin1(CHECK_AT_STARTUP_KEY), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    backend->sync();
}

QString UpdateSettings::skipped_version() const
{
    return backend->value(QString::fromLatin1(SKIPPED_VERSION_KEY), QString());
}

// Remembers one version; skipping another replaces it.
void UpdateSettings::skip_version(const AppVersion& version)
{
    backend->setValue(QString::fromLatin1(SKIPPED_VERSION_KEY), version.text());
    backend->sync();
}

bool should_notify(const UpdateDecision& decision, const UpdateSettings& settings, bool manual)
{
    if (manual) return true;
    if (decision.status == UpdateStatus::REQUIRED) return true;
    if (decision.status != UpdateStatus::AVAILABLE || !decision.release) return false;
    // Compares for exact text, not order: after skipping 1.2.0, a feed offering 1.2.1 notifies
    // again. The test above ensures that the release is present here.
    return settings.skipped_version() != decision.release->version.text();
}

}  // namespace varonite
