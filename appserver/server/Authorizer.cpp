#include "Authorizer.h"

#include "Engine.h"
#include "Lexer.h"
#include "Parser.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace zvk::server {

using namespace tsql::ast;
using rights::Operation;

namespace {

const QString kUsers = QStringLiteral("USERS");
const QString kExecStr = QStringLiteral("SP_EXEC_STR");
constexpr int kMaxNesting = 8;

/// Words that begin a statement changing the database's structure or its rights.
const QSet<QString> &ddlWords()
{
    static const QSet<QString> words = {
        u"CREATE"_qs, u"ALTER"_qs, u"DROP"_qs, u"TRUNCATE"_qs, u"GRANT"_qs, u"REVOKE"_qs,
        u"DENY"_qs, u"BACKUP"_qs, u"RESTORE"_qs, u"DBCC"_qs, u"SHUTDOWN"_qs, u"RECONFIGURE"_qs,
        u"BULK"_qs, u"ATTACH"_qs, u"DETACH"_qs, u"PRAGMA"_qs, u"VACUUM"_qs,
    };
    return words;
}

struct Use {
    Operation op;
    QString key;
};

class RefusedError {
public:
    Refusal refusal;
};

[[noreturn]] void refuse(const QString &op, const QString &object, const QString &why)
{
    throw RefusedError{Refusal{op, object, QStringLiteral("%1 %2: %3").arg(op, object, why)}};
}

QString bareName(QString s)
{
    if (s.startsWith(u'[') && s.endsWith(u']'))
        s = s.mid(1, s.size() - 2);
    return s.toUpper();
}

/// A column name as SQL Server matches it: its collations ignore case and usually width, so a
/// name written in full-width letters finds the column of the same ASCII name.
QString columnKey(const QString &name)
{
    return bareName(name).normalized(QString::NormalizationForm_KC).toUpper();
}

QString keyOf(const QStringList &name)
{
    // Table references arrive padded to [db, schema, table]; procedure names are as written.
    const int n = int(name.size());
    const QString table = n >= 1 ? name[n - 1] : QString();
    const QString schema = n >= 2 ? name[n - 2] : QString();
    const QString db = n >= 3 ? name[n - 3] : QString();
    return rights::objectKey(db, schema, table);
}

/// Procedures whose argument at that position (from 0) names the acting user.
const QHash<QString, int> &actingUserArguments()
{
    static const QHash<QString, int> args = {
        {QStringLiteral("ORVEK2005_BANK.SP_ADD_EDIT_BANK_AUTODAKAVEBA"), 0},
        {QStringLiteral("REVENUE.PR_GET_REVENUE_BY_PID"), 0},
        {QStringLiteral("MOVE_LAST_APPLICATION2_HISTORY"), 1},
        {QStringLiteral("MOVE_FORM_3_HISTORY"), 1},
        {QStringLiteral("PR_ADD_FIDS_FOR_DELETE_ALL"), 4},
    };
    return args;
}

/// Whether a value given for an acting user is that user's ID (NULL names nobody).
bool isUserId(const QVariant &v, qint64 userId)
{
    if (isNullValue(v))
        return true;
    bool ok = false;
    const QString t = v.toString().trimmed();
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n == userId;
    const double d = t.toDouble(&ok);
    return ok && d == double(userId);
}

class Walker {
public:
    Walker(const ParamList &params, const std::optional<Sender> &sender = std::nullopt)
        : m_params(params), m_sender(sender)
    {
    }

    std::vector<Use> uses;

    void batch(const QString &text, int depth)
    {
        if (depth > kMaxNesting)
            refuse(QStringLiteral("exec"), kExecStr, QStringLiteral("batch texts nested too deeply"));
        refuseDdl(text);
        const auto statements = tsql::parseBatch(text);
        QHash<QString, std::optional<QString>> vars; // each batch has its own variables
        QHash<QString, TypeSpec> types;
        std::swap(vars, m_vars);
        std::swap(types, m_varTypes);
        for (const auto &st : statements)
            statement(*st, depth);
        std::swap(vars, m_vars);
        std::swap(types, m_varTypes);
    }

private:
    const ParamList &m_params;
    const std::optional<Sender> m_sender;
    QHash<QString, std::optional<QString>> m_vars;
    QHash<QString, TypeSpec> m_varTypes;

    /// The text a value keeps once held in `type`: both backends cut a character value to its
    /// type's length (1 for a variable declared without one, 30 for a conversion), and
    /// SQL Server turns characters outside ASCII into look-alikes in the 8-bit types.  The text
    /// that runs would then differ from the one checked, so such a value, and any value of a
    /// type that is not a character type, counts as unknown.
    static std::optional<QString> heldAs(const TypeSpec &type, const std::optional<QString> &value, bool variable)
    {
        if (!value)
            return std::nullopt;
        const QString t = type.name.toLower();
        const bool unicode = t == u"nvarchar" || t == u"nchar";
        if (!unicode && t != u"varchar" && t != u"char")
            return std::nullopt;
        const qsizetype length = type.length == -2 ? -1 : type.length == -1 ? (variable ? 1 : 30) : type.length;
        if (length >= 0 && value->size() > length)
            return std::nullopt;
        if (!unicode)
            for (QChar c : *value)
                if (c.unicode() > 127)
                    return std::nullopt;
        return value;
    }

    static void refuseDdl(const QString &text)
    {
        std::vector<tsql::Token> tokens;
        try {
            tokens = tsql::tokenize(text);
        } catch (const tsql::Error &) {
            return; // the parser reports it
        }
        for (const auto &t : tokens)
            if (t.type == tsql::TokenType::Word && ddlWords().contains(t.upper))
                refuse(QStringLiteral("ddl"), t.upper, QStringLiteral("changes to the database's structure or rights are not allowed"));
    }

    void use(Operation op, const QString &key) { uses.push_back(Use{op, key}); }

    void statement(const Statement &st, int depth)
    {
        switch (st.kind) {
        case Statement::Kind::Select:
            select(*st.select, true);
            // SELECT @v = ... leaves variables unknown.
            for (const auto &core : st.select->cores)
                for (const auto &item : core.items)
                    if (!item.assignVar.isEmpty())
                        m_vars[item.assignVar.toUpper()] = std::nullopt;
            break;
        case Statement::Kind::Insert:
            write(Operation::Insert, st.target, {});
            for (const auto &row : st.values)
                for (const auto &e : row)
                    expr(e.get());
            if (st.select)
                select(*st.select, false);
            insertedActors(st);
            break;
        case Statement::Kind::Update:
        case Statement::Kind::Delete: {
            const Operation op = st.kind == Statement::Kind::Update ? Operation::Update : Operation::Delete;
            const Join *targetJoin = write(op, st.target, st.from);
            for (const auto &a : st.sets) {
                expr(a.value.get());
                if (!a.column.isEmpty() && isActingUserColumn(a.column.last()))
                    actor(QStringLiteral("update"), tableName(st.target) + u'.' + columnKey(a.column.last()), a.value.get());
            }
            for (const Join &j : st.from) {
                if (&j != targetJoin)
                    tableRef(j.table);
                expr(j.on.get());
            }
            expr(st.where.get());
            break;
        }
        case Statement::Kind::Declare:
        case Statement::Kind::SetVar:
            for (const VarDecl &d : st.decls) {
                expr(d.init.get());
                const QString name = d.name.toUpper();
                if (st.kind == Statement::Kind::Declare)
                    m_varTypes[name] = d.type;
                // A variable keeps what its declared type holds (an undeclared one: nothing known).
                m_vars[name] = d.init && m_varTypes.contains(name)
                    ? heldAs(m_varTypes.value(name), text(d.init.get()), true)
                    : std::optional<QString>();
            }
            break;
        case Statement::Kind::Exec:
            exec(st, depth);
            break;
        case Statement::Kind::NoOp:
            break;
        }
    }

    /// Records the write; answers the FROM entry that names the target (UPDATE A ... FROM T A).
    const Join *write(Operation op, const TableRef &target, const std::vector<Join> &from)
    {
        QString key = keyOf(target.name);
        const Join *targetJoin = nullptr;
        const QString single = target.name.isEmpty() ? QString() : bareName(target.name.last());
        const bool qualified = target.name.size() >= 2 && !target.name[target.name.size() - 2].isEmpty();
        for (const Join &j : from) {
            if (!qualified && !j.table.alias.isEmpty() && bareName(j.table.alias) == single) {
                targetJoin = &j;
                if (j.table.derived)
                    refuse(rights::operationName(op), single, QStringLiteral("a derived table cannot be written"));
                key = keyOf(j.table.name);
                break;
            }
        }
        if (!targetJoin)
            for (const Join &j : from)
                if (!j.table.derived && j.table.alias.isEmpty() && keyOf(j.table.name) == key) {
                    targetJoin = &j;
                    break;
                }
        if (key == kUsers)
            refuse(rights::operationName(op), key, QStringLiteral("the user table is not written by clients"));
        use(op, key);
        return targetJoin;
    }

    void exec(const Statement &st, int depth)
    {
        // A fourth name part is a linked server; the key below would leave it out.
        if (st.procName.size() > 3)
            refuse(QStringLiteral("exec"), st.procName.join(u'.'), QStringLiteral("procedures of other servers are not run"));
        const QString key = keyOf(st.procName);
        if (key == kExecStr) {
            if (st.args.size() != 1)
                refuse(QStringLiteral("exec"), kExecStr, QStringLiteral("expects one argument, the text to run"));
            const std::optional<QString> inner = text(st.args[0].get());
            if (!inner)
                refuse(QStringLiteral("exec"), kExecStr,
                       QStringLiteral("its text must be a literal, a parameter or a variable built in the batch"));
            batch(*inner, depth + 1);
            return;
        }
        use(Operation::Exec, key);
        for (const auto &a : st.args)
            expr(a.get());
        const auto acting = actingUserArguments().constFind(key);
        if (acting != actingUserArguments().constEnd())
            actor(QStringLiteral("exec"), key,
                  *acting < int(st.args.size()) ? st.args[size_t(*acting)].get() : nullptr);
    }

    static bool isActingUserColumn(const QString &column)
    {
        return actingUserColumns().contains(columnKey(column));
    }

    static QString tableName(const TableRef &t) { return t.name.isEmpty() ? QString() : bareName(t.name.last()); }

    /// An insert's acting-user columns take the sender's ID in every row it writes.
    void insertedActors(const Statement &st)
    {
        if (!m_sender || st.defaultValues)
            return;
        const QString table = tableName(st.target);
        if (st.columns.isEmpty())
            refuse(QStringLiteral("insert"), table, QStringLiteral("an insert must name its columns"));
        for (int c = 0; c < int(st.columns.size()); ++c) {
            if (!isActingUserColumn(st.columns[c]))
                continue;
            const QString where = table + u'.' + columnKey(st.columns[c]);
            for (const auto &row : st.values)
                actor(QStringLiteral("insert"), where, c < int(row.size()) ? row[size_t(c)].get() : nullptr);
            if (st.select)
                for (const SelectCore &core : st.select->cores) {
                    const bool plain = c < int(core.items.size()) && core.items[size_t(c)].expr
                        && core.items[size_t(c)].expr->kind != Expr::Kind::Star;
                    actor(QStringLiteral("insert"), where, plain ? core.items[size_t(c)].expr.get() : nullptr);
                }
        }
    }

    /// A value written as the acting user must be the sender's own ID, known before the text runs.
    void actor(const QString &op, const QString &object, const Expr *e)
    {
        if (!m_sender)
            return;
        const QString why = QStringLiteral("the acting user must be the logged-in user (%1)").arg(m_sender->userId);
        if (!e)
            refuse(op, object, why);
        if (e->kind == Expr::Kind::Null)
            return;
        if (e->kind == Expr::Kind::Param) {
            const QString name = bareName(e->text);
            bool found = false;
            for (const Param &p : m_params)
                if (bareName(p.name) == name) {
                    found = true;
                    if (!isUserId(p.value, m_sender->userId))
                        refuse(op, object, why);
                }
            if (const ParamSet *set = m_sender->paramSet)
                for (int i = 0; i < int(set->names.size()); ++i)
                    if (bareName(set->names[i]) == name) {
                        found = true;
                        for (const auto &row : set->rows)
                            if (i >= row.size() || !isUserId(row[i], m_sender->userId))
                                refuse(op, object, why);
                    }
            if (!found)
                refuse(op, object, why);
            return;
        }
        const std::optional<QString> value = text(e);
        if (!value || !isUserId(QVariant(*value), m_sender->userId))
            refuse(op, object, why);
    }

    /// The text value of an expression when the batch fixes it before it runs.
    std::optional<QString> text(const Expr *e) const
    {
        if (!e)
            return std::nullopt;
        switch (e->kind) {
        case Expr::Kind::String:
            // SQL Server keeps a literal written without N in an 8-bit type, where characters
            // outside ASCII may become look-alikes (a modifier letter apostrophe a quote):
            // the text run would not be the one checked.
            for (QChar c : e->text)
                if (c.unicode() > 127)
                    return std::nullopt;
            return e->text;
        case Expr::Kind::Integer:
        case Expr::Kind::Decimal:
        case Expr::Kind::Float:
            return e->text;
        case Expr::Kind::Param: {
            // Backends look a marker up in their own ways (as written first, or without its
            // brackets); values given twice under one name must agree to be known.
            const QString name = bareName(e->text);
            std::optional<QString> value;
            bool found = false;
            for (const Param &p : m_params) {
                if (bareName(p.name) != name)
                    continue;
                const std::optional<QString> v = isNullValue(p.value) ? std::nullopt : std::optional<QString>(p.value.toString());
                if (found && v != value)
                    return std::nullopt;
                value = v;
                found = true;
            }
            return value;
        }
        case Expr::Kind::Variable:
            return m_vars.value(e->text.toUpper(), std::nullopt);
        case Expr::Kind::Binary:
            if (e->text == u"+" && e->args.size() == 2) {
                const auto a = text(e->args[0].get());
                const auto b = text(e->args[1].get());
                if (a && b)
                    return *a + *b;
            }
            return std::nullopt;
        case Expr::Kind::Convert:
            return e->args.empty() ? std::nullopt : heldAs(e->type, text(e->args[0].get()), false);
        case Expr::Kind::Collate:
            return e->args.empty() ? std::nullopt : text(e->args[0].get());
        default:
            return std::nullopt;
        }
    }

    void select(const Select &s, bool rowsToClient, bool insideExists = false)
    {
        // A star over USERS may stand only where the rows go to the client unchanged (the
        // server drops the digest column by name there) or where no row leaves (EXISTS).
        const bool starOk = insideExists || (rowsToClient && s.cores.size() == 1);
        for (const SelectCore &core : s.cores) {
            for (const Join &j : core.from) {
                tableRef(j.table);
                expr(j.on.get());
            }
            expr(core.top.get());
            for (const SelectItem &item : core.items) {
                if (item.expr && item.expr->kind == Expr::Kind::Star) {
                    if (!starOk && (!item.assignVar.isEmpty() || starCoversUsers(*item.expr, core)))
                        refuse(QStringLiteral("read"), kUsers + QStringLiteral(".*"),
                               QStringLiteral("the user table's columns may only be selected by name here"));
                    continue;
                }
                expr(item.expr.get());
            }
            expr(core.where.get());
            for (const auto &g : core.groupBy)
                expr(g.get());
            expr(core.having.get());
        }
        for (const OrderItem &o : s.orderBy)
            expr(o.expr.get());
    }

    static bool starCoversUsers(const Expr &star, const SelectCore &core)
    {
        const QString qualifier = star.parts.isEmpty() ? QString() : bareName(star.parts.last());
        for (const Join &j : core.from) {
            if (j.table.derived)
                continue; // its own star was checked where it stands
            const bool named = qualifier.isEmpty()
                || (j.table.alias.isEmpty() ? bareName(j.table.name.last()) == qualifier
                                            : bareName(j.table.alias) == qualifier);
            if (named && keyOf(j.table.name) == kUsers)
                return true;
        }
        return false;
    }

    void tableRef(const TableRef &t)
    {
        if (t.derived) {
            select(*t.derived, false);
            return;
        }
        use(Operation::Read, keyOf(t.name));
    }

    void expr(const Expr *e)
    {
        if (!e)
            return;
        if (e->kind == Expr::Kind::Column && !e->parts.isEmpty()) {
            const QString column = columnKey(e->parts.last());
            if (secretColumns().contains(column))
                refuse(QStringLiteral("read"), column, QStringLiteral("a secret column is never returned"));
        }
        // A function named with its schema (dbo.fn_x, DB.dbo.fn_x) is one of the database's
        // own: it reads tables the caller may not, so calling it is executing it.
        if (e->kind == Expr::Kind::Function && e->parts.size() > 1) {
            if (e->parts.size() > 3)
                refuse(QStringLiteral("exec"), e->parts.join(u'.'), QStringLiteral("functions of other servers are not run"));
            use(Operation::Exec, keyOf(e->parts));
        }
        for (const auto &a : e->args)
            expr(a.get());
        if (e->select)
            select(*e->select, false, e->kind == Expr::Kind::Exists);
    }
};

} // namespace

const QStringList &actingUserColumns()
{
    static const QStringList cols = {QStringLiteral("OWNER"), QStringLiteral("USER_ID"), QStringLiteral("STOP_USER_ID"),
                                     QStringLiteral("RESTORE_USER_ID")};
    return cols;
}

const QStringList &secretColumns()
{
    static const QStringList cols = {QStringLiteral("PSWHASH")};
    return cols;
}

QStringList footprintOf(const QString &text, const ParamList &params)
{
    Walker w(params);
    try {
        w.batch(text, 0);
    } catch (const RefusedError &r) {
        return {QStringLiteral("refused: ") + r.refusal.message};
    }
    QStringList out;
    for (const Use &u : w.uses) {
        const QString line = rights::operationName(u.op) + u' ' + u.key;
        if (!out.contains(line))
            out << line;
    }
    return out;
}

std::optional<Refusal> authorize(const QString &text, const ParamList &params, const rights::Permissions &permissions,
                                 const std::optional<Sender> &sender)
{
    Walker w(params, sender);
    try {
        w.batch(text, 0);
    } catch (const RefusedError &r) {
        return r.refusal;
    }
    std::optional<Refusal> refusal;
    for (const Use &u : w.uses) {
        if (permissions.allows(u.op, u.key))
            continue;
        const QString op = rights::operationName(u.op);
        if (!refusal)
            refusal = Refusal{op, u.key, QStringLiteral("%1 %2: not allowed for this user").arg(op, u.key), {}};
        const QString line = op + u' ' + u.key;
        if (!refusal->missing.contains(line))
            refusal->missing << line;
    }
    return refusal;
}

bool isSecretColumn(const QString &column)
{
    // Repeated names arrive renamed NAME_1, NAME_2 (a star over USERS joined with itself).
    static const QRegularExpression renamed(QStringLiteral("_[0-9]+$"));
    const QString name = columnKey(column);
    return secretColumns().contains(name) || secretColumns().contains(QString(name).remove(renamed));
}

void dropSecretColumns(ResultSet &rs)
{
    for (int c = int(rs.columns.size()) - 1; c >= 0; --c) {
        if (!isSecretColumn(rs.columns[c].name))
            continue;
        rs.columns.removeAt(c);
        for (auto &row : rs.rows)
            if (c < row.size())
                row.removeAt(c);
    }
}

} // namespace zvk::server
