#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::test {

// The loopback HTTP(S) peer tests/Network/http_peer.py, run with
// /usr/bin/python3 in its own process group: the connectivity check pages in
// their guises ("/check_network_status.txt" answers "NetworkManager is
// online", "/generate_204" answers 204; "/portal", "/redirect", "/missing" and
// "/endless" before either give a login page, a 302 to one, a 404 and an
// endless body), "/__down?bytes=N" and "/__up". Every finished
// request is one log line "METHOD PATH STATUS SENT READ".
class HttpPeer {
public:
    struct Options {
        QString bind = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0: a free one
        QString certificate; // PEM; with `key`, the peer speaks HTTPS
        QString key;
        qint64 rate = 0; // bytes per second per download; 0: unlimited
        QStringList launcher;
    };

    HttpPeer(QString folder, Options options);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Starts the peer and returns once it listens; false with `error` set.
    bool start(QString* error);
    void stop();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" or "https://…", no trailing slash.
    QString base() const;
    QStringList logLines() const;
    QString logPath() const { return m_folder + QStringLiteral("/peer.log"); }

private:
    QString m_folder;
    Options m_options;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// Makes a one-day P-256 certificate for CN=localhost and IP 127.0.0.1 (or
// `address`) with its key in `folder` ("peer.pem", "peer.key"); false with
// `error` set.
bool makeSelfSignedCertificate(const QString& folder, QString* error, const QString& address = QStringLiteral("127.0.0.1"));

} // namespace velmora::test
