/*
 * Builds a master-detail report. The upper grid lists persons from outOfCountrySql for the chosen
 * district, and a second grid added to the spGrids splitter lists the border crossings of the
 * person clicked above. Both datasets use the provider dspExec. Each new search closes the detail
 * dataset first, so the lower grid never shows the crossings of a person from an older list.
 */
#include "utReportOutOfCountryPersons.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "Helpers.h"

#include <QSplitter>
#include <QTableView>

namespace zvk {

using namespace reports;

TfrReportOutOfCountryPersons::TfrReportOutOfCountryPersons(QWidget *parent)
    : TfrReportBase(parent), cdsDet(new ClientDataSet(QStringLiteral("dspExec"), this)),
      dsDet(new DataSetModel(cdsDet, this)), m_grid2(new QTableView(spGrids()))
{
    setObjectName(QStringLiteral("frReportOutOfCountryPersons"));
    setWindowTitle(QStringLiteral("ქვეყნიდან 3 თვეზე მეტი გასული  პიროვნებების რეესტრი"));
    cdsDet->setObjectName(QStringLiteral("cdsDet"));
    dsDet->setObjectName(QStringLiteral("dsDet"));
    m_grid2->setObjectName(QStringLiteral("JvDBUltimGrid2"));
    m_grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid2->setSelectionMode(QAbstractItemView::SingleSelection);
    spGrids()->addWidget(m_grid2);
    // The starting sizes are 420 pixels for the upper grid and 200 for the lower one.
    spGrids()->setSizes({420, 200});

    QList<DataSetModel::ColumnSpec> upper;
    for (const char *f : {"FID", "PASS_ID", "ITEM_NO", "LAST_NAME", "FIRST_NAME", "LEGAL_FAMILY_SCORE", "OP_DATE",
                          "OP_TYPE", "PID", "BIRTH_DATE", "FAM_DAT_BD", "ACTION_TYPE", "ACTION_DATE", "FULL_ADDRESS",
                          "VISIT_DATE", "REGION_ID", "CHECK_DATE", "MEMBERS_COUNT"}) {
        const QString field = QString::fromLatin1(f);
        // Titles are left empty, and only LAST_NAME, FIRST_NAME and FULL_ADDRESS get the third
        // member set.
        upper.append({field, QString(),
                      field == u"LAST_NAME" || field == u"FIRST_NAME" || field == u"FULL_ADDRESS"});
    }
    dsList->setColumns(upper);
    dsDet->setColumns({{QStringLiteral("PID"), QString()},
                       {QStringLiteral("CHECK_DATE"), QString()},
                       {QStringLiteral("OP_DATE"), QString()},
                       {QStringLiteral("OP_TYPE"), QString()}});
    prepareGrid(m_grid2, dsDet);
    // The lower grid refits its columns each time a detail result opens, as the base does for the
    // upper grid.
    connect(cdsDet, &ClientDataSet::opened, m_grid2, &QTableView::resizeColumnsToContents);
    connect(JvDBUltimGrid1(), &QTableView::clicked, this, &TfrReportOutOfCountryPersons::JvDBUltimGrid1CellClick);

    showPosition();
    useDistricts();
    usePid();
}

void TfrReportOutOfCountryPersons::ProcFind(int district)
{
    // The detail is closed before the search, even when the search then fails and the upper list
    // keeps its old rows.
    cdsDet->Close();
    openList(outOfCountrySql(district, pidText() != kEmptyPid));
}

void TfrReportOutOfCountryPersons::JvDBUltimGrid1CellClick()
{
    guarded([this] {
        cdsDet->Close();
        // With no active list or no current row, the detail stays closed and no query runs.
        if (!cdsList->isActive() || cdsList->currentRow() < 0)
            return;
        WaitIndicator wait;
        cdsDet->setCommandText(kBorderChecksSql);
        // The current upper row's PID, converted with fnVarToStr, becomes :PID of
        // kBorderChecksSql, the same query the standalone crossings report uses.
        cdsDet->ParamByName(QStringLiteral("PID")).setAsString(fnVarToStr(cdsList->FieldByName(QStringLiteral("PID"))));
        cdsDet->Open();
    });
}

} // namespace zvk
