// The application server under load.  Every figure is a ratio to a baseline measured in the
// same run on the same machine:
//   list_10k_ratio, list_100k_ratio  opening a list of applications joined with users through
//                                    the server (ServerClient, decoded rows) / the same query
//                                    stepped directly on SQLite into QVariant rows (goal <= 2 at 100k)
//   concurrent_p50_ratio, _p99_ratio latency of a call (a 200-row list or a one-row insert) with
//                                    20 clients at once without pauses / the same calls by one client alone
//   concurrent_throughput_ratio      calls per second of those 20 clients while all of them are calling
//                                    / of one client (goal >= 1.7)
//   concurrent_paced_p99_ratio       p99 latency of 20 clients that pause between calls (together about
//                                    half of one client's saturated rate) / one client's p50 (goal <= 3)
//   writes_lost                      inserts acknowledged by the server but missing afterwards (must be 0)
//   idle_penalty_ratio               p50 of one client alone pausing between its calls as each paced client
//                                    does / its p50 without pauses (no goal).  It tells how much slower the
//                                    machine itself runs a call after idle time (caches, a halted virtual
//                                    processor, a disk gone idle): the paced figure contains this factor.
// The concurrency phases (one client, many, paced, one pausing) run three times in turn; each figure
// pools the calls of all runs.
//
// Options: --scale N (demo families, default 2000), --rows N (largest list, default 100000),
//          --clients N (default 20), --rounds N (calls of each kind per client, default 40),
//          --workers N (passed to the server; default: the server's own choice).

#include "Engine.h"
#include "Schema.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <limits>
#include <numeric>
#include <cstdio>
#include <sqlite3.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zvk;

namespace {

int option(const QStringList &args, const char *name, int fallback)
{
    const int i = args.indexOf(QString::fromLatin1(name));
    return (i >= 0 && i + 1 < args.size()) ? args[i + 1].toInt() : fallback;
}

void die(const QString &msg)
{
    std::fprintf(stderr, "bench_appserver: %s\n", qPrintable(msg));
    std::exit(1);
}

class Db {
public:
    explicit Db(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + file);
        tsql::registerSqliteExtensions(m_db);
        sqlite3_busy_timeout(m_db, 60000);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    sqlite3 *handle() const { return m_db; }
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            die(QString::fromUtf8(err ? err : "?") + " in " + sql.left(200));
    }
    qint64 scalar(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(m_db)));
        const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
    // Steps the query and keeps every row as QVariants, as a direct reader of the database would.
    qsizetype readAll(const QString &sql, qint64 lo, qint64 hi)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_bind_int64(st, 1, lo);
        sqlite3_bind_int64(st, 2, hi);
        QList<QList<QVariant>> rows;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QList<QVariant> row;
            row.reserve(n);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.append(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.append(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: row.append(QVariant()); break;
                default:
                    row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                 sqlite3_column_bytes(st, c)));
                }
            }
            rows.append(std::move(row));
        }
        sqlite3_finalize(st);
        return rows.size();
    }

private:
    sqlite3 *m_db = nullptr;
};

// Doubles the applications until there are at least `rows` of them.
void growApplications(Db &db, qint64 rows)
{
    QStringList cols;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), "PRAGMA table_info(APPLICATIONS_V3)", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        if (name != u"REC_ID")
            cols.append(name);
    }
    sqlite3_finalize(st);
    const QString list = cols.join(u',');
    while (db.scalar("SELECT COUNT(*) FROM APPLICATIONS_V3") < rows) {
        const qint64 missing = rows - db.scalar("SELECT COUNT(*) FROM APPLICATIONS_V3");
        db.exec(QStringLiteral("INSERT INTO APPLICATIONS_V3 (%1) SELECT %1 FROM APPLICATIONS_V3 ORDER BY REC_ID LIMIT %2")
                    .arg(list).arg(missing));
    }
}

double percentile(QList<double> v, double p);

// Latencies of one kind of call: each client records a list then an insert per round, so
// the list calls sit at even places and the inserts at odd ones.
QList<double> ofKind(const QList<double> &all, int parity)
{
    QList<double> out;
    for (qsizetype i = parity; i < all.size(); i += 2)
        out.append(all[i]);
    return out;
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[i];
}

struct Server {
    QProcess proc;
    QUrl url;
};

// CPU seconds (user and system apart) and minor page faults of a process so far.
struct Usage {
    double userS = 0, sysS = 0, faults = 0;
    Usage operator-(const Usage &o) const { return {userS - o.userS, sysS - o.sysS, faults - o.faults}; }
    Usage &operator+=(const Usage &o) { userS += o.userS; sysS += o.sysS; faults += o.faults; return *this; }
    double cpuS() const { return userS + sysS; }
};
Usage serverUsage(const Server &s)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(s.proc.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // fields[0] is the state (field 3); minflt is field 10, utime and stime fields 14 and 15
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {double(fields.value(11).toLongLong()) / tick, double(fields.value(12).toLongLong()) / tick,
            double(fields.value(7).toLongLong())};
}
Usage ownUsage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6, double(u.ru_minflt)};
}

// The machine's processor ticks so far (all processors): idle (with waiting for the disk),
// stolen by the host, and all.
struct Ticks {
    double idle = 0, steal = 0, total = 0;
    Ticks operator-(const Ticks &o) const { return {idle - o.idle, steal - o.steal, total - o.total}; }
    Ticks &operator+=(const Ticks &o) { idle += o.idle; steal += o.steal; total += o.total; return *this; }
};
Ticks machineTicks()
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // "cpu  user nice system idle iowait irq softirq steal ..."
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    Ticks t;
    for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {
        const double v = fields[i].toDouble();
        t.total += v;
        if (i == 4 || i == 5)
            t.idle += v;
        if (i == 8)
            t.steal += v;
    }
    return t;
}

void startServer(Server &s, const QString &dataDir, int workers)
{
    const QString bin = qEnvironmentVariable("ZVK_BINARY_DIR", ZVK_BINARY_DIR) + "/appserver/server/zvk-appserver";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = test::freeLoopbackPort();
        s.proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s.proc.start(bin, {"--data", dataDir, "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--threads", "32",
                           "--log", "server.log", "--workers", QString::number(workers)});
        if (!s.proc.waitForStarted(10000))
            die("cannot start " + bin);
        s.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        ServerClient probe(s.url);
        for (int i = 0; i < 600 && s.proc.state() == QProcess::Running; ++i) {
            if (probe.isReachable(1000))
                return;
            s.proc.waitForFinished(100);
        }
        s.proc.kill();
        s.proc.waitForFinished();
    }
    die("the server did not start");
}

struct Latencies {
    QList<double> ms;
    // When each call ended, and the span in which every client was calling (from the last
    // client's first call to the first client's last answer), in ms on the phase's clock.
    QList<double> endsMs;
    double allBusyFromMs = 0, allBusyToMs = std::numeric_limits<double>::max();
    QElapsedTimer clock;
    QMutex mutex;
    void add(const QList<double> &more, const QList<double> &ends, double firstStartMs)
    {
        QMutexLocker lock(&mutex);
        ms += more;
        endsMs += ends;
        allBusyFromMs = std::max(allBusyFromMs, firstStartMs);
        if (!ends.isEmpty())
            allBusyToMs = std::min(allBusyToMs, ends.last());
    }
    // Calls per second while all clients were calling (start-up and the last stragglers left
    // out); 0 when that span is empty.
    double steadyRate() const
    {
        if (allBusyToMs <= allBusyFromMs)
            return 0;
        const auto n = std::count_if(endsMs.begin(), endsMs.end(),
                                     [&](double e) { return e > allBusyFromMs && e <= allBusyToMs; });
        return double(n) * 1000 / (allBusyToMs - allBusyFromMs);
    }
};

// One client's work: `rounds` times a 200-row list and a one-row insert, each call timed.
// With thinkMs > 0 the client pauses between calls, for a random time around thinkMs.
void clientWork(const QUrl &url, const schema::DemoUser &user, int client, int rounds, qint64 lo, Latencies &out,
                std::atomic<int> &failures, double thinkMs)
{
    ServerClient c(url, 300000);
    QList<double> mine, ends;
    double firstStartMs = -1;
    QRandomGenerator random(quint32(client) * 7919u + 1u);
    auto think = [&] {
        if (thinkMs > 0)
            QThread::usleep(quint64(thinkMs * (0.5 + random.generateDouble()) * 1000));
    };
    try {
        if (c.login(user.name, user.password).status != LoginResult::Ok)
            die("login failed");
        QElapsedTimer t;
        think();
        for (int r = 0; r < rounds; ++r) {
            const qint64 from = lo + (qint64(client) * 997 + r * 211) % 5000;
            t.start();
            if (firstStartMs < 0)
                firstStartMs = double(out.clock.nsecsElapsed()) / 1e6;
            const ResultSet rs = c.open("dspListFilteredData",
                                        "select P.*, U.USER_NAME from dbo.APPLICATIONS_V3 P (NOLOCK) inner join USERS U "
                                        "on P.OWNER = U.USER_ID where P.REC_ID between :LO and :HI",
                                        {makeParam("LO", from), makeParam("HI", from + 199)});
            mine.append(double(t.nsecsElapsed()) / 1e6);
            ends.append(double(out.clock.nsecsElapsed()) / 1e6);
            if (rs.rows.isEmpty())
                ++failures;
            think();
            t.start();
            c.execute("dspLog", "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, :ACTION_CODE, :DESCRIP)",
                      {makeParam("USER_ID", user.id), makeParam("ACTION_CODE", "BENCH"),
                       makeParam("DESCRIP", QStringLiteral("client %1 round %2").arg(client).arg(r))});
            mine.append(double(t.nsecsElapsed()) / 1e6);
            ends.append(double(out.clock.nsecsElapsed()) / 1e6);
            think();
        }
        c.logout();
    } catch (const ServerError &e) {
        std::fprintf(stderr, "client %d: %s\n", client, qPrintable(e.message()));
        ++failures;
    }
    out.add(mine, ends, firstStartMs);
}

QList<double> runClients(const QUrl &url, const schema::DemoUser &user, int clients, int rounds, qint64 lo,
                     std::atomic<int> &failures, int firstClient, double thinkMs = 0, double *steadyRate = nullptr)
{
    Latencies lat;
    lat.clock.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(QThread::create(clientWork, url, user, firstClient + i, rounds, lo, std::ref(lat),
                                             std::ref(failures), thinkMs));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    if (steadyRate)
        *steadyRate = lat.steadyRate();
    return lat.ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Each client thread stands for a workstation, which has a heap of its own.  glibc would
    // share at most 8 heaps per processor among the threads, so on a small machine the
    // clients would queue for each other's heap locks, which no real workstation does.
    mallopt(M_ARENA_MAX, 64);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int scale = option(args, "--scale", 2000);
    const int maxRows = option(args, "--rows", 100000);
    const int clients = option(args, "--clients", 20);
    const int rounds = option(args, "--rounds", 40);
    const int workers = option(args, "--workers", 0); // the server's own choice

    QTemporaryDir dir;
    QElapsedTimer setup;
    setup.start();
    const QList<schema::DemoUser> users = schema::generateDemoData(dir.path(), scale);
    const auto admin = std::find_if(users.begin(), users.end(), [](const schema::DemoUser &u) { return u.groupId == 1; });
    if (admin == users.end())
        die("no demo user of group 1");
    qint64 lo = 0;
    QList<qint64> bounds;
    QList<int> sizes{std::min(10000, maxRows)};
    if (maxRows > sizes.first())
        sizes.append(maxRows);
    {
        Db db(schema::databaseFile(dir.path(), schema::databaseNames().first()));
        growApplications(db, maxRows);
        db.exec("UPDATE APPLICATIONS_V3 SET OWNER = " + QString::number(admin->id) +
                " WHERE OWNER IS NULL OR OWNER NOT IN (SELECT USER_ID FROM USERS)");
        lo = db.scalar("SELECT MIN(REC_ID) FROM APPLICATIONS_V3");
        for (int n : sizes)
            bounds.append(db.scalar(QStringLiteral("SELECT REC_ID FROM APPLICATIONS_V3 ORDER BY REC_ID LIMIT 1 OFFSET %1").arg(n - 1)));
    }
    std::printf("setup: scale %d, %d applications, %.1f s\n", scale, maxRows, double(setup.elapsed()) / 1000);

    Server server;
    startServer(server, dir.path(), workers);
    ServerClient client(server.url, 600000);
    if (client.login(admin->name, admin->password).status != LoginResult::Ok)
        die("login failed");

    // Lists through the server against the same rows read directly.
    const QString listTsql = "select P.*, U.USER_NAME from dbo.APPLICATIONS_V3 P (NOLOCK) inner join USERS U "
                             "on P.OWNER = U.USER_ID where P.REC_ID between :LO and :HI";
    const QString listSqlite = "select P.*, U.USER_NAME from APPLICATIONS_V3 P inner join USERS U "
                               "on P.OWNER = U.USER_ID where P.REC_ID between ?1 and ?2";
    Db direct(schema::databaseFile(dir.path(), schema::databaseNames().first()));
    QList<QPair<QString, double>> figures; // printed again at the end as "NAME VALUE"
    for (int i = 0; i < sizes.size(); ++i) {
        double bestServer = 1e9, bestDirect = 1e9;
        qsizetype rowsServer = 0, rowsDirect = 0;
        for (int rep = 0; rep < 3; ++rep) {
            QElapsedTimer t;
            t.start();
            rowsDirect = direct.readAll(listSqlite, lo, bounds[i]);
            bestDirect = std::min(bestDirect, double(t.nsecsElapsed()) / 1e9);
            t.start();
            rowsServer = client.open("dspListFilteredData", listTsql, {makeParam("LO", lo), makeParam("HI", bounds[i])}).rows.size();
            bestServer = std::min(bestServer, double(t.nsecsElapsed()) / 1e9);
        }
        if (rowsServer != rowsDirect)
            die(QStringLiteral("row counts differ: server %1, direct %2").arg(rowsServer).arg(rowsDirect));
        std::printf("list_%dk_ratio %.2f   (%lld rows: server %.3f s, direct SQLite %.3f s%s)\n", sizes[i] / 1000,
                    bestServer / bestDirect, qint64(rowsServer), bestServer, bestDirect,
                    sizes[i] >= 100000 ? "; goal <= 2" : "");
        figures.append({QStringLiteral("list_%1k_ratio").arg(sizes[i] / 1000), bestServer / bestDirect});
    }

    // Concurrency: one client alone, then many at once, then many with pauses, with the same
    // calls.  The three phases run kReps times in turn and every figure pools all their calls,
    // so that a moment of noise on the shared machine weighs less in any of them.
    constexpr int kReps = 3;
    std::atomic<int> failures{0};
    QList<double> alone, many, paced, pausing;
    Usage aloneServer, aloneOwn, manyServer, manyOwn;
    Ticks manyTicks;
    double aloneWallMs = 0, wallS = 0;
    double thinkMs = 0;
    double manyRates = 0; // calls per second while all clients were calling, summed over the runs
    for (int rep = 0; rep < kReps; ++rep) {
        Usage server0 = serverUsage(server), own0 = ownUsage();
        QElapsedTimer aloneWall;
        aloneWall.start();
        alone += runClients(server.url, *admin, 1, rounds, lo, failures, 0);
        aloneWallMs += double(aloneWall.nsecsElapsed()) / 1e6;
        aloneServer += serverUsage(server) - server0;
        aloneOwn += ownUsage() - own0;

        server0 = serverUsage(server);
        own0 = ownUsage();
        const Ticks ticks0 = machineTicks();
        QElapsedTimer wall;
        wall.start();
        double rate = 0;
        many += runClients(server.url, *admin, clients, rounds, lo, failures, 1, 0, &rate);
        manyRates += rate;
        wallS += double(wall.elapsed()) / 1000;
        manyServer += serverUsage(server) - server0;
        manyOwn += ownUsage() - own0;
        manyTicks += machineTicks() - ticks0;

        // Paced: each client pauses so that all of them together ask for about half of what
        // one client alone gets done without pauses.
        const double meanAlone = std::accumulate(alone.begin(), alone.end(), 0.0) / double(qMax<qsizetype>(1, alone.size()));
        thinkMs = std::max(0.0, 2.0 * clients * meanAlone - meanAlone);
        paced += runClients(server.url, *admin, clients, rounds / 2, lo, failures, 1 + clients, thinkMs);
        // One client alone, pausing as each paced client does: nothing overlaps its calls.
        pausing += runClients(server.url, *admin, 1, rounds, lo, failures, 0, thinkMs);
    }
    const double perAlone = double(qMax<qsizetype>(1, alone.size())), perMany = double(qMax<qsizetype>(1, many.size()));
    // Where each side's processor time goes, per call: user and system time and page faults.
    auto usageLine = [](const char *who, const Usage &u, double calls) {
        std::printf("  %s: user %.3f ms, system %.3f ms, %.1f page faults per call\n", who, u.userS * 1000 / calls,
                    u.sysS * 1000 / calls, u.faults / calls);
    };
    std::printf("one client: %.2f ms per call, of which CPU %.2f ms in the server and %.2f ms in the client\n",
                aloneWallMs / perAlone, aloneServer.cpuS() * 1000 / perAlone, aloneOwn.cpuS() * 1000 / perAlone);
    usageLine("server", aloneServer, perAlone);
    usageLine("client", aloneOwn, perAlone);
    std::printf("%d clients: %.2f ms per call, of which CPU %.2f ms in the server and %.2f ms in the clients\n", clients,
                wallS * 1000 / perMany, manyServer.cpuS() * 1000 / perMany, manyOwn.cpuS() * 1000 / perMany);
    usageLine("server", manyServer, perMany);
    usageLine("clients", manyOwn, perMany);
    if (manyTicks.total > 0)
        std::printf("  processors meanwhile: %.0f%% idle, %.0f%% taken by the host\n", 100 * manyTicks.idle / manyTicks.total,
                    100 * manyTicks.steal / manyTicks.total);
    const double p50a = percentile(alone, 0.5), p99a = percentile(alone, 0.99);
    const double p50m = percentile(many, 0.5), p99m = percentile(many, 0.99);
    // Throughput while all the clients are calling: the start of the phase (threads, logins)
    // and its end (the last few clients finishing alone) are not 20 clients at once.
    const double throughput = (manyRates / kReps)
        / (double(alone.size()) / (std::accumulate(alone.begin(), alone.end(), 0.0) / 1000));
    std::printf("concurrent_p50_ratio %.2f   (%d clients %.1f ms, one client %.1f ms)\n", p50m / p50a, clients, p50m, p50a);
    std::printf("concurrent_p99_ratio %.2f   (%d clients %.1f ms, one client %.1f ms)\n", p99m / p99a, clients, p99m, p99a);
    std::printf("concurrent_throughput_ratio %.2f   (calls per second, %d clients / one client; goal >= 1.7)\n",
                throughput, clients);
    const double p99p = percentile(paced, 0.99);
    const double p50i = percentile(pausing, 0.5), p99i = percentile(pausing, 0.99);
    for (const auto &[label, set] : {std::pair{"one client", alone}, std::pair{"one client pausing", pausing},
                                     std::pair{"paced", paced}})
        std::printf("%s: list p50 %.1f p99 %.1f ms, insert p50 %.1f p99 %.1f ms\n", label,
                    percentile(ofKind(set, 0), 0.5), percentile(ofKind(set, 0), 0.99),
                    percentile(ofKind(set, 1), 0.5), percentile(ofKind(set, 1), 0.99));
    std::printf("concurrent_paced_p99_ratio %.2f   (%d paced clients p99 %.1f ms, pause %.0f ms, one client p50 %.1f ms; goal <= 3)\n",
                p99p / p50a, clients, p99p, thinkMs, p50a);
    std::printf("idle_penalty_ratio %.2f   (one client pausing %.0f ms between calls: p50 %.1f ms, p99 %.1f ms = %.2f x the "
                "p50 without pauses, %.1f ms)\n",
                p50i / p50a, thinkMs, p50i, p99i, p99i / p50a, p50a);

    const qint64 expected = qint64(kReps) * (2 * rounds + qint64(clients) * rounds + qint64(clients) * (rounds / 2));
    // Counted in the database file itself, beside the server.
    const qint64 found = direct.scalar("SELECT COUNT(*) FROM ORVEK2005_ADD_LOG WHERE ACTION_CODE = 'BENCH'");
    std::printf("writes_lost %lld   (expected %lld rows, found %lld; failed calls %d)\n", expected - found, expected, found,
                failures.load());
    client.logout();

    figures.append({QStringLiteral("concurrent_p50_ratio"), p50m / p50a});
    figures.append({QStringLiteral("concurrent_p99_ratio"), p99m / p99a});
    figures.append({QStringLiteral("concurrent_paced_p99_ratio"), p99p / p50a});
    figures.append({QStringLiteral("concurrent_throughput_ratio"), throughput});
    figures.append({QStringLiteral("writes_lost"), double(expected - found)});
    figures.append({QStringLiteral("idle_penalty_ratio"), p50i / p50a});
    for (const auto &[name, value] : figures)
        std::printf("%s %.2f\n", qPrintable(name), value);

    server.proc.terminate();
    server.proc.waitForFinished(30000);
    return (found == expected && failures == 0) ? 0 : 1;
}
