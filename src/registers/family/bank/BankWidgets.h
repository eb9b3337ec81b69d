#pragma once
// Small pieces the bank and monitor windows share: named grids over a data set, amount edits
// and the Excel export with its progress bar.

#include "DataSetModel.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>

namespace zvk::bank {

/// A read-only grid named `name` showing `model` (rows selected whole, cursor coupled).
QTableView *makeGrid(const QString &name, DataSetModel *model, QWidget *parent);
/// An amount edit (calculator edit): a decimal number with up to four places, negative allowed.
QLineEdit *makeAmountEdit(const QString &name, QWidget *parent);
/// Exports a grid to a spreadsheet with the progress bar shown meanwhile; errors are shown.
void exportGrid(QTableView *grid, QProgressBar *bar, QWidget *owner);

} // namespace zvk::bank
