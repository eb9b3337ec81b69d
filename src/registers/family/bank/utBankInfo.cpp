/*
 * Shows bank records in an upper grid, limited to the session's region and optionally to one
 * family identifier, and loads the current record's FID rows into a lower grid. btFindClick closes
 * both data sets, builds the list statement with bankListSql and opens the list. Every row change,
 * opening or closing of cdsBankInfo then runs afterScroll. afterScroll enables Edit, rewrites the
 * six summary labels and the position status, and reopens the detail set. The summary labels sit
 * in m_summary as column-name/label pairs, which both updateSummary and summaryText walk. Editing
 * opens TfrAddEditBankInfo for the current FID and refreshes the list when it returns.
 */
#include "utBankInfo.h"

#include "AppContext.h"
#include "BankInfoLogic.h"
#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "FamilyGrids.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "RegisterFilter.h"
#include "Session.h"
#include "utAddEditBankInfo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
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

namespace {

// The legacy-encoded names, written in this file as UTF-8 text.
const char *const kRegionNames[kRegionItems] = {
    "ÝÄÍÔÒÀËÖÒÉ ÓÄÒÅÄÒÉ", "Ø. ÈÁÉËÉÓÉ", "ÂÖÒÉÉÓ ÌáÀÒÄ", "ÒÀàÀ-ËÄÜáÖÌÉÓÀ ÃÀ ØÅÄÌÏ ÓÅÀÍÄÈÉÓ ÌáÀÒÄ",
    "ÊÀáÄÈÉÓ ÌáÀÒÄ", "ÉÌÄÒÄÈÉÓ ÌáÀÒÄ", "ÌÝáÄÈÀ-ÌÈÉÀÍÄÈÉÓ ÌáÀÒÄ", "ÓÀÌÄÂÒÄËÏ-ÆÄÌÏ ÓÅÀÍÄÈÉÓ ÌáÀÒÄ",
    "ÓÀÌÝáÄ-ãÀÅÀáÄÈÉÓ ÌáÀÒÄ", "ØÅÄÌÏ ØÀÒÈËÉÓ ÌáÀÒÄ", "ÛÉÃÀ ØÀÒÈËÉÓ ÌáÀÒÄ",
    "ÀàÀÒÉÓ ÀÅÔÏÍÏÌÉÖÒÉ ÒÄÓÐÖÁËÉÊÀ", "À×áÀÆÄÈÉÓ ÀÅÔÏÍÏÌÉÖÒÉ ÒÄÓÐÖÁËÉÊÀ"};

// Legacy-encoded text columns of the bank record.
const char *const kLegacyBankColumns[] = {"DISTRICT", "CITY", "REGION", "GOVERNMENT", "VILLAGE",
                                          "FULL_ADDRESS", "LAST_NAME", "FIRST_NAME"};

} // namespace

// Both data sets use the same provider name and each gets its own DataSetModel; only the upper
// model is told about legacy-encoded columns.
TfrBankInfo::TfrBankInfo(QWidget *parent)
    : QWidget(parent), cdsBankInfo(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsBankInfoDetail(new ClientDataSet(QStringLiteral("dspListFilteredData"), this))
{
    setObjectName(QStringLiteral("frBankInfo"));
    setWindowTitle(QStringLiteral("Bank Info"));
    setAttribute(Qt::WA_DeleteOnClose);
    cdsBankInfo->setObjectName(QStringLiteral("cdsBankInfo"));
    cdsBankInfoDetail->setObjectName(QStringLiteral("cdsBankInfoDetail"));
    dsBankInfo = new DataSetModel(cdsBankInfo, this);
    dsBankInfoDetail = new DataSetModel(cdsBankInfoDetail, this);
    dsBankInfo->setAllSortable(true);
    dsBankInfoDetail->setAllSortable(true);
    // Marks each legacy-encoded bank column on the upper model; a column left out of
    // kLegacyBankColumns gets no such handling.
    for (const char *c : kLegacyBankColumns)
        dsBankInfo->setLegacy(QString::fromLatin1(c));

    cdRegions = new QComboBox(this);
    cdRegions->setObjectName(QStringLiteral("cdRegions"));
    // Region names are held as UTF-8 of legacy-encoded text and turned to Unicode by
    // fnGeoToUnicode; the item order must match the comboIndex values that regionLimitFor returns.
    for (const char *name : kRegionNames)
        cdRegions->addItem(fnGeoToUnicode(QString::fromUtf8(name)));
    // Wide enough for a region's name: the combo is disabled, its text is all the user sees.
    cdRegions->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cdRegions->setMinimumContentsLength(22);
    edFID1 = new QLineEdit(this);
    edFID1->setObjectName(QStringLiteral("edFID1"));
    // The mask has twelve digit positions, converted to a Qt input mask by inputMaskFromEditMask.
    edFID1->setInputMask(inputMaskFromEditMask(QStringLiteral("999999999999;0;0")));
    btFind = new QPushButton(fnGeoToUnicode(QStringLiteral("ÞÄÁÍÀ")), this);
    btFind->setObjectName(QStringLiteral("btFind"));
    btFind->setDefault(true);
    btEdit = new QPushButton(fnGeoToUnicode(QStringLiteral("ÒÄÃÀØÔÉÒÄÁÀ")), this);
    btEdit->setObjectName(QStringLiteral("btEdit"));
    btExcel = new QPushButton(QStringLiteral("Excel"), this);
    btExcel->setObjectName(QStringLiteral("btExcel"));
    btExcel2 = new QPushButton(QStringLiteral("Excel 2"), this);
    btExcel2->setObjectName(QStringLiteral("btExcel2"));
    pbExcel = makeExportBar(this);
    dbgListBank = makeGrid(QStringLiteral("dbgListBank"), dsBankInfo, this);
    dbgListDetail = makeGrid(QStringLiteral("dbgListDetail"), dsBankInfoDetail, this);
    // makeStatusBar hands back its label through m_status, which afterScroll writes and statusText
    // reads.
    sbList = makeStatusBar(this, &m_status);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("რეგიონი:"), this));
    top->addWidget(cdRegions, 1);
    top->addWidget(new QLabel(QStringLiteral("ოჯახის საიდენტიფიკაციო ნომერი :"), this));
    top->addWidget(edFID1);
    top->addWidget(btFind);
    top->addWidget(btEdit);
    top->addWidget(btExcel);
    top->addWidget(btExcel2);

    auto *summary = new QGridLayout;
    const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("თვის თანხა:"), QStringLiteral("MONEY")},
        {QStringLiteral("დასაკავებელი:"), QStringLiteral("DAKAVEBA")},
        {QStringLiteral("გადასარიცხი:"), QStringLiteral("TRANS")},
        {QStringLiteral("ხელით კორექტირება:"), QStringLiteral("ACCEPT")},
        {QStringLiteral("სულ დასაკავებელი:"), QStringLiteral("SUL_DASAKAVEBELI")},
        {QStringLiteral("დაკავების %:"), QStringLiteral("DAKAVEBA_PROC")}};
    // Six pairs fill a three-row grid: entry i goes to row i % 3 and columns (i / 3) * 2 and one
    // past it, so SUL_DASAKAVEBELI (i = 4) sits in row 1, caption in column 2, value in column 3;
    // each value label is named lb plus its column.
    for (int i = 0; i < labels.size(); ++i) {
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("lb") + labels[i].second);
        value->setMinimumWidth(80);
        summary->addWidget(new QLabel(labels[i].first, this), i % 3, (i / 3) * 2);
        summary->addWidget(value, i % 3, (i / 3) * 2 + 1);
        m_summary.append({labels[i].second, value});
    }
    // Columns 0 to 3 hold the pairs, so the empty column 4 takes the spare width and keeps them at
    // the left.
    summary->setColumnStretch(4, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(dbgListBank);
    split->addWidget(dbgListDetail);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(summary);
    lay->addWidget(split, 1);
    lay->addWidget(pbExcel);
    lay->addWidget(sbList);
    resize(1000, 640);

    // Opening: the user's own region, fixed; edit only for privileged users.
    const RegionLimit limit = regionLimitFor(session().TOP_REGION_ID);
    // btFindClick and regionLimit read m_regionId; when it is 0 the list statement gets no
    // REGION_ID parameter.
    m_regionId = limit.regionId;
    cdRegions->setCurrentIndex(limit.comboIndex);
    cdRegions->setEnabled(false);
    btEdit->setVisible(fnIsPowerUser());
    // Edit starts disabled even for privileged users; afterScroll enables it only while the list
    // is open and has rows.
    btEdit->setEnabled(false);

    connect(btFind, &QPushButton::clicked, this, &TfrBankInfo::btFindClick);
    connect(btEdit, &QPushButton::clicked, this, &TfrBankInfo::btEditClick);
    connect(btExcel, &QPushButton::clicked, this, &TfrBankInfo::btExcelClick);
    connect(btExcel2, &QPushButton::clicked, this, &TfrBankInfo::btExcel2Click);
    connect(edFID1, &QLineEdit::returnPressed, this, &TfrBankInfo::btFindClick);
    // Together these three connections make afterScroll follow row moves as well as the list
    // opening and closing, so the detail grid, summary and status track the current record.
    connect(dsBankInfo, &DataSetModel::currentRowChanged, this, [this] { afterScroll(); });
    connect(cdsBankInfo, &ClientDataSet::opened, this, [this] { afterScroll(); });
    connect(cdsBankInfo, &ClientDataSet::closed, this, [this] { afterScroll(); });
}

QString TfrBankInfo::statusText() const
{
    return m_status->text();
}

QString TfrBankInfo::summaryText(const QString &column) const
{
    for (const auto &[name, label] : m_summary)
        if (name == column)
            return label->text();
    return QString();
}

void TfrBankInfo::btFindClick()
{
    // An empty fid means no family filter. Closing cdsBankInfo emits closed, so afterScroll clears
    // the summary, status and Edit before the new statement is set.
    try {
        const QString fid = fnFIDFilter(TDoubleMaskEdit::editText(edFID1));
        cdsBankInfoDetail->Close();
        cdsBankInfo->Close();
        // The two flags passed to bankListSql must match the ParamByName calls below, each of
        // which runs only under the same condition.
        cdsBankInfo->setCommandText(bankListSql(m_regionId != 0, !fid.isEmpty()));
        if (m_regionId != 0)
            cdsBankInfo->ParamByName(QStringLiteral("REGION_ID")).setAsInteger(m_regionId);
        if (!fid.isEmpty())
            cdsBankInfo->ParamByName(QStringLiteral("FID")).setAsString(fid);
        WaitIndicator wait;
        // WaitIndicator is declared just before Open, so it covers only the open; an exception
        // from any step goes to the error dialog.
        cdsBankInfo->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrBankInfo::afterScroll()
{
    // rows is true only for an open, non-empty list; it controls both the Edit button and whether
    // the detail set is loaded.
    const bool rows = cdsBankInfo->isActive() && !cdsBankInfo->isEmpty();
    btEdit->setEnabled(rows);
    updateSummary();
    // Record number over count, e.g. "3 / 40" on the third of 40 rows; empty while the list is
    // closed.
    m_status->setText(cdsBankInfo->isActive()
                          ? QStringLiteral("%1 / %2").arg(cdsBankInfo->RecNo()).arg(cdsBankInfo->RecordCount())
                          : QString());
    try {
        // The detail set is always closed first, so a closed or empty list leaves the lower grid
        // empty rather than showing the previous family.
        cdsBankInfoDetail->Close();
        if (!rows)
            return;
        cdsBankInfoDetail->setCommandText(kBankDetailSql);
        // The detail set is tied to the current bank row only by its FID value.
        cdsBankInfoDetail->ParamByName(QStringLiteral("FID"))
            .setAsString(cdsBankInfo->FieldByName(QStringLiteral("FID")).asString());
        cdsBankInfoDetail->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrBankInfo::updateSummary()
{
    const bool rows = cdsBankInfo->isActive() && !cdsBankInfo->isEmpty();
    for (const auto &[name, label] : m_summary)
        label->setText(rows ? Money::fromVariant(cdsBankInfo->FindField(name).value()).format() : QString());
}

void TfrBankInfo::btEditClick()
{
    // Checks the privilege again, not only the button's visibility, and requires a current row.
    if (!fnIsPowerUser() || !cdsBankInfo->isActive() || cdsBankInfo->isEmpty())
        return;
    try {
        const QString fid = cdsBankInfo->FieldByName(QStringLiteral("FID")).asString();
        {
            // The editor lives in its own block, so it is destroyed before the list is refreshed
            // under the wait indicator.
            TfrAddEditBankInfo editor(this);
            editor.ShowForm(fmEdit, fid);
        }
        WaitIndicator wait;
        cdsBankInfo->Refresh();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrBankInfo::btExcelClick()
{
    // Exports the upper grid through the shared pbExcel; btExcel2Click does the same for the
    // detail grid.
    exportGrid(dbgListBank, pbExcel, this);
}

void TfrBankInfo::btExcel2Click()
{
    exportGrid(dbgListDetail, pbExcel, this);
}

} // namespace zvk::bank
