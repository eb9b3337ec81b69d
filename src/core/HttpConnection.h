#pragma once
// One kept-alive HTTP/1.1 connection to the application server, used by ServerClient.
//
// A call is a request and its whole answer.  The request goes out with Nagle's algorithm
// off, headers and body in one write: a request body of many kilobytes (a parameter set)
// would otherwise have its last piece held back until the server's delayed
// acknowledgement of the piece before, some 40 ms per call on a local connection.
// While a call waits, the thread's event loop runs without user input (as the rest of
// the client expects: the window repaints, timers fire, nothing can be clicked).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

namespace zvk {

class HttpConnection {
public:
    struct Response {
        int status = 0;         ///< HTTP status; 0 when the transport failed
        QByteArray body;
        QString error;          ///< the transport failure, when status is 0
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    /// Takes the body of a successful (2xx) answer piece by piece as it arrives.
    using BodySink = std::function<void(const char *data, qsizetype size)>;

    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    /// GET (no body) or POST (`body`) of `url`; waits at most `timeoutMs` for the answer to
    /// begin and at most as long between two of its pieces (a long list that keeps arriving is
    /// not cut off, a peer that falls silent is).  A kept connection the server has closed meanwhile is replaced once, as long
    /// as no byte of an answer came back.  https URLs go over TLS with the default
    /// configuration (QSslConfiguration::defaultConfiguration()).
    /// With `onBody`, the body of a 2xx answer goes to it as it arrives instead of into
    /// Response::body (other answers are kept whole as usual).
    Response send(const QUrl &url, const Headers &headers, const QByteArray *body, int timeoutMs,
                  const BodySink &onBody = {});

    /// Drops the connection (the next call opens a new one).  Not while a call waits.
    void close();

    /// The bytes of one request as they go on the wire.  Public for tests.
    static QByteArray requestHead(const QUrl &url, const Headers &headers, const QByteArray *body);

private:
    enum class Outcome { Done, Retry, Failed };
    Outcome attempt(const QUrl &url, const QByteArray &request, int timeoutMs, bool reused, Response &out,
                    const BodySink &onBody);
    bool connectTo(const QUrl &url, int timeoutMs, QString &error);

    std::unique_ptr<QTcpSocket> m_socket;
    QString m_key; ///< scheme://host:port of the open connection
    bool m_busy = false; ///< a call is waiting for its answer
};

} // namespace zvk
