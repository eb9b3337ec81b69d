// Recovery of a lost session in the client, against the real application server: the login
// window comes up with the user's name (fixed) and an empty password, the refused call of a
// window's dataset is sent again with the window's input and the session record stays as it
// was, a cancelled login leaves the input in place; the call time-outs come from the
// configuration file and long-running datasets wait up to the long one.

#include "AppConfig.h"
#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "Relogin.h"
#include "Session.h"
#include "TestServer.h"
#include "utLoginPrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;

namespace {
const QString kDeptQuery = QStringLiteral("select count(*) as N from DEPTS where REGION_ID >= :REGION_ID");

QLineEdit *edit(TfrLoginPrompt *p, const char *name)
{
    return qobject_cast<QLineEdit *>(p->control(name));
}
} // namespace

class TestRelogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginWindowRepeatsTheWindowsCall();
    void cancelledLoginKeepsTheInput();
    void timeoutSettings_data();
    void timeoutSettings();

private:
    std::unique_ptr<test::TestServer> m_server;
    test::DemoUserInfo m_user;
    QWidget m_main;
};

void TestRelogin::initTestCase()
{
    if (!QFileInfo::exists(test::TestServer::serverBinary()))
        QSKIP("zvk-appserver is not built");
    m_server = std::make_unique<test::TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.name == u"POWER91"; });
    QVERIFY(m_user.id != 0);
}

void TestRelogin::init()
{
    DialogService::setScripted(true);
    DialogService::reset();
    TSessionInfo s;
    s.USER_NAME = m_user.name;
    setSession(s);
}

void TestRelogin::cleanup()
{
    DialogService::reset();
}

void TestRelogin::loginWindowRepeatsTheWindowsCall()
{
    ServerClient client(m_server->url(), 60000);
    client.setLongTimeout(1800000);
    QCOMPARE(client.login(m_user.name, m_user.password).status, LoginResult::Ok);
    shell::installRelogin(client, &m_main);

    ClientDataSet ds(QStringLiteral("dspExec"));
    ds.setClient(&client);
    ds.setLongRunning(true);
    ds.setCommandText(kDeptQuery);
    ds.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(1);
    ds.Open();
    const qint64 depts = ds.FieldByName(QStringLiteral("N")).asInteger();
    QVERIFY(depts > 0);

    // The session as the start-up filled it; its group and region differ from the user's row
    // now (an administrator changed them meanwhile): the repeated login leaves it unchanged.
    TSessionInfo before;
    before.USER_ID = m_user.id;
    before.USER_NAME = m_user.name;
    before.USER_FULL_NAME = QStringLiteral("Before");
    before.GROUP_ID = m_user.group + 100;
    before.REGION_ID = 1205;
    before.TOP_REGION_ID = 12;
    before.SupervisorGroup = true;
    setSession(before);

    client.setToken(QStringLiteral("expired"));
    int prompts = 0;
    int timeoutDuringCall = 0;
    DialogService::pushDialogHandler([&](QDialog *d) {
        ++prompts;
        auto *p = qobject_cast<TfrLoginPrompt *>(d);
        QVERIFY(p);
        QCOMPARE(p->parentWidget(), &m_main);
        QCOMPARE(edit(p, "edUserName")->text(), m_user.name);
        QVERIFY(edit(p, "edUserName")->isReadOnly());
        QVERIFY(edit(p, "edUserPass")->text().isEmpty());
        timeoutDuringCall = client.timeout();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        edit(p, "edUserPass")->setText(m_user.password);
        p->control("btOk")->setFocus(Qt::MouseFocusReason);
        QVERIFY(p->btOkClick());
    });
    {
        WaitIndicator wait;   // the window's busy state around its call
        ds.Refresh();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QCOMPARE(prompts, 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("N")).asInteger(), depts);
    QCOMPARE(ds.ParamByName(QStringLiteral("REGION_ID")).value().toInt(), 1);
    QCOMPARE(session().USER_ID, m_user.id);
    QCOMPARE(session().USER_NAME, before.USER_NAME);
    QCOMPARE(session().USER_FULL_NAME, before.USER_FULL_NAME);
    QCOMPARE(session().GROUP_ID, before.GROUP_ID);
    QCOMPARE(session().REGION_ID, before.REGION_ID);
    QCOMPARE(session().TOP_REGION_ID, before.TOP_REGION_ID);
    QVERIFY(session().SupervisorGroup);
    // The long-running dataset waited with the long limit, and the usual one is back.
    QCOMPARE(timeoutDuringCall, 1800000);
    QCOMPARE(client.timeout(), 60000);
    // Only the login window came up, no message.
    const auto shown = DialogService::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, DialogService::Kind::Modal);
}

void TestRelogin::cancelledLoginKeepsTheInput()
{
    ServerClient client(m_server->url());
    QCOMPARE(client.login(m_user.name, m_user.password).status, LoginResult::Ok);
    shell::installRelogin(client, &m_main);
    client.setToken(QStringLiteral("expired"));

    ClientDataSet ds(QStringLiteral("dspExec"));
    ds.setClient(&client);
    ds.setCommandText(kDeptQuery);
    ds.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(7);
    int prompts = 0;
    const auto cancel = [&](QDialog *d) {
        ++prompts;
        qobject_cast<QPushButton *>(qobject_cast<TfrLoginPrompt *>(d)->control("btCancel"))->click();
    };
    DialogService::pushDialogHandler(cancel);
    try {
        ds.Open();
        QFAIL("the call succeeded without a session");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 401);
    }
    QCOMPARE(prompts, 1);
    QCOMPARE(ds.commandText(), kDeptQuery);
    QCOMPARE(ds.ParamByName(QStringLiteral("REGION_ID")).value().toInt(), 7);

    // The next call asks again: the user may log in later and go on.
    DialogService::pushDialogHandler([&](QDialog *d) {
        ++prompts;
        auto *p = qobject_cast<TfrLoginPrompt *>(d);
        edit(p, "edUserPass")->setText(m_user.password);
        p->control("btOk")->setFocus(Qt::MouseFocusReason);
        QVERIFY(p->btOkClick());
    });
    ds.Open();
    QCOMPARE(prompts, 2);
    QVERIFY(ds.RecordCount() == 1);
}

void TestRelogin::timeoutSettings_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("longCall");
    QTest::addColumn<int>("callMs");
    QTest::addColumn<int>("longCallMs");
    QTest::newRow("missing") << QString() << QString() << 60000 << 1800000;
    QTest::newRow("set") << "120000" << "3600000" << 120000 << 3600000;
    QTest::newRow("blanks around") << " 5000 " << " 7000" << 5000 << 7000;
    QTest::newRow("zero and negative") << "0" << "-1" << 60000 << 1800000;
    QTest::newRow("not a number") << "60s" << "long" << 60000 << 1800000;
}

void TestRelogin::timeoutSettings()
{
    QFETCH(QString, call);
    QFETCH(QString, longCall);
    QFETCH(int, callMs);
    QFETCH(int, longCallMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(AppConfig::kFileName));
    {
        QSettings ini(path, QSettings::IniFormat);
        if (!call.isNull())
            ini.setValue(QStringLiteral("CALL_TIMEOUT_MS"), call);
        if (!longCall.isNull())
            ini.setValue(QStringLiteral("LONG_CALL_TIMEOUT_MS"), longCall);
    }
    const AppConfig config(path);
    QCOMPARE(config.callTimeoutMs(), callMs);
    QCOMPARE(config.longCallTimeoutMs(), longCallMs);
}

QTEST_MAIN(TestRelogin)
#include "tst_relogin.moc"
