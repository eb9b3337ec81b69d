#pragma once
// What a report reads: named data sets over row sources.  A window adapts its own data
// (a client data set, a model) to RowSource; the report never queries anything itself.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zvk::report {

/// Read-only rows with named columns.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList columnNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    /// The value in place, when the source holds it (no copy); null otherwise.  Reports read
    /// every cell of long lists, so sources that can answer this should.
    virtual const QVariant *peek(int row, int column) const
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        return nullptr;
    }
    /// Case-insensitive look-up; -1 when absent.
    int columnIndex(const QString &name) const;
};

/// Rows held in memory (fixtures, benchmarks, small derived lists).
class TableRowSource : public RowSource {
public:
    TableRowSource() = default;
    explicit TableRowSource(QStringList columns, QList<QVariantList> rows = {})
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

    void setColumns(QStringList columns) { m_columns = std::move(columns); }
    void addRow(QVariantList row) { m_rows.append(std::move(row)); }
    void clear() { m_rows.clear(); }

    QStringList columnNames() const override { return m_columns; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override
    {
        const QVariantList &r = m_rows.at(row);
        return column >= 0 && column < r.size() ? r.at(column) : QVariant();
    }
    const QVariant *peek(int row, int column) const override
    {
        const QVariantList &r = m_rows.at(row);
        return column >= 0 && column < r.size() ? &r.at(column) : nullptr;
    }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

/// A row source published to reports under a name (the name the template uses).
/// Text in the columns listed as legacy is drawn as Unicode Georgian.
struct ReportDataSet {
    QString name;
    const RowSource *source = nullptr; ///< not owned; must outlive the preparation
    QSet<QString> legacyColumns;       ///< upper-case column names
};

} // namespace zvk::report
