/*
 * Adds a correction row to a family's benefit rows. PrepareData fills the benefit-type and person
 * combos, limits the operation date to the range from opDateMinimum to opDateMaximum, and opens
 * the correction sums (cdsPrepare, upper grid) and the correction rows (cdsDetail, lower grid) for
 * sFID. prSaveData requires a type, a person, a non-blank comment and an amount that parses. It
 * then inserts through kCorrectionInsertSql with SOURCE set to CORRECT, the first day of the
 * chosen month as OP_DATE, and the session's user ID.
 */
#include "utAddEditNewBankInfo.h"

#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "Helpers.h"
#include "NewBankInfoLogic.h"
#include "Session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace zvk::bank {

TfrAddEditNewBankInfo::TfrAddEditNewBankInfo(QWidget *parent)
    : TfrAddEditDataForm(parent), cdsDetail(new ClientDataSet(QStringLiteral("dspPrepareData"), this))
{
    cdsDetail->setObjectName(QStringLiteral("cdsDetail"));
    // The upper grid is bound to the base form's cdsPrepare, so the sums query in PrepareData
    // fills it directly.
    m_prepareModel = new DataSetModel(cdsPrepare, this);
    m_detailModel = new DataSetModel(cdsDetail, this);
    QWidget *area = clientArea();
    cbBenefitType = new QComboBox(area);
    cbBenefitType->setObjectName(QStringLiteral("cbBenefitType"));
    cbPerson = new QComboBox(area);
    cbPerson->setObjectName(QStringLiteral("cbPerson"));
    edOpDate = new QDateEdit(area);
    edOpDate->setObjectName(QStringLiteral("edOpDate"));
    edOpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edOpDate->setCalendarPopup(true);
    ceCorrect = makeAmountEdit(QStringLiteral("ceCorrect"), area);
    edComment = new QLineEdit(area);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(250);
    dbgPrepare = makeGrid(QStringLiteral("dbgPrepare"), m_prepareModel, area);
    // Capped so the short sums grid leaves the stretch to the rows grid below.
    dbgPrepare->setMaximumHeight(120);
    dbgDetail = makeGrid(QStringLiteral("dbgDetail"), m_detailModel, area);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ტიპი : "), cbBenefitType);
    form->addRow(QStringLiteral("პერსონა : "), cbPerson);
    form->addRow(QStringLiteral("თარიღი : "), edOpDate);
    form->addRow(QStringLiteral("კორექტირება : "), ceCorrect);
    form->addRow(QStringLiteral("Comment: "), edComment);
    auto *lay = new QVBoxLayout(area);
    lay->addLayout(form);
    lay->addWidget(dbgPrepare);
    lay->addWidget(dbgDetail, 1);
    resize(860, 600);
    btNext()->hide();
}

void TfrAddEditNewBankInfo::PrepareData()
{
    setWindowTitle(QStringLiteral("NewBankInfo"));
    prFillComboFromSQL(cbBenefitType, kBenefitTypesSql, QStringLiteral("ID"), QStringLiteral("NAME"), false);
    // Person items come from the members of family sFID. Their text carries the PID that
    // pidOfPersonItem takes out on save.
    prFillComboFromSQL(cbPerson, kFamilyPersonsSql, {makeParam(QStringLiteral("FID"), sFID)}, QStringLiteral("ITEM_NO"),
                       QStringLiteral("NAME"), true);
    const QDate today = QDate::currentDate();
    // The range starts on 1 January of the year that falls 300 days back. In March, for example,
    // that reaches into the previous year, so the range opens on 1 January of the previous year.
    edOpDate->setDateRange(opDateMinimum(today), opDateMaximum(today));
    // Starts on the latest allowed date, the first day of the current month.
    edOpDate->setDate(opDateMaximum(today));

    cdsPrepare->Close();
    cdsPrepare->setCommandText(kCorrectionSumsSql);
    cdsPrepare->ParamByName(QStringLiteral("FID")).setAsString(sFID);
    cdsPrepare->Open();
    cdsDetail->Close();
    cdsDetail->setCommandText(kCorrectionRowsSql);
    cdsDetail->ParamByName(QStringLiteral("FID")).setAsString(sFID);
    cdsDetail->Open();
}

bool TfrAddEditNewBankInfo::prSaveData()
{
    // currentIndex is -1 only when nothing is selected or the combo is empty.
    if (cbBenefitType->currentIndex() < 0) {
        DialogService::information(this, QStringLiteral("აირჩიეთ კორექტირების ტიპი!"));
        cbBenefitType->setFocus();
        return false;
    }
    if (cbPerson->currentIndex() < 0) {
        DialogService::information(this, QStringLiteral("აირჩიეთ პერსონა!"));
        cbPerson->setFocus();
        return false;
    }
    if (edComment->text().trimmed().isEmpty()) {
        DialogService::information(this, QStringLiteral("შეიყვანეთ კომენტარი!"));
        edComment->setFocus();
        return false;
    }
    bool ok = false;
    // Only text that Money::fromText accepts gets through. Zero and negative amounts are not
    // rejected here.
    const Money amount = Money::fromText(ceCorrect->text(), &ok);
    if (!ok) {
        DialogService::information(this, QStringLiteral("შეიყვანეთ კორექტირების თანხა!"));
        ceCorrect->setFocus();
        return false;
    }
    // The " *** " item gives an empty PID, which is stored as NULL.
    const QString pid = pidOfPersonItem(cbPerson->currentText());
    return fnExecWrite([&] {
        cdsExec->Close();
        cdsExec->setCommandText(kCorrectionInsertSql);
        cdsExec->ParamByName(QStringLiteral("FID")).setAsString(sFID);
        // Any chosen day is stored as the first day of its month; the 17th, for example, is stored
        // as the 1st.
        cdsExec->ParamByName(QStringLiteral("OP_DATE")).setAsDate(opDateStored(edOpDate->date()));
        if (pid.isEmpty())
            cdsExec->ParamByName(QStringLiteral("PID")).setNull();
        else
            cdsExec->ParamByName(QStringLiteral("PID")).setAsString(pid);
        cdsExec->ParamByName(QStringLiteral("SOURCE")).setAsString(QStringLiteral("CORRECT"));
        // The benefit type is sent as the combo's displayed name, not as the ID it was filled
        // with.
        cdsExec->ParamByName(QStringLiteral("BENEFIT_TYPE")).setAsString(cbBenefitType->currentText());
        cdsExec->ParamByName(QStringLiteral("BEN_MONEY")).setValue(amount.toVariant());
        cdsExec->ParamByName(QStringLiteral("COMMENT")).setAsString(edComment->text().trimmed());
        // DEC_REC_ID is always NULL for rows added through this form.
        cdsExec->ParamByName(QStringLiteral("DEC_REC_ID")).setNull();
        cdsExec->ParamByName(QStringLiteral("USER_ID")).setAsInteger(session().USER_ID);
        cdsExec->Execute();
    });
}

} // namespace zvk::bank
