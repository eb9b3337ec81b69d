#pragma once
// TfrListStopsAndPauses: the register of pauses, stops and restorations of the allowance
// ("Stop and Pauses").  Rows are filtered by FID, or by the region of the writer or of the row
// (rows of region 0 always show); the kind cell is yellow for a pause, red for a stop and green
// for a restoration, and cancelled rows are silver.  Entries are added and viewed, never
// edited; only privileged users may delete one.

#include "utListForm.h"

namespace zvk {

class TfrListStopsAndPauses : public TfrListForm {
    Q_OBJECT
public:
    explicit TfrListStopsAndPauses(QWidget *parent = nullptr);

protected:
    bool fnAssignEditor() override;
    bool fnAllowDelete() override;
    void ProcFind() override;
    QVariant dbgListFilteredDataGetCellParams(int row, int column) override;
    void cdsListFilteredDataAfterOpen() override;
    void cdsListFilteredDataAfterScroll() override;
};

} // namespace zvk
