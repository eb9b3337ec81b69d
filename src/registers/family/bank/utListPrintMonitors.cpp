/*
 * Configures the generic TfrListForm for the monitors' results. It marks the legacy address column
 * and makes all columns sortable. It shows Add for privileged users and group ids 2 or 13, and
 * allows no deletion. Editing goes through TfrAddEditMonitors, and searching through
 * prOpenFiltered filtered on P.FID and P.DISTRICT_ID.
 */
#include "utListPrintMonitors.h"

#include "MonitorsLogic.h"
#include "Session.h"
#include "utAddEditMonitors.h"

#include <QPushButton>

namespace zvk::bank {

TfrListPrintMonitors::TfrListPrintMonitors(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("მონიტორების შედეგები"));
    dsListFilteredData->setLegacy(QStringLiteral("FULL_ADDRESS"));
    dsListFilteredData->setAllSortable(true);
}

void TfrListPrintMonitors::FormCreate()
{
    TfrListForm::FormCreate();
    const TSessionInfo &s = session();
    btAdd()->setVisible(fnIsPowerUser() || s.GROUP_ID == 2 || s.GROUP_ID == 13);
    // The register has no delete statement: no row can be deleted, so no delete button.
    btDelete()->setVisible(false);
}

bool TfrListPrintMonitors::fnAssignEditor()
{
    return assignEditor<TfrAddEditMonitors>();
}

bool TfrListPrintMonitors::fnAllowDelete()
{
    // Deletion is refused for every row, in step with the hidden delete button.
    return false;
}

void TfrListPrintMonitors::ProcFind()
{
    prOpenFiltered(kMonitorListSelect, QStringLiteral("P.FID"), QStringLiteral("P.DISTRICT_ID"));
}

} // namespace zvk::bank
