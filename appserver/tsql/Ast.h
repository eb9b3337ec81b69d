#pragma once
// Syntax tree of the Transact-SQL subset the engine accepts.

#include "Lexer.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace tsql::ast {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

/// A declared type: CAST/CONVERT targets and DECLARE'd variables.
struct TypeSpec {
    QString name;          ///< lower case: int, varchar, datetime, decimal...
    int length = -1;       ///< -1 not given, -2 max
    int precision = -1;
    int scale = -1;
};

struct Expr {
    enum class Kind {
        Null,
        Integer,
        Decimal,
        Float,
        String,      ///< text: the value (N'' and '' alike)
        Param,       ///< text: NAME or [NAME]
        Variable,    ///< text: @name
        Identity,    ///< @@IDENTITY, SCOPE_IDENTITY()
        RowCount,    ///< @@ROWCOUNT
        Now,         ///< CURRENT_TIMESTAMP, GETDATE()
        Column,      ///< parts: [db.][schema.][table.]column
        Star,        ///< parts: qualifier of q.* (empty for *)
        Unary,       ///< text: - + ~ ; args[0]
        Binary,      ///< text: + - * / % & | ^ ; args[0], args[1]
        Compare,     ///< text: = <> != < > <= >= !< !> ; args[0], args[1]
        And,
        Or,
        Not,
        Between,     ///< args: value, low, high; negated
        InList,      ///< args: value, items...; negated
        InSelect,    ///< args[0]; select; negated
        Like,        ///< args: value, pattern[, escape]; negated
        IsNull,      ///< args[0]; negated
        Exists,      ///< select
        Subquery,    ///< select
        Case,        ///< args: [operand,] (when, then)..., [else]; hasOperand, hasElse
        Function,    ///< parts: name parts; text: upper-case last part; args; distinct; star (COUNT(*))
        Convert,     ///< type; args: value[, style]
        Collate,     ///< args[0]; text: collation name
    };

    Kind kind;
    SourcePos pos;
    QString text;
    QStringList parts;
    std::vector<ExprPtr> args;
    SelectPtr select;
    TypeSpec type;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;
    bool hasElse = false;

    Expr(Kind k, SourcePos p) : kind(k), pos(p) {}
};

struct SelectItem {
    ExprPtr expr;
    QString alias;       ///< empty when none
    QString assignVar;   ///< @v of `SELECT @v = expr`
};

struct TableRef {
    SourcePos pos;
    QStringList name;    ///< [db, schema, table] padded with empty parts in front
    SelectPtr derived;   ///< (SELECT ...) alias
    QString alias;
};

struct Join {
    enum class Type { First, Comma, Inner, Left, Right, Full, Cross };
    Type type = Type::First;
    TableRef table;
    ExprPtr on;
};

struct SelectCore {
    SourcePos pos;
    bool distinct = false;
    ExprPtr top;
    std::vector<SelectItem> items;
    std::vector<Join> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    SourcePos pos;
    std::vector<SelectCore> cores;
    std::vector<QString> setOps;   ///< between cores: "UNION", "UNION ALL", "EXCEPT", "INTERSECT"
    std::vector<OrderItem> orderBy;
};

struct Assignment {
    QStringList column;  ///< UPDATE target column (qualifier ignored)
    ExprPtr value;
};

struct VarDecl {
    QString name;        ///< @name
    TypeSpec type;
    ExprPtr init;
    SourcePos pos;
};

struct Statement {
    enum class Kind { Select, Insert, Update, Delete, Declare, SetVar, Exec, NoOp };
    Kind kind;
    SourcePos pos;

    SelectPtr select;                  // Select; Insert ... SELECT
    TableRef target;                   // Insert / Update / Delete
    QStringList columns;               // Insert column list
    std::vector<std::vector<ExprPtr>> values; // Insert VALUES rows
    bool defaultValues = false;
    std::vector<Assignment> sets;      // Update
    std::vector<Join> from;            // Update / Delete ... FROM
    ExprPtr where;
    std::vector<VarDecl> decls;        // Declare; SetVar uses decls[0] (name, init = value)
    QStringList procName;              // Exec
    std::vector<ExprPtr> args;         // Exec

    Statement(Kind k, SourcePos p) : kind(k), pos(p) {}
};
using StatementPtr = std::unique_ptr<Statement>;

} // namespace tsql::ast
