/*
 * Edits one entry of the FIDs removal queue. The typed FID is checked against fidsQueue through
 * checkQueueFid, and PrepareData fills the FID and the comment of the entry with the form's
 * REC_ID. prSaveData validates with fnValidateFidsEntry and then runs the adding procedure on
 * cdsExec via prepareFidsEntryWrite, passing the session's top region and user.
 */
#include "utAddEditChasadziriFIDebi.h"
#include "ui_utAddEditChasadziriFIDebi.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "QueueEditorSupport.h"
#include "RemovalLogic.h"
#include "Session.h"

#include <QApplication>
#include <QTimer>

namespace zvk {

using namespace removal;

TfrAddEditChasadziriFIDebi::TfrAddEditChasadziriFIDebi(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditChasadziriFIDebi),
      cdsCheckFid(new ClientDataSet(QStringLiteral("dspCheckFid"), this))
{
    ui->setupUi(clientArea());
    showLegacyAsUnicode(clientArea());
    cdsCheckFid->setObjectName(QStringLiteral("cdsCheckFid"));
    resize(560, 260);
    ui->dmeFID->setLabelText(kFidLabel);
    ui->dmeFID->setMaskText(kFidMask);
    ui->dmeFID->setOnCheck([this](const QString &v, bool &mustReturn) { return dmeFIDCheck(v, mustReturn); });
    setupGeorgianComment(ui->edComment);
}

TfrAddEditChasadziriFIDebi::~TfrAddEditChasadziriFIDebi() = default;

QWidget *TfrAddEditChasadziriFIDebi::pnForm() const { return ui->pnForm; }
TDoubleMaskEdit *TfrAddEditChasadziriFIDebi::dmeFID() const { return ui->dmeFID; }
QLineEdit *TfrAddEditChasadziriFIDebi::edComment() const { return ui->edComment; }
QLabel *TfrAddEditChasadziriFIDebi::lbCommet() const { return ui->lbCommet; }

void TfrAddEditChasadziriFIDebi::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    QTimer::singleShot(0, ui->dmeFID, [this] { ui->dmeFID->firstEdit()->setFocus(); });
}

bool TfrAddEditChasadziriFIDebi::dmeFIDCheck(const QString &stValue, bool &MustReturn)
{
    // Focus on Cancel releases the FID field, so the form can be closed without a valid family.
    MustReturn = QApplication::focusWidget() != btCancel();
    // The edited entry's REC_ID keeps its own pending row from counting as a duplicate; a new
    // entry passes -1.
    return checkQueueFid(this, *cdsCheckFid, fidsQueue(), ui->dmeFID, stValue, fFormMode == fmEdit ? iRecId : -1);
}

void TfrAddEditChasadziriFIDebi::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    cdsPrepare->Close();
    cdsPrepare->setCommandText(fidsQueue().prepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        ui->dmeFID->setValue(fnVarToStr(cdsPrepare->FieldByName(QStringLiteral("FID"))));
        ui->edComment->setText(fnGeoToUnicode(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString()));
    }
    cdsPrepare->Close();
    ui->pnForm->setEnabled(fFormMode != fmView);
}

bool TfrAddEditChasadziriFIDebi::prSaveData()
{
    const QString fid = ui->dmeFID->value();
    // The comment is trimmed and converted to the legacy encoding before validation, so the
    // minimum length is measured on the stored form.
    const QString comment = fnUnicodeToGeo(ui->edComment->text().trimmed());
    const QueueFault fault = fnValidateFidsEntry(fid, comment);
    if (fault != QueueFault::None) {
        DialogService::showMessage(this, faultMessage(fault));
        // Any fault other than NoFid is about the comment, so focus goes to the comment field.
        if (fault == QueueFault::NoFid)
            ui->dmeFID->firstEdit()->setFocus();
        else
            ui->edComment->setFocus();
        return false;
    }
    const TSessionInfo &s = session();
    // The recId is -1 for a new entry; the region sent is the session's TOP_REGION_ID.
    prepareFidsEntryWrite(*cdsExec, fFormMode == fmEdit ? iRecId : -1, fid, comment, s.TOP_REGION_ID, s.USER_ID);
    return fnExecWrite([this] { cdsExec->Execute(); });
}

void TfrAddEditChasadziriFIDebi::prClearInput()
{
    // Only the FID is cleared, so the comment carries over to the next entry.
    ui->dmeFID->clear();
    ui->dmeFID->firstEdit()->setFocus();
}

} // namespace zvk
