#pragma once
// Recursive-descent parser of a Transact-SQL batch into statements.

#include "Ast.h"

namespace tsql {

/// Parses a batch: statements separated by ';', line breaks or nothing at all (a statement
/// ends where its grammar ends, as on SQL Server).  Throws tsql::Error naming the construct
/// and its line:column.
std::vector<ast::StatementPtr> parseBatch(const QString &text);

} // namespace tsql
