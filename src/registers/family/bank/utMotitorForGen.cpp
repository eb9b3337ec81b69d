/*
 * A dialog with two tabs: the groups prepared for a generation, and the printed groups beside the
 * families of the one clicked. The constructor builds both tabs and calls reload, which opens the
 * two group lists. A click in the printed-groups grid runs JvDBUltimGrid1CellClick, which opens
 * cdsGens for that group's GEN_DATE, DISTRICT_ID and ZIP_CODE. Printing and the Excel button both
 * work on that family list. prepareReport feeds cdsGens to a ReportEngine. The preview's callback
 * stores each new page layout in m_pageLayout and prepares the report again.
 */
#include "utMotitorForGen.h"

#include "AppContext.h"
#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DataSetRowSource.h"
#include "DialogService.h"
#include "GeoText.h"
#include "MonitorsLogic.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "Session.h"
#include "utPrintGenerations.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zvk::bank {

TfrMonitorForGen::TfrMonitorForGen(QWidget *parent)
    : QDialog(parent), cdsMonitorForGen(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsGensDates(new ClientDataSet(QStringLiteral("dspInfoDeclarations2"), this)),
      cdsGens(new ClientDataSet(QStringLiteral("dspListFilteredData"), this))
{
    setObjectName(QStringLiteral("frMonitorForGen"));
    setWindowTitle(QStringLiteral("Create Generations"));
    cdsMonitorForGen->setObjectName(QStringLiteral("cdsMonitorForGen"));
    cdsGensDates->setObjectName(QStringLiteral("cdsGensDates"));
    cdsGens->setObjectName(QStringLiteral("cdsGens"));
    m_groups = new DataSetModel(cdsMonitorForGen, this);
    // The two group models show fixed column lists; the families model gets none and only marks
    // FULL_ADDRESS with setLegacy.
    m_groups->setColumns({{QStringLiteral("DESCRIP"), {}, true}, {QStringLiteral("ZIP_CODE"), {}},
                          {QStringLiteral("CNT"), {}}});
    m_printed = new DataSetModel(cdsGensDates, this);
    m_printed->setColumns({{QStringLiteral("GEN_DATE"), {}}, {QStringLiteral("DESCRIP"), {}, true},
                           {QStringLiteral("ZIP_CODE"), {}}, {QStringLiteral("CNT"), {}}});
    m_families = new DataSetModel(cdsGens, this);
    m_families->setLegacy(QStringLiteral("FULL_ADDRESS"));
    m_families->setAllSortable(true);

    pcForGeneration = new QTabWidget(this);
    pcForGeneration->setObjectName(QStringLiteral("pcForGeneration"));
    auto *page1 = new QWidget(pcForGeneration);
    dbgListFilteredData = makeGrid(QStringLiteral("dbgListFilteredData"), m_groups, page1);
    btCreateGeneration = new QPushButton(QStringLiteral("Create Generation"), page1);
    btCreateGeneration->setObjectName(QStringLiteral("btCreateGeneration"));
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(dbgListFilteredData, 1);
    l1->addWidget(btCreateGeneration, 0, Qt::AlignLeft);
    pcForGeneration->addTab(page1, fnGeoToUnicode(QStringLiteral("ÂÄÍÄÒÀÝÉÄÁÉÓÈÅÉÓ ÂÀÌÆÀÃÄÁÖËÉ")));

    auto *page2 = new QWidget(pcForGeneration);
    JvDBUltimGrid1 = makeGrid(QStringLiteral("JvDBUltimGrid1"), m_printed, page2);
    JvDBUltimGrid2 = makeGrid(QStringLiteral("JvDBUltimGrid2"), m_families, page2);
    btPrint = new QPushButton(QStringLiteral("Print"), page2);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    pbExcel = new QProgressBar(page2);
    pbExcel->setObjectName(QStringLiteral("pbExcel"));
    pbExcel->setVisible(false);
    auto *split = new QSplitter(Qt::Horizontal, page2);
    split->addWidget(JvDBUltimGrid1);
    split->addWidget(JvDBUltimGrid2);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The groups' four columns whole; the families take the rest.
    split->setSizes({400, 660});
    auto *l2 = new QVBoxLayout(page2);
    l2->addWidget(split, 1);
    auto *l2b = new QHBoxLayout;
    l2b->addWidget(btPrint);
    l2b->addWidget(pbExcel, 1);
    l2->addLayout(l2b);
    pcForGeneration->addTab(page2, fnGeoToUnicode(QStringLiteral("ÃÀÓÀÁÄàÃÉ")));

    btExcel = new QPushButton(QStringLiteral("Excel"), this);
    btExcel->setObjectName(QStringLiteral("btExcel"));
    btClose = new QPushButton(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btExcel);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pcForGeneration, 1);
    lay->addLayout(bottom);
    resize(1100, 640);

    connect(btPrint, &QPushButton::clicked, this, &TfrMonitorForGen::btPrintClick);
    connect(btExcel, &QPushButton::clicked, this, &TfrMonitorForGen::btExcelClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // Only the printed-groups grid reacts to clicks; the clicked row number is passed on, so the
    // lookup reads cdsGensDates by row index rather than by its current record.
    connect(JvDBUltimGrid1, &QTableView::clicked, this,
            [this](const QModelIndex &index) { JvDBUltimGrid1CellClick(index.row()); });
    // Both group lists are open once construction ends, unless reload reported an error.
    reload();
}

void TfrMonitorForGen::reload()
{
    // The samples are generated on the server: the button only shows who could.
    btCreateGeneration->setVisible(session().CanCreateGenerations);
    btCreateGeneration->setEnabled(false);
    // Both lists open under one wait indicator; an exception on the first list leaves cdsGensDates
    // as it was.
    try {
        WaitIndicator wait;
        cdsMonitorForGen->Close();
        cdsMonitorForGen->setCommandText(kMonitorGroupsSql);
        cdsMonitorForGen->Open();
        cdsGensDates->Close();
        cdsGensDates->setCommandText(kMonitorPrintedGroupsSql);
        cdsGensDates->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrMonitorForGen::JvDBUltimGrid1CellClick(int row)
{
    try {
        // cdsGens is closed first, so a click outside the rows or on a closed list leaves the
        // family grid empty.
        cdsGens->Close();
        if (!cdsGensDates->isActive() || row < 0 || row >= cdsGensDates->RecordCount())
            return;
        // value reads a field of the clicked row by row and field index; a click on row 2, for
        // example, uses the third printed group's GEN_DATE, DISTRICT_ID and ZIP_CODE.
        const auto value = [this, row](const char *f) {
            return cdsGensDates->value(row, cdsGensDates->fieldIndex(QString::fromLatin1(f)));
        };
        cdsGens->setCommandText(kMonitorFamiliesSql);
        cdsGens->ParamByName(QStringLiteral("GEN_DATE")).setAsDateTime(value("GEN_DATE").toDateTime());
        cdsGens->ParamByName(QStringLiteral("DISTRICT_ID")).setAsInteger(value("DISTRICT_ID").toLongLong());
        cdsGens->ParamByName(QStringLiteral("ZIP_CODE")).setAsString(value("ZIP_CODE").toString());
        WaitIndicator wait;
        cdsGens->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

std::shared_ptr<report::PreparedReport> TfrMonitorForGen::prepareReport()
{
    // Returns null while no family list is open; btPrintClick then shows nothing.
    if (!cdsGens->isActive())
        return nullptr;
    // The row source wraps cdsGens for the engine, with FULL_ADDRESS named in its data set entry;
    // m_pageLayout stays empty until the preview sets a layout.
    family::DataSetRowSource families(cdsGens);
    report::ReportEngine engine;
    engine.setPageLayout(m_pageLayout);
    engine.addDataSet({kMonitorsReportSet, &families, {QStringLiteral("FULL_ADDRESS")}});
    return engine.prepare(monitorsReport());
}

void TfrMonitorForGen::btPrintClick()
{
    try {
        // The wait indicator is scoped to preparation, so it is gone before the preview opens;
        // ReportError is caught ahead of std::exception and shown by its own message.
        std::shared_ptr<report::PreparedReport> prepared;
        {
            WaitIndicator wait;
            prepared = prepareReport();
        }
        if (!prepared)
            return;
        // The same preview services and PDF document information as the generation printing.
        family::TfrPrintGenerations::showPreview(this, prepared, QStringLiteral("frxNewGen"), [this](const QPageLayout &layout) {
            // Each layout the preview hands back is kept, so later prints start from it, and the
            // report is rebuilt with it.
            m_pageLayout = layout;
            return prepareReport();
        });
    } catch (const report::ReportError &e) {
        DialogService::error(this, e.message());
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrMonitorForGen::btExcelClick()
{
    // Exports the families grid, not either group list.
    exportGrid(JvDBUltimGrid2, pbExcel, this);
}

} // namespace zvk::bank
