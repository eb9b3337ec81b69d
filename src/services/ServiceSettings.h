#pragma once
// Deployment settings of the two web services: addresses, namespace, service accounts and
// the client's own transfer time-out.
//
// Read from section "General" of the configuration file beside the executable
// ("Orvek2005Add.ini"), then overridden by the environment:
//
//   key                        environment                     default
//   SERVICE_NAMESPACE          ZVK_SERVICE_NAMESPACE           http://tempuri.org/
//   PERSON_SERVICE_URL         ZVK_PERSON_SERVICE_URL          (empty: built from the host)
//   PERSON_SERVICE_HOST        ZVK_PERSON_SERVICE_HOST         127.0.0.1
//   PERSON_SERVICE_USER        ZVK_PERSON_SERVICE_USER         OrvekAdd
//   EXTRACT_SERVICE_URL        ZVK_EXTRACT_SERVICE_URL         (empty: built from the host)
//   EXTRACT_SERVICE_HOST       ZVK_EXTRACT_SERVICE_HOST        host of the application server
//                                                              (--server, ZVK_SERVER_URL, SERVER_URL),
//                                                              else 127.0.0.1
//   EXTRACT_SERVICE_USER       ZVK_EXTRACT_SERVICE_USER        ORVEK_ADD
//   EXTRACT_SERVICE_PASSWORD   ZVK_EXTRACT_SERVICE_PASSWORD    none
//   SERVICE_TIMEOUT_MS         ZVK_SERVICE_TIMEOUT_MS          30000
//
// The service password has no built-in value.  It is never logged or shown; from the
// configuration file it is taken only when the file is readable by its owner alone (as
// with other password files), otherwise it is ignored with a warning.

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace zvk::services {

/// Paths of the services on their hosts.
inline constexpr char PersonServicePath[] = "/cra_no_wcf_V01/PersonInfoService.asmx";
inline constexpr char ExtractServicePath[] = "/ZVKService_ORVEK_ADD/ZVK_Service_ORVEK_ADD.asmx";

struct ServiceSettings {
    QString serviceNamespace = QStringLiteral("http://tempuri.org/");
    QString personServiceUrl;
    QString personServiceHost = QStringLiteral("127.0.0.1");
    QString personServiceUser = QStringLiteral("OrvekAdd");
    QString extractServiceUrl;
    QString extractServiceHost = QStringLiteral("127.0.0.1");
    QString extractServiceUser = QStringLiteral("ORVEK_ADD");
    QString extractServicePassword; ///< secret
    /// Why a password written in the configuration file was not taken (empty when none was
    /// left out): the message a failed extract request shows instead of "not configured".
    QString extractPasswordNote;
    int timeoutMs = 30000;          ///< client-side limit of one call

    /// The default address of the person service: the configured URL, else
    /// "http://<host>/cra_no_wcf_V01/PersonInfoService.asmx"; with `description` the
    /// service description ("?WSDL") at the same place.
    QUrl personServiceAddress(bool description) const;
    /// The same for the extract service ("/ZVKService_ORVEK_ADD/ZVK_Service_ORVEK_ADD.asmx").
    QUrl extractServiceAddress(bool description) const;

    /// Defaults, then the configuration file (when it exists), then the environment.  The
    /// extract service runs on the application server's host unless its own host or address is
    /// set: `appServer` is the server the program talks to (from --server, SERVER_URL or
    /// ZVK_SERVER_URL); when empty, ZVK_SERVER_URL and then SERVER_URL of the file are used.
    static ServiceSettings load(const QString &iniPath,
                                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                                const QUrl &appServer = QUrl());
    /// "Orvek2005Add.ini" in the directory of the running executable.
    static QString defaultIniPath();

    /// The settings in force: loaded from defaultIniPath() on first use unless set.
    static ServiceSettings current();
    static void setCurrent(const ServiceSettings &settings);
};

} // namespace zvk::services
