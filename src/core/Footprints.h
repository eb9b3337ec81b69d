#pragma once
// The footprint catalogue: for each command of the main menu, the database operations its
// windows send (tables and views read, tables inserted into, updated or deleted from,
// procedures executed).  It is written in `footprints.txt` files beside the windows (every such
// file under src/ is compiled in) and read by the application server, which runs a statement
// only when its footprint lies inside the operations of the session's usable commands.
//
// Syntax, one entry per line, '#' starts a comment:
//     [acDeletes]                                  section: a command's action name; [*] = every session
//     read    APPLICATION_DELETES, DECLARATIONS_V3 objects separated by commas or blanks
//     read    ORVEK2005_BANK.BANK_TRANSFERS        other databases as DB.TABLE
//     insert  APPLICATION_DELETES
//     update  APPLICATION_DELETES  when supervisor|power
//     delete  APPLICATION_DELETES  when supervisor
//     exec    PR_SOME_PROCEDURE
// Conditions: supervisor, power, group1, generations (see Rights.h), joined with '|': the entry
// applies when any of them holds for the session.

#include "Rights.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zvk::rights {

enum class Operation { Read = 0, Insert, Update, Delete, Exec };
inline constexpr int kOperationCount = 5;
/// "read", "insert", "update", "delete", "exec".
QString operationName(Operation op);

enum Condition : unsigned {
    WhenSupervisor = 1,
    WhenPower = 2,
    WhenGroup1 = 4,
    WhenGenerations = 8,
};
/// True when the condition mask is empty or one of its conditions holds for the user.
bool conditionsHold(unsigned when, const UserRights &user);

/// The key a database object is compared by: upper case, brackets dropped, the main database
/// and the dbo schema left out ("ORVEK2005.dbo.USERS" -> "USERS",
/// "[ORVEK2005_BANK].[dbo].[X]" -> "ORVEK2005_BANK.X"); another schema stays in the key
/// ("sys.objects" -> "SYS.OBJECTS"), so it never matches an entry written without it.
QString objectKey(const QString &database, const QString &schema, const QString &name);
/// The key of a dotted name as the catalogue writes it: "T", "DB.T" (also "dbo.T"),
/// "DB.SCHEMA.T", "DB..T".
QString objectKeyOfText(const QString &dotted);

struct FootprintEntry {
    Operation op = Operation::Read;
    QString object;    ///< objectKey form
    unsigned when = 0; ///< Condition mask; 0 = always
    QString file;
    int line = 0;
};

struct FootprintSource {
    QString path;      ///< for messages
    QString text;
};

/// What a session may do: the union of its usable commands' entries.
class Permissions {
public:
    void grant(Operation op, const QString &key) { m_sets[int(op)].insert(key); }
    bool allows(Operation op, const QString &key) const { return m_sets[int(op)].contains(key); }
    const QSet<QString> &objects(Operation op) const { return m_sets[int(op)]; }
private:
    QSet<QString> m_sets[kOperationCount];
};

class FootprintCatalogue {
public:
    /// Parses the files; lines that cannot be read and sections that name no command are
    /// reported in errors() (and left out).
    static FootprintCatalogue parse(const QList<FootprintSource> &sources);
    /// The catalogue compiled into the program (every footprints.txt under src/).
    static const FootprintCatalogue &builtIn();
    static QList<FootprintSource> builtInSources();

    const QStringList &errors() const { return m_errors; }
    /// Section names in the order first met ("*" included when present).
    const QStringList &sections() const { return m_order; }
    QList<FootprintEntry> entries(const QString &section) const { return m_sections.value(section); }

    /// The operations of "*" and of the user's usable commands whose conditions hold.
    Permissions permissionsFor(const UserRights &user) const;

private:
    QHash<QString, QList<FootprintEntry>> m_sections;
    QStringList m_order;
    QStringList m_errors;
};

} // namespace zvk::rights
