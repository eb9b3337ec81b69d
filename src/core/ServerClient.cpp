#include "ServerClient.h"

#include <QCborArray>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>

namespace zvk {

ServerClient::ServerClient(const QUrl &baseUrl, int timeoutMs)
    : m_base(baseUrl), m_timeoutMs(timeoutMs), m_nam(std::make_unique<QNetworkAccessManager>())
{
}

ServerClient::~ServerClient() = default;

ServerClient::Reply ServerClient::request(const char *path, const QByteArray *body, int timeoutMs)
{
    QUrl url = m_base;
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QString::fromLatin1(path));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(protocol::kContentType));
    req.setRawHeader("Accept", protocol::kContentType);
    if (!m_token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    req.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = body ? m_nam->post(req, *body) : m_nam->get(req);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    if (r.status == 0)
        r.transportError = reply->errorString();
    reply->deleteLater();
    return r;
}

QCborValue ServerClient::checked(const Reply &r)
{
    if (r.status == 0)
        throw ServerError(QStringLiteral("Cannot reach the application server %1: %2")
                              .arg(m_base.toString(), r.transportError));
    QCborParserError perr;
    const QCborValue v = r.body.isEmpty() ? QCborValue() : QCborValue::fromCbor(r.body, &perr);
    if (r.status >= 200 && r.status < 300) {
        if (!r.body.isEmpty() && perr.error != QCborError::NoError)
            throw ServerError(QStringLiteral("Malformed answer from the application server"), r.status);
        return v;
    }
    QString msg = v.isMap() ? v.toMap().value(QStringLiteral("error")).toString() : QString();
    const QString code = v.isMap() ? v.toMap().value(QStringLiteral("code")).toString() : QString();
    if (msg.isEmpty())
        msg = QStringLiteral("Application server error (HTTP %1)").arg(r.status);
    throw ServerError(msg, r.status, code);
}

ServerClient::Reply ServerClient::sessionCall(const char *path, const QByteArray &body)
{
    Reply r = request(path, &body, m_timeoutMs);
    // The server checks the session before it runs anything, so a refused call is repeated
    // safely.  A login prompt that itself calls the server does not start another prompt.
    if (r.status == 401 && m_reauthenticate && !m_reauthenticating) {
        m_reauthenticating = true;
        const auto done = qScopeGuard([this] { m_reauthenticating = false; });
        if (m_reauthenticate(*this))
            r = request(path, &body, m_timeoutMs);
    }
    return r;
}

bool ServerClient::isReachable(int timeoutMs)
{
    const Reply r = request(protocol::kHealthPath, nullptr, timeoutMs);
    if (r.status != 200)
        return false;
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
        const QCborValue v = checked(request(protocol::kLoginPath, &body, m_timeoutMs));
        const QCborMap a = v.toMap();
        out.status = LoginResult::Ok;
        out.token = a.value(QStringLiteral("token")).toString();
        out.user = protocol::decodeResultSet(a.value(QStringLiteral("user")));
        m_token = out.token;
    } catch (const ServerError &e) {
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
    request(protocol::kLogoutPath, &body, 5000);
    m_token.clear();
}

ResultSet ServerClient::open(const protocol::Call &call)
{
    const QByteArray body = protocol::encodeCallBytes(call);
    const Reply r = sessionCall(protocol::kOpenPath, body);
    if (r.status < 200 || r.status >= 300 || r.body.isEmpty())
        checked(r); // throws the server's error
    try {
        return protocol::decodeResultSet(r.body);
    } catch (const protocol::DecodeError &) {
        throw ServerError(QStringLiteral("Malformed answer from the application server"), r.status);
    }
}

qint64 ServerClient::execute(const protocol::Call &call)
{
    const QByteArray body = protocol::encodeCallBytes(call);
    const QCborValue v = checked(sessionCall(protocol::kExecutePath, body));
    return v.toMap().value(QStringLiteral("rowsAffected")).toInteger(-1);
}

} // namespace zvk
