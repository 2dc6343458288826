#pragma once

#include "Network/ConnectivityCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

namespace velmora {

// Every outside address the network tools talk to, in one value. main()
// passes defaults(); tests and screenshots pass loopback or namespace
// addresses instead, so nothing here is read from a global.
struct NetworkEndpoints {
    // Two IPv4 literals of public DNS resolvers that also accept TCP on
    // `reachabilityPort`: targets of the internet check, the fallback DNS
    // query and the quality ping, and named in the DNS advice.
    QStringList publicDNS;
    // Two host names of large public web sites; the second is also the name
    // asked of DNS servers.
    QString firstHost;
    QString secondHost;
    // The plain-HTTP page of the web check and the answer that means the web
    // works (a login page of a network shows instead).
    ConnectivityCheck connectivityCheck;
    std::uint16_t dnsPort = 53;
    std::uint16_t reachabilityPort = 443;
    // The speed-test service: "__down?bytes=N" and "__up" are resolved
    // against this HTTPS base.
    QUrl speedTestURL;
    // PEM certificates the speed test trusts; empty: the system's store.
    QByteArray speedTestCAs;

    // The public services used outside tests; the web check is the one the
    // system's NetworkManager configuration under `root` names.
    static NetworkEndpoints defaults(const QString& root = QStringLiteral("/"));

    // The host name of the speed-test service, as the screen quotes it.
    QString speedTestServer() const { return speedTestURL.host(); }

    bool operator==(const NetworkEndpoints&) const = default;
};

} // namespace velmora
