#pragma once
// TfrListApplicationV3Arc: the archive of applications V3 ("List Application V3 არქივი").
// Search, view and export only; rows whose STATE is not 0 are light red.

#include "RegisterV3ListBase.h"

namespace zvk {

class TfrListApplicationV3Arc : public TfrRegisterV3ListBase {
    Q_OBJECT
public:
    explicit TfrListApplicationV3Arc(QWidget *parent = nullptr);
    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    bool fnAllowEdit() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
    void updateStateButtons() override;
};

} // namespace zvk
