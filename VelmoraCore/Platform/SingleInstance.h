#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

namespace velmora {

// One running copy of the application per user. The first start takes a lock
// file in the user's runtime folder and listens on a local socket beside it;
// a later start finds the lock held, asks the running copy over that socket to
// come forward and ends, so that
// two copies never share the journal, the database and the folder watch. The
// holder keeps a lock on the file (flock) for as long as it lives: a lock file
// that no live process holds is stale whatever it says (a copy that died, one
// killed before it wrote its id, a file written under another host name), and
// the next start takes it over.
//
// Restart Now starts the new copy before the old one has ended: the old copy
// no longer answers and keeps the lock through its teardown, so the new copy
// (started with restartArgument) waits for the lock instead of handing over.
//
// The socket lies in the user's own runtime folder (mode 0700) and is the
// user's alone, so only the user's own processes reach it; what arrives is
// still checked: one short line naming the one request there is.
//
// Main thread only; the requests of later starts arrive through the event loop.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr auto lockFileName = "quenfold.lock";
    static constexpr auto socketFileName = "quenfold.socket";
    static constexpr auto activateCommand = "activate";
    static constexpr auto acknowledgement = "ok";
    static constexpr qsizetype maxLineBytes = 1024;
    // How long a later start waits for the running copy to answer (it may have
    // taken the lock a moment ago and not be listening yet).
    static constexpr std::chrono::milliseconds handOverPatience{10000};
    // The argument a copy started by Restart Now carries.
    static constexpr auto restartArgument = "--restarted";
    // How long such a copy waits for the one it replaces to end (its teardown
    // may wait for background work to stop).
    static constexpr std::chrono::milliseconds restartPatience{60000};
    // A lock file younger than this is not taken over even when no process
    // holds it: its maker may be between creating and locking it.
    static constexpr std::chrono::milliseconds freshLockAge{1000};

    // `runtimeFolder`: where the lock and the socket live ($XDG_RUNTIME_DIR).
    explicit SingleInstance(const QString& runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder as Qt names it ($XDG_RUNTIME_DIR, else a
    // private folder Qt makes).
    static QString defaultRuntimeFolder();

    // True when this process is the one to run: it took the lock (and now
    // listens for later starts), or no lock can be made in the folder at all
    // (then it runs without one, see holdsLock()). False when a running copy
    // holds the lock.
    bool claim();
    bool holdsLock() const;
    // claim(), tried again until the lock is free, for at most `patience`:
    // for a copy that replaces one that is ending. Blocks.
    bool claimWhenFree(std::chrono::milliseconds patience = restartPatience);

    // Asks the running copy to come forward; true once it answered. Blocks
    // up to `patience`.
    bool handOver(std::chrono::milliseconds patience = handOverPatience) const;

    const QString& socketPath() const { return m_socketPath; }

signals:
    // A later start asked to see the window.
    void activationRequested();

private:
    bool take();
    // Removes the lock file when no live process holds it; true when removed.
    bool removeAbandonedLock() const;
    void listen();
    void answer();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    QLocalServer* m_server = nullptr;
};

} // namespace velmora
