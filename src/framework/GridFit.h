#pragma once
// Column widths of read-only grids: fitted to their titles and contents when a data set brings
// other columns (or its first rows), kept by field across refreshes and sorts (also the widths
// the user set), and the widths a window designed win.

class QTableView;

namespace zvk {

class DataSetModel;

/// Makes `grid` (showing `model`) one line per row and fits its columns as above; no fitted
/// column gets wider than `maxWidth` (0: no limit), though the user can still widen it.
void fitGridColumns(QTableView *grid, DataSetModel *model, int maxWidth = 0);

} // namespace zvk
