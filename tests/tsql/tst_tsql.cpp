// The T-SQL engine against an in-memory SQLite fixture: results of the client's kinds of
// statements, batches, procedures, transactions and the text it must refuse.

#include "Engine.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using tsql::Engine;

namespace {

// Fixture run into a fresh in-memory database before every test. Text columns use the TSQL
// collation, one table lives in the attached ORVEK2005_BANK database so that three-part names can
// be checked, and some column names contain blanks and '#'. The expected strings below are worked
// from these rows; for example, APPLICATIONS_V3 rows get REC_ID 1 and 2, so the next insert gets
// 3.
const char *kSchema = R"(
CREATE TABLE USERS (USER_ID INTEGER PRIMARY KEY, USER_NAME VARCHAR(50) COLLATE TSQL,
  USER_FULL_NAME NVARCHAR(100) COLLATE TSQL, REGION_ID INT, GROUP_ID INT, USER_LAST_LOGIN DATETIME);
CREATE TABLE DEPTS (REGION_ID INT, DEPT_ID INT, DESCRIP NVARCHAR(100) COLLATE TSQL, IS_DEPT INT, WORK_TYPE INT);
CREATE TABLE APPLICATIONS_V3 (REC_ID INTEGER PRIMARY KEY AUTOINCREMENT, FID VARCHAR(12) COLLATE TSQL,
  DOC_DATE DATETIME, REGION_ID INT, FIRST_NAME NVARCHAR(50) COLLATE TSQL, REC_STATE INT DEFAULT 0,
  OWNER INT, IS_PRINTED INT DEFAULT 0, SCORE DECIMAL(10,2));
CREATE TABLE APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID INT, ITEM_NO INT, FIRST_NAME NVARCHAR(50) COLLATE TSQL,
  PID VARCHAR(11) COLLATE TSQL);
CREATE TABLE DATA_FOR_CONTROL_FIDS (REC_ID INTEGER PRIMARY KEY, "reg#" INT,
  "ojaxis uflebamosili" NVARCHAR(255) COLLATE TSQL, "kiTxvis #" NVARCHAR(255) COLLATE TSQL,
  "vizitis TariRi" DATETIME);
CREATE TABLE SOCIAL_AGENTS (REC_ID INT, SACODE VARCHAR(4) COLLATE TSQL, FULL_NAME NVARCHAR(100) COLLATE TSQL,
  CONTRACT_END_DATE DATETIME);
CREATE TABLE ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (ID INTEGER PRIMARY KEY,
  FID VARCHAR(12) COLLATE TSQL, OP_DATE DATETIME, BENEFIT_TYPE NVARCHAR(50) COLLATE TSQL, BEN_MONEY MONEY, USER_ID INT);

INSERT INTO USERS VALUES (1, 'ADMIN', 'ÀÃÌÉÍÉ', 0, 1, NULL);
INSERT INTO USERS VALUES (2, 'nino', 'ÍÉÍÏ', 5, 4, '2019-03-17 10:00:00.000');
INSERT INTO DEPTS VALUES (0, 0, 'ÓÀØÀÒÈÅÄËÏ', 0, 0);
INSERT INTO DEPTS VALUES (5, 5, 'ÈÁÉËÉÓÉ', 0, 0);
INSERT INTO DEPTS VALUES (5, 501, 'ÅÀÊÄ', 1, 1);
INSERT INTO DEPTS VALUES (5, 502, 'ÓÀÁÖÒÈÀËÏ', 1, 1);
INSERT INTO APPLICATIONS_V3 (FID, DOC_DATE, REGION_ID, FIRST_NAME, REC_STATE, OWNER, SCORE)
  VALUES ('000000000001', '2019-03-17 14:05:09.000', 5, 'Nino', 0, 2, 12.5);
INSERT INTO APPLICATIONS_V3 (FID, DOC_DATE, REGION_ID, FIRST_NAME, REC_STATE, OWNER, SCORE)
  VALUES ('000000000002', '2019-03-18 00:00:00.000', 501, 'Giorgi', 100, 2, 7);
INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS VALUES (1, 1, 'Nino', '01001000001');
INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS VALUES (1, 2, 'Luka', '01001000002');
INSERT INTO DATA_FOR_CONTROL_FIDS VALUES (1, 7, 'ÂÉÏÒÂÉ', '12', '2020-01-02 00:00:00.000');
INSERT INTO SOCIAL_AGENTS VALUES (1, '0042', 'Nino Beridze', NULL);
INSERT INTO SOCIAL_AGENTS VALUES (2, '0043', 'Old Agent', '2018-01-01 00:00:00.000');
INSERT INTO ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS VALUES
  (1, '000000000001', '2019-05-01 00:00:00.000', 'FAMILY', 150.5, 268),
  (2, '000000000001', '2019-06-01 00:00:00.000', 'CHILD', 50, 7);
)";

QString cell(const QVariant &v)
{
    if (zvk::isNullValue(v))
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDateTime)
        return zvk::dateTimeToText(v.toDateTime());
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Rows as "a|b;c|d".
QString render(const std::optional<zvk::ResultSet> &rs)
{
    // A missing result set prints as <no rows>, while a set with zero rows prints as an empty
    // string, so the two cases stay distinguishable.
    if (!rs)
        return QStringLiteral("<no rows>");
    QStringList rows;
    for (const auto &row : rs->rows) {
        QStringList cells;
        for (const auto &v : row)
            cells << cell(v);
        rows << cells.join(u'|');
    }
    return rows.join(u';');
}

// Turns a data row's name-to-value map into engine parameters; QVariantMap iterates in key order,
// so the list is sorted by name.
zvk::ParamList toParams(const QVariantMap &map)
{
    zvk::ParamList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << zvk::makeParam(it.key(), it.value());
    return out;
}

} // namespace

// QtTest calls init before and cleanup after every slot, so each slot starts from the untouched
// fixture and rows changed by one slot never reach the next. The data-driven slots results,
// failedBatchLeavesNothing and rejected take their rows from the matching _data slot.
class TestTsql : public QObject {
    Q_OBJECT

private:
    // Opened in init and closed in cleanup after the engine is destroyed.
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Engine> m_engine;
    // Shared with the engine; holds the built-in procedures plus the three test procedures added
    // in init.
    std::shared_ptr<tsql::ProcedureRegistry> m_procs;
    // One argument list per call of the two recording procedures, cleared in init.
    QList<QList<QVariant>> m_procCalls;

    // Renders the result set of the batch; any exception passes to the calling slot.
    QString one(const QString &sql, const zvk::ParamList &params = {})
    {
        return render(m_engine->run(sql, params).rows);
    }

    // Passes only if run throws tsql::Error whose message contains fragment, ignoring case.
    // Another exception type escapes and fails the slot, and a statement that runs without error
    // fails with the statement text.
    void expectError(const QString &sql, const QString &fragment, const zvk::ParamList &params = {})
    {
        try {
            m_engine->run(sql, params);
        } catch (const tsql::Error &e) {
            const QString msg = QString::fromUtf8(e.what());
            QVERIFY2(msg.contains(fragment, Qt::CaseInsensitive), qPrintable(msg));
            return;
        }
        QFAIL(qPrintable(QStringLiteral("accepted: ") + sql));
    }

private slots:
    // NUMS is filled by a recursive CTE run directly on SQLite, outside the engine. The count of
    // distinct GETDATE values is 1 only if every row of the statement sees the same value.
    void getdateIsOneValuePerStatement()
    {
        // Enough rows for a per-row clock to move on between the first and the last.
        QCOMPARE(sqlite3_exec(m_db, "CREATE TABLE NUMS (X INTEGER); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                    "SELECT x + 1 FROM c WHERE x < 200000) INSERT INTO NUMS SELECT x FROM c",
                              nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(one(QStringLiteral("select count(distinct getdate()) from NUMS")), QStringLiteral("1"));
    }

    // The extensions are registered before anything else runs on the connection. ORVEK2005_BANK is
    // attached before the schema script, because the script creates a table in that database. The
    // engine is built last, over the finished registry.
    void init()
    {
        QCOMPARE(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        tsql::registerSqliteExtensions(m_db);
        QCOMPARE(sqlite3_exec(m_db, "ATTACH ':memory:' AS ORVEK2005_BANK", nullptr, nullptr, nullptr), SQLITE_OK);
        char *err = nullptr;
        QVERIFY2(sqlite3_exec(m_db, kSchema, nullptr, nullptr, &err) == SQLITE_OK, err);

        m_procCalls.clear();
        m_procs = std::make_shared<tsql::ProcedureRegistry>();
        tsql::registerBuiltinProcedures(*m_procs);
        // Records its arguments and sets REC_STATE of the record named by the first argument to
        // 100 - REC_STATE through ctx, so 0 becomes 100; returns no result set.
        m_procs->add(QStringLiteral("PR_AUTORIZE_CERILOBUTI AQTI"), [this](tsql::ProcContext &ctx, const QList<QVariant> &args) {
            m_procCalls << args;
            ctx.exec(QStringLiteral("UPDATE APPLICATIONS_V3 SET REC_STATE = 100 - REC_STATE WHERE REC_ID = ?"), {args.value(0)});
            return std::optional<zvk::ResultSet>();
        });
        // Registered under its three-part name; records its arguments and returns ID and BEN_MONEY
        // of the benefit rows for the FID passed first, ordered by ID.
        m_procs->add(QStringLiteral("ORVEK2005_BANK.dbo.PR_ZVK_ADD_GET_FID_BANK_TRANSFERED"), [this](tsql::ProcContext &ctx, const QList<QVariant> &args) {
            m_procCalls << args;
            return std::optional<zvk::ResultSet>(ctx.query(
                QStringLiteral("SELECT ID, BEN_MONEY FROM ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS WHERE FID = ? ORDER BY ID"),
                {args.value(0)}));
        });
        // Deletes every user and then throws, so failedBatchLeavesNothing can check that both the
        // caller's update and this delete are undone; the expected error fragment is this
        // exception's text.
        m_procs->add(QStringLiteral("PR_ALWAYS_FAILS"), [](tsql::ProcContext &ctx, const QList<QVariant> &) -> std::optional<zvk::ResultSet> {
            ctx.exec(QStringLiteral("DELETE FROM USERS"));
            throw std::runtime_error("refused by the procedure");
        });
        m_engine = std::make_unique<Engine>(m_db, m_procs);
    }

    // The engine is destroyed before its connection is closed, so it never holds a closed handle.
    void cleanup()
    {
        m_engine.reset();
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    // Each row holds a statement, its named parameters and the expected rendering, with cells
    // joined by | and rows by ;. The worked values come from the kSchema rows.
    void results_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;

        // + decided by the values: text concatenates, numbers add, NULL wins
        QTest::newRow("concat columns") << "select SA.SACODE + ' ' + SA.FULL_NAME as SOC_AGENT from SOCIAL_AGENTS SA where REC_ID = 1" << none << "0042 Nino Beridze";
        // '5' + 3 gives 8, so the text side becomes a number when the other side is numeric; 2 +
        // 1.5 gives 3.5 through the double path.
        QTest::newRow("text plus int adds") << "select '5' + 3, 1 + 2, N'a' + 'b', 2 + 1.5" << none << "8|3|ab|3.5";
        QTest::newRow("concat param") << "select :A + FID from APPLICATIONS_V3 where REC_ID = 1" << QVariantMap{{"A", "x"}} << "x000000000001";
        QTest::newRow("null concat") << "select FULL_NAME + CONTRACT_END_DATE from SOCIAL_AGENTS where REC_ID = 1" << none << "NULL";
        // A number added to a datetime counts days: 2019-03-17 14:05:09 + 1 is 03-18, and - 17
        // goes back into February, to 02-28, keeping the time.
        QTest::newRow("date plus days") << "select DOC_DATE + 1, DOC_DATE - 17 from APPLICATIONS_V3 where REC_ID = 1" << none
                                        << "2019-03-18 14:05:09.000|2019-02-28 14:05:09.000";
        // a qualified column multiplied, also inside CASE and WHERE (q.* stays a select-list form)
        QTest::newRow("qualified column times") << "select case when P.REC_ID > :K then P.REC_ID * 2 end, P.REC_ID*3 "
                                                   "from APPLICATIONS_V3 P where P.REC_ID * 2 = 2" << QVariantMap{{"K", 0}} << "2|3";
        // string functions
        QTest::newRow("LEN trailing blanks") << "select LEN('ab  '), LEN(N'  ab'), LEN(''), LEN(NULL)" << none << "2|4|0|NULL";
        // SUBSTRING from 0 with length 3 covers positions 0 to 2, of which only 1 and 2 exist,
        // giving ab; a length past the end stops at the end, giving bc.
        QTest::newRow("LEFT RIGHT SUBSTRING") << "select LEFT('abcdef', 2), RIGHT(N'აბგ', 2), SUBSTRING('abcdef', 0, 3), SUBSTRING('abc', 2, 10)" << none << "ab|ბგ|ab|bc";
        // FULL_NAME 'Nino Beridze' has LEN 12 and SACODE '0042' has LEN 4: (12 + 4)/2 - 1 = 7
        // characters, giving 'Nino Be'.
        QTest::newRow("LEFT of names") << "select LEFT(FULL_NAME, (LEN(FULL_NAME) + LEN(SACODE))/2 - 1) from SOCIAL_AGENTS where REC_ID = 1" << none << "Nino Be";
        // The search ignores ASCII case ('b' is found in 'aBc' at 2), gives 0 when absent, counts
        // Georgian characters rather than bytes, and with a start of 2 finds the second 'a' at 3.
        QTest::newRow("CHARINDEX") << "select CHARINDEX('b', 'aBc'), CHARINDEX('x', 'abc'), CHARINDEX(N'ბ', N'აბგ'), CHARINDEX('a', 'aba', 2)" << none << "2|0|2|3";
        // 'giorgi' matches row 2's 'Giorgi' through the case-blind comparison, and ISNULL keeps a
        // NULL column from making the whole concatenation NULL.
        QTest::newRow("search text") << "select count(*) from APPLICATIONS_V3 where CHARINDEX(:TXT, ISNULL(FID,'') + ' ' + ISNULL(FIRST_NAME,'')) > 0" << QVariantMap{{"TXT", "giorgi"}} << "1";
        // UPPER changes only ASCII letters, leaving À and à as they are; the '|' after RTRIM shows
        // that the trailing blanks are gone.
        QTest::newRow("REPLACE UPPER TRIM") << "select REPLACE('aXbx', 'x', '-'), UPPER('abÀà'), LTRIM('  a '), RTRIM(' a  ') + '|'" << none << "a-b-|ABÀà|a | a|";
        // The text '2000-01-01' comes back as a datetime in place of the NULL date column;
        // ISNULL(NULL, 5) and COALESCE return their first non-NULL argument.
        QTest::newRow("ISNULL COALESCE") << "select ISNULL(CONTRACT_END_DATE, '2000-01-01'), ISNULL(NULL, 5), COALESCE(NULL, NULL, 'z') from SOCIAL_AGENTS where REC_ID = 1" << none << "2000-01-01 00:00:00.000|5|z";
        // conversions
        QTest::newRow("CONVERT date styles") << "select CONVERT(varchar(10), DOC_DATE, 111), CONVERT(varchar(10), DOC_DATE, 103), CONVERT(varchar(19), DOC_DATE, 120) from APPLICATIONS_V3 where REC_ID = 1" << none << "2019/03/17|17/03/2019|2019-03-17 14:05:09";
        // Without a style, a datetime becomes 'Mar 18 2019 12:00AM'; varchar(6) keeps only its
        // first six characters.
        QTest::newRow("CONVERT default style") << "select CONVERT(varchar(25), DOC_DATE), CONVERT(varchar(6), DOC_DATE) from APPLICATIONS_V3 where REC_ID = 2" << none << "Mar 18 2019 12:00AM|Mar 18";
        // Text with leading zeros or surrounding blanks converts to int; 1234/100 is integer
        // division, giving 12; CAST(3.9 AS int) truncates to 3.
        QTest::newRow("CONVERT int") << "select CONVERT(int, '0042'), CONVERT(INT, 1234/100), CAST(3.9 AS int), CONVERT(int, ' 7 ')" << none << "42|12|3|7";
        // Text longer than the target is cut to abc, while a number too long for nvarchar(2) gives
        // '*'.
        QTest::newRow("CONVERT text cut") << "select CONVERT(varchar(3), N'abcdef'), CAST(12 AS varchar(5)), CONVERT(nvarchar(2), 12345)" << none << "abc|12|*";
        // Style 103 reads day/month/year; CONVERT(date, ...) drops the time, and the value still
        // prints as a datetime at midnight.
        QTest::newRow("CONVERT to datetime") << "select CONVERT(datetime, '17/03/2019', 103), CAST('2019-03-17' AS datetime), CONVERT(date, DOC_DATE) from APPLICATIONS_V3 where REC_ID = 1" << none
                                             << "2019-03-17 00:00:00.000|2019-03-17 00:00:00.000|2019-03-17 00:00:00.000";
        // 2.675 as decimal(10,2) rounds to 2.68, and SCORE 12.5 as money prints as 12.5.
        QTest::newRow("CONVERT decimal") << "select CONVERT(decimal(10,2), 2.675), CAST(SCORE AS money) from APPLICATIONS_V3 where REC_ID = 1" << none << "2.68|12.5";
        // dates
        QTest::newRow("DATEADD DATEDIFF") << "select DATEDIFF(day, '2019-03-17', '2019-04-01'), DATEADD(month, 1, '2019-01-31'), YEAR('2019-03-17'), MONTH(DOC_DATE), DAY(DOC_DATE), DATEDIFF(month, '2019-01-31', '2019-02-01') from APPLICATIONS_V3 where REC_ID = 1" << none
                                          << "15|2019-02-28 00:00:00.000|2019|3|17|1";
        // dw 1 is Sunday, 2019-03-17. Weeks start on Sunday, so Saturday 01-05 is week 1 and
        // Sunday 01-06 is week 2. DATEDIFF counts boundaries crossed, so Saturday to Sunday is 1
        // week, and 23:59 on 31 December to the next day is 1 year.
        QTest::newRow("weeks") << "select DATEPART(dw, '2019-03-17'), DATEPART(wk, '2019-01-05'), DATEPART(wk, '2019-01-06'), DATEDIFF(week, '2019-03-16', '2019-03-17'), DATEDIFF(year, '2018-12-31 23:59', '2019-01-01')" << none << "1|1|2|1|1";
        // Both rows date from 2019, more than 90 days before now, so both forms of 'older than 90
        // days' count 2.
        QTest::newRow("now minus 90") << "select count(*) from APPLICATIONS_V3 P where (P.DOC_DATE < CURRENT_TIMESTAMP - 90) and DATEDIFF(day, DOC_DATE, GETDATE()) > 90" << none << "2";
        // A QDateTime parameter equals row 1's stored value 2019-03-17 14:05:09.000.
        QTest::newRow("date param equality") << "select REC_ID from APPLICATIONS_V3 where DOC_DATE = :D" << QVariantMap{{"D", QDateTime(QDate(2019, 3, 17), QTime(14, 5, 9))}} << "1";
        // A QDate parameter compares as midnight, so it matches only row 2.
        QTest::newRow("QDate param equality") << "select REC_ID from APPLICATIONS_V3 where DOC_DATE = :D" << QVariantMap{{"D", QDate(2019, 3, 18)}} << "2";
        QTest::newRow("date literal equality") << "select REC_ID from APPLICATIONS_V3 where DOC_DATE = '2019-03-18'" << none << "2";
        // BETWEEN with QDate bounds includes both ends; row 1 at 14:05 on the 17th lies inside.
        QTest::newRow("date range") << "select REC_ID from APPLICATIONS_V3 where DOC_DATE between :DATE_FROM and :DATE_TO order by REC_ID" << QVariantMap{{"DATE_FROM", QDate(2019, 3, 17)}, {"DATE_TO", QDate(2019, 3, 18)}} << "1;2";
        // collation: ASCII without case, Latin-1 letters distinct, trailing blanks ignored
        QTest::newRow("ascii case") << "select USER_ID from USERS where USER_NAME = 'admin'" << none << "1";
        // 'NINO  ' matches 'nino' because ASCII case and trailing blanks are ignored.
        QTest::newRow("ascii case param") << "select USER_ID from USERS where USER_NAME = :N" << QVariantMap{{"N", "NINO  "}} << "2";
        // Lower-case Latin-1 letters do not match the upper-case stored value.
        QTest::newRow("latin1 distinct") << "select count(*) from USERS where USER_FULL_NAME = 'àãìéíé'" << none << "0";
        QTest::newRow("latin1 same") << "select count(*) from USERS where USER_FULL_NAME = 'ÀÃÌÉÍÉ'" << none << "1";
        // The comparison stays case-blind after the column passes through ISNULL.
        QTest::newRow("expression compare") << "select count(*) from USERS where ISNULL(USER_NAME, '') = 'Admin'" << none << "1";
        // The binary collation compares exactly, so 'admin' no longer finds 'ADMIN'.
        QTest::newRow("collate bin") << "select count(*) from USERS where USER_NAME = 'admin' collate Latin1_General_BIN" << none << "0";
        // names
        QTest::newRow("three-part") << "select count(*) from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (NOLOCK) where FID = :FID" << QVariantMap{{"FID", "000000000001"}} << "2";
        // Of the two benefit rows, only ID 2 (50) has a USER_ID other than 268.
        QTest::newRow("bracketed three-part") << "select sum(BEN_MONEY) from [ORVEK2005_BANK].[dbo].[SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS] B WITH (NOLOCK) where B.USER_ID <> 268" << none << "50";
        // ORVEK2005.. and ORVEK2005.dbo both reach the main database; user REGION_IDs 0 and 5 each
        // meet one DEPT_ID, giving 2.
        QTest::newRow("main by name") << "select count(*) from ORVEK2005..USERS U (NOLOCK), ORVEK2005.dbo.DEPTS D where D.DEPT_ID = U.REGION_ID" << none << "2";
        // User 2 has REGION_ID 5, which joins DEPT 5, whose IS_DEPT is 0.
        QTest::newRow("dbo names") << "select U.USER_NAME from [dbo].[USERS] U inner join dbo.DEPTS D on D.DEPT_ID = U.REGION_ID and D.IS_DEPT = 0 where U.USER_ID = 2" << none << "nino";
        // Both function names, with and without the database prefix, give the same text for DEPT
        // 501's DESCRIP.
        QTest::newRow("fn_con2utf8") << "select ORVEK2005.dbo.fn_con2utf8(DESCRIP), dbo.fn_con2utf8_zeko(ISNULL(NULL, DESCRIP)) as NAME from DEPTS (NOLOCK) where DEPT_ID = 501" << none << "ვაკე|ვაკე";
        // Bracketed names keep blanks and '#'; this applies to the parameter :[reg#] too, whose
        // map key includes the brackets.
        QTest::newRow("bracket blanks and #") << "select [ojaxis uflebamosili], P.[kiTxvis #], [vizitis TariRi] from [DATA_FOR_CONTROL_FIDS] P where P.[reg#] = :[reg#]" << QVariantMap{{"[reg#]", 7}} << "ÂÉÏÒÂÉ|12|2020-01-02 00:00:00.000";
        // One named parameter used three times gets the same value each time; only user 2 matches,
        // through REGION_ID 5.
        QTest::newRow("repeated param") << "select count(*) from USERS where USER_ID = :ID or REGION_ID = :ID or GROUP_ID = :ID" << QVariantMap{{"ID", 5}} << "1";
        // Parameter names match regardless of case: :rec_id is bound by the key REC_ID.
        QTest::newRow("lower-case param name") << "select USER_NAME from USERS where USER_ID = :rec_id" << QVariantMap{{"REC_ID", 1}} << "ADMIN";
        // arithmetic
        QTest::newRow("int division and bits") << "select 7/2, 7.0/2, 5 | 2, 7 & 2, 100-REC_STATE, REC_STATE % 3, REGION_ID/100 from APPLICATIONS_V3 where REC_ID = 2" << none << "3|3.5|7|2|0|1|5";
        // The AVG of integer REGION_IDs 5 and 501 stays an integer, 506/2 = 253, while the decimal
        // SCOREs average (12.5 + 7)/2 = 9.75.
        QTest::newRow("AVG of ints") << "select AVG(REGION_ID), AVG(SCORE), MIN(FID), MAX(DOC_DATE) from APPLICATIONS_V3" << none << "253|9.75|000000000001|2019-03-18 00:00:00.000";
        // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a length of -1 rounds
        // to tens, so 125 becomes 130.
        QTest::newRow("ROUND") << "select ROUND(2.5, 0), ROUND(-2.5, 0), ROUND(125, -1), ROUND(1.2345, 2), ABS(-3)" << none << "3|-3|130|1.23|3";
        // query shapes
        QTest::newRow("TOP ORDER BY") << "select TOP 1 REC_ID from APPLICATIONS_V3 order by DOC_DATE desc" << none << "2";
        // TOP 1 limits only the first member; ORDER BY 1 sorts the union of one FID and two
        // SACODEs.
        QTest::newRow("TOP in union member") << "select top 1 FID from APPLICATIONS_V3 union all select SACODE from SOCIAL_AGENTS order by 1" << none << "000000000001;0042;0043";
        // Both halves return the same FID, and UNION without ALL keeps one copy.
        QTest::newRow("UNION removes duplicates") << "SELECT FID FROM APPLICATIONS_V3 (NOLOCK) where FID=:FID union SELECT FID FROM APPLICATIONS_V3 (NOLOCK) where FID=:FID" << QVariantMap{{"FID", "000000000001"}} << "000000000001";
        // REC_ID 1 has two members and passes HAVING; REC_ID 2 has none.
        QTest::newRow("DISTINCT GROUP BY HAVING") << "select REC_ID, COUNT(*) as CNT from APPLICATIONS_V3_FAMILY_MEMBERS group by REC_ID having COUNT(*) > 1" << none << "1|2";
        QTest::newRow("distinct") << "select distinct REC_ID from APPLICATIONS_V3_FAMILY_MEMBERS" << none << "1";
        // Only REC_ID 1 has the member with PID 01001000002.
        QTest::newRow("EXISTS correlated") << "select P.REC_ID from APPLICATIONS_V3 P where exists (select 1 from APPLICATIONS_V3_FAMILY_MEMBERS F where F.REC_ID = P.REC_ID and F.PID = :PID)" << QVariantMap{{"PID", "01001000002"}} << "1";
        // REC_ID 2 has no member rows.
        QTest::newRow("NOT EXISTS") << "select P.REC_ID from APPLICATIONS_V3 P where not exists (select * from APPLICATIONS_V3_FAMILY_MEMBERS F where F.REC_ID = P.REC_ID)" << none << "2";
        // Only user 2 is in region 5 and also owns applications.
        QTest::newRow("IN list and subquery") << "select USER_ID from USERS where REGION_ID in (-1,5,101) and USER_ID in (select OWNER from APPLICATIONS_V3)" << none << "2";
        // LIKE follows the case-blind collation, so 'nino%' matches 'Nino Beridze'; agent 1's
        // contract date is NULL.
        QTest::newRow("LIKE and IS NULL") << "select REC_ID from SOCIAL_AGENTS where FULL_NAME like 'nino%' and CONTRACT_END_DATE is NULL" << none << "1";
        // Row 1 has REC_STATE 0 and row 2 has 100, so % 10 gives 0 on both and the second CASE is
        // 'zero' twice.
        QTest::newRow("CASE") << "select CASE WHEN ISNULL(REC_STATE, 0) <> 0 THEN N'ავტ' else '' END, CASE REC_STATE % 10 WHEN 0 THEN 'zero' ELSE 'other' END from APPLICATIONS_V3 order by REC_ID" << none << "|zero;ავტ|zero";
        // ADMIN owns no application, so the outer join leaves NULL; nino owns both.
        QTest::newRow("derived table and left join") << "select U.USER_NAME, X.CNT from USERS U left outer join (select OWNER, count(*) as CNT from APPLICATIONS_V3 group by OWNER) X on X.OWNER = U.USER_ID order by U.USER_ID" << none << "ADMIN|NULL;nino|2";
        // 2 users times 4 departments gives 8.
        QTest::newRow("cross join") << "select count(*) from USERS cross join DEPTS" << none << "8";
        // REC_ID 1's highest ITEM_NO is 2; REC_ID 2 has no members, so the subquery yields NULL.
        QTest::newRow("correlated max") << "select (select MAX(ITEM_NO) from APPLICATIONS_V3_FAMILY_MEMBERS M where M.REC_ID = A.REC_ID) from APPLICATIONS_V3 A order by A.REC_ID" << none << "2;NULL";
        // The form name = expression sets the column alias, and bracketed aliases work the same
        // way.
        QTest::newRow("alias = expr") << "select NAME = FIRST_NAME, [the id] = REC_ID from APPLICATIONS_V3 where REC_ID = 1" << none << "Nino|1";
        // (0=0) always holds and 5 = 0 never does, leaving only the USER_ID test.
        QTest::newRow("constant predicates") << "select P.USER_ID from dbo.USERS P (NOLOCK) where (0=0)  and (5 = 0 or P.USER_ID = 1)" << none << "1";
        // A line comment ends at the line break, so the + on the next line still applies.
        QTest::newRow("comments") << "select 1 -- the answer\n + /* plus */ 1" << none << "2";
    }

    // A tsql::Error becomes a test failure whose message carries the error text and the output of
    // Engine::translate for the statement.
    void results()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        try {
            QCOMPARE(one(sql, toParams(params)), expected);
        } catch (const tsql::Error &e) {
            QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral("\n") + Engine::translate(sql)));
        }
    }

    // The repeated REGION_ID is renamed REGION_ID_1. Unnamed expressions are named COLUMN plus
    // their position in the written select list, where V.* counts as item 1: 1 + 1 is item 3 and
    // the CONVERT item 4, although they are output columns 11 and 12. DECIMAL maps to Float, and
    // datetimes arrive as QDateTime values.
    void columnNamesAndTypes()
    {
        const auto rs = m_engine->run(QStringLiteral(
            "select V.*, U.REGION_ID, 1 + 1, CONVERT(datetime, '2019-01-02'), 2.5 as F, USER_LAST_LOGIN "
            "from APPLICATIONS_V3 V inner join USERS U on V.OWNER = U.USER_ID where V.REC_ID = 1")).rows;
        QVERIFY(rs);
        QStringList names;
        for (const auto &c : rs->columns)
            names << c.name;
        QCOMPARE(names.join(u','), QStringLiteral("REC_ID,FID,DOC_DATE,REGION_ID,FIRST_NAME,REC_STATE,OWNER,IS_PRINTED,SCORE,"
                                                  "REGION_ID_1,COLUMN3,COLUMN4,F,USER_LAST_LOGIN"));
        using T = zvk::ValueType;
        const QList<T> types{T::Int, T::Text, T::DateTime, T::Int, T::Text, T::Int, T::Int, T::Int, T::Float,
                             T::Int, T::Int, T::DateTime, T::Float, T::DateTime};
        for (int c = 0; c < types.size(); ++c)
            QVERIFY2(rs->columns[c].type == types[c], qPrintable(rs->columns[c].name));
        // Index 2 is DOC_DATE, 8 is SCORE, 11 is the CONVERT and 13 is USER_LAST_LOGIN.
        const auto &row = rs->rows.at(0);
        QCOMPARE(row[2].typeId(), QMetaType::QDateTime);
        QCOMPARE(row[2].toDateTime(), QDateTime(QDate(2019, 3, 17), QTime(14, 5, 9)));
        QCOMPARE(row[8].typeId(), QMetaType::Double);
        QCOMPARE(row[11].toDateTime(), QDateTime(QDate(2019, 1, 2), QTime(0, 0)));
        QCOMPARE(row[13].toDateTime(), QDateTime(QDate(2019, 3, 17), QTime(10, 0)));
        // An empty result still describes its columns.
        const auto empty = m_engine->run(QStringLiteral("select * from USERS where 1 = 0")).rows;
        // USERS has six columns.
        QCOMPARE(empty->columns.size(), 6);
        QVERIFY(empty->rows.isEmpty());
    }

    // After the two fixture rows, the new application gets REC_ID 3. The batch affects 3 rows: one
    // application insert, a delete that finds no members, and two member inserts. N'O''Neil'
    // checks that a doubled quote becomes a single one.
    void identityBatchWithLineBreaks()
    {
        // The shape of the application editor's batch: DECLARE, insert, identity, member rows;
        // separated by ';', line breaks, or nothing.
        const QString batch = QStringLiteral(
            "DECLARE @new_id int; \n"
            "INSERT INTO APPLICATIONS_V3 (FID, DOC_DATE, REGION_ID, FIRST_NAME, OWNER) VALUES ('123456789012', :DOC_DATE, 5, N'ნინო', 1)\n"
            " SET @new_id = @@identity; \n"
            "delete APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = @new_id; "
            "INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME, PID) VALUES (@new_id, 1, N'ნინო', '01001000001') "
            "INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME, PID) VALUES (@new_id, 2, N'O''Neil', '01001000003')\n"
            "select @new_id as NEW_ID");
        const auto r = m_engine->run(batch, {zvk::makeParam(QStringLiteral("DOC_DATE"), QDate(2020, 2, 29))});
        QCOMPARE(render(r.rows), QStringLiteral("3"));
        QCOMPARE(r.rowsAffected, 3);
        QCOMPARE(one(QStringLiteral("select ITEM_NO, FIRST_NAME from APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = 3 order by ITEM_NO")),
                 QStringLiteral("1|ნინო;2|O'Neil"));
        // The QDate parameter was stored as midnight. In the next batch @id ends as 3, the highest
        // REC_ID after the insert above, and @@rowcount is 0 from the assigning select that found
        // no row.
        QCOMPARE(one(QStringLiteral("select DOC_DATE from APPLICATIONS_V3 where REC_ID = 3")), QStringLiteral("2020-02-29 00:00:00.000"));
        // SELECT @v = expr assigns (last row wins, no row leaves the value), DECLARE = value converts.
        QCOMPARE(one(QStringLiteral("declare @n varchar(3) = 'abcdef', @id int = 0\n"
                                    "select @id = REC_ID from APPLICATIONS_V3 order by REC_ID\n"
                                    "select @id = REC_ID from APPLICATIONS_V3 where 1 = 0\n"
                                    "select @n, @id, @@rowcount")),
                 QStringLiteral("abc|3|0"));
    }

    // The first call sets row 1's REC_STATE from 0 to 100, and the bank procedure returns its two
    // rows for FID 000000000001. The third call records seven arguments: integers arrive as
    // qint64, the date literal and the QDate parameter compare as the engine's date text, and @v
    // holds 41 + 1. An unknown procedure must be named in the error.
    void execProcedures()
    {
        // bracketed name with a blank; parameter argument; the procedure writes in the caller's transaction
        m_engine->run(QStringLiteral("exec [PR_AUTORIZE_CERILOBUTI AQTI] :REC_ID"), {zvk::makeParam(QStringLiteral("REC_ID"), 1)});
        QCOMPARE(one(QStringLiteral("select REC_STATE from APPLICATIONS_V3 where REC_ID = 1")), QStringLiteral("100"));
        // three-part bracketed name; a procedure that returns rows gives the result set
        const auto r = m_engine->run(QStringLiteral("EXEC [ORVEK2005_BANK].[dbo].[PR_ZVK_ADD_GET_FID_BANK_TRANSFERED] :FID"),
                                     {zvk::makeParam(QStringLiteral("FID"), QStringLiteral("000000000001"))});
        QCOMPARE(render(r.rows), QStringLiteral("1|150.5;2|50"));
        // literal, negative, NULL, N'' text, date literal and variable arguments arrive evaluated
        m_procCalls.clear();
        m_engine->run(QStringLiteral("declare @v int\nset @v = 41 + 1\n"
                                     "execute dbo.[PR_AUTORIZE_CERILOBUTI AQTI] -5, NULL, N'ტექსტი', '2019-03-01', @v, 2.5, :D"),
                      {zvk::makeParam(QStringLiteral("D"), QDate(2019, 4, 1))});
        QCOMPARE(m_procCalls.size(), 1);
        const QList<QVariant> args = m_procCalls[0];
        QCOMPARE(args.size(), 7);
        QCOMPARE(args[0], QVariant(qint64(-5)));
        QVERIFY(zvk::isNullValue(args[1]));
        QCOMPARE(args[2].toString(), QStringLiteral("ტექსტი"));
        QCOMPARE(args[3].toString(), QStringLiteral("2019-03-01 00:00:00.000"));
        QCOMPARE(args[4], QVariant(qint64(42)));
        QCOMPARE(args[5], QVariant(2.5));
        QCOMPARE(args[6].toString(), QStringLiteral("2019-04-01 00:00:00.000"));
        expectError(QStringLiteral("exec PR_NOT_THERE 1"), QStringLiteral("PR_NOT_THERE"));
    }

    // SP_EXEC_STR runs the text of its parameter as a batch. rowsAffected 2 counts the two inserts
    // inside it, and the member row is linked to the new application through @@identity.
    void execString()
    {
        const QString inner = QStringLiteral(
            "DECLARE @new_id int\n"
            "INSERT INTO APPLICATIONS_V3 (FID, REGION_ID, OWNER) VALUES (N'555555555555', 5, 1)\n"
            "SET @new_id = @@identity\n"
            "INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME) VALUES (@new_id, 1, N'a')");
        const auto r = m_engine->run(QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "), {zvk::makeParam(QStringLiteral("QRY"), inner)});
        QCOMPARE(r.rowsAffected, 2);
        QCOMPARE(one(QStringLiteral("select count(*) from APPLICATIONS_V3_FAMILY_MEMBERS M inner join APPLICATIONS_V3 A on A.REC_ID = M.REC_ID where A.FID = '555555555555'")),
                 QStringLiteral("1"));
        // A failing inner batch undoes the whole call, including what the outer batch did first.
        const QString bad = QStringLiteral("INSERT INTO APPLICATIONS_V3 (FID) VALUES ('666666666666')\nINSERT INTO NO_SUCH_TABLE VALUES (1)");
        // The outer batch first deletes both agents; the failing second inner insert must also
        // undo that delete and the first inner insert, as the counts 0 and 2 below check.
        expectError(QStringLiteral("delete from SOCIAL_AGENTS\nEXECUTE dbo.SP_EXEC_STR :QRY"), QStringLiteral("NO_SUCH_TABLE"),
                    {zvk::makeParam(QStringLiteral("QRY"), bad)});
        QCOMPARE(one(QStringLiteral("select count(*) from APPLICATIONS_V3 where FID = '666666666666'")), QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("select count(*) from SOCIAL_AGENTS")), QStringLiteral("2"));
    }

    // Each row renames every user and then fails in a different way; the fragment must appear in
    // the error.
    void failedBatchLeavesNothing_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("missing table") << "UPDATE USERS SET USER_NAME = 'X'; INSERT INTO NOPE VALUES (1)" << "NOPE";
        QTest::newRow("conversion error") << "UPDATE USERS SET USER_NAME = 'X'\nselect CONVERT(int, USER_NAME) from USERS" << "Conversion failed";
        QTest::newRow("procedure throws") << "UPDATE USERS SET USER_NAME = 'X'\nexec PR_ALWAYS_FAILS" << "refused by the procedure";
        // No parameters are supplied, so :REGION has no value.
        QTest::newRow("missing parameter") << "UPDATE USERS SET USER_NAME = 'X'\nUPDATE USERS SET REGION_ID = :REGION" << ":REGION";
        // GROUP_ID - GROUP_ID is 0 for every row.
        QTest::newRow("divide by zero") << "UPDATE USERS SET USER_NAME = 'X'\nUPDATE USERS SET REGION_ID = REGION_ID / GROUP_ID - GROUP_ID / (GROUP_ID - GROUP_ID)" << "Divide by zero";
    }

    // After each failure the names are still ADMIN and nino, the connection is back in autocommit
    // mode, and a later update succeeds.
    void failedBatchLeavesNothing()
    {
        QFETCH(QString, batch);
        QFETCH(QString, fragment);
        expectError(batch, fragment);
        QCOMPARE(one(QStringLiteral("select USER_NAME from USERS order by USER_ID")), QStringLiteral("ADMIN;nino"));
        // the connection is usable and outside any transaction afterwards
        QVERIFY(sqlite3_get_autocommit(m_db));
        m_engine->run(QStringLiteral("UPDATE USERS SET USER_NAME = 'Y' WHERE USER_ID = 2"));
        QCOMPARE(one(QStringLiteral("select USER_NAME from USERS where USER_ID = 2")), QStringLiteral("Y"));
    }

    // SQLite-only syntax and functions, unsupported statements and malformed text must each raise
    // an error that names the offending part.
    void rejected_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("LIMIT") << "select * from USERS order by USER_ID LIMIT 5" << "LIMIT";
        QTest::newRow("LIMIT after table") << "select * from USERS limit 5" << "LIMIT";
        QTest::newRow("||") << "select USER_NAME || 'x' from USERS" << "||";
        QTest::newRow("double quotes") << "select * from USERS where USER_NAME = \"ADMIN\"" << "double-quoted";
        QTest::newRow("back quotes") << "select `USER_NAME` from USERS" << "back-quoted";
        QTest::newRow("IFNULL") << "select IFNULL(USER_NAME, '') from USERS" << "IFNULL";
        QTest::newRow("SUBSTR") << "select SUBSTR(USER_NAME, 1, 2) from USERS" << "SUBSTR";
        QTest::newRow("INSTR") << "select INSTR(USER_NAME, 'a') from USERS" << "INSTR";
        QTest::newRow("STRFTIME") << "select STRFTIME('%Y', USER_LAST_LOGIN) from USERS" << "STRFTIME";
        QTest::newRow("JULIANDAY") << "select JULIANDAY(USER_LAST_LOGIN) from USERS" << "JULIANDAY";
        QTest::newRow("LENGTH") << "select LENGTH(USER_NAME) from USERS" << "LENGTH";
        // A SQLite built-in is refused even with a dbo. prefix.
        QTest::newRow("sqlite builtin as dbo function") << "select dbo.instr(USER_NAME, 'a') from USERS" << "instr";
        QTest::newRow("unknown function") << "select FOO_BAR(1)" << "FOO_BAR";
        QTest::newRow("undeclared variable") << "select @x" << "@x";
        QTest::newRow("IF") << "IF 1 = 1 select 1" << "IF";
        QTest::newRow("unknown schema") << "select * from sys.objects" << "sys";
        QTest::newRow("position") << "select 1\nselect * from USERS where\n USER_ID = = 2" << "3:12";
        QTest::newRow("LIKE set") << "select * from USERS where USER_NAME like '[a-c]%'" << "LIKE";
        QTest::newRow("TOP PERCENT") << "select top 5 percent * from USERS" << "PERCENT";
        QTest::newRow("q.* outside the select list") << "select count(*) from USERS U where U.* = 1" << "q.*";
        // A SELECT that assigns a variable in one item and returns a column in another is refused.
        QTest::newRow("mixed assign") << "declare @a int\nselect @a = USER_ID, USER_NAME from USERS" << "assigns";
    }

    void rejected()
    {
        QFETCH(QString, sql);
        QFETCH(QString, fragment);
        expectError(sql, fragment);
    }

    // Deleting ITEM_NO 2 leaves one member. Row 2's IS_PRINTED becomes 0 | 32 = 32 and its
    // REC_STATE 100 - 100 = 0. The joined UPDATE copies owner 2's name 'nino' into row 1, and the
    // joined DELETE removes the last member. DELETE [SOCIAL_AGENTS] affects both agents and
    // returns no result set.
    void updateAndDeleteForms()
    {
        // DELETE without FROM, UPDATE with a subquery, UPDATE ... FROM with a join, DELETE ... FROM
        m_engine->run(QStringLiteral("delete APPLICATIONS_V3_FAMILY_MEMBERS where ITEM_NO = 2"));
        QCOMPARE(one(QStringLiteral("select count(*) from APPLICATIONS_V3_FAMILY_MEMBERS")), QStringLiteral("1"));
        m_engine->run(QStringLiteral("update APPLICATIONS_V3 set IS_PRINTED = IS_PRINTED | 32 where FID = :FID "),
                      {zvk::makeParam(QStringLiteral("FID"), QStringLiteral("000000000002"))});
        m_engine->run(QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID = (select MAX(REC_ID) from APPLICATIONS_V3 where FID = '000000000002')"));
        QCOMPARE(one(QStringLiteral("select IS_PRINTED, REC_STATE from APPLICATIONS_V3 where REC_ID = 2")), QStringLiteral("32|0"));
        m_engine->run(QStringLiteral("UPDATE A SET FIRST_NAME = U.USER_NAME FROM APPLICATIONS_V3 A INNER JOIN USERS U ON U.USER_ID = A.OWNER WHERE A.REC_ID = 1"));
        QCOMPARE(one(QStringLiteral("select FIRST_NAME from APPLICATIONS_V3 order by REC_ID")), QStringLiteral("nino;Giorgi"));
        m_engine->run(QStringLiteral("DELETE M FROM APPLICATIONS_V3_FAMILY_MEMBERS M inner join APPLICATIONS_V3 A on A.REC_ID = M.REC_ID where A.FID = '000000000001'"));
        QCOMPARE(one(QStringLiteral("select count(*) from APPLICATIONS_V3_FAMILY_MEMBERS")), QStringLiteral("0"));
        const auto r = m_engine->run(QStringLiteral("DELETE [SOCIAL_AGENTS]"));
        QCOMPARE(r.rowsAffected, 2);
        QVERIFY(!r.rows);
        // INSERT ... SELECT with a date literal and CURRENT_TIMESTAMP in local time
        m_engine->run(QStringLiteral("INSERT INTO SOCIAL_AGENTS (REC_ID, SACODE, FULL_NAME, CONTRACT_END_DATE) select USER_ID, 'X', USER_NAME, '2019-01-01' from USERS"));
        // The text '2019-01-01' inserted into a DATETIME column must equal a QDate parameter, so
        // both users' copies are counted.
        QCOMPARE(one(QStringLiteral("select count(*) from SOCIAL_AGENTS where CONTRACT_END_DATE = :D"),
                     {zvk::makeParam(QStringLiteral("D"), QDate(2019, 1, 1))}),
                 QStringLiteral("2"));
        // The stored timestamp must lie within an hour of the local clock.
        m_engine->run(QStringLiteral("UPDATE USERS set USER_LAST_LOGIN = CURRENT_TIMESTAMP where USER_ID = 1"));
        const auto login = m_engine->run(QStringLiteral("select USER_LAST_LOGIN from USERS where USER_ID = 1")).rows->rows[0][0].toDateTime();
        QVERIFY(qAbs(login.secsTo(QDateTime::currentDateTime())) < 3600);
    }

    void concurrentWritersWait()
    {
        // Several threads, each with its own connection and engine, write to one file; the busy
        // timeout makes them queue instead of failing, and the shared translation cache is used
        // from all of them at once.
        QTemporaryDir dir;
        // The file is created and switched to WAL once, before any thread starts; the threads then
        // open their own connections to the same file.
        const QByteArray path = dir.filePath(QStringLiteral("db.sqlite")).toUtf8();
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(path.constData(), &db), SQLITE_OK);
            tsql::registerSqliteExtensions(db);
            QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE T (ID INTEGER PRIMARY KEY, N INT, NAME VARCHAR(20) COLLATE TSQL)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        constexpr int kThreads = 4, kRows = 40;
        std::atomic<int> failures{0};
        QList<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread captures path and failures by reference and t by value. Each of its
            // kRows batches inserts N = t*1000 + k and then adds 1 to that row through @@identity.
            threads << QThread::create([&, t] {
                sqlite3 *db = nullptr;
                sqlite3_open(path.constData(), &db);
                {
                    // The engine is scoped so that it is destroyed before its connection is
                    // closed.
                    Engine engine(db, std::make_shared<tsql::ProcedureRegistry>());
                    for (int k = 0; k < kRows; ++k) {
                        try {
                            engine.run(QStringLiteral("DECLARE @id int\nINSERT INTO T (N, NAME) VALUES (:N, N'x' + :S)\nSET @id = @@identity\nUPDATE T SET N = N + 1 WHERE ID = @id"),
                                       {zvk::makeParam(QStringLiteral("N"), t * 1000 + k), zvk::makeParam(QStringLiteral("S"), QString::number(k))});
                            engine.run(QStringLiteral("select count(*) from T where NAME like 'X%'"));
                        } catch (const tsql::Error &) {
                            ++failures;
                        }
                    }
                }
                sqlite3_close(db);
            });
            threads.last()->start();
        }
        // Each thread is waited for before it is deleted; failures must stay 0, so no batch may
        // have raised tsql::Error.
        for (QThread *th : threads) {
            th->wait();
            delete th;
        }
        QCOMPARE(failures.load(), 0);
        sqlite3 *db = nullptr;
        sqlite3_open(path.constData(), &db);
        {
            // A null procedure registry is passed, since only a plain select runs here.
            Engine engine(db, nullptr);
            // Expected: 4 × 40 = 160 rows. The sum of N is (0+1000+2000+3000) × 40 = 240000 for
            // the thread offsets, plus 4 × (0+…+39) = 3120 for k, plus 160 for the +1 updates,
            // giving 243280.
            QCOMPARE(render(engine.run(QStringLiteral("select count(*), sum(N) from T")).rows),
                     QStringLiteral("%1|%2").arg(kThreads * kRows).arg((0 + 1000 + 2000 + 3000) * kRows + kThreads * (kRows * (kRows - 1) / 2) + kThreads * kRows));
        }
        sqlite3_close(db);
    }
};

QTEST_GUILESS_MAIN(TestTsql)
#include "tst_tsql.moc"
