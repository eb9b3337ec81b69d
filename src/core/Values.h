#pragma once
// Typed values as they travel between the client, the application server and the database.
//
// Inside the program a value is a QVariant with one of these contents:
//   invalid QVariant()  -> SQL NULL
//   qint64              -> integer
//   double              -> floating point / money
//   QString             -> text
//   QDate               -> date (no time part)
//   QDateTime           -> date-time, local wall-clock time (no zone shift is ever applied)
//   QByteArray          -> binary
// bool is accepted on input and sent as integer 0/1.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace zvk {

/// Kinds of values and columns named on the wire ("int", "float", ...).
enum class ValueType { Null, Int, Float, Text, Date, DateTime, Bytes };

QString valueTypeName(ValueType t);
/// Parses a wire type name; unknown names give Text.
ValueType valueTypeFromName(const QString &name);
/// The kind of a QVariant according to the conventions above.
ValueType valueTypeOf(const QVariant &v);

inline QVariant nullValue() { return QVariant(); }
/// True for SQL NULL (an invalid QVariant or a std::nullptr_t value).
bool isNullValue(const QVariant &v);

/// Brings any QVariant to the canonical contents listed above (int -> qint64, bool -> 0/1, ...).
QVariant normalizeValue(const QVariant &v);

/// A named statement parameter (`:NAME` in the command text; the name is stored without
/// the colon, brackets included for `:[NAME]`).
struct Param {
    QString name;
    ValueType type = ValueType::Null;
    QVariant value;
};
using ParamList = QList<Param>;

/// Builds a parameter whose type follows its value.
Param makeParam(const QString &name, const QVariant &value);

/// Rows of parameter values for one statement that runs once per row, all rows in one
/// transaction (bulk inserts).  `names` and `types` describe the columns of `rows`; a value
/// may be null whatever the column's type.
struct ParamSet {
    QList<QString> names;
    QList<ValueType> types;
    QList<QList<QVariant>> rows;
    bool isEmpty() const { return rows.isEmpty(); }
};

struct Column {
    QString name;
    ValueType type = ValueType::Text;
};

/// A complete result set: column names and types, and the rows in server order.
struct ResultSet {
    QList<Column> columns;
    QList<QList<QVariant>> rows;
    int columnIndex(const QString &name) const; ///< case-insensitive; -1 when absent
};

/// Date-time text form used on the wire and in the embedded database: "yyyy-MM-dd HH:mm:ss.zzz".
QString dateTimeToText(const QDateTime &dt);
QString dateToText(const QDate &d); ///< "yyyy-MM-dd"
/// Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]" or the same with 'T'; invalid on failure.
QDateTime dateTimeFromText(const QString &text);
/// The same forms read straight from UTF-8 bytes (as they arrive on the wire); invalid for
/// anything else, which dateTimeFromText() may still read.
QDateTime dateTimeFromUtf8(const char *p, qsizetype n);
/// Names the system's zone file in TZ when TZ is unset (once per process): the C library then
/// keeps the zone it read instead of looking at /etc/localtime again for every local time it
/// makes (a date-time read, a log line).  The zone stays the same.
void cacheLocalTimeZone();
/// "yyyy-MM-dd" read straight from UTF-8 bytes; invalid for anything else.
QDate dateFromUtf8(const char *p, qsizetype n);

} // namespace zvk
