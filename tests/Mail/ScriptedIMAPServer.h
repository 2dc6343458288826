#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QTcpSocket;

namespace velmora::test {

// The server side of one scripted conversation, driven from the server's
// own thread.
class ScriptedPeer {
public:
    explicit ScriptedPeer(QTcpSocket& socket, QList<QByteArray>& received, std::mutex& mutex);

    // Writes `bytes` as they are and waits until they are sent.
    void send(const QByteArray& bytes);
    // The next line from the client without CR LF; empty once the client
    // has closed the connection (then closed() is true).
    QByteArray readLine();
    // Reads lines until the client closes the connection, answering a
    // LOGOUT as a server would.
    void drain();
    // Closes the connection from the server's side.
    void close();
    // Plays an accepted sign-in: greeting, CAPABILITY (A0001), LOGIN
    // (A0002) and CAPABILITY again (A0003, announcing UIDPLUS and MOVE).
    void signIn();
    bool closed() const { return m_closed; }

private:
    QTcpSocket& m_socket;
    QList<QByteArray>& m_received;
    std::mutex& m_mutex;
    bool m_closed = false;
};

// A one-connection IMAP server on 127.0.0.1 that plays `script` on its own
// thread, then reads until the client goes away. Records every line the
// client sent. On another loopback address (the client speaks TLS to any
// but 127.0.0.1) it is a plain server on a port where TLS is expected.
class ScriptedIMAPServer {
public:
    using Script = std::function<void(ScriptedPeer&)>;

    explicit ScriptedIMAPServer(Script script, const char* address = "127.0.0.1");
    ~ScriptedIMAPServer();

    quint16 port() const { return m_port; }
    // Waits for the conversation to end; the lines the client sent.
    QList<QByteArray> received();

private:
    Script m_script;
    quint16 m_port = 0;
    std::mutex m_mutex; // guards m_received
    QList<QByteArray> m_received;
    std::thread m_thread;
};

} // namespace velmora::test
