#include "ResultEncoder.h"

#include "Protocol.h"

#include <QCborStreamWriter>
#include <QSet>

namespace zvk::server {

namespace {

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
        w.append(dateToText(v.toDate()));
        return;
    case QMetaType::QDateTime:
        w.append(QCborKnownTags::DateTimeString);
        w.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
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
