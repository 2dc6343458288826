#pragma once

#include "Organizer/NewFileDetector.h"
#include "Organizer/OwnChanges.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmora {

// Watches a fixed list of folders (in practice Desktop and Downloads) for
// new loose files: listens to inotify on its own thread, waits until the
// events have calmed down (a trailing debounce), lists the folders and hands
// each folder's new, settled files to the handler (NewFileDetector decides).
// It never touches a file.
//
// Events are read at once after a quiet period and then at most once per
// `latency`; a check runs `debounce` seconds after the last event, and again
// `debounce` later while a file is present that has not settled yet.
//
// start(), stop(), isRunning() and the destructor belong to the owner's
// thread. The handler runs on the watcher's thread, never with an empty
// list, and no call follows the return of stop(). stop() may also be called
// from inside the handler (it then only asks the thread to end); the watcher
// itself must not be destroyed there.
//
// Files this program moves in itself (a sort, an undo) are not new: given an
// OwnChanges, a check takes the folder's own arrivals out of it once they
// are listed and leaves them out of the report.
class FolderWatcher {
public:
    using Handler = std::function<void(const QString& folder, const QStringList& names)>;

    static constexpr double defaultLatency = 2.0;

    // `folders` are normalised (links of the path resolved); times in seconds.
    FolderWatcher(const QStringList& folders, double debounce, double settleSeconds, Handler handler,
                  double latency = defaultLatency, std::shared_ptr<OwnChanges> ownChanges = nullptr);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    const QStringList& folders() const { return m_folders; }
    // The folders start() could watch (those that exist), in the order of
    // folders(); empty while it never started or refused.
    const QStringList& watchedFolders() const { return m_watchedFolders; }

    // Records the folders' present files as known and starts watching.
    // True when watching runs afterwards (also when it already ran); false
    // when the system refused (no inotify instance, or no folder could be
    // watched).
    bool start();
    void stop();
    bool isRunning() const { return m_running.load(); }

private:
    void run();
    void check();

    const QStringList m_folders;
    const double m_debounce;
    const double m_latency;
    const Handler m_handler;
    const std::shared_ptr<OwnChanges> m_ownChanges;
    QStringList m_watchedFolders; // owner's thread only
    // Touched by start() before the thread runs, then only by the thread.
    NewFileDetector m_detector;
    // A file seen at the last check has not settled: check again.
    bool m_pendingRecheck = false;
    int m_inotify = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
};

} // namespace velmora
