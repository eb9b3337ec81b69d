/*
 * Editor of a request to change an allowance receiver. Three double mask entries (the FID, the
 * current receiver's PID and the new receiver's PID) are each checked through the shared check()
 * helper, which queries with cdsCheckFid and empties the entry on a miss. m_pidOldFid and
 * m_pidNewFid hold the family each PID was last checked against or loaded with, and a FID check
 * for another family clears that PID entry so it must be typed again. prSaveData validates the
 * three shown values with fnValidateReceiverChange, focuses the faulty entry and otherwise writes
 * through cdsExec via prepareReceiverWrite.
 */
#include "utAddEditChangeReciver.h"
#include "ui_utAddEditChangeReciver.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DisablesLogic.h"
#include "DoubleMaskEdit.h"
#include "Helpers.h"
#include "Session.h"

#include <QApplication>

namespace zvk {

using namespace allowances;

TfrAddEditChangeReciver::TfrAddEditChangeReciver(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditChangeReciver),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this))
{
    ui->setupUi(clientArea());
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    resize(740, 340);
    ui->dmeFID->setLabelText(QStringLiteral("ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ :"));
    ui->dmeFID->setMaskText(QStringLiteral("999999999999;0;0"));
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    ui->dmePID_OLD->setLabelText(QStringLiteral("ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÞÅÄËÉ ÌÉÌÙÄÁÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ :"));
    ui->dmePID_OLD->setMaskText(QStringLiteral("99999999999;0;0"));
    ui->dmePID_OLD->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePID_OLDCheck(v, mustReturn); });
    ui->dmePID_New->setLabelText(QStringLiteral("ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÀáÀËÉ ÌÉÌÙÄÁÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ :"));
    ui->dmePID_New->setMaskText(QStringLiteral("99999999999;0;0"));
    ui->dmePID_New->setOnCheck([this](const QString &v, bool &mustReturn) { return dmePID_NewCheck(v, mustReturn); });
}

TfrAddEditChangeReciver::~TfrAddEditChangeReciver() = default;

TDoubleMaskEdit *TfrAddEditChangeReciver::dmeFID() const { return ui->dmeFID; }
TDoubleMaskEdit *TfrAddEditChangeReciver::dmePID_OLD() const { return ui->dmePID_OLD; }
TDoubleMaskEdit *TfrAddEditChangeReciver::dmePID_New() const { return ui->dmePID_New; }

bool TfrAddEditChangeReciver::check(TDoubleMaskEdit *edit, const QString &sql, const QString &pid,
                                    const QString &message, bool &MustReturn, const QString &fid)
{
    // MustReturn is false while Cancel has the focus, so a check fired during a cancel does not
    // claim the focus back. It is set before the query and therefore holds on the error path too.
    MustReturn = QApplication::focusWidget() != btCancel();
    bool found = false;
    try {
        // The FID check passes a null pid, so only the FID goes to sql. The PID checks pass the
        // FID and the PID as named parameters.
        found = pid.isNull() ? fnCheckRows(*cdsCheckFid, sql, fid)
                             : fnCheckRows(*cdsCheckFid, sql, {{QStringLiteral("FID"), fid}, {QStringLiteral("PID"), pid}});
        cdsCheckFid->Close();
    } catch (const std::exception &e) {
        cdsCheckFid->Close();
        DialogService::showError(this, e);
        // On a server error only the error is shown. The entry is not emptied and the check fails.
        return false;
    }
    if (!found) {
        DialogService::showMessage(this, message);
        // A miss shows the message and empties the entry so it must be typed again.
        edit->clear();
    }
    return found;
}

bool TfrAddEditChangeReciver::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    const QString fid = stValue.trimmed();
    // Receivers checked against another family are typed again for this one.
    if (fid != m_pidOldFid) {
        ui->dmePID_OLD->clear();
        m_pidOldFid.clear();
    }
    if (fid != m_pidNewFid) {
        ui->dmePID_New->clear();
        m_pidNewFid.clear();
    }
    return check(ui->dmeFID, kAssignedFamilySQL, QString(), msg::FamilyNotFound, MustReturn, fid);
}

bool TfrAddEditChangeReciver::dmePID_OLDCheck(const QString &stValue, bool &MustReturn)
{
    const QString fid = ui->dmeFID->value().trimmed();
    const bool ok = check(ui->dmePID_OLD, kCurrentReceiverSQL, stValue.trimmed(), msg::WrongPid, MustReturn, fid);
    // The family is remembered only on success, and a failed check forgets it.
    m_pidOldFid = ok ? fid : QString();
    return ok;
}

bool TfrAddEditChangeReciver::dmePID_NewCheck(const QString &stValue, bool &MustReturn)
{
    const QString fid = ui->dmeFID->value().trimmed();
    // The new receiver is checked with kOtherMemberSQL against the FID currently held in the FID
    // entry.
    const bool ok = check(ui->dmePID_New, kOtherMemberSQL, stValue.trimmed(), msg::WrongPid, MustReturn, fid);
    m_pidNewFid = ok ? fid : QString();
    return ok;
}

void TfrAddEditChangeReciver::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kChangeReciverPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    m_pidOldFid.clear();
    m_pidNewFid.clear();
    if (!cdsPrepare->isEmpty()) {
        // Both families are set to the loaded FID, so the loaded PIDs count as already checked for
        // it. An empty result leaves every entry and family as cleared above.
        m_pidOldFid = m_pidNewFid = fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID")));
        ui->dmeFID->setValue(m_pidOldFid);
        ui->dmePID_OLD->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("PID_OLD"))));
        ui->dmePID_New->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("PID_NEW"))));
    }
    cdsPrepare->Close();
}

bool TfrAddEditChangeReciver::prSaveData()
{
    ReceiverChange c;
    // The save uses each entry's shown value. The validator decides the fault, and the focus goes
    // to the FID entry for NoFid, to the old PID for NoPidOld and to the new PID for any other
    // fault.
    c.fid = ui->dmeFID->shownValue();
    c.pidOld = ui->dmePID_OLD->shownValue();
    c.pidNew = ui->dmePID_New->shownValue();
    const ReceiverFault fault = fnValidateReceiverChange(c);
    if (fault != ReceiverFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        if (fault == ReceiverFault::NoFid)
            ui->dmeFID->setFocus();
        else if (fault == ReceiverFault::NoPidOld)
            ui->dmePID_OLD->setFocus();
        else
            ui->dmePID_New->setFocus();
        return false;
    }
    // Whether the write updates or inserts is decided by fFormMode being fmEdit, and iRecId and
    // the session's user ID go with it.
    prepareReceiverWrite(*cdsExec, c, fFormMode == fmEdit, iRecId, session().USER_ID);
    // fnExecSave wraps Execute, and its result is the result of the save.
    return fnExecSave([this] { return cdsExec->Execute(); });
}

void TfrAddEditChangeReciver::prClearInput()
{
    ui->dmeFID->clear();
    ui->dmePID_OLD->clear();
    ui->dmePID_New->clear();
    // The remembered families are emptied so the next entries are checked afresh.
    m_pidOldFid.clear();
    m_pidNewFid.clear();
    ui->dmeFID->setFocus();
}

void TfrAddEditChangeReciver::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    ui->dmeFID->setFocus();
}

} // namespace zvk
