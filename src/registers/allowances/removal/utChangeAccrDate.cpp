/*
 * Dialog that changes a family's accrual date in the register. A confirmed FID is looked up with
 * cdsPrepare, which loads the stored date and comment into the editors. OK then sends the FID, the
 * chosen date and the comment through cdsExec. dmeFIDCheck records the FID it found in
 * m_confirmedFid, and btOkClick runs only while the entry still shows that value, so a successful
 * check must come before OK does anything. m_running stops a second OK while the procedure
 * executes, and the dialog stays open after a run.
 */
#include "utChangeAccrDate.h"
#include "ui_utChangeAccrDate.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "RemovalLogic.h"

#include <QApplication>
#include <QTimer>

namespace zvk {

using namespace removal;

TfrChangeAccrDate::TfrChangeAccrDate(QWidget *parent)
    : QDialog(parent), cdsPrepare(new ClientDataSet(QStringLiteral("dspPrepareData"), this)),
      cdsExec(new ClientDataSet(QStringLiteral("dspIsertData"), this)), ui(new Ui::TfrChangeAccrDate)
{
    ui->setupUi(this);
    showLegacyAsUnicode(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    cdsPrepare->setObjectName(QStringLiteral("cdsPrepare"));
    cdsExec->setObjectName(QStringLiteral("cdsExec"));
    cdsExec->setCommandText(kChangeAccrDateSQL);
    ui->dmeFID->setLabelText(kFidLabel);
    ui->dmeFID->setMaskText(kFidMask);
    // The mask edit calls dmeFIDCheck with the confirmed value. On every failure path the check
    // sets mustReturn to true and returns false.
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    // Today is only a starting value. A found family overwrites it with its stored date when that
    // date is valid.
    ui->edAccrDate->setDate(QDate::currentDate());
    // With autoDefault off, a focused button does not become the dialog's default, so Enter in an
    // editor does not click OK or Cancel.
    ui->btOk->setAutoDefault(false);
    ui->btCancel->setAutoDefault(false);
    connect(ui->btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrChangeAccrDate::~TfrChangeAccrDate() = default;

TDoubleMaskEdit *TfrChangeAccrDate::dmeFID() const { return ui->dmeFID; }
QDateEdit *TfrChangeAccrDate::edAccrDate() const { return ui->edAccrDate; }
QLineEdit *TfrChangeAccrDate::edComment() const { return ui->edComment; }
QPushButton *TfrChangeAccrDate::btOk() const { return ui->btOk; }
QPushButton *TfrChangeAccrDate::btCancel() const { return ui->btCancel; }
QLabel *TfrChangeAccrDate::lbProcess() const { return ui->lbProcess; }

void TfrChangeAccrDate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus change is queued with a zero timer so it runs after the show handling has
    // finished. It goes to the first of the two FID entries.
    QTimer::singleShot(0, ui->dmeFID, [this] { ui->dmeFID->firstEdit()->setFocus(); });
}

bool TfrChangeAccrDate::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // The confirmed FID is cleared before the lookup, so every failure below leaves none and OK
    // stays refused.
    m_confirmedFid.clear();
    bool found = false;
    try {
        cdsPrepare->Close();
        cdsPrepare->setCommandText(kAccrDatePrepareSQL);
        cdsPrepare->ParamByName(QStringLiteral("FID")).setAsString(stValue.trimmed());
        cdsPrepare->Open();
        found = !cdsPrepare->isEmpty();
        if (found) {
            const QDate accr = cdsPrepare->FieldByName(QStringLiteral("ACCR_DATE")).asDate();
            if (accr.isValid())
                ui->edAccrDate->setDate(accr);
            ui->edComment->setText(fnGeoToUnicode(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString()));
        }
        // The data set is closed on both the found and the not-found path, and the catch closes it
        // as well, so it is never left open between checks.
        cdsPrepare->Close();
    } catch (const std::exception &e) {
        cdsPrepare->Close();
        DialogService::showError(this, e);
        MustReturn = true;
        return false;
    }
    if (!found) {
        // A missing family gets the typed value followed by the not-found suffix. m_confirmedFid
        // stays empty.
        DialogService::showMessage(this, stValue + msg::FidNotFoundSuffix);
        MustReturn = true;
        return false;
    }
    // The FID is stored trimmed. If the entry shows "012345678901" and the check stored the same
    // value, OK may run. If the user retypes another FID, OK is refused until that FID is checked.
    m_confirmedFid = stValue.trimmed();
    return true;
}

bool TfrChangeAccrDate::btOkClick()
{
    // A click that arrives while a previous run is still executing returns false at once.
    if (m_running)
        return false;
    // Like the utility windows: nothing runs without a family entered and confirmed, and still
    // shown (a mismatch empties the entries but leaves the value confirmed before).
    const QString fid = ui->dmeFID->shownValue();
    if (isEmptyFid(fid) || fid != m_confirmedFid) {
        DialogService::showMessage(this, msg::EnterFid);
        ui->dmeFID->firstEdit()->setFocus();
        return false;
    }
    const QDate accr = ui->edAccrDate->date();
    // A date that isAccrualDate rejects stops the run before anything is sent, and the focus goes
    // back to the date edit.
    if (!isAccrualDate(accr)) {
        DialogService::information(this, msg::DateError);
        ui->edAccrDate->setFocus();
        return false;
    }

    // m_running is set and OK is disabled before executing. Both are restored on the error path
    // and after success.
    m_running = true;
    ui->btOk->setEnabled(false);
    ui->lbProcess->show();
    bool ok = false;
    try {
        WaitIndicator wait;
        cdsExec->Close();
        // The command text is set again on each run, although the constructor already set the same
        // text.
        cdsExec->setCommandText(kChangeAccrDateSQL);
        cdsExec->ParamByName(QStringLiteral("FID")).setAsString(fid);
        cdsExec->ParamByName(QStringLiteral("NEW_ACCR_DATE")).setAsDate(accr);
        // The register keeps the comment legacy-encoded, as it was loaded (the edit shows it in
        // Unicode Georgian).
        cdsExec->ParamByName(QStringLiteral("COMMENT")).setAsString(fnUnicodeToGeo(ui->edComment->text()));
        cdsExec->Execute();
        ok = true;
    } catch (const std::exception &e) {
        // On a server error the label, the button and the flag are restored before the error is
        // shown. The entries keep their values for a retry.
        ui->lbProcess->hide();
        ui->btOk->setEnabled(true);
        m_running = false;
        DialogService::showError(this, e);
        return false;
    }
    ui->lbProcess->hide();
    ui->btOk->setEnabled(true);
    m_running = false;
    // ok is true only when Execute returned without throwing.
    return ok;
}

} // namespace zvk
