/*
 * Applies the shared grid fitting, capping fitted columns at kFittedColumnMaxWidth.
 */
#include "FamilyGrids.h"

#include "GridFit.h"

namespace zvk::family {

void fitGridColumns(QTableView *grid, DataSetModel *model)
{
    zvk::fitGridColumns(grid, model, kFittedColumnMaxWidth);
}

} // namespace zvk::family
