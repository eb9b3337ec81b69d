#pragma once
// TRemovalQueueList: what the two removal queues share.  The list shows the queue's entries
// with the user who wrote them; only pending entries (NEW 0) can be deleted or withdrawn;
// entries the server has processed are painted grey (NEW 1) or silver (NEW 2).

#include "RemovalLogic.h"
#include "utListForm.h"

namespace zvk {

class TRemovalQueueList : public TfrListForm {
    Q_OBJECT
public:
    TRemovalQueueList(const removal::QueueDef &queue, QWidget *parent = nullptr);

    /// The current row is a pending entry.
    bool currentIsPending() const;

protected:
    bool fnAllowDelete() override;
    bool fnStillDeletable(int recId) override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;

    const removal::QueueDef &m_queue;
};

} // namespace zvk
