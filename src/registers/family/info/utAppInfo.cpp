/*
 * Lists the families of one chosen kind for one area, loading them into m_list and showing them in
 * a sortable grid with a record-position panel. The find button, Enter in the FID edit, a kind
 * click and a tree click all lead to cdRegionsChange. It closes the list, builds the statement
 * from kind, area and optional FID, and reopens it. m_listedKind records which kind the grid holds
 * and is -1 whenever the list is closed or failed to open. For the refusal kind, btWordClick reads
 * the current row, collects members through m_exec, saves a letter, then marks it through m_exec
 * and refreshes so the row turns grey.
 */
#include "utAppInfo.h"
#include "ui_utAppInfo.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "FamilyGrids.h"
#include "GeoText.h"
#include "Helpers.h"
#include "RegisterFilter.h"
#include "Session.h"
#include "TextDocument.h"

#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>

namespace zvk::familyinfo {

namespace {
} // namespace

TfrAppInfo::TfrAppInfo(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TfrAppInfo>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Non-Confirmed Applications List"));
    setFont(QFont(QStringLiteral("Courier New Ge")));
    resize(1100, 700); // the main frame opens it in this size where it has room
    showLegacyAsUnicode(this);
    // The FID edit takes up to twelve digits; the legacy edit mask is turned into a Qt input mask.
    ui->edFID1->setInputMask(inputMaskFromEditMask(QStringLiteral("999999999999;0;0")));

    m_kinds = makeRadioGroup(ui->rgShow, appInfoKindCaptions());
    m_panel0 = addStatusPanel(ui->sbList);

    m_list = new ClientDataSet(QStringLiteral("dspListFilteredData"), this);
    m_list->setObjectName(QStringLiteral("cdsAppInfo"));
    m_exec = new ClientDataSet(QStringLiteral("dspExec"), this);
    m_exec->setObjectName(QStringLiteral("cdsExec"));
    m_model = new DataSetModel(m_list, this);
    ui->dbgListFilteredData->setModel(m_model);
    m_model->attachView(ui->dbgListFilteredData);
    family::fitGridColumns(ui->dbgListFilteredData, m_model);
    // Legacy flags are set per field name after each open, because the field names are only known
    // once the list is open.
    connect(m_list, &ClientDataSet::opened, m_model, [this] {
        // Legacy texts show in Unicode (Unicode texts pass unchanged); every title sorts.
        for (const QString &f : m_list->fieldNames())
            m_model->setLegacy(f, true);
        m_model->setAllSortable(true);
    });
    // Rows are coloured only while the grid holds the refusal kind. A missing IS_PRINTED column
    // (index -1) leaves rows plain, and the column argument is ignored so the whole row turns
    // grey.
    m_model->setBackgroundProvider([this](int row, int) -> QVariant {
        if (m_listedKind != kRefusalKind)
            return {};
        const int col = m_list->fieldIndex(QStringLiteral("IS_PRINTED"));
        if (col >= 0 && letterWritten(m_list->value(row, col)))
            return kLetterWrittenColor;
        return {};
    });

    m_excel = new TDBGridToExcel(this);
    m_excel->setDBGrid(ui->dbgListFilteredData);
    m_excel->setProgressBar(ui->pbExcel);
    ui->pbExcel->setVisible(false);

    connect(ui->btFind, &QPushButton::clicked, this, &TfrAppInfo::cdRegionsChange);
    connect(ui->edFID1, &QLineEdit::returnPressed, this, &TfrAppInfo::cdRegionsChange);
    connect(m_kinds, &QButtonGroup::idClicked, this, [this] { cdRegionsChange(); });
    connect(ui->tvDictricts, &QTreeWidget::itemClicked, this, [this] { cdRegionsChange(); });
    connect(m_list, &ClientDataSet::cursorMoved, this, [this] { updatePanel(); });
    connect(m_list, &ClientDataSet::opened, this, [this] { updatePanel(); });
    connect(m_list, &ClientDataSet::closed, this, [this] { updatePanel(); });
    connect(ui->btExcel, &QPushButton::clicked, this, &TfrAppInfo::btExcelClick);
    connect(ui->btWord, &QPushButton::clicked, this, &TfrAppInfo::btWordClick);

    // FormCreate fills the tree and selects the session's region, then FormActivate enables only
    // the kinds that can be picked.
    FormCreate();
    FormActivate();
}

TfrAppInfo::~TfrAppInfo() = default;

void TfrAppInfo::FormCreate()
{
    // The tree's signals are held back while it is filled and a node selected. A failure to fill
    // it is reported, and SearchDistrict still selects whatever node matches the region.
    const QSignalBlocker block(ui->tvDictricts);
    try {
        prFillDeptsTree(ui->tvDictricts);
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    SearchDistrict();
    // Regional users stay on their own area.
    ui->tvDictricts->setEnabled(session().TOP_REGION_ID == 0);
    ui->btWord->setEnabled(false);
    updatePanel();
}

void TfrAppInfo::FormActivate()
{
    // Kinds 1, 2 and 7 have no list; kind 0 stays selected (and searchable) until another
    // kind is picked.
    for (int kind = 0; kind < kAppInfoKindCount; ++kind)
        m_kinds->button(kind)->setEnabled(appInfoKindSelectable(kind));
}

void TfrAppInfo::SearchDistrict()
{
    prSelectTreeNode(ui->tvDictricts, session().REGION_ID);
    setDistLabel();
}

void TfrAppInfo::setDistLabel()
{
    ui->lbDist->setText(fnDistrictCaption(ui->tvDictricts->currentItem()));
}

int TfrAppInfo::selectedKind() const
{
    return m_kinds->checkedId();
}

int TfrAppInfo::selectedAreaId() const
{
    // Without a node the user's own region limits the list (never "every area").
    return fnCurrentTreeId(ui->tvDictricts, session().REGION_ID);
}

bool TfrAppInfo::selectKind(int kind)
{
    // A kind that is missing or was disabled by FormActivate is refused without a search.
    QAbstractButton *b = m_kinds->button(kind);
    if (!b || !b->isEnabled())
        return false;
    b->setChecked(true);
    cdRegionsChange();
    return true;
}

bool TfrAppInfo::selectArea(int areaId)
{
    // A disabled tree means a regional user, who may not move to another area.
    if (!ui->tvDictricts->isEnabled())
        return false;
    QTreeWidgetItem *node = fnFindTreeNode(ui->tvDictricts, areaId);
    if (!node)
        return false;
    ui->tvDictricts->setCurrentItem(node);
    cdRegionsChange();
    return true;
}

void TfrAppInfo::cdRegionsChange()
{
    const int area = selectedAreaId();
    setDistLabel();
    ui->btWord->setEnabled(false);
    const int kind = selectedKind();
    // The list is closed and marked empty before the kind is checked, so a kind without a list
    // leaves an empty grid rather than rows of the previous kind.
    m_list->Close();
    m_listedKind = -1;
    if (!appInfoKindHasList(kind))
        return;
    const QString fid = fnFIDFilter(TDoubleMaskEdit::editText(ui->edFID1));
    try {
        WaitIndicator wait;
        // The third argument asks the statement for the FID condition; :FID exists only then, so
        // it is set only then.
        m_list->setCommandText(appInfoStatement(kind, area, !fid.isEmpty()));
        if (!fid.isEmpty())
            m_list->ParamByName(QStringLiteral("FID")).setAsString(fid);
        // Set before Open so the background provider already knows the kind while rows are shown;
        // reset to -1 if opening fails.
        m_listedKind = kind;
        m_list->Open();
    } catch (const std::exception &e) {
        m_listedKind = -1;
        DialogService::showError(this, e);
        return;
    }
    // The letter button works only after a successful search of the refusal kind.
    ui->btWord->setEnabled(kind == kRefusalKind);
}

void TfrAppInfo::updatePanel()
{
    // Current record over total, for example "3 / 120".
    m_panel0->setText(QStringLiteral("%1 / %2").arg(m_list->RecNo()).arg(m_list->RecordCount()));
}

void TfrAppInfo::btExcelClick()
{
    ui->pbExcel->setVisible(true);
    try {
        m_excel->Execute();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    ui->pbExcel->setVisible(false);
}

QString TfrAppInfo::documentsFolder() const
{
    if (!m_documentsFolder.isEmpty())
        return m_documentsFolder;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

void TfrAppInfo::btWordClick()
{
    // A letter needs a current row of a refusal list that is open and not empty.
    if (m_listedKind != kRefusalKind || !m_list->isActive() || m_list->isEmpty())
        return;
    RefusalLetter letter;
    auto text = [this](const char *col) { return fnVarToStr(m_list->FieldByName(QString::fromLatin1(col))); };
    letter.fid = text("FID");
    letter.firstName = text("FIRST_NAME");
    letter.lastName = text("LAST_NAME");
    for (const char *col : {"CITY", "REGION", "GOVERNMENT", "ADDRESS", "ADDRESS_NO", "HOME_1", "HOME_2"})
        letter.addressParts << text(col);
    letter.docDate = m_list->FieldByName(QStringLiteral("DOC_DATE")).asDate();
    letter.region = text("REGION");
    // Remembered so the cursor can return to this family's row after the list is refreshed to show
    // the mark.
    const int row = m_list->RecNo();

    try {
        WaitIndicator wait;
        m_exec->Close();
        m_exec->setCommandText(refusalMembersStatement());
        m_exec->ParamByName(QStringLiteral("FID")).setAsString(letter.fid);
        m_exec->Open();
        for (m_exec->First(); !m_exec->Eof(); m_exec->Next())
            letter.members.append({fnVarToStr(m_exec->FieldByName(QStringLiteral("FIRST_NAME"))),
                                   fnVarToStr(m_exec->FieldByName(QStringLiteral("LAST_NAME"))),
                                   fnVarToStr(m_exec->FieldByName(QStringLiteral("PID"))),
                                   fnVarToStr(m_exec->FieldByName(QStringLiteral("PERSON_STATE_TEXT")))});
        m_exec->Close();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return;
    }
    if (letter.members.isEmpty())
        return;   // nobody registered elsewhere: no letter, no mark

    const QString folder = documentsFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        DialogService::error(this, QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // The file name carries the current time, so repeated letters for one FID do not overwrite
    // each other.
    const QString path = letterFileName(folder, letter.fid, QDateTime::currentDateTime());
    try {
        odf::TextDocument doc;
        writeRefusalLetter(doc, letter);
        doc.save(path);
    } catch (const odf::DocumentError &e) {
        // Without a letter the application is not marked as answered.
        DialogService::error(this, e.message());
        return;
    }
    // Recorded as soon as the file is saved, even if marking fails below.
    m_lastLetterFile = path;
    // The mark is written only after the letter is saved. A failure here leaves the letter on disk
    // and the row unmarked.
    try {
        WaitIndicator wait;
        m_exec->Close();
        m_exec->setCommandText(markLetterStatement());
        m_exec->ParamByName(QStringLiteral("FID")).setAsString(letter.fid);
        m_exec->Execute();
        m_list->Refresh();
        // Returns the cursor to the row the letter was written for.
        m_list->setRecNo(row);
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
    // When the system cannot open the file, the user is told where it was saved instead.
    if (!odf::openWithDesktop(path))
        DialogService::information(this, QStringLiteral("The letter was saved as\n%1").arg(QDir::toNativeSeparators(path)));
}

} // namespace zvk::familyinfo
