/*
 * Lists the entries of one removal queue, shaped by the QueueDef the constructor receives: its
 * fourthField decides the last column, and ProcFind opens the queue's list query with the FID and
 * region column names for the filter. Deleting is allowed only for a pending row (NEW equal to
 * kPending), and the state is read again from the queue's table just before the delete. Rows are
 * coloured by NEW.
 */
#include "RemovalQueueList.h"

#include "Helpers.h"

#include <QColor>

namespace zvk {

using namespace removal;

TRemovalQueueList::TRemovalQueueList(const QueueDef &queue, QWidget *parent) : TfrListForm(parent), m_queue(queue)
{
    // The fourth column is the comment when the queue stores COMMENT, otherwise a date, and the
    // flag is passed on as that column's option.
    const bool comment = queue.fourthField == QLatin1String("COMMENT");
    dsListFilteredData->setColumns({
        {QStringLiteral("FID"), QStringLiteral("FID")},
        {QStringLiteral("USER_NAME"), QStringLiteral("ÏÐÄÒÀÔÏÒÉ"), false, false, 71},
        {QStringLiteral("REC_DATE"), QStringLiteral("ÛÄÚÅÀÍÉÓ ÈÀÒÉÙÉ")},
        {queue.fourthField, comment ? QStringLiteral("ÊÏÌÄÍÔÀÒÉ") : QStringLiteral("ÈÀÒÉÙÉ"), comment},
    });
    dsListFilteredData->setAllSortable(true);
}

bool TRemovalQueueList::currentIsPending() const
{
    if (cdsListFilteredData->currentRow() < 0)
        return false;
    const QVariant state = currentValue(QStringLiteral("NEW"));
    // A null NEW counts as not pending, even though toLongLong of a null value gives 0, which
    // equals kPending.
    return !isNullValue(state) && state.toLongLong() == kPending;
}

bool TRemovalQueueList::fnAllowDelete()
{
    return currentIsPending();
}

bool TRemovalQueueList::fnStillDeletable(int recId)
{
    // Reads NEW of the row from the table again, so an entry the server processed after the list
    // was opened is refused with the changed-meanwhile message.
    return fnRecheckRow(m_queue.table, recId, QStringLiteral("NEW"),
                        [](const QVariant &v) { return !isNullValue(v) && v.toLongLong() == kPending; },
                        changedMeanwhileMessage());
}

void TRemovalQueueList::ProcFind()
{
    prOpenFiltered(queueListSelect(m_queue), QStringLiteral("P.FID"), QStringLiteral("U.REGION_ID"));
}

QVariant TRemovalQueueList::dbgListFilteredDataGetCellParams(int row, int)
{
    // toInt of a null or pending state gives 0, which falls to the default colouring.
    switch (rowValue(row, QStringLiteral("NEW")).toInt()) {
    case 1: return QColor(128, 128, 128); // processed
    case 2: return QColor(192, 192, 192);
    default: return QVariant();
    }
}

} // namespace zvk
