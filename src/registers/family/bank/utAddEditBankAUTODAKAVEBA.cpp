/*
 * Edits a family's automatic withholding. PrepareData loads the current row for sFID through
 * kAutoDakavebaSql into the remaining-total, percentage and comment edits. prSaveData checks the
 * two amounts, first for parsing and then through autoDakavebaError, and writes them through
 * kAutoDakavebaSaveSql with the session's user ID. sFID must be set before PrepareData runs,
 * because both the label and the query use it.
 */
#include "utAddEditBankAUTODAKAVEBA.h"

#include "BankInfoLogic.h"
#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "Money.h"
#include "NewBankInfoLogic.h"
#include "Session.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace zvk::bank {

TfrAddEditBankAUTODAKAVEBA::TfrAddEditBankAUTODAKAVEBA(QWidget *parent) : TfrAddEditDataForm(parent)
{
    QWidget *area = clientArea();
    lbFID = new QLabel(area);
    lbFID->setObjectName(QStringLiteral("lbFID"));
    edComment = new QLineEdit(area);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(250);
    ceSUL_DASAKAVEBELI = makeAmountEdit(QStringLiteral("ceSUL_DASAKAVEBELI"), area);
    ceDAKAVEBA_PROC = makeAmountEdit(QStringLiteral("ceDAKAVEBA_PROC"), area);
    // Default percentage for a family that has no withholding row; PrepareData overwrites it only
    // when a row is found.
    ceDAKAVEBA_PROC->setText(QStringLiteral("20"));
    auto *form = new QFormLayout(area);
    form->addRow(QStringLiteral("FID : "), lbFID);
    form->addRow(QStringLiteral("SUL_DASAKAVEBELI : "), ceSUL_DASAKAVEBELI);
    form->addRow(QStringLiteral("DAKAVEBA %: "), ceDAKAVEBA_PROC);
    form->addRow(QStringLiteral("Comment: "), edComment);
    resize(460, 200);
    btNext()->hide();
}

void TfrAddEditBankAUTODAKAVEBA::PrepareData()
{
    setWindowTitle(QStringLiteral("Bank AutoDAKAVEBA Add/Edit"));
    lbFID->setText(sFID);
    // The shared dataset is closed before its command text changes and closed again once the
    // fields are copied, so it is left closed.
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kAutoDakavebaSql);
    cdsPrepare->ParamByName(QStringLiteral("FID")).setAsString(sFID);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        edComment->setText(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString());
        // The total edit is loaded from the remaining amount (DARCHENILI), so a save writes back
        // what remains rather than the first total.
        ceSUL_DASAKAVEBELI->setText(Money::fromVariant(cdsPrepare->FieldByName(QStringLiteral("DARCHENILI")).value()).format());
        ceDAKAVEBA_PROC->setText(Money::fromVariant(cdsPrepare->FieldByName(QStringLiteral("DAKAVEBA_PROC")).value()).format());
    }
    cdsPrepare->Close();
}

void TfrAddEditBankAUTODAKAVEBA::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // Deferred to the next event-loop pass so the focus is set after the base show handling has
    // finished; using the edit as receiver ties the call to the edit's lifetime.
    QTimer::singleShot(0, ceDAKAVEBA_PROC, [this] { ceDAKAVEBA_PROC->setFocus(); });
}

bool TfrAddEditBankAUTODAKAVEBA::prSaveData()
{
    // Both edits must parse as amounts before the withholding rules are checked.
    if (!fnAmountsValid({ceSUL_DASAKAVEBELI, ceDAKAVEBA_PROC}, this))
        return false;
    const Money total = Money::fromText(ceSUL_DASAKAVEBELI->text());
    const Money percent = Money::fromText(ceDAKAVEBA_PROC->text());
    const QString error = autoDakavebaError(total, percent);
    if (!error.isEmpty()) {
        DialogService::warning(this, error);
        (error == kNegativeTotalMessage ? ceSUL_DASAKAVEBELI : ceDAKAVEBA_PROC)->setFocus();
        return false;
    }
    // The save result is whatever fnExecWrite reports for the write; the comment is trimmed before
    // it is sent.
    return fnExecWrite([&] {
        cdsExec->Close();
        cdsExec->setCommandText(kAutoDakavebaSaveSql);
        cdsExec->ParamByName(QStringLiteral("USER_ID")).setAsInteger(session().USER_ID);
        cdsExec->ParamByName(QStringLiteral("FID")).setAsString(sFID);
        cdsExec->ParamByName(QStringLiteral("SUL_DASAKAVEBELI")).setValue(total.toVariant());
        cdsExec->ParamByName(QStringLiteral("DAKAVEBA_PROC")).setValue(percent.toVariant());
        cdsExec->ParamByName(QStringLiteral("COMMENT")).setAsString(edComment->text().trimmed());
        cdsExec->Execute();
    });
}

} // namespace zvk::bank
