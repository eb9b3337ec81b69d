/*
 * Lists change-of-receiver requests. It searches with the shared filtered query on P.FID and the
 * writer's U.REGION_ID, opens TfrAddEditChangeReciver as its editor, and runs without a delete
 * statement.
 */
#include "utListChangeReciver.h"

#include "ChangeReciverLogic.h"
#include "Session.h"
#include "utAddEditChangeReciver.h"

#include <QPushButton>

namespace zvk {

using namespace allowances;

TfrListChangeReciver::TfrListChangeReciver(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("Change Reciver List"));
    stDeleteSQL.clear();
}

void TfrListChangeReciver::FormCreate()
{
    TfrListForm::FormCreate();
    // No delete statement: the button would have nothing to run.
    btDelete()->hide();
}

bool TfrListChangeReciver::fnAssignEditor()
{
    return assignEditor<TfrAddEditChangeReciver>();
}

bool TfrListChangeReciver::fnAllowDelete()
{
    // Only power users pass this check, although FormCreate hides the delete button.
    return fnIsPowerUser();
}

void TfrListChangeReciver::ProcFind()
{
    prOpenFiltered(changeReciverListSelect(), QStringLiteral("P.FID"), QStringLiteral("U.REGION_ID"));
}

} // namespace zvk
