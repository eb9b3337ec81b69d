#pragma once
// TfrDeletesListForm: the register of declarations to delete ("Deletes").  Rows are filtered by
// FID, entry date and the region of the user who wrote them; "Not Deleted!" narrows the list
// to the requests the processing left undeleted.  Processed requests are coloured (grey:
// deleted, silver: not deleted) and cannot be deleted from the list.

#include "utListForm.h"

class QCheckBox;

namespace zvk {

class TfrDeletesListForm : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrDeletesListForm(QWidget *parent = nullptr);

    QCheckBox *cbNotDeleted() const { return m_cbNotDeleted; }

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    bool fnStillDeletable(int recId) override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;

private:
    QCheckBox *m_cbNotDeleted;
};

} // namespace zvk
