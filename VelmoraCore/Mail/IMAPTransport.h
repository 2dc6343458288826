#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

class QTcpSocket;

namespace velmora {

// The byte pipe under the IMAP client: one TCP connection to the mail
// server, TLS with the system's certificate and host-name checks for every
// host except the loopback names, and a receive buffer from which lines and
// literals are taken. It knows nothing of IMAP.
//
// Blocking and thread-affine: the thread that creates the transport is the
// only one that may call it (Qt sockets belong to their thread). Every wait
// (opening, sending, each receive) is bounded by `timeout`; a time-out
// aborts the connection, so every later read fails too. `stop` is checked
// at least every `waitSlice`; a requested stop throws ToolError::cancelled.
// The socket is closed when the transport is destroyed.
class IMAPTransport {
public:
    static constexpr qint64 maxReceiveBytes = 262144;
    // A longer line without CR LF is refused; a UID SEARCH of two million
    // UIDs still fits.
    static constexpr qsizetype maxLineBytes = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds waitSlice{100};

    // Throws MailError::invalidServer ("host:port") for an empty host or port 0.
    IMAPTransport(const QString& host, quint16 port, std::chrono::milliseconds timeout, std::stop_token stop = {});
    ~IMAPTransport();
    IMAPTransport(const IMAPTransport&) = delete;
    IMAPTransport& operator=(const IMAPTransport&) = delete;

    // "localhost", "127.0.0.1" or "::1", in any letter case: plain TCP.
    static bool isLoopbackName(const QString& host);
    bool usesTls() const { return m_tls; }

    // Connects (and finishes the TLS handshake). Throws MailError::timeout,
    // MailError::connectionFailed (with the network layer's message, also
    // for a refused certificate) or ToolError::cancelled.
    void open();
    // Writes all of `bytes`. Throws MailError::connectionFailed,
    // MailError::timeout or ToolError::cancelled.
    void send(const QByteArray& bytes);
    // One line without its CR LF (a bare CR or LF is an ordinary byte).
    // Throws the receive errors, and MailError::protocolError for a line
    // longer than maxLineBytes.
    QByteArray readLine();
    // The same for a line of at most `limit` bytes (capped at maxLineBytes):
    // nothing as soon as more than that has come in without its CR LF, so a
    // caller's limit holds while the line is read, not once it is whole. The
    // rest of that line is still on its way then: close the connection.
    std::optional<QByteArray> readLineWithin(qsizetype limit);
    // Exactly `count` bytes (count >= 0). Throws the receive errors.
    QByteArray readBytes(qsizetype count);
    // Aborts the connection; later calls fail. Never throws.
    void close() noexcept;

private:
    void fill();
    void compact();
    void checkStop();
    std::chrono::milliseconds remaining(qint64 startedMs) const;

    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_timeout;
    std::stop_token m_stop;
    bool m_tls = false;
    bool m_timedOut = false;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    qsizetype m_start = 0;   // first unread byte of m_buffer
    qsizetype m_scanned = 0; // bytes from m_start already searched for CR LF
};

} // namespace velmora
