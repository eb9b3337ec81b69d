/*
 * Converts database calls, parameters and result sets to and from CBOR bodies. Encoding works two
 * ways: encodeValue, encodeParams, encodeResultSet and encodeCall build QCbor value trees, while
 * CborOut and writeValue write the bytes of a call directly with the same keys. Decoding also
 * works several ways: tree decoders take a QCborValue, StreamDecoder reads a call from bytes with
 * QCborStreamReader, and ResultStreamReader is a resumable state machine that takes a result body
 * in pieces, with one decoded unit per step. Dates are sent as "yyyy-MM-dd" text under kDateTag
 * and date-times as zone-less text under the DateTimeString tag. Decoders turn booleans into the
 * integers 0 and 1 and throw DecodeError on input they cannot read.
 */
#include "Protocol.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QtCore/qfloat16.h>
#include <cstring>
#include <limits>
#include <vector>
#include <ctime>
#include <mutex>

namespace zvk::protocol {

namespace {

// Dates on the wire are "yyyy-MM-dd", written and read by hand: QDate's formatting and
// parsing read their format string again for every value, a cost that shows on parameter
// sets of many thousand rows.
QString wireDateText(const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Invalid dates and years outside 1..9999 fall back to dateToText, because the hand-built text
    // below has room for exactly four year digits.
    if (!d.isValid() || y < 1 || y > 9999)
        return dateToText(d);
    // Each digit is plain arithmetic on the parts: 2024-03-07 gives 2, 0, 2, 4 for the year, then
    // "03" and "07", so the result is "2024-03-07".
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                               char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    // char16_t and QChar are both 16-bit UTF-16 units, so the ten units become the string without
    // any conversion.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QDate wireDate(QStringView t)
{
    // Only text of exactly ten characters with dashes at positions 4 and 7 is parsed; anything
    // else gives a null QDate, which the callers report as a malformed date.
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    // Reads year, month and day digit by digit from offsets 0, 5 and 8: "1999-12-31" gives 1999,
    // 12 and 31. Any non-digit makes the whole date invalid.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < lengths[k]; ++i) {
            const char16_t c = t[starts[k] + i].unicode();
            if (c < u'0' || c > u'9')
                return QDate();
            parts[k] = parts[k] * 10 + (c - u'0');
        }
    // QDate itself rejects impossible combinations such as 2023-02-30, so the parser does not
    // check ranges itself.
    return QDate(parts[0], parts[1], parts[2]);
}

} // namespace

QCborValue encodeValue(const QVariant &raw)
{
    const QVariant v = normalizeValue(raw);
    // The value is normalised once, and its ValueType picks the CBOR form; writeValue below must
    // keep the same mapping, or tree and byte encodings of a call would differ.
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QCborValue(QCborValue::Null);
    case ValueType::Int: return QCborValue(v.toLongLong());
    case ValueType::Float: return QCborValue(v.toDouble());
    case ValueType::Text: return QCborValue(v.toString());
    case ValueType::Bytes: return QCborValue(v.toByteArray());
    case ValueType::Date:
        // The date text sits inside a tag so decoders can tell it from ordinary text with the same
        // characters.
        return QCborValue(QCborTag(kDateTag), QCborValue(wireDateText(v.toDate())));
    case ValueType::DateTime:
        // Wall-clock text without a zone: both ends read it back unchanged.
        return QCborValue(QCborTag(QCborKnownTags::DateTimeString),
                          QCborValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
    }
    // Reached only when valueTypeOf gives a value that the switch does not list.
    return QCborValue(QCborValue::Null);
}

QVariant decodeValue(const QCborValue &c)
{
    // CBOR null and undefined both decode to an invalid QVariant.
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
    // Booleans come back as the integers 0 and 1, not as bool.
    if (c.isBool())
        return QVariant(qint64(c.toBool() ? 1 : 0));
    // For a generic tag, the tagged item is read as text; a non-text item gives empty text, which
    // then fails as a malformed date or date-time. Tags other than these two fall through and are
    // rejected below.
    if (c.isTag()) {
        const quint64 tag = quint64(c.tag());
        const QString text = c.taggedValue().toString();
        if (tag == kDateTag) {
            const QDate d = wireDate(text);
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
    // A value of the QCborValue DateTime type, not a generic tag, is taken through toDateTime and
    // does not go through dateTimeFromText.
    if (c.isDateTime()) { // a plain QCborValue(QDateTime) from a foreign writer
        return QVariant(c.toDateTime());
    }
    // Arrays, maps, other tags and any other CBOR types end up here.
    throw DecodeError("unsupported value in body");
}

QCborValue encodeParams(const ParamList &params)
{
    // Parameters keep their list order; each one becomes a map with the keys name, type and value.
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
    // A missing or null params entry means no parameters, not an error.
    if (c.isUndefined() || c.isNull())
        return out;
    if (!c.isArray())
        throw DecodeError("params must be an array");
    for (const QCborValue &item : c.toArray()) {
        if (!item.isMap())
            throw DecodeError("each param must be a map");
        const QCborMap m = item.toMap();
        Param p;
        // A non-text name reads as empty text and so fails the name check below.
        p.name = m.value(QStringLiteral("name")).toString();
        if (p.name.isEmpty())
            throw DecodeError("param without a name");
        // The declared type is taken as given and is not checked against the decoded value.
        p.type = valueTypeFromName(m.value(QStringLiteral("type")).toString());
        p.value = decodeValue(m.value(QStringLiteral("value")));
        out.append(p);
    }
    return out;
}

// Writes only columns and rows. The count, types, error and code keys that ResultStreamReader also
// understands are never produced here.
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


ResultSet decodeResultSet(const QCborValue &c)
{
    // Called before any value is decoded, in the same way as the ResultStreamReader constructor
    // does.
    cacheLocalTimeZone();
    if (!c.isMap())
        throw DecodeError("result set must be a map");
    const QCborMap m = c.toMap();
    ResultSet rs;
    // A missing columns entry converts to an empty array, which leaves zero columns; any non-empty
    // row then fails the width check.
    for (const QCborValue &col : m.value(QStringLiteral("columns")).toArray()) {
        const QCborMap cm = col.toMap();
        rs.columns.append({cm.value(QStringLiteral("name")).toString(),
                           valueTypeFromName(cm.value(QStringLiteral("type")).toString())});
    }
    const QCborArray rows = m.value(QStringLiteral("rows")).toArray();
    rs.rows.reserve(rows.size());
    for (const QCborValue &row : rows) {
        const QCborArray ra = row.toArray();
        // With three columns, a row of two values throws. A row that is not an array converts to
        // an empty array and counts as width 0.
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
    // The paramSet entry is written only when the call has one. Names, types and rows are written
    // as they are, without checking that their widths match.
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

// CBOR written straight into the bytes of the body: QCborStreamWriter passes every item
// through a QIODevice, a cost that shows on parameter sets of many thousand values.
class CborOut {
public:
    // The estimate is reserved up front so that appending rarely reallocates the buffer.
    explicit CborOut(qsizetype expected) { bytes.reserve(expected); }
    QByteArray bytes;

    // Writes an item head: the major type goes in the top three bits and the argument in the low
    // five. Below 24 the argument is stored inline; otherwise 24, 25, 26 or 27 says that 1, 2, 4
    // or 8 big-endian bytes follow. Example: head(3, 300) gives 0x79 0x01 0x2C.
    void head(quint8 major, quint64 v)
    {
        const char m = char(major << 5);
        if (v < 24) {
            bytes += char(m | char(v));
        } else if (v <= 0xff) {
            bytes += char(m | 24);
            bytes += char(v);
        } else if (v <= 0xffff) {
            bytes += char(m | 25);
            bigEndian(v, 2);
        } else if (v <= 0xffffffffu) {
            bytes += char(m | 26);
            bigEndian(v, 4);
        } else {
            bytes += char(m | 27);
            bigEndian(v, 8);
        }
    }
    // A negative value is written as major type 1 with the argument -1 - v: -1 gives 0x20, and
    // -500 gives argument 499, so 0x39 0x01 0xF3. -1 - v cannot overflow for any qint64.
    void integer(qint64 v) { v >= 0 ? head(0, quint64(v)) : head(1, quint64(-1 - v)); }
    void real(double d)
    {
        // Every real is written as an 8-byte double (0xfb), never in a shorter form; memcpy takes
        // its bit pattern without aliasing trouble.
        quint64 b = 0;
        std::memcpy(&b, &d, sizeof b);
        bytes += char(0xfb);
        bigEndian(b, 8);
    }
    // 0xf6 is the CBOR simple value null.
    void null() { bytes += char(0xf6); }
    void tag(quint64 t) { head(6, t); }
    void array(qsizetype n) { head(4, quint64(n)); }
    void map(qsizetype n) { head(5, quint64(n)); }
    void blob(const QByteArray &b)
    {
        // A byte string is major type 2: its length first, then the raw bytes.
        head(2, quint64(b.size()));
        bytes += b;
    }
    // Used only for map keys. The length comes from strlen, so the argument has to be a
    // NUL-terminated ASCII string.
    void key(const char *ascii)
    {
        const qsizetype n = qsizetype(std::strlen(ascii));
        head(3, quint64(n));
        bytes.append(ascii, n);
    }
    void text(QStringView s)
    {
        const char16_t *p = s.utf16();
        const qsizetype n = s.size();
        qsizetype i = 0;
        // Scans up to the first UTF-16 unit of 0x80 or above; if there is none, the text is ASCII
        // and its UTF-8 length equals its unit count.
        while (i < n && p[i] < 0x80)
            ++i;
        // For non-ASCII text the byte count differs from the unit count ("é" is one unit but two
        // bytes), so the head has to carry the length of the UTF-8 form.
        if (i < n) { // not ASCII: UTF-8 of its own length
            const QByteArray u = s.toUtf8();
            head(3, quint64(u.size()));
            bytes += u;
            return;
        }
        head(3, quint64(n));
        const qsizetype at = bytes.size();
        // ASCII fast path: the buffer grows once, and each unit is narrowed to one byte, which
        // avoids building a temporary UTF-8 array.
        bytes.resize(at + n);
        char *o = bytes.data() + at;
        for (i = 0; i < n; ++i)
            o[i] = char(p[i]);
    }

private:
    // Writes the low n bytes of v, most significant first, as CBOR requires.
    void bigEndian(quint64 v, int n)
    {
        for (int k = n - 1; k >= 0; --k)
            bytes += char((v >> (8 * k)) & 0xff);
    }
};

void writeValue(CborOut &w, const QVariant &raw)
{
    // The types of nearly every value first, without a normalised copy.
    switch (raw.metaType().id()) {
    // An invalid variant and nullptr are both written as null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: w.null(); return;
    // The fast cases read the stored value in place through constData, with no copy and no
    // normalisation; every other type falls through to normalizeValue below.
    case QMetaType::QString: w.text(*static_cast<const QString *>(raw.constData())); return;
    case QMetaType::Double: w.real(*static_cast<const double *>(raw.constData())); return;
    case QMetaType::LongLong: w.integer(*static_cast<const qlonglong *>(raw.constData())); return;
    // A plain int widens to the same integer encoding as a qint64.
    case QMetaType::Int: w.integer(*static_cast<const int *>(raw.constData())); return;
    case QMetaType::QDate:
        w.tag(kDateTag);
        w.text(wireDateText(*static_cast<const QDate *>(raw.constData())));
        return;
    default: break;
    }
    const QVariant v = normalizeValue(raw);
    switch (valueTypeOf(v)) {
    case ValueType::Null: w.null(); return;
    case ValueType::Int: w.integer(v.toLongLong()); return;
    case ValueType::Float: w.real(v.toDouble()); return;
    case ValueType::Text: w.text(v.toString()); return;
    case ValueType::Bytes: w.blob(v.toByteArray()); return;
    case ValueType::Date:
        w.tag(kDateTag);
        w.text(wireDateText(v.toDate()));
        return;
    case ValueType::DateTime:
        w.tag(quint64(QCborKnownTags::DateTimeString));
        w.text(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        return;
    }
    // Reached only when valueTypeOf gives a type that the switch does not list.
    w.null();
}

} // namespace

QByteArray encodeCallBytes(const Call &call)
{
    // A guess at the body size: for example, 3 params and a parameter set of 1000 rows of 5 values
    // reserve 256 + text length + 144 + 1000 * 62 bytes.
    qsizetype expected = 256 + call.text.size() + 48 * call.params.size();
    if (call.paramSet)
        expected += call.paramSet->rows.size() * (2 + 12 * call.paramSet->names.size());
    CborOut w(expected);
    // Map and array lengths are written up front, so this count must match the keys written below:
    // provider, text and params, plus paramSet when present.
    w.map(call.paramSet ? 4 : 3);
    w.key("provider");
    w.text(call.provider);
    w.key("text");
    w.text(call.text);
    w.key("params");
    w.array(call.params.size());
    for (const Param &p : call.params) {
        w.map(3);
        w.key("name");
        w.text(p.name);
        w.key("type");
        w.text(valueTypeName(p.type));
        w.key("value");
        writeValue(w, p.value);
    }
    if (call.paramSet) {
        const ParamSet &set = *call.paramSet;
        w.key("paramSet");
        w.map(3);
        w.key("names");
        w.array(set.names.size());
        for (const QString &n : set.names)
            w.text(n);
        w.key("types");
        w.array(set.types.size());
        for (ValueType t : set.types)
            w.text(valueTypeName(t));
        w.key("rows");
        w.array(set.rows.size());
        for (const auto &row : set.rows) {
            // Each row carries its own length, and its width is not checked against the names
            // here.
            w.array(row.size());
            for (const QVariant &v : row)
                writeValue(w, v);
        }
    }
    // Moving the buffer out avoids copying a body that can be large.
    return std::move(w.bytes);
}

Call decodeCall(const QCborValue &c)
{
    if (!c.isMap())
        throw DecodeError("call body must be a map");
    const QCborMap m = c.toMap();
    Call call;
    call.provider = m.value(QStringLiteral("provider")).toString();
    call.text = m.value(QStringLiteral("text")).toString();
    // Parameters are decoded before the provider is checked, so a bad parameter is reported even
    // when the provider is missing too.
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
        // Each of the three keys has to be present and hold an array; a missing key reads as
        // undefined and fails here.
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
        // Types and names pair up by position, so their counts must match.
        if (ps.types.size() != ps.names.size())
            throw DecodeError("paramSet: as many types as names are needed");
        const QCborArray ra = rows.toArray();
        ps.rows.reserve(ra.size());
        for (const QCborValue &row : ra) {
            // The values are taken before the type check; a non-array row converts to an empty
            // array but still fails on isArray. Rows are numbered from 1 in the message.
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

// Reads a call body in one pass over the bytes, without building a QCborValue tree, and applies
// the same checks as decodeCall on a value. Map keys may come in any order. Unknown keys, and
// provider or text entries whose value is not text, are skipped with next().
class StreamDecoder {
public:
    explicit StreamDecoder(const QByteArray &bytes) : r(bytes) {}

    Call call()
    {
        Call c;
        if (!r.isMap())
            fail("call body must be a map");
        r.enterContainer();
        while (r.hasNext()) {
            // Every map key must be text; any other key throws "text expected".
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
            // QCborStreamReader records some errors instead of throwing them, so each entry is
            // followed by a check.
            check();
        }
        r.leaveContainer();
        check();
        // The provider check comes only after the whole map has been read, so a provider may come
        // after any other key.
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
        // A null or undefined params entry is stepped over and gives an empty list.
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
                // If a key repeats, the later entry wins, because each one simply overwrites the
                // field.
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
        // A key whose value has the wrong type (for example "names" not holding an array) goes to
        // next(), leaves its flag false and so fails the presence check at the end.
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
                // Space is reserved only for arrays of known length; arrays of open length grow as
                // their rows arrive.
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
                        // Rows are numbered from 1 in the message.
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
        // Row widths are checked only after the whole map has been read, since rows may come
        // before names in the body.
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

    // A text may arrive in several chunks: readString gives one chunk per call with status Ok, and
    // a different status once the text ends. Only the Error status throws.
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

    // Collects byte-string chunks in the same way as string(). It is called only when the reader
    // stands on a byte string.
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

    // Every branch consumes its whole item, either through next() or by reading the string, so the
    // caller's loop next sees the following element.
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
            // Half, single and double floats all widen to double.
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
            // After the tag the reader stands on the tagged item, which string() requires to be
            // text; any other item throws "text expected".
            const quint64 tag = quint64(r.toTag());
            r.next();
            const QString text = string();
            if (tag == kDateTag) {
                // A plain date: no local-time conversion (a date-time would ask the time zone).
                const QDate d = wireDate(text);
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
        // fail never returns, so nothing is returned after it.
        fail("unsupported value in body");
    }

    QCborStreamReader r;
};

} // namespace

ResultSet decodeResultSet(const QByteArray &cbor)
{
    // One reader serves whole bodies and bodies arriving in pieces.
    ResultStreamReader reader;
    // The whole body is fed at once. If the map is not complete after that, the body was cut
    // short.
    reader.feed(cbor);
    if (!reader.atEnd())
        throw DecodeError("result set cut short");
    // An error entry written by the server becomes a DecodeError carrying its text.
    if (!reader.error().isEmpty())
        throw DecodeError(reader.error().toStdString());
    ResultSet rs;
    rs.columns = reader.columns();
    rs.rows = reader.takeRows();
    return rs;
}

Call decodeCall(const QByteArray &cbor)
{
    return StreamDecoder(cbor).call();
}

} // namespace zvk::protocol

// ---- the streamed result reader --------------------------------------------------------------

namespace zvk::protocol {

namespace {

// Thrown by Cursor when the bytes in hand run out. step catches it and leaves m_pos at the start
// of the unit, so the whole unit is read again once more bytes have arrived.
struct NeedMore {}; // the bytes in hand end inside the unit being read

} // namespace

// Date and date-time values repeat a lot in a list, and from one list to the next; building a
// local QDateTime consults the time zone (under a lock shared by all threads), so converted
// values are kept in a small direct-mapped table per reading thread.  A value met for the first
// time (a record's time stamp usually is) is read straight from its bytes.
struct ResultStreamReader::DateCache {
    // 1024 slots, a power of two, so that masking the hash picks a slot. Keys longer than 31 bytes
    // bypass the table.
    static constexpr quint32 kSlots = 1024;
    static constexpr int kKeyMax = 31;
    struct Slot {
        // An empty slot holds a tag that no caller passes (value() lets only the date and
        // date-time tags through), so an empty slot never matches.
        quint64 tag = ~quint64(0);
        quint8 size = 0;
        char key[kKeyMax];
        QVariant value;
    };
    std::vector<Slot> table = std::vector<Slot>(kSlots);

    QVariant get(quint64 tag, const char *p, qsizetype n)
    {
        if (n > kKeyMax)
            return convert(tag, p, n);
        // An FNV-1a hash of the text bytes, with the tag mixed into the starting value. The low
        // ten bits pick the slot, and a collision simply replaces the older entry.
        quint32 h = 2166136261u ^ quint32(tag);
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
        Slot &s = table[h & (kSlots - 1)];
        // A hit needs the same tag, length and bytes, so the same text under the date tag and
        // under the date-time tag is kept apart.
        if (s.tag == tag && s.size == n && std::memcmp(s.key, p, size_t(n)) == 0)
            return s.value;
        // If convert throws, the slot stays unchanged, so a malformed value is never cached.
        QVariant v = convert(tag, p, n);
        s.tag = tag;
        s.size = quint8(n);
        std::memcpy(s.key, p, size_t(n));
        s.value = v;
        return v;
    }

private:
    QVariant convert(quint64 tag, const char *p, qsizetype n)
    {
        if (tag == kDateTag) {
            // A plain date: no date-time (and no local-time conversion) on the way.
            QDate d = dateFromUtf8(p, n);
            if (d.isValid())
                return QVariant(d);
            const QString text = QString::fromUtf8(p, n);
            // The ISO fallback is tried only on texts of exactly ten characters; any other length
            // counts as malformed.
            d = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
            if (!d.isValid())
                throw DecodeError("malformed date value");
            return QVariant(d);
        }
        const QDateTime fast = dateTimeFromUtf8(p, n);
        if (fast.isValid())
            return QVariant(fast);
        const QDateTime dt = dateTimeFromText(QString::fromUtf8(p, n));
        if (!dt.isValid())
            throw DecodeError("malformed date-time value");
        return QVariant(dt);
    }
};

// Reads CBOR items from the bytes in hand; NeedMore when they end too early.
struct ResultStreamReader::Cursor {
    // p is the next byte to read and end is one past the last byte in hand. After a NeedMore, p
    // may have moved partway into a unit, but step throws away the whole cursor.
    const uchar *p;
    const uchar *end;

    struct Head {
        quint8 major = 0;
        quint8 info = 0;
        quint64 value = 0;
        bool open = false; // length not given: items up to a "break"
    };

    [[noreturn]] static void bad(const char *what) { throw DecodeError(what); }
    void need(qsizetype n) const
    {
        if (end - p < n)
            throw NeedMore{};
    }
    // 0xff is the break byte that ends an open-length item. It is checked here but not consumed.
    bool atBreak() const
    {
        need(1);
        return *p == 0xff;
    }

    // Additional info 24..27 reads 1 << (info - 24) argument bytes, so 1, 2, 4 or 8: 0x19 0x01
    // 0x00 is the unsigned integer 256. Open length is allowed only for strings, arrays and maps.
    // 28..30, and 31 on other major types, are malformed.
    Head head()
    {
        need(1);
        Head h;
        const quint8 ib = *p++;
        h.major = ib >> 5;
        h.info = ib & 31;
        if (h.info < 24) {
            h.value = h.info;
        } else if (h.info <= 27) {
            const int n = 1 << (h.info - 24);
            need(n);
            quint64 v = 0;
            for (int i = 0; i < n; ++i)
                v = (v << 8) | p[i];
            p += n;
            h.value = v;
        } else if (h.info == 31 && h.major >= 2 && h.major <= 5) {
            h.open = true;
        } else if (h.info == 31 && h.major == 7) {
            bad("unexpected break in body");
        } else {
            bad("malformed CBOR body");
        }
        return h;
    }

    // The bytes of a text or byte string (chunks of an open-length one joined).
    QByteArray chunks(const Head &h)
    {
        if (!h.open) {
            // The declared length is checked against the bytes in hand before copying, so a string
            // cut off by the end of the buffer waits for more bytes.
            if (h.value > quint64(end - p))
                throw NeedMore{};
            QByteArray out(reinterpret_cast<const char *>(p), qsizetype(h.value));
            p += h.value;
            return out;
        }
        QByteArray out;
        // Each chunk of an open string must be a string of the same major type with a known
        // length; the final ++p consumes the break.
        while (!atBreak()) {
            const Head c = head();
            if (c.major != h.major || c.open)
                bad("malformed string chunk");
            out += chunks(c);
        }
        ++p;
        return out;
    }

    QString text(const Head &h)
    {
        if (h.major != 3)
            bad("text expected");
        // A definite text is decoded straight from the buffer, without an intermediate byte array.
        if (!h.open) {
            if (h.value > quint64(end - p))
                throw NeedMore{};
            const QString out = QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(h.value));
            p += h.value;
            return out;
        }
        return QString::fromUtf8(chunks(h));
    }
    QString text() { return text(head()); }

    // Skips one whole item of any type. A map's count covers pairs, so it is doubled. A tag skips
    // the single item it wraps. Integers, simple values and floats are already consumed by head().
    void skip()
    {
        const Head h = head();
        switch (h.major) {
        case 2:
        case 3:
            chunks(h);
            return;
        case 4:
        case 5: {
            const quint64 items = h.major == 5 ? h.value * 2 : h.value;
            if (h.open) {
                while (!atBreak())
                    skip();
                ++p;
            } else {
                for (quint64 i = 0; i < items; ++i)
                    skip();
            }
            return;
        }
        case 6:
            skip();
            return;
        default:
            return;
        }
    }

    QVariant value(DateCache &dates, TextMemo *memo = nullptr)
    {
        const Head h = head();
        // With a memo, a text whose bytes equal the previous text in the same column reuses the
        // QString already decoded: a column repeating "EUR" decodes the text once.
        if (memo && h.major == 3 && !h.open) {
            if (h.value > quint64(end - p))
                throw NeedMore{};
            const auto *s = reinterpret_cast<const char *>(p);
            const size_t n = size_t(h.value);
            p += n;
            if (!memo->valid || memo->bytes.size() != n || std::memcmp(memo->bytes.data(), s, n) != 0) {
                memo->bytes.assign(s, n);
                memo->text = QString::fromUtf8(s, qsizetype(n));
                memo->valid = true;
            }
            return QVariant(memo->text);
        }
        switch (h.major) {
        case 0:
            // Unsigned values above INT64_MAX do not fit in qint64. For negatives, -1 - value
            // reaches down to exactly INT64_MIN.
            if (h.value > quint64(std::numeric_limits<qint64>::max()))
                bad("integer out of range");
            return QVariant(qint64(h.value));
        case 1:
            if (h.value > quint64(std::numeric_limits<qint64>::max()))
                bad("integer out of range");
            return QVariant(qint64(-1) - qint64(h.value));
        case 2:
            return QVariant(chunks(h));
        case 3:
            return QVariant(text(h));
        case 6: {
            const Head t = head();
            // Only the date and date-time tags are accepted, and only when they wrap text.
            if (t.major != 3 || (h.value != kDateTag && h.value != quint64(QCborKnownTags::DateTimeString)))
                bad("unsupported value in body");
            if (t.open) {
                const QByteArray b = chunks(t);
                return dates.get(h.value, b.constData(), b.size());
            }
            if (t.value > quint64(end - p))
                throw NeedMore{};
            // The cache reads the text in place, and p moves on only after a successful
            // conversion.
            const QVariant v = dates.get(h.value, reinterpret_cast<const char *>(p), qsizetype(t.value));
            p += t.value;
            return v;
        }
        case 7:
            // Simple values: 20 (false) gives 0, 21 (true) gives 1, and 22 (null) and 23
            // (undefined) give an invalid QVariant. For 25..27, head() has already placed the
            // float's bits in value.
            switch (h.info) {
            case 20: return QVariant(qint64(0));
            case 21: return QVariant(qint64(1));
            case 22:
            case 23: return QVariant();
            case 25: { qfloat16 half; const quint16 bits = quint16(h.value); std::memcpy(&half, &bits, 2); return QVariant(double(half)); }
            case 26: {
                const quint32 bits = quint32(h.value);
                float f;
                std::memcpy(&f, &bits, 4);
                return QVariant(double(f));
            }
            case 27: {
                double d;
                std::memcpy(&d, &h.value, 8);
                return QVariant(d);
            }
            default: break;
            }
            break;
        default:
            break;
        }
        bad("unsupported value in body");
    }
};

ResultStreamReader::ResultStreamReader()
{
    // One date cache per thread, shared by every reader on that thread and kept until the thread
    // ends, so converted values carry over from one list to the next.
    thread_local DateCache dates;
    m_dates = &dates;
    cacheLocalTimeZone();
}

ResultStreamReader::~ResultStreamReader() = default;

QList<QList<QVariant>> ResultStreamReader::takeRows()
{
    QList<QList<QVariant>> out;
    // The swap leaves the reader with an empty row list, so rows decoded afterwards start a new
    // batch.
    std::swap(out, m_rows);
    return out;
}

void ResultStreamReader::feed(const char *data, qsizetype size)
{
    // Drops the consumed prefix once it is at least half the buffer: with 1000 bytes held and 600
    // consumed, those 600 are removed, which keeps moves rare and memory bounded.
    if (m_pos > 0 && m_pos >= m_buf.size() / 2) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    m_buf.append(data, size);
    // Decodes as many whole units as the buffered bytes allow; the rest waits for the next feed.
    while (m_state != State::End && step()) {
    }
}

bool ResultStreamReader::step()
{
    // The cursor is rebuilt on every step, because appending to m_buf may move its data.
    Cursor c{reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos,
             reinterpret_cast<const uchar *>(m_buf.constData()) + m_buf.size()};
    try {
        switch (m_state) {
        case State::Start: {
            const Cursor::Head h = c.head();
            if (h.major != 5)
                throw DecodeError("result set must be a map");
            // -1 stands for a map of open length, which ends at a break instead of at a count.
            m_mapLeft = h.open ? -1 : qint64(h.value);
            m_state = State::Key;
            break;
        }
        case State::Key: {
            if (m_mapLeft == 0 || (m_mapLeft < 0 && c.atBreak())) {
                if (m_mapLeft < 0)
                    ++c.p;
                // Rows read before the columns entry arrived could not be checked at the time, so
                // they are checked here at the end of the map, unless the server reported an
                // error.
                if (m_haveColumns && m_error.isEmpty())
                    for (const auto &row : std::as_const(m_rows))
                        if (row.size() != m_columns.size())
                            throw DecodeError("row width differs from the column count");
                m_state = State::End;
                break;
            }
            const QString key = c.text();
            if (key == u"columns") {
                const Cursor::Head a = c.head();
                if (a.major != 4)
                    throw DecodeError("columns must be an array");
                QList<Column> cols;
                // The loop condition serves both forms: an open array runs until its break, a
                // definite one for its count.
                for (quint64 i = 0; a.open ? !c.atBreak() : i < a.value; ++i) {
                    const Cursor::Head m = c.head();
                    if (m.major != 5)
                        throw DecodeError("column must be a map");
                    Column col;
                    for (quint64 k = 0; m.open ? !c.atBreak() : k < m.value; ++k) {
                        const QString name = c.text();
                        if (name == u"name")
                            col.name = c.text();
                        else if (name == u"type")
                            col.type = valueTypeFromName(c.text());
                        else
                            c.skip();
                    }
                    if (m.open)
                        ++c.p;
                    cols.append(col);
                }
                if (a.open)
                    ++c.p;
                m_columns = cols;
                m_haveColumns = true;
            } else if (key == u"rows") {
                const Cursor::Head a = c.head();
                if (a.major != 4)
                    throw DecodeError("rows must be an array");
                m_rowsLeft = a.open ? -1 : qint64(a.value);
                m_state = State::Rows;
            } else if (key == u"count") {
                // A count that is not an integer is stored as -1.
                const QVariant n = c.value(*m_dates);
                m_count = n.typeId() == QMetaType::LongLong ? n.toLongLong() : -1;
            } else if (key == u"types") {
                const Cursor::Head a = c.head();
                if (a.major != 4)
                    throw DecodeError("types must be an array");
                QList<ValueType> types;
                for (quint64 i = 0; a.open ? !c.atBreak() : i < a.value; ++i)
                    types.append(valueTypeFromName(c.text()));
                if (a.open)
                    ++c.p;
                // Types apply only when their count matches the columns already read; types that
                // come before the columns, or of a different count, are ignored.
                if (types.size() == m_columns.size())
                    for (qsizetype i = 0; i < types.size(); ++i)
                        m_columns[i].type = types[i];
            } else if (key == u"error") {
                m_error = c.text();
                // An empty error text still marks the statement as failed.
                if (m_error.isEmpty())
                    m_error = QStringLiteral("the statement failed");
            } else if (key == u"code") {
                m_errorCode = c.text();
            } else {
                c.skip();
            }
            // For "rows" this decrement happens when the array header is read, so the rows
            // themselves do not count against the map.
            if (m_mapLeft > 0)
                --m_mapLeft;
            break;
        }
        case State::Rows: {
            // When the rows end, the state returns to the map's keys.
            if (m_rowsLeft == 0 || (m_rowsLeft < 0 && c.atBreak())) {
                if (m_rowsLeft < 0)
                    ++c.p;
                m_state = State::Key;
                break;
            }
            const Cursor::Head a = c.head();
            if (a.major != 4)
                throw DecodeError("row must be an array");
            QList<QVariant> row;
            // The reserve is capped at 4096, so a huge length in the body cannot force a huge
            // allocation before any value has arrived.
            row.reserve(a.open ? m_columns.size() : qsizetype(std::min<quint64>(a.value, 4096)));
            // One text memo per column position; values past the memo count decode without one.
            if (m_texts.size() < size_t(m_columns.size()))
                m_texts.resize(size_t(m_columns.size()));
            for (quint64 i = 0; a.open ? !c.atBreak() : i < a.value; ++i)
                row.append(c.value(*m_dates, i < m_texts.size() ? &m_texts[i] : nullptr));
            if (a.open)
                ++c.p;
            // Once columns are known, every row has to match their count exactly.
            if (m_haveColumns && row.size() != m_columns.size())
                throw DecodeError("row width differs from the column count");
            m_rows.append(std::move(row));
            if (m_rowsLeft > 0)
                --m_rowsLeft;
            break;
        }
        case State::End:
            return false;
        }
    } catch (const NeedMore &) {
        return false;
    }
    // The consumed position is stored only after a whole unit has been decoded.
    m_pos = c.p - reinterpret_cast<const uchar *>(m_buf.constData());
    return true;
}

} // namespace zvk::protocol
