/*
 * Builds a TLS configuration from the certificate stores and keeps one for the whole process.
 * build_context filters the store entries by encoding, purpose and validity period. For the
 * period, certificate_validity walks the DER bytes with read_tlv and passes both times to
 * parse_der_time. Their parse errors travel up as exceptions to build_context, which counts the
 * entry and goes on with the next. trusted_tls_context runs the build on first use and hands out
 * copies after that.
 */
#include "updates/tls_trust.h"

#include "core/errors.h"
#include "platform/trust_store.h"

#include <QSslCertificate>
#include <QSslSocket>

#include <mutex>

namespace varonite {

// Offsets in the result count from the start of data, not from the element, so content_end is also
// where the next sibling starts. The bytes 30 82 01 0A at offset 0 give tag 0x30, two length
// bytes, length 266, content_start 4 and content_end 270.
DerElement read_tlv(QByteArrayView data, qsizetype offset)
{
    const qsizetype size = data.size();
    if (offset < 0 || offset + 2 > size) throw CertificateParseError(QStringLiteral("Truncated DER element"));
    DerElement element;
    element.tag = static_cast<unsigned char>(data[offset]);
    const unsigned length_byte = static_cast<unsigned char>(data[offset + 1]);
    element.content_start = offset + 2;
    quint64 length = 0;
    if (length_byte < 0x80) {
        length = length_byte;
    } else {
        const qsizetype count = length_byte & 0x7F;
        // A count of 0 would be the indefinite form, which DER forbids. At most four bytes keep
        // the length within 32 bits, so the sum checked below cannot overflow.
        if (count == 0 || count > 4 || element.content_start + count > size)
            throw CertificateParseError(QStringLiteral("Unsupported DER length"));
        for (qsizetype i = 0; i < count; ++i)
            length = (length << 8) | static_cast<unsigned char>(data[element.content_start + i]);
        element.content_start += count;
    }
    if (quint64(element.content_start) + length > quint64(size))
        throw CertificateParseError(QStringLiteral("Truncated DER content"));
    element.content_end = element.content_start + qsizetype(length);
    return element;
}

namespace {

int two_digit_field(const QString& text, qsizetype at)
{
    bool ok = false;
    const int value = text.mid(at, 2).toInt(&ok, 10);
    // toInt() also takes a sign or a space, as in "+5" or " 5", hence the check of both
    // characters. The caller must have made sure that at + 1 lies inside the text.
    if (!ok || !text[at].isDigit() || !text[at + 1].isDigit())
        throw InvalidValueError(QStringLiteral("Invalid time field: ") + text.mid(at, 2));
    return value;
}

}  // namespace

QDateTime parse_der_time(int tag, QByteArrayView raw)
{
    // With ASCII alone, each byte becomes one character and isDigit() can match only 0 to 9.
    for (char c : raw)
        if (static_cast<unsigned char>(c) > 127) throw InvalidValueError(QStringLiteral("Time text is not ASCII"));
    const QString text = QString::fromLatin1(raw.data(), raw.size());
    int year = 0;
    qsizetype rest = 0;
    if (tag == 23) {
        if (text.size() != 13 || !text.endsWith(QLatin1Char('Z')))
            throw CertificateParseError(QStringLiteral("Unsupported UTCTime"));
        const int yy = two_digit_field(text, 0);
        // Two-digit years pivot at 50: "49" is 2049 and "50" is 1950.
        year = yy >= 50 ? 1900 + yy : 2000 + yy;
        rest = 2;
    } else if (tag == 24) {
        if (text.size() != 15 || !text.endsWith(QLatin1Char('Z')))
            throw CertificateParseError(QStringLiteral("Unsupported GeneralizedTime"));
        year = two_digit_field(text, 0) * 100 + two_digit_field(text, 2);
        // rest is where the month starts; from there on both forms have the same layout.
        rest = 4;
    } else {
        throw CertificateParseError(QStringLiteral("Unexpected time type"));
    }
    const int month = two_digit_field(text, rest);
    const int day = two_digit_field(text, rest + 2);
    const int hour = two_digit_field(text, rest + 4);
    const int minute = two_digit_field(text, rest + 6);
    const int second = two_digit_field(text, rest + 8);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Two digits can still name no real moment, such as month 13, 30 February or second 60.
    if (!date.isValid() || !time.isValid())
        throw InvalidValueError(QStringLiteral("Date or time does not exist: ") + text);
    return QDateTime(date, time, Qt::UTC);
}

std::pair<QDateTime, QDateTime> certificate_validity(QByteArrayView der)
{
    const DerElement certificate = read_tlv(der, 0);
    if (certificate.tag != 0x30) throw CertificateParseError(QStringLiteral("Certificate is not a SEQUENCE"));
    const DerElement tbs = read_tlv(der, certificate.content_start);
    if (tbs.tag != 0x30) throw CertificateParseError(QStringLiteral("TBSCertificate is not a SEQUENCE"));
    qsizetype offset = tbs.content_start;
    const DerElement first = read_tlv(der, offset);
    if (first.tag == 0xA0) offset = first.content_end;  // explicit version; absent in version 1
    // Each step reads just an element's header and jumps to its end, so the contents of these
    // three are never looked into.
    for (int i = 0; i < 3; ++i) offset = read_tlv(der, offset).content_end;  // serial, algorithm, issuer
    const DerElement validity = read_tlv(der, offset);
    if (validity.tag != 0x30) throw CertificateParseError(QStringLiteral("Validity is not a SEQUENCE"));
    const DerElement not_before = read_tlv(der, validity.content_start);
    const QDateTime start = parse_der_time(
        not_before.tag, der.sliced(not_before.content_start, not_before.content_end - not_before.content_start));
    const DerElement not_after = read_tlv(der, not_before.content_end);
    const QDateTime end = parse_der_time(
        not_after.tag, der.sliced(not_after.content_start, not_after.content_end - not_after.content_start));
    return {start, end};
}

bool trusted_for_server_auth(const StoreTrust& trust)
{
    return trust.all_purposes || trust.purposes.contains(QString::fromLatin1(SERVER_AUTH_OID));
}

TlsContextBuild build_context(std::optional<QDateTime> now, const CertificateStores* stores)
{
    // Keeps the system stores alive until the function returns, as stores is only a raw pointer
    // into them.
    std::shared_ptr<CertificateStores> system;
    if (!stores) {
        system = system_certificate_stores();
        stores = system.get();
    }
    const QDateTime moment = now ? now->toUTC() : QDateTime::currentDateTimeUtc();

    TlsContextBuild build;
    QSslConfiguration& context = build.context;
    context = QSslConfiguration::defaultConfiguration();
    context.setPeerVerifyMode(QSslSocket::VerifyPeer);
    context.setProtocol(QSsl::TlsV1_2OrLater);

    if (!stores->can_enumerate()) {
        // Without enumeration the platform's own list is used as it comes, and nothing is filtered
        // or counted.
        context.setCaCertificates(stores->platform_default_trust());
        return build;
    }

    // These certificates start the list and do not pass through the filters below.
    QList<QSslCertificate> trusted = stores->default_verification_certificates();
    for (const char* store_name : {"ROOT", "CA"}) {
        for (const CertificateStoreEntry& entry : stores->enumerate(QString::fromLatin1(store_name))) {
            if (entry.encoding != QLatin1String(X509_DER_ENCODING)) continue;
            // The purpose is checked before the certificate is parsed, so an entry that fails both
            // counts only as not_server_auth.
            if (!trusted_for_server_auth(entry.trust)) {
                ++build.statistics.not_server_auth;
                continue;
            }
            std::pair<QDateTime, QDateTime> window;
            try {
                window = certificate_validity(entry.encoded);
            } catch (const InvalidValueError&) {  // CertificateParseError included
                ++build.statistics.unparsable;
                continue;
            }
            // Both ends belong to the period: a certificate is still accepted at the exact moment
            // it ends.
            if (moment < window.first || moment > window.second) {
                ++build.statistics.expired;
                continue;
            }
            const QSslCertificate certificate(entry.encoded, QSsl::Der);
            // Qt parses the bytes on its own and may refuse what certificate_validity could read;
            // both cases share one counter.
            if (certificate.isNull()) {
                ++build.statistics.unparsable;
                continue;
            }
            trusted.append(certificate);
            ++build.statistics.loaded;
        }
    }
    // Setting the list also turns off Qt's on-demand loading of the system directory,
    // which would bring back the entries filtered out above.
    context.setCaCertificates(trusted);
    return build;
}

namespace {

// Guards g_context and g_build_count alike.
std::mutex g_context_mutex;
std::optional<QSslConfiguration> g_context;
int g_build_count = 0;

}  // namespace

QSslConfiguration trusted_tls_context()
{
    // The lock is held through the whole build, so threads that arrive during the first one wait
    // and get its result instead of starting their own.
    std::lock_guard lock(g_context_mutex);
    if (!g_context) {
        TlsContextBuild build = build_context();  // an exception leaves nothing stored
        ++g_build_count;
        g_context = std::move(build.context);
    }
    return *g_context;
}

int trusted_tls_context_build_count()
{
    std::lock_guard lock(g_context_mutex);
    return g_build_count;
}

}  // namespace varonite
