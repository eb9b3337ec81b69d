/*
 * Asks for a user name and password and checks them with the application server. Both edits are
 * kept in ASCII upper case as the user types. The check is started in two ways: by a click on OK,
 * or by a queued call when keyboard focus leaves the password edit. btOkClick runs the check only
 * while OK has focus, no check is already running and the dialog has not been accepted. On success
 * the session is filled (unless setFillsSession(false)) and the dialog accepts. An unknown user, a
 * wrong password or a thrown error shows a message, returns focus to the user name and leaves the
 * dialog open.
 */
#include "utLoginPrompt.h"
#include "ui_utLoginPrompt.h"

#include "DialogService.h"
#include "EnterAsTab.h"
#include "GeoText.h"
#include "Helpers.h"
#include "ServerClient.h"
#include "ServerConnection.h"
#include "Session.h"

#include <QFocusEvent>
#include <QKeyEvent>

using namespace zvk;

namespace {
// Upper-case as the user types; ASCII letters only, so legacy-encoded letters stay themselves.
void keepAsciiUpper(QLineEdit *edit)
{
    // textEdited is emitted only for user edits, not by setText, so the setText inside the handler
    // does not trigger it again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString up = asciiUpper(text);
        if (up != text) {
            const int pos = edit->cursorPosition();
            edit->setText(up);
            // setText moves the cursor to the end, so the old position is restored and typing in
            // the middle stays in place.
            edit->setCursorPosition(pos);
        }
    });
}
} // namespace

TfrLoginPrompt::TfrLoginPrompt(QWidget *parent, ServerClient *client)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrLoginPrompt>())
    , m_client(client ? client : &ServerConnection::instance().client())
{
    ui->setupUi(this);
    showLegacyAsUnicode(this);
    setWindowOpacity(0.96);
    QFont f(QStringLiteral("Courier New Ge"));
    f.setBold(true);
    ui->edUserName->setFont(f);
    ui->edUserPass->setFont(f);
    keepAsciiUpper(ui->edUserName);
    keepAsciiUpper(ui->edUserPass);
    new EnterAsTab(this);
    // The filter watches the password edit's focus-out, which starts the keyboard path to the
    // check.
    ui->edUserPass->installEventFilter(this);
    connect(ui->btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrLoginPrompt::~TfrLoginPrompt() = default;

void TfrLoginPrompt::setUserName(const QString &name)
{
    ui->edUserName->setText(asciiUpper(name));
}

QString TfrLoginPrompt::userName() const
{
    return ui->edUserName->text();
}

QWidget *TfrLoginPrompt::control(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

void TfrLoginPrompt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *p = parentWidget()) {
        const QRect pr = p->window()->frameGeometry();
        // Centres the dialog on the parent's top-level window frame.
        move(pr.center() - rect().center());
    }
    // Focus starts in the password edit, since setUserName usually fills the name in beforehand.
    ui->edUserPass->setFocus(Qt::OtherFocusReason);
}

bool TfrLoginPrompt::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the password edit for OK by keyboard (Tab, or Enter acting as Tab) runs the
    // check.  A mouse click on OK runs it through the click itself, so it is not run twice.
    if (watched == ui->edUserPass && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus changes caused by the mouse, window activation or popups are ignored. Tabbing from
        // the password to OK gives TabFocusReason and queues the check.
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
            && reason != Qt::PopupFocusReason) {
            // The call is queued so it runs after focus has moved; btOkClick then finds OK as the
            // focus widget.
            QMetaObject::invokeMethod(this, [this] { btOkClick(); }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrLoginPrompt::btOkClick()
{
    // The guards stop re-entry while a check runs, runs when focus is not on OK, and a second run
    // after a queued check has already accepted.
    if (m_checking || focusWidget() != ui->btOk || result() == QDialog::Accepted)
        return false;
    m_checking = true;
    const bool ok = check();
    m_checking = false;
    return ok;
}

bool TfrLoginPrompt::check()
{
    // The name is trimmed, upper-cased, passed through toAnsi and read back as Latin-1. The
    // password is only trimmed and upper-cased.
    const QString name = QString::fromLatin1(toAnsi(asciiUpper(ui->edUserName->text().trimmed())));
    const QString pass = asciiUpper(ui->edUserPass->text().trimmed());
    LoginResult r;
    try {
        r = m_client->login(name, pass);
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        ui->edUserName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (r.status == LoginResult::UserNotFound) {
        DialogService::information(this, QStringLiteral("User Not Found"));
        ui->edUserName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (r.status == LoginResult::IncorrectPassword) {
        DialogService::information(this, QStringLiteral("Incorreect Password"));
        ui->edUserName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (m_fillsSession)
        sessionForUpdate().fillFromUserRow(r.user);
    ui->edUserName->setFocus(Qt::OtherFocusReason);
    accept();
    return true;
}
