#pragma once
// A small read-only element tree built from an XML document with QXmlStreamReader.
// Elements are known by namespace URI and local name, so prefixes in the answer do not
// matter.  The parser bounds nesting depth and element count, so hostile input cannot
// exhaust the stack or memory beyond the size of the document itself.

#include <QByteArray>
#include <QString>
#include <vector>

namespace zvk::soap {

inline constexpr char XsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char XsdNamespace[] = "http://www.w3.org/2001/XMLSchema";

struct XmlAttribute {
    QString ns;
    QString name;
    QString value;
};

struct XmlNode {
    QString ns;   ///< namespace URI ("" when unqualified)
    QString name; ///< local name
    QString text; ///< character data directly inside this element
    std::vector<XmlAttribute> attributes;
    std::vector<XmlNode> children;

    bool is(QStringView localName, QStringView nsUri) const { return name == localName && ns == nsUri; }
    /// The first child element with this local name and namespace; nullptr when absent.
    const XmlNode *child(QStringView localName, QStringView nsUri) const;
    /// The first child element with this local name in any namespace.
    const XmlNode *childAnyNs(QStringView localName) const;
    /// Attribute value by namespace and local name; a null QString when absent.
    QString attribute(QStringView localName, QStringView nsUri = {}) const;
    /// True for xsi:nil="true" (or "1").
    bool isNil() const;
};

/// Limits of parseXml: deeper or larger documents are rejected as malformed.
inline constexpr int MaxXmlDepth = 64;
inline constexpr int MaxXmlElements = 200000;

/// Parses a whole document into its root element.  Throws SoapError(Malformed) with the
/// reader's message, line and column when the text is not well-formed XML.  DTDs are
/// rejected (no entity expansion).
XmlNode parseXml(const QByteArray &document);

} // namespace zvk::soap
