/*
 * Implements Money's conversions from database values and text, its two text formats, and its
 * percentage, all on integer ten-thousandths. divRound is the one rounding rule: half away from
 * zero. The percentage and format2 both use it. format builds on format2, and fromVariant hands
 * strings to fromText.
 */
#include "Money.h"

#include <QRegularExpression>

#include <cmath>

namespace zvk::bank {

namespace {

// a / b rounded half away from zero (b > 0).
qint64 divRound(__int128 a, __int128 b)
{
    // Rounding the magnitude makes it symmetric: 150/100 gives 2 and -150/100 gives -2. __int128
    // holds the product of two unit counts in percent without overflow.
    const bool neg = a < 0;
    if (neg)
        a = -a;
    __int128 q = a / b;
    if ((a % b) * 2 >= b)
        ++q;
    return qint64(neg ? -q : q);
}

} // namespace

Money Money::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    case QMetaType::QString:
        return fromText(v.toString());
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return {};
        // Doubles are rounded once to the nearest ten-thousandth. NaN, infinity and unconvertible
        // values give 0.
        return fromUnits(qint64(std::llround(d * double(kScale))));
    }
    }
}

Money Money::fromText(const QString &text, bool *ok)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    if (t.isEmpty())
        return {};
    const auto m = re.match(t);
    const QString whole = m.captured(2);
    const QString frac = m.captured(3);
    // The pattern accepts an empty whole part and an empty fraction, so a lone sign or separator
    // matches and is refused here. The 14-digit cap keeps whole × 10000 below qint64's limit:
    // 10^14 × 10^4 = 10^18.
    if (!m.hasMatch() || (whole.isEmpty() && frac.isEmpty()) || frac.size() > 4 || whole.size() > 14) {
        if (ok)
            *ok = false;
        return {};
    }
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * kScale;
    if (!frac.isEmpty())
        units += QString(frac).leftJustified(4, QLatin1Char('0')).toLongLong();
    return fromUnits(m.captured(1) == QLatin1String("-") ? -units : units);
}

QString Money::format2() const
{
    // Example: 12345 units (1.2345) round to 123 cents, giving "1.23". -50 units round to -1 cent,
    // giving "-0.01". -49 units round to 0 cents, giving "0.00".
    const qint64 cents = divRound(m_units, 100);
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Money::format() const
{
    QString s = format2();
    // Trailing zeros are dropped: "1.50" becomes "1.5", and "2.00" becomes "2." and then "2".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QVariant Money::toVariant() const
{
    return double(m_units) / double(kScale);
}

Money Money::percent(const Money &pct) const
{
    // Example: 250 (2,500,000 units) at 20 (200,000 units) gives 5×10^11 / 10^6 = 500,000 units,
    // which is 50.
    return fromUnits(divRound(__int128(m_units) * pct.m_units, __int128(kScale) * 100));
}

} // namespace zvk::bank
