#include "ResultEncoder.h"

#include "Protocol.h"

#include <QCborStreamWriter>
#include <QSet>

namespace zvk::server {

namespace {

// Fixed-width decimal digits into a UTF-16 buffer.
inline void putDigits(char16_t *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss.zzz" as QDate/QDateTime::toString make them, without
// parsing a format string for every value (the common years 1..9999 only).
bool formatDate(const QDate &d, char16_t *&out)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return false;
    putDigits(out, d.year(), 4);
    *out++ = u'-';
    putDigits(out, d.month(), 2);
    *out++ = u'-';
    putDigits(out, d.day(), 2);
    return true;
}

void writeDate(QCborStreamWriter &w, const QDate &d)
{
    char16_t buf[10];
    char16_t *p = buf;
    if (formatDate(d, p))
        w.append(QStringView(buf, 10));
    else
        w.append(dateToText(d));
}

void writeDateTime(QCborStreamWriter &w, const QDateTime &dt)
{
    char16_t buf[23];
    char16_t *p = buf;
    const QTime t = dt.time();
    if (dt.isValid() && formatDate(dt.date(), p)) {
        *p++ = u'T';
        putDigits(p, t.hour(), 2);
        *p++ = u':';
        putDigits(p, t.minute(), 2);
        *p++ = u':';
        putDigits(p, t.second(), 2);
        *p++ = u'.';
        putDigits(p, t.msec(), 3);
        w.append(QStringView(buf, 23));
    } else {
        w.append(dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
}

void writeValue(QCborStreamWriter &w, const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        w.append(nullptr);
        return;
    case QMetaType::LongLong:
        w.append(v.toLongLong());
        return;
    case QMetaType::Double:
        w.append(v.toDouble());
        return;
    case QMetaType::QString:
        w.append(QStringView(*static_cast<const QString *>(v.constData())));
        return;
    case QMetaType::QDate:
        w.append(QCborTag(protocol::kDateTag));
        writeDate(w, *static_cast<const QDate *>(v.constData()));
        return;
    case QMetaType::QDateTime:
        w.append(QCborKnownTags::DateTimeString);
        writeDateTime(w, *static_cast<const QDateTime *>(v.constData()));
        return;
    case QMetaType::QByteArray:
        w.append(v.toByteArray());
        return;
    default:
        break;
    }
    // Anything else (int, bool, float, ...) in its canonical form, which is one of the above.
    writeValue(w, normalizeValue(v));
}

} // namespace

QByteArray encodeResultSet(const ResultSet &rs)
{
    QByteArray out;
    out.reserve(64 + rs.rows.size() * qMax<qsizetype>(rs.columns.size(), 1) * 12);
    QCborStreamWriter w(&out);
    w.startMap(2);
    w.append(QLatin1String("columns"));
    w.startArray(quint64(rs.columns.size()));
    for (const Column &c : rs.columns) {
        w.startMap(2);
        w.append(QLatin1String("name"));
        w.append(c.name);
        w.append(QLatin1String("type"));
        w.append(valueTypeName(c.type));
        w.endMap();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    w.startArray(quint64(rs.rows.size()));
    for (const auto &row : rs.rows) {
        w.startArray(quint64(row.size()));
        for (const QVariant &v : row)
            writeValue(w, v);
        w.endArray();
    }
    w.endArray();
    w.endMap();
    return out;
}

void makeColumnNamesUnique(QList<Column> &columns)
{
    QSet<QString> used;
    for (const Column &c : columns)
        used.insert(c.name.toUpper());
    QSet<QString> seen;
    for (Column &c : columns) {
        const QString upper = c.name.toUpper();
        if (!seen.contains(upper)) {
            seen.insert(upper);
            continue;
        }
        for (int n = 1;; ++n) {
            const QString candidate = QStringLiteral("%1_%2").arg(c.name).arg(n);
            if (!used.contains(candidate.toUpper())) {
                c.name = candidate;
                used.insert(candidate.toUpper());
                seen.insert(candidate.toUpper());
                break;
            }
        }
    }
}

} // namespace zvk::server
