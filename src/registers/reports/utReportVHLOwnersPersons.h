#pragma once
// TfrReportVHLOwnersPersons: persons registered as vehicle owners, in the chosen region with its
// departments (every region for the root node).

#include "utReportBase.h"

namespace zvk {

class TfrReportVHLOwnersPersons : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportVHLOwnersPersons(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
