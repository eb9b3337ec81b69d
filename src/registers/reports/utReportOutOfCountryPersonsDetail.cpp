/*
 * Lists the border crossings of one private number. It uses the same four columns and the same
 * kBorderChecksSql as the lower grid of the out-of-country report, with :PID filled by openList
 * from mePID. There is no district tree, so the district argument is ignored.
 */
#include "utReportOutOfCountryPersonsDetail.h"

#include "ClientDataSet.h"

namespace zvk {

using namespace reports;

TfrReportOutOfCountryPersonsDetail::TfrReportOutOfCountryPersonsDetail(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frReportOutOfCountryPersonsDetail"));
    setWindowTitle(QStringLiteral("ქვეყნიდან გასული  პიროვნებების რეესტრი"));
    cdsList->setObjectName(QStringLiteral("cdsDet"));
    dsList->setColumns({{QStringLiteral("PID"), QString()},
                        {QStringLiteral("CHECK_DATE"), QString()},
                        {QStringLiteral("OP_DATE"), QString()},
                        {QStringLiteral("OP_TYPE"), QString()}});
    showPosition();
    usePid();
}

void TfrReportOutOfCountryPersonsDetail::ProcFind(int)
{
    openList(kBorderChecksSql);
}

} // namespace zvk
