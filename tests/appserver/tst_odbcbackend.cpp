// The ODBC backend against Debian's SQLite ODBC driver (libsqliteodbc): named markers become
// bound '?' parameters, values and column types come back typed, each call is one transaction.
// SQL Server itself is not available here; the driver stands in for it.

#include "OdbcBackend.h"

#include <QtTest>

using namespace zvk;
using namespace zvk::server;

class TestOdbcBackend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typedRoundTrip();
    void repeatedAndBracketedMarkers();
    void missingParameterIsAnError();
    void failedCallLeavesNothing();
    void parameterSetsAreArrayBound();
    void parameterSetFailingRowLeavesNothing();
    void parameterSetsStayUnderTheParameterLimit();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OdbcBackend> m_backend;
    std::unique_ptr<Connection> m_conn;
};

void TestOdbcBackend::initTestCase()
{
    m_backend = std::make_unique<OdbcBackend>("Driver=SQLite3;Database=" + m_dir.filePath("odbc.db"));
    try {
        m_conn = m_backend->connect();
    } catch (const DatabaseError &e) {
        QSKIP(qPrintable(QStringLiteral("the SQLite ODBC driver is not available: %1").arg(QString::fromUtf8(e.what()))));
    }
    m_conn->run("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(50), D TIMESTAMP, F DOUBLE, N INTEGER)", {});
}

void TestOdbcBackend::typedRoundTrip()
{
    const QDateTime when(QDate(2019, 3, 17), QTime(10, 20, 30, 450));
    const CallResult ins = m_conn->run("INSERT INTO T (NAME, D, F, N) VALUES (:NAME, :D, :F, :N)",
                                       {makeParam("NAME", QString::fromUtf8("ნინო 'ÀÁ'")), makeParam("D", when),
                                        makeParam("F", 57000.25), makeParam("N", QVariant())});
    QCOMPARE(ins.rowsAffected, 1);
    const CallResult sel = m_conn->run("SELECT ID, NAME, D, F, N FROM T WHERE NAME = :NAME",
                                       {makeParam("NAME", QString::fromUtf8("ნინო 'ÀÁ'"))});
    QVERIFY(sel.rows);
    const ResultSet &rs = *sel.rows;
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.columns[0].type, ValueType::Int);
    QCOMPARE(rs.columns[1].type, ValueType::Text);
    QCOMPARE(rs.columns[2].type, ValueType::DateTime);
    QCOMPARE(rs.columns[3].type, ValueType::Float);
    QCOMPARE(rs.rows[0][1].toString(), QString::fromUtf8("ნინო 'ÀÁ'"));
    QCOMPARE(rs.rows[0][2].toDateTime(), when);
    QCOMPARE(rs.rows[0][3].toDouble(), 57000.25);
    QVERIFY(isNullValue(rs.rows[0][4]));
}

void TestOdbcBackend::repeatedAndBracketedMarkers()
{
    m_conn->run("INSERT INTO T (NAME, N) VALUES (:[A NAME], :[N#])", {makeParam("[A NAME]", "x1"), makeParam("[n#]", 7)});
    const CallResult r = m_conn->run("SELECT COUNT(*) AS CNT FROM T WHERE (NAME = :NAME OR NAME = :NAME) AND NAME <> ':NAME' "
                                     "-- :NOT_A_MARKER\n AND N = :N",
                                     {makeParam("NAME", "x1"), makeParam("N", 7)});
    QCOMPARE(r.rows->rows[0][0].toLongLong(), 1);
}

void TestOdbcBackend::missingParameterIsAnError()
{
    try {
        m_conn->run("SELECT * FROM T WHERE ID = :ID", {});
        QFAIL("a marker without a value must fail");
    } catch (const DatabaseError &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("ID"));
    }
}

void TestOdbcBackend::failedCallLeavesNothing()
{
    // Auto-commit is off: a call that succeeds is committed at its end, one that fails is
    // rolled back (this driver takes one statement per call and refuses a batch outright).
    m_conn->run("INSERT INTO T (NAME) VALUES ('kept')", {});
    for (const char *failing : {"INSERT INTO T (NAME) VALUES ('rolled back'); INSERT INTO NO_SUCH_TABLE (A) VALUES (1)",
                                "INSERT INTO NO_SUCH_TABLE (A) VALUES ('rolled back')"}) {
        try {
            m_conn->run(QString::fromLatin1(failing), {});
            QFAIL("the call must fail");
        } catch (const DatabaseError &e) {
            QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
        }
    }
    // A connection of its own sees only what was committed.
    auto other = m_backend->connect();
    QCOMPARE(other->run("SELECT COUNT(*) FROM T WHERE NAME = 'kept'", {}).rows->rows[0][0].toLongLong(), 1);
    QCOMPARE(other->run("SELECT COUNT(*) FROM T WHERE NAME = 'rolled back'", {}).rows->rows[0][0].toLongLong(), 0);
    // The connection that failed goes on working.
    QCOMPARE(m_conn->run("SELECT COUNT(*) FROM T", {}).rows->rows.size(), 1);
}

void TestOdbcBackend::parameterSetsAreArrayBound()
{
    // 2500 rows of three markers go in four executions (666 rows each at most); NULLs, dates
    // and texts of different lengths in one array.
    m_conn->run("CREATE TABLE PS (ID INTEGER PRIMARY KEY, NAME VARCHAR(50) UNIQUE, D TIMESTAMP, F DOUBLE)", {});
    ParamSet set;
    set.names = {"NAME", "D"};
    set.types = {ValueType::Text, ValueType::Date};
    for (int i = 1; i <= 2500; ++i)
        set.rows.append({i == 7 ? QVariant() : QVariant(QStringLiteral("ნ%1").arg(i, i % 3 + 1, 10, QLatin1Char('0'))),
                         i % 2 ? QVariant(QDate(2024, 1, 1).addDays(i)) : QVariant()});
    const CallResult r = m_conn->runSet("INSERT INTO PS (NAME, D, F) VALUES (:NAME, :D, :F)", set, {makeParam("F", 2.5)});
    QCOMPARE(r.rowsAffected, 2500);
    auto other = m_backend->connect();
    const ResultSet rs = *other->run("SELECT COUNT(*), COUNT(NAME), COUNT(D), SUM(F) FROM PS", {}).rows;
    QCOMPARE(rs.rows[0][0].toLongLong(), 2500);
    QCOMPARE(rs.rows[0][1].toLongLong(), 2499);
    QCOMPARE(rs.rows[0][2].toLongLong(), 1250);
    QCOMPARE(rs.rows[0][3].toDouble(), 6250.0);
    const ResultSet one = *other->run("SELECT NAME, D FROM PS WHERE ID = 2001", {}).rows;
    QCOMPARE(one.rows[0][0].toString(), QStringLiteral("ნ2001"));
    QCOMPARE(one.rows[0][1].toDateTime(), QDate(2024, 1, 1).addDays(2001).startOfDay());
}

void TestOdbcBackend::parameterSetFailingRowLeavesNothing()
{
    m_conn->run("CREATE TABLE PU (NAME VARCHAR(20) UNIQUE)", {});
    ParamSet set;
    set.names = {"NAME"};
    set.types = {ValueType::Text};
    for (int i = 1; i <= 2600; ++i)
        set.rows.append({QString::number(i == 2300 ? 5 : i)}); // row 2300 repeats row 5
    try {
        m_conn->runSet("INSERT INTO PU (NAME) VALUES (:NAME)", set, {});
        QFAIL("the repeated name must fail");
    } catch (const DatabaseError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith("row 2300: "), e.what());
    }
    QCOMPARE(m_conn->run("SELECT COUNT(*) FROM PU", {}).rows->rows[0][0].toLongLong(), 0);
}

void TestOdbcBackend::parameterSetsStayUnderTheParameterLimit()
{
    // rows per execution times markers stays at or below 2000 (SQL Server accepts 2100)
    for (const auto &[markers, rows] : std::initializer_list<std::pair<int, int>>{{0, 2000}, {1, 2000}, {2, 1000}, {3, 666}, {2000, 1}, {2100, 1}}) {
        QCOMPARE(OdbcBackend::rowsPerExecute(markers), rows);
        QVERIFY(markers * rows <= OdbcBackend::kMaxValuesPerExecute || rows == 1);
    }
    // a statement that alone has more markers than SQL Server accepts is refused before it runs
    QStringList markers;
    ParamSet set;
    set.rows.append(QList<QVariant>());
    for (int i = 0; i < 2101; ++i) {
        markers << QStringLiteral(":P%1").arg(i);
        set.names << QStringLiteral("P%1").arg(i);
        set.types << ValueType::Int;
        set.rows[0].append(qint64(i));
    }
    try {
        m_conn->runSet("SELECT " + markers.join(u','), set, {});
        QFAIL("2101 markers must be refused");
    } catch (const DatabaseError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("2100"), e.what());
    }
}

QTEST_GUILESS_MAIN(TestOdbcBackend)
#include "tst_odbcbackend.moc"
