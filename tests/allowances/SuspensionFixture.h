#pragma once
// What the suspension register tests share: the demo server with its documented families,
// typing into double-entry inputs, the log of shown messages and running an editor through
// its list window.

#include "DialogService.h"
#include "DisablesLogic.h"
#include "DoubleMaskEdit.h"
#include "RegisterFilter.h"
#include "SuspensionChecks.h"
#include "ServerFixture.h"
#include "utListForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace zvk::test {

/// The documented demo families and what the suspension registers find for them.
namespace fam {
inline const QString Assigned = QStringLiteral("100000000001");      ///< assignment, no stop entries, four members
inline const QString NotAssigned = QStringLiteral("100000000002");   ///< register without assignment; moratorium
inline const QString Paused = QStringLiteral("100000000003");        ///< archived declarations; open pause
inline const QString Stopped031 = QStringLiteral("100000000004");    ///< restorable stop 031
inline const QString Stopped041 = QStringLiteral("100000000005");    ///< stop 041; pending deletion request
inline const QString Unknown = QStringLiteral("999999999998");
} // namespace fam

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

/// The texts of the shown boxes and messages as their callers passed them.
inline QStringList rawShown()
{
    QStringList out;
    for (const auto &s : DialogService::shown())
        if (s.kind != DialogService::Kind::Modal)
            out << s.rawText;
    return out;
}

/// Runs the editor the list's Add button opens with the handler, then returns.
template <typename Editor>
void addThroughList(TfrListForm &list, const std::function<void(Editor *)> &fn)
{
    DialogService::pushDialogHandler([&](QDialog *d) {
        auto *ed = qobject_cast<Editor *>(d);
        QVERIFY(ed);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        fn(ed);
    });
    list.btAddClick();
}

/// Runs an editor on its own (as a list would) for a record.
template <typename Editor>
void showEditor(TFormMode mode, int recId, const std::function<void(Editor *)> &fn)
{
    Editor ed;
    DialogService::pushDialogHandler([&](QDialog *d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        fn(&ed);
    });
    ed.ShowForm(mode, recId);
}

/// With ZVK_SCREENSHOT_DIR set, shows the window at a readable size and writes its picture
/// there (the pictures of the documentation are made so).
inline void screenshotIfAsked(QWidget &w, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("ZVK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.resize(1280, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + fileName));
}

/// A demo user by name.
inline DemoUserInfo demoUserNamed(const ServerFixture &fx, const QString &name)
{
    return fx.server.demoUser([&](const DemoUserInfo &u) { return u.name == name; });
}

/// Points the program's connection at a port where nothing answers while `fn` runs.
inline void withServerDown(const std::function<void()> &fn)
{
    const QUrl good = ServerConnection::instance().baseUrl();
    ServerConnection::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));
    fn();
    ServerConnection::instance().setBaseUrl(good);
}

} // namespace zvk::test
