#pragma once
// TfrListChasadziriFIDebi: the queue of families whose data are to be removed ("sunk") by the
// server.  Entries are added through the server procedure PR_ADD_FIDS_FOR_DELETE_ALL and a
// pending entry is withdrawn with "Chadzirva" (PR_DELETE_FIDS_FOR_DELETE_ALL).  The list
// offers no delete of its own (the entries leave it through "Chadzirva" alone) and no edit
// (the adding procedure is the only write path).

#include "RemovalQueueList.h"

class QPushButton;

namespace zvk {

class TfrListChasadziriFIDebi : public TRemovalQueueList {
    Q_OBJECT
public:
    explicit TfrListChasadziriFIDebi(QWidget *parent = nullptr);

    void FormCreate() override;
    QPushButton *btChadzirva() const { return m_chadzirva; }

    /// Withdraws the current pending entry after "Are You Sure?"; refreshes the list in any
    /// case.  True when the procedure ran.
    bool btChadzirvaClick();

protected:
    bool fnAssignEditor() override;
    bool fnAllowEdit() override;
    void cdsListFilteredDataAfterOpen() override;
    void cdsListFilteredDataAfterScroll() override;

private:
    QPushButton *m_chadzirva;
};

} // namespace zvk
