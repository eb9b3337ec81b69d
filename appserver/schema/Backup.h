#pragma once
// Backups of the embedded databases and the schema version of a data folder.
//
// A backup is a folder holding one SQLite file per database ("<name>.sqlite", the same names
// as in the data folder) and "backup.txt" (when, from where, the schema version and the row
// count of every table).  It is taken with SQLite's online backup from one connection that
// holds a read transaction on all the databases at once, so a server may go on writing while
// it runs: every file is a consistent snapshot.  Backups are readable by their owner only.

#include <QMap>
#include <QString>

namespace zvk::schema {

/// The schema version this program writes (PRAGMA user_version of the main database).  A data
/// folder of an older version is upgraded in place at start, after a backup; a newer one is
/// refused.
constexpr int kSchemaVersion = 2;

/// The schema version recorded in a data folder's main database (0: none recorded, a folder of
/// the first release; -1: no main database yet).  Throws std::runtime_error.
int schemaVersionOf(const QString &dataDir);

/// Copies every database of `dataDir` into the folder `outDir` (created; it must be missing or
/// empty).  Throws std::runtime_error with the reason; a failed backup leaves no folder behind.
void backupDatabases(const QString &dataDir, const QString &outDir);

/// Puts the backup in `backupDir` into `dataDir`, which must be missing or empty.  Every file
/// is checked to be a whole SQLite database first.  Throws std::runtime_error.
void restoreDatabases(const QString &backupDir, const QString &dataDir);

/// Number of rows of every table of every database, "DB.TABLE" -> count (for checks).
QMap<QString, qint64> rowCounts(const QString &dataDir);

} // namespace zvk::schema
