#pragma once
// TfrListApp2ForDeletes: the queue of families whose applications (V2 archive) are to be
// deleted by the server.  Pending entries can be deleted by supervisors.

#include "RemovalQueueList.h"

namespace zvk {

class TfrListApp2ForDeletes : public TRemovalQueueList {
    Q_OBJECT
public:
    explicit TfrListApp2ForDeletes(QWidget *parent = nullptr);

protected:
    bool fnAssignEditor() override;
};

} // namespace zvk
