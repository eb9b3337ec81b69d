#pragma once
// The embedded backend's databases: one SQLite file per SQL Server database of the system,
// their tables and views, and a deterministic demo data set.
//
// The main database "ORVEK2005" is the connection's own file; every other database is
// ATTACHed under its T-SQL name so that "ORVEK2005_BANK.dbo.X" style names resolve.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct sqlite3;

namespace zvk::schema {

/// Database names, the main database "ORVEK2005" first, then "ORVEK2005_BANK", "BANK_DEVN",
/// "JUST", "BORDER", "REVENUE", "VHL_OWNERS".
QStringList databaseNames();

/// The file of a database: DIR/<name>.sqlite.
QString databaseFile(const QString &dataDir, const QString &name);

/// Creates the data folder and every missing database file with its tables, views and fixed
/// rows.  Safe to call on every start: existing files and their rows are left alone, missing
/// tables are added.  Throws std::runtime_error on failure.
void ensureDatabases(const QString &dataDir);

/// ATTACHes every database other than the main one to a connection opened on the main file,
/// each under its own name.  Throws std::runtime_error on failure.
void attachAll(sqlite3 *mainConnection, const QString &dataDir);

/// A user of the demo data set with the password in the clear (for the demo walkthrough and
/// tests only; the database holds the digest).
struct DemoUser {
    int id = 0;
    QString name;
    QString password;
    int groupId = 0;
    int regionId = 0;
    QString fullName;   ///< as stored (legacy encoding)
    QString note;       ///< which rights rule the user demonstrates
};

/// Fills the databases (created when missing) with demo data when they hold no users yet;
/// the same scale and seed always give the same rows (dates relative to the current day).
/// `scale` is the number of families.  Returns the demo users.  Throws std::runtime_error.
QList<DemoUser> generateDemoData(const QString &dataDir, int scale = 300, quint32 seed = 20190317);

/// Writes the users as UTF-8 tab-separated text with the header
/// USER_ID USER_NAME PASSWORD GROUP_ID REGION_ID USER_FULL_NAME NOTE
/// (full names converted to Unicode).  Throws std::runtime_error when the file cannot be written.
void writeDemoUsersTsv(const QString &path, const QList<DemoUser> &users);

} // namespace zvk::schema
