#pragma once
// Money: an exact currency amount with four decimal places (integer ten-thousandths), the
// arithmetic of the bank windows.  Amounts never pass through binary floating point inside
// the computations; values read from the database are rounded to four places once.

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace zvk::bank {

class Money {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(qint64 whole) { return fromUnits(whole * kScale); }
    /// A database or parameter value: integers exactly, doubles rounded to four places,
    /// texts as by fromText; null and unreadable values give 0.
    static Money fromVariant(const QVariant &v);
    /// A decimal text ("12", "-3.5", "0.0125", with '.' or ','); `ok` false (and 0) when it is
    /// not a number or has more than four decimals.  Blank text is 0 and ok.
    static Money fromText(const QString &text, bool *ok = nullptr);

    qint64 units() const { return m_units; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    /// "0.##": at most two decimals (rounded half away from zero), no trailing zeros.
    QString format() const;
    /// Fixed two decimals ("0.00").
    QString format2() const;
    /// The amount as a parameter value (a double with the exact four-place value's nearest
    /// representation; the server stores MONEY).
    QVariant toVariant() const;

    /// this × percent / 100, rounded half away from zero to four places.
    Money percent(const Money &pct) const;

    friend constexpr Money operator+(Money a, Money b) { return fromUnits(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return fromUnits(a.m_units - b.m_units); }
    friend constexpr Money operator-(Money a) { return fromUnits(-a.m_units); }
    Money &operator+=(Money b) { m_units += b.m_units; return *this; }
    friend constexpr bool operator==(Money a, Money b) { return a.m_units == b.m_units; }
    friend constexpr bool operator!=(Money a, Money b) { return a.m_units != b.m_units; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_units < b.m_units; }
    friend constexpr bool operator>(Money a, Money b) { return a.m_units > b.m_units; }
    friend constexpr bool operator<=(Money a, Money b) { return a.m_units <= b.m_units; }
    friend constexpr bool operator>=(Money a, Money b) { return a.m_units >= b.m_units; }

private:
    qint64 m_units = 0;
};

} // namespace zvk::bank
