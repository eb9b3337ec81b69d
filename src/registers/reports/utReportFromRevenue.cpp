/*
 * Looks up the revenue-service incomes of one private number in two steps. First, cdsExec checks
 * the number against the exclusion list. Only when that check returns no rows does the income
 * query run through openList, with the user's id and the workstation name as extra parameters.
 */
#include "utReportFromRevenue.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "Session.h"

namespace zvk {

using namespace reports;

TfrReportFromRevenue::TfrReportFromRevenue(QWidget *parent)
    : TfrReportBase(parent), cdsExec(new ClientDataSet(QStringLiteral("dspIsertData"), this)),
      workstation(workstationName())
{
    setObjectName(QStringLiteral("frReportFromRevenue"));
    setWindowTitle(QStringLiteral("Report From Revenue"));
    cdsExec->setObjectName(QStringLiteral("cdsExec"));
    dsList->setColumns({
        {QStringLiteral("PERIODI"), QStringLiteral("პერიოდი")},
        {QStringLiteral("PIROVNEBA_PN"), QStringLiteral("პირადი #")},
        {QStringLiteral("PIROVNEBA"), QStringLiteral("პიროვნება")},
        {QStringLiteral("GANACEMIS_TANXA"), QStringLiteral("განაცემის თანხა")},
        {QStringLiteral("DAKAVEBULI_TANXA"), QStringLiteral("დაკავებული თანხა")},
        {QStringLiteral("GANACEMIS_SAXE"), QStringLiteral("განაცემის სახე")},
        {QStringLiteral("DAMSAQMEBELI_SK"), QStringLiteral("დამსაქმებელის საგად.კოდი")},
        {QStringLiteral("DAMSAQMEBELI"), QStringLiteral("დამსაქმებელი")},
    });
    usePid();
}

void TfrReportFromRevenue::ProcFind(int)
{
    // The number is read once, so that the exclusion check and the message use the same value;
    // openList reads mePID again for :PID.
    const QString pid = pidText();
    bool excluded = false;
    {
        // "Please Wait..." only while the server answers, not while the message waits for the user.
        WaitIndicator wait;
        cdsExec->Close();
        cdsExec->setCommandText(kNotShowSql);
        cdsExec->ParamByName(QStringLiteral("PID")).setAsString(pid);
        cdsExec->Open();
        // Any row at all means the person is excluded. The dataset is closed right afterwards, so
        // it holds no rows between searches.
        excluded = !cdsExec->isEmpty();
        cdsExec->Close();
    }
    if (excluded) {
        // The grid keeps what it showed before.
        DialogService::showMessage(this, revenueExclusionMessage(pid, itContact()));
        return;
    }
    // USER_ID and COMP are set by name after :PID, alongside the private number openList takes
    // from mePID.
    openList(kRevenueSql, {makeParam(QStringLiteral("USER_ID"), session().USER_ID),
                           makeParam(QStringLiteral("COMP"), workstation)});
}

} // namespace zvk
