// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "kinfocollectconfig.h"
#include "kthreadpool.h"
#include "usage/kinfocollectencoding.h"
#include "usage/kinfocollectsender.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <memory>

namespace {
// Tests usage collection from the parameter list to the HTTP request. The query text, the six-bit
// encoding and the endpoint check are each tested alone, and then sendInfoCollect() runs whole
// against a server inside this process. The tests share the application's KInfoCollectConfig, so
// init() fills it before each row and cleanup() reloads it once the thread pool is idle. The
// server lives on the test's own thread and answers only while that thread runs its event loop, so
// waits for a request have to process events instead of blocking.
KInfoCollectConfig* collectConfig()
{
    return KCoreApplication::instance()->infoCollect();
}

// Gives each identifier a short, distinct value, so two swapped fields show up in a comparison.
// The values are spelled out again in kIdentifierQuery; change both together.
void setIdentifiers(KInfoCollectConfig* config)
{
    config->guid = QStringLiteral("g-1");
    config->hdid = QStringLiteral("h-2");
    config->uuid = QStringLiteral("u-3");
    config->version = QStringLiteral("1.0.0");
    config->channel = QStringLiteral("test");
    config->workboard = QStringLiteral("wb");
    config->userid = QStringLiteral("42");
}

// The tail that closes each expected query. The tests compare whole strings, so the order of the
// names matters as much as their values.
const QString kIdentifierQuery =
    QStringLiteral("&guid=g-1&hdid=h-2&uuid=u-3&version=1.0.0&channel=test&workboard=wb&userid=42");

// Turns six-bit group values into encoded text by using each one as an index into the alphabet.
// There is no range check, so groups must lie between 0 and 63. Expected values written this way
// do not depend on which characters the alphabet holds.
QByteArray fromGroups(const QVector<int>& groups)
{
    QByteArray text;
    for (int g : groups)
        text.append(KInfoCollectEncoding::kAlphabet[g]);
    return text;
}
} // namespace

// A real HTTP endpoint on the loopback interface: keeps each request line and answers with an
// empty 204, so the client's job ends at once.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    // Port 0 lets the system pick a free port, so parallel test runs do not collide. The port is
    // known only after this call, so url() is of use only from then on.
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    // The scheme is a parameter so that a test can point a scheme that must be refused at a port
    // that really listens.
    QString url(const QString& scheme, const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(scheme)
            .arg(m_server.serverPort())
            .arg(path);
    }
    QTcpServer* server() { return &m_server; }
    QList<QByteArray> requestLines() const { return m_requestLines; }
    void clear() { m_requestLines.clear(); }

signals:
    void requestReceived();

private:
    void onNewConnection()
    {
        // One newConnection signal may find several sockets waiting, so the loop runs until
        // nextPendingConnection() returns null.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Each socket gets its own buffer, because a request may arrive in several pieces. The
            // lambda holds the shared pointer, so the buffer lives as long as the connection to
            // readyRead does.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                // The trimmed buffer doubles as the "answered" flag: after the answer it ends
                // exactly at the blank line, so later readyRead signals add no second request
                // line.
                if (buffer->endsWith("\r\n\r\n"))
                    return; // answered already
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                // Everything before the first line break is the request line, such as "GET
                // /collect?... HTTP/1.1". It is stored before requestReceived() is emitted, so a
                // test woken by the signal finds it in the list.
                m_requestLines.append(buffer->left(buffer->indexOf("\r\n")));
                *buffer = buffer->left(buffer->indexOf("\r\n\r\n") + 4);
                socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
                socket->flush();
                // disconnectFromHost() lets pending data go out before it closes the socket, so
                // the answer is not cut off.
                socket->disconnectFromHost();
                emit requestReceived();
            });
        }
    }

    QTcpServer m_server;
    QList<QByteArray> m_requestLines;
};

class tst_InfoCollect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void numbersParametersAroundProductMarker_data();
    void numbersParametersAroundProductMarker();
    void buildsNoQueryWhenCollectionIsDisabled();

    void encodesLowestBitsFirst_data();
    void encodesLowestBitsFirst();
    void roundTripsPayload_data();
    void roundTripsPayload();
    void rejectsMalformedText_data();
    void rejectsMalformedText();

    void allowsOnlyHttpEndpoints_data();
    void allowsOnlyHttpEndpoints();
    void sendsEncodedPayloadToEndpoint_data();
    void sendsEncodedPayloadToEndpoint();
    void sendsNothing_data();
    void sendsNothing();

private:
    // Listens once for the whole run and keeps its port. Only the recorded request lines are
    // cleared between rows.
    LoopbackHttpServer m_server;
};

void tst_InfoCollect::initTestCase()
{
    // The request must reach the loopback server, not a proxy of the build machine.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_server.listen());
}

// Runs before each data row, after the row's _data function. A test that needs other settings,
// such as sendsNothing(), overrides them in its own body.
void tst_InfoCollect::init()
{
    KInfoCollectConfig* config = collectConfig();
    config->globalCollectionEnabled = true;
    config->endpoint = m_server.url(QStringLiteral("http"), QStringLiteral("/collect"));
    setIdentifiers(config);
    m_server.clear();
}

// waitForDone(0) only asks whether the pool is idle, and the macro repeats the question while it
// processes events. The wait comes before the resets so that no job is still running when the
// settings change.
void tst_InfoCollect::cleanup()
{
    // Keep the event loop running: the server's answer is what ends a request job.
    QTRY_VERIFY_WITH_TIMEOUT(KThreadPool::globalInstance()->waitForDone(0), 30000);
    collectConfig()->reload();
    KDcInfoCDetail::setFirebasePlatform(false);
    KFeatureConfig::clear();
}

void tst_InfoCollect::numbersParametersAroundProductMarker_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("customProduct");
    QTest::addColumn<QString>("expected");

    const QStringList seven{"a", "b", "c", "d", "e", "f", "g"};
    // The number p5 is reserved for the product marker, so the sixth parameter, "f", becomes p6
    // and "g" becomes p7. The marker itself is written after all the parameters.
    const QString sevenQuery = QStringLiteral("&p0=a&p1=b&p2=c&p3=d&p4=e&p6=f&p7=g");
    QTest::addRow("seven, default product")
        << seven << false << sevenQuery + QStringLiteral("&p5=folio");
    QTest::addRow("seven, custom product")
        << seven << true << sevenQuery + QStringLiteral("&p5=folio_custom");
    // With five parameters or fewer no number is skipped, yet the marker is still named p5. The
    // "six" row is the first in which a parameter has to step over it.
    QTest::addRow("five") << QStringList{"a", "b", "c", "d", "e"} << false
                          << QStringLiteral("&p0=a&p1=b&p2=c&p3=d&p4=e&p5=folio");
    QTest::addRow("six") << QStringList{"a", "b", "c", "d", "e", "f"} << false
                         << QStringLiteral("&p0=a&p1=b&p2=c&p3=d&p4=e&p6=f&p5=folio");
    QTest::addRow("none") << QStringList() << true << QStringLiteral("&p5=folio_custom");
    // The query is still plain text at this stage, so "|" and the umlaut stay unescaped. "%1" must
    // survive too, which it would not if the text became the pattern of a later QString::arg()
    // call.
    QTest::addRow("text kept as is") << QStringList{"Open|Dialog", "%1 Größe"} << false
                                     << QStringLiteral("&p0=Open|Dialog&p1=%1 Größe&p5=folio");
}

void tst_InfoCollect::numbersParametersAroundProductMarker()
{
    QFETCH(QStringList, parameters);
    QFETCH(bool, customProduct);
    QFETCH(QString, expected);

    // A local config keeps the application's settings out of this test. The collection switch is
    // not set here, so the expected text relies on a fresh config having it on.
    KInfoCollectConfig config;
    setIdentifiers(&config);
    QCOMPARE(buildInfoCollectQuery(parameters, QStringLiteral("/test/info"),
                                   QStringLiteral("click"), config, customProduct),
             QStringLiteral("dm=/test/info&action=click") + expected + kIdentifierQuery);
}

void tst_InfoCollect::buildsNoQueryWhenCollectionIsDisabled()
{
    KInfoCollectConfig config;
    config.globalCollectionEnabled = false;
    QVERIFY(buildInfoCollectQuery({"a"}, QStringLiteral("/test/info"), QStringLiteral("click"),
                                  config, false)
                .isEmpty());
}

void tst_InfoCollect::encodesLowestBitsFirst_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVector<int>>("groups");

    // Group values worked out by hand from the little-endian bit stream.
    QTest::addRow("empty") << QByteArray() << QVector<int>{};
    QTest::addRow("0x01") << QByteArray("\x01", 1) << QVector<int>{1, 0};
    QTest::addRow("0xff") << QByteArray("\xff", 1) << QVector<int>{63, 3};
    // Worked example: the bytes form the number 0xcdab. Its lowest six bits are 43, the next six
    // are 54, and the four bits left over give 12.
    QTest::addRow("0xab 0xcd") << QByteArray("\xab\xcd", 2) << QVector<int>{43, 54, 12};
    QTest::addRow("0x01 0x02 0x03") << QByteArray("\x01\x02\x03", 3) << QVector<int>{1, 8, 48, 0};
    QTest::addRow("four 0xff") << QByteArray("\xff\xff\xff\xff", 4)
                               << QVector<int>{63, 63, 63, 63, 63, 3};
}

void tst_InfoCollect::encodesLowestBitsFirst()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVector<int>, groups);

    QCOMPARE(KInfoCollectEncoding::encode(bytes), fromGroups(groups));
}

void tst_InfoCollect::roundTripsPayload_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Lengths 1 to 4 cover each remainder modulo 3. Only a multiple of three bytes fills its last
    // group exactly, as 24 bits make four groups.
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("1 byte") << QByteArray("d");
    QTest::addRow("2 bytes") << QByteArray("dm");
    QTest::addRow("3 bytes") << QByteArray("dm=");
    QTest::addRow("4 bytes") << QByteArray("dm=/");
    QTest::addRow("UTF-8 text") << QStringLiteral("dm=/x&action=click&p0=Größe €").toUtf8();
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::addRow("every byte value") << all;
}

void tst_InfoCollect::roundTripsPayload()
{
    QFETCH(QByteArray, bytes);

    const QByteArray text = KInfoCollectEncoding::encode(bytes);
    // The bit count divided by six, rounded up: one byte gives 13 / 6 = 2 characters, three bytes
    // give 29 / 6 = 4, and no padding is added.
    QCOMPARE(text.size(), (bytes.size() * 8 + 5) / 6);
    for (char c : text)
        QVERIFY2(QByteArray(KInfoCollectEncoding::kAlphabet).contains(c), text.constData());
    const std::optional<QByteArray> decoded = KInfoCollectEncoding::decode(text);
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, bytes);
}

void tst_InfoCollect::rejectsMalformedText_data()
{
    QTest::addColumn<QByteArray>("text");

    // A single character carries six bits, too few for a byte, so no input encodes to this length.
    QTest::addRow("impossible length") << fromGroups({5});
    QTest::addRow("foreign character") << fromGroups({1, 0}).replace(0, 1, "+");
    // Four characters are a possible length for three bytes, so only the "=" can be the reason for
    // refusal.
    QTest::addRow("padding character") << fromGroups({1, 0, 0}) + "=";
    // Two groups hold 12 bits, of which a single byte uses 8. The upper four bits of the second
    // group are fill and must be zero; the value 4 sets the lowest of them.
    QTest::addRow("fill bits set") << fromGroups({1, 4});
}

void tst_InfoCollect::rejectsMalformedText()
{
    QFETCH(QByteArray, text);
    QVERIFY(!KInfoCollectEncoding::decode(text).has_value());
}

void tst_InfoCollect::allowsOnlyHttpEndpoints_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("allowed");

    QTest::addRow("http") << QStringLiteral("http://collect.example/info") << true;
    QTest::addRow("https") << QStringLiteral("https://collect.example") << true;
    QTest::addRow("upper-case scheme") << QStringLiteral("HTTPS://collect.example/") << true;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("ftp") << QStringLiteral("ftp://collect.example/info") << false;
    QTest::addRow("file") << QStringLiteral("file:///etc/hostname") << false;
    QTest::addRow("no scheme") << QStringLiteral("collect.example/info") << false;
    QTest::addRow("no host") << QStringLiteral("http:///info") << false;
    // The payload is appended as the endpoint's query, so an endpoint that already has a query or
    // a fragment is refused.
    QTest::addRow("own query") << QStringLiteral("http://collect.example/info?x=1") << false;
    QTest::addRow("fragment") << QStringLiteral("http://collect.example/info#x") << false;
}

void tst_InfoCollect::allowsOnlyHttpEndpoints()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, allowed);

    QCOMPARE(isAllowedInfoCollectEndpoint(endpoint), allowed);
    // The URL builder must agree with the check: it returns an empty URL for a refused endpoint
    // and a filled one for an allowed endpoint.
    QCOMPARE(buildInfoCollectUrl(endpoint, QStringLiteral("dm=x")).isEmpty(), !allowed);
}

void tst_InfoCollect::sendsEncodedPayloadToEndpoint_data()
{
    QTest::addColumn<bool>("customProduct");
    QTest::addColumn<QString>("marker");

    QTest::addRow("default product") << false << QStringLiteral("folio");
    QTest::addRow("custom product") << true << QStringLiteral("folio_custom");
}

void tst_InfoCollect::sendsEncodedPayloadToEndpoint()
{
    QFETCH(bool, customProduct);
    QFETCH(QString, marker);

    KFeatureConfig::setSupport(QStringLiteral("PDFCustomProductName"), customProduct);
    QSignalSpy received(&m_server, &LoopbackHttpServer::requestReceived);
    const int started = KThreadPool::globalInstance()->startedCount();

    sendInfoCollect({"Open|Dialog", "tab_page", QStringLiteral("Größe")},
                    QStringLiteral("/test/info"), QStringLiteral("click"));

    // The job must be counted as started by the time sendInfoCollect() returns, and exactly one
    // may start per call.
    QCOMPARE(KThreadPool::globalInstance()->startedCount(), started + 1);
    // Signals from the server arrive only while this wait runs the event loop, so the request
    // cannot slip by between the send and the wait.
    QVERIFY(received.wait(20000));
    QCOMPARE(m_server.requestLines().size(), 1);

    // Method, target and protocol version are separated by single spaces, so exactly three parts
    // also proves that no raw space got into the target.
    const QList<QByteArray> parts = m_server.requestLines().first().split(' ');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), QByteArray("GET"));
    const QList<QByteArray> target = parts.at(1).split('?');
    QCOMPARE(target.size(), 2);
    QCOMPARE(target.at(0), QByteArray("/collect"));
    const QUrlQuery query(QString::fromLatin1(target.at(1)));
    QCOMPARE(query.queryItemValue(QStringLiteral("v")), QStringLiteral("D1S1E2"));

    // Decoding "d" gives back the plain query, so the comparison covers building, encoding and URL
    // transport together. Three parameters take p0 to p2, and the marker is still p5.
    const std::optional<QByteArray> payload =
        KInfoCollectEncoding::decode(query.queryItemValue(QStringLiteral("d")).toLatin1());
    QVERIFY(payload.has_value());
    QCOMPARE(QString::fromUtf8(*payload),
             QStringLiteral("dm=/test/info&action=click&p0=Open|Dialog&p1=tab_page&p2=Größe&p5=") +
                 marker + kIdentifierQuery);
}

void tst_InfoCollect::sendsNothing_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("firebase");

    const QString http = m_server.url(QStringLiteral("http"), QStringLiteral("/collect"));
    // Each row spoils one condition and leaves the others fit for sending, so a failing row names
    // the check that let the request through.
    QTest::addRow("collection disabled") << http << false << false;
    QTest::addRow("analytics platform") << http << true << true;
    QTest::addRow("no endpoint") << QString() << true << false;
    QTest::addRow("ftp endpoint") << m_server.url(QStringLiteral("ftp"), QStringLiteral("/collect"))
                                  << true << false;
    QTest::addRow("file endpoint") << QStringLiteral("file:///dev/null") << true << false;
}

void tst_InfoCollect::sendsNothing()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, enabled);
    QFETCH(bool, firebase);

    collectConfig()->endpoint = endpoint;
    collectConfig()->globalCollectionEnabled = enabled;
    KDcInfoCDetail::setFirebasePlatform(firebase);
    // Watches for bare connections, which would reveal a client even if it never completed a
    // request.
    QSignalSpy connections(m_server.server(), &QTcpServer::newConnection);
    const int started = KThreadPool::globalInstance()->startedCount();

    sendInfoCollect({"a", "b"}, QStringLiteral("/test/info"), QStringLiteral("click"));

    QCOMPARE(KThreadPool::globalInstance()->startedCount(), started);
    QVERIFY(!connections.wait(300)); // a short negative wait: nothing may connect
    QVERIFY(m_server.requestLines().isEmpty());
}

FOLIO_TEST_MAIN(tst_InfoCollect)

#include "tst_infocollect.moc"
