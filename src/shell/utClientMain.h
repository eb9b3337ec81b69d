#pragma once
// The main window: multiple-document frame, the menu of every command, the status bar sbMain,
// and the start-up sequence (connection, configuration, version gate, login, rights).

#include "Startup.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace Ui { class TfrClientMain; }

class TfrClientMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrClientMain(const zvk::shell::StartOptions &options = {}, QWidget *parent = nullptr);
    ~TfrClientMain() override;

    /// The start-up sequence.  False means the program must end (the reason was shown).
    bool FormCreate();

    QAction *action(const QString &name) const;
    QMenu *menuOfAction(const QString &name) const;
    QMdiArea *mdiArea() const;
    QLabel *statusPanel(int index) const;
    /// Path of the configuration file used by this run.
    QString configPath() const { return m_configPath; }

    /// Runs a command's handler as the menu does; returns the window it created (null for
    /// modal windows, refused rights and commands without a window).
    QWidget *executeCommand(const QString &actionName);

    /// Audit-log row for the session's user.
    void prLOG(const QString &stActionCode, const QString &stDescrip);

private:
    void buildMenu();
    void setFonts();
    void applyTagRights();
    void applyRevenueRight();
    bool terminateWith(const QString &message, bool error = false);

    std::unique_ptr<Ui::TfrClientMain> ui;
    zvk::shell::StartOptions m_options;
    QString m_configPath;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_actionMenus;
    QLabel *m_panels[2] = {nullptr, nullptr};
    QLabel *m_layoutIndicator = nullptr;
};
