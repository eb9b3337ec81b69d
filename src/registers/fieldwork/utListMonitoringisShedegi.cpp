/*
 * Implements one list window for three field-form registers, selected by a FieldFormKind. The spec
 * from fieldFormSpec supplies the object name, caption, list and delete statements, whether add is
 * offered and the delete rule. When the spec has an authorise statement, it also gets a
 * TListAuthorise helper. The default constructor uses the monitoring kind. FormCreate must set the
 * delete statement before refreshing the row buttons. ProcFind filters the spec's select by V.FID
 * and V.REGION_ID, and row colours come from the authorise helper when one exists.
 */
#include "utListMonitoringisShedegi.h"

#include "ListAuthorise.h"
#include "Session.h"
#include "utAddEditSocialAgentCerilobitiAqti.h"
#include "utAddEditVisitForm.h"

#include <QPushButton>

namespace zvk {

using namespace fieldwork;

TfrListMonitoringisShedegi::TfrListMonitoringisShedegi(QWidget *parent)
    : TfrListMonitoringisShedegi(FieldFormKind::Monitoring, parent)
{
}

TfrListMonitoringisShedegi::TfrListMonitoringisShedegi(FieldFormKind kind, QWidget *parent)
    : TfrListForm(parent), m_spec(fieldFormSpec(kind))
{
    setObjectName(m_spec.listObjectName);
    setWindowTitle(m_spec.listCaption);
    // The operator's full name comes from USERS, in the legacy encoding.
    dsListFilteredData->setLegacy(QStringLiteral("USER_FULL_NAME"));
    // Without an authorise statement no helper is created, so btAutorize returns null and
    // btAutorizeClick and the row colouring do nothing.
    if (!m_spec.authoriseSQL.isEmpty())
        m_authorise = new TListAuthorise(this, m_spec.authoriseSQL, QStringLiteral("STATE"));
}

void TfrListMonitoringisShedegi::FormCreate()
{
    TfrListForm::FormCreate();
    stDeleteSQL = m_spec.deleteSQL();
    btAdd()->setVisible(m_spec.offersAdd);
    // The row buttons follow the delete statement set just now.
    cdsListFilteredDataAfterScroll();
}

QPushButton *TfrListMonitoringisShedegi::btAutorize() const
{
    return m_authorise ? m_authorise->btAutorize() : nullptr;
}

void TfrListMonitoringisShedegi::btAutorizeClick()
{
    if (m_authorise)
        m_authorise->btAutorizeClick();
}

void TfrListMonitoringisShedegi::ProcFind()
{
    TfrListForm::ProcFind();
    prOpenFiltered(m_spec.listSelect(), QStringLiteral("V.FID"), QStringLiteral("V.REGION_ID"));
}

bool TfrListMonitoringisShedegi::fnAssignEditor()
{
    switch (m_spec.kind) {
    case FieldFormKind::Monitoring: return assignEditor<TfrAddEditMonitoringisShedegi>();
    case FieldFormKind::WrittenAct: return assignEditor<TfrAddEditSocialAgentCerilobitiAqti>();
    case FieldFormKind::VisitForm: return assignEditor<TfrAddEditVisitForm>();
    }
    // This is reached only for a kind the switch does not list; no editor is assigned.
    return false;
}

bool TfrListMonitoringisShedegi::fnAllowDelete()
{
    // Kinds whose delete needs power ask fnIsPowerUser, and the others allow deletes to the
    // supervisor group.
    return m_spec.deleteNeedsPower ? fnIsPowerUser() : session().SupervisorGroup;
}

QVariant TfrListMonitoringisShedegi::dbgListFilteredDataGetCellParams(int row, int)
{
    return m_authorise ? m_authorise->rowColour(row) : QVariant();
}

} // namespace zvk
