/*
 * Runs a Python HTTP server as a child process and makes the certificate it needs for HTTPS. The
 * two sides talk through files in the folder: start() waits for a first line of output and then
 * reads the port from one file, and logLines() reads the log afresh at each call. base() gives a
 * usable address only after start() has returned true. The destructor stops the child.
 */
#include "Support/HttpPeer.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include <unistd.h>

namespace velmora::test {

namespace {
constexpr int startTimeoutMs = 30000;
constexpr int stopTimeoutMs = 5000;
} // namespace

HttpPeer::HttpPeer(QString folder, Options options) : m_folder(std::move(folder)), m_options(std::move(options)) {}

HttpPeer::~HttpPeer()
{
    stop();
}

bool HttpPeer::start(QString* error)
{
    QDir().mkpath(m_folder);
    const QString portFile = m_folder + QStringLiteral("/peer.port");
    // A file left by an earlier run could otherwise be taken for this peer's port.
    QFile::remove(portFile);
    // The launcher's words come first, and the first word of the whole list becomes the program.
    // With a launcher of "a b", a is run with b, /usr/bin/python3 and the rest as its arguments;
    // with none, python3 itself is the program.
    QStringList arguments = m_options.launcher;
    arguments << QStringLiteral("/usr/bin/python3")
              << qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/Network/http_peer.py")
              << QStringLiteral("--bind") << m_options.bind << QStringLiteral("--port") << QString::number(m_options.port)
              << QStringLiteral("--port-file") << portFile << QStringLiteral("--log") << logPath();
    if (!m_options.certificate.isEmpty())
        arguments << QStringLiteral("--cert") << m_options.certificate << QStringLiteral("--key") << m_options.key;
    if (m_options.rate > 0)
        arguments << QStringLiteral("--rate") << QString::number(m_options.rate);
    const QString program = arguments.takeFirst();
    m_process = std::make_unique<QProcess>();
    // Runs in the child before the program does and makes its pid the group id too, so that stop()
    // can signal the launcher and what it started together.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->start(program, arguments);
    // The peer prints "ready" once the port file is written.
    while (!m_process->canReadLine()) {
        // The limit holds for each wait, not for their sum, and a child that exits early ends the
        // wait as well.
        if (!m_process->waitForReadyRead(startTimeoutMs)) {
            *error = QStringLiteral("the peer did not start: ") + QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
    }
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no port file");
        return false;
    }
    m_port = quint16(file.readAll().trimmed().toUInt());
    return m_port != 0;
}

void HttpPeer::stop()
{
    // Once the child has ended processId() is 0, and kill with 0 would signal the test's own
    // process group.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(m_process->processId()), SIGTERM);
    if (!m_process->waitForFinished(stopTimeoutMs)) {
        ::kill(-pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(stopTimeoutMs);
    }
}

QString HttpPeer::base() const
{
    const QString scheme = m_options.certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    // m_port is the port read back from the peer, as the one in the options may be 0.
    return scheme + QStringLiteral("://") + m_options.bind + u':' + QString::number(m_port);
}

QStringList HttpPeer::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool makeSelfSignedCertificate(const QString& folder, QString* error, const QString& address)
{
    QDir().mkpath(folder);
    QProcess openssl;
    // Merged, so that what openssl writes to stderr reaches `error` through readAll().
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:") + address,
                   QStringLiteral("-keyout"), folder + QStringLiteral("/peer.key"),
                   QStringLiteral("-out"), folder + QStringLiteral("/peer.pem")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QString::fromUtf8(openssl.readAll());
        return false;
    }
    return true;
}

} // namespace velmora::test
