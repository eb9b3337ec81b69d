/*
 * Copies, checks and restores the data folder's SQLite databases, and reads their schema version
 * and per-table row counts. openFile gives a connection with a busy timeout and the extensions the
 * indexes need. openFolder builds on it: it opens the first database read only and attaches the
 * rest, so one connection sees them all. backupDatabases holds one read transaction on that
 * connection while it records the version and row counts, copies each schema into its own file
 * with SQLite's online backup and writes backup.txt. restoreDatabases checks that every backup
 * file exists and passes quick_check before creating anything, then copies each file in; both
 * remove what they wrote when a step throws.
 */
#include "Backup.h"

#include "Engine.h"

#include "Schema.h"
#include "SqliteUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>
#include <memory>
#include <stdexcept>

namespace zvk::schema {

namespace {

// Every failure in this file goes through here, so callers see a std::runtime_error whose what()
// is the message.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

struct Closer {
    // sqlite3_close_v2 does not fail on a connection that still has unfinalized statements or
    // backups; it defers the close until they are gone.
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

Db openFile(const QString &file, int flags)
{
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a connection even when it fails, so it is wrapped in Db before
    // rc is checked: fail then reports that connection's error message, and the wrapper still
    // closes it. The handle is null only when SQLite could not allocate one.
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    Db out(db);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("cannot open %1: %2").arg(file, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory")));
    // Waits up to 30000 ms for a lock held by another connection, such as a running server's
    // writer, instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 30000);
    // The tables' collation and functions, needed to read their indexes.
    tsql::registerSqliteExtensions(db);
    return out;
}

/// Copies schema `schema` of `src` into the new file `destFile`.
void copyDatabase(sqlite3 *src, const char *schema, const QString &destFile)
{
    Db dest = openFile(destFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The whole source schema (main or an attached name) goes into the destination's main schema,
    // so each backup file is a standalone database.
    sqlite3_backup *b = sqlite3_backup_init(dest.get(), "main", src, schema);
    if (!b)
        fail(QStringLiteral("cannot copy to %1: %2").arg(destFile, QString::fromUtf8(sqlite3_errmsg(dest.get()))));
    // A page count of -1 copies every page in one step; SQLITE_DONE is the only result taken as
    // success.
    const int rc = sqlite3_backup_step(b, -1);
    // The backup object is finished before rc is examined, so it is released on the failure path
    // too.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("copying to %1 failed: %2").arg(destFile, QString::fromUtf8(sqlite3_errstr(rc))));
    // A backup file is one self-contained file (no write-ahead log beside it).
    detail::execOn(dest.get(), QStringLiteral("PRAGMA journal_mode=DELETE"));
}

bool isEmptyOrMissing(const QString &dir)
{
    const QDir d(dir);
    // Hidden and system entries count as content, so a folder holding only dot files is not empty
    // and is refused.
    return !d.exists() || d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void ownerOnly(const QString &path, bool folder)
{
    // A folder keeps the owner's execute bit, without which the owner could not enter it; files
    // get read and write only.
    QFile::setPermissions(path, folder ? (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                                       : (QFile::ReadOwner | QFile::WriteOwner));
}

// Returns the first column of the first row as a 64-bit integer, or 0 when the statement yields no
// row; a statement that cannot be prepared throws with SQLite's message.
qint64 scalarOn(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    qint64 v = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

QStringList tablesOf(sqlite3 *db, const QString &schema)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // The schema name goes inside the quoted identifier; tables named sqlite_... are SQLite's own
    // and left out, and ORDER BY keeps the list stable between calls.
    const QByteArray sql = QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                               .arg(schema).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

/// A connection on the main database of a folder with every other database attached, read only.
Db openFolder(const QString &dataDir)
{
    // The first of databaseNames() is the main database; only its file decides whether the folder
    // holds databases at all.
    const QString mainFile = databaseFile(dataDir, databaseNames().first());
    if (!QFileInfo::exists(mainFile))
        fail(QStringLiteral("%1 holds no databases").arg(dataDir));
    Db db = openFile(mainFile, SQLITE_OPEN_READONLY);
    // From here on every other database is reachable on the same connection under its own name as
    // a schema.
    attachAll(db.get(), dataDir);
    return db;
}

QMap<QString, qint64> countRows(sqlite3 *db)
{
    QMap<QString, qint64> out;
    const QStringList names = databaseNames();
    for (int i = 0; i < names.size(); ++i) {
        // The first database is the connection's main schema, so it is queried as "main" but keyed
        // under its own name: for names {"a", "b"}, table T of the first is counted from
        // "main"."T" and stored as "a.T".
        const QString schema = i == 0 ? QStringLiteral("main") : names.at(i);
        for (const QString &t : tablesOf(db, schema))
            out.insert(names.at(i) + QLatin1Char('.') + t,
                       scalarOn(db, QStringLiteral("SELECT count(*) FROM \"%1\".\"%2\"").arg(schema, t)));
    }
    return out;
}

} // namespace

int schemaVersionOf(const QString &dataDir)
{
    const QString mainFile = databaseFile(dataDir, databaseNames().first());
    if (!QFileInfo::exists(mainFile))
        return -1;
    Db db = openFile(mainFile, SQLITE_OPEN_READONLY);
    return int(scalarOn(db.get(), QStringLiteral("PRAGMA user_version")));
}

QMap<QString, qint64> rowCounts(const QString &dataDir)
{
    Db db = openFolder(dataDir);
    return countRows(db.get());
}

void backupDatabases(const QString &dataDir, const QString &outDir)
{
    if (!isEmptyOrMissing(outDir))
        fail(QStringLiteral("the backup folder %1 is not empty").arg(outDir));
    // Recorded before mkpath, so the cleanup can tell a folder made here (removed whole) from an
    // empty one that already existed (only its files removed).
    const bool created = !QDir(outDir).exists();
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create the backup folder %1").arg(outDir));
    // Restricted before any database file is written into it.
    ownerOnly(outDir, true);
    try {
        // src lives inside the try, so it is closed during unwinding before the catch removes
        // files.
        Db src = openFolder(dataDir);
        // One read transaction over every database: the copies are taken from one moment.
        detail::execOn(src.get(), QStringLiteral("BEGIN"));
        const QStringList names = databaseNames();
        // A plain BEGIN takes no lock until a database is read, so one read of each schema's
        // sqlite_master starts every database's read here, before the slower counting and copying;
        // the counts themselves are discarded.
        for (int i = 0; i < names.size(); ++i)
            scalarOn(src.get(), QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(i == 0 ? QStringLiteral("main") : names.at(i)));
        // The version and row counts are read inside the same transaction as the copies, so
        // backup.txt describes exactly the copied data.
        const int version = int(scalarOn(src.get(), QStringLiteral("PRAGMA main.user_version")));
        const QMap<QString, qint64> counts = countRows(src.get());
        for (int i = 0; i < names.size(); ++i) {
            const QString dest = databaseFile(outDir, names.at(i));
            // The temporary QByteArray from toUtf8() lives to the end of this full expression, so
            // the schema name pointer stays valid for the whole copyDatabase call.
            copyDatabase(src.get(), i == 0 ? "main" : names.at(i).toUtf8().constData(), dest);
            ownerOnly(dest, false);
        }
        // Nothing was written; this only ends the read transaction and releases the snapshot.
        detail::execOn(src.get(), QStringLiteral("COMMIT"));

        QString text = QStringLiteral("zvk-appserver backup\ntaken %1\nfrom %2\nschema_version %3\n")
                           .arg(QDateTime::currentDateTime().toString(Qt::ISODate), QDir(dataDir).absolutePath())
                           .arg(version);
        // One "rows a.T 12" line per table follows the header, in the map's sorted key order.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            text += QStringLiteral("rows %1 %2\n").arg(it.key()).arg(it.value());
        // QSaveFile writes to a temporary file and puts backup.txt in place only at commit(), so a
        // failed write leaves no partial description under that name.
        QSaveFile manifest(QDir(outDir).filePath(QStringLiteral("backup.txt")));
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(text.toUtf8()) < 0 || !manifest.commit())
            fail(QStringLiteral("cannot write the backup's description in %1").arg(outDir));
        ownerOnly(QDir(outDir).filePath(QStringLiteral("backup.txt")), false);
    } catch (...) {
        // Nothing half-written stays behind.
        if (created)
            QDir(outDir).removeRecursively();
        else
            for (const QString &f : QDir(outDir).entryList(QDir::Files))
                QFile::remove(QDir(outDir).filePath(f));
        // Rethrows the original exception unchanged after the cleanup.
        throw;
    }
}

void restoreDatabases(const QString &backupDir, const QString &dataDir)
{
    const QStringList names = databaseNames();
    // All files are looked for before the data folder is inspected, so an incomplete backup is
    // reported first.
    for (const QString &n : names)
        if (!QFileInfo::exists(databaseFile(backupDir, n)))
            fail(QStringLiteral("%1 is not a complete backup: %2 is missing").arg(backupDir, databaseFile(backupDir, n)));
    if (!isEmptyOrMissing(dataDir))
        fail(QStringLiteral("the data folder %1 is not empty: restore into an empty folder").arg(dataDir));
    // Every file must be a whole database before anything is written.
    for (const QString &n : names) {
        Db db = openFile(databaseFile(backupDir, n), SQLITE_OPEN_READONLY);
        sqlite3_stmt *st = nullptr;
        QString result;
        // quick_check answers with one row "ok" when it finds no damage, otherwise its first row
        // is the first problem found; when preparing or stepping fails, result stays empty and
        // SQLite's error message is reported instead.
        if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (result != QLatin1String("ok"))
            fail(QStringLiteral("%1 is damaged: %2").arg(databaseFile(backupDir, n),
                                                          result.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db.get())) : result));
    }
    // As in backupDatabases, tells the cleanup whether to remove the whole folder or only the
    // database files.
    const bool created = !QDir(dataDir).exists();
    if (!QDir().mkpath(dataDir))
        fail(QStringLiteral("cannot create the data folder %1").arg(dataDir));
    ownerOnly(dataDir, true);
    try {
        for (const QString &n : names) {
            Db src = openFile(databaseFile(backupDir, n), SQLITE_OPEN_READONLY);
            const QString dest = databaseFile(dataDir, n);
            // Each backup file is its own database, so its schema is always main here.
            copyDatabase(src.get(), "main", dest);
            ownerOnly(dest, false);
        }
    } catch (...) {
        // A folder that existed before loses only the database files named by databaseNames().
        if (created)
            QDir(dataDir).removeRecursively();
        else
            for (const QString &n : names)
                QFile::remove(databaseFile(dataDir, n));
        throw;
    }
}

} // namespace zvk::schema
