/*
 * Reads the command line for the backup and restore options and, when either one appears, runs
 * that single job against a data folder and reports the outcome on standard output or standard
 * error. The data folder comes from --data or, when that is absent, from the key "data" in the INI
 * file named by --config. Arguments it does not recognise are skipped, so the same list can still
 * start the server when nothing here is wanted.
 */
#include "Maintenance.h"

#include "Backup.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <stdexcept>

namespace zvk::server {

namespace {

void print(FILE *to, const QString &text)
{
    // Adds the newline and converts to the local 8-bit encoding before writing the bytes to the
    // stream.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), to);
}

} // namespace

std::optional<int> runMaintenance(const QStringList &arguments)
{
    QString backup, restore, data, config;
    bool wanted = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        const int eq = name.indexOf(QLatin1Char('='));
        // Only long options accept the "--name=value" form. Otherwise the value is the next
        // argument, which take consumes so it is not read again as an option.
        const bool inline_ = name.startsWith(QLatin1String("--")) && eq > 0;
        if (inline_) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        // When an option is the last argument and has no inline value, target stays empty, and the
        // checks below then refuse the command.
        auto take = [&](QString &target) {
            if (inline_)
                target = value;
            else if (i + 1 < arguments.size())
                target = arguments.at(++i);
        };
        if (name == QLatin1String("--backup")) {
            wanted = true;
            take(backup);
        } else if (name == QLatin1String("--restore")) {
            wanted = true;
            take(restore);
        } else if (name == QLatin1String("--data")) {
            take(data);
        } else if (name == QLatin1String("--config")) {
            take(config);
        }
    }
    if (!wanted)
        return std::nullopt;
    // True when both or neither of the two were given a value.
    if (!backup.isEmpty() == !restore.isEmpty()) {
        print(stderr, QStringLiteral("zvk-appserver: give either --backup OUT or --restore IN, with --data DIR"));
        return 2;
    }
    if (data.isEmpty() && !config.isEmpty()) {
        if (!QFileInfo::exists(config)) {
            print(stderr, QStringLiteral("zvk-appserver: the settings file %1 does not exist").arg(config));
            return 2;
        }
        // The settings file is read only when --data is absent, so the command line takes
        // precedence over it.
        data = QSettings(config, QSettings::IniFormat).value(QStringLiteral("data")).toString().trimmed();
    }
    if (data.isEmpty()) {
        print(stderr, QStringLiteral("zvk-appserver: --backup and --restore need --data DIR"));
        return 2;
    }
    // Any std::exception thrown by the backup or restore becomes exit code 1, with its message
    // printed.
    try {
        if (!backup.isEmpty()) {
            schema::backupDatabases(data, backup);
            print(stdout, QStringLiteral("backup of %1 written to %2").arg(QDir(data).absolutePath(), QDir(backup).absolutePath()));
        } else {
            schema::restoreDatabases(restore, data);
            print(stdout, QStringLiteral("backup %1 restored into %2").arg(QDir(restore).absolutePath(), QDir(data).absolutePath()));
        }
    } catch (const std::exception &e) {
        print(stderr, QStringLiteral("zvk-appserver: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    return 0;
}

} // namespace zvk::server
