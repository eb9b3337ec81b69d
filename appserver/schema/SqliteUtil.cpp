/*
 * Wraps the SQLite C API for the schema code. Connection owns one database handle that has the
 * T-SQL collation and functions registered, and offers plain execution, a single integer, a table
 * list and rows as text. Statement prepares SQL once against a borrowed handle and can be run many
 * times with positional QVariant values: each run binds, steps and resets. Every failure becomes a
 * std::runtime_error that carries the SQL or step together with SQLite's message. Dates and
 * date-times are stored as fixed-width, zero-padded text, so they compare correctly as strings.
 */
#include "SqliteUtil.h"

#include "Values.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

// From the T-SQL engine library (zvk_tsql): the TSQL collation and the T-SQL functions.
// Declared here rather than through Engine.h so the schema depends on this one function only.
namespace tsql {
void registerSqliteExtensions(sqlite3 *db);
}

namespace zvk::schema::detail {

namespace {

// Builds the text "what: SQLite message". A null handle has no message to read, so the text says
// no connection instead. Marked noreturn so that callers need no value after it.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1: %2")
                                 .arg(what, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection"))
                                 .toStdString());
}

} // namespace

Connection::Connection(const QString &file)
{
    const QByteArray path = file.toUtf8();
    // SQLITE_OPEN_NOMUTEX opens the handle in multi-thread mode, so one Connection must not be
    // used from two threads at once. On failure SQLite may still return a handle that holds the
    // error message, and that handle must be closed. A null handle means allocation failed.
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(file, msg).toStdString());
    }
    // A lock held by another connection to the same file makes statements wait up to ten seconds
    // instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 10000);
    tsql::registerSqliteExtensions(m_db);
}

// sqlite3_close accepts a null handle. It leaves the handle open if a Statement on it is still
// unfinalized, so every Statement must be destroyed before its Connection.
Connection::~Connection()
{
    sqlite3_close(m_db);
}

void Connection::exec(const QString &sql)
{
    execOn(m_db, sql);
}

// Reads only the first row; any further rows are ignored. The statement is finalized before an
// error is raised, so the error text comes from the handle. A NULL first value reads as 0, the
// same as no row at all.
qint64 Connection::scalar(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    qint64 value = 0;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(m_db, sql);
    return value;
}

// The schema name is put into the text rather than bound, because a qualifier cannot be a
// parameter; pass an ATTACH name or main. Only tables are listed, sorted by name. Views and
// indexes are left out.
QStringList Connection::tableNames(const QString &schema)
{
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type = 'table' ORDER BY name")
                                .arg(schema)
                                .toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail(m_db, QStringLiteral("listing tables"));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

// Each value is read through sqlite3_column_text, so integers and reals come back in SQLite's text
// form, e.g. 42 as "42".
QList<QStringList> Connection::rows(const QString &sql)
{
    QList<QStringList> out;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            row << (v ? QString::fromUtf8(v) : QString());
        }
        out << row;
    }
    sqlite3_finalize(stmt);
    // Any end other than SQLITE_DONE, such as a busy or I/O error part-way through, throws and
    // discards the rows read so far.
    if (rc != SQLITE_DONE)
        fail(m_db, sql);
    return out;
}

// sqlite3_exec runs the statements in order and stops at the first error; statements that ran
// before it stay applied. The message it allocates is preferred over the handle's and must be
// freed with sqlite3_free before throwing.
void execOn(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw std::runtime_error(msg.toStdString());
    }
}

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz" without the locale machinery of QDateTime::toString (the demo
// generator formats millions of values).
QByteArray formatStored(const QDate &d, const QTime &t)
{
    // Exactly 23 characters with no terminator, e.g. 2019-03-17 08:05:09.007.
    char buf[23];
    // Writes the low `digits` decimal digits of value from right to left, padding with zeros, so 7
    // with 3 digits gives 007.
    auto put = [&buf](int pos, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            buf[pos + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, d.year(), 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    buf[19] = '.';
    put(20, t.msec(), 3);
    return QByteArray(buf, 23);
}

// A QDate becomes midnight of that day. Anything else goes through QVariant::toDateTime. An
// invalid result gives an empty array, which the binder stores as NULL.
QByteArray storedUtf8(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return d.isValid() ? formatStored(d, QTime(0, 0)) : QByteArray();
    }
    const QDateTime dt = value.toDateTime();
    return dt.isValid() ? formatStored(dt.date(), dt.time()) : QByteArray();
}

} // namespace

// The formatted text holds only ASCII digits and separators, so Latin-1 decoding is exact. An
// invalid value gives an empty string.
QString storedDateTime(const QVariant &value)
{
    return QString::fromLatin1(storedUtf8(value));
}

// SQL that does not compile throws here, before any run. The handle is borrowed and must outlive
// the Statement, which finalizes only its own statement.
Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(db, sql);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::run(std::initializer_list<QVariant> values)
{
    bindAndStep(values.begin(), int(values.size()));
}

void Statement::run(const QList<QVariant> &values)
{
    bindAndStep(values.constData(), int(values.size()));
}

void Statement::bindAndStep(const QVariant *values, int count)
{
    // The value count must equal the parameter count exactly. Binding every parameter on every run
    // matters because sqlite3_reset keeps the bindings from the previous run.
    if (count != sqlite3_bind_parameter_count(m_stmt))
        throw std::runtime_error(QStringLiteral("%1: %2 values for %3 parameters")
                                     .arg(m_sql)
                                     .arg(count)
                                     .arg(sqlite3_bind_parameter_count(m_stmt))
                                     .toStdString());
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values[i];
        const int idx = i + 1;
        int rc = SQLITE_OK;
        // An invalid or null QVariant of any type binds NULL.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, idx);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            // Bool binds as 0 or 1.
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, idx, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, idx, v.toDouble());
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QByteArray t = storedUtf8(v);
                // A date that does not convert binds NULL rather than empty text.
                rc = t.isEmpty() ? sqlite3_bind_null(m_stmt, idx)
                                 : sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes. This is needed because the local
                // arrays are destroyed at the end of each case.
                rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every other type, strings included, binds the UTF-8 form of QVariant::toString. A
            // type with no string conversion binds empty text.
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(m_db, m_sql);
    }
    // Steps once only. A write finishes within that step at SQLITE_DONE. A query stops at its
    // first row, which SQLITE_ROW accepts and the reset then discards.
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The message is read before the reset. The statement is reset on failure too, so the next
        // run starts from the beginning.
        sqlite3_reset(m_stmt);
        throw std::runtime_error(QStringLiteral("%1: %2").arg(m_sql, msg).toStdString());
    }
    sqlite3_reset(m_stmt);
}

} // namespace zvk::schema::detail
