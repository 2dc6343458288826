#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velmora {

class NetworkManagerConfig;

// The page the network doctor's web check fetches over plain HTTP and the
// answer that means the web works: the desktop's own connectivity check, the
// one NetworkManager is configured with ([connectivity] uri and response),
// else a well-known Linux check page. A plain value.
struct ConnectivityCheck {
    QUrl url;
    // The text the page's body begins with when the web works; empty: the
    // page answers 204 No Content (or 200 with no body), as NetworkManager
    // reads an empty response.
    QByteArray response;

    // NetworkManager's answer when its configuration names a page but no response.
    static constexpr auto networkManagerResponse = "NetworkManager is online";

    // GNOME's check page, which NetworkManager's own examples use.
    static ConnectivityCheck wellKnown();
    // The check `config` names: its [connectivity] uri when it is an http or
    // https address with a host and checking is not switched off
    // (enabled=false), with its response (NetworkManager's default when
    // absent); else wellKnown().
    static ConnectivityCheck fromNetworkManager(const NetworkManagerConfig& config);
    // fromNetworkManager() of the configuration under `root`.
    static ConnectivityCheck ofSystem(const QString& root = QStringLiteral("/"));

    // Whether an HTTP answer with `status` and `body` is the expected page.
    bool isExpected(int status, const QByteArray& body) const;

    bool operator==(const ConnectivityCheck&) const = default;
};

} // namespace velmora
