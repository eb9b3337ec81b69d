// SQLite functions with Transact-SQL meaning, registered on every connection to the embedded
// databases.  The translator calls them under their tsql_* names.

#include "DateText.h"
#include "Engine.h"
#include "GeoText.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace tsql {

namespace {

// Folds only the ASCII lowercase letters a to z to uppercase by subtracting 32, so 'q' becomes
// 'Q'; every other byte, including each byte of a multi-byte UTF-8 sequence, is returned
// unchanged, which keeps non-ASCII text compared byte for byte.
inline unsigned char foldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Compares two UTF-8 texts byte by byte with ASCII case folding; trailing blanks do not count.
int collateTsql(void *, int n1, const void *p1, int n2, const void *p2)
{
    auto a = static_cast<const unsigned char *>(p1);
    auto b = static_cast<const unsigned char *>(p2);
    // Trailing spaces are cut from both lengths before comparing, so 'ab' and 'ab  ' compare
    // equal; only the space character counts here, not tabs or newlines.
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        const unsigned char ca = foldAscii(a[i]), cb = foldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one trimmed text is a folded prefix of the other, the shorter one sorts first, so 'AB'
    // < 'abc'.
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// ---- small helpers ---------------------------------------------------------------------------

struct Text {
    // Points into SQLite-owned memory, which stays valid only until the value is converted or
    // freed; it is never NUL-checked by users, who rely on n.
    const char *p = nullptr;
    int n = 0;
};

Text textOf(sqlite3_value *v)
{
    Text t;
    // SQLite returns a null pointer for a NULL value, which is replaced by an empty text below, so
    // callers always get a readable pointer with n = 0.
    t.p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    t.n = sqlite3_value_bytes(v);
    if (!t.p)
        t.p = "";
    return t;
}

inline bool isLead(unsigned char c)
{
    // A byte starts a code point unless it has the 10xxxxxx continuation form, so counting such
    // bytes counts characters in valid UTF-8.
    return (c & 0xC0) != 0x80;
}

// Byte offset of code point `index` (0-based); n when the text is shorter.
int cpOffset(const char *p, int n, qint64 index)
{
    // A zero or negative index maps to the start of the text, which lets callers pass clipped
    // positions without checking.
    if (index <= 0)
        return 0;
    qint64 seen = 0;
    for (int i = 0; i < n; ++i) {
        // For bytes 'a', 0xC3, 0xA9, 'b' (three code points), index 2 finds the lead byte at
        // offset 3; index 3 or more runs off the end and returns n.
        if (isLead(static_cast<unsigned char>(p[i]))) {
            if (seen == index)
                return i;
            ++seen;
        }
    }
    return n;
}

qint64 cpCount(const char *p, int n)
{
    qint64 c = 0;
    for (int i = 0; i < n; ++i)
        c += isLead(static_cast<unsigned char>(p[i]));
    return c;
}

void resultText(sqlite3_context *ctx, const char *p, int n)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the buffer may be a temporary that dies
    // right after this call.
    sqlite3_result_text(ctx, p, n, SQLITE_TRANSIENT);
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // The UTF-8 copy is local and freed on return, which is why the transient flag is required.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context *ctx, const dt::DateTime &v)
{
    // Exactly 23 characters are written and their length is passed, so no NUL terminator is needed
    // in the buffer.
    char buf[23];
    dt::formatCanonical(v, buf);
    sqlite3_result_text(ctx, buf, 23, SQLITE_TRANSIENT);
}

void error(sqlite3_context *ctx, const QString &msg)
{
    const QByteArray u = msg.toUtf8();
    // SQLite copies the message; the caller must return without setting another result afterwards.
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

QString shown(const Text &t)
{
    return QString::fromUtf8(t.p, t.n);
}

std::string trimmed(const Text &t)
{
    // Blanks here are space, tab, carriage return and newline, on both ends.
    int b = 0, e = t.n;
    while (b < e && (t.p[b] == ' ' || t.p[b] == '\t' || t.p[b] == '\r' || t.p[b] == '\n'))
        ++b;
    while (e > b && (t.p[e - 1] == ' ' || t.p[e - 1] == '\t' || t.p[e - 1] == '\r' || t.p[e - 1] == '\n'))
        --e;
    return std::string(t.p + b, size_t(e - b));
}

// Text to integer as SQL Server converts it: blanks around, an optional sign, digits; an empty
// text is 0.
bool textToInt(const Text &t, qint64 &out)
{
    // Leading and trailing blanks are dropped before parsing, and an all-blank text gives 0 like
    // an empty one.
    const std::string s = trimmed(t);
    if (s.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    // A lone sign with no digits, such as '-', is rejected.
    if (i == s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        // The unsigned subtraction turns any non-digit into a value above 9, so a single test
        // rejects letters, inner spaces and a decimal point alike: '1.5' fails.
        const unsigned d = unsigned(s[i]) - '0';
        if (d > 9)
            return false;
        // Ensures v * 10 + d stays within the 64-bit maximum before multiplying; for example, with
        // v at its maximum divided by 10, any digit larger than the remainder returns false
        // instead of wrapping.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = neg ? -v : v;
    return true;
}

bool textToDouble(const Text &t, double &out)
{
    const std::string s = trimmed(t);
    if (s.empty()) {
        out = 0;
        return true;
    }
    char *end = nullptr;
    // strtod reports where parsing stopped; the text is accepted only if it consumed every byte
    // and the value is finite, so '1.5x', 'inf' and 'nan' all fail.
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

QString numberText(double d)
{
    // Uses 15 significant digits in the shortest of fixed or exponent form, so 0.1 + 0.2 prints as
    // 0.3 and 1e20 prints in exponent form.
    return QString::number(d, 'g', 15);
}

// A value's text form for the string functions (numbers as SQL Server prints them).
QByteArray asText(sqlite3_value *v)
{
    // Integers print in decimal, and floats print through numberText; text and blobs keep their
    // bytes, and NULL gives an empty array.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QByteArray::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v)).toUtf8();
    default: {
        const Text t = textOf(v);
        return QByteArray(t.p, t.n);
    }
    }
}

bool isCanonicalDate(sqlite3_value *v, dt::DateTime &out)
{
    // Only TEXT values can be canonical dates; numbers are never taken as dates here, which lets
    // the arithmetic functions tell a date operand from a day count.
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const Text t = textOf(v);
    return dt::parseCanonical(t.p, t.n, out);
}

// The day number of 1900-01-01 on the same scale as daysFromCivil, the zero point for numbers read
// as dates.
const qint64 kDays1900 = dt::daysFromCivil(1900, 1, 1);

// A value as a date-time: the stored text form, other date texts, or a number of days since
// 1900-01-01 (as SQL Server reads numbers).
bool toDateTime(sqlite3_context *ctx, sqlite3_value *v, dt::DateTime &out)
{
    switch (sqlite3_value_type(v)) {
    // An integer is a whole count of days from 1900-01-01, so 1 becomes 1900-01-02 00:00 and -1
    // becomes 1899-12-31.
    case SQLITE_INTEGER:
        out = dt::fromMsecs((kDays1900 + sqlite3_value_int64(v)) * 86400000LL);
        return true;
    case SQLITE_FLOAT:
        // A float keeps its fraction as time of day, rounded to the millisecond, so 1.5 becomes
        // 1900-01-02 12:00.
        out = dt::fromMsecs(kDays1900 * 86400000LL + qint64(std::llround(sqlite3_value_double(v) * 86400000.0)));
        return true;
    case SQLITE_TEXT: {
        const Text t = textOf(v);
        // The stored form is tried first as the cheap exact path, then the looser styled parser
        // with style 0.
        if (dt::parseCanonical(t.p, t.n, out))
            return true;
        const QString s = QString::fromUtf8(t.p, t.n);
        if (dt::parseStyled(s, 0, out))
            return true;
        // On failure the error is already set on ctx, and the false return tells the caller to
        // return at once.
        error(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string '%1'.").arg(s));
        return false;
    }
    default:
        error(ctx, QStringLiteral("Operand type clash: value is not a date"));
        return false;
    }
}

// ---- + - / -------------------------------------------------------------------------------

enum class Num { Int, Float };

// Brings a value to a number; text follows the other operand's type as SQL Server does.
bool toNumber(sqlite3_context *ctx, sqlite3_value *v, Num want, qint64 &i, double &d, Num &got)
{
    // Fills i, d and got together; for a float, i is left untouched, so callers read d whenever
    // got is Float.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        d = double(i);
        got = Num::Int;
        return true;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        got = Num::Float;
        return true;
    case SQLITE_TEXT: {
        const Text t = textOf(v);
        // The wanted type only matters for text: with Int, '12' gives 12 but '1.5' is an error,
        // while with Float, '1.5' gives 1.5.
        if (want == Num::Int) {
            if (textToInt(t, i)) {
                d = double(i);
                got = Num::Int;
                return true;
            }
            error(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(shown(t)));
            return false;
        }
        if (textToDouble(t, d)) {
            got = Num::Float;
            return true;
        }
        error(ctx, QStringLiteral("Error converting data type varchar to numeric: '%1'.").arg(shown(t)));
        return false;
    }
    default:
        // NULL also lands here; every caller tests for NULL first, so in practice this is reached
        // for blobs.
        error(ctx, QStringLiteral("Operand type clash: varbinary is incompatible with arithmetic"));
        return false;
    }
}

Num wantFor(sqlite3_value *other)
{
    // Only a float partner makes text read as a float; an integer partner makes it read as an
    // integer.
    return sqlite3_value_type(other) == SQLITE_FLOAT ? Num::Float : Num::Int;
}

bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

void addDays(sqlite3_context *ctx, const dt::DateTime &date, sqlite3_value *days, int sign)
{
    qint64 ms = dt::toMsecs(date);
    // Integer days are added exactly in milliseconds, while float days are scaled and rounded to
    // the millisecond, so 0.5 adds 43,200,000 ms; sign is -1 for subtraction.
    if (sqlite3_value_type(days) == SQLITE_INTEGER)
        ms += sign * sqlite3_value_int64(days) * 86400000LL;
    else
        ms += qint64(std::llround(sign * sqlite3_value_double(days) * 86400000.0));
    resultDate(ctx, dt::fromMsecs(ms));
}

void arith(sqlite3_context *ctx, sqlite3_value *a, sqlite3_value *b, char op)
{
    qint64 ia = 0, ib = 0;
    double da = 0, db = 0;
    Num ga, gb;
    // A text operand takes the other operand's type; two texts are read as numbers.
    const Num wa = isNumeric(b) ? wantFor(b) : Num::Float;
    // Example: '5' + 2 reads '5' as an integer and gives 7, '5' + 2.0 reads it as a float, and
    // '1.5' + 2 fails as a conversion to int.
    const Num wb = isNumeric(a) ? wantFor(a) : Num::Float;
    if (!toNumber(ctx, a, wa, ia, da, ga) || !toNumber(ctx, b, wb, ib, db, gb))
        return;
    // The integer path is used only when both operands ended up integers; any float operand sends
    // both through the double values filled by toNumber.
    if (ga == Num::Int && gb == Num::Int) {
        qint64 r = 0;
        bool overflow = false;
        switch (op) {
        // The compiler builtins report signed 64-bit wraparound instead of letting it happen,
        // which triggers the overflow error below.
        case '+': overflow = __builtin_add_overflow(ia, ib, &r); break;
        case '-': overflow = __builtin_sub_overflow(ia, ib, &r); break;
        case '/':
            if (ib == 0)
                return error(ctx, QStringLiteral("Divide by zero error encountered."));
            // The smallest 64-bit value divided by -1 has no representable result, so it is
            // reported as overflow; other integer quotients truncate toward zero, so 7 / -2 gives
            // -3.
            if (ia == std::numeric_limits<qint64>::min() && ib == -1)
                overflow = true;
            else
                r = ia / ib;
            break;
        }
        if (overflow)
            return error(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
        sqlite3_result_int64(ctx, r);
        return;
    }
    switch (op) {
    case '+': sqlite3_result_double(ctx, da + db); break;
    case '-': sqlite3_result_double(ctx, da - db); break;
    case '/':
        // A zero divisor in the float path is also an error, so 1.0 / 0 does not yield infinity.
        if (db == 0)
            return error(ctx, QStringLiteral("Divide by zero error encountered."));
        sqlite3_result_double(ctx, da / db);
        break;
    }
}

void fnAdd(sqlite3_context *ctx, int, sqlite3_value **v)
{
    const int ta = sqlite3_value_type(v[0]), tb = sqlite3_value_type(v[1]);
    // NULL on either side gives NULL before any type checks, so NULL plus a blob is NULL, not an
    // error.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Two texts, or two blobs, concatenate; this comes before the date check, so a date text plus
    // a text is also concatenated. A text mixed with a blob falls through to arith and fails
    // there.
    if ((ta == SQLITE_TEXT && tb == SQLITE_TEXT) || (ta == SQLITE_BLOB && tb == SQLITE_BLOB)) {
        const Text x = textOf(v[0]), y = textOf(v[1]);
        std::string s;
        s.reserve(size_t(x.n + y.n));
        s.append(x.p, size_t(x.n)).append(y.p, size_t(y.n));
        if (ta == SQLITE_BLOB)
            sqlite3_result_blob(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        else
            resultText(ctx, s.data(), int(s.size()));
        return;
    }
    dt::DateTime d;
    // A date with a number on either side adds that many days; a date plus a text does not reach
    // here, since two texts concatenate above.
    if (isNumeric(v[1]) && isCanonicalDate(v[0], d))
        return addDays(ctx, d, v[1], 1);
    if (isNumeric(v[0]) && isCanonicalDate(v[1], d))
        return addDays(ctx, d, v[0], 1);
    arith(ctx, v[0], v[1], '+');
}

void fnSub(sqlite3_context *ctx, int, sqlite3_value **v)
{
    const int ta = sqlite3_value_type(v[0]), tb = sqlite3_value_type(v[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    dt::DateTime a, b;
    // Only a date on the left is subtracted from; a number minus a date text goes to arith.
    if (isCanonicalDate(v[0], a)) {
        if (isNumeric(v[1]))
            return addDays(ctx, a, v[1], -1);
        if (isCanonicalDate(v[1], b)) // a date-time difference is a date-time counted from 1900
            return resultDate(ctx, dt::fromMsecs(kDays1900 * 86400000LL + dt::toMsecs(a) - dt::toMsecs(b)));
    }
    // Unlike tsql_add, two texts are never concatenated or converted here; they raise the varchar
    // error.
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT)
        return error(ctx, QStringLiteral("Operand data type varchar is invalid for subtract operator."));
    arith(ctx, v[0], v[1], '-');
}

void fnDiv(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Two texts raise an error before arith, the same rule as for subtraction.
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT && sqlite3_value_type(v[1]) == SQLITE_TEXT)
        return error(ctx, QStringLiteral("Operand data type varchar is invalid for divide operator."));
    arith(ctx, v[0], v[1], '/');
}

// ---- dates -------------------------------------------------------------------------------

void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    // A new timestamp is read on each call; the registration flags decide how often SQLite calls
    // it within one statement.
    resultDate(ctx, dt::now());
}

qint64 weekIndex(qint64 days) // weeks starting on Sunday; 1970-01-04 was a Sunday
{
    // Shifting by 3 puts the day numbered 3 at x = 0; days 3 to 9 are week 0 and day 10 starts
    // week 1.
    const qint64 x = days - 3;
    // Floor division for negatives: days 2 gives x = -1 and week -1 rather than the 0 that C++
    // truncation would give, so week boundaries stay seven days apart before the zero point too.
    return x >= 0 ? x / 7 : -((-x + 6) / 7);
}

int weekday(qint64 days) // 1 = Sunday ... 7 = Saturday
{
    // C++ keeps the sign of %, so adding 7 brings it into the non-negative range first; days 3
    // gives 1 (Sunday), and days 9 gives 7.
    return int(((days % 7) + 7 + 4) % 7) + 1;
}

bool datePartValue(const QByteArray &part, const dt::DateTime &d, qint64 &out)
{
    const qint64 days = dt::daysFromCivil(d.year, d.month, d.day);
    // Part names match exactly and only in lowercase, and anything else returns false so the
    // caller can report it.
    if (part == "year") out = d.year;
    else if (part == "quarter") out = (d.month - 1) / 3 + 1;
    else if (part == "month") out = d.month;
    else if (part == "day") out = d.day;
    else if (part == "dayofyear") out = days - dt::daysFromCivil(d.year, 1, 1) + 1;
    else if (part == "weekday") out = weekday(days);
    else if (part == "week") out = weekIndex(days) - weekIndex(dt::daysFromCivil(d.year, 1, 1)) + 1;
    else if (part == "hour") out = d.hour;
    else if (part == "minute") out = d.minute;
    else if (part == "second") out = d.second;
    else if (part == "millisecond") out = d.msec;
    else return false;
    return true;
}

void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Only a NULL date gives NULL; the part name in the first argument is read as text even when
    // missing.
    if (sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    dt::DateTime d;
    if (!toDateTime(ctx, v[1], d))
        return;
    // The part name is copied up to its first NUL byte; an unreadable or NULL part becomes an
    // empty name and is reported as unknown.
    const QByteArray part(reinterpret_cast<const char *>(sqlite3_value_text(v[0])));
    qint64 r = 0;
    if (!datePartValue(part, d, r))
        return error(ctx, QStringLiteral("unknown date part ") + QString::fromLatin1(part));
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[1]) == SQLITE_NULL || sqlite3_value_type(v[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    dt::DateTime d;
    if (!toDateTime(ctx, v[2], d))
        return;
    qint64 n = 0;
    double dn = 0;
    Num got;
    // The amount is read as an integer, with text required to be a whole number; a float amount is
    // truncated toward zero, so 1.9 adds one unit and -1.9 subtracts one.
    if (!toNumber(ctx, v[1], Num::Int, n, dn, got))
        return;
    if (got == Num::Float)
        n = qint64(std::trunc(dn));
    const QByteArray part(reinterpret_cast<const char *>(sqlite3_value_text(v[0])));
    if (part == "year" || part == "quarter" || part == "month") {
        const qint64 months = part == "year" ? n * 12 : (part == "quarter" ? n * 3 : n);
        // Years and months are merged into one month count so carries work both ways: 2020-01-31
        // plus one month gives total 24241, year 2020, month 2, and the day is clipped to 29.
        const qint64 total = qint64(d.year) * 12 + (d.month - 1) + months;
        d.year = int(total / 12);
        d.month = int(total % 12) + 1;
        // The year range is checked before daysInMonth is called, so out-of-range years never
        // reach it.
        if (d.year < 1 || d.year > 9999)
            return error(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        d.day = std::min(d.day, dt::daysInMonth(d.year, d.month));
        return resultDate(ctx, d);
    }
    qint64 unit = 0;
    // Fixed-length parts become a millisecond step; dayofyear and weekday move by whole days like
    // day.
    if (part == "day" || part == "dayofyear" || part == "weekday") unit = 86400000LL;
    else if (part == "week") unit = 7 * 86400000LL;
    else if (part == "hour") unit = 3600000LL;
    else if (part == "minute") unit = 60000LL;
    else if (part == "second") unit = 1000LL;
    else if (part == "millisecond") unit = 1;
    else return error(ctx, QStringLiteral("unknown date part ") + QString::fromLatin1(part));
    const dt::DateTime r = dt::fromMsecs(dt::toMsecs(d) + n * unit);
    // The result is range-checked after the millisecond arithmetic, so adding a large number of
    // hours errors instead of returning a far date.
    if (r.year < 1 || r.year > 9999)
        return error(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    resultDate(ctx, r);
}

// Number of part boundaries crossed between a and b, as SQL Server counts them.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[1]) == SQLITE_NULL || sqlite3_value_type(v[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    dt::DateTime a, b;
    if (!toDateTime(ctx, v[1], a) || !toDateTime(ctx, v[2], b))
        return;
    const QByteArray part(reinterpret_cast<const char *>(sqlite3_value_text(v[0])));
    const qint64 da = dt::daysFromCivil(a.year, a.month, a.day);
    const qint64 db = dt::daysFromCivil(b.year, b.month, b.day);
    qint64 r = 0;
    // Each part compares only the fields at its level and above, so 2020-12-31 23:59 to 2021-01-01
    // 00:00 is 1 year, 1 month and 1 day although only one minute passed; b before a gives
    // negative counts.
    if (part == "year") r = b.year - a.year;
    else if (part == "quarter") r = (b.year * 4LL + (b.month - 1) / 3) - (a.year * 4LL + (a.month - 1) / 3);
    else if (part == "month") r = (b.year * 12LL + b.month) - (a.year * 12LL + a.month);
    else if (part == "day" || part == "dayofyear" || part == "weekday") r = db - da;
    else if (part == "week") r = weekIndex(db) - weekIndex(da);
    else if (part == "hour") r = (db * 24 + b.hour) - (da * 24 + a.hour);
    else if (part == "minute") r = ((db * 24 + b.hour) * 60 + b.minute) - ((da * 24 + a.hour) * 60 + a.minute);
    else if (part == "second") r = dt::toMsecs(b) / 1000 - dt::toMsecs(a) / 1000;
    else if (part == "millisecond") r = dt::toMsecs(b) - dt::toMsecs(a);
    else return error(ctx, QStringLiteral("unknown date part ") + QString::fromLatin1(part));
    sqlite3_result_int64(ctx, r);
}

// ---- text --------------------------------------------------------------------------------

void fnLen(sqlite3_context *ctx, int, sqlite3_value **v)
{
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    // Blobs report their byte length, while every other type is measured in characters of its text
    // form.
    case SQLITE_BLOB: return sqlite3_result_int64(ctx, sqlite3_value_bytes(v[0]));
    default: {
        const QByteArray s = asText(v[0]);
        int n = int(s.size());
        // Trailing spaces are not counted, as in SQL Server's LEN, so 'ab  ' gives 2 and a number
        // such as 12.5 gives 4.
        while (n > 0 && s[n - 1] == ' ')
            --n;
        sqlite3_result_int64(ctx, cpCount(s.constData(), n));
    }
    }
}

bool lengthArg(sqlite3_context *ctx, sqlite3_value *v, const char *fn, qint64 &n, bool &null)
{
    // A NULL length returns true with null set, leaving the caller to produce NULL; false always
    // means an error is already set.
    null = sqlite3_value_type(v) == SQLITE_NULL;
    if (null)
        return true;
    double d = 0;
    Num got;
    if (!toNumber(ctx, v, Num::Int, n, d, got))
        return false;
    // A float length is truncated toward zero, so 2.9 means 2 and -0.5 means 0, which is then
    // accepted.
    if (got == Num::Float)
        n = qint64(std::trunc(d));
    if (n < 0) {
        error(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.").arg(QLatin1String(fn)));
        return false;
    }
    return true;
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **v)
{
    qint64 n = 0;
    bool null = false;
    // The length is checked before the text, so a negative length raises an error even when the
    // text is NULL.
    if (!lengthArg(ctx, v[1], "left", n, null))
        return;
    if (null || sqlite3_value_type(v[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QByteArray s = asText(v[0]);
    // cpOffset gives the byte end of the first n characters, or the whole text when n is longer.
    resultText(ctx, s.constData(), cpOffset(s.constData(), int(s.size()), n));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **v)
{
    qint64 n = 0;
    bool null = false;
    if (!lengthArg(ctx, v[1], "right", n, null))
        return;
    if (null || sqlite3_value_type(v[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QByteArray s = asText(v[0]);
    const qint64 total = cpCount(s.constData(), int(s.size()));
    // Starts n characters before the end, clipped at 0: 'abcde' with n = 2 starts at character
    // index 3 and returns 'de', while n = 9 returns all of it.
    const int from = cpOffset(s.constData(), int(s.size()), std::max<qint64>(0, total - n));
    resultText(ctx, s.constData() + from, int(s.size()) - from);
}

void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **v)
{
    qint64 len = 0;
    bool null = false;
    if (!lengthArg(ctx, v[2], "substring", len, null))
        return;
    if (null || sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    qint64 start = 0;
    double d = 0;
    Num got;
    if (!toNumber(ctx, v[1], Num::Int, start, d, got))
        return;
    if (got == Num::Float)
        start = qint64(std::trunc(d));
    // Characters start .. start+len-1, counted from 1, clipped to the text.
    const qint64 first = std::max<qint64>(start, 1);
    const qint64 last = start + len - 1;
    const QByteArray s = asText(v[0]);
    if (last < first)
        return resultText(ctx, "", 0);
    // The byte range runs from the start of character first to the start of the character after
    // last; a start past the text gives an empty range because both offsets are the end.
    const int b = cpOffset(s.constData(), int(s.size()), first - 1);
    const int e = cpOffset(s.constData(), int(s.size()), last);
    resultText(ctx, s.constData() + b, e - b);
}

// Byte position of needle in hay from byte `from`, ASCII letters compared without case; -1.
int findFolded(const char *hay, int hn, const char *needle, int nn, int from)
{
    // Only positions where the whole needle still fits are tried; an empty needle would match at
    // from, which callers rule out.
    for (int i = from; i + nn <= hn; ++i) {
        int k = 0;
        // Multi-byte characters must match byte for byte, since folding only touches ASCII
        // letters.
        while (k < nn && foldAscii(static_cast<unsigned char>(hay[i + k])) == foldAscii(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == nn)
            return i;
    }
    return -1;
}

void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **v)
{
    // Any NULL argument, including a NULL start position, makes the result NULL.
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(v[k]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const QByteArray needle = asText(v[0]);
    const QByteArray hay = asText(v[1]);
    qint64 start = 1;
    if (argc > 2) {
        double d = 0;
        Num got;
        if (!toNumber(ctx, v[2], Num::Int, start, d, got))
            return;
        // A float start is cast toward zero, so 2.7 starts at character 2.
        if (got == Num::Float)
            start = qint64(d);
    }
    // An empty search text gives 0, meaning not found.
    if (needle.isEmpty())
        return sqlite3_result_int64(ctx, 0);
    // Start positions below 1 search from the beginning, and a start past the text finds nothing.
    const int from = cpOffset(hay.constData(), int(hay.size()), std::max<qint64>(start, 1) - 1);
    const int at = findFolded(hay.constData(), int(hay.size()), needle.constData(), int(needle.size()), from);
    // The match's byte offset is turned back into a 1-based character position: 'b' in 'aéb' is
    // found at byte 3, which is after 2 characters, so the result is 3.
    sqlite3_result_int64(ctx, at < 0 ? 0 : cpCount(hay.constData(), at) + 1);
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **v)
{
    for (int k = 0; k < 3; ++k)
        if (sqlite3_value_type(v[k]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const QByteArray s = asText(v[0]), find = asText(v[1]), rep = asText(v[2]);
    // An empty search text leaves the input unchanged instead of looping forever.
    if (find.isEmpty())
        return resultText(ctx, s.constData(), int(s.size()));
    std::string out;
    out.reserve(size_t(s.size()));
    int pos = 0;
    while (true) {
        // Each search starts after the previous replacement, so matches do not overlap and
        // inserted text is never searched again: replacing 'aa' with 'x' in 'aaa' gives 'xa'.
        const int at = findFolded(s.constData(), int(s.size()), find.constData(), int(find.size()), pos);
        if (at < 0)
            break;
        out.append(s.constData() + pos, size_t(at - pos)).append(rep.constData(), size_t(rep.size()));
        pos = at + int(find.size());
    }
    // The text after the last match is copied as it is.
    out.append(s.constData() + pos, size_t(s.size() - pos));
    resultText(ctx, out.data(), int(out.size()));
}

void fnReplicate(sqlite3_context *ctx, int, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The count is read as a 64-bit integer by SQLite's own conversion, and a negative count gives
    // NULL rather than an error.
    const qint64 n = sqlite3_value_int64(v[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    const QByteArray s = asText(v[0]);
    // The result is capped at 64 MiB of UTF-8 bytes, checked before any memory is allocated; a
    // count of 0 gives an empty text.
    if (qint64(s.size()) * n > 64 * 1024 * 1024)
        return error(ctx, QStringLiteral("REPLICATE result is too long"));
    resultText(ctx, QString::fromUtf8(s.repeated(n)));
}

void fnGeoToUnicode(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Anything that is not text, NULL included, is returned unchanged.
    if (sqlite3_value_type(v[0]) != SQLITE_TEXT)
        return sqlite3_result_value(ctx, v[0]);
    const Text t = textOf(v[0]);
    resultText(ctx, zvk::fnGeoToUnicode(QString::fromUtf8(t.p, t.n)));
}

// ---- numbers -----------------------------------------------------------------------------

double roundAway(double x)
{
    // std::round sends exact halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return std::round(x); // halves away from zero, as SQL Server rounds
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The digit count is read as an integer, and a non-zero third argument asks for truncation
    // instead of rounding.
    const qint64 digits = sqlite3_value_int64(v[1]);
    const bool truncate = argc > 2 && sqlite3_value_type(v[2]) != SQLITE_NULL && sqlite3_value_int64(v[2]) != 0;
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(v[0]);
        // An integer has no fractional digits to round, so a zero or positive digit count returns
        // it unchanged.
        if (digits >= 0)
            return sqlite3_result_int64(ctx, x);
        // 10 to the 19th does not fit in 64 bits, so rounding to more than 18 places left of the
        // point gives 0.
        if (digits < -18)
            return sqlite3_result_int64(ctx, 0);
        qint64 p = 1;
        for (qint64 k = 0; k < -digits; ++k)
            p *= 10;
        qint64 q = x / p, r = x % p;
        // Rounds half away from zero using the remainder: 1250 with -2 digits gives p = 100, q =
        // 12, r = 50, and 2 * 50 >= 100 gives 1300; -1250 gives -1300, and truncation gives 1200.
        if (!truncate && 2 * std::llabs(r) >= p)
            q += x < 0 ? -1 : 1;
        return sqlite3_result_int64(ctx, q * p);
    }
    qint64 i = 0;
    double x = 0;
    Num got;
    if (!toNumber(ctx, v[0], Num::Float, i, x, got))
        return;
    // Negative digits give a scale below 1: 15.0 with -1 digits scales to 1.5, rounds to 2, and
    // divides back to 20.
    const double scale = std::pow(10.0, double(digits));
    const double y = x * scale;
    // Round the scaled value first at 1e-9 so 2.675 * 100 = 267.49999... still rounds up.
    const double cleaned = std::round(y * 1e6) / 1e6;
    // Truncation drops the fraction toward zero after the cleaning step, so 2.679 truncated to 2
    // digits gives 2.67.
    const double r = truncate ? std::trunc(cleaned) : roundAway(cleaned);
    sqlite3_result_double(ctx, r / scale);
}

// FLOOR and CEILING: integers pass unchanged, anything else is rounded as a float.
void roundWith(sqlite3_context *ctx, sqlite3_value *arg, double (*op)(double))
{
    // A float or a numeric text is converted as a float and returns a float, so FLOOR('2.5') gives
    // 2.0; a blob is an error.
    switch (sqlite3_value_type(arg)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(arg));
    default: {
        qint64 i = 0;
        double d = 0;
        Num got;
        if (toNumber(ctx, arg, Num::Float, i, d, got))
            sqlite3_result_double(ctx, op(d));
    }
    }
}

void fnFloor(sqlite3_context *ctx, int, sqlite3_value **v)
{
    roundWith(ctx, v[0], [](double d) { return std::floor(d); });
}

void fnCeiling(sqlite3_context *ctx, int, sqlite3_value **v)
{
    roundWith(ctx, v[0], [](double d) { return std::ceil(d); });
}

// AVG as SQL Server computes it: integer inputs give an integer (truncated) average.
struct AvgState {
    // Exact integer sum, used only while every input so far is an integer.
    qint64 isum = 0;
    // A float sum of every input, kept alongside isum so that the first float input can switch
    // modes without losing the integers already seen.
    double dsum = 0;
    // Counts the non-NULL inputs, the divisor of the average.
    qint64 count = 0;
    bool anyFloat = false;
    // Set on 64-bit wraparound of isum; it only matters if no float input turns up later.
    bool overflow = false;
};

void avgStep(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // SQLite allocates this block zeroed on the first call for each group, which matches the
    // member defaults, and returns the same block on later calls.
    auto *s = static_cast<AvgState *>(sqlite3_aggregate_context(ctx, sizeof(AvgState)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const int t = sqlite3_value_type(v[0]);
    if (t == SQLITE_NULL)
        return;
    ++s->count;
    // Once any float is seen, later integers go through the float path too, adding only to dsum.
    if (t == SQLITE_INTEGER && !s->anyFloat) {
        const qint64 x = sqlite3_value_int64(v[0]);
        if (__builtin_add_overflow(s->isum, x, &s->isum))
            s->overflow = true;
        s->dsum += double(x);
        return;
    }
    qint64 i = 0;
    double d = 0;
    Num got;
    // Text input is read as a float; a text that cannot be converted sets an error on ctx.
    if (!toNumber(ctx, v[0], Num::Float, i, d, got))
        return;
    s->anyFloat = true;
    s->dsum += d;
}

void avgFinal(sqlite3_context *ctx)
{
    // Asking for size 0 returns null when no step ever ran, as for an empty group, which gives
    // NULL.
    auto *s = static_cast<AvgState *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    if (s->anyFloat)
        return sqlite3_result_double(ctx, s->dsum / double(s->count));
    if (s->overflow)
        return error(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    // Integer division truncates toward zero: inputs 1 and 2 average to 1, while 1 and 2.0 give
    // 1.5.
    sqlite3_result_int64(ctx, s->isum / s->count);
}

// ---- CAST / CONVERT ----------------------------------------------------------------------

void convertToInt(sqlite3_context *ctx, sqlite3_value *v, const QByteArray &type)
{
    qint64 r = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: r = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: {
        const double d = std::trunc(sqlite3_value_double(v));
        // The bounds keep the truncated value inside the 64-bit range before the cast.
        if (d < -9.2e18 || d > 9.2e18)
            return error(ctx, QStringLiteral("Arithmetic overflow error converting float to data type %1.").arg(QString::fromLatin1(type)));
        r = qint64(d);
        break;
    }
    case SQLITE_TEXT: {
        dt::DateTime d;
        const Text t = textOf(v);
        if (dt::parseCanonical(t.p, t.n, d)) { // days since 1900, rounded at noon
            // Dates count whole days from 1900-01-01, plus one from noon on: 1900-01-02 13:00
            // gives 2.
            r = dt::daysFromCivil(d.year, d.month, d.day) - kDays1900 + (d.hour >= 12 ? 1 : 0);
            break;
        }
        if (!textToInt(t, r))
            return error(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                                  .arg(shown(t), QString::fromLatin1(type)));
        break;
    }
    default:
        return error(ctx, QStringLiteral("Explicit conversion from varbinary to %1 is not supported.").arg(QString::fromLatin1(type)));
    }
    // Without a narrower type name, as for bigint, the full 64-bit range applies.
    qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    if (type == "int" || type == "integer") { lo = INT32_MIN; hi = INT32_MAX; }
    else if (type == "smallint") { lo = -32768; hi = 32767; }
    else if (type == "tinyint") { lo = 0; hi = 255; }
    // The type's range is checked after reading, so converting 300 to tinyint is an overflow error
    // rather than a wrapped value.
    if (r < lo || r > hi)
        return error(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(QString::fromLatin1(type)));
    sqlite3_result_int64(ctx, r);
}

QString cutText(const QString &s, int len)
{
    // A negative length means no limit.
    if (len < 0)
        return s;
    return s.left(len);
}

void convertToText(sqlite3_context *ctx, sqlite3_value *v, int len, sqlite3_value *styleValue)
{
    const bool hasStyle = sqlite3_value_type(styleValue) != SQLITE_NULL;
    const int style = hasStyle ? int(sqlite3_value_int64(styleValue)) : 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const QString s = QString::number(sqlite3_value_int64(v));
        // An integer too long for the length gives '*' rather than being cut: 123 into two
        // characters gives '*'.
        return resultText(ctx, len >= 0 && s.size() > len ? QStringLiteral("*") : s);
    }
    // Floats and blobs are cut to the length in UTF-16 units, not rejected.
    case SQLITE_FLOAT: return resultText(ctx, cutText(numberText(sqlite3_value_double(v)), len));
    case SQLITE_BLOB: {
        const QByteArray b(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        return resultText(ctx, cutText(QString::fromUtf8(b), len));
    }
    default: {
        const Text t = textOf(v);
        dt::DateTime d;
        // A date text is reformatted by the style, default 0, and an unknown style is an error
        // rather than a fallback.
        if (dt::parseCanonical(t.p, t.n, d)) {
            bool known = false;
            const QString s = dt::formatStyled(d, style, &known);
            if (!known)
                return error(ctx, QStringLiteral("%1 is not a valid style number when converting from datetime to a character string.").arg(style));
            return resultText(ctx, cutText(s, len));
        }
        if (len < 0)
            return resultText(ctx, t.p, t.n);
        // Other text is cut at a character boundary by code point count.
        return resultText(ctx, t.p, cpOffset(t.p, t.n, len));
    }
    }
}

void convertToDate(sqlite3_context *ctx, sqlite3_value *v, const QByteArray &type, sqlite3_value *styleValue)
{
    dt::DateTime d;
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const Text t = textOf(v);
        // Text tries the stored form first and only then the styled parser with the requested
        // style; numbers go through toDateTime as days since 1900.
        if (!dt::parseCanonical(t.p, t.n, d)) {
            const int style = sqlite3_value_type(styleValue) == SQLITE_NULL ? 0 : int(sqlite3_value_int64(styleValue));
            const QString s = QString::fromUtf8(t.p, t.n);
            if (!dt::parseStyled(s, style, d))
                return error(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string '%1'.").arg(s));
        }
    } else if (!toDateTime(ctx, v, d)) {
        return;
    }
    if (type == "date")
        d.hour = d.minute = d.second = d.msec = 0;
    else if (type == "smalldatetime") {
        const qint64 ms = dt::toMsecs(d);
        // smalldatetime rounds to the nearest minute, with 30 seconds rounding up: 12:00:30.000
        // becomes 12:01, and 12:00:29.999 becomes 12:00.
        d = dt::fromMsecs((ms + 30000) / 60000 * 60000);
    }
    resultDate(ctx, d);
}

void fnConvert(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // Arguments come as type name, length, value and style; only a NULL value gives NULL at once.
    sqlite3_value *value = v[2];
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QByteArray type(reinterpret_cast<const char *>(sqlite3_value_text(v[0])));
    // For the decimal types the length acts as the number of decimal places; for the text types it
    // is a character limit.
    const int len = int(sqlite3_value_int64(v[1]));
    if (type == "int" || type == "integer" || type == "smallint" || type == "tinyint" || type == "bigint")
        return convertToInt(ctx, value, type);
    if (type == "bit") {
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            const Text t = textOf(value);
            // Only the words TRUE and FALSE, in any case and with blanks around, are read as text;
            // other texts must be numbers, so '2' gives 1 and 'yes' is an error.
            const QByteArray s = QByteArray::fromStdString(trimmed(t)).toUpper();
            if (s == "TRUE")
                return sqlite3_result_int64(ctx, 1);
            if (s == "FALSE")
                return sqlite3_result_int64(ctx, 0);
        }
        qint64 i = 0;
        double d = 0;
        Num got;
        if (toNumber(ctx, value, Num::Float, i, d, got))
            sqlite3_result_int64(ctx, d != 0 ? 1 : 0);
        return;
    }
    if (type == "float" || type == "real" || type == "decimal" || type == "numeric" || type == "money" || type == "smallmoney") {
        qint64 i = 0;
        double d = 0;
        Num got;
        dt::DateTime date;
        if (isCanonicalDate(value, date)) {
            // A date text becomes fractional days since 1900, so 1900-01-02 12:00 gives 1.5.
            d = double(dt::toMsecs(date) - kDays1900 * 86400000LL) / 86400000.0;
        } else if (!toNumber(ctx, value, Num::Float, i, d, got)) {
            return;
        }
        if (type == "float" || type == "real")
            return sqlite3_result_double(ctx, d);
        const double scale = std::pow(10.0, len);
        // Rounds to len places with the same six-place cleaning step as tsql_round: 2.5 with len 0
        // gives 3.
        const double r = roundAway(std::round(d * scale * 1e6) / 1e6) / scale;
        // With no decimal places and a value within the 64-bit range the result is stored as an
        // integer, so it compares and prints as one.
        if (len == 0 && std::fabs(r) < 9e18)
            return sqlite3_result_int64(ctx, qint64(r));
        return sqlite3_result_double(ctx, r);
    }
    if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar" || type == "text" || type == "ntext")
        return convertToText(ctx, value, len == -2 ? -1 : len, v[3]);
    if (type == "datetime" || type == "smalldatetime" || type == "date" || type == "datetime2")
        return convertToDate(ctx, value, type, v[3]);
    if (type == "varbinary" || type == "binary") {
        // The value's bytes are stored as a blob; numbers become their text form first.
        const Text t = textOf(value);
        return sqlite3_result_blob(ctx, t.p, t.n, SQLITE_TRANSIENT);
    }
    error(ctx, QStringLiteral("conversion to %1 is not supported").arg(QString::fromLatin1(type)));
}

struct FunctionDef {
    // SQL name used in queries; the same name may appear twice with different argument counts.
    const char *name;
    // Exact argument count; SQLite picks the entry whose count matches the call.
    int args;
    // Becomes SQLITE_DETERMINISTIC, which lets SQLite evaluate a call with constant arguments once
    // instead of once per row.
    bool deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

void registerSqliteExtensions(sqlite3 *db)
{
    // Registers the TSQL collation for UTF-8 text with no user data and no destructor.
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, collateTsql, nullptr);

    // Static, so the table is built once and shared by every registration.
    static const FunctionDef functions[] = {
        {"tsql_add", 2, true, fnAdd},
        {"tsql_sub", 2, true, fnSub},
        {"tsql_div", 2, true, fnDiv},
        // GETDATE() is one value for the whole statement, as on SQL Server: marked
        // deterministic, SQLite evaluates the argument-less call once per run of the statement
        // instead of once per row (rows ordered by ISNULL(date, GETDATE()) otherwise compare
        // times a millisecond apart).
        {"tsql_now", 0, true, fnNow},
        {"tsql_datepart", 2, true, fnDatePart},
        {"tsql_dateadd", 3, true, fnDateAdd},
        {"tsql_datediff", 3, true, fnDateDiff},
        {"tsql_len", 1, true, fnLen},
        {"tsql_left", 2, true, fnLeft},
        {"tsql_right", 2, true, fnRight},
        {"tsql_substring", 3, true, fnSubstring},
        {"tsql_charindex", 2, true, fnCharIndex},
        {"tsql_charindex", 3, true, fnCharIndex},
        {"tsql_replace", 3, true, fnReplace},
        {"tsql_replicate", 2, true, fnReplicate},
        {"tsql_round", 2, true, fnRound},
        {"tsql_round", 3, true, fnRound},
        {"tsql_floor", 1, true, fnFloor},
        {"tsql_ceiling", 1, true, fnCeiling},
        {"tsql_convert", 4, true, fnConvert},
        {"tsql_geo2uni", 1, true, fnGeoToUnicode},
    };
    for (const FunctionDef &f : functions) {
        // SQLITE_INNOCUOUS lets these functions run inside views and triggers even when the schema
        // is not trusted.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // tsql_charindex and tsql_round are registered for two and three arguments with one
        // function each, which reads argc to tell the forms apart.
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
    // AVG is an aggregate, so it gets step and final callbacks and no scalar callback.
    sqlite3_create_function_v2(db, "tsql_avg", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC,
                               nullptr, nullptr, avgStep, avgFinal, nullptr);
}

} // namespace tsql
