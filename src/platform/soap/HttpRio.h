#pragma once
// The HTTP transport of a service proxy: posts SOAP 1.2 envelopes to one address and hands
// back the payload of the answer.  Calls are synchronous: a local event loop that takes no
// user input runs until the answer arrives or the client-side time-out expires.
//
// The proxy is bound either directly (setUrl) or through the service description
// (setWsdlLocation + setService + setPort), in which case the address is read from the
// description's SOAP 1.2 port before the first call.

#include "XmlNode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace zvk::soap {

class HttpRio {
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 MaxAnswerBytes = 128LL * 1024 * 1024;

    HttpRio();
    ~HttpRio();
    HttpRio(const HttpRio &) = delete;
    HttpRio &operator=(const HttpRio &) = delete;

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    void setWsdlLocation(const QUrl &url);
    QUrl wsdlLocation() const { return m_wsdl; }
    void setService(const QString &name) { m_service = name; }
    QString service() const { return m_service; }
    void setPort(const QString &name) { m_port = name; }
    QString port() const { return m_port; }

    /// Client-side limit for one whole transfer, in milliseconds.
    void setTimeout(int ms) { m_timeoutMs = ms > 0 ? ms : DefaultTimeoutMs; }
    int timeout() const { return m_timeoutMs; }

    /// The address calls post to; bound through the description, reads it first.
    QUrl endpoint();

    /// Posts `envelope` with `action` and returns the answer's payload element.  Throws
    /// SoapError: Transport, Timeout, Http (an error status whose body is no fault), Fault
    /// or Malformed.
    XmlNode invoke(const QString &action, const QByteArray &envelope);

private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    Reply transfer(const QUrl &url, const QByteArray *postBody, const QByteArray &contentType);
    QUrl endpointFromDescription(const QByteArray &wsdl) const;

    std::unique_ptr<QNetworkAccessManager> m_nam;
    QUrl m_url;
    QUrl m_wsdl;
    QString m_service;
    QString m_port;
    int m_timeoutMs = DefaultTimeoutMs;
};

/// An address as it may appear in a message: without user name or password.
QString displayUrl(const QUrl &url);

} // namespace zvk::soap
