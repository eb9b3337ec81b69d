/*
 * Runs the generation print window, where a kind radio group and a district tree drive three
 * client data sets: the generation dates, the families of the chosen date, and the members, which
 * are read only for a report. A kind or district change goes through cdRegionsChange, which
 * reopens the dates and then dbgListFilteredDataKeyPress. That step swaps the family statement
 * when the kind changed and reopens the families with the current date and district as parameters.
 * Print builds a report from the families and, when the template has a detail band, the members,
 * and shows it in a preview whose page setup prepares it again. Excel exports the families grid.
 */
#include "utPrintGenerations.h"
#include "ui_utPrintGenerations.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DataSetModel.h"
#include "DataSetRowSource.h"
#include "DialogService.h"
#include "FamilyGrids.h"
#include "GenerationReports.h"
#include "GeoText.h"
#include "Helpers.h"
#include "ReportEngine.h"
#include "Session.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidgetItemIterator>

namespace zvk::family {

namespace {

// Used wherever the dates list gives no valid date, so the families statement and the report name
// lookup still receive a date value.
QDateTime zeroDate()
{
    // The date value 0 of the platform: it matches no generation.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}
} // namespace

// FormCreate runs last, after every signal is connected, so the dates and families it loads are
// already tied to their grids and the status panel.
TfrPrintGenerations::TfrPrintGenerations(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrPrintGenerations>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Generations"));
    resize(1100, 700); // the main frame opens it in this size where it has room

    // The button ids are what selectedKind returns, so each id is a generation kind as
    // reportNameFor, kindHasSource and the statement builders take it.
    m_kindButtons = makeRadioGroup(ui->rgGenType, generationKindCaptions());
    m_panel0 = addStatusPanel(ui->sbList);

    // Only the dates and families sets get a model and a grid; m_members is never shown and only
    // feeds the report's detail data set.
    m_dates = new ClientDataSet(QStringLiteral("dspListFilteredData"), this);
    m_dates->setObjectName(QStringLiteral("cdsGensDates"));
    m_gens = new ClientDataSet(QStringLiteral("dspExec"), this);
    m_gens->setObjectName(QStringLiteral("cdsGens"));
    m_members = new ClientDataSet(QStringLiteral("dspCheckFid"), this);
    m_members->setObjectName(QStringLiteral("cdsGenV3Details"));

    m_datesModel = new DataSetModel(m_dates, this);
    // The dates grid shows only GEN_DATE; the families model has its columns reset each time a new
    // kind's statement is loaded.
    m_datesModel->setColumns({{QStringLiteral("GEN_DATE"), QStringLiteral("GEN_DATE")}});
    ui->dbgListFilteredData->setModel(m_datesModel);
    m_datesModel->attachView(ui->dbgListFilteredData);
    m_gensModel = new DataSetModel(m_gens, this);
    ui->JvDBUltimGrid1->setModel(m_gensModel);
    m_gensModel->attachView(ui->JvDBUltimGrid1);
    fitGridColumns(ui->dbgListFilteredData, m_datesModel);
    fitGridColumns(ui->JvDBUltimGrid1, m_gensModel);
    // Districts and the dates list are narrow: the families get the width.
    ui->splGrids->setStretchFactor(0, 0);
    ui->splGrids->setStretchFactor(1, 0);
    ui->splGrids->setStretchFactor(2, 1);
    ui->splGrids->setSizes({260, 200, 640});
    // Neither grid sorts on a title click.
    ui->dbgListFilteredData->setSortingEnabled(false);
    ui->JvDBUltimGrid1->setSortingEnabled(false);

    m_excel = new TDBGridToExcel(this);
    m_excel->setDBGrid(ui->JvDBUltimGrid1);
    m_excel->setProgressBar(ui->pbExcel);
    ui->pbExcel->setVisible(false);

    // A kind click and a district change both end in cdRegionsChange; currentItemChanged also
    // fires for setCurrentItem calls from code, which selectArea relies on.
    connect(m_kindButtons, &QButtonGroup::idClicked, this, [this] { cdRegionsChange(); });
    connect(ui->tvDictricts, &QTreeWidget::currentItemChanged, this, [this] { cdRegionsChange(); });
    connect(ui->dbgListFilteredData, &QAbstractItemView::clicked, this, &TfrPrintGenerations::dbgListFilteredDataCellClick);
    ui->dbgListFilteredData->installEventFilter(this);
    // Opening and scrolling both refresh the "row / count" text of the status panel.
    connect(m_gens, &ClientDataSet::cursorMoved, this, [this] { cdsGensAfterScroll(); });
    connect(m_gens, &ClientDataSet::opened, this, [this] { cdsGensAfterScroll(); });
    connect(ui->btPrint, &QPushButton::clicked, this, &TfrPrintGenerations::btPrintClick);
    connect(ui->btExcel, &QPushButton::clicked, this, &TfrPrintGenerations::btExcelClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::close);
    // "Close" is the window's cancel button: Escape closes the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, ui->btClose, &QPushButton::click);

    FormCreate();
}

TfrPrintGenerations::~TfrPrintGenerations() = default;

// The tree's signals are blocked while it is filled and the own region is marked, so none of these
// steps reaches cdRegionsChange; the single call at the end loads the dates once. A failure to
// fill the tree is reported but the window still opens, and the session's region stays the
// fallback area.
void TfrPrintGenerations::FormCreate()
{
    const TSessionInfo &s = session();
    m_fallbackArea = s.REGION_ID;
    {
        const QSignalBlocker block(ui->tvDictricts);
        try {
            prFillDeptsTree(ui->tvDictricts);
        } catch (const std::exception &e) {
            DialogService::showError(this, e);
        }
        // Every node carrying the session's region ID is marked selected; for a nonzero region its
        // parent is expanded so the node can be seen.
        for (QTreeWidgetItemIterator it(ui->tvDictricts); *it; ++it) {
            QTreeWidgetItem *item = *it;
            if (item->data(0, Qt::UserRole).toInt() != s.REGION_ID)
                continue;
            item->setSelected(true);
            if (s.REGION_ID != 0 && item->parent())
                item->parent()->setExpanded(true);
        }
        // Makes the region's node current and shows its caption in the district label.
        SearchDistrict();
    }
    // Only supervisors choose another district; everybody else stays on the own one.
    ui->tvDictricts->setEnabled(s.SupervisorGroup);
    cdRegionsChange();
}

void TfrPrintGenerations::SearchDistrict()
{
    prSelectTreeNode(ui->tvDictricts, session().REGION_ID);
    setDistLabel();
}

void TfrPrintGenerations::setDistLabel()
{
    ui->lbDist->setText(fnDistrictCaption(ui->tvDictricts->currentItem()));
}

int TfrPrintGenerations::selectedKind() const
{
    return m_kindButtons->checkedId();
}

int TfrPrintGenerations::selectedAreaId() const
{
    return fnCurrentTreeId(ui->tvDictricts, m_fallbackArea);
}

// Reads GEN_DATE from the dates set's current row, so the date follows whichever row the set is
// positioned on; a closed or empty set gives an invalid date.
QDateTime TfrPrintGenerations::selectedDate() const
{
    if (!m_dates->isActive() || m_dates->isEmpty())
        return QDateTime();
    const Field f = m_dates->FieldByName(QStringLiteral("GEN_DATE"));
    const QDateTime dt = f.asDateTime();
    return dt;
}

// An invalid date is replaced before the lookup, so reportNameFor always receives a valid date.
QString TfrPrintGenerations::currentReportName() const
{
    const QDateTime date = selectedDate();
    return reportNameFor(selectedKind(), date.isValid() ? date : zeroDate());
}

void TfrPrintGenerations::selectKind(int kind)
{
    if (QAbstractButton *b = m_kindButtons->button(kind)) {
        b->setChecked(true);
        cdRegionsChange();
    }
}

// Gives false when the tree is disabled (users outside the supervisor group) or no node has that
// ID.
bool TfrPrintGenerations::selectArea(int areaId)
{
    if (!ui->tvDictricts->isEnabled())
        return false;
    QTreeWidgetItem *node = fnFindTreeNode(ui->tvDictricts, areaId);
    if (!node)
        return false;
    // Choosing the node that is already current emits no currentItemChanged, so the reload is
    // called directly to match a click.
    if (ui->tvDictricts->currentItem() == node)
        cdRegionsChange();
    else
        ui->tvDictricts->setCurrentItem(node);   // runs cdRegionsChange
    return true;
}

// The label is updated before the kind check, so it follows the district even for a kind whose
// lists stay unchanged.
void TfrPrintGenerations::cdRegionsChange()
{
    setDistLabel();
    const int kind = selectedKind();
    if (!kindHasSource(kind))
        return;   // kind 2: the lists stay as they are
    try {
        // The wait indicator lives only inside the try block, so it is gone before any error
        // dialog opens; after an error the families are still reloaded.
        WaitIndicator wait;
        m_dates->Close();
        m_dates->setCommandText(datesStatement(kind, selectedAreaId()));
        m_dates->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    dbgListFilteredDataKeyPress();
}

// Both sets are closed first so no rows of the previous date or kind stay visible; for a kind
// without a source the previously loaded statement is reopened.
void TfrPrintGenerations::dbgListFilteredDataKeyPress()
{
    const int kind = selectedKind();
    m_gens->Close();
    m_members->Close();
    // Legacy flags of the old kind are cleared before m_loadedKind is overwritten, because
    // legacyColumnsOf must still be given the old kind. Example: going from kind 1 to kind 3
    // clears kind 1's columns, resets the model's columns, then flags kind 3's.
    if (kindHasSource(kind) && kind != m_loadedKind) {
        m_gens->setCommandText(familiesStatement(kind));
        // The legacy columns are the new kind's only: a column the previous kind stored in
        // the legacy encoding may hold Unicode text in this one.
        for (const QString &c : legacyColumnsOf(m_loadedKind))
            m_gensModel->setLegacy(c, false);
        m_loadedKind = kind;
        m_gensModel->setColumns({});
        for (const QString &c : legacyColumnsOf(kind))
            m_gensModel->setLegacy(c, true);
    }
    openFamilies();
}

// Any cell click reopens the families for the date now current; which cell was clicked does not
// matter.
void TfrPrintGenerations::dbgListFilteredDataCellClick(const QModelIndex &index)
{
    Q_UNUSED(index);
    m_gens->Close();
    openFamilies();
}

// Nothing opens until some kind has loaded a family statement, since the command text starts
// empty. The status panel is refreshed even when opening failed.
void TfrPrintGenerations::openFamilies()
{
    if (m_gens->commandText().isEmpty())
        return;
    const QDateTime date = selectedDate();
    try {
        WaitIndicator wait;
        // Date and district are bound again on every open, so the families follow the current
        // dates row and tree node.
        m_gens->ParamByName(QStringLiteral("GEN_DATE")).setAsDateTime(date.isValid() ? date : zeroDate());
        m_gens->ParamByName(QStringLiteral("REGION_ID")).setAsInteger(selectedAreaId());
        m_gens->Open();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    cdsGensAfterScroll();
}

void TfrPrintGenerations::cdsGensAfterScroll()
{
    m_panel0->setText(QStringLiteral("%1 / %2").arg(m_gens->RecNo()).arg(m_gens->RecordCount()));
}

// Key presses are only watched, never consumed: the event always goes on, so the grid still
// handles the key itself.
bool TfrPrintGenerations::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgListFilteredData && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A character key (not a cursor key) loads the families of the current date.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            dbgListFilteredDataKeyPress();
    }
    return QWidget::eventFilter(watched, event);
}

// An empty report name gives null before any data set is touched; a closed families set is opened
// first so the report has rows.
std::shared_ptr<report::PreparedReport> TfrPrintGenerations::prepareReport(QString *reportName)
{
    const QString name = currentReportName();
    if (reportName)
        *reportName = name;
    if (name.isEmpty())
        return nullptr;
    const GenerationReport rep = generationReport(name);
    if (!m_gens->isActive())
        openFamilies();
    // All members of the generation in one statement, matched to their families by REC_ID.
    if (!rep.detailSet.isEmpty()) {
        m_members->Close();
        m_members->setCommandText(membersStatement(m_loadedKind));
        // The members' parameters are copied from the families set rather than read from the
        // widgets, so members belong to the same date and district as the families in the report.
        m_members->ParamByName(QStringLiteral("GEN_DATE")).setValue(m_gens->ParamByName(QStringLiteral("GEN_DATE")).value());
        m_members->ParamByName(QStringLiteral("REGION_ID")).setAsInteger(m_gens->ParamByName(QStringLiteral("REGION_ID")).value().toInt());
        m_members->Open();
    }
    DataSetRowSource families(m_gens);
    DataSetRowSource members(m_members);
    report::ReportEngine engine;
    engine.setPageLayout(m_pageLayout);
    QSet<QString> legacy;
    for (const QString &c : legacyColumnsOf(m_loadedKind))
        legacy.insert(c);
    // Only the master data set gets the loaded kind's legacy columns; the members are read with
    // none.
    engine.addDataSet({rep.masterSet, &families, legacy});
    if (!rep.detailSet.isEmpty())
        engine.addDataSet({rep.detailSet, &members, {}});
    // The REP_TITLE report variable, matched without regard to case, gets the checked kind's
    // button text; every other variable is left as the engine has it.
    const QString title = m_kindButtons->checkedButton() ? m_kindButtons->checkedButton()->text() : QString();
    engine.setVariableHandler([title](const QString &var, QVariant &value) {
        if (var.compare(QLatin1String("REP_TITLE"), Qt::CaseInsensitive) == 0)
            value = title;
    });
    return engine.prepare(rep.definition);
}

// Each preview hook goes through the program's dialog service; the print and page setup hooks
// report true only when the dialog was accepted.
report::PreviewServices TfrPrintGenerations::previewServices()
{
    report::PreviewServices s;
    s.saveFileName = [](QWidget *parent, const QString &caption, const QString &suggested, const QString &filter) {
        return DialogService::getSaveFileName(parent, caption, suggested, filter);
    };
    s.showError = [](QWidget *parent, const QString &text) { DialogService::error(parent, text); };
    s.printDialog = [](QWidget *parent, QPrinter &printer) {
        QPrintDialog dialog(&printer, parent);
        return DialogService::exec(&dialog) == QDialog::Accepted;
    };
    s.pageSetupDialog = [](QWidget *parent, QPrinter &printer) {
        QPageSetupDialog dialog(&printer, parent);
        return DialogService::exec(&dialog) == QDialog::Accepted;
    };
    return s;
}

// The author is the user's full name converted by fnGeoToUnicode and trimmed, or the login name
// when that comes out empty.
report::PdfSettings TfrPrintGenerations::pdfSettings(const QString &title)
{
    const TSessionInfo &s = session();
    const QString fullName = fnGeoToUnicode(s.USER_FULL_NAME).trimmed();
    return {title, fullName.isEmpty() ? s.USER_NAME : fullName, QStringLiteral("ZVK Generation"), QStringLiteral("ZVK")};
}

void TfrPrintGenerations::showPreview(QWidget *owner, std::shared_ptr<report::PreparedReport> prepared,
                                      const QString &pdfTitle,
                                      report::ReportPreview::Regenerate regenerate)
{
    // The preview runs modally, so this returns only after it is closed.
    report::ReportPreview preview(std::move(prepared), owner);
    preview.setObjectName(QStringLiteral("frxPreview"));
    preview.setServices(previewServices());
    preview.setPdfSettings(pdfSettings(pdfTitle));
    preview.setRegenerate(std::move(regenerate));
    DialogService::exec(&preview);
}

// Ampersands that mark shortcut letters in the button text are removed from the caption.
QString TfrPrintGenerations::reportCaption() const
{
    const QAbstractButton *kind = m_kindButtons->checkedButton();
    return kind ? QString(kind->text()).remove(QLatin1Char('&')) : QString();
}

// The wait indicator covers only the preparation and ends before the preview opens; report errors
// show their own message, other exceptions go through showError.
void TfrPrintGenerations::btPrintClick()
{
    try {
        QString name;
        std::shared_ptr<report::PreparedReport> prepared;
        {
            WaitIndicator wait;
            prepared = prepareReport(&name);
        }
        if (!prepared)
            return;   // kind 2 has no report
        const QString caption = reportCaption();
        // Storing the layout before preparing again means later Print clicks keep the page setup
        // chosen in this preview.
        showPreview(this, prepared, caption.isEmpty() ? name : caption, [this](const QPageLayout &layout) {
            m_pageLayout = layout;
            return prepareReport();
        });
    } catch (const report::ReportError &e) {
        DialogService::error(this, e.message());
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

// The progress bar is visible only during the export and is hidden again after a failure, since
// the catch does not rethrow.
void TfrPrintGenerations::btExcelClick()
{
    ui->pbExcel->setVisible(true);
    try {
        m_excel->Execute();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    ui->pbExcel->setVisible(false);
}

} // namespace zvk::family
