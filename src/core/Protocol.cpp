#include "Protocol.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QFileInfo>
#include <ctime>
#include <mutex>

namespace zvk::protocol {

QCborValue encodeValue(const QVariant &raw)
{
    const QVariant v = normalizeValue(raw);
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QCborValue(QCborValue::Null);
    case ValueType::Int: return QCborValue(v.toLongLong());
    case ValueType::Float: return QCborValue(v.toDouble());
    case ValueType::Text: return QCborValue(v.toString());
    case ValueType::Bytes: return QCborValue(v.toByteArray());
    case ValueType::Date:
        return QCborValue(QCborTag(kDateTag), QCborValue(dateToText(v.toDate())));
    case ValueType::DateTime:
        // Wall-clock text without a zone: both ends read it back unchanged.
        return QCborValue(QCborTag(QCborKnownTags::DateTimeString),
                          QCborValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
    }
    return QCborValue(QCborValue::Null);
}

QVariant decodeValue(const QCborValue &c)
{
    if (c.isNull() || c.isUndefined())
        return QVariant();
    if (c.isInteger())
        return QVariant(c.toInteger());
    if (c.isDouble())
        return QVariant(c.toDouble());
    if (c.isString())
        return QVariant(c.toString());
    if (c.isByteArray())
        return QVariant(c.toByteArray());
    if (c.isBool())
        return QVariant(qint64(c.toBool() ? 1 : 0));
    if (c.isTag()) {
        const quint64 tag = quint64(c.tag());
        const QString text = c.taggedValue().toString();
        if (tag == kDateTag) {
            const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                throw DecodeError("malformed date value");
            return QVariant(d);
        }
        if (tag == quint64(QCborKnownTags::DateTimeString)) {
            const QDateTime dt = dateTimeFromText(text);
            if (!dt.isValid())
                throw DecodeError("malformed date-time value");
            return QVariant(dt);
        }
    }
    if (c.isDateTime()) { // a plain QCborValue(QDateTime) from a foreign writer
        return QVariant(c.toDateTime());
    }
    throw DecodeError("unsupported value in body");
}

QCborValue encodeParams(const ParamList &params)
{
    QCborArray arr;
    for (const Param &p : params) {
        QCborMap m;
        m.insert(QStringLiteral("name"), p.name);
        m.insert(QStringLiteral("type"), valueTypeName(p.type));
        m.insert(QStringLiteral("value"), encodeValue(p.value));
        arr.append(m);
    }
    return arr;
}

ParamList decodeParams(const QCborValue &c)
{
    ParamList out;
    if (c.isUndefined() || c.isNull())
        return out;
    if (!c.isArray())
        throw DecodeError("params must be an array");
    for (const QCborValue &item : c.toArray()) {
        if (!item.isMap())
            throw DecodeError("each param must be a map");
        const QCborMap m = item.toMap();
        Param p;
        p.name = m.value(QStringLiteral("name")).toString();
        if (p.name.isEmpty())
            throw DecodeError("param without a name");
        p.type = valueTypeFromName(m.value(QStringLiteral("type")).toString());
        p.value = decodeValue(m.value(QStringLiteral("value")));
        out.append(p);
    }
    return out;
}

QCborMap encodeResultSet(const ResultSet &rs)
{
    QCborArray cols;
    for (const Column &col : rs.columns) {
        QCborMap m;
        m.insert(QStringLiteral("name"), col.name);
        m.insert(QStringLiteral("type"), valueTypeName(col.type));
        cols.append(m);
    }
    QCborArray rows;
    for (const auto &row : rs.rows) {
        QCborArray r;
        for (const QVariant &v : row)
            r.append(encodeValue(v));
        rows.append(r);
    }
    QCborMap out;
    out.insert(QStringLiteral("columns"), cols);
    out.insert(QStringLiteral("rows"), rows);
    return out;
}

namespace {

// With TZ unset, the C library looks at /etc/localtime again for every local-time
// conversion, which dominates reading result sets full of date-times.  Naming the zone file
// once keeps the same zone and lets the library cache it.
void cacheLocalTimeZone()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
    });
}

} // namespace

ResultSet decodeResultSet(const QCborValue &c)
{
    cacheLocalTimeZone();
    if (!c.isMap())
        throw DecodeError("result set must be a map");
    const QCborMap m = c.toMap();
    ResultSet rs;
    for (const QCborValue &col : m.value(QStringLiteral("columns")).toArray()) {
        const QCborMap cm = col.toMap();
        rs.columns.append({cm.value(QStringLiteral("name")).toString(),
                           valueTypeFromName(cm.value(QStringLiteral("type")).toString())});
    }
    const QCborArray rows = m.value(QStringLiteral("rows")).toArray();
    rs.rows.reserve(rows.size());
    for (const QCborValue &row : rows) {
        const QCborArray ra = row.toArray();
        if (ra.size() != rs.columns.size())
            throw DecodeError("row width differs from the column count");
        QList<QVariant> r;
        r.reserve(ra.size());
        for (const QCborValue &v : ra)
            r.append(decodeValue(v));
        rs.rows.append(std::move(r));
    }
    return rs;
}

QCborMap encodeCall(const Call &call)
{
    QCborMap m;
    m.insert(QStringLiteral("provider"), call.provider);
    m.insert(QStringLiteral("text"), call.text);
    m.insert(QStringLiteral("params"), encodeParams(call.params));
    if (call.paramSet) {
        QCborArray names, types, rows;
        for (const QString &n : call.paramSet->names)
            names.append(n);
        for (ValueType t : call.paramSet->types)
            types.append(valueTypeName(t));
        for (const auto &row : call.paramSet->rows) {
            QCborArray r;
            for (const QVariant &v : row)
                r.append(encodeValue(v));
            rows.append(r);
        }
        QCborMap set;
        set.insert(QStringLiteral("names"), names);
        set.insert(QStringLiteral("types"), types);
        set.insert(QStringLiteral("rows"), rows);
        m.insert(QStringLiteral("paramSet"), set);
    }
    return m;
}

namespace {

void writeValue(QCborStreamWriter &w, const QVariant &raw)
{
    const QVariant v = normalizeValue(raw);
    switch (valueTypeOf(v)) {
    case ValueType::Null: w.append(nullptr); return;
    case ValueType::Int: w.append(v.toLongLong()); return;
    case ValueType::Float: w.append(v.toDouble()); return;
    case ValueType::Text: w.append(v.toString()); return;
    case ValueType::Bytes: w.append(v.toByteArray()); return;
    case ValueType::Date:
        w.append(QCborTag(kDateTag));
        w.append(dateToText(v.toDate()));
        return;
    case ValueType::DateTime:
        w.append(QCborKnownTags::DateTimeString);
        w.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        return;
    }
    w.append(nullptr);
}

} // namespace

QByteArray encodeCallBytes(const Call &call)
{
    QByteArray out;
    QCborStreamWriter w(&out);
    w.startMap(call.paramSet ? 4 : 3);
    w.append(QLatin1String("provider"));
    w.append(call.provider);
    w.append(QLatin1String("text"));
    w.append(call.text);
    w.append(QLatin1String("params"));
    w.startArray(quint64(call.params.size()));
    for (const Param &p : call.params) {
        w.startMap(3);
        w.append(QLatin1String("name"));
        w.append(p.name);
        w.append(QLatin1String("type"));
        w.append(valueTypeName(p.type));
        w.append(QLatin1String("value"));
        writeValue(w, p.value);
        w.endMap();
    }
    w.endArray();
    if (call.paramSet) {
        const ParamSet &set = *call.paramSet;
        w.append(QLatin1String("paramSet"));
        w.startMap(3);
        w.append(QLatin1String("names"));
        w.startArray(quint64(set.names.size()));
        for (const QString &n : set.names)
            w.append(n);
        w.endArray();
        w.append(QLatin1String("types"));
        w.startArray(quint64(set.types.size()));
        for (ValueType t : set.types)
            w.append(valueTypeName(t));
        w.endArray();
        w.append(QLatin1String("rows"));
        w.startArray(quint64(set.rows.size()));
        for (const auto &row : set.rows) {
            w.startArray(quint64(row.size()));
            for (const QVariant &v : row)
                writeValue(w, v);
            w.endArray();
        }
        w.endArray();
        w.endMap();
    }
    w.endMap();
    return out;
}

Call decodeCall(const QCborValue &c)
{
    if (!c.isMap())
        throw DecodeError("call body must be a map");
    const QCborMap m = c.toMap();
    Call call;
    call.provider = m.value(QStringLiteral("provider")).toString();
    call.text = m.value(QStringLiteral("text")).toString();
    call.params = decodeParams(m.value(QStringLiteral("params")));
    if (call.provider.isEmpty())
        throw DecodeError("call without a provider");
    const QCborValue set = m.value(QStringLiteral("paramSet"));
    if (!set.isUndefined() && !set.isNull()) {
        if (!set.isMap())
            throw DecodeError("paramSet must be a map");
        const QCborMap sm = set.toMap();
        const QCborValue names = sm.value(QStringLiteral("names"));
        const QCborValue types = sm.value(QStringLiteral("types"));
        const QCborValue rows = sm.value(QStringLiteral("rows"));
        if (!names.isArray() || !types.isArray() || !rows.isArray())
            throw DecodeError("paramSet needs the arrays names, types and rows");
        ParamSet ps;
        for (const QCborValue &n : names.toArray()) {
            if (!n.isString() || n.toString().isEmpty())
                throw DecodeError("paramSet: a name must be a non-empty text");
            ps.names.append(n.toString());
        }
        for (const QCborValue &t : types.toArray())
            ps.types.append(valueTypeFromName(t.toString()));
        if (ps.types.size() != ps.names.size())
            throw DecodeError("paramSet: as many types as names are needed");
        const QCborArray ra = rows.toArray();
        ps.rows.reserve(ra.size());
        for (const QCborValue &row : ra) {
            const QCborArray values = row.toArray();
            if (!row.isArray() || values.size() != ps.names.size())
                throw DecodeError(QStringLiteral("paramSet: row %1 must be an array of %2 values")
                                      .arg(ps.rows.size() + 1).arg(ps.names.size()).toStdString());
            QList<QVariant> r;
            r.reserve(values.size());
            for (const QCborValue &v : values)
                r.append(decodeValue(v));
            ps.rows.append(std::move(r));
        }
        call.paramSet = std::move(ps);
    }
    return call;
}

} // namespace zvk::protocol

namespace zvk::protocol {

namespace {

class StreamDecoder {
public:
    explicit StreamDecoder(const QByteArray &bytes) : r(bytes) {}

    ResultSet resultSet()
    {
        ResultSet rs;
        if (!r.isMap())
            fail("result set must be a map");
        r.enterContainer();
        while (r.hasNext()) {
            const QString key = string();
            if (key == u"columns")
                columns(rs);
            else if (key == u"rows")
                rows(rs);
            else
                r.next(); // unknown member: skipped
            check();
        }
        r.leaveContainer();
        check();
        for (const auto &row : std::as_const(rs.rows))
            if (row.size() != rs.columns.size())
                fail("row width differs from the column count");
        return rs;
    }

    Call call()
    {
        Call c;
        if (!r.isMap())
            fail("call body must be a map");
        r.enterContainer();
        while (r.hasNext()) {
            const QString key = string();
            if (key == u"provider" && r.isString())
                c.provider = string();
            else if (key == u"text" && r.isString())
                c.text = string();
            else if (key == u"params")
                c.params = params();
            else if (key == u"paramSet")
                c.paramSet = paramSet();
            else
                r.next();
            check();
        }
        r.leaveContainer();
        check();
        if (c.provider.isEmpty())
            fail("call without a provider");
        return c;
    }

private:
    [[noreturn]] void fail(const char *what) { throw DecodeError(what); }
    [[noreturn]] void fail(const QString &what) { throw DecodeError(what.toStdString()); }

    ParamList params()
    {
        ParamList out;
        if (r.isNull() || r.isUndefined()) {
            r.next();
            return out;
        }
        if (!r.isArray())
            fail("params must be an array");
        r.enterContainer();
        while (r.hasNext()) {
            if (!r.isMap())
                fail("each param must be a map");
            r.enterContainer();
            Param p;
            while (r.hasNext()) {
                const QString key = string();
                if (key == u"name" && r.isString())
                    p.name = string();
                else if (key == u"type" && r.isString())
                    p.type = valueTypeFromName(string());
                else if (key == u"value")
                    p.value = value();
                else
                    r.next();
                check();
            }
            r.leaveContainer();
            if (p.name.isEmpty())
                fail("param without a name");
            out.append(std::move(p));
        }
        r.leaveContainer();
        return out;
    }

    ParamSet paramSet()
    {
        ParamSet ps;
        if (!r.isMap())
            fail("paramSet must be a map");
        bool haveNames = false, haveTypes = false, haveRows = false;
        r.enterContainer();
        while (r.hasNext()) {
            const QString key = string();
            if (key == u"names" && r.isArray()) {
                haveNames = true;
                r.enterContainer();
                while (r.hasNext()) {
                    if (!r.isString())
                        fail("paramSet: a name must be a non-empty text");
                    ps.names.append(string());
                    if (ps.names.back().isEmpty())
                        fail("paramSet: a name must be a non-empty text");
                }
                r.leaveContainer();
            } else if (key == u"types" && r.isArray()) {
                haveTypes = true;
                r.enterContainer();
                while (r.hasNext())
                    ps.types.append(valueTypeFromName(r.isString() ? string() : (r.next(), QString())));
                r.leaveContainer();
            } else if (key == u"rows" && r.isArray()) {
                haveRows = true;
                if (r.isLengthKnown())
                    ps.rows.reserve(qsizetype(r.length()));
                r.enterContainer();
                while (r.hasNext()) {
                    QList<QVariant> row;
                    if (r.isArray()) {
                        if (r.isLengthKnown())
                            row.reserve(qsizetype(r.length()));
                        r.enterContainer();
                        while (r.hasNext()) {
                            row.append(value());
                            check();
                        }
                        r.leaveContainer();
                    } else {
                        fail(QStringLiteral("paramSet: row %1 must be an array").arg(ps.rows.size() + 1));
                    }
                    ps.rows.append(std::move(row));
                }
                r.leaveContainer();
            } else {
                r.next();
            }
            check();
        }
        r.leaveContainer();
        if (!haveNames || !haveTypes || !haveRows)
            fail("paramSet needs the arrays names, types and rows");
        if (ps.types.size() != ps.names.size())
            fail("paramSet: as many types as names are needed");
        for (qsizetype i = 0; i < ps.rows.size(); ++i)
            if (ps.rows[i].size() != ps.names.size())
                fail(QStringLiteral("paramSet: row %1 must be an array of %2 values").arg(i + 1).arg(ps.names.size()));
        return ps;
    }

    void check()
    {
        if (r.lastError() != QCborError::NoError)
            fail("malformed CBOR body");
    }

    QString string()
    {
        if (!r.isString())
            fail("text expected");
        QString out;
        auto res = r.readString();
        while (res.status == QCborStreamReader::Ok) {
            out += res.data;
            res = r.readString();
        }
        if (res.status == QCborStreamReader::Error)
            fail("malformed text");
        return out;
    }

    QByteArray bytes()
    {
        QByteArray out;
        auto res = r.readByteArray();
        while (res.status == QCborStreamReader::Ok) {
            out += res.data;
            res = r.readByteArray();
        }
        if (res.status == QCborStreamReader::Error)
            fail("malformed byte string");
        return out;
    }

    void columns(ResultSet &rs)
    {
        if (!r.isArray())
            fail("columns must be an array");
        r.enterContainer();
        while (r.hasNext()) {
            if (!r.isMap())
                fail("column must be a map");
            r.enterContainer();
            Column col;
            while (r.hasNext()) {
                const QString key = string();
                if (key == u"name")
                    col.name = string();
                else if (key == u"type")
                    col.type = valueTypeFromName(string());
                else
                    r.next();
                check();
            }
            r.leaveContainer();
            rs.columns.append(col);
        }
        r.leaveContainer();
    }

    void rows(ResultSet &rs)
    {
        if (!r.isArray())
            fail("rows must be an array");
        if (r.isLengthKnown())
            rs.rows.reserve(qsizetype(r.length()));
        r.enterContainer();
        while (r.hasNext()) {
            if (!r.isArray())
                fail("row must be an array");
            QList<QVariant> row;
            if (r.isLengthKnown())
                row.reserve(qsizetype(r.length()));
            r.enterContainer();
            while (r.hasNext()) {
                row.append(value());
                check();
            }
            r.leaveContainer();
            rs.rows.append(std::move(row));
        }
        r.leaveContainer();
    }

    QVariant value()
    {
        switch (r.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            const qint64 v = r.toInteger();
            r.next();
            return QVariant(v);
        }
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double: {
            double v = r.isDouble() ? r.toDouble() : r.isFloat() ? double(r.toFloat()) : double(r.toFloat16());
            r.next();
            return QVariant(v);
        }
        case QCborStreamReader::String:
            return QVariant(string());
        case QCborStreamReader::ByteArray:
            return QVariant(bytes());
        case QCborStreamReader::SimpleType:
            if (r.isNull() || r.isUndefined()) {
                r.next();
                return QVariant();
            }
            if (r.isBool()) {
                const bool b = r.toBool();
                r.next();
                return QVariant(qint64(b ? 1 : 0));
            }
            break;
        case QCborStreamReader::Tag: {
            const quint64 tag = quint64(r.toTag());
            r.next();
            const QString text = string();
            if (tag == kDateTag) {
                // "yyyy-MM-dd" read by hand: QDate::fromString with a format is slow per value.
                const QDate d = text.size() == 10 ? dateTimeFromText(text).date() : QDate();
                if (!d.isValid())
                    fail("malformed date value");
                return QVariant(d);
            }
            if (tag == quint64(QCborKnownTags::DateTimeString)) {
                const QDateTime dt = dateTimeFromText(text);
                if (!dt.isValid())
                    fail("malformed date-time value");
                return QVariant(dt);
            }
            break;
        }
        default:
            break;
        }
        fail("unsupported value in body");
    }

    QCborStreamReader r;
};

} // namespace

ResultSet decodeResultSet(const QByteArray &cbor)
{
    cacheLocalTimeZone();
    return StreamDecoder(cbor).resultSet();
}

Call decodeCall(const QByteArray &cbor)
{
    return StreamDecoder(cbor).call();
}

} // namespace zvk::protocol
