#pragma once
// Small helpers of the removal tests: typing into a double-entry input, the texts the dialog
// service showed, demo users by name.

#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "ServerFixture.h"

#include <QLineEdit>
#include <QTest>

namespace zvk::test {

/// Types the value in both edits of a double-entry input and tabs on (the confirmation).
inline void typeTwice(TDoubleMaskEdit *dme, const QString &value)
{
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        e->setCursorPosition(0);
        for (QChar c : value)
            QTest::keyClick(e, c.toLatin1());
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

/// Shows a window and waits until it is active (typed keys reach it).
inline void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

/// The texts shown so far, as the callers passed them (legacy-encoded where they were).
inline QStringList rawShown()
{
    QStringList out;
    for (const auto &s : DialogService::shown())
        out << s.rawText;
    return out;
}

/// Kinds of the entries shown so far.
inline QList<DialogService::Kind> shownKinds()
{
    QList<DialogService::Kind> out;
    for (const auto &s : DialogService::shown())
        out << s.kind;
    return out;
}

inline DemoUserInfo demoUserNamed(const ServerFixture &fx, const QString &name)
{
    return fx.server.demoUser([&](const DemoUserInfo &u) { return u.name.compare(name, Qt::CaseInsensitive) == 0; });
}

/// Logs the program in as the demo user of that name.
inline void loginNamed(ServerFixture &fx, const QString &name)
{
    const DemoUserInfo u = demoUserNamed(fx, name);
    QVERIFY2(u.id, qPrintable(name));
    QVERIFY(fx.loginAs(u));
}

/// The start of every removal test program: scripted dialogs, the server, a privileged user.
inline void startServer(std::unique_ptr<ServerFixture> &fx)
{
    DialogService::setScripted(true);
    fx = std::make_unique<ServerFixture>();
    QVERIFY2(fx->ok(), qPrintable(fx->error()));
    loginNamed(*fx, QStringLiteral("POWER91"));
}

} // namespace zvk::test
