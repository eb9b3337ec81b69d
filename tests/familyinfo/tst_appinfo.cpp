// The non-confirmed applications window under the offscreen platform, against the real
// application server with demo data: the list kinds and their area and FID conditions, the
// tree lock of regional users, the refusal letter (read back with an independent reader), the
// mark that greys the row, and the statements' texts.
#include "AppInfoLogic.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "OdtReader.h"
#include "ServerFixture.h"
#include "utAppInfo.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace zvk;
using namespace zvk::familyinfo;

namespace {
const QString kLetterFid = QStringLiteral("100000000007");    // a member registered in family 6
const QString kNoLetterFid = QStringLiteral("100000000008");  // nobody registered elsewhere
} // namespace

class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestAppInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void kindsFindTheirFamilies_data();
    void kindsFindTheirFamilies();
    void areaConditions_data();
    void areaConditions();
    void openingStateAndSelectableKinds();
    void treeLockForRegionalUsers();
    void refusalLetterMarksAndGreys();
    void noLetterWithoutRegisteredMembers();

private:
    void loginAs(const QString &name);
    std::unique_ptr<TfrAppInfo> window();
    QStringList fids(ClientDataSet *ds);

    std::unique_ptr<test::ServerFixture> m_fx;
    QTemporaryDir m_docs;
    DesktopRecorder m_desktop;
};

void TestAppInfo::initTestCase()
{
    m_fx = std::make_unique<test::ServerFixture>();
    QVERIFY2(m_fx->ok(), qPrintable(m_fx->error()));
    DialogService::setScripted(true);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
}

void TestAppInfo::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestAppInfo::init()
{
    DialogService::reset();
    m_desktop.opened.clear();
    loginAs(QStringLiteral("ADMIN"));   // the whole country, tree free
}

void TestAppInfo::loginAs(const QString &name)
{
    const test::DemoUserInfo u = m_fx->server.demoUser([&](const test::DemoUserInfo &d) { return d.name == name; });
    QVERIFY(u.id != 0);
    QVERIFY(m_fx->loginAs(u));
}

std::unique_ptr<TfrAppInfo> TestAppInfo::window()
{
    auto w = std::make_unique<TfrAppInfo>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setDocumentsFolder(m_docs.path());
    return w;
}

QStringList TestAppInfo::fids(ClientDataSet *ds)
{
    QStringList out;
    const int col = ds->fieldIndex(QStringLiteral("FID"));
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << ds->value(r, col).toString();
    out.removeDuplicates();
    return out;
}

void TestAppInfo::kindsFindTheirFamilies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("column");   // a column the kind shows with a value for that family
    QTest::newRow("0 no declaration") << 0 << QStringLiteral("100000000007") << QStringLiteral("ErrInfo");
    QTest::newRow("3 deleted declaration") << 3 << QStringLiteral("100000000009") << QStringLiteral("DISTRICT");
    QTest::newRow("4 refused V3") << 4 << QStringLiteral("100000000007") << QStringLiteral("STATE_STR");
    QTest::newRow("5 printed, not visited") << 5 << QStringLiteral("100000000007") << QStringLiteral("DEL_DATE");
    QTest::newRow("6 no allowance") << 6 << QStringLiteral("100000000009") << QStringLiteral("ACCR_DATE");
    QTest::newRow("8 four-year") << 8 << QStringLiteral("100000000009") << QStringLiteral("FO_FULL_NAME");
    QTest::newRow("9 control") << 9 << QStringLiteral("100000000008") << QStringLiteral("FID_STATUS");
    QTest::newRow("10 generation V2") << 10 << QStringLiteral("100000000009") << QStringLiteral("FAMILY_OWNER");
    QTest::newRow("11 generation V3") << 11 << QStringLiteral("100000000007") << QStringLiteral("FAMILY_OWNER");
}

void TestAppInfo::kindsFindTheirFamilies()
{
    QFETCH(int, kind);
    QFETCH(QString, fid);
    QFETCH(QString, column);
    const auto w = window();
    w->findChild<QLineEdit *>(QStringLiteral("edFID1"))->setText(fid);
    if (kind == 0)
        w->cdRegionsChange();   // kind 0 is selected at opening and searched through Search
    else
        QVERIFY(w->selectKind(kind));
    ClientDataSet *ds = w->listDataSet();
    QVERIFY2(ds->isActive(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    QCOMPARE(fids(ds), QStringList{fid});
    QVERIFY2(!ds->FieldByName(column).isNull(), qPrintable(column));
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled(), kind == kRefusalKind);
    if (kind == 0) {
        // Bits 4 and 8: a member in another application and in a declaration; not "OK".
        const QString err = ds->FieldByName(QStringLiteral("ErrInfo")).asString();
        QVERIFY2(!err.startsWith(QStringLiteral("OK")) && err.count(QLatin1Char('!')) == 2, qPrintable(err));
    }
}

void TestAppInfo::areaConditions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<bool>("listed");
    // Kinds 10 and 11 compare DIST for a district and REGION_ID for a region.
    QTest::newRow("10 district") << 10 << 101 << QStringLiteral("100000000009") << true;
    QTest::newRow("10 region") << 10 << 1 << QStringLiteral("100000000009") << true;
    QTest::newRow("10 other region") << 10 << 2 << QStringLiteral("100000000009") << false;
    QTest::newRow("11 district") << 11 << 201 << QStringLiteral("100000000007") << true;
    QTest::newRow("11 other district") << 11 << 202 << QStringLiteral("100000000007") << false;
    // Other kinds: a region's node covers its departments; 0 is every area.
    QTest::newRow("4 department") << 4 << 201 << QStringLiteral("100000000007") << true;
    QTest::newRow("4 region") << 4 << 2 << QStringLiteral("100000000007") << true;
    QTest::newRow("4 other region") << 4 << 1 << QStringLiteral("100000000007") << false;
    QTest::newRow("4 every area") << 4 << 0 << QStringLiteral("100000000007") << true;
    QTest::newRow("3 region") << 3 << 1 << QStringLiteral("100000000009") << true;
    QTest::newRow("9 other department") << 9 << 101 << QStringLiteral("100000000008") << false;
}

void TestAppInfo::areaConditions()
{
    QFETCH(int, kind);
    QFETCH(int, area);
    QFETCH(QString, fid);
    QFETCH(bool, listed);
    const auto w = window();
    w->findChild<QLineEdit *>(QStringLiteral("edFID1"))->setText(fid);
    QVERIFY(w->selectKind(kind));
    QVERIFY(w->selectArea(area));
    QCOMPARE(w->selectedAreaId(), area);
    QVERIFY2(w->listDataSet()->isActive(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    QCOMPARE(w->listDataSet()->RecordCount() > 0, listed);
    // The typed FID is a parameter; the area is the program's own number.
    QVERIFY(w->listDataSet()->commandText().contains(QStringLiteral(":FID")));
    QVERIFY(!w->listDataSet()->commandText().contains(fid));
}

void TestAppInfo::openingStateAndSelectableKinds()
{
    const auto w = window();
    QVERIFY(!w->listDataSet()->isActive());   // opens with an empty list
    QCOMPARE(w->selectedKind(), 0);
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
    for (int kind = 0; kind < kAppInfoKindCount; ++kind) {
        auto *rb = w->findChild<QRadioButton *>(QStringLiteral("rgShow_%1").arg(kind));
        QCOMPARE(rb->isEnabled(), kind != 0 && kind != 1 && kind != 2 && kind != 7);
        QCOMPARE(w->selectKind(kind), rb->isEnabled());
    }
    // Another kind after kind 4 disables Word again.
    QVERIFY(w->selectKind(4));
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
    QVERIFY(w->selectKind(5));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btWord"))->isEnabled());
}

void TestAppInfo::treeLockForRegionalUsers()
{
    loginAs(QStringLiteral("SUPER4"));   // a supervisor of Adjara (region 2)
    const auto w = window();
    auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("tvDictricts"));
    QVERIFY(!tree->isEnabled());
    QCOMPARE(w->selectedAreaId(), 2);
    QVERIFY(!w->selectArea(0));
    QVERIFY(w->selectKind(4));
    // Only the own area: every row's department lies in region 2, family 7 among them.
    ClientDataSet *ds = w->listDataSet();
    const int col = ds->fieldIndex(QStringLiteral("REGION_ID"));
    QVERIFY(ds->RecordCount() > 0);
    for (int r = 0; r < ds->RecordCount(); ++r) {
        const int region = ds->value(r, col).toInt();
        QVERIFY2(region == 2 || region / 100 == 2, qPrintable(QString::number(region)));
    }
    QVERIFY(fids(ds).contains(kLetterFid));

    // A user whose region is no node of the tree stays on that region (no rows), not on "all".
    loginAs(QStringLiteral("REGION2150"));
    const auto w2 = window();
    QCOMPARE(w2->selectedAreaId(), 2150);
    QVERIFY(w2->selectKind(4));
    QCOMPARE(w2->listDataSet()->RecordCount(), 0);
}

void TestAppInfo::refusalLetterMarksAndGreys()
{
    const auto w = window();
    w->findChild<QLineEdit *>(QStringLiteral("edFID1"))->setText(kLetterFid);
    QVERIFY(w->selectKind(kRefusalKind));
    ClientDataSet *ds = w->listDataSet();
    QCOMPARE(ds->RecordCount(), 1);
    QVERIFY(!letterWritten(ds->FieldByName(QStringLiteral("IS_PRINTED")).value()));
    QCOMPARE(w->listModel()->data(w->listModel()->index(0, 0), Qt::BackgroundRole), QVariant());

    w->btWordClick();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    const QString path = w->lastLetterFile();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // Marked on the server and grey in the list, also after a new search.
    QCOMPARE(m_fx->scalar(QStringLiteral("select IS_PRINTED from APPLICATIONS_V3_ARC where FID = :FID"),
                          {{QStringLiteral("FID"), ValueType::Text, kLetterFid}}).toInt() & kLetterWrittenBit,
             kLetterWrittenBit);
    QCOMPARE(w->listModel()->data(w->listModel()->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
             kLetterWrittenColor);
    w->cdRegionsChange();
    QCOMPARE(w->listModel()->data(w->listModel()->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
             kLetterWrittenColor);

    ZVK_REQUIRE_ODT2TXT();
    const QString text = test::readOdt(path);
    QVERIFY2(text.contains(QStringLiteral("#_______")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("მოქალაქე თინათინ გოგიჩაიშვილი ოჯახის საიდენტიფიკაციო ნომერი: 100000000007")));
    QVERIFY(text.contains(QStringLiteral("მცხოვრებს ბათუმი")));
    QVERIFY(text.contains(QStringLiteral("უკვე რეგისტრირებულია მონაცემთა ბაზაში")));
    // One line per member registered elsewhere: name, PID, then the reason.
    QVERIFY(text.contains(QStringLiteral("ნოდარ კაკაბაძე 09009000061:")));
    QVERIFY(text.contains(QStringLiteral("რეგისტრირებულია ოჯახში 100000000006")));
    QVERIFY(!text.contains(QStringLiteral("09009000064")));   // the applicant is in no other family
    QVERIFY(text.contains(QStringLiteral("ცენტრის უფროსი:")));
    const QString xml = test::readOdt(path, true);
    QVERIFY(xml.contains(QStringLiteral("Sylfaen")));
    QVERIFY(xml.contains(QStringLiteral("fo:margin-left=\"36pt\"")) && xml.contains(QStringLiteral("fo:text-indent=\"-36pt\"")));
    QVERIFY(xml.contains(QStringLiteral("fo:text-align=\"end\"")) || xml.contains(QStringLiteral("fo:text-align=\"right\"")));
}

void TestAppInfo::noLetterWithoutRegisteredMembers()
{
    const auto w = window();
    w->findChild<QLineEdit *>(QStringLiteral("edFID1"))->setText(kNoLetterFid);
    QVERIFY(w->selectKind(kRefusalKind));
    QCOMPARE(w->listDataSet()->RecordCount(), 1);
    const QStringList before = QDir(m_docs.path()).entryList(QDir::Files);
    w->btWordClick();
    QVERIFY(DialogService::shown().isEmpty());
    QCOMPARE(QDir(m_docs.path()).entryList(QDir::Files), before);
    QVERIFY(m_desktop.opened.isEmpty());
    QCOMPARE(m_fx->scalar(QStringLiteral("select IS_PRINTED from APPLICATIONS_V3_ARC where FID = :FID"),
                          {{QStringLiteral("FID"), ValueType::Text, kNoLetterFid}}).toInt(), 0);
}

QTEST_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
