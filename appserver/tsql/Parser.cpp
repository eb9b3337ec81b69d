/*
 * Parses a batch of Transact-SQL text into a vector of statement trees, refusing constructs it
 * does not handle with a message that names them. A Parser tokenizes the whole text in its
 * constructor, then walks the tokens with one index through peek, accept and expect helpers that
 * never run past the final End token. batch dispatches each statement on its first keyword. SELECT
 * bodies go through select, selectCore and selectItem, and every expression goes through the
 * precedence chain from orExpr down to primary. Errors throw Error with the offending token's line
 * and column, and parseBatch is the only entry point.
 */
#include "Parser.h"

#include "Engine.h"

#include <QSet>

namespace tsql {

using namespace ast;

namespace {

// Words that cannot stand as an alias or a bare column name.
const QSet<QString> &reservedWords()
{
    // Compared against a token's upper-case form, so the test ignores case; a bracketed [name] is
    // never checked against it. isName, selectItem, startsExecArg and primary consult it.
    static const QSet<QString> words = {
        u"ADD"_qs, u"ALL"_qs, u"ALTER"_qs, u"AND"_qs, u"ANY"_qs, u"AS"_qs, u"ASC"_qs,
        u"BEGIN"_qs, u"BETWEEN"_qs, u"BREAK"_qs, u"BY"_qs, u"CASE"_qs, u"CHECK"_qs,
        u"COLLATE"_qs, u"COLUMN"_qs, u"COMMIT"_qs, u"CONSTRAINT"_qs, u"CONTINUE"_qs,
        u"CREATE"_qs, u"CROSS"_qs, u"CURRENT_TIMESTAMP"_qs, u"CURSOR"_qs, u"DECLARE"_qs,
        u"DEFAULT"_qs, u"DELETE"_qs, u"DESC"_qs, u"DISTINCT"_qs, u"DROP"_qs, u"ELSE"_qs,
        u"END"_qs, u"ESCAPE"_qs, u"EXCEPT"_qs, u"EXEC"_qs, u"EXECUTE"_qs, u"EXISTS"_qs,
        u"FETCH"_qs, u"FOR"_qs, u"FROM"_qs, u"FULL"_qs, u"FUNCTION"_qs, u"GO"_qs, u"GOTO"_qs,
        u"GRANT"_qs, u"GROUP"_qs, u"HAVING"_qs, u"IF"_qs, u"IN"_qs, u"INDEX"_qs, u"INNER"_qs,
        u"INSERT"_qs, u"INTERSECT"_qs, u"INTO"_qs, u"IS"_qs, u"JOIN"_qs, u"LEFT"_qs,
        u"LIKE"_qs, u"LIMIT"_qs, u"MERGE"_qs, u"NOT"_qs, u"NULL"_qs, u"OFFSET"_qs, u"ON"_qs,
        u"OPTION"_qs, u"OR"_qs, u"ORDER"_qs, u"OUTER"_qs, u"OVER"_qs, u"PERCENT"_qs,
        u"PRINT"_qs, u"PROC"_qs, u"PROCEDURE"_qs, u"RAISERROR"_qs, u"RETURN"_qs, u"RIGHT"_qs,
        u"ROLLBACK"_qs, u"SELECT"_qs, u"SET"_qs, u"TABLE"_qs, u"THEN"_qs, u"TOP"_qs,
        u"TRAN"_qs, u"TRANSACTION"_qs, u"TRUNCATE"_qs, u"UNION"_qs, u"UPDATE"_qs, u"USE"_qs,
        u"VALUES"_qs, u"WHEN"_qs, u"WHERE"_qs, u"WHILE"_qs, u"WITH"_qs,
    };
    return words;
}

const QSet<QString> &tableHints()
{
    // These are the only hints accepted. hints() fails on any other word, and tableRef uses the
    // set to tell the older "t (NOLOCK)" form from a table-valued function call.
    static const QSet<QString> hints = {
        u"NOLOCK"_qs, u"READUNCOMMITTED"_qs, u"READCOMMITTED"_qs, u"REPEATABLEREAD"_qs,
        u"SERIALIZABLE"_qs, u"HOLDLOCK"_qs, u"ROWLOCK"_qs, u"PAGLOCK"_qs, u"TABLOCK"_qs,
        u"TABLOCKX"_qs, u"UPDLOCK"_qs, u"XLOCK"_qs, u"READPAST"_qs, u"NOWAIT"_qs,
        u"READCOMMITTEDLOCK"_qs,
    };
    return hints;
}

// Single use: it owns the token vector and an index into it.
class Parser {
public:
    // Tokenizing first means lexer errors are thrown before any parsing starts.
    explicit Parser(const QString &text) : t(tokenize(text)) {}

    // Any run of semicolons between statements is skipped, and none is required. "SELECT 1 SELECT
    // 2" gives two statements, because each statement parser stops at the first token it cannot
    // use.
    std::vector<StatementPtr> batch()
    {
        std::vector<StatementPtr> out;
        while (true) {
            while (isOp(";"))
                ++i;
            if (peek().type == TokenType::End)
                return out;
            out.push_back(statement());
        }
    }

private:
    // Never empty and always ending with the End token.
    std::vector<Token> t;
    // Index of the current token.
    size_t i = 0;

    // ---- token helpers -------------------------------------------------------------------

    const Token &peek(size_t k = 0) const
    {
        const size_t j = i + k;
        // Lookahead past the end returns the End token.
        return j < t.size() ? t[j] : t.back();
    }
    // Returns the current token and advances, but never beyond the last (End) token.
    const Token &next() { return t[i < t.size() - 1 ? i++ : i]; }

    bool isKw(const char *kw, size_t k = 0) const
    {
        const Token &x = peek(k);
        // Keywords match only Word tokens, by their upper-case form, so "select" matches and
        // [select] does not.
        return x.type == TokenType::Word && x.upper == QLatin1String(kw);
    }
    bool acceptKw(const char *kw)
    {
        if (!isKw(kw))
            return false;
        ++i;
        return true;
    }
    void expectKw(const char *kw)
    {
        if (!acceptKw(kw))
            unexpected(QStringLiteral("%1 expected").arg(QLatin1String(kw)));
    }
    bool isOp(const char *op, size_t k = 0) const
    {
        const Token &x = peek(k);
        // Operators match by exact text, so "<>" does not satisfy a test for "<".
        return x.type == TokenType::Op && x.text == QLatin1String(op);
    }
    bool acceptOp(const char *op)
    {
        if (!isOp(op))
            return false;
        ++i;
        return true;
    }
    void expectOp(const char *op)
    {
        if (!acceptOp(op))
            unexpected(QStringLiteral("'%1' expected").arg(QLatin1String(op)));
    }

    // Renders a token for messages, putting back the quotes or brackets the lexer removed.
    static QString describe(const Token &x)
    {
        switch (x.type) {
        case TokenType::End: return QStringLiteral("end of text");
        case TokenType::QuotedName: return u'[' + x.text + u']';
        case TokenType::String: return u'\'' + x.text + u'\'';
        case TokenType::NString: return QStringLiteral("N'") + x.text + u'\'';
        case TokenType::Param: return u':' + x.text;
        default: return u'\'' + x.text + u'\'';
        }
    }

    [[noreturn]] static void fail(const SourcePos &p, const QString &what)
    {
        throw Error((what + QStringLiteral(" at ") + p.text()).toStdString());
    }

    // Before the generic "incorrect syntax near X (hint)" message, a few words from other dialects
    // get a direct explanation: "SELECT * FROM t LIMIT 5" stops at LIMIT with the TOP hint.
    [[noreturn]] void unexpected(const QString &hint = {}) const
    {
        const Token &x = peek();
        if (x.type == TokenType::Word) {
            if (x.upper == u"LIMIT")
                fail(x.pos, QStringLiteral("LIMIT is not Transact-SQL (use TOP n)"));
            if (x.upper == u"OFFSET" || x.upper == u"FETCH")
                fail(x.pos, QStringLiteral("%1 paging is not supported").arg(x.upper));
        }
        QString msg = QStringLiteral("incorrect syntax near %1").arg(describe(x));
        if (!hint.isEmpty())
            msg += QStringLiteral(" (") + hint + u')';
        fail(x.pos, msg);
    }

    bool isName(size_t k = 0) const
    {
        const Token &x = peek(k);
        // A bracketed name always qualifies and a word only when not reserved, so [order] can name
        // a column where ORDER cannot.
        return x.type == TokenType::QuotedName
            || (x.type == TokenType::Word && !reservedWords().contains(x.upper));
    }

    QString name()
    {
        if (!isName())
            unexpected(QStringLiteral("name expected"));
        // Returns the text as written, with case kept and brackets removed.
        return next().text;
    }

    // Multi-part name; `DB..X` gives an empty middle part.
    QStringList multipartName()
    {
        // "a.b.*" returns [a, b] with the index on the '*' and the dot before it already consumed;
        // the caller decides whether a star is allowed there.
        QStringList parts{name()};
        while (isOp(".")) {
            ++i;
            if (isOp(".")) {
                parts << QString();
                continue;
            }
            if (isOp("*"))
                break; // q.* handled by the caller
            parts << name();
        }
        return parts;
    }

    // ---- statements ----------------------------------------------------------------------

    StatementPtr statement()
    {
        // The kw reference points into the token vector, which does not change while parsing.
        const Token &x = peek();
        if (x.type != TokenType::Word)
            unexpected(QStringLiteral("a statement must start here"));
        const QString &kw = x.upper;
        if (kw == u"SELECT")
            return selectStatement();
        if (kw == u"INSERT")
            return insertStatement();
        if (kw == u"UPDATE")
            return updateStatement();
        if (kw == u"DELETE")
            return deleteStatement();
        if (kw == u"DECLARE")
            return declareStatement();
        if (kw == u"SET")
            return setStatement();
        if (kw == u"EXEC" || kw == u"EXECUTE")
            return execStatement();
        // Known but unsupported statements get a named message instead of the generic syntax
        // error.
        if (kw == u"WITH")
            fail(x.pos, QStringLiteral("common table expressions (WITH) are not supported"));
        static const QSet<QString> known = {
            u"IF"_qs, u"WHILE"_qs, u"BEGIN"_qs, u"END"_qs, u"COMMIT"_qs, u"ROLLBACK"_qs,
            u"CREATE"_qs, u"ALTER"_qs, u"DROP"_qs, u"TRUNCATE"_qs, u"MERGE"_qs, u"PRINT"_qs,
            u"RAISERROR"_qs, u"RETURN"_qs, u"GOTO"_qs, u"USE"_qs, u"GO"_qs, u"GRANT"_qs,
        };
        if (known.contains(kw))
            fail(x.pos, QStringLiteral("statement %1 is not supported").arg(kw));
        unexpected(QStringLiteral("a statement must start here"));
    }

    StatementPtr selectStatement()
    {
        // Only top-level SELECT statements may assign variables; every nested or later SELECT
        // passes false.
        auto st = std::make_unique<Statement>(Statement::Kind::Select, peek().pos);
        st->select = select(true);
        return st;
    }

    StatementPtr insertStatement()
    {
        // INTO is optional and the target takes no alias. The source is one or more VALUES rows, a
        // SELECT, or DEFAULT VALUES.
        auto st = std::make_unique<Statement>(Statement::Kind::Insert, peek().pos);
        expectKw("INSERT");
        acceptKw("INTO");
        st->target = tableName(false);
        if (isOp("(")) {
            ++i;
            do {
                st->columns << name();
            } while (acceptOp(","));
            expectOp(")");
        }
        if (acceptKw("VALUES")) {
            do {
                expectOp("(");
                std::vector<ExprPtr> row;
                do {
                    if (isKw("DEFAULT"))
                        fail(peek().pos, QStringLiteral("DEFAULT in VALUES is not supported"));
                    row.push_back(expr());
                } while (acceptOp(","));
                expectOp(")");
                st->values.push_back(std::move(row));
            } while (acceptOp(","));
        } else if (isKw("SELECT")) {
            st->select = select(false);
        } else if (isKw("DEFAULT") && isKw("VALUES", 1)) {
            i += 2;
            st->defaultValues = true;
        } else if (isKw("EXEC") || isKw("EXECUTE")) {
            fail(peek().pos, QStringLiteral("INSERT ... EXEC is not supported"));
        } else {
            unexpected(QStringLiteral("VALUES or SELECT expected"));
        }
        return st;
    }

    StatementPtr updateStatement()
    {
        // Each SET target is a possibly qualified column, and a variable target is refused. FROM
        // and WHERE are optional.
        auto st = std::make_unique<Statement>(Statement::Kind::Update, peek().pos);
        expectKw("UPDATE");
        if (isKw("TOP"))
            fail(peek().pos, QStringLiteral("UPDATE TOP is not supported"));
        st->target = tableName(false);
        hints();
        expectKw("SET");
        do {
            Assignment a;
            if (peek().type == TokenType::Variable)
                fail(peek().pos, QStringLiteral("assigning variables in UPDATE is not supported"));
            a.column = multipartName();
            expectOp("=");
            a.value = expr();
            st->sets.push_back(std::move(a));
        } while (acceptOp(","));
        if (acceptKw("FROM"))
            st->from = fromClause();
        if (acceptKw("WHERE"))
            st->where = expr();
        return st;
    }

    StatementPtr deleteStatement()
    {
        auto st = std::make_unique<Statement>(Statement::Kind::Delete, peek().pos);
        expectKw("DELETE");
        if (isKw("TOP"))
            fail(peek().pos, QStringLiteral("DELETE TOP is not supported"));
        // Both "DELETE FROM t" and "DELETE t" are accepted; a second FROM then adds joins, as in
        // "DELETE t FROM t JOIN u ON ...".
        acceptKw("FROM");
        st->target = tableName(false);
        hints();
        if (acceptKw("FROM"))
            st->from = fromClause();
        if (acceptKw("WHERE"))
            st->where = expr();
        return st;
    }

    // Reads a type name, which may be bracketed, in lower case. "decimal(10,2)" gives length and
    // precision 10 and scale 2, "varchar(max)" gives length -2, and "double precision" becomes
    // float.
    TypeSpec typeSpec()
    {
        const Token &x = peek();
        if (x.type != TokenType::Word && x.type != TokenType::QuotedName)
            unexpected(QStringLiteral("type expected"));
        TypeSpec ts;
        ts.name = next().text.toLower();
        if (ts.name == u"double" && isKw("PRECISION")) {
            ++i;
            ts.name = QStringLiteral("float");
        }
        if (acceptOp("(")) {
            if (acceptKw("MAX")) {
                ts.length = -2;
            } else {
                const Token &n = next();
                if (n.type != TokenType::Integer)
                    fail(n.pos, QStringLiteral("type length expected"));
                // One number fills both length and precision.
                ts.length = n.text.toInt();
                ts.precision = ts.length;
                if (acceptOp(",")) {
                    const Token &sc = next();
                    if (sc.type != TokenType::Integer)
                        fail(sc.pos, QStringLiteral("type scale expected"));
                    ts.scale = sc.text.toInt();
                }
            }
            expectOp(")");
        }
        return ts;
    }

    StatementPtr declareStatement()
    {
        auto st = std::make_unique<Statement>(Statement::Kind::Declare, peek().pos);
        expectKw("DECLARE");
        // Several variables can be declared at once, each as @name [AS] type [= value].
        do {
            VarDecl d;
            d.pos = peek().pos;
            if (peek().type != TokenType::Variable)
                unexpected(QStringLiteral("variable expected"));
            d.name = next().text;
            acceptKw("AS");
            if (isKw("TABLE") || isKw("CURSOR"))
                fail(peek().pos, QStringLiteral("%1 variables are not supported").arg(peek().upper));
            d.type = typeSpec();
            if (acceptOp("="))
                d.init = expr();
            st->decls.push_back(std::move(d));
        } while (acceptOp(","));
        return st;
    }

    StatementPtr setStatement()
    {
        // Taken before SET so the SetVar or NoOp statement starts at the keyword.
        const SourcePos pos = peek().pos;
        expectKw("SET");
        // "SET @v = expr" becomes a SetVar statement holding one declaration that has a value but
        // no type.
        if (peek().type == TokenType::Variable) {
            auto st = std::make_unique<Statement>(Statement::Kind::SetVar, pos);
            VarDecl d;
            d.pos = peek().pos;
            d.name = next().text;
            expectOp("=");
            d.init = expr();
            st->decls.push_back(std::move(d));
            return st;
        }
        // SET NOCOUNT ON or OFF produces a NoOp statement; any other SET option fails.
        if (isKw("NOCOUNT") && (isKw("ON", 1) || isKw("OFF", 1))) {
            i += 2;
            return std::make_unique<Statement>(Statement::Kind::NoOp, pos);
        }
        fail(peek().pos, QStringLiteral("SET option %1 is not supported").arg(describe(peek())));
    }

    StatementPtr execStatement()
    {
        auto st = std::make_unique<Statement>(Statement::Kind::Exec, peek().pos);
        // Both spellings were already checked by statement before this call.
        ++i; // EXEC / EXECUTE
        if (isOp("("))
            fail(peek().pos, QStringLiteral("EXEC of a text (dynamic SQL) is not supported"));
        if (peek().type == TokenType::Variable)
            fail(peek().pos, QStringLiteral("EXEC with a return value or a variable procedure name is not supported"));
        st->procName = multipartName();
        // A procedure with no arguments ends at its name.
        if (!startsExecArg())
            return st;
        // Arguments are positional literals, parameters or variables; named, DEFAULT and OUTPUT
        // arguments are all refused.
        do {
            if (peek().type == TokenType::Variable && isOp("=", 1))
                fail(peek().pos, QStringLiteral("named procedure arguments are not supported"));
            if (isKw("DEFAULT"))
                fail(peek().pos, QStringLiteral("DEFAULT procedure arguments are not supported"));
            st->args.push_back(execArg());
            if (isKw("OUTPUT") || isKw("OUT"))
                fail(peek().pos, QStringLiteral("OUTPUT procedure arguments are not supported"));
        } while (acceptOp(","));
        return st;
    }

    // Decides whether an argument list follows the procedure name. A reserved word ends the EXEC
    // so the next statement may start there, while any other word is refused as an argument.
    // DEFAULT reports true only so that execStatement can refuse it with its own message.
    bool startsExecArg() const
    {
        const Token &x = peek();
        switch (x.type) {
        case TokenType::String: case TokenType::NString: case TokenType::Integer:
        case TokenType::Decimal: case TokenType::Float: case TokenType::Param:
        case TokenType::Variable: case TokenType::GlobalVar:
            return true;
        case TokenType::Op:
            // A sign is accepted only in front of a number, which execArg checks.
            return x.text == u"-" || x.text == u"+";
        case TokenType::Word:
            if (x.upper == u"NULL" || x.upper == u"DEFAULT")
                return true;
            if (!reservedWords().contains(x.upper))
                fail(x.pos, QStringLiteral("procedure argument %1 must be a literal, a parameter or a variable")
                                .arg(describe(x)));
            return false;
        default:
            return false;
        }
    }

    // A leading '-' wraps the number in a Unary node and a leading '+' is dropped: "-5" gives
    // Unary(-, 5) and "+5" gives 5.
    ExprPtr execArg()
    {
        const Token &x = peek();
        if (x.type == TokenType::Op) {
            const SourcePos pos = x.pos;
            const QString sign = next().text;
            const Token &n = peek();
            if (n.type != TokenType::Integer && n.type != TokenType::Decimal && n.type != TokenType::Float)
                unexpected(QStringLiteral("number expected"));
            auto e = primary();
            if (sign == u"-") {
                auto u = std::make_unique<Expr>(Expr::Kind::Unary, pos);
                u->text = sign;
                u->args.push_back(std::move(e));
                return u;
            }
            return e;
        }
        return primary();
    }

    // ---- SELECT --------------------------------------------------------------------------

    SelectPtr select(bool allowAssign)
    {
        // "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1" gives two cores, setOps ["UNION
        // ALL"] joining them, and one ORDER BY item for the whole result. Only the first core may
        // assign variables.
        auto s = std::make_unique<Select>();
        s->pos = peek().pos;
        s->cores.push_back(selectCore(allowAssign));
        while (true) {
            QString op;
            if (isKw("UNION")) {
                ++i;
                op = acceptKw("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
            } else if (isKw("EXCEPT") || isKw("INTERSECT")) {
                op = next().upper;
            } else {
                break;
            }
            if (isOp("("))
                fail(peek().pos, QStringLiteral("parenthesised UNION members are not supported"));
            s->setOps.push_back(op);
            s->cores.push_back(selectCore(false));
        }
        if (isKw("ORDER") && isKw("BY", 1)) {
            i += 2;
            do {
                OrderItem o;
                o.expr = expr();
                if (acceptKw("DESC"))
                    o.desc = true;
                else
                    acceptKw("ASC");
                s->orderBy.push_back(std::move(o));
            } while (acceptOp(","));
        }
        // Left to unexpected so LIMIT and OFFSET get their own explanation; FOR and OPTION get the
        // generic one.
        if (isKw("LIMIT") || isKw("OFFSET") || isKw("FOR") || isKw("OPTION"))
            unexpected();
        return s;
    }

    SelectCore selectCore(bool allowAssign)
    {
        // ORDER BY is not read here; select reads it after any set operators.
        SelectCore c;
        c.pos = peek().pos;
        expectKw("SELECT");
        if (acceptKw("DISTINCT"))
            c.distinct = true;
        else
            acceptKw("ALL");
        if (isKw("TOP")) {
            const SourcePos pos = next().pos;
            // TOP (expr) takes any expression; without parentheses only an integer, a parameter or
            // a variable is allowed, as in "TOP 10", "TOP @n" or "TOP :n", and "TOP 1.5" fails.
            if (acceptOp("(")) {
                c.top = expr();
                expectOp(")");
            } else {
                const Token &n = peek();
                if (n.type != TokenType::Integer && n.type != TokenType::Param && n.type != TokenType::Variable)
                    fail(pos, QStringLiteral("TOP needs a number"));
                c.top = primary();
            }
            if (isKw("PERCENT"))
                fail(peek().pos, QStringLiteral("TOP ... PERCENT is not supported"));
            if (isKw("WITH") && isKw("TIES", 1))
                fail(peek().pos, QStringLiteral("TOP ... WITH TIES is not supported"));
        }
        // Assignments are all or nothing: "SELECT @a = x, @b = y" is accepted, while "SELECT @a =
        // x, y" fails.
        int assigns = 0;
        do {
            SelectItem item = selectItem();
            if (!item.assignVar.isEmpty())
                ++assigns;
            c.items.push_back(std::move(item));
        } while (acceptOp(","));
        if (assigns) {
            if (!allowAssign)
                fail(c.pos, QStringLiteral("variable assignment is not allowed in this SELECT"));
            if (assigns != int(c.items.size()))
                fail(c.pos, QStringLiteral("a SELECT that assigns variables cannot also return data"));
        }
        if (isKw("INTO"))
            fail(peek().pos, QStringLiteral("SELECT ... INTO is not supported"));
        if (acceptKw("FROM"))
            c.from = fromClause();
        if (acceptKw("WHERE"))
            c.where = expr();
        if (isKw("GROUP") && isKw("BY", 1)) {
            i += 2;
            do {
                c.groupBy.push_back(expr());
            } while (acceptOp(","));
        }
        if (acceptKw("HAVING"))
            c.having = expr();
        return c;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        const Token &x = peek();
        // The alternatives are tried in order: a lone '*', "@v = expr", "alias = expr", "q.*", and
        // last an expression with an optional alias.
        if (isOp("*")) {
            item.expr = std::make_unique<Expr>(Expr::Kind::Star, next().pos);
            return item;
        }
        if (x.type == TokenType::Variable && isOp("=", 1)) {
            item.assignVar = next().text;
            ++i;
            item.expr = expr();
            return item;
        }
        // Transact-SQL's "alias = expression" form: "SELECT total = a + b" gives alias total. A
        // plain "col = 1" item is read this way too, not as a comparison.
        if ((x.type == TokenType::QuotedName || x.type == TokenType::String
             || (x.type == TokenType::Word && !reservedWords().contains(x.upper)))
            && isOp("=", 1)) {
            item.alias = next().text;
            ++i;
            item.expr = expr();
            return item;
        }
        // q.* : name ('.' ['.'] name)* '.' '*'
        if (isName()) {
            // Looks ahead without consuming, stepping over name-dot pairs and a second dot. For
            // "db..t.*", k moves 0, 2, 3, 5 and finds the '*' at 5.
            size_t k = 0;
            while (isName(k) && isOp(".", k + 1)) {
                k += 2;
                if (isOp(".", k))
                    ++k;
            }
            // k > 0 keeps a plain name that is not followed by a dot out of this branch.
            if (k > 0 && isOp("*", k)) {
                const SourcePos pos = peek().pos;
                QStringList q = multipartName();
                expectOp("*");
                auto e = std::make_unique<Expr>(Expr::Kind::Star, pos);
                e->parts = q;
                item.expr = std::move(e);
                return item;
            }
        }
        item.expr = expr();
        if (acceptKw("AS")) {
            const Token &a = peek();
            if (a.type == TokenType::String)
                item.alias = next().text;
            else
                item.alias = name();
        } else if (isName() || peek().type == TokenType::String) {
            if (isKw("LIMIT"))
                unexpected();
            item.alias = next().text;
        }
        return item;
    }

    // Accepts "WITH (hint, ...)" or the older "(hint, ...)" after a table. The older form is
    // recognised only when its first word is a known hint, so other parentheses are left
    // untouched. Without hints nothing is consumed.
    void hints()
    {
        // WITH (NOLOCK, ...) or the older (NOLOCK) form.
        const bool with = isKw("WITH") && isOp("(", 1);
        const bool legacy = isOp("(") && peek(1).type == TokenType::Word
            && tableHints().contains(peek(1).upper);
        if (!with && !legacy)
            return;
        if (with)
            ++i;
        expectOp("(");
        do {
            const Token &h = peek();
            // Every listed hint must be in tableHints, otherwise the statement fails.
            if (h.type != TokenType::Word || !tableHints().contains(h.upper))
                fail(h.pos, QStringLiteral("table hint %1 is not supported").arg(describe(h)));
            ++i;
        } while (acceptOp(","));
        expectOp(")");
    }

    TableRef tableName(bool allowAlias)
    {
        TableRef r;
        r.pos = peek().pos;
        // At most three parts, padded at the front to exactly three: "t" gives ["", "", "t"] and
        // "dbo.t" gives ["", "dbo", "t"].
        QStringList parts = multipartName();
        if (parts.size() > 3)
            fail(r.pos, QStringLiteral("four-part (linked server) names are not supported"));
        while (parts.size() < 3)
            parts.prepend(QString());
        r.name = parts;
        // Aliases are read only in FROM and JOIN, never for INSERT, UPDATE or DELETE targets.
        if (allowAlias) {
            if (acceptKw("AS"))
                r.alias = name();
            else if (isName())
                r.alias = next().text;
            else if (isKw("LIMIT"))
                unexpected();
        }
        return r;
    }

    TableRef tableRef()
    {
        // A parenthesis must open a derived table "(SELECT ...) [AS] x", whose alias is required;
        // any other parenthesis fails.
        if (isOp("(")) {
            TableRef r;
            r.pos = peek().pos;
            ++i;
            if (!isKw("SELECT"))
                fail(r.pos, QStringLiteral("parenthesised joins are not supported"));
            r.derived = select(false);
            expectOp(")");
            acceptKw("AS");
            if (!isName())
                fail(peek().pos, QStringLiteral("a derived table needs an alias"));
            r.alias = next().text;
            return r;
        }
        TableRef r = tableName(true);
        // Parentheses after a table name are allowed only as the older hint form.
        if (isOp("(") && !(peek(1).type == TokenType::Word && tableHints().contains(peek(1).upper)))
            fail(r.pos, QStringLiteral("table-valued functions are not supported"));
        hints();
        return r;
    }

    // Returns the first table and then one entry per join, in text order. "a, b JOIN c ON x = y"
    // gives three entries, the second of type Comma and the third Inner. The first entry carries
    // only its table.
    std::vector<Join> fromClause()
    {
        std::vector<Join> out;
        Join first;
        first.table = tableRef();
        out.push_back(std::move(first));
        while (true) {
            Join j;
            if (acceptOp(",")) {
                j.type = Join::Type::Comma;
            } else if (isKw("JOIN") || (isKw("INNER") && isKw("JOIN", 1))) {
                acceptKw("INNER");
                ++i;
                j.type = Join::Type::Inner;
            } else if (isKw("LEFT") || isKw("RIGHT") || isKw("FULL")) {
                const QString kw = next().upper;
                acceptKw("OUTER");
                expectKw("JOIN");
                j.type = kw == u"LEFT" ? Join::Type::Left
                                       : (kw == u"RIGHT" ? Join::Type::Right : Join::Type::Full);
            } else if (isKw("CROSS")) {
                ++i;
                if (isKw("APPLY"))
                    fail(peek().pos, QStringLiteral("CROSS APPLY is not supported"));
                expectKw("JOIN");
                j.type = Join::Type::Cross;
            } else if (isKw("OUTER") && isKw("APPLY", 1)) {
                fail(peek().pos, QStringLiteral("OUTER APPLY is not supported"));
            } else {
                break;
            }
            j.table = tableRef();
            // Comma and CROSS joins take no ON; all other joins require one.
            if (j.type != Join::Type::Comma && j.type != Join::Type::Cross) {
                expectKw("ON");
                j.on = expr();
            }
            out.push_back(std::move(j));
        }
        return out;
    }

    // ---- expressions ---------------------------------------------------------------------

    ExprPtr expr() { return orExpr(); }

    // Builds a node with one argument, as for NOT, or with two when b is given.
    static ExprPtr make(Expr::Kind k, SourcePos p, ExprPtr a, ExprPtr b = {})
    {
        auto e = std::make_unique<Expr>(k, p);
        e->args.push_back(std::move(a));
        if (b)
            e->args.push_back(std::move(b));
        return e;
    }

    // Precedence from loosest to tightest is OR, AND, NOT, one predicate, then + - & | ^, then * /
    // %, then prefix operators. OR and AND group to the left: "a OR b OR c" gives Or(Or(a, b), c).
    ExprPtr orExpr()
    {
        ExprPtr left = andExpr();
        while (isKw("OR")) {
            const SourcePos p = next().pos;
            left = make(Expr::Kind::Or, p, std::move(left), andExpr());
        }
        return left;
    }

    ExprPtr andExpr()
    {
        ExprPtr left = notExpr();
        while (isKw("AND")) {
            const SourcePos p = next().pos;
            left = make(Expr::Kind::And, p, std::move(left), notExpr());
        }
        return left;
    }

    ExprPtr notExpr()
    {
        // Recursive, so "NOT NOT x" nests two Not nodes.
        if (isKw("NOT")) {
            const SourcePos p = next().pos;
            return make(Expr::Kind::Not, p, notExpr());
        }
        return predicate();
    }

    // Reads EXISTS (subquery), or an additive expression followed by at most one comparison,
    // BETWEEN, IN, LIKE or IS NULL.
    ExprPtr predicate()
    {
        if (isKw("EXISTS")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Exists, next().pos);
            expectOp("(");
            e->select = select(false);
            expectOp(")");
            return e;
        }
        ExprPtr left = additive();
        const Token &x = peek();
        if (x.type == TokenType::Op) {
            static const QSet<QString> cmp = {u"="_qs, u"<>"_qs, u"!="_qs, u"<"_qs, u">"_qs,
                                              u"<="_qs, u">="_qs, u"!<"_qs, u"!>"_qs};
            if (cmp.contains(x.text)) {
                auto e = std::make_unique<Expr>(Expr::Kind::Compare, x.pos);
                e->text = next().text;
                if (isKw("ALL") || isKw("ANY") || isKw("SOME"))
                    fail(peek().pos, QStringLiteral("%1 (subquery) comparisons are not supported").arg(peek().upper));
                e->args.push_back(std::move(left));
                e->args.push_back(additive());
                return e;
            }
            // Any other operator, such as ',' or ')', ends the predicate and is left for the
            // caller.
            return left;
        }
        bool negated = false;
        // NOT is taken here only before BETWEEN, IN or LIKE: "a NOT IN (1, 2)" gives a negated
        // InList with args [a, 1, 2].
        if (isKw("NOT") && (isKw("BETWEEN", 1) || isKw("IN", 1) || isKw("LIKE", 1))) {
            ++i;
            negated = true;
        }
        if (isKw("BETWEEN")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Between, next().pos);
            e->negated = negated;
            e->args.push_back(std::move(left));
            // Bounds are additive expressions so the AND between them is not read as a logical
            // AND: "x BETWEEN 1 AND 5 AND y = 2" gives And(Between(x, 1, 5), y = 2).
            e->args.push_back(additive());
            expectKw("AND");
            e->args.push_back(additive());
            return e;
        }
        if (isKw("IN")) {
            const SourcePos p = next().pos;
            expectOp("(");
            // A SELECT right after the parenthesis makes an IN subquery; otherwise it is a list
            // whose first arg is the tested value.
            if (isKw("SELECT")) {
                auto e = std::make_unique<Expr>(Expr::Kind::InSelect, p);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->select = select(false);
                expectOp(")");
                return e;
            }
            auto e = std::make_unique<Expr>(Expr::Kind::InList, p);
            e->negated = negated;
            e->args.push_back(std::move(left));
            do {
                e->args.push_back(expr());
            } while (acceptOp(","));
            expectOp(")");
            return e;
        }
        if (isKw("LIKE")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Like, next().pos);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            // An ESCAPE expression becomes the third argument.
            if (acceptKw("ESCAPE"))
                e->args.push_back(additive());
            return e;
        }
        if (isKw("IS")) {
            auto e = std::make_unique<Expr>(Expr::Kind::IsNull, next().pos);
            // Only IS NULL and IS NOT NULL are read.
            e->negated = acceptKw("NOT");
            expectKw("NULL");
            e->args.push_back(std::move(left));
            return e;
        }
        return left;
    }

    ExprPtr additive()
    {
        ExprPtr left = multiplicative();
        // These five operators share one level and group to the left: "a - b + c" gives (a - b) +
        // c.
        while (isOp("+") || isOp("-") || isOp("&") || isOp("|") || isOp("^")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Binary, peek().pos);
            e->text = next().text;
            e->args.push_back(std::move(left));
            e->args.push_back(multiplicative());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr multiplicative()
    {
        ExprPtr left = unary();
        // Binds tighter than the additive level: "a + b * c" gives a + (b * c).
        while (isOp("*") || isOp("/") || isOp("%")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Binary, peek().pos);
            e->text = next().text;
            e->args.push_back(std::move(left));
            e->args.push_back(unary());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr unary()
    {
        // Prefix operators recurse, so "- -x" gives two Unary nodes.
        if (isOp("-") || isOp("+") || isOp("~")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Unary, peek().pos);
            e->text = next().text;
            e->args.push_back(unary());
            return e;
        }
        ExprPtr e = primary();
        // COLLATE attaches to the primary and may repeat, and the collation name must be a plain
        // word. "-x COLLATE c" gives Unary(-, Collate(x)).
        while (isKw("COLLATE")) {
            auto c = std::make_unique<Expr>(Expr::Kind::Collate, next().pos);
            const Token &n = peek();
            if (n.type != TokenType::Word)
                unexpected(QStringLiteral("collation name expected"));
            c->text = next().text;
            c->args.push_back(std::move(e));
            e = std::move(c);
        }
        return e;
    }

    ExprPtr primary()
    {
        const Token &x = peek();
        switch (x.type) {
        case TokenType::Integer:
        case TokenType::Decimal:
        case TokenType::Float: {
            auto e = std::make_unique<Expr>(x.type == TokenType::Integer
                                                ? Expr::Kind::Integer
                                                : (x.type == TokenType::Decimal ? Expr::Kind::Decimal
                                                                                : Expr::Kind::Float),
                                            x.pos);
            e->text = next().text;
            return e;
        }
        case TokenType::String:
        // N'...' and '...' both become String nodes; the N prefix is not kept.
        case TokenType::NString: {
            auto e = std::make_unique<Expr>(Expr::Kind::String, x.pos);
            e->text = next().text;
            return e;
        }
        case TokenType::Param: {
            auto e = std::make_unique<Expr>(Expr::Kind::Param, x.pos);
            e->text = next().text;
            return e;
        }
        case TokenType::Variable: {
            auto e = std::make_unique<Expr>(Expr::Kind::Variable, x.pos);
            e->text = next().text;
            return e;
        }
        case TokenType::GlobalVar: {
            // Only @@IDENTITY and @@ROWCOUNT are supported; other global variables fail.
            if (x.upper == u"@@IDENTITY")
                return std::make_unique<Expr>(Expr::Kind::Identity, next().pos);
            if (x.upper == u"@@ROWCOUNT")
                return std::make_unique<Expr>(Expr::Kind::RowCount, next().pos);
            fail(x.pos, QStringLiteral("%1 is not supported").arg(x.text));
        }
        case TokenType::Op:
            // Plain parentheses only group and add no node; a SELECT inside them makes a scalar
            // subquery.
            if (x.text == u"(") {
                const SourcePos p = next().pos;
                if (isKw("SELECT")) {
                    auto e = std::make_unique<Expr>(Expr::Kind::Subquery, p);
                    e->select = select(false);
                    expectOp(")");
                    return e;
                }
                ExprPtr e = expr();
                expectOp(")");
                return e;
            }
            unexpected();
        case TokenType::QuotedName:
            return nameExpr();
        case TokenType::Word:
            break;
        case TokenType::End:
            unexpected(QStringLiteral("expression expected"));
        }

        // Keywords and names with special forms come first; anything else is a column or function
        // name.
        const QString &kw = x.upper;
        if (kw == u"NULL")
            return std::make_unique<Expr>(Expr::Kind::Null, next().pos);
        if (kw == u"CURRENT_TIMESTAMP")
            return std::make_unique<Expr>(Expr::Kind::Now, next().pos);
        if (kw == u"CASE")
            return caseExpr();
        // CAST(expr AS type) and CONVERT(type, expr [, style]) both become a Convert node, with
        // the type in e->type, the value in args[0] and any style in args[1]. Without a following
        // '(', a word like CAST is read as an ordinary name.
        if (kw == u"CAST" && isOp("(", 1)) {
            auto e = std::make_unique<Expr>(Expr::Kind::Convert, next().pos);
            ++i;
            e->args.push_back(expr());
            expectKw("AS");
            e->type = typeSpec();
            expectOp(")");
            return e;
        }
        if (kw == u"CONVERT" && isOp("(", 1)) {
            auto e = std::make_unique<Expr>(Expr::Kind::Convert, next().pos);
            ++i;
            e->type = typeSpec();
            expectOp(",");
            e->args.push_back(expr());
            if (acceptOp(","))
                e->args.push_back(expr());
            expectOp(")");
            return e;
        }
        // LEFT and RIGHT are reserved for joins, so only this path lets them be called as
        // functions. text holds the upper-case name and parts the spelling as written.
        if ((kw == u"LEFT" || kw == u"RIGHT") && isOp("(", 1)) {
            auto e = std::make_unique<Expr>(Expr::Kind::Function, x.pos);
            e->parts << next().text;
            e->text = kw;
            functionArgs(*e);
            return e;
        }
        // A reserved word cannot stand as a column name.
        if (reservedWords().contains(kw))
            unexpected();
        return nameExpr();
    }

    ExprPtr nameExpr()
    {
        const SourcePos p = peek().pos;
        QStringList parts = multipartName();
        // "q.*" stops the name at its dot; after a whole name a '*' multiplies.
        const bool afterDot = i > 0 && t[i - 1].type == TokenType::Op && t[i - 1].text == u".";
        if (afterDot && isOp("*"))
            fail(peek().pos, QStringLiteral("q.* is only allowed in the select list"));
        // A '(' after the name makes a function call: "dbo.fn(1)" gives text FN and parts [dbo,
        // fn].
        if (isOp("(")) {
            auto e = std::make_unique<Expr>(Expr::Kind::Function, p);
            e->text = parts.last().toUpper();
            e->parts = parts;
            functionArgs(*e);
            return e;
        }
        // A column reference takes at most four parts.
        if (parts.size() > 4)
            fail(p, QStringLiteral("too many name parts"));
        auto e = std::make_unique<Expr>(Expr::Kind::Column, p);
        e->parts = parts;
        return e;
    }

    // "f()" has no arguments, "COUNT(*)" sets star, and "COUNT(DISTINCT x)" sets distinct with
    // args [x]. A window clause after the call fails.
    void functionArgs(Expr &e)
    {
        expectOp("(");
        if (acceptOp(")"))
            return;
        if (isOp("*") && isOp(")", 1)) {
            i += 2;
            e.star = true;
            return;
        }
        if (acceptKw("DISTINCT"))
            e.distinct = true;
        else
            acceptKw("ALL");
        do {
            e.args.push_back(expr());
        } while (acceptOp(","));
        expectOp(")");
        if (isKw("OVER"))
            fail(peek().pos, QStringLiteral("window functions (OVER) are not supported"));
    }

    // args hold the optional operand, then a condition and a result per WHEN, then the optional
    // ELSE value; hasOperand and hasElse tell how to split them. "CASE x WHEN 1 THEN 'a' ELSE 'b'
    // END" gives args [x, 1, 'a', 'b'] with both flags set.
    ExprPtr caseExpr()
    {
        auto e = std::make_unique<Expr>(Expr::Kind::Case, next().pos);
        if (!isKw("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        // At least one WHEN is required.
        if (!isKw("WHEN"))
            unexpected(QStringLiteral("WHEN expected"));
        while (acceptKw("WHEN")) {
            e->args.push_back(expr());
            expectKw("THEN");
            e->args.push_back(expr());
        }
        if (acceptKw("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKw("END");
        return e;
    }
};

} // namespace

// The Parser lives only for this call and returns the statements in text order.
std::vector<StatementPtr> parseBatch(const QString &text)
{
    return Parser(text).batch();
}

} // namespace tsql
