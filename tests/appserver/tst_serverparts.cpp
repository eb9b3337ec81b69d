// The server's pure parts: marker rewriting for ODBC, result-set encoding, column naming,
// sessions, the call gate, group syncs, the connection pool and the command line.

#include "Backend.h"
#include "CallGate.h"
#include "GroupSync.h"
#include "NamedMarkers.h"
#include "Protocol.h"
#include "ResultEncoder.h"
#include "ServerOptions.h"
#include "Sessions.h"

#include <QCborValue>
#include <QtTest>
#include <thread>

using namespace zvk;
using namespace zvk::server;

// Test cases for the server's parts, run by QtTest in the order declared; each slot ending in
// _data feeds rows to the test slot of the same name, which runs once per row.
class TestServerParts : public QObject {
    Q_OBJECT
private slots:
    void positionalMarkers_data();
    void positionalMarkers();
    void bindInOrderRepeatsAndRejectsMissing();
    void encoderMatchesProtocol();
    void uniqueColumnNames_data();
    void uniqueColumnNames();
    void sessionsExpireWhenIdle();
    void tokensAreRandomAndLong();
    void callGateTakesTurnsInArrivalOrder();
    void writersTakeTurnsInArrivalOrder();
    void commitsWaitingForASyncShareTheNext();
    void callGateLetsQueuedCallsPastALongCall();
    void callGateLetsQueuedCallsPastACallThatSteppedAside();
    void poolKeepsItsConnectionsWhenLeasesMove();
    void options_data();
    void options();
    void optionsFromConfigFile();
};

// Rows pin down the rewriting rule: each :name marker outside quoted literals, bracket names,
// double-quoted names and comments becomes ?, and its name is listed in order of appearance,
// repeats included; bracketed names keep their brackets in the list.
void TestServerParts::positionalMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << "select * from APPLICATIONS_V3 where REC_ID=:REC_ID"
                           << "select * from APPLICATIONS_V3 where REC_ID=?" << QStringList{"REC_ID"};
    QTest::newRow("repeated name binds again")
        << "SELECT FID FROM A where FID=:FID union SELECT FID FROM B where FID=:FID"
        << "SELECT FID FROM A where FID=? union SELECT FID FROM B where FID=?" << QStringList{"FID", "FID"};
    QTest::newRow("bracketed names")
        << "INSERT INTO [QUZO_SCORE]([FID], [SCORE],[CUT_DATE]) VALUES(:[FID],:[SCORE],:[CUT_DATE])"
        << "INSERT INTO [QUZO_SCORE]([FID], [SCORE],[CUT_DATE]) VALUES(?,?,?)"
        << QStringList{"[FID]", "[SCORE]", "[CUT_DATE]"};
    QTest::newRow("bracketed name with blank and hash")
        << "VALUES(:[reg#],:[kiTxvis_#])" << "VALUES(?,?)" << QStringList{"[reg#]", "[kiTxvis_#]"};
    QTest::newRow("exec list") << "exec [dbo].[PR_ADD_FIDS_FOR_DELETE_ALL] :rec_id, :fid, :COMMENT"
                               << "exec [dbo].[PR_ADD_FIDS_FOR_DELETE_ALL] ?, ?, ?"
                               << QStringList{"rec_id", "fid", "COMMENT"};
    QTest::newRow("colon inside a literal") << "select * from T where X = '10:30' and Y=:Y"
                                            << "select * from T where X = '10:30' and Y=?" << QStringList{"Y"};
    // A doubled quote stays inside the literal, so the ':NOT' after it is still text and only :A
    // counts.
    QTest::newRow("doubled quote inside a literal") << "select N'it''s :NOT' + :A" << "select N'it''s :NOT' + ?"
                                                    << QStringList{"A"};
    QTest::newRow("colon inside a bracket name") << "select [a:b] from T where C=:C" << "select [a:b] from T where C=?"
                                                 << QStringList{"C"};
    // A colon inside a double-quoted name is not a marker, so the name list stays empty.
    QTest::newRow("double-quoted name") << "select \"x:y\" from T" << "select \"x:y\" from T" << QStringList{};
    QTest::newRow("line comment") << "select 1 -- :NOT here\nwhere A=:A" << "select 1 -- :NOT here\nwhere A=?"
                                  << QStringList{"A"};
    QTest::newRow("nested block comment") << "select /* a /* :NOT */ :NOT2 */ :A" << "select /* a /* :NOT */ :NOT2 */ ?"
                                          << QStringList{"A"};
    // Two colons in a row are not a marker and are left as they are.
    QTest::newRow("double colon kept") << "select a::b, :A" << "select a::b, ?" << QStringList{"A"};
    QTest::newRow("lone colon kept") << "select ': ' + x :" << "select ': ' + x :" << QStringList{};
    // When a literal is never closed, everything after its opening quote counts as literal, so :A
    // is not rewritten.
    QTest::newRow("unterminated literal") << "select ':A" << "select ':A" << QStringList{};
    QTest::newRow("Georgian text untouched") << QString::fromUtf8("select N'გარდაცვალება:' , :PID")
                                             << QString::fromUtf8("select N'გარდაცვალება:' , ?") << QStringList{"PID"};
}

// Both the rewritten text and the name list are compared, because bindInOrder later consumes the
// names in exactly this order.
void TestServerParts::positionalMarkers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    const PositionalText p = toPositionalMarkers(text);
    QCOMPARE(p.text, expected);
    QCOMPARE(p.names, names);
}

// bindInOrder matches marker names to parameters without regard to case ("FID" finds "fid",
// "[cut_date]" finds "[CUT_DATE]"). It gives one value per marker, so a repeated marker repeats
// its value.
void TestServerParts::bindInOrderRepeatsAndRejectsMissing()
{
    const ParamList params{makeParam("fid", QString("000000000001")), makeParam("[CUT_DATE]", QDate(2019, 3, 17))};
    // Three markers from two parameters: FID is bound twice, at positions 0 and 2.
    const ParamList bound = bindInOrder({"FID", "[cut_date]", "FID"}, params);
    QCOMPARE(bound.size(), 3);
    QCOMPARE(bound[0].value.toString(), QString("000000000001"));
    QCOMPARE(bound[1].value.toDate(), QDate(2019, 3, 17));
    QCOMPARE(bound[2].value.toString(), QString("000000000001"));
    // A marker with no parameter must throw std::invalid_argument, and the message must name the
    // missing marker.
    try {
        bindInOrder({"FID", "PID"}, params);
        QFAIL("a marker without a value must be rejected");
    } catch (const std::invalid_argument &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("PID"));
    }
}

// The streaming encoder must produce the same CBOR bytes as building the protocol value and
// serialising it. The rows cover nulls in every column, negative, zero and extreme values, and
// non-Latin text.
void TestServerParts::encoderMatchesProtocol()
{
    ResultSet rs;
    rs.columns = {{"REC_ID", ValueType::Int}, {"SCORE", ValueType::Float}, {"NAME", ValueType::Text},
                  {"DOC_DATE", ValueType::Date}, {"OP_DATE", ValueType::DateTime}, {"DATA", ValueType::Bytes},
                  {"FLAG", ValueType::Int}};
    // A bool true sits in an Int column; after the round trip it is read back as 1.
    rs.rows.append({qint64(1), 57000.5, QString::fromUtf8("ÀÁÂ ანა"), QDate(2019, 3, 17),
                    QDateTime(QDate(2019, 3, 17), QTime(13, 5, 7, 123)), QByteArray("\x00\x01", 2), true});
    rs.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 7});
    // -9007199254740993 is one beyond -2^53, outside the range a double holds exactly, so both
    // encoders must agree on it as an integer.
    rs.rows.append({qint64(-9007199254740993LL), -0.25, QString(), QDate(1900, 1, 1),
                    QDateTime(QDate(2006, 7, 1), QTime(0, 0)), QByteArray(), int(3)});
    // The 300-byte array is longer than 255, so its CBOR length needs a two-byte header. The row
    // also uses a one-space string, the last day of year 9999 and a time in year 1.
    rs.rows.append({qint64(0), 0.0, QString(" "), QDate(9999, 12, 31),
                    QDateTime(QDate(1, 1, 2), QTime(23, 59, 59, 999)), QByteArray(300, 'x'), false});

    const QByteArray streamed = encodeResultSet(rs);
    const QByteArray reference = protocol::encodeResultSet(rs).toCborValue().toCbor();
    // Hex is compared so that a mismatch shows readable bytes.
    QCOMPARE(streamed.toHex(), reference.toHex());

    // Decoding the streamed bytes shows they are valid CBOR that the protocol side reads back,
    // with nulls kept as invalid QVariants.
    const ResultSet back = protocol::decodeResultSet(QCborValue::fromCbor(streamed));
    QCOMPARE(back.rows.size(), 4);
    QCOMPARE(back.rows[0][6].toLongLong(), 1LL); // bool travels as 0/1
    QCOMPARE(back.rows[1][0], QVariant());

    // An empty result set still encodes to something that decodes, with zero columns.
    QCOMPARE(protocol::decodeResultSet(QCborValue::fromCbor(encodeResultSet(ResultSet()))).columns.size(), 0);
}

// Duplicate names are found without regard to case and get _1, _2 … in order of appearance,
// keeping their own case. A suffix already in use is skipped: in X, X_1, X the second X becomes
// X_2.
void TestServerParts::uniqueColumnNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("distinct") << QStringList{"A", "B"} << QStringList{"A", "B"};
    QTest::newRow("two and three") << QStringList{"REC_ID", "FID", "REC_ID", "rec_id"}
                                   << QStringList{"REC_ID", "FID", "REC_ID_1", "rec_id_2"};
    QTest::newRow("suffix already taken") << QStringList{"X", "X_1", "X"} << QStringList{"X", "X_1", "X_2"};
}

void TestServerParts::uniqueColumnNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QList<Column> cols;
    for (const QString &n : names)
        cols.append({n, ValueType::Text});
    makeColumnNamesUnique(cols);
    QStringList got;
    for (const Column &c : cols)
        got.append(c.name);
    QCOMPARE(got, expected);
}

// The clock is injected as a function returning milliseconds, so the test moves time by changing
// now; 60000 is the idle limit.
void TestServerParts::sessionsExpireWhenIdle()
{
    qint64 now = 1000;
    SessionStore store(60000, [&now] { return now; });
    const QString a = store.create({91, "ADMIN"});
    const QString b = store.create({268, "USER2"});
    QVERIFY(a != b);

    // 59000 ms after creation is under the 60000 limit; touching a also restarts its idle time.
    now += 59000;
    QVERIFY(store.touch(a)); // use keeps a session alive
    // now is 119000: a was last used 59000 ms ago and lives, while b has been idle 118000 ms and
    // is gone. touch returns the session's data, here userId 91.
    now += 59000;
    QCOMPARE(store.touch(a)->userId, 91);
    QVERIFY(!store.touch(b)); // idle for 118 s: gone

    // A removed token, an empty token and an unknown token all give nothing.
    store.remove(a);
    QVERIFY(!store.touch(a));
    QVERIFY(!store.touch(QString()));
    QVERIFY(!store.touch("not-a-token"));
}

// Fifty tokens in a row must each be 64 characters long and none may repeat.
void TestServerParts::tokensAreRandomAndLong()
{
    SessionStore store(60000);
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString t = store.create({1, "U"});
        QCOMPARE(t.size(), 64); // 32 random bytes as hex
        QVERIFY(!seen.contains(t));
        seen.insert(t);
    }
}

// The second argument is the long-call limit in milliseconds; one hour here, so it never takes
// effect. A Slot gives its place back when destroyed, and std::optional lets the test choose that
// moment with reset().
void TestServerParts::callGateTakesTurnsInArrivalOrder()
{
    // Two slots: a third call waits until one is given back.
    CallGate pair(2, 3600 * 1000);
    std::optional<CallGate::Slot> a(pair.enter());
    CallGate::Slot b = pair.enter();
    QCOMPARE(pair.busy(), 2);
    // The third call blocks in enter() until a is reset; until then waiting() counts it.
    std::thread third([&] { CallGate::Slot c = pair.enter(); });
    // QTRY_COMPARE polls until the thread has actually queued, up to its default timeout.
    QTRY_COMPARE(pair.waiting(), 1);
    a.reset();
    third.join();
    QCOMPARE(pair.waiting(), 0);

    // One slot: three calls that arrive one after the other go through in that order.
    CallGate gate(1, 3600 * 1000);
    std::optional<CallGate::Slot> held(gate.enter());
    std::mutex m;
    QList<int> order;
    std::vector<std::thread> callers;
    // Each caller is started only after the previous one is seen waiting, which fixes the arrival
    // order as 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&, i] {
            CallGate::Slot s = gate.enter();
            std::lock_guard lock(m);
            order.append(i);
        });
        QTRY_COMPARE(gate.waiting(), i + 1);
    }
    // Releasing the held slot lets the callers through one at a time, each giving the slot back
    // when its Slot leaves scope.
    held.reset();
    for (auto &t : callers)
        t.join();
    QCOMPARE(order, (QList<int>{0, 1, 2}));
    QCOMPARE(gate.busy(), 0);
}

// FifoMutex has lock() and unlock(), so std::lock_guard works with it, and waiting() counts queued
// threads.
void TestServerParts::writersTakeTurnsInArrivalOrder()
{
    // Three writers queue behind the one holding the turn; that one gives it back and asks
    // again at once: it comes after the three, in their order (a plain mutex may hand the
    // turn straight back to it, again and again).
    FifoMutex turn;
    turn.lock();
    std::mutex m;
    QList<int> order;
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&, i] {
            std::lock_guard held(turn);
            std::lock_guard lock(m);
            order.append(i);
        });
        QTRY_COMPARE(turn.waiting(), i + 1);
    }
    // Unlocking and locking again at once puts the main thread at the back of the queue, behind
    // the three writers, so 99 is appended last.
    turn.unlock();
    turn.lock();
    {
        std::lock_guard lock(m);
        order.append(99);
    }
    turn.unlock();
    for (auto &t : writers)
        t.join();
    QCOMPARE(order, (QList<int>{0, 1, 2, 99}));
    QCOMPARE(turn.waiting(), 0);
}

// The callback syncs one path and returns success. sync() returns 0 or the errno of a failure in
// its round, which is why errno is set to EIO on every call.
void TestServerParts::commitsWaitingForASyncShareTheNext()
{
    // The first caller's sync is held on the disk; two more callers ask meanwhile.  They share
    // one round after it (each file synced once), and a failed sync is reported to the
    // callers of its round only.
    std::mutex m;
    std::condition_variable cv;
    bool diskFree = false;
    std::atomic<bool> firstOnDisk = false;
    QList<QStringList> rounds{{}};
    // The callback records each path into the current round and opens a new round after "first"
    // and after "c", the last path of the shared round. "b", wanted by two callers, appears only
    // once.
    GroupSync sync([&](const QString &path) {
        std::unique_lock lock(m);
        if (path == u"first") {
            firstOnDisk = true;
            // Only "first" blocks here until diskFree is set, so the later calls pile up behind
            // it.
            cv.wait(lock, [&] { return diskFree; });
        }
        rounds.last().append(path);
        if (path == u"first" || path == u"c")
            rounds.append(QStringList());
        errno = EIO;
        return path != u"bad";
    });
    std::atomic<int> first = -1, second = -1, third = -1, fourth = -1;
    // a blocks inside the callback; b and then c queue behind it, checked through waiting() as 1
    // and then 2.
    std::thread a([&] { first = sync.sync({"first"}); });
    QTRY_VERIFY(firstOnDisk.load());
    std::thread b([&] { second = sync.sync({"b", "bad"}); });
    QTRY_COMPARE(sync.waiting(), 1);
    std::thread c([&] { third = sync.sync({"c", "b"}); });
    QTRY_COMPARE(sync.waiting(), 2);
    {
        std::lock_guard lock(m);
        diskFree = true;
    }
    cv.notify_all();
    a.join();
    b.join();
    c.join();
    // The fourth call comes after the others have finished, so it runs a round of its own; the
    // round opened after "c" stays empty.
    fourth = sync.sync({"c"});
    QCOMPARE(rounds, (QList<QStringList>{{"first"}, {"b", "bad", "c"}, {"c"}, {}}));
    QCOMPARE(first.load(), 0);
    // b and c share the round that contains "bad", so both get EIO, even though c did not ask for
    // "bad"; a's earlier round is unaffected.
    QCOMPARE(second.load(), EIO);
    QCOMPARE(third.load(), EIO);
    QCOMPARE(fourth.load(), 0);
    // An empty list of paths gives 0.
    QCOMPARE(sync.sync({}), 0);
}

// A 20 ms long-call limit. longCall keeps the only slot until the function ends, so waiter.join()
// can return only if the waiting call is let through once the holder has run past the limit.
void TestServerParts::callGateLetsQueuedCallsPastALongCall()
{
    // One slot, held by a call that never ends within the test: once it has run longer than
    // the long-call limit, the waiting call goes ahead without the slot being given back.
    CallGate gate(1, 20);
    CallGate::Slot longCall = gate.enter();
    std::atomic<bool> entered = false;
    std::thread waiter([&] {
        CallGate::Slot s = gate.enter();
        entered = true;
    });
    waiter.join();
    QVERIFY(entered);
    QCOMPARE(gate.waiting(), 0);
}

// stepAside() is static and acts on the calling thread's slot; a thread that steps aside keeps its
// Slot object but stops counting as busy.
void TestServerParts::callGateLetsQueuedCallsPastACallThatSteppedAside()
{
    CallGate gate(1, 3600 * 1000);
    CallGate::stepAside(); // no slot on this thread: nothing happens
    std::mutex m;
    std::condition_variable cv;
    bool asideDone = false, finish = false;
    // The writer keeps its Slot until finish is set, so the main thread's enter() below happens
    // while that Slot still exists.
    std::thread writer([&] {
        CallGate::Slot s = gate.enter();
        CallGate::stepAside(); // about to wait for another writer
        std::unique_lock lock(m);
        asideDone = true;
        cv.notify_all();
        cv.wait(lock, [&] { return finish; });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return asideDone; });
    }
    // The writer's slot no longer counts as busy after it stepped aside.
    QCOMPARE(gate.busy(), 0);
    CallGate::Slot next = gate.enter(); // does not wait for the writer's slot
    QCOMPARE(gate.busy(), 1);
    {
        std::lock_guard lock(m);
        finish = true;
    }
    cv.notify_all();
    writer.join();
}

namespace {
// A backend whose connections count how many of them exist.
struct CountingBackend : Backend {
    // Each connection adds itself to the shared live counter when built and takes itself off when
    // destroyed, so live is the number of connections in existence. Both calls return an empty
    // result.
    struct Conn : Connection {
        explicit Conn(std::atomic<int> &live) : m_live(live) { ++m_live; }
        ~Conn() override { --m_live; }
        CallResult run(const QString &, const ParamList &) override { return {}; }
        CallResult runSet(const QString &, const ParamSet &, const ParamList &) override { return {}; }
        std::atomic<int> &m_live;
    };
    QString name() const override { return QStringLiteral("counting"); }
    // opened counts every connect() call, including connections destroyed later.
    std::unique_ptr<Connection> connect() override
    {
        ++opened;
        return std::make_unique<Conn>(live);
    }
    // Atomic, since the counters are shared through references held by every connection.
    std::atomic<int> live{0}, opened{0};
};
} // namespace

// prefill(2) opens two connections up front.
void TestServerParts::poolKeepsItsConnectionsWhenLeasesMove()
{
    auto backend = std::make_shared<CountingBackend>();
    ConnectionPool pool(backend, 4);
    pool.prefill(2);
    QCOMPARE(backend->opened.load(), 2);
    // A lease moved into its holder (as an open answer keeps it) and given back, many times:
    // the pool reuses its two connections and opens no more.
    for (int i = 0; i < 100; ++i) {
        std::optional<ConnectionPool::Lease> held;
        held.emplace(pool.acquire());
        // The lease is moved out and the moved-from one destroyed; the pool must neither lose the
        // connection nor take it back twice, so openCount stays 2 on every pass.
        ConnectionPool::Lease moved(std::move(*held));
        held.reset();
        QCOMPARE(pool.openCount(), 2);
    }
    // Prefilling to two again opens nothing, since two are already open.
    pool.prefill(2);
    QCOMPARE(backend->opened.load(), 2);
    QCOMPARE(backend->live.load(), 2);
    // A discarded connection is counted as closed, and the next borrower gets a new one.
    {
        // discard() makes the lease drop its connection instead of returning it, so the live count
        // and openCount both fall to 1.
        ConnectionPool::Lease a = pool.acquire();
        a.discard();
    }
    QCOMPARE(pool.openCount(), 1);
    QCOMPARE(backend->live.load(), 1);
}

void TestServerParts::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("defaults") << QStringList{} << true << "127.0.0.1" << 211;
    QTest::newRow("demo") << QStringList{"--data", "/tmp/x", "--listen", "127.0.0.1:8211", "--demo", "--scale", "50"}
                          << true << "127.0.0.1" << 8211;
    QTest::newRow("equals form") << QStringList{"--listen=0.0.0.0:9000"} << true << "0.0.0.0" << 9000;
    // Brackets around an IPv6 address are stripped from the host.
    QTest::newRow("ipv6") << QStringList{"--listen", "[::1]:8211"} << true << "::1" << 8211;
    // 99999 is above the largest TCP port, 65535.
    QTest::newRow("bad port") << QStringList{"--listen", "127.0.0.1:99999"} << false << "" << 0;
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << false << "" << 0;
    QTest::newRow("cert without key") << QStringList{"--tls-cert", "c.pem"} << false << "" << 0;
    QTest::newRow("odbc without connection") << QStringList{"--backend", "odbc"} << false << "" << 0;
    QTest::newRow("unknown backend") << QStringList{"--backend", "mysql"} << false << "" << 0;
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << "" << 0;
    QTest::newRow("missing value") << QStringList{"--data"} << false << "" << 0;
    QTest::newRow("zero threads") << QStringList{"--threads", "0"} << false << "" << 0;
}

void TestServerParts::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    // ZVK_ODBC is cleared so the environment cannot supply an ODBC connection and make the "odbc
    // without connection" row succeed.
    qunsetenv("ZVK_ODBC");
    const ParsedOptions p = parseServerOptions(args);
    // Success means an empty error string.
    QCOMPARE(p.error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(p.options.host, host);
        QCOMPARE(p.options.port, port);
    }
}

// Options can come from an INI file named by --config. The quoted value keeps its = and ;
// characters, and the quotes are stripped.
void TestServerParts::optionsFromConfigFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("server.ini");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nlisten=127.0.0.1:9100\nthreads=4\nbackend=odbc\n"
                "odbc=\"DRIVER=FreeTDS;SERVER=db;UID=zvk;PWD=secret\"\n");
    }
    qunsetenv("ZVK_ODBC");
    ParsedOptions p = parseServerOptions({"--config", ini});
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QCOMPARE(p.options.port, 9100);
    QCOMPARE(p.options.threads, 4);
    QCOMPARE(p.options.backend, QString("odbc"));
    QCOMPARE(p.options.odbcConnection, QString("DRIVER=FreeTDS;SERVER=db;UID=zvk;PWD=secret"));

    // The command line wins over the file.
    p = parseServerOptions({"--config", ini, "--threads", "8"});
    QCOMPARE(p.options.threads, 8);

    // A config file that does not exist is an error.
    QVERIFY(!parseServerOptions({"--config", dir.filePath("missing.ini")}).error.isEmpty());

    // The connection's password: a settings file only the server's account (and its group)
    // reads is quiet; one every user reads, or the password on the command line, is warned
    // about, without the password in the warning.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QVERIFY(parseServerOptions({"--config", ini}).warnings.isEmpty());
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QStringList fileWarnings = parseServerOptions({"--config", ini}).warnings;
    QCOMPARE(fileWarnings.size(), 1);
    QVERIFY(fileWarnings.first().contains("every user"));
    // A connection string with a password on the command line gives one warning that does not
    // contain the password itself; one without a PWD part gives none.
    const QStringList argWarnings = parseServerOptions({"--backend", "odbc", "--odbc", "DSN=X;UID=zvk;PWD=secret"}).warnings;
    QCOMPARE(argWarnings.size(), 1);
    QVERIFY(!argWarnings.first().contains("secret"));
    QVERIFY(parseServerOptions({"--backend", "odbc", "--odbc", "DSN=X"}).warnings.isEmpty());
}

// A main function that runs the tests without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerParts)
#include "tst_serverparts.moc"
