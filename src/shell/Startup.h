#pragma once
// Pieces of the start-up sequence that need no window: constants, command-line options,
// the version gate and the caption.

#include <QString>
#include <QStringList>

namespace zvk::shell {

inline const QString kClientVersion = QStringLiteral("20190317-1");
inline const QString kApplicationTitle = QStringLiteral("Zvk დამატება");
inline const QString kVersionQuery = QStringLiteral("SELECT * FROM INI_STR WHERE IDS='ORVEK200_ADD_VER'");

/// Options of one run: --config FILE, --server URL.
struct StartOptions {
    QString configPath; ///< empty: AppConfig::defaultPath()
    QString serverUrl;  ///< empty: configuration / environment / default
    QString error;      ///< set when the arguments are malformed
};
StartOptions parseArguments(const QStringList &arguments);

/// True when the server's version text sorts after the client's (ordinal, case-sensitive,
/// a proper prefix sorts first); such a server needs a newer client.
bool serverVersionIsNewer(const QString &serverVersion, const QString &clientVersion = kClientVersion);

/// "ZVK დამატება V20190317-1  [" + full name in Unicode Georgian + "]".
QString mainCaption(const QString &legacyFullName);

/// The users for whom the monitors' generation command opens its window.
bool canOpenMonitorsForGen(int userId);
/// The revenue report right: users 91, 268, 696, 2024 or group 22.
bool canUseRevenueReport(int userId, int groupId);
/// The rights group of the commands marked with tag 1.
bool hasTagOneRights(int userId, int groupId);

} // namespace zvk::shell
