#pragma once
// The named providers the client calls.  Most run the client's own command text; three run a
// fixed query of the server and take no text from the client.

#include <QString>
#include <QStringList>
#include <optional>

namespace zvk::server {

enum class ProviderKind {
    ClientText, ///< runs the client's text: rows of a SELECT (or an EXEC yielding rows), or any batch
    Users,      ///< the USERS row of parameter USER_NAME, without the password digest
    Forms,      ///< form types of the disables register
    Reasons,    ///< reasons of the disables register
};

/// The provider of that name (case does not matter); nothing for an unknown name.
std::optional<ProviderKind> findProvider(const QString &name);
QStringList providerNames();

/// The server's own statement of a fixed provider (empty for ClientText).
QString fixedStatement(ProviderKind kind);

inline constexpr const char *kVersionStatement = "SELECT * FROM INI_STR WHERE IDS='ORVEK200_ADD_VER'";
inline constexpr const char *kUserStatement = "SELECT * FROM USERS WHERE USER_NAME = :USER_NAME";
inline constexpr const char *kDigestColumn = "PSWHASH";
/// Written by the server at each login (clients never write USERS).
inline constexpr const char *kLastLoginStatement =
    "UPDATE USERS set USER_LAST_LOGIN = CURRENT_TIMESTAMP where USER_ID = :USER_ID";

} // namespace zvk::server
