/*
 * Turns a batch of Transact-SQL text into a vector of tokens that always ends with one End token,
 * throwing Error with a line:column position at the first construct it refuses. The hidden Lexer
 * walks the text once with a cursor. Before each token it skips blanks and comments, records where
 * the token starts, and dispatches on the first character (and the one after) to a reader that
 * consumes it. Every move that may cross a newline goes through advanceOver, which keeps the line
 * number and the start of the current line in step so columns stay right. tokenize is the single
 * entry point.
 */
#include "Lexer.h"

#include "Engine.h"

namespace tsql {

namespace {

// Letters, '_' and '#' may open a word or a variable name; digits may not, so "1abc" goes to
// readNumber instead.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}

// Inside a word, digits, '@' and '$' are also allowed, so "a1@b$" is one Word token.
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$';
}

// Holds only a reference to the text, so the text must outlive the object; tokenize keeps both
// alive for one run.
class Lexer {
public:
    explicit Lexer(const QString &text) : s(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        // Rough guess of one token per four characters: 40 characters reserve 14 slots.
        out.reserve(s.size() / 4 + 4);
        while (true) {
            skipBlanksAndComments();
            Token t;
            // Taken after skipping blanks so the position names the token's first character, which
            // later error messages reuse.
            t.pos = {line, col()};
            // The End token is always the last element; the parser's peek falls back to it, so
            // lookahead past the text never leaves the vector.
            if (i >= s.size()) {
                t.type = TokenType::End;
                out.push_back(std::move(t));
                return out;
            }
            const QChar c = s[i];
            const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
            // Checked before the word branch, otherwise N'abc' would lex as the word N followed by
            // a string; ++i steps over the N so readQuoted starts at the apostrophe.
            if ((c == u'N' || c == u'n') && n == u'\'') {
                ++i;
                t.type = TokenType::NString;
                t.text = readQuoted(u'\'', t.pos, "string");
            } else if (c == u'\'') {
                t.type = TokenType::String;
                t.text = readQuoted(u'\'', t.pos, "string");
            } else if (c == u'[') {
                t.type = TokenType::QuotedName;
                t.text = readBracketed(t.pos);
            } else if (c == u'"') {
                // Rejected here rather than read as a quoted name, with a hint naming the accepted
                // forms.
                fail(t.pos, QStringLiteral("double-quoted text is not accepted: write 'text' for a "
                                           "string and [name] for a name"));
            } else if (c == u'`') {
                fail(t.pos, QStringLiteral("back-quoted names are not Transact-SQL: write [name]"));
            } else if (c.isDigit() || (c == u'.' && n.isDigit())) {
                readNumber(t);
            } else if (isWordStart(c)) {
                const qsizetype start = i;
                while (i < s.size() && isWordPart(s[i]))
                    ++i;
                t.type = TokenType::Word;
                t.text = s.mid(start, i - start);
                t.upper = t.text.toUpper();
            } else if (c == u'@') {
                // Two @ signs make a GlobalVar; the token text keeps the @ or @@, so "@@rowcount"
                // gives text "@@rowcount" and upper "@@ROWCOUNT".
                const bool global = n == u'@';
                const qsizetype start = i;
                i += global ? 2 : 1;
                // Catches "@1", "@ x" and an '@' at the end of the text.
                if (i >= s.size() || !isWordStart(s[i]))
                    fail(t.pos, QStringLiteral("a variable name must follow '@'"));
                while (i < s.size() && isWordPart(s[i]))
                    ++i;
                t.type = global ? TokenType::GlobalVar : TokenType::Variable;
                t.text = s.mid(start, i - start);
                t.upper = t.text.toUpper();
            } else if (c == u':') {
                ++i;
                t.type = TokenType::Param;
                // ":[a b]" yields text "[a b]" with the brackets put back, while ":ab" yields
                // "ab", so the two forms stay distinguishable; p is the bracket's own position for
                // readBracketed's errors.
                if (i < s.size() && s[i] == u'[') {
                    SourcePos p{line, col()};
                    t.text = u'[' + readBracketed(p) + u']';
                } else if (i < s.size() && isWordStart(s[i])) {
                    const qsizetype start = i;
                    while (i < s.size() && isWordPart(s[i]))
                        ++i;
                    t.text = s.mid(start, i - start);
                } else {
                    fail(t.pos, QStringLiteral("a parameter name must follow ':'"));
                }
            } else {
                // Everything else, including characters no rule knows, goes to readOperator, which
                // fails on them.
                readOperator(t);
            }
            out.push_back(std::move(t));
        }
    }

private:
    const QString &s;
    // Index of the next unread character.
    qsizetype i = 0;
    // 1-based number of the line holding i.
    int line = 1;
    // Index of the first character of the current line; col() counts from it.
    qsizetype lineStart = 0;

    // For i = 7 and lineStart = 5 the column is 3.
    int col() const { return int(i - lineStart) + 1; }

    [[noreturn]] static void fail(const SourcePos &p, const QString &what)
    {
        throw Error((what + QStringLiteral(" at ") + p.text()).toStdString());
    }

    // Only '\n' starts a new line, so "\r\n" counts once and a lone '\r' leaves the line number
    // unchanged.
    void advanceOver(qsizetype to)
    {
        while (i < to) {
            if (s[i] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
            ++i;
        }
    }

    void skipBlanksAndComments()
    {
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) {
                // Moves one character at a time through advanceOver so a newline among the blanks
                // is counted.
                advanceOver(i + 1);
            } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
                // A line comment ends at a carriage return as well: what follows a lone one is
                // read as statement text, so the rights check never takes for a comment what
                // SQL Server (which gets the text as written) may run.
                qsizetype e = i + 2;
                // Stops before the end-of-line character, which the whitespace branch then
                // consumes.
                while (e < s.size() && s[e] != u'\n' && s[e] != u'\r')
                    ++e;
                advanceOver(e);
            } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
                const SourcePos start{line, col()};
                int depth = 0;
                qsizetype j = i;
                while (j < s.size()) {
                    if (s[j] == u'/' && j + 1 < s.size() && s[j + 1] == u'*') {
                        ++depth;
                        j += 2;
                    } else if (s[j] == u'*' && j + 1 < s.size() && s[j + 1] == u'/') {
                        --depth;
                        j += 2;
                        if (depth == 0)
                            break;
                    } else {
                        ++j;
                    }
                }
                if (depth != 0)
                    fail(start, QStringLiteral("unterminated comment"));
                // Goes through advanceOver so newlines inside the comment still advance the line
                // count.
                advanceOver(j);
            } else {
                return;
            }
        }
    }

    // Reads a quoted literal from its opening quote and returns its content with each doubled
    // quote undone: 'it''s' gives it's. Each pass copies the text up to the next quote; if another
    // quote follows at once, one quote is kept and the scan goes on, otherwise the literal ends. p
    // is the token start and what names the literal in the unterminated message.
    QString readQuoted(QChar q, const SourcePos &p, const char *what)
    {
        ++i; // opening quote
        QString out;
        while (true) {
            const qsizetype e = s.indexOf(q, i);
            if (e < 0)
                fail(p, QStringLiteral("unterminated %1").arg(QLatin1String(what)));
            out += QStringView(s).mid(i, e - i);
            // advanceOver rather than a plain assignment to i, so newlines inside a string keep
            // line and column correct.
            advanceOver(e + 1);
            if (i < s.size() && s[i] == q) {
                out += q;
                advanceOver(i + 1);
                continue;
            }
            return out;
        }
    }

    // Same scheme for [name], with "]]" standing for one ']': "[a]]b]" gives a]b.
    QString readBracketed(const SourcePos &p)
    {
        ++i; // [
        QString out;
        while (true) {
            const qsizetype e = s.indexOf(u']', i);
            if (e < 0)
                fail(p, QStringLiteral("unterminated [name]"));
            out += QStringView(s).mid(i, e - i);
            advanceOver(e + 1);
            if (i < s.size() && s[i] == u']') {
                out += u']';
                advanceOver(i + 1);
                continue;
            }
            // Checked after undoing doubles, so "[]" fails while "[]]]" gives "]".
            if (out.isEmpty())
                fail(p, QStringLiteral("empty [] name"));
            return out;
        }
    }

    // Reads digits with at most one dot, which must come before any exponent, and an exponent of e
    // or E, an optional sign and at least one digit. "1.5e-3" is Float, "1.5" Decimal, "12"
    // Integer; "1.2.3" stops at the second dot and leaves ".3" as the next number.
    void readNumber(Token &t)
    {
        const qsizetype start = i;
        bool dot = false, exp = false;
        // Tested before the loop, which would otherwise read "0" and then fail on the x.
        if (s[i] == u'0' && i + 1 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X'))
            fail(t.pos, QStringLiteral("binary literals (0x...) are not supported"));
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isDigit()) {
                ++i;
            } else if (c == u'.' && !dot && !exp) {
                dot = true;
                ++i;
            } else if ((c == u'e' || c == u'E') && !exp) {
                qsizetype j = i + 1;
                if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                // Without a digit after it, the e is not part of the number and is left for the
                // check below.
                if (j >= s.size() || !s[j].isDigit())
                    break;
                exp = true;
                i = j;
            } else {
                break;
            }
        }
        // A number running straight into a word start is refused, quoting one character past the
        // number: "12abc" reports '12a' and "2e" reports '2e'.
        if (i < s.size() && isWordStart(s[i]))
            fail(t.pos, QStringLiteral("incorrect number '%1'").arg(s.mid(start, i - start + 1)));
        t.text = s.mid(start, i - start);
        // An exponent wins over a dot, so "1.5e2" is Float.
        t.type = exp ? TokenType::Float : (dot ? TokenType::Decimal : TokenType::Integer);
    }

    // Two-character operators are tried before single ones, so "<=" is one token; forms from other
    // SQL dialects fail with a hint. two() sets the text and steps over both characters.
    void readOperator(Token &t)
    {
        const QChar c = s[i];
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
        t.type = TokenType::Op;
        auto two = [&](const char *op) {
            t.text = QString::fromLatin1(op);
            i += 2;
        };
        if (c == u'|' && n == u'|')
            fail(t.pos, QStringLiteral("operator '||' is not Transact-SQL: concatenate with +"));
        if (c == u'=' && n == u'=')
            fail(t.pos, QStringLiteral("operator '==' is not Transact-SQL: compare with ="));
        if (c == u'<' && (n == u'=' || n == u'>'))
            return two(n == u'=' ? "<=" : "<>");
        if (c == u'>' && n == u'=')
            return two(">=");
        if (c == u'!' && (n == u'=' || n == u'<' || n == u'>'))
            return two(n == u'=' ? "!=" : (n == u'<' ? "!<" : "!>"));
        if (c == u'<' && n == u'<')
            fail(t.pos, QStringLiteral("operator '<<' is not Transact-SQL"));
        if (c == u'>' && n == u'>')
            fail(t.pos, QStringLiteral("operator '>>' is not Transact-SQL"));
        // '!' on its own and any character outside this set fail with the unexpected-character
        // message.
        static const QString single = QStringLiteral("(),.;*/%+-=<>&|^~");
        if (!single.contains(c))
            fail(t.pos, QStringLiteral("unexpected character '%1'").arg(c));
        t.text = QString(c);
        ++i;
    }
};

} // namespace

// The Lexer only borrows the text, which stays alive for the whole call.
std::vector<Token> tokenize(const QString &text)
{
    return Lexer(text).run();
}

} // namespace tsql
