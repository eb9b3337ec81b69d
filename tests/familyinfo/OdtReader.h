#pragma once
// Reads word-processor documents back with an independent reader (odt2txt from Debian), so
// that the tests check what another program sees, not what the writer meant to write.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace zvk::test {

inline QString odt2txtBinary()
{
    return QStandardPaths::findExecutable(QStringLiteral("odt2txt"));
}

/// The document's text (UTF-8, no line wrapping); `raw`: its content.xml instead.
inline QString readOdt(const QString &path, bool raw = false)
{
    QProcess p;
    QStringList args{QStringLiteral("--encoding=UTF-8"), QStringLiteral("--width=-1")};
    if (raw)
        args << QStringLiteral("--raw");
    args << path;
    p.start(odt2txtBinary(), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<odt2txt failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace zvk::test

#define ZVK_REQUIRE_ODT2TXT()                                                                    \
    do {                                                                                         \
        if (zvk::test::odt2txtBinary().isEmpty())                                                \
            QSKIP("odt2txt is not installed (scripts/setup installs it): documents not read back"); \
    } while (false)
