/*
 * Sets up the vehicle-owners register with the counter, the district tree and the filter; ProcFind
 * passes vhlOwnersSql the node's number and whether a number was typed.
 */
#include "utReportVHLOwnersPersons.h"

namespace zvk {

using namespace reports;

TfrReportVHLOwnersPersons::TfrReportVHLOwnersPersons(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frReportVHLOwnersPersons"));
    setWindowTitle(QStringLiteral("მანქანების მფლობელების რეესტრი"));
    showPosition();
    useDistricts();
    usePid();
}

void TfrReportVHLOwnersPersons::ProcFind(int district)
{
    openList(vhlOwnersSql(district, pidText() != kEmptyPid));
}

} // namespace zvk
