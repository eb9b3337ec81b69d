#pragma once
// The real application server on a loopback port with demo data, the program's connection
// logged in as a chosen demo user, and a second client for arranging data behind the
// windows' backs.

#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"

#include <QTest>
#include <memory>

namespace zvk::test {

class ServerFixture {
public:
    ServerFixture() : server(true) {}

    bool ok() const { return server.isRunning(); }
    QString error() const { return server.errorText(); }

    /// Logs the program's connection in as the user and fills the session from the server's row.
    bool loginAs(const DemoUserInfo &user)
    {
        ServerConnection::instance().setBaseUrl(server.url());
        const LoginResult r = ServerConnection::instance().client().login(user.name, user.password);
        if (r.status != LoginResult::Ok)
            return false;
        TSessionInfo s;
        s.fillFromUserRow(r.user);
        s.computeDerivedFlags();
        setSession(s);
        if (!admin)
            admin = server.adminDatabase();
        return true;
    }

    /// Session overrides (a region that matches no node, another group...).
    static void patchSession(const std::function<void(TSessionInfo &)> &fn)
    {
        TSessionInfo s = session();
        fn(s);
        setSession(s);
    }

    qint64 exec(const QString &sql, const ParamList &params = {})
    {
        return admin->execute(QStringLiteral("dspExec"), sql, params);
    }
    ResultSet open(const QString &sql, const ParamList &params = {})
    {
        return admin->open(QStringLiteral("dspExec"), sql, params);
    }
    QVariant scalar(const QString &sql, const ParamList &params = {})
    {
        const ResultSet rs = open(sql, params);
        return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
    }

    TestServer server;
    std::unique_ptr<AdminDatabase> admin;
};

} // namespace zvk::test
