// Backups taken while the databases are written, restores into an empty folder, and the
// schema version of a data folder: upgrade of an older folder in place, refusal of a newer one.
#include "Backup.h"
#include "Engine.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <atomic>
#include <thread>

using namespace zvk::schema;

namespace {

void execFile(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK);
    tsql::registerSqliteExtensions(db);
    sqlite3_busy_timeout(db, 10000);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));
}

QStringList columnsOf(const QString &file, const QString &table)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt *st = nullptr;
    QStringList out;
    sqlite3_prepare_v2(db, QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void backupWhileWritingRestoresTheSnapshot()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath("data");
        ensureDatabases(data);
        QCOMPARE(schemaVersionOf(data), kSchemaVersion);
        const QString mainFile = databaseFile(data, "ORVEK2005");
        execFile(mainFile, "PRAGMA journal_mode=WAL");

        // A writer keeps adding rows (each in its own transaction) while the backup runs.
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::atomic<bool> writerDone{false};
        std::thread writer([&] {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(mainFile).constData(), &db);
            tsql::registerSqliteExtensions(db);
            sqlite3_busy_timeout(db, 10000);
            for (int i = 0; i < 5000 && !stop; ++i) {
                const QByteArray sql = QStringLiteral("INSERT INTO INI_STR (IDS, VALS) VALUES ('K%1', 'v')").arg(i).toUtf8();
                if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++written;
            }
            sqlite3_close(db);
            writerDone = true;
        });
        // (the writer gives up after its 5000 rows, so this wait always ends)
        while (written < 50 && !writerDone)
            std::this_thread::yield();
        const QString backup = tmp.filePath("backup");
        QString error;
        try {
            backupDatabases(data, backup);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        stop = true;
        writer.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(written >= 50);

        // The backup's description names its row counts; a restore gives exactly those.
        QFile manifest(QDir(backup).filePath("backup.txt"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(manifest.readAll());
        QVERIFY(text.contains(QStringLiteral("schema_version %1").arg(kSchemaVersion)));
        const QString restored = tmp.filePath("restored");
        restoreDatabases(backup, restored);
        const QMap<QString, qint64> counts = rowCounts(restored);
        QVERIFY(counts.value("ORVEK2005.INI_STR") >= 50);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            QVERIFY2(text.contains(QStringLiteral("rows %1 %2\n").arg(it.key()).arg(it.value())), qPrintable(it.key()));
        QCOMPARE(schemaVersionOf(restored), kSchemaVersion);
        // Owner-only files.
        QCOMPARE(QFileInfo(databaseFile(backup, "ORVEK2005")).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void restoreRefusals()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath("data");
        ensureDatabases(data);
        const QString backup = tmp.filePath("backup");
        backupDatabases(data, backup);
        // Into a folder that holds anything: refused, nothing written.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, restoreDatabases(backup, data));
        // A backup into a non-empty folder: refused.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, backupDatabases(data, data));
        // An incomplete backup: refused, the target stays missing.
        QFile::remove(databaseFile(backup, "REVENUE"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, restoreDatabases(backup, tmp.filePath("new")));
        QVERIFY(!QDir(tmp.filePath("new")).exists());
        // A damaged file: refused.
        QFile f(databaseFile(backup, "REVENUE"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, restoreDatabases(backup, tmp.filePath("new")));
        QVERIFY(!QDir(tmp.filePath("new")).exists());
    }

    void olderFolderUpgradedNewerRefused()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath("data");
        ensureDatabases(data);
        const QString mainFile = databaseFile(data, "ORVEK2005");
        // A folder of the first release: no version, a table and a column it did not have yet.
        execFile(mainFile, "INSERT INTO INI_STR (IDS, VALS) VALUES ('KEEP', 'me'); "
                           "ALTER TABLE INI_DT DROP COLUMN VALS; DROP TABLE ZIP_CODE_CITYS_2; PRAGMA user_version = 0");
        QVERIFY(!columnsOf(mainFile, "INI_DT").contains("VALS"));
        ensureDatabases(data);
        QCOMPARE(schemaVersionOf(data), kSchemaVersion);
        QVERIFY(columnsOf(mainFile, "INI_DT").contains("VALS"));
        QVERIFY(!columnsOf(mainFile, "ZIP_CODE_CITYS_2").isEmpty());
        QCOMPARE(rowCounts(data).value("ORVEK2005.INI_STR"), 2);   // the seeded version row and ours
        // The backup taken before the upgrade holds the old folder.
        const QStringList backups = QDir(QDir(data).filePath("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().startsWith("before-upgrade-v0-"));
        QVERIFY(!columnsOf(databaseFile(QDir(data).filePath("backups/" + backups.first()), "ORVEK2005"), "INI_DT").contains("VALS"));

        // A folder of a newer program is refused with a clear message.
        execFile(mainFile, "PRAGMA user_version = 99");
        try {
            ensureDatabases(data);
            QFAIL("a newer data folder was accepted");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("newer"), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
