#pragma once
// TFidUtilityWindow: what the two FID utility windows share.  Each button runs one server
// procedure (RemovalLogic's table names it and its arguments) for the family typed twice in
// dmeFID.  A run shows the busy state ("Please Wait..." in the main status bar, the window's
// own wait label, every utility button disabled) and cannot be started again while it lasts;
// afterwards the FID is emptied, whatever the outcome, so each run needs the FID typed again.
// A run takes the family only while the input shows it (not a value confirmed earlier whose
// entries a mismatch has emptied since).
// A server error is shown after that clean-up.

#include "RemovalLogic.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QLabel;
class QPushButton;

namespace zvk {

class ClientDataSet;
class TDoubleMaskEdit;

class TFidUtilityWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFidUtilityWindow(QWidget *parent = nullptr);

    /// Runs the utility of a button as its click does.  True when the procedure ran and
    /// succeeded; false when a check refused it, the server failed, or a run is in progress.
    bool runUtility(const QString &button);
    bool isRunning() const { return m_running; }
    QPushButton *utilityButton(const QString &name) const { return m_buttons.value(name); }

    /// Called during a run, just before the server call (tests look at the busy state here).
    std::function<void()> onBusy;

    /// The statements go through this dataset (provider dspIsertData).
    ClientDataSet *cdsExec;

protected:
    /// Connects the named buttons of the window to their utilities and gives them their captions.
    void wireUtilities(const QStringList &buttons, TDoubleMaskEdit *dme, QLabel *process, QWidget *wait);
    /// The values a run sends (FID, comment, date, user).
    virtual removal::UtilityInput currentInput() const = 0;

    void showEvent(QShowEvent *event) override;

    TDoubleMaskEdit *m_dme = nullptr;

private:
    QHash<QString, QPushButton *> m_buttons;
    QLabel *m_process = nullptr;
    QWidget *m_wait = nullptr;
    bool m_running = false;
};

} // namespace zvk
