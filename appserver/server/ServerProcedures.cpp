/*
 * Fills the server's procedure registry by handing it to the application's procedures.
 */
#include "ServerProcedures.h"

#include "Engine.h"
#include "Procedures.h" // appserver/procedures

namespace zvk::server {

void registerProcedures(tsql::ProcedureRegistry &registry)
{
    zvk::procedures::registerAll(registry);
}

} // namespace zvk::server
