// The family information window under the offscreen platform, against the real application
// server (demo data) and the fake extract service on loopback ports: the six pages of a demo
// family, the search rules, the privileged page, the extract file and the family summary read
// back with an independent reader.
#include "ClientDataSet.h"
#include "DialogService.h"
#include "FakeServicesProcess.h"
#include "GeoText.h"
#include "InfoLogic.h"
#include "OdtReader.h"
#include "ServerFixture.h"
#include "ServiceSettings.h"
#include "utInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using namespace zvk::familyinfo;

namespace {
const QString kFullFid = QStringLiteral("100000000006");      // every page filled
const QString kPendingFid = QStringLiteral("100000000007");   // the service has no extract yet
const QString kRefusedFid = QStringLiteral("100000000008");   // the service refuses the extract
const QString kOtherFid = QStringLiteral("100000000009");
} // namespace

/// Receives what the window hands to the desktop (QDesktopServices::openUrl).
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestFamilyInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void pagesOfADemoFamily_data();
    void pagesOfADemoFamily();
    void assignmentTexts();
    void computedValuesAndPrivilegedPage();
    void emptyFidStopsSilently_data();
    void emptyFidStopsSilently();
    void secondSearchReplacesEveryPage();
    void extractWrittenAndOpened();
    void failedExtractLeavesNoFile_data();
    void failedExtractLeavesNoFile();
    void summaryReadsBack();
    void summaryDescribesTheSearchedFamily_data();
    void summaryDescribesTheSearchedFamily();
    void declarationDatesSkipRepeatsInARow_data();
    void declarationDatesSkipRepeatsInARow();

private:
    void loginAs(const QString &name);
    std::unique_ptr<TfrInfo> searched(const QString &fid);
    QStringList column(ClientDataSet *ds, const QString &field);
    static QHash<QString, QString> summaryValues(const QString &text);

    std::unique_ptr<test::ServerFixture> m_fx;
    std::unique_ptr<test::FakeServicesProcess> m_fake;
    QTemporaryDir m_docs;
    DesktopRecorder m_desktop;
};

void TestFamilyInfo::initTestCase()
{
    m_fake = std::make_unique<test::FakeServicesProcess>();
    QVERIFY2(m_fake->isRunning(), qPrintable(m_fake->errorText()));
    services::ServiceSettings::setCurrent(m_fake->settings());
    m_fx = std::make_unique<test::ServerFixture>();
    QVERIFY2(m_fx->ok(), qPrintable(m_fx->error()));
    DialogService::setScripted(true);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
}

void TestFamilyInfo::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestFamilyInfo::init()
{
    DialogService::reset();
    m_desktop.opened.clear();
    loginAs(QStringLiteral("WORKER"));
}

void TestFamilyInfo::loginAs(const QString &name)
{
    const test::DemoUserInfo u = m_fx->server.demoUser([&](const test::DemoUserInfo &d) { return d.name == name; });
    QVERIFY(u.id != 0);
    QVERIFY(m_fx->loginAs(u));
}

std::unique_ptr<TfrInfo> TestFamilyInfo::searched(const QString &fid)
{
    auto w = std::make_unique<TfrInfo>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setDocumentsFolder(m_docs.path());
    auto *edit = w->findChild<QLineEdit *>(QStringLiteral("meFID"));
    edit->setText(fid);
    w->btSearchClick();
    return w;
}

QStringList TestFamilyInfo::column(ClientDataSet *ds, const QString &field)
{
    QStringList out;
    const int col = ds->fieldIndex(field);
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << fnGeoToUnicode(valueToText(ds->value(r, col)));
    return out;
}

void TestFamilyInfo::pagesOfADemoFamily_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QStringList>("infos");
    const auto row = [](InfoSet s, const QStringList &infos) {
        QTest::newRow(qPrintable(infoSetName(s))) << int(s) << infos;
    };
    row(InfoSet::Applications, {"APPLICATIONS V2", "APPLICATIONS V2 ARC", "APPLICATIONS V3", "APPLICATIONS V3 ARC",
                                "FAMILY_APPLICATIONS", "FAMILY_APPLICATIONS_HISTORY"});
    row(InfoSet::AppErrors, {"DUBLE APPLICATION", "DUBLE DECLARATION", "DUBLE DECLARATION_ARC"});
    row(InfoSet::Decl, {"DECLARATION", "DECLARATION ARC", "DECLARATION ARC V2", "DECLARATION ARC V2 HISTORY",
                        "DECLARATION ARC V3", "DECLARATION ARC V3 HISTORY", "DECLARATION HISTORY", "DECLARATION V2",
                        "DECLARATION V3", "FORMA 3"});
    row(InfoSet::FamilyData, {"FAMILY_DATA", "FAMILY_DATA_HISTORY", "FAMILY_DATA_HISTORY"});
    row(InfoSet::FamDatBad, {"?????", "MISAMARTI???", "PIRADOBIS DAMTXVEVA", "QULIS ARDAMTXVEVA", "RECOMPUTE"});
    row(InfoSet::Danishvna, {"SOCIALS_PRN", "SOCIALS_PRN_HISTORY", "SOCIALS_PRN_HISTORY", "SOCIAL_PRC", "SOCIAL_PRC_HISTORY"});
    row(InfoSet::DanErrInfo, {fnGeoToUnicode(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÀÙÃÂÄÍÀ:")),
                              fnGeoToUnicode(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÐÒÏÝÄÃÖÒÉÓ ÛÄÜÄÒÄÁÀ:")),
                              fnGeoToUnicode(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÛÄÜÄÒÄÁÀ:")),
                              fnGeoToUnicode(QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÛÄßÚÅÄÔÀ:"))});
    row(InfoSet::Bank, {"", "HISTORY", "HISTORY R"});
    // Transfers: newest version first (the recalculated history, the history, the current).
    row(InfoSet::BankHistory, {"HISTORY R", "HISTORY", "", ""});
}

void TestFamilyInfo::pagesOfADemoFamily()
{
    QFETCH(int, set);
    QFETCH(QStringList, infos);
    const auto w = searched(kFullFid);
    ClientDataSet *ds = w->dataSet(InfoSet(set));
    QVERIFY2(ds->isActive(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    QStringList got = column(ds, QStringLiteral("INFO"));
    if (InfoSet(set) != InfoSet::BankHistory)
        got.sort();   // unions keep no order of their own
    QCOMPARE(got, infos);
    if (InfoSet(set) == InfoSet::BankHistory) {   // then the latest transfer first
        const int col = ds->fieldIndex(QStringLiteral("OP_DATE"));
        QVERIFY(ds->value(2, col).toDateTime() > ds->value(3, col).toDateTime());
    }
    QVERIFY(DialogService::shown().isEmpty());
    QVERIFY(!w->findChild<QProgressBar *>(QStringLiteral("pbInfo"))->isVisible());
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
    QCOMPARE(w->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 0);
}

void TestFamilyInfo::assignmentTexts()
{
    const auto w = searched(kFullFid);
    ClientDataSet *ds = w->dataSet(InfoSet::Danishvna);
    QStringList current, history;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString info = ds->FieldByName(QStringLiteral("INFO")).asString();
        const Field more = ds->FieldByName(QStringLiteral("MORE_INFO"));
        if (info == QLatin1String("SOCIALS_PRN"))
            current << more.asString();
        else if (info == QLatin1String("SOCIALS_PRN_HISTORY"))
            history << (more.isNull() ? QStringLiteral("<null>") : more.asString());
        else
            QVERIFY2(more.asString().startsWith(QStringLiteral("ÛÄÌÝÄÏÁÀ ÃÀÍÉÛÅÍÖËÉÀ: ")) && more.asString().endsWith(QStringLiteral("-ÃÀÍ")),
                     qPrintable(more.asString()));
    }
    // In the register a missing print time is empty text; in the history it voids the text.
    QCOMPARE(current.size(), 1);
    QVERIFY2(current.first().startsWith(QStringLiteral("ÓÉÀ ÃÀÁÄàÃÉËÉÀ: ")), qPrintable(current.first()));
    QVERIFY2(current.first().endsWith(QStringLiteral(", ÃÀÁÄàÃÉËÉÀ: ")), qPrintable(current.first()));
    QCOMPARE(history.size(), 2);
    QVERIFY(history.contains(QStringLiteral("<null>")));
    // The stop rows carry their code; the restoration its own dates.
    ClientDataSet *err = w->dataSet(InfoSet::DanErrInfo);
    QVERIFY(err->Locate(QStringLiteral("INFO"), QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÛÄßÚÅÄÔÀ:")));
    QCOMPARE(err->FieldByName(QStringLiteral("MORE_INFO")).asString(), QStringLiteral("ÛÄÜÄÒÄÁÉÓ ÊÏÃÉ: 031"));
    QVERIFY(err->Locate(QStringLiteral("INFO"), QStringLiteral("ÃÀÍÉÛÅÍÉÓ ÀÙÃÂÄÍÀ:")));
    QCOMPARE(err->FieldByName(QStringLiteral("OP_DATE")).asDate().month(), 7);
}

void TestFamilyInfo::computedValuesAndPrivilegedPage()
{
    for (const QString &user : {QStringLiteral("WORKER"), QStringLiteral("POWER91")}) {
        loginAs(user);
        const auto w = searched(kFullFid);
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->isTabVisible(5), user == QLatin1String("POWER91"));
        // The query runs for every user.
        ClientDataSet *score = w->dataSet(InfoSet::NewScore);
        QCOMPARE(score->RecordCount(), 3);
        const QStringList infos = column(score, QStringLiteral("INFO"));
        QVERIFY2(infos.contains(QStringLiteral("FAMILY_SCORE: 48210")), qPrintable(infos.join(QLatin1Char('|'))));
        // The accrual date: the first day of the month after the application date.
        const QDate adt(QDate::currentDate().year() - 3, 2, 14);
        QVERIFY2(infos.contains(QStringLiteral("REAL_ACCR_DATE: %1/03/01").arg(adt.year())), qPrintable(infos.join(QLatin1Char('|'))));
        bool before = false;
        for (const QString &i : infos)
            before = before || i.startsWith(QStringLiteral("SCORE_BEFORE_RECALC: 52100"));
        QVERIFY2(before, qPrintable(infos.join(QLatin1Char('|'))));
    }
}

void TestFamilyInfo::emptyFidStopsSilently_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("untouched") << QString();
    QTest::newRow("zeros") << QStringLiteral("000000000000");
}

void TestFamilyInfo::emptyFidStopsSilently()
{
    QFETCH(QString, typed);
    const auto w = searched(typed);
    QVERIFY(!w->dataSet(InfoSet::Applications)->isActive());
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
    QVERIFY(!w->findChild<QProgressBar *>(QStringLiteral("pbInfo"))->isVisible());
    w->btPrintFormClick();
    QVERIFY(DialogService::shown().isEmpty());
    QVERIFY(m_desktop.opened.isEmpty());
}

void TestFamilyInfo::secondSearchReplacesEveryPage()
{
    loginAs(QStringLiteral("POWER91"));
    const auto w = searched(kFullFid);
    QCOMPARE(w->dataSet(InfoSet::NewScore)->RecordCount(), 3);
    w->findChild<QLineEdit *>(QStringLiteral("meFID"))->setText(kOtherFid);
    w->btSearchClick();
    QCOMPARE(w->stFID(), kOtherFid);
    for (InfoSet s : {InfoSet::Applications, InfoSet::Decl, InfoSet::FamilyData, InfoSet::Bank, InfoSet::BankHistory}) {
        ClientDataSet *ds = w->dataSet(s);
        for (const QString &fid : column(ds, QStringLiteral("FID")))
            QCOMPARE(fid, kOtherFid);
    }
    // Above the allowance limit: no accrual date (the row's text is null).
    const QStringList scores = column(w->dataSet(InfoSet::NewScore), QStringLiteral("INFO"));
    QVERIFY2(scores.contains(QStringLiteral("FAMILY_SCORE: 63000")) && scores.contains(QString()),
             qPrintable(scores.join(QLatin1Char('|'))));
    QCOMPARE(column(w->dataSet(InfoSet::Danishvna), QStringLiteral("INFO")), QStringList{QStringLiteral("SOCIALS_PRN")});
}

void TestFamilyInfo::extractWrittenAndOpened()
{
    const auto w = searched(kFullFid);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w->btPrintFormClick();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    const QString path = w->lastExtractFile();
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_docs.path()).absolutePath());
    // <FID>_yyyy-mm-dd__hh_mm_ss.pdf with the moment of the request
    const QRegularExpression name(QStringLiteral("^100000000006_(\\d{4}-\\d\\d-\\d\\d__\\d\\d_\\d\\d_\\d\\d)\\.pdf$"));
    const auto m = name.match(QFileInfo(path).fileName());
    QVERIFY2(m.hasMatch(), qPrintable(path));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd__hh_mm_ss"));
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(extractFileName(QStringLiteral("/docs"), kFullFid, QDateTime(QDate(2019, 3, 7), QTime(9, 5, 3))),
             QStringLiteral("/docs/100000000006_2019-03-07__09_05_03.pdf"));
}

void TestFamilyInfo::failedExtractLeavesNoFile_data()
{
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("message");
    QTest::newRow("pending") << kPendingFid << QStringLiteral("being prepared");
    QTest::newRow("refused") << kRefusedFid << QStringLiteral("refused");
    QTest::newRow("unknown family") << QStringLiteral("123456789012") << QStringLiteral("FID not found");
}

void TestFamilyInfo::failedExtractLeavesNoFile()
{
    QFETCH(QString, fid);
    QFETCH(QString, message);
    const QStringList before = QDir(m_docs.path()).entryList(QDir::Files);
    const auto w = searched(fid);
    w->btPrintFormClick();
    QCOMPARE(QDir(m_docs.path()).entryList(QDir::Files), before);
    QVERIFY(m_desktop.opened.isEmpty());
    QCOMPARE(DialogService::shown().size(), 1);
    const QString shown = DialogService::lastText();
    QVERIFY2(shown.contains(message, Qt::CaseInsensitive), qPrintable(shown));
    // The service account's password never reaches the user.
    QVERIFY(!shown.contains(m_fake->settings().extractServicePassword));
}

void TestFamilyInfo::summaryReadsBack()
{
    ZVK_REQUIRE_ODT2TXT();
    const auto w = searched(kFullFid);
    w->btWordClick();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    const QString path = w->lastSummaryFile();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});

    const QString text = test::readOdt(path);
    const QStringList labels = familySummaryLabels();
    QVERIFY2(text.contains(labels.first()), qPrintable(text));
    QHash<QString, QString> values = summaryValues(text);
    QCOMPARE(values.size(), 10);
    QCOMPARE(values.value(labels.at(1)), kFullFid);
    QVERIFY2(values.value(labels.at(2)).contains(QStringLiteral("თბილისი")), qPrintable(values.value(labels.at(2))));
    QCOMPARE(values.value(labels.at(3)), QStringLiteral("კაკაბაძე ნოდარ"));
    QCOMPARE(values.value(labels.at(6)), QStringLiteral("3"));   // rows of the score records
    // (the reader shows runs of blanks as one)
    QCOMPARE(values.value(labels.at(8)).split(QLatin1Char(' '), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("48210"), QStringLiteral("52100"), QStringLiteral("61500")}));
    QCOMPARE(values.value(labels.at(9)), QString());              // nothing known about the programme
    QCOMPARE(values.value(labels.at(10)), QStringLiteral("YES"));  // a current bank record

    // A family without rows: empty values, "0" and "No".
    w->findChild<QLineEdit *>(QStringLiteral("meFID"))->setText(QStringLiteral("123456789012"));
    w->btSearchClick();
    w->btWordClick();
    values = summaryValues(test::readOdt(w->lastSummaryFile()));
    QCOMPARE(values.value(labels.at(6)), QStringLiteral("0"));
    QCOMPARE(values.value(labels.at(10)), QStringLiteral("No"));
    for (int i : {2, 3, 4, 5, 7, 8, 9})
        QCOMPARE(values.value(labels.at(i)), QString());
}

void TestFamilyInfo::summaryDescribesTheSearchedFamily_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("searchAgain");
    // Another FID typed but not searched; the FID emptied and searched (which stops silently,
    // the pages keeping the family): the summary still describes the family on the pages.
    QTest::newRow("other FID typed") << QString(kOtherFid) << false;
    QTest::newRow("empty FID searched") << QString() << true;
    QTest::newRow("zeros searched") << QStringLiteral("000000000000") << true;
}

void TestFamilyInfo::summaryDescribesTheSearchedFamily()
{
    QFETCH(QString, typed);
    QFETCH(bool, searchAgain);
    ZVK_REQUIRE_ODT2TXT();
    const auto w = searched(kFullFid);
    QCOMPARE(w->searchedFID(), kFullFid);
    w->findChild<QLineEdit *>(QStringLiteral("meFID"))->setText(typed);
    if (searchAgain)
        w->btSearchClick();
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
    w->btWordClick();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    const QString path = w->lastSummaryFile();
    QVERIFY2(QFileInfo(path).fileName().startsWith(kFullFid + QLatin1Char('_')), qPrintable(path));
    const QHash<QString, QString> values = summaryValues(test::readOdt(path));
    const QStringList labels = familySummaryLabels();
    QCOMPARE(values.value(labels.at(1)), kFullFid);
    QCOMPARE(values.value(labels.at(3)), QStringLiteral("კაკაბაძე ნოდარ"));
}

QHash<QString, QString> TestFamilyInfo::summaryValues(const QString &text)
{
    // Each line: the label, a tab, the value.
    const QStringList labels = familySummaryLabels();
    QHash<QString, QString> values;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (int i = 1; i < labels.size(); ++i)
            if (line.trimmed().startsWith(labels.at(i)))
                values.insert(labels.at(i), line.mid(line.indexOf(labels.at(i)) + labels.at(i).size()).trimmed());
    }
    return values;
}

void TestFamilyInfo::declarationDatesSkipRepeatsInARow_data()
{
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("joined");
    QTest::newRow("repeat in a row") << QStringList{"05/01/2019", "05/01/2019", "01/03/2018"}
                                     << QStringLiteral("05/01/2019   01/03/2018   ");
    QTest::newRow("repeat apart") << QStringList{"05/01/2019", "01/03/2018", "05/01/2019"}
                                  << QStringLiteral("05/01/2019   01/03/2018   05/01/2019   ");
    QTest::newRow("none") << QStringList{} << QString();
}

void TestFamilyInfo::declarationDatesSkipRepeatsInARow()
{
    QFETCH(QStringList, dates);
    QFETCH(QString, joined);
    QCOMPARE(joinDeclarationDates(dates), joined);
}

QTEST_MAIN(TestFamilyInfo)
#include "tst_familyinfo.moc"
