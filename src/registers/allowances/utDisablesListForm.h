#pragma once
// TfrDisablesListForm: the register of suspensions of the assignment procedure ("Disables").
// Rows are filtered by FID, entry date and the region of the user who wrote them; processed
// rows (STATE not 0) are grey and cannot be deleted.

#include "utListForm.h"

namespace zvk {

class TfrDisablesListForm : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrDisablesListForm(QWidget *parent = nullptr);

    void FormActivate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    bool fnStillDeletable(int recId) override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
    void cdsListFilteredDataAfterOpen() override;
};

} // namespace zvk
