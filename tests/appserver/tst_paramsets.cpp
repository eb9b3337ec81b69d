// Parameter sets end to end: one statement with rows of values, sent in one call to the real
// zvk-appserver (temporary demo database on a loopback port) and run as one transaction.

#include "Protocol.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <QtTest>

using namespace zvk;
using zvk::test::TestServer;

// Registers ParamSet with Qt's meta-type system, so that QTest::addColumn<ParamSet> and QFETCH in
// sets_data and sets can carry a whole set as one cell of the data table.
Q_DECLARE_METATYPE(zvk::ParamSet)

class TestParamSets : public QObject {
    Q_OBJECT
private slots:
    // Starts the server and logs in one group-1 demo user once; every test function and data row
    // then shares m_client.
    void initTestCase();
    // QtTest calls this before each test function and before each data row of sets. The staging
    // table then starts from exactly one row, 'before' with NULL SCORE and CUT_DATE, which is why
    // every expected text begins with "before|NULL|NULL".
    void init();
    void sets_data();
    void sets();
    void sharedValuesAndWireForm();
    void setOnlyWithExecute();

private:
    // Renders the staging table through the admin connection as "FID|SCORE|CUT_DATE" lines in
    // ROWID order, which is insert order, so tests can compare the whole table as one string.
    QString staged() const;
    // Chosen by its group only; initTestCase requires a non-zero id before logging it in.
    test::DemoUserInfo m_user;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ServerClient> m_client;
};

namespace {

// The staging table's rows as "FID|SCORE|CUT_DATE" lines in insert order (NULL for null).
const char *kInsert = "INSERT INTO [QUZO_SCORE]([FID], [SCORE],[CUT_DATE]) VALUES(:[FID], :[SCORE] / :DIV, :[CUT_DATE])";

// Builds a set whose four names and types match kInsert's markers in the order each row lists its
// values. A row with DIV 0 is the one the failure cases expect to fail, and its error names that
// row's 1-based number.
ParamSet scoreSet(const QList<QList<QVariant>> &rows)
{
    ParamSet s;
    // The bracketed names are spelled as the markers in kInsert are, while DIV stays bare.
    s.names = {QStringLiteral("[FID]"), QStringLiteral("[SCORE]"), QStringLiteral("DIV"), QStringLiteral("[CUT_DATE]")};
    s.types = {ValueType::Text, ValueType::Float, ValueType::Int, ValueType::Date};
    s.rows = rows;
    return s;
}

} // namespace

// A zero id means no demo user matched the group-1 filter, so the login below would have no one to
// log in.
void TestParamSets::initTestCase()
{
    m_server = std::make_unique<TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.group == 1; });
    QVERIFY(m_user.id != 0);
    m_client = m_server->loggedInClient(m_user);
}

void TestParamSets::init()
{
    m_client->execute(QStringLiteral("dspExec"), QStringLiteral("DELETE [QUZO_SCORE]"));
    m_client->execute(QStringLiteral("dspExec"), QStringLiteral("INSERT INTO QUZO_SCORE (FID) VALUES ('before')"));
}

// The read goes through the admin database, not m_client, so it sees what was committed whatever
// the user's rights allow.
QString TestParamSets::staged() const
{
    // Read behind the server's back: no window reads the staging table.
    const ResultSet rs = m_server->adminDatabase()->open(QString(),
                                        QStringLiteral("SELECT FID, SCORE, CUT_DATE FROM QUZO_SCORE ORDER BY ROWID"));
    QStringList lines;
    for (const auto &row : rs.rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            // Null prints as NULL, and date-times use dateTimeToText, which the expected texts
            // show as "2024-01-31 00:00:00.000". Floats go through QString::number, so 15.0 prints
            // as "15" and 1.5 as "1.5".
            switch (valueTypeOf(v)) {
            case ValueType::Null: cells << QStringLiteral("NULL"); break;
            case ValueType::DateTime: cells << dateTimeToText(v.toDateTime()); break;
            case ValueType::Float: cells << QString::number(v.toDouble()); break;
            default: cells << v.toString(); break;
            }
        }
        // Cells are joined by '|' and rows by '\n', with no trailing newline, so the expected
        // strings end without one.
        lines << cells.join(u'|');
    }
    return lines.join(u'\n');
}

// Each row gives the set, an error prefix (empty means success), the staging table afterwards and
// the statement (empty means kInsert).
void TestParamSets::sets_data()
{
    QTest::addColumn<ParamSet>("set");
    QTest::addColumn<QString>("error");    // part of the error message; empty: success
    QTest::addColumn<QString>("expected"); // the staging table afterwards
    QTest::addColumn<QString>("text");     // the statement; empty: kInsert

    // The third row stores 30.0 / 2 = 15. The date-time 08:30 given for a Date-typed marker comes
    // back as midnight, 2023-12-01 00:00:00.000.
    QTest::newRow("typed values, NULLs and dates")
        << scoreSet({{QStringLiteral("000000000001"), 1.5, 1, QDate(2024, 1, 31)},
                     {QStringLiteral("ნინო"), QVariant(), 1, QVariant()},
                     {QVariant(), 30.0, 2, QDateTime(QDate(2023, 12, 1), QTime(8, 30))}})
        << QString()
        << QStringLiteral("before|NULL|NULL\n"
                          "000000000001|1.5|2024-01-31 00:00:00.000\n"
                          "ნინო|NULL|NULL\n"
                          "NULL|15|2023-12-01 00:00:00.000")
        << QString();
    // With no rows nothing is inserted, and sets expects a count of 0 rows × 1 = 0.
    QTest::newRow("empty set") << scoreSet({}) << QString() << QStringLiteral("before|NULL|NULL") << QString();
    // Row 3 has DIV 0, so the message starts "row 3:". Rows 1 and 2 ran before it, yet the table
    // still shows only 'before', so the whole set is rolled back.
    QTest::newRow("failing row in the middle leaves nothing")
        << scoreSet({{QStringLiteral("1"), 1.0, 1, QDate(2024, 1, 1)},
                     {QStringLiteral("2"), 2.0, 1, QDate(2024, 1, 2)},
                     {QStringLiteral("3"), 3.0, 0, QDate(2024, 1, 3)},
                     {QStringLiteral("4"), 4.0, 1, QDate(2024, 1, 4)}})
        << QStringLiteral("row 3:") << QStringLiteral("before|NULL|NULL") << QString();
    // The failing row is numbered from 1, not 0.
    QTest::newRow("first row fails")
        << scoreSet({{QStringLiteral("1"), 1.0, 0, QDate(2024, 1, 1)}})
        << QStringLiteral("row 1:") << QStringLiteral("before|NULL|NULL") << QString();
    // A date that arrives as text is stored in the date form, as in a single statement.
    QTest::newRow("date as text, integer for a float")
        << scoreSet({{QStringLiteral("7"), qint64(42), 1, QStringLiteral("2024-02-29")}})
        << QString() << QStringLiteral("before|NULL|NULL\n7|42|2024-02-29 00:00:00.000") << QString();
    // Two inserts per row: each prepared once for the set.
    QTest::newRow("two statements per row")
        << scoreSet({{QStringLiteral("1"), 1.0, 1, QDate(2024, 1, 1)}, {QStringLiteral("2"), 2.0, 2, QVariant()}})
        << QString()
        << QStringLiteral("before|NULL|NULL\n1|1|2024-01-01 00:00:00.000\nx1|NULL|NULL\n2|1|NULL\nx2|NULL|NULL")
        << QStringLiteral("INSERT INTO QUZO_SCORE (FID, SCORE, CUT_DATE) VALUES (:[FID], :[SCORE] / :DIV, :[CUT_DATE]); "
                          "INSERT INTO QUZO_SCORE (FID) VALUES ('x' + :[FID])");
    // A batch with variables runs statement by statement; a failing row still leaves nothing.
    QTest::newRow("batch with a variable, failing row")
        << scoreSet({{QStringLiteral("1"), 1.0, 1, QDate(2024, 1, 1)}, {QStringLiteral("2"), 2.0, 0, QDate(2024, 1, 2)}})
        << QStringLiteral("row 2:") << QStringLiteral("before|NULL|NULL")
        << QStringLiteral("DECLARE @S FLOAT; SET @S = :[SCORE] * 2; "
                          "INSERT INTO QUZO_SCORE (FID, SCORE, CUT_DATE) VALUES (:[FID], @S / :DIV, :[CUT_DATE])");
    // Row 1 stores 1.5 × 2 / 1 = 3, and row 2 stores 2.0 × 2 / 4 = 1 with a NULL date.
    QTest::newRow("batch with a variable")
        << scoreSet({{QStringLiteral("1"), 1.5, 1, QDate(2024, 1, 1)}, {QStringLiteral("2"), 2.0, 4, QVariant()}})
        << QString() << QStringLiteral("before|NULL|NULL\n1|3|2024-01-01 00:00:00.000\n2|1|NULL")
        << QStringLiteral("DECLARE @S FLOAT; SET @S = :[SCORE] * 2; "
                          "INSERT INTO QUZO_SCORE (FID, SCORE, CUT_DATE) VALUES (:[FID], @S / :DIV, :[CUT_DATE])");
}

// Runs one data row and checks either the changed-row count or the error, then always compares the
// staging table.
void TestParamSets::sets()
{
    QFETCH(ParamSet, set);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    QFETCH(QString, text);
    try {
        const qint64 changed = m_client->executeSet(QStringLiteral("dspExec"),
                                                    text.isEmpty() ? QString::fromLatin1(kInsert) : text, set);
        // Reaching this line with an expected error means the set went through when it should have
        // failed.
        QVERIFY2(error.isEmpty(), "the set should have failed");
        // The changed-row count is rows times statements. Only the "two statements per row" text
        // holds INSERT twice, so its 2 rows give 4. kInsert is passed as an empty text and counts
        // 0, so it gives a factor of 1.
        QCOMPARE(changed, set.rows.size() * (text.count(QStringLiteral("INSERT")) > 1 ? 2 : 1));
    } catch (const ServerError &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        // A failing set must answer 422, and its message must begin with the row prefix.
        QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
        QCOMPARE(e.httpStatus(), 422);
    }
    // This runs after both branches, so a failed set is also checked to have left only the
    // 'before' row.
    QCOMPARE(staged(), expected);
}

void TestParamSets::sharedValuesAndWireForm()
{
    // A marker the set does not name takes the call's ordinary parameter, in every row.
    ParamSet set;
    set.names = {QStringLiteral("FID")};
    set.types = {ValueType::Text};
    for (int i = 1; i <= 1500; ++i)
        set.rows.append({QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0'))});
    const ParamList shared{makeParam(QStringLiteral("D"), QDate(2025, 6, 30))};
    // :D is not among the set's names, so each of the 1500 rows takes the shared 2025-06-30.
    QCOMPARE(m_client->executeSet(QStringLiteral("dspExec"),
                                  QStringLiteral("INSERT INTO QUZO_SCORE (FID, CUT_DATE) VALUES (:FID, :D)"), set, shared),
             1500);
    // Filtering on CUT_DATE proves the shared date reached every row, not just the first.
    const ResultSet rs = m_server->adminDatabase()->open(QString(),
                                        QStringLiteral("SELECT COUNT(*) AS N, MIN(FID) AS A, MAX(FID) AS B FROM QUZO_SCORE "
                                                       "WHERE CUT_DATE = '2025-06-30'"));
    QCOMPARE(rs.rows[0][0].toLongLong(), 1500);
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("000000000001"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("000000001500"));

    // The one-pass encoder and decoder agree with the tree forms.
    // (integers at each width of the encoding, texts beyond ASCII and long, bytes, date-times)
    const protocol::Call call{QStringLiteral("dspExec"), QStringLiteral("x"), shared,
                              scoreSet({{QStringLiteral("a"), 1.5, 2, QVariant()}, {QVariant(), QVariant(), -7, QDate(1999, 12, 31)},
                                        {QString(300, u'ა'), -1e300, qint64(23), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7))},
                                        {QString(70000, u'x'), 0.0, qint64(24), QByteArray("\0\1\xff", 3)},
                                        {QStringLiteral("ñ"), 2.5, qint64(255), qint64(256)},
                                        {QString(), 3.5, qint64(65535), qint64(65536)},
                                        {QStringLiteral("b"), 4.5, qint64(4294967295LL), qint64(4294967296LL)},
                                        {QStringLiteral("c"), 5.5, qint64(-24), qint64(-25)},
                                        {QStringLiteral("d"), 6.5, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}})};
    // The values straddle integer widths on both sides: 23/24, 255/256, 65535/65536 and
    // 4294967295/4294967296, negatives -24/-25, and the qint64 extremes. Texts of 300 and 70000
    // characters and bytes with a 0xff byte are included as well.
    const QByteArray bytes = protocol::encodeCallBytes(call);
    // Decodes twice, once from a parsed QCborValue and once straight from the bytes, and checks
    // that both paths agree with the tree encoder.
    for (const protocol::Call &back : {protocol::decodeCall(QCborValue::fromCbor(bytes)), protocol::decodeCall(bytes)}) {
        QCOMPARE(protocol::encodeCall(back).toCborValue(), protocol::encodeCall(call).toCborValue());
        QVERIFY(back.paramSet);
        QCOMPARE(back.paramSet->rows[0][0].toString(), QStringLiteral("a"));
        // A null in a set row must stay null and must not turn into an empty text or a zero.
        QVERIFY(isNullValue(back.paramSet->rows[0][3]));
        QCOMPARE(back.paramSet->rows[1][3].toDate(), QDate(1999, 12, 31));
        QCOMPARE(back.params[0].value.toDate(), QDate(2025, 6, 30));
    }
}

// An open call carrying a set, and a set row with fewer values than names, must both be refused as
// malformed (400) before anything is written.
void TestParamSets::setOnlyWithExecute()
{
    // Opening with a set, or a row narrower than the names, is a malformed call.
    protocol::Call call{QStringLiteral("dspExec"), QStringLiteral("SELECT :[FID] AS F"), {},
                        scoreSet({{QStringLiteral("1"), 1.0, 1, QDate(2024, 1, 1)}})};
    try {
        m_client->open(call);
        QFAIL("open with a parameter set must be refused");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 400);
    }
    // Switching to the insert text means the second refusal comes from the short row alone, not
    // from the statement.
    call.text = QString::fromLatin1(kInsert);
    // This row has one value for four names and becomes row 2 of the set.
    call.paramSet->rows.append({QStringLiteral("2")});
    try {
        m_client->execute(call);
        QFAIL("a short row must be refused");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 400);
        QVERIFY2(e.message().contains(QStringLiteral("row 2")), qPrintable(e.message()));
    }
    // The full first row is not written either, because the short second row refuses the whole
    // call.
    QCOMPARE(staged(), QStringLiteral("before|NULL|NULL"));
}

QTEST_GUILESS_MAIN(TestParamSets)
#include "tst_paramsets.moc"
