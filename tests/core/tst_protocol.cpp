// Values survive the trip through the CBOR encoding unchanged, whatever their kind.
#include "Protocol.h"

#include <QCborStreamWriter>
#include <QtTest>
#include <ctime>
#include <thread>

using namespace zvk;

// Slots cover single values, calls and result sets in CBOR tree form, the streamed result reader
// fed in pieces, text date-times, and local-time reading under several zones.
class TstProtocol : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a value and the ValueType its decoded form must report; some inputs change
    // representation, so the expected value goes through normalizeValue.
    void valueRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("null") << QVariant() << int(ValueType::Null);
        QTest::newRow("int") << QVariant(qint64(-1234567890123)) << int(ValueType::Int);
        // There is no boolean kind, so true is carried as an Int and compares equal only after
        // normalizeValue.
        QTest::newRow("bool as int") << QVariant(true) << int(ValueType::Int);
        QTest::newRow("float") << QVariant(12.5) << int(ValueType::Float);
        QTest::newRow("georgian text") << QVariant(QStringLiteral("სახელი")) << int(ValueType::Text);
        QTest::newRow("legacy text") << QVariant(QStringLiteral("\u00D3\u00C0\u00E1\u00C4\u00CB\u00C9")) << int(ValueType::Text);
        // An empty string must keep the Text kind and not come back as Null.
        QTest::newRow("empty text") << QVariant(QString(u""_qs)) << int(ValueType::Text);
        QTest::newRow("date") << QVariant(QDate(2006, 7, 1)) << int(ValueType::Date);
        // The milliseconds must survive the trip along with the date and time.
        QTest::newRow("datetime ms") << QVariant(QDateTime(QDate(2019, 3, 17), QTime(23, 59, 58, 123)))
                                     << int(ValueType::DateTime);
        // The explicit length 7 keeps the zero byte; a C-string constructor would stop at it.
        QTest::newRow("bytes") << QVariant(QByteArray("%PDF-\x00\x01", 7)) << int(ValueType::Bytes);
    }
    void valueRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        // The encoded tree is serialised with toCbor and parsed back with fromCbor, so the test
        // goes through real bytes and not only the in-memory tree.
        const QVariant back = protocol::decodeValue(QCborValue::fromCbor(protocol::encodeValue(value).toCbor()));
        QCOMPARE(int(valueTypeOf(back)), kind);
        QCOMPARE(back, normalizeValue(value));
    }

    void callAndResultSet()
    {
        // The second parameter name holds brackets and '#', which must come back verbatim as the
        // name.
        protocol::Call call{QStringLiteral("dspExec"), QStringLiteral("select * from T where A=:A and B=:[B#]"),
                            {makeParam(QStringLiteral("A"), 5), makeParam(QStringLiteral("[B#]"), QString())}};
        const protocol::Call back = protocol::decodeCall(protocol::encodeCall(call).toCborValue());
        QCOMPARE(back.provider, call.provider);
        QCOMPARE(back.text, call.text);
        QCOMPARE(back.params.size(), 2);
        QCOMPARE(back.params[1].name, QStringLiteral("[B#]"));

        ResultSet rs;
        rs.columns = {{QStringLiteral("REC_ID"), ValueType::Int}, {QStringLiteral("FID"), ValueType::Text}};
        // A row of two nulls must come back as nulls, not as zero or empty text of the column's
        // kind.
        rs.rows = {{qint64(1), QStringLiteral("000000000001")}, {QVariant(), QVariant()}};
        const ResultSet rb = protocol::decodeResultSet(protocol::encodeResultSet(rs));
        QCOMPARE(rb.columns.size(), 2);
        // Looking up "fid" finds the column named "FID", so columnIndex ignores case.
        QCOMPARE(rb.columnIndex(QStringLiteral("fid")), 1);
        QCOMPARE(rb.rows, rs.rows);
    }

    // decodeResultSet is called once on a parsed QCborValue tree and once on raw bytes; both must
    // give the same rows and column types.
    void streamDecoderMatchesTreeDecoder()
    {
        ResultSet rs;
        rs.columns = {{QStringLiteral("I"), ValueType::Int}, {QStringLiteral("F"), ValueType::Float},
                      {QStringLiteral("T"), ValueType::Text}, {QStringLiteral("D"), ValueType::Date},
                      {QStringLiteral("DT"), ValueType::DateTime}, {QStringLiteral("B"), ValueType::Bytes}};
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the Int column must
        // never pass through floating point.
        rs.rows = {{qint64(-5), 2.25, QStringLiteral("ოჯახი 'x'"), QDate(2015, 5, 25),
                    QDateTime(QDate(2013, 9, 30), QTime(12, 0, 1, 2)), QByteArray("\x00\xff", 2)},
                   {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                   {qint64(9007199254740993LL), -0.5, QString(u""_qs), QDate(1899, 12, 30),
                    QDateTime(QDate(2006, 7, 1), QTime(0, 0)), QByteArray()}};
        // The same bytes feed both decoders, so any difference comes from the decoders alone.
        const QByteArray bytes = protocol::encodeResultSet(rs).toCborValue().toCbor();
        const ResultSet fromTree = protocol::decodeResultSet(QCborValue::fromCbor(bytes));
        const ResultSet fromStream = protocol::decodeResultSet(bytes);
        QCOMPARE(fromStream.rows, rs.rows);
        QCOMPARE(fromStream.rows, fromTree.rows);
        QCOMPARE(fromStream.columns.size(), rs.columns.size());
        for (int i = 0; i < rs.columns.size(); ++i) {
            QCOMPARE(fromStream.columns[i].name, rs.columns[i].name);
            QCOMPARE(int(fromStream.columns[i].type), int(rs.columns[i].type));
        }
        // Truncated or foreign bodies are refused, never half read.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError, protocol::decodeResultSet(bytes.left(bytes.size() / 2)));
        // A bare integer is well-formed CBOR but not a result set, and must be refused as well.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError, protocol::decodeResultSet(QCborValue(42).toCbor()));
        // Empty input throws instead of giving an empty result set.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError, protocol::decodeResultSet(QByteArray()));
    }

    // The streamed answer read in pieces of every size gives the rows and the final types;
    // an error trailer after rows voids them; the whole-map form reads the same.
    void resultStreamReaderInPieces_data()
    {
        QTest::addColumn<int>("piece");
        // One-byte pieces split every CBOR item at every point, and 100000 bytes exceeds the whole
        // body, so it arrives in a single feed.
        for (int piece : {1, 2, 7, 64, 100000})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(piece))) << piece;
    }
    void resultStreamReaderInPieces()
    {
        QFETCH(int, piece);
        // The rows mix nulls, empty text, Unicode and legacy-range text, dates and date-times, so
        // each kind ends up crossing a piece border at some size.
        const QList<QList<QVariant>> rows = {
            {qint64(1), QVariant(), QStringLiteral("ნინო"), QDate(2015, 5, 25), QDateTime(QDate(2013, 9, 30), QTime(12, 0, 1, 2))},
            {qint64(-2), qint64(7), QString(u""_qs), QVariant(), QDateTime(QDate(2013, 9, 30), QTime(12, 0, 1, 2))},
            {qint64(3), qint64(8), QStringLiteral("\u00D3\u00C0"), QDate(1899, 12, 30), QVariant()},
            // texts repeating down a column, one of the same length with other bytes, an earlier one again
            {qint64(4), qint64(9), QStringLiteral("\u00D3\u00C0"), QDate(2015, 5, 25), QVariant()},
            {qint64(5), qint64(10), QStringLiteral("\u00C0\u00D3"), QDate(2015, 5, 25), QVariant()},
            {qint64(6), qint64(11), QStringLiteral("ნინო"), QVariant(), QDateTime(QDate(2013, 9, 30), QTime(12, 0, 1, 2))}};
        // Builds the streamed form by hand: an outer map and a rows array of unknown length, then
        // a trailer that is either count and final types, or error and code.
        auto streamed = [&](bool failing) {
            QByteArray out;
            QCborStreamWriter w(&out);
            w.startMap();
            w.append(QLatin1String("columns"));
            w.startArray(5);
            // Column X is announced as text although its values are integers; the trailer's types
            // later make it Int.
            for (const auto &[name, type] : {std::pair{"I", "int"}, std::pair{"X", "text"}, std::pair{"T", "text"},
                                             std::pair{"D", "date"}, std::pair{"DT", "datetime"}}) {
                w.startMap(2);
                w.append(QLatin1String("name"));
                w.append(QLatin1String(name));
                w.append(QLatin1String("type"));
                w.append(QLatin1String(type));
                w.endMap();
            }
            w.endArray();
            w.append(QLatin1String("rows"));
            // The rows array has no length up front, as when rows are written before their number
            // is known.
            w.startArray();
            for (const auto &row : rows) {
                w.startArray(quint64(row.size()));
                for (const QVariant &v : row)
                    protocol::encodeValue(v).toCbor(w);
                w.endArray();
            }
            w.endArray();
            // The failing form puts error and code where the success form has count and types,
            // after rows already sent.
            if (failing) {
                w.append(QLatin1String("error"));
                w.append(QLatin1String("division by zero"));
                w.append(QLatin1String("code"));
                w.append(QLatin1String("SQL_ERROR"));
            } else {
                w.append(QLatin1String("count"));
                w.append(qint64(rows.size()));
                w.append(QLatin1String("types"));
                w.startArray(5);
                // The second entry retypes column X from text to int.
                for (const char *t : {"int", "int", "text", "date", "datetime"})
                    w.append(QLatin1String(t));
                w.endArray();
            }
            w.endMap();
            return out;
        };
        // Feeds the body piece by piece and collects rows as they become available; atEnd must
        // stay false before every piece and turn true only after the last one.
        auto readAll = [&](const QByteArray &bytes, protocol::ResultStreamReader &reader, QList<QList<QVariant>> &got) {
            got.clear();
            for (qsizetype i = 0; i < bytes.size(); i += piece) {
                QVERIFY(!reader.atEnd());
                // The final piece may be shorter than piece; e.g. 10 bytes in pieces of 7 are fed
                // as 7 and then 3.
                reader.feed(bytes.constData() + i, std::min<qsizetype>(piece, bytes.size() - i));
                // Any row already taken or still pending means the column list must already be
                // known.
                if (!got.isEmpty() || reader.pendingRows() > 0)
                    QVERIFY(reader.hasColumns()); // columns come before any row
                // takeRows hands over the rows decoded so far, so got gathers them across all the
                // feeds.
                got += reader.takeRows();
            }
            QVERIFY(reader.atEnd());
        };

        protocol::ResultStreamReader ok;
        QList<QList<QVariant>> got;
        readAll(streamed(false), ok, got);
        QCOMPARE(got, rows);
        // The count is read from the success trailer.
        QCOMPARE(ok.count(), qint64(rows.size()));
        QVERIFY(ok.error().isEmpty());
        QCOMPARE(ok.columns().size(), 5);
        QCOMPARE(int(ok.columns()[1].type), int(ValueType::Int)); // the trailer's final type

        protocol::ResultStreamReader failed;
        readAll(streamed(true), failed, got);
        // The error text and its code come from the trailer's "error" and "code" entries.
        QCOMPARE(failed.error(), QStringLiteral("division by zero"));
        QCOMPARE(failed.errorCode(), QStringLiteral("SQL_ERROR"));

        ResultSet whole;
        // The columns come from the reader after the trailer, so X is encoded here as Int.
        whole.columns = ok.columns();
        whole.rows = rows;
        protocol::ResultStreamReader plain;
        // The whole-map form from encodeResultSet goes through the same incremental reader and
        // must give the same rows.
        readAll(protocol::encodeResultSet(whole).toCborValue().toCbor(), plain, got);
        QCOMPARE(got, rows);

        // A body cut short never reads as complete; foreign bytes are refused.
        protocol::ResultStreamReader cut;
        const QByteArray bytes = streamed(false);
        // Without its final byte, which closes the outer map, the body must not read as complete.
        cut.feed(bytes.left(bytes.size() - 1));
        QVERIFY(!cut.atEnd());
        protocol::ResultStreamReader foreign;
        // A top-level integer throws as soon as it is fed.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError, foreign.feed(QCborValue(42).toCbor()));
    }

    // Accepted forms are the stored form, an ISO 'T' separator, no seconds and a bare date; a date
    // or time that does not exist, or any other layout, gives an invalid QDateTime.
    void dateTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate d(2020, 1, 2);
        QTest::newRow("stored form") << "2020-01-02 03:04:05.678" << QDateTime(d, QTime(3, 4, 5, 678));
        QTest::newRow("iso T") << "2020-01-02T03:04:05" << QDateTime(d, QTime(3, 4, 5));
        QTest::newRow("minutes") << "2020-01-02 03:04" << QDateTime(d, QTime(3, 4));
        QTest::newRow("date only") << "2020-01-02" << QDateTime(d, QTime(0, 0));
        // One fraction digit is tenths of a second: .7 gives 700 ms, not 7 ms.
        QTest::newRow("one ms digit") << "2020-01-02 03:04:05.7" << QDateTime(d, QTime(3, 4, 5, 700));
        // Digits past the third are cut off, not rounded: .1234567 gives 123 ms.
        QTest::newRow("finer than ms") << "2020-01-02 03:04:05.1234567" << QDateTime(d, QTime(3, 4, 5, 123));
        QTest::newRow("no such day") << "2020-02-30" << QDateTime();
        // Hour 24 is refused instead of rolling over into the next day.
        QTest::newRow("hour 24") << "2020-01-02 24:00:00" << QDateTime();
        QTest::newRow("garbage") << "01/02/2020" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void dateTimeText()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(dateTimeFromText(text), expected);
    }

    // A list's date-times are read into the same local QDateTime as QDateTime(date, time) makes,
    // also in zones with daylight saving: on the days it starts and ends (a missing hour, an
    // hour met twice), and far from 1970.  Each zone is read on a thread of its own, whose
    // tables of converted values start empty.
    void streamedDateTimesMatchLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("Tbilisi") << QByteArray("Asia/Tbilisi");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Sydney") << QByteArray("Australia/Sydney");
    }
    void streamedDateTimesMatchLocalTime()
    {
        QFETCH(QByteArray, zone);
        // TZ is saved so it can be restored for later rows and tests; tzset makes the C library
        // read the new value.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        QStringList wrong;
        // The lambda captures by reference, and the thread is joined before TZ is restored, so
        // every conversion in it sees the zone under test.
        std::thread reader([&] {
            ResultSet rs;
            rs.columns = {{QStringLiteral("AT"), ValueType::DateTime}};
            const QList<QDate> days{{2021, 3, 28}, {2021, 10, 31}, {2021, 3, 14}, {2021, 11, 7}, {2021, 4, 4},
                                    {2021, 10, 3}, {2021, 7, 1}, {1946, 4, 5}, {1981, 4, 1}, {1981, 9, 30},
                                    {1900, 1, 1}, {1899, 12, 31}, {2037, 12, 31}, {2099, 6, 30}};
            for (const QDate &day : days)
                for (int minute = 0; minute < 24 * 60; minute += 20) {
                    // A row every 20 minutes, with seconds and milliseconds taken from minute % 59
                    // and minute % 997 so they are seldom zero; e.g. minute 140 gives
                    // 02:20:22.140.
                    const QDateTime at(day, QTime(minute / 60, minute % 60, minute % 59, minute % 997));
                    if (at.isValid()) // not a time the clocks skip
                        rs.rows.append({at});
                }
            protocol::ResultStreamReader r;
            try {
                // The whole body is fed at once; a DecodeError is recorded and ends the check for
                // this zone.
                r.feed(protocol::encodeResultSet(rs).toCborValue().toCbor());
            } catch (const protocol::DecodeError &e) {
                wrong.append(QString::fromUtf8(e.what()));
                return;
            }
            const QList<QList<QVariant>> got = r.takeRows();
            if (got.size() != rs.rows.size()) {
                wrong.append(QStringLiteral("%1 rows of %2").arg(got.size()).arg(rs.rows.size()));
                return;
            }
            for (qsizetype i = 0; i < got.size(); ++i) {
                const QDateTime want = rs.rows[i][0].toDateTime(), have = got[i][0].toDateTime();
                // In the hour the clocks go back the wall-clock time is met twice, and which of the
                // two QDateTime(date, time) takes depends on the system's earlier conversions.
                const bool metTwice = want.addSecs(-3600).offsetFromUtc() != want.offsetFromUtc()
                    || want.addSecs(3600).offsetFromUtc() != want.offsetFromUtc();
                // Wall-clock date, time and spec must always match; the instant, offset and
                // daylight flag are compared only outside the hour met twice.
                if (have.date() != want.date() || have.time() != want.time() || have.timeSpec() != want.timeSpec()
                    || (!metTwice && (have != want || have.offsetFromUtc() != want.offsetFromUtc()
                                      || have.isDaylightTime() != want.isDaylightTime())))
                    wrong.append(want.toString(Qt::ISODateWithMs) + QStringLiteral(" read as ") + have.toString(Qt::ISODateWithMs));
            }
        });
        reader.join();
        // An unset TZ is unset again, because an empty TZ does not mean the same to the C library
        // as no TZ.
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
        // The thread only collects messages; the verdict is given here on the test thread after
        // the join.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void malformedBodiesAreRejected()
    {
        // A bare integer is not a call.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError, protocol::decodeCall(QCborValue(42)));
        // A value tagged protocol::kDateTag whose text has month 13 and day 45 must throw instead
        // of decoding to an invalid value.
        QVERIFY_THROWS_EXCEPTION(protocol::DecodeError,
                                 protocol::decodeValue(QCborValue(QCborTag(protocol::kDateTag), QCborValue(u"2020-13-45"_qs))));
    }
};

QTEST_GUILESS_MAIN(TstProtocol)
#include "tst_protocol.moc"
