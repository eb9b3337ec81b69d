#pragma once
// TfrListVurtControlFID: the control list of subsistence allowance recipients with their
// visit status (visited rows green, rows with a visit status grey).  Read-only.

#include "utListForm.h"

namespace zvk::bank {

class TfrListVurtControlFID : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListVurtControlFID(QWidget *parent = nullptr);
    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
};

} // namespace zvk::bank
