/*
 * Shared base of the V3 registers. The constructor adds the private-number filter and, except in
 * the archive, a TListAuthorise command. ProcFind turns the current filter into a RegisterQuery
 * and binds its parameters. After every open or scroll, the edit and delete buttons follow the
 * current row's REC_STATE: only rows at 0 are editable or deletable, and a delete rechecks that
 * state in the database first.
 */
#include "RegisterV3ListBase.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "ListAuthorise.h"
#include "Session.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zvk {

using namespace applications;

TfrRegisterV3ListBase::TfrRegisterV3ListBase(RegisterKind kind, QWidget *parent)
    : TfrListForm(parent), m_kind(kind)
{
    m_label5 = new QLabel(fnGeoToUnicode(QStringLiteral("ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ:")), this);
    m_label5->setObjectName(QStringLiteral("Label5"));
    m_edPID = new QLineEdit(this);
    m_edPID->setObjectName(QStringLiteral("edPID"));
    // The mask allows eleven digits, the same length as setMaxLength.
    m_edPID->setInputMask(inputMaskFromEditMask(QStringLiteral("99999999999;0;0")));
    m_edPID->setMaxLength(11);
    m_edPID->setMinimumWidth(110);
    // The label and edit are placed only if the base form has a layout with this name; otherwise
    // they stay unplaced children.
    if (auto *ly = findChild<QHBoxLayout *>(QStringLiteral("lyFilterExtra"))) {
        ly->addWidget(m_label5);
        ly->addWidget(m_edPID);
    }
    if (kind != RegisterKind::ApplicationsArchive) {
        // The toggle: an open row (0) becomes authorised (100), an authorised one open again.
        m_authorise = new TListAuthorise(this,
            kind == RegisterKind::Declarations
                ? QStringLiteral("UPDATE dbo.DECLARATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:REC_ID")
                : QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:REC_ID"),
            QStringLiteral("REC_STATE"));
    }
    dbgListFilteredData()->setFocus();
}

RegisterFilter TfrRegisterV3ListBase::currentFilter() const
{
    RegisterFilter f;
    f.fidText = TDoubleMaskEdit::editText(edFID1()).trimmed();
    f.pidText = TDoubleMaskEdit::editText(m_edPID).trimmed();
    f.checkedIn = stCheckedIN;
    f.dateFrom = dtpDateFrom()->date();
    f.dateTo = dtpDateTo()->date();
    return f;
}

void TfrRegisterV3ListBase::ProcFind()
{
    // The base search runs first, then the result set is replaced with the V3 statement.
    TfrListForm::ProcFind();
    const RegisterQuery q = buildRegisterQuery(m_kind, currentFilter(), QDate::currentDate());
    WaitIndicator wait;
    cdsListFilteredData->Close();
    cdsListFilteredData->setCommandText(q.sql);
    // Date parameters are bound as dates; every other type is bound as a string.
    for (const Param &p : q.params) {
        if (p.type == ValueType::Date)
            cdsListFilteredData->ParamByName(p.name).setAsDate(p.value.toDate());
        else
            cdsListFilteredData->ParamByName(p.name).setAsString(p.value.toString());
    }
    cdsListFilteredData->Open();
}

bool TfrRegisterV3ListBase::fnStillDeletable(int recId)
{
    // The archive has no authorisation, so nothing can have changed a row's deletability.
    if (m_kind == RegisterKind::ApplicationsArchive)
        return true;
    return fnRecheckRow(m_kind == RegisterKind::Declarations ? QStringLiteral("DECLARATIONS_V3") : QStringLiteral("APPLICATIONS_V3"),
                        recId, QStringLiteral("REC_STATE"), [](const QVariant &v) { return fnVarToInt(v) == 0; },
                        authorisedMeanwhileMessage());
}

const QString &TfrRegisterV3ListBase::authorisedMeanwhileMessage()
{
    // A function-local static, so the returned reference stays valid for the life of the program.
    static const QString text = QStringLiteral("ჩანაწერი ავტორიზებულია სხვა მომხმარებლის მიერ და მისი წაშლა აღარ შეიძლება!");
    return text;
}

void TfrRegisterV3ListBase::applyAddRule()
{
    const TSessionInfo &s = session();
    // A user whose REGION_ID is 0 can add only when USER_ID is 91.
    btAdd()->setEnabled(s.REGION_ID != 0 || s.USER_ID == 91);
}

bool TfrRegisterV3ListBase::currentRowOpen() const
{
    return cdsListFilteredData->currentRow() >= 0
           && currentValue(QStringLiteral("REC_STATE")).toLongLong() == 0;
}

void TfrRegisterV3ListBase::updateStateButtons()
{
    // With no open result or no current row, both buttons are disabled.
    const bool row = cdsListFilteredData->isActive() && cdsListFilteredData->currentRow() >= 0;
    btEdit()->setEnabled(row && currentRowOpen());
    // Delete mirrors edit, so both need an open row.
    btDelete()->setEnabled(btEdit()->isEnabled());
}

void TfrRegisterV3ListBase::cdsListFilteredDataAfterOpen()
{
    TfrListForm::cdsListFilteredDataAfterOpen();
    updateStateButtons();
}

void TfrRegisterV3ListBase::cdsListFilteredDataAfterScroll()
{
    TfrListForm::cdsListFilteredDataAfterScroll();
    updateStateButtons();
}

QPushButton *TfrRegisterV3ListBase::btAutorize() const
{
    // The archive has no authorise command, so this returns null there, and btAutorizeClick does
    // nothing.
    return m_authorise ? m_authorise->btAutorize() : nullptr;
}

void TfrRegisterV3ListBase::btAutorizeClick()
{
    if (m_authorise)
        m_authorise->btAutorizeClick();
}

QVariant TfrRegisterV3ListBase::authorisedColour(int row) const
{
    return m_authorise ? m_authorise->rowColour(row) : QVariant();
}

} // namespace zvk
