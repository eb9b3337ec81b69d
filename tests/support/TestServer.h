#pragma once
// Starts the real application server (zvk-appserver) on a free loopback port with a fresh
// temporary data folder, for tests.  The server is stopped when the object goes away.

#include "AdminDatabase.h"
#include "ServerClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace zvk::test {

struct DemoUserInfo {
    int id = 0;
    QString name;
    QString password;
    int group = 0;
    int region = 0;
};

class TestServer {
public:
    /// demo: fill the demo data (users with known passwords, look-up tables, families).
    explicit TestServer(bool demo = true, const QStringList &extraArgs = {});
    ~TestServer();

    bool isRunning() const { return m_ok; }
    QString errorText() const { return m_error; }
    QUrl url() const { return m_url; }
    QString dataDir() const { return m_dir.path(); }
    /// Rows of demo-users.tsv (header: USER_ID USER_NAME PASSWORD GROUP_ID REGION_ID ...).
    QList<DemoUserInfo> demoUsers() const;
    /// The first demo user satisfying the predicate; id 0 when none.
    template <typename Pred> DemoUserInfo demoUser(Pred pred) const
    {
        for (const auto &u : demoUsers())
            if (pred(u))
                return u;
        return {};
    }
    /// A client logged in as the given demo user (throws ServerError on failure).
    std::unique_ptr<ServerClient> loggedInClient(const DemoUserInfo &user) const;
    /// The server's databases opened directly, outside its rights check (arranging data).
    std::unique_ptr<AdminDatabase> adminDatabase() const { return std::make_unique<AdminDatabase>(dataDir()); }
    /// Path of the statement log when started with logStatements.
    QString statementLogPath() const { return m_dir.filePath(QStringLiteral("statements.log")); }

    static QString serverBinary();

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    QUrl m_url;
    bool m_ok = false;
    QString m_error;
};

/// A free TCP port on 127.0.0.1 (bind to port 0, read it, release it).
quint16 freeLoopbackPort();

} // namespace zvk::test
