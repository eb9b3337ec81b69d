#pragma once
// TfrSocAgentsSalaryListForm: the social agents' statistics for a period
// ("სოციალური აგენტების სახელფასო"): whatever the server procedure AGENTS_INCOMING returns for
// the dates, exported with the list's spreadsheet command.  No editor, no add, no delete.

#include "utListForm.h"

namespace zvk {

class TfrSocAgentsSalaryListForm : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrSocAgentsSalaryListForm(QWidget *parent = nullptr);
    void FormCreate() override;

protected:
    void ProcFind() override;
    bool fnAssignEditor() override { return false; }
    bool fnAllowDelete() override { return false; }
};

} // namespace zvk
