#pragma once
// The system certificate stores the program's HTTPS client trusts. Each entry is
// given as its encoded bytes, the name of the encoding and the purposes the store
// trusts it for, so the filtering in updates/tls_trust works the same on every
// platform and can be tested with made-up entries.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QSslCertificate;

namespace varonite {

// The encoding name of a DER-encoded X.509 certificate.
inline constexpr char X509_DER_ENCODING[] = "x509_asn";

// For which purposes a store trusts a certificate: all of them, or the listed
// purpose object identifiers ("1.3.6.1.5.5.7.3.1" is server authentication).
struct StoreTrust {
    bool all_purposes = false;
    QSet<QString> purposes;
};

struct CertificateStoreEntry {
    QByteArray encoded;
    QString encoding;
    StoreTrust trust;
};

class CertificateStores {
public:
    virtual ~CertificateStores() = default;
    // False where the platform keeps no stores to enumerate; its default trust is then used alone.
    virtual bool can_enumerate() const = 0;
    // The entries of one named store ("ROOT" or "CA"), in the platform's order.
    virtual std::vector<CertificateStoreEntry> enumerate(const QString& store_name) const = 0;
    // The TLS library's default verification locations, loaded besides the store entries.
    virtual QList<QSslCertificate> default_verification_certificates() const = 0;
    // The platform's default trusted certificates for server authentication.
    virtual QList<QSslCertificate> platform_default_trust() const = 0;
};

// The stores of this system. On Linux and similar systems the "ROOT" store is the
// system CA bundle (the file OpenSSL's defaults or SSL_CERT_FILE name, else the
// usual distribution paths); certificates in OpenSSL's trusted-certificate form
// carry their own purposes, plain ones are trusted for all. "CA" is empty. The
// bundle is the library's default location, so it is not loaded a second time
// unfiltered.
std::shared_ptr<CertificateStores> system_certificate_stores();

// Reads every certificate of a PEM bundle as a store entry (exposed for tests).
std::vector<CertificateStoreEntry> read_pem_bundle_entries(const QByteArray& pem);

}  // namespace varonite
