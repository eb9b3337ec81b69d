/*
 * Queue list of applications awaiting deletion, built on TRemovalQueueList with
 * applicationsQueue(). It sets its own delete statement and opens TfrAddEditApps2ForDelete as its
 * editor.
 */
#include "utListApp2ForDeletes.h"

#include "utAddEditApps2ForDelete.h"

namespace zvk {

using namespace removal;

TfrListApp2ForDeletes::TfrListApp2ForDeletes(QWidget *parent) : TRemovalQueueList(applicationsQueue(), parent)
{
    setWindowTitle(QStringLiteral("წასაშლელი განაცხადები"));
    stDeleteSQL = kApp2DeleteSQL;
}

bool TfrListApp2ForDeletes::fnAssignEditor()
{
    return assignEditor<TfrAddEditApps2ForDelete>();
}

} // namespace zvk
