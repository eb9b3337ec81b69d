#include "HttpConnection.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QCoreApplication>
#include <QTimer>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace zvk {

namespace {

// Reads one answer from the bytes as they come: status line and headers, then a body of
// Content-Length bytes, in chunks, or up to the end of the connection.  Interim answers
// (100 Continue) are skipped.
class AnswerReader {
public:
    int status = 0;
    QByteArray body;
    bool closeAfter = false;
    bool done = false;
    bool malformed = false;
    bool anyByte = false;
    const HttpConnection::BodySink *sink = nullptr; // takes a 2xx body as it comes

    void feed(QByteArray data)
    {
        if (data.isEmpty())
            return;
        anyByte = true;
        if (streaming() && m_headDone && !m_chunked && m_pending.isEmpty()) {
            take(data);
        } else if (m_headDone && !m_chunked && m_pending.isEmpty()) {
            // The usual case: body bytes of a known length go straight to the body.
            m_received += data.size();
            if (body.isEmpty() && (m_length < 0 || data.size() <= m_length))
                body = std::move(data);
            else
                body += data;
        } else {
            m_pending += data;
        }
        step();
    }

    /// The connection ended: a body without a length ends with it.
    void closed()
    {
        if (m_headDone && !m_chunked && m_length < 0) {
            take(m_pending);
            m_pending.clear();
            done = true;
        }
    }

private:
    void step()
    {
        while (!done && !malformed) {
            if (!m_headDone) {
                const qsizetype end = m_pending.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (m_pending.size() > 256 * 1024)
                        malformed = true;
                    return;
                }
                readHead(m_pending.left(end));
                m_pending.remove(0, end + 4);
                if (malformed || !m_headDone)
                    continue; // an interim answer: the real one follows
                if (!m_chunked) {
                    if (m_length >= 0 && !streaming())
                        body.reserve(m_length);
                    take(m_pending);
                    m_pending.clear();
                }
            }
            if (!m_chunked) {
                if (m_length >= 0 && m_received >= m_length) {
                    body.truncate(m_length);
                    done = true;
                }
                return;
            }
            if (!readChunk())
                return;
        }
    }

    void readHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray statusLine = lines.value(0).trimmed();
        bool ok = false;
        const int code = statusLine.startsWith("HTTP/1.") ? statusLine.mid(9, 3).toInt(&ok) : 0;
        if (!ok || code < 100) {
            malformed = true;
            return;
        }
        m_length = -1;
        m_chunked = false;
        closeAfter = statusLine.startsWith("HTTP/1.0");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed().toLower();
            if (name == "content-length") {
                const qint64 n = value.toLongLong(&ok);
                m_length = ok && n >= 0 ? n : -1;
            } else if (name == "transfer-encoding") {
                m_chunked = value.contains("chunked");
            } else if (name == "connection") {
                closeAfter = value.contains("close") || (closeAfter && !value.contains("keep-alive"));
            }
        }
        if (code < 200)
            return;
        status = code;
        m_headDone = true;
        if (code == 204 || code == 304)
            m_length = 0, m_chunked = false;
    }

    // One chunk (or the end); false when more bytes are needed.
    bool readChunk()
    {
        if (m_chunkLeft == kTrailer) {
            const qsizetype end = m_pending.startsWith("\r\n") ? 0 : m_pending.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            m_pending.remove(0, end == 0 ? 2 : end + 4);
            done = true;
            return true;
        }
        if (m_chunkLeft < 0) {
            const qsizetype nl = m_pending.indexOf("\r\n");
            if (nl < 0)
                return false;
            bool ok = false;
            const qint64 n = m_pending.left(nl).split(';').value(0).trimmed().toLongLong(&ok, 16);
            m_pending.remove(0, nl + 2);
            if (!ok || n < 0) {
                malformed = true;
                return false;
            }
            m_chunkLeft = n == 0 ? kTrailer : n;
            return true;
        }
        if (m_pending.size() < m_chunkLeft + 2)
            return false;
        take(QByteArrayView(m_pending).first(m_chunkLeft));
        m_pending.remove(0, m_chunkLeft + 2);
        m_chunkLeft = -1;
        return true;
    }

    bool streaming() const { return sink && *sink && status >= 200 && status < 300; }
    // Body bytes: to the sink (up to a known length) or into the body.
    void take(QByteArrayView bytes)
    {
        if (m_length >= 0 && !m_chunked)
            bytes = bytes.first(qMin<qint64>(bytes.size(), qMax<qint64>(0, m_length - m_received)));
        m_received += bytes.size();
        if (bytes.isEmpty())
            return;
        if (streaming())
            (*sink)(bytes.data(), bytes.size());
        else
            body += bytes;
    }

    static constexpr qint64 kTrailer = -2;
    qint64 m_received = 0;
    QByteArray m_pending;
    bool m_headDone = false;
    bool m_chunked = false;
    qint64 m_length = -1;
    qint64 m_chunkLeft = -1;
};

QString keyOf(const QUrl &url)
{
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), url.host())
        .arg(url.port(tls ? 443 : 80));
}

// Runs the event loop (without user input) until the socket signals something or the
// deadline passes.  False when the deadline has passed.
bool waitOnce(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    if (deadline.hasExpired())
        return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
#if QT_CONFIG(ssl)
    if (auto *ssl = qobject_cast<QSslSocket *>(&socket))
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
#endif
    timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !deadline.hasExpired();
}

// Waits for more of an answer on a connected socket.  The GUI thread (or any thread running an
// event loop) keeps serving its events meanwhile; a thread without one has nothing to serve and
// waits on the socket itself, which costs far less per wait.
bool waitForAnswer(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    QThread *thread = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    const bool servesEvents = thread->loopLevel() > 0 || (app && app->thread() == thread);
    if (servesEvents || socket.state() != QAbstractSocket::ConnectedState)
        return waitOnce(socket, deadline);
    if (deadline.hasExpired())
        return false;
    socket.waitForReadyRead(deadline.isForever() ? 60000 : int(qBound(qint64(1), deadline.remainingTime(), qint64(60000))));
    return !deadline.hasExpired();
}

QString timeoutText(int timeoutMs)
{
    return QStringLiteral("no answer within %1 seconds").arg((timeoutMs + 999) / 1000);
}

} // namespace

HttpConnection::HttpConnection() = default;

HttpConnection::~HttpConnection()
{
    close();
}

void HttpConnection::close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_key.clear();
}

QByteArray HttpConnection::requestHead(const QUrl &url, const Headers &headers, const QByteArray *body)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray out;
    out.reserve(256 + (body ? body->size() : 0));
    out += body ? "POST " : "GET ";
    out += path;
    out += " HTTP/1.1\r\nHost: ";
    out += url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1();
    out += "\r\n";
    for (const auto &h : headers) {
        out += h.first;
        out += ": ";
        out += h.second;
        out += "\r\n";
    }
    if (body) {
        out += "Content-Length: ";
        out += QByteArray::number(body->size());
        out += "\r\n";
    }
    out += "Connection: keep-alive\r\n\r\n";
    return out;
}

bool HttpConnection::connectTo(const QUrl &url, int timeoutMs, QString &error)
{
    close();
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
#if QT_CONFIG(ssl)
    auto socket = std::make_unique<QSslSocket>();
#else
    if (tls) {
        error = QStringLiteral("TLS is not supported by this build");
        return false;
    }
    auto socket = std::make_unique<QTcpSocket>();
#endif
    const QDeadlineTimer deadline(timeoutMs);
#if QT_CONFIG(ssl)
    if (tls)
        socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
#endif
        socket->connectToHost(url.host(), quint16(url.port(80)));
    auto ready = [&] {
#if QT_CONFIG(ssl)
        if (tls)
            return socket->isEncrypted();
#endif
        return socket->state() == QAbstractSocket::ConnectedState;
    };
    while (!ready()) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            error = socket->errorString();
            return false;
        }
        if (!waitOnce(*socket, deadline)) {
            error = timeoutText(timeoutMs);
            socket->abort();
            return false;
        }
    }
    // Requests go out at once (see the header); answers are read as they come.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_socket = std::move(socket);
    m_key = keyOf(url);
    return true;
}

HttpConnection::Outcome HttpConnection::attempt(const QUrl &url, const QByteArray &request, int timeoutMs,
                                                bool reused, Response &out, const BodySink &onBody)
{
    QDeadlineTimer deadline(timeoutMs);
    QTcpSocket &socket = *m_socket;
    socket.write(request);
    socket.flush();
    AnswerReader reader;
    reader.sink = &onBody;
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            reader.feed(socket.readAll());
            deadline.setRemainingTime(timeoutMs); // the time-out counts silence, not the whole answer
        }
        if (reader.done || reader.malformed)
            break;
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            reader.closed();
            if (reader.done)
                break;
            // A kept connection the server closed while idle: nothing of this call arrived.
            const QString error = socket.errorString();
            close();
            if (reused && !reader.anyByte)
                return Outcome::Retry;
            out.error = error;
            return Outcome::Failed;
        }
        if (!waitForAnswer(socket, deadline)) {
            close();
            out.error = timeoutText(timeoutMs);
            return Outcome::Failed;
        }
    }
    if (reader.malformed) {
        close();
        out.error = QStringLiteral("malformed HTTP answer from %1").arg(url.authority());
        return Outcome::Failed;
    }
    out.status = reader.status;
    out.body = std::move(reader.body);
    if (reader.closeAfter)
        close();
    return Outcome::Done;
}

HttpConnection::Response HttpConnection::send(const QUrl &url, const Headers &headers, const QByteArray *body,
                                              int timeoutMs, const BodySink &onBody)
{
    // While a call waits, the event loop runs: a timer or a handler may start another call on
    // the same client.  That one goes over a connection of its own, closed when it is done;
    // the waiting call's connection stays untouched.
    if (m_busy) {
        HttpConnection nested;
        return nested.send(url, headers, body, timeoutMs, onBody);
    }
    m_busy = true;
    const auto idle = qScopeGuard([this] { m_busy = false; });

    QByteArray request = requestHead(url, headers, body);
    if (body)
        request += *body; // one write: the request leaves in full-sized segments
    Response out;
    for (int round = 0; round < 2; ++round) {
        bool reused = false;
        if (m_socket && m_key == keyOf(url) && m_socket->state() == QAbstractSocket::ConnectedState) {
            // A close by the server while the connection was idle shows here.
            m_socket->waitForReadyRead(0);
            reused = m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0;
        }
        if (!reused && !connectTo(url, timeoutMs, out.error))
            return out;
        switch (attempt(url, request, timeoutMs, reused, out, onBody)) {
        case Outcome::Done:
        case Outcome::Failed:
            return out;
        case Outcome::Retry:
            break;
        }
    }
    return out;
}

} // namespace zvk
