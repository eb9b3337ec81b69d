/*
 * Registers both service interfaces under the namespace of the current settings.
 */
#include "WebServices.h"

namespace zvk::services {

void registerWebServices()
{
    const QString ns = ServiceSettings::current().serviceNamespace;
    registerPersonInfoService(ns);
    registerZVK_Service_ORVEK_ADD(ns);
}

} // namespace zvk::services
