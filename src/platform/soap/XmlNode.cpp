/*
 * Builds the XmlNode tree from a document and looks things up in it. parseXml walks the stream
 * reader's tokens once, keeping unfinished elements on an explicit stack and attaching each to its
 * parent when it closes, so the root returned owns the whole tree by value. The lookups scan
 * children or attributes in document order and return the first match.
 */
#include "XmlNode.h"
#include "SoapError.h"

#include <QXmlStreamReader>

namespace zvk::soap {

const XmlNode *XmlNode::child(QStringView localName, QStringView nsUri) const
{
    // Both name and namespace must match exactly; an empty nsUri matches only unqualified
    // children.
    for (const XmlNode &c : children)
        if (c.name == localName && c.ns == nsUri)
            return &c;
    return nullptr;
}

const XmlNode *XmlNode::childAnyNs(QStringView localName) const
{
    for (const XmlNode &c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

QString XmlNode::attribute(QStringView localName, QStringView nsUri) const
{
    for (const XmlAttribute &a : attributes)
        if (a.name == localName && a.ns == nsUri)
            return a.value;
    return QString();
}

bool XmlNode::isNil() const
{
    // Surrounding white space is ignored, so " true " counts as nil; an absent attribute gives a
    // null string and is not nil.
    const QString v = attribute(u"nil", QString::fromLatin1(XsiNamespace)).trimmed();
    return v == u"true" || v == u"1";
}

namespace {

[[noreturn]] void malformed(const QXmlStreamReader &r, const QString &what)
{
    throw SoapError(SoapError::Kind::Malformed,
                    QStringLiteral("Malformed answer from the service: %1 (line %2, column %3)")
                        .arg(what).arg(r.lineNumber()).arg(r.columnNumber()));
}

} // namespace

XmlNode parseXml(const QByteArray &document)
{
    QXmlStreamReader r(document);
    // With namespace processing on, nodes get namespace URIs, so matching ignores which prefix the
    // sender used.
    r.setNamespaceProcessing(true);
    // Elements under construction; the tree is built without recursion.
    std::vector<XmlNode> stack;
    XmlNode root;
    bool haveRoot = false;
    int elements = 0;

    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            malformed(r, QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::StartElement: {
            if (haveRoot && stack.empty())
                malformed(r, QStringLiteral("more than one root element"));
            // Checked before pushing, so at most MaxXmlDepth elements are ever open at once.
            if (int(stack.size()) >= MaxXmlDepth)
                malformed(r, QStringLiteral("elements nested too deeply"));
            // Every start element counts, nested or not; the one after MaxXmlElements is refused.
            if (++elements > MaxXmlElements)
                malformed(r, QStringLiteral("too many elements"));
            XmlNode n;
            n.ns = r.namespaceUri().toString();
            n.name = r.name().toString();
            const QXmlStreamAttributes attrs = r.attributes();
            n.attributes.reserve(attrs.size());
            for (const QXmlStreamAttribute &a : attrs)
                n.attributes.push_back({a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            stack.push_back(std::move(n));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlNode done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                root = std::move(done);
                haveRoot = true;
            } else {
                // Children are appended as they close, which keeps them in document order.
                stack.back().children.push_back(std::move(done));
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back().text += r.text();
            else if (!r.isWhitespace())
                malformed(r, QStringLiteral("text outside the root element"));
            break;
        case QXmlStreamReader::EntityReference:
            malformed(r, QStringLiteral("undeclared entity &%1;").arg(r.name()));
        default:
            break;
        }
    }
    // A reader error also ends the loop through atEnd, so it is reported here with its position.
    if (r.hasError())
        malformed(r, r.errorString());
    if (!haveRoot)
        malformed(r, QStringLiteral("empty document"));
    return root;
}

} // namespace zvk::soap
