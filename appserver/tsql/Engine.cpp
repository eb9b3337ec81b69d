/*
 * Runs T-SQL batches on an SQLite connection. Each batch text is compiled once into a Program
 * through a process-wide cache, and Impl::execute walks the compiled statements, binding
 * parameters, variables and the running row count into prepared statements that each engine keeps
 * between runs. run, runSet and openStream wrap execute in a transaction only when they are the
 * outermost call. Calls made from inside a procedure or an already open transaction join it and
 * only raise the nesting depth. Values go in through storedValue and bindValue, which turn dates
 * into the fixed-width stored text, and come back through readRows or SqliteQueryStream, which
 * type cells by column declaration and read stored date text as date-times. Registered procedures
 * and scalar functions get a ProcContext that reaches back into the same engine and connection.
 */
#include "Engine.h"

#include "Compiler.h"
#include "DateText.h"

#include <sqlite3.h>

#include <QSet>
#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace tsql {

namespace {

// ---- translations shared by every engine -----------------------------------------------------

class ProgramCache {
public:
    // A shared lock is enough for lookups, so concurrent readers of an already compiled text do
    // not serialize. On a miss the text is compiled outside any lock, so two threads may compile
    // the same text, and the later insert replaces the earlier equal entry.
    std::shared_ptr<const Program> get(const QString &text)
    {
        {
            std::shared_lock lock(m_mutex);
            auto it = m_map.constFind(text);
            if (it != m_map.constEnd())
                return *it;
        }
        // Compiling outside the lock keeps slow compiles from blocking lookups. A text that fails
        // to compile throws here and is never cached, so it is compiled again on every call.
        std::shared_ptr<const Program> p = compileBatch(text); // throws on bad text
        std::unique_lock lock(m_mutex);
        // When the map holds 4096 programs it is emptied whole instead of evicting one entry.
        // Programs already handed out stay alive through their shared_ptr.
        if (m_map.size() >= kLimit)
            m_map.clear();
        m_map.insert(text, p);
        return p;
    }

private:
    static constexpr qsizetype kLimit = 4096;
    std::shared_mutex m_mutex;
    QHash<QString, std::shared_ptr<const Program>> m_map;
};

// A function-local static, so every Engine in the process shares one set of compiled programs, and
// C++ makes its first construction thread-safe.
ProgramCache &programCache()
{
    static ProgramCache cache;
    return cache;
}

// Turns the connection's current SQLite error message into an Error, adding the statement's source
// position when one is known. It must be called before any other SQLite call on the connection
// replaces the message.
[[noreturn]] void sqliteFailure(sqlite3 *db, const SourcePos *pos)
{
    QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (pos)
        msg += QStringLiteral(" (statement at %1)").arg(pos->text());
    throw Error(msg.toStdString());
}

// Removes one pair of enclosing brackets: "[@a]" gives "@a", while "[a" and "a]" come back
// unchanged.
QString stripBrackets(const QString &name)
{
    if (name.size() >= 2 && name.front() == u'[' && name.back() == u']')
        return name.mid(1, name.size() - 2);
    return name;
}

// ---- values in and out -------------------------------------------------------------------

void bindText(sqlite3_stmt *st, int idx, const QString &s)
{
    // Binds UTF-16 with a byte length of two bytes per QChar. SQLITE_TRANSIENT makes SQLite copy
    // the text, so the QString may be destroyed right after the call.
    sqlite3_bind_text16(st, idx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

QString dateText(const QDate &d)
{
    // A date becomes the full 23-character stored form with a zero time, so date and date-time
    // values compare equal as text.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000");
}

// A value as the database stores it: dates as text in the stored form, 'yyyy-mm-dd' texts
// likewise, bool as 0/1.
QVariant storedValue(const QVariant &raw, zvk::ValueType hint = zvk::ValueType::Null)
{
    // Normalizes first, then makes every date-like value text. A Date gets midnight. A DateTime
    // keeps its time unless the declared type is Date. A text that normalizeDateText recognizes is
    // rewritten in the stored form so it matches stored dates. Every other value passes through
    // unchanged.
    const QVariant v = zvk::normalizeValue(raw);
    switch (zvk::valueTypeOf(v)) {
    case zvk::ValueType::Date: return dateText(v.toDate());
    case zvk::ValueType::DateTime:
        if (hint == zvk::ValueType::Date)
            return dateText(v.toDateTime().date());
        return zvk::dateTimeToText(v.toDateTime());
    case zvk::ValueType::Text: {
        const QString s = v.toString();
        const QString date = dt::normalizeDateText(s);
        return date.isNull() ? QVariant(s) : QVariant(date);
    }
    default: return v;
    }
}

void bindValue(sqlite3_stmt *st, int idx, const QVariant &raw, zvk::ValueType hint = zvk::ValueType::Null)
{
    // Picks the SQLite binding from the stored value's type. Text, and every type without its own
    // case (including dates, which are text by now), goes through bindText.
    const QVariant v = storedValue(raw, hint);
    switch (zvk::valueTypeOf(v)) {
    case zvk::ValueType::Null: sqlite3_bind_null(st, idx); break;
    case zvk::ValueType::Int: sqlite3_bind_int64(st, idx, v.toLongLong()); break;
    case zvk::ValueType::Float: sqlite3_bind_double(st, idx, v.toDouble()); break;
    case zvk::ValueType::Bytes: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: bindText(st, idx, v.toString()); break;
    }
}

// One value of a parameter set's row: the common types bound as they are, the rest as
// bindValue() binds them (the same stored forms either way).
void bindSetValue(sqlite3_stmt *st, int idx, const QVariant &v, zvk::ValueType hint)
{
    // Reads the common types straight out of the variant, without the normalizeValue pass. Each
    // case must bind exactly what bindValue would bind, so a cell is stored the same way whichever
    // path a set takes.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: sqlite3_bind_null(st, idx); return;
    case QMetaType::Double: sqlite3_bind_double(st, idx, *static_cast<const double *>(v.constData())); return;
    case QMetaType::LongLong: sqlite3_bind_int64(st, idx, *static_cast<const qlonglong *>(v.constData())); return;
    case QMetaType::Int: sqlite3_bind_int64(st, idx, *static_cast<const int *>(v.constData())); return;
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        const QString date = dt::normalizeDateText(s);
        bindText(st, idx, date.isNull() ? s : date);
        return;
    }
    case QMetaType::QDate: {
        int y = 0, m = 0, d = 0;
        const QDate &date = *static_cast<const QDate *>(v.constData());
        date.getDate(&y, &m, &d);
        // Invalid dates and years outside 1..9999 leave the switch and fall back to bindValue,
        // because the four-digit template has room for no other year.
        if (!date.isValid() || y < 1 || y > 9999)
            break;
        // Digits are written over the template's placeholders, and the 23 characters before the
        // terminator are bound. For example, year 987, month 3, day 7 gives "0987-03-07
        // 00:00:00.000".
        char text[] = "yyyy-mm-dd 00:00:00.000";
        text[0] = char('0' + y / 1000), text[1] = char('0' + y / 100 % 10), text[2] = char('0' + y / 10 % 10),
        text[3] = char('0' + y % 10), text[5] = char('0' + m / 10), text[6] = char('0' + m % 10),
        text[8] = char('0' + d / 10), text[9] = char('0' + d % 10);
        sqlite3_bind_text(st, idx, text, int(sizeof text - 1), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    bindValue(st, idx, v, hint);
}

// How a result column's cells are read, chosen from its declared type. Dynamic covers columns with
// no declaration (expressions) and declarations that match none of the patterns.
enum class ColKind : quint8 { Int, Float, Text, Date, Bytes, Dynamic };

// Tests substrings of the upper-cased declaration in a fixed order, and the first match wins.
// "DATETIME" is Date before INT is tried, "BIGINT" is Int, "DECIMAL(10,2)" is Float, "VARCHAR(20)"
// is Text, and "VARBINARY" is Bytes.
ColKind kindOfDecl(const char *decl)
{
    if (!decl)
        return ColKind::Dynamic;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return ColKind::Date;
    if (d.contains("INT") || d == "BIT")
        return ColKind::Int;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("MONEY")
        || d.contains("DEC") || d.contains("NUMERIC"))
        return ColKind::Float;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return ColKind::Text;
    if (d.contains("BLOB") || d.contains("BINARY") || d.contains("IMAGE"))
        return ColKind::Bytes;
    return ColKind::Dynamic;
}

// The type a column reports before any rows are seen. Dynamic reports Text here, and readRows or
// finalColumns replace it once values have been read.
zvk::ValueType valueTypeOfKind(ColKind k)
{
    switch (k) {
    case ColKind::Int: return zvk::ValueType::Int;
    case ColKind::Float: return zvk::ValueType::Float;
    case ColKind::Date: return zvk::ValueType::DateTime;
    case ColKind::Bytes: return zvk::ValueType::Bytes;
    default: return zvk::ValueType::Text;
    }
}

// Reads date-time cells.  Building a local QDateTime consults the time zone (a system call
// per value), and the values of a result set repeat a lot, so converted values are kept in a
// small direct-mapped table for the whole result.
class DateCells {
public:
    DateCells() : m_slots(kSlots) {}

    // Only 23-byte texts can be the stored form, so every other length is rejected before hashing.
    // The hash picks one slot, and a hit needs all 23 key bytes to match. A miss that parses
    // overwrites the slot, so two texts sharing a slot just evict each other. Text that does not
    // parse returns false and leaves the slot as it was.
    bool read(const char *p, int n, QVariant &out)
    {
        if (n != 23)
            return false;
        quint32 h = 2166136261u;
        for (int i = 0; i < 23; ++i)
            h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
        // kSlots is a power of two, so masking the hash keeps the index within 0..1023.
        Slot &s = m_slots[h & (kSlots - 1)];
        if (s.used && std::memcmp(s.key.data(), p, 23) == 0) {
            out = s.value;
            return true;
        }
        dt::DateTime d;
        if (!dt::parseCanonical(p, n, d))
            return false;
        // No time spec is given, so the QDateTime is local wall-clock time, matching what the
        // stored form holds.
        s.value = QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.msec));
        std::memcpy(s.key.data(), p, 23);
        s.used = true;
        out = s.value;
        return true;
    }

private:
    static constexpr quint32 kSlots = 1024;
    struct Slot {
        std::array<char, 23> key{};
        bool used = false;
        QVariant value;
    };
    std::vector<Slot> m_slots;
};

// Converts a cell by its storage class alone. Text is read as UTF-8 with its byte count, so
// embedded zero bytes survive. NULL and any other class give an invalid QVariant.
QVariant plainCell(sqlite3_stmt *st, int c, int type)
{
    switch (type) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB: {
        const void *b = sqlite3_column_blob(st, c);
        return QVariant(QByteArray(static_cast<const char *>(b), sqlite3_column_bytes(st, c)));
    }
    case SQLITE_TEXT: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(st, c)));
    }
    default: return QVariant();
    }
}

// A statement's result columns (a repeated name renamed NAME_1, NAME_2, ...) with the kind
// each one's declaration gives.
QList<zvk::Column> statementColumns(sqlite3_stmt *st, std::vector<ColKind> &kinds)
{
    // Duplicate names are found without case, and the counter restarts at 1 for each base name.
    // Columns ID, id, ID come out as ID, id_1, ID_2, because "ID_1" is already taken when the
    // third is named. kinds is refilled in step with the columns.
    const int n = sqlite3_column_count(st);
    kinds.assign(size_t(n), ColKind::Dynamic);
    QList<zvk::Column> columns;
    columns.reserve(n);
    QSet<QString> seen;
    for (int c = 0; c < n; ++c) {
        const QString base = QString::fromUtf8(sqlite3_column_name(st, c));
        QString name = base;
        for (int k = 1; seen.contains(name.toUpper()); ++k)
            name = base + u'_' + QString::number(k);
        seen.insert(name.toUpper());
        kinds[size_t(c)] = kindOfDecl(sqlite3_column_decltype(st, c));
        columns.append(zvk::Column{name, valueTypeOfKind(kinds[size_t(c)])});
    }
    return columns;
}

// The type of an expression column from the storage class of its first value (and whether any
// of its texts read as a date-time).
zvk::ValueType typeOfStorage(int type, bool date)
{
    // NULL, meaning every cell of the column was null or there were no rows, reports Text. A text
    // column reports DateTime when at least one of its texts parsed as the stored date-time form.
    switch (type) {
    case SQLITE_INTEGER: return zvk::ValueType::Int;
    case SQLITE_FLOAT: return zvk::ValueType::Float;
    case SQLITE_BLOB: return zvk::ValueType::Bytes;
    case SQLITE_TEXT: return date ? zvk::ValueType::DateTime : zvk::ValueType::Text;
    default: return zvk::ValueType::Text;
    }
}

// Steps the statement to the end and collects its rows with typed columns.
zvk::ResultSet readRows(sqlite3 *db, sqlite3_stmt *st, const SourcePos *pos)
{
    // Rows are built cell by cell. Nulls stay invalid, text in Date and Dynamic columns is kept as
    // a QDateTime when it parses as the stored form, integers in Float columns become doubles, and
    // everything else is read by storage class. A step result other than ROW or DONE throws;
    // resetting the statement is left to the caller's Handle.
    zvk::ResultSet rs;
    std::vector<ColKind> kinds;
    rs.columns = statementColumns(st, kinds);
    const int n = int(kinds.size());
    DateCells dates;
    std::vector<bool> anyDate(static_cast<size_t>(n), false);
    std::vector<int> firstType(size_t(n), SQLITE_NULL);
    while (true) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            sqliteFailure(db, pos);
        QList<QVariant> row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            const int type = sqlite3_column_type(st, c);
            const ColKind kind = kinds[size_t(c)];
            if (type == SQLITE_NULL) {
                row.append(QVariant());
                continue;
            }
            // Only the first non-null storage class of an expression column is remembered. Later
            // values of other classes do not change the column's reported type.
            if (kind == ColKind::Dynamic && firstType[size_t(c)] == SQLITE_NULL)
                firstType[size_t(c)] = type;
            if (type == SQLITE_TEXT && (kind == ColKind::Date || kind == ColKind::Dynamic)) {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                const int len = sqlite3_column_bytes(st, c);
                QVariant v;
                // A text in a Date column that is not the stored form is still returned, as plain
                // text, instead of failing the read.
                if (dates.read(t, len, v)) {
                    anyDate[size_t(c)] = true;
                    row.append(std::move(v));
                    continue;
                }
                row.append(QVariant(QString::fromUtf8(t, len)));
                continue;
            }
            if (kind == ColKind::Float && type == SQLITE_INTEGER) {
                row.append(QVariant(double(sqlite3_column_int64(st, c))));
                continue;
            }
            row.append(plainCell(st, c, type));
        }
        rs.rows.append(std::move(row));
    }
    // Expression columns: the kind of their first value.
    for (int c = 0; c < n; ++c)
        if (kinds[size_t(c)] == ColKind::Dynamic)
            rs.columns[c].type = typeOfStorage(firstType[size_t(c)], anyDate[size_t(c)]);
    return rs;
}

// The statement that makes a batch's result when its rows may stream: the last one apart from
// statements that do nothing.
const CompiledStatement *finalStatement(const Program &program)
{
    // Walks backwards past NoOp statements and returns null when nothing else is left. execute
    // compares this pointer with the address of the statement it is at, so both must come from the
    // same Program object.
    for (auto it = program.statements.rbegin(); it != program.statements.rend(); ++it)
        if (it->kind != CompiledStatement::Kind::NoOp)
            return &*it;
    return nullptr;
}

QVariant columnValue(sqlite3_stmt *st, int c)
{
    // No column typing is applied, so a variable assigned from a stored date gets its text, not a
    // QDateTime.
    return plainCell(st, c, sqlite3_column_type(st, c));
}

// Parameters by name: as written first, then without case, then without brackets.
class ParamIndex {
public:
    // Indexes both the lower-cased name and its bracket-stripped form, and the first parameter
    // wins a clash. With parameters "[A]" then "a", the key "a" maps to "[A]" at index 0. The list
    // is held by reference, so it must outlive the index and must not be resized; runSet changes
    // values in it in place.
    explicit ParamIndex(const zvk::ParamList &params) : m_params(params)
    {
        for (qsizetype k = 0; k < params.size(); ++k) {
            const QString lower = params[k].name.toLower();
            if (!m_index.contains(lower))
                m_index.insert(lower, int(k));
            const QString bare = stripBrackets(lower);
            if (!m_index.contains(bare))
                m_index.insert(bare, int(k));
        }
    }

    // Tries the memo of exact markers first, then the lower-cased marker, then the lower-cased
    // marker without brackets. A hit is memoized under the exact marker, so later rows skip the
    // lower-casing. A marker that matches nothing throws, naming the marker and its position.
    const zvk::Param &get(const QString &marker, const SourcePos &pos) const
    {
        // A statement run once per row of a parameter set asks for the same markers again.
        const auto seen = m_exact.constFind(marker);
        if (seen != m_exact.constEnd())
            return m_params[*seen];
        const QString lower = marker.toLower();
        auto it = m_index.constFind(lower);
        if (it == m_index.constEnd())
            it = m_index.constFind(stripBrackets(lower));
        if (it == m_index.constEnd())
            throw Error(QStringLiteral("parameter :%1 has no value (at %2)").arg(marker, pos.text()).toStdString());
        // m_exact is mutable so a const index can still memoize. It stores positions, not
        // references, so the returned reference points at whatever the list holds now.
        m_exact.insert(marker, *it);
        return m_params[*it];
    }

private:
    // Values read through get() are the ones the list holds at the moment of the call.
    const zvk::ParamList &m_params;
    QHash<QString, int> m_index;
    mutable QHash<QString, int> m_exact;
};

} // namespace

// ---- procedures ----------------------------------------------------------------------------

QString ProcedureRegistry::normalize(const QString &name)
{
    // The last part of a possibly bracketed multi-part name.
    QString part;
    // Dots inside brackets belong to the name, and blank parts between dots are skipped.
    // "dbo.[My.Proc]" gives "MY.PROC", and "db..proc " gives "PROC". Trimming and upper-casing
    // make lookups ignore case and surrounding spaces.
    bool bracket = false;
    QString last;
    for (QChar c : name) {
        if (c == u'[' && !bracket) {
            bracket = true;
        } else if (c == u']' && bracket) {
            bracket = false;
        } else if (c == u'.' && !bracket) {
            if (!part.trimmed().isEmpty())
                last = part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.trimmed().isEmpty())
        last = part;
    return last.trimmed().toUpper();
}

void ProcedureRegistry::add(const QString &name, Procedure proc)
{
    // A later add under the same normalized name replaces the earlier procedure.
    m_procs.insert(normalize(name), std::move(proc));
}

const Procedure *ProcedureRegistry::find(const QString &name) const
{
    // Null when no procedure has that normalized name.
    auto it = m_procs.constFind(normalize(name));
    return it == m_procs.constEnd() ? nullptr : &*it;
}

void ProcedureRegistry::addFunction(const QString &name, int argCount, ScalarFunction fn)
{
    // Stored as a list, not by name. The name is kept as UTF-8 because sqlite3_create_function_v2
    // takes it in that form.
    m_functions.append({name.toUtf8(), argCount, std::move(fn)});
}

void registerBuiltinProcedures(ProcedureRegistry &registry)
{
    // Runs its single argument as a nested batch through the ProcContext, so the batch joins the
    // caller's transaction. A NULL argument runs nothing and gives no result set, and any other
    // argument count throws.
    registry.add(QStringLiteral("SP_EXEC_STR"), [](ProcContext &ctx, const QList<QVariant> &args) {
        if (args.size() != 1)
            throw Error("SP_EXEC_STR expects one argument, the text to run");
        if (zvk::isNullValue(args[0]))
            return std::optional<zvk::ResultSet>();
        return ctx.runTsql(args[0].toString());
    });
}

// ---- the engine ----------------------------------------------------------------------------

struct Engine::Impl {
    // Shared and read-only, and may be null. Without it, EXEC fails and no scalar functions are
    // registered.
    std::shared_ptr<const ProcedureRegistry> procedures;
    // Prepared statements keyed by exact SQL text. The map owns each one while no Handle has it
    // checked out.
    QHash<QString, sqlite3_stmt *> statements;
    // How many execute calls are running on this engine. Above zero, new batches join the open
    // transaction, and runNested refuses to go past 32.
    int depth = 0;
    bool writersTakeTurns = false;
    // A writing program normally starts with BEGIN IMMEDIATE, which takes the write lock when the
    // transaction begins instead of at its first write. With writersTakeTurns set, every program
    // starts with plain BEGIN.
    const char *beginFor(const Program &program) const
    {
        return program.writes && !writersTakeTurns ? "BEGIN IMMEDIATE" : "BEGIN";
    }
    // What each registered scalar function's callback needs (owned here, so the connection's
    // registrations stay valid for the engine's life).
    struct FunctionBinding {
        Engine *engine;
        const ProcedureRegistry::FunctionEntry *entry;
    };
    // Each binding is on the heap, so the address handed to SQLite as user data stays fixed while
    // the vector grows.
    std::vector<std::unique_ptr<FunctionBinding>> functionBindings;

    ~Impl()
    {
        // Finalizes only the statements that are in the cache; a statement checked out by a Handle
        // is not in the map.
        for (sqlite3_stmt *st : std::as_const(statements))
            sqlite3_finalize(st);
    }

    // A prepared statement, taken out of the cache while in use.
    class Handle {
    public:
        // Takes the statement out of the cache, so a nested batch running the same SQL meanwhile
        // prepares its own copy instead of resetting this one mid-step. A miss prepares with
        // SQLITE_PREPARE_PERSISTENT because the statement will be kept for reuse. A failed prepare
        // throws with the position.
        Handle(Impl &impl, sqlite3 *db, const QString &sql, const SourcePos *pos) : m_impl(impl), m_sql(sql)
        {
            m_st = impl.statements.take(sql);
            if (m_st)
                return;
            const QByteArray u = sql.toUtf8();
            if (sqlite3_prepare_v3(db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &m_st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(m_st);
                m_st = nullptr;
                sqliteFailure(db, pos);
            }
        }
        // Resets the statement and clears its bindings before it goes back, so the next user
        // starts at the first row with every parameter NULL. Once 256 statements are cached, all
        // of them are finalized at once before this one is returned, which bounds the cache
        // without tracking use.
        ~Handle()
        {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
            if (m_impl.statements.size() >= 256) {
                for (sqlite3_stmt *st : std::as_const(m_impl.statements))
                    sqlite3_finalize(st);
                m_impl.statements.clear();
            }
            sqlite3_stmt *old = m_impl.statements.value(m_sql);
            if (old) // the same text was prepared again while this one ran
                sqlite3_finalize(old);
            m_impl.statements.insert(m_sql, m_st);
        }
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;
        sqlite3_stmt *get() const { return m_st; }

    private:
        Impl &m_impl;
        QString m_sql;
        sqlite3_stmt *m_st = nullptr;
    };

    /// Runs the program's statements.  With `finalQuery`, a last statement that is a query is
    /// prepared and bound but not stepped: its handle is handed over instead.
    RunResult execute(Engine &engine, const Program &program, const ParamIndex &paramIndex,
                      std::unique_ptr<Handle> *finalQuery = nullptr);
};

// The steps run in order: extensions, busy time-out, the double-quote rule, then the scalar
// functions. procedures must be stored before registerScalarFunctions reads it.
Engine::Engine(sqlite3 *db, std::shared_ptr<const ProcedureRegistry> procedures)
    : m_db(db), d(std::make_unique<Impl>())
{
    d->procedures = std::move(procedures);
    registerSqliteExtensions(db);
    // Writers from other connections are waited for; a time-out the caller set stays.
    int current = 0;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        current = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (current <= 0)
        sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
    // "x" must name a column, never fall back to a string literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    registerScalarFunctions();
}

Engine::~Engine()
{
    // The callbacks point into this engine: take the functions off the connection.
    for (const auto &b : d->functionBindings)
        sqlite3_create_function_v2(m_db, b->entry->name.constData(), b->entry->argCount, SQLITE_UTF8, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Calls a registered scalar function with the SQLite arguments as zvk values.
void scalarFunctionCallback(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // The user data is the FunctionBinding registered with this function, which gives the engine
    // and the registry entry.
    auto *binding = static_cast<Engine::Impl::FunctionBinding *>(sqlite3_user_data(context));
    QList<QVariant> args;
    args.reserve(argc);
    // Arguments are converted by storage class only, so a stored date reaches the function as its
    // text.
    for (int k = 0; k < argc; ++k) {
        sqlite3_value *v = argv[k];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: args.append(qint64(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: args.append(sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
            args.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)));
            break;
        case SQLITE_BLOB:
            args.append(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
            break;
        default: args.append(QVariant()); break;
        }
    }
    // The result goes through storedValue, so a returned QDate or date text comes back to SQL in
    // the stored form. Exceptions must not cross into SQLite's C code, so a std::exception becomes
    // an SQL error carrying its message, and that error fails the calling statement.
    try {
        ProcContext ctx(*binding->engine);
        const QVariant r = storedValue(binding->entry->fn(ctx, args));
        switch (zvk::valueTypeOf(r)) {
        case zvk::ValueType::Null: sqlite3_result_null(context); break;
        case zvk::ValueType::Int: sqlite3_result_int64(context, r.toLongLong()); break;
        case zvk::ValueType::Float: sqlite3_result_double(context, r.toDouble()); break;
        case zvk::ValueType::Bytes: {
            const QByteArray b = r.toByteArray();
            sqlite3_result_blob(context, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = r.toString().toUtf8();
            sqlite3_result_text(context, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

} // namespace

void Engine::registerScalarFunctions()
{
    // Each binding points at an entry inside the registry's function list. That registry is kept
    // alive by the shared pointer in Impl, and its list must not change while the engine lives.
    if (!d->procedures)
        return;
    for (const auto &entry : d->procedures->functions()) {
        auto binding = std::make_unique<Impl::FunctionBinding>(Impl::FunctionBinding{this, &entry});
        sqlite3_create_function_v2(m_db, entry.name.constData(), entry.argCount, SQLITE_UTF8, binding.get(),
                                   scalarFunctionCallback, nullptr, nullptr, nullptr);
        d->functionBindings.push_back(std::move(binding));
    }
}

RunResult Engine::Impl::execute(Engine &engine, const Program &program, const ParamIndex &paramIndex,
                                std::unique_ptr<Handle> *finalQuery)
{
    // Variables and the row count belong to this one call. Every run starts with no variables and
    // a row count of 0, and a nested batch does not see its caller's variables.
    sqlite3 *db = engine.m_db;
    QHash<QString, QVariant> vars;
    qint64 rowCount = 0;
    RunResult result;

    auto paramValue = [&](const QString &name, const SourcePos &pos) {
        const zvk::Param &p = paramIndex.get(name, pos);
        return std::pair<QVariant, zvk::ValueType>(p.value, p.type);
    };

    for (const CompiledStatement &cs : program.statements) {
        using K = CompiledStatement::Kind;
        switch (cs.kind) {
        case K::NoOp:
            break;
        case K::Declare:
            // Variable names are lower-cased so they match without case. Declaring a variable
            // again resets it to NULL.
            for (const QString &v : cs.vars)
                vars.insert(v.toLower(), QVariant());
            break;
        case K::Query:
        case K::Change:
        case K::Assign: {
            // The Handle is on the heap so it can be moved into finalQuery. Otherwise it returns
            // the statement to the cache when this case ends.
            auto h = std::make_unique<Handle>(*this, db, cs.sql, &cs.pos);
            sqlite3_stmt *st = h->get();
            for (size_t k = 0; k < cs.binds.size(); ++k) {
                const Bind &b = cs.binds[k];
                // binds[k] fills SQLite parameter k+1, since SQLite parameter indexes start at 1.
                const int idx = int(k) + 1;
                switch (b.kind) {
                case Bind::Kind::Param: {
                    const auto [value, type] = paramValue(b.name, b.pos);
                    bindValue(st, idx, value, type);
                    break;
                }
                case Bind::Kind::Variable: bindValue(st, idx, vars.value(b.name.toLower())); break;
                // The row count from the statement before this one.
                case Bind::Kind::RowCount: sqlite3_bind_int64(st, idx, rowCount); break;
                }
            }
            // Only the final query that does anything is held back for streaming, and earlier
            // queries are still read whole. Returning here skips only NoOp statements.
            if (cs.kind == K::Query && finalQuery && &cs == finalStatement(program)) {
                *finalQuery = std::move(h);
                return result;
            }
            if (cs.kind == K::Query) {
                // A later query's rows replace an earlier one's, so the batch's result is the last
                // query or procedure that produced rows.
                result.rows = readRows(db, st, &cs.pos);
                rowCount = result.rows->rows.size();
            } else if (cs.kind == K::Change) {
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE)
                    sqliteFailure(db, &cs.pos);
                // sqlite3_changes64 counts the rows changed by this statement alone, and
                // rowsAffected sums them over the batch.
                rowCount = sqlite3_changes64(db);
                result.rowsAffected += rowCount;
            } else {
                // SELECT @a = ..., @b = ...: the last row wins; no row leaves the variables.
                QList<QVariant> last;
                qint64 rows = 0;
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    ++rows;
                    last.clear();
                    // Columns go to variables by position: column c goes to cs.vars[c].
                    for (int c = 0; c < cs.vars.size(); ++c)
                        last.append(columnValue(st, c));
                }
                if (rc != SQLITE_DONE)
                    sqliteFailure(db, &cs.pos);
                if (rows > 0)
                    for (int c = 0; c < cs.vars.size(); ++c)
                        vars.insert(cs.vars[c].toLower(), last[c]);
                rowCount = rows;
            }
            break;
        }
        case K::Exec: {
            const Procedure *proc = procedures ? procedures->find(cs.proc) : nullptr;
            if (!proc)
                throw Error(QStringLiteral("could not find stored procedure '%1' (at %2)").arg(cs.proc, cs.pos.text()).toStdString());
            QList<QVariant> args;
            args.reserve(qsizetype(cs.args.size()));
            for (const ExecArg &a : cs.args) {
                switch (a.kind) {
                // A literal argument is passed as compiled. A parameter goes through storedValue
                // with its declared type, so a Date parameter reaches the procedure as stored
                // text.
                case ExecArg::Kind::Value: args.append(a.value); break;
                case ExecArg::Kind::Param: {
                    const auto [value, type] = paramValue(a.name, a.pos);
                    args.append(storedValue(value, type));
                    break;
                }
                case ExecArg::Kind::Variable: args.append(vars.value(a.name.toLower())); break;
                // The rowid of the connection's most recent insert, whichever statement made it.
                case ExecArg::Kind::Identity: args.append(qint64(sqlite3_last_insert_rowid(db))); break;
                case ExecArg::Kind::RowCount: args.append(rowCount); break;
                }
            }
            // The procedure's changes are the difference in the connection's total change count.
            // That includes nested batches and exec calls made through its ProcContext.
            const qint64 before = sqlite3_total_changes64(db);
            ProcContext ctx(engine);
            std::optional<zvk::ResultSet> rows;
            try {
                rows = (*proc)(ctx, args);
            } catch (const Error &) {
                // An Error passes through unchanged, and any other std::exception is wrapped with
                // the procedure's name.
                throw;
            } catch (const std::exception &e) {
                throw Error(QStringLiteral("procedure %1 failed: %2").arg(cs.proc, QString::fromUtf8(e.what())).toStdString());
            }
            rowCount = sqlite3_total_changes64(db) - before;
            result.rowsAffected += rowCount;
            // When the procedure returns rows, the row count becomes their number instead of the
            // changes made.
            if (rows) {
                rowCount = rows->rows.size();
                result.rows = std::move(rows);
            }
            break;
        }
        }
    }
    return result;
}

// Starts the outermost batch: fetches the program, opens a transaction, runs it with depth raised,
// then commits. Any exception rolls back and is rethrown. On a failed COMMIT the message is read
// first, because the ROLLBACK that follows would replace it.
RunResult Engine::run(const QString &text, const zvk::ParamList &params)
{
    // Inside a procedure or an outer transaction: part of that transaction.
    if (d->depth > 0 || !sqlite3_get_autocommit(m_db))
        return runNested(text, params);
    const std::shared_ptr<const Program> program = programCache().get(text);
    // Readers take no write lock, so they never wait for or block a writer's lock.
    const char *begin = d->beginFor(*program);
    // A failed BEGIN throws before depth is raised, so there is nothing to undo.
    if (sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailure(m_db, nullptr);
    RunResult result;
    // depth is raised before execute, so procedures or scalar functions that call back into this
    // engine take the nested path.
    ++d->depth;
    try {
        result = d->execute(*this, *program, ParamIndex(params));
    } catch (...) {
        --d->depth;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    --d->depth;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Error(msg.toStdString());
    }
    return result;
}

// Runs inside whatever transaction is open, with no BEGIN or COMMIT of its own, and leaves
// rollback to the outermost caller. The limit of 32 stops a batch that runs itself, for example
// through SP_EXEC_STR, from recursing without end.
RunResult Engine::runNested(const QString &text, const zvk::ParamList &params)
{
    if (d->depth >= 32)
        throw Error("maximum nesting level of procedures and batches (32) exceeded");
    const std::shared_ptr<const Program> program = programCache().get(text);
    ++d->depth;
    try {
        RunResult r = d->execute(*this, *program, ParamIndex(params));
        --d->depth;
        return r;
    } catch (...) {
        --d->depth;
        throw;
    }
}

// ---- streamed results ---------------------------------------------------------------------

namespace {

// A result read whole first, handed out in steps.
class WholeResultStream : public QueryStream {
public:
    // Used when a result cannot be streamed. It holds rows that were read whole, and m_next, the
    // index of the next row to hand out.
    explicit WholeResultStream(std::optional<zvk::ResultSet> rs) : m_rs(std::move(rs)) {}
    bool hasResult() const override { return m_rs.has_value(); }
    QList<zvk::Column> columns() const override { return m_rs ? m_rs->columns : QList<zvk::Column>(); }
    bool fetch(RowSink &sink, int maxRows) override
    {
        if (!m_rs)
            return false;
        // Passes at least one row per call, even for a maxRows of 0 or below. With 5 rows, m_next
        // 3 and maxRows 0, only row 3 is passed, and true comes back because 4 < 5.
        const qsizetype end = std::min<qsizetype>(m_rs->rows.size(), m_next + std::max(1, maxRows));
        for (; m_next < end; ++m_next)
            sink.row(m_rs->rows[m_next]);
        return m_next < m_rs->rows.size();
    }
    QList<zvk::Column> finalColumns() const override { return columns(); }
    // Counts every row at once, however many have been fetched.
    qint64 rowCount() const override { return m_rs ? m_rs->rows.size() : 0; }

private:
    std::optional<zvk::ResultSet> m_rs;
    qsizetype m_next = 0;
};

} // namespace

// An empty optional gives a stream whose hasResult is false and whose fetch returns false at once.
std::unique_ptr<QueryStream> QueryStream::fromResult(std::optional<zvk::ResultSet> rows)
{
    return std::make_unique<WholeResultStream>(std::move(rows));
}

// The rows of a batch's final query, stepped as they are fetched.  Cells are typed by the rules
// readRows() applies to a result read whole: declared date columns and expression columns read
// text in the stored date-time form as date-times, declared float columns read integers as
// floats, and an expression column takes the type of its first value.
class SqliteQueryStream : public QueryStream {
public:
    // Takes over the bound but unstepped Handle of the batch's final query, together with the
    // Program that m_statement points into, which keeps that pointer valid. The engine's depth
    // stays raised and its transaction stays open until end() runs.
    SqliteQueryStream(Engine &engine, std::shared_ptr<const Program> program, const CompiledStatement *statement,
                      std::unique_ptr<Engine::Impl::Handle> handle)
        : m_engine(engine), m_program(std::move(program)), m_statement(statement), m_handle(std::move(handle))
    {
    }

    // A stream dropped before its last row rolls back. Errors are swallowed because a destructor
    // must not throw.
    ~SqliteQueryStream() override
    {
        try {
            end(false);
        } catch (...) {
        }
    }

    // Names and types the columns and steps the first row.
    void start()
    {
        // The first row is stepped here so expression columns can be typed before columns() is
        // asked. A Dynamic column whose first cell is stored date text reports DateTime, other
        // text reports Text, and a NULL first cell reports Text. With no row at all, the declared
        // typing stays.
        sqlite3_stmt *st = m_handle->get();
        m_columns = statementColumns(st, m_kinds);
        const int n = int(m_kinds.size());
        m_firstType.assign(size_t(n), SQLITE_NULL);
        m_anyDate.assign(size_t(n), false);
        m_cells.resize(size_t(n));
        step();
        if (m_rc == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (m_kinds[size_t(c)] != ColKind::Dynamic)
                    continue;
                const int type = sqlite3_column_type(st, c);
                if (type == SQLITE_TEXT) {
                    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                    dt::DateTime parsed;
                    m_columns[c].type = dt::parseCanonical(t, sqlite3_column_bytes(st, c), parsed)
                        ? zvk::ValueType::DateTime : zvk::ValueType::Text;
                } else {
                    m_columns[c].type = typeOfStorage(type, false);
                }
            }
        }
    }

    bool hasResult() const override { return true; }
    QList<zvk::Column> columns() const override { return m_columns; }
    // The number of rows passed to sinks so far; it grows with each fetch.
    qint64 rowCount() const override { return m_rows; }

    // Applies readRows' typing afterwards: the first non-null storage class seen, or DateTime if
    // any text was a stored date. Before the last row is fetched it reflects only the rows passed
    // so far.
    QList<zvk::Column> finalColumns() const override
    {
        QList<zvk::Column> out = m_columns;
        for (qsizetype c = 0; c < out.size(); ++c)
            if (m_kinds[size_t(c)] == ColKind::Dynamic)
                out[c].type = typeOfStorage(m_firstType[size_t(c)], m_anyDate[size_t(c)]);
        return out;
    }

    // Passes up to maxRows rows and steps after each one, so m_rc always describes the row waiting
    // to be passed. When rows run out, end(true) commits, a failed commit throws from here, and
    // later calls return false. Unlike WholeResultStream, a maxRows of 0 passes nothing and
    // returns true while rows remain.
    bool fetch(RowSink &sink, int maxRows) override
    {
        if (!m_open)
            return false;
        for (int k = 0; k < maxRows && m_rc == SQLITE_ROW; ++k) {
            passRow(sink);
            ++m_rows;
            step();
        }
        if (m_rc == SQLITE_ROW)
            return true;
        end(true);
        return false;
    }

private:
    // A step result other than ROW or DONE throws and leaves the stream open, so its destructor
    // later rolls back.
    void step()
    {
        m_rc = sqlite3_step(m_handle->get());
        if (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE)
            sqliteFailure(m_engine.m_db, &m_statement->pos);
    }

    // Fills the reused cell buffer. Text and blob cells point into SQLite's memory and stay valid
    // only until the next step, so the sink must copy what it keeps before fetch steps on.
    void passRow(RowSink &sink)
    {
        sqlite3_stmt *st = m_handle->get();
        const int n = int(m_cells.size());
        for (int c = 0; c < n; ++c) {
            RowSink::Cell &cell = m_cells[size_t(c)];
            const int type = sqlite3_column_type(st, c);
            const ColKind kind = m_kinds[size_t(c)];
            // Every cell starts as Null, so nothing from the previous row carries over.
            cell.kind = RowSink::Cell::Null;
            if (type == SQLITE_NULL)
                continue;
            if (kind == ColKind::Dynamic && m_firstType[size_t(c)] == SQLITE_NULL)
                m_firstType[size_t(c)] = type;
            switch (type) {
            case SQLITE_INTEGER:
                if (kind == ColKind::Float) {
                    cell.kind = RowSink::Cell::Float;
                    cell.d = double(sqlite3_column_int64(st, c));
                } else {
                    cell.kind = RowSink::Cell::Int;
                    cell.i = sqlite3_column_int64(st, c);
                }
                break;
            case SQLITE_FLOAT:
                cell.kind = RowSink::Cell::Float;
                cell.d = sqlite3_column_double(st, c);
                break;
            case SQLITE_BLOB:
                cell.kind = RowSink::Cell::Bytes;
                cell.p = static_cast<const char *>(sqlite3_column_blob(st, c));
                cell.n = sqlite3_column_bytes(st, c);
                break;
            default: {
                cell.p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                cell.n = sqlite3_column_bytes(st, c);
                cell.kind = RowSink::Cell::Text;
                dt::DateTime parsed;
                // Checking the length of 23 first avoids parsing most texts. A text that does not
                // parse stays Text.
                if ((kind == ColKind::Date || kind == ColKind::Dynamic) && cell.n == 23
                    && dt::parseCanonical(cell.p, cell.n, parsed)) {
                    cell.kind = RowSink::Cell::DateTime;
                    m_anyDate[size_t(c)] = true;
                }
                break;
            }
            }
        }
        sink.row(m_cells.data(), n);
    }

    // Ends the call: commits (may throw) or rolls back.
    void end(bool commit)
    {
        // m_open is cleared first, so a throwing COMMIT followed by the destructor does not end
        // the transaction twice. The Handle is released first, so the statement is reset and back
        // in the cache before COMMIT or ROLLBACK.
        if (!m_open)
            return;
        m_open = false;
        m_handle.reset();
        // Undoes the depth that openStream raised before execute.
        --m_engine.d->depth;
        sqlite3 *db = m_engine.m_db;
        if (!commit) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw Error(msg.toStdString());
        }
    }

    Engine &m_engine;
    // Keeps the Program alive, because m_statement points into it.
    std::shared_ptr<const Program> m_program;
    const CompiledStatement *m_statement;
    std::unique_ptr<Engine::Impl::Handle> m_handle;
    bool m_open = true;
    // The result of the last step; SQLITE_ROW means a row is waiting to be passed.
    int m_rc = SQLITE_DONE;
    qint64 m_rows = 0;
    QList<zvk::Column> m_columns;
    std::vector<ColKind> m_kinds;
    std::vector<int> m_firstType;
    std::vector<bool> m_anyDate;
    std::vector<RowSink::Cell> m_cells;
};

// Streams only when this call owns the outermost transaction and the batch's final statement is a
// query. In every other case the whole result is built through runNested or run and wrapped.
std::unique_ptr<QueryStream> Engine::openStream(const QString &text, const zvk::ParamList &params)
{
    if (d->depth > 0 || !sqlite3_get_autocommit(m_db))
        return QueryStream::fromResult(runNested(text, params).rows);
    const std::shared_ptr<const Program> program = programCache().get(text);
    const CompiledStatement *last = finalStatement(*program);
    if (!last || last->kind != CompiledStatement::Kind::Query)
        return QueryStream::fromResult(run(text, params).rows);
    if (sqlite3_exec(m_db, d->beginFor(*program), nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailure(m_db, nullptr);
    ++d->depth;
    std::unique_ptr<Impl::Handle> handle;
    try {
        // execute stops at the final query and moves its bound Handle into handle. Every earlier
        // statement has already run inside the transaction.
        d->execute(*this, *program, ParamIndex(params), &handle);
    } catch (...) {
        // The handle goes back to the cache before the ROLLBACK.
        handle.reset();
        --d->depth;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // From here the stream owns the transaction: dropping it rolls back.
    auto stream = std::make_unique<SqliteQueryStream>(*this, program, last, std::move(handle));
    // start() can throw on its first step. The stream already owns the transaction by then, so its
    // destructor rolls back and restores depth.
    stream->start();
    return stream;
}

// Runs a batch once per row of a parameter set inside one transaction: its own, or the open one
// when nested. rowsAffected is summed over all rows. A batch made only of changes bound purely
// from parameters takes a fast path; any other batch runs execute once per row.
RunResult Engine::runSet(const QString &text, const zvk::ParamSet &set, const zvk::ParamList &shared)
{
    if (set.types.size() != set.names.size())
        throw Error("parameter set: every column needs a name and a type");
    const std::shared_ptr<const Program> program = programCache().get(text); // translated once
    // Only the outermost call begins and ends a transaction; a nested runSet joins the open one.
    const bool outer = d->depth == 0 && sqlite3_get_autocommit(m_db);
    if (outer && sqlite3_exec(m_db, d->beginFor(*program), nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailure(m_db, nullptr);
    // The set's columns first, then the values every row shares; one index serves every row,
    // and the statements stay prepared between rows.
    zvk::ParamList params;
    params.reserve(set.names.size() + shared.size());
    // The set columns come first with null values, so a marker naming a set column resolves to a
    // position below set.names.size(). A shared parameter with the same name is shadowed, because
    // ParamIndex keeps the first.
    for (qsizetype k = 0; k < set.names.size(); ++k)
        params.append(zvk::Param{set.names[k], set.types[k], QVariant()});
    params.append(shared);
    const ParamIndex index(params);
    RunResult total;
    ++d->depth;
    try {
        // The usual set (INSERT ... VALUES(:A, :B, ...)): plain changes whose markers are all
        // parameters.  Each statement is prepared once for the whole set, the values the rows
        // share are bound once, and each row's values go straight from the row to SQLite.
        bool plain = !set.rows.isEmpty();
        // An empty set is never plain. Any Query, Assign, Declare or Exec statement, or any
        // variable or row-count bind, rules out the fast path.
        for (const CompiledStatement &cs : program->statements) {
            plain = plain && (cs.kind == CompiledStatement::Kind::Change || cs.kind == CompiledStatement::Kind::NoOp);
            for (const Bind &b : cs.binds)
                plain = plain && b.kind == Bind::Kind::Param;
        }
        if (plain) {
            struct Prepared {
                std::unique_ptr<Impl::Handle> handle;
                const CompiledStatement *cs;
                std::vector<std::pair<int, int>> columns; // (marker index, set column) bound per row
            };
            std::vector<Prepared> statements;
            for (const CompiledStatement &cs : program->statements) {
                if (cs.kind != CompiledStatement::Kind::Change)
                    continue;
                // Each Handle stays checked out for the whole set and goes back to the cache when
                // statements is destroyed.
                Prepared p{std::make_unique<Impl::Handle>(*d, m_db, cs.sql, &cs.pos), &cs, {}};
                for (size_t k = 0; k < cs.binds.size(); ++k) {
                    const zvk::Param &param = index.get(cs.binds[k].name, cs.binds[k].pos);
                    // The parameter's position in params separates a set column (below
                    // names.size()) from a shared value. A shared value is bound once here and
                    // stays bound, because sqlite3_reset keeps bindings.
                    const qsizetype at = &param - params.constData();
                    if (at < set.names.size())
                        p.columns.emplace_back(int(k) + 1, int(at));
                    else
                        bindValue(p.handle->get(), int(k) + 1, param.value, param.type);
                }
                statements.push_back(std::move(p));
            }
            for (qsizetype r = 0; r < set.rows.size(); ++r) {
                const QList<QVariant> &row = set.rows[r];
                // A row with the wrong number of values fails the whole set; rows are numbered
                // from 1 in the message.
                if (row.size() != set.names.size())
                    throw Error(QStringLiteral("row %1: %2 values for %3 parameters").arg(r + 1).arg(row.size())
                                    .arg(set.names.size()).toStdString());
                for (Prepared &p : statements) {
                    sqlite3_stmt *st = p.handle->get();
                    for (const auto &[marker, column] : p.columns)
                        bindSetValue(st, marker, row[column], set.types[column]);
                    int rc;
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    }
                    if (rc != SQLITE_DONE) {
                        // The error text is read before the reset and before the Handle goes back
                        // to the cache.
                        QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
                        msg += QStringLiteral(" (statement at %1)").arg(p.cs->pos.text());
                        sqlite3_reset(st);
                        throw Error(QStringLiteral("row %1: %2").arg(r + 1).arg(msg).toStdString());
                    }
                    total.rowsAffected += sqlite3_changes64(m_db);
                    // Resetting keeps every binding, and the next row rebinds its set columns
                    // before stepping.
                    sqlite3_reset(st);
                }
            }
        }
        // Runs only when the fast path was not taken. Each row's values are written into params in
        // place, and the index sees them through its reference.
        for (qsizetype r = 0; !plain && r < set.rows.size(); ++r) {
            const QList<QVariant> &row = set.rows[r];
            if (row.size() != set.names.size())
                throw Error(QStringLiteral("row %1: %2 values for %3 parameters").arg(r + 1).arg(row.size())
                                .arg(set.names.size()).toStdString());
            for (qsizetype k = 0; k < row.size(); ++k) {
                zvk::Param &p = params[k];
                p.value = row[k];
                // A null cell gets type Null, so bindValue receives no date hint for it.
                p.type = zvk::isNullValue(p.value) ? zvk::ValueType::Null : set.types[k];
            }
            try {
                const RunResult one = d->execute(*this, *program, index);
                total.rowsAffected += one.rowsAffected;
                if (one.rows)
                    total.rows = one.rows;
            } catch (const std::exception &e) {
                // Any error is rethrown as an Error naming the failing row, and the outer handler
                // then rolls back if this call began the transaction.
                throw Error(QStringLiteral("row %1: %2").arg(r + 1).arg(QString::fromUtf8(e.what())).toStdString());
            }
        }
    } catch (...) {
        --d->depth;
        if (outer)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    --d->depth;
    // Commits only if this call began the transaction, reading the error message before the
    // ROLLBACK replaces it.
    if (outer && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Error(msg.toStdString());
    }
    return total;
}

void Engine::setWritersTakeTurns(bool on)
{
    // Takes effect for transactions begun after the call; see beginFor.
    d->writersTakeTurns = on;
}

// Compiles through the shared cache, so a later run of the same text reuses the program. Text that
// fails to compile reports false instead of throwing.
bool Engine::writesData(const QString &text)
{
    try {
        return programCache().get(text)->writes;
    } catch (const std::exception &) {
        return false;
    }
}

QString Engine::translate(const QString &statement)
{
    // Compiles without the cache. Queries and changes are listed as their SQLite text, while
    // DECLARE, assignments and EXEC appear as SQL comments. Entries are joined by ";" and a
    // newline, NoOps are left out, and a compile error throws.
    const std::shared_ptr<const Program> program = compileBatch(statement);
    QStringList out;
    for (const CompiledStatement &cs : program->statements) {
        switch (cs.kind) {
        case CompiledStatement::Kind::Declare:
            out << QStringLiteral("-- DECLARE ") + cs.vars.join(QStringLiteral(", "));
            break;
        case CompiledStatement::Kind::Assign:
            out << QStringLiteral("-- SET ") + cs.vars.join(QStringLiteral(", ")) + QStringLiteral(" FROM: ") + cs.sql;
            break;
        case CompiledStatement::Kind::Exec:
            out << QStringLiteral("-- EXEC ") + cs.proc + QStringLiteral(" (%1 arguments)").arg(cs.args.size());
            break;
        case CompiledStatement::Kind::NoOp:
            break;
        default:
            out << cs.sql;
        }
    }
    return out.join(QStringLiteral(";\n"));
}

// ---- ProcContext ---------------------------------------------------------------------------

zvk::ResultSet ProcContext::query(const QString &sqliteSql, const QList<QVariant> &args)
{
    // Runs SQLite SQL on the engine's connection with no BEGIN or COMMIT of its own, so inside a
    // procedure it is part of the batch's transaction. args[k] binds parameter k+1 through
    // bindValue, so dates go in as stored text. The statement comes from the engine's cache and
    // goes back to it.
    Engine::Impl::Handle h(*m_engine.d, m_engine.m_db, sqliteSql, nullptr);
    for (qsizetype k = 0; k < args.size(); ++k)
        bindValue(h.get(), int(k) + 1, args[k]);
    return readRows(m_engine.m_db, h.get(), nullptr);
}

qint64 ProcContext::exec(const QString &sqliteSql, const QList<QVariant> &args)
{
    // Steps to the end, discarding any rows, and returns the changes made by this one statement.
    Engine::Impl::Handle h(*m_engine.d, m_engine.m_db, sqliteSql, nullptr);
    for (qsizetype k = 0; k < args.size(); ++k)
        bindValue(h.get(), int(k) + 1, args[k]);
    int rc;
    while ((rc = sqlite3_step(h.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        sqliteFailure(m_engine.m_db, nullptr);
    return sqlite3_changes64(m_engine.m_db);
}

std::optional<zvk::ResultSet> ProcContext::runTsql(const QString &text, const zvk::ParamList &params)
{
    // Always nested: the text runs in the calling batch's transaction and depth. Only its result
    // rows are returned, and its rowsAffected is dropped.
    return m_engine.runNested(text, params).rows;
}

} // namespace tsql
