#pragma once
// Small RAII helpers over the SQLite C API used by the schema and the demo generator.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace zvk::schema::detail {

/// An open SQLite connection with the TSQL collation and functions registered.
class Connection {
public:
    /// Opens (creating when missing) the file.  Throws std::runtime_error.
    explicit Connection(const QString &file);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    /// Runs one or more statements without parameters.  Throws std::runtime_error.
    void exec(const QString &sql);
    /// The first column of the first row as an integer (0 when there is no row).
    qint64 scalar(const QString &sql);
    QStringList tableNames(const QString &schema = QStringLiteral("main"));
    /// Every row of a query without parameters, each value as text (NULL as a null QString).
    QList<QStringList> rows(const QString &sql);

private:
    sqlite3 *m_db = nullptr;
};

/// Runs SQL on a raw handle; throws std::runtime_error with the statement's error.
void execOn(sqlite3 *db, const QString &sql);

/// A prepared statement with positional parameters bound from QVariants
/// (null, integers, doubles, text, QDate and QDateTime as "yyyy-MM-dd HH:mm:ss.zzz").
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    /// Binds the values, runs the statement to its end and resets it.
    void run(std::initializer_list<QVariant> values);
    void run(const QList<QVariant> &values);

private:
    void bindAndStep(const QVariant *values, int count);
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

/// The stored text form of a date or date-time value.
QString storedDateTime(const QVariant &value);

} // namespace zvk::schema::detail
