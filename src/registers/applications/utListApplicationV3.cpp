/*
 * Sets up the applications V3 register. It binds the delete statement to REC_ID, shows edit and
 * delete, and opens TfrAddEditApplicationV3 as the editor. Edit and delete follow currentRowOpen()
 * for the current row, and rows are coloured by authorisedColour.
 */
#include "utListApplicationV3.h"

#include "utAddEditApplicationV3.h"

#include <QPushButton>

namespace zvk {

TfrListApplicationV3::TfrListApplicationV3(QWidget *parent)
    : TfrRegisterV3ListBase(applications::RegisterKind::Applications, parent)
{
    setObjectName(QStringLiteral("TfrListApplicationV3"));
    setWindowTitle(QStringLiteral("List Application V3"));
}

void TfrListApplicationV3::FormCreate()
{
    TfrListForm::FormCreate();
    stDeleteSQL = QStringLiteral("DELETE from dbo.APPLICATIONS_V3 where REC_ID=:REC_ID");
    btEdit()->setVisible(true);
    btDelete()->setVisible(true);
    // The add rule runs before the button states are refreshed. FormActivate applies it again on
    // every activation.
    applyAddRule();
    updateStateButtons();
}

void TfrListApplicationV3::FormActivate()
{
    TfrListForm::FormActivate();
    applyAddRule();
}

bool TfrListApplicationV3::fnAssignEditor()
{
    return assignEditor<TfrAddEditApplicationV3>();
}

bool TfrListApplicationV3::fnAllowDelete()
{
    return currentRowOpen();
}

bool TfrListApplicationV3::fnAllowEdit()
{
    return currentRowOpen();
}

QVariant TfrListApplicationV3::dbgListFilteredDataGetCellParams(int row, int)
{
    return authorisedColour(row);
}

} // namespace zvk
