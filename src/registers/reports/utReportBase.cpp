/*
 * Builds the dialog shared by the reports. The constructor wires the grid to cdsList through
 * dsList, hides the optional parts and connects the buttons and the tree. A derived constructor
 * then switches parts on with useDistricts, usePid, showPosition or setHighlight. btFindClick,
 * which a tree click also reaches, checks for a chosen district and runs the virtual ProcFind
 * inside guarded, so exceptions become error boxes. ProcFind normally ends in openList, which runs
 * the query on a temporary dataset and moves its parameters and rows into cdsList only when it
 * succeeds; the opened signal of cdsList then refits the columns and refreshes the position panel.
 */
#include "utReportBase.h"
#include "ui_utReportBase.h"

#include "AppContext.h"
#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "Helpers.h"
#include "Session.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace zvk {

using namespace reports;

namespace {
/// "Choose a district!" (legacy-encoded), when the search runs without a chosen node.
const QString kChooseDistrict = QStringLiteral("ÀÉÒÜÉÄÈ ÒÀÉÏÍÉ!");
} // namespace

TfrReportBase::TfrReportBase(QWidget *parent)
    : QDialog(parent), cdsList(new ClientDataSet(QStringLiteral("dspExec"), this)),
      dsList(new DataSetModel(cdsList, this)), DBGridToExcel1(new TDBGridToExcel(this)), ui(new Ui::TfrReportBase)
{
    // setupUi must run before any ui-> member is touched, because every following line uses
    // widgets it creates.
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    cdsList->setObjectName(QStringLiteral("cdsList"));
    dsList->setObjectName(QStringLiteral("dsList"));
    DBGridToExcel1->setObjectName(QStringLiteral("DBGridToExcel1"));

    // prepareGrid attaches dsList and sets sorting and row height; DBGridToExcel1 is then bound to
    // the same grid, so an export follows whatever that grid shows.
    prepareGrid(ui->JvDBUltimGrid1, dsList);
    DBGridToExcel1->setDBGrid(ui->JvDBUltimGrid1);
    DBGridToExcel1->setProgressBar(ui->pbExcel);
    ui->pbExcel->hide();
    ui->btPrint->hide();

    // Parts a report may use are hidden until it asks for them.
    ui->lbDist->hide();
    ui->tvDictricts->hide();
    ui->lbPID->hide();
    ui->mePID->hide();
    ui->btFind->hide();
    // The input mask is derived from kPidMask, and pidText reads the text back through
    // TDoubleMaskEdit::editText, so both sides use the same mask.
    ui->mePID->setInputMask(inputMaskFromEditMask(kPidMask));

    // Three panels with fixed widths of 200, 200 and 300 pixels; statusPanelText indexes the same
    // array. Panel 0 is right-aligned because it carries the "row / rows" counter.
    const int widths[3] = {200, 200, 300};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(ui->sbList);
        m_panels[i]->setObjectName(QStringLiteral("sbListPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        ui->sbList->addWidget(m_panels[i]);
    }
    m_panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Every cursor move updates the position panel, but cdsListAfterScroll writes nothing unless
    // showPosition was called.
    connect(cdsList, &ClientDataSet::cursorMoved, this, [this] { cdsListAfterScroll(); });
    // A new result refits the columns to its contents and refreshes the panel here as well, so the
    // count reflects the rows just loaded.
    connect(cdsList, &ClientDataSet::opened, this, [this] {
        ui->JvDBUltimGrid1->resizeColumnsToContents();
        cdsListAfterScroll();
    });
    connect(ui->btFind, &QPushButton::clicked, this, &TfrReportBase::btFindClick);
    connect(ui->btExcel, &QPushButton::clicked, this, &TfrReportBase::btExcelClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    // A click on a node starts the same search as btFind.
    connect(ui->tvDictricts, &QTreeWidget::itemClicked, this, [this] { tvDictrictsClick(); });
}

TfrReportBase::~TfrReportBase() = default;

QTableView *TfrReportBase::JvDBUltimGrid1() const { return ui->JvDBUltimGrid1; }
QTreeWidget *TfrReportBase::tvDictricts() const { return ui->tvDictricts; }
QLabel *TfrReportBase::lbDist() const { return ui->lbDist; }
QLineEdit *TfrReportBase::mePID() const { return ui->mePID; }
QPushButton *TfrReportBase::btFind() const { return ui->btFind; }
QPushButton *TfrReportBase::btExcel() const { return ui->btExcel; }
QPushButton *TfrReportBase::btPrint() const { return ui->btPrint; }
QPushButton *TfrReportBase::btClose() const { return ui->btClose; }
QProgressBar *TfrReportBase::pbExcel() const { return ui->pbExcel; }
QStatusBar *TfrReportBase::sbList() const { return ui->sbList; }
QSplitter *TfrReportBase::spGrids() const { return ui->spGrids; }

QString TfrReportBase::statusPanelText(int panel) const
{
    // Indexes outside 0..2 give an empty string instead of reading past the three-element array.
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

QString TfrReportBase::pidText() const
{
    return TDoubleMaskEdit::editText(ui->mePID);
}

std::optional<int> TfrReportBase::selectedDistrict() const
{
    // A current item that is not selected counts as no choice: the caller gets nullopt, and
    // btFindClick then asks for a district.
    const QTreeWidgetItem *item = ui->tvDictricts->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    // The node's number is stored in column 0 under Qt::UserRole; a node without that data yields
    // 0 through toInt.
    return item->data(0, Qt::UserRole).toInt();
}

bool TfrReportBase::selectDistrict(int id)
{
    // When no node matches, neither the selection nor the caption changes, and the result is
    // false.
    QTreeWidgetItem *node = fnFindTreeNode(ui->tvDictricts, id);
    if (!node)
        return false;
    ui->tvDictricts->setCurrentItem(node);
    node->setSelected(true);
    ui->lbDist->setText(fnDistrictCaption(node));
    return true;
}

void TfrReportBase::useDistricts()
{
    // The caption for "no node" is written first, so the label has text even when the session's
    // region matches no node.
    ui->lbDist->setText(fnDistrictCaption(nullptr));
    ui->lbDist->show();
    ui->tvDictricts->show();
    m_needsDistrict = true;
    // Filling the tree reads from the server; a failure is reported in the error box and the
    // constructor carries on.
    guarded([this] {
        WaitIndicator wait;
        prFillDeptsTree(ui->tvDictricts);
    });
    // A user whose region matches no node starts with nothing selected.
    selectDistrict(session().REGION_ID);
}

void TfrReportBase::usePid()
{
    ui->lbPID->show();
    ui->mePID->show();
    ui->btFind->show();
}

void TfrReportBase::showPosition()
{
    m_showPosition = true;
}

void TfrReportBase::setHighlight(std::function<bool(const QString &, const RowValue &)> rule)
{
    // The rule is moved into the provider. For each cell the provider looks up the column's field
    // and hands the rule a RowValue that can read any field of the same row from cdsList, so one
    // cell's colour can depend on other fields. A true answer gives light red, and false gives an
    // empty QVariant, which leaves the default background.
    dsList->setBackgroundProvider([this, rule = std::move(rule)](int row, int column) -> QVariant {
        const QString field = dsList->fieldName(column);
        const RowValue value = [this, row](const QString &f) { return rowValue(cdsList, row, f); };
        return rule(field, value) ? QVariant(lightRed()) : QVariant();
    });
}

void TfrReportBase::prepareGrid(QTableView *grid, DataSetModel *model)
{
    // The row height is the font's line height plus 6 pixels; for example, a 16-pixel line gives
    // 22-pixel rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    model->setAllSortable(true);
    model->attachView(grid);
}

QVariant TfrReportBase::rowValue(const ClientDataSet *ds, int row, const QString &field)
{
    // An unknown field name gives an empty QVariant instead of an out-of-range read.
    const int f = ds->fieldIndex(field);
    return f < 0 ? QVariant() : ds->value(row, f);
}

bool TfrReportBase::guarded(const std::function<void()> &fn)
{
    // Only std::exception is caught here; anything else propagates to the caller.
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
        return false;
    }
}

void TfrReportBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fitting happens once, at the first show, so later shows keep the widths the user set.
    if (m_titlesFitted)
        return;
    m_titlesFitted = true;
    // Fixed column titles longer than the default section width would show cut off.
    for (QTableView *grid : findChildren<QTableView *>())
        grid->resizeColumnsToContents();
}

// The default does nothing, so Find has no effect in a report that does not override it.
void TfrReportBase::ProcFind(int) {}

void TfrReportBase::openList(const QString &sql, const ParamList &params)
{
    // The query runs on a dataset of its own: a failing one leaves the previous rows shown.
    WaitIndicator wait;
    // The temporary dataset shares the provider and client of cdsList. If Open throws, cdsList is
    // untouched and the previous rows stay on screen.
    ClientDataSet fresh(cdsList->providerName());
    fresh.setClient(cdsList->client());
    fresh.setCommandText(sql);
    // :PID is filled only when the SQL declares it. The explicit parameters are set afterwards, so
    // a PID entry in params would override the mePID text.
    if (fresh.FindParam(QStringLiteral("PID")))
        fresh.ParamByName(QStringLiteral("PID")).setAsString(pidText());
    for (const Param &p : params)
        fresh.ParamByName(p.name).setValue(p.value);
    fresh.Open();
    // cdsList is closed and refilled only after a successful Open. Its parameters are copied from
    // the temporary dataset so that they describe the rows shown.
    cdsList->Close();
    cdsList->setCommandText(sql);
    for (const DataParam &p : fresh.params())
        cdsList->ParamByName(p.name()) = p;
    cdsList->setResultSet(fresh.resultSet());
    // Every column sorts, also the ones that came with this result.
    dsList->setAllSortable(true);
}

void TfrReportBase::tvDictrictsClick()
{
    btFindClick();
}

void TfrReportBase::btFindClick()
{
    // The district stays 0 when m_needsDistrict is off, as in a report whose tree is disabled.
    int district = 0;
    if (m_needsDistrict) {
        const std::optional<int> node = selectedDistrict();
        if (!node) {
            DialogService::showMessage(this, kChooseDistrict);
            return;
        }
        district = *node;
        // The label is rewritten only when a search starts, so it names the district of the rows
        // being loaded.
        ui->lbDist->setText(fnDistrictCaption(ui->tvDictricts->currentItem()));
    }
    // An exception from ProcFind is reported, and the dialog keeps its previous rows.
    guarded([this, district] { ProcFind(district); });
}

void TfrReportBase::btExcelClick()
{
    // The progress bar is visible only during the export. It is hidden again even when the export
    // fails, because guarded returns instead of rethrowing.
    ui->pbExcel->show();
    guarded([this] { DBGridToExcel1->Execute(); });
    ui->pbExcel->hide();
}

void TfrReportBase::cdsListAfterScroll()
{
    // For example, on row 3 of 40 panel 0 reads "3 / 40".
    if (m_showPosition)
        m_panels[0]->setText(QStringLiteral("%1 / %2").arg(cdsList->RecNo()).arg(cdsList->RecordCount()));
}

} // namespace zvk
