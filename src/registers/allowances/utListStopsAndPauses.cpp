/*
 * Lists pauses, stops and restorations with its own search statement and colours rows from
 * ACTION_TYPE. It keeps the edit button disabled, so rows are only added, viewed or deleted.
 */
#include "utListStopsAndPauses.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "Helpers.h"
#include "RegisterFilter.h"
#include "Session.h"
#include "StopsAndPausesLogic.h"
#include "utAddEditDataSopsAndPauses.h"

#include <QColor>
#include <QDateEdit>
#include <QPushButton>

namespace zvk {

using namespace allowances;

TfrListStopsAndPauses::TfrListStopsAndPauses(QWidget *parent) : TfrListForm(parent)
{
    setWindowTitle(QStringLiteral("Stop and Pauses"));
    stDeleteSQL = kStopsDeleteSQL;
    // Every column of the result; the kind and the comment read as Georgian.
    dsListFilteredData->setLegacy(QStringLiteral("ACTION_TEXT"));
    dsListFilteredData->setLegacy(QStringLiteral("COMMENT"));
    dsListFilteredData->setAllSortable(true);
}

bool TfrListStopsAndPauses::fnAssignEditor()
{
    return assignEditor<TfrAddEditDataSopsAndPauses>();
}

bool TfrListStopsAndPauses::fnAllowDelete()
{
    return fnIsPowerUser();
}

void TfrListStopsAndPauses::ProcFind()
{
    const QString fid = fidFilter();
    // fnRegisterDates derives the range from the two pickers and today's date.
    const RegisterDates d = fnRegisterDates(dtpDateFrom()->date(), dtpDateTo()->date(), QDate::currentDate());
    WaitIndicator wait;
    // The data set is closed before its command text and parameters change.
    cdsListFilteredData->Close();
    // The statement differs when an FID is typed, and only that variant has an FID parameter, so
    // FID is bound only in that case.
    cdsListFilteredData->setCommandText(stopsListSQL(!fid.isEmpty(), stCheckedIN));
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_FROM")).setAsDate(d.from);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_TO")).setAsDate(d.to);
    if (!fid.isEmpty())
        cdsListFilteredData->ParamByName(QStringLiteral("FID")).setAsString(fid);
    cdsListFilteredData->Open();
}

QVariant TfrListStopsAndPauses::dbgListFilteredDataGetCellParams(int row, int column)
{
    const int type = fnVarToInt(rowValue(row, QStringLiteral("ACTION_TYPE")));
    // Cancelled rows are silver in every column; other rows are coloured only in the ACTION_TEXT
    // cell, according to their kind.
    if (type >= kCancelledActionType)
        return QColor(192, 192, 192);
    if (dsListFilteredData->fieldName(column).compare(QLatin1String("ACTION_TEXT"), Qt::CaseInsensitive) != 0)
        return QVariant();
    switch (type) {
    case kPause: return QColor(Qt::yellow);
    case kStop: return QColor(Qt::red);
    case kRestore: return QColor(0, 128, 0); // the platform's "green"
    default: return QVariant();
    }
}

void TfrListStopsAndPauses::cdsListFilteredDataAfterOpen()
{
    TfrListForm::cdsListFilteredDataAfterOpen();
    // The base handler runs first, so this overrides whatever it set; the scroll handler repeats
    // the same step.
    btEdit()->setEnabled(false);
}

void TfrListStopsAndPauses::cdsListFilteredDataAfterScroll()
{
    TfrListForm::cdsListFilteredDataAfterScroll();
    btEdit()->setEnabled(false);
}

} // namespace zvk
