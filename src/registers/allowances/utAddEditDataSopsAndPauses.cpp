/*
 * Editor of an entry that pauses, stops or restores a family's allowance. In add mode the kind
 * chosen in cbMode is confirmed when the list loses the focus: cbModeExit loads that kind's codes,
 * disables the list and shows only the controls the kind uses. The FID check then runs the kind's
 * own check, and applyCheck shows its messages and, for a restoration, takes the record id, stop
 * date and date mode of the entry to end. The next stop date loaded in PrepareData is the default
 * for both the stop date and the restoration date. prSaveData validates everything with
 * fnValidateStop before writing through cdsExec.
 */
#include "utAddEditDataSopsAndPauses.h"
#include "ui_utAddEditDataSopsAndPauses.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DisablesLogic.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "Session.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace zvk {

using namespace allowances;

TfrAddEditDataSopsAndPauses::TfrAddEditDataSopsAndPauses(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditDataSopsAndPauses),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this)),
      cdsGetNextStopDate(new ClientDataSet(QStringLiteral("dspCheckFid"), this)),
      cdsGetCodes(new ClientDataSet(QStringLiteral("dspCheckFid"), this))
{
    ui->setupUi(clientArea());
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    cdsGetNextStopDate->setObjectName(QStringLiteral("cdsGetNextStopDate"));
    cdsGetNextStopDate->setCommandText(kNextStopDateSQL);
    cdsGetCodes->setObjectName(QStringLiteral("cdsGetCodes"));
    cdsGetCodes->setCommandText(kStopCodesSQL);
    resize(740, 460);

    for (const QString &item : stopModeItems())
        ui->cbMode->addItem(fnGeoToUnicode(item));
    // A combo index and a kind are the same number: cbModeExit sets iActionType from currentIndex,
    // and PrepareData selects the index from the kind. The order of stopModeItems therefore has to
    // follow kPause, kStop and kRestore.
    ui->cbMode->setCurrentIndex(kPause);
    // Both filters catch losing the focus, and eventFilter then confirms the kind or checks the
    // restoration date.
    ui->cbMode->installEventFilter(this);
    ui->deRestoreDate->installEventFilter(this);

    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    ui->dmePID->setLabelText(QStringLiteral("ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÌÉÌÙÄÁÉ ßÄÅÒÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ :"));
    ui->dmePID->setMaskText(QStringLiteral("99999999999;0;0"));
    ui->dmePID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePIDCheck(v, mustReturn); });

    connect(ui->cbStopCode, &QComboBox::currentIndexChanged, this, [this] { cbStopCodeChange(); });
    // The code panel and the restoration date stay hidden until a kind is confirmed.
    ui->pnStopCode->hide();
    ui->deRestoreDate->hide();
    ui->lbDateMode->clear();
}

TfrAddEditDataSopsAndPauses::~TfrAddEditDataSopsAndPauses() = default;

QComboBox *TfrAddEditDataSopsAndPauses::cbMode() const { return ui->cbMode; }
QLabel *TfrAddEditDataSopsAndPauses::lbActionDate() const { return ui->lbActionDate; }
QLabel *TfrAddEditDataSopsAndPauses::lbDateMode() const { return ui->lbDateMode; }
QDateEdit *TfrAddEditDataSopsAndPauses::deRestoreDate() const { return ui->deRestoreDate; }
TDoubleMaskEdit *TfrAddEditDataSopsAndPauses::dmeFID() const { return ui->dmeFID; }
TDoubleMaskEdit *TfrAddEditDataSopsAndPauses::dmePID() const { return ui->dmePID; }
QWidget *TfrAddEditDataSopsAndPauses::pnStopCode() const { return ui->pnStopCode; }
QComboBox *TfrAddEditDataSopsAndPauses::cbStopCode() const { return ui->cbStopCode; }
QLabel *TfrAddEditDataSopsAndPauses::lbCodeDescrip() const { return ui->lbCodeDescrip; }
QLineEdit *TfrAddEditDataSopsAndPauses::edComment() const { return ui->edComment; }

void TfrAddEditDataSopsAndPauses::showNextStopDate()
{
    // An invalid next stop date is shown as zeros.
    ui->lbActionDate->setText(dtNextStopDate.isValid() ? dtNextStopDate.toString(QStringLiteral("dd/MM/yyyy"))
                                                       : QStringLiteral("00/00/0000"));
}

void TfrAddEditDataSopsAndPauses::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    // Only privileged users may change the restoration date. Everyone else keeps the default.
    ui->deRestoreDate->setEnabled(fnIsPowerUser());
    ui->deRestoreDate->hide();
    ui->lbDateMode->clear();
    stFID_EDIT.clear();
    m_pidFid.clear();
    slDescriptions.clear();
    iActionType = kPause;
    btNext()->setEnabled(true);

    cdsGetNextStopDate->Close();
    cdsGetNextStopDate->Open();
    // With no row the next stop date is invalid: zeros are shown and the restoration date keeps
    // its previous value.
    dtNextStopDate = cdsGetNextStopDate->isEmpty() ? QDate() : cdsGetNextStopDate->FieldByName(QStringLiteral("VALS")).asDate();
    cdsGetNextStopDate->Close();
    showNextStopDate();
    if (dtNextStopDate.isValid())
        ui->deRestoreDate->setDate(dtNextStopDate);
    // dtStopDate starts as the next stop date. A successful restoration check replaces it with the
    // stop date of the entry being ended.
    dtStopDate = dtNextStopDate;

    cdsPrepare->Close();
    cdsPrepare->setCommandText(kStopsPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    // With no stored entry for iRecId, the form stays ready for a new entry: the kind list keeps
    // its state and Next stays enabled.
    if (cdsPrepare->isEmpty()) {
        cdsPrepare->Close();
        return;
    }
    stFID_EDIT = fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID")));
    m_pidFid = stFID_EDIT;
    ui->dmeFID->setValue(stFID_EDIT);
    ui->dmePID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("PID"))));
    iActionType = fnVarToInt(cdsPrepare->FieldByName(QStringLiteral("ACTION_TYPE")));
    // The stored ACTION_TYPE is reduced modulo kCancelledActionType to get the kind, and the
    // restore tests below use the same reduction.
    ui->cbMode->setCurrentIndex(iActionType % kCancelledActionType);
    ui->edComment->setText(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("COMMENT"))));
    const QString loadedCode = fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("STOP_CODE")));
    if (iActionType % kCancelledActionType != kRestore)
        stStopCode = loadedCode;
    dtNextStopDate = cdsPrepare->FieldByName(QStringLiteral("STOP_DATE")).asDate();
    showNextStopDate();
    const QDate restoreDate = cdsPrepare->FieldByName(QStringLiteral("RESTORE_DATE")).asDate();
    cdsPrepare->Close();
    // Next is disabled for a loaded entry.
    btNext()->setEnabled(false);

    // If the list is still enabled, cbModeExit loads the codes for the loaded kind. It also
    // overwrites iActionType with the reduced combo index.
    cbModeExit();
    // The loaded entry shows its own code (and, for a restoration, its restoration date).
    if (iActionType % kCancelledActionType != kRestore && !loadedCode.isEmpty()) {
        // The lookup happens after the codes are loaded. A code not in the list keeps the
        // preselection that cbModeExit made.
        const int i = ui->cbStopCode->findText(loadedCode);
        if (i >= 0)
            ui->cbStopCode->setCurrentIndex(i);
        // The handler is called explicitly because setCurrentIndex emits no signal when the index
        // does not change, and the description and stStopCode must still follow the loaded code.
        cbStopCodeChange();
    }
    // A valid restoration date stored with the entry overrides the default.
    if (restoreDate.isValid())
        ui->deRestoreDate->setDate(restoreDate);
}

void TfrAddEditDataSopsAndPauses::cbModeExit()
{
    // Once the list is disabled, later calls do nothing. A failure in Open throws before the
    // disable below, so the list stays enabled for a retry.
    if (!ui->cbMode->isEnabled())
        return;
    iActionType = ui->cbMode->currentIndex();
    cdsGetCodes->Close();
    cdsGetCodes->ParamByName(QStringLiteral("ACTION_CODE")).setAsInteger(iActionType);
    cdsGetCodes->Open();
    const bool withCodes = !cdsGetCodes->isEmpty();
    ui->pnStopCode->setVisible(withCodes);
    if (withCodes) {
        // Signals are blocked during the refill, so cbStopCodeChange does not run while
        // slDescriptions is only partly rebuilt.
        const QSignalBlocker block(ui->cbStopCode);
        ui->cbStopCode->clear();
        slDescriptions.clear();
        for (cdsGetCodes->First(); !cdsGetCodes->Eof(); cdsGetCodes->Next()) {
            ui->cbStopCode->addItem(fnVarToStr(cdsGetCodes->FieldByName(QStringLiteral("CODE"))));
            // slDescriptions stays parallel to the combo items by index, and cbStopCodeChange
            // relies on that.
            slDescriptions << cdsGetCodes->FieldByName(QStringLiteral("DESCRIPTION")).asString();
        }
        ui->cbStopCode->setCurrentIndex(-1);
    }
    cdsGetCodes->Close();
    // The list is disabled even when the kind has no codes.
    ui->cbMode->setEnabled(false);
    if (withCodes) {
        // A pause or a stop starts with the first code; a restoration writes no code, so none
        // is preselected for it.
        if (iActionType == kPause || (iActionType == kStop && ui->cbStopCode->currentIndex() < 0))
            ui->cbStopCode->setCurrentIndex(0);
        cbStopCodeChange();
    }
    // The PID entry is shown only for a pause, and the restoration date only for a restoration.
    ui->dmePID->setVisible(iActionType == kPause);
    ui->deRestoreDate->setVisible(iActionType == kRestore);
}

void TfrAddEditDataSopsAndPauses::confirmMode()
{
    try {
        // This wrapper is the path taken when the list loses the focus. prSaveData calls
        // cbModeExit directly, so an error there reaches the save's caller.
        cbModeExit();
    } catch (const std::exception &e) {
        // The codes could not be loaded: the kind stays open and the list keeps the focus, so
        // that leaving it again retries (unless the user is cancelling).
        cdsGetCodes->Close();
        DialogService::showError(this, e);
        if (QApplication::focusWidget() != btCancel())
            ui->cbMode->setFocus(Qt::OtherFocusReason);
    }
}

void TfrAddEditDataSopsAndPauses::cbStopCodeChange()
{
    const int i = ui->cbStopCode->currentIndex();
    // The description is shown only for an index inside slDescriptions, and "-" otherwise. With
    // index -1 the current text is empty, so stStopCode becomes empty too.
    ui->lbCodeDescrip->setText(i >= 0 && i < slDescriptions.size() ? fnGeoToUnicode(slDescriptions.at(i).trimmed())
                                                                    : QStringLiteral("-"));
    stStopCode = ui->cbStopCode->currentText().trimmed();
}

bool TfrAddEditDataSopsAndPauses::applyCheck(const FidCheckResult &r)
{
    // Every message is shown in order, whether or not the check accepted the family.
    for (const QString &m : r.messages)
        DialogService::showMessage(this, m);
    if (r.clearFid)
        ui->dmeFID->clear();
    // An accepted restoration with a record id of 0 or more takes that entry over as the one to
    // end. An accepted result with a negative id leaves the previous values.
    if (iActionType == kRestore && r.accepted && r.recId >= 0) {
        dtStopDate = r.stopDate;
        ui->lbDateMode->setText(fnGeoToUnicode(r.dateModeText));
        iRecId = r.recId;
    } else if (!r.accepted) {
        forgetRestoredEntry();
    }
    return r.accepted;
}

void TfrAddEditDataSopsAndPauses::forgetRestoredEntry()
{
    // The entry found for a family confirmed before is no longer the one to end.
    if (iActionType != kRestore || fFormMode != fmAdd)
        return;
    ui->lbDateMode->clear();
    iRecId = -1;
    dtStopDate = dtNextStopDate;
}

bool TfrAddEditDataSopsAndPauses::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // MustReturn is decided before the check, as in dmePIDCheck, so cancelling never pulls the
    // focus back.
    MustReturn = QApplication::focusWidget() != btCancel();
    const QString fid = stValue.trimmed();
    // The receiver was checked against another family: it is typed again for this one.
    if (fid != m_pidFid) {
        ui->dmePID->clear();
        m_pidFid.clear();
    }
    try {
        // The check depends on the kind. A restoration also passes stFID_EDIT, which is the loaded
        // entry's FID and empty for a new entry.
        switch (iActionType) {
        case kPause: return applyCheck(fnCheckPause(*cdsCheckFid, fid));
        case kStop: return applyCheck(fnCheckStop(*cdsCheckFid, fid));
        case kRestore: return applyCheck(fnCheckRestore(*cdsCheckFid, fid, stFID_EDIT));
        // A kind outside the three fails the check without any query.
        default: return false;
        }
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        // On a server error the entry found earlier is forgotten, so a stale record id cannot be
        // saved with a FID that was never confirmed.
        forgetRestoredEntry();
        DialogService::showError(this, e);
        return false;
    }
}

bool TfrAddEditDataSopsAndPauses::dmePIDCheck(const QString &stValue, bool &MustReturn)
{
    MustReturn = QApplication::focusWidget() != btCancel();
    try {
        // The receiver is checked against the FID entry's current value, and that family is
        // remembered on success.
        const QString fid = ui->dmeFID->value().trimmed();
        if (fnIsReceiver(*cdsCheckFid, fid, stValue.trimmed())) {
            m_pidFid = fid;
            return true;
        }
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        DialogService::showError(this, e);
        return false;
    }
    // A PID that is not the family's receiver shows the message and empties the entry.
    DialogService::showMessage(this, msg::WrongPid);
    ui->dmePID->clear();
    return false;
}

void TfrAddEditDataSopsAndPauses::deRestoreDateExit()
{
    // A restoration date before dtStopDate is reset to the next stop date and the focus is kept on
    // the edit. A date equal to the stop date is accepted.
    if (ui->deRestoreDate->date() < dtStopDate) {
        DialogService::showMessage(this, stopmsg::RestoreBeforePause);
        ui->deRestoreDate->setDate(dtNextStopDate);
        ui->deRestoreDate->setFocus();
    }
}

void TfrAddEditDataSopsAndPauses::focusFault(StopFault f)
{
    switch (f) {
    case StopFault::NoFid:
    // A missing FID, or a family with nothing to restore, sends the focus to the FID entry.
    case StopFault::NothingToRestore: ui->dmeFID->setFocus(); break;
    case StopFault::NoPid: ui->dmePID->setFocus(); break;
    // A restoration date before the stop is also reset to the next stop date here, as in
    // deRestoreDateExit.
    case StopFault::RestoreBeforeStop:
        ui->deRestoreDate->setDate(dtNextStopDate);
        ui->deRestoreDate->setFocus();
        break;
    // These faults have no field to focus, so only the message is shown.
    case StopFault::NoNextStopDate:
    case StopFault::None: break;
    }
}

bool TfrAddEditDataSopsAndPauses::prSaveData()
{
    // The kind is confirmed on leaving its list; when loading its codes failed there, it is
    // confirmed now (a server error leaves the save with the input in place).
    if (fFormMode == fmAdd && ui->cbMode->isEnabled())
        cbModeExit();
    StopEntry e;
    e.actionType = iActionType;
    e.fid = ui->dmeFID->shownValue();
    e.pid = ui->dmePID->shownValue();
    e.stopCode = stStopCode;
    e.nextStopDate = dtNextStopDate;
    e.comment = ui->edComment->text().trimmed();
    // restoreRecId is the loaded record in edit mode. For a new restoration it is the entry found
    // by the check, or -1 when none was taken.
    e.restoreRecId = iRecId;
    e.stopDate = dtStopDate;
    e.restoreDate = ui->deRestoreDate->date();
    const StopFault fault = fnValidateStop(e);
    if (fault != StopFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        focusFault(fault);
        return false;
    }
    const TSessionInfo &s = session();
    // The write takes the region and the user from the session, and the validated entry.
    prepareStopWrite(*cdsExec, e, s.REGION_ID, s.USER_ID);
    // fnExecWrite wraps Execute and its result is the save's result.
    return fnExecWrite([this] { cdsExec->Execute(); });
}

void TfrAddEditDataSopsAndPauses::prClearInput()
{
    // The kind and the chosen code stay for the next family.
    ui->lbDateMode->clear();
    ui->dmeFID->clear();
    ui->dmePID->clear();
    m_pidFid.clear();
    // For a restoration, the stop date and the restoration date go back to the next stop date.
    if (iActionType == kRestore) {
        // The restored entry is done: the next restoration finds its own.
        iRecId = -1;
        dtStopDate = dtNextStopDate;
        if (dtNextStopDate.isValid())
            ui->deRestoreDate->setDate(dtNextStopDate);
    }
    ui->dmeFID->setFocus();
}

void TfrAddEditDataSopsAndPauses::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // The kind list gets the focus while it is still open to a choice, and the FID entry
    // otherwise.
    if (ui->cbMode->isEnabled())
        ui->cbMode->setFocus();
    else
        ui->dmeFID->setFocus();
}

bool TfrAddEditDataSopsAndPauses::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // A popup or another window taking the focus is no leaving of the control.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening the combo's popup gives PopupFocusReason and switching windows gives
        // ActiveWindowFocusReason. Neither confirms the kind or checks the date.
        const bool leaving = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        // The kind is confirmed on focus-out only in add mode. The restoration date is checked
        // only while it is visible.
        if (watched == ui->cbMode && fFormMode == fmAdd) {
            if (leaving)
                confirmMode();
        } else if (watched == ui->deRestoreDate && ui->deRestoreDate->isVisible() && leaving) {
            deRestoreDateExit();
        }
    }
    // The event is always passed on to the base filter and is never consumed here.
    return TfrAddEditDataForm::eventFilter(watched, event);
}

} // namespace zvk
