#pragma once
// The verifying TLS client context of the program's HTTPS requests. It trusts the
// system store certificates that are trusted for server authentication and valid
// now: an expired store entry would let OpenSSL build a chain through it and reject
// a valid server. Chain and host-name verification stay on; TLS 1.2 at least.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QSslConfiguration>

#include <optional>
#include <utility>

namespace varonite {

class CertificateStores;
struct StoreTrust;

inline constexpr char SERVER_AUTH_OID[] = "1.3.6.1.5.5.7.3.1";

// One DER element: its one-byte tag and the content's offsets into the buffer.
struct DerElement {
    int tag = 0;
    qsizetype content_start = 0;
    qsizetype content_end = 0;
};

// Reads the element at offset; every bound is checked against the whole buffer.
// CertificateParseError: "Truncated DER element", "Unsupported DER length",
// "Truncated DER content".
DerElement read_tlv(QByteArrayView data, qsizetype offset);

// UTCTime (tag 23, "YYMMDDHHMMSSZ") or GeneralizedTime (tag 24, "YYYYMMDDHHMMSSZ")
// as a UTC moment. CertificateParseError for the wrong form or tag, InvalidValueError
// for a non-number field or a date or time that does not exist.
QDateTime parse_der_time(int tag, QByteArrayView raw);

// The (not_before, not_after) window of a DER X.509 certificate; nothing after the
// Validity is read.
std::pair<QDateTime, QDateTime> certificate_validity(QByteArrayView der);

bool trusted_for_server_auth(const StoreTrust& trust);

struct TrustLoadStatistics {
    int loaded = 0;
    int expired = 0;
    int not_server_auth = 0;
    int unparsable = 0;
};

struct TlsContextBuild {
    QSslConfiguration context;
    TrustLoadStatistics statistics;
};

// Builds a context from the given stores (the system's when none), judging validity
// at now (the current UTC time when absent). Does not cache.
TlsContextBuild build_context(std::optional<QDateTime> now = std::nullopt, const CertificateStores* stores = nullptr);

// The process-wide context, built once on first use; a failed build is not kept.
QSslConfiguration trusted_tls_context();
// How many times trusted_tls_context built a context (for tests of the once-only build).
int trusted_tls_context_build_count();

}  // namespace varonite
