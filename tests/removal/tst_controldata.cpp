// Control data against the real application server: a privileged user imports outside tables
// (CSV and SQLite files) as a whole or not at all, reviewers confirm each row once, and the
// list shows the rows' states.

#include "ClientDataSet.h"
#include "OutsideTable.h"
#include "RemovalLogic.h"
#include "RemovalTestSupport.h"
#include "ScoreImport.h"
#include "ServerClient.h"
#include "ServerConnection.h"
#include "utAddEditDataForControl.h"
#include "utListDataForControl.h"
#include "utOutsideSource.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::removal;

namespace {

// The using-declaration in the public section lets the tests call currentValue on the list window,
// as reviewOnce does to read REC_ID of the found row; nothing else of the window changes.
class ControlList : public TfrListDataForControl {
public:
    using TfrListDataForControl::currentValue;
};

// The columns a source names: the target's, one renamed, or one extra.
QStringList sourceColumns(const QString &variant)
{
    // The sixteen target column names, in the order sourceRow fills its values, so value i always
    // lands in column i.
    QStringList cols = {"reg#", "regioni", "rai#", "raioni", "misamarTi", "ZIP", "FID", "soc#agenti",
                        "ojaxis uflebamosili", "vizitis TariRi", "wevr#", "kiTxvis #", "punqtis #", "mniSvneloba",
                        "REC_ID_FROM_DEC_ARC_V2", "COMMENT"};
    // Renaming keeps the count at sixteen, so only the name "ojaxis warmomadgeneli" can make the
    // import refuse it, and the test looks for that name in the error.
    if (variant == u"renamed")
        cols.replaceInStrings(QStringLiteral("ojaxis uflebamosili"), QStringLiteral("ojaxis warmomadgeneli"));
    // The extra column makes seventeen names; any other variant, such as "exact", returns the
    // target names unchanged.
    if (variant == u"extra")
        cols << QStringLiteral("NOTE");
    return cols;
}

// Values by position for sourceColumns; for n = 2 the FID is "7770000000" plus "02", giving
// "777000000002", mniSvneloba is 2.5 * 2 = 5.0, wevr# is 2, punqtis # is "4.2" and
// REC_ID_FROM_DEC_ARC_V2 is 502.
QList<QVariant> sourceRow(int n, int columns)
{
    QList<QVariant> r = {1, QStringLiteral("თბილისი"), 101, QStringLiteral("ვაკე"), QStringLiteral("ჭავჭავაძის 5"),
                         QStringLiteral("0179"), QStringLiteral("7770000000%1").arg(n, 2, 10, QLatin1Char('0')),
                         QStringLiteral("0042"), QStringLiteral("ნინო ბერიძე %1").arg(n), QDate(2026, 11, 20), n,
                         QStringLiteral("4"), QStringLiteral("4.%1").arg(n), 2.5 * n, 500 + n, QStringLiteral("სტრიქონი %1").arg(n)};
    // Pads only, never shortens: for the extra variant the seventeenth value is "x".
    while (r.size() < columns)
        r << QStringLiteral("x");
    return r;
}

} // namespace

// The fixture is created once; every test then starts logged in as POWER91 with no rows whose FID
// begins with 7770, the prefix every generated source row carries.
class TstControlData : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    // Holds the generated source files; their names differ by variant, row count and extension, so
    // a CSV and a SQLite source never overwrite each other.
    QTemporaryDir m_dir;

    void login(const QString &name) { loginNamed(*fx, name); }
    // Counts only the rows the generated sources add, so rows from the demo data or the sample
    // file do not change it.
    int imported() { return fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS where FID like '7770%'")).toInt(); }

    // Returns the written file's path, or an empty string when the file or database cannot be
    // opened; callers check for the empty path.
    QString writeSource(const QString &kind, const QString &variant, int rows)
    {
        const QStringList cols = sourceColumns(variant);
        QList<QList<QVariant>> data;
        for (int n = 1; n <= rows; ++n)
            data << sourceRow(n, cols.size());
        // For kind "csv", variant "exact" and 5 rows the file is "exact-5.csv"; every other kind
        // gets "exact-5.db".
        const QString path = m_dir.filePath(QStringLiteral("%1-%2.%3").arg(variant).arg(rows).arg(kind == u"csv" ? "csv" : "db"));
        if (kind == u"csv") {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return QString();
            // The whole table is built as one CSV text by outside::toCsv and written as UTF-8.
            f.write(outside::toCsv(cols, data).toUtf8());
            return path;
        }
        {
            // The path doubles as the connection name, so each file gets its own named connection,
            // which removeDatabase drops below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
            db.setDatabaseName(path);
            if (!db.open())
                return QString();
            QStringList defs, marks;
            for (const QString &c : cols) {
                // Names are double-quoted because they hold blanks and "#"; the columns get no
                // type, which SQLite accepts.
                defs << QStringLiteral("\"%1\"").arg(c);
                marks << QStringLiteral("?");
            }
            QSqlQuery q(db);
            // The SQLite source table is called control; the importer is expected to read the
            // file's first table.
            q.exec(QStringLiteral("CREATE TABLE control (%1)").arg(defs.join(u',')));
            q.prepare(QStringLiteral("INSERT INTO control VALUES (%1)").arg(marks.join(u',')));
            for (const auto &r : data) {
                for (int i = 0; i < r.size(); ++i)
                    q.bindValue(i, r[i].typeId() == QMetaType::QDate ? QVariant(r[i].toDate().toString(Qt::ISODate)) : r[i]);
                q.exec();
            }
            db.close();
        }
        // Runs after the inner block so that the QSqlDatabase handle no longer exists when the
        // connection is removed, as Qt requires.
        QSqlDatabase::removeDatabase(path);
        return path;
    }

    // Queues a handler for the next dialog DialogService shows; it must be pushed before
    // btImportClick. A failing QVERIFY inside leaves only the handler, not the test.
    static void chooseSource(const QString &kind, const QString &path)
    {
        DialogService::pushDialogHandler([kind, path](QDialog *d) {
            auto *dlg = qobject_cast<TfrOutsideSource *>(d);
            QVERIFY(dlg);
            (kind == u"csv" ? dlg->rbCsv() : dlg->rbSqlite())->click();
            dlg->edSource()->setText(path);
            dlg->btOk()->click();
        });
    }

private slots:
    void initTestCase() { startServer(fx); }

    // Logs POWER91 in again because reviewOnce switches to WORKER, and removes generated rows a
    // failed earlier run may have left.
    void init()
    {
        DialogService::reset();
        login(QStringLiteral("POWER91"));
        fx->exec(QStringLiteral("DELETE FROM DATA_FOR_CONTROL_FIDS WHERE FID LIKE '7770%'"));
    }

    // Source columns feed the parameters named after them (blanks become "_", "#" stays); a
    // renamed or extra column refuses the whole import before any row.
    void importFromSources_data()
    {
        // An empty refusedColumn means the import must succeed; otherwise the error must name that
        // column.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("refusedColumn");
        // Each of the three variants runs against both source kinds, six rows in all.
        for (const char *kind : {"csv", "sqlite"}) {
            QTest::addRow("%s: target columns", kind) << kind << "exact" << QString();
            QTest::addRow("%s: a renamed column", kind) << kind << "renamed" << "ojaxis warmomadgeneli";
            QTest::addRow("%s: an extra column", kind) << kind << "extra" << "NOTE";
        }
    }
    void importFromSources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, variant);
        QFETCH(QString, refusedColumn);
        const QString path = writeSource(kind, variant, 5);
        QVERIFY(!path.isEmpty());
        ControlList w;
        // Two rows per set means the five rows cannot travel in one set, so the success path
        // covers several sets.
        w.setRowsPerSet(2); // several sets
        w.FormCreate();
        // The add button is visible for the privileged POWER91; reviewOnce checks the opposite for
        // WORKER.
        QVERIFY(!w.btAdd()->isHidden());
        chooseSource(kind, path);
        const int rows = w.btImportClick();
        // The import panel is hidden again after the click whether the import succeeded or was
        // refused.
        QVERIFY(w.pnImport()->isHidden());
        // A refused source: zero rows, an Error entry naming the column, and no generated row in
        // the table, so the refusal came before any row was sent.
        if (!refusedColumn.isEmpty()) {
            QCOMPARE(rows, 0);
            QCOMPARE(shownKinds().last(), DialogService::Kind::Error);
            QVERIFY2(DialogService::lastText().contains(refusedColumn), qPrintable(DialogService::lastText()));
            QCOMPARE(imported(), 0);
            return;
        }
        QCOMPARE(rows, 5);
        // The success message is the count as text followed by applications::kRecordsAdded,
        // compared in its raw form.
        QCOMPARE(rawShown().last(), QStringLiteral("5") + applications::kRecordsAdded);
        QCOMPARE(w.pbImport()->value(), 5);
        // Ordered by FID, so rows[1] is the source row with n = 2.
        const ResultSet rs = fx->open(QStringLiteral(
            "select [FID], [ojaxis uflebamosili], [kiTxvis #], [punqtis #], [mniSvneloba], [wevr#], [vizitis TariRi], [ZIP], "
            "[rai#], STATE, [informaciis siswore dasturdeba 1], ADD_DATE from DATA_FOR_CONTROL_FIDS where FID like '7770%' order by FID"));
        QCOMPARE(rs.rows.size(), 5);
        QCOMPARE(rs.rows[1][0].toString(), QStringLiteral("777000000002"));
        QCOMPARE(rs.rows[1][1].toString(), QStringLiteral("ნინო ბერიძე 2"));
        QCOMPARE(rs.rows[1][2].toString(), QStringLiteral("4"));
        QCOMPARE(rs.rows[1][3].toString(), QStringLiteral("4.2"));
        // mniSvneloba for n = 2 is 2.5 * 2.
        QCOMPARE(rs.rows[1][4].toDouble(), 5.0);
        QCOMPARE(rs.rows[1][5].toInt(), 2);
        QCOMPARE(rs.rows[1][6].toDateTime().date(), QDate(2026, 11, 20));
        // ZIP keeps its leading zero, so it is stored as text.
        QCOMPARE(rs.rows[1][7].toString(), QStringLiteral("0179"));
        QCOMPARE(rs.rows[1][8].toInt(), 101);
        // STATE and the confirmation column stay null: imported rows start open.
        QVERIFY(isNullValue(rs.rows[1][9]) && isNullValue(rs.rows[1][10]));
        QCOMPARE(rs.rows[1][11].toDateTime().date(), QDate::currentDate());
        // The list shows the new rows (district 101 lies in the user's region).
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), QStringLiteral("777000000005")));
    }

    // The sample file of the walk-through imports.
    void sampleFileImports()
    {
        ControlList w;
        w.FormCreate();
        // The sample file lives in the source tree, located through ZVK_SOURCE_DIR.
        chooseSource(QStringLiteral("csv"), QStringLiteral(ZVK_SOURCE_DIR "/docs/samples/control-data.csv"));
        const int before = fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS")).toInt();
        QCOMPARE(w.btImportClick(), 4);
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS")).toInt(), before + 4);
        // Checks one sample row by its REC_ID_FROM_DEC_ARC_V2 value; punqtis # must come back as
        // the text "7.3".
        QCOMPARE(fx->scalar(QStringLiteral("select [punqtis #] from DATA_FOR_CONTROL_FIDS where REC_ID_FROM_DEC_ARC_V2 = 500002")).toString(),
                 QStringLiteral("7.3"));
        // The sample rows do not carry the 7770 prefix init removes, so they are deleted here by
        // their REC_ID_FROM_DEC_ARC_V2 values.
        fx->exec(QStringLiteral("DELETE FROM DATA_FOR_CONTROL_FIDS WHERE REC_ID_FROM_DEC_ARC_V2 BETWEEN 500001 AND 500003"));
    }

    // Cancelling the source dialog does nothing at all.
    void cancelledSourceDoesNothing()
    {
        ControlList w;
        w.FormCreate();
        // Rejecting the source dialog must end the import before any read or server call.
        DialogService::pushDialogHandler([](QDialog *d) { d->reject(); });
        QCOMPARE(w.btImportClick(), 0);
        // The only entry shown is the source dialog itself, with no error or count message after
        // it.
        QCOMPARE(shownKinds(), QList<DialogService::Kind>{DialogService::Kind::Modal});
        QCOMPARE(imported(), 0);
    }

    // A set failing halfway takes back the rows of the sets before it, and only them: a row
    // another import added meanwhile stays.
    void failedImportLeavesNothing()
    {
        // Seven generated CSV rows read through the "csv:" prefix, the same path form the importer
        // takes from the source dialog.
        const outside::OutsideTable t = outside::readFirstTable(QStringLiteral("csv:") + writeSource(QStringLiteral("csv"), QStringLiteral("exact"), 7));
        ServerClient &client = ServerConnection::instance().client();
        int sets = 0;
        // The three callbacks send a single statement, send one set of rows, and read one value;
        // every set, including a take-back, passes through the second one, which counts them.
        ControlImporter importer(
            [&](const QString &text, const ParamList &params) { client.execute(QStringLiteral("dspExec"), text, params); },
            [&](const QString &text, const ParamSet &rows) {
                // The foreign row is inserted before the second set is sent; the third call throws
                // before sending, so only the first two sets reached the server.
                if (++sets == 2)  // another user's import adds a row
                    fx->exec(QStringLiteral("INSERT INTO DATA_FOR_CONTROL_FIDS (FID, [punqtis #]) VALUES ('999000000001', 'other')"));
                if (sets == 3)
                    throw std::runtime_error("connection lost");
                client.executeSet(QStringLiteral("dspExec"), text, rows);
            },
            [&](const QString &text, const ParamList &params) {
                const ResultSet rs = client.open(QStringLiteral("dspExec"), text, params);
                // The first column of the first row, or an invalid QVariant when the result is
                // empty.
                return rs.rows.value(0).value(0);
            },
            2);
        const int before = fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS")).toInt();
        // The failure must still reach the caller after the importer has taken its rows back.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, importer.run(t));
        QCOMPARE(sets, 4);  // the three of the import and the one taking its rows back
        // The rows of the two sent sets are gone again; only the foreign row adds to the count.
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS")).toInt(), before + 1);
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from DATA_FOR_CONTROL_FIDS where FID = '999000000001'")).toInt(), 1);
        // The foreign FID is not removed by init's 7770 cleanup, so it is deleted here.
        fx->exec(QStringLiteral("DELETE FROM DATA_FOR_CONTROL_FIDS WHERE FID = '999000000001'"));
    }

    // A reviewer confirms an open row once: OK only while confirmed; the row leaves the list of
    // open rows, shows grey among all rows and cannot be edited (only viewed) afterwards.
    void reviewOnce()
    {
        login(QStringLiteral("WORKER"));
        // Moves the open demo row into district 401; the find below expects exactly this row in
        // WORKER's list.
        fx->exec(QStringLiteral("UPDATE DATA_FOR_CONTROL_FIDS SET [rai#] = 401 WHERE FID = '100000000002' AND STATE IS NULL"));
        ControlList w;
        w.FormCreate();
        QVERIFY(w.btAdd()->isHidden());     // only privileged users import
        QVERIFY(!w.btEdit()->isHidden());   // every user reviews
        QVERIFY(w.btDelete()->isHidden());
        // By default the list shows open rows only, which is why the confirmed row disappears
        // later.
        QVERIFY(w.cbNotEntered()->isChecked());
        w.edFID1()->setText(QStringLiteral("100000000002"));
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QVERIFY(w.btEdit()->isEnabled());
        // REC_ID identifies the row in the queries below and in the late window.
        const int recId = w.currentValue(QStringLiteral("REC_ID")).toInt();

        // Runs inside btEditClick: the value field is read-only for a reviewer, and OK stays
        // disabled until the confirmation box is ticked.
        DialogService::pushDialogHandler([&](QDialog *d) {
            auto *ed = qobject_cast<TfrAddEditDataForControl *>(d);
            QVERIFY(ed);
            QCOMPARE(ed->edFID()->text(), QStringLiteral("100000000002"));
            QVERIFY(ed->edMniSvneloba()->isReadOnly());
            QVERIFY(!ed->cbIsOk()->isChecked());
            QVERIFY(!ed->btOk()->isEnabled());
            ed->cbIsOk()->click();
            QVERIFY(ed->btOk()->isEnabled());
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        w.btEditClick();
        const ResultSet rs = fx->open(QStringLiteral("select STATE, OWNER, [informaciis siswore dasturdeba 1], [dadasturebis TariRi] "
                                                     "from DATA_FOR_CONTROL_FIDS where REC_ID = :R"),
                                      {makeParam(QStringLiteral("R"), recId)});
        // After the review: STATE 1, OWNER 201, confirmation 1 and today's confirmation date;
        // OWNER is checked again after the late review.
        QCOMPARE(rs.rows[0][0].toInt(), 1);
        QCOMPARE(rs.rows[0][1].toInt(), 201);
        QCOMPARE(rs.rows[0][2].toInt(), 1);
        QCOMPARE(rs.rows[0][3].toDateTime().date(), QDate::currentDate());
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 0); // only open rows are listed

        // Unticking the box lists all rows, so the confirmed row can be found again.
        w.cbNotEntered()->setChecked(false);
        w.btFindClick();
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("REC_ID"), recId));
        const int row = w.cdsListFilteredData->currentRow();
        // The first column's background role of the confirmed row is grey 128, 128, 128.
        QCOMPARE(w.dbgListFilteredData()->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(!w.btEdit()->isEnabled());
        QVERIFY(w.btView()->isEnabled());

        // A second review (say from a window opened earlier) changes nothing.
        DialogService::reset();
        // A separate edit window on the same row stands for one opened before the review; it loads
        // the row as confirmed already.
        TfrAddEditDataForControl late;
        // Pushed before ShowForm, which shows the window through DialogService; OK must leave it
        // open and change nothing.
        DialogService::pushDialogHandler([&](QDialog *) {
            QVERIFY(late.cbIsOk()->isChecked());
            late.btOk()->click();
            QVERIFY(late.isVisible());
        });
        late.ShowForm(fmEdit, recId);
        // The refusal text is compared raw against msg::AlreadyReviewed, and OWNER is still 201.
        QVERIFY(rawShown().contains(msg::AlreadyReviewed));
        QCOMPARE(fx->scalar(QStringLiteral("select OWNER from DATA_FOR_CONTROL_FIDS where REC_ID = :R"), {makeParam(QStringLiteral("R"), recId)}).toInt(), 201);
    }

    // Colours: confirmed rows sky blue, reviewed rows grey (grey wins).
    void colours()
    {
        ControlList w;
        w.FormCreate();
        w.cbNotEntered()->setChecked(false);
        w.btFindClick();
        // Returns a valid text when the FID is missing, so a missing row fails both the colour
        // comparisons and the isValid check instead of reading another row.
        auto colourOf = [&](const QString &fid) {
            if (!w.cdsListFilteredData->Locate(QStringLiteral("FID"), fid))
                return QVariant(QStringLiteral("no row"));
            return w.dbgListFilteredData()->model()->index(w.cdsListFilteredData->currentRow(), 0).data(Qt::BackgroundRole);
        };
        // 100000000004 is confirmed and shows sky blue 166, 202, 240.
        QCOMPARE(colourOf(QStringLiteral("100000000004")).value<QColor>(), QColor(166, 202, 240));
        // 100000000005 shows grey although it is also expected to be confirmed: grey takes
        // precedence.
        QCOMPARE(colourOf(QStringLiteral("100000000005")).value<QColor>(), QColor(128, 128, 128));
        // An open row has no background at all.
        QVERIFY(!colourOf(QStringLiteral("100000000001")).isValid());
        // The confirmation field must sit at index 14 of the list's dataset.
        QCOMPARE(w.dsListFilteredData->columnOf(kConfirmColumn), 14);
    }
};

// The class is declared in this file, so its moc output is included here for Q_OBJECT.
QTEST_MAIN(TstControlData)
#include "tst_controldata.moc"
