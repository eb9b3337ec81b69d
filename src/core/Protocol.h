#pragma once
// The client <-> application server protocol: HTTP/1.1 with CBOR bodies.
// docs/protocol.md describes it for people; this header is its one implementation of the
// value, parameter and result-set encodings, used by both sides.

#include "Values.h"

#include <QCborMap>
#include <QCborValue>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zvk::protocol {

// Endpoint paths.
inline constexpr const char *kHealthPath = "/api/health";
inline constexpr const char *kVersionPath = "/api/version";
inline constexpr const char *kLoginPath = "/api/login";
inline constexpr const char *kLogoutPath = "/api/logout";
inline constexpr const char *kOpenPath = "/api/open";
inline constexpr const char *kExecutePath = "/api/execute";
inline constexpr const char *kContentType = "application/cbor";

// Error codes carried in {"error": message, "code": code}.
inline constexpr const char *kUserNotFound = "USER_NOT_FOUND";
inline constexpr const char *kIncorrectPassword = "INCORRECT_PASSWORD";
inline constexpr const char *kUnauthorized = "UNAUTHORIZED";
inline constexpr const char *kBadRequest = "BAD_REQUEST";
inline constexpr const char *kSqlError = "SQL_ERROR";
inline constexpr const char *kUnknownProvider = "UNKNOWN_PROVIDER";

/// CBOR tag for a date without time (RFC 8943 full-date text).
inline constexpr quint64 kDateTag = 1004;

QCborValue encodeValue(const QVariant &v);
QVariant decodeValue(const QCborValue &c);

QCborValue encodeParams(const ParamList &params);
ParamList decodeParams(const QCborValue &c);

QCborMap encodeResultSet(const ResultSet &rs);
ResultSet decodeResultSet(const QCborValue &c);
/// Reads a result set straight from its CBOR bytes (ResultStreamReader: the whole-map form or
/// the streamed one, whose final types it applies), without a QCborValue tree.  A body cut short
/// or ending in an error trailer throws DecodeError.
ResultSet decodeResultSet(const QByteArray &cbor);

/// A provider call: {"provider": text, "text": text, "params": [...]}, and for a statement
/// run once per row of values, "paramSet": {"names": [...], "types": [...], "rows": [[...]]}.
struct Call {
    QString provider;
    QString text;
    ParamList params;
    std::optional<ParamSet> paramSet;
};
QCborMap encodeCall(const Call &call);
Call decodeCall(const QCborValue &c);
/// Reads a call straight from its CBOR bytes (the fast path for large parameter sets); the
/// same result as decodeCall(fromCbor(bytes)).  Throws DecodeError on a malformed body.
Call decodeCall(const QByteArray &cbor);
/// The call's CBOR bytes written in one pass (same bytes as encodeCall(call).toCbor() decodes
/// to): the fast path for a large parameter set.
QByteArray encodeCallBytes(const Call &call);

/// Reads an open answer while its bytes arrive (docs/protocol.md, "Result sets"): the columns
/// as soon as they are in, then rows as each one is complete, then the trailer (row count and
/// final column types, or the error that ended the rows).  Reads the whole-map form too.
class ResultStreamReader {
public:
    ResultStreamReader();
    ~ResultStreamReader();
    /// Takes further bytes and reads what they complete.  Throws DecodeError on malformed bytes.
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }

    bool hasColumns() const { return m_haveColumns; }
    const QList<Column> &columns() const { return m_columns; }
    /// Rows completed since the last call.
    QList<QList<QVariant>> takeRows();
    qsizetype pendingRows() const { return m_rows.size(); }
    /// The whole answer has been read (trailer included).
    bool atEnd() const { return m_state == State::End; }
    /// The error the server reported after some rows (empty when none).
    QString error() const { return m_error; }
    QString errorCode() const { return m_errorCode; }
    /// The trailer's row count (-1 when the answer had none).
    qint64 count() const { return m_count; }

private:
    enum class State { Start, Key, Rows, End };
    bool step(); // reads one unit; false when more bytes are needed
    struct Cursor;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    State m_state = State::Start;
    qint64 m_mapLeft = -1;  // pairs left in a map of known length (-1: open length)
    qint64 m_rowsLeft = -1; // rows left in an array of known length (-1: open length)
    bool m_haveColumns = false;
    QList<Column> m_columns;
    QList<QList<QVariant>> m_rows;
    QString m_error, m_errorCode;
    qint64 m_count = -1;
    struct DateCache;
    DateCache *m_dates; // the reading thread's table, kept from one answer to the next
    // The last text read in each column: a value repeating down a column is shared, not
    // converted and allocated again.
    struct TextMemo {
        std::string bytes;
        QString text;
        bool valid = false;
    };
    std::vector<TextMemo> m_texts;
};

/// Thrown by decoders on malformed bodies.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zvk::protocol
