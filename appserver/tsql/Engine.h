#pragma once
// The embedded backend's Transact-SQL engine: translates the client's T-SQL text to SQLite
// (lexer -> parser -> AST -> SQLite generator) and runs it on one SQLite connection.
//
// One Engine per SQLite connection; a connection is used by one thread at a time.
// Translations are cached by text and shared between engines.

#include "Values.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace tsql {

/// A statement the engine cannot accept (syntax it does not support, or that SQL Server
/// would reject), or a failure while running it.  what() names the construct and position.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Engine;

/// Registers on a connection what any connection to the embedded databases needs, also
/// before the schema exists: the collation "TSQL" (ASCII letters compare without case,
/// Latin-1 letters stay distinct - legacy Georgian relies on that - and trailing blanks
/// are ignored, as SQL Server's default collation does) and the T-SQL scalar functions the
/// translation calls: tsql_add, tsql_sub, tsql_div (+ - / with SQL Server's typing: text + text
/// concatenates, date +/- number moves by days, division by zero fails), tsql_now (local time
/// in the stored form), tsql_dateadd, tsql_datediff, tsql_datepart, tsql_len, tsql_left,
/// tsql_right, tsql_substring, tsql_charindex, tsql_replace, tsql_replicate, tsql_round,
/// tsql_floor, tsql_ceiling, tsql_convert, tsql_geo2uni (legacy Georgian to Unicode) and the
/// aggregate tsql_avg.  Date-times are text "yyyy-MM-dd HH:mm:ss.zzz" (local wall-clock time).
/// Every text column of the embedded schema is declared COLLATE TSQL.
void registerSqliteExtensions(sqlite3 *db);

/// What a C++ procedure sees while it runs: everything inside the caller's transaction.
class ProcContext {
public:
    explicit ProcContext(Engine &engine) : m_engine(engine) {}
    Engine &engine() { return m_engine; }
    /// SQLite-dialect statement with positional '?' parameters (values bound as in run():
    /// QDate / QDateTime and 'yyyy-mm-dd' texts in the stored date-time form).
    zvk::ResultSet query(const QString &sqliteSql, const QList<QVariant> &args = {});
    qint64 exec(const QString &sqliteSql, const QList<QVariant> &args = {});
    /// T-SQL text (a whole batch) run in the same transaction, e.g. for SP_EXEC_STR.
    std::optional<zvk::ResultSet> runTsql(const QString &text, const zvk::ParamList &params = {});
private:
    Engine &m_engine;
};

/// A stored procedure implemented in C++.  Arguments arrive positionally, already evaluated,
/// as zvk values: qint64, double, QString, QByteArray or null.  Date parameters and
/// 'yyyy-mm-dd' literals arrive as text in the stored date-time form "yyyy-MM-dd HH:mm:ss.zzz".
/// Returns a result set when the procedure yields rows.  Throwing tsql::Error (or any
/// std::exception) fails the whole provider call and rolls it back.
using Procedure = std::function<std::optional<zvk::ResultSet>(ProcContext &, const QList<QVariant> &args)>;

/// Procedures by name.  Lookup ignores case, brackets, database and schema prefixes
/// ("[ORVEK2005_BANK].[dbo].[SP_X]" finds "SP_X"); names may contain blanks.
class ProcedureRegistry {
public:
    void add(const QString &name, Procedure proc);
    const Procedure *find(const QString &name) const;
    static QString normalize(const QString &name);

    /// A scalar function of the database (`dbo.fn_x(...)` in T-SQL), computed in C++.  It may
    /// read through the context (same connection and transaction) but should not write.
    /// Arguments arrive as for procedures; the value returned is the call's result (an
    /// invalid QVariant is NULL).  A throw fails the statement.
    using ScalarFunction = std::function<QVariant(ProcContext &, const QList<QVariant> &args)>;
    struct FunctionEntry {
        QByteArray name;   ///< SQLite function name (what `dbo.fn_x` translates to)
        int argCount = 0;
        ScalarFunction fn;
    };
    /// Adds a scalar function; every engine made with this registry registers it on its
    /// connection.
    void addFunction(const QString &name, int argCount, ScalarFunction fn);
    const QList<FunctionEntry> &functions() const { return m_functions; }

private:
    QHash<QString, Procedure> m_procs;
    QList<FunctionEntry> m_functions;
};

/// Registers the procedures the engine itself provides: SP_EXEC_STR (runs its text argument
/// as a batch inside the caller's transaction, with its own variables).
void registerBuiltinProcedures(ProcedureRegistry &registry);

struct RunResult {
    std::optional<zvk::ResultSet> rows;  ///< the last result set the batch produced, if any
    qint64 rowsAffected = 0;             ///< total rows changed by the batch
};

/// Takes the rows of a query while SQLite steps them, so that a large result never has to be
/// held whole.  A cell of the streamed form points into SQLite's row: valid during row() only.
class RowSink {
public:
    struct Cell {
        enum Kind : quint8 { Null, Int, Float, Text, DateTime, Bytes };
        Kind kind = Null;
        qint64 i = 0;
        double d = 0;
        const char *p = nullptr; ///< Text (UTF-8), Bytes, DateTime (the stored form "yyyy-MM-dd HH:mm:ss.zzz")
        int n = 0;
    };
    virtual ~RowSink() = default;
    /// A row stepped from SQLite, typed as a result set's values would be.
    virtual void row(const Cell *cells, int count) = 0;
    /// A row of a result that was read whole first (procedures, nested batches, other backends).
    virtual void row(const QList<QVariant> &values) = 0;
};

/// The rows of a call's result handed out a few at a time (Engine::openStream).  Its transaction
/// stays open until the last row was fetched (then it is committed) or the stream is dropped
/// unfinished (then it is rolled back).
class QueryStream {
public:
    virtual ~QueryStream() = default;
    /// False when the call produced no result set (no columns, no rows).
    virtual bool hasResult() const = 0;
    /// The result's columns; the type of an expression column is that of its first value when
    /// the first row has one, else text until the rows tell more (see finalColumns()).
    virtual QList<zvk::Column> columns() const = 0;
    /// Passes up to `maxRows` further rows to the sink; false once every row has been passed
    /// and the call has ended.  Throws on a failure while stepping or committing.
    virtual bool fetch(RowSink &sink, int maxRows) = 0;
    /// After the last fetch: the columns typed by every row, as a result set read whole has them.
    virtual QList<zvk::Column> finalColumns() const = 0;
    virtual qint64 rowCount() const = 0;
    /// A stream over a result already read whole.
    static std::unique_ptr<QueryStream> fromResult(std::optional<zvk::ResultSet> rows);
};

class Engine {
public:
    /// Registers the T-SQL functions and collations on the connection.  The databases other
    /// than the main one must be ATTACHed by the caller under their T-SQL names.  A connection
    /// without a busy time-out gets kDefaultBusyTimeoutMs, so that writers queue instead of
    /// failing; one set by the caller is kept.  Double-quoted text on the connection must
    /// name a column (SQLite's fallback to a string literal is switched off).
    static constexpr int kDefaultBusyTimeoutMs = 20000;
    Engine(sqlite3 *db, std::shared_ptr<const ProcedureRegistry> procedures);
    ~Engine();

    /// Runs a batch (one or more statements) with named parameters as one transaction:
    /// it succeeds whole or leaves nothing behind.  Throws tsql::Error.
    RunResult run(const QString &text, const zvk::ParamList &params = {});

    /// Runs the batch like run(), but when its last statement is a query, stops once that
    /// query's first row is stepped and hands its rows out through the stream, with the
    /// transaction open until the stream ends.  Failures up to the first row throw here.  A
    /// batch ending otherwise, or run inside an outer transaction, is run whole first.  The
    /// stream must not outlive the engine, and the engine runs nothing else meanwhile.
    std::unique_ptr<QueryStream> openStream(const QString &text, const zvk::ParamList &params = {});

    /// Runs the text once per row of the set, all rows in one transaction: translated and
    /// prepared once, each row's values bound by the set's column names (`shared` supplies
    /// any other parameter).  A failing row stops the call with "row N: <message>" (N counts
    /// from 1) and leaves nothing of the set behind.  Throws tsql::Error.
    RunResult runSet(const QString &text, const zvk::ParamSet &set, const zvk::ParamList &shared = {});

    /// For a caller that lets only one writing batch run at a time on the databases (and
    /// where nobody else writes to them): a writing batch then starts like a reader and locks
    /// only the databases it writes, when it first writes to them, instead of locking every
    /// attached database at its start.  Should another writer commit meanwhile all the same,
    /// the batch fails with SQLite's "busy" and leaves nothing behind, as before.
    void setWritersTakeTurns(bool on);

    /// Whether the batch changes data (it then takes the write lock at its start).  False for
    /// text the engine does not accept (running it reports the error).
    static bool writesData(const QString &text);

    /// The SQLite text a statement translates to (for tests and diagnostics); statements of
    /// a batch are joined by ";\n", procedure calls and variables shown as comments.
    /// Throws tsql::Error for text the engine does not accept.
    static QString translate(const QString &statement);

    /// Schema-qualified calls of the database's own scalar functions (`dbo.fn_x(...)`,
    /// `ORVEK2005.dbo.fn_x(...)`) become calls of the SQLite function `fn_x`, which the server
    /// registers on the connection (fn_con2utf8 and fn_con2utf8_zeko are built in).

    sqlite3 *handle() const { return m_db; }

    // Used by ProcContext: run inside the current transaction (no BEGIN/COMMIT).
    RunResult runNested(const QString &text, const zvk::ParamList &params);

    struct Impl;

private:
    friend class ProcContext;
    friend class SqliteQueryStream;
    void registerScalarFunctions();
    sqlite3 *m_db;
    std::unique_ptr<Impl> d;
};

} // namespace tsql
