/*
 * Shows the login window again, over the current modal window or the main window, whenever the
 * server client asks to reauthenticate, and reports whether the password was accepted.
 */
#include "Relogin.h"

#include "DialogService.h"
#include "ServerClient.h"
#include "Session.h"
#include "utLoginPrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace zvk::shell {

bool relogin(ServerClient &client, const QString &userName, QWidget *parent)
{
    // A call made under the busy cursor ("Please Wait...") gets the ordinary one back while
    // the password is typed.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The guard runs on every exit, also when exec throws. It is declared before prompt, so it is
    // destroyed after it: the busy cursor comes back only once the login window is gone.
    const auto restore = qScopeGuard([busy] {
        if (busy)
            QApplication::restoreOverrideCursor();
    });
    TfrLoginPrompt prompt(parent, &client);
    prompt.setUserName(userName);
    prompt.setFillsSession(false);
    // If the window has no line edit of that name, the name simply stays editable.
    if (auto *name = qobject_cast<QLineEdit *>(prompt.control("edUserName")))
        name->setReadOnly(true);
    return DialogService::exec(&prompt) == QDialog::Accepted;
}

void installRelogin(ServerClient &client, QWidget *mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    // The QPointer becomes null if the main window is destroyed, and the prompt then has no
    // parent. The user name is read from the session at each call, not when the handler is
    // installed.
    client.setReauthenticate([main](ServerClient &c) {
        QWidget *parent = QApplication::activeModalWidget();
        if (!parent)
            parent = main;
        return relogin(c, session().USER_NAME, parent);
    });
}

} // namespace zvk::shell
