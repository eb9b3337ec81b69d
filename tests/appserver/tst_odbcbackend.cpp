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

QTEST_GUILESS_MAIN(TestOdbcBackend)
#include "tst_odbcbackend.moc"
