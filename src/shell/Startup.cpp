#include "Startup.h"

#include "GeoText.h"
#include "Session.h"

namespace zvk::shell {

StartOptions parseArguments(const QStringList &arguments)
{
    StartOptions o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        auto next = [&](QString &target) {
            if (i + 1 < arguments.size())
                target = arguments[++i];
            else
                o.error = QStringLiteral("Option %1 needs a value").arg(a);
        };
        if (a == QLatin1String("--config"))
            next(o.configPath);
        else if (a == QLatin1String("--server"))
            next(o.serverUrl);
        else if (a.startsWith(QLatin1String("--config=")))
            o.configPath = a.mid(9);
        else if (a.startsWith(QLatin1String("--server=")))
            o.serverUrl = a.mid(9);
        // Other arguments (Qt's own such as -platform) are left to Qt.
    }
    return o;
}

bool serverVersionIsNewer(const QString &serverVersion, const QString &clientVersion)
{
    return QString::compare(serverVersion, clientVersion, Qt::CaseSensitive) > 0;
}

QString mainCaption(const QString &legacyFullName)
{
    return QStringLiteral("ZVK დამატება V") + kClientVersion + QStringLiteral("  [")
        + fnGeoToUnicode(legacyFullName) + QStringLiteral("]");
}

bool canOpenMonitorsForGen(int userId)
{
    return userId == 91 || userId == 1615 || userId == 1616 || (userId >= 1631 && userId <= 1640)
        || userId == 1655 || userId == 1659;
}

bool canUseRevenueReport(int userId, int groupId)
{
    return userId == 91 || userId == 268 || userId == 696 || userId == 2024 || groupId == 22;
}

bool hasTagOneRights(int userId, int groupId)
{
    return groupId == 1 || fnIsPowerUser(userId);
}

} // namespace zvk::shell
