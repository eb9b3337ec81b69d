#pragma once
// The server's own log (stderr or a file: one line per event with time and level) and the
// optional statement log (every statement text received, each followed by a line "--8<--").
// Both are safe to write from every request thread.  Neither ever receives a password,
// a digest or a token.

#include <QString>
#include <cstdio>
#include <mutex>

namespace zvk::server {

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    /// Appends to the file (created when missing).  False with `error` set on failure.
    bool open(const QString &path, QString *error);
    /// Writes to stderr instead of a file.
    void useStderr();
    bool isOpen() const { return m_file != nullptr; }

    void write(const QByteArray &bytes);

private:
    std::FILE *m_file = nullptr;
    bool m_owned = false;
    std::mutex m_mutex;
};

class ServerLog {
public:
    ServerLog() { m_out.useStderr(); }
    bool open(const QString &path, QString *error) { return m_out.open(path, error); }
    void info(const QString &message) { line("INFO", message); }
    void warning(const QString &message) { line("WARN", message); }
    void error(const QString &message) { line("ERROR", message); }
private:
    void line(const char *level, const QString &message);
    LogFile m_out;
};

class StatementLog {
public:
    bool open(const QString &path, QString *error) { return m_out.open(path, error); }
    bool isOpen() const { return m_out.isOpen(); }
    void append(const QString &statement);
private:
    LogFile m_out;
};

} // namespace zvk::server
