#pragma once
// TfrListApplicationV3: the register of applications V3 ("List Application V3").  Filters by
// FID, a family member's private number or the checked regions; authorised rows (REC_STATE
// 100) are silver and can be viewed and exported but not edited or deleted.

#include "RegisterV3ListBase.h"

namespace zvk {

class TfrListApplicationV3 : public TfrRegisterV3ListBase {
    Q_OBJECT
public:
    explicit TfrListApplicationV3(QWidget *parent = nullptr);
    void FormCreate() override;
    void FormActivate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    bool fnAllowEdit() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
};

} // namespace zvk
