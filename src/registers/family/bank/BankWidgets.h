#pragma once
// Small pieces the bank and monitor windows share: named grids over a data set, amount edits
// and the Excel export with its progress bar.

#include "DataSetModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>

#include <initializer_list>

namespace zvk::bank {

/// A read-only grid named `name` showing `model` (rows selected whole, cursor coupled).
QTableView *makeGrid(const QString &name, DataSetModel *model, QWidget *parent);
/// An amount edit (calculator edit): a decimal number with up to four places, negative allowed.
QLineEdit *makeAmountEdit(const QString &name, QWidget *parent);
/// True when every amount edit holds a number.  The edits let a lone sign or separator through
/// while typing; that is no amount and must not be written as 0 over the stored one: the first
/// such edit gets the focus and the owner shows "enter a number".
bool fnAmountsValid(std::initializer_list<QLineEdit *> edits, QWidget *owner);
/// Exports a grid to a spreadsheet with the progress bar shown meanwhile; errors are shown.
void exportGrid(QTableView *grid, QProgressBar *bar, QWidget *owner);
/// The export's progress bar ("pbExcel"), hidden until an export runs.
QProgressBar *makeExportBar(QWidget *parent);
/// The window's status bar ("sbList") with one label across it, given back in `position`.
QStatusBar *makeStatusBar(QWidget *parent, QLabel **position);

} // namespace zvk::bank
