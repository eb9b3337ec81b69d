// zvk-sql: logs in to the application server, runs one statement through a provider and
// prints the rows tab-separated with a header row.
//
//   zvk-sql --server URL --user NAME --password-file FILE [--provider NAME] [--execute]
//           [--param NAME=TYPE:VALUE]... STATEMENT
//
// TYPE is int, float, text, date (yyyy-MM-dd), datetime (yyyy-MM-dd HH:mm:ss[.zzz]) or null.
// STATEMENT "-" reads the statement from standard input.  In the output a NULL is an empty
// field; backslash, tab, line feed and carriage return inside a value print as \\ \t \n \r.
// On failure the server's message goes to standard error and the exit code is not zero.

#include "ServerClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <cstdio>

using namespace zvk;

namespace {

// Goes to standard output for --help, and to standard error after an unknown option or a missing
// required argument.
const char *kUsage =
    "Usage: zvk-sql --server URL --user NAME --password-file FILE [--provider NAME] [--execute]\n"
    "               [--param NAME=TYPE:VALUE]... STATEMENT\n"
    "  TYPE: int, float, text, date, datetime, null.  STATEMENT '-' reads standard input.\n";

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Splits at the first '=' and then at the first ':' after it, so a value may itself hold ':' or
// '='; for example ":ID=int:42" gives name ID, Int 42. The type is lowered, so INT works. On
// false, error is set and out may be half filled.
bool parseParam(const QString &argument, Param &out, QString &error)
{
    const qsizetype eq = argument.indexOf(u'=');
    // A missing '=' or an empty name, as in "=int:1", is rejected.
    if (eq <= 0) {
        error = QStringLiteral("--param needs NAME=TYPE:VALUE, got \"%1\"").arg(argument);
        return false;
    }
    QString name = argument.left(eq);
    if (name.startsWith(u':'))
        name.remove(0, 1);
    const QString rest = argument.mid(eq + 1);
    const qsizetype colon = rest.indexOf(u':');
    const QString type = (colon < 0 ? rest : rest.left(colon)).toLower();
    // With no colon the value is empty, which the check below allows only for null: "X=null"
    // passes, "X=int" fails.
    const QString value = colon < 0 ? QString() : rest.mid(colon + 1);
    out.name = name;
    bool ok = true;
    if (type == u"null") {
        out.type = ValueType::Null;
        out.value = QVariant();
    } else if (type == u"int") {
        out.type = ValueType::Int;
        // Numbers and dates are trimmed before parsing; text is kept exactly, spaces included.
        out.value = value.trimmed().toLongLong(&ok);
    } else if (type == u"float") {
        out.type = ValueType::Float;
        out.value = value.trimmed().toDouble(&ok);
    } else if (type == u"text") {
        out.type = ValueType::Text;
        out.value = value;
    } else if (type == u"date") {
        out.type = ValueType::Date;
        const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
        ok = d.isValid();
        out.value = d;
    } else if (type == u"datetime") {
        out.type = ValueType::DateTime;
        const QDateTime dt = dateTimeFromText(value);
        ok = dt.isValid();
        out.value = dt;
    } else {
        error = QStringLiteral("unknown parameter type \"%1\" in \"%2\"").arg(type, argument);
        return false;
    }
    // ok is false for text such as "int:abc" or a date that does not parse.
    if (!ok || (colon < 0 && out.type != ValueType::Null)) {
        error = QStringLiteral("bad %1 value in \"%2\"").arg(type, argument);
        return false;
    }
    return true;
}

// Backslash is doubled first; doing it last would double the backslashes just added, turning a tab
// into \\t instead of \t.
QString escaped(QString s)
{
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'\t', QStringLiteral("\\t"));
    s.replace(u'\n', QStringLiteral("\\n"));
    s.replace(u'\r', QStringLiteral("\\r"));
    return s;
}

// Only text is escaped; numbers, dates and lowercase hex bytes cannot hold tab or line breaks. A
// float prints in its shortest round-trip form, so 0.1 prints as 0.1.
QString formatValue(const QVariant &v)
{
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QString();
    case ValueType::Int: return QString::number(v.toLongLong());
    case ValueType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ValueType::Date: return dateToText(v.toDate());
    case ValueType::DateTime: return dateTimeToText(v.toDateTime());
    case ValueType::Bytes: return QString::fromLatin1(v.toByteArray().toHex());
    case ValueType::Text: return escaped(v.toString());
    }
    // Reached only for a type value outside the cases above; it prints as escaped text.
    return escaped(v.toString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name.
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString server, user, passwordFile, provider = QStringLiteral("dspExec"), statement;
    bool execute = false;
    ParamList params;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and advances i so the loop does not read
        // it again; an option given last exits with code 2.
        auto value = [&](QString &out) {
            if (i + 1 >= args.size()) {
                printErr(QStringLiteral("zvk-sql: %1 needs a value").arg(a));
                std::exit(2);
            }
            out = args[++i];
        };
        if (a == u"--server") value(server);
        else if (a == u"--user") value(user);
        else if (a == u"--password-file") value(passwordFile);
        else if (a == u"--provider") value(provider);
        else if (a == u"--execute") execute = true;
        else if (a == u"--param") {
            QString argument, error;
            value(argument);
            Param p;
            if (!parseParam(argument, p, error)) {
                printErr(QStringLiteral("zvk-sql: %1").arg(error));
                return 2;
            }
            params.append(p);
        } else if (a == u"--help" || a == u"-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a.startsWith(u"--")) {
            printErr(QStringLiteral("zvk-sql: unknown option %1").arg(a));
            std::fputs(kUsage, stderr);
            return 2;
        } else if (statement.isNull()) {
            statement = a;
        } else {
            printErr(QStringLiteral("zvk-sql: more than one statement given"));
            return 2;
        }
    }
    // Usage errors exit with 2; login and server failures below exit with 1.
    if (server.isEmpty() || user.isEmpty() || passwordFile.isEmpty() || statement.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (statement == u"-") {
        QTextStream in(stdin);
        statement = in.readAll();
    }

    // The password comes from a file so that it shows neither in the process list nor in
    // the shell's history.  Its first line is the password.
    QFile pf(passwordFile);
    if (!pf.open(QIODevice::ReadOnly)) {
        printErr(QStringLiteral("zvk-sql: cannot read the password file %1").arg(passwordFile));
        return 2;
    }
    // Only the first line is read; trailing CR and LF are stripped, so files with CRLF endings
    // work too.
    QString password = QString::fromUtf8(pf.readLine());
    while (password.endsWith(u'\n') || password.endsWith(u'\r'))
        password.chop(1);

    ServerClient client{QUrl(server)};
    try {
        const LoginResult login = client.login(user, password);
        // These two outcomes return before any statement runs, without calling logout.
        if (login.status == LoginResult::UserNotFound) {
            printErr(QStringLiteral("zvk-sql: User not found"));
            return 1;
        }
        if (login.status == LoginResult::IncorrectPassword) {
            printErr(QStringLiteral("zvk-sql: Incorrect password"));
            return 1;
        }
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        if (execute) {
            // With --execute only the count of affected rows prints, no header or rows.
            const qint64 n = client.execute(provider, statement, params);
            out << "rows affected: " << n << '\n';
        } else {
            const ResultSet rs = client.open(provider, statement, params);
            QStringList line;
            for (const Column &c : rs.columns)
                line.append(escaped(c.name));
            out << line.join(u'\t') << '\n';
            for (const auto &row : rs.rows) {
                line.clear();
                for (const QVariant &v : row)
                    line.append(formatValue(v));
                out << line.join(u'\t') << '\n';
            }
        }
        out.flush();
        client.logout();
    } catch (const ServerError &e) {
        printErr(e.message());
        // The session is also logged out after a failed statement.
        client.logout();
        return 1;
    }
    return 0;
}
