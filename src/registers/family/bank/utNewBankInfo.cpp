/*
 * Looks up one family by FID and shows three lists: its transferred months in the upper grid, its
 * benefit rows in the lower grid and its cdsDAKAVEBA row in a short grid above them. btFindClick
 * closes all three sets and stops on an empty or all-zero FID. Otherwise it opens the three sets,
 * then computeSummary derives the month sum and the withholding split into five labels.
 * afterScroll keeps the status text, and detailScroll keeps the Delete button, in step with the
 * data sets. The edit, btAutoDAKAVEBA and delete actions each rerun btFindClick once their dialog
 * or statement returns without error.
 */
#include "utNewBankInfo.h"

#include "AppContext.h"
#include "BankWidgets.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "FamilyGrids.h"
#include "DoubleMaskEdit.h"
#include "NewBankInfoLogic.h"
#include "Session.h"
#include "utAddEditBankAUTODAKAVEBA.h"
#include "utAddEditNewBankInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace zvk::bank {

// Three data sets share one provider name; the months model is the private m_bankModel while
// dsBankInfoDetail keeps a public name.
TfrNewBankInfo::TfrNewBankInfo(QWidget *parent)
    : QWidget(parent), cdsBankInfo(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsBankInfoDetail(new ClientDataSet(QStringLiteral("dspListFilteredData"), this)),
      cdsDAKAVEBA(new ClientDataSet(QStringLiteral("dspListFilteredData"), this))
{
    setObjectName(QStringLiteral("frNewBankInfo"));
    setWindowTitle(QStringLiteral("Bank Info"));
    setAttribute(Qt::WA_DeleteOnClose);
    cdsBankInfo->setObjectName(QStringLiteral("cdsBankInfo"));
    cdsBankInfoDetail->setObjectName(QStringLiteral("cdsBankInfoDetail"));
    cdsDAKAVEBA->setObjectName(QStringLiteral("cdsDAKAVEBA"));
    m_bankModel = new DataSetModel(cdsBankInfo, this);
    dsBankInfoDetail = new DataSetModel(cdsBankInfoDetail, this);
    m_dakModel = new DataSetModel(cdsDAKAVEBA, this);
    m_bankModel->setAllSortable(true);
    dsBankInfoDetail->setAllSortable(true);
    // today is captured once, so row colours keep to the day the form was opened.
    const QDate today = QDate::currentDate();
    // Colours come from each benefit row's TRANSFERED_DATE and USER_ID compared with today; an
    // invalid colour from benefitRowColor gives an empty variant, and the grid's default
    // background applies.
    dsBankInfoDetail->setBackgroundProvider([this, today](int row, int) -> QVariant {
        if (dbgListDetail && dbgListDetail->currentIndex().row() == row)
            return QVariant();   // the selected row keeps the grid's highlight
        const QColor c = benefitRowColor(
            cdsBankInfoDetail->value(row, cdsBankInfoDetail->fieldIndex(QStringLiteral("TRANSFERED_DATE"))),
            cdsBankInfoDetail->value(row, cdsBankInfoDetail->fieldIndex(QStringLiteral("USER_ID"))), today);
        return c.isValid() ? QVariant(c) : QVariant();
    });

    edFID1 = new QLineEdit(this);
    edFID1->setObjectName(QStringLiteral("edFID1"));
    // Twelve digit positions, the same width as the all-zero FID that btFindClick and
    // btAutoDAKAVEBAClick refuse.
    edFID1->setInputMask(inputMaskFromEditMask(QStringLiteral("999999999999;0;0")));
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btFind = button("btFind", QStringLiteral("ძებნა"));
    btFind->setDefault(true);
    btEdit = button("btEdit", QStringLiteral("დამატება"));
    btDelete = button("btDelete", QStringLiteral("წაშლა"));
    btAutoDAKAVEBA = button("btAutoDAKAVEBA", QStringLiteral("ავტოდაკავება"));
    btExcel = button("btExcel", QStringLiteral("Excel"));
    btExcel2 = button("btExcel2", QStringLiteral("Excel 2"));
    pbExcel = makeExportBar(this);
    dbgListBank = makeGrid(QStringLiteral("dbgListBank"), m_bankModel, this);
    dbgListDetail = makeGrid(QStringLiteral("dbgListDetail"), dsBankInfoDetail, this);
    dbgDAKAVEBA = makeGrid(QStringLiteral("dbgDAKAVEBA"), m_dakModel, this);
    // The cdsDAKAVEBA grid is kept short: computeSummary reads only its first row.
    dbgDAKAVEBA->setMaximumHeight(70);
    sbList = makeStatusBar(this, &m_status);

    const auto value = [this](const char *name) {
        // Every value label starts as 0.00, the same text computeSummary writes when cdsDAKAVEBA
        // has no row.
        auto *l = new QLabel(QStringLiteral("0.00"), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(80);
        return l;
    };
    lbTanxa1 = value("lbTanxa1");
    lbDakavebaProc = value("lbDakavebaProc");
    lbSulDak = value("lbSulDak");
    lbDakaveba = value("lbDakaveba");
    lbOut = value("lbOut");

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("ოჯახის საიდენტიფიკაციო ნომერი :"), this));
    top->addWidget(edFID1);
    for (QPushButton *b : {btFind, btEdit, btDelete, btAutoDAKAVEBA, btExcel, btExcel2})
        top->addWidget(b);
    top->addStretch(1);
    auto *summary = new QGridLayout;
    const QList<QPair<QString, QLabel *>> rows = {{QStringLiteral("თვის თანხა:"), lbTanxa1},
                                                   {QStringLiteral("დაკავების %:"), lbDakavebaProc},
                                                   {QStringLiteral("სულ დასაკავებელი:"), lbSulDak},
                                                   {QStringLiteral("დასაკავებელი:"), lbDakaveba},
                                                   {QStringLiteral("გადასარიცხი:"), lbOut}};
    // The five caption/value pairs form one row: pair i takes columns 2i and 2i + 1, so lbOut (i =
    // 4) sits in columns 8 and 9, and column 10 takes the spare width.
    for (int i = 0; i < rows.size(); ++i) {
        summary->addWidget(new QLabel(rows[i].first, this), 0, i * 2);
        summary->addWidget(rows[i].second, 0, i * 2 + 1);
    }
    summary->setColumnStretch(rows.size() * 2, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(dbgListBank);
    split->addWidget(dbgListDetail);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(summary);
    lay->addWidget(dbgDAKAVEBA);
    lay->addWidget(split, 1);
    lay->addWidget(pbExcel);
    lay->addWidget(sbList);
    resize(1000, 660);

    // FormCreate: adding and deleting rows is for privileged users.
    btEdit->setVisible(fnIsPowerUser());
    btDelete->setVisible(fnIsPowerUser());
    // Both start disabled: btFindClick enables Edit when months are found, and detailScroll
    // enables Delete for a deletable benefit row.
    btEdit->setEnabled(false);
    btDelete->setEnabled(false);

    connect(btFind, &QPushButton::clicked, this, &TfrNewBankInfo::btFindClick);
    connect(edFID1, &QLineEdit::returnPressed, this, &TfrNewBankInfo::btFindClick);
    connect(btEdit, &QPushButton::clicked, this, &TfrNewBankInfo::btEditClick);
    connect(btAutoDAKAVEBA, &QPushButton::clicked, this, &TfrNewBankInfo::btAutoDAKAVEBAClick);
    connect(btDelete, &QPushButton::clicked, this, &TfrNewBankInfo::btDeleteClick);
    connect(btExcel, &QPushButton::clicked, this, [this] { exportGrid(dbgListBank, pbExcel, this); });
    connect(btExcel2, &QPushButton::clicked, this, [this] { exportGrid(dbgListDetail, pbExcel, this); });
    connect(edFID1, &QLineEdit::textChanged, this, [this] {
        // Another family: the shown months and rows no longer apply.
        cdsBankInfo->Close();
        cdsBankInfoDetail->Close();
        btEdit->setEnabled(false);
    });
    connect(m_bankModel, &DataSetModel::currentRowChanged, this, [this] { afterScroll(); });
    connect(cdsBankInfo, &ClientDataSet::opened, this, [this] { afterScroll(); });
    connect(cdsBankInfo, &ClientDataSet::closed, this, [this] { afterScroll(); });
    // Any open, close or cursor move of the benefit rows or of cdsDAKAVEBA reruns detailScroll,
    // though it reads only the benefit rows.
    for (ClientDataSet *ds : {cdsBankInfoDetail, cdsDAKAVEBA}) {
        connect(ds, &ClientDataSet::opened, this, [this] { detailScroll(); });
        connect(ds, &ClientDataSet::closed, this, [this] { detailScroll(); });
        connect(ds, &ClientDataSet::cursorMoved, this, [this] { detailScroll(); });
    }
    // The background provider leaves the current row uncoloured, so the viewport is repainted on
    // each current-row change to recolour both the old and the new row.
    connect(dbgListDetail->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { dbgListDetail->viewport()->update(); });
}

QString TfrNewBankInfo::statusText() const
{
    return m_status->text();
}

QString TfrNewBankInfo::fidText() const
{
    // Trimmed, so a field holding only blanks gives an empty FID, which the search and auto
    // actions refuse.
    return TDoubleMaskEdit::editText(edFID1).trimmed();
}

void TfrNewBankInfo::afterScroll()
{
    // Only the status text follows the months list; the summary labels are set once per search by
    // computeSummary.
    m_status->setText(cdsBankInfo->isActive()
                          ? QStringLiteral("%1 / %2").arg(cdsBankInfo->RecNo()).arg(cdsBankInfo->RecordCount())
                          : QString());
}

void TfrNewBankInfo::detailScroll()
{
    // Delete needs an open, non-empty benefit list and a current row whose USER_ID
    // benefitRowDeletable accepts; btDeleteClick checks the same rule again.
    btDelete->setEnabled(cdsBankInfoDetail->isActive() && !cdsBankInfoDetail->isEmpty()
                         && benefitRowDeletable(cdsBankInfoDetail->FindField(QStringLiteral("USER_ID")).value()));
}

void TfrNewBankInfo::btFindClick()
{
    try {
        // All three sets close before the FID check, so an empty or all-zero FID clears every grid
        // and stops there.
        cdsBankInfo->Close();
        cdsBankInfoDetail->Close();
        cdsDAKAVEBA->Close();
        const QString fid = fidText();
        if (fid == QLatin1String("000000000000") || fid.isEmpty())
            return;
        {
            WaitIndicator wait;
            // The month sum reads the months newest first: a title-click order of the last
            // search is dropped, the list comes in the server's order.
            cdsBankInfo->setIndexFieldNames(QString());
            dbgListBank->horizontalHeader()->setSortIndicatorShown(false);
            cdsBankInfo->setCommandText(kTransferedMonthsSql);
            cdsBankInfo->ParamByName(QStringLiteral("FID")).setAsString(fid);
            cdsBankInfo->Open();
        }
        // The benefit rows and the cdsDAKAVEBA row open after the months, outside the wait
        // indicator.
        cdsBankInfoDetail->setCommandText(kBenefitRowsSql);
        cdsBankInfoDetail->ParamByName(QStringLiteral("FID")).setAsString(fid);
        cdsBankInfoDetail->Open();
        cdsDAKAVEBA->setCommandText(kAutoDakavebaSql);
        cdsDAKAVEBA->ParamByName(QStringLiteral("FID")).setAsString(fid);
        cdsDAKAVEBA->Open();
        // With no months, Edit stays disabled and computeSummary is skipped.
        btEdit->setEnabled(!cdsBankInfo->isEmpty());
        if (cdsBankInfo->isEmpty())
            return;
        computeSummary();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrNewBankInfo::computeSummary()
{
    QList<TransferMonth> months;
    // Field indexes are resolved once and rows are read by index, so the loop does not depend on
    // the current record.
    const int cDate = cdsBankInfo->fieldIndex(QStringLiteral("TRANSFERED_DATE"));
    const int cFamily = cdsBankInfo->fieldIndex(QStringLiteral("FAMILY_MONEY"));
    const int cChild = cdsBankInfo->fieldIndex(QStringLiteral("CHILD_MONEY"));
    const int cCard = cdsBankInfo->fieldIndex(QStringLiteral("CHILD_CARD"));
    // Runs right after the search: the rows are in the server's order, newest first.
    for (int row = 0; row < cdsBankInfo->RecordCount(); ++row) {
        TransferMonth m;
        const QVariant d = cdsBankInfo->value(row, cDate);
        // A null TRANSFERED_DATE becomes an invalid QDateTime, which monthSum receives as it is.
        m.transferedDate = d.isNull() ? QDateTime() : d.toDateTime();
        m.familyMoney = Money::fromVariant(cdsBankInfo->value(row, cFamily));
        m.childMoney = Money::fromVariant(cdsBankInfo->value(row, cChild));
        m.childCard = Money::fromVariant(cdsBankInfo->value(row, cCard));
        months << m;
    }
    const Money sum = monthSum(months, QDate::currentDate());
    lbTanxa1->setText(sum.format());
    // Only the first cdsDAKAVEBA row is used: DAKAVEBA_PROC is shown as a percentage and
    // DARCHENILI fills lbSulDak.
    const bool hasRow = cdsDAKAVEBA->isActive() && !cdsDAKAVEBA->isEmpty();
    Money proc, remaining;
    if (hasRow) {
        cdsDAKAVEBA->First();
        proc = Money::fromVariant(cdsDAKAVEBA->FieldByName(QStringLiteral("DAKAVEBA_PROC")).value());
        remaining = Money::fromVariant(cdsDAKAVEBA->FieldByName(QStringLiteral("DARCHENILI")).value());
        lbDakavebaProc->setText(formatPercent(proc));
        lbSulDak->setText(remaining.format());
    } else {
        // No withholding for this family: the previous family's percentage and total must
        // not stay beside a withholding of 0.
        lbDakavebaProc->setText(QStringLiteral("0.00"));
        lbSulDak->setText(QStringLiteral("0.00"));
    }
    // Without a row, withholding gets default Money values for proc and remaining, and hasRow
    // tells it so; its amount and out fill lbDakaveba and lbOut.
    const Withholding w = withholding(sum, hasRow, proc, remaining);
    lbDakaveba->setText(w.amount.format());
    lbOut->setText(w.out.format());
}

void TfrNewBankInfo::btEditClick()
{
    // The editor receives the typed FID, not a field of the current row, and is destroyed before
    // btFindClick reloads all three lists.
    if (!fnIsPowerUser() || !cdsBankInfo->isActive() || cdsBankInfo->isEmpty())
        return;
    try {
        {
            TfrAddEditNewBankInfo editor(this);
            editor.ShowForm(fmEdit, fidText());
        }
        btFindClick();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrNewBankInfo::btAutoDAKAVEBAClick()
{
    // Needs only a non-empty, non-zero FID; unlike Edit it requires neither an open list nor
    // power-user rights.
    const QString fid = fidText();
    if (fid.isEmpty() || fid == QLatin1String("000000000000"))
        return;
    try {
        {
            TfrAddEditBankAUTODAKAVEBA editor(this);
            editor.ShowForm(fmEdit, fid);
        }
        btFindClick();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

void TfrNewBankInfo::btDeleteClick()
{
    // Rechecks the conditions that set the Delete button before asking for confirmation; Cancel
    // leaves everything untouched.
    if (!fnIsPowerUser() || !cdsBankInfoDetail->isActive() || cdsBankInfoDetail->isEmpty())
        return;
    if (!benefitRowDeletable(cdsBankInfoDetail->FieldByName(QStringLiteral("USER_ID")).value()))
        return;
    if (!DialogService::confirmOkCancel(this, QStringLiteral("Are You Sure?")))
        return;
    try {
        // A separate ClientDataSet on the dspIsertData provider runs kBenefitDeleteSql for the
        // current row's ID; btFindClick then reloads the lists and recomputes the summary.
        ClientDataSet del(QStringLiteral("dspIsertData"));
        del.setCommandText(kBenefitDeleteSql);
        del.ParamByName(QStringLiteral("ID")).setAsInteger(cdsBankInfoDetail->FieldByName(QStringLiteral("ID")).asInteger());
        del.Execute();
        btFindClick();
    } catch (const std::exception &e) {
        DialogService::showError(this, e);
    }
}

} // namespace zvk::bank
