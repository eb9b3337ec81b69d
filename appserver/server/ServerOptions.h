#pragma once
// Settings of zvk-appserver from its command line and an optional INI file (--config FILE;
// the same names without the dashes, in the [General] section; the command line wins).

#include <QString>
#include <QStringList>

namespace zvk::server {

struct ServerOptions {
    QString dataDir = QStringLiteral("data");
    QString host = QStringLiteral("127.0.0.1");
    int port = 211;
    bool demo = false;
    int scale = 0;                 ///< 0: the demo generator's default
    QString statementLogFile;
    QString logFile;               ///< empty: stderr
    QString backend = QStringLiteral("sqlite");
    QString odbcConnection;        ///< holds a password: never logged
    QString tlsCert;
    QString tlsKey;
    int threads = 32;
    int workers = 0;               ///< calls on the database at once; 0: sized to the machine
    int idleTimeoutMinutes = 600;  ///< a session ends after this long without a call
    qint64 maxBodyBytes = 32LL * 1024 * 1024;
    int busyTimeoutMs = 30000;
    int statementTimeoutSeconds = 300; ///< longer statements are interrupted (0: never)
    int shutdownGraceSeconds = 5;  ///< at a stop signal, running calls get this long to finish
};

struct ParsedOptions {
    ServerOptions options;
    QString error;     ///< non-empty when the arguments are unusable
    QStringList warnings; ///< usable but unsafe settings, for the server log (never the password itself)
    bool help = false; ///< --help was given; `error` then holds the usage text
};

/// `arguments` without the program name.
ParsedOptions parseServerOptions(const QStringList &arguments);

QString serverUsage();

} // namespace zvk::server
