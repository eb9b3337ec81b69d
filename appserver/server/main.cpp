// zvk-appserver: the application server.  See docs/server.md for its command line.

#include "ApiService.h"
#include "Footprints.h"
#include "Backend.h"
#include "Engine.h"
#include "HttpServer.h"
#include "Maintenance.h"
#include "OdbcBackend.h"
#include "ServerProcedures.h"
#include "Schema.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "SqliteBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <malloc.h>
#include <sqlite3.h>
#include "Values.h"
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace zvk::server;

namespace {

int fail(ServerLog &log, const QString &message)
{
    log.error(message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Every call builds and drops buffers of up to a few megabytes (request bodies, answers,
    // parameter sets).  By default glibc maps the larger ones afresh and gives freed memory
    // back to the system after each call, so the next call faults every page in again; the
    // server keeps such memory for reuse instead (measured: about a quarter of the server's
    // processor time per call under load).
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    // SQLite counts its memory use under one lock shared by every connection; nothing here
    // reads those counts, and with many calls at once that lock is among the busiest.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The C library keeps the zone it read instead of reading it again for every log line.
    zvk::cacheLocalTimeZone();
    // SIGINT and SIGTERM are taken by one thread (sigwait) that stops the server; every other
    // thread, including the request threads started later, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Everything the server creates (data folder, databases, demo users file, logs) is for
    // its own account only: folders 0700, files 0600.
    umask(077);
    // Each embedded connection keeps its databases and their logs open (some fourteen files,
    // thirty-odd connections) and each workstation holds a socket: the 1024 files many systems
    // start a service with run out with a few hundred workstations.  The soft limit is raised
    // towards the hard one (to at most 65536; the sockets are polled, never select()ed).
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t wanted = std::min<rlim_t>(files.rlim_max, 65536);
        if (files.rlim_cur < wanted) {
            files.rlim_cur = wanted;
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvk-appserver"));

    // --backup / --restore run instead of a server.
    if (auto rc = runMaintenance(QCoreApplication::arguments().mid(1)))
        return *rc;

    const ParsedOptions parsed = parseServerOptions(QCoreApplication::arguments().mid(1));
    if (parsed.help) {
        std::fputs(parsed.error.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "zvk-appserver: %s\n", parsed.error.toLocal8Bit().constData());
        return 2;
    }
    const ServerOptions &o = parsed.options;

    // Relative log paths are taken inside the data folder, beside the databases.
    const QString dataDir = QDir(o.dataDir).absolutePath();
    auto inDataDir = [&dataDir](const QString &path) {
        if (path.isEmpty() || QDir::isAbsolutePath(path))
            return path;
        QDir().mkpath(dataDir);
        return QDir(dataDir).filePath(path);
    };
    ServerLog log;
    QString error;
    if (!o.logFile.isEmpty() && !log.open(inDataDir(o.logFile), &error)) {
        std::fprintf(stderr, "zvk-appserver: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    for (const QString &w : parsed.warnings)
        log.warning(w);
    StatementLog statements;
    if (!o.statementLogFile.isEmpty() && !statements.open(inDataDir(o.statementLogFile), &error))
        return fail(log, error);

    std::shared_ptr<Backend> backend;
    try {
        if (o.backend == u"odbc") {
            backend = std::make_shared<OdbcBackend>(o.odbcConnection);
        } else {
            zvk::schema::ensureDatabases(dataDir);
            if (o.demo) {
                const auto users = o.scale > 0 ? zvk::schema::generateDemoData(dataDir, o.scale)
                                               : zvk::schema::generateDemoData(dataDir);
                if (!users.isEmpty())
                    zvk::schema::writeDemoUsersTsv(QDir(dataDir).filePath(QStringLiteral("demo-users.tsv")), users);
            }
            auto procedures = std::make_shared<tsql::ProcedureRegistry>();
            registerProcedures(*procedures);
            backend = std::make_shared<SqliteBackend>(SqliteBackend::Options{dataDir, o.busyTimeoutMs}, procedures);
        }
    } catch (const std::exception &e) {
        return fail(log, QStringLiteral("cannot prepare the databases: %1").arg(QString::fromUtf8(e.what())));
    }

    // The embedded databases work on this machine's processors: many more calls at once than
    // it has only make each slower, so the others wait their turn in arrival order (CallGate).
    // A few calls per processor are let in, not one: a call also waits (for its answer's bytes
    // to go out, for the next request's turn to be handed on), and with exactly one per
    // processor the processors stood idle in those gaps (throughput of twenty busy clients on
    // two processors 1.61x one client with two slots, 1.71x with eight, 1.60x without a gate).
    // A call that runs long stops holding up the queue, so the pool keeps connections for a
    // few of those beside the workers.  A remote database does its work elsewhere.
    const bool embedded = o.backend == u"sqlite";
    constexpr int kCallsPerProcessor = 4;
    const int workers = o.workers > 0 ? o.workers
                        : embedded ? qMin(o.threads, kCallsPerProcessor * qMax(2, QThread::idealThreadCount()))
                                   : o.threads;
    // Every request thread may hold an embedded connection: a writing call waits for the
    // writers' turn on its connection, and the reads behind it must not wait for one too.
    const int connections = embedded ? qMax(workers, o.threads) : workers;
    auto pool = std::make_shared<ConnectionPool>(backend, connections);
    try {
        pool->acquire(); // opens and keeps the first connection: a broken setup shows at once
    } catch (const std::exception &e) {
        if (o.backend == u"sqlite")
            return fail(log, QStringLiteral("cannot open the databases: %1").arg(QString::fromUtf8(e.what())));
        log.warning(QStringLiteral("the database cannot be reached yet (calls answer 503 until it can): %1")
                        .arg(QString::fromUtf8(e.what())));
    }

    // A footprint line that cannot be read grants nothing: say so loudly.
    for (const QString &e : zvk::rights::FootprintCatalogue::builtIn().errors())
        log.error(QStringLiteral("footprint catalogue: %1 (ignored)").arg(e));
    ApiService api(pool, log, statements.isOpen() ? &statements : nullptr, qint64(o.idleTimeoutMinutes) * 60000);
    api.setStatementTimeout(qint64(o.statementTimeoutSeconds) * 1000);
    HttpServer http(HttpServer::Settings{o.host, o.port, o.threads, o.maxBodyBytes, o.tlsCert, o.tlsKey, workers}, api, log);
    if (!http.bind(&error))
        return fail(log, error);

    // On a stop signal: no new requests; those running get a few seconds to finish, then
    // their statements are interrupted (their transactions roll back).
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool finished = false;
    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        {
            std::lock_guard lock(stopMutex);
            if (finished)
                return;
        }
        log.info(QStringLiteral("signal %1: stopping").arg(sig));
        http.stop();
        std::unique_lock lock(stopMutex);
        if (!stopped.wait_for(lock, std::chrono::seconds(o.shutdownGraceSeconds), [&] { return finished; })) {
            log.warning(QStringLiteral("interrupting the statements still running"));
            backend->interruptAll();
        }
    });

    log.info(QStringLiteral("listening on %1://%2:%3 (backend %4, %5 threads, %6 workers, %7 connections)")
                 .arg(http.isTls() ? QStringLiteral("https") : QStringLiteral("http"), o.host)
                 .arg(http.port())
                 .arg(backend->name())
                 .arg(o.threads)
                 .arg(workers)
                 .arg(connections));
    // The embedded backend opens the rest of its connections beside the first calls, so a
    // burst of calls later finds them ready instead of each opening its own.
    std::thread prefill;
    if (embedded)
        prefill = std::thread([pool, connections] { pool->prefill(connections); });
    const bool ok = http.run();
    if (prefill.joinable())
        prefill.join();
    {
        std::lock_guard lock(stopMutex);
        finished = true;
    }
    stopped.notify_all();
    pthread_kill(signalThread.native_handle(), SIGTERM); // wakes the signal thread if still waiting
    signalThread.join();
    log.info(QStringLiteral("stopped"));
    return ok ? 0 : 1;
}
