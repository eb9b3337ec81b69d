#pragma once
// Recovery of the session: when a call is refused because the server no longer knows the
// session (the server restarted, or the session expired while the workstation stood idle),
// the login window comes up again with the user's name filled in and the password empty.
// Once the password is accepted the refused call is sent again, so the window that made it
// goes on with what the user typed; cancelling the login lets the call fail with the
// server's message and leaves the window as it was.  The session record is not refilled: the
// windows, menus and caption go on as the start-up built them.

#include <QString>

class QWidget;

namespace zvk { class ServerClient; }

namespace zvk::shell {

/// Asks the client's server connection to recover this way; the login window is a child of
/// the active modal window, or else of `mainWindow`.  The user name is the session's and
/// cannot be changed there: the windows already open go on under the same user's rights.
void installRelogin(ServerClient &client, QWidget *mainWindow);

/// Shows the login window for `client` (user name `userName`, fixed) and returns true once
/// the server accepted the password.
bool relogin(ServerClient &client, const QString &userName, QWidget *parent);

} // namespace zvk::shell
