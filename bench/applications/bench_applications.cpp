// The applications subsystem at volume.  Every figure is a ratio to a baseline measured in the
// same run on the same machine:
//   score_import_ratio      a score import of N source rows through the server (ScoreImporter,
//                           rows sent as parameter sets, one log line per row) / a raw SQLite bulk
//                           insert of the same rows in one transaction (goal <= 3)
//   register_first_rows_ratio  opening the applications register on N applications until the
//                           grid has drawn its first rows (they show while the rest arrive) / the
//                           raw query stepped on SQLite (goal <= 0.1)
//   register_full_ratio     the same until every row is loaded and the grid painted / the raw query
//
// Options: --rows N (default 100000), --batch N (rows per parameter set, default the import's own).

#include "ClientDataSet.h"
#include "Engine.h"
#include "Schema.h"
#include "ScoreImport.h"
#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"
#include "utListApplicationV3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace zvk;
using namespace zvk::applications;

namespace {

// Looks up the flag in the argument list and returns the following argument as an int. If the flag
// is absent or is the last argument, it returns the fallback: "--rows 500" gives 500, and a
// trailing "--rows" gives the default. A non-numeric value gives 0 through toInt.
int option(const QStringList &args, const char *name, int fallback)
{
    const int i = args.indexOf(QString::fromLatin1(name));
    return (i >= 0 && i + 1 < args.size()) ? args[i + 1].toInt() : fallback;
}

// Writes the prefixed message to stderr and ends the process with status 1, so callers need no
// error path after calling it.
[[noreturn]] void die(const QString &msg)
{
    std::fprintf(stderr, "bench_applications: %s\n", qPrintable(msg));
    std::exit(1);
}

// Holds one SQLite connection, opened (and created if missing) on construction and closed on
// destruction. Every failure in its methods ends the process through die.
class Db {
public:
    explicit Db(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            die("cannot open " + file);
        // The raw baseline table declares COLLATE TSQL, which is not a built-in SQLite collation,
        // so the connection needs the extensions registered here before that table is created.
        tsql::registerSqliteExtensions(m_db);
        // A locked database makes calls wait up to 60 s instead of failing at once with
        // SQLITE_BUSY. This matters because the main database file is also open in the test
        // server.
        sqlite3_busy_timeout(m_db, 60000);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    // Runs one or more statements without a row callback; SQLite's error text becomes the exit
    // message.
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            die(QString::fromUtf8(err));
    }
    // Compiles a single statement; the caller owns the result and must finalize it.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return st;
    }
private:
    sqlite3 *m_db = nullptr;
};

// Builds the import source in memory. FID is 400000000000 + i as text (i = 5 gives
// "400000000005"), SCORE cycles through 1000..90999 by i % 90000, and every row has the same cut
// date.
outside::OutsideTable scoreSource(int rows)
{
    outside::OutsideTable t;
    t.columns = {Column{QStringLiteral("FID"), ValueType::Text}, Column{QStringLiteral("SCORE"), ValueType::Float},
                 Column{QStringLiteral("CUT DATE"), ValueType::Date}};
    t.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.rows.append({QStringLiteral("%1").arg(400000000000LL + i), 1000.0 + i % 90000, QDate(2024, 1, 31)});
    return t;
}

// Baseline for the import. The table is created before the timer starts, and only the work from
// BEGIN to COMMIT is timed. That work is one prepared insert, re-bound and re-run for each row.
// Returns milliseconds.
double rawBulkInsert(const QString &file, const outside::OutsideTable &src)
{
    Db db(file);
    db.exec(QStringLiteral("CREATE TABLE QUZO_SCORE (FID VARCHAR(12) COLLATE TSQL, SCORE FLOAT, CUT_DATE DATETIME)"));
    QElapsedTimer t;
    t.start();
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("DELETE FROM QUZO_SCORE"));
    sqlite3_stmt *st = db.prepare(QStringLiteral("INSERT INTO QUZO_SCORE (FID, SCORE, CUT_DATE) VALUES (?, ?, ?)"));
    for (const auto &r : src.rows) {
        const QByteArray fid = r[0].toString().toUtf8();
        const QByteArray date = dateToText(r[2].toDate()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local QByteArrays may go away
        // before the step.
        sqlite3_bind_text(st, 1, fid.constData(), int(fid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, r[1].toDouble());
        sqlite3_bind_text(st, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            die(QStringLiteral("raw insert failed"));
        // Reset lets the same compiled statement run again with the next row's bindings, which
        // overwrite these.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.exec(QStringLiteral("COMMIT"));
    // Nanoseconds divided by 1e6 keep sub-millisecond precision in the millisecond figure.
    return double(t.nsecsElapsed()) / 1e6;
}

// Baseline for the register. The timed span covers compiling, binding and stepping the join,
// filtered on dates from yesterday to tomorrow and on region -1 or the user's region. Every row is
// copied into QVariants. The region goes into the SQL text, while the dates are bound.
double rawRegisterQuery(const QString &file, int regionId)
{
    Db db(file);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = db.prepare(QStringLiteral(
        "SELECT P.*, U.USER_NAME FROM APPLICATIONS_V3 P INNER JOIN USERS U ON P.OWNER = U.USER_ID "
        "WHERE P.REC_DATE BETWEEN ? AND ? AND P.REGION_ID IN (-1, %1)").arg(regionId));
    const QByteArray from = dateToText(QDate::currentDate().addDays(-1)).toUtf8();
    const QByteArray to = dateToText(QDate::currentDate().addDays(1)).toUtf8();
    sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
    QList<QList<QVariant>> rows;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QList<QVariant> row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row.append(QVariant::fromValue<qint64>(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: row.append(sqlite3_column_double(st, c)); break;
            case SQLITE_NULL: row.append(QVariant()); break;
            // Text and any other storage class both land here and are read as UTF-8 text.
            default: row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)))); break;
            }
        }
        rows.append(row);
    }
    sqlite3_finalize(st);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Printed after the timer was read, so the output stays outside the measurement. The count can
    // be checked against the register's RecordCount printed later.
    std::printf("register_rows %lld\n", qint64(rows.size()));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, so the grid can be created and grabbed without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = option(args, "--rows", 100000);
    const int batch = option(args, "--batch", kRowsPerSet);

    test::TestServer server(true);
    if (!server.isRunning())
        die(server.errorText());
    // A returned id of 0 means no demo user had a region in 1..13.
    const test::DemoUserInfo user = server.demoUser([](const test::DemoUserInfo &u) { return u.region > 0 && u.region <= 13; });
    if (user.id == 0)
        die(QStringLiteral("no demo user with a region"));
    // Logs in through the shared connection and installs the session globally before the importer
    // or the register form is created, since both run as this user.
    ServerConnection::instance().setBaseUrl(server.url());
    const LoginResult login = ServerConnection::instance().client().login(user.name, user.password);
    if (login.status != LoginResult::Ok)
        die(QStringLiteral("login failed"));
    TSessionInfo s;
    s.fillFromUserRow(login.user);
    s.computeDerivedFlags();
    setSession(s);

    // ---- score import ----------------------------------------------------------------------
    const outside::OutsideTable src = scoreSource(rows);
    QTemporaryDir tmp;
    const double rawMs = rawBulkInsert(tmp.filePath(QStringLiteral("raw.sqlite")), src);
    ServerClient &client = ServerConnection::instance().client();
    // The first runner sends a single statement and the second a parameter set, both as dspExec
    // through the logged-in client. `batch` sets how many rows each set carries.
    ScoreImporter importer([&](const QString &text, const ParamList &params) {
        client.execute(QStringLiteral("dspExec"), text, params);
    }, [&](const QString &text, const ParamSet &set) {
        client.executeSet(QStringLiteral("dspExec"), text, set);
    }, batch);
    QStringList log;
    log.reserve(rows + 16);
    // The log lambda appends to a pre-sized list, so building each row's log line counts in the
    // timing without list regrowth.
    importer.log = [&](const QString &line) { log.append(line); };
    // A one-column copy holding only the FID values, for the step that needs no procedure.
    outside::OutsideTable fids;
    fids.columns = {src.columns[0]};
    fids.rows.reserve(src.rows.size());
    for (const auto &r : src.rows)
        fids.rows.append({r[0]});
    QElapsedTimer t;
    t.start();
    // a one-column list (a step without a procedure)
    importer.run(scoreStep(QStringLiteral("btControl")), &fids);
    const double fidMs = double(t.nsecsElapsed()) / 1e6;
    // Clearing between runs starts each run with an empty log of the same capacity.
    log.clear();
    t.restart();
    importer.run(scoreStep(QStringLiteral("btRecalculateMain")), &src);
    const double importMs = double(t.nsecsElapsed()) / 1e6;
    // the client's own share: the same import with a runner that sends nothing
    ScoreImporter dry([](const QString &, const ParamList &) {}, [](const QString &, const ParamSet &) {}, batch);
    dry.log = importer.log;
    log.clear();
    t.restart();
    dry.run(scoreStep(QStringLiteral("btRecalculateMain")), &src);
    const double dryMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("score_rows %d batch %d\n", rows, batch);
    std::printf("score_client_share_ratio %.2f (statement and log building, no server)\n", dryMs / rawMs);
    std::printf("score_raw_ms %.1f\n", rawMs);
    std::printf("score_import_ms %.1f (one-column list %.1f)\n", importMs, fidMs);
    std::printf("score_import_ratio %.2f (goal <= 3)\n", importMs / rawMs);

    // ---- register on N applications ------------------------------------------------------------
    const QString mainFile = schema::databaseFile(server.dataDir(), QStringLiteral("ORVEK2005"));
    {
        // Seeds the server's main database file directly, in one transaction. Region and owner
        // come from the logged-in user. Every seventh row gets REC_STATE 100 and the rest 0, so
        // 100000 rows give 14286 rows with 100.
        Db db(mainFile);
        db.exec(QStringLiteral("BEGIN"));
        sqlite3_stmt *st = db.prepare(QStringLiteral(
            "INSERT INTO APPLICATIONS_V3 (ROW_VERSION, REC_STATE, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, "
            "FIRST_NAME, LAST_NAME, BIRTH_DATE, PID, FAMILY_MEMBER, COMMUNICATION_TYPE, OWNER) "
            "VALUES (0, ?, 0, ?, ?, ?, 'ნინო', 'ბერიძე', '1978-11-02', '01001000002', 1, 1, ?)"));
        const QByteArray doc = dateToText(QDate::currentDate()).toUtf8();
        for (int i = 0; i < rows; ++i) {
            const QByteArray fid = QStringLiteral("%1").arg(500000000000LL + i).toUtf8();
            sqlite3_bind_int(st, 1, i % 7 == 0 ? 100 : 0);
            sqlite3_bind_text(st, 2, fid.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, doc.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, user.region);
            sqlite3_bind_int(st, 5, user.id);
            if (sqlite3_step(st) != SQLITE_DONE)
                die(QStringLiteral("seeding applications failed"));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        db.exec(QStringLiteral("COMMIT"));
    }
    const double rawQueryMs = rawRegisterQuery(mainFile, user.region);

    TfrListApplicationV3 list;
    list.resize(1200, 800);
    // A value of -1 means not yet drawn. If firstRowsArrived never fires, it stays -1 and the
    // first-rows ratio prints negative.
    double firstMs = -1;
    QElapsedTimer w;
    // The first rows are offered to the grid while the rest still arrive: timed once drawn.
    QObject::connect(list.cdsListFilteredData, &ClientDataSet::firstRowsArrived, [&] {
        if (firstMs < 0) {
            list.dbgListFilteredData()->viewport()->grab(); // the first rows drawn
            firstMs = double(w.nsecsElapsed()) / 1e6;
        }
    });
    // The timer starts only after the connection is made, so the setup of the signal is not timed.
    w.start();
    list.FormCreate();
    // Grabbing the whole form forces a full paint after FormCreate returns, so fullMs covers
    // loading and drawing.
    list.grab();
    const double fullMs = double(w.nsecsElapsed()) / 1e6;
    std::printf("register_raw_ms %.1f\n", rawQueryMs);
    // RecordCount is compared by eye with the register_rows line printed by the raw query.
    std::printf("register_first_ms %.1f full_ms %.1f rows %d\n", firstMs, fullMs, list.cdsListFilteredData->RecordCount());
    std::printf("register_first_rows_ratio %.2f (goal <= 0.1)\n", firstMs / rawQueryMs);
    std::printf("register_full_ratio %.2f (goal <= 2)\n", fullMs / rawQueryMs);
    // Repeats the three ratios as bare "name value" lines at the end of the output.
    std::printf("score_import_ratio %.2f\n", importMs / rawMs);
    std::printf("register_first_rows_ratio %.2f\n", firstMs / rawQueryMs);
    std::printf("register_full_ratio %.2f\n", fullMs / rawQueryMs);
    return 0;
}
