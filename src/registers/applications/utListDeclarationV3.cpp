#include "utListDeclarationV3.h"

#include "DataSetModel.h"

#include <QPushButton>

namespace zvk {

TfrListDeclarationV3::TfrListDeclarationV3(QWidget *parent)
    : TfrRegisterV3ListBase(applications::RegisterKind::Declarations, parent)
{
    setObjectName(QStringLiteral("TfrListDeclarationV3"));
    setWindowTitle(QStringLiteral("List Declaraication V3"));
    // A declaration's texts are stored in the legacy Georgian encoding: the grid (and its
    // export) shows them converted.
    for (const char *legacy : {"CITY", "REGION", "GOVERNMENT", "VILLAGE", "ADDRESS", "ADDRESS_NO", "HOME_1", "HOME_2",
                               "FO_FIRST_NAME", "FO_LAST_NAME"})
        dsListFilteredData->setLegacy(QString::fromLatin1(legacy));
}

void TfrListDeclarationV3::FormCreate()
{
    TfrListForm::FormCreate();
    stDeleteSQL = QStringLiteral("DELETE from dbo.DECLARATIONS_V3 where REC_ID=:REC_ID");
    // Without a declaration editor, add, edit and view would only refresh the list.
    btAdd()->setVisible(false);
    btEdit()->setVisible(false);
    btView()->setVisible(false);
    btDelete()->setVisible(true);
    updateStateButtons();
}

bool TfrListDeclarationV3::fnAllowDelete()
{
    return currentRowOpen();
}

bool TfrListDeclarationV3::fnAllowEdit()
{
    return false;
}

void TfrListDeclarationV3::updateStateButtons()
{
    TfrRegisterV3ListBase::updateStateButtons();
    btDelete()->setEnabled(currentRowOpen());
}

QVariant TfrListDeclarationV3::dbgListFilteredDataGetCellParams(int row, int)
{
    return authorisedColour(row);
}

} // namespace zvk
