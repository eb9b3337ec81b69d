#pragma once
// The civil registry look-up the application editor and its member dialog make: a fresh
// client of the person information service per look-up (default endpoint, timeOut 10000,
// data source Cra, no photos, the configured user name).  Any failure of the request or of
// reading its answer (no person included) gives nullopt.

#include "ApplicationV3Logic.h"

#include <optional>

namespace zvk::applications {

std::optional<PersonAnswer> lookupPersonAnswer(const QString &privateNumber);

} // namespace zvk::applications
