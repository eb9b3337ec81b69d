#pragma once
// The request handling of the fake services, independent of the HTTP server library:
// one plain HTTP request in, one HTTP answer out.  Thread-safe after construction (the
// data is read-only; handlers run on the server's worker threads).

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "XmlNode.h"

namespace zvk::fake {

struct Options {
    QString dataFile;
    QString ns;               ///< empty: from the data file, else "http://tempuri.org/"
    QString accountUser;      ///< empty: from the data file / environment
    QString accountPassword;  ///< empty: from the data file / environment
    bool fault = false;       ///< every call answers a SOAP fault
    bool http500 = false;     ///< every call answers HTTP 500 with a plain text
    int slowMs = 0;           ///< every call waits this long before answering
    bool malformed = false;   ///< every call answers broken XML
    bool noExtract = false;   ///< GetExtract answers without Extract
};

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "application/soap+xml; charset=utf-8";
    QByteArray body;
    int delayMs = 0; ///< the server waits this long before sending
};

class FakeServices {
public:
    /// Loads the data file and makes the extract documents.  Throws std::runtime_error.
    explicit FakeServices(const Options &options);

    /// One request.  `path` without query; `query` the raw query text; `host` the Host header.
    HttpAnswer handle(const QByteArray &method, const QString &path, const QString &query, const QString &host,
                      const QByteArray &contentType, const QByteArray &body) const;

    QString ns() const { return m_ns; }
    int personCount() const { return int(m_persons.size()); }
    QStringList extractFids() const { return m_extracts.keys(); }

    /// Special numbers that trigger a failure for one request.
    static constexpr char FaultPid[] = "99000000001", Http500Pid[] = "99000000002", SlowPid[] = "99000000003",
                          MalformedPid[] = "99000000004", NotFoundRecordPid[] = "99000000005",
                          NoBirthDatePid[] = "99000000006", ErrorRecordPid[] = "99000000007",
                          BadFormatRecordPid[] = "99000000008";
    static constexpr char FaultFid[] = "999000000001", Http500Fid[] = "999000000002", SlowFid[] = "999000000003",
                          MalformedFid[] = "999000000004", NoExtractFid[] = "999000000005",
                          FailedStatusFid[] = "999000000006";
    static constexpr int DefaultSlowMs = 3000;

private:
    enum class Service { Person, Extract };
    HttpAnswer soapCall(Service service, const QByteArray &contentType, const QByteArray &body) const;
    HttpAnswer personCall(const QString &op, const soap::XmlNode &payload) const;
    HttpAnswer extractCall(const QString &op, const soap::XmlNode &payload) const;
    HttpAnswer description(Service service, const QString &path, const QString &host) const;
    /// The failure a special number (or a global switch) asks for; status 0 when none.
    HttpAnswer forcedFailure(const QString &key, const char *fault, const char *http500, const char *slow,
                             const char *malformed, bool *slowAnswer) const;
    QByteArray personAnswer(const QString &pid) const;

    Options m_opt;
    QString m_ns;
    QString m_user;
    QString m_password;
    QString m_personUser;
    QHash<QString, QJsonObject> m_persons;
    QHash<QString, QByteArray> m_extracts;
    /// Extracts the service answers with a status only (pending, refused): code and text.
    QHash<QString, QPair<int, QString>> m_statusOnly;
};

} // namespace zvk::fake
