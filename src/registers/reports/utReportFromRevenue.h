#pragma once
// TfrReportFromRevenue: the incomes the revenue service reports for one private number
// (period, payer, amount paid and withheld).  Persons on the revenue service's exclusion list
// get a message instead (the server's procedure refuses them too).  Every look-up names the
// session's user and the workstation, so that the server can record who asked.

#include "utReportBase.h"

namespace zvk {

class TfrReportFromRevenue : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportFromRevenue(QWidget *parent = nullptr);

    /// The exclusion check (provider dspIsertData).
    ClientDataSet *cdsExec;
    /// The workstation name sent as COMP (the operating system's computer name by default).
    QString workstation;

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
