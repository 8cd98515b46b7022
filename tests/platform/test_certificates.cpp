/*
 * Builds X.509 certificates in memory with OpenSSL and returns each one as DER bytes, as Qt
 * certificate and key objects, and with the OpenSSL key itself. The steps follow one order: key
 * pair, names and dates, issuer, extensions, signature, and only then export. An identity returned
 * by one call can be the issuer in the next, since its DER gives the issuer name and its kept key
 * does the signing. A refused key, extension or signature raises std::runtime_error.
 */
#include "platform/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace varonite::testing_support {

namespace {

// Turns OpenSSL configuration text such as "critical,CA:TRUE" into an extension. The context
// supplies the certificate whose public key "hash" is computed from, so that key must already be
// set. X509_add_ext stores a copy, which is why the extension built here is freed.
void add_extension(X509* certificate, X509* issuer, int nid, const QString& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const QByteArray text = value.toLatin1();
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, text.constData());
    if (!extension) throw std::runtime_error("extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

TestIdentity make_certificate(const CertificateRecipe& recipe, const TestIdentity* issuer)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key");
    std::shared_ptr<void> key_holder(key, [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); });

    X509* certificate = X509_new();
    static long serial = 1000;
    // The encoded version is one less than its name: 0 means version 1 and 2 means version 3, the
    // one that allows extensions.
    X509_set_version(certificate, recipe.version_1 ? 0 : 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    ASN1_TIME_set(X509_getm_notBefore(certificate), recipe.not_before.toSecsSinceEpoch());
    ASN1_TIME_set(X509_getm_notAfter(certificate), recipe.not_after.toSecsSinceEpoch());
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    const QByteArray cn = recipe.common_name.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);

    // Without an issuer the certificate names itself as issuer and is signed with its own key.
    X509* issuer_certificate = certificate;
    EVP_PKEY* signing_key = key;
    X509* parsed_issuer = nullptr;
    if (issuer) {
        const QByteArray issuer_der = issuer->der;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(issuer_der.constData());
        parsed_issuer = d2i_X509(nullptr, &p, issuer_der.size());
        issuer_certificate = parsed_issuer;
        signing_key = static_cast<EVP_PKEY*>(issuer->pkey.get());
    }
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer_certificate));

    if (!recipe.version_1) {
        add_extension(certificate, issuer_certificate, NID_basic_constraints,
                      recipe.is_ca ? QStringLiteral("critical,CA:TRUE") : QStringLiteral("CA:FALSE"));
        add_extension(certificate, issuer_certificate, NID_subject_key_identifier, QStringLiteral("hash"));
        if (recipe.is_ca) add_extension(certificate, issuer_certificate, NID_key_usage, QStringLiteral("critical,keyCertSign,cRLSign"));
        QStringList alt_names;
        for (const QString& dns : recipe.dns_names) alt_names << QStringLiteral("DNS:") + dns;
        for (const QString& ip : recipe.ip_addresses) alt_names << QStringLiteral("IP:") + ip;
        if (!alt_names.isEmpty()) add_extension(certificate, issuer_certificate, NID_subject_alt_name, alt_names.join(QLatin1Char(',')));
        if (!recipe.is_ca) add_extension(certificate, issuer_certificate, NID_ext_key_usage, QStringLiteral("serverAuth"));
    }
    if (X509_sign(certificate, signing_key, EVP_sha256()) <= 0) throw std::runtime_error("sign");

    // Given a null pointer, i2d_X509 allocates the buffer itself, so OPENSSL_free releases it once
    // the bytes are copied.
    unsigned char* der_buffer = nullptr;
    const int der_length = i2d_X509(certificate, &der_buffer);
    TestIdentity identity;
    identity.der = QByteArray(reinterpret_cast<const char*>(der_buffer), der_length);
    OPENSSL_free(der_buffer);
    identity.certificate = QSslCertificate(identity.der, QSsl::Der);

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* pem_data = nullptr;
    // The pointer leads into the BIO's own memory, so QByteArray must copy it before BIO_free.
    const long pem_length = BIO_get_mem_data(bio, &pem_data);
    identity.key = QSslKey(QByteArray(pem_data, pem_length), QSsl::Ec, QSsl::Pem);
    BIO_free(bio);
    identity.pkey = key_holder;

    X509_free(certificate);
    if (parsed_issuer) X509_free(parsed_issuer);
    return identity;
}

}  // namespace varonite::testing_support
