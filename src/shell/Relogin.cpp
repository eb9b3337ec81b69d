#include "Relogin.h"

#include "DialogService.h"
#include "ServerClient.h"
#include "Session.h"
#include "utLoginPrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace zvk::shell {

bool relogin(ServerClient &client, const QString &userName, QWidget *parent)
{
    TfrLoginPrompt prompt(parent, &client);
    prompt.setUserName(userName);
    if (auto *name = qobject_cast<QLineEdit *>(prompt.control("edUserName")))
        name->setReadOnly(true);
    return DialogService::exec(&prompt) == QDialog::Accepted;
}

void installRelogin(ServerClient &client, QWidget *mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    client.setReauthenticate([main](ServerClient &c) {
        QWidget *parent = QApplication::activeModalWidget();
        if (!parent)
            parent = main;
        return relogin(c, session().USER_NAME, parent);
    });
}

} // namespace zvk::shell
