#pragma once
// Writes result sets straight into CBOR bytes, without building a QCborValue tree first: a
// list of 100k rows costs one pass and one buffer.  The whole-map form is byte for byte what
// zvk::protocol::encodeResultSet makes; the streamed form is described in docs/protocol.md.

#include "Engine.h"
#include "Values.h"

#include <QByteArray>
#include <QList>

namespace zvk::server {

/// The streamed form of an open answer (docs/protocol.md, "Result sets"): an open-ended map
/// with the columns, an open-ended array of rows written as they come, then a trailer with
/// the row count and the final column types, or the error that ended the rows.  Rows are
/// written straight from SQLite's cells: texts go out as the UTF-8 the database holds.
class ResultStreamWriter : public tsql::RowSink {
public:
    /// Writes the head; the columns whose index `dropped` lists are left out of every row.
    ResultStreamWriter(const QList<Column> &columns, QList<int> dropped = {});

    void row(const Cell *cells, int count) override;
    void row(const QList<QVariant> &values) override;
    /// The trailer after the last row: {"count": rows, "types": [...]} and the end of the map.
    void finish(const QList<Column> &finalColumns, qint64 rows);
    /// The trailer when the rows end in a failure: {"error": message, "code": code}.
    void fail(const QString &message, const char *code);

    /// The bytes written and not yet taken.
    qsizetype pending() const { return m_out.size(); }
    QByteArray take();

private:
    void rowAppended(const Cell *cells, int count);
    bool keep(int column) const { return column >= m_keep.size() || m_keep[column]; }
    QList<bool> m_keep;
    int m_width = 0; // cells in a row after the dropped ones
    QByteArray m_out;
};

/// {"columns": [...], "rows": [[...], ...]}
QByteArray encodeResultSet(const ResultSet &rs);

/// Renames repeated column names (compared without case) to NAME_1, NAME_2, ... so that the
/// client can find every field by name.
void makeColumnNamesUnique(QList<Column> &columns);

} // namespace zvk::server
