/*
 * Implements the synchronous SOAP transport: invoke gets the address from endpoint, posts the
 * envelope through transfer, and turns the answer into a payload or a SoapError. When only a
 * description location is set, endpoint reads the description and keeps the address it finds in
 * m_url, so later calls skip the read. setUrl and setWsdlLocation each clear the other's value, so
 * only one binding is active. transfer runs a local event loop for each request, which ends when
 * the reply finishes, the single-shot timer fires or the answer grows past the size limit.
 */
#include "HttpRio.h"
#include "SoapEnvelope.h"
#include "SoapError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zvk::soap {

namespace {
constexpr char WsdlNamespace[] = "http://schemas.xmlsoap.org/wsdl/";
constexpr char WsdlSoap12Namespace[] = "http://schemas.xmlsoap.org/wsdl/soap12/";
} // namespace

QString displayUrl(const QUrl &url) { return url.toDisplayString(QUrl::RemoveUserInfo); }

HttpRio::HttpRio() : m_nam(std::make_unique<QNetworkAccessManager>()) {}
HttpRio::~HttpRio() = default;

void HttpRio::setUrl(const QUrl &url)
{
    m_url = url;
    // Clearing the description location stops endpoint from fetching it and replacing the address
    // set here.
    m_wsdl.clear();
}

void HttpRio::setWsdlLocation(const QUrl &url)
{
    m_wsdl = url;
    m_url.clear(); // read from the description before the first call
}

QUrl HttpRio::endpoint()
{
    // A failed read throws and leaves m_url empty, so the next call tries the description again.
    if (m_url.isEmpty() && !m_wsdl.isEmpty()) {
        // A null body pointer makes transfer send a GET instead of a POST.
        const Reply r = transfer(m_wsdl, nullptr, QByteArray());
        // Only 200 is accepted; a redirect also fails here, since transfer follows none.
        if (r.status != 200)
            throw SoapError(SoapError::Kind::Http,
                            QStringLiteral("The service description %1 could not be read (HTTP %2)")
                                .arg(displayUrl(m_wsdl)).arg(r.status), r.status);
        m_url = endpointFromDescription(r.body);
    }
    // Covers a direct binding with no address set, and an address that does not parse.
    if (m_url.isEmpty() || !m_url.isValid())
        throw SoapError(SoapError::Kind::Transport, QStringLiteral("No service address is set"));
    return m_url;
}

QUrl HttpRio::endpointFromDescription(const QByteArray &wsdl) const
{
    const XmlNode root = parseXml(wsdl);
    const QString wsdlNs = QString::fromLatin1(WsdlNamespace);
    if (!root.is(u"definitions", wsdlNs))
        throw SoapError(SoapError::Kind::Malformed,
                        QStringLiteral("%1 is not a service description").arg(displayUrl(m_wsdl)));
    // Service and port are matched by exact name against m_service and m_port; the first matching
    // port with an http or https address wins.
    for (const XmlNode &svc : root.children) {
        if (!svc.is(u"service", wsdlNs) || svc.attribute(u"name") != m_service)
            continue;
        for (const XmlNode &port : svc.children) {
            if (!port.is(u"port", wsdlNs) || port.attribute(u"name") != m_port)
                continue;
            // Only the SOAP 1.2 address element counts, so a port with only a SOAP 1.1 address is
            // passed over.
            if (const XmlNode *addr = port.child(u"address", QString::fromLatin1(WsdlSoap12Namespace))) {
                const QUrl u(addr->attribute(u"location").trimmed());
                if (u.isValid() && (u.scheme() == u"http" || u.scheme() == u"https"))
                    return m_wsdl.resolved(u);
            }
        }
    }
    throw SoapError(SoapError::Kind::Malformed,
                    QStringLiteral("The service description %1 has no SOAP 1.2 port \"%2\" of service \"%3\"")
                        .arg(displayUrl(m_wsdl), m_port, m_service));
}

HttpRio::Reply HttpRio::transfer(const QUrl &url, const QByteArray *postBody, const QByteArray &contentType)
{
    QNetworkRequest req(url);
    // A 3xx answer comes back with its status instead of being followed, and invoke then reports
    // it as an HTTP error.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("Accept", "application/soap+xml, text/xml, */*");
    if (postBody)
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);

    // Owning the reply deletes it on every exit, including the throws below.
    std::unique_ptr<QNetworkReply> reply(postBody ? m_nam->post(req, *postBody) : m_nam->get(req));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false, tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer limits the whole transfer, not the time between received bytes.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        // received is the running total; an answer past MaxAnswerBytes (128 MB) is cut off.
        if (received > MaxAnswerBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    timer.start(m_timeoutMs);
    // A reply that has already finished would never emit finished again, so the loop would wait
    // until the time-out.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    if (timedOut || tooLarge) {
        // Disconnecting first keeps the signals of the aborted reply away from the local loop.
        QObject::disconnect(reply.get(), nullptr, &loop, nullptr);
        reply->abort();
        if (tooLarge)
            throw SoapError(SoapError::Kind::Malformed,
                            QStringLiteral("The answer of %1 is larger than %2 MB")
                                .arg(displayUrl(url)).arg(MaxAnswerBytes / (1024 * 1024)));
        throw SoapError(SoapError::Kind::Timeout,
                        QStringLiteral("The service at %1 did not answer within %2 seconds")
                            .arg(displayUrl(url)).arg(m_timeoutMs / 1000.0, 0, 'f', m_timeoutMs % 1000 ? 1 : 0));
    }

    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Status 0 with an error means no HTTP answer arrived at all; an error status with a body is
    // returned for invoke to interpret.
    if (out.status == 0 && reply->error() != QNetworkReply::NoError)
        throw SoapError(SoapError::Kind::Transport,
                        QStringLiteral("Cannot reach the service at %1: %2").arg(displayUrl(url), reply->errorString()));
    return out;
}

XmlNode HttpRio::invoke(const QString &action, const QByteArray &envelope)
{
    const QUrl url = endpoint();
    const Reply r = transfer(url, &envelope, soap12ContentType(action));
    // Matches both application/soap+xml and text/xml.
    const bool xmlBody = r.contentType.contains("xml");
    if (r.status >= 200 && r.status < 300)
        return parseEnvelope(r.body);
    if (xmlBody && !r.body.isEmpty()) {
        // A fault comes with an error status (normally 500); read it for its reason.
        try {
            // This parse is only for its exception; a body that parses without a fault, or fails
            // for another reason, falls through to the HTTP error below.
            parseEnvelope(r.body);
        } catch (const SoapError &e) {
            // The fault is thrown again with the HTTP status attached.
            if (e.kind() == SoapError::Kind::Fault)
                throw SoapError(SoapError::Kind::Fault, e.message(), r.status, e.faultCode());
        }
    }
    QString detail;
    // Only a plain-text body is quoted: its first 200 bytes, collapsed onto one line.
    if (r.contentType.startsWith("text/plain"))
        detail = QString::fromUtf8(r.body.left(200)).simplified();
    throw SoapError(SoapError::Kind::Http,
                    QStringLiteral("The service at %1 answered with HTTP status %2%3")
                        .arg(displayUrl(url)).arg(r.status).arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail),
                    r.status);
}

} // namespace zvk::soap
