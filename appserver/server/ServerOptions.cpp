/*
 * Turns the server's argument list into ServerOptions in layers: defaults, then ZVK_ODBC from the
 * environment, then the keys of an optional --config file, then the command line, each layer
 * overwriting the earlier ones. Every setting goes through apply, which range-checks and stores
 * it. Checks that span several settings run last. The first error stops parsing, while warnings
 * about exposed ODBC passwords are collected beside a usable result.
 */
#include "ServerOptions.h"

#include <QFileInfo>
#include <QSettings>
#include <functional>
#include <map>

namespace zvk::server {

// Also returned in ParsedOptions::error for --help and after an unexpected argument.
QString serverUsage()
{
    return QStringLiteral(
        "Usage: zvk-appserver [options]\n"
        "  --data DIR               folder of the embedded databases (created when missing; default ./data)\n"
        "  --listen HOST:PORT       address to serve (default 127.0.0.1:211; port 0 picks a free one)\n"
        "  --demo                   fill demo data into a new database and write DIR/demo-users.tsv\n"
        "  --scale N                families in the demo data\n"
        "  --log FILE               server log (default stderr; a relative path lies in DIR)\n"
        "  --log-statements FILE    append every statement text received, each followed by --8<--\n"
        "                           (a relative path lies in DIR)\n"
        "  --backend sqlite|odbc    database backend (default sqlite)\n"
        "  --odbc CONNECTION        ODBC connection string of the odbc backend (or ZVK_ODBC)\n"
        "  --tls-cert FILE          serve HTTPS with this PEM certificate (chain) ...\n"
        "  --tls-key FILE           ... and this PEM private key\n"
        "  --threads N              request threads: connections served at once (default 32)\n"
        "  --workers N              calls worked on at once, the others wait their turn; a call\n"
        "                           running over a second stops counting (default: four per\n"
        "                           processor for sqlite, the threads for odbc)\n"
        "  --idle-timeout MINUTES   end a session after this long without a call (default 600)\n"
        "  --max-body MB            largest request body accepted (default 32)\n"
        "  --busy-timeout MS        how long a write waits for another one (default 30000)\n"
        "  --statement-timeout S    interrupt and roll back a call running longer (default 300;\n"
        "                           0: never)\n"
        "  --shutdown-grace S       at SIGTERM/SIGINT, running calls get S seconds before they are\n"
        "                           interrupted and rolled back (default 5)\n"
        "  --config FILE            read the settings above from an INI file ([General] name=value)\n"
        "  --help                   show this text\n"
        "Maintenance, run instead of a server (also while a server on DIR runs):\n"
        "  --data DIR --backup OUT  consistent copy of every database of DIR into the new folder OUT\n"
        "  --data DIR --restore IN  put the backup IN into the empty folder DIR\n");
}

namespace {

bool parseListen(const QString &text, ServerOptions &o, QString &error)
{
    // The last colon splits host from port, so an IPv6 address keeps its colons: "[::1]:8080"
    // gives host "[::1]", stripped below to "::1", and port 8080. A colon at 0 means an empty
    // host, and -1 means no colon at all.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        error = QStringLiteral("--listen needs HOST:PORT, got \"%1\"").arg(text);
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // An empty or non-numeric port fails toInt; port 0 passes and, per the usage text, asks for a
    // free port.
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535 || host.isEmpty()) {
        error = QStringLiteral("--listen needs HOST:PORT, got \"%1\"").arg(text);
        return false;
    }
    o.host = host;
    o.port = port;
    return true;
}

// Accepts only whole numbers within [min, max], both ends included; on failure `out` keeps its old
// value.
bool parseInt(const QString &name, const QString &text, int min, int max, int &out, QString &error)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) {
        error = QStringLiteral("--%1 needs a number from %2 to %3, got \"%4\"").arg(name).arg(min).arg(max).arg(text);
        return false;
    }
    out = v;
    return true;
}

// Applies one named setting; false with `error` set when the value is unusable.
bool apply(ServerOptions &o, const QString &name, const QString &value, QString &error)
{
    int n = 0;
    if (name == u"data") o.dataDir = value;
    else if (name == u"listen") return parseListen(value, o, error);
    else if (name == u"scale") return parseInt(name, value, 1, 10000000, o.scale, error);
    else if (name == u"log-statements") o.statementLogFile = value;
    else if (name == u"log") o.logFile = value;
    else if (name == u"backend") {
        // Compared case-sensitively, so "SQLite" is rejected.
        if (value != u"sqlite" && value != u"odbc") {
            error = QStringLiteral("--backend is sqlite or odbc, got \"%1\"").arg(value);
            return false;
        }
        o.backend = value;
    } else if (name == u"odbc") o.odbcConnection = value;
    else if (name == u"tls-cert") o.tlsCert = value;
    else if (name == u"tls-key") o.tlsKey = value;
    else if (name == u"threads") return parseInt(name, value, 1, 1024, o.threads, error);
    else if (name == u"workers") return parseInt(name, value, 0, 1024, o.workers, error);
    else if (name == u"idle-timeout") return parseInt(name, value, 1, 100000, o.idleTimeoutMinutes, error);
    else if (name == u"busy-timeout") return parseInt(name, value, 0, 3600000, o.busyTimeoutMs, error);
    else if (name == u"statement-timeout") return parseInt(name, value, 0, 86400, o.statementTimeoutSeconds, error);
    else if (name == u"shutdown-grace") return parseInt(name, value, 0, 3600, o.shutdownGraceSeconds, error);
    else if (name == u"max-body") {
        // The 2047 ceiling keeps the byte count below 2^31: 2047 * 1048576 = 2146435072; 32
        // becomes 33554432.
        if (!parseInt(name, value, 1, 2047, n, error))
            return false;
        o.maxBodyBytes = qint64(n) * 1024 * 1024;
    } else if (name == u"demo") {
        // A bare --demo arrives with an empty value and counts as true, as do "1" and any case of
        // "true"; every other value, such as "yes", switches demo off.
        o.demo = value.isEmpty() || value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
    } else {
        // A config key inside the settings file also lands here, so one settings file cannot name
        // another.
        error = QStringLiteral("unknown setting \"%1\"").arg(name);
        return false;
    }
    return true;
}

// Names that take the following argument as their value when no '=' is given; demo is not among
// them, so --demo never swallows the next argument.
const QStringList kValued{QStringLiteral("data"), QStringLiteral("listen"), QStringLiteral("scale"),
                          QStringLiteral("log-statements"), QStringLiteral("log"), QStringLiteral("backend"),
                          QStringLiteral("odbc"), QStringLiteral("tls-cert"), QStringLiteral("tls-key"),
                          QStringLiteral("threads"), QStringLiteral("workers"), QStringLiteral("idle-timeout"), QStringLiteral("busy-timeout"),
                          QStringLiteral("max-body"), QStringLiteral("shutdown-grace"), QStringLiteral("statement-timeout"),
                          QStringLiteral("config")};

} // namespace

ParsedOptions parseServerOptions(const QStringList &arguments)
{
    ParsedOptions out;
    // Gather the command line first so that a --config file can be applied beneath it.
    QList<QPair<QString, QString>> given;
    QString configFile;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // Help returns at once: earlier arguments have only been gathered, so their values are
        // never checked, though an earlier non-option argument still fails first.
        if (arg == u"--help" || arg == u"-h") {
            out.help = true;
            out.error = serverUsage();
            return out;
        }
        if (!arg.startsWith(u"--")) {
            out.error = QStringLiteral("unexpected argument \"%1\"\n%2").arg(arg, serverUsage());
            return out;
        }
        arg = arg.mid(2);
        QString value;
        // Splits at the first '=', so the value may itself contain '=', as ODBC connection strings
        // do.
        const qsizetype eq = arg.indexOf(u'=');
        if (eq >= 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        } else if (kValued.contains(arg)) {
            if (i + 1 >= arguments.size()) {
                out.error = QStringLiteral("--%1 needs a value").arg(arg);
                return out;
            }
            value = arguments[++i];
        }
        // Only the last --config counts, and it never reaches apply.
        if (arg == u"config")
            configFile = value;
        else
            given.append({arg, value});
    }

    ServerOptions &o = out.options;
    // The environment sits beneath the settings file and the command line, which overwrite it.
    const QString envOdbc = qEnvironmentVariable("ZVK_ODBC");
    if (!envOdbc.isEmpty())
        o.odbcConnection = envOdbc;
    if (!configFile.isEmpty()) {
        // An unreadable settings file stops start-up with its own message instead of being
        // skipped.
        if (!QFileInfo(configFile).isReadable()) {
            out.error = QStringLiteral("cannot read the settings file %1").arg(configFile);
            return out;
        }
        // QSettings reads the keys of the [General] section as top-level keys.
        QSettings ini(configFile, QSettings::IniFormat);
        // Warns only when the file has an odbc key and other users may read it; the text names the
        // file, never the connection.
        if (ini.contains(QStringLiteral("odbc")) && (QFileInfo(configFile).permissions() & QFileDevice::ReadOther))
            out.warnings << QStringLiteral("the settings file %1 holds the ODBC connection and every user of this "
                                           "machine can read it: make it readable by the server's account only")
                                .arg(configFile);
        for (const QString &key : ini.childKeys()) {
            // An unquoted value with commas reads as a list: put it back together.
            const QVariant v = ini.value(key);
            // For example, odbc=DSN=x,UID=y comes back as a two-item list and is rejoined as
            // "DSN=x, UID=y".
            const QString text = v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                                             : v.toString();
            // The first unusable key stops parsing, with the file name put in front of its
            // message.
            if (!apply(o, key, text, out.error)) {
                out.error = QStringLiteral("%1: %2").arg(configFile, out.error);
                return out;
            }
        }
    }
    // Applied after the file so the command line wins; a name given twice keeps its last value.
    for (const auto &[name, value] : given) {
        if (!apply(o, name, value, out.error))
            return out;
        if (name == u"odbc" && value.contains(QStringLiteral("PWD="), Qt::CaseInsensitive))
            out.warnings << QStringLiteral("--odbc on the command line shows its password to every user of this "
                                           "machine: give the connection in the settings file or in ZVK_ODBC");
    }

    // Either both TLS files are set or neither.
    if (o.tlsCert.isEmpty() != o.tlsKey.isEmpty()) {
        out.error = QStringLiteral("--tls-cert and --tls-key go together");
        return out;
    }
    // The connection may come from ZVK_ODBC, the file or the command line; only its absence from
    // all three fails.
    if (o.backend == u"odbc" && o.odbcConnection.isEmpty()) {
        out.error = QStringLiteral("the odbc backend needs --odbc CONNECTION (or ZVK_ODBC)");
        return out;
    }
    if (o.demo && o.backend != u"sqlite") {
        out.error = QStringLiteral("--demo needs the sqlite backend");
        return out;
    }
    return out;
}

} // namespace zvk::server
