/*
 * Parses the command-line options, compares version texts and builds the main window's caption.
 * The three rights checks pass their arguments unchanged to the rights module's functions of the
 * same names.
 */
#include "Startup.h"

#include "GeoText.h"
#include "Rights.h"

namespace zvk::shell {

StartOptions parseArguments(const QStringList &arguments)
{
    StartOptions o;
    // Index 0, the program path, is skipped. A missing value sets error and parsing goes on, so a
    // later error overwrites an earlier one. A repeated option keeps its last value: "--server a
    // --server=b" gives "b".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        auto next = [&](QString &target) {
            if (i + 1 < arguments.size())
                target = arguments[++i];
            else
                o.error = QStringLiteral("Option %1 needs a value").arg(a);
        };
        // "--config=" and "--server=" are both nine characters, so mid(9) keeps only the value.
        // "--config=" with nothing after it gives an empty path, which means the default.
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
    // Compares character by character, not by number: "20190317-2" counts as newer than
    // "20190317-10" because '2' sorts after '1'.
    return QString::compare(serverVersion, clientVersion, Qt::CaseSensitive) > 0;
}

QString mainCaption(const QString &legacyFullName)
{
    return QStringLiteral("ZVK დამატება V") + kClientVersion + QStringLiteral("  [")
        + fnGeoToUnicode(legacyFullName) + QStringLiteral("]");
}

bool canOpenMonitorsForGen(int userId) { return rights::canOpenMonitorsForGen(userId); }
bool canUseRevenueReport(int userId, int groupId) { return rights::canUseRevenueReport(userId, groupId); }
bool hasTagOneRights(int userId, int groupId) { return rights::hasTagOneRights(userId, groupId); }

} // namespace zvk::shell
