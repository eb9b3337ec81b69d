#include "ReportText.h"

#include "GeoText.h"

#include <QDate>
#include <QDateTime>
#include <array>

namespace zvk::report {

namespace {
// Index: ASCII letter; value: Unicode Georgian letter or 0.
constexpr std::array<char16_t, 128> makeLatinKeyedTable()
{
    std::array<char16_t, 128> t{};
    const char *latin = "abgdevzTiklmnopJrstufqRySCcZwWxjh";
    const char16_t geo[] = u"აბგდევზთიკლმნოპჟრსტუფქღყშჩცძწჭხჯჰ";
    for (int i = 0; latin[i]; ++i)
        t[static_cast<unsigned char>(latin[i])] = geo[i];
    return t;
}
constexpr auto kLatinKeyed = makeLatinKeyedTable();

// dd/MM/yyyy, written digit by digit: reports print a date in most rows, and going through
// the locale's formatter cost more than the rest of the cell.  Years outside 1..9999 take the
// formatter's way.
QString dayMonthYear(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (y < 1 || y > 9999)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    const char16_t digits[10] = {char16_t(u'0' + d / 10), char16_t(u'0' + d % 10), u'/',
                                 char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'/',
                                 char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                                 char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10)};
    return QString(reinterpret_cast<const QChar *>(digits), 10);
}
// Whole numbers 0..999, three characters a number (those of fewer digits left-aligned).
constexpr std::array<char16_t, 3000> makeSmallNumbers()
{
    std::array<char16_t, 3000> t{};
    for (int n = 0; n < 1000; ++n) {
        char16_t *p = &t[size_t(n) * 3];
        if (n >= 100)
            *p++ = char16_t(u'0' + n / 100);
        if (n >= 10)
            *p++ = char16_t(u'0' + n / 10 % 10);
        *p = char16_t(u'0' + n % 10);
    }
    return t;
}
constexpr auto kSmallNumbers = makeSmallNumbers();

// A whole number as it prints.  Small ones (item numbers, counts, codes: most numbers of a
// report) are texts over a table that lives as long as the program, so that a cell costs no
// allocation here and no release when its page is let go.
QString wholeNumberText(qint64 n)
{
    if (n < 0 || n >= 1000)
        return QString::number(n);
    const int digits = n >= 100 ? 3 : n >= 10 ? 2 : 1;
    return QString::fromRawData(reinterpret_cast<const QChar *>(&kSmallNumbers[size_t(n) * 3]), digits);
}
} // namespace

QString latinKeyedToUnicode(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 128 && kLatinKeyed[u])
            c = QChar(kLatinKeyed[u]);
    }
    return out;
}

QString toDisplay(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Unicode: return text;
    case TextEncoding::Legacy: return fnGeoToUnicode(text);
    case TextEncoding::LatinKeyed: return latinKeyedToUnicode(text);
    }
    return text;
}

QString formatValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: {
        // Read in place (most rows print a date).
        const QDate &date = *static_cast<const QDate *>(value.constData());
        return date.isValid() ? dayMonthYear(date) : QString();
    }
    case QMetaType::QDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(value.constData());
        if (dt.time() == QTime(0, 0))
            return dt.date().isValid() ? dayMonthYear(dt.date()) : QString();
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return wholeNumberText(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace zvk::report
