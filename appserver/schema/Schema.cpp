#include "Schema.h"

#include "Backup.h"
#include "GeoText.h"
#include "SqliteUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>
#include <stdexcept>

static void initSchemaResources()
{
    // The SQL scripts are compiled into this static library; make sure they are registered.
    Q_INIT_RESOURCE(schema);
}

namespace zvk::schema {

using detail::Connection;

namespace {

QString script(const QString &name)
{
    initSchemaResources();
    QFile f(QStringLiteral(":/zvk/schema/sql/%1.sql").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("schema script for %1 is missing").arg(name).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Rows that belong to a table from its creation on (not demo data): written only when the
// table did not exist before, so that an administrator's later changes are never undone.
void seedNewTables(Connection &db, const QString &name, const QStringList &before)
{
    if (name != QLatin1String("ORVEK2005"))
        return;
    if (!before.contains(QLatin1String("INI_STR")))
        db.exec(QStringLiteral("INSERT INTO INI_STR (IDS, VALS) VALUES ('ORVEK200_ADD_VER', '20190317-1')"));
}

// Columns the script declares that an older database's tables lack are added (with their
// declared type and default; a NOT NULL column without a default is added as nullable, since
// the existing rows have no value for it).  Tables the script adds are created by the script.
void addMissingColumns(Connection &db, const QString &ddl)
{
    Connection scratch(QStringLiteral(":memory:"));
    scratch.exec(ddl);
    const QStringList existing = db.tableNames();
    for (const QString &table : scratch.tableNames()) {
        if (!existing.contains(table))
            continue;
        QStringList have;
        for (const QStringList &c : db.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            have << c.value(1).toUpper();
        for (const QStringList &c : scratch.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            const QString column = c.value(1);
            if (have.contains(column.toUpper()))
                continue;
            QString sql = QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(table, column, c.value(2));
            if (!c.value(4).isNull())
                sql += QStringLiteral(" DEFAULT %1").arg(c.value(4));
            db.exec(sql);
        }
    }
}

} // namespace

QStringList databaseNames()
{
    return {QStringLiteral("ORVEK2005"), QStringLiteral("ORVEK2005_BANK"), QStringLiteral("BANK_DEVN"),
            QStringLiteral("JUST"), QStringLiteral("BORDER"), QStringLiteral("REVENUE"),
            QStringLiteral("VHL_OWNERS")};
}

QString databaseFile(const QString &dataDir, const QString &name)
{
    return QDir(dataDir).filePath(name + QStringLiteral(".sqlite"));
}

void ensureDatabases(const QString &dataDir)
{
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error(QStringLiteral("cannot create the data folder %1").arg(dataDir).toStdString());

    // The schema version of the folder: a newer one is refused, an older one is upgraded in
    // place after a backup of every database.
    const int found = schemaVersionOf(dataDir);
    if (found > kSchemaVersion)
        throw std::runtime_error(QStringLiteral("the data folder %1 was written by a newer zvk-appserver (schema version %2); "
                                                "this program knows schema version %3 at most: install the newer program")
                                     .arg(dataDir).arg(found).arg(kSchemaVersion).toStdString());
    bool upgrade = false;
    if (found >= 0 && found < kSchemaVersion) {
        Connection main(databaseFile(dataDir, databaseNames().first()));
        upgrade = !main.tableNames().isEmpty();
    }
    if (upgrade) {
        const QString backup = QDir(dataDir).filePath(
            QStringLiteral("backups/before-upgrade-v%1-%2").arg(found).arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        backupDatabases(dataDir, backup);
    }

    for (const QString &name : databaseNames()) {
        Connection db(databaseFile(dataDir, name));
        const QStringList before = db.tableNames();
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            db.exec(script(name));
            if (upgrade)
                addMissingColumns(db, script(name));
            seedNewTables(db, name, before);
            if (name == databaseNames().first())
                db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            db.exec(QStringLiteral("COMMIT"));
        } catch (const std::exception &e) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw std::runtime_error(QStringLiteral("creating database %1 failed: %2")
                                         .arg(name, QString::fromUtf8(e.what()))
                                         .toStdString());
        }
    }
}

void attachAll(sqlite3 *mainConnection, const QString &dataDir)
{
    if (!mainConnection)
        throw std::runtime_error("attachAll: no connection");
    const QStringList names = databaseNames();
    for (int i = 1; i < names.size(); ++i) {
        const QString file = databaseFile(dataDir, names.at(i));
        if (!QFileInfo::exists(file))
            throw std::runtime_error(QStringLiteral("database file %1 is missing").arg(file).toStdString());
        // The file name is bound as a parameter; the schema name is one of our own constants.
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(names.at(i)).toUtf8();
        if (sqlite3_prepare_v2(mainConnection, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(mainConnection));
        const QByteArray path = file.toUtf8();
        sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(mainConnection));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(QStringLiteral("attaching %1 failed: %2").arg(names.at(i), msg).toStdString());
    }
}

void writeDemoUsersTsv(const QString &path, const QList<DemoUser> &users)
{
    // Tabs and line breaks cannot occur in a field; replace them rather than break the layout.
    auto field = [](QString s) {
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    };
    QString text = QStringLiteral("USER_ID\tUSER_NAME\tPASSWORD\tGROUP_ID\tREGION_ID\tUSER_FULL_NAME\tNOTE\n");
    for (const DemoUser &u : users) {
        const QStringList fields{QString::number(u.id), field(u.name), field(u.password),
                                 QString::number(u.groupId), QString::number(u.regionId),
                                 field(zvk::fnGeoToUnicode(u.fullName)), field(u.note)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

} // namespace zvk::schema
