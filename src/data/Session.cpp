#include "Session.h"

#include <algorithm>
#include <array>

namespace zvk {

namespace {
TSessionInfo &store()
{
    static TSessionInfo s;
    return s;
}

constexpr std::array<int, 18> kPowerUsers = {91, 268, 696, 1594, 1991, 1992, 1993, 1995, 1996,
                                              1997, 1998, 1999, 2024, 2147, 2154, 2156, 2172, 2177};
constexpr std::array<int, 12> kGenerationUsers = {59, 91, 268, 696, 990, 1615, 1616, 1655,
                                                   1995, 1999, 2156, 2797};

QVariant cell(const ResultSet &rs, const char *name)
{
    const int c = rs.columnIndex(QString::fromLatin1(name));
    if (c < 0 || rs.rows.isEmpty())
        return QVariant();
    return rs.rows.first().value(c);
}

int toInt(const QVariant &v)
{
    if (isNullValue(v))
        return 0;
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok)
                                                      : v.toLongLong(&ok);
    return ok ? int(n) : 0;
}
} // namespace

void TSessionInfo::fillFromUserRow(const ResultSet &user)
{
    USER_NAME = cell(user, "USER_NAME").toString();
    USER_FULL_NAME = cell(user, "USER_FULL_NAME").toString();
    USER_ID = toInt(cell(user, "USER_ID"));
    REGION_ID = toInt(cell(user, "REGION_ID"));
    TOP_REGION_ID = topRegionOf(REGION_ID);
    GROUP_ID = toInt(cell(user, "GROUP_ID"));
}

void TSessionInfo::computeDerivedFlags()
{
    SupervisorGroup = isSupervisorGroup(GROUP_ID);
    CanCreateGenerations = canCreateGenerations(USER_ID, GROUP_ID, TOP_REGION_ID);
}

const TSessionInfo &session() { return store(); }
void setSession(const TSessionInfo &info) { store() = info; }
TSessionInfo &sessionForUpdate() { return store(); }

int topRegionOf(int regionId)
{
    return regionId <= 13 ? regionId : regionId / 100;
}

bool isSupervisorGroup(int groupId)
{
    return groupId == 1 || groupId == 4 || groupId == 6;
}

bool canCreateGenerations(int userId, int groupId, int topRegionId)
{
    return (groupId == 1 && topRegionId == 0)
        || std::find(kGenerationUsers.begin(), kGenerationUsers.end(), userId) != kGenerationUsers.end();
}

bool fnIsPowerUser(int userId)
{
    return std::find(kPowerUsers.begin(), kPowerUsers.end(), userId) != kPowerUsers.end();
}

bool fnIsPowerUser()
{
    return fnIsPowerUser(session().USER_ID);
}

} // namespace zvk
