#pragma once
// XML Schema simple values as they travel in SOAP messages: date-times read on their literal
// parts, booleans, integers with range checks, base64 binary.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace zvk::soap {

/// An xs:dateTime as written: date, time of day and the optional zone offset.  Nothing is
/// ever converted between zones: "1980-05-01T00:00:00+04:00" has the date 1980-05-01 on
/// every workstation, whatever its own time zone.
class XsDateTime {
public:
    XsDateTime() = default;
    explicit XsDateTime(QDate date, QTime time = QTime(0, 0), std::optional<int> utcOffsetSeconds = std::nullopt)
        : m_date(date), m_time(time), m_offset(utcOffsetSeconds) {}
    /// The wall-clock date and time of a QDateTime; no offset is written for it.
    static XsDateTime fromDateTime(const QDateTime &dt) { return XsDateTime(dt.date(), dt.time()); }

    /// Reads "yyyy-MM-ddThh:mm:ss[.fff…][Z|±hh:mm]" and, leniently, a bare "yyyy-MM-dd".
    /// Leading and trailing XML white space is ignored.  nullopt when the text is not one.
    static std::optional<XsDateTime> fromXml(QStringView text);
    /// "yyyy-MM-ddThh:mm:ss", with ".zzz" when there are milliseconds and the offset when set.
    QString toXml() const;

    bool isValid() const { return m_date.isValid() && m_time.isValid(); }
    QDate date() const { return m_date; } ///< the literal date part
    QTime time() const { return m_time; } ///< the literal time of day
    std::optional<int> utcOffsetSeconds() const { return m_offset; }
    /// The literal wall-clock date and time as a local QDateTime (no zone arithmetic).
    QDateTime toDateTime() const { return QDateTime(m_date, m_time); }

    bool operator==(const XsDateTime &o) const
    { return m_date == o.m_date && m_time == o.m_time && m_offset == o.m_offset; }

private:
    QDate m_date;
    QTime m_time;
    std::optional<int> m_offset;
};

/// xs:boolean: "true", "false", "1", "0" (white space around ignored).
std::optional<bool> parseXsBoolean(QStringView text);
inline QString xsBoolean(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
/// A decimal integer within [min, max] (xs:long, xs:int, xs:short): optional sign, digits only.
std::optional<qint64> parseXsInteger(QStringView text, qint64 min, qint64 max);
/// xs:base64Binary; line breaks and other white space inside are accepted.  nullopt when the
/// text holds anything else than base64 characters or is wrongly padded.
std::optional<QByteArray> parseBase64(QStringView text);

} // namespace zvk::soap
