#include "BankWidgets.h"

#include "DBGridToExcel.h"
#include "DialogService.h"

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
    grid->verticalHeader()->setDefaultSectionSize(20);
    model->attachView(grid);
    return grid;
}

QLineEdit *makeAmountEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    static const QRegularExpression re(QStringLiteral("-?[0-9]{0,12}([.,][0-9]{0,4})?"));
    e->setValidator(new QRegularExpressionValidator(re, e));
    return e;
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
    bar->setVisible(false);
}

} // namespace zvk::bank
