/*
 * Sets up the read-only applications V3 archive. It hides add, edit and delete, refuses edit and
 * delete, keeps both disabled whatever row is current, and opens TfrAddEditApplicationV3Arc as the
 * editor. Rows with a nonzero STATE get a light red background.
 */
#include "utListApplicationV3Arc.h"

#include "utAddEditApplicationV3Arc.h"

#include <QColor>
#include <QPushButton>

namespace zvk {

TfrListApplicationV3Arc::TfrListApplicationV3Arc(QWidget *parent)
    : TfrRegisterV3ListBase(applications::RegisterKind::ApplicationsArchive, parent)
{
    setObjectName(QStringLiteral("TfrListApplicationV3Arc"));
    setWindowTitle(QStringLiteral("List Application V3 არქივი"));
}

void TfrListApplicationV3Arc::FormCreate()
{
    TfrListForm::FormCreate();
    btAdd()->setVisible(false);
    btEdit()->setVisible(false);
    btDelete()->setVisible(false);
}

bool TfrListApplicationV3Arc::fnAssignEditor()
{
    return assignEditor<TfrAddEditApplicationV3Arc>();
}

bool TfrListApplicationV3Arc::fnAllowDelete()
{
    return false;
}

bool TfrListApplicationV3Arc::fnAllowEdit()
{
    return false;
}

void TfrListApplicationV3Arc::updateStateButtons()
{
    // the base's rule: nothing to edit or delete here
    btEdit()->setEnabled(false);
    btDelete()->setEnabled(false);
}

QVariant TfrListApplicationV3Arc::dbgListFilteredDataGetCellParams(int row, int)
{
    // Any nonzero STATE, negative or positive, is coloured. A value that converts to 0, including
    // an empty or non-numeric one, returns an empty QVariant and keeps the grid's default colour.
    if (rowValue(row, QStringLiteral("STATE")).toLongLong() != 0)
        return QColor(240, 128, 128);
    return QVariant();
}

} // namespace zvk
