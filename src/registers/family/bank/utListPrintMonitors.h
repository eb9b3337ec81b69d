#pragma once
// TfrListPrintMonitors: the monitors' results (old form): monitor rows visited between the
// dates, by family or area, with the monitor's code and name.  Results are entered in
// TfrAddEditMonitors.

#include "utListForm.h"

namespace zvk::bank {

class TfrListPrintMonitors : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListPrintMonitors(QWidget *parent = nullptr);
    void FormCreate() override;

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    void ProcFind() override;
};

} // namespace zvk::bank
