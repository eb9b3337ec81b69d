// Start-up, login and the main window against the real application server with a temporary
// database: configuration defaults, the version gate, the login window, the stored user name,
// the caption, the rights of the commands and the command catalogue.

#include "Rights.h"
#include "AppContext.h"
#include "Commands.h"
#include "DialogService.h"
#include "GeoText.h"
#include "KeyboardLayout.h"
#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"
#include "utClientMain.h"
#include "utLoginPrompt.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvk;
using namespace zvk::shell;

// Skips the current test function when initTestCase made no server (no server binary) or the
// server process is not running. Tests without this line run even when there is no server.
#define REQUIRE_SERVER()                                                                            \
    if (!m_server || !m_server->isRunning())                                                        \
    QSKIP("the application server is not built or did not start")

namespace {
// One row that initTestCase writes into USERS. The password is kept here in plain form, and the
// table gets its digest. rights() indexes the four constants below by position, so their order
// matters.
struct TestUser {
    int id;
    const char *name; // as stored
    const char *password;
    int group;
    int region;
    const char *fullName;
};
// A group 1 user with region 1205. loginWritesStoredNameAndCaption expects TOP_REGION_ID 12,
// SupervisorGroup set and CanCreateGenerations cleared for it. The full name mixes non-ASCII
// letters with Latin text, and the caption check relies on that.
const TestUser kGroupOne{5001, "GroupOne", "PW1", 1, 1205, "ÓÀáÄËÉ Smith 12"};
const TestUser kRevenue{5002, "REVENUE", "PW2", 22, 3, "Revenue"};
// kPower and kPlain share group 3, yet the rights rows expect different commands for them. So the
// group alone does not decide the rights.
const TestUser kPower{1594, "POWER", "PW3", 3, 5, "Power"};
// The stored password is upper-case. loginFailuresKeepWindowOpen logs in by typing it in lower
// case.
const TestUser kPlain{5003, "PLAIN", "PW4", 3, 14, "Plain"};

using LoginFn = std::function<void(TfrLoginPrompt *)>;

// qobject_cast yields null when the named control is not a QLineEdit. Callers dereference the
// result directly, so the names used must be line edits.
QLineEdit *edit(TfrLoginPrompt *p, const char *name)
{
    return qobject_cast<QLineEdit *>(p->control(name));
}

/// Types name and password and presses OK as a mouse click would (OK active, then click).
bool submit(TfrLoginPrompt *p, const QString &name, const QString &password)
{
    edit(p, "edUserName")->setText(name);
    edit(p, "edUserPass")->setText(password);
    // OK gets the focus before the call because btOkClick does nothing without it, as
    // upperCaseInputKeepsLegacyLetters shows.
    p->control("btOk")->setFocus(Qt::MouseFocusReason);
    // The tests treat true as an accepted login and false as a refusal that leaves the window
    // open.
    return p->btOkClick();
}

// When typedName is given, that text goes into the name edit instead of the stored name, for
// example with blanks or in lower case. A refused login fails the test from inside the handler.
LoginFn loginAs(const TestUser &u, const QString &typedName = QString())
{
    return [u, typedName](TfrLoginPrompt *p) {
        QVERIFY(submit(p, typedName.isEmpty() ? QString::fromLatin1(u.name) : typedName,
                       QString::fromLatin1(u.password)));
    };
}

// The name edit's text is read before Cancel is clicked, so a test can see which user name the
// window filled in.
LoginFn cancelLogin(QString *shownName = nullptr)
{
    return [shownName](TfrLoginPrompt *p) {
        if (shownName)
            *shownName = edit(p, "edUserName")->text();
        qobject_cast<QPushButton *>(p->control("btCancel"))->click();
    };
}
} // namespace

// The private slots run in declaration order: initTestCase runs once, and init and cleanup run
// around each test function. Each _data slot feeds rows to the slot of the same name. The server,
// its users and the statement log are shared by every test.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noConfigurationGivesDefaultsAndCancelSendsNothing();
    void versionGate_data();
    void versionGate();
    void cannotConnect_data();
    void cannotConnect();
    void loginWritesStoredNameAndCaption();
    void loginFailuresKeepWindowOpen();
    void layoutIdFromConfiguration_data();
    void layoutIdFromConfiguration();
    void keyboardRunsCheckOnlyFromPassword_data();
    void keyboardRunsCheckOnlyFromPassword();
    void upperCaseInputKeepsLegacyLetters();
    void rights_data();
    void rights();
    void commandsOpenFreshWindows();
    void catalogueInMenuOrder();

private:
    bool start(TfrClientMain &w, const LoginFn &login);
    // Each test that writes a configuration file passes its own name, so files left by one test do
    // not feed another.
    StartOptions options(const QString &configName = QStringLiteral("Orvek2005Add.ini")) const;
    QByteArray statementLog() const;
    void setVersionRow(const QVariant &value);

    // Stays null when the server binary does not exist. m_admin is set only when the server also
    // started.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::AdminDatabase> m_admin;
    // Configuration files live in this temporary directory, which is removed along with the test
    // object.
    QTemporaryDir m_dir;
};

void TestStartup::initTestCase()
{
    // Clears a value inherited from the shell before any window is created.
    qunsetenv("ZVK_SERVER_URL");
    QCoreApplication::setOrganizationName(QStringLiteral("ORVEK Software Group"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvek 2005 tests"));
    // Without a binary, m_server stays null and every test using REQUIRE_SERVER is skipped.
    if (!QFileInfo::exists(test::TestServer::serverBinary()))
        return;
    // Statement logging is switched on so statementLog can show what the client sent.
    m_server = std::make_unique<test::TestServer>(true, QStringList{QStringLiteral("--log-statements"),
                                                                    QStringLiteral("statements.log")});
    if (!m_server->isRunning())
        return;
    m_admin = m_server->adminDatabase();
    // Rows matching either the id or the name are deleted first, so reruns on the same data, or a
    // leftover row holding one of the two keys, do not clash with the insert.
    for (const TestUser &u : {kGroupOne, kRevenue, kPower, kPlain}) {
        const ParamList params{makeParam(QStringLiteral("ID"), u.id), makeParam(QStringLiteral("N"), QString::fromLatin1(u.name)),
                               makeParam(QStringLiteral("F"), QString::fromUtf8(u.fullName)),
                               makeParam(QStringLiteral("H"), passwordDigest(QString::fromLatin1(u.name), QString::fromLatin1(u.password))),
                               makeParam(QStringLiteral("R"), u.region), makeParam(QStringLiteral("G"), u.group)};
        m_admin->execute(QStringLiteral("dspExec"), QStringLiteral("delete from USERS where USER_ID = :ID or USER_NAME = :N"), params);
        m_admin->execute(QStringLiteral("dspExec"),
                         QStringLiteral("insert into USERS (USER_ID, USER_NAME, USER_FULL_NAME, PSWHASH, REGION_ID, GROUP_ID) "
                                        "values (:ID, :N, :F, :H, :R, :G)"),
                         params);
    }
}

// Each test starts with scripted dialogs, no recorded messages and an empty session. That way
// shown() counts only the messages of this test, and USER_ID starts at 0.
void TestStartup::init()
{
    DialogService::setScripted(true);
    DialogService::reset();
    setSession(TSessionInfo());
}

void TestStartup::cleanup()
{
    // Also drops any handler that was pushed but never used, so it cannot answer a dialog in the
    // next test.
    DialogService::reset();
}

StartOptions TestStartup::options(const QString &configName) const
{
    StartOptions o;
    o.configPath = m_dir.filePath(configName);
    // Without a server the URL stays empty. Tests that need an address either take it from a
    // configuration file or require the server.
    if (m_server)
        o.serverUrl = m_server->url().toString();
    return o;
}

bool TestStartup::start(TfrClientMain &w, const LoginFn &login)
{
    // The handler runs when FormCreate shows its login window. A QVERIFY failure inside the lambda
    // returns only from the lambda, so FormCreate goes on and its result is what the caller
    // checks.
    DialogService::pushDialogHandler([login](QDialog *d) {
        auto *p = qobject_cast<TfrLoginPrompt *>(d);
        QVERIFY(p);
        login(p);
    });
    // True only after the login was accepted.
    return w.FormCreate();
}

QByteArray TestStartup::statementLog() const
{
    QFile f(m_server->statementLogPath());
    // Reads the whole file on each call. Callers note its size before acting and look only at the
    // bytes after that point. A missing file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestStartup::setVersionRow(const QVariant &value)
{
    // The row is deleted and then written again. An invalid QVariant leaves it absent (the
    // "missing row" case), while an empty QString is valid and stores an empty text.
    m_admin->execute(QStringLiteral("dspExec"), QStringLiteral("delete from INI_STR where IDS = 'ORVEK200_ADD_VER'"));
    if (value.isValid())
        m_admin->execute(QStringLiteral("dspExec"),
                         QStringLiteral("insert into INI_STR (IDS, VALS) values ('ORVEK200_ADD_VER', :V)"),
                         {makeParam(QStringLiteral("V"), value)});
}

// The configuration path lies in a directory that does not exist, so every setting takes its
// default.
void TestStartup::noConfigurationGivesDefaultsAndCancelSendsNothing()
{
    REQUIRE_SERVER();
    const StartOptions o = options(QStringLiteral("missing/none.ini"));
    auto &kb = keyboard::KeyboardLayouts::instance();
    // A preset value that must be replaced by the default 00000437.
    kb.setGeoLayoutId(QStringLiteral("a0000437"));
    QString shownName;
    QString sessionName;
    const qsizetype logBefore = statementLog().size();
    TfrClientMain w(o);
    DialogService::pushDialogHandler([&](QDialog *d) {
        // Captured while the login window is up, after the defaults were applied.
        sessionName = session().USER_NAME;
        cancelLogin(&shownName)(qobject_cast<TfrLoginPrompt *>(d));
    });
    // FormCreate returns false when the login is cancelled.
    QVERIFY(!w.FormCreate());
    QCOMPARE(sessionName, QStringLiteral("User"));
    QCOMPARE(shownName, QStringLiteral("USER")); // the edit upper-cases its input
    QCOMPARE(kb.geoLayoutId(), QStringLiteral("00000437"));
    // Nothing reached the server after the cancel, and no configuration was written.
    const QByteArray after = statementLog().mid(logBefore);
    // After the cancel, no statement that updates anything or touches USERS may appear in the log.
    QVERIFY2(!after.contains("UPDATE") && !after.contains("USERS"), after.constData());
    QVERIFY(!QFileInfo::exists(o.configPath));
    QCOMPARE(session().USER_ID, 0);
}

// The expected client version is 20190317-1, which is the value the guard restores and the value
// shown in the caption. Only a later release or build stops the start. Blanks are trimmed, a
// proper prefix counts as not newer, and an empty or missing row lets the start go on.
void TestStartup::versionGate_data()
{
    QTest::addColumn<QVariant>("serverVersion");
    QTest::addColumn<bool>("starts");
    QTest::newRow("equal") << QVariant(QStringLiteral("20190317-1")) << true;
    QTest::newRow("equal with blanks") << QVariant(QStringLiteral(" 20190317-1 ")) << true;
    QTest::newRow("equal, trailing blank") << QVariant(QStringLiteral("20190317-1 ")) << true;
    QTest::newRow("later release") << QVariant(QStringLiteral("20190318-1")) << false;
    QTest::newRow("later build") << QVariant(QStringLiteral("20190317-2")) << false;
    QTest::newRow("proper prefix") << QVariant(QStringLiteral("20190317")) << true;
    QTest::newRow("earlier release") << QVariant(QStringLiteral("20180101-9")) << true;
    QTest::newRow("empty text") << QVariant(QString()) << true;
    QTest::newRow("missing row") << QVariant() << true;
}

void TestStartup::versionGate()
{
    REQUIRE_SERVER();
    QFETCH(QVariant, serverVersion);
    QFETCH(bool, starts);
    setVersionRow(serverVersion);
    // Restores the matching version even when a check returns early, so later tests reach the
    // login.
    auto restore = qScopeGuard([this] { setVersionRow(QStringLiteral("20190317-1")); });
    bool loginShown = false;
    TfrClientMain w(options());
    DialogService::pushDialogHandler([&](QDialog *d) {
        loginShown = true;
        cancelLogin()(qobject_cast<TfrLoginPrompt *>(d));
    });
    // False in both outcomes: the gate stopped the start, or the login was cancelled.
    QVERIFY(!w.FormCreate()); // cancelled or stopped
    QCOMPARE(loginShown, starts);
    if (!starts)
        QCOMPARE(DialogService::lastText(), QStringLiteral("Update Version!!!"));
    // For the missing row, QVariant().toString() is empty, so it is checked like the empty text.
    QCOMPARE(serverVersionIsNewer(serverVersion.toString().trimmed()), !starts);
}

// Loopback addresses with nobody listening give an Information message. Addresses without an http
// scheme or without a host give an Error message about the address. In each case the message is
// the only one shown.
void TestStartup::cannotConnect_data()
{
    QTest::addColumn<QString>("serverUrl"); // %1: a loopback port nobody listens on
    QTest::addColumn<QString>("message");   // the start of the one message shown
    QTest::addColumn<int>("kind");
    const QString badAddress = QStringLiteral("The application server's address \"");
    QTest::newRow("nobody answers") << "http://127.0.0.1:%1" << "Cannot Connect Server!!!"
                                    << int(DialogService::Kind::Information);
    QTest::newRow("scheme left out") << "127.0.0.1:%1" << badAddress << int(DialogService::Kind::Error);
    QTest::newRow("host name, scheme left out") << "localhost:%1" << badAddress << int(DialogService::Kind::Error);
    QTest::newRow("other scheme") << "ftp://127.0.0.1:%1" << badAddress << int(DialogService::Kind::Error);
    QTest::newRow("no host") << "http://:%1/" << badAddress << int(DialogService::Kind::Error);
}

void TestStartup::cannotConnect()
{
    QFETCH(QString, serverUrl);
    QFETCH(QString, message);
    QFETCH(int, kind);
    // From the configuration file, as a workstation gets it.
    StartOptions o = options(QStringLiteral("unreachable.ini"));
    // The address must come only from the file. The file is removed first because every row reuses
    // the same name.
    o.serverUrl.clear();
    QFile::remove(o.configPath);
    // The temporary QSettings is destroyed at the end of the statement, which writes the file
    // before the window reads it.
    QSettings(o.configPath, QSettings::IniFormat)
        .setValue(QStringLiteral("SERVER_URL"), serverUrl.arg(test::freeLoopbackPort()));
    TfrClientMain w(o);
    QVERIFY(!w.FormCreate());
    const auto shown = DialogService::shown();
    // Exactly one message, so no login window was opened.
    QCOMPARE(shown.size(), 1); // no login window
    QVERIFY2(shown.first().text.startsWith(message), qPrintable(shown.first().text));
    QCOMPARE(int(shown.first().kind), kind);
    QCOMPARE(session().USER_ID, 0);
}

void TestStartup::loginWritesStoredNameAndCaption()
{
    REQUIRE_SERVER();
    // The server address and the layout come from the configuration file this time.
    StartOptions o = options(QStringLiteral("login.ini"));
    {
        // Scoped so the settings are written to disk before the window opens the file.
        QSettings ini(o.configPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("USER_NAME"), QStringLiteral("someone"));
        ini.setValue(QStringLiteral("KEY_LAYOUT"), QStringLiteral("00000409"));
        ini.setValue(QStringLiteral("SERVER_URL"), o.serverUrl);
    }
    // The options carry no address, so the window can only find the server through SERVER_URL in
    // the file.
    o.serverUrl.clear();
    const qsizetype logBefore = statementLog().size();
    TfrClientMain w(o);
    // The name is typed in lower case with blanks around it. The check below expects the stored
    // form, GroupOne, to be written back in place of "someone".
    QVERIFY(start(w, loginAs(kGroupOne, QStringLiteral("  groupone "))));
    QCOMPARE(QSettings(o.configPath, QSettings::IniFormat).value(QStringLiteral("USER_NAME")).toString(),
             QStringLiteral("GroupOne"));
    QCOMPARE(keyboard::KeyboardLayouts::instance().geoLayoutId(), QStringLiteral("00000409"));
    // The caption carries the client version and the user's full name as the window shows it.
    QCOMPARE(w.windowTitle(), QStringLiteral("ZVK დამატება V20190317-1  [სახელი Smith 12]"));
    QVERIFY(w.isMaximized());
    const TSessionInfo &s = session();
    QCOMPARE(s.USER_ID, 5001);
    QCOMPARE(s.USER_NAME, QStringLiteral("GroupOne"));
    QCOMPARE(s.REGION_ID, 1205);
    // Region 1205 is expected to give the top region 12.
    QCOMPARE(s.TOP_REGION_ID, 12);
    QCOMPARE(s.GROUP_ID, 1);
    QVERIFY(s.SupervisorGroup);
    QVERIFY(!s.CanCreateGenerations); // group 1 but a region of its own
    // The server records the last login itself: the client sends no write to the user table.
    QVERIFY(!statementLog().mid(logBefore).contains("UPDATE USERS"));
    const ResultSet rs = m_admin->open(QStringLiteral("dspExec"),
                                       QStringLiteral("select USER_LAST_LOGIN from USERS where USER_ID = 5001"));
    // A non-null last login after the start shows that the server wrote it.
    QVERIFY(!isNullValue(rs.rows.value(0).value(0)));
    QVERIFY(DialogService::shown().size() == 1); // the login window only
}

void TestStartup::loginFailuresKeepWindowOpen()
{
    REQUIRE_SERVER();
    TfrClientMain w(options());
    QStringList texts;
    // Several tries run inside one login window. Each failure must leave it visible, with the
    // focus back on the name edit.
    QVERIFY(start(w, [&](TfrLoginPrompt *p) {
        QVERIFY(!submit(p, QStringLiteral("NOBODY"), QStringLiteral("x")));
        texts << DialogService::lastText();
        QVERIFY(p->isVisible());
        QCOMPARE(p->focusWidget(), p->control("edUserName"));
        QVERIFY(!submit(p, QStringLiteral("plain"), QStringLiteral("wrong")));
        texts << DialogService::lastText();
        QVERIFY(p->isVisible());
        // The server stops answering: the error box shows why, the window stays open with
        // the typed name and password in place, and the next try goes through.
        ServerConnection &conn = ServerConnection::instance();
        const QUrl serverUrl = conn.baseUrl();
        // The base URL is restored right after the failed try and before any check, so a failing
        // check cannot leave the connection pointing at a dead port.
        conn.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort())));
        const bool passed = submit(p, QStringLiteral("plain"), QStringLiteral("pw4"));
        conn.setBaseUrl(serverUrl);
        QVERIFY(!passed);
        QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
        QVERIFY2(DialogService::lastText().contains(QStringLiteral("Cannot reach the application server")),
                 qPrintable(DialogService::lastText()));
        QVERIFY(p->isVisible());
        QCOMPARE(edit(p, "edUserName")->text(), QStringLiteral("plain"));
        QCOMPARE(edit(p, "edUserPass")->text(), QStringLiteral("pw4"));
        QCOMPARE(p->focusWidget(), p->control("edUserName"));
        // Lower-case password: the digest is made of the upper-case form.
        QVERIFY(submit(p, QStringLiteral("plain"), QStringLiteral("pw4")));
    }));
    // The two refusal texts, in the order the tries were made.
    QCOMPARE(texts, (QStringList{"User Not Found", "Incorreect Password"}));
    QCOMPARE(session().USER_ID, kPlain.id);
}

// Values of up to nine characters are used as they stand, with no message. A ten-character value
// triggers a warning that names both it and the replacement 00000437.
void TestStartup::layoutIdFromConfiguration_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("layoutId");
    QTest::addColumn<bool>("reported");
    QTest::newRow("8 characters") << "00000409" << "00000409" << false;
    QTest::newRow("9 characters fill the buffer") << "000004370" << "000004370" << false;
    QTest::newRow("shorter") << "437" << "437" << false;
    QTest::newRow("10 characters do not fit") << "0000043700" << "00000437" << true;
}

void TestStartup::layoutIdFromConfiguration()
{
    REQUIRE_SERVER();
    QFETCH(QString, configured);
    QFETCH(QString, layoutId);
    QFETCH(bool, reported);
    const StartOptions o = options(QStringLiteral("layout.ini"));
    // Each row starts from a file holding only its own KEY_LAYOUT.
    QFile::remove(o.configPath);
    QSettings(o.configPath, QSettings::IniFormat).setValue(QStringLiteral("KEY_LAYOUT"), configured);
    // Preset so that a row which failed to apply its value would show up in the comparison.
    keyboard::KeyboardLayouts::instance().setGeoLayoutId(QStringLiteral("a0000437"));
    bool loginShown = false;
    TfrClientMain w(o);
    DialogService::pushDialogHandler([&](QDialog *d) {
        loginShown = true;
        cancelLogin()(qobject_cast<TfrLoginPrompt *>(d));
    });
    QVERIFY(!w.FormCreate());
    // A value that does not fit is reported and replaced; the start goes on to the login.
    QVERIFY(loginShown);
    QCOMPARE(keyboard::KeyboardLayouts::instance().geoLayoutId(), layoutId);
    const auto shown = DialogService::shown();
    // Only a warning as the first message counts as the report.
    const bool warned = !shown.isEmpty() && shown.first().kind == DialogService::Kind::Warning;
    QCOMPARE(warned, reported);
    if (reported) {
        QVERIFY2(shown.first().text.contains(configured) && shown.first().text.contains(QStringLiteral("00000437")),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.size(), 2); // the message, then the login window
    }
}

// Leaving the password edit by Tab, by Enter or by clicking OK must each run the check exactly
// once.
void TestStartup::keyboardRunsCheckOnlyFromPassword_data()
{
    QTest::addColumn<int>("key"); // 0: mouse click on OK
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("mouse") << 0;
}

void TestStartup::keyboardRunsCheckOnlyFromPassword()
{
    REQUIRE_SERVER();
    QFETCH(int, key);
    TfrClientMain w(options());
    QVERIFY(start(w, [&](TfrLoginPrompt *p) {
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p));
        QWidget *name = p->control("edUserName");
        QWidget *pass = p->control("edUserPass");
        QWidget *ok = p->control("btOk");
        QTRY_COMPARE(QApplication::focusWidget(), pass); // the password edit has the focus first
        name->setFocus(Qt::OtherFocusReason);
        edit(p, "edUserName")->setText(QStringLiteral("PLAIN"));
        // The mouse row also leaves the name edit with Tab. Leaving the name edit must only move
        // the focus to the password edit and must run no check.
        QTest::keyClick(name, key ? Qt::Key(key) : Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), pass);
        // Lets any queued check run before confirming that nothing was shown.
        QCoreApplication::processEvents();
        QVERIFY(DialogService::shown().isEmpty()); // no check ran (the login window is logged when it closes)
        // Leaving the password edit for OK checks once: one message for a wrong password.
        auto leavePassword = [&] {
            if (key)
                QTest::keyClick(pass, Qt::Key(key));
            else
                QTest::mouseClick(ok, Qt::LeftButton);
        };
        edit(p, "edUserPass")->setText(QStringLiteral("WRONG"));
        leavePassword();
        // QTRY_COMPARE waits for the check, which may run from the event queue.
        QTRY_COMPARE(DialogService::shownTexts(), QStringList{QStringLiteral("Incorreect Password")});
        // Flushes events again so that a second message would show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(QApplication::focusWidget(), name);
        // The failure moved the focus to the name edit, so the password edit is focused again
        // before retyping.
        pass->setFocus(Qt::OtherFocusReason);
        edit(p, "edUserPass")->setText(QStringLiteral("PW4"));
        leavePassword();
        // A correct password closes the window as accepted.
        QTRY_VERIFY(!p->isVisible());
        QCOMPARE(p->result(), int(QDialog::Accepted));
    }));
    QCOMPARE(session().USER_ID, kPlain.id);
}

void TestStartup::upperCaseInputKeepsLegacyLetters()
{
    // Needs no server or main window.
    TfrLoginPrompt p(nullptr, nullptr);
    auto *name = edit(&p, "edUserName");
    name->setFocus();
    for (QChar c : QStringLiteral("abàá")) { // à and á are legacy-encoded letters
        // Key events carry only text with key code 0, so the edit's own upper-casing of typed
        // input is tested. The letters a and b become A and B, while à and á stay as they are.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(name, &press);
    }
    QCOMPARE(name->text(), QStringLiteral("ABàá"));
    QCOMPARE(p.windowTitle(), QStringLiteral("Login:"));
    QCOMPARE(qobject_cast<QLabel *>(p.control("Label1"))->text(), QStringLiteral("სახელი:"));
    QCOMPARE(qobject_cast<QLabel *>(p.control("Label2"))->text(), QStringLiteral("პაროლი:"));
    QCOMPARE(edit(&p, "edUserPass")->echoMode(), QLineEdit::Password);
    // Without the focus on OK the check does nothing.
    QVERIFY(!p.btOkClick());
    QVERIFY(DialogService::shown().isEmpty());
}

// user indexes users[] in rights(). tagOne covers the five commands checked together.
// fidUtilsOpens and revenue say whether those commands' windows open when triggered.
void TestStartup::rights_data()
{
    QTest::addColumn<int>("user"); // index into the test users
    QTest::addColumn<bool>("tagOne");
    QTest::addColumn<bool>("fidUtilsOpens");
    QTest::addColumn<bool>("revenue");
    // This user sees the tag-one commands enabled, but acFIDUtils still opens nothing. Enabling
    // and opening are therefore decided separately.
    QTest::newRow("group 1, not privileged") << 0 << true << false << false;
    QTest::newRow("group 22") << 1 << false << false << true;
    QTest::newRow("privileged user") << 2 << true << true << false;
    QTest::newRow("plain user") << 3 << false << false << false;
}

void TestStartup::rights()
{
    REQUIRE_SERVER();
    QFETCH(int, user);
    QFETCH(bool, tagOne);
    QFETCH(bool, fidUtilsOpens);
    QFETCH(bool, revenue);
    const TestUser users[] = {kGroupOne, kRevenue, kPower, kPlain};
    int opened = 0;
    const QStringList counted{QStringLiteral("acFIDUtils"), QStringLiteral("acMonitorsForGen"),
                              QStringLiteral("acReportFromRevenue")};
    // Each counted command's factory is replaced by one that counts its call and opens nothing.
    // The guard is declared after opened and saved, so it puts the old factories back before those
    // locals are destroyed.
    QHash<QString, WindowFactory> saved;
    for (const QString &name : counted) {
        saved.insert(name, windowFactories().value(name));
        setWindowFactory(name, [&opened](QWidget *) { ++opened; return nullptr; });
    }
    auto restore = qScopeGuard([&] {
        for (const QString &name : counted)
            setWindowFactory(name, saved.value(name));
    });
    TfrClientMain w(options());
    QVERIFY(start(w, loginAs(users[user])));
    // For every user, all five must be enabled and visible together, or neither.
    for (const char *name : {"acFIDUtils", "acChangeAccrDate", "acListGroups", "acListChasadziriFIDebi", "acCalculateScores"}) {
        QAction *a = w.action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QCOMPARE(a->isEnabled(), tagOne);
        QCOMPARE(a->isVisible(), tagOne);
    }
    QCOMPARE(w.action(QStringLiteral("acReportFromRevenue"))->isEnabled(), revenue);
    // For all four users: acReportTransMoney is disabled yet visible, and acListApplicationV3 is
    // enabled.
    QVERIFY(!w.action(QStringLiteral("acReportTransMoney"))->isEnabled());
    QVERIFY(w.action(QStringLiteral("acReportTransMoney"))->isVisible());
    QVERIFY(w.action(QStringLiteral("acListApplicationV3"))->isEnabled());

    w.action(QStringLiteral("acFIDUtils"))->trigger();
    QCOMPARE(opened, fidUtilsOpens ? 1 : 0);
    // Reset so each command's count is checked on its own.
    opened = 0;
    w.action(QStringLiteral("acMonitorsForGen"))->trigger(); // none of these users may
    QCOMPARE(opened, 0);
    w.action(QStringLiteral("acReportFromRevenue"))->trigger();
    QCOMPARE(opened, revenue ? 1 : 0);
}

// Runs with no login, so any command that opens here is not held back by rights.
void TestStartup::commandsOpenFreshWindows()
{
    TfrClientMain w(options());
    w.show();
    const WindowFactory saved = windowFactories().value(QStringLiteral("acListApplicationV3"));
    // The factory makes a new widget on every call, so two commands must give two separate
    // subwindows.
    setWindowFactory(QStringLiteral("acListApplicationV3"), [](QWidget *) {
        auto *list = new QWidget;
        list->setWindowTitle(QStringLiteral("list"));
        AppContext::addSubWindow(list);
        return list;
    });
    auto unwire = qScopeGuard([&] { setWindowFactory(QStringLiteral("acListApplicationV3"), saved); });
    // QPointer turns null once the widget is deleted. That is how closing is shown to release it.
    QPointer<QWidget> first = w.executeCommand(QStringLiteral("acListApplicationV3"));
    w.action(QStringLiteral("acListApplicationV3"))->trigger();
    QCOMPARE(w.mdiArea()->subWindowList().size(), 2);
    QVERIFY(first);
    QVERIFY(w.mdiArea()->subWindowList().at(1)->widget() != first.data());
    // Closing a child window releases it.
    w.mdiArea()->subWindowList().at(0)->close();
    // QTRY_VERIFY waits because the deletion may happen later, from the event loop.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(w.mdiArea()->subWindowList().size(), 1);

    // A window with a designed size opens in it when the frame has room, else as large as
    // the frame allows; one without keeps the frame's own choice.
    const QSize room = w.mdiArea()->viewport()->size();
    // Half the viewport fits and keeps its designed size. Double the viewport is clamped. For an
    // 800x600 viewport, 400x300 is kept, while 1600x1200 is fitted inside 800x600 and must still
    // be wider than 400.
    for (const QSize designed : {QSize(room.width() / 2, room.height() / 2), QSize(room.width() * 2, room.height() * 2)}) {
        auto *designedWindow = new QWidget;
        auto *lay = new QVBoxLayout(designedWindow);
        lay->addWidget(new QLabel(QStringLiteral("label"), designedWindow));
        designedWindow->resize(designed);
        QMdiSubWindow *sub = AppContext::addSubWindow(designedWindow);
        QVERIFY(sub);
        if (designed.width() < room.width()) {
            QCOMPARE(designedWindow->size(), designed);
        } else {
            QVERIFY(sub->frameGeometry().right() < room.width() + 1);
            QVERIFY(sub->frameGeometry().bottom() < room.height() + 1);
            QVERIFY(designedWindow->width() > room.width() / 2);
        }
        sub->close();
    }
    // Beside a maximized window a new one opens maximized too, filling the frame.
    {
        // A maximized subwindow makes the next one open maximized. showNormal then gives back the
        // size set before it was added, room / 2.
        auto *first = new QWidget;
        first->resize(room / 2);
        QMdiSubWindow *maximized = AppContext::addSubWindow(first);
        maximized->showMaximized();
        auto *second = new QWidget;
        second->setLayout(new QVBoxLayout);
        second->layout()->addWidget(new QLabel(QStringLiteral("label"), second));
        second->resize(room / 2);
        QMdiSubWindow *sub = AppContext::addSubWindow(second);
        QVERIFY(sub->isMaximized());
        QCOMPARE(sub->geometry(), w.mdiArea()->viewport()->rect());
        sub->showNormal();
        QCOMPARE(second->size(), room / 2);
        sub->close();
        maximized->close();
    }

    // A command whose window does not exist yet says so and opens nothing.
    QString unwired;
    // Takes the first catalogue command that names a window class but has no registered factory.
    // If there is none, this part checks nothing.
    for (const Cmd &c : commandCatalogue())
        if (c.windowClass && !windowFactories().contains(QString::fromLatin1(c.action))) {
            unwired = QString::fromLatin1(c.action);
            break;
        }
    if (!unwired.isEmpty()) {
        QAction *act = w.action(unwired);
        // The status tip names the window class and says it is not available. Running the command
        // opens nothing and puts that tip in status panel 1.
        QVERIFY(act->statusTip().contains(act->property("windowClass").toString()));
        QVERIFY(act->statusTip().contains(QStringLiteral("not available yet")));
        QVERIFY(!w.executeCommand(unwired));
        QCOMPARE(AppContext::statusText(1), act->statusTip());
    }

    // The wait indicator writes panel 0 and restores it.
    {
        // Panel 0 shows the wait text only while the indicator exists.
        WaitIndicator wait;
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("Please Wait..."));
    }
    QCOMPARE(w.statusPanel(0)->text(), QString());
}

void TestStartup::catalogueInMenuOrder()
{
    TfrClientMain w(options());
    w.show();
    QStringList menus;
    // The menu titles must appear in exactly this order.
    for (QAction *m : w.menuBar()->actions())
        menus << m->text();
    QCOMPARE(menus, (QStringList{"საერთო(&X)", "კორექტირება(&W)", "ინფორმაცია(&Y)", "&Reports", "სისტემა(&Z)"}));
    QCOMPARE(w.menuBar()->objectName(), QStringLiteral("ActionMainMenuBar1"));
    QCOMPARE(w.statusBar()->objectName(), QStringLiteral("sbMain"));

    // Every catalogue entry is an action of its menu, in order, with separators where listed.
    QList<QAction *> all;
    // Every top-level action is expected to carry a menu. The items of all menus are joined in
    // menu order.
    for (QAction *m : w.menuBar()->actions())
        all << m->menu()->actions();
    QStringList got, expected;
    for (QAction *a : all)
        got << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // Separators become "-" and Menu entries are left out because they are the menus themselves.
    // The result must match the joined items exactly, and 13 separators are expected.
    for (const Cmd &c : commandCatalogue())
        if (c.kind == Cmd::Separator)
            expected << QStringLiteral("-");
        else if (c.kind != Cmd::Menu)
            expected << QString::fromLatin1(c.action);
    QCOMPARE(got, expected);
    QCOMPARE(expected.count(QStringLiteral("-")), 13);

    // The rights model the server shares knows exactly these commands, with the same tags.
    QStringList catalogueActions, rightsActions;
    // Each catalogue command needs a rights entry with the same tag, and the two lists of names
    // must be equal in order. So the rights list has nothing extra or missing.
    for (const Cmd &c : commandCatalogue())
        if (c.action) {
            catalogueActions << QString::fromLatin1(c.action);
            const rights::CommandRight *r = rights::findCommandRight(QString::fromLatin1(c.action));
            QVERIFY2(r && r->tag == c.tag, c.action);
        }
    for (const rights::CommandRight &r : rights::commandRights())
        rightsActions << QString::fromLatin1(r.action);
    QCOMPARE(catalogueActions, rightsActions);

    // Held against the published menu: a few commands of every menu, with their captions, in
    // the order they appear there.
    struct Published { const char *menu; const char *action; const char16_t *caption; };
    const Published published[] = {
        {"საერთო(&X)", "acListApplicationV3", u"განაცხადები V3(&3)"},
        {"საერთო(&X)", "acListSocialAgentVisitForm", u"უფროსი სოციალური აგენტის ვიზიტის ფორმა(&T)"},
        {"საერთო(&X)", "acStopAndPauses", u"შემწეობის შეჩერება/გაუქმება(&Z)"},
        {"საერთო(&X)", "acListApp2ForDeletes", u"წასაშლელი განაცხადები(&U)"},
        {"კორექტირება(&W)", "acvar", u"მისამართის კორექტირება(&Y)"},
        {"კორექტირება(&W)", "acFIDUtils", u"U&tils"},
        {"კორექტირება(&W)", "acListDataForControl", u"ბაზის გაწმერნდა(&X)"},
        {"ინფორმაცია(&Y)", "asChangeReciver", u"მიმღების შეცვლა(&Q)"},
        {"ინფორმაცია(&Y)", "acPrintGenerations", u"გენერაციების ბეჭვდა(&X)"},
        {"ინფორმაცია(&Y)", "acSocAgentsSalary", u"სოციალური აგენტების სტატისტიკა(&Z)"},
        {"&Reports", "acListNonComparedPersons", u"სამოქალაქო რეესტრთან არდამთხვეული პიროვნებების სია(&Z)"},
        {"&Reports", "acReportFromRevenue", u"&Report From Revenue"},
        {"&Reports", "acReportVHLOwnersPersons", u"მანქანების მფლობელების რეესტრი(&V)"},
        {"სისტემა(&Z)", "acListGroups", u"უფლებათა ჯგუფები(&Y)"},
        {"სისტემა(&Z)", "acExit", u"გასვლა(&Z)"},
    };
    QString lastMenu;
    int lastIndex = -1;
    // Each entry's menu is found by its title and the item by its object name. Within one menu the
    // indexes must rise, so entries of a menu must stay consecutive in the table.
    for (const Published &p : published) {
        QAction *menu = nullptr;
        for (QAction *m : w.menuBar()->actions())
            if (m->text() == QString::fromUtf8(p.menu))
                menu = m;
        QVERIFY2(menu, p.menu);
        const QList<QAction *> items = menu->menu()->actions();
        int at = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i)->objectName() == QLatin1String(p.action))
                at = i;
        QVERIFY2(at >= 0, p.action);
        QCOMPARE(items.at(at)->text(), QString::fromUtf16(p.caption));
        // The order check applies only against the previous entry of the same menu. A new menu
        // starts afresh.
        if (lastMenu == QString::fromUtf8(p.menu))
            QVERIFY2(at > lastIndex, p.action);
        lastMenu = QString::fromUtf8(p.menu);
        lastIndex = at;
    }
    QCOMPARE(w.action(QStringLiteral("acUtilsForAll"))->text(), QStringLiteral("&Utils for All"));
    // The category is the menu title without its accelerator. The icon text is the caption without
    // "(&3)". plainCaption removes the ampersand, turning "U&tils" into "Utils".
    QCOMPARE(w.action(QStringLiteral("acUtilsForAll"))->property("category").toString(), QStringLiteral("კორექტირება"));
    QCOMPARE(w.action(QStringLiteral("acListApplicationV3"))->iconText(), QStringLiteral("განაცხადები V3"));
    QCOMPARE(plainCaption(QStringLiteral("U&tils")), QStringLiteral("Utils"));
    // The design's states before any login.
    QVERIFY(!w.action(QStringLiteral("acFIDUtils"))->isEnabled());
    QVERIFY(!w.action(QStringLiteral("acCalculateScores"))->isVisible());

    // Exit hides the main window.
    w.action(QStringLiteral("acExit"))->trigger();
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
