/*
 * Shows control FIDs read-only. The constructor makes every column sortable and FormCreate
 * restricts the buttons. ProcFind reloads the data set, optionally filtered by a typed FID, and
 * each row is coloured from its STATE and STATUS.
 */
#include "utVurtControlFID.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "MonitorsLogic.h"
#include "Session.h"

#include <QPushButton>

namespace zvk::bank {

TfrListVurtControlFID::TfrListVurtControlFID(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("List Vurt Control FID"));
    dsListFilteredData->setAllSortable(true);
}

void TfrListVurtControlFID::FormCreate()
{
    TfrListForm::FormCreate();
    // Only power users see Delete. Add, Edit and View stay disabled for everyone.
    btDelete()->setVisible(fnIsPowerUser());
    for (QPushButton *b : {btAdd(), btEdit(), btView()})
        b->setEnabled(false);
}

bool TfrListVurtControlFID::fnAssignEditor()
{
    return false;
}

bool TfrListVurtControlFID::fnAllowDelete()
{
    return false;
}

void TfrListVurtControlFID::ProcFind()
{
    // Neither the dates nor the areas limit this list; only a typed FID does.
    const QString fid = fidFilter();
    WaitIndicator wait;
    cdsListFilteredData->Close();
    // The statement contains :FID only when a FID was typed, so the parameter is filled only in
    // that case. Closing first lets the new command text take effect on Open.
    cdsListFilteredData->setCommandText(controlFidsSql(!fid.isEmpty()));
    if (!fid.isEmpty())
        cdsListFilteredData->ParamByName(QStringLiteral("FID")).setAsString(fid);
    cdsListFilteredData->Open();
}

QVariant TfrListVurtControlFID::dbgListFilteredDataGetCellParams(int row, int)
{
    const QColor c = controlFidColor(rowValue(row, QStringLiteral("STATE")), rowValue(row, QStringLiteral("STATUS")));
    // An invalid colour yields an empty variant, so the grid keeps its default colours for that
    // row.
    return c.isValid() ? QVariant(c) : QVariant();
}

} // namespace zvk::bank
