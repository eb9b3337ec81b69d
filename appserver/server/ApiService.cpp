/*
 * Serves the client API over a pool of database connections. login looks up the user row, compares
 * its password digest, throttles repeated failures and opens a session with that user's
 * permissions. call decodes a CBOR request, resolves the provider and checks rights on client
 * command text. It then either executes the text and answers with the count of changed rows, or
 * opens it as a StreamedAnswer that the caller pumps piece by piece. Failures map to statuses: 400
 * bad body, 401 no session or bad credentials, 403 refused, 404 unknown provider, 429 throttled,
 * 503 no connection, 422 failing statement.
 */
#include "ApiService.h"

#include "Authorizer.h"
#include "LoginThrottle.h"
#include "Engine.h"
#include "GeoText.h"
#include "Protocol.h"
#include "Providers.h"
#include "ResultEncoder.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QElapsedTimer>
#include <QSet>

namespace zvk::server {

namespace {

// A database that cannot be reached is a different failure from a statement that fails.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scheme is matched case-insensitively, so "bearer abc" gives "abc". Any other header,
// including a bare "Bearer" without the space, gives an empty token.
QString bearerToken(const QString &authorization)
{
    const QString prefix = QStringLiteral("Bearer ");
    if (!authorization.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return authorization.mid(prefix.size()).trimmed();
}

// Both a CBOR syntax error and a well-formed value that is not a map raise DecodeError, which
// login answers with 400.
QCborValue parseBody(const QByteArray &body)
{
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(body, &err);
    if (err.error != QCborError::NoError)
        throw protocol::DecodeError("malformed CBOR body: " + err.errorString().toStdString());
    if (!v.isMap())
        throw protocol::DecodeError("the body must be a CBOR map");
    return v;
}

// Takes the result set by value so the caller can move it in. A missing column returns it
// unchanged, and rows shorter than the header keep their cells. login uses it to strip the
// password digest before the user row is sent back.
ResultSet withoutColumn(ResultSet rs, const char *column)
{
    const int idx = rs.columnIndex(QString::fromLatin1(column));
    if (idx < 0)
        return rs;
    rs.columns.removeAt(idx);
    for (auto &row : rs.rows)
        if (idx < row.size())
            row.removeAt(idx);
    return rs;
}

// The form used in log lines, e.g. ADMIN(1).
QString userLabel(const SessionUser &u)
{
    return QStringLiteral("%1(%2)").arg(u.userName).arg(u.userId);
}

// A bracket-quoted name and a bare one compare equal, ignoring case: "[user_id]" and "User_Id"
// both give USER_ID.
QString markerKey(QString name)
{
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    return name.toUpper();
}

/// The values the rights check may take as known: a marker that a parameter set names gets
/// each row's value when the text runs, whatever the shared parameters say.
ParamList knownBeforeRun(const ParamList &params, const std::optional<ParamSet> &set)
{
    if (!set)
        return params;
    // For example, if the set names [ID] and the shared values are ID and NAME, only NAME is
    // passed on as known. The check therefore never relies on a shared ID that each row replaces.
    QSet<QString> perRow;
    for (const QString &n : set->names)
        perRow.insert(markerKey(n));
    ParamList out;
    for (const Param &p : params)
        if (!perRow.contains(markerKey(p.name)))
            out.append(p);
    return out;
}

} // namespace

// statements may be null, in which case command texts are not recorded. No watchdog exists until
// setStatementTimeout is called with a positive value.
ApiService::ApiService(std::shared_ptr<ConnectionPool> pool, ServerLog &log, StatementLog *statements,
                       qint64 idleTimeoutMs)
    : m_pool(std::move(pool)), m_log(log), m_statements(statements), m_sessions(idleTimeoutMs)
{
}

// Every error body is the CBOR map {error, code}, so clients read the same two keys whatever the
// status.
ApiReply ApiService::errorReply(int status, const char *code, const QString &message)
{
    QCborMap m;
    m.insert(QStringLiteral("error"), message);
    m.insert(QStringLiteral("code"), QString::fromLatin1(code));
    return ApiReply{status, m.toCborValue().toCbor()};
}

// Only a failure to acquire a connection becomes Unavailable, which callers answer with 503.
// Errors from the run itself pass through unchanged, unless the watchdog stopped the statement;
// then the timeout message replaces the engine's. The guard is declared after the lease, so it is
// destroyed before the connection goes back.
CallResult ApiService::runOnPool(const QString &text, const ParamList &params)
{
    std::optional<ConnectionPool::Lease> lease;
    try {
        lease.emplace(m_pool->acquire());
    } catch (const std::exception &e) {
        throw Unavailable(e.what());
    }
    std::optional<StatementWatchdog::Guard> guard;
    if (m_watchdog)
        guard.emplace(*m_watchdog, **lease);
    CallResult r;
    try {
        r = (*lease)->run(text, params);
    } catch (const std::exception &) {
        if (guard && guard->fired())
            throw DatabaseError(QStringLiteral("the statement ran longer than %1 seconds and was stopped; nothing of it was kept")
                                    .arg(m_watchdog->timeoutMs() / 1000));
        throw;
    }
    // Duplicate column names are made unique before the rows are encoded.
    if (r.rows)
        makeColumnNamesUnique(r.rows->columns);
    return r;
}

// Acquires and guards like runOnPool, but the lease and guard move into the answer, so the
// connection stays held until the answer is released. The timeout is copied into the answer
// because pump reports it without the service. Secret columns are found after names are made
// unique, so their indexes match the columns the writer sends.
std::shared_ptr<StreamedAnswer> ApiService::openOnPool(const QString &text, const ParamList &params)
{
    std::shared_ptr<StreamedAnswer> answer(new StreamedAnswer);
    try {
        answer->m_lease.emplace(m_pool->acquire());
    } catch (const std::exception &e) {
        throw Unavailable(e.what());
    }
    if (m_watchdog) {
        answer->m_guard.emplace(*m_watchdog, **answer->m_lease);
        answer->m_timeoutMs = m_watchdog->timeoutMs();
    }
    try {
        answer->m_stream = (*answer->m_lease)->openStream(text, params);
    } catch (const std::exception &) {
        if (answer->m_guard && answer->m_guard->fired())
            throw DatabaseError(QStringLiteral("the statement ran longer than %1 seconds and was stopped; nothing of it was kept")
                                    .arg(m_watchdog->timeoutMs() / 1000));
        throw;
    }
    QList<Column> columns = answer->m_stream->columns();
    makeColumnNamesUnique(columns);
    QList<int> secret;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (isSecretColumn(columns[c].name))
            secret.append(int(c));
    answer->m_writer.emplace(columns, secret);
    return answer;
}

StreamedAnswer::~StreamedAnswer()
{
    release();
}

void StreamedAnswer::release()
{
    // The stream ends (or rolls back) before its connection goes back to the pool.
    m_stream.reset();
    // The guard is reset before the lease, so it never outlives the connection it watches.
    m_guard.reset();
    m_lease.reset();
}

// Returns Done at once after the stream has been released. Each call adds rows to the writer until
// about one piece is pending, then sends the writer's bytes through write. It reports More while
// rows remain, Done at the end or after an error trailer, and PeerGone when write refuses the
// bytes.
StreamedAnswer::Step StreamedAnswer::pump(const Write &write)
{
    if (!m_stream)
        return Done;
    bool more = true;
    bool failed = false;
    try {
        // The first piece holds up to 256 rows (a short list is whole in it, and the first rows
        // of a long one are on their way after a millisecond or so); later rows go in pieces of
        // about 64 KB.
        if (m_first) {
            // The first call makes at most 4 fetches of 64 rows, stopping early once 128 KB are
            // pending. Later calls fetch 256 rows at a time until 64 KB are pending.
            for (int n = 0; more && n < 4 && m_writer->pending() < 131072; ++n)
                more = m_stream->fetch(*m_writer, 64);
        } else {
            while (more && m_writer->pending() < 65536)
                more = m_stream->fetch(*m_writer, 256);
        }
        // When the stream runs out, the writer gets the final column list and the row count for
        // its trailer.
        if (!more)
            m_writer->finish(m_stream->finalColumns(), m_stream->rowCount());
    } catch (const std::exception &e) {
        QString message = QString::fromUtf8(e.what());
        if (m_guard && m_guard->fired())
            message = QStringLiteral("the statement ran longer than %1 seconds and was stopped; nothing of it was kept")
                          .arg(m_timeoutMs / 1000);
        // The rows already sent are void: the trailer says so, and the client drops them.
        m_writer->fail(message, protocol::kSqlError);
        m_log->warning(QStringLiteral("%1 failed after %2 rows: %3").arg(m_what).arg(m_stream->rowCount()).arg(message));
        failed = true;
        more = false;
    }
    m_first = false;
    const QByteArray bytes = m_writer->take();
    // The row count is read before release, because release destroys the stream.
    const qint64 rows = m_stream->rowCount();
    // At the end the connection goes back to the pool before the last bytes are written, so a slow
    // client does not hold it.
    if (!more)
        release();
    // release may run a second time here; resetting a member that is already empty does nothing.
    if (!bytes.isEmpty() && !write(bytes.constData(), size_t(bytes.size()))) {
        release();
        m_log->warning(QStringLiteral("%1: the client went away after %2 rows").arg(m_what).arg(rows));
        return PeerGone;
    }
    if (more)
        return More;
    // A failure has already been logged as a warning, so only a complete answer logs its timing.
    // The database time is the time until the stream opened.
    if (!failed)
        m_log->info(QStringLiteral("%1: %2 rows, %3 ms (database %4 ms)")
                        .arg(m_what).arg(rows).arg(m_clock.elapsed()).arg(m_databaseMs));
    return Done;
}

// Acquires like runOnPool, with the same Unavailable mapping. It then hands the set and the shared
// values to the leased connection's runSet.
CallResult ApiService::runSetOnPool(const QString &text, const ParamSet &set, const ParamList &shared)
{
    std::optional<ConnectionPool::Lease> lease;
    try {
        lease.emplace(m_pool->acquire());
    } catch (const std::exception &e) {
        throw Unavailable(e.what());
    }
    return (*lease)->runSet(text, set, shared);
}

ResultSet ApiService::findUser(const QString &name)
{
    // The name is trimmed and upper-cased in ASCII before binding, so " admin " looks up ADMIN.
    const ParamList params{makeParam(QStringLiteral("USER_NAME"), asciiUpper(name.trimmed()))};
    CallResult r = runOnPool(QString::fromLatin1(kUserStatement), params);
    ResultSet rs = r.rows.value_or(ResultSet());
    // If several rows match, only the first is kept.
    if (rs.rows.size() > 1)
        rs.rows.resize(1);
    return rs;
}

// Answers without touching the pool, so it reports ok even when no database can be reached.
ApiReply ApiService::health() const
{
    QCborMap m;
    m.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return ApiReply{200, m.toCborValue().toCbor()};
}

// Answers 503 when no connection can be had and 422 when the version statement fails.
ApiReply ApiService::version(const QString &peer)
{
    try {
        const CallResult r = runOnPool(QString::fromLatin1(kVersionStatement), {});
        return ApiReply{200, encodeResultSet(r.rows.value_or(ResultSet()))};
    } catch (const Unavailable &e) {
        m_log.error(QStringLiteral("version from %1: database unavailable: %2").arg(peer, QString::fromUtf8(e.what())));
        return errorReply(503, protocol::kSqlError, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        m_log.error(QStringLiteral("version from %1 failed: %2").arg(peer, QString::fromUtf8(e.what())));
        return errorReply(422, protocol::kSqlError, QString::fromUtf8(e.what()));
    }
}

ApiReply ApiService::login(const QByteArray &body, const QString &peer)
{
    QString name, password;
    try {
        // A body that is not a CBOR map, or lacks the texts user and password, is answered with
        // 400 before any throttle or database work.
        const QCborMap m = parseBody(body).toMap();
        const QCborValue user = m.value(QStringLiteral("user"));
        const QCborValue pass = m.value(QStringLiteral("password"));
        if (!user.isString() || !pass.isString())
            throw protocol::DecodeError("login needs the texts \"user\" and \"password\"");
        name = user.toString();
        password = pass.toString();
    } catch (const protocol::DecodeError &e) {
        m_log.warning(QStringLiteral("login from %1: bad request: %2").arg(peer, QString::fromUtf8(e.what())));
        return errorReply(400, protocol::kBadRequest, QString::fromUtf8(e.what()));
    }

    // The throttle and the look-up both key on the trimmed, ASCII upper-cased name, together with
    // the peer's address.
    const QString lookupName = asciiUpper(name.trimmed());
    const QString address = peerAddress(peer);
    // A nonzero wait refuses the attempt without touching the database. The wait is rounded up to
    // whole seconds, so 1500 ms is reported as 2.
    if (const qint64 waitMs = m_throttle.waitBeforeAttempt(lookupName, address)) {
        m_log.warning(QStringLiteral("login refused for now (too many failures): %1 from %2").arg(lookupName, peer));
        return errorReply(429, kTooManyAttempts, QStringLiteral("Too many failed logins: try again in %1 seconds")
                                                     .arg((waitMs + 999) / 1000));
    }
    ResultSet rs;
    try {
        rs = findUser(lookupName);
    } catch (const Unavailable &e) {
        m_log.error(QStringLiteral("login %1 from %2: database unavailable: %3").arg(lookupName, peer, QString::fromUtf8(e.what())));
        return errorReply(503, protocol::kSqlError, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        m_log.error(QStringLiteral("login %1 from %2: user look-up failed: %3").arg(lookupName, peer, QString::fromUtf8(e.what())));
        return errorReply(422, protocol::kSqlError, QString::fromUtf8(e.what()));
    }
    if (rs.rows.isEmpty()) {
        m_log.warning(QStringLiteral("login failed: user not found: %1 from %2").arg(lookupName, peer));
        // An unknown user counts as a failure just like a wrong password. When failed() returns
        // true, the start of a lock lasting kLockMs is logged.
        if (m_throttle.failed(lookupName, address))
            m_log.warning(QStringLiteral("logins refused for %1 minutes: %2 from %3").arg(LoginThrottle::kLockMs / 60000).arg(lookupName, peer));
        return errorReply(401, protocol::kUserNotFound, QStringLiteral("User not found"));
    }

    // The stored digest is compared exactly: a digest stored in lower case never matches.
    const int digestCol = rs.columnIndex(QString::fromLatin1(kDigestColumn));
    const QString stored = digestCol >= 0 ? rs.rows[0].value(digestCol).toString().trimmed() : QString();
    // The digest is computed from the name as typed, not from the normalised look-up name. A row
    // with no digest column or an empty digest always fails.
    const QString expected = passwordDigest(name, password);
    if (stored.isEmpty() || stored != expected) {
        m_log.warning(QStringLiteral("login failed: incorrect password: %1 from %2").arg(lookupName, peer));
        if (m_throttle.failed(lookupName, address))
            m_log.warning(QStringLiteral("logins refused for %1 minutes: %2 from %3").arg(LoginThrottle::kLockMs / 60000).arg(lookupName, peer));
        return errorReply(401, protocol::kIncorrectPassword, QStringLiteral("Incorrect password"));
    }

    // The throttle is told of success only after the password matches.
    m_throttle.succeeded(lookupName, address);
    // The digest column is removed before the user row is encoded into the answer.
    ResultSet user = withoutColumn(std::move(rs), kDigestColumn);
    SessionUser su;
    const int idCol = user.columnIndex(QStringLiteral("USER_ID"));
    const int nameCol = user.columnIndex(QStringLiteral("USER_NAME"));
    // A missing column falls back to 0, or to the look-up name for USER_NAME.
    su.userId = idCol >= 0 ? user.rows[0].value(idCol).toLongLong() : 0;
    su.userName = nameCol >= 0 ? user.rows[0].value(nameCol).toString().trimmed() : lookupName;
    const int groupCol = user.columnIndex(QStringLiteral("GROUP_ID"));
    const int regionCol = user.columnIndex(QStringLiteral("REGION_ID"));
    su.rights = rights::UserRights::of(int(su.userId), groupCol >= 0 ? user.rows[0].value(groupCol).toInt() : 0,
                                       regionCol >= 0 ? user.rows[0].value(regionCol).toInt() : 0);
    // Permissions are worked out once per login from the built-in catalogue and kept read-only in
    // the session.
    su.permissions = std::make_shared<const rights::Permissions>(
        rights::FootprintCatalogue::builtIn().permissionsFor(su.rights));
    // Failing to record the last login is only logged; the login still succeeds.
    recordLastLogin(su);
    const QString token = m_sessions.create(su);
    m_log.info(QStringLiteral("login %1 from %2").arg(userLabel(su), peer));

    QCborMap answer;
    answer.insert(QStringLiteral("token"), token);
    answer.insert(QStringLiteral("user"), protocol::encodeResultSet(user));
    return ApiReply{200, answer.toCborValue().toCbor()};
}

void ApiService::setStatementTimeout(qint64 ms)
{
    // Zero or a negative value removes the watchdog, so runs started afterwards are not timed.
    m_watchdog = ms > 0 ? std::make_unique<StatementWatchdog>(ms) : nullptr;
}

void ApiService::recordLastLogin(const SessionUser &user)
{
    // The server writes the last login itself: clients never write the user table.
    try {
        runOnPool(QString::fromLatin1(kLastLoginStatement), {makeParam(QStringLiteral("USER_ID"), user.userId)});
    } catch (const std::exception &e) {
        m_log.warning(QStringLiteral("login %1: the last login time was not recorded: %2")
                          .arg(userLabel(user), QString::fromUtf8(e.what())));
    }
}

std::optional<ApiReply> ApiService::checkRights(const SessionUser &user, const char *verb, const QString &provider,
                                                const QString &text, const ParamList &params, const ParamSet *paramSet)
{
    // Only the first line of the text, cut to 160 characters, goes into the refusal log.
    auto firstLine = [&text] {
        const QString t = text.trimmed();
        const int nl = t.indexOf(u'\n');
        return (nl < 0 ? t : t.left(nl)).left(160).trimmed();
    };
    std::optional<Refusal> refusal;
    try {
        // A session without permissions is checked against an empty set.
        static const rights::Permissions none;
        refusal = authorize(text, params, user.permissions ? *user.permissions : none, Sender{user.userId, paramSet});
    } catch (const std::exception &e) {
        // Text the front end cannot read runs on no backend.
        m_log.warning(QStringLiteral("%1 %2 by %3 failed: %4")
                          .arg(QLatin1String(verb), provider, userLabel(user), QString::fromUtf8(e.what())));
        return errorReply(422, protocol::kSqlError, QString::fromUtf8(e.what()));
    }
    if (!refusal)
        return std::nullopt;
    // The list of missing commands goes into the log only when more than one is missing. The
    // client gets only the refusal message.
    const QString missing = refusal->missing.size() > 1
        ? QStringLiteral(" (outside the user's commands: %1)").arg(refusal->missing.join(QStringLiteral(", ")))
        : QString();
    m_log.warning(QStringLiteral("%1 %2 by %3 refused: %4%5; statement: %6")
                      .arg(QLatin1String(verb), provider, userLabel(user), refusal->message, missing, firstLine()));
    return errorReply(403, kForbidden, refusal->message);
}

ApiReply ApiService::logout(const QString &authorization)
{
    const QString token = bearerToken(authorization);
    // touch finds the user to log. The reply is 200 with an empty map whether or not the token
    // named a live session.
    if (const auto user = m_sessions.touch(token)) {
        m_sessions.remove(token);
        m_log.info(QStringLiteral("logout %1").arg(userLabel(*user)));
    }
    return ApiReply{200, QCborMap().toCborValue().toCbor()};
}

std::optional<SessionUser> ApiService::session(const QString &authorization)
{
    return m_sessions.touch(bearerToken(authorization));
}

ApiReply ApiService::call(bool open, const std::optional<SessionUser> &user, const QByteArray &body, const QString &peer)
{
    if (!user) {
        m_log.warning(QStringLiteral("call without a valid session from %1").arg(peer));
        return errorReply(401, protocol::kUnauthorized, QStringLiteral("Not logged in or the session has expired"));
    }

    protocol::Call call;
    try {
        call = protocol::decodeCall(body);
    } catch (const protocol::DecodeError &e) {
        m_log.warning(QStringLiteral("call by %1: bad request: %2").arg(userLabel(*user), QString::fromUtf8(e.what())));
        return errorReply(400, protocol::kBadRequest, QString::fromUtf8(e.what()));
    }

    const auto kind = findProvider(call.provider);
    const char *verb = open ? "open" : "execute";
    if (!kind) {
        m_log.warning(QStringLiteral("call by %1: unknown provider %2").arg(userLabel(*user), call.provider));
        return errorReply(404, protocol::kUnknownProvider, QStringLiteral("Unknown provider: %1").arg(call.provider));
    }

    QString text = call.text;
    ParamList params = call.params;
    // A parameter set is accepted only for execute of client text. An open, or any fixed provider,
    // that comes with a set gets 400.
    if (call.paramSet && (open || *kind != ProviderKind::ClientText))
        return errorReply(400, protocol::kBadRequest,
                          QStringLiteral("%1: a parameter set only goes with execute of a command text").arg(call.provider));
    if (*kind == ProviderKind::ClientText) {
        if (text.trimmed().isEmpty())
            return errorReply(400, protocol::kBadRequest, QStringLiteral("%1: no command text").arg(call.provider));
        // The text is recorded before the rights check, so refused statements are recorded as
        // well.
        if (m_statements)
            m_statements->append(text);
        // The rights check gets the shared values minus those the set supplies per row, together
        // with the set itself.
        if (auto refused = checkRights(*user, verb, call.provider, text, knownBeforeRun(params, call.paramSet),
                                       call.paramSet ? &*call.paramSet : nullptr))
            return *refused;
    } else {
        // Fixed providers only open. Their text comes from fixedStatement, and the client's
        // parameters are dropped, except USER_NAME for Users. That value is normalised like a
        // login name, and the last USER_NAME given wins.
        if (!open)
            return errorReply(400, protocol::kBadRequest,
                              QStringLiteral("%1 only returns rows; it cannot execute").arg(call.provider));
        text = fixedStatement(*kind);
        if (*kind == ProviderKind::Users) {
            QString name;
            for (const Param &p : call.params)
                if (p.name.compare(u"USER_NAME", Qt::CaseInsensitive) == 0)
                    name = p.value.toString();
            params = {makeParam(QStringLiteral("USER_NAME"), asciiUpper(name.trimmed()))};
        } else {
            params.clear();
        }
    }

    QElapsedTimer clock;
    clock.start();
    try {
        // An open returns at once with a stream and no body. pump produces the rows later and logs
        // the outcome.
        if (open) {
            std::shared_ptr<StreamedAnswer> answer = openOnPool(text, params);
            answer->m_log = &m_log;
            answer->m_what = QStringLiteral("%1 %2 by %3").arg(QLatin1String(verb), call.provider, userLabel(*user));
            // The started clock is copied into the answer, so pump's total time counts from the
            // start of this call.
            answer->m_clock = clock;
            answer->m_databaseMs = clock.elapsed();
            ApiReply reply;
            reply.stream = std::move(answer);
            return reply;
        }
        // Execute answers with rowsAffected only; any rows the statement returns are not sent.
        CallResult r = call.paramSet ? runSetOnPool(text, *call.paramSet, params) : runOnPool(text, params);
        ApiReply reply;
        {
            QCborMap m;
            m.insert(QStringLiteral("rowsAffected"), r.rowsAffected);
            reply.body = m.toCborValue().toCbor();
            m_log.info(QStringLiteral("%1 %2 by %3: %4 rows changed%5, %6 ms")
                           .arg(QLatin1String(verb), call.provider, userLabel(*user))
                           .arg(r.rowsAffected)
                           .arg(call.paramSet ? QStringLiteral(" (%1 parameter rows)").arg(call.paramSet->rows.size()) : QString())
                           .arg(clock.elapsed()));
        }
        return reply;
    } catch (const Unavailable &e) {
        m_log.error(QStringLiteral("%1 %2 by %3: database unavailable: %4")
                        .arg(QLatin1String(verb), call.provider, userLabel(*user), QString::fromUtf8(e.what())));
        return errorReply(503, protocol::kSqlError, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        m_log.warning(QStringLiteral("%1 %2 by %3 failed: %4")
                          .arg(QLatin1String(verb), call.provider, userLabel(*user), QString::fromUtf8(e.what())));
        return errorReply(422, protocol::kSqlError, QString::fromUtf8(e.what()));
    }
}

} // namespace zvk::server
