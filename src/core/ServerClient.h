#pragma once
// Synchronous client of the application server protocol (see Protocol.h).
// Used by the desktop client's gateway, the zvk-sql tool, tests and benchmarks.
// Every call blocks the calling thread until the answer or the time-out; user input
// events are not processed meanwhile (QEventLoop::ExcludeUserInputEvents).

#include "Protocol.h"

#include <QUrl>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zvk {

class HttpConnection;

/// A failure reported by the server or by the transport.  what() is the server's message.
class ServerError : public std::runtime_error {
public:
    ServerError(const QString &message, int httpStatus = 0, const QString &code = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_status(httpStatus), m_code(code) {}
    QString message() const { return m_message; }
    int httpStatus() const { return m_status; }   ///< 0 for transport failures
    QString code() const { return m_code; }       ///< protocol error code, may be empty
private:
    QString m_message;
    int m_status;
    QString m_code;
};

struct LoginResult {
    enum Status { Ok, UserNotFound, IncorrectPassword };
    Status status = UserNotFound;
    QString token;
    /// The user's row without the password digest: USER_ID, USER_NAME, USER_FULL_NAME,
    /// REGION_ID, GROUP_ID (and whatever else the server sends).
    ResultSet user;
};

class ServerClient {
public:
    explicit ServerClient(const QUrl &baseUrl = QUrl(), int timeoutMs = 60000);
    ~ServerClient();

    void setBaseUrl(const QUrl &url) { m_base = url; }
    QUrl baseUrl() const { return m_base; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    QString token() const { return m_token; }
    void setToken(const QString &token) { m_token = token; }

    /// Time-out of long-running calls (score calculation, utilities), used instead of
    /// timeout() while a LongCalls object of this client lives.
    void setLongTimeout(int ms) { m_longTimeoutMs = ms; }
    int longTimeout() const { return m_longTimeoutMs; }
    /// While alive, the client's calls wait up to its long time-out (nothing when `on` is false).
    class LongCalls {
    public:
        explicit LongCalls(ServerClient &client, bool on = true)
            : m_client(client), m_saved(client.m_timeoutMs)
        { if (on) client.m_timeoutMs = qMax(client.m_timeoutMs, client.m_longTimeoutMs); }
        ~LongCalls() { m_client.m_timeoutMs = m_saved; }
        LongCalls(const LongCalls &) = delete;
        LongCalls &operator=(const LongCalls &) = delete;
    private:
        ServerClient &m_client;
        int m_saved;
    };

    /// Asked to log in again when a call is refused because the session is unknown or has
    /// expired (HTTP 401, e.g. after a server restart).  It returns true once login()
    /// succeeded; the refused call is then sent once more with the new session.  Without a
    /// handler, or when it returns false, the call fails with the server's message.  Calls
    /// refused for other reasons (403 rights, SQL errors) are never repeated.
    using Reauthenticate = std::function<bool(ServerClient &)>;
    void setReauthenticate(Reauthenticate handler) { m_reauthenticate = std::move(handler); }

    /// Health check; false when the server does not answer "ok" in time.
    bool isReachable(int timeoutMs = 5000);
    /// The version row(s) of INI_STR ("ORVEK200_ADD_VER"); answered before login.
    ResultSet version();
    /// Checks name and password on the server; on success keeps the session token.
    LoginResult login(const QString &userName, const QString &password);
    void logout();

    ResultSet open(const protocol::Call &call);

    /// Takes an open answer while it arrives: the columns once, before any row, then the rows
    /// in order, in batches of what each piece of the answer completed.
    struct ResultReceiver {
        std::function<void(const QList<Column> &columns)> columns;
        std::function<void(QList<QList<QVariant>> &&rows)> rows;
    };
    /// Runs an open call and hands its columns and rows to the receiver as they arrive, so a
    /// caller can show the first rows before the last ones are in.  Returns the columns with
    /// their final types (an expression column is typed by all of its values).  Throws
    /// ServerError on a refused or failed call, also when the statement fails after rows were
    /// handed over: those rows are then void.  An exception of the receiver ends the call and
    /// is thrown on.
    QList<Column> openStreamed(const protocol::Call &call, const ResultReceiver &receiver);
    /// Runs a statement or batch; returns the number of rows it changed (-1 when unknown).
    qint64 execute(const protocol::Call &call);

    /// Runs the statement once per row of `set` (other markers take `shared`), all rows as
    /// one transaction on the server; returns the rows changed.  A failing row fails the whole
    /// call with the server's message "row N: ..." and nothing of the set stays.
    qint64 executeSet(const QString &provider, const QString &text, const ParamSet &set,
                      const ParamList &shared = {})
    { return execute(protocol::Call{provider, text, shared, set}); }

    ResultSet open(const QString &provider, const QString &text, const ParamList &params = {})
    { return open(protocol::Call{provider, text, params}); }
    qint64 execute(const QString &provider, const QString &text, const ParamList &params = {})
    { return execute(protocol::Call{provider, text, params}); }

private:
    struct Reply { int status = 0; QByteArray body; QString transportError; };
    using BodySink = std::function<void(const char *data, qsizetype size)>;
    Reply request(const char *path, const QByteArray *body, int timeoutMs, const BodySink &onBody = {});
    QCborValue checked(const Reply &r);
    /// A call on the session: request(), and once more after a successful re-login when the
    /// session was unknown.
    Reply sessionCall(const char *path, const QByteArray &body, const BodySink &onBody = {});

    QUrl m_base;
    int m_timeoutMs;
    int m_longTimeoutMs = 1800000;
    QString m_token;
    Reauthenticate m_reauthenticate;
    bool m_reauthenticating = false;
    std::unique_ptr<HttpConnection> m_http; ///< one kept-alive connection
};

} // namespace zvk
