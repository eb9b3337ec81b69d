#pragma once
// The program's configuration file "Orvek2005Add.ini", section "General":
//   USER_NAME           the user name last logged in (default "User")
//   KEY_LAYOUT          identifier of the Georgian keyboard layout (default "00000437")
//   SERVER_URL          application server (default http://127.0.0.1:211, the server's default)
//   PERSON_SERVICE_URL  civil registry person information service
//   EXTRACT_SERVICE_URL family extract service
//   CALL_TIMEOUT_MS     how long a call waits for the server's answer (default 60000)
//   LONG_CALL_TIMEOUT_MS the same for long-running calls: score calculation, utilities
//                       (default 1800000)
// The file lives beside the executable; when that folder is not writable, in the user's
// configuration folder (QStandardPaths::AppConfigLocation).  The environment variables
// ZVK_SERVER_URL, ZVK_PERSON_SERVICE_URL and ZVK_EXTRACT_SERVICE_URL override the addresses.

#include <QString>
#include <QUrl>

namespace zvk {

class AppConfig {
public:
    static constexpr const char *kFileName = "Orvek2005Add.ini";

    explicit AppConfig(const QString &path = QString());

    /// Beside the executable when its folder is writable, else the user's configuration folder.
    static QString defaultPath();
    QString path() const { return m_path; }

    QString userName() const;   ///< "User" when missing
    QString keyLayout() const;  ///< "00000437" when missing
    void setUserName(const QString &name);

    QUrl serverUrl() const;
    QUrl personServiceUrl() const;  ///< empty when not configured
    QUrl extractServiceUrl() const; ///< empty when not configured

    /// Call time-outs in milliseconds; a missing, non-numeric or non-positive value gives
    /// the default (60000 and 1800000).
    int callTimeoutMs() const;
    int longCallTimeoutMs() const;

    /// Raw key of section "General"; def when missing.
    QString value(const QString &key, const QString &def = QString()) const;

    /// The configuration of this run (set by the shell at start).
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);

private:
    QString m_path;
};

} // namespace zvk
