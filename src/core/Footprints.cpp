/*
 * Reads footprint text into a catalogue of entries grouped by section and turns a user's rights
 * into the set of operations that user may send. parse goes through each source line by line:
 * comments and blank lines are dropped, a bracketed line opens a section, and any other line gives
 * an operation, object names and an optional when clause. Each name is reduced by objectKeyOfText
 * to the key form that permissionsFor grants and Permissions compares. Each problem becomes a
 * "path:line: message" error, and the entry is skipped instead of stopping the parse.
 */
#include "Footprints.h"

#include <QRegularExpression>

namespace zvk::rights {

// Generated at build time from every src/**/footprints.txt (see CMakeLists.txt).
struct BuiltInFootprintFile {
    const char *path;
    const char *text;
};
extern const BuiltInFootprintFile kBuiltInFootprintFiles[];
extern const int kBuiltInFootprintFileCount;

namespace {

// The database that objectKey leaves out, so objects of the main database compare by their plain
// name.
const QString kMainDatabase = QStringLiteral("ORVEK2005");

// Strips one enclosing pair of brackets or quotes, then trims and upper-cases: " [dbo] " gives
// "DBO" and "\"Users\"" gives "USERS"; a lone "[" is kept because the size must be at least 2.
QString bare(QString part)
{
    part = part.trimmed();
    if (part.size() >= 2 && ((part.startsWith(u'[') && part.endsWith(u']'))
                             || (part.startsWith(u'"') && part.endsWith(u'"'))))
        part = part.mid(1, part.size() - 2);
    return part.trimmed().toUpper();
}

bool parseOperation(const QString &word, Operation *op)
{
    static const QHash<QString, Operation> ops = {
        {QStringLiteral("read"), Operation::Read},     {QStringLiteral("insert"), Operation::Insert},
        {QStringLiteral("update"), Operation::Update}, {QStringLiteral("delete"), Operation::Delete},
        {QStringLiteral("exec"), Operation::Exec},
    };
    // toLower makes the lookup case-insensitive, so "READ" gives Read; on failure *op is left
    // untouched.
    const auto it = ops.constFind(word.toLower());
    if (it == ops.constEnd())
        return false;
    *op = *it;
    return true;
}

bool parseConditions(const QString &text, unsigned *mask)
{
    static const QHash<QString, unsigned> words = {
        {QStringLiteral("supervisor"), WhenSupervisor}, {QStringLiteral("power"), WhenPower},
        {QStringLiteral("group1"), WhenGroup1},         {QStringLiteral("generations"), WhenGenerations},
    };
    *mask = 0;
    // Every '|'-separated word must be known, and one unknown or empty word (as in "supervisor|")
    // fails the whole clause; "supervisor|power" gives the mask 1|2 = 3.
    const QStringList parts = text.split(u'|');
    for (const QString &p : parts) {
        const auto it = words.constFind(p.trimmed().toLower());
        if (it == words.constEnd())
            return false;
        *mask |= *it;
    }
    return *mask != 0;
}

/// Words separated by blanks or commas; a [bracketed name] may hold blanks.
QStringList splitWords(const QString &line)
{
    QStringList out;
    QString cur;
    bool inBracket = false;
    // The bracket characters stay in the word so that bare can strip them later: "read A,B [X Y]"
    // gives "read", "A", "B", "[X Y]".
    for (const QChar c : line) {
        if (c == u'[')
            inBracket = true;
        else if (c == u']')
            inBracket = false;
        if (!inBracket && (c.isSpace() || c == u',')) {
            if (!cur.isEmpty())
                out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

} // namespace

QString operationName(Operation op)
{
    switch (op) {
    case Operation::Read: return QStringLiteral("read");
    case Operation::Insert: return QStringLiteral("insert");
    case Operation::Update: return QStringLiteral("update");
    case Operation::Delete: return QStringLiteral("delete");
    case Operation::Exec: return QStringLiteral("exec");
    }
    // Reached only for a value outside the enum's cases; it gives an empty name.
    return QString();
}

bool conditionsHold(unsigned when, const UserRights &user)
{
    // An empty mask means the entry always applies; otherwise one set condition that the user has
    // is enough, so mask 3 (supervisor|power) holds for a power user.
    if (when == 0)
        return true;
    return ((when & WhenSupervisor) && user.supervisor) || ((when & WhenPower) && user.power)
        || ((when & WhenGroup1) && user.group1) || ((when & WhenGenerations) && user.generations);
}

QString objectKey(const QString &database, const QString &schema, const QString &name)
{
    QString db = bare(database);
    const QString sc = bare(schema);
    // For example ("ORVEK2005","dbo","Users") gives "USERS", ("X_DB","[dbo]","T") gives "X_DB.T"
    // and ("","sales","T") gives "SALES.T".
    if (db == kMainDatabase)
        db.clear();
    QString key = bare(name);
    if (!sc.isEmpty() && sc != u"DBO")
        key = sc + u'.' + key;
    if (!db.isEmpty())
        key = db + u'.' + key;
    return key;
}

QString objectKeyOfText(const QString &dotted)
{
    // Two parts are read as DB.T unless the first part is dbo; "DB..T" splits into three parts
    // with an empty schema and gives "DB.T"; more than three parts give an empty key, which parse
    // reports as a bad name.
    const QStringList p = dotted.split(u'.');
    switch (p.size()) {
    case 1: return objectKey(QString(), QString(), p[0]);
    case 2: return bare(p[0]) == u"DBO" ? objectKey(QString(), p[0], p[1]) : objectKey(p[0], QString(), p[1]);
    case 3: return objectKey(p[0], p[1], p[2]);
    default: return QString();
    }
}

FootprintCatalogue FootprintCatalogue::parse(const QList<FootprintSource> &sources)
{
    FootprintCatalogue cat;
    // Accepts dot-separated plain or bracketed names, with empty parts allowed as in "DB..T".
    static const QRegularExpression nameRx(QStringLiteral("^([A-Za-z0-9_#]+|\\[[^\\]]+\\])?(\\.([A-Za-z0-9_#]+|\\[[^\\]]+\\])?)*$"));
    for (const FootprintSource &src : sources) {
        // section and sectionOk are reset for each source, so one file never continues the section
        // of another.
        QString section;
        bool sectionOk = false;
        const QStringList lines = src.text.split(u'\n');
        for (int n = 0; n < lines.size(); ++n) {
            const int lineNo = n + 1;
            auto error = [&](const QString &what) {
                cat.m_errors << QStringLiteral("%1:%2: %3").arg(src.path).arg(lineNo).arg(what);
            };
            QString line = lines[n];
            const int hash = line.indexOf(u'#');
            if (hash >= 0)
                line.truncate(hash);
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            if (line.startsWith(u'[')) {
                // A broken header clears sectionOk while section keeps its old value, so the
                // entries that follow are still checked and reported but not stored.
                if (!line.endsWith(u']')) {
                    error(QStringLiteral("a section is written [acCommand]"));
                    sectionOk = false;
                    continue;
                }
                section = line.mid(1, line.size() - 2).trimmed();
                // Only "*" or a name that findCommandRight knows is accepted; m_order records each
                // accepted section once, in the order first met.
                sectionOk = section == u"*" || findCommandRight(section) != nullptr;
                if (!sectionOk)
                    error(QStringLiteral("unknown command [%1]").arg(section));
                else if (!cat.m_order.contains(section))
                    cat.m_order << section;
                continue;
            }
            QStringList words = splitWords(line);
            Operation op;
            if (!parseOperation(words.first(), &op)) {
                error(QStringLiteral("unknown operation '%1' (read, insert, update, delete, exec)").arg(words.first()));
                continue;
            }
            words.removeFirst();
            unsigned when = 0;
            // "when" must be a separate lower-case word; the words after it are joined with
            // nothing, so "when supervisor | power" reads as "supervisor|power".
            const int whenAt = words.indexOf(QStringLiteral("when"));
            if (whenAt >= 0) {
                if (!parseConditions(words.mid(whenAt + 1).join(QString()), &when)) {
                    error(QStringLiteral("'when' takes supervisor, power, group1 or generations joined by '|'"));
                    continue;
                }
                words = words.mid(0, whenAt);
            }
            if (words.isEmpty()) {
                error(QStringLiteral("no object named"));
                continue;
            }
            // Entries that come before any header reach this point with an empty section.
            if (section.isEmpty()) {
                error(QStringLiteral("entry outside a section"));
                continue;
            }
            // Each name is checked on its own: a bad name is reported and skipped while the other
            // names on the line are kept, each with its source path and line number.
            for (const QString &w : std::as_const(words)) {
                const QString key = objectKeyOfText(w);
                if (!nameRx.match(w).hasMatch() || key.isEmpty()) {
                    error(QStringLiteral("'%1' is not an object name").arg(w));
                    continue;
                }
                if (sectionOk)
                    cat.m_sections[section].append(FootprintEntry{op, key, when, src.path, lineNo});
            }
        }
    }
    return cat;
}

QList<FootprintSource> FootprintCatalogue::builtInSources()
{
    QList<FootprintSource> out;
    for (int i = 0; i < kBuiltInFootprintFileCount; ++i)
        out.append(FootprintSource{QString::fromUtf8(kBuiltInFootprintFiles[i].path),
                                   QString::fromUtf8(kBuiltInFootprintFiles[i].text)});
    return out;
}

const FootprintCatalogue &FootprintCatalogue::builtIn()
{
    // A function-local static, so the built-in files are parsed once, on the first call; parse
    // errors stay in errors() instead of being thrown.
    static const FootprintCatalogue cat = parse(builtInSources());
    return cat;
}

Permissions FootprintCatalogue::permissionsFor(const UserRights &user) const
{
    Permissions p;
    // Grants the entries of one section whose conditions hold for the user; a section that is not
    // in the catalogue adds nothing.
    auto add = [&](const QString &section) {
        const auto it = m_sections.constFind(section);
        if (it == m_sections.constEnd())
            return;
        for (const FootprintEntry &e : *it)
            if (conditionsHold(e.when, user))
                p.grant(e.op, e.object);
    };
    // "*" applies to every session, and then each usable command adds its own entries; grants go
    // into sets, so objects named by several sections are held once.
    add(QStringLiteral("*"));
    for (const QString &cmd : usableCommands(user))
        add(cmd);
    return p;
}

} // namespace zvk::rights
