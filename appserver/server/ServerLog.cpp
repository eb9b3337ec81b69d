/*
 * Writes the server log and the statement log through LogFile, which serializes writes from any
 * thread with one mutex onto a single FILE and flushes after each write. open and useStderr swap
 * that target, closing the previous one only when LogFile opened it itself, so stderr is never
 * closed.
 */
#include "ServerLog.h"

#include <QDateTime>
#include <QFile>

namespace zvk::server {

LogFile::~LogFile()
{
    if (m_file && m_owned)
        std::fclose(m_file);
}

bool LogFile::open(const QString &path, QString *error)
{
    // Opened before taking the lock, so a path that fails leaves the current target in use.
    std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "ab");
    if (!f) {
        if (error)
            *error = QStringLiteral("cannot open %1 for appending").arg(path);
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_file && m_owned)
        std::fclose(m_file);
    m_file = f;
    m_owned = true;
    return true;
}

void LogFile::useStderr()
{
    std::lock_guard lock(m_mutex);
    if (m_file && m_owned)
        std::fclose(m_file);
    m_file = stderr;
    m_owned = false;
}

void LogFile::write(const QByteArray &bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file);
    std::fflush(m_file);
}

void ServerLog::line(const char *level, const QString &message)
{
    QString text = message;
    // One event, one line: a message with line breaks (a database error) stays on its line.
    text.replace(u'\r', u' ').replace(u'\n', QStringLiteral(" | "));
    const QByteArray out = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
        + ' ' + level + ' ' + text.toUtf8() + '\n';
    m_out.write(out);
}

void StatementLog::append(const QString &statement)
{
    QByteArray out = statement.toUtf8();
    // Without this the separator would be glued to the statement's last line.
    if (!out.endsWith('\n'))
        out += '\n';
    out += "--8<--\n";
    m_out.write(out);
}

} // namespace zvk::server
