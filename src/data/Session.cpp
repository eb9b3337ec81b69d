/*
 * Keeps one session record for the process and fills it from the login's user row; the rights
 * questions are handed to the rights module.
 */
#include "Session.h"

namespace zvk {

namespace {
TSessionInfo &store()
{
    static TSessionInfo s;
    return s;
}

// Null when the column is missing or the result has no rows, so the field ends up as empty text or
// 0.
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
    // Text is trimmed before parsing, so " 42 " gives 42, while text that is not a number gives 0.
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
    // Derived from REGION_ID, so it must come after that line.
    TOP_REGION_ID = topRegionOf(REGION_ID);
    GROUP_ID = toInt(cell(user, "GROUP_ID"));
}

// Reads USER_ID, GROUP_ID and TOP_REGION_ID, so call it after fillFromUserRow or after setting
// those fields.
void TSessionInfo::computeDerivedFlags()
{
    SupervisorGroup = isSupervisorGroup(GROUP_ID);
    CanCreateGenerations = canCreateGenerations(USER_ID, GROUP_ID, TOP_REGION_ID);
}

// All three share the function-local record, which is created on first use.
const TSessionInfo &session() { return store(); }
void setSession(const TSessionInfo &info) { store() = info; }
TSessionInfo &sessionForUpdate() { return store(); }

int topRegionOf(int regionId) { return rights::topRegionOf(regionId); }
bool isSupervisorGroup(int groupId) { return rights::isSupervisorGroup(groupId); }
bool canCreateGenerations(int userId, int groupId, int topRegionId)
{
    return rights::canCreateGenerations(userId, groupId, topRegionId);
}
bool fnIsPowerUser(int userId) { return rights::isPowerUser(userId); }
bool fnIsPowerUser() { return fnIsPowerUser(session().USER_ID); }

rights::UserRights sessionRights()
{
    const TSessionInfo &s = session();
    return rights::UserRights::of(s.USER_ID, s.GROUP_ID, s.REGION_ID);
}

} // namespace zvk
