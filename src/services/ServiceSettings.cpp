/*
 * Assembles the service settings from defaults, then the configuration file, then the environment,
 * and keeps one process-wide copy. load() walks a table tying each file key and environment
 * variable to its field, so a later source overwrites an earlier one key by key. current() loads
 * lazily under a mutex shared with setCurrent(), and each caller gets its own copy.
 */
#include "ServiceSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <optional>

namespace zvk::services {

namespace {

QUrl address(const QString &url, const QString &host, const char *path, bool description)
{
    QString a = url.trimmed();
    if (a.isEmpty())
        a = QStringLiteral("http://") + host.trimmed() + QLatin1StringView(path);
    if (description)
        a += QStringLiteral("?WSDL");
    return QUrl(a);
}

bool readableByOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    // True only when neither group nor others may read; write and execute bits are not looked at.
    return !(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

QMutex g_mutex;
std::optional<ServiceSettings> g_current;

} // namespace

QUrl ServiceSettings::personServiceAddress(bool description) const
{
    return address(personServiceUrl, personServiceHost, PersonServicePath, description);
}

QUrl ServiceSettings::extractServiceAddress(bool description) const
{
    return address(extractServiceUrl, extractServiceHost, ExtractServicePath, description);
}

ServiceSettings ServiceSettings::load(const QString &iniPath, const QProcessEnvironment &env, const QUrl &appServer)
{
    ServiceSettings s;
    QUrl server = appServer;
    if (server.host().isEmpty())
        server = QUrl(env.value(QStringLiteral("ZVK_SERVER_URL")));
    if (server.host().isEmpty() && !iniPath.isEmpty() && QFileInfo::exists(iniPath))
        server = QUrl(QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("SERVER_URL")).toString().trimmed());
    if (server.isValid() && !server.host().isEmpty())
        s.extractServiceHost = server.host();

    struct Key {
        const char *ini;
        const char *env;
        QString *target;
    };
    const Key keys[] = {
        {"SERVICE_NAMESPACE", "ZVK_SERVICE_NAMESPACE", &s.serviceNamespace},
        {"PERSON_SERVICE_URL", "ZVK_PERSON_SERVICE_URL", &s.personServiceUrl},
        {"PERSON_SERVICE_HOST", "ZVK_PERSON_SERVICE_HOST", &s.personServiceHost},
        {"PERSON_SERVICE_USER", "ZVK_PERSON_SERVICE_USER", &s.personServiceUser},
        {"EXTRACT_SERVICE_URL", "ZVK_EXTRACT_SERVICE_URL", &s.extractServiceUrl},
        {"EXTRACT_SERVICE_HOST", "ZVK_EXTRACT_SERVICE_HOST", &s.extractServiceHost},
        {"EXTRACT_SERVICE_USER", "ZVK_EXTRACT_SERVICE_USER", &s.extractServiceUser},
    };
    QString timeout;

    if (!iniPath.isEmpty() && QFileInfo::exists(iniPath)) {
        // Keys without a group are those of section "General".
        QSettings ini(iniPath, QSettings::IniFormat);
        // Only keys present in the file overwrite, so missing keys keep their defaults.
        for (const Key &k : keys)
            if (ini.contains(QLatin1StringView(k.ini)))
                *k.target = ini.value(QLatin1StringView(k.ini)).toString().trimmed();
        timeout = ini.value(QStringLiteral("SERVICE_TIMEOUT_MS")).toString();
        if (ini.contains(QStringLiteral("EXTRACT_SERVICE_PASSWORD"))) {
            // The note stays even if the environment later supplies a password; fetchFamilyExtract
            // shows it only while the password is empty.
            if (readableByOwnerOnly(iniPath)) {
                s.extractServicePassword = ini.value(QStringLiteral("EXTRACT_SERVICE_PASSWORD")).toString();
            } else {
                qWarning("%s: EXTRACT_SERVICE_PASSWORD ignored because other users can read the file",
                         qPrintable(QDir::toNativeSeparators(iniPath)));
                s.extractPasswordNote = QStringLiteral(
                    "The extract service password in %1 is not used because other users can read the file; "
                    "make the file readable by its owner only").arg(QDir::toNativeSeparators(iniPath));
            }
        }
    }
    // A variable that is set but empty still overwrites, leaving that field empty.
    for (const Key &k : keys)
        if (env.contains(QLatin1StringView(k.env)))
            *k.target = env.value(QLatin1StringView(k.env)).trimmed();
    if (env.contains(QStringLiteral("ZVK_EXTRACT_SERVICE_PASSWORD")))
        s.extractServicePassword = env.value(QStringLiteral("ZVK_EXTRACT_SERVICE_PASSWORD"));
    if (env.contains(QStringLiteral("ZVK_SERVICE_TIMEOUT_MS")))
        timeout = env.value(QStringLiteral("ZVK_SERVICE_TIMEOUT_MS"));
    bool ok = false;
    // Text that is not a number, or is zero or negative, keeps the 30000 default; " 5000 " gives
    // 5000.
    const int ms = timeout.trimmed().toInt(&ok);
    if (ok && ms > 0)
        s.timeoutMs = ms;
    return s;
}

QString ServiceSettings::defaultIniPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Orvek2005Add.ini"));
}

ServiceSettings ServiceSettings::current()
{
    QMutexLocker lock(&g_mutex);
    // The lazy load uses the system environment and no appServer, so settings built with an
    // application server take effect only through setCurrent().
    if (!g_current)
        g_current = load(defaultIniPath());
    return *g_current;
}

void ServiceSettings::setCurrent(const ServiceSettings &settings)
{
    QMutexLocker lock(&g_mutex);
    // Copies handed out earlier keep their old values.
    g_current = settings;
}

} // namespace zvk::services
