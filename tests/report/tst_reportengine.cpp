// The band report engine: page flow, groups and page numbering, counts, detail rows, text
// encodings, and the PDF it writes (read back with pdftotext / pdfinfo as a user would).

#include "ReportFixture.h"
#include "PdfInfo.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

using namespace zvk::report;

// Tests the band report engine from end to end. Each slot builds row sources, then either prepares
// a report through prepareFixture or calls a free helper (toDisplay, formatValue, pdfTextString)
// directly. The results are checked through pageText, the positioned texts in pages[].texts, the
// outline, or a PDF written to a temporary directory and read back with fixture::pdfPages and
// fixture::pdfInfo. In the default definition page 0 holds only the title, so the page loops start
// at index 1. main keeps any QT_QPA_PLATFORM already set and otherwise uses offscreen, so
// QApplication can start without a display.
class TestReportEngine : public QObject {
    Q_OBJECT

private:
    // Builds a fresh engine with the family and member sets and a handler that fills REP_TITLE,
    // then prepares def. The first argument is ignored. The sources are passed by address, so
    // callers must keep them alive at least until prepare returns.
    std::shared_ptr<PreparedReport> prepareFixture(int zip0101Rows, const TableRowSource &fam, const TableRowSource &mem,
                                                   ReportDefinition def = fixture::definition())
    {
        Q_UNUSED(zip0101Rows);
        ReportEngine engine;
        engine.addDataSet(fixture::familySet(&fam));
        engine.addDataSet(fixture::memberSet(&mem));
        // Only REP_TITLE is assigned here; for any other name, value is left as the engine passed
        // it in.
        engine.setVariableHandler([](const QString &name, QVariant &value) {
            if (name == QLatin1String("REP_TITLE"))
                value = QStringLiteral("6. v3 განაცხადების გენერაცია");
        });
        return engine.prepare(def);
    }

private slots:
    // Each row gives the input text, the encoding as an int and the expected display string. The
    // LatinKeyed rows show that digits, spaces, '|' and ':' pass through unchanged, and the
    // Unicode row shows that Latin letters are left alone when no conversion applies.
    void latinKeyedAndLegacyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin-keyed heading") << "ojaxis kodi" << int(TextEncoding::LatinKeyed) << "ოჯახის კოდი";
        QTest::newRow("latin-keyed capitals") << "generaciis TariRi" << int(TextEncoding::LatinKeyed) << "გენერაციის თარიღი";
        QTest::newRow("latin-keyed keeps digits, signs") << "quCa | 12:" << int(TextEncoding::LatinKeyed) << "ქუჩა | 12:";
        QTest::newRow("legacy total") << "ÓÖË" << int(TextEncoding::Legacy) << "სულ";
        QTest::newRow("unicode untouched") << "TariRi" << int(TextEncoding::Unicode) << "TariRi";
    }
    void latinKeyedAndLegacyText()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(QString, expected);
        // The int column is cast back to TextEncoding here, so the data table needs no registered
        // metatype for the enum.
        QCOMPARE(toDisplay(text, TextEncoding(encoding)), expected);
    }

    // Null gives an empty string and dates print as dd/MM/yyyy. A date-time at exactly midnight
    // drops its time, while any other time adds hh:mm:ss. Doubles print without trailing zeros
    // (120.0 gives "120"). Integers of every width and signedness print as plain decimals with no
    // padding.
    void valuesFormatted_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("date") << QVariant(QDate(2015, 5, 26)) << "26/05/2015";
        QTest::newRow("midnight date-time") << QVariant(QDateTime(QDate(2013, 9, 30), QTime(0, 0))) << "30/09/2013";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2013, 9, 30), QTime(14, 5, 9))) << "30/09/2013 14:05:09";
        QTest::newRow("amount as stored") << QVariant(45.5) << "45.5";
        QTest::newRow("whole amount") << QVariant(120.0) << "120";
        QTest::newRow("integer") << QVariant(qint64(70001)) << "70001";
        QTest::newRow("zero") << QVariant(0) << "0";
        QTest::newRow("one digit") << QVariant(7) << "7";
        QTest::newRow("two digits") << QVariant(qint64(40)) << "40";
        QTest::newRow("three digits") << QVariant(uint(999)) << "999";
        QTest::newRow("four digits") << QVariant(1000) << "1000";
        QTest::newRow("negative") << QVariant(-5) << "-5";
    }
    void valuesFormatted()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(value), expected);
    }

    // Title alone on page 1; each postal code group on its own pages with numbering restarted;
    // footers count the group's families; the summary counts all; members follow their family.
    void groupsPagesAndCounts()
    {
        const int n0101 = 40;   // enough families (with members) to fill more than one page
        const TableRowSource fam = fixture::families(n0101);
        const TableRowSource mem = fixture::members(fam.rowCount());
        auto rep = prepareFixture(n0101, fam, mem);

        // The lower bound is the title page, at least two pages for 0101, and one page each for
        // 0102 and 0179.
        QVERIFY(rep->pageCount() >= 5);
        // Page 1: the title only.
        QCOMPARE(rep->pageText(0), QStringLiteral("თბილისი"));
        // Every other page starts with the page header of its postal code.
        QStringList zips;
        for (int p = 1; p < rep->pageCount(); ++p) {
            const QString text = rep->pageText(p);
            QVERIFY2(text.startsWith(QStringLiteral("საფოსტო ინდექსი: ")), qPrintable(text.left(80)));
            // The header prefix "საფოსტო ინდექსი: " is 17 characters long, so the next four
            // characters are the page's postal code.
            zips.append(text.mid(17, 4));
            QVERIFY(text.contains(QStringLiteral("| 6. v3 განაცხადების გენერაცია")));
        }
        // 0101 spans several pages, then 0102 and 0179 each start a page.
        const int pages0101 = int(zips.count(QStringLiteral("0101")));
        QVERIFY(pages0101 >= 2);
        QCOMPARE(zips.count(QStringLiteral("0102")), 1);
        QCOMPARE(zips.count(QStringLiteral("0179")), 1);
        QCOMPARE(zips.first(), QStringLiteral("0101"));
        QCOMPARE(zips.last(), QStringLiteral("0179"));
        // Page numbers restart with each group: "[Page] gverdi ([Page]/[TotalPages], abs/abs)".
        const int total = rep->pageCount();
        for (int p = 1; p < total; ++p) {
            // Page index p is absolute page p+1. Indexes 1 to pages0101 belong to 0101 and number
            // 1 to pages0101 within it, and each later page is a one-page group numbered 1/1. For
            // example, with pages0101 = 3 and total = 6, p = 2 expects "2 გვერდი (2/3, 3/6)" and p
            // = 4 expects "1 გვერდი (1/1, 5/6)".
            const int inRun = p <= pages0101 ? p : 1;
            const int runSize = p <= pages0101 ? pages0101 : 1;
            const QString expected = QStringLiteral("%1 გვერდი (%1/%2, %3/%4)").arg(inRun).arg(runSize).arg(p + 1).arg(total);
            QVERIFY2(rep->pageText(p).contains(expected), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(expected)));
        }
        // Footers and summary carry the counts.
        const QString all = [&] { QStringList t; for (int p = 0; p < total; ++p) t << rep->pageText(p); return t.join('\n'); }();
        // The fixture puts n0101 families in 0101, 2 in 0102 and 3 in 0179. The district footers
        // add up their postal codes (გლდანი = n0101 + 2), and the region summary counts all n0101
        // + 5.
        QVERIFY(all.contains(QStringLiteral("სულ 0101: %1").arg(n0101)));
        QVERIFY(all.contains(QStringLiteral("სულ 0102: 2")));
        QVERIFY(all.contains(QStringLiteral("სულ გლდანი: %1").arg(n0101 + 2)));
        QVERIFY(all.contains(QStringLiteral("სულ 0179: 3")));
        QVERIFY(all.contains(QStringLiteral("სულ ვაკე: 3")));
        QVERIFY(all.contains(QStringLiteral("სულ თბილისი: %1").arg(n0101 + 5)));
        // Members under their family, in their own order, and only there.
        const QStringList lines = all.split('\n');
        for (int id = 1; id <= fam.rowCount(); ++id) {
            // A family's line is the whole number 100000000000 + id. indexOf matches complete
            // lines only, so a longer line that contains it does not count.
            const int at = int(lines.indexOf(QStringLiteral("%1").arg(100000000000LL + id)));
            QVERIFY(at >= 0);
            const QString m1 = QStringLiteral("member 1: 0100%1 ნინო").arg(id, 7, 10, QLatin1Char('0'));
            const int m1At = int(lines.indexOf(m1));
            // Even ids are expected to have no member lines at all. Odd ids must show member 1
            // after their own family line.
            if (id % 2 == 0) {
                QCOMPARE(m1At, -1);
                continue;
            }
            QVERIFY2(m1At > at, qPrintable(m1));
            // The last family has no following family line, so nextFamily is -1 and the
            // upper-bound check is skipped.
            const int nextFamily = int(lines.indexOf(QStringLiteral("%1").arg(100000000000LL + id + 1)));
            if (nextFamily >= 0)
                QVERIFY(m1At < nextFamily);
            // Member 2 must come after member 1, which shows that members keep their source order.
            QVERIFY(lines.indexOf(QStringLiteral("member 2: 0200%1 გიორგი").arg(id, 7, 10, QLatin1Char('0'))) > m1At);
        }
        // Line numbers count within the innermost group.
        QVERIFY(all.contains(QStringLiteral("1) ქუჩა %1").arg(n0101 + 1)));   // first of 0102
        // The outline holds the groups, districts outermost.
        QCOMPARE(rep->outline.size(), 5);
        QCOMPARE(rep->outline.at(0).text, QStringLiteral("გლდანი"));
        QCOMPARE(rep->outline.at(0).level, 0);
        QCOMPARE(rep->outline.at(1).text, QStringLiteral("0101"));
        QCOMPARE(rep->outline.at(1).level, 1);
        QCOMPARE(rep->outline.at(4).text, QStringLiteral("0179"));
        QCOMPARE(rep->outline.at(4).page, total - 1);
    }

    // A detail list that breaks across a page repeats its column headings.
    void detailHeadingRepeatedAfterPageBreak()
    {
        TableRowSource fam({"REC_ID", "FID", "REGION", "DISTRICT", "ZIP_CODE", "ADDR"});
        fam.addRow({qint64(7), "000000000007", fixture::kRegion, fixture::kVake, "0179", "x"});
        TableRowSource mem({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME"});
        // One family with sixty members, each with an 11-digit zero-padded PID, so the detail list
        // must overflow a page.
        for (int i = 1; i <= 60; ++i)
            mem.addRow({qint64(7), qint64(i), QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')), "ანა"});
        auto rep = prepareFixture(0, fam, mem);
        QVERIFY(rep->pageCount() >= 3);   // title + at least two pages of members
        // Every page after the title, including the continuation pages, must show the column
        // heading.
        for (int p = 1; p < rep->pageCount(); ++p)
            QVERIFY2(rep->pageText(p).contains(QStringLiteral("# | პირადი #")), qPrintable(QString::number(p)));
        QVERIFY(rep->pageText(rep->pageCount() - 1).contains(QStringLiteral("member 60:")));
    }

    // Rows of one group that arrive apart are printed together, in first-seen order.
    void interleavedGroupsGathered()
    {
        TableRowSource fam({"REC_ID", "FID", "REGION", "DISTRICT", "ZIP_CODE", "ADDR"});
        // 0179 and 0101 alternate in the input. 0179 is seen first, so all three of its families,
        // including F5 which arrives last, print on page index 1. 0101's two families follow on
        // page index 2, together with the region total of 5.
        const QStringList zips{"0179", "0101", "0179", "0101", "0179"};
        for (int i = 0; i < zips.size(); ++i)
            fam.addRow({qint64(i + 1), QStringLiteral("F%1").arg(i + 1), fixture::kRegion,
                        zips[i] == "0101" ? fixture::kGldani : fixture::kVake, zips[i], "a"});
        TableRowSource mem({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME"});
        auto rep = prepareFixture(0, fam, mem);
        QCOMPARE(rep->pageCount(), 3);
        QVERIFY(rep->pageText(1).contains("სულ 0179: 3"));
        QVERIFY(rep->pageText(1).contains("F5"));
        QVERIFY(rep->pageText(2).contains("სულ 0101: 2"));
        QVERIFY(rep->pageText(2).contains("სულ თბილისი: 5"));
    }

    // No rows: the title page and a page with a summary of 0 (not an error).
    void emptyData()
    {
        TableRowSource fam({"REC_ID", "FID", "REGION", "DISTRICT", "ZIP_CODE", "ADDR"});
        TableRowSource mem({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME"});
        auto rep = prepareFixture(0, fam, mem);
        // With no rows there is no region value, so the title page text is empty and the summary
        // prints an empty group name with a count of 0.
        QCOMPARE(rep->pageCount(), 2);
        QCOMPARE(rep->pageText(0), QString());
        QVERIFY(rep->pageText(1).contains(QStringLiteral("სულ : 0")));
    }

    // A title that shares its first page is printed above that page's header.
    void titleAboveThePageHeader()
    {
        const TableRowSource fam = fixture::families();
        const TableRowSource mem = fixture::members(fam.rowCount());
        ReportDefinition def = fixture::definition();
        // With the title sharing page 0, both the title and the first page header are placed on
        // that page.
        def.titleOnOwnPage = false;
        auto rep = prepareFixture(0, fam, mem, def);
        const auto &texts = rep->pages.at(0).texts;
        // -1 marks "not found". Both tops must be set before they are compared.
        double titleTop = -1, headerTop = -1;
        for (const PreparedText &t : texts) {
            if (t.text == QStringLiteral("თბილისი")) // the region, read from its legacy form
                titleTop = t.rect.top();
            else if (t.text.startsWith(QStringLiteral("საფოსტო ინდექსი")))
                headerTop = t.rect.top();
        }
        QVERIFY(titleTop >= 0);
        QVERIFY(headerTop >= 0);
        QVERIFY2(titleTop < headerTop, qPrintable(QStringLiteral("%1 %2").arg(titleTop).arg(headerTop)));
        // the next pages have their header at the top again
        QVERIFY(rep->pageCount() > 1);
        QVERIFY(rep->pageText(1).contains(QStringLiteral("საფოსტო ინდექსი")));
    }

    void definitionErrors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("unknown field") << "field";
        QTest::newRow("unknown data set") << "set";
        QTest::newRow("unknown group field") << "group";
        QTest::newRow("unknown detail link") << "link";
    }
    void definitionErrors()
    {
        QFETCH(QString, what);
        const TableRowSource fam = fixture::families();
        const TableRowSource mem = fixture::members(fam.rowCount());
        ReportDefinition def = fixture::definition();
        // Each data row breaks one reference: a field unknown to the master band, a data set name
        // that was never registered, the second group's field, or the detail link field. Each must
        // make prepare throw ReportError.
        if (what == "field")
            def.masterData.items.append({QRectF(0, 0, 10, 5), "[NO_SUCH_FIELD]"});
        else if (what == "set")
            def.summary.items.append({QRectF(0, 0, 10, 5), "[frxMissing.FID]"});
        else if (what == "group")
            def.groups[1].field = "NO_SUCH";
        else
            def.detail->detailField = "NO_SUCH";
        QVERIFY_THROWS_EXCEPTION(ReportError, prepareFixture(0, fam, mem, def));
    }

    // Stretching rows grow with wrapped text and keep the cells of one row equally tall.
    void stretchingRow()
    {
        TableRowSource fam({"REC_ID", "FID", "REGION", "DISTRICT", "ZIP_CODE", "ADDR"});
        // The address repeats a legacy-encoded word sixty times, which is long enough to wrap over
        // several lines in its cell.
        fam.addRow({qint64(1), "F1", fixture::kRegion, fixture::kVake, "0179", QString("ØÖÜÀ ").repeated(60)});
        TableRowSource mem({"REC_ID", "ITEM_NO", "PID", "FIRST_NAME"});
        auto rep = prepareFixture(0, fam, mem);
        const auto &texts = rep->pages.at(1).texts;
        // Returns the first text on page index 1 that starts with the given prefix, or a default
        // PreparedText if there is none.
        auto find = [&](const QString &start) {
            for (const PreparedText &t : texts)
                if (t.text.startsWith(start))
                    return t;
            return PreparedText{};
        };
        const PreparedText fid = find("F1");
        const PreparedText addr = find("1) ქუჩა");
        QVERIFY(addr.text.count('\n') >= 3);
        QVERIFY(addr.rect.height() > 7 + 5);
        // The FID cell holds one short line but must be stretched to the same height and top as
        // the wrapped address cell.
        QCOMPARE(fid.rect.height(), addr.rect.height());
        QCOMPARE(fid.rect.top(), addr.rect.top());
    }

    // The written PDF: Georgian text extracts as Unicode, pages and numbering as prepared,
    // document information as set.
    void pdfReadsBack()
    {
        // Three families in 0101 give four pages: the title, 0101, 0102 and 0179. So page index 1
        // shows numbering 1/1 of 2/4, and the summary on the last page counts 3 + 5 = 8.
        const TableRowSource fam = fixture::families(3);
        const TableRowSource mem = fixture::members(fam.rowCount());
        auto rep = prepareFixture(3, fam, mem);
        QTemporaryDir dir;
        const QString file = dir.filePath("gen.pdf");
        PdfSettings info{QStringLiteral("V3 generation"), QStringLiteral("FastReport"), QStringLiteral("ZVK Generation"),
                         QStringLiteral("ZVK")};
        QString error;
        QVERIFY2(rep->exportPdf(file, info, &error), qPrintable(error));
        const QStringList pages = fixture::pdfPages(file);
        QCOMPARE(pages.size(), rep->pageCount());
        QCOMPARE(pages.at(0).trimmed(), QStringLiteral("თბილისი"));
        QVERIFY(pages.at(1).contains(QStringLiteral("საფოსტო ინდექსი: 0101")));
        QVERIFY(pages.at(1).contains(QStringLiteral("სულ 0101: 3")));
        QVERIFY(pages.at(1).contains(QStringLiteral("1 გვერდი (1/1, 2/4)")));
        QVERIFY(pages.at(1).contains(QStringLiteral("ნინო")));
        QVERIFY(pages.at(3).contains(QStringLiteral("სულ თბილისი: 8")));
        const QString meta = fixture::pdfInfo(file);
        QVERIFY2(meta.contains(QRegularExpression("Title:\\s+V3 generation")), qPrintable(meta));
        QVERIFY(meta.contains(QRegularExpression("Author:\\s+FastReport")));
        QVERIFY(meta.contains(QRegularExpression("Subject:\\s+ZVK Generation")));
        QVERIFY(meta.contains(QRegularExpression("Creator:\\s+ZVK")));
        QVERIFY(meta.contains(QRegularExpression("Pages:\\s+4")));
        // A4 landscape is about 841.9 × 595 points, so the width may be reported as 841 or 842,
        // with or without decimals.
        QVERIFY2(meta.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595")), qPrintable(meta));   // A4 landscape
        // Setting ZVK_KEEP_PDF keeps a copy of the PDF for inspection after the temporary
        // directory is removed.
        if (qEnvironmentVariableIsSet("ZVK_KEEP_PDF")) QFile::copy(file, qEnvironmentVariable("ZVK_KEEP_PDF"));
    }

    void pdfTextStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // Under PDF string syntax, ASCII goes in a literal (...) string with '(', ')' and '\'
        // escaped by a backslash. Other text is written as a hex string of UTF-16BE prefixed with
        // the FEFF byte-order mark.
        QTest::newRow("ascii") << "ZVK" << QByteArray("(ZVK)");
        QTest::newRow("escapes") << "a(b)\\" << QByteArray("(a\\(b\\)\\\\)");
        QTest::newRow("georgian") << "ა" << QByteArray("<FEFF10D0>");
    }
    void pdfTextStrings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(pdfTextString(text), expected);
    }

    // An export to a place that cannot be written fails without leaving a file.
    void pdfExportFailure()
    {
        const TableRowSource fam = fixture::families(1);
        const TableRowSource mem = fixture::members(fam.rowCount());
        auto rep = prepareFixture(1, fam, mem);
        QString error;
        // The settings are default-constructed here. Failure must show both as a false return and
        // as a non-empty error message.
        QVERIFY(!rep->exportPdf("/nonexistent-dir/x.pdf", {}, &error));
        QVERIFY(!error.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // An existing platform choice is kept; only an empty value is replaced with offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestReportEngine t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportengine.moc"
