/*
 * Turns values into display text and wraps a named column value in Field, whose conversions throw
 * DataError on bad input. DataParam holds a typed parameter value. ClientDataSet keeps command
 * text and the parameters parsed from its :name markers. Open or Refresh streams a result from the
 * ServerClient, emitting firstRowsArrived and rowsAppended while rows arrive, then present() keeps
 * a server-order copy, sorts by the index fields and places the cursor on row 0. m_loadId numbers
 * each load, so callbacks from a load that was closed or superseded discard their data.
 */
#include "ClientDataSet.h"

#include "ServerClient.h"
#include "ServerConnection.h"
#include "Protocol.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zvk {

// ---- formatting ---------------------------------------------------------------------------

QString formatDate(const QDate &d)
{
    // An invalid date gives an empty string rather than text.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    // A value at exactly 00:00:00 is shown as a date only, so midnight cannot be told apart from a
    // bare date.
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

static QString floatToText(double d)
{
    // Whole numbers below 1e15 print without a decimal point or exponent, e.g. 12.0 gives "12".
    // Fractions and larger values use 15 significant digits, e.g. 0.1 gives "0.1".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'g', 15);
    return s;
}

QString valueToText(const QVariant &v)
{
    if (isNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return formatDate(v.toDate());
    case QMetaType::QDateTime:
        return formatDateTime(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        // Each byte becomes one character.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

// ---- Field -------------------------------------------------------------------------------

// " for field 'NAME'" in a conversion error; nothing for a bare value, which has no name.
static QString fieldSuffix(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" for field '%1'").arg(name);
}

QString Field::asString() const
{
    return valueToText(m_value);
}

qint64 Field::asInteger() const
{
    // A null value reads as 0 instead of throwing.
    if (isNull())
        return 0;
    switch (m_value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = m_value.toDouble();
        if (!std::isfinite(d))
            break;
        // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3. NaN and infinity fall
        // through to the throw.
        return std::llround(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // The text is trimmed, so " 42 " gives 42. "4.2" fails and reaches the throw.
        const qint64 n = m_value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        break;
    }
    case QMetaType::QDate:
    // Dates never convert to integers.
    case QMetaType::QDateTime:
        break;
    default: {
        bool ok = false;
        const qint64 n = m_value.toLongLong(&ok);
        if (ok)
            return n;
    }
    }
    throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(asString()) + fieldSuffix(m_name));
}

double Field::asFloat() const
{
    if (isNull())
        return 0;
    bool ok = false;
    double d = 0;
    // The C locale is used, so "1.5" parses whatever the user's locale is, while "1,5" throws.
    if (m_value.typeId() == QMetaType::QString)
        d = QLocale::c().toDouble(m_value.toString().trimmed(), &ok);
    else if (m_value.typeId() != QMetaType::QDate && m_value.typeId() != QMetaType::QDateTime)
        d = m_value.toDouble(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' is not a valid floating point value").arg(asString())
                        + fieldSuffix(m_name));
    return d;
}

QDateTime Field::asDateTime() const
{
    if (isNull())
        return QDateTime();
    switch (m_value.typeId()) {
    case QMetaType::QDateTime:
        return m_value.toDateTime();
    case QMetaType::QDate:
        return m_value.toDate().startOfDay();
    case QMetaType::QString: {
        const QDateTime dt = dateTimeFromText(m_value.toString().trimmed());
        if (dt.isValid())
            return dt;
        // Second attempt: a date-only string such as "dd/MM/yyyy" gives the start of that day.
        const QDate d = QDate::fromString(m_value.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            return d.startOfDay();
        break;
    }
    default:
        break;
    }
    throw DataError(QStringLiteral("'%1' is not a valid date and time").arg(asString()) + fieldSuffix(m_name));
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

bool Field::asBoolean() const
{
    if (isNull())
        return false;
    if (m_value.typeId() == QMetaType::QString) {
        const QString s = m_value.toString().trimmed().toLower();
        // Only "true", "1" and "t" are true, in any case. Any other text, "yes" included, is
        // false. Non-string values go through asFloat, so a date throws.
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("t");
    }
    return asFloat() != 0;
}

// ---- DataParam ---------------------------------------------------------------------------

DataParam &DataParam::setAsDate(const QDate &v)
{
    // An invalid date makes the parameter null instead of storing it.
    m_type = v.isValid() ? ValueType::Date : ValueType::Null;
    m_value = v.isValid() ? QVariant(v) : QVariant();
    return *this;
}

DataParam &DataParam::setAsDateTime(const QDateTime &v)
{
    m_type = v.isValid() ? ValueType::DateTime : ValueType::Null;
    m_value = v.isValid() ? QVariant(v) : QVariant();
    return *this;
}

DataParam &DataParam::setValue(const QVariant &v)
{
    m_value = normalizeValue(v);
    m_type = valueTypeOf(m_value);
    return *this;
}

// ---- ClientDataSet -----------------------------------------------------------------------

ClientDataSet::ClientDataSet(QObject *parent)
    : QObject(parent)
{
}

ClientDataSet::ClientDataSet(const QString &providerName, QObject *parent)
    : QObject(parent)
    , m_provider(providerName)
{
}

ClientDataSet::~ClientDataSet() = default;

ServerClient *ClientDataSet::client() const
{
    // Without its own client, the dataset uses the shared connection's client.
    return m_client ? m_client : &ServerConnection::instance().client();
}

static bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Scans the command text for :name markers while skipping string literals, bracketed identifiers,
// comments and "::". Names are deduplicated case-insensitively in first-seen order, e.g. "where
// A=:Id and B=:id and C='x:y'" gives ["Id"].
QStringList ClientDataSet::parseParamNames(const QString &text)
{
    QStringList names;
    auto add = [&names](const QString &name) {
        for (const QString &n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return;
        names << name;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // String literal or quoted identifier; a doubled quote stays inside.
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    // A doubled quote, as in 'it''s', is part of the literal, not its end.
                    if (i + 1 < n && text[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote. An unterminated literal runs to the end of the text.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            // "::" is skipped whole, so in "x::int" the word int is not taken as a parameter.
            if (i + 1 < n && text[i + 1] == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            // ":[A B]" gives the name "[A B]", brackets kept. An empty ":[]" skips only the colon.
            if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
                const qsizetype end = text.indexOf(QLatin1Char(']'), i + 2);
                if (end > i + 2) {
                    add(text.mid(i + 1, end - i));
                    i = end + 1;
                    continue;
                }
                i += 1;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            // A colon not followed by a name character is ignored.
            if (j > i + 1)
                add(text.mid(i + 1, j - i - 1));
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

static QString bareName(const QString &name)
{
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        return name.mid(1, name.size() - 2);
    return name;
}

void ClientDataSet::setCommandText(const QString &text)
{
    m_text = text;
    // The list is rebuilt in the new text's order. Values of names already present, matched
    // case-insensitively, carry over; the others are dropped.
    QList<DataParam> fresh;
    for (const QString &name : parseParamNames(text)) {
        DataParam p(name);
        for (const DataParam &old : std::as_const(m_params)) {
            if (old.name().compare(name, Qt::CaseInsensitive) == 0) {
                p = old;
                break;
            }
        }
        fresh << p;
    }
    m_params = fresh;
}

DataParam *ClientDataSet::FindParam(const QString &name)
{
    for (DataParam &p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    // The second pass compares without brackets, so "A B" finds "[A B]" and the other way round.
    const QString bare = bareName(name);
    for (DataParam &p : m_params)
        if (bareName(p.name()).compare(bare, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

DataParam &ClientDataSet::ParamByName(const QString &name)
{
    if (DataParam *p = FindParam(name))
        return *p;
    throw DataError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void ClientDataSet::clearParams()
{
    // Values are nulled, but the parameter list itself is kept.
    for (DataParam &p : m_params)
        p.setNull();
}

ParamList ClientDataSet::wireParams() const
{
    ParamList out;
    out.reserve(m_params.size());
    for (const DataParam &p : m_params)
        out << p.toParam();
    return out;
}

void ClientDataSet::Open()
{
    if (m_loading)
        throw DataError(QStringLiteral("The list is still loading"));
    if (m_active)
        Close();
    load();
}

void ClientDataSet::load()
{
    ServerClient::LongCalls limit(*client(), m_longRunning);
    // Close bumps m_loadId while a load is running, so every callback and step below compares
    // against this id and drops its work once the load is no longer current.
    const quint64 id = ++m_loadId;
    bool started = false;
    bool offered = false;
    // Rows are offered to grids at once when the first few are in, then whenever twice as
    // many have arrived as are shown, so the list grows on screen at little cost.
    auto offer = [&] {
        const int arrived = int(m_rs.rows.size());
        // After the first offer, emits happen at doubling counts: if 50 rows were shown, the next
        // emit comes at 100 or more, then at 200 or more.
        if (!offered) {
            if (arrived < kFirstRows)
                return;
            offered = true;
            m_shown = arrived;
            emit firstRowsArrived();
        } else if (arrived >= 2 * m_shown) {
            m_shown = arrived;
            emit rowsAppended(m_shown);
        }
    };
    ServerClient::ResultReceiver receiver;
    receiver.columns = [&](const QList<Column> &columns) {
        if (id != m_loadId)
            return;
        // The previous rows (of a Refresh) give way to the arriving ones.
        const bool had = m_active;
        m_active = false;
        m_rs = ResultSet();
        m_serverOrder.clear();
        m_rs.columns = columns;
        m_row = 0;
        m_eof = m_bof = true;
        // From the first column batch on, the dataset counts as loading, and Open throws until the
        // load ends.
        m_loading = true;
        m_shown = 0;
        // Marks that the old rows are already gone, so a failure must not leave the new half list
        // behind.
        started = true;
        if (had)
            emit closed();
    };
    receiver.rows = [&](QList<QList<QVariant>> &&rows) {
        if (id != m_loadId)
            return;
        // The first batch is moved in whole instead of appended.
        if (m_rs.rows.isEmpty())
            m_rs.rows = std::move(rows);
        else
            m_rs.rows.append(std::move(rows));
        offer();
    };
    QList<Column> columns;
    try {
        columns = client()->openStreamed(protocol::Call{m_provider, m_text, wireParams()}, receiver);
    } catch (...) {
        // Cleanup happens only when this load is still current and had already replaced the rows.
        // The exception is rethrown in every case.
        if (id == m_loadId && started) {
            // No half list stays behind as if it were complete.
            m_loading = false;
            m_shown = 0;
            m_rs = ResultSet();
            m_serverOrder.clear();
            emit closed();
        }
        throw;
    }
    if (id != m_loadId)
        return; // closed meanwhile
    if (!offered) {
        // A short list: its rows are the first rows too.
        m_loading = true;
        m_shown = int(m_rs.rows.size());
        emit firstRowsArrived();
        // A slot connected to firstRowsArrived may Close or reopen the dataset, so the id is
        // checked again.
        if (id != m_loadId)
            return;
    }
    m_loading = false;
    m_shown = 0;
    // The columns returned by openStreamed replace those from the columns callback.
    m_rs.columns = columns;
    present();
}

qint64 ClientDataSet::Execute()
{
    ServerClient::LongCalls limit(*client(), m_longRunning);
    return client()->execute(m_provider, m_text, wireParams());
}

qint64 ClientDataSet::ExecuteSet(const ParamSet &rows)
{
    // The dataset's own parameters supply the markers the set does not name.
    ParamList shared;
    // Parameters named in the set (case-insensitively) are sent per row. The rest are sent once as
    // shared values.
    for (const DataParam &p : std::as_const(m_params)) {
        const bool inSet = std::any_of(rows.names.begin(), rows.names.end(), [&](const QString &n) {
            return n.compare(p.name(), Qt::CaseInsensitive) == 0;
        });
        if (!inSet)
            shared << p.toParam();
    }
    ServerClient::LongCalls limit(*client(), m_longRunning);
    return client()->executeSet(m_provider, m_text, rows, shared);
}

void ClientDataSet::Close()
{
    const bool was = m_active || m_loading;
    if (m_loading)
        ++m_loadId; // the rows still arriving are dropped
    m_loading = false;
    m_shown = 0;
    m_active = false;
    m_rs = ResultSet();
    m_serverOrder.clear();
    m_row = 0;
    m_eof = m_bof = true;
    // closed is emitted only when there were rows or a load to drop.
    if (was)
        emit closed();
}

void ClientDataSet::Refresh()
{
    if (m_loading)
        return; // the rows arriving are the fresh ones
    // The record number is restored after the reload. moveTo clamps it if the new list is shorter.
    const int rec = RecNo();
    load();
    // load returns early when the dataset was closed meanwhile, hence the m_active check.
    if (rec > 0 && m_active)
        setRecNo(rec);
}

void ClientDataSet::setResultSet(const ResultSet &rs)
{
    // A running load is abandoned first, so its callbacks cannot overwrite this result.
    if (m_loading)
        Close();
    m_rs = rs;
    present();
}

void ClientDataSet::present()
{
    m_serverOrder = m_rs.rows;
    m_active = true;
    m_row = 0;
    applyIndex();
    m_bof = true;
    // After presenting, the cursor is on row 0 with bof set, and eof is set only for an empty
    // result.
    m_eof = m_rs.rows.isEmpty();
    emit opened();
    emit cursorMoved(currentRow());
}

void ClientDataSet::requireActive() const
{
    if (!m_active)
        throw DataError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void ClientDataSet::moveTo(int row, bool force)
{
    const int count = int(m_rs.rows.size());
    // On an empty result both flags are set and cursorMoved is not emitted.
    if (count == 0) {
        m_row = 0;
        m_eof = m_bof = true;
        return;
    }
    // Example: with 5 rows, 9 becomes 4 and -1 becomes 0.
    row = std::clamp(row, 0, count - 1);
    const bool changed = row != m_row;
    m_row = row;
    // force lets First, Last and Locate announce the row even when it is unchanged.
    if (changed || force)
        emit cursorMoved(m_row);
}

void ClientDataSet::First()
{
    requireActive();
    moveTo(0, true);
    m_bof = true;
    m_eof = m_rs.rows.isEmpty();
}

void ClientDataSet::Last()
{
    requireActive();
    moveTo(int(m_rs.rows.size()) - 1, true);
    m_eof = true;
    m_bof = m_rs.rows.isEmpty();
}

void ClientDataSet::Next()
{
    requireActive();
    // On the last row, Next only sets eof and the cursor stays put, so a "while not eof" loop
    // still processes the last row once.
    if (m_row + 1 >= m_rs.rows.size()) {
        m_eof = true;
        return;
    }
    moveTo(m_row + 1);
    m_bof = false;
    m_eof = false;
}

void ClientDataSet::Prior()
{
    requireActive();
    if (m_row <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_row - 1);
    m_bof = false;
    m_eof = false;
}

void ClientDataSet::setRecNo(int recNo)
{
    requireActive();
    moveTo(recNo - 1);
    // Both flags are false unless the result is empty.
    m_bof = m_eof = m_rs.rows.isEmpty();
}

static bool matches(const QVariant &cell, const QVariant &wanted, int options)
{
    // A null wanted value matches only null cells.
    if (isNullValue(wanted))
        return isNullValue(cell);
    if (isNullValue(cell))
        return false;
    const int t = cell.typeId();
    // If either side is a string, the text forms are compared, e.g. cell 12.0 and wanted "12" both
    // give "12". PartialKey makes it a prefix test.
    const bool textual = t == QMetaType::QString || wanted.typeId() == QMetaType::QString;
    if (textual) {
        const QString a = valueToText(cell);
        const QString b = valueToText(wanted);
        const auto cs = (options & ClientDataSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options & ClientDataSet::PartialKey)
            return a.startsWith(b, cs);
        return a.compare(b, cs) == 0;
    }
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        // A date is taken as the start of its day, so a date matches a datetime only at midnight.
        const QDateTime a = t == QMetaType::QDate ? cell.toDate().startOfDay() : cell.toDateTime();
        const QDateTime b = wanted.typeId() == QMetaType::QDate ? wanted.toDate().startOfDay()
                                                                : wanted.toDateTime();
        return a == b;
    }
    bool ok1 = false, ok2 = false;
    const double a = cell.toDouble(&ok1);
    const double b = wanted.toDouble(&ok2);
    // Numbers are compared as doubles. A value that does not convert never matches.
    return ok1 && ok2 && a == b;
}

bool ClientDataSet::Locate(const QString &fieldNames, const QVariant &values, int options)
{
    requireActive();
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList wanted;
    // With one field name, values is used as it stands. With several, such as "A;B", it must be a
    // list with one value per name.
    if (names.size() == 1)
        wanted << values;
    else
        wanted = values.toList();
    if (wanted.size() != names.size())
        throw DataError(QStringLiteral("Locate: %1 fields but %2 values").arg(names.size()).arg(wanted.size()));
    QList<int> cols;
    for (const QString &n : names) {
        const int c = m_rs.columnIndex(n.trimmed());
        if (c < 0)
            throw DataError(QStringLiteral("Field '%1' not found").arg(n.trimmed()));
        cols << c;
    }
    // Rows are scanned in the current, sorted order and the first match wins. When nothing
    // matches, the cursor does not move.
    for (int r = 0; r < m_rs.rows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < cols.size() && all; ++k)
            all = matches(m_rs.rows[r].value(cols[k]), wanted[k], options);
        if (all) {
            moveTo(r, true);
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList out;
    for (const Column &c : m_rs.columns)
        out << c.name;
    return out;
}

Field ClientDataSet::fieldAt(int column) const
{
    if (column < 0 || column >= m_rs.columns.size())
        throw DataError(QStringLiteral("Field index %1 out of range").arg(column));
    const Column &c = m_rs.columns[column];
    QVariant v;
    // A closed dataset or a missing row gives a null value, but the name and type are still filled
    // in.
    if (m_active && m_row < m_rs.rows.size())
        v = m_rs.rows[m_row].value(column);
    return Field(c.name, c.type, v);
}

Field ClientDataSet::FieldByName(const QString &name) const
{
    requireActive();
    const int c = m_rs.columnIndex(name);
    if (c < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return fieldAt(c);
}

Field ClientDataSet::FindField(const QString &name) const
{
    // Returns an empty Field instead of throwing when the dataset is closed or the name is
    // unknown.
    if (!m_active)
        return Field();
    const int c = m_rs.columnIndex(name);
    return c < 0 ? Field() : fieldAt(c);
}

QVariant ClientDataSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rs.rows.size())
        return QVariant();
    return m_rs.rows[row].value(column);
}

static int compareValues(const QVariant &a, const QVariant &b)
{
    const bool na = isNullValue(a), nb = isNullValue(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1); // nulls first
    const int t = a.typeId();
    if (t == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QDateTime x = t == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime y = b.typeId() == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

void ClientDataSet::applyIndex()
{
    // Sorting always starts again from server order, so empty index fields restore the server
    // order.
    m_rs.rows = m_serverOrder;
    if (m_indexFields.isEmpty())
        return;
    QList<int> cols;
    for (const QString &n : m_indexFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = m_rs.columnIndex(n.trimmed());
        // Unknown field names are skipped. If none is known, server order is kept.
        if (c >= 0)
            cols << c;
    }
    if (cols.isEmpty())
        return;
    // The sort is stable, so rows equal in every key keep their server order.
    std::stable_sort(m_rs.rows.begin(), m_rs.rows.end(), [&cols](const auto &x, const auto &y) {
        for (int c : cols) {
            const int r = compareValues(x.value(c), y.value(c));
            if (r != 0)
                return r < 0;
        }
        return false;
    });
}

void ClientDataSet::setIndexFieldNames(const QString &fieldNames)
{
    m_indexFields = fieldNames;
    if (!m_active)
        return;
    // Keep the cursor on the same record: remember its position in server order.
    int serverRow = -1;
    if (!m_rs.rows.isEmpty()) {
        const auto &cur = m_rs.rows[m_row];
        for (int i = 0; i < m_serverOrder.size(); ++i)
            if (&m_serverOrder[i] == &cur || m_serverOrder[i] == cur) {
                serverRow = i;
                break;
            }
    }
    const QList<QVariant> current = serverRow >= 0 ? m_serverOrder[serverRow] : QList<QVariant>();
    applyIndex();
    emit rowsReordered();
    int row = 0;
    if (serverRow >= 0)
        row = std::max<qsizetype>(0, m_rs.rows.indexOf(current));
    moveTo(row, true);
}

} // namespace zvk
