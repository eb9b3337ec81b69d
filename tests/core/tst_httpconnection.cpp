// The client's HTTP connection against a scripted peer on a loopback port: answers with a
// length, in chunks, after an interim answer and up to the end of the connection, each
// arriving in small pieces; a large request body arriving whole; a kept connection the peer
// closed while idle replaced once; a peer that never answers; an answer arriving slowly, for
// longer than the time-out in all but never silent for as long.

#include "HttpConnection.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zvk;

namespace {

// Reads each request (head and Content-Length body) and answers it with the next scripted
// bytes, written in pieces of `piece` bytes; closes the connection after an answer when told.
class ScriptedPeer : public QObject {
public:
    struct Answer {
        QByteArray bytes;
        bool closeAfter = false;
    };
    QList<Answer> answers;
    QList<QByteArray> requests; // head and body of each request received
    int connections = 0;
    int piece = 7;
    int pauseMs = 0;   // between two pieces of an answer
    int holdUntil = 0; // answers wait until this many requests have come

    ScriptedPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        requests << buf.left(end + 4 + length);
        buf.remove(0, end + 4 + length);
        m_waiting << s;
        if (requests.size() < holdUntil)
            return;
        while (!m_waiting.isEmpty() && !answers.isEmpty()) // none left: never answers
            answer(m_waiting.takeFirst(), answers.takeFirst());
    }
    void answer(QTcpSocket *s, const Answer &a)
    {
        if (pauseMs > 0) {
            for (qsizetype i = 0, n = 0; i < a.bytes.size(); i += piece, ++n)
                QTimer::singleShot(int(n) * pauseMs, s, [s, bytes = a.bytes.mid(i, piece)] {
                    s->write(bytes);
                    s->flush();
                });
            return;
        }
        for (qsizetype i = 0; i < a.bytes.size(); i += piece) {
            s->write(a.bytes.mid(i, piece));
            s->flush();
        }
        if (a.closeAfter)
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_waiting;
};

} // namespace

class TestHttpConnection : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void largeBodyWholeAndIdleCloseReplaced();
    void callStartedWhileWaiting();
    void noAnswerTimesOut();
    void slowAnswerWithinTheTimeOutBetweenPieces();
};

void TestHttpConnection::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false << 200
                            << QByteArray("hello");
    QTest::newRow("chunks") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                          "3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n")
                            << false << 200 << QByteArray("hello");
    QTest::newRow("interim answer first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n"
                                                        "HTTP/1.1 422 Unprocessable\r\nContent-Length: 2\r\n\r\nno")
                                          << false << 422 << QByteArray("no");
    QTest::newRow("up to the end of the connection") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << true << 200
                                                     << QByteArray("hello");
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204 << QByteArray();
}

void TestHttpConnection::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeAfter);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ScriptedPeer peer;
    peer.answers = {{answer, closeAfter}, {answer, closeAfter}};
    HttpConnection c;
    // Twice: the second call on the kept connection (or a new one after a close).
    for (int i = 0; i < 2; ++i) {
        const HttpConnection::Response r = c.send(peer.url(QStringLiteral("/api/x")), {{"Accept", "a/b"}}, nullptr, 10000);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
    }
    QCOMPARE(peer.connections, closeAfter ? 2 : 1);
    QVERIFY(peer.requests.value(0).startsWith("GET /api/x HTTP/1.1\r\n"));
    QVERIFY(peer.requests.value(0).contains("\r\nAccept: a/b\r\n"));
}

void TestHttpConnection::largeBodyWholeAndIdleCloseReplaced()
{
    ScriptedPeer peer;
    const QByteArray ok("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    // The first answer is followed by a close, as a server ending an idle kept connection.
    peer.answers = {{ok, true}, {ok, false}};
    HttpConnection c;
    QByteArray body(300 * 1024, 'x');
    body[0] = 'a';
    body[body.size() - 1] = 'z';
    for (int i = 0; i < 2; ++i) {
        const HttpConnection::Response r = c.send(peer.url(QStringLiteral("/api/execute")), {}, &body, 10000);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.body, QByteArray("ok"));
    }
    QCOMPARE(peer.requests.size(), 2);
    QCOMPARE(peer.connections, 2);
    for (const QByteArray &req : std::as_const(peer.requests)) {
        QVERIFY(req.startsWith("POST /api/execute HTTP/1.1\r\n"));
        QVERIFY(req.contains("\r\nContent-Length: 307200\r\n"));
        QVERIFY(req.endsWith("\r\n\r\n" + body));
    }
}

void TestHttpConnection::callStartedWhileWaiting()
{
    // A timer fires while a call waits for its answer and starts a second call on the same
    // connection object; the peer answers only once both have arrived.
    ScriptedPeer peer;
    peer.answers = {{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nwarm", false},
                    {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst", false},
                    {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond", false},
                    {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nthird", false}};
    HttpConnection c;
    QCOMPARE(c.send(peer.url(QStringLiteral("/w")), {}, nullptr, 10000).body, QByteArray("warm"));
    peer.holdUntil = 3;
    HttpConnection::Response inner;
    QTimer::singleShot(0, [&] { inner = c.send(peer.url(QStringLiteral("/b")), {}, nullptr, 10000); });
    const HttpConnection::Response outer = c.send(peer.url(QStringLiteral("/a")), {}, nullptr, 10000);
    QCOMPARE(outer.body, QByteArray("first"));
    QCOMPARE(inner.body, QByteArray("second"));
    QCOMPARE(peer.connections, 2);
    // The kept connection goes on serving.
    QCOMPARE(c.send(peer.url(QStringLiteral("/c")), {}, nullptr, 10000).body, QByteArray("third"));
    QCOMPARE(peer.connections, 2);
}

void TestHttpConnection::noAnswerTimesOut()
{
    ScriptedPeer peer; // reads the request, never answers
    HttpConnection c;
    const QByteArray body("{}");
    const HttpConnection::Response r = c.send(peer.url(QStringLiteral("/api/open")), {}, &body, 300);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.error.contains(QStringLiteral("no answer")), qPrintable(r.error));
    // Nothing is left over: a refused port fails with the socket's message.
    HttpConnection other;
    const HttpConnection::Response refused = other.send(QUrl(QStringLiteral("http://127.0.0.1:1/x")), {}, nullptr, 5000);
    QCOMPARE(refused.status, 0);
    QVERIFY(!refused.error.isEmpty());
}

void TestHttpConnection::slowAnswerWithinTheTimeOutBetweenPieces()
{
    // Four pieces 0.4 s apart: 1.2 s in all against a time-out of 1 s.
    ScriptedPeer peer;
    peer.piece = 12;
    peer.pauseMs = 400;
    peer.answers = {{QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789")}};
    QElapsedTimer clock;
    clock.start();
    HttpConnection c;
    const HttpConnection::Response r = c.send(peer.url(QStringLiteral("/api/open")), {}, nullptr, 1000);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("0123456789"));
    QVERIFY(clock.elapsed() >= 1000); // the answer did outlast the time-out
}

QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_httpconnection.moc"
