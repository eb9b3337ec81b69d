#include "utInfo.h"
#include "ui_utInfo.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "FamilyGrids.h"
#include "GeoText.h"
#include "Helpers.h"
#include "RegisterFilter.h"
#include "Session.h"
#include "TextDocument.h"
#include "WebServices.h"

#include <QDir>
#include <QShortcut>
#include <QStandardPaths>

namespace zvk::familyinfo {

namespace {

// Page captions (legacy-encoded): application, declaration, certificate, assignment, bank.
const char16_t *const kPageCaptions[] = {u"ÂÀÍÀÝáÀÃÉ", u"ÃÄÊËÀÒÀÝÉÀ", u"ÌÏßÌÏÁÀ", u"ÃÀÍÉÛÅÍÀ", u"ÁÀÍÊÉ", u"OtherInfo"};
constexpr int kOtherInfoPage = 5;
constexpr int kBankPage = 4;

} // namespace

TfrInfo::TfrInfo(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TfrInfo>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Info"));
    setFont(QFont(QStringLiteral("Courier New Ge")));
    resize(1000, 650); // the main frame opens it in this size where it has room
    showLegacyAsUnicode(this);
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ui->PageControl1->setTabText(i, fnGeoToUnicode(QString::fromUtf16(kPageCaptions[i])));

    // Unfilled positions of the FID read "0": an untouched edit holds twelve zeros.
    ui->meFID->setInputMask(inputMaskFromEditMask(QStringLiteral("999999999999;0;0")));
    ui->btSearch->setDefault(true);
    ui->btSearch->setAutoDefault(true);
    ui->pbInfo->setVisible(false);

    const struct {
        InfoSet set;
        QTableView *grid;
    } grids[] = {
        {InfoSet::Applications, ui->dbgApplications}, {InfoSet::AppErrors, ui->dbgAppErrors},
        {InfoSet::Decl, ui->dbgDecl},                 {InfoSet::FamilyData, ui->dbgFamily_Data},
        {InfoSet::FamDatBad, ui->dbgFamDatBad},       {InfoSet::Danishvna, ui->dbgDanishvna},
        {InfoSet::DanErrInfo, ui->dbgDanErrInfo},     {InfoSet::Bank, ui->dbgBank},
        {InfoSet::BankHistory, ui->dbgBankHistory},   {InfoSet::NewScore, ui->dbgNewScore},
    };
    for (const auto &g : grids) {
        auto *ds = new ClientDataSet(QStringLiteral("dspInfoApplications"), this);
        ds->setObjectName(infoSetName(g.set));
        auto *model = new DataSetModel(ds, this);
        g.grid->setModel(model);
        model->attachView(g.grid);
        family::fitGridColumns(g.grid, model);
        g.grid->setSortingEnabled(false);
        // Older tables hold legacy-encoded texts and the labels are legacy too; Unicode texts
        // pass the conversion unchanged, so every column shows through it.
        connect(ds, &ClientDataSet::opened, model, [ds, model] {
            for (const QString &f : ds->fieldNames())
                model->setLegacy(f, true);
        });
        m_sets.insert(g.set, ds);
        m_models.insert(g.set, model);
    }

    connect(ui->btSearch, &QPushButton::clicked, this, &TfrInfo::btSearchClick);
    connect(ui->meFID, &QLineEdit::returnPressed, this, &TfrInfo::btSearchClick);
    connect(ui->btPrintForm, &QPushButton::clicked, this, &TfrInfo::btPrintFormClick);
    connect(ui->btWord, &QPushButton::clicked, this, &TfrInfo::btWordClick);
    connect(ui->btOk, &QPushButton::clicked, this, &QWidget::close);
    // OK is also the cancel button: Escape closes the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    FormCreate();
}

TfrInfo::~TfrInfo() = default;

void TfrInfo::FormCreate()
{
    // The computed values are for privileged users only; their query still runs with every
    // search.
    ui->PageControl1->setTabVisible(kOtherInfoPage, fnIsPowerUser());
    ui->PageControl1->setCurrentIndex(kBankPage);
}

ClientDataSet *TfrInfo::dataSet(InfoSet set) const
{
    return m_sets.value(set);
}

void TfrInfo::loadSet(InfoSet set)
{
    ClientDataSet *ds = m_sets.value(set);
    ds->Close();
    ds->setCommandText(infoStatement(set));
    for (const DataParam &p : ds->params())
        ds->ParamByName(p.name()).setAsString(m_stFID);
    ds->Open();
}

void TfrInfo::btSearchClick()
{
    ui->PageControl1->setCurrentIndex(0);
    m_stFID = fnFIDFilter(TDoubleMaskEdit::editText(ui->meFID));
    if (m_stFID.isEmpty())
        return;

    // From here on the pages take the new family's rows (also those reloaded before a failure).
    m_searchedFID = m_stFID;
    ui->pbInfo->setRange(0, 10);
    ui->pbInfo->setValue(0);
    ui->pbInfo->setVisible(true);
    // Eight steps, the bar advancing before each.  The second (older declarations) and the
    // seventh (decent-start programme) have no data of their own and only keep their places.
    const QList<QList<InfoSet>> steps = {
        {InfoSet::Applications, InfoSet::AppErrors},
        {},
        {InfoSet::Decl},
        {InfoSet::FamilyData, InfoSet::FamDatBad},
        {InfoSet::Danishvna, InfoSet::DanErrInfo},
        {InfoSet::Bank, InfoSet::BankHistory},
        {},
        {InfoSet::NewScore},
    };
    try {
        WaitIndicator wait;
        for (const auto &step : steps) {
            ui->pbInfo->setValue(ui->pbInfo->value() + 1);
            for (InfoSet set : step)
                loadSet(set);
        }
    } catch (const std::exception &e) {
        // The pages already reloaded keep the new family's rows; the window stays usable.
        ui->pbInfo->setVisible(false);
        DialogService::showError(this, e);
        return;
    }
    ui->pbInfo->setVisible(false);
    ui->PageControl1->setCurrentIndex(0);
    ui->btWord->setEnabled(true);
}

QString TfrInfo::documentsFolder() const
{
    if (!m_documentsFolder.isEmpty())
        return m_documentsFolder;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the files go to the home folder, never to the file system's root.
    return docs.isEmpty() ? QDir::homePath() : docs;
}

bool TfrInfo::prepareDocumentsFolder(QString *folder)
{
    *folder = documentsFolder();
    if (QDir().mkpath(*folder))
        return true;
    DialogService::error(this, QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(*folder)));
    return false;
}

void TfrInfo::btPrintFormClick()
{
    m_stFID = fnFIDFilter(TDoubleMaskEdit::editText(ui->meFID));
    if (m_stFID.isEmpty())
        return;
    QString folder;
    if (!prepareDocumentsFolder(&folder))
        return;
    const QString path = extractFileName(folder, m_stFID, QDateTime::currentDateTime());
    try {
        WaitIndicator wait;
        const QByteArray pdf = services::fetchFamilyExtract(m_stFID, session().USER_NAME);
        services::writeExtractFile(path, pdf);   // all or nothing
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return;
    }
    m_lastExtractFile = path;
    if (!odf::openWithDesktop(path))
        DialogService::information(this, QStringLiteral("The extract was saved as\n%1").arg(QDir::toNativeSeparators(path)));
}

void TfrInfo::btWordClick()
{
    // The summary describes the family the pages show: the one last searched, whatever the FID
    // edit or an extract request has held since.
    if (m_searchedFID.isEmpty())
        return;
    QString folder;
    if (!prepareDocumentsFolder(&folder))
        return;
    const FamilySummary summary =
        readFamilySummary(m_searchedFID, m_sets.value(InfoSet::Bank), m_sets.value(InfoSet::Decl),
                          m_sets.value(InfoSet::Applications), m_sets.value(InfoSet::FamilyData));
    const QString path = summaryFileName(folder, m_searchedFID, QDateTime::currentDateTime());
    try {
        odf::TextDocument doc;
        writeFamilySummary(doc, summary);
        doc.save(path);
    } catch (const odf::DocumentError &e) {
        DialogService::error(this, e.message());
        return;
    }
    m_lastSummaryFile = path;
    if (!odf::openWithDesktop(path))
        DialogService::information(this, QStringLiteral("The summary was saved as\n%1").arg(QDir::toNativeSeparators(path)));
}

} // namespace zvk::familyinfo
