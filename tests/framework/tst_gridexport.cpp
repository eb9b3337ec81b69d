// TDBGridToExcel: a grid over a DataSetModel exported to a real .xlsx file and read back with
// an independent reader (openpyxl under /usr/bin/python3).

#include "DBGridToExcel.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "GeoText.h"
#include "XlsxWriter.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMdiArea>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace zvk;

namespace {

// Dumps every cell (value, type, number format), cached formula results, the auto-filter and
// the fonts of chosen cells as JSON.
const char *kReader = R"PY(
import json, sys, datetime
import openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True).active
ws = wb.active
out = {"cells": {}, "autofilter": ws.auto_filter.ref, "max_row": ws.max_row, "max_col": ws.max_column}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and c.number_format == "General":
            continue
        v = c.value
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.isoformat()
        cv = cached[c.coordinate].value
        if isinstance(cv, (datetime.datetime, datetime.date)):
            cv = cv.isoformat()
        out["cells"][c.coordinate] = {"v": v, "t": c.data_type, "fmt": c.number_format,
                                      "cached": cv, "font": c.font.name}
print(json.dumps(out))
)PY";

// Runs the reader script in its own python3 process, with the .xlsx path as its only argument, and
// parses its standard output as one JSON object. A timeout after 60 s or a nonzero exit logs
// stderr and returns an empty object, so callers check isEmpty() instead of failing on a bad
// parse.
QJsonObject readBack(const QString &path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// A result set of `rows` rows: text FID with leading zeros, a date, an amount whose title
// starts with "*", a legacy-encoded name, a nullable note.
ResultSet sampleRows(int rows)
{
    ResultSet rs;
    // The column order fixes the spreadsheet letters that later checks use: FID is A, OP_DATE is
    // B, AMOUNT is C, NAME is D, NOTE is E and REC_ID is F.
    rs.columns = {{QStringLiteral("FID"), ValueType::Text},
                  {QStringLiteral("OP_DATE"), ValueType::DateTime},
                  {QStringLiteral("AMOUNT"), ValueType::Float},
                  {QStringLiteral("NAME"), ValueType::Text},
                  {QStringLiteral("NOTE"), ValueType::Text},
                  {QStringLiteral("REC_ID"), ValueType::Int}};
    for (int i = 0; i < rows; ++i) {
        // Row i gets FID "0000" plus 12345670+i padded to 8 digits (i=0 gives "000012345670") and
        // a date of 2019-03-(1+i) at 13:45:03, except i=9 at midnight. The amount is 10*(i+1)+0.5,
        // so i=1 gives 20.5 and ten rows sum to 555. NOTE is null for i=0, "=1+1" for i=1 and
        // "note" otherwise, and REC_ID is 100+i. The day is 1+i, so only up to 31 rows give valid
        // dates.
        rs.rows.append(QList<QVariant>{
            QStringLiteral("0000%1").arg(12345670 + i, 8, 10, QLatin1Char('0')),
            QDateTime(QDate(2019, 3, 1 + i), i == 9 ? QTime(0, 0) : QTime(13, 45, 3)),
            double(10 * (i + 1)) + 0.5,
            QStringLiteral("\u00C0\u00C1\u00C2"), // legacy "აბგ"
            i == 0 ? QVariant() : QVariant(i == 1 ? QStringLiteral("=1+1") : QStringLiteral("note")),
            qint64(100 + i)});
    }
    return rs;
}

} // namespace

// Each private slot is one QtTest case. DialogService runs scripted, so messages are recorded for
// the checks instead of blocking.
class TstGridExport : public QObject {
    Q_OBJECT

    struct Grid {
        // The members are built in order: ds, then the model over &ds, then the view over the
        // model. They are destroyed in reverse, so the view never outlives its model.
        ClientDataSet ds;
        DataSetModel model{&ds};
        QTableView view;
        Grid(const ResultSet &rs)
        {
            ds.setResultSet(rs);
            // Each entry maps a field to the title the grid shows. OP_DATE's title is in the
            // legacy encoding and AMOUNT's title starts with "*", which makes the export add a
            // SUBTOTAL under it. The third value, true, on NAME is the flag that setLegacy(NAME,
            // false) clears later.
            model.setColumns({{QStringLiteral("FID"), QStringLiteral("FID")},
                              {QStringLiteral("OP_DATE"), QStringLiteral("\u00C8\u00C0\u00D2\u00C9\u00D9\u00C9")},
                              {QStringLiteral("AMOUNT"), QStringLiteral("*SUM")},
                              {QStringLiteral("NAME"), QStringLiteral("NAME"), true},
                              {QStringLiteral("NOTE"), QStringLiteral("NOTE")},
                              {QStringLiteral("REC_ID"), QStringLiteral("REC_ID")}});
            view.setModel(&model);
            // Column 5 is REC_ID. Hiding it in the view checks that the export still writes hidden
            // columns (F2 = 100).
            view.setColumnHidden(5, true);
            // gridTitle() can take this title. defaultFileIsNamedAfterTheGridsWindow clears it so
            // that the title must come from an enclosing window.
            view.setWindowTitle(QStringLiteral("Disables"));
        }
    };

    // One temporary folder holds every file written by the cases, and it goes away with the test
    // object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Scripted mode records dialogs instead of showing them. init() resets the record, so each
        // case sees only its own dialogs.
        DialogService::setScripted(true);
    }
    void init() { DialogService::reset(); }

    // Column numbers are 1-based in bijective base 26: 27 = 1*26+1 gives "AA", 52 gives "AZ", 53
    // gives "BA", 702 = 26*26+26 gives "ZZ" and 703 gives "AAA". Zero has no name and yields an
    // empty string.
    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
        QTest::newRow("0") << 0 << "";
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QCOMPARE(xlsx::columnName(column), name);
    }

    // R[n] and C[n] are offsets from the formula's own cell, a bare R or C keeps the same row or
    // column, and R1C1 without brackets is absolute and becomes $A$1. For example, at row 12,
    // column 3, R[-11]C is C1 and R[-1]C is C11. At row 5, column 1, R[1]C[26] is row 6, column
    // 27, which is AA6. Quoted text and function names are left alone.
    void r1c1_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a1");
        QTest::newRow("subtotal") << "=SUBTOTAL(9,R[-11]C:R[-1]C)" << 12 << 3 << "=SUBTOTAL(9,C1:C11)";
        QTest::newRow("absolute") << "=R1C1+R[1]C[26]" << 5 << 1 << "=$A$1+AA6";
        QTest::newRow("quoted text kept") << "=\"R1C1\"&RC[-1]" << 2 << 2 << "=\"R1C1\"&A2";
        QTest::newRow("function names kept") << "=ROUND(R[-1]C,2)" << 3 << 2 << "=ROUND(B2,2)";
    }
    void r1c1()
    {
        QFETCH(QString, formula);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, a1);
        QCOMPARE(r1c1ToA1(formula, row, column), a1);
    }

    // Exports the ten sample rows through the whole TDBGridToExcel path, including the progress
    // bar, BottomStats and the path message, then checks the file cell by cell with openpyxl.
    void tenRowsReadBack()
    {
        Grid g(sampleRows(10));
        QProgressBar bar;
        bar.hide();
        TDBGridToExcel exporter;
        exporter.setDBGrid(&g.view);
        exporter.setProgressBar(&bar);
        // BottomStats is read in label/value pairs from row 13, with one empty row between pairs.
        // "=R[-3]C[1]" lands in B13 (row 13, column 2), so it points at row 10, column 3, which is
        // C10. "Rows" has no value, so B15 stays empty.
        exporter.BottomStats = {QStringLiteral("Total"), QStringLiteral("=R[-3]C[1]"), QStringLiteral("Rows")};
        exporter.OutputPath = m_dir.filePath(QStringLiteral("ten.xlsx"));
        QVERIFY(exporter.Execute());
        // The progress range and the final value equal the number of exported rows, 10.
        QCOMPARE(bar.maximum(), 10);
        QCOMPARE(bar.value(), 10);
        QVERIFY(!bar.isVisible());
        // ShowPath keeps its default here, and the exporter reports the written file through
        // DialogService with its name in the text.
        QVERIFY(DialogService::lastText().contains(QStringLiteral("ten.xlsx")));

        const QJsonObject book = readBack(exporter.lastFile());
        QVERIFY(!book.isEmpty());
        const QJsonObject cells = book.value("cells").toObject();
        auto cell = [&](const char *ref) { return cells.value(QLatin1String(ref)).toObject(); };

        // Titles as the grid shows them; the hidden REC_ID column is exported too.
        QCOMPARE(cell("A1").value("v").toString(), QStringLiteral("FID"));
        // The header was given in the legacy encoding. The exported title is the same text after
        // fnGeoToUnicode.
        QCOMPARE(cell("B1").value("v").toString(), fnGeoToUnicode(QStringLiteral("\u00C8\u00C0\u00D2\u00C9\u00D9\u00C9")));
        QCOMPARE(cell("F2").value("v").toInt(), 100);
        // Text keeps its leading zeros in a text-formatted cell.
        QCOMPARE(cell("A2").value("v").toString(), QStringLiteral("000012345670"));
        // openpyxl type "s" plus number format "@" means a text cell, so Excel will not turn the
        // FID into a number and drop its zeros.
        QCOMPARE(cell("A2").value("t").toString(), QStringLiteral("s"));
        QCOMPARE(cell("A2").value("fmt").toString(), QStringLiteral("@"));
        // A date-time keeps its time of day; one at midnight is a date formatted yyyy/mm/dd.
        QCOMPARE(cell("B2").value("v").toString(), QStringLiteral("2019-03-01T13:45:03"));
        QCOMPARE(cell("B2").value("fmt").toString(), QStringLiteral("yyyy/mm/dd hh:mm:ss"));
        QCOMPARE(cell("B11").value("v").toString(), QStringLiteral("2019-03-10T00:00:00"));
        QCOMPARE(cell("B11").value("fmt").toString(), QStringLiteral("yyyy/mm/dd"));
        // Numbers stay numbers; legacy text is written as shown (Unicode).
        QCOMPARE(cell("C3").value("v").toDouble(), 20.5);
        QCOMPARE(cell("D2").value("v").toString(), QStringLiteral("\u10D0\u10D1\u10D2"));
        // Null stays empty; a text that looks like a formula stays text.
        QVERIFY(cell("E2").value("v").isNull());
        QCOMPARE(cell("E3").value("v").toString(), QStringLiteral("=1+1"));
        QCOMPARE(cell("E3").value("t").toString(), QStringLiteral("s"));
        // SUBTOTAL under the "*" column: n = 11 for 10 rows, in row 12, with its cached sum.
        QCOMPARE(cell("C12").value("v").toString(), QStringLiteral("=SUBTOTAL(9,C1:C11)"));
        // openpyxl does not compute formulas, so it can only read 555.0 (10.5 + 20.5 + ... +
        // 100.5) if the writer stored that cached result in the file.
        QCOMPARE(cell("C12").value("cached").toDouble(), 555.0);
        // Only the "*" column gets a total, so the other cells of row 12 stay absent.
        QVERIFY(!cells.contains(QStringLiteral("A12")));
        // BottomStats: pairs from row 13, one empty row apart.
        QCOMPARE(cell("A13").value("v").toString(), QStringLiteral("Total"));
        QCOMPARE(cell("B13").value("v").toString(), QStringLiteral("=C10"));
        QCOMPARE(cell("A15").value("v").toString(), QStringLiteral("Rows"));
        QVERIFY(!cells.contains(QStringLiteral("B15")));
        // The filter covers the header and data rows of all six columns, hidden F included, but
        // not the total and stats rows below.
        QCOMPARE(book.value("autofilter").toString(), QStringLiteral("A1:F11"));
    }

    // Calls exportModelToXlsx straight on a model with no view: 27 Int columns and one row. A "*"
    // title on the 27th column puts its SUBTOTAL in row 3 (header + 1 row + 1), over AA1:AA2.
    void twentySeventhColumnIsAA()
    {
        ResultSet rs;
        for (int c = 0; c < 27; ++c)
            rs.columns.append({QStringLiteral("C%1").arg(c + 1), ValueType::Int});
        rs.rows.append(QList<QVariant>());
        for (int c = 0; c < 27; ++c)
            rs.rows[0].append(qint64(c + 1));
        ClientDataSet ds;
        ds.setResultSet(rs);
        DataSetModel model(&ds);
        model.setTitle(QStringLiteral("C27"), QStringLiteral("*LAST"));
        const QString path = m_dir.filePath(QStringLiteral("wide.xlsx"));
        const GridExportResult res = exportModelToXlsx(&model, path, {});
        // res.ok reports success, and res.error carries the text that QVERIFY2 prints on failure.
        QVERIFY2(res.ok, qPrintable(res.error));
        const QJsonObject book = readBack(path);
        const QJsonObject cells = book.value("cells").toObject();
        QCOMPARE(cells.value("AA1").toObject().value("v").toString(), QStringLiteral("*LAST"));
        QCOMPARE(cells.value("AA2").toObject().value("v").toInt(), 27);
        QCOMPARE(cells.value("AA3").toObject().value("v").toString(), QStringLiteral("=SUBTOTAL(9,AA1:AA2)"));
        QCOMPARE(book.value("autofilter").toString(), QStringLiteral("A1:AA2"));
    }

    // With NAME's legacy flag cleared, its text is written byte for byte. Setting ConvertToUTF8 on
    // the same exporter converts it anyway on the next Execute, which writes to a new OutputPath.
    void convertToUtf8Option()
    {
        Grid g(sampleRows(2));
        g.model.setLegacy(QStringLiteral("NAME"), false);
        TDBGridToExcel exporter;
        exporter.setDBGrid(&g.view);
        exporter.ShowPath = false;
        exporter.OutputPath = m_dir.filePath(QStringLiteral("raw.xlsx"));
        QVERIFY(exporter.Execute());
        QCOMPARE(readBack(exporter.OutputPath).value("cells").toObject().value("D2").toObject().value("v").toString(),
                 QStringLiteral("\u00C0\u00C1\u00C2"));
        exporter.ConvertToUTF8 = true;
        exporter.OutputPath = m_dir.filePath(QStringLiteral("utf8.xlsx"));
        QVERIFY(exporter.Execute());
        QCOMPARE(readBack(exporter.OutputPath).value("cells").toObject().value("D2").toObject().value("v").toString(),
                 QStringLiteral("\u10D0\u10D1\u10D2"));
    }

    // With no rows, Execute returns false, creates no file and shows no dialog at all. An exporter
    // with no grid set also returns false.
    void emptyGridExportsNothing()
    {
        Grid g(sampleRows(0));
        TDBGridToExcel exporter;
        exporter.setDBGrid(&g.view);
        exporter.OutputPath = m_dir.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY(!exporter.Execute());
        QVERIFY(!QFile::exists(exporter.OutputPath));
        QVERIFY(DialogService::shown().isEmpty());
        TDBGridToExcel noGrid;
        QVERIFY(!noGrid.Execute());
    }

    // Folders are not created along the path. The failure yields exactly one Error dialog, and
    // lastFile() stays empty, so callers can tell that no file exists.
    void unwritablePathReportsTheError()
    {
        Grid g(sampleRows(1));
        TDBGridToExcel exporter;
        exporter.setDBGrid(&g.view);
        exporter.OutputPath = m_dir.filePath(QStringLiteral("no/such/folder/x.xlsx"));
        QVERIFY(!exporter.Execute());
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        QVERIFY(exporter.lastFile().isEmpty());
    }

    void defaultFileIsNamedAfterTheGridsWindow()
    {
        // A register inside the main frame: its file takes the register's title, not the main
        // window's; a second export in the same second gets a name of its own.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_CONFIG_HOME");
        // HOME and XDG_CONFIG_HOME point at a throwaway folder, so the default output lands there.
        // The guard restores them, and unsets XDG_CONFIG_HOME if it was empty before.
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldXdg.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldXdg);
        });

        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Main frame"));
        auto *mdi = new QMdiArea(&main);
        main.setCentralWidget(mdi);
        auto *list = new QWidget;
        list->setWindowTitle(QStringLiteral("Disables"));
        auto *lay = new QVBoxLayout(list);
        Grid g(sampleRows(2));
        // With the view's own title empty, gridTitle() finds "Disables" on the widget inside the
        // MDI subwindow, not "Main frame" on the main window.
        g.view.setWindowTitle(QString());
        lay->addWidget(&g.view);
        mdi->addSubWindow(list);
        // The view belongs to the stack-allocated Grid. The guard takes it out of the window tree
        // at scope end, so only Grid destroys it.
        const auto unparent = qScopeGuard([&] { g.view.setParent(nullptr); });

        TDBGridToExcel exporter;
        exporter.setDBGrid(&g.view);
        exporter.ShowPath = false;
        QCOMPARE(exporter.gridTitle(), QStringLiteral("Disables"));
        QVERIFY(exporter.Execute());
        const QFileInfo first(exporter.lastFile());
        // The default name starts with the title and an underscore, and the file lands under the
        // redirected home.
        QVERIFY2(first.fileName().startsWith(QStringLiteral("Disables_")), qPrintable(first.fileName()));
        QVERIFY(first.absoluteFilePath().startsWith(home.path()));
        QVERIFY(first.exists());

        const QString taken = first.absoluteFilePath();
        // For a path that exists, freeFileName appends "_2" to the complete base name. Once "_2"
        // exists it gives "_3", and a free path comes back unchanged.
        QCOMPARE(TDBGridToExcel::freeFileName(taken),
                 first.dir().filePath(first.completeBaseName() + QStringLiteral("_2.xlsx")));
        QFile(first.dir().filePath(first.completeBaseName() + QStringLiteral("_2.xlsx"))).open(QIODevice::WriteOnly);
        QCOMPARE(TDBGridToExcel::freeFileName(taken),
                 first.dir().filePath(first.completeBaseName() + QStringLiteral("_3.xlsx")));
        const QString fresh = first.dir().filePath(QStringLiteral("none.xlsx"));
        QCOMPARE(TDBGridToExcel::freeFileName(fresh), fresh);
    }

    void defaultFileNameIsSafe()
    {
        const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
        // ".", "/", ":" and "*" are dropped from the title while its space stays, so
        // "../../etc/List: a*b" becomes "etcList ab". Then comes _yyyyMMdd_HHmmss, here
        // _20200102_030405.
        QCOMPARE(TDBGridToExcel::defaultFileName(QStringLiteral("../../etc/List: a*b"), when),
                 QStringLiteral("etcList ab_20200102_030405.xlsx"));
        // An empty title falls back to "export".
        QCOMPARE(TDBGridToExcel::defaultFileName(QString(), when), QStringLiteral("export_20200102_030405.xlsx"));
    }
};

// QTEST_MAIN creates the application object the widgets need, then runs every private slot, with
// init() before each case.
QTEST_MAIN(TstGridExport)
#include "tst_gridexport.moc"
