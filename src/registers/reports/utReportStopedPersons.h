#pragma once
// TfrReportStopedPersons: persons whose allowance is blocked by a block code, in the families of
// exactly the chosen region or department.  Rows the district has not acted on yet are light red.

#include "utReportBase.h"

namespace zvk {

class TfrReportStopedPersons : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportStopedPersons(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
