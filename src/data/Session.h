#pragma once
// The session of the logged-in user: filled once by the login, read by every window.

#include "Rights.h"
#include "Values.h"

#include <QString>

namespace zvk {

struct TSessionInfo {
    int USER_ID = 0;
    QString USER_NAME;       ///< as the user table spells it (before login: the configured name)
    QString USER_FULL_NAME;  ///< legacy-encoded Georgian
    int REGION_ID = 0;
    int TOP_REGION_ID = 0;
    int GROUP_ID = 0;
    bool SupervisorGroup = false;
    bool CanCreateGenerations = false;

    /// Fills USER_ID, USER_NAME, USER_FULL_NAME, REGION_ID, TOP_REGION_ID, GROUP_ID from the
    /// first row of the user's result set (columns looked up by name).
    void fillFromUserRow(const ResultSet &user);
    /// SupervisorGroup and CanCreateGenerations from the filled fields.
    void computeDerivedFlags();
};

/// The process-wide session record (read-only for windows).
const TSessionInfo &session();
/// Replaces the session record (the shell after login; tests).
void setSession(const TSessionInfo &info);
/// Mutable access for the start-up sequence.
TSessionInfo &sessionForUpdate();

/// REGION_ID when at most 13, otherwise REGION_ID / 100 (the region of a department number).
int topRegionOf(int regionId);
/// Group 1, 4 or 6.
bool isSupervisorGroup(int groupId);
/// (group 1 and top region 0) or one of the users allowed to create generations.
bool canCreateGenerations(int userId, int groupId, int topRegionId);

/// Membership of the user in the fixed set of privileged users.
bool fnIsPowerUser(int userId);
/// Same for the session's user.
bool fnIsPowerUser();

/// The session's rights in the model the server shares (enabled commands, conditions).
rights::UserRights sessionRights();

} // namespace zvk
