// The generation printing window against the real application server on a loopback port:
// area and kind rules, the dates list and its templates, kind 2, the district rights, and a
// printed V3 generation with its members read in one statement.

#include "ClientDataSet.h"
#include "DialogService.h"
#include "GeoText.h"
#include "ReportFixture.h"
#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"
#include "utPrintGenerations.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

using namespace zvk;
using namespace zvk::family;

class TestPrintGenerations : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    int m_region = 0;      // a region with at least two departments
    int m_dept = 0;        // one of its departments
    int m_otherRegion = 0;
    test::DemoUserInfo m_supervisor;
    test::DemoUserInfo m_clerk;

    // Generations are arranged straight in the databases (no window writes them).
    void exec(const QString &sql)
    {
        m_server->adminDatabase()->execute(QString(), sql);
    }
    void loginAs(const test::DemoUserInfo &u)
    {
        ServerClient &c = ServerConnection::instance().client();
        const LoginResult r = c.login(u.name, u.password);
        QVERIFY(r.status == LoginResult::Ok);
        TSessionInfo s;
        s.fillFromUserRow(r.user);
        s.computeDerivedFlags();
        setSession(s);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<test::TestServer>();
        if (!m_server->isRunning())
            QSKIP(qPrintable(QStringLiteral("application server not available: ") + m_server->errorText()));
        ServerConnection::instance().setBaseUrl(m_server->url());
        m_supervisor = m_server->demoUser([](const test::DemoUserInfo &u) {
            return (u.group == 1 || u.group == 4 || u.group == 6) && u.region > 100;
        });
        m_clerk = m_server->demoUser([](const test::DemoUserInfo &u) {
            return u.group != 1 && u.group != 4 && u.group != 6 && u.region > 100;
        });
        QVERIFY(m_supervisor.id && m_clerk.id);
        loginAs(m_supervisor);
        const ResultSet depts = ServerConnection::instance().client().open(
            "dspExec", "select DEPT_ID, REGION_ID from DEPTS where IS_DEPT = 1 and WORK_TYPE = 1 order by DEPT_ID");
        QVERIFY(!depts.rows.isEmpty());
        m_dept = depts.rows.first().at(0).toInt();
        m_region = depts.rows.first().at(1).toInt();
        for (const auto &r : depts.rows)
            if (r.at(1).toInt() != m_region) {
                m_otherRegion = r.at(1).toInt();
                break;
            }
        QVERIFY(m_otherRegion);

        // The demo generations are replaced by rows whose counts and dates this test knows.
        for (const char *t : {"PRINTEDAPPLICATIONS", "PRINTEDAPPLICATIONS_V3", "PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Kind 0: families in the department (area ID = department, region = ID / 100).
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into PRINTEDAPPLICATIONS (FID, [DATE], REGION_ID, ZIP_CODE, ADDR, FAMILY_OWNER, "
                                "FAMembers, REGION, DISTRICT) values ('1000000000%1', '2012-03-01', %2, '0101', 'ØÖÜÀ %1', "
                                "'ÍÉÍÏ', 'ÍÉÍÏ, ÂÉÏÒÂÉ', 'ÈÁÉËÉÓÉ', 'ÅÀÊÄ')").arg(i, 2, 10, QLatin1Char('0')).arg(m_dept));
        // Kind 6: three generation dates around the template thresholds, two families each,
        // with members for the family of every date.
        const QStringList dates{"2013-09-30", "2015-05-25", "2015-05-26"};
        int fid = 1;
        for (const QString &d : dates) {
            for (int k = 0; k < 2; ++k, ++fid) {
                exec(QStringLiteral("insert into PRINTEDAPPLICATIONS_V3 ([DATE], FID, DIST, REGION_ID, ZIP_CODE, ADDR, "
                                    "CONTAQT_PERSON, GEN_TYPE, REGION, DISTRICT) values ('%1', '2000000000%2', %3, %4, '%5', "
                                    "N'მისამართი %2', N'პირი %2', 1, N'თბილისი', N'ვაკე')")
                         .arg(d).arg(fid, 2, 10, QLatin1Char('0')).arg(m_dept).arg(m_region).arg(k ? "0102" : "0101"));
                exec(QStringLiteral("insert into PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID, FIRST_NAME, "
                                    "LAST_NAME, SOC_GADARICXVA) select REC_ID, 1, '010010%1', N'წევრი%1', N'გვარი', N'45.5' "
                                    "from PRINTEDAPPLICATIONS_V3 where FID = '2000000000%1'").arg(fid, 2, 10, QLatin1Char('0')));
            }
        }
        DialogService::setScripted(true);
    }

    void init() { DialogService::reset(); }

    void supervisorListsByAreaAndKind()
    {
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.findChild<QTreeWidget *>("tvDictricts")->isEnabled());
        QCOMPARE(w.selectedKind(), 0);
        QCOMPARE(w.selectedAreaId(), m_supervisor.region);
        // Kind 0, the region: its departments' rows match (ID / 100).
        QVERIFY(w.selectArea(m_region));
        QCOMPARE(w.datesDataSet()->RecordCount(), 1);
        QCOMPARE(w.familiesDataSet()->RecordCount(), 3);
        QCOMPARE(w.currentReportName(), QStringLiteral("frxGenerations"));
        // Another region sees none of them.
        QVERIFY(w.selectArea(m_otherRegion));
        QCOMPARE(w.datesDataSet()->RecordCount(), 0);
        QCOMPARE(w.familiesDataSet()->RecordCount(), 0);
        // Kind 6 on the department: dates newest first, families of the newest date.
        QVERIFY(w.selectArea(m_dept));
        w.selectKind(6);
        QCOMPARE(w.datesDataSet()->RecordCount(), 3);
        QCOMPARE(w.selectedDate().date(), QDate(2015, 5, 26));
        QCOMPARE(w.familiesDataSet()->RecordCount(), 2);
        QCOMPARE(w.currentReportName(), QStringLiteral("frxGenV3_20150520"));
    }

    void templateFollowsSelectedDate_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("report");
        QTest::newRow("2015-05-26") << 1 << QDate(2015, 5, 26) << "frxGenV3_20150520";
        QTest::newRow("2015-05-25") << 2 << QDate(2015, 5, 25) << "frxGenV3_NEW";
        QTest::newRow("2013-09-30") << 3 << QDate(2013, 9, 30) << "frxGenV3";
    }
    void templateFollowsSelectedDate()
    {
        QFETCH(int, row);
        QFETCH(QDate, date);
        QFETCH(QString, report);
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.selectArea(m_region));
        w.selectKind(6);
        auto *grid = w.findChild<QAbstractItemView *>("dbgListFilteredData");
        const QModelIndex idx = grid->model()->index(row - 1, 0);
        grid->setCurrentIndex(idx);
        w.dbgListFilteredDataCellClick(idx);
        QCOMPARE(w.selectedDate().date(), date);
        QCOMPARE(w.currentReportName(), report);
        QCOMPARE(w.familiesDataSet()->RecordCount(), 2);
        QCOMPARE(w.familiesDataSet()->FieldByName("DATE").asDateTime().date(), date);
    }

    // Every kind with a source lists its dates and families through the server (statements
    // and rights accepted) and prepares its report, members included.
    void everyKindLoadsAndPrepares_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < kGenKindCount; ++k)
            if (kindHasSource(k))
                QTest::newRow(qPrintable(QString::number(k))) << k;
    }
    void everyKindLoadsAndPrepares()
    {
        QFETCH(int, kind);
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.selectArea(m_region));
        w.selectKind(kind);
        QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::lastText()));
        QVERIFY(w.datesDataSet()->isActive());
        QVERIFY(w.familiesDataSet()->isActive());
        QCOMPARE(w.loadedKind(), kind);
        QString name;
        std::shared_ptr<report::PreparedReport> prepared;
        try {
            prepared = w.prepareReport(&name);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(prepared);
        QCOMPARE(name, w.currentReportName());
        QCOMPARE(w.membersDataSet()->isActive(), kindHasMembers(kind));
    }

    void kindTwoKeepsTheLists()
    {
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.selectArea(m_region));
        w.selectKind(6);
        const int families = w.familiesDataSet()->RecordCount();
        w.selectKind(2);
        QCOMPARE(w.datesDataSet()->RecordCount(), 3);
        QCOMPARE(w.familiesDataSet()->RecordCount(), families);
        QCOMPARE(w.loadedKind(), 6);
        QCOMPARE(w.currentReportName(), QString());
        w.btPrintClick();
        QVERIFY(DialogService::shown().isEmpty());   // no preview, no message
        // A key in the dates grid reloads with the statement of the kind loaded before.
        w.dbgListFilteredDataKeyPress();
        QCOMPARE(w.familiesDataSet()->RecordCount(), families);
    }

    // The families grid converts the legacy columns of the loaded kind only: after a kind
    // with legacy addresses, another kind's Unicode address is shown as stored.
    void legacyColumnsFollowTheKind()
    {
        const QString address = QStringLiteral("Özgür-ის ქ. 5");
        exec(QStringLiteral("update PRINTEDAPPLICATIONS_V3 set ADDR = N'%1' where FID = '200000000005'").arg(address));
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.selectArea(m_region));
        const QAbstractItemModel *model = w.findChild<QAbstractItemView *>("JvDBUltimGrid1")->model();
        const auto shownAddress = [model](const QString &fid) {
            int cFid = -1, cAddr = -1;
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString h = model->headerData(c, Qt::Horizontal).toString();
                if (h == QLatin1String("FID"))
                    cFid = c;
                else if (h == QLatin1String("ADDR"))
                    cAddr = c;
            }
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, cFid).data().toString() == fid)
                    return model->index(r, cAddr).data().toString();
            return QStringLiteral("<no row>");
        };
        QCOMPARE(shownAddress("100000000001"), QStringLiteral("ქუჩა 01"));
        w.selectKind(6);
        QCOMPARE(shownAddress("200000000005"), address);
        w.selectKind(0);
        QCOMPARE(shownAddress("100000000001"), QStringLiteral("ქუჩა 01"));
    }

    void clerkStaysOnOwnDistrict()
    {
        loginAs(m_clerk);
        TfrPrintGenerations w;
        QVERIFY(!w.findChild<QTreeWidget *>("tvDictricts")->isEnabled());
        QVERIFY(!w.selectArea(m_region));
        QCOMPARE(w.selectedAreaId(), m_clerk.region);
    }

    // Print of a V3 generation: the preview shows each family with its own members, the
    // members came in one statement, and the preview's PDF export writes the report on screen.
    void printV3WithMembers()
    {
        loginAs(m_supervisor);
        TfrPrintGenerations w;
        QVERIFY(w.selectArea(m_region));
        w.selectKind(6);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("v3.pdf");
        bool previewShown = false;
        QString pageText;
        DialogService::pushDialogHandler([&](QDialog *d) {
            auto *preview = qobject_cast<report::ReportPreview *>(d);
            QVERIFY(preview);
            previewShown = true;
            auto rep = preview->report();
            for (int p = 0; p < rep->pageCount(); ++p)
                pageText += rep->pageText(p) + "\n";
            DialogService::pushFileAnswer(pdf);
            QVERIFY(preview->exportPdf());
        });
        w.findChild<QPushButton *>("btPrint")->click();
        QVERIFY(previewShown);
        QCOMPARE(w.membersDataSet()->RecordCount(), 2);   // the whole generation's members at once
        const QStringList lines = pageText.split('\n');
        const int f5 = int(lines.indexOf("200000000005 / 1"));
        const int f6 = int(lines.indexOf("200000000006 / 1"));
        QVERIFY2(f5 >= 0 && f6 >= 0, qPrintable(pageText));
        const int m5 = int(lines.indexOf("წევრი05"));
        QVERIFY(m5 > f5);
        QVERIFY(lines.indexOf("წევრი06") > f6);
        QVERIFY(pageText.contains("6. v3 განაცხადების გენერაცია") || pageText.contains("გენერაცია (v3_20150520)"));
        const QStringList pages = fixture::pdfPages(pdf);
        QVERIFY(!pages.isEmpty());
        QVERIFY(pages.join("\f").contains("წევრი06"));
        // Title: the report's caption (the kind's text), not the template's name; author: the user.
        const QString info = fixture::pdfInfo(pdf);
        QVERIFY(info.contains("ZVK Generation"));
        const QString caption = w.reportCaption();
        QVERIFY(!caption.isEmpty());
        QVERIFY2(info.contains(QRegularExpression("Title:\\s+" + QRegularExpression::escape(caption))), qPrintable(info));
        const QString author = fnGeoToUnicode(session().USER_FULL_NAME).trimmed();
        QVERIFY2(info.contains(QRegularExpression("Author:\\s+" + QRegularExpression::escape(author.isEmpty() ? session().USER_NAME : author))), qPrintable(info));
        if (qEnvironmentVariableIsSet("ZVK_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("ZVK_KEEP_PDF"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestPrintGenerations t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_printgenerations.moc"
