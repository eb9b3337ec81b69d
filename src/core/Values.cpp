/*
 * Converts between the program's value kinds and their wire names, brings any QVariant to one
 * canonical content per kind, and reads date and date-time text. The readers are templates
 * instantiated for QChar and for UTF-8 char, so one parser checks both QString text and raw bytes
 * position by position. dateTimeFromText() falls back to QDateTime::fromString only when that
 * parser rejects the text. cacheLocalTimeZone() stands apart and does its setup once per process.
 */
#include "Values.h"

#include <QFileInfo>
#include <ctime>
#include <mutex>

namespace zvk {

QString valueTypeName(ValueType t)
{
    switch (t) {
    case ValueType::Null: return QStringLiteral("null");
    case ValueType::Int: return QStringLiteral("int");
    case ValueType::Float: return QStringLiteral("float");
    case ValueType::Text: return QStringLiteral("text");
    case ValueType::Date: return QStringLiteral("date");
    case ValueType::DateTime: return QStringLiteral("datetime");
    case ValueType::Bytes: return QStringLiteral("bytes");
    }
    // Reached only for a value outside the enumerators; "text" matches the fallback of
    // valueTypeFromName().
    return QStringLiteral("text");
}

ValueType valueTypeFromName(const QString &name)
{
    // Case-insensitive, with "integer" and "double" as aliases; any other name is Text.
    const QString n = name.toLower();
    if (n == u"null") return ValueType::Null;
    if (n == u"int" || n == u"integer") return ValueType::Int;
    if (n == u"float" || n == u"double") return ValueType::Float;
    if (n == u"date") return ValueType::Date;
    if (n == u"datetime") return ValueType::DateTime;
    if (n == u"bytes") return ValueType::Bytes;
    return ValueType::Text;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

ValueType valueTypeOf(const QVariant &v)
{
    if (isNullValue(v))
        return ValueType::Null;
    // bool and every integer width are Int; any content not listed here, a QTime for instance,
    // counts as Text.
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ValueType::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueType::Float;
    case QMetaType::QDate:
        return ValueType::Date;
    case QMetaType::QDateTime:
        return ValueType::DateTime;
    case QMetaType::QByteArray:
        return ValueType::Bytes;
    default:
        return ValueType::Text;
    }
}

QVariant normalizeValue(const QVariant &v)
{
    // Example: QVariant(true) is Int and becomes qint64 1, a float 1.5f becomes double 1.5, and a
    // QTime becomes its toString() text.
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QVariant();
    case ValueType::Int: return QVariant(v.toLongLong());
    case ValueType::Float: return QVariant(v.toDouble());
    case ValueType::Date: return QVariant(v.toDate());
    case ValueType::DateTime: return QVariant(v.toDateTime());
    case ValueType::Bytes: return QVariant(v.toByteArray());
    case ValueType::Text: return QVariant(v.toString());
    }
    return v;
}

Param makeParam(const QString &name, const QVariant &value)
{
    Param p;
    p.name = name;
    p.value = normalizeValue(value);
    // Typed from the normalized value, so a null value gives a Null parameter.
    p.type = valueTypeOf(p.value);
    return p;
}

int ResultSet::columnIndex(const QString &name) const
{
    // Linear scan; with duplicate names the first column wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString dateTimeToText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dateToText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// Reads "yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]]" by hand, from UTF-16 text or straight from UTF-8
// bytes: the form every date-time of the wire and of the embedded database takes.
// QDateTime::fromString tries formats one by one and is far too slow for result sets of many
// thousand rows.
inline char16_t unitOf(QChar c) { return c.unicode(); }
// Goes through unsigned char so bytes of multi-byte UTF-8 sequences stay positive and then fail
// the digit checks.
inline char16_t unitOf(char c) { return char16_t(static_cast<unsigned char>(c)); }
inline bool isDigitUnit(QChar c) { return c.isDigit(); }
inline bool isDigitUnit(char c) { return c >= '0' && c <= '9'; }

template <typename Ch> bool readDigits(const Ch *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = unitOf(p[i]);
        if (c < u'0' || c > u'9')
            return false;
        // No field reads more than four digits, so v cannot overflow.
        v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
}

// The "yyyy-MM-dd" at the start of p (n units long).
template <typename Ch> QDate fastDate(const Ch *p, int n)
{
    int y, mo, d;
    // Positions 4 and 7 must be '-' and the year, month and day fields all digits; units after the
    // tenth are not looked at here.
    if (n < 10 || unitOf(p[4]) != u'-' || unitOf(p[7]) != u'-' || !readDigits(p, 4, y) || !readDigits(p + 5, 2, mo)
        || !readDigits(p + 8, 2, d))
        return QDate();
    // An impossible month or day gives an invalid QDate, which callers test.
    return QDate(y, mo, d);
}

template <typename Ch> QDateTime fastDateTime(const Ch *p, int n)
{
    int h = 0, mi = 0, s = 0, ms = 0;
    const QDate date = fastDate(p, n);
    if (!date.isValid())
        return QDateTime();
    // Length chooses the form: 10 is a date alone at midnight, 16 adds hours and minutes, 19
    // seconds, 21 or more a fraction.
    if (n > 10) {
        if ((unitOf(p[10]) != u' ' && unitOf(p[10]) != u'T') || n < 16 || unitOf(p[13]) != u':'
            || !readDigits(p + 11, 2, h) || !readDigits(p + 14, 2, mi))
            return QDateTime();
        if (n > 16) {
            if (n < 19 || unitOf(p[16]) != u':' || !readDigits(p + 17, 2, s))
                return QDateTime();
            if (n > 19) {
                if (unitOf(p[19]) != u'.' || n < 21)
                    return QDateTime();
                // One to three fraction digits are scaled to milliseconds: a single "5" reads 5
                // and becomes 500 after two multiplications by 10.
                int digits = qMin(n - 20, 3);
                if (!readDigits(p + 20, digits, ms))
                    return QDateTime();
                for (int i = digits; i < 3; ++i)
                    ms *= 10;
                for (int i = 23; i < n; ++i) // finer than milliseconds: ignored, digits only
                    if (!isDigitUnit(p[i]))
                        return QDateTime();
            }
        }
    }
    // An hour above 23 or minutes or seconds above 59 make the time invalid, and so the whole
    // result.
    const QTime time(h, mi, s, ms);
    if (!time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

void cacheLocalTimeZone()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // call_once runs the check once even when several threads ask; a TZ already set is left as
        // it is.
        if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
    });
}

QDateTime dateTimeFromUtf8(const char *p, qsizetype n)
{
    // The length is bounded before the cast to int; input of 64 bytes or more is refused.
    return n > 0 && n < 64 ? fastDateTime(p, int(n)) : QDateTime();
}

QDate dateFromUtf8(const char *p, qsizetype n)
{
    // Only exactly ten bytes can be a date here, so a date-time text is refused.
    return n == 10 ? fastDate(p, 10) : QDate();
}

QDateTime dateTimeFromText(const QString &text)
{
    const QDateTime fast = fastDateTime(text.constData(), int(text.size()));
    if (fast.isValid())
        return fast;
    // The fallback accepts surrounding whitespace, which the fast reader refuses.
    QString t = text.trimmed();
    // A 'T' separator becomes a space so the formats below, all written with a space, can match.
    if (t.size() >= 11 && t[10] == u'T')
        t[10] = u' ';
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                    "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    if (t.size() > 23) { // more than milliseconds: cut the extra digits
        QDateTime dt = QDateTime::fromString(t.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

} // namespace zvk
