#pragma once
// Tokens of Transact-SQL text as the client writes it.

#include <QString>
#include <vector>

namespace tsql {

struct SourcePos {
    int line = 1;
    int column = 1;
    QString text() const { return QStringLiteral("%1:%2").arg(line).arg(column); }
};

enum class TokenType {
    End,
    Word,        ///< keyword or plain identifier; `upper` holds the upper-case form
    QuotedName,  ///< [name] with the brackets removed
    String,      ///< '...' with doubled apostrophes undone
    NString,     ///< N'...'
    Integer,
    Decimal,     ///< 1.5 (exact numeric in Transact-SQL)
    Float,       ///< 1e5
    Param,       ///< :NAME or :[NAME]; text = NAME or [NAME]
    Variable,    ///< @name; text includes the @
    GlobalVar,   ///< @@name; upper holds the upper-case name with @@
    Op,          ///< punctuation and operators: ( ) , . ; * / % + - = < > <= >= <> != !< !> & | ^ ~
};

struct Token {
    TokenType type = TokenType::End;
    QString text;
    QString upper;
    SourcePos pos;
};

/// Splits the text into tokens.  Throws tsql::Error on text Transact-SQL does not accept
/// (double-quoted or back-quoted text, `||`, `==`, unterminated strings and comments).
std::vector<Token> tokenize(const QString &text);

} // namespace tsql
