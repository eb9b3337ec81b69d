/*
 * Shared base for the correction request lists. ProcFind rebuilds and reopens the list query from
 * the date range and an optional FID. The row colour is delegated to a TListAuthorise that reads
 * STATE.
 */
#include "CorrectionListBase.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "CorrectionsLogic.h"
#include "ListAuthorise.h"
#include "RegisterFilter.h"

#include <QDateEdit>

namespace zvk {

TCorrectionListBase::TCorrectionListBase(const QString &table, const QString &authorise, QWidget *parent)
    : TfrListForm(parent), m_table(table), m_authorise(new TListAuthorise(this, authorise, QStringLiteral("STATE")))
{
}

void TCorrectionListBase::ProcFind()
{
    const QString fid = fidFilter();
    // The two pickers and today's date go through fnRegisterDates, which yields the bounds
    // actually bound.
    const RegisterDates d = fnRegisterDates(dtpDateFrom()->date(), dtpDateTo()->date(), QDate::currentDate());
    WaitIndicator wait;
    cdsListFilteredData->Close();
    // The FID condition, and so the :FID parameter, exists only when a FID was given. That is why
    // FID is bound conditionally below.
    cdsListFilteredData->setCommandText(corrections::correctionListSql(m_table, !fid.isEmpty()));
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_FROM")).setAsDate(d.from);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_TO")).setAsDate(d.to);
    if (!fid.isEmpty())
        cdsListFilteredData->ParamByName(QStringLiteral("FID")).setAsString(fid);
    cdsListFilteredData->Open();
}

QVariant TCorrectionListBase::dbgListFilteredDataGetCellParams(int row, int)
{
    return m_authorise->rowColour(row);
}

} // namespace zvk
