#include "utListNonComparedPersons.h"

namespace zvk {

using namespace reports;

TfrListNonComparedPersons::TfrListNonComparedPersons(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frListNonComparedPersons"));
    setWindowTitle(QStringLiteral("Non Compared Persons List"));
    // Names of the family data and of the registry extract are legacy-encoded alike (they are
    // compared with each other); the condition is Unicode.
    for (const char *legacy : {"FIRST_NAME", "LAST_NAME", "P_FIRST", "P_LAST", "FULL_ADDRESS"})
        dsList->setLegacy(QString::fromLatin1(legacy));
    setHighlight(nonComparedHighlight);
    showPosition();
    useDistricts();
    usePid();
}

void TfrListNonComparedPersons::ProcFind(int district)
{
    openList(nonComparedPersonsSql(district, pidText() != kEmptyPid));
}

} // namespace zvk
