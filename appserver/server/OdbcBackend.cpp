/*
 * Implements database connections over the ODBC wide-character API. OdbcBackend owns one
 * environment handle, and connect() opens an OdbcConnection on it with auto-commit turned off. run
 * executes one statement or batch with its values bound one at a time. runSet prepares one
 * statement and executes it for many parameter rows, bound as column arrays in chunks. Both commit
 * on success and roll back on any exception. Named markers are first rewritten to '?' and matched
 * to their values by name. A failing call throws DatabaseError carrying the driver's diagnostics,
 * and a connection-class SQLSTATE marks the connection broken.
 */
#include "OdbcBackend.h"

#include "NamedMarkers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <sql.h>
#include <sqlext.h>
#include <cstring>
#include <deque>
#include <vector>

namespace zvk::server {

namespace {

// QString's UTF-16 buffer is handed to the driver without conversion, which works only when
// SQLWCHAR is two bytes wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 2-byte SQLWCHAR expected");

const SQLWCHAR *wide(const QString &s)
{
    // The pointer stays valid only while the QString lives unchanged, so callers pass strings that
    // outlive the ODBC call.
    return reinterpret_cast<const SQLWCHAR *>(s.utf16());
}

// All diagnostic records of a handle, joined; the first SQLSTATE goes to `state`.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString *state = nullptr)
{
    QStringList parts;
    // Diagnostic records are numbered from 1; the loop stops at the first record the driver does
    // not return.
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR sqlState[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR text[1024];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, rec, sqlState, &nativeError, text,
                                            SQLSMALLINT(std::size(text)), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (rec == 1 && state)
            *state = QString::fromUtf16(reinterpret_cast<const char16_t *>(sqlState), 5);
        // len is the full message length, which may exceed the buffer, so it is clamped to the
        // 1023 characters that fit before the terminating zero.
        parts.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                                        qMin<qsizetype>(len, qsizetype(std::size(text)) - 1)));
    }
    return parts.isEmpty() ? QStringLiteral("ODBC call failed") : parts.join(u'\n');
}

ValueType columnKind(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT scale)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ValueType::Int;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Exact numerics with no decimal places and at most 18 digits fit in a 64-bit integer. For
        // example, DECIMAL(18,0) is read as Int, while DECIMAL(19,0) or DECIMAL(10,2) is read as
        // Float.
        return (scale == 0 && size <= 18) ? ValueType::Int : ValueType::Float;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ValueType::Float;
    case SQL_TYPE_DATE:
        return ValueType::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
        return ValueType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ValueType::Bytes;
    default:
        // Character types and any type not listed above are read as text.
        return ValueType::Text;
    }
}

// Keeps the bound values alive until the statement has run.
struct ParamBuffers {
    // These are deques because emplace_back on a deque never moves existing elements, so addresses
    // already given to SQLBindParameter stay valid while later parameters are bound.
    std::deque<QString> texts;
    std::deque<QByteArray> bytes;
    std::deque<SQLBIGINT> ints;
    std::deque<double> doubles;
    std::deque<SQL_TIMESTAMP_STRUCT> stamps;
    std::deque<SQLLEN> indicators;
};

SQL_TIMESTAMP_STRUCT toStamp(const QDateTime &dt)
{
    SQL_TIMESTAMP_STRUCT s{};
    const QDate d = dt.date();
    const QTime t = dt.time();
    s.year = SQLSMALLINT(d.year());
    s.month = SQLUSMALLINT(d.month());
    s.day = SQLUSMALLINT(d.day());
    s.hour = SQLUSMALLINT(t.hour());
    s.minute = SQLUSMALLINT(t.minute());
    s.second = SQLUSMALLINT(t.second());
    // The fraction is in nanoseconds, so milliseconds are multiplied by a million; for example,
    // 250 ms becomes 250000000.
    s.fraction = SQLUINTEGER(t.msec()) * 1000000u;
    return s;
}

// Owns a statement handle for one scope and frees it on leaving, also when an exception passes
// through.
class OdbcStatement {
public:
    explicit OdbcStatement(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            throw DatabaseError(diagnostics(SQL_HANDLE_DBC, dbc));
    }
    ~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    SQLHSTMT handle() const { return m_stmt; }
private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

class OdbcConnection : public Connection {
public:
    // A constructor that throws does not run the destructor, so every failure path after the
    // allocation frees the handle itself before throwing.
    OdbcConnection(SQLHENV env, const QString &connectionString)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc)))
            throw DatabaseError(diagnostics(SQL_HANDLE_ENV, env));
        SQLSMALLINT outLen = 0;
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR *>(wide(connectionString)), SQL_NTS,
                                               nullptr, 0, &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            const QString msg = diagnostics(SQL_HANDLE_DBC, m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            throw DatabaseError(QStringLiteral("cannot connect to the database: %1").arg(msg));
        }
        m_connected = true;
        // With auto-commit off, each run or runSet is one transaction that those methods end
        // themselves with SQLEndTran.
        if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
            const QString msg = diagnostics(SQL_HANDLE_DBC, m_dbc);
            SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            throw DatabaseError(QStringLiteral("cannot turn off auto-commit: %1").arg(msg));
        }
    }

    // Asks the driver to cancel what is being processed on this connection handle.
    void interrupt() override { SQLCancelHandle(SQL_HANDLE_DBC, m_dbc); }

    ~OdbcConnection() override
    {
        // Uncommitted work is rolled back before disconnecting. A handle whose connect failed
        // never reaches here, because that constructor threw.
        if (m_connected) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }

    bool isBroken() const override { return m_broken; }

    CallResult run(const QString &text, const ParamList &params) override
    {
        // The commit comes only after all results have been fetched. If the statement or the
        // commit throws, the transaction is rolled back and the same exception is rethrown.
        try {
            CallResult r = runStatement(text, params);
            check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc);
            return r;
        } catch (...) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            throw;
        }
    }

    CallResult runSet(const QString &text, const ParamSet &set, const ParamList &shared) override
    {
        // Uses the same commit-or-rollback handling as run, wrapped around the whole parameter
        // set, so a refused row undoes the chunks already executed.
        try {
            CallResult r = runSetStatement(text, set, shared);
            check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc);
            return r;
        } catch (...) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            throw;
        }
    }

private:
    void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h)
    {
        // SQL_NO_DATA counts as success; for example, it covers an UPDATE that matched no rows.
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
            return;
        QString state;
        const QString msg = diagnostics(type, h, &state);
        if (state.startsWith(u"08")) // connection exception: the link is gone
            m_broken = true;
        throw DatabaseError(msg);
    }

    void bind(SQLHSTMT stmt, SQLUSMALLINT index, const Param &p, ParamBuffers &buf)
    {
        // Each parameter gets its own indicator inside buf, so its address survives until
        // execution. It holds the byte length or SQL_NULL_DATA.
        SQLLEN &ind = buf.indicators.emplace_back(0);
        SQLRETURN rc;
        // A null value is bound with its declared type p.type, so the server receives a typed
        // NULL. Any other value is bound according to the type of the value itself.
        const ValueType kind = isNullValue(p.value) ? ValueType::Null : valueTypeOf(p.value);
        switch (kind) {
        case ValueType::Null: {
            ind = SQL_NULL_DATA;
            SQLSMALLINT sqlType = SQL_WVARCHAR;
            switch (p.type) {
            case ValueType::Int: sqlType = SQL_BIGINT; break;
            case ValueType::Float: sqlType = SQL_DOUBLE; break;
            case ValueType::Date:
            case ValueType::DateTime: sqlType = SQL_TYPE_TIMESTAMP; break;
            case ValueType::Bytes: sqlType = SQL_VARBINARY; break;
            default: break;
            }
            // Only the indicator is read for a NULL, so there is no data buffer, and the column
            // size is given as 1.
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, 1, 0, nullptr, 0, &ind);
            break;
        }
        case ValueType::Int: {
            SQLBIGINT &v = buf.ints.emplace_back(p.value.toLongLong());
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &v, 0, &ind);
            break;
        }
        case ValueType::Float: {
            double &v = buf.doubles.emplace_back(p.value.toDouble());
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &v, 0, &ind);
            break;
        }
        case ValueType::Date:
        case ValueType::DateTime: {
            // A date is sent as a timestamp at midnight of that day. Both kinds use column size 23
            // with 3 fractional digits, which is millisecond precision.
            const QDateTime dt = kind == ValueType::Date ? p.value.toDate().startOfDay() : p.value.toDateTime();
            SQL_TIMESTAMP_STRUCT &v = buf.stamps.emplace_back(toStamp(dt));
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &v,
                                  0, &ind);
            break;
        }
        case ValueType::Bytes: {
            QByteArray &v = buf.bytes.emplace_back(p.value.toByteArray());
            // The indicator is the byte count. Above 8000 bytes the long binary type is declared,
            // and an empty array still declares a column size of 1.
            ind = v.size();
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_BINARY,
                                  v.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY, qMax<SQLULEN>(v.size(), 1), 0,
                                  v.data(), v.size(), &ind);
            break;
        }
        case ValueType::Text:
        default: {
            QString &v = buf.texts.emplace_back(p.value.toString());
            // The indicator is the byte length, characters times two; for example, "abc" is 6.
            // Above 4000 characters the long text type is declared.
            ind = SQLLEN(v.size() * sizeof(SQLWCHAR));
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  v.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, qMax<SQLULEN>(v.size(), 1), 0,
                                  const_cast<char16_t *>(reinterpret_cast<const char16_t *>(v.utf16())), ind, &ind);
            break;
        }
        }
        check(rc, SQL_HANDLE_STMT, stmt);
    }

    // Reads column col of the current row with SQLGetData in the C type chosen by kind.
    // SQL_NULL_DATA in the indicator yields an invalid QVariant.
    QVariant fetchValue(SQLHSTMT stmt, SQLUSMALLINT col, ValueType kind)
    {
        SQLLEN ind = 0;
        switch (kind) {
        case ValueType::Int: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(qint64(v));
        }
        case ValueType::Float: {
            double v = 0;
            check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case ValueType::Date: {
            SQL_DATE_STRUCT v{};
            check(SQLGetData(stmt, col, SQL_C_TYPE_DATE, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(QDate(v.year, v.month, v.day));
        }
        case ValueType::DateTime: {
            SQL_TIMESTAMP_STRUCT v{};
            check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &v, 0, &ind), SQL_HANDLE_STMT, stmt);
            if (ind == SQL_NULL_DATA)
                return QVariant();
            // The nanosecond fraction is truncated to whole milliseconds.
            return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                      QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000u))));
        }
        case ValueType::Bytes: {
            QByteArray out;
            char chunk[8192];
            // Long values arrive in pieces. SQL_SUCCESS_WITH_INFO means more remains, SQL_SUCCESS
            // ends the value, and SQL_NO_DATA means nothing was left to read.
            for (;;) {
                const SQLRETURN rc = SQLGetData(stmt, col, SQL_C_BINARY, chunk, sizeof chunk, &ind);
                if (rc == SQL_NO_DATA)
                    break;
                check(rc, SQL_HANDLE_STMT, stmt);
                if (ind == SQL_NULL_DATA)
                    return QVariant();
                // When the total is unknown or larger than the buffer, the buffer was filled
                // completely; otherwise ind is the length of this final piece.
                const qsizetype got = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof chunk)) ? qsizetype(sizeof chunk) : qsizetype(ind);
                out.append(chunk, got);
                if (rc == SQL_SUCCESS)
                    break;
            }
            return QVariant(out);
        }
        default: {
            QString out;
            SQLWCHAR chunk[4096];
            for (;;) {
                const SQLRETURN rc = SQLGetData(stmt, col, SQL_C_WCHAR, chunk, sizeof chunk, &ind);
                if (rc == SQL_NO_DATA)
                    break;
                check(rc, SQL_HANDLE_STMT, stmt);
                if (ind == SQL_NULL_DATA)
                    return QVariant();
                // Each piece but the last fills the buffer except for its terminating zero.
                const qsizetype room = qsizetype(std::size(chunk)) - 1;
                // ind counts bytes, so it is halved to get characters. For example, 10000
                // characters remaining give a full piece of 4095, and the rest comes on later
                // calls.
                const qsizetype got = (ind == SQL_NO_TOTAL || ind / SQLLEN(sizeof(SQLWCHAR)) > room)
                    ? room : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
                out.append(QStringView(reinterpret_cast<const char16_t *>(chunk), got));
                if (rc == SQL_SUCCESS)
                    break;
            }
            return QVariant(out);
        }
        }
    }

    // Column names and kinds are read once with SQLDescribeColW. Then every row is fetched and
    // each value is read with the kind of its column, so rows line up with rs.columns.
    ResultSet fetchAll(SQLHSTMT stmt, SQLSMALLINT columnCount)
    {
        ResultSet rs;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columnCount); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLen = 0, sqlType = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt, c, name, SQLSMALLINT(std::size(name)), &nameLen, &sqlType, &size, &scale,
                                  &nullable),
                  SQL_HANDLE_STMT, stmt);
            // nameLen may exceed the buffer, so the name is clamped to the 255 characters that
            // fit.
            rs.columns.append({QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                                  qMin<qsizetype>(nameLen, qsizetype(std::size(name)) - 1)),
                               columnKind(sqlType, size, scale)});
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA)
                break;
            check(rc, SQL_HANDLE_STMT, stmt);
            QList<QVariant> row;
            row.reserve(columnCount);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columnCount); ++c)
                row.append(fetchValue(stmt, c, rs.columns[c - 1].type));
            rs.rows.append(std::move(row));
        }
        return rs;
    }

    CallResult runStatement(const QString &text, const ParamList &params)
    {
        // A marker name may appear several times; bindInOrder gives one value per occurrence, and
        // a name with no value is rethrown as DatabaseError.
        const PositionalText positional = toPositionalMarkers(text);
        ParamList values;
        try {
            values = bindInOrder(positional.names, params);
        } catch (const std::invalid_argument &e) {
            throw DatabaseError(QString::fromUtf8(e.what()));
        }
        // st and buf both live until the function returns, which covers execution and every result
        // read that uses the bound values.
        OdbcStatement st(m_dbc);
        const SQLHSTMT stmt = st.handle();
        ParamBuffers buf;
        for (int i = 0; i < values.size(); ++i)
            bind(stmt, SQLUSMALLINT(i + 1), values[i], buf);

        CallResult result;
        check(SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(wide(positional.text)), SQL_NTS), SQL_HANDLE_STMT, stmt);
        // A batch yields one result per statement: keep the last row set and add up the counts.
        for (;;) {
            SQLSMALLINT cols = 0;
            check(SQLNumResultCols(stmt, &cols), SQL_HANDLE_STMT, stmt);
            if (cols > 0) {
                result.rows = fetchAll(stmt, cols);
            } else {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count > 0)
                    result.rowsAffected += count;
            }
            // SQLMoreResults moves to the next statement's result, so an error raised by a later
            // statement of the batch surfaces here through check.
            const SQLRETURN more = SQLMoreResults(stmt);
            if (more == SQL_NO_DATA)
                break;
            check(more, SQL_HANDLE_STMT, stmt);
        }
        return result;
    }

    // One marker's values for the rows of one execution, bound column-wise.
    struct ArrayColumn {
        ValueType type = ValueType::Null;
        int setColumn = -1;       // column of the parameter set, -1: a shared value
        Param shared;
        // Each vector holds one slot per row of the current chunk. Their data pointers are bound
        // to the statement and must not move until SQLExecute returns.
        std::vector<SQLLEN> ind;
        std::vector<SQLBIGINT> ints;
        std::vector<double> doubles;
        std::vector<SQL_TIMESTAMP_STRUCT> stamps;
        std::vector<char> bytes;  // fixed-width slots (texts as UTF-16)
        SQLLEN width = 0;         // bytes per slot
    };

    // Brings a value to the column's type so every row of one array shares one C type; for
    // example, a QDateTime in a Date column keeps only its date.
    static QVariant converted(const QVariant &v, ValueType type)
    {
        switch (type) {
        case ValueType::Int: return QVariant(v.toLongLong());
        case ValueType::Float: return QVariant(v.toDouble());
        case ValueType::Date: return QVariant(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
        case ValueType::DateTime: return QVariant(v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime());
        case ValueType::Bytes: return QVariant(v.toByteArray());
        default: return QVariant(v.toString());
        }
    }

    // Fills col's arrays with the n rows starting at row first and binds them to marker index. It
    // is called again for every chunk.
    void fillAndBind(SQLHSTMT stmt, SQLUSMALLINT index, ArrayColumn &col, const ParamSet &set, qsizetype first, int n)
    {
        auto valueAt = [&](int r) -> QVariant {
            // Row r counts from the chunk's start. A shared marker repeats its single shared value
            // in every row.
            const QVariant v = col.setColumn >= 0 ? set.rows[first + r].value(col.setColumn) : col.shared.value;
            return isNullValue(v) ? QVariant() : converted(v, col.type);
        };
        // assign may move the storage, so binding always follows the filling, once per chunk.
        col.ind.assign(size_t(n), 0);
        SQLRETURN rc = SQL_SUCCESS;
        switch (col.type) {
        case ValueType::Int:
            col.ints.assign(size_t(n), 0);
            for (int r = 0; r < n; ++r) {
                const QVariant v = valueAt(r);
                if (v.isValid()) col.ints[size_t(r)] = v.toLongLong(); else col.ind[size_t(r)] = SQL_NULL_DATA;
            }
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, col.ints.data(), 0, col.ind.data());
            break;
        case ValueType::Float:
            col.doubles.assign(size_t(n), 0);
            for (int r = 0; r < n; ++r) {
                const QVariant v = valueAt(r);
                if (v.isValid()) col.doubles[size_t(r)] = v.toDouble(); else col.ind[size_t(r)] = SQL_NULL_DATA;
            }
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, col.doubles.data(), 0, col.ind.data());
            break;
        case ValueType::Date:
        case ValueType::DateTime:
            col.stamps.assign(size_t(n), SQL_TIMESTAMP_STRUCT{});
            for (int r = 0; r < n; ++r) {
                const QVariant v = valueAt(r);
                if (!v.isValid())
                    col.ind[size_t(r)] = SQL_NULL_DATA;
                else
                    col.stamps[size_t(r)] = toStamp(col.type == ValueType::Date ? v.toDate().startOfDay() : v.toDateTime());
            }
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                  col.stamps.data(), 0, col.ind.data());
            break;
        case ValueType::Null:
            // An all-null column still needs one byte per row, because a buffer length of 1 gives
            // each row its own slot.
            col.bytes.assign(size_t(n), 0);
            for (int r = 0; r < n; ++r)
                col.ind[size_t(r)] = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 1, 0, col.bytes.data(), 1, col.ind.data());
            break;
        case ValueType::Bytes:
        case ValueType::Text:
        default: {
            const bool text = col.type != ValueType::Bytes;
            QList<QByteArray> raw(n);
            // Every row takes the width of the longest value: at least one character (two bytes)
            // for text, or one byte for binary. For example, the texts "ab" and "abcd" give width
            // 8; "ab" is padded with zeros, but its indicator stays 4.
            SQLLEN width = text ? SQLLEN(sizeof(SQLWCHAR)) : 1;
            for (int r = 0; r < n; ++r) {
                const QVariant v = valueAt(r);
                if (!v.isValid()) {
                    col.ind[size_t(r)] = SQL_NULL_DATA;
                    continue;
                }
                if (text) {
                    const QString t = v.toString();
                    raw[r] = QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * qsizetype(sizeof(SQLWCHAR)));
                } else {
                    raw[r] = v.toByteArray();
                }
                col.ind[size_t(r)] = SQLLEN(raw[r].size());
                width = qMax(width, SQLLEN(raw[r].size()));
            }
            col.width = width;
            col.bytes.assign(size_t(width) * size_t(n), 0);
            for (int r = 0; r < n; ++r)
                if (!raw[r].isEmpty())
                    std::memcpy(col.bytes.data() + size_t(r) * size_t(width), raw[r].constData(), size_t(raw[r].size()));
            // units is the column size in characters for text and in bytes for binary. The long
            // types start above 4000 and 8000, as in bind().
            const SQLULEN units = SQLULEN(text ? width / SQLLEN(sizeof(SQLWCHAR)) : width);
            const SQLSMALLINT sqlType = text ? (units > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR)
                                             : (units > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY);
            rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, text ? SQL_C_WCHAR : SQL_C_BINARY, sqlType,
                                  qMax<SQLULEN>(units, 1), 0, col.bytes.data(), width, col.ind.data());
            break;
        }
        }
        check(rc, SQL_HANDLE_STMT, stmt);
    }

    // Prepares the statement once and binds the rows in arrays (SQL_ATTR_PARAMSET_SIZE),
    // at most kMaxValuesPerExecute values per execution.
    CallResult runSetStatement(const QString &text, const ParamSet &set, const ParamList &shared)
    {
        // Markers are resolved once. Each is matched by name first to a column of the set, which
        // supplies the declared type, and only then to the shared parameters.
        const PositionalText positional = toPositionalMarkers(text);
        const int markers = int(positional.names.size());
        if (markers > 2100)
            throw DatabaseError(QStringLiteral("The statement has %1 parameters; SQL Server accepts at most 2100").arg(markers));
        std::vector<ArrayColumn> cols(static_cast<size_t>(markers));
        for (int m = 0; m < markers; ++m) {
            ArrayColumn &c = cols[size_t(m)];
            const QString &name = positional.names[m];
            for (qsizetype k = 0; k < set.names.size(); ++k)
                if (set.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    c.setColumn = int(k);
                    c.type = set.types.value(k);
                    break;
                }
            if (c.setColumn < 0) {
                try {
                    c.shared = bindInOrder({name}, shared).first();
                } catch (const std::invalid_argument &e) {
                    throw DatabaseError(QString::fromUtf8(e.what()));
                }
                // A null shared value takes its declared type, as in bind().
                c.type = isNullValue(c.shared.value) ? c.shared.type : valueTypeOf(c.shared.value);
            }
        }
        // Every row is checked before anything is prepared, so a malformed row refuses the whole
        // set without touching the database.
        for (qsizetype r = 0; r < set.rows.size(); ++r)
            if (set.rows[r].size() != set.names.size())
                throw DatabaseError(QStringLiteral("row %1: %2 values for %3 parameters").arg(r + 1).arg(set.rows[r].size())
                                        .arg(set.names.size()));

        OdbcStatement st(m_dbc);
        const SQLHSTMT stmt = st.handle();
        CallResult result;
        // With no rows nothing is executed, and the result keeps zero counts.
        if (set.rows.isEmpty())
            return result;
        check(SQLPrepareW(stmt, const_cast<SQLWCHAR *>(wide(positional.text)), SQL_NTS), SQL_HANDLE_STMT, stmt);
        // Every chunk but the last has chunk rows; the limit depends on the number of markers per
        // row.
        const int chunk = OdbcBackend::rowsPerExecute(markers);
        std::vector<SQLUSMALLINT> status(size_t(chunk), SQL_PARAM_UNUSED);
        SQLULEN processed = 0;
        // Binding is column-wise: each marker's buffer is an array with one element per row, as
        // fillAndBind lays it out. The driver writes status and processed during every SQLExecute.
        check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0),
              SQL_HANDLE_STMT, stmt);
        check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0), SQL_HANDLE_STMT, stmt);
        check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_HANDLE_STMT, stmt);
        for (qsizetype first = 0; first < set.rows.size(); first += chunk) {
            const int n = int(qMin<qsizetype>(chunk, set.rows.size() - first));
            // Reset before each execution so the statuses describe only this chunk.
            std::fill(status.begin(), status.end(), SQLUSMALLINT(SQL_PARAM_UNUSED));
            // The last chunk may be shorter; for example, 2500 rows with a chunk of 1000 run as
            // 1000, 1000 and 500.
            check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(n)), 0),
                  SQL_HANDLE_STMT, stmt);
            for (int m = 0; m < markers; ++m)
                fillAndBind(stmt, SQLUSMALLINT(m + 1), cols[size_t(m)], set, first, n);
            const SQLRETURN rc = SQLExecute(stmt);
            // The first row the database refused, counted from 1 over the whole set: from the
            // row status array, or else the row after those processed.
            qsizetype failed = -1;
            for (int r = 0; r < n; ++r)
                if (status[size_t(r)] == SQL_PARAM_ERROR) {
                    failed = first + r + 1;
                    break;
                }
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
                if (failed < 0)
                    failed = first + qsizetype(qMin<SQLULEN>(processed + 1, SQLULEN(n)));
                QString state;
                const QString msg = diagnostics(SQL_HANDLE_STMT, stmt, &state);
                if (state.startsWith(u"08"))
                    m_broken = true;
                throw DatabaseError(QStringLiteral("row %1: %2").arg(failed).arg(msg));
            }
            // A row can be marked as refused even when SQLExecute reports success, so an error
            // status alone also stops the set.
            if (failed > 0)
                throw DatabaseError(QStringLiteral("row %1: %2").arg(failed).arg(diagnostics(SQL_HANDLE_STMT, stmt)));
            // The counts of every result of this execution are added up; counts of -1 or 0 add
            // nothing.
            for (;;) {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count > 0)
                    result.rowsAffected += count;
                const SQLRETURN more = SQLMoreResults(stmt);
                if (more == SQL_NO_DATA)
                    break;
                check(more, SQL_HANDLE_STMT, stmt);
            }
            // Closes any open cursor so the prepared statement can be executed again for the next
            // chunk.
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        return result;
    }

    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    // Set when a connection-class SQLSTATE is seen and never cleared in this class; isBroken
    // reports it.
    bool m_broken = false;
};

} // namespace

OdbcBackend::OdbcBackend(QString connectionString) : m_connectionString(std::move(connectionString))
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DatabaseError(QStringLiteral("cannot initialise ODBC"));
    // ODBC 3 behaviour is requested on the environment before any connection is allocated on it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    m_env = env;
}

OdbcBackend::~OdbcBackend()
{
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
}

std::unique_ptr<Connection> OdbcBackend::connect()
{
    // Each call opens a new connection on the shared environment, and throws DatabaseError when
    // the connection cannot be made.
    return std::make_unique<OdbcConnection>(static_cast<SQLHENV>(m_env), m_connectionString);
}

} // namespace zvk::server
