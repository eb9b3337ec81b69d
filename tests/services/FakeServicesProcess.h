#pragma once
// Starts build/fake-services/fake-services on a free loopback port (it binds port 0 and
// reports the port it got) and stops it when the object goes away.

#include "ServiceSettings.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace zvk::test {

class FakeServicesProcess {
public:
    /// dataFile empty: the shipped fake-services/demo-data.json.
    explicit FakeServicesProcess(const QStringList &extraArgs = {}, const QString &dataFile = QString());
    ~FakeServicesProcess();

    bool isRunning() const { return m_ok; }
    QString errorText() const { return m_error; }
    quint16 port() const { return m_port; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString personUrl() const { return QStringLiteral("http://%1/PersonInfo").arg(hostAndPort()); }
    QString extractUrl() const { return QStringLiteral("http://%1/ZvkExtract").arg(hostAndPort()); }

    static QString binary();
    static QString demoDataFile();
    /// Settings that point both services at this server, with the demo service account
    /// (for tests of windows that look persons up or fetch extracts).
    services::ServiceSettings settings() const
    {
        services::ServiceSettings s;
        s.personServiceUrl = personUrl();
        s.extractServiceUrl = extractUrl();
        s.extractServicePassword = demoAccountPassword();
        return s;
    }

    /// The service account of demo-data.json.
    static QString demoAccountUser() { return QStringLiteral("ORVEK_ADD"); }
    static QString demoAccountPassword();

private:
    QProcess m_proc;
    quint16 m_port = 0;
    bool m_ok = false;
    QString m_error;
};

} // namespace zvk::test
