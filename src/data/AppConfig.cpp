/*
 * Reads and writes the program's INI settings through QSettings, opening the file anew for each
 * access, and resolves the service addresses with environment variables taking precedence over the
 * file. A process-wide instance, read through current() and replaced through setCurrent(), carries
 * the configuration of this run.
 */
#include "AppConfig.h"

#include "ServerConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace zvk {

namespace {
AppConfig &currentStore()
{
    // Function-local static: built on first use and shared by current() and setCurrent().
    static AppConfig c(QStringLiteral(""));
    return c;
}

QUrl envUrl(const char *name)
{
    const QByteArray v = qgetenv(name);
    // An unset or empty variable gives an empty QUrl, which the callers treat as no override.
    return v.isEmpty() ? QUrl() : QUrl(QString::fromLocal8Bit(v));
}
} // namespace

AppConfig::AppConfig(const QString &path)
    : m_path(path)
{
}

QString AppConfig::defaultPath()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo dirInfo(exeDir);
    if (!exeDir.isEmpty() && dirInfo.isDir() && dirInfo.isWritable())
        return QDir(exeDir).filePath(QLatin1String(kFileName));
    const QString cfg = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The configuration folder is created when missing, so a later write can succeed.
    QDir().mkpath(cfg);
    return QDir(cfg).filePath(QLatin1String(kFileName));
}

QString AppConfig::value(const QString &key, const QString &def) const
{
    if (m_path.isEmpty())
        return def;
    // Keys outside any group are Qt's section [General].
    QSettings ini(m_path, QSettings::IniFormat);
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : def;
}

QString AppConfig::userName() const
{
    return value(QStringLiteral("USER_NAME"), QStringLiteral("User"));
}

QString AppConfig::keyLayout() const
{
    return value(QStringLiteral("KEY_LAYOUT"), QStringLiteral("00000437"));
}

void AppConfig::setUserName(const QString &name)
{
    if (m_path.isEmpty())
        return;
    QSettings ini(m_path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("USER_NAME"), name);
    // sync() writes the file now rather than when the object goes away.
    ini.sync();
}

QUrl AppConfig::serverUrl() const
{
    const QUrl env = envUrl("ZVK_SERVER_URL");
    // An environment address must be valid and non-empty; otherwise the file's SERVER_URL is used,
    // and failing that the server connection's default.
    if (env.isValid() && !env.isEmpty())
        return env;
    const QString v = value(QStringLiteral("SERVER_URL"));
    return v.isEmpty() ? ServerConnection::defaultUrl() : QUrl(v);
}

QUrl AppConfig::personServiceUrl() const
{
    const QUrl env = envUrl("ZVK_PERSON_SERVICE_URL");
    // The file value is used when the variable is unset; a missing key gives an empty QUrl.
    return env.isEmpty() ? QUrl(value(QStringLiteral("PERSON_SERVICE_URL"))) : env;
}

QUrl AppConfig::extractServiceUrl() const
{
    const QUrl env = envUrl("ZVK_EXTRACT_SERVICE_URL");
    return env.isEmpty() ? QUrl(value(QStringLiteral("EXTRACT_SERVICE_URL"))) : env;
}

int AppConfig::callTimeoutMs() const
{
    bool ok = false;
    const int ms = value(QStringLiteral("CALL_TIMEOUT_MS")).trimmed().toInt(&ok);
    // A value such as " 3000 " gives 3000 after trimming; "abc", "0" or "-5" give 60000.
    return ok && ms > 0 ? ms : 60000;
}

int AppConfig::longCallTimeoutMs() const
{
    bool ok = false;
    const int ms = value(QStringLiteral("LONG_CALL_TIMEOUT_MS")).trimmed().toInt(&ok);
    return ok && ms > 0 ? ms : 1800000;
}

const AppConfig &AppConfig::current()
{
    return currentStore();
}

void AppConfig::setCurrent(const AppConfig &config)
{
    // Copies over the shared instance, so references returned earlier by current() see the new
    // configuration.
    currentStore() = config;
}

} // namespace zvk
