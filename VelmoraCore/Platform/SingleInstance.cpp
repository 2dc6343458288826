#include "Platform/SingleInstance.h"

#include "Platform/UniqueFd.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace velmora {

namespace {

// Between attempts to reach a copy that holds the lock but is not listening
// yet, or to take the lock of one that is ending.
constexpr std::chrono::milliseconds kRetryInterval{100};
// QLockFile's own name for the guard of a stale lock's removal.
constexpr auto removalGuardSuffix = ".rmlock";

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

SingleInstance::SingleInstance(const QString& runtimeFolder, QObject* parent)
    : QObject(parent)
    , m_lockPath(runtimeFolder + u'/' + QLatin1String(lockFileName))
    , m_socketPath(runtimeFolder + u'/' + QLatin1String(socketFileName))
    , m_lock(std::make_unique<QLockFile>(m_lockPath))
{
    // Only a live process keeps the lock, however old: QLockFile's age test is
    // off, and removeAbandonedLock() judges by the holder's flock.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_locked)
        m_lock->unlock();
}

QString SingleInstance::defaultRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::take()
{
    if (!m_lock->tryLock(0))
        return false;
    m_locked = true;
    listen();
    return true;
}

bool SingleInstance::claim()
{
    if (m_locked || take())
        return true;
    // Any failure but a lock held (no runtime folder, no right to write
    // there) leaves nothing to tell copies apart by, so this one runs.
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    // QLockFile takes a lock over only when its text names an ended process
    // of this host; an empty, garbled or foreign one would refuse every start.
    // Qt's own guard for removing a stale lock keeps two starts from both
    // removing it, and is held until this start has locked its new file, so
    // that no other start finds that file before it is locked.
    QLockFile guard(m_lockPath + QLatin1String(removalGuardSuffix));
    if (!guard.tryLock(0) || !removeAbandonedLock())
        return false;
    return take() || m_lock->error() != QLockFile::LockFailedError;
}

bool SingleInstance::claimWhenFree(std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (claim())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(ulong(std::min<qint64>(kRetryInterval.count(), remainingMs(deadline))));
    }
}

bool SingleInstance::removeAbandonedLock() const
{
    const QByteArray native = QFile::encodeName(m_lockPath);
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.isOpen())
        return errno == ENOENT; // its holder ended meanwhile
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
        return false;
    // The holder keeps its flock for as long as it lives.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat named {};
    if (::stat(native.constData(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return false;
    using namespace std::chrono;
    const auto modified = seconds(held.st_mtim.tv_sec) + nanoseconds(held.st_mtim.tv_nsec);
    if (abs(system_clock::now().time_since_epoch() - modified) < freshLockAge)
        return false;
    return ::unlink(native.constData()) == 0;
}

bool SingleInstance::holdsLock() const
{
    return m_locked;
}

void SingleInstance::listen()
{
    // Holding the lock, this process owns the socket's name: a socket file
    // left by a copy that died is removed.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        return; // later starts then find no one to hand over to and end
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded)
                return;
            if (!guarded->canReadLine()) {
                // Nothing sane is this long: the connection is dropped.
                if (guarded->bytesAvailable() > maxLineBytes)
                    guarded->abort();
                return;
            }
            const QByteArray line = guarded->readLine(maxLineBytes + 1).trimmed();
            if (line == activateCommand) {
                emit activationRequested();
                if (guarded) {
                    guarded->write(QByteArray(acknowledgement) + '\n');
                    guarded->flush();
                }
            }
            if (guarded)
                guarded->disconnectFromServer();
        });
    }
}

bool SingleInstance::handOver(std::chrono::milliseconds patience) const
{
    const QDeadlineTimer deadline(patience);
    const QByteArray line = QByteArray(activateCommand) + '\n';
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(remainingMs(deadline))) {
            socket.write(line);
            if (!socket.waitForBytesWritten(remainingMs(deadline)))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(remainingMs(deadline)))
                    return false;
            }
            return socket.readLine(maxLineBytes).trimmed() == acknowledgement;
        }
        if (deadline.hasExpired())
            return false;
        // The running copy took the lock a moment ago and does not listen yet.
        QThread::msleep(ulong(std::min<qint64>(kRetryInterval.count(), remainingMs(deadline))));
    }
}

} // namespace velmora
