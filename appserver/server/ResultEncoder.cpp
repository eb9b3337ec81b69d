/*
 * Encodes result sets as CBOR by writing heads and payloads straight into a QByteArray.
 * ResultStreamWriter's constructor opens a map of indefinite length with the kept columns and then
 * opens the rows array. Each row() appends one row, and then finish() or fail() closes the array
 * and the map; only then does take() hold a complete document. encodeResultSet writes the same
 * column section inside a definite-length map with all rows at once. QVariant values go through
 * putVariant, while raw cells take a fast path that sizes each row before writing it.
 */
#include "ResultEncoder.h"

#include "Protocol.h"

#include <QSet>
#include <cstring>

namespace zvk::server {

namespace {

// Fixed-width decimal digits into a UTF-16 buffer.
inline void putDigits(char16_t *&out, int value, int width)
{
    // Digits are filled from the right, so a short value is zero-padded and a wider one keeps only
    // its low digits: 7 with width 2 gives "07".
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
    // Nothing is written when this returns false, so callers fall back to Qt's own formatting for
    // invalid dates and out-of-range years.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return false;
    putDigits(out, d.year(), 4);
    *out++ = u'-';
    putDigits(out, d.month(), 2);
    *out++ = u'-';
    putDigits(out, d.day(), 2);
    return true;
}

} // namespace

// ---- the streamed answer -----------------------------------------------------------------

namespace {

// CBOR heads (RFC 8949): major type in the top three bits, the argument in the shortest form.
// Written at `p` (up to 9 bytes); returns the end.
char *writeHead(char *p, quint8 major, quint64 value)
{
    // The low five bits hold the value itself below 24; otherwise they hold 24, 25, 26 or 27 for a
    // 1-, 2-, 4- or 8-byte big-endian argument. For example, major 4 with 300 gives 0x99 0x01
    // 0x2C.
    const char m = char(major << 5);
    if (value < 24) {
        *p++ = char(m | char(value));
    } else if (value <= 0xff) {
        *p++ = char(m | 24);
        *p++ = char(value);
    } else if (value <= 0xffff) {
        *p++ = char(m | 25);
        *p++ = char(value >> 8);
        *p++ = char(value);
    } else if (value <= 0xffffffffULL) {
        *p++ = char(m | 26);
        for (int i = 3; i >= 0; --i)
            *p++ = char(value >> (8 * i));
    } else {
        *p++ = char(m | 27);
        for (int i = 7; i >= 0; --i)
            *p++ = char(value >> (8 * i));
    }
    return p;
}

void head(QByteArray &out, quint8 major, quint64 value)
{
    // Nine bytes cover the widest head: one initial byte plus an eight-byte argument.
    char b[9];
    out.append(b, writeHead(b, major, value) - b);
}

char *writeInt(char *p, qint64 v)
{
    // A negative value uses major type 1 with argument -1-v, so -1 becomes 0x20 and -25 becomes
    // 0x38 0x18. The minimum qint64 maps to the maximum without overflow.
    return v >= 0 ? writeHead(p, 0, quint64(v)) : writeHead(p, 1, quint64(-1 - v));
}

char *writeDouble(char *p, double d)
{
    // The eight-byte float form (0xfb plus the IEEE bits in big-endian order) is used for every
    // value, so even 1.0 takes nine bytes.
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    *p++ = char(0xfb);
    for (int i = 7; i >= 0; --i)
        *p++ = char(bits >> (8 * i));
    return p;
}

void putInt(QByteArray &out, qint64 v)
{
    char b[9];
    out.append(b, writeInt(b, v) - b);
}

void putDouble(QByteArray &out, double d)
{
    char b[9];
    out.append(b, writeDouble(b, d) - b);
}

// Whether the bytes are well-formed UTF-8 (what a CBOR text string must hold).  Runs of ASCII
// are checked eight bytes at a time, and a three-byte character that cannot be an overlong form
// or a surrogate (lead byte E1..EC: Georgian among them) without its range checks.
bool isUtf8(const char *s, int n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *end = p + n;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // The mask tests the high bit of all eight bytes; zero means the word is pure ASCII
            // and can be skipped whole.
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Leads E1..EC with two continuation bytes decode to U+1000..U+CFFF, which can be neither
        // overlong nor a surrogate.
        if (*p >= 0xe1 && *p <= 0xec && end - p >= 3 && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80) {
            p += 3;
            continue;
        }
        int extra;
        quint32 cp;
        // The lead byte fixes the count of continuation bytes. Stray continuation bytes and F8..FF
        // fail here, while C0, C1 and F5..F7 pass but are rejected by the range check below.
        if ((*p & 0xe0) == 0xc0) { extra = 1; cp = *p & 0x1f; }
        else if ((*p & 0xf0) == 0xe0) { extra = 2; cp = *p & 0x0f; }
        else if ((*p & 0xf8) == 0xf0) { extra = 3; cp = *p & 0x07; }
        else return false;
        // Fewer than `extra` bytes after the lead means a truncated sequence.
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3f);
        }
        // These are the smallest code points each length may encode: C0 80 decodes to 0, which is
        // below 0x80 and so rejected as overlong.
        static const quint32 least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        p += extra + 1;
    }
    return true;
}

void putText(QByteArray &out, const char *p, int n)
{
    // Re-encoding can change the length, so the head is written from the fixed bytes rather than
    // from n.
    if (!isUtf8(p, n)) {
        // Malformed bytes are shown as replacement characters, as a text read whole shows them.
        const QByteArray fixed = QString::fromUtf8(p, n).toUtf8();
        head(out, 3, quint64(fixed.size()));
        out.append(fixed);
        return;
    }
    head(out, 3, quint64(n));
    out.append(p, n);
}

void putText(QByteArray &out, QLatin1String s)
{
    head(out, 3, quint64(s.size()));
    out.append(s.data(), s.size());
}

void putText(QByteArray &out, const QString &s)
{
    // The head needs the UTF-8 byte length, not the UTF-16 length, so the string is converted
    // first.
    const QByteArray u = s.toUtf8();
    head(out, 3, quint64(u.size()));
    out.append(u);
}

// A date-time in the stored form "yyyy-MM-dd HH:mm:ss.zzz" goes out as "yyyy-MM-ddTHH:mm:ss.zzz"
// (25 bytes written at `out`; returns the end).
char *writeStoredDateTime(char *out, const char *p)
{
    *out++ = char(0xc0); // tag 0, date-time text
    // An argument of 23 fits in the initial byte, so the tag, head and text take 1+1+23 = 25
    // bytes. The source must hold 23 bytes with the space at index 10, which becomes 'T'.
    out = writeHead(out, 3, 23);
    std::memcpy(out, p, 23);
    out[10] = 'T';
    return out + 23;
}

void putStoredDateTime(QByteArray &out, const char *p)
{
    char b[25];
    out.append(b, writeStoredDateTime(b, p) - b);
}

void putDateText(QByteArray &out, const QDate &d)
{
    char16_t buf[10];
    char16_t *p = buf;
    // The fast path writes exactly 10 UTF-16 units; otherwise dateToText supplies the text.
    putText(out, formatDate(d, p) ? QStringView(buf, 10).toString() : dateToText(d));
}

void putDateTimeText(QByteArray &out, const QDateTime &dt)
{
    // 23 units: 10 for the date, 'T', 8 for the time, '.', and 3 for the milliseconds.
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
        putText(out, QStringView(buf, 23).toString());
    } else {
        putText(out, dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
}

void putVariant(QByteArray &out, const QVariant &v)
{
    // Dispatches on the stored type id and reads the payload straight from constData.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    // 0xf6 is CBOR null (major type 7, value 22).
    case QMetaType::Nullptr: out.append(char(0xf6)); return;
    case QMetaType::LongLong: putInt(out, *static_cast<const qlonglong *>(v.constData())); return;
    case QMetaType::Double: putDouble(out, *static_cast<const double *>(v.constData())); return;
    case QMetaType::QString: putText(out, *static_cast<const QString *>(v.constData())); return;
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        head(out, 2, quint64(b.size()));
        out.append(b);
        return;
    }
    case QMetaType::QDate:
        // A date carries protocol::kDateTag ahead of its text, whereas a date-time below carries
        // tag 0.
        head(out, 6, protocol::kDateTag);
        putDateText(out, *static_cast<const QDate *>(v.constData()));
        return;
    case QMetaType::QDateTime:
        out.append(char(0xc0)); // tag 0, date-time text
        putDateTimeText(out, *static_cast<const QDateTime *>(v.constData()));
        return;
    default:
        break;
    }
    // Anything else (int, bool, float, ...) in its canonical form, which is one of the above.
    const QVariant n = normalizeValue(v);
    // If normalizing leaves the type unchanged, no case above can take the value, and this check
    // also ends the recursion.
    if (n.metaType() == v.metaType())
        out.append(char(0xf6)); // a value without a wire form travels as null
    else
        putVariant(out, n);
}

} // namespace

ResultStreamWriter::ResultStreamWriter(const QList<Column> &columns, QList<int> dropped)
{
    // One flag per column; out-of-range dropped indexes are ignored, and a repeated index only
    // clears the same flag again.
    m_keep.fill(true, columns.size());
    for (int c : dropped)
        if (c >= 0 && c < m_keep.size())
            m_keep[c] = false;
    // Every row array is written with this length, and its cells come only from the kept columns.
    m_width = int(m_keep.count(true));
    m_out.reserve(1 << 17);
    // 0xbf and 0x9f open a map and an array of indefinite length; finish() or fail() closes both
    // with 0xff bytes.
    m_out.append(char(0xbf)); // map of open length
    putText(m_out, QLatin1String("columns"));
    head(m_out, 4, quint64(m_width));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (!m_keep[c])
            continue;
        head(m_out, 5, 2);
        putText(m_out, QLatin1String("name"));
        putText(m_out, columns[c].name);
        putText(m_out, QLatin1String("type"));
        putText(m_out, valueTypeName(columns[c].type));
    }
    putText(m_out, QLatin1String("rows"));
    m_out.append(char(0x9f)); // array of open length
}

void ResultStreamWriter::row(const Cell *cells, int count)
{
    // The row is written through a pointer into room made for it at once.  A text that is not
    // well-formed UTF-8 (it goes out with replacement characters, longer) sends the row the
    // long way.
    qsizetype room = 9;
    // The first pass reserves the worst case: 9 bytes for the row head, up to 9 head bytes plus
    // the payload per text or bytes cell, 25 per stored date-time, and 9 otherwise. For example,
    // an Int and a 5-byte Text need 9+9+9+5 = 32 bytes.
    for (int c = 0; c < count; ++c) {
        if (!keep(c))
            continue;
        const Cell &cell = cells[c];
        switch (cell.kind) {
        case Cell::Text:
            // This returns before anything is written, so the row goes out once, through
            // rowAppended.
            if (!isUtf8(cell.p, cell.n))
                return rowAppended(cells, count);
            room += 9 + cell.n;
            break;
        case Cell::Bytes: room += 9 + cell.n; break;
        case Cell::DateTime: room += 25; break;
        default: room += 9; break;
        }
    }
    const qsizetype start = m_out.size();
    // The buffer is grown once and written through a raw pointer; the final resize trims the
    // unused room.
    m_out.resize(start + room);
    char *p = m_out.data() + start;
    p = writeHead(p, 4, quint64(m_width));
    for (int c = 0; c < count; ++c) {
        if (!keep(c))
            continue;
        const Cell &cell = cells[c];
        switch (cell.kind) {
        case Cell::Null: *p++ = char(0xf6); break;
        case Cell::Int: p = writeInt(p, cell.i); break;
        case Cell::Float: p = writeDouble(p, cell.d); break;
        case Cell::Text:
        case Cell::Bytes:
            // Text is copied unchanged because the first pass already validated it; bytes use
            // major type 2.
            p = writeHead(p, cell.kind == Cell::Text ? 3 : 2, quint64(cell.n));
            std::memcpy(p, cell.p, size_t(cell.n));
            p += cell.n;
            break;
        case Cell::DateTime: p = writeStoredDateTime(p, cell.p); break;
        }
    }
    m_out.resize(p - m_out.constData());
}

void ResultStreamWriter::rowAppended(const Cell *cells, int count)
{
    // Replacement characters change text lengths, so this path appends piece by piece instead of
    // reserving room.
    head(m_out, 4, quint64(m_width));
    for (int c = 0; c < count; ++c) {
        if (!keep(c))
            continue;
        const Cell &cell = cells[c];
        switch (cell.kind) {
        case Cell::Null: m_out.append(char(0xf6)); break;
        case Cell::Int: putInt(m_out, cell.i); break;
        case Cell::Float: putDouble(m_out, cell.d); break;
        case Cell::Text: putText(m_out, cell.p, cell.n); break;
        case Cell::DateTime: putStoredDateTime(m_out, cell.p); break;
        case Cell::Bytes:
            head(m_out, 2, quint64(cell.n));
            m_out.append(cell.p, cell.n);
            break;
        }
    }
}

void ResultStreamWriter::row(const QList<QVariant> &values)
{
    // putVariant covers QVariant types that Cell has no kind for, such as QDate.
    head(m_out, 4, quint64(m_width));
    for (qsizetype c = 0; c < values.size(); ++c)
        if (keep(int(c)))
            putVariant(m_out, values[c]);
}

void ResultStreamWriter::finish(const QList<Column> &finalColumns, qint64 rows)
{
    // Closes the rows array; the last byte closes the outer map.
    m_out.append(char(0xff)); // end of the rows
    putText(m_out, QLatin1String("count"));
    putInt(m_out, rows);
    putText(m_out, QLatin1String("types"));
    head(m_out, 4, quint64(m_width));
    // Types come from finalColumns, filtered by the same keep flags as the head.
    for (qsizetype c = 0; c < finalColumns.size(); ++c)
        if (keep(int(c)))
            putText(m_out, valueTypeName(finalColumns[c].type));
    m_out.append(char(0xff)); // end of the map
}

void ResultStreamWriter::fail(const QString &message, const char *code)
{
    // Closes the rows array, then writes error and code where finish() writes count and types.
    m_out.append(char(0xff));
    putText(m_out, QLatin1String("error"));
    putText(m_out, message);
    putText(m_out, QLatin1String("code"));
    putText(m_out, QLatin1String(code));
    m_out.append(char(0xff));
}

QByteArray ResultStreamWriter::take()
{
    QByteArray out;
    out.reserve(1 << 17);
    // The swap returns the written bytes and leaves m_out as a fresh reserved buffer, so later
    // rows continue after a take().
    std::swap(out, m_out);
    return out;
}

QByteArray encodeResultSet(const ResultSet &rs)
{
    // The whole-map form: {"columns": [...], "rows": [[...], ...]}.
    QByteArray out;
    // The reservation guesses 12 bytes per cell, with at least one cell per row; the array grows
    // beyond that if needed.
    out.reserve(64 + rs.rows.size() * qMax<qsizetype>(rs.columns.size(), 1) * 12);
    // This is a definite map of two entries with no count or types trailer, unlike the streamed
    // form.
    head(out, 5, 2);
    putText(out, QLatin1String("columns"));
    head(out, 4, quint64(rs.columns.size()));
    for (const Column &c : rs.columns) {
        head(out, 5, 2);
        putText(out, QLatin1String("name"));
        putText(out, c.name);
        putText(out, QLatin1String("type"));
        putText(out, valueTypeName(c.type));
    }
    putText(out, QLatin1String("rows"));
    head(out, 4, quint64(rs.rows.size()));
    for (const auto &row : rs.rows) {
        // Each row's array length comes from its own size, not from the column count.
        head(out, 4, quint64(row.size()));
        for (const QVariant &v : row)
            putVariant(out, v);
    }
    return out;
}

void makeColumnNamesUnique(QList<Column> &columns)
{
    // Every original name goes in first, so a generated name never takes one a later column
    // already has. For example, A, a, A_1 becomes A, a_2, A_1.
    QSet<QString> used;
    for (const Column &c : columns)
        used.insert(c.name.toUpper());
    QSet<QString> seen;
    for (Column &c : columns) {
        const QString upper = c.name.toUpper();
        // The first occurrence keeps its name; later ones get the lowest free suffix while keeping
        // their own case.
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
