#pragma once
// TfrListChangeReciver: the register of requests to change the receiver of a family's
// allowance ("Change Reciver List").  Rows are filtered by FID, entry date and the region of
// the user who wrote them.  The register has no delete statement, so no delete is offered.

#include "utListForm.h"

namespace zvk {

class TfrListChangeReciver : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListChangeReciver(QWidget *parent = nullptr);

    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    void ProcFind() override;
};

} // namespace zvk
