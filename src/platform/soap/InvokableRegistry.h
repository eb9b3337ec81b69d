#pragma once
// The registry of invokable interfaces and remotable types: which namespace, encoding, SOAP
// action and message style each service interface uses, and under which XML type name each
// data type travels.  Services register themselves once at start (registration again with
// other values replaces the entry, so a changed namespace setting takes effect).

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>
#include <optional>

namespace zvk::soap {

enum class InvokeOption { Document = 1, Soap12 = 2 };

struct InterfaceInfo {
    QString name;      ///< interface name, e.g. "PersonInfoServiceSoap"
    QUuid iid;         ///< interface identity
    QString ns;        ///< target namespace
    QString encoding;  ///< "utf-8"
    QString soapActionTemplate; ///< "%operationName%" is replaced by the operation's name
    int options = 0;   ///< InvokeOption flags
    QStringList operations;

    /// The action a call of `operation` carries.
    QString soapAction(const QString &operation) const
    {
        QString a = soapActionTemplate;
        return a.replace(QStringLiteral("%operationName%"), operation);
    }
    bool has(InvokeOption o) const { return options & int(o); }
};

struct RemotableTypeInfo {
    QString typeName; ///< name of the type in the program
    QString ns;       ///< XML namespace
    QString xmlName;  ///< XML type name
};

class InvokableRegistry {
public:
    static InvokableRegistry &instance();

    void registerInterface(const InterfaceInfo &info);
    std::optional<InterfaceInfo> interfaceInfo(const QString &name) const;
    std::optional<InterfaceInfo> interfaceInfo(const QUuid &iid) const;

    void registerType(const RemotableTypeInfo &info);
    std::optional<RemotableTypeInfo> typeInfo(const QString &typeName) const;
    QList<RemotableTypeInfo> types() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, InterfaceInfo> m_interfaces;
    QHash<QString, RemotableTypeInfo> m_types;
};

} // namespace zvk::soap
