/*
 * Locates the system's PEM bundle of certificates and turns each certificate read from it into an
 * entry of DER bytes plus the purposes it is trusted for. The path is chosen once, when
 * system_certificate_stores builds its object; the file itself is opened and parsed anew on each
 * enumerate call, so a bundle rewritten in place shows up in the next call. The platform's default
 * list comes from Qt and bypasses this parser.
 */
#include "platform/trust_store.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>

namespace varonite {

namespace {

// The dotted number rather than a name, since trust_of compares the result with dotted literals.
QString object_text(const ASN1_OBJECT* object)
{
    char buffer[128];
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, /*no_name=*/1);
    // OBJ_obj2txt returns the length the whole text needs even when it had to cut it, so 128 or
    // more means a truncated number; 127 characters still fit beside the terminator.
    if (length <= 0 || length >= int(sizeof buffer)) return QString();
    return QString::fromLatin1(buffer, length);
}

StoreTrust trust_of(X509* certificate)
{
    // A plain certificate in the bundle is a trust anchor for every purpose; one in
    // the trusted-certificate form lists its purposes and those it is rejected for.
    StoreTrust trust;
    // Both lists stay owned by the certificate: they are null when absent, and must not be freed
    // here.
    const STACK_OF(ASN1_OBJECT)* trusted = X509_get0_trust_objects(certificate);
    const STACK_OF(ASN1_OBJECT)* rejected = X509_get0_reject_objects(certificate);
    if (!trusted || sk_ASN1_OBJECT_num(trusted) == 0) {
        trust.all_purposes = true;
    } else {
        for (int i = 0; i < sk_ASN1_OBJECT_num(trusted); ++i) trust.purposes.insert(object_text(sk_ASN1_OBJECT_value(trusted, i)));
    }
    if (rejected && sk_ASN1_OBJECT_num(rejected) > 0) {
        QSet<QString> refused;
        for (int i = 0; i < sk_ASN1_OBJECT_num(rejected); ++i) refused.insert(object_text(sk_ASN1_OBJECT_value(rejected, i)));
        // With no trusted list and only 1.3.6.1.5.5.7.3.4 refused, the set ends up holding just
        // the server purpose; with the server purpose refused, it ends up empty.
        if (trust.all_purposes) {
            // "All but these": keep the server purpose only when it is not refused.
            trust.all_purposes = false;
            if (!refused.contains(QStringLiteral("1.3.6.1.5.5.7.3.1")) && !refused.contains(QStringLiteral("2.5.29.37.0")))
                trust.purposes.insert(QStringLiteral("1.3.6.1.5.5.7.3.1"));
        } else {
            trust.purposes.subtract(refused);
        }
    }
    return trust;
}

// The plain certificate only: i2d_X509 leaves out the trust lists, which therefore travel
// separately in the entry.
QByteArray der_of(X509* certificate)
{
    // A null pointer makes i2d_X509 allocate the buffer, which is ours to free once QByteArray has
    // copied it.
    unsigned char* buffer = nullptr;
    const int length = i2d_X509(certificate, &buffer);
    if (length <= 0) return QByteArray();
    QByteArray der(reinterpret_cast<const char*>(buffer), length);
    OPENSSL_free(buffer);
    return der;
}

QString bundle_path()
{
    QStringList candidates;
    if (const char* env = std::getenv(X509_get_default_cert_file_env())) candidates << QString::fromLocal8Bit(env);
    candidates << QString::fromLocal8Bit(X509_get_default_cert_file())
               << QStringLiteral("/etc/ssl/certs/ca-certificates.crt") << QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt")
               << QStringLiteral("/etc/ssl/ca-bundle.pem") << QStringLiteral("/etc/ssl/cert.pem");
    // The first existing file wins, so a path from the environment that does not exist falls
    // through to the defaults.
    for (const QString& path : candidates)
        if (!path.isEmpty() && QFile::exists(path)) return path;
    return QString();
}

class SystemBundleStores final : public CertificateStores {
public:
    explicit SystemBundleStores(QString path) : _path(std::move(path)) {}

    bool can_enumerate() const override { return !_path.isEmpty(); }

    std::vector<CertificateStoreEntry> enumerate(const QString& store_name) const override
    {
        if (store_name != QLatin1String("ROOT") || _path.isEmpty()) return {};
        QFile file(_path);
        // A bundle far beyond any real one is not a bundle.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024) return {};
        return read_pem_bundle_entries(file.readAll());
    }

    QList<QSslCertificate> default_verification_certificates() const override { return {}; }

    QList<QSslCertificate> platform_default_trust() const override
    {
        return QSslConfiguration::systemCaCertificates();
    }

private:
    QString _path;
};

}  // namespace

std::vector<CertificateStoreEntry> read_pem_bundle_entries(const QByteArray& pem)
{
    std::vector<CertificateStoreEntry> entries;
    // The BIO reads `pem` in place without copying, so the bytes must outlive it. The 64 MiB limit
    // in enumerate keeps its sizes within int.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio) return entries;
    // PEM_read_bio_X509_AUX reads both the plain and the trusted-certificate form.
    while (X509* certificate = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr)) {
        CertificateStoreEntry entry;
        entry.encoded = der_of(certificate);
        entry.encoding = QString::fromLatin1(X509_DER_ENCODING);
        entry.trust = trust_of(certificate);
        X509_free(certificate);
        if (!entry.encoded.isEmpty()) entries.push_back(std::move(entry));
    }
    BIO_free(bio);
    return entries;
}

std::shared_ptr<CertificateStores> system_certificate_stores()
{
    return std::make_shared<SystemBundleStores>(bundle_path());
}

}  // namespace varonite
