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
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace zvk::report
