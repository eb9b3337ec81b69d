#pragma once
// The rights model shared by the client and the application server: who is a supervisor or a
// privileged user, which commands of the main menu a user may use, and which database
// operations those commands need (the footprint catalogue, see Footprints.h).  Both sides
// compute a session's rights from the same user row with these functions, so the menus the
// client greys and the statements the server accepts always agree.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zvk::rights {

/// REGION_ID when at most 13, otherwise REGION_ID / 100 (the region of a department number).
int topRegionOf(int regionId);
/// Group 1, 4 or 6.
bool isSupervisorGroup(int groupId);
/// Membership of the user in the fixed set of privileged users.
bool isPowerUser(int userId);
/// (group 1 and top region 0) or one of the users allowed to create generations.
bool canCreateGenerations(int userId, int groupId, int topRegionId);
/// The rights group of the commands marked with tag 1: group 1 or a privileged user.
bool hasTagOneRights(int userId, int groupId);
/// The revenue report: users 91, 268, 696, 2024 or group 22.
bool canUseRevenueReport(int userId, int groupId);
/// The users for whom the monitors' generation command opens its window.
bool canOpenMonitorsForGen(int userId);

/// The rights-relevant facts of one user row.
struct UserRights {
    int userId = 0;
    int groupId = 0;
    int regionId = 0;
    int topRegionId = 0;
    bool supervisor = false;   ///< groups 1, 4, 6
    bool power = false;        ///< privileged user
    bool group1 = false;
    bool generations = false;  ///< may create generations

    static UserRights of(int userId, int groupId, int regionId);
};

/// How a command of the main menu is granted.
enum class CommandRule {
    Always,          ///< every user
    TagOne,          ///< group 1 or a privileged user (enabled and visible only for them)
    TagOnePowerOpens,///< shown like TagOne, but its window opens for privileged users only
    MonitorsForGen,  ///< enabled for all; opens only for the users of canOpenMonitorsForGen
    Revenue,         ///< enabled for canUseRevenueReport
    Never,           ///< always greyed out
};

struct CommandRight {
    const char *action;
    int tag;           ///< 1 for the commands of the privileged rights group
    CommandRule rule;
};

/// Every command of the main menu (the action names of the menu, exit included).
const QList<CommandRight> &commandRights();
/// The rule of an action; nullptr when the action is unknown.
const CommandRight *findCommandRight(const QString &action);

/// The menu item is enabled.
bool commandEnabled(const QString &action, const UserRights &user);
/// The command opens its window for this user (enabled, and its own check passes).
bool commandUsable(const QString &action, const UserRights &user);
/// Every action the user may use, menu order.
QStringList usableCommands(const UserRights &user);

} // namespace zvk::rights
