/*
 * Looks up a row source's column by name, ignoring case; the first match wins, -1 when none.
 */
#include "ReportData.h"

namespace zvk::report {

int RowSource::columnIndex(const QString &name) const
{
    const QStringList cols = columnNames();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace zvk::report
