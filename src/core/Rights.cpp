/*
 * Decides which menu commands a user may see and run, from fixed user-id lists plus the user's
 * group and region ids. UserRights::of derives a user's flags once, and commandRights is a static
 * table giving each action name a CommandRule. commandEnabled applies the rule's first gate,
 * commandUsable adds a second gate for two rules, and usableCommands filters the table through
 * both, in table order.
 */
#include "Rights.h"

#include <algorithm>
#include <array>

namespace zvk::rights {

namespace {

// Fixed user-id sets; contains checks membership by linear search, so order inside each array does
// not matter.
constexpr std::array<int, 18> kPowerUsers = {91, 268, 696, 1594, 1991, 1992, 1993, 1995, 1996,
                                              1997, 1998, 1999, 2024, 2147, 2154, 2156, 2172, 2177};
constexpr std::array<int, 12> kGenerationUsers = {59, 91, 268, 696, 990, 1615, 1616, 1655,
                                                   1995, 1999, 2156, 2797};
constexpr std::array<int, 4> kRevenueUsers = {91, 268, 696, 2024};

template <size_t N> bool contains(const std::array<int, N> &set, int id)
{
    return std::find(set.begin(), set.end(), id) != set.end();
}

} // namespace

int topRegionOf(int regionId)
{
    // Ids up to 13 are already top-level; larger ids give their hundreds part, e.g. 1402 gives 14.
    // Ids 14 to 99 give 0.
    return regionId <= 13 ? regionId : regionId / 100;
}

bool isSupervisorGroup(int groupId)
{
    return groupId == 1 || groupId == 4 || groupId == 6;
}

bool isPowerUser(int userId)
{
    return contains(kPowerUsers, userId);
}

bool canCreateGenerations(int userId, int groupId, int topRegionId)
{
    // Group 1 qualifies only when its top region is 0, e.g. regionId 0 or 57; listed users qualify
    // whatever their group or region.
    return (groupId == 1 && topRegionId == 0) || contains(kGenerationUsers, userId);
}

bool hasTagOneRights(int userId, int groupId)
{
    return groupId == 1 || isPowerUser(userId);
}

bool canUseRevenueReport(int userId, int groupId)
{
    return contains(kRevenueUsers, userId) || groupId == 22;
}

bool canOpenMonitorsForGen(int userId)
{
    // The range is inclusive, covering the ten ids 1631 to 1640.
    return userId == 91 || userId == 1615 || userId == 1616 || (userId >= 1631 && userId <= 1640)
        || userId == 1655 || userId == 1659;
}

UserRights UserRights::of(int userId, int groupId, int regionId)
{
    UserRights r;
    r.userId = userId;
    r.groupId = groupId;
    r.regionId = regionId;
    r.topRegionId = topRegionOf(regionId);
    r.supervisor = isSupervisorGroup(groupId);
    r.power = isPowerUser(userId);
    r.group1 = groupId == 1;
    // Depends on topRegionId, so it must come after that field is set.
    r.generations = canCreateGenerations(userId, groupId, r.topRegionId);
    return r;
}

const QList<CommandRight> &commandRights()
{
    using R = CommandRule;
    // Built once on first call; the pointers findCommandRight returns into it stay valid for the
    // rest of the program.
    static const QList<CommandRight> list = {
        {"acListApplicationV3", 0, R::Always},
        {"acListApplicationVArc", 0, R::Always},
        {"acListSocialAgentCerilobitiAqtri", 0, R::Always},
        {"acListSocialAgentVisitForm", 0, R::Always},
        {"acListDeclarationV3", 0, R::Always},
        {"acListMonitoringisShedegi", 0, R::Always},
        {"acDisables", 0, R::Always},
        {"acListPrintMonitors", 0, R::Always},
        {"acStopAndPauses", 0, R::Always},
        {"acDeletes", 0, R::Always},
        {"acListChasadziriFIDebi", 1, R::TagOne},
        {"acListApp2ForDeletes", 0, R::Always},
        {"acListCorrectPersons", 0, R::Always},
        {"acvar", 0, R::Always},
        {"acChangeAccrDate", 1, R::TagOne},
        {"acUtilsForAll", 0, R::Always},
        {"acFIDUtils", 1, R::TagOnePowerOpens},
        {"acListDataForControl", 0, R::Always},
        {"acCalculateScores", 1, R::TagOne},
        {"asChangeReciver", 0, R::Always},
        {"acInfo", 0, R::Always},
        {"acBankInfo", 0, R::Always},
        {"acNewBankInfo", 0, R::Always},
        {"acVurtControlFIDs", 0, R::Always},
        {"acCompactDevnBankInfo", 0, R::Always},
        {"acMonitorsForGen", 0, R::MonitorsForGen},
        {"acAppInfo", 0, R::Always},
        {"acPrintGenerations", 0, R::Always},
        {"acSocAgents", 0, R::Always},
        {"acSocAgentsSalary", 0, R::Always},
        {"acListNonComparedPersons", 0, R::Always},
        {"acReportTransMoney", 0, R::Never},
        {"acReportChangedTranses", 0, R::Always},
        {"acReportStopedPersons", 0, R::Always},
        {"acReportFromRevenue", 0, R::Revenue},
        {"acReportDevnMoney", 0, R::Always},
        {"acReportOutOfCountryPersons", 0, R::Always},
        {"acReportOutOfCountryPersonsDetail", 0, R::Always},
        {"acReportVHLOwnersPersons", 0, R::Always},
        {"acListGroups", 1, R::TagOne},
        {"acExit", 0, R::Always},
    };
    return list;
}

const CommandRight *findCommandRight(const QString &action)
{
    // Linear search where the first match wins, so a repeated action name would always resolve to
    // its earliest entry.
    for (const CommandRight &c : commandRights())
        if (action == QLatin1String(c.action))
            return &c;
    return nullptr;
}

bool commandEnabled(const QString &action, const UserRights &user)
{
    const CommandRight *c = findCommandRight(action);
    // An action missing from the table is never enabled.
    if (!c)
        return false;
    switch (c->rule) {
    case CommandRule::Always:
    // MonitorsForGen is shown enabled to everyone; commandUsable narrows who can open it.
    case CommandRule::MonitorsForGen:
        return true;
    case CommandRule::TagOne:
    case CommandRule::TagOnePowerOpens:
        return hasTagOneRights(user.userId, user.groupId);
    case CommandRule::Revenue:
        return canUseRevenueReport(user.userId, user.groupId);
    case CommandRule::Never:
        return false;
    }
    // Reached only if the rule holds a value outside the listed cases.
    return false;
}

bool commandUsable(const QString &action, const UserRights &user)
{
    if (!commandEnabled(action, user))
        return false;
    // Cannot be null here, since commandEnabled returned true only after finding the same action.
    const CommandRight *c = findCommandRight(action);
    switch (c->rule) {
    case CommandRule::TagOnePowerOpens:
        // Enabled for tag-one rights but usable only by power users: a group 1 user outside
        // kPowerUsers sees acFIDUtils enabled yet cannot use it.
        return user.power;
    case CommandRule::MonitorsForGen:
        return canOpenMonitorsForGen(user.userId);
    default:
        return true;
    }
}

QStringList usableCommands(const UserRights &user)
{
    QStringList out;
    for (const CommandRight &c : commandRights()) {
        // commandUsable looks the action up again, scanning the table twice per entry.
        const QString a = QString::fromLatin1(c.action);
        if (commandUsable(a, user))
            out << a;
    }
    return out;
}

} // namespace zvk::rights
