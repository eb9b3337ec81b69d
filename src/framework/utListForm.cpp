/*
 * Implements the common register list window: a filter panel (FID mask, date range, region and
 * department check tree), a read-only grid over cdsListFilteredData, and the Add, Edit, View,
 * Delete and Excel buttons. FormCreate runs once on the first show, fills the tree, sets the
 * defaults and runs the first search; later activations refresh an open list. A search goes
 * through the virtual ProcFind, which a derived window fills, for example through prOpenFiltered,
 * and the dataset's open, close and cursor signals keep the buttons and the position panel in
 * step. Virtual hooks decide the editor and the edit and delete rights, and calls into them and
 * into the server go through guarded, so an exception becomes an error box.
 */
#include "utListForm.h"
#include "ui_utListForm.h"

#include "DateEntry.h"

#include <QSet>

#include "AppContext.h"
#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "GridFit.h"
#include "Helpers.h"
#include "RegisterFilter.h"
#include "Session.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>

namespace zvk {

TfrListForm::TfrListForm(QWidget *parent)
    : QWidget(parent),
      cdsListFilteredData(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsDelete(new ClientDataSet(QStringLiteral("dspExec"), this)),
      cdsExec(new ClientDataSet(QStringLiteral("dspExec"), this)),
      cdsExec2(new ClientDataSet(QStringLiteral("dspExec"), this)),
      dsListFilteredData(new DataSetModel(cdsListFilteredData, this)),
      DBGridToExcel1(new TDBGridToExcel(this)),
      ui(new Ui::TfrListForm)
{
    ui->setupUi(this);
    TDateEntry::install();
    cdsListFilteredData->setObjectName(QStringLiteral("cdsListFilteredData"));
    cdsDelete->setObjectName(QStringLiteral("cdsDelete"));
    cdsExec->setObjectName(QStringLiteral("cdsExec"));
    cdsExec2->setObjectName(QStringLiteral("cdsExec2"));
    dsListFilteredData->setObjectName(QStringLiteral("dsListFilteredData"));
    DBGridToExcel1->setObjectName(QStringLiteral("DBGridToExcel1"));

    // Filter: the FID mask shows blank positions as 0, so an empty filter reads "000000000000".
    ui->edFID1->setInputMask(inputMaskFromEditMask(QStringLiteral("999999999999;0;0")));
    // The form watches the FID edit's key presses to jump to a matching row (edFID1KeyPress).
    ui->edFID1->installEventFilter(this);
    const QDate today = QDate::currentDate();
    // Both pickers run from kRegisterFirstDate to the later of kRegisterDesignLastDate and
    // tomorrow.
    for (QDateEdit *d : {ui->dtpDateFrom, ui->dtpDateTo})
        d->setDateRange(kRegisterFirstDate, fnRegisterLastPickerDate(today));
    ui->cblRegions->setHeaderHidden(true);
    // Focus leaving the tree recomputes stCheckedIN, as does every change of a check through
    // checksChanged.
    ui->cblRegions->installEventFilter(this);
    connect(ui->cblRegions, &TCheckTreeView::checksChanged, this, &TfrListForm::cblRegionsExit);

    // Grid: read-only, one title click sorts ascending on that column.
    ui->dbgListFilteredData->verticalHeader()->setDefaultSectionSize(ui->dbgListFilteredData->fontMetrics().height() + 6);
    dsListFilteredData->setAllSortable(true);
    dsListFilteredData->attachView(ui->dbgListFilteredData);
    // Columns fitted once, their widths (fitted, designed or set by the user) kept by refreshes.
    fitGridColumns(ui->dbgListFilteredData, dsListFilteredData);
    // Derived windows colour rows by overriding dbgListFilteredDataGetCellParams; the base answers
    // an invalid value, which keeps the default colour.
    dsListFilteredData->setBackgroundProvider(
        [this](int row, int column) { return dbgListFilteredDataGetCellParams(row, column); });
    DBGridToExcel1->setDBGrid(ui->dbgListFilteredData);
    DBGridToExcel1->setProgressBar(ui->pbExcel);
    ui->pbExcel->hide();
    // Focus given to the list window lands on the grid.
    setFocusProxy(ui->dbgListFilteredData);
    ui->spList->setStretchFactor(0, 0);
    ui->spList->setStretchFactor(1, 1);
    ui->spList->setSizes({280, 720}); // the longest region names ("რაჭა-ლეჩხუმი და ქვემო სვანეთი") in full

    // Status bar: three panels, 200 (right-aligned), 200 and 300 pixels.
    const int widths[3] = {200, 200, 300};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(ui->sbList);
        m_panels[i]->setObjectName(QStringLiteral("sbListPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        ui->sbList->addWidget(m_panels[i]);
    }
    // Panel 0 holds the cursor position as "RecNo / RecordCount".
    m_panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(cdsListFilteredData, &ClientDataSet::opened, this, [this] { cdsListFilteredDataAfterOpen(); });
    connect(cdsListFilteredData, &ClientDataSet::closed, this, [this] { cdsListFilteredDataAfterClose(); });
    // Cursor moves and reorders both update the position and the row buttons, since a sort changes
    // the current row's number.
    connect(cdsListFilteredData, &ClientDataSet::cursorMoved, this, [this] { cdsListFilteredDataAfterScroll(); });
    connect(cdsListFilteredData, &ClientDataSet::rowsReordered, this, [this] { cdsListFilteredDataAfterScroll(); });

    connect(ui->btFind, &QPushButton::clicked, this, &TfrListForm::btFindClick);
    connect(ui->btAdd, &QPushButton::clicked, this, &TfrListForm::btAddClick);
    connect(ui->btEdit, &QPushButton::clicked, this, &TfrListForm::btEditClick);
    connect(ui->btView, &QPushButton::clicked, this, &TfrListForm::btViewClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TfrListForm::btDeleteClick);
    connect(ui->btExcel, &QPushButton::clicked, this, &TfrListForm::btExcelClick);
    connect(ui->dbgListFilteredData, &QTableView::doubleClicked, this, [this] {
        // A double click opens the viewer only while View is enabled, that is while an open list
        // has rows.
        if (ui->btView->isEnabled())
            btViewClick();
    });
}

TfrListForm::~TfrListForm() = default;

void TfrListForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_subWindow remembers the sub-window, so later shows do not connect a second time.
    if (!m_subWindow) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
            // In the main frame: the window becomes active again -> show what other windows
            // changed meanwhile.
            m_subWindow = sub;
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                        // Only a change from inactive to active refreshes, and only once
                        // FormCreate has run.
                        if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive) && m_created)
                            FormActivate();
                    });
        }
    }
    // The first show creates the form; FormCreate itself also refuses a second run.
    if (!m_created)
        FormCreate();
}

// ---------------------------------------------------------------- controls

QLineEdit *TfrListForm::edFID1() const { return ui->edFID1; }
QDateEdit *TfrListForm::dtpDateFrom() const { return ui->dtpDateFrom; }
QDateEdit *TfrListForm::dtpDateTo() const { return ui->dtpDateTo; }
TCheckTreeView *TfrListForm::cblRegions() const { return ui->cblRegions; }
QTableView *TfrListForm::dbgListFilteredData() const { return ui->dbgListFilteredData; }
QPushButton *TfrListForm::btFind() const { return ui->btFind; }
QPushButton *TfrListForm::btAdd() const { return ui->btAdd; }
QPushButton *TfrListForm::btEdit() const { return ui->btEdit; }
QPushButton *TfrListForm::btView() const { return ui->btView; }
QPushButton *TfrListForm::btDelete() const { return ui->btDelete; }
QPushButton *TfrListForm::btExcel() const { return ui->btExcel; }
QProgressBar *TfrListForm::pbExcel() const { return ui->pbExcel; }

QString TfrListForm::statusPanelText(int panel) const
{
    // A panel index outside 0..2 gives an empty string instead of indexing m_panels.
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

QString TfrListForm::fidFilter() const
{
    // editText includes the blanks, so an untouched filter reads as kEmptyFID and fnFIDFilter
    // turns it into an empty string.
    return fnFIDFilter(TDoubleMaskEdit::editText(ui->edFID1));
}

// Runs fn and turns a std::exception into the error box; the answer tells whether fn finished.
// Other exception types are not caught.
bool TfrListForm::guarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return false;
    }
}

// ---------------------------------------------------------------- life cycle

void TfrListForm::FormCreate()
{
    if (m_created)
        return;
    // Set before any work, so the show and activation paths never run it twice, even when the tree
    // fill throws.
    m_created = true;
    const TSessionInfo &s = session();

    guarded([this, &s] {
        WaitIndicator wait;
        prFillDeptsCheckTree(ui->cblRegions);
        ui->cblRegions->scrollToTop();
        // The user's region is checked with cascading checks (a region takes its departments
        // along); afterwards every box stands on its own.
        ui->cblRegions->setCascading(true);
        // Every node whose ID equals the session's REGION_ID is checked; with cascading on, its
        // departments follow.
        for (QTreeWidgetItem *it : ui->cblRegions->allItems()) {
            if (TCheckTreeView::nodeId(it) != s.REGION_ID)
                continue;
            ui->cblRegions->setItemChecked(it, true);
            // For a nonzero region the parent is expanded, so the checked node is in sight.
            if (s.REGION_ID != 0 && it->parent())
                it->parent()->setExpanded(true);
        }
        ui->cblRegions->setCascading(false);
    });
    // Outside guarded, so stCheckedIN is set even when the tree fill failed.
    cblRegionsExit();

    const QDate today = QDate::currentDate();
    // The default range runs from yesterday to tomorrow.
    ui->dtpDateFrom->setDate(today.addDays(-1));
    ui->dtpDateTo->setDate(today.addDays(1));

    // A user whose TOP_REGION_ID exceeds 20 keeps the pre-checked regions and cannot change them.
    if (s.TOP_REGION_ID > 20)
        ui->cblRegions->setEnabled(false);

    // Edit and Delete are shown only to the supervisor group; all row buttons start disabled until
    // a search brings rows.
    ui->btEdit->setVisible(s.SupervisorGroup);
    ui->btDelete->setVisible(s.SupervisorGroup);
    ui->btEdit->setEnabled(false);
    ui->btDelete->setEnabled(false);
    ui->btView->setEnabled(false);
    ui->btExcel->setVisible(true);
    ui->btExcel->setEnabled(false);

    // The first search runs with these defaults.
    btFindClick();
}

void TfrListForm::FormActivate()
{
    // A list that was never opened, or is closed, is left alone; an open one is refreshed and
    // keeps its current record.
    if (cdsListFilteredData->isActive())
        guarded([this] { refreshList(); });
}

void TfrListForm::closeEvent(QCloseEvent *event)
{
    // Closing fires the closed signal, which (outside a loading refresh) disables the row buttons
    // and clears the position panel.
    cdsListFilteredData->Close();
    QWidget::closeEvent(event);
}

bool TfrListForm::event(QEvent *event)
{
    // A list shown on its own (not in the main frame) refreshes when its window is activated.
    if (event->type() == QEvent::WindowActivate && isWindow() && m_created)
        FormActivate();
    return QWidget::event(event);
}

bool TfrListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cblRegions && event->type() == QEvent::FocusOut)
        cblRegionsExit();
    else if (watched == ui->edFID1 && event->type() == QEvent::KeyPress)
        edFID1KeyPress();
    // The base result is returned, so the watched widgets still receive their events.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- hooks

bool TfrListForm::fnAssignEditor() { return false; }
// Defaults: delete and edit allowed, no editor, no search, default cell colour; derived windows
// override them.
bool TfrListForm::fnAllowDelete() { return true; }
bool TfrListForm::fnAllowEdit() { return true; }
void TfrListForm::ProcFind() {}
QVariant TfrListForm::dbgListFilteredDataGetCellParams(int, int) { return QVariant(); }

// ---------------------------------------------------------------- queries

void TfrListForm::prOpenFiltered(const QString &selectWhere, const QString &fidColumn, const QString &regionColumn,
                                 const QString &tail)
{
    // selectWhere has to end inside a WHERE clause, since " AND ..." is appended, and has to use
    // :DATE_FROM and :DATE_TO, which are always bound. A FID replaces the region filter: with
    // checked ids {3} and no FID the text gains " AND <regionColumn> IN (-1,3) ", while with a FID
    // only "= :FID" is added and the regions are ignored.
    const QString fid = fidFilter();
    QString sql = selectWhere;
    if (!fid.isEmpty())
        sql += QStringLiteral(" AND %1 = :FID").arg(fidColumn);
    else
        sql += QStringLiteral(" AND %1 IN%2").arg(regionColumn, stCheckedIN);
    if (!tail.isEmpty())
        sql += u' ' + tail;

    // The dates are corrected first: a from-date in the future becomes today, an empty or too
    // early to-date becomes tomorrow.
    const RegisterDates d = fnRegisterDates(ui->dtpDateFrom->date(), ui->dtpDateTo->date(), QDate::currentDate());
    WaitIndicator wait;
    cdsListFilteredData->Close();
    cdsListFilteredData->setCommandText(sql);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_FROM")).setAsDate(d.from);
    cdsListFilteredData->ParamByName(QStringLiteral("DATE_TO")).setAsDate(d.to);
    if (!fid.isEmpty())
        cdsListFilteredData->ParamByName(QStringLiteral("FID")).setAsString(fid);
    cdsListFilteredData->Open();
}

QVariant TfrListForm::currentValue(const QString &field) const
{
    const int row = cdsListFilteredData->currentRow();
    // No current row gives an invalid QVariant, as does an unknown field in rowValue.
    return row < 0 ? QVariant() : rowValue(row, field);
}

QVariant TfrListForm::rowValue(int row, const QString &field) const
{
    const int f = cdsListFilteredData->fieldIndex(field);
    return f < 0 ? QVariant() : cdsListFilteredData->value(row, f);
}

void TfrListForm::refreshList()
{
    if (!cdsListFilteredData->isActive())
        return;
    // The current record stays current also when the rows above it changed (added by another
    // window, or moved by an edit in a sorted list); a record that went (deleted) leaves the
    // cursor on the same row number.
    const QVariant recId = currentValue(QStringLiteral("REC_ID"));
    WaitIndicator wait;
    cdsListFilteredData->Refresh();
    // Locate runs only on a list that is still open, has a REC_ID column and had a key on its
    // former current row.
    if (!isNullValue(recId) && cdsListFilteredData->isActive()
        && cdsListFilteredData->fieldIndex(QStringLiteral("REC_ID")) >= 0)
        cdsListFilteredData->Locate(QStringLiteral("REC_ID"), recId);
}

// ---------------------------------------------------------------- dataset events

void TfrListForm::cdsListFilteredDataAfterOpen()
{
    // Every column title sorts; columns that come with the data learn it once they exist.
    if (dsListFilteredData->columnCount() > 0 && !dsListFilteredData->isSortable(0))
        dsListFilteredData->setAllSortable(true);
    // The buttons follow whether rows came back; cursor moves then narrow Edit and Delete through
    // updateRowButtons.
    const bool any = cdsListFilteredData->RecordCount() > 0;
    ui->btEdit->setEnabled(any);
    ui->btDelete->setEnabled(any);
    ui->btView->setEnabled(any);
    ui->btExcel->setEnabled(any);
}

void TfrListForm::cdsListFilteredDataAfterClose()
{
    // A list closed for good (a search or refresh that failed, the window closing) has no row
    // to edit, view, delete or export and no position.  While a refresh brings its rows the
    // buttons and the position stay until the list is complete.
    if (cdsListFilteredData->isLoading())
        return;
    for (QPushButton *b : {ui->btEdit, ui->btDelete, ui->btView, ui->btExcel})
        b->setEnabled(false);
    m_panels[0]->clear();
}

void TfrListForm::cdsListFilteredDataAfterScroll()
{
    // RecNo counts from 1, so the fifth of 120 rows reads "5 / 120".
    m_panels[0]->setText(QStringLiteral("%1 / %2").arg(cdsListFilteredData->RecNo()).arg(cdsListFilteredData->RecordCount()));
    updateRowButtons();
}

void TfrListForm::updateRowButtons()
{
    const bool row = cdsListFilteredData->currentRow() >= 0;
    bool del = false, edit = false;
    // An exception from a hook becomes an error box and leaves both buttons disabled.
    guarded([&] {
        // A delete without a statement would run nothing: it is not offered.
        del = row && !stDeleteSQL.trimmed().isEmpty() && fnAllowDelete();
        edit = row && fnAllowEdit();
    });
    ui->btDelete->setEnabled(del);
    ui->btEdit->setEnabled(edit);
}

void TfrListForm::edFID1KeyPress()
{
    // Jumping to a FID needs an open list with a FID column.
    if (!cdsListFilteredData->isActive() || cdsListFilteredData->fieldIndex(QStringLiteral("FID")) < 0)
        return;
    guarded([this] {
        // Locate gets the edit text with the mask's blanks included, not the trimmed filter value.
        cdsListFilteredData->Locate(QStringLiteral("FID"), TDoubleMaskEdit::editText(ui->edFID1));
    });
}

// ---------------------------------------------------------------- buttons

void TfrListForm::cblRegionsExit()
{
    // Called on focus out, on check changes, in FormCreate and before each search, so the SQL list
    // matches the tree.
    stCheckedIN = fnCheckedIN(ui->cblRegions->checkedIds());
}

void TfrListForm::btFindClick()
{
    // Recomputed first, so a search sees the latest checks even while the tree still has the
    // focus.
    cblRegionsExit();
    guarded([this] { ProcFind(); });
    // The focus returns to the grid whether or not the search succeeded.
    ui->dbgListFilteredData->setFocus();
}

// fnAssignEditor has to create m_editor and answer true; otherwise nothing is shown. needsRow
// stops Edit and View when there is no current row. The editor is dropped after each run, so every
// run builds a new one, and refreshAfter refreshes the list even when the editor failed or was
// cancelled.
void TfrListForm::runEditor(TFormMode mode, bool needsRow, bool refreshAfter)
{
    guarded([&] {
        if (needsRow && cdsListFilteredData->currentRow() < 0)
            return;
        if (fnAssignEditor() && m_editor) {
            if (mode == fmAdd)
                m_editor->ShowForm(fmAdd, -1);
            else
                m_editor->ShowForm(mode, fnVarToInt(currentValue(QStringLiteral("REC_ID"))));
        }
    });
    m_editor.reset();
    if (refreshAfter)
        guarded([this] { refreshList(); });
}

void TfrListForm::btAddClick()
{
    // The keys listed before the editor ran: after the refresh the new record (a key that was
    // not listed before, the highest when several appeared) becomes the current row, in sight.
    QSet<qint64> before;
    // -1 when the list is closed or has no REC_ID column; then no new row is looked for.
    const int keyColumn = cdsListFilteredData->isActive() ? cdsListFilteredData->fieldIndex(QStringLiteral("REC_ID")) : -1;
    if (keyColumn >= 0)
        for (int r = 0; r < cdsListFilteredData->RecordCount(); ++r)
            before.insert(cdsListFilteredData->value(r, keyColumn).toLongLong());
    runEditor(fmAdd, false, true);
    // Gives up when the refresh closed the list or moved the REC_ID column, since keyColumn would
    // then point at something else.
    if (keyColumn < 0 || !cdsListFilteredData->isActive() || cdsListFilteredData->fieldIndex(QStringLiteral("REC_ID")) != keyColumn)
        return;
    int newRow = -1;
    qint64 newKey = 0;
    for (int r = 0; r < cdsListFilteredData->RecordCount(); ++r) {
        const qint64 key = cdsListFilteredData->value(r, keyColumn).toLongLong();
        // Keys {10, 11} before and {10, 11, 14, 12} after make row 14 current, the highest new
        // key.
        if (!before.contains(key) && (newRow < 0 || key > newKey)) {
            newRow = r;
            newKey = key;
        }
    }
    if (newRow >= 0)
        cdsListFilteredData->setRecNo(newRow + 1);
}
// Edit refreshes afterwards; View does not, because a view never writes.
void TfrListForm::btEditClick() { runEditor(fmEdit, true, true); }
void TfrListForm::btViewClick() { runEditor(fmView, true, false); }

void TfrListForm::btDeleteClick()
{
    bool allowed = false;
    // The button's conditions are checked again at the click, since the row or the hook's answer
    // may have changed after the button was enabled.
    guarded([&] {
        allowed = cdsListFilteredData->isActive() && cdsListFilteredData->currentRow() >= 0
                  && !stDeleteSQL.trimmed().isEmpty() && fnAllowDelete();
    });
    if (!allowed)
        return;
    if (DialogService::confirmOkCancel(this, QStringLiteral("Are You Sure?"))) {
        guarded([this] {
            const int recId = fnVarToInt(currentValue(QStringLiteral("REC_ID")));
            // fnStillDeletable lets a derived window re-read the row and refuse, for example
            // through fnRecheckRow; the base always allows.
            if (!fnStillDeletable(recId))
                return;
            cdsDelete->Close();
            cdsDelete->setCommandText(stDeleteSQL);
            cdsDelete->ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
            WaitIndicator wait;
            cdsDelete->Execute();
        });
    }
    // The list is refreshed in every case, also after Cancel or a failed delete.
    guarded([this] { refreshList(); });
}

bool TfrListForm::fnStillDeletable(int)
{
    return true;
}

bool TfrListForm::fnRecheckRow(const QString &table, int recId, const QString &column,
                               const std::function<bool(const QVariant &)> &allowed, const QString &message)
{
    // Reads `column` of the record fresh from `table` through a local dataset that is gone at
    // return. A record that no longer exists passes; a value that `allowed` rejects shows
    // `message` and answers false. Server errors are not caught here, so a caller inside guarded
    // shows them.
    ClientDataSet row(QStringLiteral("dspExec"));
    row.setCommandText(QStringLiteral("select %1 from %2 where REC_ID=:REC_ID").arg(column, table));
    row.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
    row.Open();
    if (row.RecordCount() > 0 && !allowed(row.FieldByName(column).value())) {
        DialogService::warning(this, message);
        return false;
    }
    return true;
}

const QString &TfrListForm::changedMeanwhileMessage()
{
    static const QString text = QStringLiteral("ჩანაწერი შეიცვალა სხვა მომხმარებლის მიერ და მისი წაშლა აღარ შეიძლება!");
    return text;
}

void TfrListForm::btExcelClick()
{
    // The progress bar is visible only during the export and is hidden again when it fails too,
    // since guarded catches the error.
    ui->pbExcel->show();
    guarded([this] { DBGridToExcel1->Execute(); });
    ui->pbExcel->hide();
}

} // namespace zvk
