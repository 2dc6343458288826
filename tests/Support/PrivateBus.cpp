#include "Support/PrivateBus.h"

#include "Support/TestEnv.h"

#include <QDBusConnection>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr int kStartLimitMs = 10000;

QString uniqueName(const char* prefix)
{
    // Qt keeps bus connections by name for the whole process and hands back the existing one for a
    // known name, so each fake needs a name of its own.
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

PrivateBus::PrivateBus(const QString& folder, const char* addressVariable) : m_variable(addressVariable)
{
    m_hadVariable = qEnvironmentVariableIsSet(addressVariable);
    m_saved = qgetenv(addressVariable);
    // A socket path must fit in 108 bytes, which a test's own folder may not:
    // the socket lies directly in the test root under a short unique name.
    Q_UNUSED(folder);
    // This adds 17 characters to the test root, which leaves the root 90 of the 108 bytes once the
    // closing null is counted.
    m_socket = testRoot() + QStringLiteral("/bus-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString& socket = m_socket;
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
    if (!m_daemon.waitForStarted(kStartLimitMs))
        return;
    // Ends with a full line, with the daemon's exit or after a silent wait. Without any output the
    // address stays empty and the variable is left alone.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(kStartLimitMs)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (!m_address.isEmpty())
        qputenv(addressVariable, m_address.toUtf8());
}

PrivateBus::~PrivateBus()
{
    if (m_hadVariable)
        qputenv(m_variable.constData(), m_saved);
    else
        qunsetenv(m_variable.constData());
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(kStartLimitMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(kStartLimitMs);
    }
    QFile::remove(m_socket);
}

FakeLoginManager::FakeLoginManager(const QString& address) : m_connection(uniqueName("fake-login1-"))
{
    m_thread.start();
    moveToThread(&m_thread);
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connection);
    bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLoginManager::~FakeLoginManager()
{
    QDBusConnection::disconnectFromBus(m_connection);
    // The thread must have ended before the loop below, which reads m_readEnds without the mutex
    // while a running Inhibit could be adding to it.
    m_thread.quit();
    m_thread.wait();
    for (int readEnd : std::as_const(m_readEnds)) {
        if (readEnd >= 0)
            ::close(readEnd);
    }
}

QStringList FakeLoginManager::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool FakeLoginManager::closedLocked(qsizetype index) const
{
    int& readEnd = m_readEnds[index];
    if (readEnd < 0)
        return true;
    pollfd entry{readEnd, POLLIN, 0};
    // With a write end still open and nothing written, poll gives 0 at once. When the last one
    // closes it gives 1, and the read below returns 0.
    if (::poll(&entry, 1, 0) != 1)
        return false;
    char byte = 0;
    if (::read(readEnd, &byte, 1) != 0)
        return false;
    ::close(readEnd);
    // The system may reuse the number for another file, so it must not be polled or closed again.
    readEnd = -1;
    return true;
}

bool FakeLoginManager::lastLockClosed() const
{
    std::lock_guard lock(m_mutex);
    return !m_readEnds.isEmpty() && closedLocked(m_readEnds.size() - 1);
}

int FakeLoginManager::heldLocks() const
{
    std::lock_guard lock(m_mutex);
    int held = 0;
    for (qsizetype i = 0; i < m_readEnds.size(); ++i)
        held += closedLocked(i) ? 0 : 1;
    return held;
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                  const QString& mode)
{
    int ends[2] = {-1, -1};
    // Without O_CLOEXEC, a program the test starts meanwhile would inherit the write end and the
    // lock would look held until it exits.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    // The descriptor object keeps a copy of its own.
    QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    std::lock_guard guard(m_mutex);
    m_readEnds.append(ends[0]);
    m_calls.append(QStringList{what, who, why, mode}.join(u'|'));
    return lock;
}

FakeFileManager::FakeFileManager(const QString& address) : m_connection(uniqueName("fake-file-manager-"))
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connection);
    bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

FakeFileManager::~FakeFileManager()
{
    QDBusConnection::disconnectFromBus(m_connection);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    // One entry a call: a call with two URIs adds one list of two.
    m_shown.append(uris);
}

} // namespace velmora::test
