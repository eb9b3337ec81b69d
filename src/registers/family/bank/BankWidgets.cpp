/*
 * Creates the widgets the bank and monitor windows share: read-only grids, validated amount edits,
 * an export progress bar and a status bar. It also provides two actions on them: a check that
 * every amount edit holds a number, and an Excel export that shows the bar only while the export
 * runs.
 */
#include "BankWidgets.h"

#include "BankInfoLogic.h"
#include "DBGridToExcel.h"
#include "DialogService.h"
#include "FamilyGrids.h"
#include "Money.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>

namespace zvk::bank {

QTableView *makeGrid(const QString &name, DataSetModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model->attachView(grid);
    // Columns are fitted only after the model is set, so they are sized from the model's columns.
    family::fitGridColumns(grid, model);
    return grid;
}

QLineEdit *makeAmountEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    // The pattern allows up to 12 whole digits and up to 4 decimals, with '.' or ',' as the
    // separator. Every part of the pattern is optional, so "-" or "." alone is accepted while
    // typing. fnAmountsValid catches these. The limits stay within what Money::fromText accepts.
    static const QRegularExpression re(QStringLiteral("-?[0-9]{0,12}([.,][0-9]{0,4})?"));
    e->setValidator(new QRegularExpressionValidator(re, e));
    return e;
}

bool fnAmountsValid(std::initializer_list<QLineEdit *> edits, QWidget *owner)
{
    for (QLineEdit *e : edits) {
        bool ok = false;
        // fromText refuses "-", "." or "-," because both the whole part and the fraction are
        // empty. Blank text passes as 0.
        Money::fromText(e->text(), &ok);
        if (!ok) {
            DialogService::warning(owner, kNotANumberMessage);
            e->setFocus();
            // The check stops at the first bad edit, so only one warning is shown.
            return false;
        }
    }
    return true;
}

QProgressBar *makeExportBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("pbExcel"));
    bar->setVisible(false);
    return bar;
}

QStatusBar *makeStatusBar(QWidget *parent, QLabel **position)
{
    auto *bar = new QStatusBar(parent);
    bar->setObjectName(QStringLiteral("sbList"));
    bar->setSizeGripEnabled(false);
    *position = new QLabel(bar);
    bar->addWidget(*position, 1);
    return bar;
}

void exportGrid(QTableView *grid, QProgressBar *bar, QWidget *owner)
{
    TDBGridToExcel excel;
    excel.setDBGrid(grid);
    excel.setProgressBar(bar);
    bar->setVisible(true);
    try {
        excel.Execute();
    } catch (const std::exception &e) {
        DialogService::showError(owner, e);
    }
    // The bar is hidden again after a successful export and after a reported std::exception.
    bar->setVisible(false);
}

} // namespace zvk::bank
