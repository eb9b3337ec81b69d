/*
 * Builds the single connection on first use, aimed at the default server address.
 */
#include "ServerConnection.h"

namespace zvk {

ServerConnection::ServerConnection()
    : m_client(defaultUrl())
{
}

ServerConnection &ServerConnection::instance()
{
    static ServerConnection conn;
    return conn;
}

} // namespace zvk
