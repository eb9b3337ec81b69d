/*
 * Lists the disables register. The constructor fixes the delete statement and the grid's columns,
 * ProcFind reads rows through the shared filtered search, and the remaining overrides set colour,
 * deletability and hidden columns from each row's STATE. A row may be deleted only while its STATE
 * is 0. That is checked when the button is pressed and again against the database just before the
 * delete runs.
 */
#include "utDisablesListForm.h"

#include "DisablesLogic.h"
#include "Helpers.h"
#include "utDisablesAddEditDataForm.h"

#include <QColor>
#include <QTableView>

namespace zvk {

using namespace allowances;

TfrDisablesListForm::TfrDisablesListForm(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("Disables"));
    stDeleteSQL = kDisablesDeleteSQL;
    dsListFilteredData->setColumns({
        {QStringLiteral("FID"), QStringLiteral("FID")},
        {QStringLiteral("FORM_NAME"), QStringLiteral("×ÏÒÌÉÓ ÓÀáÄËÉ"), true},
        {QStringLiteral("OP_DATE"), QStringLiteral("ÈÀÒÉÙÉ")},
        {QStringLiteral("ACCR_DATE"), QStringLiteral("ÃÀÍÉÛÅÍ.ÈÀÒÉÙÉ")},
        {QStringLiteral("MIZEZI_5"), QStringLiteral("ÌÉÆÄÆÉ 1")},
        {QStringLiteral("MIZEZI_6"), QStringLiteral("ÌÉÆÄÆÉ 2")},
        {QStringLiteral("MIZEZI_7"), QStringLiteral("ÌÉÆÄÆÉ 3")},
        {QStringLiteral("MIZEZI_8"), QStringLiteral("ÌÉÆÄÆÉ 4")},
        {QStringLiteral("COMMENT"), QStringLiteral("ÊÏÌÄÍÔÀÒÉ"), true},
        {QStringLiteral("USER_NAME"), QStringLiteral("ÏÐÄÒÀÔÏÒÉ")},
        {QStringLiteral("OWNER"), QStringLiteral("Ì×ËÏÁÄËÉ")},
        {QStringLiteral("REC_DATE"), QStringLiteral("ÛÄÚÅÀÍÉÓ ÈÀÒÉÙÉ")},
        {QStringLiteral("STATE"), QStringLiteral("STATE")},
        {QStringLiteral("REC_ID"), QStringLiteral("REC_ID")},
        {QStringLiteral("FORM"), QStringLiteral("FORM")},
    });
    dsListFilteredData->setAllSortable(true);
}

void TfrDisablesListForm::FormActivate()
{
    TfrListForm::FormActivate();
    // Set again after the base activation, so the disables delete statement is in place whenever
    // the form becomes active.
    stDeleteSQL = kDisablesDeleteSQL;
}

bool TfrDisablesListForm::fnAssignEditor()
{
    return assignEditor<TfrDisablesAddEditDataForm>();
}

bool TfrDisablesListForm::fnAllowDelete()
{
    return fnVarToInt(currentValue(QStringLiteral("STATE"))) == 0;
}

bool TfrDisablesListForm::fnStillDeletable(int recId)
{
    // Re-reads the row's STATE from dbo.SOCIALS_PRN_WITHOUT_PRC; if it is no longer 0, the delete
    // is refused with the changed-meanwhile message.
    return fnRecheckRow(QStringLiteral("dbo.SOCIALS_PRN_WITHOUT_PRC"), recId, QStringLiteral("STATE"),
                        [](const QVariant &v) { return fnVarToInt(v) == 0; }, changedMeanwhileMessage());
}

void TfrDisablesListForm::ProcFind()
{
    // The FID filter is matched on P.FID and the region filter on the writer's U.REGION_ID.
    prOpenFiltered(disablesListSelect(), QStringLiteral("P.FID"), QStringLiteral("U.REGION_ID"));
}

QVariant TfrDisablesListForm::dbgListFilteredDataGetCellParams(int row, int)
{
    // Any non-zero STATE paints the row grey; an empty QVariant keeps the default colour.
    if (rowValue(row, QStringLiteral("STATE")).toLongLong() != 0)
        return QColor(128, 128, 128);
    return QVariant();
}

void TfrDisablesListForm::cdsListFilteredDataAfterOpen()
{
    TfrListForm::cdsListFilteredDataAfterOpen();
    for (const char *hidden : {"REC_ID", "FORM"}) {
        // columnOf gives -1 when the result lacks the column, and that case is skipped.
        const int c = dsListFilteredData->columnOf(QString::fromLatin1(hidden));
        if (c >= 0)
            dbgListFilteredData()->setColumnHidden(c, true);
    }
}

} // namespace zvk
