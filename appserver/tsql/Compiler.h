#pragma once
// SQLite generator: turns a parsed Transact-SQL batch into a program the executor runs.

#include "Lexer.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace tsql {

/// What fills one `?N` marker of a compiled statement (marker N = index + 1).
struct Bind {
    enum class Kind : quint8 { Param, Variable, RowCount };
    Kind kind;
    QString name;   ///< parameter name as written (NAME or [NAME]) or @variable
    SourcePos pos;
};

/// An EXEC argument: evaluated by the executor, not by SQLite.
struct ExecArg {
    enum class Kind : quint8 { Value, Param, Variable, Identity, RowCount };
    Kind kind = Kind::Value;
    QVariant value;
    QString name;
    SourcePos pos;
};

struct CompiledStatement {
    enum class Kind : quint8 {
        Query,    ///< SELECT returning rows
        Change,   ///< INSERT / UPDATE / DELETE
        Assign,   ///< SET @v = ..., SELECT @v = ..., DECLARE @v = ...: sql selects the values
        Declare,  ///< DECLARE without value: the variables start as NULL
        Exec,     ///< procedure call
        NoOp,
    };
    Kind kind = Kind::NoOp;
    SourcePos pos;
    QString sql;
    std::vector<Bind> binds;
    QStringList vars;           ///< Assign / Declare targets, in column order
    QString proc;               ///< Exec: the name as written, parts joined by '.'
    std::vector<ExecArg> args;  ///< Exec
};

struct Program {
    std::vector<CompiledStatement> statements;
    bool writes = false;        ///< changes data or calls a procedure
};

/// Parses and translates a batch.  Throws tsql::Error.
std::shared_ptr<const Program> compileBatch(const QString &text);

} // namespace tsql
