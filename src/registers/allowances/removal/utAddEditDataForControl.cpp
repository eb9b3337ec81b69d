/*
 * Shows one row of DATA_FOR_CONTROL_FIDS in read-only fields and lets the user confirm it. OK is
 * enabled only while cbIsOk is checked. prSaveData runs kControlReviewSQL through cdsExec. That
 * statement changes only a row whose STATE is still null, so a count of zero means the row had
 * already been reviewed.
 */
#include "utAddEditDataForControl.h"
#include "ui_utAddEditDataForControl.h"

#include "ClientDataSet.h"
#include "DialogService.h"
#include "Helpers.h"
#include "RemovalLogic.h"
#include "Session.h"

#include <QCheckBox>

namespace zvk {

using namespace removal;

TfrAddEditDataForControl::TfrAddEditDataForControl(QWidget *parent)
    : TfrAddEditDataForm(parent), ui(new Ui::TfrAddEditDataForControl)
{
    ui->setupUi(clientArea());
    resize(600, 460);
    // toggled is emitted for programmatic setChecked too, but only when the state actually
    // changes; this is why PrepareData also calls cbIsOkClick itself.
    connect(ui->cbIsOk, &QCheckBox::toggled, this, [this] { cbIsOkClick(); });
}

TfrAddEditDataForControl::~TfrAddEditDataForControl() = default;

QCheckBox *TfrAddEditDataForControl::cbIsOk() const { return ui->cbIsOk; }
QLineEdit *TfrAddEditDataForControl::edFID() const { return ui->edFID; }
QLineEdit *TfrAddEditDataForControl::edMisamarTi() const { return ui->edMisamarTi; }
QLineEdit *TfrAddEditDataForControl::edWevr() const { return ui->edWevr; }
QLineEdit *TfrAddEditDataForControl::edKiTxvis() const { return ui->edKiTxvis; }
QLineEdit *TfrAddEditDataForControl::edPunqtis() const { return ui->edPunqtis; }
QLineEdit *TfrAddEditDataForControl::edMniSvneloba() const { return ui->edMniSvneloba; }
QPlainTextEdit *TfrAddEditDataForControl::mmComment() const { return ui->mmComment; }

void TfrAddEditDataForControl::cbIsOkClick()
{
    btOk()->setEnabled(ui->cbIsOk->isChecked());
}

void TfrAddEditDataForControl::PrepareData()
{
    TfrAddEditDataForm::PrepareData();
    // OK stays disabled until a loaded confirmation or the user's check enables it; if the row is
    // not found, it stays off.
    btOk()->setEnabled(false);
    // In view mode the checkbox is disabled, so OK can only reflect the stored confirmation.
    ui->cbIsOk->setEnabled(fFormMode != fmView);
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kControlPrepareSQL);
    cdsPrepare->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        // The field names match the imported source columns, including their spaces and # signs;
        // every value is shown as text.
        auto text = [this](const char *field) { return valueToText(cdsPrepare->FieldByName(QString::fromUtf8(field)).value()); };
        ui->edFID->setText(text("FID"));
        ui->edMisamarTi->setText(text("misamarTi"));
        ui->edWevr->setText(text("wevr#"));
        ui->edKiTxvis->setText(text("kiTxvis #"));
        ui->edPunqtis->setText(text("punqtis #"));
        ui->edMniSvneloba->setText(text("mniSvneloba"));
        ui->mmComment->setPlainText(text("COMMENT"));
        // The row counts as confirmed only when the confirmation column holds 1.
        ui->cbIsOk->setChecked(cdsPrepare->FieldByName(kConfirmColumn).asInteger() == 1);
        cbIsOkClick();
    }
    cdsPrepare->Close();
}

bool TfrAddEditDataForControl::prSaveData()
{
    // Without the confirmation nothing is written, and the save is reported as not done.
    if (!ui->cbIsOk->isChecked())
        return false;
    qint64 changed = -1;
    const bool ok = fnExecWrite([this, &changed] {
        cdsExec->Close();
        cdsExec->setCommandText(kControlReviewSQL);
        cdsExec->ParamByName(QStringLiteral("OWNER")).setAsInteger(session().USER_ID);
        cdsExec->ParamByName(QStringLiteral("CONFIRMED")).setAsInteger(ui->cbIsOk->isChecked() ? 1 : 0);
        cdsExec->ParamByName(QStringLiteral("REC_ID")).setAsInteger(iRecId);
        // changed holds the count that Execute returns; it stays -1 if the write throws before
        // assigning it.
        changed = cdsExec->Execute();
    });
    // The update affected no row because STATE was no longer null, so the user is told and the
    // save counts as failed.
    if (ok && changed == 0) {
        // Someone reviewed the row meanwhile: a row is reviewed once.
        DialogService::information(this, msg::AlreadyReviewed);
        return false;
    }
    return ok;
}

} // namespace zvk
