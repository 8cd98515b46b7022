#pragma once
// Certificates made at test time with OpenSSL: a test CA, servers signed by it,
// self-signed servers, and certificates with chosen validity windows.

#include <QByteArray>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <memory>

namespace varonite::testing_support {

struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
    QByteArray der;
    std::shared_ptr<void> pkey;  // EVP_PKEY of the key, to sign further certificates
};

struct CertificateRecipe {
    QString common_name = QStringLiteral("Varonite Test");
    QDateTime not_before = QDateTime::currentDateTimeUtc().addDays(-1);
    QDateTime not_after = QDateTime::currentDateTimeUtc().addDays(30);
    bool is_ca = false;
    QStringList dns_names;
    QStringList ip_addresses;
    bool version_1 = false;  // no explicit version field, no extensions
};

// Signed by issuer, or self-signed when issuer is null.
TestIdentity make_certificate(const CertificateRecipe& recipe, const TestIdentity* issuer = nullptr);

}  // namespace varonite::testing_support
