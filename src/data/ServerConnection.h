#pragma once
// The process-wide connection to the application server: one zvk::ServerClient and the
// session token it carries after login.  Every ClientDataSet goes through it.

#include "ServerClient.h"

#include <QUrl>

namespace zvk {

class ServerConnection {
public:
    static ServerConnection &instance();

    ServerClient &client() { return m_client; }
    void setBaseUrl(const QUrl &url) { m_client.setBaseUrl(url); }
    QUrl baseUrl() const { return m_client.baseUrl(); }
    QString token() const { return m_client.token(); }
    /// True once a login gave a session token.
    bool isLoggedIn() const { return !m_client.token().isEmpty(); }

    /// Default server address of the demo set-up.
    /// The server's own default address (port 211, as the installed service listens).
    static QUrl defaultUrl() { return QUrl(QStringLiteral("http://127.0.0.1:211")); }

private:
    ServerConnection();
    ServerClient m_client;
};

} // namespace zvk
