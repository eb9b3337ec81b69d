/*
 * Keeps one registry for the whole program in a function-local static, and every member takes the
 * same mutex, so registration and lookup may run on different threads. Interfaces are keyed by
 * name and types by program type name; registering the same key again replaces the entry. Lookups
 * return copies, which stay unchanged after a later replacement.
 */
#include "InvokableRegistry.h"

namespace zvk::soap {

InvokableRegistry &InvokableRegistry::instance()
{
    static InvokableRegistry registry;
    return registry;
}

void InvokableRegistry::registerInterface(const InterfaceInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_interfaces.insert(info.name, info);
}

std::optional<InterfaceInfo> InvokableRegistry::interfaceInfo(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_interfaces.constFind(name);
    if (it == m_interfaces.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<InterfaceInfo> InvokableRegistry::interfaceInfo(const QUuid &iid) const
{
    QMutexLocker lock(&m_mutex);
    // Lookup by identity scans every interface; if several share an iid, the first one the hash
    // yields is returned.
    for (const InterfaceInfo &i : m_interfaces)
        if (i.iid == iid)
            return i;
    return std::nullopt;
}

void InvokableRegistry::registerType(const RemotableTypeInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_types.insert(info.typeName, info);
}

std::optional<RemotableTypeInfo> InvokableRegistry::typeInfo(const QString &typeName) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_types.constFind(typeName);
    if (it == m_types.constEnd())
        return std::nullopt;
    return *it;
}

QList<RemotableTypeInfo> InvokableRegistry::types() const
{
    QMutexLocker lock(&m_mutex);
    // The order follows the hash and is not the order of registration.
    return m_types.values();
}

} // namespace zvk::soap
