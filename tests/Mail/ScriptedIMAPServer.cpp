/*
 * Plays the server half of an IMAP conversation over a real socket. The constructor starts a
 * thread that listens, accepts one connection, hands a ScriptedPeer to the script and then drains
 * the client's remaining lines. Lines read by the peer go into a list shared with the server under
 * a mutex, and received() returns that list after joining the thread.
 */
#include "ScriptedIMAPServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>

namespace velmora::test {

namespace {
constexpr int kWaitMs = 10000;
}

ScriptedPeer::ScriptedPeer(QTcpSocket& socket, QList<QByteArray>& received, std::mutex& mutex)
    : m_socket(socket), m_received(received), m_mutex(mutex)
{
}

void ScriptedPeer::send(const QByteArray& bytes)
{
    if (m_closed)
        return;
    m_socket.write(bytes);
    while (m_socket.bytesToWrite() > 0 && m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.waitForBytesWritten(kWaitMs);
}

QByteArray ScriptedPeer::readLine()
{
    while (!m_closed) {
        if (m_socket.canReadLine()) {
            QByteArray line = m_socket.readLine();
            if (line.endsWith("\r\n"))
                line.chop(2);
            std::lock_guard lock(m_mutex);
            m_received.append(line);
            return line;
        }
        // Ten seconds of silence count as closed, just like a disconnect. A complete line still in
        // the buffer keeps the peer open so that it is returned first; an unfinished line is
        // dropped.
        if (m_socket.state() != QAbstractSocket::ConnectedState || !m_socket.waitForReadyRead(kWaitMs))
            m_closed = m_socket.bytesAvailable() == 0 || !m_socket.canReadLine();
    }
    return {};
}

void ScriptedPeer::drain()
{
    while (!m_closed) {
        const QByteArray line = readLine();
        // For "A7 LOGOUT" the space is at 2, the rest is "LOGOUT" and the tag "A7" starts the OK
        // reply.
        const qsizetype space = line.indexOf(' ');
        if (space > 0 && line.mid(space + 1) == "LOGOUT")
            send("* BYE logging out\r\n" + line.left(space) + " OK done\r\n");
    }
}

void ScriptedPeer::close()
{
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(kWaitMs);
    m_closed = true;
}

void ScriptedPeer::signIn()
{
    // The replies carry fixed tags, so this works only as the first exchange, with a client that
    // numbers its commands from A0001.
    send("* OK ready\r\n");
    readLine();
    send("* CAPABILITY IMAP4rev1\r\nA0001 OK done\r\n");
    readLine();
    send("A0002 OK logged in\r\n");
    readLine();
    send("* CAPABILITY IMAP4rev1 UIDPLUS MOVE\r\nA0003 OK done\r\n");
}

ScriptedIMAPServer::ScriptedIMAPServer(Script script, const char* address) : m_script(std::move(script))
{
    std::promise<quint16> listening;
    // The constructor blocks on this future until the thread has tried to listen, so port() is
    // valid on return; 0 means that listening failed.
    auto port = listening.get_future();
    m_thread = std::thread([this, &listening, address] {
        // Created inside the thread because Qt sockets must be used from the thread they belong
        // to.
        QTcpServer server;
        if (!server.listen(QHostAddress(QString::fromLatin1(address)), 0)) {
            listening.set_value(0);
            return;
        }
        listening.set_value(server.serverPort());
        if (!server.waitForNewConnection(kWaitMs))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        ScriptedPeer peer(*socket, m_received, m_mutex);
        m_script(peer);
        peer.drain();
    });
    m_port = port.get();
}

ScriptedIMAPServer::~ScriptedIMAPServer()
{
    if (m_thread.joinable())
        m_thread.join();
}

QList<QByteArray> ScriptedIMAPServer::received()
{
    // Joining first makes the list complete; the client should have disconnected by now, or this
    // waits for the peer's timeout.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_received;
}

} // namespace velmora::test
