/*
 * Prepares and runs a private Dovecot and fills its mailboxes. start() lays out the folders, makes
 * the certificates, then tries fresh pairs of ports, writing the configuration and launching the
 * server each time until one greets. The uid and gid chosen in the constructor go into the
 * configuration and onto the seeded files, so the server and seedMaildir() agree on who owns the
 * mail. doveadm() reads the configuration file that start() writes, while seedMaildir() works on
 * the disk alone.
 */
#include "Support/DovecotServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr int kCommandTimeoutMs = 30000;
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopGraceMs = 5000;
constexpr int kPortAttempts = 5;
// Leaves 48 of a socket path's 108 bytes for the slash, the socket's name and the closing null.
constexpr qsizetype kMaxRunDirLength = 60;

// Runs a program to its end and returns true only for a normal exit with code 0. Starting and
// finishing each have their own 30 second limit, and `error` may be null.
bool run(const QString& program, const QStringList& arguments, const QString& workingDir, QString* error,
         const QByteArray& input = {}, QByteArray* output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForStarted(kCommandTimeoutMs)) {
        if (error)
            *error = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Ends the program's standard input once the pending bytes are written. A program that reads
    // to the end of its input would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (error)
            *error = program + QStringLiteral(" did not finish");
        return false;
    }
    // Filled before the exit check, so the caller gets the standard output of a failed run too.
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + u' ' + arguments.join(u' ') + QStringLiteral(": ")
                + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

// Returns 0 when it cannot listen, which start() takes as a reason to try again. The port is
// released on return, so it is only likely to be free afterwards.
quint16 freePort(const char* address)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(QString::fromLatin1(address)), 0))
        return 0;
    return server.serverPort();
}

QString userName(uid_t uid)
{
    // The entry lies in static storage that a later lookup may overwrite, so the name is copied
    // out at once. A uid without an account, as can happen in a container, gives its number as
    // text.
    const passwd* entry = getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group* entry = getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

} // namespace

DovecotServer::DovecotServer(QString folder, Options options) : m_folder(std::move(folder)), m_options(std::move(options))
{
    // Only root can hand files to another user, so only then is mail kept under the "mail"
    // account, with 8 for both ids if there is no such account. Otherwise the current user's own
    // ids are used, and no chown is needed.
    if (geteuid() == 0) {
        const passwd* mail = getpwnam("mail");
        m_uid = mail ? mail->pw_uid : 8;
        m_gid = mail ? mail->pw_gid : 8;
    } else {
        m_uid = getuid();
        m_gid = getgid();
    }
}

DovecotServer::~DovecotServer()
{
    // The server goes first because its sockets are in the run folder. Only a run folder made
    // outside m_folder is removed here; m_folder and its contents stay.
    stop();
    if (m_ownRunDir)
        QDir(m_runDir).removeRecursively();
}

QString DovecotServer::maildir(const QString& user) const
{
    return m_folder + QStringLiteral("/home/") + user + QStringLiteral("/Maildir");
}

bool DovecotServer::makeCertificates(QString* error)
{
    // The file names below are relative: run() makes m_folder the working directory, so the keys
    // and certificates land there. The CA has to come first, as its key signs the leaf in the two
    // cases that use it.
    const QString openssl = QStringLiteral("openssl");
    const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    if (!run(openssl,
             QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3650"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Quenfold Test CA")},
             m_folder, error))
        return false;
    // This leaf signs itself, so a client that trusts only ca.pem finds no chain to it, although
    // the address in it is right.
    if (m_options.leaf == Leaf::selfSigned) {
        return run(openssl,
                   QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("leaf.key"), QStringLiteral("-out"),
                                     QStringLiteral("leaf.pem"), QStringLiteral("-days"), QStringLiteral("3650"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.2"),
                                     QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.2")},
                   m_folder, error);
    }
    const bool good = m_options.leaf == Leaf::good;
    QFile extensions(m_folder + QStringLiteral("/leaf.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write(good ? "subjectAltName=IP:127.0.0.2,DNS:localhost\n" : "subjectAltName=IP:127.0.0.3\n");
    extensions.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    if (!run(openssl,
             QStringList{QStringLiteral("req")} + newKey
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("leaf.key"), QStringLiteral("-out"),
                               QStringLiteral("leaf.csr"), QStringLiteral("-subj"),
                               good ? QStringLiteral("/CN=127.0.0.2") : QStringLiteral("/CN=127.0.0.3")},
             m_folder, error))
        return false;
    // The request carries no extensions, so leaf.ext supplies them at signing time; without it the
    // leaf would have no subjectAltName.
    return run(openssl,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("leaf.csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("leaf.pem"),
                QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-extfile"), QStringLiteral("leaf.ext")},
               m_folder, error);
}

bool DovecotServer::writeConfig(QString* error)
{
    QString templatePath = m_options.templatePath;
    if (templatePath.isEmpty())
        templatePath = qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/fixtures/dovecot/dovecot.conf.in");
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + templatePath;
        return false;
    }
    QString text = QString::fromUtf8(in.readAll());
    const bool root = geteuid() == 0;
    // Each replacement runs over the whole text, including values already put in, so a value must
    // not contain a placeholder that is handled further down.
    text.replace(QStringLiteral("@RUN@"), m_runDir);
    text.replace(QStringLiteral("@FOLDER@"), m_folder);
    text.replace(QStringLiteral("@PLAIN_PORT@"), QString::number(m_plainPort));
    text.replace(QStringLiteral("@TLS_PORT@"), QString::number(m_tlsPort));
    text.replace(QStringLiteral("@PASSWORD@"), m_options.password);
    text.replace(QStringLiteral("@CAPABILITY@"), m_options.capability);
    text.replace(QStringLiteral("@UID@"), root ? QStringLiteral("mail") : QString::number(m_uid));
    text.replace(QStringLiteral("@GID@"), root ? QStringLiteral("mail") : QString::number(m_gid));
    // Keeps the lower bound at or below the uid in use: uid 1000 gives 8, uid 5 gives 5.
    text.replace(QStringLiteral("@FIRST_VALID_UID@"), QString::number(std::min<uint>(m_uid, 8)));
    text.replace(QStringLiteral("@USER@"), userName(getuid()));
    text.replace(QStringLiteral("@GROUP@"), groupName(getgid()));
    // The unprivileged-only lines are kept or commented out.
    text.replace(QStringLiteral("@UNPRIVILEGED@"), root ? QStringLiteral("#") : QString());
    // Truncated because each attempt in start() writes the file again with new ports.
    QFile out(configPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write ") + configPath();
        return false;
    }
    out.write(text.toUtf8());
    return true;
}

// Connects again and again until a line with the capabilities arrives, the process ends or 20
// seconds pass. A successful return leaves no connection open, as the socket is local to the loop.
bool DovecotServer::waitForGreeting(QString* error)
{
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A configuration error ends the process quickly, so its standard error is reported now
        // rather than after the whole timeout.
        if (m_process->state() == QProcess::NotRunning) {
            if (error)
                *error = QStringLiteral("dovecot ended: ") + QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QString::fromLatin1(plainAddress)), m_plainPort);
        if (!socket.waitForConnected(200)) {
            // Not listening yet: wait a moment for the process instead.
            m_process->waitForFinished(20);
            continue;
        }
        // The login process may first say it waits for authentication; the
        // real greeting announces the capabilities.
        QByteArray greeting;
        // Each line replaces the one before, so only the latest is tested. If the server closes
        // the connection first, the loop ends and the outer one opens a new connection.
        while (!deadline.hasExpired() && !greeting.contains("[CAPABILITY") && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.canReadLine())
                greeting = socket.readLine();
            else
                socket.waitForReadyRead(200);
        }
        if (greeting.contains("[CAPABILITY"))
            return true;
    }
    if (error)
        *error = QStringLiteral("dovecot did not greet in time");
    return false;
}

bool DovecotServer::start(QString* error)
{
    QDir().mkpath(m_folder);
    // Dovecot's sockets live in its run folder, and a socket path must fit
    // in 108 bytes: a deep test folder gets a short one beside the test root.
    m_runDir = m_folder + QStringLiteral("/run");
    // For example, with a test root of /tmp/t the folder becomes /tmp/t/dv- and eight random hex
    // digits, which keeps parallel tests apart. The flag tells the destructor to remove it, since
    // it is not inside m_folder.
    if (m_runDir.size() > kMaxRunDirLength) {
        QString root = qEnvironmentVariable("QUENFOLD_TEST_ROOT");
        if (root.isEmpty())
            root = QFileInfo(m_folder).path();
        m_runDir = root + QStringLiteral("/dv-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        m_ownRunDir = true;
    }
    QDir().mkpath(m_runDir);
    QDir().mkpath(m_folder + QStringLiteral("/home"));
    // Root has just created this folder, so without the change of owner the mail user could not
    // create mailboxes in it.
    if (geteuid() == 0 && chown(QFile::encodeName(m_folder + QStringLiteral("/home")).constData(), m_uid, m_gid) != 0) {
        if (error)
            *error = QStringLiteral("cannot hand the mail folder to the mail user");
        return false;
    }
    if (!makeCertificates(error))
        return false;
    // The certificates are made once, before the loop, because they name addresses and not ports.
    // Only the configuration and the process are renewed on each attempt.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        m_plainPort = freePort(plainAddress);
        m_tlsPort = freePort(tlsAddress);
        if (m_plainPort == 0 || m_tlsPort == 0 || !writeConfig(error))
            continue;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        // -F keeps Dovecot in the foreground, so m_process is the server itself: its state shows
        // whether the server runs, and stop() can end it.
        m_process->start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"), configPath()});
        // A program that cannot be started will not start on other ports either, so this returns
        // without another attempt.
        if (!m_process->waitForStarted(kCommandTimeoutMs)) {
            if (error)
                *error = QStringLiteral("dovecot: ") + m_process->errorString();
            m_process.reset();
            return false;
        }
        // A failed attempt leaves its text in `error` even if a later one succeeds, so callers
        // must go by the returned value.
        if (waitForGreeting(error))
            return true;
        // Most likely another process took a port meanwhile: try new ones.
        stop();
    }
    return false;
}

void DovecotServer::stop()
{
    // There is nothing to do before the first start or after an earlier stop, so start(), the
    // destructor and callers can each call this without checking.
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(kStopGraceMs)) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    // Dropping the process object also returns the server to its state before start(), where a
    // further stop() has no effect.
    m_process.reset();
}

std::optional<QByteArray> DovecotServer::doveadm(const QStringList& arguments, const QByteArray& input,
                                                 QString* error) const
{
    QByteArray output;
    // -c comes before the subcommand as a global option, so doveadm works on this private server
    // and not on the system's configuration.
    if (!run(QStringLiteral("doveadm"), QStringList{QStringLiteral("-c"), configPath()} + arguments, m_folder, error,
             input, &output))
        return std::nullopt;
    return output;
}

bool DovecotServer::save(const QString& user, const QString& mailbox, const QByteArray& message) const
{
    return doveadm({QStringLiteral("save"), QStringLiteral("-u"), user, QStringLiteral("-m"), mailbox}, message)
        .has_value();
}

bool DovecotServer::seedMaildir(const QString& user, const QString& mailbox, const QList<SeedMessage>& messages,
                                QString* error) const
{
    QString folder = maildir(user);
    // INBOX is the Maildir itself; other mailboxes are folders inside it with a leading dot and
    // dots between levels, so "Lists/Qt" becomes ".Lists.Qt".
    if (mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) != 0)
        folder += QStringLiteral("/.") + QString(mailbox).replace(u'/', u'.');
    QStringList created;
    // The empty entry stands for the mailbox folder itself, so that it too is recorded in
    // `created` for the change of owner below.
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
        const QString path = folder + QString::fromLatin1(sub);
        if (!QDir().mkpath(path)) {
            if (error)
                *error = QStringLiteral("cannot make ") + path;
            return false;
        }
        created.append(path);
    }
    // Climbs from the Maildir to the user's home and stops at "home", which does not match the
    // prefix with its final slash. mkpath() may have made these parents as root, so they need the
    // mail user as owner too.
    for (QString path = maildir(user); path.startsWith(m_folder + QStringLiteral("/home/")); path = QFileInfo(path).path())
        created.append(path);
    // The empty maildirfolder file is the Maildir++ mark of a subfolder, so INBOX does not get
    // one.
    if (folder != maildir(user)) {
        QFile marker(folder + QStringLiteral("/maildirfolder"));
        marker.open(QIODevice::WriteOnly);
        created.append(marker.fileName());
    }
    // One stamp serves the whole batch, so the index alone decides the order. With stamp
    // 1700000000, index 3, pid 42, five bytes and the flag S, the name is
    // "1700000000.M00000003P42.quenfold,S=5:2,S".
    const qint64 stamp = QDateTime::currentSecsSinceEpoch();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Zero-padded, so that the names sort in seeding order.
        const QString name = QStringLiteral("%1.M%2P%3.quenfold,S=%4:2,%5")
                                 .arg(stamp)
                                 .arg(i, 8, 10, QLatin1Char('0'))
                                 .arg(getpid())
                                 .arg(messages[i].bytes.size())
                                 .arg(messages[i].flags);
        QFile file(folder + QStringLiteral("/cur/") + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(messages[i].bytes) != messages[i].bytes.size()) {
            if (error)
                *error = QStringLiteral("cannot write ") + file.fileName();
            return false;
        }
        file.close();
        if (geteuid() == 0 && chown(QFile::encodeName(file.fileName()).constData(), m_uid, m_gid) != 0)
            return false;
    }
    // Covers the folders and the marker, as the message files were handed over one by one above.
    // When not root, everything already belongs to the user the mail is stored under.
    if (geteuid() == 0) {
        for (const QString& path : created) {
            if (chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0)
                return false;
        }
    }
    return true;
}

bool DovecotServer::createMailbox(const QString& user, const QStringList& names) const
{
    // The names go at the end of one command, so a single doveadm run creates all the mailboxes.
    return doveadm(QStringList{QStringLiteral("mailbox"), QStringLiteral("create"), QStringLiteral("-u"), user} + names)
        .has_value();
}

} // namespace velmora::test
