/*
 * Builds SOAP 1.2 envelopes as UTF-8 bytes and reads answer envelopes back into typed values.
 * EnvelopeWriter streams into its own buffer through one QXmlStreamWriter: the constructor opens
 * Envelope, beginPayload must come next to open Body and the payload and to set the namespace
 * every later element uses, and finish closes whatever is still open. On the reading side,
 * parseEnvelope turns raw bytes into the payload node or throws, operationResult checks the
 * wrapper and picks out the result, and ElementReader pulls typed fields out of one complex value.
 */
#include "SoapEnvelope.h"
#include "SoapError.h"

namespace zvk::soap {

// ---- writing ---------------------------------------------------------------------------

EnvelopeWriter::EnvelopeWriter() : m_xml(&m_buffer)
{
    // No indentation is written, so every element holds exactly the text the methods below put in
    // it, including the bytes some of them write straight to the device.
    m_xml.setAutoFormatting(false);
    m_xml.writeStartDocument();
    // The three prefixes are declared before the Envelope start tag, so they are declared on
    // Envelope itself and later elements in these namespaces reuse them instead of redeclaring
    // them.
    m_xml.writeNamespace(QString::fromLatin1(Soap12Namespace), QStringLiteral("soap12"));
    m_xml.writeNamespace(QString::fromLatin1(XsiNamespace), QStringLiteral("xsi"));
    m_xml.writeNamespace(QString::fromLatin1(XsdNamespace), QStringLiteral("xsd"));
    m_xml.writeStartElement(QString::fromLatin1(Soap12Namespace), QStringLiteral("Envelope"));
}

// Must be called once, right after construction; every later element is written in the `ns`
// remembered here.
void EnvelopeWriter::beginPayload(const QString &name, const QString &ns)
{
    m_ns = ns;
    m_xml.writeStartElement(QString::fromLatin1(Soap12Namespace), QStringLiteral("Body"));
    // Finish Body's start tag so that the declaration below lands on the payload element.
    m_xml.writeCharacters(QString());
    // The default namespace declaration attaches to the next start element, so the payload and
    // everything below it are qualified without a prefix.
    m_xml.writeDefaultNamespace(ns);
    m_xml.writeStartElement(ns, name);
}

void EnvelopeWriter::startElement(const QString &name) { m_xml.writeStartElement(m_ns, name); }
void EnvelopeWriter::endElement() { m_xml.writeEndElement(); }

void EnvelopeWriter::writeText(const QString &name, const QString &value)
{
    if (!value.contains(u'\r')) {
        m_xml.writeTextElement(m_ns, name, value);
        return;
    }
    // A reader turns a literal carriage return into a line feed; written as a character
    // reference it arrives unchanged.
    m_xml.writeStartElement(m_ns, name);
    // Each carriage return becomes a split point; for example "a\r\nb" gives "a" and "\nb" and is
    // written as a&#13;<line feed>b.
    const QStringList parts = value.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        m_xml.writeCharacters(parts[i]); // also completes the start tag
        // The reference is written raw to the device because the writer would escape its
        // ampersand; no reference follows the last part.
        if (i + 1 < parts.size())
            m_xml.device()->write("&#13;");
    }
    m_xml.writeEndElement();
}

void EnvelopeWriter::writeInteger(const QString &name, qint64 value) { writeText(name, QString::number(value)); }
void EnvelopeWriter::writeBoolean(const QString &name, bool value) { writeText(name, xsBoolean(value)); }
void EnvelopeWriter::writeDateTime(const QString &name, const XsDateTime &value) { writeText(name, value.toXml()); }

void EnvelopeWriter::writeBase64(const QString &name, const QByteArray &value)
{
    // Base64 text needs no escaping: after the start tag is complete the bytes go straight
    // to the device instead of through the writer's character escaping (extracts are MBs).
    m_xml.writeStartElement(m_ns, name);
    // Without this empty write the start tag would still be open, and the base64 bytes would land
    // inside it.
    m_xml.writeCharacters(QString());
    m_xml.device()->write(value.toBase64());
    m_xml.writeEndElement();
}

void EnvelopeWriter::writeNil(const QString &name)
{
    m_xml.writeEmptyElement(m_ns, name);
    // The attribute goes onto the empty element just written, using the xsi prefix declared on
    // Envelope.
    m_xml.writeAttribute(QString::fromLatin1(XsiNamespace), QStringLiteral("nil"), QStringLiteral("true"));
}

QByteArray EnvelopeWriter::finish()
{
    // Called after beginPayload, this closes any open value elements, the payload, Body and
    // Envelope in that order.
    m_xml.writeEndDocument(); // closes every open element
    return m_buffer;
}

QByteArray EnvelopeWriter::fault(const QString &code, const QString &reason)
{
    QByteArray buffer;
    QXmlStreamWriter x(&buffer);
    const QString env = QString::fromLatin1(Soap12Namespace);
    x.writeStartDocument();
    x.writeNamespace(env, QStringLiteral("soap12"));
    x.writeStartElement(env, QStringLiteral("Envelope"));
    x.writeStartElement(env, QStringLiteral("Body"));
    x.writeStartElement(env, QStringLiteral("Fault"));
    x.writeStartElement(env, QStringLiteral("Code"));
    // The code is written as a qualified name; it resolves because the soap12 prefix is declared
    // on this envelope at the line above its start tag.
    x.writeTextElement(env, QStringLiteral("Value"), QStringLiteral("soap12:") + code);
    x.writeEndElement();
    x.writeStartElement(env, QStringLiteral("Reason"));
    x.writeStartElement(env, QStringLiteral("Text"));
    x.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
    x.writeCharacters(reason);
    // Closes Text, Reason, Fault, Body and Envelope in one step.
    x.writeEndDocument();
    return buffer;
}

QByteArray soap12ContentType(const QString &action)
{
    QString a = action;
    // Double quotes are dropped so the action cannot end the quoted parameter early; an action a"b
    // is sent as action="ab".
    a.remove(u'"');
    return "application/soap+xml; charset=utf-8; action=\"" + a.toUtf8() + '"';
}

QString actionFromContentType(const QByteArray &contentType)
{
    // Part 0 is the media type itself, so the search starts at the parameters; the name is matched
    // case-insensitively, the first action parameter wins, and an unquoted value is taken as it
    // stands.
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "action")
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return QString::fromUtf8(v);
    }
    return QString();
}

// ---- reading ---------------------------------------------------------------------------

namespace {

[[noreturn]] void malformed(const QString &what)
{
    // The message carries no request text, only the description passed in.
    throw SoapError(SoapError::Kind::Malformed, QStringLiteral("Malformed answer from the service: ") + what);
}

QString firstText(const XmlNode *n) { return n ? n->text.trimmed() : QString(); }

[[noreturn]] void throwFault(const XmlNode &fault, bool soap12)
{
    QString code, reason;
    if (soap12) {
        const QString env = QString::fromLatin1(Soap12Namespace);
        if (const XmlNode *c = fault.child(u"Code", env))
            code = firstText(c->child(u"Value", env));
        if (const XmlNode *r = fault.child(u"Reason", env)) {
            for (const XmlNode &t : r->children) {
                if (!t.is(u"Text", env))
                    continue;
                // The first non-empty Text is kept, and each later one whose xml:lang starts with
                // "en" replaces it, so the last English text wins.
                if (reason.isEmpty() || t.attribute(u"lang", u"http://www.w3.org/XML/1998/namespace").startsWith(u"en"))
                    reason = t.text.trimmed();
            }
        }
    } else {
        // SOAP 1.1 fault children are looked up by local name in any namespace.
        code = firstText(fault.childAnyNs(u"faultcode"));
        reason = firstText(fault.childAnyNs(u"faultstring"));
    }
    if (reason.isEmpty())
        reason = code.isEmpty() ? QStringLiteral("The service reported a fault without a reason")
                                : QStringLiteral("The service reported a fault (%1)").arg(code);
    // The HTTP status is left at 0; the caller only knows the fault code and reason here.
    throw SoapError(SoapError::Kind::Fault, reason, 0, code);
}

} // namespace

XmlNode parseEnvelope(const QByteArray &document)
{
    XmlNode root = parseXml(document);
    const QString env12 = QString::fromLatin1(Soap12Namespace), env11 = QString::fromLatin1(Soap11Namespace);
    // The root's namespace decides the SOAP version, and Body and Fault are then looked for in
    // that same namespace only.
    const bool soap12 = root.is(u"Envelope", env12);
    if (!soap12 && !root.is(u"Envelope", env11))
        malformed(QStringLiteral("not a SOAP envelope (root element \"%1\")").arg(root.name));
    const QString env = soap12 ? env12 : env11;
    for (XmlNode &body : root.children) {
        if (!body.is(u"Body", env))
            continue;
        if (body.children.empty())
            malformed(QStringLiteral("the Body is empty"));
        // Only the first element inside the first Body counts as the payload; any further children
        // are ignored.
        XmlNode &payload = body.children.front();
        if (payload.is(u"Fault", env))
            throwFault(payload, soap12);
        // Moving out of the local tree avoids copying a payload that can hold megabytes of base64
        // text.
        return std::move(payload);
    }
    malformed(QStringLiteral("the envelope has no Body"));
}

const XmlNode *operationResult(const XmlNode &payload, const QString &operation, const QString &ns)
{
    // For operation "GetList" the wrapper must be "GetListResponse" and the result
    // "GetListResult".
    const QString wrapper = operation + QStringLiteral("Response");
    if (payload.name != wrapper)
        malformed(QStringLiteral("expected \"%1\", got \"%2\"").arg(wrapper, payload.name));
    if (payload.ns != ns)
        malformed(QStringLiteral("the answer is in namespace \"%1\", expected \"%2\"").arg(payload.ns, ns));
    const QString result = operation + QStringLiteral("Result");
    const XmlNode *r = payload.child(result, ns);
    // An unqualified result element is accepted as a second choice.
    if (!r)
        r = payload.child(result, u"");
    // A nil result is reported exactly like an absent one.
    if (!r || r->isNil())
        return nullptr;
    return r;
}

ElementReader::ElementReader(const XmlNode &node, const QString &ns, const QString &typeName)
    : m_node(node), m_ns(ns), m_type(typeName)
{
}

const XmlNode *ElementReader::find(QStringView name) const
{
    // Returns the first child that matches, so a repeated element is read from its first
    // occurrence only.
    for (const XmlNode &c : m_node.children)
        if (c.name == name && (c.ns == m_ns || c.ns.isEmpty()))
            return &c;
    return nullptr;
}

void ElementReader::badValue(QStringView name, const QString &text) const
{
    // The value is cut to 64 characters so a large bad value cannot flood the error text.
    malformed(QStringLiteral("%1.%2 has the value \"%3\"").arg(m_type, name, text.left(64)));
}

const XmlNode &ElementReader::required(QStringView name) const
{
    const XmlNode *n = find(name);
    if (!n)
        malformed(QStringLiteral("%1.%2 is missing").arg(m_type, name));
    // Required values may not be nil; a nil element throws just as a missing one does.
    if (n->isNil())
        malformed(QStringLiteral("%1.%2 is nil").arg(m_type, name));
    return *n;
}

// The text is returned untrimmed, white space included.
QString ElementReader::requiredText(QStringView name) const { return required(name).text; }

qint64 ElementReader::requiredInteger(QStringView name, qint64 min, qint64 max) const
{
    const XmlNode &n = required(name);
    const auto v = parseXsInteger(n.text, min, max);
    if (!v)
        badValue(name, n.text);
    return *v;
}

bool ElementReader::requiredBoolean(QStringView name) const
{
    const XmlNode &n = required(name);
    const auto v = parseXsBoolean(n.text);
    if (!v)
        badValue(name, n.text);
    return *v;
}

XsDateTime ElementReader::requiredDateTime(QStringView name) const
{
    const XmlNode &n = required(name);
    const auto v = XsDateTime::fromXml(n.text);
    if (!v)
        badValue(name, n.text);
    return *v;
}

std::optional<QString> ElementReader::optionalText(QStringView name) const
{
    const XmlNode *n = find(name);
    if (!n || n->isNil())
        return std::nullopt;
    // A present but empty element has null text; it is turned into an empty string so callers can
    // tell it from absence by has_value alone.
    return n->text.isNull() ? QStringLiteral("") : n->text;
}

std::optional<qint64> ElementReader::optionalInteger(QStringView name, qint64 min, qint64 max) const
{
    const XmlNode *n = find(name);
    if (!n || n->isNil())
        return std::nullopt;
    const auto v = parseXsInteger(n->text, min, max);
    // A present value that cannot be read throws rather than becoming nullopt, the same in every
    // optional reader below.
    if (!v)
        badValue(name, n->text);
    return v;
}

std::optional<bool> ElementReader::optionalBoolean(QStringView name) const
{
    const XmlNode *n = find(name);
    if (!n || n->isNil())
        return std::nullopt;
    const auto v = parseXsBoolean(n->text);
    if (!v)
        badValue(name, n->text);
    return v;
}

std::optional<XsDateTime> ElementReader::optionalDateTime(QStringView name) const
{
    const XmlNode *n = find(name);
    if (!n || n->isNil())
        return std::nullopt;
    const auto v = XsDateTime::fromXml(n->text);
    if (!v)
        badValue(name, n->text);
    return v;
}

std::optional<QByteArray> ElementReader::optionalBase64(QStringView name) const
{
    const XmlNode *n = find(name);
    if (!n || n->isNil())
        return std::nullopt;
    auto v = parseBase64(n->text);
    // The text itself is not quoted in the error because base64 values can be large.
    if (!v)
        badValue(name, QStringLiteral("(not base64)"));
    return v;
}

int ElementReader::enumIndex(QStringView name, const QString &text, const char *const *names, int count) const
{
    // Only surrounding white space is ignored; the comparison is otherwise exact and
    // case-sensitive, and no match throws.
    const QString t = text.trimmed();
    for (int i = 0; i < count; ++i)
        if (t == QLatin1StringView(names[i]))
            return i;
    badValue(name, text);
}

} // namespace zvk::soap
