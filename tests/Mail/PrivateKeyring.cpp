/*
 * Runs a private dbus-daemon and then a gnome-keyring-daemon as child processes, and reports
 * success once the secrets name is registered on that bus. start() must go in this order: runtime
 * folder, bus, exported address, keyring, because the keyring finds its folder and its bus through
 * the environment it inherits. When start() fails, whatever it has launched keeps running until
 * stop() or the destructor ends it. stop() takes things down in reverse and removes the runtime
 * folder.
 */
#include "PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QUuid>

#include "Support/TestEnv.h"

namespace velmora::test {

namespace {
constexpr int kStartTimeoutMs = 20000;
constexpr auto kSecretsName = "org.freedesktop.secrets";

void stopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        // terminate() gives the daemon 5 s to exit by itself; only then is it killed, and the
        // second wait collects it before the QProcess is destroyed.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    process.reset();
}
} // namespace

PrivateKeyring::PrivateKeyring(QString folder) : m_folder(std::move(folder)) {}

PrivateKeyring::~PrivateKeyring() { stop(); }

bool PrivateKeyring::start(bool unlocked, QString* error)
{
    QDir().mkpath(m_folder);
    // Socket paths must fit in 108 bytes: the bus and the keyring's control
    // socket live in a short folder beside the test root.
    m_runDir = testRoot() + QStringLiteral("/kr-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString runtime = m_runDir;
    QDir().mkpath(runtime);
    // Owner-only access (0700) is what the XDG convention demands of a runtime folder.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

    const QString address = QStringLiteral("unix:path=") + m_runDir + QStringLiteral("/bus");
    m_bus = std::make_unique<QProcess>();
    m_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
    // One 20 s budget covers both daemons: if the bus takes 3 s to print its address, the keyring
    // has at most 17 s left to register.
    QDeadlineTimer deadline(kStartTimeoutMs);
    // The daemon prints its address once it listens.
    while (!m_bus->canReadLine() && m_bus->state() != QProcess::NotRunning && !deadline.hasExpired())
        m_bus->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    if (!m_bus->canReadLine()) {
        if (error)
            *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    const QByteArray busAddress = m_bus->readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);

    m_keyring = std::make_unique<QProcess>();
    QStringList arguments = {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (unlocked)
        arguments.prepend(QStringLiteral("--unlock"));
    m_keyring->start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!m_keyring->waitForStarted()) {
        if (error)
            *error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    if (unlocked)
        m_keyring->write("test-keyring-password");
    // With --unlock the daemon reads the password from standard input up to its end, so the
    // channel has to be closed after the write. No newline is sent, as it would count as part of
    // the password.
    m_keyring->closeWriteChannel();

    const QString connectionName = QStringLiteral("quenfold-test-keyring-probe");
    bool ready = false;
    {
        // The inner scope destroys this QDBusConnection before disconnectFromBus() runs; Qt wants
        // no live copy at that point. The named connection also keeps the probe apart from the
        // shared session connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(busAddress), connectionName);
        // A daemon that exits early ends the loop at once instead of using up the deadline.
        while (!deadline.hasExpired() && m_keyring->state() == QProcess::Running) {
            if (bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(kSecretsName))) {
                ready = true;
                break;
            }
            // Not registered yet: give the daemon a moment.
            m_keyring->waitForFinished(10);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (!ready && error)
        *error = QStringLiteral("the keyring did not appear on the bus: ") + QString::fromUtf8(m_keyring->readAllStandardError());
    return ready;
}

void PrivateKeyring::stop()
{
    // The keyring is a client of the bus, so it goes first. A second call finds null pointers and
    // does nothing to the processes.
    stopProcess(m_keyring);
    stopProcess(m_bus);
    if (!m_runDir.isEmpty())
        QDir(m_runDir).removeRecursively();
}

} // namespace velmora::test
