#pragma once
// TfrListGroups: the rights groups.  Every group is listed (no filters); a privileged user
// adds a group or renames one; groups are never deleted here.

#include "utListForm.h"

namespace zvk {

class TfrListGroups : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListGroups(QWidget *parent = nullptr);

    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    void ProcFind() override;
};

} // namespace zvk
