// The gateway without a server: parameter parsing, parameter values across text changes,
// the cursor, fields and conversions, local ordering, and the grid model over it.

#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "Helpers.h"

#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace zvk;

namespace {
// Three rows that are deliberately out of key order (ids 3, 1, 2), so tests can tell server order
// from sorted order. Row 2 ("beta") has a null date and a null amount, which the null, empty-text
// and nulls-first cases rely on. NAME in the first row is legacy-encoded text.
ResultSet people()
{
    ResultSet rs;
    rs.columns = {{QStringLiteral("REC_ID"), ValueType::Int},
                  {QStringLiteral("NAME"), ValueType::Text},
                  {QStringLiteral("REC_DATE"), ValueType::Date},
                  {QStringLiteral("AMOUNT"), ValueType::Float}};
    rs.rows = {{qint64(3), QStringLiteral("ÓÀáÄËÉ"), QDate(2024, 5, 1), 12.5},
               {qint64(1), QStringLiteral("beta"), QVariant(), QVariant()},
               {qint64(2), QStringLiteral("Alpha"), QDate(2023, 1, 2), 7.0}};
    return rs;
}
} // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void parseParams_data();
    void parseParams();
    void paramsKeepValuesWhenTextChanges();
    void bracketNameAndUnknownParam();
    void cursorWalk();
    void emptyResult();
    void locate_data();
    void locate();
    void fieldConversions_data();
    void fieldConversions();
    void localIndexKeepsRecord();
    void modelShowsLegacyColumnsInUnicodeAndSortsAscendingOnly();
    void modelFollowsCursorBothWays();
    void modelSortableBeforeTheDataOpens();
};

// Each row pairs a command text with the parameter names expected from it, in first-seen order. A
// colon inside a string literal, an N'' literal, a comment, a bracketed or quoted identifier, or a
// `::` cast never starts a parameter. A literal left open to the end hides everything after its
// opening quote.
void TestClientDataSet::parseParams_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "select * from T where A = :A and B=:B_2" << QStringList{"A", "B_2"};
    QTest::newRow("in literal") << "where A = ':X' and B = :B" << QStringList{"B"};
    QTest::newRow("doubled quote") << "where A = 'it''s :X' and B=:B" << QStringList{"B"};
    QTest::newRow("unicode literal") << "where A = N'ა :X' + :Y" << QStringList{"Y"};
    QTest::newRow("line comment") << "-- :X here\nselect :Y" << QStringList{"Y"};
    QTest::newRow("block comment") << "/* :X\n:Z */ select :Y" << QStringList{"Y"};
    // A name repeated in any letter case is listed once, in the spelling of its first occurrence:
    // `:a` folds into `A`.
    QTest::newRow("repeated, any case") << "select :A, :a, :B, :A" << QStringList{"A", "B"};
    // The brackets are part of the reported name, and the second `:[CUT_DATE]` counts as a repeat
    // of the first.
    QTest::newRow("bracket name") << "where D >= :[CUT_DATE] and D < :[CUT_DATE]" << QStringList{"[CUT_DATE]"};
    QTest::newRow("bracket identifier") << "select [col:X] from T where A=:A" << QStringList{"A"};
    QTest::newRow("quoted identifier") << "select \"x:y\", :B" << QStringList{"B"};
    QTest::newRow("double colon") << "select a::int, :B" << QStringList{"B"};
    QTest::newRow("time literal") << "select '12:30:00'" << QStringList{};
    QTest::newRow("unterminated literal") << "select :A, 'oops :B" << QStringList{"A"};
}

void TestClientDataSet::parseParams()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(ClientDataSet::parseParamNames(text), names);
}

// Resetting the command text rebuilds the parameter list by name, ignoring case. Here `A` keeps
// its value 5 and its Int type even though it is now written `:a`. `B` no longer appears, so it is
// dropped. `C` is new, so it starts null.
void TestClientDataSet::paramsKeepValuesWhenTextChanges()
{
    ClientDataSet ds(QStringLiteral("dspExec"));
    ds.setCommandText(QStringLiteral("select * from T where A = :A and B = :B"));
    ds.ParamByName(QStringLiteral("A")).setAsInteger(5);
    ds.ParamByName(QStringLiteral("B")).setAsString(QStringLiteral("x"));
    ds.setCommandText(QStringLiteral("select * from T where a = :a and C = :C"));
    QCOMPARE(ds.paramCount(), 2);
    QCOMPARE(ds.ParamByName(QStringLiteral("A")).value(), QVariant(qint64(5)));
    QCOMPARE(ds.ParamByName(QStringLiteral("A")).type(), ValueType::Int);
    QVERIFY(ds.ParamByName(QStringLiteral("C")).isNull());
    QVERIFY(!ds.FindParam(QStringLiteral("B")));
    // wireParams follows the order of the new text (A, then C). The never-set `C` goes out typed
    // as Null rather than as a typed empty value.
    const ParamList wire = ds.wireParams();
    QCOMPARE(wire.size(), 2);
    QCOMPARE(wire[1].type, ValueType::Null);
}

void TestClientDataSet::bracketNameAndUnknownParam()
{
    ClientDataSet ds;
    ds.setCommandText(QStringLiteral("select * from T where D = :[CUT_DATE]"));
    // ParamByName finds `[CUT_DATE]` from the name without brackets. The wire still carries the
    // bracketed name, and the type comes from the setter.
    ds.ParamByName(QStringLiteral("CUT_DATE")).setAsDate(QDate(2024, 2, 29));
    QCOMPARE(ds.wireParams().first().name, QStringLiteral("[CUT_DATE]"));
    QCOMPARE(ds.wireParams().first().type, ValueType::Date);
    // Asking for a parameter that the text does not contain throws DataError instead of creating
    // one.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.ParamByName(QStringLiteral("NOPE")));
}

void TestClientDataSet::cursorWalk()
{
    ClientDataSet ds;
    // Before any result set is loaded, reading a field by name throws.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.FieldByName(QStringLiteral("REC_ID")));
    ds.setResultSet(people());
    QVERIFY(ds.Active());
    QCOMPARE(ds.RecordCount(), 3);
    QList<qint64> ids;
    // Field lookup ignores case (`rec_id` matches `REC_ID`). The walk yields rows in server order:
    // 3, 1, 2.
    for (ds.First(); !ds.Eof(); ds.Next())
        ids << ds.FieldByName(QStringLiteral("rec_id")).asInteger();
    QCOMPARE(ids, (QList<qint64>{3, 1, 2}));
    // The Next that ended the loop set Eof without moving, so the cursor is still on row 3 of 3.
    QCOMPARE(ds.RecNo(), 3); // Next at the end stays on the last row
    ds.Prior();
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(!ds.Bof());
    // The first Prior moves from row 2 to row 1. The second cannot move, so it only sets Bof,
    // leaving RecNo at 1.
    ds.Prior();
    ds.Prior();
    QVERIFY(ds.Bof());
    QCOMPARE(ds.RecNo(), 1);
    // Last itself sets Eof, so Eof is true while the cursor is on a real row whose fields can
    // still be read.
    ds.Last();
    QVERIFY(ds.Eof());
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Alpha"));
    QVERIFY_THROWS_EXCEPTION(DataError, ds.FieldByName(QStringLiteral("MISSING")));
    // FindField does not throw for an unknown name. It returns a field whose name is empty, which
    // callers can test instead of catching.
    QVERIFY(ds.FindField(QStringLiteral("MISSING")).name().isEmpty());
    ds.Close();
    QVERIFY(!ds.Active());
    QCOMPARE(ds.RecordCount(), 0);
    QCOMPARE(ds.RecNo(), 0);
}

void TestClientDataSet::emptyResult()
{
    ClientDataSet ds;
    ResultSet rs = people();
    rs.rows.clear();
    // The columns stay and only the rows go, so the dataset is open with zero records.
    ds.setResultSet(rs);
    QVERIFY(ds.Eof());
    QVERIFY(ds.Bof());
    QCOMPARE(ds.RecNo(), 0);
    ds.First();
    ds.Next();
    QVERIFY(ds.Eof());
    // With no current row, a known column reads as a null field instead of throwing. fnVarToStr
    // turns that into an empty string.
    QVERIFY(ds.FieldByName(QStringLiteral("NAME")).isNull());
    QCOMPARE(fnVarToStr(ds.FieldByName(QStringLiteral("NAME"))), QString());
    QVERIFY(!ds.Locate(QStringLiteral("REC_ID"), 1));
}

void TestClientDataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("recNo"); // 0: not found, cursor stays
    // The expected RecNo is 1-based. "integer" finds id 2 in the third row; "integer as text"
    // finds id 1 in the second, because "1" is compared as a number against an Int column.
    QTest::newRow("integer") << "REC_ID" << QVariant(2) << 0 << 3;
    QTest::newRow("integer as text") << "REC_ID" << QVariant(QStringLiteral("1")) << 0 << 2;
    // Without CaseInsensitive, "alpha" does not match "Alpha", so Locate returns false.
    QTest::newRow("text exact case") << "NAME" << QVariant(QStringLiteral("alpha")) << 0 << 0;
    QTest::newRow("text any case") << "NAME" << QVariant(QStringLiteral("alpha")) << int(ClientDataSet::CaseInsensitive) << 3;
    QTest::newRow("prefix") << "NAME" << QVariant(QStringLiteral("be")) << int(ClientDataSet::PartialKey) << 2;
    QTest::newRow("date") << "REC_DATE" << QVariant(QDate(2023, 1, 2)) << 0 << 3;
    // An invalid QVariant matches a null column value: only "beta" has a null REC_DATE, which puts
    // it on row 2.
    QTest::newRow("null") << "REC_DATE" << QVariant() << 0 << 2;
    // Several fields are separated by semicolons, and the values come as a list in the same order.
    // All of them must match on one row. Id 2 with "beta" spans two rows, so it is not found.
    QTest::newRow("two fields") << "REC_ID;NAME" << QVariant(QVariantList{3, QStringLiteral("ÓÀáÄËÉ")}) << 0 << 1;
    QTest::newRow("two fields, no match") << "REC_ID;NAME" << QVariant(QVariantList{2, QStringLiteral("beta")}) << 0 << 0;
}

void TestClientDataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(int, recNo);
    ClientDataSet ds;
    ds.setResultSet(people());
    // The cursor starts on row 2. A row-0 case then expects RecNo 2, which shows that a failed
    // Locate leaves the cursor where it was.
    ds.Next(); // start on row 2 so that "not found" shows the cursor stays
    QCOMPARE(ds.Locate(fields, values, options), recNo != 0);
    QCOMPARE(ds.RecNo(), recNo != 0 ? recNo : 2);
}

void TestClientDataSet::fieldConversions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    // A marker of -999 (or -999.0 for floats) in these two columns means the conversion is
    // expected to throw DataError, not to return a number.
    QTest::addColumn<int>("asInt"); // -999: conversion error
    QTest::addColumn<double>("asFloat"); // -999: conversion error
    QTest::newRow("null") << QVariant() << "" << "" << 0 << 0.0;
    // A value of only blanks converts to an empty string but is not a number, so the int and float
    // conversions throw.
    QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << "   " << "" << -999 << -999.0;
    QTest::newRow("int") << QVariant(qint64(42)) << "42" << "42" << 42 << 42.0;
    QTest::newRow("int text") << QVariant(QStringLiteral(" 17 ")) << " 17 " << "17" << 17 << 17.0;
    // asInt rounds 2.5 to 3, while asString writes a whole-valued double without a fractional part
    // ("100").
    QTest::newRow("float") << QVariant(2.5) << "2.5" << "2.5" << 3 << 2.5;
    QTest::newRow("whole float") << QVariant(100.0) << "100" << "100" << 100 << 100.0;
    // Dates format day first as dd/MM/yyyy. A date-time adds hh:mm:ss, except at exactly midnight,
    // where only the date is written. Dates never convert to numbers.
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2)) << "02/01/2024" << "02/01/2024" << -999 << -999.0;
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5)))
                               << "02/01/2024 13:04:05" << "02/01/2024 13:04:05" << -999 << -999.0;
    QTest::newRow("midnight") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << "02/01/2024"
                              << "02/01/2024" << -999 << -999.0;
    QTest::newRow("word") << QVariant(QStringLiteral("abc")) << "abc" << "abc" << -999 << -999.0;
    // 2^32 = 4294967296 is outside the 32-bit int range, so the int conversion throws while the
    // float conversion succeeds. -2147483648 is the lowest int and still converts. 3e9 fails as an
    // int for the same reason.
    QTest::newRow("beyond 32 bits") << QVariant(qint64(1) << 32) << "4294967296" << "4294967296" << -999
                                    << 4294967296.0;
    QTest::newRow("smallest 32-bit") << QVariant(qint64(-2147483648LL)) << "-2147483648" << "-2147483648"
                                     << int(-2147483648LL) << -2147483648.0;
    QTest::newRow("float beyond 32 bits") << QVariant(3e9) << "3000000000" << "3000000000" << -999 << 3e9;
}

void TestClientDataSet::fieldConversions()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(int, asInt);
    QFETCH(double, asFloat);
    // The Field is built with the type that valueTypeOf infers from the raw value. asString is
    // compared untrimmed, while fnVarToStr is expected to trim.
    const Field f(QStringLiteral("F"), valueTypeOf(value), value);
    QCOMPARE(f.asString(), text);
    QCOMPARE(fnVarToStr(value), trimmed);
    if (asInt == -999) {
        QVERIFY_THROWS_EXCEPTION(DataError, fnVarToInt(value));
    } else {
        QCOMPARE(fnVarToInt(value), asInt);
    }
    if (asFloat == -999.0) {
        QVERIFY_THROWS_EXCEPTION(DataError, fnVarToFloat(value));
    } else {
        QCOMPARE(fnVarToFloat(value), asFloat);
    }
    // A field read by name gives the same results; a conversion error names the field, one of
    // a bare value names none.
    QCOMPARE(fnVarToStr(f), trimmed);
    // The same conversion applied to the Field either equals the bare-value result or throws. A
    // thrown message must end by naming field 'F', so either branch checks both outcomes.
    try {
        QCOMPARE(fnVarToInt(f), asInt);
        QVERIFY(asInt != -999);
    } catch (const DataError &e) {
        QCOMPARE(asInt, -999);
        QVERIFY2(e.message().endsWith(QStringLiteral(" for field 'F'")), qPrintable(e.message()));
    }
    try {
        QCOMPARE(fnVarToFloat(f), asFloat);
        QVERIFY(asFloat != -999.0);
    } catch (const DataError &e) {
        QCOMPARE(asFloat, -999.0);
        QVERIFY2(e.message().endsWith(QStringLiteral(" for field 'F'")), qPrintable(e.message()));
    }
    // For a bare QVariant the error text must not mention a field at all. The try is a no-op for
    // rows whose conversion succeeds.
    try {
        fnVarToInt(value);
    } catch (const DataError &e) {
        QVERIFY2(!e.message().contains(QStringLiteral("field")), qPrintable(e.message()));
    }
}

void TestClientDataSet::localIndexKeepsRecord()
{
    ClientDataSet ds;
    ds.setResultSet(people());
    // The cursor is moved to REC_ID 1 first, so that the reorder has a non-first current record to
    // keep.
    ds.Locate(QStringLiteral("REC_ID"), 1); // "beta", row 2 in server order
    QSignalSpy reordered(&ds, &ClientDataSet::rowsReordered);
    // Setting an index sorts the rows locally, emits rowsReordered once, and leaves the cursor on
    // the same record ("beta") at its new position.
    ds.setIndexFieldNames(QStringLiteral("NAME"));
    QCOMPARE(reordered.size(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("beta"));
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName(QStringLiteral("NAME")).asString();
    QCOMPARE(names, (QStringList{"Alpha", "beta", "ÓÀáÄËÉ"}));
    // An empty index name restores server order, where REC_ID 3 comes first again.
    ds.setIndexFieldNames(QString());
    ds.First();
    QCOMPARE(ds.FieldByName(QStringLiteral("REC_ID")).asInteger(), 3);
}

void TestClientDataSet::modelShowsLegacyColumnsInUnicodeAndSortsAscendingOnly()
{
    ClientDataSet ds;
    DataSetModel model(&ds);
    // Each entry is a field name, a caption, a legacy flag and a sortable flag. NAME is legacy and
    // sortable. REC_ID is neither, and its empty caption makes the header fall back to the field
    // name. AMOUNT is sortable only.
    model.setColumns({{QStringLiteral("NAME"), QStringLiteral("ÓÀáÄËÉ"), true, true},
                      {QStringLiteral("REC_ID"), QString(), false, false},
                      {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), false, true}});
    // The columns are set before the data opens. The model picks up the data through the dataset's
    // signals, with no further call.
    ds.setResultSet(people());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("სახელი"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("REC_ID"));
    // For a legacy column, DisplayRole gives the text converted to Unicode and EditRole gives the
    // raw legacy text. The header caption is converted the same way.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("სახელი"));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("ÓÀáÄËÉ"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString()); // null amount

    // Sorting a column that is not sortable is ignored: rows keep server order and sortColumn
    // stays at -1.
    model.sort(1, Qt::AscendingOrder); // not sortable: nothing happens
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("3"));
    QCOMPARE(model.sortColumn(), -1);

    // The requested DescendingOrder is overridden. Rows come out ascending, with the null amount
    // first, and 7.0 is displayed as "7".
    model.sort(2, Qt::DescendingOrder); // sortable: always ascending (nulls first)
    QCOMPARE(model.sortColumn(), 2);
    QStringList amounts;
    for (int r = 0; r < model.rowCount(); ++r)
        amounts << model.data(model.index(r, 2)).toString();
    QCOMPARE(amounts, (QStringList{"", "7", "12.5"}));

    // Closing the dataset empties the model.
    ds.Close();
    QCOMPARE(model.rowCount(), 0);
}

void TestClientDataSet::modelFollowsCursorBothWays()
{
    ClientDataSet ds;
    DataSetModel model(&ds);
    QTableView view;
    // attachView links the view's current index with the dataset cursor in both directions. View
    // rows are 0-based while RecNo is 1-based.
    model.attachView(&view);
    ds.setResultSet(people());
    QCOMPARE(view.currentIndex().row(), 0);
    ds.Last();
    QCOMPARE(view.currentIndex().row(), 2);
    // Choosing view row 1 moves the cursor to RecNo 2, the "beta" record.
    view.setCurrentIndex(model.index(1, 1));
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("beta"));
}

void TestClientDataSet::modelSortableBeforeTheDataOpens()
{
    // A window makes its grid sortable when it is built, before any data is open: the columns
    // that come with the data (and with a later open of other data) take it.
    ClientDataSet ds;
    DataSetModel model(&ds);
    // Sortability set before any data exists applies to every column the data brings. A later
    // setLegacy on one column does not clear it.
    model.setAllSortable(true);
    model.setLegacy(QStringLiteral("NAME")); // a flag of its own does not undo it
    ds.setResultSet(people());
    // No columns were set, so the model shows all four result columns in server order.
    QCOMPARE(model.columnCount(), 4);
    for (int c = 0; c < model.columnCount(); ++c)
        QVERIFY2(model.isSortable(c), qPrintable(model.headerData(c, Qt::Horizontal).toString()));
    // Turning sortability off for one column by name leaves the others sortable.
    model.setSortable(QStringLiteral("AMOUNT"), false);
    QVERIFY(!model.isSortable(3));

    ResultSet other;
    other.columns = {{QStringLiteral("FID"), ValueType::Text}};
    other.rows = {{QStringLiteral("2")}, {QStringLiteral("1")}};
    // A new result set with different columns still gets the all-sortable setting, so its single
    // text column sorts "2","1" into "1","2".
    ds.setResultSet(other);
    QVERIFY(model.isSortable(0));
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
}

QTEST_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
