/*
 * Carries bytes between the mail client and its server over a blocking Qt socket. The constructor
 * chooses plain TCP or TLS, open() must succeed before anything is sent or received, and both
 * kinds of read draw on one buffer that fill() extends when it runs short. Consuming data only
 * moves m_start; compact() drops the used front later. Sending and receiving wait in short slices,
 * so that a stop request is noticed, against a deadline measured from the start of the operation.
 * A time-out is remembered as well as aborting the socket.
 */
#include "Mail/IMAPTransport.h"

#include "Mail/MailError.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace velmora {

namespace {

// Milliseconds since the first call. The static timer is started once and shared by all
// transports, so a reading has meaning only as a difference from another one.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The socket's failure as the user is told it; the system's own (English)
// message goes to the log.
MailError socketFailure(const QAbstractSocket& socket, const QString& host)
{
    logSystemFailure(QStringLiteral("IMAP connection to %1:").arg(host), socket.errorString());
    const FailureReason reason = reasonOf(socket);
    // Most often the STARTTLS port 143 typed where the TLS port belongs.
    if (reason == FailureReason::notTLS)
        return MailError::connectionFailed(L("this port does not speak TLS directly; IMAP over TLS usually uses port 993"));
    return MailError::connectionFailed(reasonText(reason));
}

} // namespace

IMAPTransport::IMAPTransport(const QString& host, quint16 port, std::chrono::milliseconds timeout,
                             std::stop_token stop)
    : m_host(host), m_port(port), m_timeout(timeout), m_stop(std::move(stop))
{
    if (host.isEmpty() || port == 0)
        throw MailError::invalidServer(host + u':' + QString::number(port));
    // m_tls and the socket's real type are set together here and stay fixed; the casts to
    // QSslSocket in open() and send() rely on that match.
    m_tls = !isLoopbackName(host);
    if (m_tls)
        m_socket = std::make_unique<QSslSocket>();
    else
        m_socket = std::make_unique<QTcpSocket>();
}

IMAPTransport::~IMAPTransport() { close(); }

bool IMAPTransport::isLoopbackName(const QString& host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower == QLatin1String("127.0.0.1") || lower == QLatin1String("::1");
}

void IMAPTransport::close() noexcept
{
    // abort() drops unsent data and does not wait for the peer, so the destructor is not held up
    // by a slow server.
    if (m_socket)
        m_socket->abort();
}

void IMAPTransport::checkStop()
{
    if (m_stop.stop_requested())
        throw ToolError::cancelled();
}

std::chrono::milliseconds IMAPTransport::remaining(qint64 startedMs) const
{
    // Clamped at 0, which the callers take as a time-out. With a limit of 30000 ms and 30250 ms
    // gone the difference is -250, and a negative wait must not reach Qt, where -1 means no limit.
    const qint64 left = m_timeout.count() - (nowMs() - startedMs);
    return std::chrono::milliseconds(std::max<qint64>(0, left));
}

void IMAPTransport::open()
{
    const qint64 started = nowMs();
    if (m_tls)
        static_cast<QSslSocket*>(m_socket.get())->connectToHostEncrypted(m_host, m_port);
    else if (m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        // The plain connection carries the password in the clear: "localhost"
        // goes to the loopback address itself, never where a name lookup
        // (a system without a hosts entry asks DNS) would point it.
        m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    else
        m_socket->connectToHost(m_host, m_port); // a loopback address written out
    for (;;) {
        if (m_stop.stop_requested()) {
            m_socket->abort();
            throw ToolError::cancelled();
        }
        const auto left = remaining(started);
        if (left.count() == 0) {
            m_socket->abort();
            m_timedOut = true;
            throw MailError::timeout();
        }
        const int slice = int(std::min(left, waitSlice).count());
        const bool ready = m_tls ? static_cast<QSslSocket*>(m_socket.get())->waitForEncrypted(slice)
                                 : m_socket->waitForConnected(slice);
        if (ready)
            return;
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            throw socketFailure(*m_socket, m_host);
    }
}

void IMAPTransport::send(const QByteArray& bytes)
{
    checkStop();
    // Checked before the socket state: the abort after a time-out leaves the socket unconnected,
    // and the caller would otherwise be told that the server had closed the connection.
    if (m_timedOut)
        throw MailError::timeout();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw MailError::connectionFailed(L("the server closed the connection"));
    if (m_socket->write(bytes) != bytes.size())
        throw socketFailure(*m_socket, m_host);
    const qint64 started = nowMs();
    // Under TLS, bytes leave the plain buffer when they are encrypted, not when they are sent, so
    // both buffers must run empty before the write is done.
    auto pending = [this] {
        qint64 n = m_socket->bytesToWrite();
        if (m_tls)
            n += static_cast<QSslSocket*>(m_socket.get())->encryptedBytesToWrite();
        return n;
    };
    while (pending() > 0) {
        checkStop();
        const auto left = remaining(started);
        if (left.count() == 0) {
            m_socket->abort();
            m_timedOut = true;
            throw MailError::timeout();
        }
        // False may mean only that the slice ran out; the connection state tells that apart from a
        // failure.
        if (!m_socket->waitForBytesWritten(int(std::min(left, waitSlice).count()))
            && m_socket->state() != QAbstractSocket::ConnectedState)
            throw socketFailure(*m_socket, m_host);
    }
}

void IMAPTransport::fill()
{
    if (m_timedOut)
        throw MailError::timeout();
    // The deadline is per call: a long line or literal that keeps arriving gets the full time
    // again for each receive.
    const qint64 started = nowMs();
    for (;;) {
        // Data is looked for before the state, so that bytes which arrived before the server
        // closed the connection are still delivered.
        const qint64 available = m_socket->bytesAvailable();
        if (available > 0) {
            // With 300000 bytes waiting, 262144 are taken now and 37856 stay in the socket for the
            // next call.
            const qint64 take = std::min(available, maxReceiveBytes);
            const qsizetype old = m_buffer.size();
            m_buffer.resize(old + take);
            const qint64 got = m_socket->read(m_buffer.data() + old, take);
            // Cuts the buffer back to what read() delivered. On an error (-1) it regains its old
            // length, and the state check below decides what happens.
            m_buffer.resize(old + std::max<qint64>(0, got));
            if (got > 0)
                return;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            const auto error = m_socket->error();
            // An expired wait can leave SocketTimeoutError behind, so here it does not tell why
            // the connection ended.
            if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError
                || error == QAbstractSocket::SocketTimeoutError)
                throw MailError::connectionFailed(L("the server closed the connection"));
            throw socketFailure(*m_socket, m_host);
        }
        checkStop();
        const auto left = remaining(started);
        if (left.count() == 0) {
            m_socket->abort();
            m_timedOut = true;
            throw MailError::timeout();
        }
        m_socket->waitForReadyRead(int(std::min(left, waitSlice).count()));
    }
}

void IMAPTransport::compact()
{
    // Moving the rest to the front costs a copy, so it waits until the used part is both large and
    // more than half of the buffer: 300000 used bytes of 500000 are removed, 300000 of 700000 are
    // not yet. The bytes copied are then always fewer than those dropped.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > maxReceiveBytes && m_start * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
}

QByteArray IMAPTransport::readLine()
{
    std::optional<QByteArray> line = readLineWithin(maxLineBytes);
    if (!line)
        throw MailError::protocolError(QStringLiteral("response line longer than 16 MiB"));
    return std::move(*line);
}

std::optional<QByteArray> IMAPTransport::readLineWithin(qsizetype limit)
{
    limit = std::clamp<qsizetype>(limit, 0, maxLineBytes);
    for (;;) {
        // Resumes one byte before the end of the searched range, because a CR LF may be split
        // between two receives: after "* OK\r" m_scanned is 5, and the search goes on at the CR,
        // index 4. Earlier bytes are not searched again, which keeps long lines cheap.
        const qsizetype from = m_start + std::max<qsizetype>(0, m_scanned - 1);
        const qsizetype at = m_buffer.indexOf("\r\n", from);
        if (at >= 0) {
            // Nothing is consumed on this path; the line stays in the buffer.
            if (at - m_start > limit)
                return std::nullopt;
            QByteArray line(m_buffer.constData() + m_start, at - m_start);
            m_start = at + 2;
            m_scanned = 0;
            compact();
            return line;
        }
        m_scanned = m_buffer.size() - m_start;
        // The last byte may be the CR of a line that is just long enough.
        if (m_scanned > limit + 1)
            return std::nullopt;
        // Adds at least one byte or throws, so the loop cannot spin without progress.
        fill();
    }
}

QByteArray IMAPTransport::readBytes(qsizetype count)
{
    // The buffer may already hold more than `count` bytes; the surplus stays for the next read.
    // m_scanned is relative to m_start and so has to restart when that moves.
    while (m_buffer.size() - m_start < count)
        fill();
    QByteArray bytes(m_buffer.constData() + m_start, count);
    m_start += count;
    m_scanned = 0;
    compact();
    return bytes;
}

} // namespace velmora
