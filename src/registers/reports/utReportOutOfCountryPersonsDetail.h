#pragma once
// TfrReportOutOfCountryPersonsDetail: the border crossings of one private number, newest first.

#include "utReportBase.h"

namespace zvk {

class TfrReportOutOfCountryPersonsDetail : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrReportOutOfCountryPersonsDetail(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
