#pragma once
// The login window: user name and password, checked by the application server.  On success
// the session record is filled and the window closes with the OK result; on failure it shows
// "User Not Found" or "Incorreect Password" and stays open for another try.

#include <QDialog>
#include <memory>

namespace Ui { class TfrLoginPrompt; }
namespace zvk { class ServerClient; }

class TfrLoginPrompt : public QDialog {
    Q_OBJECT
public:
    /// client null: the process-wide server connection.
    explicit TfrLoginPrompt(QWidget *parent = nullptr, zvk::ServerClient *client = nullptr);
    ~TfrLoginPrompt() override;

    void setUserName(const QString &name);
    QString userName() const;

    /// Whether a successful check fills the session record (the default, the start-up login).
    /// A repeated login of a running session only confirms the password: the session stays as
    /// the start-up filled it, so the rights, menus and caption built from it still agree.
    void setFillsSession(bool fills) { m_fillsSession = fills; }

    /// The check; acts only when OK is the window's active control.  Returns true on success.
    bool btOkClick();

    /// Names of the controls for tests.
    QWidget *control(const char *name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool check();

    std::unique_ptr<Ui::TfrLoginPrompt> ui;
    zvk::ServerClient *m_client;
    bool m_checking = false;
    bool m_fillsSession = true;
};
