/*
 * Converts between calendar dates and a millisecond count whose day 0 is 1970-01-01, using
 * Gregorian leap rules for every year. It also parses date text in dashed ISO, compact yyyymmdd
 * and several numeric day/month/year layouts, and formats values as fixed 23-character canonical
 * text or as style-numbered layouts. Each parser first resets the DateTime, fills the date fields,
 * then hands any trailing text to parseRest and parseTime. Malformed input makes the parsers
 * return false rather than throw.
 */
#include "DateText.h"

#include <QDateTime>
#include <cstdio>
#include <cstring>

namespace tsql::dt {

// The year is shifted to begin in March so the leap day falls last in it. For example, 1970-01-01
// becomes year 1969 with day-of-year 306 and era 4, which sums to exactly 719468 and so returns 0.
// For negative years the era is rounded down.
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Works as the inverse of daysFromCivil: it finds the 400-year era and the day within it, then a
// March-based month. The final `m <= 2` moves January and February back into the following civil
// year.
void civilFromDays(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(qint64(yoe) + era * 400 + (m <= 2));
}

// Expects m in 1..12; February gets 29 days in years divisible by 4, except centuries not
// divisible by 400.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[(m - 1) % 12];
}

bool isValidDate(int y, int m, int d)
{
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// No range check is made, so fields are assumed already valid; times before 1970-01-01 00:00 give
// negative results.
qint64 toMsecs(const DateTime &v)
{
    return daysFromCivil(v.year, v.month, v.day) * 86400000LL
        + ((v.hour * 60LL + v.minute) * 60 + v.second) * 1000 + v.msec;
}

DateTime fromMsecs(qint64 ms)
{
    // Division truncates toward zero, so a negative ms leaves a negative remainder; it is moved
    // back one day, e.g. -1 gives day -1 and rest 86399999, which is 1969-12-31 23:59:59.999.
    qint64 days = ms / 86400000LL;
    qint64 rest = ms % 86400000LL;
    if (rest < 0) {
        rest += 86400000LL;
        --days;
    }
    DateTime v;
    civilFromDays(days, v.year, v.month, v.day);
    v.msec = int(rest % 1000);
    rest /= 1000;
    v.second = int(rest % 60);
    rest /= 60;
    v.minute = int(rest % 60);
    v.hour = int(rest / 60);
    return v;
}

namespace {

// Reads exactly n ASCII digits and returns -1 on any other character. The unsigned subtraction
// makes characters below '0' wrap to large values, so `c > 9` catches both sides. There is no
// bounds check, so the caller must guarantee n readable chars.
inline int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned c = unsigned(p[i]) - '0';
        if (c > 9)
            return -1;
        v = v * 10 + int(c);
    }
    return v;
}

// Returns -1 when fewer than n characters remain, so callers can probe positions without checking
// the length first.
inline int digits(QStringView s, qsizetype at, int n)
{
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + int(c - u'0');
    }
    return v;
}

bool validTime(const DateTime &v)
{
    return v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60 && v.second >= 0
        && v.second < 60 && v.msec >= 0 && v.msec < 1000;
}

// "HH:mm[:ss[.f...]]" (also "HH:mm:ss:fff") starting at `at`; true when the whole rest matches.
bool parseTime(QStringView s, qsizetype at, DateTime &v)
{
    v.hour = digits(s, at, 2);
    // For a one-digit hour such as "9:05", stepping `at` back one lets the fixed offsets at+2 and
    // at+3 still land on the colon and the minutes.
    if (v.hour < 0 && at < s.size() && s[at].isDigit()) { // single-digit hour
        v.hour = digits(s, at, 1);
        --at;
    }
    if (v.hour < 0 || at + 2 >= s.size() || s[at + 2] != u':')
        return false;
    v.minute = digits(s, at + 3, 2);
    if (v.minute < 0)
        return false;
    qsizetype p = at + 5;
    if (p < s.size() && s[p] == u':') {
        v.second = digits(s, p + 1, 2);
        if (v.second < 0)
            return false;
        p += 3;
        // The fraction may follow '.' or ':'. Only its first three digits count, and shorter
        // fractions are scaled up: ".5" gives 500 ms, while ".1234" gives 123.
        if (p < s.size() && (s[p] == u'.' || s[p] == u':')) {
            ++p;
            int ms = 0, n = 0;
            while (p < s.size() && s[p].isDigit()) {
                if (n < 3) {
                    ms = ms * 10 + (s[p].unicode() - u'0');
                    ++n;
                }
                ++p;
            }
            if (n == 0)
                return false;
            while (n < 3) {
                ms *= 10;
                ++n;
            }
            v.msec = ms;
        }
    }
    while (p < s.size() && s[p] == u' ')
        ++p;
    // An AM/PM suffix is accepted only as the last two characters. 12 AM maps to hour 0, 12 PM to
    // 12, and 1 PM to 13.
    if (p + 2 == s.size() && (s.mid(p).compare(u"AM", Qt::CaseInsensitive) == 0
                              || s.mid(p).compare(u"PM", Qt::CaseInsensitive) == 0)) {
        if (v.hour < 1 || v.hour > 12)
            return false;
        const bool pm = s[p].toUpper() == u'P';
        v.hour = (v.hour % 12) + (pm ? 12 : 0);
        p += 2;
    }
    return p == s.size() && validTime(v);
}

// Optional time part after a date that ended at `at`.
bool parseRest(QStringView s, qsizetype at, DateTime &v)
{
    // The time may follow the date after spaces, after 'T', or after spaces and then 'T'.
    if (at == s.size())
        return true;
    if (s[at] != u' ' && s[at] != u'T')
        return false;
    while (at < s.size() && s[at] == u' ')
        ++at;
    if (at < s.size() && s[at] == u'T')
        ++at;
    return parseTime(s, at, v);
}

// The fields sit at fixed positions. Orders 0 and 1 read two-digit day and month and a four-digit
// year; order 2 reads a four-digit year, then two-digit month and day, e.g. "2024/03/15".
bool dmy(QStringView s, QChar sep, int order, DateTime &v)
{
    // order 0: d m y; 1: m d y; 2: y m d
    const int a = digits(s, 0, order == 2 ? 4 : 2);
    const qsizetype p1 = order == 2 ? 4 : 2;
    if (a < 0 || p1 >= s.size() || s[p1] != sep)
        return false;
    const int b = digits(s, p1 + 1, 2);
    const qsizetype p2 = p1 + 3;
    if (b < 0 || p2 >= s.size() || s[p2] != sep)
        return false;
    const int yLen = order == 2 ? 2 : 4;
    const int c = digits(s, p2 + 1, yLen);
    if (c < 0)
        return false;
    if (order == 0) {
        v.day = a;
        v.month = b;
        v.year = c;
    } else if (order == 1) {
        v.month = a;
        v.day = b;
        v.year = c;
    } else {
        v.year = a;
        v.month = b;
        v.day = c;
    }
    return isValidDate(v.year, v.month, v.day) && parseRest(s, p2 + 1 + yLen, v);
}

} // namespace

bool parseCanonical(const char *p, int n, DateTime &v)
{
    // The separators are checked before any digits are read, so every read stays within the 23
    // bytes; a negative hour, minute or second is rejected by validTime.
    if (n != 23 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':'
        || p[19] != '.')
        return false;
    v.year = digits(p, 4);
    v.month = digits(p + 5, 2);
    v.day = digits(p + 8, 2);
    v.hour = digits(p + 11, 2);
    v.minute = digits(p + 14, 2);
    v.second = digits(p + 17, 2);
    v.msec = digits(p + 20, 3);
    return v.year >= 0 && v.month >= 0 && v.day >= 0 && isValidDate(v.year, v.month, v.day)
        && validTime(v);
}

bool parseIso(QStringView s, DateTime &v)
{
    v = DateTime();
    // Dashes at offsets 4 and 7 with at least 10 chars keep all three digit reads in range;
    // anything after offset 10 must be a valid time part.
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
        v.year = digits(s, 0, 4);
        v.month = digits(s, 5, 2);
        v.day = digits(s, 8, 2);
        return v.year >= 0 && v.month >= 0 && v.day >= 0 && isValidDate(v.year, v.month, v.day)
            && parseRest(s, 10, v);
    }
    // A compact yyyymmdd must not be followed by a ninth digit, so "202403151" is rejected instead
    // of being read as a date.
    if (s.size() >= 8 && digits(s, 0, 8) >= 0 && (s.size() == 8 || !s[8].isDigit())) {
        v.year = digits(s, 0, 4);
        v.month = digits(s, 4, 2);
        v.day = digits(s, 6, 2);
        return isValidDate(v.year, v.month, v.day) && parseRest(s, 8, v);
    }
    return false;
}

bool parseStyled(QStringView text, int style, DateTime &v)
{
    // The text is trimmed first. Style 103, 104, 105, 101 or 111 selects exactly one layout.
    const QStringView s = text.trimmed();
    v = DateTime();
    switch (style) {
    case 103: return dmy(s, u'/', 0, v);
    case 104: return dmy(s, u'.', 0, v);
    case 105: return dmy(s, u'-', 0, v);
    case 101: return dmy(s, u'/', 1, v);
    case 111: return dmy(s, u'/', 2, v);
    default:
        if (parseIso(s, v))
            return true;
        v = DateTime();
        // A failed attempt can leave fields partly set, so v is reset before the y/m/d try; the
        // comma operator does this inside the expression.
        return dmy(s, u'/', 1, v) || (v = DateTime(), dmy(s, u'/', 2, v));
    }
}

void formatCanonical(const DateTime &v, char *out)
{
    char buf[32];
    // snprintf writes its NUL into the larger local buffer, so out receives exactly 23 characters
    // with no terminator.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.year, v.month, v.day,
                  v.hour, v.minute, v.second, v.msec);
    std::memcpy(out, buf, 23);
}

QString canonicalText(const DateTime &v)
{
    char buf[23];
    formatCanonical(v, buf);
    return QString::fromLatin1(buf, 23);
}

// known may be null. An unknown style returns a null QString and clears *known.
QString formatStyled(const DateTime &v, int style, bool *known)
{
    if (known)
        *known = true;
    auto two = [](int x) { return QStringLiteral("%1").arg(x, 2, 10, QLatin1Char('0')); };
    const QString y = QStringLiteral("%1").arg(v.year, 4, 10, QLatin1Char('0'));
    const QString hms = two(v.hour) + u':' + two(v.minute) + u':' + two(v.second);
    switch (style) {
    case 0:
    case 100: {
        static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // Converts to a 12-hour clock: hour 0 shows as 12 AM and 13 as 1 PM; day and hour are
        // padded with spaces to width 2, not zeros.
        const int h12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(QLatin1String(months[v.month - 1]))
            .arg(v.day, 2)
            .arg(y)
            .arg(h12, 2)
            .arg(two(v.minute))
            .arg(v.hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
    }
    case 101: return two(v.month) + u'/' + two(v.day) + u'/' + y;
    case 103: return two(v.day) + u'/' + two(v.month) + u'/' + y;
    case 104: return two(v.day) + u'.' + two(v.month) + u'.' + y;
    case 105: return two(v.day) + u'-' + two(v.month) + u'-' + y;
    case 108: return hms;
    case 111: return y + u'/' + two(v.month) + u'/' + two(v.day);
    case 112: return y + two(v.month) + two(v.day);
    case 120: return y + u'-' + two(v.month) + u'-' + two(v.day) + u' ' + hms;
    case 121:
        return y + u'-' + two(v.month) + u'-' + two(v.day) + u' ' + hms + u'.'
            + QStringLiteral("%1").arg(v.msec, 3, 10, QLatin1Char('0'));
    case 126:
        return y + u'-' + two(v.month) + u'-' + two(v.day) + u'T' + hms + u'.'
            + QStringLiteral("%1").arg(v.msec, 3, 10, QLatin1Char('0'));
    default:
        if (known)
            *known = false;
        return QString();
    }
}

QString normalizeDateText(QStringView s)
{
    // This cheap shape check (10 to 26 chars, dashes at offsets 4 and 7) skips the full parse for
    // text that cannot be a dashed ISO date; a failure returns a null QString.
    if (s.size() < 10 || s.size() > 26 || s[4] != u'-' || s[7] != u'-')
        return QString();
    DateTime v;
    if (!parseIso(s, v))
        return QString();
    return canonicalText(v);
}

DateTime now()
{
    // Reads local time, not UTC, from the system clock.
    const QDateTime n = QDateTime::currentDateTime();
    const QDate d = n.date();
    const QTime t = n.time();
    DateTime v;
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    v.hour = t.hour();
    v.minute = t.minute();
    v.second = t.second();
    v.msec = t.msec();
    return v;
}

} // namespace tsql::dt
