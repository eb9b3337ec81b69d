#pragma once
// TfrReportDevnMoney: the displaced persons' allowance credits of one private number, newest first.

#include "utReportBase.h"

namespace zvk {

class TfrReportDevnMoney : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportDevnMoney(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
