#pragma once
// Read-only grids of the family, bank and generation windows: rows one text line high and
// column widths fitted to their titles and contents, so that dates, names and amounts are
// readable without dragging every column wider first.

#include <QSize>

class QTableView;
class QWidget;

namespace zvk {
class DataSetModel;
}

namespace zvk::family {

/// Widest a column is fitted to; a longer text (an address, a comment) is elided and its
/// column can still be widened by hand.
constexpr int kFittedColumnMaxWidth = 360;

/// Makes `grid` (showing `model`) one line per row and fits its columns to their titles and
/// texts whenever the data set brings other columns, or its first rows.  A refresh of the same
/// columns keeps the widths (also those the user set); designed column widths win.
void fitGridColumns(QTableView *grid, DataSetModel *model);

} // namespace zvk::family
