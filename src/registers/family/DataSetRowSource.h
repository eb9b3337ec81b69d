#pragma once
// Rows of a client data set as a report row source (no copy: reads the data set's rows).

#include "ClientDataSet.h"
#include "ReportData.h"

namespace zvk::family {

class DataSetRowSource : public report::RowSource {
public:
    explicit DataSetRowSource(const ClientDataSet *dataSet) : m_ds(dataSet) {}
    QStringList columnNames() const override { return m_ds->isActive() ? m_ds->fieldNames() : QStringList(); }
    int rowCount() const override { return m_ds->RecordCount(); }
    QVariant value(int row, int column) const override { return m_ds->value(row, column); }
    const QVariant *peek(int row, int column) const override
    {
        const auto &rows = m_ds->resultSet().rows;
        if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
            return nullptr;
        return &rows.at(row).at(column);
    }

private:
    const ClientDataSet *m_ds;
};

} // namespace zvk::family
