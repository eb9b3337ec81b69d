/*
 * The list of delete requests. The constructor defines the columns and the delete SQL, and adds
 * the "Not Deleted!" check box when the base form has a lyFilterExtra layout. ProcFind builds the
 * select from that box. A row's NEW status decides both whether it may be deleted and its colour,
 * and fnStillDeletable re-reads that status before deleting.
 */
#include "utDeletesListForm.h"

#include "DeletesLogic.h"
#include "Helpers.h"
#include "utDeletesAddEditDataForm.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>

namespace zvk {

using namespace allowances;

TfrDeletesListForm::TfrDeletesListForm(QWidget *parent)
    : TfrListForm(parent), m_cbNotDeleted(new QCheckBox(QStringLiteral("Not Deleted!"), this))
{
    setWindowTitle(QStringLiteral("Deletes"));
    stDeleteSQL = kDeletesDeleteSQL;
    m_cbNotDeleted->setObjectName(QStringLiteral("cbNotDeleted"));
    // Without a layout of that name, the check box remains a child of the form but is not placed
    // in any layout.
    if (auto *ly = findChild<QHBoxLayout *>(QStringLiteral("lyFilterExtra")))
        ly->addWidget(m_cbNotDeleted);
    dsListFilteredData->setColumns({
        {QStringLiteral("FID"), QStringLiteral("FID")},
        {QStringLiteral("FAMILY_OWNER_PID"), QStringLiteral("ÏãÀáÉÓ Ö×ËÄÁÀÌÏÓÉËÉ ÐÉÒÉÓ ÐÉÒÀÃÉ ÍÏÌÄÒÉ")},
        {QStringLiteral("REASON_TXT"), QStringLiteral("ÌÉÆÄÆÉ"), true},
        {QStringLiteral("COMMENT"), QStringLiteral("ÊÏÌÄÍÔÀÒÉ"), true},
        {QStringLiteral("USER_NAME"), QStringLiteral("ÏÐÄÒÀÔÏÒÉ")},
        {QStringLiteral("REC_DATE"), QStringLiteral("ÛÄÚÅÀÍÉÓ ÈÀÒÉÙÉ")},
        {QStringLiteral("OP_DATE"), QStringLiteral("ÈÀÒÉÙÉ")},
    });
    dsListFilteredData->setAllSortable(true);
}

bool TfrDeletesListForm::fnAssignEditor()
{
    return assignEditor<TfrDeletesAddEditDataForm>();
}

bool TfrDeletesListForm::fnAllowDelete()
{
    // Only rows whose NEW status is still kDeletePending may be deleted.
    return fnVarToInt(currentValue(QStringLiteral("NEW"))) == kDeletePending;
}

bool TfrDeletesListForm::fnStillDeletable(int recId)
{
    // Re-reads NEW for recId in dbo.FIDS_FOR_DELETE, so a request processed after the list was
    // loaded is refused with the changed-meanwhile message.
    return fnRecheckRow(QStringLiteral("dbo.FIDS_FOR_DELETE"), recId, QStringLiteral("NEW"),
                        [](const QVariant &v) { return fnVarToInt(v) == kDeletePending; }, changedMeanwhileMessage());
}

void TfrDeletesListForm::ProcFind()
{
    // P.FID and U.REGION_ID name the columns that prOpenFiltered filters by FID and by the
    // writer's region.
    prOpenFiltered(deletesListSelect(m_cbNotDeleted->isChecked()), QStringLiteral("P.FID"),
                   QStringLiteral("U.REGION_ID"));
}

QVariant TfrDeletesListForm::dbgListFilteredDataGetCellParams(int row, int)
{
    // Done rows are grey (128,128,128) and not-deleted rows silver (192,192,192); any other status
    // returns an empty value.
    switch (fnVarToInt(rowValue(row, QStringLiteral("NEW")))) {
    case kDeleteDone: return QColor(128, 128, 128);
    case kDeleteNotDeleted: return QColor(192, 192, 192);
    default: return QVariant();
    }
}

} // namespace zvk
