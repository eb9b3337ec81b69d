/*
 * Reads the first table of an outside data source into an OutsideTable of named, typed columns and
 * rows of QVariant values, and writes tables back as CSV text. readFirstTable dispatches on the
 * source kind. CSV bytes are decoded and handed to parseCsv, which detects the separator from the
 * first line, splits records with splitCsv and infers each column's type from its non-empty cells.
 * SQLite and ODBC sources get a ScopedConnection and go through readDatabase, which picks the
 * first non-system table and converts values with typeOfField and readValue. Every failure
 * surfaces as OutsideError.
 */
#include "OutsideTable.h"

#include <algorithm>

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

namespace zvk::outside {

// ---- source names ----------------------------------------------------------------------

OutsideSource OutsideSource::parse(const QString &text)
{
    OutsideSource s;
    // Trimming first lets " csv:a.csv " through. A text that is empty after trimming leaves kind
    // None, which isValid rejects.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return s;
    // Prefixes match in any case, so "CSV:" works. The rest is trimmed again, so "csv: data.csv"
    // gives the location "data.csv".
    auto hasPrefix = [&](const char *p) { return t.startsWith(QLatin1String(p), Qt::CaseInsensitive); };
    if (hasPrefix("csv:")) {
        s.kind = Kind::Csv;
        s.location = t.mid(4).trimmed();
    } else if (hasPrefix("sqlite:")) {
        s.kind = Kind::Sqlite;
        s.location = t.mid(7).trimmed();
    } else if (hasPrefix("odbc:")) {
        s.kind = Kind::Odbc;
        s.location = t.mid(5).trimmed();
    } else {
        // Without a prefix only the suffix decides. "scores.TXT" becomes Csv, while "scores.db" or
        // a name without a suffix becomes Sqlite. An unprefixed ODBC string is therefore never
        // taken as ODBC.
        const QString suffix = QFileInfo(t).suffix().toLower();
        s.kind = (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) ? Kind::Csv : Kind::Sqlite;
        s.location = t;
    }
    return s;
}

QString OutsideSource::toString() const
{
    // The prefix is always written, so parse(toString()) gives back the same kind and location.
    // None gives an empty text, which parses back to None.
    switch (kind) {
    case Kind::Csv: return QStringLiteral("csv:") + location;
    case Kind::Sqlite: return QStringLiteral("sqlite:") + location;
    case Kind::Odbc: return QStringLiteral("odbc:") + location;
    case Kind::None: break;
    }
    return QString();
}

// ---- CSV -------------------------------------------------------------------------------

namespace {

// Counts commas, semicolons and tabs outside double quotes. Tab wins only when it is strictly more
// frequent than both others, and semicolon only when it strictly outnumbers commas. Ties and a
// line with none fall back to comma. Example: "a;b,c;d" has 2 semicolons and 1 comma, so it gives
// ';'.
QChar detectSeparator(QStringView firstLine)
{
    int comma = 0, semi = 0, tab = 0;
    bool quoted = false;
    for (QChar c : firstLine) {
        // A doubled "" toggles twice, so escaped quotes leave the quoted state unchanged.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted) {
            if (c == u',') ++comma;
            else if (c == u';') ++semi;
            else if (c == u'\t') ++tab;
        }
    }
    if (tab > comma && tab > semi)
        return u'\t';
    if (semi > comma)
        return u';';
    return u',';
}

// Splits CSV text into records of fields (RFC 4180 quoting; CR LF or LF line ends; a quoted
// field may span lines).  Blank lines are skipped.
QList<QStringList> splitCsv(const QString &text, QChar sep)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    // fieldStarted means the current field already has a character or an opening quote. anyContent
    // marks a record holding a separator, a quote or a non-space character; records without it are
    // dropped.
    bool quoted = false, fieldStarted = false, anyContent = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        fields.append(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        if (anyContent)
            records.append(fields);
        fields.clear();
        anyContent = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Inside quotes, separators and line breaks are plain characters, which is how a field
        // spans lines. After the closing quote, further characters join the same field unquoted:
        // "ab"c gives abc.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // A quote opens quoting only at the start of a field. Elsewhere it is kept literally, so
        // a"b stays a"b.
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            anyContent = true;
        } else if (c == sep) {
            endField();
            // A separator counts as content, so a line ",," yields a record of three empty fields
            // instead of being skipped.
            anyContent = true;
        } else if (c == u'\r') {
            // CR LF or a lone CR ends the record
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else if (c == u'\n') {
            endRecord();
        } else {
            field.append(c);
            fieldStarted = true;
            // Whitespace alone does not count as content, so a line of spaces is dropped like a
            // blank line.
            if (!c.isSpace())
                anyContent = true;
        }
    }
    // Keeps a last record that has no final line break. After a trailing newline all three tests
    // are false, so no empty record is added.
    if (fieldStarted || !fields.isEmpty() || anyContent)
        endRecord();
    return records;
}

bool isIntegerText(const QString &s)
{
    // The 18-character limit keeps the value, sign included, within qint64 for toLongLong. "0" and
    // "-0" pass; "007" and a lone "+" fail.
    if (s.isEmpty() || s.size() > 18)
        return false;
    int start = (s.at(0) == u'-' || s.at(0) == u'+') ? 1 : 0;
    if (start >= s.size())
        return false;
    if (s.at(start) == u'0' && s.size() - start > 1)
        return false; // leading zero: a code such as a FID, not a number
    for (int i = start; i < s.size(); ++i)
        if (!s.at(i).isDigit() || s.at(i).unicode() > 127)
            return false;
    return true;
}

bool isFloatText(const QString &s)
{
    // Accepts forms such as "1.", ".5", "1e5" and "-2.5E-3". The leading-zero test then rejects
    // "0123.5" and "00" but keeps "0.5", because the character after the zero must be a digit to
    // reject it.
    static const QRegularExpression re(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    // "0123.5" is a code too
    const int start = (s.at(0) == u'-' || s.at(0) == u'+') ? 1 : 0;
    return !(s.size() - start > 1 && s.at(start) == u'0' && s.at(start + 1).isDigit());
}

// hasTime must point to a bool; it is written only on success. Date-only forms are tried first and
// give midnight with hasTime false. Then each date form is combined with a space or 'T' and one of
// three time forms, e.g. "dd.MM.yyyy HH:mm". No match returns an invalid QDateTime.
QDateTime parseDateTimeText(const QString &s, bool *hasTime)
{
    static const char *dateForms[] = {"yyyy-MM-dd", "dd/MM/yyyy", "dd.MM.yyyy", "yyyy/MM/dd"};
    static const char *timeForms[] = {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"};
    const QString t = s.trimmed();
    for (const char *df : dateForms) {
        const QDate d = QDate::fromString(t, QLatin1String(df));
        if (d.isValid()) {
            *hasTime = false;
            return QDateTime(d, QTime(0, 0));
        }
    }
    for (const char *df : dateForms)
        for (const char *tf : timeForms)
            for (const char *sep : {" ", "T"}) {
                const QDateTime dt = QDateTime::fromString(
                    t, QLatin1String(df) + QLatin1String(sep) + QLatin1String(tf));
                if (dt.isValid()) {
                    *hasTime = true;
                    return dt;
                }
            }
    return QDateTime();
}

} // namespace

OutsideTable parseCsv(const QString &textIn, const QString &tableName)
{
    QString text = textIn;
    // The byte-order mark is dropped so it does not become part of the first column name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only the text before the first CR or LF is scanned for the separator. Text without a line
    // break is scanned whole.
    const qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const QChar sep = detectSeparator(QStringView(text).left(eol < 0 ? text.size() : eol));
    QList<QStringList> records = splitCsv(text, sep);

    OutsideTable t;
    t.name = tableName;
    // Blank lines were already skipped, so the header is the first non-blank record. Empty or
    // blank-only text throws.
    if (records.isEmpty())
        throw OutsideError(QStringLiteral("The file holds no header line: %1").arg(tableName));
    const QStringList header = records.takeFirst();
    const int nCols = header.size();
    for (const QString &h : header)
        t.columns.append(Column{h.trimmed(), ValueType::Text});

    // Decide each column's type from all its non-empty cells.
    for (int c = 0; c < nCols; ++c) {
        // Each flag starts true and is cleared by the first non-empty cell that fails its test. A
        // column without non-empty cells stays Text. Cells missing from short rows count as empty.
        bool allInt = true, allFloat = true, allDate = true, anyTime = false, any = false;
        for (const QStringList &r : records) {
            const QString v = c < r.size() ? r.at(c).trimmed() : QString();
            if (v.isEmpty())
                continue;
            any = true;
            if (allInt && !isIntegerText(v))
                allInt = false;
            // Float accepts integers too. A column holding "3" and "2.5" loses allInt at "2.5" but
            // keeps allFloat, so it becomes Float.
            if (allFloat && !isIntegerText(v) && !isFloatText(v))
                allFloat = false;
            if (allDate) {
                bool hasTime = false;
                if (!parseDateTimeText(v, &hasTime).isValid())
                    allDate = false;
                else
                    anyTime = anyTime || hasTime;
            }
            // Stops scanning once no type other than Text is still possible.
            if (!allInt && !allFloat && !allDate)
                break;
        }
        ValueType type = ValueType::Text;
        if (any) {
            if (allInt) type = ValueType::Int;
            else if (allFloat) type = ValueType::Float;
            else if (allDate) type = anyTime ? ValueType::DateTime : ValueType::Date;
        }
        t.columns[c].type = type;
    }

    t.rows.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const QStringList &r = records.at(i);
        // Longer rows throw, while shorter rows are padded with NULLs below. The reported number
        // is i + 2, the record's position counting the header as 1.
        if (r.size() > nCols)
            throw OutsideError(QStringLiteral("Line %1 has %2 values, the header names %3 columns")
                                   .arg(i + 2).arg(r.size()).arg(nCols));
        QList<QVariant> row;
        row.reserve(nCols);
        for (int c = 0; c < nCols; ++c) {
            const QString raw = c < r.size() ? r.at(c) : QString();
            const QString v = raw.trimmed();
            // Empty and whitespace-only cells become an invalid QVariant, i.e. NULL.
            if (v.isEmpty()) {
                row.append(QVariant());
                continue;
            }
            switch (t.columns.at(c).type) {
            case ValueType::Int: row.append(QVariant::fromValue<qint64>(v.toLongLong())); break;
            case ValueType::Float: row.append(v.toDouble()); break;
            case ValueType::Date: {
                bool hasTime = false;
                row.append(parseDateTimeText(v, &hasTime).date());
                break;
            }
            case ValueType::DateTime: {
                bool hasTime = false;
                row.append(parseDateTimeText(v, &hasTime));
                break;
            }
            // Text cells keep the raw, untrimmed text, unlike typed cells and column names.
            default: row.append(raw); break;
            }
        }
        t.rows.append(row);
    }
    return t;
}

QString toCsv(const QList<QString> &header, const QList<QList<QVariant>> &rows)
{
    // NULL becomes an empty field, which parseCsv reads back as NULL. Dates and date-times are
    // written in forms parseDateTimeText accepts. A field containing a comma, quote, CR or LF is
    // quoted with doubled quotes: a"b,c becomes "a""b,c".
    auto cell = [](const QVariant &v) -> QString {
        if (isNullValue(v))
            return QString();
        QString s;
        switch (valueTypeOf(v)) {
        case ValueType::Date: s = v.toDate().toString(QStringLiteral("yyyy-MM-dd")); break;
        case ValueType::DateTime: s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); break;
        default: s = v.toString(); break;
        }
        if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
            s = u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
        return s;
    };
    QString out;
    QStringList h;
    // Header names go through the same cell conversion, so they are quoted the same way.
    for (const QString &s : header)
        h << cell(s);
    // The separator is always a comma with LF line ends, and every line, the last included, ends
    // with one.
    out += h.join(u',') + u'\n';
    for (const auto &r : rows) {
        QStringList f;
        for (const QVariant &v : r)
            f << cell(v);
        out += f.join(u',') + u'\n';
    }
    return out;
}

// ---- database sources (SQLite file, ODBC) ----------------------------------------------

namespace {

ValueType typeOfField(const QSqlField &f)
{
    // Bool and the char types count as Int, and QTime counts as DateTime. Any unlisted metatype,
    // such as strings, gives Text.
    switch (f.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return ValueType::Int;
    case QMetaType::Double: case QMetaType::Float:
        return ValueType::Float;
    case QMetaType::QDate:
        return ValueType::Date;
    case QMetaType::QDateTime: case QMetaType::QTime:
        return ValueType::DateTime;
    case QMetaType::QByteArray:
        return ValueType::Bytes;
    default:
        return ValueType::Text;
    }
}

QVariant readValue(const QVariant &v, ValueType type)
{
    // Null or invalid values become NULL. Otherwise the value is converted to its column's type,
    // so one column holds one Qt type, with Int as qint64.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (type) {
    case ValueType::Int: return QVariant::fromValue<qint64>(v.toLongLong());
    case ValueType::Float: return v.toDouble();
    case ValueType::Date: return v.toDate();
    case ValueType::DateTime: return v.toDateTime();
    case ValueType::Bytes: return v.toByteArray();
    default: return normalizeValue(v);
    }
}

/// One named QSqlDatabase connection for the life of a read, removed afterwards.
class ScopedConnection {
public:
    // A process-wide atomic counter gives each connection a unique name, so reads never share a
    // named QSqlDatabase connection.
    explicit ScopedConnection(const QString &driver)
    {
        static QAtomicInteger<quint64> counter;
        m_name = QStringLiteral("zvk_outside_%1").arg(counter.fetchAndAddRelaxed(1));
        m_db = QSqlDatabase::addDatabase(driver, m_name);
    }
    ~ScopedConnection()
    {
        // The handle is closed and released before removeDatabase, because Qt warns when a
        // QSqlDatabase still refers to a connection being removed.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }
private:
    QString m_name;
    QSqlDatabase m_db;
};

QString quoteIdentifier(const QSqlDatabase &db, const QString &name)
{
    // The table name comes from the source's own catalogue; escape it all the same.
    if (db.driverName() == QLatin1String("QODBC"))
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    // For QODBC the name is wrapped in double quotes with embedded quotes doubled: my"t becomes
    // "my""t". Other drivers use their own escaping.
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

OutsideTable readDatabase(QSqlDatabase &db, const QString &what)
{
    if (!db.open())
        throw OutsideError(QStringLiteral("Cannot open %1: %2").arg(what, db.lastError().text()));
    // Only user tables are listed, then names starting with sqlite_ or MSys, in any case, are
    // dropped. The first remaining name, in the driver's order, is read.
    QStringList tables = db.tables(QSql::Tables);
    tables.erase(std::remove_if(tables.begin(), tables.end(), [](const QString &t) {
        return t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
               || t.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive);
    }), tables.end());
    if (tables.isEmpty())
        throw OutsideError(QStringLiteral("%1 holds no table").arg(what));

    OutsideTable t;
    t.name = tables.first();
    QSqlQuery q(db);
    // Rows are read once in order, so the driver need not keep rows already visited.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM ") + quoteIdentifier(db, t.name)))
        throw OutsideError(QStringLiteral("Cannot read table %1: %2").arg(t.name, q.lastError().text()));
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c)
        t.columns.append(Column{rec.fieldName(c), typeOfField(rec.field(c))});
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(rec.count());
        for (int c = 0; c < rec.count(); ++c)
            row.append(readValue(q.value(c), t.columns.at(c).type));
        t.rows.append(row);
    }
    // next() returns false both at the end and on a failed fetch. lastError tells the two apart.
    if (q.lastError().isValid())
        throw OutsideError(QStringLiteral("Cannot read table %1: %2").arg(t.name, q.lastError().text()));
    return t;
}

} // namespace

OutsideTable readFirstTable(const OutsideSource &source)
{
    // Rejects kind None and blank locations before any file or driver is touched.
    if (!source.isValid())
        throw OutsideError(QStringLiteral("No data source chosen"));
    switch (source.kind) {
    case OutsideSource::Kind::Csv: {
        QFile f(source.location);
        if (!f.open(QIODevice::ReadOnly))
            throw OutsideError(QStringLiteral("Cannot open %1: %2").arg(source.location, f.errorString()));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        // Any invalid UTF-8 sequence makes the whole file be reread as Latin-1, where every byte
        // maps to one character. The table name is completeBaseName, so "a.b.csv" gives "a.b".
        if (utf8.hasError())
            text = QString::fromLatin1(bytes); // legacy 8-bit files
        return parseCsv(text, QFileInfo(source.location).completeBaseName());
    }
    case OutsideSource::Kind::Sqlite: {
        // Checked first so a missing file gets its own message. The read-only option below keeps
        // the source file unmodified.
        if (!QFileInfo::exists(source.location))
            throw OutsideError(QStringLiteral("Cannot open %1: no such file").arg(source.location));
        ScopedConnection c(QStringLiteral("QSQLITE"));
        c.db().setDatabaseName(source.location);
        c.db().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        return readDatabase(c.db(), source.location);
    }
    case OutsideSource::Kind::Odbc: {
        ScopedConnection c(QStringLiteral("QODBC"));
        // addDatabase returns an invalid handle when the driver is unavailable.
        if (!c.db().isValid())
            throw OutsideError(QStringLiteral("The ODBC driver is not available"));
        c.db().setDatabaseName(source.location);
        // Messages name the source only by a fixed phrase, so the connection string does not
        // appear in them.
        return readDatabase(c.db(), QStringLiteral("the ODBC data source"));
    }
    case OutsideSource::Kind::None: break;
    }
    // Reached only for Kind::None, which isValid already rejects; it keeps every path returning or
    // throwing.
    throw OutsideError(QStringLiteral("No data source chosen"));
}

} // namespace zvk::outside
