// Outside-table reader: CSV parsing and typing, SQLite files, ODBC connection strings.
#include "OutsideTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using namespace zvk::outside;

// Each private slot is a test function run by QTest in declaration order; a slot ending in _data
// supplies rows that the slot of the same name reads with QFETCH.
class TestOutsideTable : public QObject {
    Q_OBJECT
private slots:
    void sourceNames_data();
    void sourceNames();
    void csvTypes();
    void csvQuotingAndSeparators_data();
    void csvQuotingAndSeparators();
    void csvErrors();
    void csvRoundTrip();
    void sqliteFirstTable();
    void odbcConnectionString();
    void missingSources();

private:
    QString writeSqlite(const QString &path, const QStringList &statements);
};

// Expected kind and location for each source text. The rows show that a prefix matches in any
// letter case ("SQLITE:") and is stripped from the location. A bare path whose extension is ".CSV"
// in any case is read as Csv, another bare path as Sqlite, and a blank text gives None with an
// empty location.
void TestOutsideTable::sourceNames_data()
{
    QTest::addColumn<QString>("text");
    // The kind is carried as an int, so the data column needs no metatype registration for the
    // enum.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("location");
    QTest::newRow("csv prefix") << "csv:/tmp/a b.csv" << int(OutsideSource::Kind::Csv) << "/tmp/a b.csv";
    QTest::newRow("sqlite prefix") << "SQLITE:/tmp/x.db" << int(OutsideSource::Kind::Sqlite) << "/tmp/x.db";
    QTest::newRow("odbc") << "odbc:DRIVER={SQLite3};DATABASE=/x.db" << int(OutsideSource::Kind::Odbc) << "DRIVER={SQLite3};DATABASE=/x.db";
    QTest::newRow("bare csv path") << "/data/scores.CSV" << int(OutsideSource::Kind::Csv) << "/data/scores.CSV";
    QTest::newRow("bare other path") << "/data/scores.sqlite" << int(OutsideSource::Kind::Sqlite) << "/data/scores.sqlite";
    QTest::newRow("empty") << "  " << int(OutsideSource::Kind::None) << "";
}

// Besides kind and location, a valid source must survive a round trip: parsing its toString() and
// printing that again must give the same text, so toString writes a form that parse reads back to
// the same source.
void TestOutsideTable::sourceNames()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, location);
    const OutsideSource s = OutsideSource::parse(text);
    QCOMPARE(int(s.kind), kind);
    QCOMPARE(s.location, location);
    // The blank row gives an invalid source and is left out of the round trip.
    if (s.isValid())
        QCOMPARE(OutsideSource::parse(s.toString()).toString(), s.toString());
}

// Column types are inferred per column from every data row. The text starts with a byte order mark
// that must not end up in the first column name, it uses CRLF line ends, and the header keeps an
// inner space ("CUT DATE").
void TestOutsideTable::csvTypes()
{
    const OutsideTable t = parseCsv(QStringLiteral(
        "\xFEFF" "FID,SCORE,CUT DATE,COUNT,NOTE,STAMP\r\n"
        "012345678901,12.5,2024-03-01,7,ანა,2024-03-01 10:20:30\r\n"
        "123456789012,,01/02/2024,-3,,2024-03-02 00:00\r\n"));
    QCOMPARE(t.columnCount(), 6);
    QCOMPARE(t.columns.at(2).name, QStringLiteral("CUT DATE"));
    QCOMPARE(t.columns.at(0).type, ValueType::Text);      // leading zero keeps a code as text
    // SCORE holds 12.5 in one row and an empty cell in the other, so an empty cell must not stop a
    // column from being typed Float.
    QCOMPARE(t.columns.at(1).type, ValueType::Float);
    // CUT DATE mixes an ISO date with "01/02/2024", and both must be accepted for the column to
    // stay Date.
    QCOMPARE(t.columns.at(2).type, ValueType::Date);
    // COUNT holds 7 and -3: a minus sign keeps a column Int.
    QCOMPARE(t.columns.at(3).type, ValueType::Int);
    QCOMPARE(t.columns.at(4).type, ValueType::Text);
    // STAMP has seconds in one row and only minutes in the other; both forms count as DateTime.
    QCOMPARE(t.columns.at(5).type, ValueType::DateTime);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.rows[0][0].toString(), QStringLiteral("012345678901"));
    QCOMPARE(t.rows[0][1].toDouble(), 12.5);
    QVERIFY(isNullValue(t.rows[1][1]));                    // empty cell is NULL
    // "01/02/2024" is read day first, as 1 February 2024.
    QCOMPARE(t.rows[1][2].toDate(), QDate(2024, 2, 1));
    QCOMPARE(t.rows[1][3].toLongLong(), -3);
    QCOMPARE(t.rows[0][4].toString(), QStringLiteral("ანა"));
    QCOMPARE(t.rows[0][5].toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
}

// Every row has two columns and one data row; only the expected second cell varies. parseCsv is
// given no separator, so it has to pick one from the text. In the semicolon and tab rows the other
// candidate separators appear inside the second cell and must stay there.
void TestOutsideTable::csvQuotingAndSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secondCell");
    QTest::newRow("comma, quoted comma") << "A,B\n1,\"x, y\"\n" << "x, y";
    QTest::newRow("semicolon") << "A;B\n1;x,y\n" << "x,y";
    QTest::newRow("tab") << "A\tB\n1\tx;y\n" << "x;y";
    QTest::newRow("doubled quote") << "A,B\n1,\"he said \"\"hi\"\"\"\n" << "he said \"hi\"";
    // A quoted cell keeps its CRLF as part of the value instead of ending the record.
    QTest::newRow("quoted line break") << "A,B\r\n1,\"two\r\nlines\"\r\n" << "two\r\nlines";
    // The blank line after the header is skipped, and the last line counts even without a line
    // end.
    QTest::newRow("no final line end, blank lines") << "A,B\n\n1,z" << "z";
}

void TestOutsideTable::csvQuotingAndSeparators()
{
    QFETCH(QString, text);
    QFETCH(QString, secondCell);
    const OutsideTable t = parseCsv(text);
    QCOMPARE(t.columnCount(), 2);
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.rows[0][1].toString(), secondCell);
}

// An empty text, and a data row with more cells than the header, are both errors. A header alone
// and a short row are not.
void TestOutsideTable::csvErrors()
{
    QVERIFY_THROWS_EXCEPTION(OutsideError, parseCsv(QString()));
    QVERIFY_THROWS_EXCEPTION(OutsideError, parseCsv(QStringLiteral("A,B\n1,2,3\n")));
    // A header alone is an empty source, not an error.
    const OutsideTable empty = parseCsv(QStringLiteral("FID\n"));
    QCOMPARE(empty.columnCount(), 1);
    QCOMPARE(empty.rowCount(), 0);
    // Short lines read the missing cells as NULL.
    const OutsideTable shortLine = parseCsv(QStringLiteral("A,B\n1\n"));
    QVERIFY(isNullValue(shortLine.rows[0][1]));
}

// Writes rows with toCsv and reads them back through readFirstTable with a "csv:" source. The
// leading zeros of FID must survive, and so must a cell holding a comma and quotes, which toCsv
// has to quote. An invalid QVariant must come back as NULL.
void TestOutsideTable::csvRoundTrip()
{
    const QList<QList<QVariant>> rows = {
        {QStringLiteral("000000000001"), 5.25, QDate(2020, 1, 31), QStringLiteral("a,\"b\"")},
        {QStringLiteral("000000000002"), QVariant(), QDate(2021, 12, 1), QString()},
    };
    // QTemporaryDir deletes the folder and the file when the test returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scores.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toCsv({QStringLiteral("FID"), QStringLiteral("SCORE"), QStringLiteral("CUT_DATE"), QStringLiteral("X")}, rows).toUtf8());
    // Closing flushes the bytes before the reader opens the same path.
    f.close();
    const OutsideTable t = readFirstTable(QStringLiteral("csv:") + path);
    // The table name is the file's base name without its extension: "scores.csv" gives "scores".
    QCOMPARE(t.name, QStringLiteral("scores"));
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.rows[0][0].toString(), QStringLiteral("000000000001"));
    QCOMPARE(t.rows[0][2].toDate(), QDate(2020, 1, 31));
    QCOMPARE(t.rows[0][3].toString(), QStringLiteral("a,\"b\""));
    QVERIFY(isNullValue(t.rows[1][1]));
}

// Creates or opens a SQLite file through Qt's QSQLITE driver under the connection name "writer"
// and runs the statements in order. It returns an empty string on success, otherwise the open
// error text or the statement that failed, so QCOMPARE against QString() prints what went wrong.
QString TestOutsideTable::writeSqlite(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        for (const QString &s : statements)
            if (!q.exec(s))
                return s;
        db.close();
    }
    // Called after the inner block, when no QSqlDatabase or QSqlQuery handle refers to the
    // connection any more. After a successful run a later call can add "writer" again.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return QString();
}

// AUTOINCREMENT makes SQLite add its own sqlite_sequence table, and a second user table follows.
// The reader must still choose "scores", give its bracketed column name without brackets, and map
// the declared INTEGER and REAL types to Int and Float.
void TestOutsideTable::sqliteFirstTable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("src.sqlite"));
    QCOMPARE(writeSqlite(path, {
        QStringLiteral("CREATE TABLE scores (ID INTEGER PRIMARY KEY AUTOINCREMENT, FID TEXT, SCORE REAL, [CUT DATE] TEXT)"),
        QStringLiteral("CREATE TABLE another (X INTEGER)"),
        QStringLiteral("INSERT INTO scores (FID, SCORE, [CUT DATE]) VALUES ('000000000007', 1.5, '2024-01-01')"),
        QStringLiteral("INSERT INTO scores (FID, SCORE, [CUT DATE]) VALUES ('000000000008', NULL, NULL)"),
    }), QString());
    const OutsideTable t = readFirstTable(QStringLiteral("sqlite:") + path);
    QCOMPARE(t.name, QStringLiteral("scores"));   // not sqlite_sequence, not the second table
    QCOMPARE(t.columnCount(), 4);
    QCOMPARE(t.columns.at(3).name, QStringLiteral("CUT DATE"));
    QCOMPARE(t.columns.at(0).type, ValueType::Int);
    QCOMPARE(t.columns.at(2).type, ValueType::Float);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.rows[0][1].toString(), QStringLiteral("000000000007"));
    QVERIFY(isNullValue(t.rows[1][2]));

    // A file with no table at all is reported, not read as empty.
    const QString emptyDb = dir.filePath(QStringLiteral("empty.sqlite"));
    // Setting user_version gives the file a valid database header without creating any table.
    QCOMPARE(writeSqlite(emptyDb, {QStringLiteral("PRAGMA user_version = 1")}), QString());
    QVERIFY_THROWS_EXCEPTION(OutsideError, readFirstTable(QStringLiteral("sqlite:") + emptyDb));
}

// Skipped when Qt has no QODBC plugin, and also when the read throws, because a SQLite ODBC driver
// may not be installed on the system. Only wrong data makes it fail. Everything after "odbc:" goes
// to the driver as the connection string.
void TestOutsideTable::odbcConnectionString()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        QSKIP("Qt's ODBC driver is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odbc.sqlite"));
    QCOMPARE(writeSqlite(path, {
        QStringLiteral("CREATE TABLE fids (FID TEXT)"),
        QStringLiteral("INSERT INTO fids VALUES ('000000000011')"),
        QStringLiteral("INSERT INTO fids VALUES ('000000000012')"),
    }), QString());
    OutsideTable t;
    try {
        t = readFirstTable(QStringLiteral("odbc:DRIVER={SQLite3};DATABASE=") + path);
    } catch (const OutsideError &e) {
        QSKIP(qPrintable(QStringLiteral("no SQLite ODBC driver: ") + e.message()));
    }
    QCOMPARE(t.name, QStringLiteral("fids"));
    // QList::value returns a default column when the list is empty, so an empty result fails the
    // comparison instead of indexing out of range.
    QCOMPARE(t.columns.value(0).name, QStringLiteral("FID"));
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.rows[1][0].toString(), QStringLiteral("000000000012"));
}

// An empty source text, a missing CSV file and a missing SQLite file must all throw OutsideError.
void TestOutsideTable::missingSources()
{
    QVERIFY_THROWS_EXCEPTION(OutsideError, readFirstTable(QString()));
    QVERIFY_THROWS_EXCEPTION(OutsideError, readFirstTable(QStringLiteral("csv:/nonexistent/x.csv")));
    QVERIFY_THROWS_EXCEPTION(OutsideError, readFirstTable(QStringLiteral("sqlite:/nonexistent/x.sqlite")));
    // The reader never creates a file where none was.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/x.sqlite")));
}

// Provides main with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOutsideTable)
#include "tst_outsidetable.moc"
