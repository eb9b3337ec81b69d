/*
 * Corrects a family's bank record. PrepareData loads the record for sFID through kBankPrepareSql
 * into the amount edits and then fills the detail grid through kBankDetailSql. Every change to the
 * correction (ACCEPT), the total to withhold or the percentage runs recompute, which passes the
 * edits to computeBank and writes back the withholding, transfer and outgoing balance. prSaveData
 * checks the percentage range again, writes the editable values and both comments through
 * kBankUpdateSql, and logs the ACCEPT and total texts from load time next to the current ones.
 * m_computing keeps recompute from running again when it sets edit texts itself.
 */
#include "utAddEditBankInfo.h"

#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "Helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zvk::bank {

namespace {

// Blank or whitespace-only text is sent to the database as NULL instead of an empty string; any
// other text is sent trimmed.
QVariant textOrNull(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

TfrAddEditBankInfo::TfrAddEditBankInfo(QWidget *parent)
    : TfrAddEditDataForm(parent), cdsDetail(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    cdsDetail->setObjectName(QStringLiteral("cdsDetail"));
    m_detailModel = new DataSetModel(cdsDetail, this);
    // Fixes which fields the detail grid shows and in what order.
    m_detailModel->setColumns({{QStringLiteral("OP_DATE"), {}}, {QStringLiteral("MONEY"), {}},
                               {QStringLiteral("TRANS"), {}}, {QStringLiteral("ACCEPT"), {}},
                               {QStringLiteral("VALI"), {}}, {QStringLiteral("DAKAVEBA"), {}},
                               {QStringLiteral("SUL_DASAKAVEBELI"), {}}, {QStringLiteral("DAKAVEBA_PROC"), {}},
                               {QStringLiteral("COMMENT"), {}}, {QStringLiteral("FROM_BANK_COMMENT"), {}},
                               {QStringLiteral("FID"), {}}});

    QWidget *area = clientArea();
    ceVALI_OLD = makeAmountEdit(QStringLiteral("ceVALI_OLD"), area);
    ceMONEY = makeAmountEdit(QStringLiteral("ceMONEY"), area);
    ceACCEPT = makeAmountEdit(QStringLiteral("ceACCEPT"), area);
    ceVALI_NEW = makeAmountEdit(QStringLiteral("ceVALI_NEW"), area);
    ceDAKAVEBA = makeAmountEdit(QStringLiteral("ceDAKAVEBA"), area);
    ceDAKAVEBA_PROC = makeAmountEdit(QStringLiteral("ceDAKAVEBA_PROC"), area);
    ceSUL_DASAKAVEBELI = makeAmountEdit(QStringLiteral("ceSUL_DASAKAVEBELI"), area);
    ceTRANS = makeAmountEdit(QStringLiteral("ceTRANS"), area);
    // These edits only show loaded or derived values; the user types only in ACCEPT and the total,
    // and in the percentage once it is unlocked.
    for (QLineEdit *e : {ceVALI_OLD, ceMONEY, ceVALI_NEW, ceDAKAVEBA, ceTRANS})
        e->setReadOnly(true);
    // The percentage starts read-only; recompute unlocks it when computeBank reports it editable
    // after a change to a total. No code shown here locks it again.
    ceDAKAVEBA_PROC->setReadOnly(true);
    ceDAKAVEBA_PROC->setText(QStringLiteral("20"));
    edComment = new QLineEdit(area);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(250);
    edFROM_BANK_COMMENT = new QLineEdit(area);
    edFROM_BANK_COMMENT->setObjectName(QStringLiteral("edFROM_BANK_COMMENT"));
    edFROM_BANK_COMMENT->setMaxLength(250);
    lbFID = new QLabel(area);
    lbFID->setObjectName(QStringLiteral("lbFID"));
    lbPercentError = new QLabel(area);
    lbPercentError->setObjectName(QStringLiteral("lbPercentError"));
    lbPercentError->setStyleSheet(QStringLiteral("color: red"));
    dbgDetail = makeGrid(QStringLiteral("dbgDetail"), m_detailModel, area);

    auto *amounts = new QFormLayout;
    amounts->addRow(QStringLiteral("VALI IN : "), ceVALI_OLD);
    amounts->addRow(QStringLiteral("MONEY : "), ceMONEY);
    amounts->addRow(QStringLiteral("ACCEPT : "), ceACCEPT);
    amounts->addRow(QStringLiteral("VALI OUT : "), ceVALI_NEW);
    amounts->addRow(QStringLiteral("DAKAVEBA : "), ceDAKAVEBA);
    amounts->addRow(QStringLiteral("DAKAVEBA %: "), ceDAKAVEBA_PROC);
    amounts->addRow(QStringLiteral("SUL_DASAKAVEBELI : "), ceSUL_DASAKAVEBELI);
    amounts->addRow(QStringLiteral("TRANS : "), ceTRANS);
    amounts->addRow(QString(), lbPercentError);
    amounts->addRow(QStringLiteral("Comment: "), edComment);
    amounts->addRow(QStringLiteral("ბანკიდან მობრუნება: "), edFROM_BANK_COMMENT);
    auto *lay = new QVBoxLayout(area);
    lay->addWidget(lbFID);
    lay->addLayout(amounts);
    lay->addWidget(dbgDetail, 1);
    resize(900, 620);
    btNext()->hide();

    // The correction and total handlers pass true so they may unlock the percentage; the
    // percentage handler passes false, so editing the percentage alone never changes whether it is
    // editable.
    connect(ceACCEPT, &QLineEdit::textChanged, this, [this] { recompute(true); });
    connect(ceSUL_DASAKAVEBELI, &QLineEdit::textChanged, this, [this] { recompute(true); });
    connect(ceDAKAVEBA_PROC, &QLineEdit::textChanged, this, [this] { recompute(false); });
}

// Only the five inputs to computeBank are read; DAKAVEBA, TRANS and VALI_NEW are outputs and are
// never read back.
BankInput TfrAddEditBankInfo::input() const
{
    BankInput in;
    in.valiOld = Money::fromText(ceVALI_OLD->text());
    in.money = Money::fromText(ceMONEY->text());
    in.accept = Money::fromText(ceACCEPT->text());
    in.sul = Money::fromText(ceSUL_DASAKAVEBELI->text());
    in.proc = Money::fromText(ceDAKAVEBA_PROC->text());
    return in;
}

void TfrAddEditBankInfo::recompute(bool fromTotals)
{
    // Re-entry guard: the setText calls below fire textChanged on the percentage and total edits,
    // which would otherwise call recompute again in the middle of an update.
    if (m_computing)
        return;
    m_computing = true;
    const BankInput in = input();
    const BankResult r = computeBank(in);
    if (fromTotals && r.procEditable)
        ceDAKAVEBA_PROC->setReadOnly(false);
    // An edit is rewritten only when computeBank changed its value, so text the user is typing is
    // not reformatted on every keystroke.
    if (r.proc != in.proc)
        ceDAKAVEBA_PROC->setText(r.proc.format());
    if (r.sul != in.sul)
        ceSUL_DASAKAVEBELI->setText(r.sul.format());
    ceDAKAVEBA->setText(r.dakaveba.format());
    ceTRANS->setText(r.trans.format());
    ceVALI_NEW->setText(r.valiNew.format());
    // The red label shows the range message only while computeBank reports the percentage out of
    // range and is emptied otherwise.
    lbPercentError->setText(r.procOutOfRange ? kPercentRangeMessage : QString());
    m_computing = false;
}

void TfrAddEditBankInfo::PrepareData()
{
    setWindowTitle(QStringLiteral("Bank Info Add/Edit"));
    lbFID->setText(QStringLiteral("FID: ") + sFID);
    cdsPrepare->Close();
    cdsPrepare->setCommandText(kBankPrepareSql);
    cdsPrepare->ParamByName(QStringLiteral("FID")).setAsString(sFID);
    cdsPrepare->Open();
    if (!cdsPrepare->isEmpty()) {
        // recompute is suspended while the loaded values are set one by one, so it never runs on
        // half-filled edits. It runs once afterwards with the complete set.
        m_computing = true;
        const auto amount = [this](const char *f) {
            return Money::fromVariant(cdsPrepare->FieldByName(QString::fromLatin1(f)).value()).format();
        };
        ceMONEY->setText(amount("MON"));
        ceACCEPT->setText(amount("ACCEPT"));
        ceVALI_OLD->setText(amount("VALI_OLD"));
        ceDAKAVEBA->setText(amount("DAKAVEBA"));
        ceSUL_DASAKAVEBELI->setText(amount("SUL_DASAKAVEBELI"));
        ceDAKAVEBA_PROC->setText(amount("DAKAVEBA_PROC"));
        edComment->setText(cdsPrepare->FieldByName(QStringLiteral("COMMENT")).asString());
        edFROM_BANK_COMMENT->setText(cdsPrepare->FieldByName(QStringLiteral("FROM_BANK_COMMENT")).asString());
        m_computing = false;
    }
    cdsPrepare->Close();
    // The loaded texts are kept for the audit row. With no record found they hold whatever the
    // edits showed before loading.
    OldAccept = ceACCEPT->text();
    OldSulDasakavebeli = ceSUL_DASAKAVEBELI->text();
    // One explicit pass fills the derived edits and may unlock the percentage, because the guarded
    // loads above caused no recomputation.
    recompute(true);
    cdsDetail->Close();
    cdsDetail->setCommandText(kBankDetailSql);
    cdsDetail->ParamByName(QStringLiteral("FID")).setAsString(sFID);
    cdsDetail->Open();
}

void TfrAddEditBankInfo::showEvent(QShowEvent *event)
{
    TfrAddEditDataForm::showEvent(event);
    // Deferred so the correction edit gets the focus after the base show handling has finished.
    QTimer::singleShot(0, ceACCEPT, [this] { ceACCEPT->setFocus(); });
}

bool TfrAddEditBankInfo::prSaveData()
{
    // Only the three amounts the user can edit are parsed; the read-only ones are loaded or
    // computed.
    if (!fnAmountsValid({ceACCEPT, ceSUL_DASAKAVEBELI, ceDAKAVEBA_PROC}, this))
        return false;
    const BankInput in = input();
    // The red label only warns. This check is what stops a save while the percentage is out of
    // range.
    if (computeBank(in).procOutOfRange) {
        DialogService::warning(this, kPercentRangeMessage);
        ceDAKAVEBA_PROC->setFocus();
        return false;
    }
    return fnExecWrite([&] {
        cdsExec->Close();
        cdsExec->setCommandText(kBankUpdateSql);
        cdsExec->ParamByName(QStringLiteral("ACCEPT")).setValue(in.accept.toVariant());
        cdsExec->ParamByName(QStringLiteral("SUL_DASAKAVEBELI")).setValue(in.sul.toVariant());
        cdsExec->ParamByName(QStringLiteral("DAKAVEBA_PROC")).setValue(in.proc.toVariant());
        cdsExec->ParamByName(QStringLiteral("COMMENT")).setValue(textOrNull(edComment));
        cdsExec->ParamByName(QStringLiteral("FROM_BANK_COMMENT")).setValue(textOrNull(edFROM_BANK_COMMENT));
        cdsExec->ParamByName(QStringLiteral("FID")).setAsString(sFID);
        cdsExec->Execute();
        // The audit row is written in the same write callback, after the update has executed, and
        // compares the texts from load time with the current texts.
        prLOG(kBankAuditAction, bankAuditText(sFID, OldAccept, ceACCEPT->text(), OldSulDasakavebeli,
                                              ceSUL_DASAKAVEBELI->text()));
    });
}

} // namespace zvk::bank
