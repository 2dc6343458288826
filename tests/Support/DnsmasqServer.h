#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::test {

// A private dnsmasq for tests: it answers only the names of a hosts-format
// zone written into `folder` (the "test" domain is local: other names of it
// give NXDOMAIN, names elsewhere REFUSED, nothing is forwarded), listening on
// `address`:`port` (port 0: a free one). It runs in the foreground in its own
// process group, which stop() and the destructor end. `launcher` is put
// before the program (e.g. nsenter into another network namespace).
class DnsmasqServer {
public:
    struct Options {
        QString address = QStringLiteral("127.0.0.2");
        quint16 port = 0;
        QStringList zone; // hosts lines: "192.0.2.10 one.test"
        QStringList launcher;
        // A name of the zone asked to tell when it is up; empty: the first
        // name of the first zone line.
        QString probeName;
    };

    DnsmasqServer(QString folder, Options options);
    ~DnsmasqServer();
    DnsmasqServer(const DnsmasqServer&) = delete;
    DnsmasqServer& operator=(const DnsmasqServer&) = delete;

    // Starts dnsmasq and returns once it answers; false with `error` set.
    bool start(QString* error);
    void stop();

    quint16 port() const { return m_port; }
    const QString& address() const { return m_options.address; }
    QString logPath() const { return m_folder + QStringLiteral("/dnsmasq.log"); }

private:
    QString m_folder;
    Options m_options;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// A free UDP port on `address` at this moment.
quint16 freeUdpPort(const QString& address);

} // namespace velmora::test
