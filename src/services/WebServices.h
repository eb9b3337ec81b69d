#pragma once
// The one header windows include for the two web services.
//
//   Person look-up (applicant, member, person and representative checks):
//       const PersonInfoZVK p = zvk::services::lookupPerson(typedPid);   // throws SoapError
//       p.BirthDate ? p.BirthDate->date() : QDate()  -- the date as the registry wrote it
//   Family extract (family information window):
//       const QByteArray pdf = zvk::services::fetchFamilyExtract(fid, session.USER_NAME);
//       zvk::services::writeExtractFile(path, pdf);                     // all or nothing
//
// Every failure (transport, HTTP, SOAP fault, time-out, malformed answer, no person, no
// extract, no service password configured) is a zvk::soap::SoapError whose message is fit
// for the error box.

#include "PersonInfoService.h"
#include "ServiceSettings.h"
#include "SoapError.h"
#include "ZVK_Service_ORVEK_ADD.h"

namespace zvk::services {

/// Registers both service interfaces and their types under the namespace of the current
/// settings.  The program calls it once at start; the factories also do it on first use.
void registerWebServices();

} // namespace zvk::services
