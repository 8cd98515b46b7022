// The DER and time readers, and which store certificates the TLS context trusts.

#include "core/errors.h"
#include "platform/test_certificates.h"
#include "platform/trust_store.h"
#include "updates/tls_trust.h"

#include <gtest/gtest.h>

#include <QSslSocket>

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace varonite;
using varonite::testing_support::CertificateRecipe;
using varonite::testing_support::make_certificate;

namespace {

// Takes int values so that bytes above 0x7F can be written as plain hex; inside braces they would
// be narrowing errors for a signed char. Each value is cut to its low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

// Only CertificateParseError is turned into text. Any other exception escapes and fails the test,
// and an action that throws nothing yields a placeholder that matches no expected message, so one
// EXPECT_EQ checks both type and wording.
QString parse_error(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CertificateParseError& error) {
        return error.message();
    }
    return QStringLiteral("<no CertificateParseError>");
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

// In-memory stores whose public fields a test fills before passing the object to build_context.
// Every store name other than "ROOT" answers with the ca list.
class FakeStores : public CertificateStores {
public:
    bool enumerable = true;
    std::vector<CertificateStoreEntry> root, ca;
    QList<QSslCertificate> defaults;
    bool can_enumerate() const override { return enumerable; }
    std::vector<CertificateStoreEntry> enumerate(const QString& name) const override { return name == "ROOT" ? root : ca; }
    QList<QSslCertificate> default_verification_certificates() const override { return {}; }
    QList<QSslCertificate> platform_default_trust() const override { return defaults; }
};

// The defaults describe a DER certificate trusted for every purpose, so a test spells out only
// what departs from that.
CertificateStoreEntry entry(const QByteArray& der, StoreTrust trust = {true, {}}, const char* encoding = X509_DER_ENCODING)
{
    return CertificateStoreEntry{der, QString::fromLatin1(encoding), trust};
}

}  // namespace

TEST(DerReaderTest, ReadsElementHeaders)
{
    const QByteArray small = bytes({0x30, 0x03, 0x02, 0x01, 0x05});
    // A SEQUENCE of three content bytes holding the INTEGER 5. Offsets count from the start of the
    // buffer, not of the element, and content_end is exclusive: the inner element read at 2 has
    // its content at 4 up to 5.
    DerElement e = read_tlv(small, 0);
    EXPECT_EQ(e.tag, 48);
    EXPECT_EQ(e.content_start, 2);
    EXPECT_EQ(e.content_end, 5);
    e = read_tlv(small, 2);
    EXPECT_EQ(e.tag, 2);
    EXPECT_EQ(e.content_start, 4);
    EXPECT_EQ(e.content_end, 5);

    // 0x82 announces two length bytes, 0x01 0x00, giving 256. The header therefore takes four
    // bytes and the content ends at 4 + 256 = 260.
    QByteArray long_form = bytes({0x30, 0x82, 0x01, 0x00}) + QByteArray(256, 'x');
    e = read_tlv(long_form, 0);
    EXPECT_EQ(e.content_start, 4);
    EXPECT_EQ(e.content_end, 260);
    EXPECT_EQ(read_tlv(bytes({0x04, 0x81, 0x01, 0x07}), 0).content_end, 4);  // long form for a short length
    // One byte fewer leaves 259, so the declared end of 260 lies past the buffer.
    long_form.chop(1);
    EXPECT_EQ(parse_error([&] { read_tlv(long_form, 0); }), "Truncated DER content");

    // 0x80 is the indefinite-length form, which DER does not allow.
    EXPECT_EQ(parse_error([] { read_tlv(bytes({0x30, 0x80, 1, 2, 3, 4, 5}), 0); }), "Unsupported DER length");
    // All five announced length bytes are present here, so it is their number that is refused, not
    // a short buffer.
    EXPECT_EQ(parse_error([] { read_tlv(bytes({0x30, 0x85, 1, 2, 3, 4, 5}), 0); }), "Unsupported DER length");
    // Two length bytes are announced but only one follows.
    EXPECT_EQ(parse_error([] { read_tlv(bytes({0x30, 0x82, 0x01}), 0); }), "Unsupported DER length");
    EXPECT_EQ(parse_error([] { read_tlv(bytes({0x30}), 0); }), "Truncated DER element");
    // Offset 4 is the last byte, which leaves room for a tag but not for a length.
    EXPECT_EQ(parse_error([&] { read_tlv(small, 4); }), "Truncated DER element");
}

TEST(DerReaderTest, ReadsTimes)
{
    // Tag 23 is UTCTime with a two-digit year: 49 maps to 2049 and 50 to 1950, the two sides of
    // the pivot. Tag 24 is GeneralizedTime and carries all four digits.
    EXPECT_EQ(parse_der_time(23, "491231235959Z"), utc(2049, 12, 31, 23, 59, 59));
    EXPECT_EQ(parse_der_time(23, "500101000000Z"), utc(1950, 1, 1, 0, 0, 0));
    EXPECT_EQ(parse_der_time(24, "20491231235959Z"), utc(2049, 12, 31, 23, 59, 59));
    // Missing seconds, a zone offset and fractional seconds are faults of form, reported as
    // CertificateParseError.
    EXPECT_EQ(parse_error([] { parse_der_time(23, "4912312359Z"); }), "Unsupported UTCTime");
    EXPECT_EQ(parse_error([] { parse_der_time(23, "491231235959+0100"); }), "Unsupported UTCTime");
    EXPECT_EQ(parse_error([] { parse_der_time(24, "20491231235959.5Z"); }), "Unsupported GeneralizedTime");
    EXPECT_EQ(parse_error([] { parse_der_time(26, "491231235959Z"); }), "Unexpected time type");
    // These have the right length and the final Z, but a field holds an impossible value: 30
    // February, month 13, hour 24, second 60, a non-digit. They must raise InvalidValueError;
    // returning normally or raising CertificateParseError fails the test.
    for (const char* missing : {"20490230000000Z", "20491301000000Z", "20491231240000Z", "20491231235960Z", "2049123123595xZ"}) {
        try {
            parse_der_time(24, missing);
            ADD_FAILURE() << missing;
        } catch (const CertificateParseError&) {
            ADD_FAILURE() << "structure error for a value fault: " << missing;
        } catch (const InvalidValueError&) {
        }
    }
    // The two bytes of one UTF-8 character stand where the seconds belong. The text is still 13
    // bytes long, so it counts as a bad value rather than a bad form.
    EXPECT_THROW(parse_der_time(23, "4912312359\xC3\xA9Z"), InvalidValueError);
}

TEST(DerReaderTest, ReadsCertificateValidity)
{
    CertificateRecipe recipe;
    recipe.not_before = utc(2020, 1, 2, 3, 4, 5);
    recipe.not_after = utc(2060, 6, 7, 8, 9, 10);  // GeneralizedTime past 2049
    // A version 1 certificate leaves out the optional version element, which moves the validity
    // one position forward in the TBSCertificate.
    for (bool version_1 : {false, true}) {
        recipe.version_1 = version_1;
        const auto window = certificate_validity(make_certificate(recipe).der);
        EXPECT_EQ(window.first, recipe.not_before) << version_1;
        EXPECT_EQ(window.second, recipe.not_after) << version_1;
    }
    EXPECT_EQ(parse_error([] { certificate_validity(bytes({0x31, 0x00})); }), "Certificate is not a SEQUENCE");
    EXPECT_EQ(parse_error([] { certificate_validity(bytes({0x30, 0x02, 0x02, 0x00})); }), "TBSCertificate is not a SEQUENCE");
    // Version, serial, algorithm, issuer, then an INTEGER where the Validity belongs.
    const QByteArray no_validity = bytes({0x30, 0x0F, 0x30, 0x0D, 0xA0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01, 0x30,
                                          0x00, 0x30, 0x00, 0x02, 0x00});
    EXPECT_EQ(parse_error([&] { certificate_validity(no_validity); }), "Validity is not a SEQUENCE");
}

TEST(TlsContextTest, FiltersStoreEntries)
{
    // A fixed time is handed to build_context, so the one-second boundaries below do not depend on
    // the clock.
    const QDateTime now = utc(2030, 6, 1, 12, 0, 0);
    CertificateRecipe valid;
    valid.not_before = now.addDays(-10);
    valid.not_after = now.addDays(10);
    valid.common_name = "valid";
    // Each copy moves one edge of the valid window. Both edges are inclusive: a certificate that
    // starts or ends exactly at now still loads.
    CertificateRecipe starts_now = valid, ends_now = valid, expired = valid, future = valid;
    starts_now.not_before = now;
    ends_now.not_after = now;
    expired.not_after = now.addSecs(-1);
    future.not_before = now.addSecs(1);

    FakeStores stores;
    const QByteArray valid_der = make_certificate(valid).der;
    stores.root = {
        entry(valid_der),
        entry(make_certificate(starts_now).der),
        entry(make_certificate(ends_now).der, StoreTrust{false, {SERVER_AUTH_OID, "1.3.6.1.5.5.7.3.2"}}),
        entry(make_certificate(expired).der),
        entry(make_certificate(future).der),
        entry(valid_der, StoreTrust{false, {"1.3.6.1.5.5.7.3.4"}}),
        entry(QByteArray("garbage"), StoreTrust{false, {}}),  // not trusted: counted before parsing
        entry(QByteArray("garbage")),
        entry(valid_der, {true, {}}, "pkcs_7_asn"),
    };
    stores.ca = {entry(valid_der)};  // a certificate in both stores counts twice

    const TlsContextBuild build = build_context(now, &stores);
    // The four are the valid, starts_now and ends_now entries from root plus the one from ca.
    EXPECT_EQ(build.statistics.loaded, 4);
    // A certificate that is not valid yet is counted here along with the one that has run out.
    EXPECT_EQ(build.statistics.expired, 2);
    EXPECT_EQ(build.statistics.not_server_auth, 2);
    // Only the garbage marked as trusted gets as far as parsing. The "pkcs_7_asn" entry appears in
    // none of the four counters.
    EXPECT_EQ(build.statistics.unparsable, 1);
    EXPECT_EQ(build.context.caCertificates().size(), 4);
    EXPECT_EQ(build.context.peerVerifyMode(), QSslSocket::VerifyPeer);
    EXPECT_EQ(build.context.protocol(), QSsl::TlsV1_2OrLater);
}

TEST(TlsContextTest, WithoutStoresUsesThePlatformTrust)
{
    FakeStores stores;
    // The root entry set below must be ignored once enumeration is unavailable; the zero counters
    // and the exact match with defaults show that it was.
    stores.enumerable = false;
    stores.defaults = {make_certificate({}).certificate};
    stores.root = {entry(make_certificate({}).der)};
    const TlsContextBuild build = build_context(std::nullopt, &stores);
    EXPECT_EQ(build.statistics.loaded + build.statistics.expired + build.statistics.not_server_auth
                  + build.statistics.unparsable,
              0);
    EXPECT_EQ(build.context.caCertificates(), stores.defaults);
}

TEST(TlsContextTest, ReadsBundlePurposes)
{
    CertificateRecipe recipe;
    const auto identity = make_certificate(recipe);
    // Text between PEM blocks is skipped, and the repeated certificate yields a second entry
    // instead of being merged.
    const QByteArray pem = identity.certificate.toPem() + "junk between\n" + identity.certificate.toPem();
    const auto entries = read_pem_bundle_entries(pem);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].encoded, identity.der);
    // A plain CERTIFICATE block carries no purpose list, which reads as trust for all purposes.
    EXPECT_TRUE(entries[0].trust.all_purposes);
    EXPECT_EQ(entries[0].encoding, X509_DER_ENCODING);
}

TEST(TlsContextTest, ProcessContextIsBuiltOnce)
{
    const int before = trusted_tls_context_build_count();
    const QSslConfiguration first = trusted_tls_context();
    const QSslConfiguration second = trusted_tls_context();
    EXPECT_EQ(first, second);
    // The difference is 0 if something earlier in the process already built the context and 1
    // otherwise, so the check holds in any test order.
    EXPECT_LE(trusted_tls_context_build_count() - before, 1);
    EXPECT_EQ(first.peerVerifyMode(), QSslSocket::VerifyPeer);
}

TEST(TlsContextTest, TrustedCertificateFormCarriesItsPurposes)
{
    // OpenSSL's "TRUSTED CERTIFICATE" form, as some distributions ship their bundle.
    const auto identity = make_certificate({});
    const QByteArray der = identity.der;
    // d2i_X509 advances the pointer it is given, hence a separate variable; der keeps the bytes
    // alive during the call.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* certificate = d2i_X509(nullptr, &p, der.size());
    ASSERT_NE(certificate, nullptr);
    // Client authentication becomes the only trusted purpose, and the _AUX writer below stores it
    // with the certificate.
    X509_add1_trust_object(certificate, OBJ_nid2obj(NID_client_auth));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509_AUX(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so it is copied before BIO_free.
    const QByteArray pem(data, length);
    BIO_free(bio);
    X509_free(certificate);
    ASSERT_TRUE(pem.contains("TRUSTED CERTIFICATE"));

    const auto entries = read_pem_bundle_entries(pem);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].trust.all_purposes);
    EXPECT_EQ(entries[0].trust.purposes, QSet<QString>{"1.3.6.1.5.5.7.3.2"});
    EXPECT_FALSE(trusted_for_server_auth(entries[0].trust));
}

TEST(TlsContextTest, SystemBundleIsFiltered)
{
    const auto stores = system_certificate_stores();
    // The result depends on the machine, so a host without an enumerable store skips instead of
    // failing.
    if (!stores->can_enumerate()) GTEST_SKIP() << "no system CA bundle here";
    const TlsContextBuild build = build_context(std::nullopt, stores.get());
    EXPECT_GT(build.statistics.loaded, 0);
    EXPECT_EQ(build.context.caCertificates().size(), build.statistics.loaded);
}
