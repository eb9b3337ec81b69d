/*
 * Sets up the register of blocked persons: eleven columns, the stoppedPersonsHighlight rule, the
 * position counter, the district tree and the private-number filter. ProcFind builds the query for
 * the chosen node and adds the private-number condition only when mePID holds more than kEmptyPid.
 */
#include "utReportStopedPersons.h"

namespace zvk {

using namespace reports;

TfrReportStopedPersons::TfrReportStopedPersons(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frReportStopedPersons"));
    setWindowTitle(QStringLiteral("შეჩერებული პიროვნებების რეესტრი"));
    dsList->setColumns({
        {QStringLiteral("FID"), QStringLiteral("ოჯახის საიდენტიფიკაციო #")},
        {QStringLiteral("PID"), QStringLiteral("პირადი #")},
        {QStringLiteral("FULL_ADDRESS"), QStringLiteral("მისამართი"), true},
        {QStringLiteral("FIRST_NAME"), QStringLiteral("სახელი"), true},
        {QStringLiteral("LAST_NAME"), QStringLiteral("გვარი"), true},
        {QStringLiteral("BIRTH_DATE"), QStringLiteral("დაბ.თარიღი")},
        {QStringLiteral("CODE"), QStringLiteral("CODE")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("მიზეზი"), true},
        {QStringLiteral("ACTION_TYPE"), QStringLiteral("რაიონის მიერ შესრულებული ქმედება")},
        {QStringLiteral("CHANGE_DATE"), QStringLiteral("CHANGE_DATE")},
        {QStringLiteral("P_DEATH_DATE"), QStringLiteral("P_DEATH_DATE")},
    });
    // The rule is consulted for every cell drawn, and it can read the other fields of the same
    // row.
    setHighlight(stoppedPersonsHighlight);
    showPosition();
    useDistricts();
    usePid();
}

void TfrReportStopedPersons::ProcFind(int district)
{
    // An untouched filter gives kEmptyPid, so the flag is false and the whole district is listed.
    openList(stoppedPersonsSql(district, pidText() != kEmptyPid));
}

} // namespace zvk
