#pragma once
// TfrListDeclarationV3: the register of declarations V3 ("List Declaraication V3").  Filters
// by FID, a member's private number (the declaration's own members) or the checked regions;
// authorised rows are silver and locked.  No declaration editor exists, so the register
// offers no add, edit or view.

#include "RegisterV3ListBase.h"

namespace zvk {

class TfrListDeclarationV3 : public TfrRegisterV3ListBase {
    Q_OBJECT
public:
    explicit TfrListDeclarationV3(QWidget *parent = nullptr);
    void FormCreate() override;

protected:
    bool fnAllowDelete() override;
    bool fnAllowEdit() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
    void updateStateButtons() override;
};

} // namespace zvk
