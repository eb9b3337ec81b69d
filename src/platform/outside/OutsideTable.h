#pragma once
// Reads the first table of a data source that an operator chose outside the system: a CSV
// file, an SQLite database file, or any database reachable through an ODBC connection
// string (Qt's QODBC driver over unixODBC).  The result is the table's name, its columns with
// their names and value types, and its rows in the source's natural order.
//
// A source is named by one text (what the score window keeps and compares to tell "the same
// source again"):
//   "csv:<path>"          a CSV file: first line holds the column names; ',' ';' or TAB
//                         separated (taken from the first line); "double quotes" quote;
//                         UTF-8 (a byte-order mark is skipped)
//   "sqlite:<path>"       an SQLite database file, opened read-only
//   "odbc:<connection>"   an ODBC connection string, e.g. "DRIVER={SQLite3};DATABASE=/x.db"
// A text without a known prefix is taken as a file path: ".csv"/".txt" as CSV, anything else
// as SQLite.
//
// Spreadsheet files are not read directly: no library packaged for the platform reads the
// current spreadsheet format; save the sheet as CSV first.

#include "Values.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace zvk::outside {

class OutsideError : public std::runtime_error {
public:
    explicit OutsideError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

struct OutsideSource {
    enum class Kind { None, Csv, Sqlite, Odbc };
    Kind kind = Kind::None;
    QString location;   ///< file path or ODBC connection string

    static OutsideSource parse(const QString &text);
    QString toString() const;
    bool isValid() const { return kind != Kind::None && !location.trimmed().isEmpty(); }
};

struct OutsideTable {
    QString name;                 ///< table name (the file's base name for CSV)
    QList<Column> columns;        ///< names as in the source, types as read
    QList<QList<QVariant>> rows;  ///< values follow Values.h (invalid QVariant = NULL)
    int columnCount() const { return columns.size(); }
    int rowCount() const { return rows.size(); }
};

/// Reads the first non-system table of the source.  Throws OutsideError with a readable
/// message when the source cannot be opened or holds no table.
OutsideTable readFirstTable(const OutsideSource &source);
inline OutsideTable readFirstTable(const QString &source) { return readFirstTable(OutsideSource::parse(source)); }

/// CSV text to a table (used by readFirstTable; public for tests).  Column types: a column
/// whose every non-empty value is an integer without a leading zero is Int; all numbers ->
/// Float; all dates ("yyyy-MM-dd", "dd/MM/yyyy", "dd.MM.yyyy") -> Date, with a time ->
/// DateTime; anything else Text (so "000123456789" stays text).  Empty cells are NULL.
OutsideTable parseCsv(const QString &text, const QString &tableName = QStringLiteral("CSV"));

/// Writes a table as CSV text that parseCsv reads back (used by tests and benchmarks).
QString toCsv(const QList<QString> &header, const QList<QList<QVariant>> &rows);

} // namespace zvk::outside
