// The feed fetch against a real HTTPS server on 127.0.0.1 with certificates made at
// test time. Nothing here reaches any other address.

#include "core/errors.h"
#include "platform/test_certificates.h"
#include "platform/trust_store.h"
#include "support/gui_app.h"
#include "updates/tls_trust.h"
#include "updates/updates.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

using namespace varonite;
using namespace varonite::testing_support;

namespace {

// Offers one DER certificate under the name ROOT and empty lists elsewhere, so whatever
// build_context draws from this store can only be the test CA.
class OneStore : public CertificateStores {
public:
    explicit OneStore(QByteArray der) : _der(std::move(der)) {}
    bool can_enumerate() const override { return true; }
    std::vector<CertificateStoreEntry> enumerate(const QString& name) const override
    {
        if (name != "ROOT") return {};
        return {CertificateStoreEntry{_der, QString::fromLatin1(X509_DER_ENCODING), StoreTrust{true, {}}}};
    }
    QList<QSslCertificate> default_verification_certificates() const override { return {}; }
    QList<QSslCertificate> platform_default_trust() const override { return {}; }

private:
    QByteArray _der;
};

// A tiny HTTPS/1.1 server: answers every request with `response`, optionally one
// byte at a time, or never.
class LocalHttpsServer : public QTcpServer {
public:
    // Read anew for each incoming connection, so a test may swap it between two fetches without
    // restarting the server.
    TestIdentity identity;
    // Read when a full request has arrived, and in drip mode again at each tick, so it must stay
    // unchanged while a fetch is running.
    QByteArray response;
    int drip_interval_ms = 0;
    bool silent = false;
    // Stays empty until a whole header block has come in over the encrypted link and the server is
    // not silent. A test uses that as proof that nothing was sent.
    QByteArray last_request;

    // Content-Length is taken from the body, so "{}" declares 2. Entries in extra_headers must end
    // with their own CRLF, because the blank line that closes the headers follows directly.
    static QByteArray http_response(const QByteArray& body, const QByteArray& status = "200 OK",
                                    const QByteArray& extra_headers = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
    }

protected:
    // Wraps the raw descriptor in a QSslSocket in place of the base class's plain socket. The
    // sockets live in the server's thread, so a fetch in that same thread gets an answer only if
    // the event loop turns while it waits.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(identity.certificate);
        socket->setPrivateKey(identity.key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // One buffer per connection, kept alive by the lambda, because the request may arrive in
        // several pieces.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // Nothing happens before the blank line that ends the headers. A silent server stops
            // here even then, leaving the client to its own time limit.
            if (!request->contains("\r\n\r\n") || silent) return;
            last_request = *request;
            request->clear();
            if (drip_interval_ms <= 0) {
                socket->write(response);
                connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket](qint64) {
                    // Hang up only when neither plain nor encrypted bytes are waiting, so the
                    // reply has left the socket's buffers first.
                    if (socket->encryptedBytesToWrite() == 0 && socket->bytesToWrite() == 0) socket->disconnectFromHost();
                });
                return;
            }
            // Headers at once, then the body one byte at a time.
            const qsizetype body_start = response.indexOf("\r\n\r\n") + 4;
            socket->write(response.left(body_start));
            auto* timer = new QTimer(socket);
            auto position = std::make_shared<qsizetype>(body_start);
            connect(timer, &QTimer::timeout, socket, [this, socket, position] {
                if (*position < response.size()) socket->write(response.mid((*position)++, 1));
            });
            timer->start(drip_interval_ms);
        });
        // Must come after the certificate and key are set, since the handshake presents them.
        socket->startServerEncryption();
    }
};

class FeedFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_application();
        CertificateRecipe ca_recipe;
        ca_recipe.common_name = "Varonite Test CA";
        ca_recipe.is_ca = true;
        ca = make_certificate(ca_recipe);
        trust = build_context(std::nullopt, std::make_unique<OneStore>(ca.der).get()).context;
        CertificateRecipe server_recipe;
        server_recipe.common_name = "127.0.0.1";
        // The test URL names the host by number, so the certificate has to carry that IP address
        // to match.
        server_recipe.ip_addresses = {"127.0.0.1"};
        server.identity = make_certificate(server_recipe, &ca);
        // Port 0 lets the system choose a free port, which options() reads back through
        // serverPort().
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    // The result points at the fixture's trust member, so it must not outlive the test.
    FeedFetchOptions options(double timeout = 5.0, double deadline = 30.0)
    {
        FeedFetchOptions o;
        o.url = QStringLiteral("https://127.0.0.1:%1/updates/feed.json").arg(server.serverPort());
        o.timeout_seconds = timeout;
        o.overall_deadline_seconds = deadline;
        o.tls_configuration = &trust;
        return o;
    }

    // Turns an UpdateCheckError into its message for comparison. Any other exception passes
    // through and fails the test.
    QString fetch_error(const FeedFetchOptions& o)
    {
        try {
            fetch_feed(o);
        } catch (const UpdateCheckError& error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    }

    static QByteArray good_body()
    {
        return QByteArray(R"({"schema": 1, "product": ")") + FEED_PRODUCT + R"(", "latest": {"version": "1.1.0", )"
               + R"("download_page": "https://)" + update_download_host().toUtf8() + R"(/download"}})";
    }

    TestIdentity ca;
    QSslConfiguration trust;
    LocalHttpsServer server;
};

const QString UNREACHABLE = QStringLiteral("The update feed could not be reached: ");

}  // namespace

TEST_F(FeedFetchTest, ReadsAFeedFromAServerSignedByATrustedCa)
{
    server.response = LocalHttpsServer::http_response(good_body());
    const UpdateFeed feed = fetch_feed(options());
    ASSERT_TRUE(feed.latest);
    EXPECT_EQ(feed.latest->version.text(), "1.1.0");
    EXPECT_TRUE(server.last_request.startsWith("GET /updates/feed.json HTTP/1.1\r\n"));
    EXPECT_TRUE(server.last_request.contains("Accept: application/json\r\n"));
    EXPECT_TRUE(server.last_request.contains(QByteArray("User-Agent: ") + FEED_USER_AGENT + "\r\n"));
}

// Each certificate fails one check: the first names the right address but no trusted CA signed it,
// the second is signed by the CA but names another host.
TEST_F(FeedFetchTest, RefusesUntrustedAndMismatchedCertificates)
{
    server.response = LocalHttpsServer::http_response(good_body());
    CertificateRecipe self_signed;
    self_signed.ip_addresses = {"127.0.0.1"};
    server.identity = make_certificate(self_signed);
    EXPECT_TRUE(fetch_error(options()).startsWith(UNREACHABLE));

    CertificateRecipe other_host;
    other_host.common_name = "feed.example";
    other_host.dns_names = {"feed.example"};
    server.identity = make_certificate(other_host, &ca);
    EXPECT_TRUE(fetch_error(options()).startsWith(UNREACHABLE));
    EXPECT_TRUE(server.last_request.isEmpty());  // nothing was sent to either server
}

TEST_F(FeedFetchTest, CapsTheBody)
{
    QByteArray exact = good_body();
    // Spaces after the object are legal JSON, so the body reaches exactly MAX_FEED_BYTES and still
    // parses; one more byte must be refused below.
    exact.append(QByteArray(MAX_FEED_BYTES - exact.size(), ' '));
    server.response = LocalHttpsServer::http_response(exact);
    EXPECT_TRUE(fetch_feed(options()).latest);

    QByteArray over = exact + " ";
    server.response = LocalHttpsServer::http_response(over);
    EXPECT_EQ(fetch_error(options()), "The update feed is too large.");

    // A much longer body with a declared length that understates it.
    server.response = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n" + QByteArray(1 << 20, 'x');
    // The wording is left open: a client that stops after the 10 declared bytes holds ten x's,
    // which is not JSON either.
    EXPECT_NE(fetch_error(options()), "<no error>");
}

TEST_F(FeedFetchTest, ReportsBodiesThatAreNotUsableFeeds)
{
    // In the raw string, \xff is four characters, an escape that JSON does not know, rather than
    // one stray byte. The entry before it puts a UTF-8 byte order mark in front of an otherwise
    // good feed.
    struct Case {
        QByteArray body;
        QString message;
    } cases[] = {
        {"not json", "The update feed is not valid JSON."},
        {"\xEF\xBB\xBF" + good_body(), "The update feed is not valid JSON."},
        {R"({"schema": 1, "product": "\xff"})", "The update feed is not valid JSON."},
        {R"({"schema": NaN})", "The update feed is not valid JSON."},
        {R"([1, 2])", "The update feed is not a JSON object."},
        {R"({"schema": 2, "product": "varonite-desktop"})", "Unsupported update feed."},
    };
    for (const auto& c : cases) {
        server.response = LocalHttpsServer::http_response(c.body);
        EXPECT_EQ(fetch_error(options()), c.message) << c.body.toStdString();
    }
}

TEST_F(FeedFetchTest, ReportsUnreachableFeeds)
{
    server.response = LocalHttpsServer::http_response("{}", "404 Not Found");
    EXPECT_TRUE(fetch_error(options()).startsWith(UNREACHABLE));

    // No redirect may lead from HTTPS to plain HTTP.
    server.response = LocalHttpsServer::http_response(
        "", "302 Found", QByteArray("Location: http://127.0.0.1:") + QByteArray::number(server.serverPort()) + "/x\r\n");
    EXPECT_TRUE(fetch_error(options()).startsWith(UNREACHABLE));

    FeedFetchOptions closed = options();
    // Borrows a free port and releases it again, so that a connection to it is refused.
    // serverPort() must be read before close(), as it gives 0 afterwards.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed.url = QStringLiteral("https://127.0.0.1:%1/feed.json").arg(probe.serverPort());
    probe.close();
    EXPECT_TRUE(fetch_error(closed).startsWith(UNREACHABLE));
}

TEST_F(FeedFetchTest, BoundsEachWaitAndTheWholeFetch)
{
    server.silent = true;
    EXPECT_TRUE(fetch_error(options(/*timeout=*/0.5)).startsWith(UNREACHABLE));

    // A server that drips one byte at a time never trips the per-wait limit, but the
    // overall deadline ends the fetch.
    server.silent = false;
    server.response = LocalHttpsServer::http_response(good_body() + QByteArray(200, ' '));
    // The body has over 200 bytes, so at 50 ms each it needs more than 10 seconds. The gaps stay
    // far below the 1.0 second wait, which leaves the 1.5 second deadline to end the fetch.
    server.drip_interval_ms = 50;
    EXPECT_EQ(fetch_error(options(/*timeout=*/1.0, /*deadline=*/1.5)).toStdString(),
              (UNREACHABLE + QStringLiteral("the transfer did not finish within 1.5 seconds")).toStdString());
}

TEST_F(FeedFetchTest, RefusesAddressesThatAreNotHttps)
{
    FeedFetchOptions plain = options();
    plain.url.replace("https://", "http://");
    EXPECT_THROW(fetch_feed(plain), InvalidValueError);
    plain.url = "not a url";
    EXPECT_THROW(fetch_feed(plain), InvalidValueError);
}

TEST_F(FeedFetchTest, RunsInAWorkerThreadOfItsOwn)
{
    // As the notifier runs it: a plain worker thread with its own manager and loop,
    // while this thread keeps serving.
    server.response = LocalHttpsServer::http_response(good_body());
    const FeedFetchOptions o = options();
    std::optional<UpdateFeed> result;
    QString failure;
    QThread* worker = QThread::create([&] {
        try {
            result = fetch_feed(o);
        } catch (const VaroniteError& error) {
            failure = error.message();
        }
    });
    // The server lives in this thread. Waiting in 10 ms slices and processing events between them
    // lets it answer; one long wait() would starve it and the fetch could not succeed.
    worker->start();
    while (!worker->wait(QDeadlineTimer(10))) QCoreApplication::processEvents();
    delete worker;
    EXPECT_EQ(failure, QString());
    ASSERT_TRUE(result && result->latest);
    EXPECT_EQ(result->latest->version.text(), "1.1.0");
}
