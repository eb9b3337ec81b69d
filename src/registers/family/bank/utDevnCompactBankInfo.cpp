/*
 * Lists families from a free-text search in an upper grid and loads the current family's rows into
 * a lower grid, keyed by FAM_NO. btFindClick builds the statement with devnListSql and opens the
 * list. Each row change or opening of cdsBankInfo runs afterScroll, which updates the position
 * status and reopens the detail set. Both grids export through exportGrid, sharing one progress
 * bar.
 */
#include "utDevnCompactBankInfo.h"

#include "AppContext.h"
#include "BankInfoLogic.h"
#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "FamilyGrids.h"
#include "GeoText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace zvk::bank {

TfrDevnCompactBankInfo::TfrDevnCompactBankInfo(QWidget *parent)
    : QWidget(parent), cdsBankInfo(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsBankInfoDetail(new ClientDataSet(QStringLiteral("dspListFilteredData"), this))
{
    setObjectName(QStringLiteral("frDevnCompactBankInfo"));
    setWindowTitle(QStringLiteral("Bank Info Devn Compact"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_model = new DataSetModel(cdsBankInfo, this);
    // Columns, their order and their legacy-encoded captions are fixed here; the trailing true is
    // set on the same kind of name and address columns that the detail model marks with setLegacy
    // below.
    m_model->setColumns({
        {QStringLiteral("FAM_NO"), QStringLiteral("ÏãÀáÉÓ #")},
        {QStringLiteral("FID"), QStringLiteral("FID")},
        {QStringLiteral("PID"), QStringLiteral("ÐÉÒÀÃÉ #")},
        {QStringLiteral("FAM_OWNER"), QStringLiteral("Ö×ÒÏÓÉ"), true},
        {QStringLiteral("FNAME"), QStringLiteral("ÓÀáÄËÉ"), true},
        {QStringLiteral("LNAME"), QStringLiteral("ÂÅÀÒÉ"), true},
        {QStringLiteral("MNAME"), QStringLiteral("Ì.ÓÀáÄËÉ"), true},
        {QStringLiteral("BIRTH_DATE"), QStringLiteral("ÃÀÁÀÃÄÁÉÓ ÈÀÒÉÙÉ")},
        {QStringLiteral("ADDRESS"), QStringLiteral("ÌÉÓÀÌÀÒÈÉ"), true},
        {QStringLiteral("STATE"), QStringLiteral("ÓÔÀÔÖÓÉ"), true},
        {QStringLiteral("STATE_INT"), QStringLiteral("ÓÔÀÔÖÓÉ")},
    });
    m_model->setAllSortable(true);
    m_detailModel = new DataSetModel(cdsBankInfoDetail, this);
    // The detail model gets no explicit column list; only these four columns are marked legacy.
    for (const char *c : {"FNAME", "LNAME", "MNAME", "ADDRESS"})
        m_detailModel->setLegacy(QString::fromLatin1(c));
    m_detailModel->setAllSortable(true);

    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    btFind = new QPushButton(fnGeoToUnicode(QStringLiteral("ÞÄÁÍÀ")), this);
    btFind->setObjectName(QStringLiteral("btFind"));
    btFind->setDefault(true);
    btExcel = new QPushButton(QStringLiteral("Excel"), this);
    btExcel->setObjectName(QStringLiteral("btExcel"));
    btExcel2 = new QPushButton(QStringLiteral("Excel 2"), this);
    btExcel2->setObjectName(QStringLiteral("btExcel2"));
    pbExcel = makeExportBar(this);
    dbgListBank = makeGrid(QStringLiteral("dbgListBank"), m_model, this);
    dbgListDetail = makeGrid(QStringLiteral("dbgListDetail"), m_detailModel, this);
    sbList = makeStatusBar(this, &m_status);

    auto *top = new QHBoxLayout;
    top->addWidget(edFind, 1);
    top->addWidget(btFind);
    top->addWidget(btExcel);
    top->addWidget(btExcel2);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(dbgListBank);
    split->addWidget(dbgListDetail);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    lay->addWidget(pbExcel);
    lay->addWidget(sbList);
    resize(1000, 600);

    connect(btFind, &QPushButton::clicked, this, &TfrDevnCompactBankInfo::btFindClick);
    connect(edFind, &QLineEdit::returnPressed, this, &TfrDevnCompactBankInfo::btFindClick);
    connect(btExcel, &QPushButton::clicked, this, [this] { exportGrid(dbgListBank, pbExcel, this); });
    connect(btExcel2, &QPushButton::clicked, this, [this] { exportGrid(dbgListDetail, pbExcel, this); });
    connect(m_model, &DataSetModel::currentRowChanged, this, [this] { afterScroll(); });
    // afterScroll runs on row changes and on opening only; btFindClick closes the detail set
    // itself before reopening the list.
    connect(cdsBankInfo, &ClientDataSet::opened, this, [this] { afterScroll(); });
}

QString TfrDevnCompactBankInfo::statusText() const
{
    return m_status->text();
}

void TfrDevnCompactBankInfo::btFindClick()
{
    try {
        // Legacy-encoded columns are searched with the legacy form of the typed text.
        const QString text = fnUnicodeToGeo(edFind->text().trimmed());
        // Closing the detail set before the list means the lower grid never holds rows for a list
        // that has been replaced.
        cdsBankInfoDetail->Close();
        cdsBankInfo->Close();
        // Empty trimmed text selects the unfiltered statement and sets no parameters; otherwise
        // TXT gets the legacy-form text and NUM the number devnFamilyNumber derives from that same
        // text.
        cdsBankInfo->setCommandText(devnListSql(!text.isEmpty()));
        if (!text.isEmpty()) {
            cdsBankInfo->ParamByName(QStringLiteral("TXT")).setAsString(text);
            cdsBankInfo->ParamByName(QStringLiteral("NUM")).setAsInteger(devnFamilyNumber(text));
        }
        WaitIndicator wait;
        cdsBankInfo->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrDevnCompactBankInfo::afterScroll()
{
    // Position over count, e.g. "1 / 12" on the first of twelve families; empty while the list is
    // closed.
    m_status->setText(cdsBankInfo->isActive()
                          ? QStringLiteral("%1 / %2").arg(cdsBankInfo->RecNo()).arg(cdsBankInfo->RecordCount())
                          : QString());
    try {
        // The detail set is always closed, then reopened only for an open, non-empty list, with
        // the current row's FAM_NO read as an integer.
        cdsBankInfoDetail->Close();
        if (!cdsBankInfo->isActive() || cdsBankInfo->isEmpty())
            return;
        cdsBankInfoDetail->setCommandText(kDevnDetailSql);
        cdsBankInfoDetail->ParamByName(QStringLiteral("FAM_NO"))
            .setAsInteger(cdsBankInfo->FieldByName(QStringLiteral("FAM_NO")).asInteger());
        cdsBankInfoDetail->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

} // namespace zvk::bank
