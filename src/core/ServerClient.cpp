/*
 * Sends the application server's HTTP calls synchronously and turns their CBOR answers into values
 * or ServerError exceptions. request() joins the base URL with a path and adds the bearer token
 * that login() keeps. checked() decodes a reply or throws the server's message and code, and
 * sessionCall() repeats a call once after a successful re-login on HTTP 401. openStreamed() feeds
 * each piece of an open answer into a ResultStreamReader and passes columns and rows to a receiver
 * as they complete; open() collects them into one ResultSet.
 */
#include "ServerClient.h"

#include "HttpConnection.h"

#include <QCborArray>
#include <QScopeGuard>
#include <exception>

namespace zvk {

ServerClient::ServerClient(const QUrl &baseUrl, int timeoutMs)
    : m_base(baseUrl), m_timeoutMs(timeoutMs), m_http(std::make_unique<HttpConnection>())
{
}

ServerClient::~ServerClient() = default;

ServerClient::Reply ServerClient::request(const char *path, const QByteArray *body, int timeoutMs,
                                          const BodySink &onBody)
{
    QUrl url = m_base;
    // A trailing slash of the base path is dropped before the call path is appended, so base paths
    // "/api/" and "/api" both give "/api" followed by the path.
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QString::fromLatin1(path));
    HttpConnection::Headers headers{{"Content-Type", protocol::kContentType}, {"Accept", protocol::kContentType}};
    if (!m_token.isEmpty())
        headers.append({"Authorization", "Bearer " + m_token.toUtf8()});
    HttpConnection::Response answer = m_http->send(url, headers, body, timeoutMs, onBody);
    Reply r;
    r.status = answer.status;
    r.body = std::move(answer.body);
    r.transportError = std::move(answer.error);
    return r;
}

QCborValue ServerClient::checked(const Reply &r)
{
    // Status 0 marks a failed transport, so the message carries the transport's error instead of
    // anything from the body.
    if (r.status == 0)
        throw ServerError(QStringLiteral("Cannot reach the application server %1: %2")
                              .arg(m_base.toString(), r.transportError));
    QCborParserError perr;
    // An empty body reads as a null value, so a successful call without a body returns null
    // instead of failing as malformed.
    const QCborValue v = r.body.isEmpty() ? QCborValue() : QCborValue::fromCbor(r.body, &perr);
    if (r.status >= 200 && r.status < 300) {
        if (!r.body.isEmpty() && perr.error != QCborError::NoError)
            throw ServerError(QStringLiteral("Malformed answer from the application server"), r.status);
        return v;
    }
    // A refused call's message and code come from the "error" and "code" entries of a map body;
    // without a message, status 500 for example gives "Application server error (HTTP 500)".
    QString msg = v.isMap() ? v.toMap().value(QStringLiteral("error")).toString() : QString();
    const QString code = v.isMap() ? v.toMap().value(QStringLiteral("code")).toString() : QString();
    if (msg.isEmpty())
        msg = QStringLiteral("Application server error (HTTP %1)").arg(r.status);
    throw ServerError(msg, r.status, code);
}

ServerClient::Reply ServerClient::sessionCall(const char *path, const QByteArray &body, const BodySink &onBody)
{
    Reply r = request(path, &body, m_timeoutMs, onBody);
    // The server checks the session before it runs anything, so a refused call is repeated
    // safely.  A login prompt that itself calls the server does not start another prompt.
    if (r.status == 401 && m_reauthenticate && !m_reauthenticating) {
        m_reauthenticating = true;
        // The guard clears the flag even when the handler throws, so a later 401 can prompt again.
        const auto done = qScopeGuard([this] { m_reauthenticating = false; });
        if (m_reauthenticate(*this))
            r = request(path, &body, m_timeoutMs, onBody);
    }
    return r;
}

bool ServerClient::isReachable(int timeoutMs)
{
    const Reply r = request(protocol::kHealthPath, nullptr, timeoutMs);
    if (r.status != 200)
        return false;
    // A body that does not parse gives a non-map value, so it counts as unreachable and nothing is
    // thrown.
    const QCborValue v = QCborValue::fromCbor(r.body);
    return v.isMap() && v.toMap().value(QStringLiteral("status")).toString() == u"ok";
}

ResultSet ServerClient::version()
{
    return protocol::decodeResultSet(checked(request(protocol::kVersionPath, nullptr, m_timeoutMs)));
}

LoginResult ServerClient::login(const QString &userName, const QString &password)
{
    QCborMap m;
    m.insert(QStringLiteral("user"), userName);
    m.insert(QStringLiteral("password"), password);
    const QByteArray body = m.toCborValue().toCbor();
    LoginResult out;
    try {
        // Uses request() rather than sessionCall(), so a refused login never starts a re-login
        // prompt, and a re-login handler may call login() itself.
        const QCborValue v = checked(request(protocol::kLoginPath, &body, m_timeoutMs));
        const QCborMap a = v.toMap();
        out.status = LoginResult::Ok;
        out.token = a.value(QStringLiteral("token")).toString();
        out.user = protocol::decodeResultSet(a.value(QStringLiteral("user")));
        // The token is kept only on success; every later request sends it as the bearer.
        m_token = out.token;
    } catch (const ServerError &e) {
        // Only the two credential codes become statuses; any other failure, transport failures
        // included, is thrown on.
        if (e.code() == QLatin1String(protocol::kUserNotFound))
            out.status = LoginResult::UserNotFound;
        else if (e.code() == QLatin1String(protocol::kIncorrectPassword))
            out.status = LoginResult::IncorrectPassword;
        else
            throw;
    }
    return out;
}

void ServerClient::logout()
{
    if (m_token.isEmpty())
        return;
    const QByteArray body = QCborMap().toCborValue().toCbor();
    // The answer is not checked, and the token is cleared whatever happened, under a fixed 5000 ms
    // limit instead of the client's time-out.
    request(protocol::kLogoutPath, &body, 5000);
    m_token.clear();
}

ResultSet ServerClient::open(const protocol::Call &call)
{
    ResultSet rs;
    ResultReceiver collect;
    collect.columns = [&rs](const QList<Column> &columns) { rs.columns = columns; };
    // The first batch is moved in whole; later batches are appended to it.
    collect.rows = [&rs](QList<QList<QVariant>> &&rows) {
        if (rs.rows.isEmpty())
            rs.rows = std::move(rows);
        else
            rs.rows.append(std::move(rows));
    };
    // The final column types returned by openStreamed() replace those handed over first.
    rs.columns = openStreamed(call, collect);
    return rs;
}

QList<Column> ServerClient::openStreamed(const protocol::Call &call, const ResultReceiver &receiver)
{
    const QByteArray body = protocol::encodeCallBytes(call);
    protocol::ResultStreamReader reader;
    bool columnsGiven = false;
    std::exception_ptr failure; // of the decoding or of the receiver: ends the hand-over
    // Gives the columns once, as soon as the reader has them, then takes every completed row; rows
    // stay back while the reader holds an error.
    auto handOver = [&] {
        if (!columnsGiven && reader.hasColumns()) {
            columnsGiven = true;
            if (receiver.columns)
                receiver.columns(reader.columns());
        }
        if (reader.pendingRows() > 0 && reader.error().isEmpty()) {
            QList<QList<QVariant>> rows = reader.takeRows();
            if (receiver.rows)
                receiver.rows(std::move(rows));
        }
    };
    const BodySink sink = [&](const char *data, qsizetype size) {
        // After a failure the remaining pieces are ignored, so a receiver that threw is not called
        // again.
        if (failure)
            return;
        try {
            reader.feed(data, size);
            // Rows before a trailer that reports an error are void: they are not handed over.
            if (!(reader.atEnd() && !reader.error().isEmpty()))
                handOver();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    const Reply r = sessionCall(protocol::kOpenPath, body, sink);
    // Any non-2xx status throws through checked() before the stream state is looked at.
    if (r.status < 200 || r.status >= 300)
        checked(r); // throws the server's error
    if (failure) {
        // Decoding errors become a ServerError with the HTTP status; a receiver's own exception
        // passes through unchanged.
        try {
            std::rethrow_exception(failure);
        } catch (const protocol::DecodeError &) {
            throw ServerError(QStringLiteral("Malformed answer from the application server"), r.status);
        }
    }
    // An error trailer means the statement failed after rows may have been sent; it is thrown as
    // 422 with the trailer's code.
    if (!reader.error().isEmpty())
        throw ServerError(reader.error(), 422, reader.errorCode());
    if (!reader.atEnd()) {
        // A transport failure with status 0 is thrown by checked() with the transport's message;
        // otherwise the stream simply stopped short.
        if (r.status == 0 || !r.transportError.isEmpty())
            checked(r);
        throw ServerError(QStringLiteral("The answer of the application server ended early"), r.status);
    }
    // Hands over what the last piece completed, and the columns when no earlier piece brought
    // them.
    handOver();
    return reader.columns();
}

qint64 ServerClient::execute(const protocol::Call &call)
{
    const QByteArray body = protocol::encodeCallBytes(call);
    const QCborValue v = checked(sessionCall(protocol::kExecutePath, body));
    // A reply without "rowsAffected" gives -1.
    return v.toMap().value(QStringLiteral("rowsAffected")).toInteger(-1);
}

} // namespace zvk
