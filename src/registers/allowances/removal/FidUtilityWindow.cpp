/*
 * Implements the shared utility window: wireUtilities binds each named button to its entry in the
 * utility table, and runUtility checks the input, shows the busy state, runs the procedure through
 * cdsExec and then restores the window. A subclass supplies the values through currentInput and
 * must call wireUtilities before any run, because runUtility and showEvent's timer use m_dme,
 * m_process and m_wait without checking them.
 */
#include "FidUtilityWindow.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <exception>

namespace zvk {

using namespace removal;

TFidUtilityWindow::TFidUtilityWindow(QWidget *parent)
    : QDialog(parent), cdsExec(new ClientDataSet(QStringLiteral("dspIsertData"), this))
{
    cdsExec->setObjectName(QStringLiteral("cdsExec"));
    cdsExec->setLongRunning(true);   // a utility may work through many records
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TFidUtilityWindow::wireUtilities(const QStringList &buttons, TDoubleMaskEdit *dme, QLabel *process, QWidget *wait)
{
    m_dme = dme;
    m_process = process;
    m_wait = wait;
    m_dme->setLabelText(kFidLabel);
    m_dme->setMaskText(kFidMask);
    // Every confirmed value is accepted: the family is not looked up before a procedure runs.
    m_dme->setOnCheck([](const QString &, bool &MustReturn) {
        MustReturn = false;
        return true;
    });
    m_process->hide();
    m_wait->hide();
    for (const QString &name : buttons) {
        // A name with no matching button is skipped; a name the utility table lacks makes
        // fidUtility throw.
        auto *b = findChild<QPushButton *>(name);
        if (!b)
            continue;
        b->setText(fnGeoToUnicode(fidUtility(name).caption));
        b->setAutoDefault(false);
        m_buttons.insert(name, b);
        // The name is captured by value, so each button runs its own utility.
        connect(b, &QPushButton::clicked, this, [this, name] { runUtility(name); });
    }
}

void TFidUtilityWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormActivate: the family number first.
    if (m_dme)
        QTimer::singleShot(0, m_dme, [this] { m_dme->firstEdit()->setFocus(); });
}

bool TFidUtilityWindow::runUtility(const QString &button)
{
    // Refuses a second run, for example a call from code, while one is still in progress.
    if (m_running)
        return false;
    const FidUtility &u = fidUtility(button);
    UtilityInput in = currentInput();
    // The confirmed value outlives a "Double Error!!!" that emptied the edits: a utility runs
    // only for the family the input still shows.
    if (m_dme->shownValue() != in.fid.trimmed())
        in.fid.clear();
    const UtilityFault fault = fnCheckUtility(u, in);
    if (fault != UtilityFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        if (fault == UtilityFault::NoFid)
            m_dme->firstEdit()->setFocus();
        return false;
    }

    m_running = true;
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(false);
    m_process->show();
    // The window's wait label is shown only for utilities that do not take a FID.
    if (!u.needsFid())
        m_wait->show();
    // The server failure is held until after the busy state is undone, so the message appears on a
    // window that is usable again.
    std::exception_ptr failure;
    {
        WaitIndicator wait;
        try {
            prepareUtilityCall(*cdsExec, u, in);
            if (onBusy)
                onBusy();
            cdsExec->Execute();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    m_process->hide();
    m_wait->hide();
    // The FID is emptied whether the run succeeded or failed.
    m_dme->clear();
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(true);
    m_running = false;
    m_dme->firstEdit()->setFocus();

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            DialogService::showError(this, e);
        }
        return false;
    }
    return true;
}

} // namespace zvk
