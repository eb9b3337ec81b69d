#pragma once
// Stored procedures of the embedded backend, implemented in C++: the hook that fills the
// registry every engine of the server shares.  Features that need procedures add their
// registration here (appserver/procedures holds the application's own).

namespace tsql { class ProcedureRegistry; }

namespace zvk::server {

/// Fills the registry; called once at start-up, before the first connection opens.
void registerProcedures(tsql::ProcedureRegistry &registry);

} // namespace zvk::server
