#pragma once
// The one exception type of the SOAP layer.  what() / message() is the text the error box
// shows; it never contains a request body (requests can carry service passwords).

#include <QString>
#include <stdexcept>

namespace zvk::soap {

class SoapError : public std::runtime_error {
public:
    enum class Kind {
        Transport, ///< host unreachable, connection refused or reset
        Timeout,   ///< no complete answer within the client's transfer time-out
        Http,      ///< an HTTP error status without a SOAP fault in its body
        Fault,     ///< a SOAP fault sent by the service
        Malformed, ///< the answer is not well-formed XML or not the expected envelope/type
        NoResult,  ///< a well-formed answer that lacks what the caller needs
        Settings   ///< the call cannot be made: a setting it needs is missing
    };

    SoapError(Kind kind, const QString &message, int httpStatus = 0, const QString &faultCode = QString())
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message),
          m_httpStatus(httpStatus), m_faultCode(faultCode) {}

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int httpStatus() const { return m_httpStatus; }  ///< 0 when no HTTP status was received
    QString faultCode() const { return m_faultCode; } ///< SOAP fault code value, e.g. "soap:Receiver"

private:
    Kind m_kind;
    QString m_message;
    int m_httpStatus;
    QString m_faultCode;
};

} // namespace zvk::soap
