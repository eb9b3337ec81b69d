// The demo data set: a deterministic generator filling every database from one seed.
#include "DemoModel.h"
#include "Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>

#include <sqlite3.h>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zvk::schema {

namespace {

using namespace demo;

struct Group {
    const char *name;
    void (*write)(Context &);
};

// Every table group, in the order they are written.  A new group goes here; each draws from
// its own random stream, so adding one leaves the rows of the others unchanged.
const Group kGroups[] = {
    {"lookups", writeLookups},
    {"depts", writeDepts},
    {"users", writeUsers},
    {"postal", writePostalCodes},
    {"applications", writeApplications},
    {"declarations", writeDeclarations},
    {"familydata", writeFamilyData},
    {"allowance", writeAllowance},
    {"removals", writeRemovals},
    {"bank", writeBank},
    {"generations", writeGenerations},
    {"fieldwork", writeFieldWork},
    {"corrections", writeCorrections},
    {"outside", writeOutsideSources},
    {"familyinfo", writeFamilyInfo},
};

void writeFamiliesTsv(const QString &path)
{
    QString text = QStringLiteral("FID\tNOTE\n");
    for (const auto &[fid, note] : documentedFamilies())
        text += fid + QLatin1Char('\t') + note + QLatin1Char('\n');
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

// Drops the explicitly created indexes of every database and returns the statements that
// recreate them (schema-qualified).
QStringList dropSecondaryIndexes(detail::Connection &db)
{
    QStringList recreate;
    for (const QString &name : databaseNames()) {
        const QString schema = name == databaseNames().first() ? QStringLiteral("main") : name;
        const QList<QStringList> rows = db.rows(
            QStringLiteral("SELECT name, sql FROM %1.sqlite_master WHERE type = 'index' AND sql IS NOT NULL").arg(schema));
        for (const QStringList &r : rows) {
            QString sql = r.at(1);
            const QString prefix = QStringLiteral("CREATE INDEX ");
            if (!sql.startsWith(prefix, Qt::CaseInsensitive))
                continue; // unique indexes stay: they guard the load itself
            sql.replace(0, prefix.size(), prefix + schema + QLatin1Char('.'));
            db.exec(QStringLiteral("DROP INDEX %1.\"%2\"").arg(schema, r.at(0)));
            recreate << sql;
        }
    }
    return recreate;
}

} // namespace

QList<DemoUser> generateDemoData(const QString &dataDir, int scale, quint32 seed)
{
    if (scale < 0)
        throw std::invalid_argument("demo data: the scale must not be negative");
    ensureDatabases(dataDir);

    detail::Connection db(databaseFile(dataDir, databaseNames().first()));
    attachAll(db.handle(), dataDir);

    Context ctx;
    ctx.db = db.handle();
    ctx.scale = scale;
    ctx.seed = seed;
    ctx.now = QDateTime::currentDateTime();
    ctx.today = ctx.now.date();

    // Only empty databases are filled: a database that already has users keeps its rows.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")) > 0) {
        ctx.scale = 0;
        buildModel(ctx);
        return ctx.users;
    }
    buildModel(ctx);

    // Bulk load: one transaction; durability is irrelevant until it commits.
    for (const QString &name : databaseNames()) {
        const QString schema = name == databaseNames().first() ? QStringLiteral("main") : name;
        db.exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(schema));
        db.exec(QStringLiteral("PRAGMA %1.cache_size = -%2").arg(schema).arg(name == databaseNames().first() ? 262144 : 16384));
    }
    db.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Secondary indexes are built once after the load, which is much cheaper than
        // maintaining them row by row.
        const QStringList indexes = dropSecondaryIndexes(db);
        for (const Group &g : kGroups) {
            try {
                QElapsedTimer timer;
                timer.start();
                const std::clock_t cpu = std::clock();
                g.write(ctx);
                if (qEnvironmentVariableIsSet("ZVK_DEMO_TIMING"))
                    std::fprintf(stderr, "demo data: %s %lld ms (cpu %ld ms)\n", g.name, timer.elapsed(),
                                 long((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC));
            } catch (const std::exception &e) {
                throw std::runtime_error(QStringLiteral("demo data, %1: %2")
                                             .arg(QString::fromLatin1(g.name), QString::fromUtf8(e.what()))
                                             .toStdString());
            }
        }
        const std::clock_t cpu = std::clock();
        for (const QString &sql : indexes)
            db.exec(sql);
        if (qEnvironmentVariableIsSet("ZVK_DEMO_TIMING"))
            std::fprintf(stderr, "demo data: indexes cpu %ld ms\n", long((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC));
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    for (const QString &name : databaseNames())
        db.exec(QStringLiteral("PRAGMA %1.synchronous = FULL").arg(name == databaseNames().first() ? QStringLiteral("main") : name));

    writeFamiliesTsv(QDir(dataDir).filePath(QStringLiteral("demo-families.tsv")));
    return ctx.users;
}

} // namespace zvk::schema
