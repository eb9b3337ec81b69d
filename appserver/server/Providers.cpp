/*
 * Maps the provider names the client calls to a ProviderKind through one constant table, and gives
 * the server's own query for the kinds that take no text from the client. findProvider scans the
 * table in order and compares without case, so the first matching entry wins. providerNames lists
 * the names as the table spells them.
 */
#include "Providers.h"

namespace zvk::server {

namespace {

struct Entry {
    const char *name;
    ProviderKind kind;
};

// Twelve names run client text; Users, Forms and Reasons each have one name.
constexpr Entry kProviders[] = {
    {"dspExec", ProviderKind::ClientText},
    {"dspListFilteredData", ProviderKind::ClientText},
    {"dspPrepareData", ProviderKind::ClientText},
    {"dspPrepareData1", ProviderKind::ClientText},
    {"dspPrepareData2", ProviderKind::ClientText},
    {"dspIsertData", ProviderKind::ClientText},
    {"dspCheckFid", ProviderKind::ClientText},
    {"dspCheckFidForDouble", ProviderKind::ClientText},
    {"dspInfoApplications", ProviderKind::ClientText},
    {"dspInfoDeclarations", ProviderKind::ClientText},
    {"dspInfoDeclarations2", ProviderKind::ClientText},
    {"dspLog", ProviderKind::ClientText},
    {"dspUsers", ProviderKind::Users},
    {"dspGetForms", ProviderKind::Forms},
    {"dspGetMizezi", ProviderKind::Reasons},
};

} // namespace

// A linear scan: for example "DSPUSERS" matches "dspUsers" and yields Users, while an unknown name
// falls through to nullopt.
std::optional<ProviderKind> findProvider(const QString &name)
{
    for (const Entry &e : kProviders)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.kind;
    return std::nullopt;
}

QStringList providerNames()
{
    QStringList out;
    for (const Entry &e : kProviders)
        out.append(QString::fromLatin1(e.name));
    return out;
}

QString fixedStatement(ProviderKind kind)
{
    switch (kind) {
    case ProviderKind::ClientText: return QString();
    // This reuses kUserStatement, whose named :USER_NAME marker needs a value bound before it
    // runs.
    case ProviderKind::Users: return QString::fromLatin1(kUserStatement);
    case ProviderKind::Forms:
        return QStringLiteral("select REC_ID, DESCRIPTION from SOCIALS_PRN_WITHOUT_PRC_LINKS order by REC_ID");
    case ProviderKind::Reasons:
        return QStringLiteral("select REC_ID, DESCRIPTION from SOCIALS_PRN_WITHOUT_PRC_REASONS order by REC_ID");
    }
    // This is reached only for a value outside the enumerators, such as one cast from an integer.
    return QString();
}

} // namespace zvk::server
