#include "Platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace velmora {

namespace {

// Between attempts to reach a copy that holds the lock but is not listening yet.
constexpr std::chrono::milliseconds kRetryInterval{100};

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
    // Only a live process keeps the lock: a dead holder's lock is stale at once.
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

bool SingleInstance::claim()
{
    if (m_locked)
        return true;
    if (m_lock->tryLock(0)) {
        m_locked = true;
        listen();
        return true;
    }
    // Held by a running copy; any other failure (no runtime folder, no right
    // to write there) leaves nothing to tell copies apart by, so this one runs.
    return m_lock->error() != QLockFile::LockFailedError;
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
