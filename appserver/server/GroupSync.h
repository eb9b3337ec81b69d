#pragma once
// Makes commits durable in groups.  The embedded databases commit without waiting for the
// disk (SQLite's synchronous=NORMAL in WAL mode); a call that has committed asks here for its
// logs to be synced and returns to its client only when a sync that started after its commit
// has finished.  Calls that commit while a sync is running share the next one, so a burst of
// writers costs a few syncs instead of one each, and none of them holds the writers' turn
// while the disk works.

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace zvk::server {

class GroupSync {
public:
    /// Syncs one file; false when it could not (the error is in errno).  The default
    /// opens the file and calls fdatasync; a file that does not exist is already durable
    /// (a log is only removed after it was copied back and the database synced).
    using SyncFile = std::function<bool(const QString &path)>;
    explicit GroupSync(SyncFile syncFile = {});

    /// Returns once every file of `paths` has been synced by a sync started after the call:
    /// 0, or the error number of a sync of that round that failed.
    int sync(const QStringList &paths);

    /// Callers waiting for a sync round (for tests).
    int waiting();

    static bool syncFile(const QString &path);

private:
    SyncFile m_syncFile;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::set<QString> m_pending;  // files of the requests not yet taken by a round
    quint64 m_requested = 0;      // requests made so far
    quint64 m_synced = 0;         // requests covered by the rounds finished so far
    // Requests covered by rounds that failed, first and last (the latest few: a waiter reads
    // its answer as soon as its round ends).
    struct Failure { quint64 from, to; int error; };
    std::vector<Failure> m_failed;
    bool m_running = false;
    int m_waiting = 0;
};

} // namespace zvk::server
