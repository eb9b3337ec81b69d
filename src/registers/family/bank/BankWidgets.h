#pragma once
// Small pieces the bank and monitor windows share: named grids over a data set, amount edits
// and the Excel export with its progress bar.

#include "DataSetModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>

namespace zvk::bank {

/// A read-only grid named `name` showing `model` (rows selected whole, cursor coupled).
QTableView *makeGrid(const QString &name, DataSetModel *model, QWidget *parent);
/// An amount edit (calculator edit): a decimal number with up to four places, negative allowed.
QLineEdit *makeAmountEdit(const QString &name, QWidget *parent);
/// Exports a grid to a spreadsheet with the progress bar shown meanwhile; errors are shown.
void exportGrid(QTableView *grid, QProgressBar *bar, QWidget *owner);
/// The export's progress bar ("pbExcel"), hidden until an export runs.
QProgressBar *makeExportBar(QWidget *parent);
/// The window's status bar ("sbList") with one label across it, given back in `position`.
QStatusBar *makeStatusBar(QWidget *parent, QLabel **position);

} // namespace zvk::bank
