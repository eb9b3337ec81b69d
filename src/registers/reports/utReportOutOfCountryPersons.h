#pragma once
// TfrReportOutOfCountryPersons: persons whose last border crossing lies more than 90 days
// back, in the chosen region with its departments.  A click on a person (upper grid) lists
// that person's crossings, newest first, in the lower grid.

#include "utReportBase.h"

namespace zvk {

class TfrReportOutOfCountryPersons : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportOutOfCountryPersons(QWidget *parent = nullptr);

    ClientDataSet *cdsDet;
    DataSetModel *dsDet;
    QTableView *JvDBUltimGrid2() const { return m_grid2; }

public slots:
    /// Lists the crossings of the upper list's current person (nothing without a current row).
    void JvDBUltimGrid1CellClick();

protected:
    void ProcFind(int district) override;

private:
    QTableView *m_grid2;
};

} // namespace zvk
