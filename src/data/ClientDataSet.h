#pragma once
// The gateway every window uses to talk to the application server: a provider name, a command
// text with named parameters (`:NAME`, `:[NAME]`), Open / Execute / Close / Refresh, a cursor
// over the rows and fields read by name.
//
//   ClientDataSet ds(QStringLiteral("dspExec"));
//   ds.setCommandText("select * from DEPTS where REGION_ID = :REGION_ID");
//   ds.ParamByName("REGION_ID").setAsInteger(3);
//   ds.Open();
//   for (ds.First(); !ds.Eof(); ds.Next())
//       qDebug() << ds.FieldByName("DESCRIP").asString();
//
// Server failures raise zvk::ServerError (message = the server's text); misuse on the client
// (unknown field or parameter, closed dataset) raises zvk::DataError.  DialogService::showError
// shows either.

#include "Values.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace zvk {

class ServerClient;

/// A failure on the client side of the gateway (unknown field, closed dataset, bad conversion).
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

/// Short date format of the program ("dd/MM/yyyy") and the date-time form built on it.
QString formatDate(const QDate &d);
QString formatDateTime(const QDateTime &dt); ///< date alone when the time is midnight
/// Text form of a value as the program shows it: dates as above, numbers with '.', null empty.
QString valueToText(const QVariant &v);

/// One field of the current row (a copy: it does not follow later cursor moves).
class Field {
public:
    Field() = default;
    Field(const QString &name, ValueType type, const QVariant &value)
        : m_name(name), m_type(type), m_value(value) {}

    QString name() const { return m_name; }
    ValueType type() const { return m_type; }
    QVariant value() const { return m_value; }
    bool isNull() const { return isNullValue(m_value); }

    QString asString() const;     ///< empty for null; no trimming
    qint64 asInteger() const;     ///< 0 for null; DataError when the value has no integer form
    double asFloat() const;       ///< 0 for null; DataError when the value has no numeric form
    QDateTime asDateTime() const; ///< invalid for null
    QDate asDate() const;         ///< invalid for null
    bool asBoolean() const;       ///< false for null; non-zero numbers are true

private:
    QString m_name;
    ValueType m_type = ValueType::Null;
    QVariant m_value;
};

/// A named parameter of a dataset; setters fix its type.
class DataParam {
public:
    DataParam() = default;
    explicit DataParam(const QString &name) : m_name(name) {}

    QString name() const { return m_name; } ///< as in the text, without the colon ("[NAME]" kept)
    ValueType type() const { return m_type; }
    QVariant value() const { return m_value; }
    bool isNull() const { return isNullValue(m_value); }

    DataParam &setAsInteger(qint64 v) { m_type = ValueType::Int; m_value = v; return *this; }
    DataParam &setAsString(const QString &v) { m_type = ValueType::Text; m_value = v; return *this; }
    DataParam &setAsFloat(double v) { m_type = ValueType::Float; m_value = v; return *this; }
    DataParam &setAsDate(const QDate &v);
    DataParam &setAsDateTime(const QDateTime &v);
    DataParam &setNull() { m_type = ValueType::Null; m_value = QVariant(); return *this; }
    /// Type follows the value (see Values.h); an invalid QVariant is null.
    DataParam &setValue(const QVariant &v);

    Param toParam() const { return Param{m_name, m_type, m_value}; }

private:
    QString m_name;
    ValueType m_type = ValueType::Null;
    QVariant m_value;
};

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject *parent = nullptr);
    explicit ClientDataSet(const QString &providerName, QObject *parent = nullptr);
    ~ClientDataSet() override;

    /// The server client used; default: ServerConnection::instance().client().
    void setClient(ServerClient *client) { m_client = client; }
    ServerClient *client() const;

    /// Calls of a long-running dataset (score calculation, utilities) wait up to the client's
    /// long time-out (LONG_CALL_TIMEOUT_MS) instead of the usual one (CALL_TIMEOUT_MS), so
    /// work the server finishes is never reported as failed.  Callers keep their busy
    /// indication (WaitIndicator) around the call.
    void setLongRunning(bool on) { m_longRunning = on; }
    bool isLongRunning() const { return m_longRunning; }

    QString providerName() const { return m_provider; }
    void setProviderName(const QString &name) { m_provider = name; }

    QString commandText() const { return m_text; }
    /// Sets the text and rebuilds the parameter list from its markers; a parameter whose name
    /// stays keeps its value.  Does not close the dataset.
    void setCommandText(const QString &text);

    /// Parameter names found in a command text, in order of first occurrence, each once
    /// (case-insensitive), without the colon; `:[NAME]` gives "[NAME]".  Markers inside string
    /// literals, quoted or bracketed identifiers and comments are ignored; "::" is no marker.
    static QStringList parseParamNames(const QString &text);

    int paramCount() const { return m_params.size(); }
    QList<DataParam> params() const { return m_params; }
    /// The parameter of that name (case-insensitive; "NAME" also finds "[NAME]").
    /// DataError when the text has no such parameter.
    DataParam &ParamByName(const QString &name);
    DataParam *FindParam(const QString &name);
    /// Shorthand: ParamByName(name).setValue(value).
    void setParam(const QString &name, const QVariant &value) { ParamByName(name).setValue(value); }
    void clearParams();
    ParamList wireParams() const;

    // ---- open / execute ------------------------------------------------------------------
    /// Runs the command text as a query and keeps its rows; the cursor is on the first row.
    /// Returns once every row is in.  Meanwhile (see firstRowsArrived) the rows that have
    /// arrived are offered to grids while the window repaints; the dataset itself becomes
    /// active, sorted and counted only when the list is complete.  A failure, also one after
    /// some rows arrived, leaves the dataset closed and empty.
    void Open();
    /// Runs the command text as a statement; returns the rows it changed (-1 unknown).
    qint64 Execute();
    /// Runs the command text once per row of `rows` (values bound by the set's names, the
    /// dataset's other parameters as set), all rows as one transaction on the server; returns
    /// the rows changed.  A refused row fails the call ("row N: ...") and nothing of it stays.
    qint64 ExecuteSet(const ParamSet &rows);
    void Close();
    /// Opens again with the same text and parameters and tries to keep the current row number.
    /// Does nothing while the rows of an Open or Refresh are still arriving.
    void Refresh();
    /// True while the rows of an Open or Refresh are arriving.
    bool isLoading() const { return m_loading; }
    /// Rows a grid shows: while loading, those arrived and offered so far; else RecordCount().
    int visibleRowCount() const { return m_loading ? m_shown : RecordCount(); }
    /// Rows the first offer holds while loading (the rest follow in growing batches).
    static constexpr int kFirstRows = 50;
    bool Active() const { return m_active; }
    bool isActive() const { return m_active; }

    /// Loads rows without the server (local data, tests); the dataset becomes active.
    void setResultSet(const ResultSet &rs);
    const ResultSet &resultSet() const { return m_rs; }

    // ---- cursor --------------------------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool isEmpty() const { return m_rs.rows.isEmpty(); }
    int RecordCount() const { return m_active ? int(m_rs.rows.size()) : 0; }
    /// 1-based number of the current row; 0 when there is none.
    int RecNo() const { return m_active && !m_rs.rows.isEmpty() ? m_row + 1 : 0; }
    /// Moves to a 1-based row number (clamped).
    void setRecNo(int recNo);
    /// 0-based row index of the cursor, -1 when empty.
    int currentRow() const { return m_active && !m_rs.rows.isEmpty() ? m_row : -1; }

    /// Finds the first row whose fields equal the values and moves there.  Several fields are
    /// separated by ';' with a QVariantList of values.  Text compares trimmed-free, optionally
    /// case-insensitive or by prefix.  Returns false (cursor unchanged) when no row matches.
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    bool Locate(const QString &fieldNames, const QVariant &values, int options = NoOptions);

    // ---- fields --------------------------------------------------------------------------
    int fieldCount() const { return int(m_rs.columns.size()); }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const { return m_rs.columnIndex(name); }
    /// The field of the current row; DataError when the dataset is closed or has no such field.
    Field FieldByName(const QString &name) const;
    /// Same as FieldByName but an empty optional-like Field (isNull, empty name) when absent.
    Field FindField(const QString &name) const;
    Field fieldAt(int column) const;
    /// Raw value of any row and column (no cursor move); invalid when out of range.
    QVariant value(int row, int column) const;

    /// Local ascending order on one or more fields (';'-separated) like a client-side index;
    /// empty text restores server order.  Keeps the cursor on the same record.
    void setIndexFieldNames(const QString &fieldNames);
    QString indexFieldNames() const { return m_indexFields; }

signals:
    /// The first rows of an Open / Refresh are in (at most once per call, at the latest just
    /// before opened()): grids show them while the rest arrive.
    void firstRowsArrived();
    /// While loading: more arrived rows are offered; `visible` is the new visibleRowCount().
    void rowsAppended(int visible);
    void opened();          ///< after Open / Refresh / setResultSet
    void closed();          ///< after Close
    void rowsReordered();   ///< after setIndexFieldNames
    void cursorMoved(int row); ///< 0-based row (-1 when empty)

private:
    void requireActive() const;
    void moveTo(int row, bool force = false);
    void applyIndex();
    /// Runs the open call, offering rows while they arrive; the dataset is complete after it.
    void load();
    /// Makes m_rs the dataset's complete rows (server order kept), cursor on the first row.
    void present();

    ServerClient *m_client = nullptr;
    QString m_provider;
    QString m_text;
    QList<DataParam> m_params;
    ResultSet m_rs;
    QList<QList<QVariant>> m_serverOrder;
    QString m_indexFields;
    bool m_active = false;
    bool m_longRunning = false;
    bool m_loading = false;
    int m_shown = 0;      // rows offered to grids while loading
    quint64 m_loadId = 0; // changes when a load is started or given up
    int m_row = 0;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace zvk
