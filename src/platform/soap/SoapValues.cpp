/*
 * Parses and formats XML Schema simple values on their literal text: date-times, booleans,
 * integers and base64. Each parser first strips XML white space (space, tab, line feed, carriage
 * return) from the ends, or skips it inside base64, and returns nullopt instead of throwing,
 * leaving the error report to its callers.
 */
#include "SoapValues.h"

#include <limits>

namespace zvk::soap {

namespace {

bool isXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

QStringView xmlTrimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b]))
        ++b;
    while (e > b && isXmlSpace(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

/// Reads exactly n decimal digits at pos; -1 when any is not a digit.
int digits(QStringView s, qsizetype pos, int n)
{
    if (pos + n > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

} // namespace

std::optional<XsDateTime> XsDateTime::fromXml(QStringView text)
{
    const QStringView s = xmlTrimmed(text);
    // Date part: yyyy-MM-dd (four-digit years only; the registry has no others).
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    // Digits are checked before the separators; digits() itself rejects positions past the end, so
    // reading s[4] and s[7] is only reached once at least ten characters exist.
    if (y < 0 || mo < 0 || d < 0 || s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    qsizetype pos = 10;
    QTime time(0, 0);
    // Without a time part the time stays at midnight, which is how a bare date is accepted.
    if (pos < s.size() && s[pos] == u'T') {
        const int h = digits(s, pos + 1, 2), mi = digits(s, pos + 4, 2), se = digits(s, pos + 7, 2);
        if (h < 0 || mi < 0 || se < 0 || s[pos + 3] != u':' || s[pos + 6] != u':')
            return std::nullopt;
        pos += 9;
        int ms = 0;
        if (pos < s.size() && s[pos] == u'.') {
            ++pos;
            int n = 0;
            // Only the first three fraction digits count and later ones are cut off, not rounded:
            // ".123456" gives 123 ms.
            while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
                if (n < 3)
                    ms = ms * 10 + (s[pos].unicode() - u'0');
                ++n;
                ++pos;
            }
            if (n == 0)
                return std::nullopt;
            // Scales short fractions up to milliseconds: ".5" gives 5 and then 500 ms.
            for (int i = n; i < 3; ++i)
                ms *= 10;
        }
        time = QTime(h, mi, se, ms);
        // QTime rejects values such as hour 24 or second 60, so these fail here.
        if (!time.isValid())
            return std::nullopt;
    }
    std::optional<int> offset;
    if (pos < s.size()) {
        if (s[pos] == u'Z' && pos + 1 == s.size()) {
            offset = 0;
        } else if ((s[pos] == u'+' || s[pos] == u'-') && pos + 6 == s.size() && s[pos + 3] == u':') {
            const int oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
            // Offsets are limited to 14:00 either way; "+05:30" becomes 19800 seconds.
            if (oh < 0 || om < 0 || om > 59 || oh * 60 + om > 14 * 60)
                return std::nullopt;
            offset = (s[pos] == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
        } else {
            return std::nullopt;
        }
    }
    return XsDateTime(date, time, offset);
}

QString XsDateTime::toXml() const
{
    QString out = m_date.toString(u"yyyy-MM-dd") + u'T'
                  + m_time.toString(m_time.msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss");
    if (m_offset) {
        const int off = *m_offset;
        if (off == 0) {
            out += u'Z';
        } else {
            // Formatting uses hours and whole minutes of the absolute offset: -19800 is written as
            // "-05:30".
            const int a = off < 0 ? -off : off;
            out += QStringLiteral("%1%2:%3").arg(QChar(off < 0 ? u'-' : u'+'))
                       .arg(a / 3600, 2, 10, QLatin1Char('0')).arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
        }
    }
    return out;
}

std::optional<bool> parseXsBoolean(QStringView text)
{
    const QStringView s = xmlTrimmed(text);
    if (s == u"true" || s == u"1")
        return true;
    if (s == u"false" || s == u"0")
        return false;
    return std::nullopt;
}

std::optional<qint64> parseXsInteger(QStringView text, qint64 min, qint64 max)
{
    const QStringView s = xmlTrimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return std::nullopt;
    // Accumulate negatively so that the minimum of qint64 is representable.
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int dgt = c.unicode() - u'0';
        // Checks that v*10 - dgt stays at or above the minimum before computing it; C++ division
        // truncates toward zero, so for dgt 9 the bound is -922337203685477579 and
        // -922337203685477580 is refused.
        if (v < (std::numeric_limits<qint64>::min() + dgt) / 10)
            return std::nullopt;
        v = v * 10 - dgt;
    }
    if (!negative) {
        // "9223372036854775808" reaches the minimum but has no minus sign, and its positive value
        // does not fit.
        if (v == std::numeric_limits<qint64>::min())
            return std::nullopt;
        v = -v;
    }
    // The range check is done on the final value, so "-0" and "+0" both read as 0.
    if (v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<QByteArray> parseBase64(QStringView text)
{
    // The buffer is sized for the worst case, every character kept, and cut down after the loop.
    QByteArray compact(text.size(), Qt::Uninitialized);
    char *out = compact.data();
    const char16_t *p = text.utf16(), *end = p + text.size();
    for (; p != end; ++p) {
        const char16_t u = *p;
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r')
            continue;
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
                        || u == u'+' || u == u'/' || u == u'=';
        if (!ok)
            return std::nullopt;
        *out++ = char(u);
    }
    compact.truncate(out - compact.constData());
    // Whitespace is skipped first, so the length check counts only base64 characters; unpadded
    // input is refused.
    if (compact.size() % 4 != 0)
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(std::move(compact), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return std::move(r.decoded);
}

} // namespace zvk::soap
