/*
 * Batches file syncs into rounds. Requests are numbered, and one caller at a time runs a round
 * over every file pending, covering all requests made so far. The other callers wait on m_done
 * until m_synced passes their number. Each failed round records its request range and error, and
 * callers look their answer up there.
 */
#include "GroupSync.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zvk::server {

GroupSync::GroupSync(SyncFile syncFile) : m_syncFile(syncFile ? std::move(syncFile) : SyncFile(&GroupSync::syncFile)) {}

bool GroupSync::syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as synced.
    if (fd < 0)
        return errno == ENOENT;
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    // close() may overwrite errno, so the fdatasync error is restored for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0;
}

int GroupSync::sync(const QStringList &paths)
{
    if (paths.isEmpty())
        return 0;
    std::unique_lock lock(m_mutex);
    m_pending.insert(paths.begin(), paths.end());
    const quint64 mine = ++m_requested;
    while (m_synced < mine) {
        if (m_running) {
            ++m_waiting;
            m_done.wait(lock);
            --m_waiting;
            continue;
        }
        // This caller runs the next round for every request made so far.
        m_running = true;
        // With m_synced 2 and m_requested 5, this round covers requests 3 to 5.
        const quint64 first = m_synced + 1, upTo = m_requested;
        const std::set<QString> files = std::move(m_pending);
        m_pending.clear();
        lock.unlock();
        int error = 0;
        for (const QString &f : files) {
            if (!m_syncFile(f) && !error)
                error = errno ? errno : EIO;
        }
        lock.lock();
        m_running = false;
        m_synced = upTo;
        if (error) {
            // Only the latest 64 failures are kept.
            if (m_failed.size() >= 64)
                m_failed.erase(m_failed.begin());
            m_failed.push_back({first, upTo, error});
        }
        m_done.notify_all();
    }
    for (const Failure &f : m_failed) {
        if (mine >= f.from && mine <= f.to)
            return f.error;
    }
    return 0;
}

int GroupSync::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

} // namespace zvk::server
