/*
 * Scans the command text once, character by character. String literals, quoted or bracketed names
 * and comments are copied through untouched; each named marker is replaced by '?' and its name is
 * collected. bindInOrder then turns those names into the value list used for positional binding.
 * The two helpers only find where a quoted section or a nested block comment ends, so the scanner
 * can copy that section as one piece.
 */
#include "NamedMarkers.h"

#include <stdexcept>

namespace zvk::server {

namespace {

bool isNameChar(QChar c)
{
    // These characters may form an unbracketed marker name; the name ends at the first character
    // outside this set.
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// Index just past a quoted section that starts at i with `open` and ends with `close`;
// a doubled closing character stands for itself.  An unterminated section runs to the end.
qsizetype skipQuoted(const QString &t, qsizetype i, QChar close)
{
    const qsizetype n = t.size();
    for (++i; i < n; ++i) {
        if (t[i] == close) {
            // Example: in 'it''s' the doubled quote is stepped over and scanning goes on to the
            // final quote.
            if (i + 1 < n && t[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return n;
}

// Block comments nest in Transact-SQL.
qsizetype skipBlockComment(const QString &t, qsizetype i)
{
    const qsizetype n = t.size();
    int depth = 0;
    while (i < n) {
        if (t[i] == u'/' && i + 1 < n && t[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (t[i] == u'*' && i + 1 < n && t[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace

PositionalText toPositionalMarkers(const QString &t)
{
    PositionalText out;
    out.text.reserve(t.size());
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        qsizetype end = i + 1;
        if (c == u'\'') {
            end = skipQuoted(t, i, u'\'');
        } else if (c == u'"') {
            end = skipQuoted(t, i, u'"');
        } else if (c == u'[') {
            end = skipQuoted(t, i, u']');
        } else if (c == u'-' && i + 1 < n && t[i + 1] == u'-') {
            // A line comment stops before its newline, which is then copied as an ordinary
            // character.
            end = t.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
            end = skipBlockComment(t, i);
        } else if (c == u':' && i + 1 < n) {
            const QChar next = t[i + 1];
            if (next == u':') {
                // "::" is copied as a pair so its second colon cannot start a marker.
                end = i + 2;
            } else if (next == u'[') {
                const qsizetype close = skipQuoted(t, i + 1, u']');
                // t[close - 1] is ']' only when the bracket was closed, and close > i + 3 requires
                // at least one character inside. For example, ":[X]" at i gives close = i + 4,
                // while ":[]" is copied as plain text. The collected name keeps its brackets.
                if (close > i + 3 && t[close - 1] == u']') { // ":[" name "]", not empty
                    out.names.append(t.mid(i + 1, close - i - 1));
                    out.text.append(u'?');
                    i = close;
                    continue;
                }
            } else if (isNameChar(next)) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(t[j]))
                    ++j;
                out.names.append(t.mid(i + 1, j - i - 1));
                out.text.append(u'?');
                i = j;
                continue;
            }
        }
        // Anything else, including a colon followed by no name, is copied as it stands.
        out.text.append(QStringView(t).mid(i, end - i));
        i = end;
    }
    return out;
}

ParamList bindInOrder(const QStringList &names, const ParamList &params)
{
    ParamList out;
    out.reserve(names.size());
    // Each name gets a linear search, so a repeated marker receives the same parameter at every
    // place. Among parameters with duplicate names, the first one wins.
    for (const QString &name : names) {
        const Param *found = nullptr;
        for (const Param &p : params) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = &p;
                break;
            }
        }
        if (!found)
            throw std::invalid_argument(QStringLiteral("No value for parameter '%1'").arg(name).toStdString());
        out.append(*found);
    }
    return out;
}

} // namespace zvk::server
