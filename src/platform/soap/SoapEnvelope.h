#pragma once
// SOAP 1.2 envelopes in document/literal wrapped form: writing a request (or, for the fake
// services, an answer or a fault) and reading the payload of an answer.

#include "SoapValues.h"
#include "XmlNode.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <optional>

namespace zvk::soap {

inline constexpr char Soap12Namespace[] = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr char Soap11Namespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

/// Writes one envelope.  The payload element (the operation, or the answer wrapper) declares
/// the service namespace as the default namespace, so every element below it is qualified
/// in that namespace without a prefix.  Text is escaped by the XML writer.
class EnvelopeWriter {
public:
    EnvelopeWriter();

    /// Opens Envelope and Body and starts the payload element `name` in `ns`.
    void beginPayload(const QString &name, const QString &ns);
    QString payloadNamespace() const { return m_ns; }

    void startElement(const QString &name); ///< a complex value; close it with endElement()
    void endElement();
    void writeText(const QString &name, const QString &value);
    void writeInteger(const QString &name, qint64 value);
    void writeBoolean(const QString &name, bool value);
    void writeDateTime(const QString &name, const XsDateTime &value);
    void writeBase64(const QString &name, const QByteArray &value);
    void writeNil(const QString &name); ///< <name xsi:nil="true"/>

    /// Closes every open element and returns the document (UTF-8).
    QByteArray finish();

    /// A whole SOAP 1.2 fault envelope.  `code` is "Sender" or "Receiver".
    static QByteArray fault(const QString &code, const QString &reason);

private:
    QByteArray m_buffer;
    QXmlStreamWriter m_xml;
    QString m_ns;
};

/// The content type of a SOAP 1.2 request that carries `action`.
QByteArray soap12ContentType(const QString &action);
/// The action parameter of a SOAP 1.2 content type; a null QString when there is none.
QString actionFromContentType(const QByteArray &contentType);

/// Parses an answer envelope and returns its payload (the first element inside Body).
/// A SOAP 1.2 (or 1.1) fault is thrown as SoapError(Fault) with its reason text; anything
/// that is not an envelope with a payload is thrown as SoapError(Malformed).
XmlNode parseEnvelope(const QByteArray &document);

/// Reads the child elements of one complex value.  Children are matched by local name in the
/// service namespace; unqualified children are accepted as well.  Order is not enforced and
/// unknown children are ignored.  A missing required element or an unreadable value throws
/// SoapError(Malformed) naming the type and element.
class ElementReader {
public:
    ElementReader(const XmlNode &node, const QString &ns, const QString &typeName);

    const XmlNode *find(QStringView name) const;
    bool has(QStringView name) const { return find(name) != nullptr; }
    const XmlNode &node() const { return m_node; }

    QString requiredText(QStringView name) const;
    qint64 requiredInteger(QStringView name, qint64 min, qint64 max) const;
    bool requiredBoolean(QStringView name) const;
    XsDateTime requiredDateTime(QStringView name) const;

    /// Absent -> nullopt; present and empty -> empty (not null) text.  For optional texts.
    std::optional<QString> optionalText(QStringView name) const;
    /// Absent or xsi:nil -> nullopt.  For optional and nillable values.
    std::optional<qint64> optionalInteger(QStringView name, qint64 min, qint64 max) const;
    std::optional<bool> optionalBoolean(QStringView name) const;
    std::optional<XsDateTime> optionalDateTime(QStringView name) const;
    std::optional<QByteArray> optionalBase64(QStringView name) const;

    /// Index of the element's text in `names` (an enumeration read letter for letter).
    template <std::size_t N>
    int requiredEnum(QStringView name, const char *const (&names)[N]) const
    { return enumIndex(name, requiredText(name), names, int(N)); }
    template <std::size_t N>
    std::optional<int> optionalEnum(QStringView name, const char *const (&names)[N]) const
    {
        const XmlNode *n = find(name);
        if (!n || n->isNil())
            return std::nullopt;
        return enumIndex(name, n->text, names, int(N));
    }

    [[noreturn]] void badValue(QStringView name, const QString &text) const;

private:
    int enumIndex(QStringView name, const QString &text, const char *const *names, int count) const;
    const XmlNode &required(QStringView name) const;

    const XmlNode &m_node;
    QString m_ns;
    QString m_type;
};

/// Finds the answer's wrapper `<operation>Response` and in it `<operation>Result`.  Returns
/// nullptr when the wrapper holds no result (or a nil one); throws SoapError(Malformed) when
/// the payload is not the expected wrapper in `ns`.
const XmlNode *operationResult(const XmlNode &payload, const QString &operation, const QString &ns);

} // namespace zvk::soap
