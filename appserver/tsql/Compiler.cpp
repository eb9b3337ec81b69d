/*
 * Compiles a batch of the engine's Transact-SQL subset into a Program: a list of
 * CompiledStatements, each carrying SQLite SQL text and the binds its ?N markers stand for.
 * Compiler::run parses the whole batch, then walks each statement; statement() builds SQL from
 * expr(), select() and joins(), and push() closes each statement by moving the binds gathered so
 * far into it. Declared variables live in m_vars for the whole batch, so a later statement may use
 * a variable an earlier one declared. Names are quoted, the main database becomes SQLite's "main",
 * and T-SQL functions and operators map onto SQLite builtins or tsql_* functions. Every error
 * throws Error and discards the half-built Program.
 */
#include "Compiler.h"

#include "Ast.h"
#include "DateText.h"
#include "Engine.h"
#include "Parser.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tsql {

using namespace ast;

namespace {

// Throws Error whose message ends with the source position, so every compile error points at the
// offending token.
[[noreturn]] void fail(const SourcePos &p, const QString &what)
{
    throw Error((what + QStringLiteral(" at ") + p.text()).toStdString());
}

// Wraps a name in double quotes and doubles any quote inside it, e.g. a"b becomes "a""b", so a
// name can never end the quoting early.
QString quoteName(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

// Makes a SQL text literal the same way: it doubles embedded single quotes, so O'Neil becomes
// 'O''Neil'.
QString quoteText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

// Compared without regard to case; this database maps to SQLite's "main" schema, and every other
// database name is kept as the name it was ATTACHed under.
bool isMainDatabase(const QString &db)
{
    return db.compare(u"ORVEK2005", Qt::CaseInsensitive) == 0;
}

// An empty schema (T-SQL's db..table form) is accepted like dbo.
void checkSchema(const QString &schema, const SourcePos &pos)
{
    if (!schema.isEmpty() && schema.compare(u"dbo", Qt::CaseInsensitive) != 0)
        fail(pos, QStringLiteral("schema '%1' is not known (only dbo)").arg(schema));
}

// SQLite's own functions: a schema-qualified user function must not land on one of them.
const QSet<QString> &sqliteBuiltins()
{
    // Looked up with the lower-cased function name, so DBO.ABS and dbo.abs are both refused.
    static const QSet<QString> names = {
        u"abs"_qs, u"avg"_qs, u"changes"_qs, u"char"_qs, u"coalesce"_qs, u"count"_qs, u"date"_qs,
        u"datetime"_qs, u"format"_qs, u"glob"_qs, u"group_concat"_qs, u"hex"_qs, u"ifnull"_qs,
        u"iif"_qs, u"instr"_qs, u"julianday"_qs, u"last_insert_rowid"_qs, u"length"_qs,
        u"like"_qs, u"likelihood"_qs, u"likely"_qs, u"load_extension"_qs, u"lower"_qs,
        u"ltrim"_qs, u"max"_qs, u"min"_qs, u"nullif"_qs, u"printf"_qs, u"quote"_qs,
        u"random"_qs, u"randomblob"_qs, u"replace"_qs, u"round"_qs, u"rtrim"_qs, u"soundex"_qs,
        u"strftime"_qs, u"substr"_qs, u"substring"_qs, u"sum"_qs, u"time"_qs, u"total"_qs,
        u"total_changes"_qs, u"trim"_qs, u"typeof"_qs, u"unicode"_qs, u"unixepoch"_qs,
        u"unlikely"_qs, u"upper"_qs, u"zeroblob"_qs,
    };
    return names;
}

const QHash<QString, QString> &dateParts()
{
    // Keys are upper case (callers upper-case the identifier first); each T-SQL abbreviation maps
    // to the single part name that tsql_datepart, tsql_dateadd and tsql_datediff receive, e.g. MM,
    // M and MONTH all give 'month'.
    static const QHash<QString, QString> parts = {
        {u"YEAR"_qs, u"year"_qs}, {u"YY"_qs, u"year"_qs}, {u"YYYY"_qs, u"year"_qs},
        {u"QUARTER"_qs, u"quarter"_qs}, {u"QQ"_qs, u"quarter"_qs}, {u"Q"_qs, u"quarter"_qs},
        {u"MONTH"_qs, u"month"_qs}, {u"MM"_qs, u"month"_qs}, {u"M"_qs, u"month"_qs},
        {u"DAYOFYEAR"_qs, u"dayofyear"_qs}, {u"DY"_qs, u"dayofyear"_qs}, {u"Y"_qs, u"dayofyear"_qs},
        {u"DAY"_qs, u"day"_qs}, {u"DD"_qs, u"day"_qs}, {u"D"_qs, u"day"_qs},
        {u"WEEK"_qs, u"week"_qs}, {u"WK"_qs, u"week"_qs}, {u"WW"_qs, u"week"_qs},
        {u"WEEKDAY"_qs, u"weekday"_qs}, {u"DW"_qs, u"weekday"_qs},
        {u"HOUR"_qs, u"hour"_qs}, {u"HH"_qs, u"hour"_qs},
        {u"MINUTE"_qs, u"minute"_qs}, {u"MI"_qs, u"minute"_qs}, {u"N"_qs, u"minute"_qs},
        {u"SECOND"_qs, u"second"_qs}, {u"SS"_qs, u"second"_qs}, {u"S"_qs, u"second"_qs},
        {u"MILLISECOND"_qs, u"millisecond"_qs}, {u"MS"_qs, u"millisecond"_qs},
    };
    return parts;
}

const QSet<QString> &knownTypes()
{
    // TypeSpec names arrive in lower case, so CAST(x AS VARCHAR) matches varchar here; any other
    // type fails in checkType.
    static const QSet<QString> types = {
        u"int"_qs, u"integer"_qs, u"smallint"_qs, u"tinyint"_qs, u"bigint"_qs, u"bit"_qs,
        u"varchar"_qs, u"nvarchar"_qs, u"char"_qs, u"nchar"_qs, u"text"_qs, u"ntext"_qs,
        u"datetime"_qs, u"smalldatetime"_qs, u"date"_qs, u"datetime2"_qs, u"float"_qs,
        u"real"_qs, u"decimal"_qs, u"numeric"_qs, u"money"_qs, u"smallmoney"_qs,
        u"varbinary"_qs, u"binary"_qs,
    };
    return types;
}

bool isTextType(const QString &t)
{
    return t == u"varchar" || t == u"nvarchar" || t == u"char" || t == u"nchar" || t == u"text"
        || t == u"ntext";
}

// The SQL of one compiled expression, plus whether it is a plain literal; binary() and
// isNonZeroNumber use lit to fold constants and to choose plain SQLite operators over tsql_*
// calls.
struct Gen {
    enum class Lit { None, Str, Num };
    QString sql;
    Lit lit = Lit::None;
    QString str; // Str: the literal's value
};

// Single-use compiler: its state (variables, pending binds) belongs to one batch, and compileBatch
// makes a fresh one each time.
class Compiler {
public:
    // Parsing the whole batch first means a syntax error anywhere throws before any statement is
    // compiled; m_prog points into prog, which owns every statement pushed from here on.
    std::shared_ptr<const Program> run(const QString &text)
    {
        auto prog = std::make_shared<Program>();
        m_prog = prog.get();
        const auto statements = parseBatch(text);
        for (const auto &st : statements)
            statement(*st);
        return prog;
    }

private:
    // Binds collected for the statement being built; m_bindIndex maps "kind:lower-case name" to
    // its index in m_binds so repeated uses share one marker.
    Program *m_prog = nullptr;
    QHash<QString, TypeSpec> m_vars; // lower-case @name
    std::vector<Bind> m_binds;
    QHash<QString, int> m_bindIndex;

    // ---- output helpers ------------------------------------------------------------------

    CompiledStatement &push(CompiledStatement::Kind kind, const SourcePos &pos, QString sql)
    {
        // Moving the binds out and clearing both containers restarts marker numbering at ?1 for
        // the next statement, since every statement is prepared on its own.
        CompiledStatement cs;
        cs.kind = kind;
        cs.pos = pos;
        cs.sql = std::move(sql);
        cs.binds = std::move(m_binds);
        m_binds.clear();
        m_bindIndex.clear();
        m_prog->statements.push_back(std::move(cs));
        // The returned reference stays usable only until the next push_back into statements.
        return m_prog->statements.back();
    }

    // SQLite numbered markers are 1-based; e.g. WHERE a = @X OR b = @x compiles both to ?1 with
    // one Variable bind, while a parameter named X would get its own ?2 because the kind is part
    // of the key.
    QString marker(Bind::Kind kind, const QString &name, const SourcePos &pos)
    {
        const QString key = QString::number(int(kind)) + u':' + name.toLower();
        auto it = m_bindIndex.constFind(key);
        if (it != m_bindIndex.constEnd())
            return u'?' + QString::number(*it + 1);
        m_binds.push_back(Bind{kind, name, pos});
        const int n = int(m_binds.size()) - 1;
        m_bindIndex.insert(key, n);
        return u'?' + QString::number(n + 1);
    }

    // Variable names are case-insensitive: m_vars keys are lower case, so @Total and @TOTAL are
    // the same variable.
    void checkVariable(const QString &name, const SourcePos &pos) const
    {
        if (!m_vars.contains(name.toLower()))
            fail(pos, QStringLiteral("must declare the scalar variable %1").arg(name));
    }

    void checkType(const TypeSpec &t, const SourcePos &pos) const
    {
        if (!knownTypes().contains(t.name))
            fail(pos, QStringLiteral("type '%1' is not supported").arg(t.name));
    }

    // tsql_convert(type, length-or-scale, value, style)
    static QString convertCall(const TypeSpec &t, const QString &value, const QString &style,
                               bool forVariable)
    {
        // The second argument to tsql_convert depends on the type: decimal/numeric pass their
        // scale (0 when not given), money types pass 4, and text without a length passes 1 for
        // variables and 30 for CAST/CONVERT; e.g. DECLARE @s varchar gives tsql_convert('varchar',
        // 1, value, NULL), CAST(x AS varchar) gives tsql_convert('varchar', 30, x, NULL).
        int len = t.length;
        if (t.name == u"decimal" || t.name == u"numeric")
            len = t.scale < 0 ? 0 : t.scale;
        else if (t.name == u"money" || t.name == u"smallmoney")
            len = 4;
        else if (isTextType(t.name) && len == -1)
            len = forVariable ? 1 : 30;
        return QStringLiteral("tsql_convert('%1', %2, %3, %4)")
            .arg(t.name)
            .arg(len)
            .arg(value, style.isEmpty() ? QStringLiteral("NULL") : style);
    }

    // Every value written into a variable goes through tsql_convert to the declared type; a name
    // missing from m_vars yields a default TypeSpec, so callers run checkVariable first.
    QString varValue(const QString &var, const QString &valueSql) const
    {
        const TypeSpec t = m_vars.value(var.toLower());
        return convertCall(t, valueSql, QString(), true);
    }

    // ---- names ---------------------------------------------------------------------------

    QString tableName(const TableRef &r) const
    {
        // TableRef names always have three parts, empty ones in front: T gives just "T", X..T or
        // X.dbo.T gives "X"."T", and the main database's name gives "main"."T".
        const QString &db = r.name[0];
        checkSchema(r.name[1], r.pos);
        const QString table = quoteName(r.name[2]);
        if (db.isEmpty())
            return table;
        if (isMainDatabase(db))
            return QStringLiteral("\"main\".") + table;
        return quoteName(db) + u'.' + table;
    }

    QString columnName(const Expr &e) const
    {
        const QStringList &p = e.parts;
        // Parts are [db.][schema.][table.]column; three parts are read as schema.table.column, so
        // the schema is checked and dropped, and four parts keep the database (main mapped) and
        // table.
        switch (p.size()) {
        case 1: return quoteName(p[0]);
        case 2: return quoteName(p[0]) + u'.' + quoteName(p[1]);
        case 3:
            checkSchema(p[0], e.pos);
            return quoteName(p[1]) + u'.' + quoteName(p[2]);
        default:
            checkSchema(p[1], e.pos);
            return (isMainDatabase(p[0]) ? QStringLiteral("\"main\"") : quoteName(p[0])) + u'.'
                + quoteName(p[2]) + u'.' + quoteName(p[3]);
        }
    }

    // A derived table compiles its SELECT in place, so its parameters and variables share this
    // statement's markers.
    QString tableRef(const TableRef &r)
    {
        QString out;
        if (r.derived)
            out = u'(' + select(*r.derived) + u')';
        else
            out = tableName(r);
        if (!r.alias.isEmpty())
            out += QStringLiteral(" AS ") + quoteName(r.alias);
        return out;
    }

    // first lets UPDATE ... FROM skip the target, which joins(from, 1) leaves out; the entry at
    // first is written without a join keyword or ON.
    QString joins(const std::vector<Join> &from, size_t first = 0)
    {
        QString out;
        for (size_t k = first; k < from.size(); ++k) {
            const Join &j = from[k];
            if (k > first) {
                switch (j.type) {
                case Join::Type::Comma: out += QStringLiteral(", "); break;
                case Join::Type::Inner: out += QStringLiteral(" INNER JOIN "); break;
                case Join::Type::Left: out += QStringLiteral(" LEFT JOIN "); break;
                case Join::Type::Right: out += QStringLiteral(" RIGHT JOIN "); break;
                case Join::Type::Full: out += QStringLiteral(" FULL JOIN "); break;
                case Join::Type::Cross: out += QStringLiteral(" CROSS JOIN "); break;
                case Join::Type::First: break;
                }
            }
            out += tableRef(j.table);
            // The ON of the entry at first is dropped here, so callers that start past 0 carry
            // that condition into WHERE themselves.
            if (k > first && j.on)
                out += QStringLiteral(" ON ") + cond(*j.on);
        }
        return out;
    }

    // ---- expressions ---------------------------------------------------------------------

    static bool isColumnish(const Expr &e)
    {
        return e.kind == Expr::Kind::Column || e.kind == Expr::Kind::Collate;
    }

    QString cond(const Expr &e) { return expr(e).sql; }

    // Text comparisons without a column take the database's default collation, as SQL Server
    // does; with a column, SQLite uses the column's declared collation.
    QString collated(const Expr &left, const QString &leftSql, std::initializer_list<const Expr *> others)
    {
        // Example: @name = 'abc' becomes ?1 COLLATE "TSQL" = 'abc', while Name = 'abc' is left
        // alone so the column's own collation decides.
        if (isColumnish(left))
            return leftSql;
        for (const Expr *o : others)
            if (o && isColumnish(*o))
                return leftSql;
        return leftSql + QStringLiteral(" COLLATE \"TSQL\"");
    }

    // g.str keeps the text as written for folding in binary(), while the SQL holds the normalised
    // date form when dt::normalizeDateText recognises one (it returns a null string otherwise).
    Gen literalText(const QString &value)
    {
        Gen g;
        g.lit = Gen::Lit::Str;
        g.str = value;
        const QString date = dt::normalizeDateText(value);
        g.sql = quoteText(date.isNull() ? value : date);
        return g;
    }

    Gen expr(const Expr &e)
    {
        using K = Expr::Kind;
        // Every case returns or throws; Star and unknown kinds reach fail, which never returns.
        switch (e.kind) {
        case K::Null: return {QStringLiteral("NULL")};
        case K::Integer:
        case K::Decimal:
        // Numeric literals keep their source text exactly, so no precision is lost by
        // reformatting.
        case K::Float: return {e.text, Gen::Lit::Num};
        case K::String: return literalText(e.text);
        // Parameters, variables and @@ROWCOUNT become bound markers, filled in when the statement
        // runs rather than written into the SQL text.
        case K::Param: return {marker(Bind::Kind::Param, e.text, e.pos)};
        case K::Variable:
            checkVariable(e.text, e.pos);
            return {marker(Bind::Kind::Variable, e.text, e.pos)};
        case K::Identity: return {QStringLiteral("last_insert_rowid()")};
        case K::RowCount: return {marker(Bind::Kind::RowCount, QString(), e.pos)};
        case K::Now: return {QStringLiteral("tsql_now()")};
        case K::Column: return {columnName(e)};
        case K::Star: fail(e.pos, QStringLiteral("'*' is only allowed in the select list"));
        case K::Unary: {
            const Gen a = expr(*e.args[0]);
            if (e.text == u"+")
                return a;
            // Keeping Lit::Num for a negated literal lets isNonZeroNumber see "(-2)" as -2 and x /
            // -2 use plain division.
            if (e.text == u"-" && a.lit == Gen::Lit::Num)
                return {QStringLiteral("(-") + a.sql + u')', Gen::Lit::Num};
            return {u'(' + e.text + a.sql + u')'};
        }
        case K::Binary: return binary(e);
        case K::Compare: {
            const Gen a = expr(*e.args[0]);
            const Gen b = expr(*e.args[1]);
            QString op = e.text;
            // SQLite has no !< or !>; they become their equivalents, e.g. a !< b is a >= b.
            if (op == u"!=")
                op = QStringLiteral("<>");
            else if (op == u"!<")
                op = QStringLiteral(">=");
            else if (op == u"!>")
                op = QStringLiteral("<=");
            return {u'(' + collated(*e.args[0], a.sql, {e.args[1].get()}) + u' ' + op + u' ' + b.sql + u')'};
        }
        case K::And: return {u'(' + cond(*e.args[0]) + QStringLiteral(" AND ") + cond(*e.args[1]) + u')'};
        case K::Or: return {u'(' + cond(*e.args[0]) + QStringLiteral(" OR ") + cond(*e.args[1]) + u')'};
        case K::Not: return {QStringLiteral("(NOT ") + cond(*e.args[0]) + u')'};
        case K::Between: {
            // The collation goes on the tested value only, and only when neither the value nor
            // either bound is a column.
            const QString v = collated(*e.args[0], expr(*e.args[0]).sql, {e.args[1].get(), e.args[2].get()});
            return {u'(' + v + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
                    + expr(*e.args[1]).sql + QStringLiteral(" AND ") + expr(*e.args[2]).sql + u')'};
        }
        case K::InList: {
            std::vector<const Expr *> items;
            QString list;
            bool anyColumn = false;
            for (size_t k = 1; k < e.args.size(); ++k) {
                if (k > 1)
                    list += QStringLiteral(", ");
                list += expr(*e.args[k]).sql;
                anyColumn = anyColumn || isColumnish(*e.args[k]);
            }
            QString v = expr(*e.args[0]).sql;
            // When any list item is a column, the value gets no COLLATE clause and SQLite's column
            // collation applies instead.
            if (!anyColumn)
                v = collated(*e.args[0], v, {});
            return {u'(' + v + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list + QStringLiteral("))")};
        }
        case K::InSelect:
            return {u'(' + expr(*e.args[0]).sql + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("))
                    + select(*e.select) + QStringLiteral("))")};
        case K::Like: {
            const Expr &pattern = *e.args[1];
            // Only a literal pattern is inspected; a pattern taken from a parameter or column is
            // passed through unchecked.
            if (pattern.kind == K::String && pattern.text.contains(u'['))
                fail(pattern.pos, QStringLiteral("LIKE patterns with [ ] character sets are not supported"));
            QString out = u'(' + expr(*e.args[0]).sql + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                + expr(pattern).sql;
            if (e.args.size() > 2)
                out += QStringLiteral(" ESCAPE ") + expr(*e.args[2]).sql;
            return {out + u')'};
        }
        case K::IsNull:
            return {u'(' + expr(*e.args[0]).sql + (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"))};
        case K::Exists: return {QStringLiteral("EXISTS (") + select(*e.select) + u')'};
        case K::Subquery: return {u'(' + select(*e.select) + u')'};
        case K::Case: return caseExpr(e);
        case K::Function: return function(e);
        case K::Convert: {
            checkType(e.type, e.pos);
            const Expr &v = *e.args[0];
            // A text literal converted to text stays as written (no date normalising).
            const QString value = (v.kind == K::String && isTextType(e.type.name)) ? quoteText(v.text) : expr(v).sql;
            const QString style = e.args.size() > 1 ? expr(*e.args[1]).sql : QString();
            return {convertCall(e.type, value, style, false)};
        }
        case K::Collate: {
            // Names are matched by pieces, e.g. Latin1_General_CI_AS contains _CI_ and maps to
            // TSQL, while Latin1_General_BIN maps to RTRIM.
            const QString name = e.text.toUpper();
            QString target;
            if (name.contains(u"_BIN") || name.contains(u"_CS_"))
                target = QStringLiteral("RTRIM"); // exact letters; trailing blanks still ignored
            else if (name.contains(u"_CI_") || name == u"DATABASE_DEFAULT")
                target = QStringLiteral("TSQL");
            else
                fail(e.pos, QStringLiteral("collation '%1' is not supported").arg(e.text));
            return {u'(' + expr(*e.args[0]).sql + QStringLiteral(" COLLATE \"") + target + QStringLiteral("\")")};
        }
        }
        fail(e.pos, QStringLiteral("unsupported expression"));
    }

    static bool isNonZeroNumber(const Gen &g)
    {
        if (g.lit != Gen::Lit::Num)
            return false;
        bool ok = false;
        // The parentheses a unary minus adds are stripped before parsing: "(-2)" gives -2 and
        // counts as non-zero, while "0" or "(0.0)" counts as zero.
        const double v = QString(g.sql).remove(u'(').remove(u')').toDouble(&ok);
        return ok && v != 0;
    }

    Gen binary(const Expr &e)
    {
        const Gen a = expr(*e.args[0]);
        const Gen b = expr(*e.args[1]);
        const QString &op = e.text;
        // Two text literals are joined at compile time ('a' + 'b' becomes 'ab', date-normalised
        // again as a whole); two numbers use SQLite's +; any other pair is left to tsql_add at run
        // time.
        if (op == u"+") {
            if (a.lit == Gen::Lit::Str && b.lit == Gen::Lit::Str)
                return literalText(a.str + b.str);
            if (a.lit == Gen::Lit::Num && b.lit == Gen::Lit::Num)
                return {u'(' + a.sql + QStringLiteral(" + ") + b.sql + u')', Gen::Lit::Num};
            return {QStringLiteral("tsql_add(") + a.sql + QStringLiteral(", ") + b.sql + u')'};
        }
        if (op == u"-") {
            // A numeric left side uses plain subtraction, but the result is numeric only when the
            // right side is a number too.
            if (a.lit == Gen::Lit::Num)
                return {u'(' + a.sql + QStringLiteral(" - ") + b.sql + u')', b.lit == Gen::Lit::Num ? Gen::Lit::Num : Gen::Lit::None};
            return {QStringLiteral("tsql_sub(") + a.sql + QStringLiteral(", ") + b.sql + u')'};
        }
        if (op == u"/") {
            // Only a non-zero numeric literal divisor uses SQLite's /: x / 4 gives (x / 4), while
            // x / 0 or x / y gives tsql_div(x, 0) or tsql_div(x, y).
            if (isNonZeroNumber(b))
                return {u'(' + a.sql + QStringLiteral(" / ") + b.sql + u')', a.lit == Gen::Lit::Num ? Gen::Lit::Num : Gen::Lit::None};
            return {QStringLiteral("tsql_div(") + a.sql + QStringLiteral(", ") + b.sql + u')'};
        }
        // SQLite has no XOR operator; (a | b) - (a & b) yields the same bits, e.g. 5 ^ 3: (5 | 3)
        // - (5 & 3) = 7 - 1 = 6.
        if (op == u"^")
            return {QStringLiteral("((") + a.sql + QStringLiteral(" | ") + b.sql + QStringLiteral(") - (") + a.sql
                    + QStringLiteral(" & ") + b.sql + QStringLiteral("))")};
        return {u'(' + a.sql + u' ' + op + u' ' + b.sql + u')',
                a.lit == Gen::Lit::Num && b.lit == Gen::Lit::Num ? Gen::Lit::Num : Gen::Lit::None};
    }

    Gen caseExpr(const Expr &e)
    {
        QString out = QStringLiteral("CASE");
        // args hold [operand,] then WHEN/THEN pairs, then [else]; k skips the operand when there
        // is one.
        size_t k = 0;
        if (e.hasOperand) {
            const Expr &op = *e.args[0];
            out += u' ' + collated(op, expr(op).sql, {});
            k = 1;
        }
        // end stops before the ELSE value, and k + 1 < end takes pairs only, e.g. with operand and
        // ELSE, args of size 6 give pairs at 1–2 and 3–4.
        const size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        for (; k + 1 < end; k += 2)
            out += QStringLiteral(" WHEN ") + expr(*e.args[k]).sql + QStringLiteral(" THEN ") + expr(*e.args[k + 1]).sql;
        if (e.hasElse)
            out += QStringLiteral(" ELSE ") + expr(*e.args.back()).sql;
        return {out + QStringLiteral(" END")};
    }

    QString argList(const Expr &e, size_t from = 0)
    {
        QString out;
        for (size_t k = from; k < e.args.size(); ++k) {
            if (k > from)
                out += QStringLiteral(", ");
            out += expr(*e.args[k]).sql;
        }
        return out;
    }

    void arity(const Expr &e, int min, int max) const
    {
        const int n = int(e.args.size());
        // Checked in this order for every built-in function: * only in COUNT, DISTINCT only in the
        // five aggregates, then the argument count.
        if (e.star && e.text != u"COUNT")
            fail(e.pos, QStringLiteral("%1(*) is not valid").arg(e.text));
        if (e.distinct && e.text != u"COUNT" && e.text != u"SUM" && e.text != u"AVG"
            && e.text != u"MIN" && e.text != u"MAX")
            fail(e.pos, QStringLiteral("DISTINCT is not valid in %1()").arg(e.text));
        if (n < min || n > max)
            fail(e.pos, QStringLiteral("%1 takes %2 argument(s), not %3")
                            .arg(e.text)
                            .arg(min == max ? QString::number(min) : QStringLiteral("%1 to %2").arg(min).arg(max))
                            .arg(n));
    }

    QString datePart(const Expr &e, const Expr &arg) const
    {
        // The date part arrives as a bare one-part identifier (day, mm...) parsed as a column; a
        // quoted string or anything longer is refused.
        if (arg.kind == Expr::Kind::Column && arg.parts.size() == 1) {
            const auto it = dateParts().constFind(arg.parts[0].toUpper());
            if (it != dateParts().constEnd())
                return quoteText(*it);
        }
        fail(arg.pos, QStringLiteral("%1 needs a date part such as day, month or year").arg(e.text));
    }

    Gen function(const Expr &e)
    {
        const QString &f = e.text;
        auto call = [&](const char *name, int min, int max) -> Gen {
            arity(e, min, max);
            return {QLatin1String(name) + u'(' + argList(e) + u')'};
        };

        // Schema-qualified calls are the database's own scalar functions and are emitted under
        // their bare name, so the name must be a plain ASCII identifier not starting with a digit,
        // and may not be a SQLite builtin or begin with tsql_.
        if (e.parts.size() > 1) {
            // dbo.fn_x(...), DB.dbo.fn_x(...): the database's own scalar functions.
            checkSchema(e.parts[e.parts.size() - 2], e.pos);
            if (f == u"FN_CON2UTF8" || f == u"FN_CON2UTF8_ZEKO")
                return call("tsql_geo2uni", 1, 1);
            const QString name = e.parts.last();
            const bool plain = !name.isEmpty() && !name[0].isDigit()
                && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
                       return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber());
                   });
            if (!plain || sqliteBuiltins().contains(name.toLower())
                || name.startsWith(u"tsql_", Qt::CaseInsensitive))
                fail(e.pos, QStringLiteral("unknown function '%1'").arg(e.parts.join(u'.')));
            if (e.star || e.distinct)
                fail(e.pos, QStringLiteral("invalid arguments of %1").arg(name));
            return {name + u'(' + argList(e) + u')'};
        }

        if (f == u"GETDATE") { arity(e, 0, 0); return {QStringLiteral("tsql_now()")}; }
        if (f == u"SCOPE_IDENTITY") { arity(e, 0, 0); return {QStringLiteral("last_insert_rowid()")}; }
        // ISNULL is two-argument coalesce; COALESCE accepts 2 to 64 arguments.
        if (f == u"ISNULL") return call("coalesce", 2, 2);
        if (f == u"COALESCE") return call("coalesce", 2, 64);
        if (f == u"NULLIF") return call("nullif", 2, 2);
        if (f == u"LEN") return call("tsql_len", 1, 1);
        if (f == u"LEFT") return call("tsql_left", 2, 2);
        if (f == u"RIGHT") return call("tsql_right", 2, 2);
        if (f == u"SUBSTRING") return call("tsql_substring", 3, 3);
        if (f == u"UPPER") return call("upper", 1, 1);
        if (f == u"LOWER") return call("lower", 1, 1);
        if (f == u"LTRIM") return call("ltrim", 1, 1);
        if (f == u"RTRIM") return call("rtrim", 1, 1);
        if (f == u"REPLACE") return call("tsql_replace", 3, 3);
        if (f == u"CHARINDEX") return call("tsql_charindex", 2, 3);
        if (f == u"REPLICATE") return call("tsql_replicate", 2, 2);
        // SPACE(n) is written as REPLICATE(' ', n).
        if (f == u"SPACE") {
            arity(e, 1, 1);
            return {QStringLiteral("tsql_replicate(' ', ") + argList(e) + u')'};
        }
        if (f == u"ABS") return call("abs", 1, 1);
        if (f == u"ROUND") return call("tsql_round", 2, 3);
        if (f == u"FLOOR") return call("tsql_floor", 1, 1);
        if (f == u"CEILING") return call("tsql_ceiling", 1, 1);
        // YEAR(d) is tsql_datepart('year', d); DATEPART(mm, d) reaches the same function with
        // 'month' through datePart.
        if (f == u"YEAR" || f == u"MONTH" || f == u"DAY") {
            arity(e, 1, 1);
            return {QStringLiteral("tsql_datepart('") + f.toLower() + QStringLiteral("', ") + argList(e) + u')'};
        }
        if (f == u"DATEPART") {
            arity(e, 2, 2);
            return {QStringLiteral("tsql_datepart(") + datePart(e, *e.args[0]) + QStringLiteral(", ") + argList(e, 1) + u')'};
        }
        if (f == u"DATEADD" || f == u"DATEDIFF") {
            arity(e, 3, 3);
            return {(f == u"DATEADD" ? QStringLiteral("tsql_dateadd(") : QStringLiteral("tsql_datediff("))
                    + datePart(e, *e.args[0]) + QStringLiteral(", ") + argList(e, 1) + u')'};
        }
        // COUNT(*) must have no arguments; COUNT(x) and COUNT(DISTINCT x) take exactly one.
        if (f == u"COUNT") {
            if (e.star) {
                arity(e, 0, 0);
                return {QStringLiteral("count(*)")};
            }
            arity(e, 1, 1);
            return {QStringLiteral("count(") + (e.distinct ? QStringLiteral("DISTINCT ") : QString()) + argList(e) + u')'};
        }
        if (f == u"SUM" || f == u"MIN" || f == u"MAX" || f == u"AVG") {
            arity(e, 1, 1);
            // AVG goes to tsql_avg; SUM, MIN and MAX use SQLite's own aggregates under lower-case
            // names.
            const QString name = f == u"AVG" ? QStringLiteral("tsql_avg") : f.toLower();
            return {name + u'(' + (e.distinct ? QStringLiteral("DISTINCT ") : QString()) + argList(e) + u')'};
        }
        fail(e.pos, QStringLiteral("unknown function '%1'").arg(e.parts.join(u'.')));
    }

    // ---- SELECT --------------------------------------------------------------------------

    QString selectCore(const SelectCore &c, bool withTop, QStringList *assignVars = nullptr)
    {
        QString out = QStringLiteral("SELECT ");
        if (c.distinct)
            out += QStringLiteral("DISTINCT ");
        for (size_t k = 0; k < c.items.size(); ++k) {
            const SelectItem &item = c.items[k];
            if (k)
                out += QStringLiteral(", ");
            const Expr &e = *item.expr;
            // A qualified star keeps only its last part, so T.* and dbo.T.* both give "T".*.
            if (e.kind == Expr::Kind::Star) {
                out += e.parts.isEmpty() ? QStringLiteral("*") : quoteName(e.parts.last()) + QStringLiteral(".*");
                continue;
            }
            // SELECT @v = expr writes the converted value into the column, and the variable name
            // is collected so the statement is compiled as an Assign.
            if (!item.assignVar.isEmpty()) {
                checkVariable(item.assignVar, e.pos);
                out += varValue(item.assignVar, expr(e).sql);
                if (assignVars)
                    *assignVars << item.assignVar;
                continue;
            }
            out += expr(e).sql;
            // Unnamed computed columns get COLUMN plus their 1-based position, e.g. SELECT a, b +
            // 1 gives the second column the name COLUMN2.
            if (!item.alias.isEmpty())
                out += QStringLiteral(" AS ") + quoteName(item.alias);
            else if (e.kind != Expr::Kind::Column)
                out += QStringLiteral(" AS \"COLUMN%1\"").arg(k + 1);
        }
        if (!c.from.empty())
            out += QStringLiteral(" FROM ") + joins(c.from);
        if (c.where)
            out += QStringLiteral(" WHERE ") + cond(*c.where);
        if (!c.groupBy.empty()) {
            out += QStringLiteral(" GROUP BY ");
            for (size_t k = 0; k < c.groupBy.size(); ++k) {
                if (k)
                    out += QStringLiteral(", ");
                out += expr(*c.groupBy[k]).sql;
            }
        }
        if (c.having)
            out += QStringLiteral(" HAVING ") + cond(*c.having);
        if (withTop && c.top)
            out += QStringLiteral(" LIMIT ") + expr(*c.top).sql;
        return out;
    }

    QString select(const Select &s, QStringList *assignVars = nullptr)
    {
        QString out;
        const bool compound = s.cores.size() > 1;
        for (size_t k = 0; k < s.cores.size(); ++k) {
            const SelectCore &c = s.cores[k];
            if (k)
                out += u' ' + s.setOps[k - 1] + u' ';
            // In a compound select a core's TOP must stay inside that core, so it is wrapped as
            // SELECT * FROM (... LIMIT n); otherwise TOP becomes LIMIT after ORDER BY below.
            if (compound && c.top)
                out += QStringLiteral("SELECT * FROM (") + selectCore(c, true) + u')';
            else
                out += selectCore(c, false, assignVars);
        }
        if (!s.orderBy.empty()) {
            out += QStringLiteral(" ORDER BY ");
            for (size_t k = 0; k < s.orderBy.size(); ++k) {
                const OrderItem &o = s.orderBy[k];
                if (k)
                    out += QStringLiteral(", ");
                const Gen g = expr(*o.expr);
                out += g.sql;
                // Only computed ORDER BY keys get the default collation; columns keep their own
                // and literals get none.
                if (!isColumnish(*o.expr) && g.lit == Gen::Lit::None)
                    out += QStringLiteral(" COLLATE \"TSQL\"");
                if (o.desc)
                    out += QStringLiteral(" DESC");
            }
        }
        // SQLite requires LIMIT after ORDER BY, so a single core's TOP is appended here rather
        // than in selectCore.
        if (!compound && s.cores[0].top)
            out += QStringLiteral(" LIMIT ") + expr(*s.cores[0].top).sql;
        return out;
    }

    // ---- statements ----------------------------------------------------------------------

    static bool refersTo(const TableRef &r, const QString &name)
    {
        // With an alias only the alias matches, so in FROM T AS A the target must be named A;
        // derived tables match only by alias.
        if (!r.alias.isEmpty())
            return r.alias.compare(name, Qt::CaseInsensitive) == 0;
        return !r.derived && r.name[2].compare(name, Qt::CaseInsensitive) == 0;
    }

    QString setList(const Statement &st)
    {
        QString out;
        for (size_t k = 0; k < st.sets.size(); ++k) {
            if (k)
                out += QStringLiteral(", ");
            // Only the column's last part is written; a qualifier such as A.x is dropped because
            // SQLite's SET takes bare columns.
            out += quoteName(st.sets[k].column.last()) + QStringLiteral(" = ") + expr(*st.sets[k].value).sql;
        }
        return out;
    }

    void statement(const Statement &st)
    {
        using SK = Statement::Kind;
        using CK = CompiledStatement::Kind;
        switch (st.kind) {
        case SK::Select: {
            QStringList vars;
            const QString sql = select(*st.select, &vars);
            // A select that assigns variables is an Assign; its vars list, in select-list order,
            // tells the runner which variables receive the columns.
            auto &cs = push(vars.isEmpty() ? CK::Query : CK::Assign, st.pos, sql);
            cs.vars = vars;
            return;
        }
        case SK::Insert: {
            QString sql = QStringLiteral("INSERT INTO ") + tableName(st.target);
            if (!st.columns.isEmpty()) {
                sql += QStringLiteral(" (");
                for (qsizetype k = 0; k < st.columns.size(); ++k)
                    sql += (k ? QStringLiteral(", ") : QString()) + quoteName(st.columns[k]);
                sql += u')';
            }
            if (st.defaultValues) {
                sql += QStringLiteral(" DEFAULT VALUES");
            } else if (st.select) {
                sql += u' ' + select(*st.select);
            } else {
                sql += QStringLiteral(" VALUES ");
                for (size_t r = 0; r < st.values.size(); ++r) {
                    const auto &row = st.values[r];
                    // Each VALUES row is checked against the column list when one is given;
                    // without a column list, row widths are left to SQLite.
                    if (!st.columns.isEmpty() && qsizetype(row.size()) != st.columns.size())
                        fail(st.pos, QStringLiteral("INSERT has %1 columns but %2 values").arg(st.columns.size()).arg(row.size()));
                    sql += r ? QStringLiteral(", (") : QStringLiteral("(");
                    for (size_t k = 0; k < row.size(); ++k)
                        sql += (k ? QStringLiteral(", ") : QString()) + expr(*row[k]).sql;
                    sql += u')';
                }
            }
            push(CK::Change, st.pos, sql);
            // writes is set for every INSERT, UPDATE, DELETE and EXEC, whatever it touches.
            m_prog->writes = true;
            return;
        }
        case SK::Update: {
            m_prog->writes = true;
            if (st.from.empty()) {
                QString sql = QStringLiteral("UPDATE ") + tableName(st.target) + QStringLiteral(" SET ") + setList(st);
                if (st.where)
                    sql += QStringLiteral(" WHERE ") + cond(*st.where);
                push(CK::Change, st.pos, sql);
                return;
            }
            // Only a target without database or schema is looked up in FROM; a qualified target is
            // treated as not found.
            const bool plainTarget = st.target.name[0].isEmpty() && st.target.name[1].isEmpty();
            size_t found = st.from.size();
            for (size_t k = 0; plainTarget && k < st.from.size(); ++k)
                if (refersTo(st.from[k].table, st.target.name[2])) {
                    found = k;
                    break;
                }
            QString sql;
            QStringList conds;
            // When the target is not among the FROM tables, the whole FROM list follows SQLite's
            // UPDATE ... FROM as written.
            if (found == st.from.size()) {
                sql = QStringLiteral("UPDATE ") + tableName(st.target) + QStringLiteral(" SET ") + setList(st)
                    + QStringLiteral(" FROM ") + joins(st.from);
            } else {
                // The target must be the first FROM entry and a real table; it becomes SQLite's
                // UPDATE target, and the remaining entries form the FROM.
                if (found != 0 || st.from[0].table.derived)
                    fail(st.pos, QStringLiteral("UPDATE ... FROM is supported only with the updated table first in FROM"));
                for (size_t k = 1; k < st.from.size(); ++k) {
                    const auto t = st.from[k].type;
                    if (t != Join::Type::Inner && t != Join::Type::Comma && t != Join::Type::Cross)
                        fail(st.from[k].table.pos, QStringLiteral("UPDATE ... FROM with outer joins is not supported"));
                }
                const TableRef &target = st.from[0].table;
                sql = QStringLiteral("UPDATE ") + tableName(target);
                if (!target.alias.isEmpty())
                    sql += QStringLiteral(" AS ") + quoteName(target.alias);
                sql += QStringLiteral(" SET ") + setList(st);
                // from[1] is emitted without its ON, so that condition joins the WHERE; e.g.
                // UPDATE A SET x = 1 FROM A JOIN B ON A.id = B.id WHERE B.y = 2 gives UPDATE "A"
                // SET "x" = 1 FROM "B" WHERE ("A"."id" = "B"."id") AND ("B"."y" = 2).
                if (st.from.size() > 1) {
                    sql += QStringLiteral(" FROM ") + joins(st.from, 1);
                    if (st.from[1].on)
                        conds << cond(*st.from[1].on);
                }
            }
            if (st.where)
                conds << cond(*st.where);
            if (!conds.isEmpty())
                sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
            push(CK::Change, st.pos, sql);
            return;
        }
        case SK::Delete: {
            m_prog->writes = true;
            if (st.from.empty()) {
                QString sql = QStringLiteral("DELETE FROM ") + tableName(st.target);
                if (st.where)
                    sql += QStringLiteral(" WHERE ") + cond(*st.where);
                push(CK::Change, st.pos, sql);
                return;
            }
            // DELETE A FROM T A JOIN ...: delete the target's rows the joined query finds.
            const bool plainTarget = st.target.name[0].isEmpty() && st.target.name[1].isEmpty();
            // The loop does not stop at a match, so the last FROM entry naming the target is used.
            const TableRef *target = nullptr;
            for (const Join &j : st.from)
                if (plainTarget && refersTo(j.table, st.target.name[2]) && !j.table.derived)
                    target = &j.table;
            QString from = joins(st.from);
            QString qualifier;
            QString table;
            if (target) {
                table = tableName(*target);
                qualifier = quoteName(target->alias.isEmpty() ? target->name[2] : target->alias);
            } else {
                table = tableName(st.target);
                qualifier = quoteName(st.target.name[2]);
                from = table + QStringLiteral(", ") + from;
            }
            // The target's rows are chosen by rowid through the joined query, e.g. DELETE A FROM T
            // A JOIN U ON ... gives DELETE FROM "T" WHERE rowid IN (SELECT "A".rowid FROM "T" AS
            // "A" INNER JOIN "U" ON ...).
            QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid IN (SELECT ")
                + qualifier + QStringLiteral(".rowid FROM ") + from;
            if (st.where)
                sql += QStringLiteral(" WHERE ") + cond(*st.where);
            push(CK::Change, st.pos, sql + u')');
            return;
        }
        case SK::Declare:
            for (const VarDecl &d : st.decls) {
                checkType(d.type, d.pos);
                const QString key = d.name.toLower();
                // A variable may be declared only once per batch, since m_vars lives for the whole
                // batch.
                if (m_vars.contains(key))
                    fail(d.pos, QStringLiteral("variable %1 is declared twice").arg(d.name));
                // The initial value may not see the variable itself.
                QString init;
                // The initial value is compiled before the variable enters m_vars, so DECLARE @a
                // int = @a fails as undeclared.
                if (d.init)
                    init = expr(*d.init).sql;
                // The initial value's binds are set aside so the Declare statement gets none, then
                // restored for the Assign that follows and carries them.
                std::vector<Bind> initBinds = std::move(m_binds);
                QHash<QString, int> initIndex = std::move(m_bindIndex);
                m_binds.clear();
                m_bindIndex.clear();
                m_vars.insert(key, d.type);
                push(CK::Declare, d.pos, QString()).vars << d.name;
                if (d.init) {
                    m_binds = std::move(initBinds);
                    m_bindIndex = std::move(initIndex);
                    push(CK::Assign, d.pos, QStringLiteral("SELECT ") + varValue(d.name, init)).vars << d.name;
                }
            }
            return;
        case SK::SetVar: {
            const VarDecl &d = st.decls[0];
            checkVariable(d.name, d.pos);
            const QString value = expr(*d.init).sql;
            auto &cs = push(CK::Assign, st.pos, QStringLiteral("SELECT ") + varValue(d.name, value));
            cs.vars << d.name;
            return;
        }
        // EXEC builds no SQL; its arguments are turned into values or references for the procedure
        // call, and it counts as writing.
        case SK::Exec: {
            m_prog->writes = true;
            CompiledStatement cs;
            cs.kind = CK::Exec;
            cs.pos = st.pos;
            cs.proc = st.procName.join(u'.');
            for (const ExprPtr &a : st.args)
                cs.args.push_back(execArg(*a));
            m_prog->statements.push_back(std::move(cs));
            return;
        }
        case SK::NoOp:
            push(CK::NoOp, st.pos, QString());
            return;
        }
    }

    ExecArg execArg(const Expr &e)
    {
        using K = Expr::Kind;
        ExecArg a;
        a.pos = e.pos;
        switch (e.kind) {
        case K::Null: break;
        // An integer literal too large for qint64 is kept as a double instead.
        case K::Integer: {
            bool ok = false;
            const qint64 v = e.text.toLongLong(&ok);
            a.value = ok ? QVariant(v) : QVariant(e.text.toDouble());
            break;
        }
        case K::Decimal:
        case K::Float: a.value = e.text.toDouble(); break;
        // Text arguments are date-normalised the same way as text literals in SQL.
        case K::String: {
            const QString date = dt::normalizeDateText(e.text);
            a.value = date.isNull() ? e.text : date;
            break;
        }
        case K::Param: a.kind = ExecArg::Kind::Param; a.name = e.text; break;
        case K::Variable:
            checkVariable(e.text, e.pos);
            a.kind = ExecArg::Kind::Variable;
            a.name = e.text;
            break;
        case K::Identity: a.kind = ExecArg::Kind::Identity; break;
        case K::RowCount: a.kind = ExecArg::Kind::RowCount; break;
        case K::Unary: {
            // The operand is compiled first and its value negated, as a 64-bit integer when it
            // holds one and as a double otherwise.
            a = execArg(*e.args[0]);
            if (a.value.typeId() == QMetaType::LongLong)
                a.value = -a.value.toLongLong();
            else
                a.value = -a.value.toDouble();
            break;
        }
        default: fail(e.pos, QStringLiteral("unsupported procedure argument"));
        }
        return a;
    }
};

} // namespace

// Each call builds a fresh Compiler, so variables from one batch are never seen by another.
std::shared_ptr<const Program> compileBatch(const QString &text)
{
    return Compiler().run(text);
}

} // namespace tsql
