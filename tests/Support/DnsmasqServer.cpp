/*
 * Runs a private dnsmasq process that answers DNS queries from a small zone. start() writes the
 * zone lines to a hosts file in the folder, settles the port, launches the program in its own
 * process group and then asks it for a name until an answer comes, so a true result means that
 * queries already work. stop() signals that whole group, and the destructor goes through it too.
 */
#include "Support/DnsmasqServer.h"

#include "Network/DNSProbe.h"
#include "Support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QUdpSocket>

#include <csignal>

#include <unistd.h>

namespace velmora::test {

namespace {
constexpr int startTimeoutMs = 20000;
constexpr double probeTimeoutSeconds = 0.2;
constexpr int stopTimeoutMs = 5000;
} // namespace

// Binding to port 0 lets the kernel choose. The socket closes on return, so another process can
// take the port before the caller uses it.
quint16 freeUdpPort(const QString& address)
{
    QUdpSocket socket;
    socket.bind(QHostAddress(address), 0);
    return socket.localPort();
}

DnsmasqServer::DnsmasqServer(QString folder, Options options) : m_folder(std::move(folder)), m_options(std::move(options)) {}

DnsmasqServer::~DnsmasqServer()
{
    stop();
}

bool DnsmasqServer::start(QString* error)
{
    QDir().mkpath(m_folder);
    const QString zonePath = m_folder + QStringLiteral("/zone.hosts");
    QFile zone(zonePath);
    if (!zone.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write ") + zonePath;
        return false;
    }
    zone.write((m_options.zone.join(u'\n') + u'\n').toUtf8());
    zone.close();
    // As root, dnsmasq reads the zone after dropping to user nobody.
    zone.setPermissions(zone.permissions() | QFileDevice::ReadOther);
    openForOthers(m_folder);
    m_port = m_options.port ? m_options.port : freeUdpPort(m_options.address);

    QStringList arguments = m_options.launcher;
    arguments << QStringLiteral("/usr/sbin/dnsmasq") << QStringLiteral("--keep-in-foreground")
              << QStringLiteral("--no-resolv") << QStringLiteral("--no-hosts") << QStringLiteral("--bind-interfaces")
              << QStringLiteral("--listen-address=") + m_options.address
              << QStringLiteral("--port=") + QString::number(m_port) << QStringLiteral("--pid-file=")
              << QStringLiteral("--local=/test/") << QStringLiteral("--addn-hosts=") + zonePath
              << QStringLiteral("--log-facility=") + logPath() << QStringLiteral("--log-queries");
    // With a launcher, its first word becomes the program and the dnsmasq path is only one of its
    // arguments; without one, the path itself is taken here.
    const QString program = arguments.takeFirst();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before exec: the child leads a group whose id is its own pid, which lets
    // stop() reach the launcher and dnsmasq together through the negated pid.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted()) {
        *error = QStringLiteral("dnsmasq did not start: ") + m_process->errorString();
        return false;
    }

    QString probe = m_options.probeName;
    if (probe.isEmpty() && !m_options.zone.isEmpty())
        probe = m_options.zone.first().simplified().section(u' ', 1, 1);
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        // Checked before each query, so a dnsmasq that exits early is reported with its output at
        // once, not after the full 20 seconds.
        if (m_process->state() == QProcess::NotRunning) {
            *error = QStringLiteral("dnsmasq ended: ") + QString::fromUtf8(m_process->readAll());
            return false;
        }
        // Up once it answers a name of its zone.
        if (DNSProbe::ask(m_options.address, probe, probeTimeoutSeconds, m_port))
            return true;
    }
    QFile log(logPath());
    log.open(QIODevice::ReadOnly);
    *error = QStringLiteral("dnsmasq did not answer in time: ") + QString::fromUtf8(m_process->readAll() + log.readAll());
    return false;
}

void DnsmasqServer::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(m_process->processId()), SIGTERM);
    if (!m_process->waitForFinished(stopTimeoutMs)) {
        ::kill(-pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(stopTimeoutMs);
    }
}

} // namespace velmora::test
